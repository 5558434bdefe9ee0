/*
 * Builds the program's main window, a workspace for child windows with a menu bar and a toolbar,
 * and shows each user the commands their rights allow. The constructor creates every menu item
 * once and leaves the toolbar empty and disabled; after each login MDIForm_LoadMe fills the
 * toolbar from a table, enables the menus and hides the items the session's right flags do not
 * cover. A toolbar click or menu command that opens a list goes by window name through openWindow
 * to the session, which holds the registered openers. Database errors raised by handlers connected
 * through command() end in a message box there. Closing the window runs MDIForm_Unload, which may
 * refuse; otherwise it unloads the session and ends the program.
 */
#include "frm_MDI.h"

#include "bas_cvSQL.h"
#include "bas_maintenance.h"
#include "frm_configureCorvane.h"
#include "frm_prune.h"
#include "edit_menu.h"
#include "frm_about.h"
#include "frm_changePassword.h"
#include "frm_control.h"
#include "program_services.h"
#include "toolbar_pictures.h"
#include "update_check.h"
#include "waiting.h"
#include "window_keys.h"
#include "window_registry.h"
#include "window_size.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

namespace {

using Right = frm_MDI::Right;

// The toolbar, in the order its buttons are added. The picture number stays with
// the button whichever buttons precede it.
struct ToolButton {
    // Passed to toolbarPictures::icon and kept as the button's data, from which
    // toolBarButtonPicture reads it back.
    int picture;
    // Also the key by which ctToolBar1_ButtonClick finds the row again, ignoring case, so two rows
    // must not share a caption.
    const char *caption;
    // buildToolBar leaves the row out when the logged-in user does not hold this right.
    Right right;
    const char *tooltip;
    // The name under which the session opens the window; it has to match the name its opener was
    // registered with.
    const char *form;
    const char *argument; // nullptr: ShowMe takes no argument
};

// Rows that have a counterpart in the Data menu open the same window there, so a changed form name
// or argument has to be changed in buildMenus as well.
const ToolButton ToolButtons[] = {
    {1, "Computers", Right::Inventory, "Open Computer List", "frm_compList", ""},
    {2, "Peripherals", Right::Inventory, "Open Peripheral List", "frm_periphList", "toolBar"},
    {3, "Software Assets", Right::Inventory, "Open Software Asset List", "frm_softwareList", nullptr},
    {4, "Documentation", Right::Inventory, "Open Documentation List", "frm_docList", nullptr},
    {5, "Users", Right::Administrator, "Open User List", "frm_userList", nullptr},
    {6, "Knowledge Base", Right::Technician, "Open Knowledge Base List", "frm_kbList", nullptr},
    {7, "Help Desk", Right::Technician, "Open Help Desk List", "frm_helpDeskList", nullptr},
    {8, "Purchase Orders", Right::Purchaser, "Open Purchase Order List", "frm_poList", nullptr},
    {9, "Reports", Right::Everyone, "Open Report List", "frm_reportList", nullptr},
    {10, "Graphs", Right::Everyone, "Open Graph List", "frm_graphList", nullptr},
};

// Keeps "no argument" apart from "an argument with no characters": a null pointer gives an empty
// list, any other pointer gives a list of exactly one string.
QStringList argumentsOf(const char *argument)
{
    return argument ? QStringList{QString::fromLatin1(argument)} : QStringList{};
}

// The user-definable drop-down lists: menu item, caption, lookup table.
struct UserDropList {
    // Becomes the object name of the menu action.
    const char *item;
    const char *caption;
    // Names the table for openLookupList, which also looks up the list's caption by it.
    const char *table;
};

// buildMenus turns each row into one item of the user-definable submenu, in this order and with
// Right::Everyone, so applyMenuRights does not hide them.
const UserDropList UserDropLists[] = {
    {"mnu_compDrop1", "Computer 1", "compUserDrop1"},
    {"mnu_compDrop2", "Computer 2", "compUserDrop2"},
    {"mnu_docDrop1", "Documentation 1", "docUserDrop1"},
    {"mnu_docDrop2", "Documentation 2", "docUserDrop2"},
    {"mnu_eventDrop1", "Help Desk 1", "eventUserDrop1"},
    {"mnu_eventDrop2", "Help Desk 2", "eventUserDrop2"},
    {"mnu_periphDrop1", "Peripheral 1", "periphUserDrop1"},
    {"mnu_periphDrop2", "Peripheral 2", "periphUserDrop2"},
    {"mnu_poDrop1", "Purchase Order 1", "poUserDrop1"},
    {"mnu_poDrop2", "Purchase Order 2", "poUserDrop2"},
    {"mnu_spiDrop1", "Software Asset 1", "spiUserDrop1"},
    {"mnu_spiDrop2", "Software Asset 2", "spiUserDrop2"},
    {"mnu_userDrop1", "User 1", "userUserDrop1"},
    {"mnu_userDrop2", "User 2", "userUserDrop2"},
};

// The length limit passed for every user-definable list. The fixed lookup lists pass their own,
// such as 30 for department.
constexpr int UserDropLength = 50;

// The design size and place (in twips: 10395 by 7200 at 1065, 1635).
constexpr QRect DesignGeometry(71, 109, 693, 480);

}

// Sets up the workspace, the empty toolbar and the menus without showing anything. The workspace
// has to exist before buildMenus runs, because the Window menu's Cascade item is connected
// straight to it.
frm_MDI::frm_MDI(frm_control &session, QWidget *parent)
    : QMainWindow(parent)
    , m_session(session)
    , m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("frm_MDI"));
    setWindowTitle(ctl::appTitle());
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    m_mdiArea->setBackground(palette().brush(QPalette::Dark));
    // A window larger than the workspace keeps its size; the workspace scrolls to it.
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    // Alt and a letter presses the active window's button before it opens a menu.
    ctl::letWindowAccessKeysComeFirst(*m_mdiArea);
    // Twips are converted at 15 to the pixel: 10395 / 15 = 693 wide, 7200 / 15 = 480 high, placed
    // at 1065 / 15 = 71 and 1635 / 15 = 109. The rectangle holds until MDIForm_LoadMe restores a
    // saved layout or calls placeWithoutLayout.
    setGeometry(DesignGeometry);

    ctToolBar1 = new QToolBar(QStringLiteral("Toolbar"), this);
    ctToolBar1->setObjectName(QStringLiteral("ctToolBar1"));
    ctToolBar1->setMovable(false);
    ctToolBar1->setFloatable(false);
    ctToolBar1->setIconSize(QSize(32, 32));
    ctToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Keeps a right click on the toolbar from reaching the main window, whose standard popup menu
    // would let the user hide the toolbar.
    ctToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    // There is no user yet, so there are no buttons; MDIForm_LoadMe enables the toolbar after
    // filling it.
    ctToolBar1->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, ctToolBar1);

    buildMenus();
}

frm_MDI::~frm_MDI() = default;

QMdiArea *frm_MDI::mdiArea() const
{
    return m_mdiArea;
}

void frm_MDI::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

// The opener is handed on to the session and not kept here, so openWindow and hasWindowOpener ask
// the same place.
void frm_MDI::setWindowOpener(const QString &name, WindowOpener opener)
{
    m_session.setWindowOpener(name, std::move(opener));
}

bool frm_MDI::hasWindowOpener(const QString &name) const
{
    return m_session.hasWindowOpener(name);
}

// Adds one command and, unless it is for everyone, records it with its right. Nothing is hidden at
// this point, since the rights are known only after a login; applyMenuRights walks the recorded
// pairs then.
QAction *frm_MDI::addItem(QMenu *menu, const char *name, const QString &caption, Right right)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    // An item for everyone stays out of the list, so applyMenuRights does not touch its
    // visibility.
    if (right != Right::Everyone)
        m_rightItems.append({action, right});
    return action;
}

// A separator can carry a right too, so that it disappears together with the items it sets apart.
// The one above Import Audits does: both need Right::Inventory.
QAction *frm_MDI::addSeparator(QMenu *menu, const char *name, Right right)
{
    QAction *action = menu->addSeparator();
    action->setObjectName(QLatin1String(name));
    if (right != Right::Everyone)
        m_rightItems.append({action, right});
    return action;
}

// Takes no right, so a submenu stays visible whatever the user may do; only its items are
// filtered.
QMenu *frm_MDI::addSubmenu(QMenu *menu, const char *name, const QString &caption)
{
    QMenu *submenu = menu->addMenu(caption);
    submenu->setObjectName(QLatin1String(name));
    // The action is what stands in the parent menu and what is enabled or disabled, so it gets the
    // same name as the menu it opens.
    submenu->menuAction()->setObjectName(QLatin1String(name));
    return submenu;
}

// Connects an action to its handler with one common treatment of database errors. The handler is
// moved into the connection and lives as long as that does, so whatever it captures by reference
// must live as long too; the handlers here capture this and copies.
void frm_MDI::command(QAction *action, std::function<void()> handler)
{
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] {
        // Qt does not support exceptions that leave a slot and pass through its event loop, so a
        // db::Error has to be stopped here. Other exception types are not caught.
        try {
            handler();
        } catch (const db::Error &e) {
            // The text is the number, an empty line, then the description: error 5 described as
            // "X" reads "5", a blank line, "X".
            m_session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                          ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        }
    });
}

// Runs once, from the constructor. It first adds the items, whose order here is their order on the
// screen, then disables the menus that need a login, and last connects the handlers, when all the
// actions they refer to exist. Most items for a single right are recorded by addItem on the way.
void frm_MDI::buildMenus()
{
    QMenuBar *bar = menuBar();
    // Names both the menu and the action that represents it in the bar, as addSubmenu does for
    // nested menus.
    auto topMenu = [bar](const char *name, const QString &caption) {
        QMenu *menu = bar->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        menu->menuAction()->setObjectName(QLatin1String(name));
        return menu;
    };

    mnu_File = topMenu("mnu_File", QStringLiteral("&File"));
    mnu_FileDatabaseConnectionSettings = addItem(mnu_File, "mnu_FileDatabaseConnectionSettings",
                                                 QStringLiteral("&Database Connection Settings..."), Right::Everyone);
    mnu_FileSpace1 = addSeparator(mnu_File, "mnu_FileSpace1");
    mnu_FileExit = addItem(mnu_File, "mnu_FileExit", QStringLiteral("E&xit"), Right::Everyone);

    mnu_Edit = topMenu("mnu_Edit", QStringLiteral("&Edit"));
    // Has no shortcut, unlike the four clipboard and selection commands below: Ctrl+Z stays with
    // the focused control, and EditMenu::undo sends that control the same key.
    mnu_EditUndo = addItem(mnu_Edit, "mnu_EditUndo", QStringLiteral("&Undo"), Right::Everyone);
    mnuEditspace1 = addSeparator(mnu_Edit, "mnuEditspace1");
    mnu_EditCut = addItem(mnu_Edit, "mnu_EditCut", QStringLiteral("Cu&t"), Right::Everyone);
    // The shortcuts make the menu show the keys. Inside this frame the key press itself is claimed
    // earlier by EditMenu's event filter, which runs the command, so the action is not triggered a
    // second time.
    mnu_EditCut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    mnu_EditCopy = addItem(mnu_Edit, "mnu_EditCopy", QStringLiteral("&Copy"), Right::Everyone);
    mnu_EditCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    mnu_EditPaste = addItem(mnu_Edit, "mnu_EditPaste", QStringLiteral("&Paste"), Right::Everyone);
    mnu_EditPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    mnuEditspace2 = addSeparator(mnu_Edit, "mnuEditspace2");
    mnu_EditSelectAll = addItem(mnu_Edit, "mnu_EditSelectAll", QStringLiteral("Select &All"), Right::Everyone);
    mnu_EditSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    // Has to follow the five actions, since EditMenu keeps the pointers it is given here. It makes
    // itself a child of this window and is deleted with it.
    m_editMenu = new EditMenu(*this, mnu_EditUndo, mnu_EditCut, mnu_EditCopy, mnu_EditPaste, mnu_EditSelectAll);

    mnu_Data = topMenu("mnu_Data", QStringLiteral("&Data"));
    mnu_dataComputers = addItem(mnu_Data, "mnu_dataComputers", QStringLiteral("&Computers"), Right::Inventory);
    mnu_dataPeripherals = addItem(mnu_Data, "mnu_dataPeripherals", QStringLiteral("&Peripherals"), Right::Inventory);
    mnu_dataSoftwareAssets = addItem(mnu_Data, "mnu_dataSoftwareAssets", QStringLiteral("&Software Assets"), Right::Inventory);
    mnu_dataDetectableSoftware =
        addItem(mnu_Data, "mnu_dataDetectableSoftware", QStringLiteral("D&etectable Software"), Right::Inventory);
    mnu_dataUsers = addItem(mnu_Data, "mnu_dataUsers", QStringLiteral("&Users"), Right::Administrator);
    mnu_dataHelpDesk = addItem(mnu_Data, "mnu_dataHelpDesk", QStringLiteral("&Help Desk"), Right::Technician);
    mnu_dataKnowledgeBase = addItem(mnu_Data, "mnu_dataKnowledgeBase", QStringLiteral("&Knowledge Base"), Right::Technician);
    mnu_dataPurchaseOrders = addItem(mnu_Data, "mnu_dataPurchaseOrders", QStringLiteral("Purchase &Orders"), Right::Purchaser);
    mnu_dataDocumentation = addItem(mnu_Data, "mnu_dataDocumentation", QStringLiteral("&Documentation"), Right::Inventory);
    mnu_DataSpace1 = addSeparator(mnu_Data, "mnu_DataSpace1");
    mnu_DataSupplementalTables = addSubmenu(mnu_Data, "mnu_DataSupplementalTables", QStringLiteral("&Miscellaneous Tables"));
    mnu_DataSpace2 = addSeparator(mnu_Data, "mnu_DataSpace2");
    mnu_dataReports = addItem(mnu_Data, "mnu_dataReports", QStringLiteral("&Reports"), Right::Everyone);
    mnu_dataGraphs = addItem(mnu_Data, "mnu_dataGraphs", QStringLiteral("&Graphs"), Right::Everyone);

    QMenu *misc = mnu_DataSupplementalTables;
    mnu_DataSupplementalTablesUserDef =
        addSubmenu(misc, "mnu_DataSupplementalTablesUserDef", QStringLiteral("&User Definable Tables (drop down lists)"));
    mnu_miscSpace1 = addSeparator(misc, "mnu_miscSpace1");
    mnu_dataGenCostCenters = addItem(misc, "mnu_dataGenCostCenters", QStringLiteral("Cost Centers"), Right::Purchaser);
    mnu_dataGenDepartments = addItem(misc, "mnu_dataGenDepartments", QStringLiteral("Departments"), Right::Administrator);
    mnu_dataGenDocType = addItem(misc, "mnu_dataGenDocType", QStringLiteral("Document Types"), Right::Inventory);
    mnu_dataGenKBType = addItem(misc, "mnu_dataGenKBType", QStringLiteral("Knowledge Base Types"), Right::Technician);
    mnu_dataGenLocations = addItem(misc, "mnu_dataGenLocations", QStringLiteral("Locations"), Right::Everyone);
    mnu_dataGenMsgVendor = addItem(misc, "mnu_dataGenMsgVendor", QStringLiteral("Messages to Vendors"), Right::Purchaser);
    mnu_dataGenPeriphClass = addItem(misc, "mnu_dataGenPeriphClass", QStringLiteral("Peripheral Types"), Right::Inventory);
    mnu_dataGenPOTerms = addItem(misc, "mnu_dataGenPOTerms", QStringLiteral("PO Terms"), Right::Purchaser);
    mnu_dataGenEventPriority = addItem(misc, "mnu_dataGenEventPriority", QStringLiteral("Ticket Priorities"), Right::Technician);
    mnu_dataGenEventType = addItem(misc, "mnu_dataGenEventType", QStringLiteral("Ticket Types"), Right::Technician);
    mnu_dataGenShipToAddresses =
        addItem(misc, "mnu_dataGenShipToAddresses", QStringLiteral("Ship to Addresses"), Right::Purchaser);
    mnu_dataGenShipVia = addItem(misc, "mnu_dataGenShipVia", QStringLiteral("Shipping Methods"), Right::Purchaser);
    mnu_dataGenMediaType = addItem(misc, "mnu_dataGenMediaType", QStringLiteral("Software Media Types"), Right::Inventory);
    mnu_dataGenSftCategory = addItem(misc, "mnu_dataGenSftCategory", QStringLiteral("Software Categories"), Right::Inventory);
    mnu_dataGenVendors = addItem(misc, "mnu_dataGenVendors", QStringLiteral("Vendors/Manufacturers"), Right::Purchaser);
    // The table name is copied into a QString that the handler captures by value, because the
    // handler runs long after the loop variable is gone.
    for (const UserDropList &list : UserDropLists) {
        QAction *item = addItem(mnu_DataSupplementalTablesUserDef, list.item, QLatin1String(list.caption), Right::Everyone);
        const QString table = QLatin1String(list.table);
        command(item, [this, table] { openLookupList(table, UserDropLength); });
    }

    mnu_Tools = topMenu("mnu_Tools", QStringLiteral("&Tools"));
    mnu_ToolsBackupDatabase = addItem(mnu_Tools, "mnu_ToolsBackupDatabase", QStringLiteral("&Backup Database"), Right::Administrator);
    mnu_ToolsRestoreDatabase =
        addItem(mnu_Tools, "mnu_ToolsRestoreDatabase", QStringLiteral("&Restore Database"), Right::Administrator);
    // The doubled ampersand shows as one, and the single one marks the access key: the item reads
    // "Compact & Repair Data Files" and answers to D.
    mnu_ToolsCompactRepairDataFiles = addItem(mnu_Tools, "mnu_ToolsCompactRepairDataFiles",
                                              QStringLiteral("Compact && Repair &Data Files"), Right::Administrator);
    mnu_ToolsPruneTables = addItem(mnu_Tools, "mnu_ToolsPruneTables", QStringLiteral("Pr&une Tables..."), Right::Administrator);
    mnu_ToolsConfigureCorvane =
        addItem(mnu_Tools, "mnu_ToolsConfigureCorvane", QStringLiteral("&Configure Corvane..."), Right::Administrator);
    mnu_ToolsFieldTranslations =
        addItem(mnu_Tools, "mnu_ToolsFieldTranslations", QStringLiteral("&Field Translations..."), Right::Administrator);
    mnu_ToolsSpace1 = addSeparator(mnu_Tools, "mnu_ToolsSpace1");
    mnu_ToolsChangePassword = addItem(mnu_Tools, "mnu_ToolsChangePassword", QStringLiteral("Change &Password"), Right::Everyone);
    mnu_ToolsSpace2 = addSeparator(mnu_Tools, "mnu_ToolsSpace2", Right::Inventory);
    mnu_ToolsImportAudits = addItem(mnu_Tools, "mnu_ToolsImportAudits", QStringLiteral("&Import Audits..."), Right::Inventory);

    mnu_Window = topMenu("mnu_Window", QStringLiteral("&Window"));
    mnu_WindowTileHorizontally =
        addItem(mnu_Window, "mnu_WindowTileHorizontally", QStringLiteral("Ti&le Horizontally"), Right::Everyone);
    mnu_WindowTileVertically = addItem(mnu_Window, "mnu_WindowTileVertically", QStringLiteral("&Tile Vertically"), Right::Everyone);
    mnu_WindowCascade = addItem(mnu_Window, "mnu_WindowCascade", QStringLiteral("&Cascade"), Right::Everyone);
    mnu_WindowSpace1 = addSeparator(mnu_Window, "mnu_WindowSpace1");
    mnu_WindowWindowList = addSubmenu(mnu_Window, "mnu_WindowWindowList", QStringLiteral("&Open Windows"));

    mnu_Help = topMenu("mnu_Help", QStringLiteral("&Help"));
    mnu_HelpCorvaneHelp = addItem(mnu_Help, "mnu_HelpCorvaneHelp", QStringLiteral("&Corvane Help"), Right::Everyone);
    mnu_HelpSpace1 = addSeparator(mnu_Help, "mnu_HelpSpace1");
    mnu_HelpCheckUpdates = addItem(mnu_Help, "mnu_HelpCheckUpdates", QStringLiteral("Check for &Updates"), Right::Everyone);
    mnu_HelpSpace2 = addSeparator(mnu_Help, "mnu_HelpSpace2");
    mnu_HelpAboutCorvane = addItem(mnu_Help, "mnu_HelpAboutCorvane", QStringLiteral("&About Corvane"), Right::Everyone);

    // The Data and Tools menus wait for a login.
    mnu_Data->menuAction()->setEnabled(false);
    // Disabling the menu's action greys the whole menu in the bar. MDIForm_LoadMe enables both
    // again.
    mnu_Tools->menuAction()->setEnabled(false);

    // File
    command(mnu_FileDatabaseConnectionSettings, [this] { connectionSettings(); });
    // Exit ends at once: no layout is saved and nothing is closed first, but for a
    // window holding a change, which asks as its close box does and may keep the
    // program open.
    command(mnu_FileExit, [this] {
        if (ctl::unloadFormsWithChanges({QStringLiteral("frm_MDI")}))
            m_session.ctx.programExit.endNow(0);
    });

    // Edit
    connect(mnu_Edit, &QMenu::aboutToShow, m_editMenu, &EditMenu::setStates);
    // These are connected directly to EditMenu instead of through command(), as they work on
    // controls and the clipboard and not on the database. Each one calls setStates again and
    // returns when its command does not apply, so it does not depend on the state set when the
    // menu was last opened.
    connect(mnu_EditUndo, &QAction::triggered, m_editMenu, &EditMenu::undo);
    connect(mnu_EditCut, &QAction::triggered, m_editMenu, &EditMenu::cut);
    connect(mnu_EditCopy, &QAction::triggered, m_editMenu, &EditMenu::copy);
    connect(mnu_EditPaste, &QAction::triggered, m_editMenu, &EditMenu::paste);
    connect(mnu_EditSelectAll, &QAction::triggered, m_editMenu, &EditMenu::selectAll);

    // Data
    command(mnu_dataComputers, [this] { openWindow(QStringLiteral("frm_compList"), {QString()}); });
    command(mnu_dataPeripherals, [this] { openWindow(QStringLiteral("frm_periphList"), {QStringLiteral("toolBar")}); });
    command(mnu_dataSoftwareAssets, [this] { openWindow(QStringLiteral("frm_softwareList")); });
    command(mnu_dataDetectableSoftware, [this] { openWindow(QStringLiteral("frm_dsList")); });
    command(mnu_dataUsers, [this] { openWindow(QStringLiteral("frm_userList")); });
    command(mnu_dataHelpDesk, [this] { openWindow(QStringLiteral("frm_helpDeskList")); });
    command(mnu_dataKnowledgeBase, [this] { openWindow(QStringLiteral("frm_kbList")); });
    command(mnu_dataPurchaseOrders, [this] { openWindow(QStringLiteral("frm_poList")); });
    command(mnu_dataDocumentation, [this] { openWindow(QStringLiteral("frm_docList")); });
    command(mnu_dataReports, [this] { openWindow(QStringLiteral("frm_reportList")); });
    command(mnu_dataGraphs, [this] { openWindow(QStringLiteral("frm_graphList")); });

    // The handlers named _Click take an int that they do not read, so the 0 has no effect.
    command(mnu_dataGenCostCenters, [this] { mnu_dataGenCostCenters_Click(0); });
    command(mnu_dataGenDepartments, [this] { mnu_dataGenDepartments_Click(0); });
    command(mnu_dataGenDocType, [this] { mnu_dataGenDocType_Click(0); });
    command(mnu_dataGenKBType, [this] { openLookupList(QStringLiteral("kbType"), 20); });
    command(mnu_dataGenLocations, [this] { mnu_dataGenLocations_Click(0); });
    command(mnu_dataGenMsgVendor, [this] { mnu_dataGenMsgVendor_Click(0); });
    command(mnu_dataGenPeriphClass, [this] { mnu_dataGenPeriphClass_Click(0); });
    command(mnu_dataGenPOTerms, [this] { mnu_dataGenPOTerms_Click(0); });
    command(mnu_dataGenEventPriority, [this] { mnu_dataGenEventPriority_Click(0); });
    command(mnu_dataGenEventType, [this] { mnu_dataGenEventType_Click(0); });
    command(mnu_dataGenShipToAddresses, [this] { mnu_dataGenShipToAddresses_Click(0); });
    command(mnu_dataGenShipVia, [this] { mnu_dataGenShipVia_Click(0); });
    command(mnu_dataGenMediaType, [this] { mnu_dataGenMediaType_Click(0); });
    command(mnu_dataGenSftCategory, [this] { mnu_dataGenSftCategory_Click(0); });
    command(mnu_dataGenVendors, [this] { mnu_dataGenVendors_Click(0); });

    // Tools
    // The maintenance commands show their own dialogs and hourglass.
    command(mnu_ToolsBackupDatabase, [this] { bas_maintenance::backupDatabase(m_session); });
    command(mnu_ToolsRestoreDatabase, [this] { bas_maintenance::restoreDatabase(m_session); });
    command(mnu_ToolsCompactRepairDataFiles, [this] { bas_maintenance::compactRepairDataFiles(m_session); });
    command(mnu_ToolsPruneTables, [this] { frm_prune::open(m_session).ShowMe(); });
    command(mnu_ToolsConfigureCorvane, [this] { frm_configureCorvane::open(m_session).ShowMe(); });
    command(mnu_ToolsFieldTranslations, [this] { openWindow(QStringLiteral("frm_fldTranslations")); });
    command(mnu_ToolsChangePassword, [this] { changePassword(); });
    command(mnu_ToolsImportAudits, [this] { openWindow(QStringLiteral("frm_ImportAudits")); });

    // Window
    connect(mnu_WindowTileHorizontally, &QAction::triggered, this, &frm_MDI::tileHorizontally);
    connect(mnu_WindowTileVertically, &QAction::triggered, this, &frm_MDI::tileVertically);
    connect(mnu_WindowCascade, &QAction::triggered, m_mdiArea, &QMdiArea::cascadeSubWindows);
    // Worked out at each opening of the Window menu, so the list of windows is greyed out while
    // none is open.
    connect(mnu_Window, &QMenu::aboutToShow, this,
            [this] { mnu_WindowWindowList->menuAction()->setEnabled(!openWindows().isEmpty()); });
    // The list is rebuilt each time it is about to show, so windows opened, closed or renamed
    // since then need no bookkeeping here.
    connect(mnu_WindowWindowList, &QMenu::aboutToShow, this, &frm_MDI::fillWindowList);

    // Help
    command(mnu_HelpCorvaneHelp, [this] { showHelpContents(); });
    command(mnu_HelpCheckUpdates, [this] { updateCheck::checkForUpdates(m_session); });
    command(mnu_HelpAboutCorvane, [this] { showAbout(); });
}

// ---- the session's main window ----

bool frm_MDI::holds(Right right) const
{
    // The flags are read from the session at each call and not cached, so the same right can give
    // another answer after another login. A right is held through its own flag alone: an
    // administrator without the inventory flag does not hold Right::Inventory.
    const SessionState &s = m_session.state;
    switch (right) {
    case Right::Everyone: return true;
    case Right::Inventory: return SessionState::flag(s.chk_inventory);
    case Right::Administrator: return SessionState::flag(s.chk_admin);
    case Right::Technician: return SessionState::flag(s.chk_tech);
    case Right::Purchaser: return SessionState::flag(s.chk_purchaser);
    }
    // Reached only for a value outside the enumeration, which grants nothing.
    return false;
}

// Replaces all buttons with those the current user may use. It runs at every login, so it first
// has to get rid of the previous user's buttons.
void frm_MDI::buildToolBar()
{
    // The list is taken before clear(), which removes the actions from the toolbar but does not
    // delete them; without it they would pile up with every login. deleteLater leaves an action
    // alive while a signal of its own may still be in progress.
    const QList<QAction *> previous = ctToolBar1->actions();
    ctToolBar1->clear();
    for (QAction *button : previous)
        button->deleteLater();
    // A user who holds only the technician right gets Knowledge Base, Help Desk, Reports and
    // Graphs at positions 0 to 3, with pictures 6, 7, 9 and 10. A button's position is therefore
    // not its row in the table.
    for (const ToolButton &b : ToolButtons) {
        if (!holds(b.right))
            continue;
        QAction *button = ctToolBar1->addAction(toolbarPictures::icon(b.picture), QLatin1String(b.caption));
        button->setData(b.picture);
        button->setToolTip(QLatin1String(b.tooltip));
        // The position is looked up at the click, in the toolbar as it is then, and passed on as
        // an index.
        connect(button, &QAction::triggered, this, [this, button] {
            ctToolBar1_ButtonClick(int(ctToolBar1->actions().indexOf(button)));
        });
    }
}

// Sets visibility both ways, so an item hidden for one user comes back for the next who holds its
// right. The rights have to be in the session's state before this is called.
void frm_MDI::applyMenuRights()
{
    // Set afresh at every login, so the user of a restarted session sees exactly
    // their own items.
    for (const auto &[item, right] : m_rightItems)
        item->setVisible(holds(right));
    // Backup, restore and compaction work on the back-end file; a server has none.
    if (SessionState::flag(m_session.state.chk_SQL)) {
        // Must follow the loop, which would otherwise show the three again to an administrator.
        // After a later login to a file back-end the loop brings them back, as all three are
        // recorded with Right::Administrator.
        mnu_ToolsBackupDatabase->setVisible(false);
        mnu_ToolsCompactRepairDataFiles->setVisible(false);
        mnu_ToolsRestoreDatabase->setVisible(false);
    }
}

// Brings the window into use after a login, the first one or one after a restart. The session's
// state has to be filled by then, since the toolbar, the menu rights and the first-load message
// are all taken from it.
void frm_MDI::MDIForm_LoadMe()
{
    // The first login of the run restores the user's layout; later ones keep the
    // window where it is.
    const bool firstShow = !isVisible();
    // The layout is not even asked for when the window is already visible. A false result on the
    // first show leads to placeWithoutLayout below.
    const bool layoutRestored = firstShow && bas_cvSQL::loadFormLayout(m_session, *this);
    // Comes before placeWithoutLayout, whose size hint has to include this user's buttons.
    buildToolBar();
    // Undoes sessionClosed. The Data and Tools menus are enabled separately because the
    // constructor disabled them on their own.
    menuBar()->setEnabled(true);
    ctToolBar1->setEnabled(true);
    mnu_Data->menuAction()->setEnabled(true);
    mnu_Tools->menuAction()->setEnabled(true);
    applyMenuRights();
    if (firstShow && !layoutRestored)
        placeWithoutLayout();
    m_loaded = true;
    show();
    // The greeting comes after show(), so the main window is already on the screen behind the
    // message and the help.
    if (SessionState::flag(m_session.state.chk_firstLoad)) {
        m_session.ctx.messages.msgBox(
            QStringLiteral("Congratulations, you have successfully connected to a Corvane 2003 database.\r\n\r\n"
                           "If this is your first time using Corvane 2003, view the 'Getting Started' topic in the help file.  "
                           "To view the help file in future loads, choose 'Corvane Help' from the Help Menu.\r\n\r\n"
                           "Thanks for choosing Corvane!"),
            ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        showHelpContents();
    }
    updateCheck::remindUpdateCheck(m_session);
}

// The counterpart of MDIForm_LoadMe between two sessions. The window stays visible, which is how
// the next MDIForm_LoadMe knows to leave its place and size alone.
void frm_MDI::sessionClosed()
{
    // While the program restarts, its pauses let the windows paint and the main window
    // stays on the screen: neither its menus, with their access keys and shortcuts, nor
    // its toolbar take a command until the next login.
    menuBar()->setEnabled(false);
    ctToolBar1->setEnabled(false);
}

// The larger value is taken for width and height separately: a size hint of 900 by 400 against the
// design's 693 by 480 gives 900 by 480. That goes to ctl::mainWindowGeometry with the free area of
// the screen the window is on.
void frm_MDI::placeWithoutLayout()
{
    // The design size hides the last toolbar buttons behind the toolbar's extension
    // arrow and leaves no room for a list beside a record: the window opens at a
    // generous share of the screen's work area, centred on it, and never narrower than
    // the user's whole toolbar.
    setGeometry(ctl::mainWindowGeometry(sizeHint().expandedTo(DesignGeometry.size()), screen()->availableGeometry()));
}

int frm_MDI::toolBarButtonCount() const
{
    return int(ctToolBar1->actions().size());
}

// An index outside the toolbar, -1 included, gives an empty caption instead of failing;
// ctToolBar1_ButtonClick relies on that.
QString frm_MDI::toolBarButtonCaption(int index) const
{
    const QList<QAction *> buttons = ctToolBar1->actions();
    return index >= 0 && index < buttons.size() ? buttons.at(index)->text() : QString();
}

// Gives 0 for an index outside the toolbar, which no button uses, as the table's pictures start at
// 1.
int frm_MDI::toolBarButtonPicture(int index) const
{
    const QList<QAction *> buttons = ctToolBar1->actions();
    return index >= 0 && index < buttons.size() ? buttons.at(index)->data().toInt() : 0;
}

// Goes from position to caption to table row, since buttons left out for lack of a right shift the
// positions. For the user with only the technician right, index 1 is "Help Desk", which opens
// frm_helpDeskList. An index outside the toolbar has an empty caption, matches no row and opens
// nothing.
void frm_MDI::ctToolBar1_ButtonClick(int index)
{
    const QString caption = toolBarButtonCaption(index);
    for (const ToolButton &b : ToolButtons) {
        if (caption.compare(QLatin1String(b.caption), Qt::CaseInsensitive) == 0) {
            openWindow(QLatin1String(b.form), argumentsOf(b.argument));
            return;
        }
    }
}

void frm_MDI::openWindow(const QString &name, const QStringList &args)
{
    m_session.openWindow(name, args);
}

// Opens the one list window shared by the simple lookup tables, telling it through its arguments
// which table to edit, the caption and the maximum length as text. For departments these are
// "department", the caption found for it, and "30".
void frm_MDI::openLookupList(const QString &table, int maxLength)
{
    const QString form = QStringLiteral("frm_genericList");
    // Without a registered opener the arguments would serve nothing, so the caption lookup is
    // skipped and the session deals with the name alone.
    if (!hasWindowOpener(form)) {
        openWindow(form);
        return;
    }
    const QString caption = bas_cvSQL::getFieldCaption(m_session.translationRs, table, table);
    openWindow(form, {table, caption, QString::number(maxLength)});
}

// The handlers from here on are of two kinds: tables with a list window of their own are opened by
// that window's name, and the plain ones go through openLookupList with their own length limit.
void frm_MDI::mnu_dataGenCostCenters_Click(int)
{
    openWindow(QStringLiteral("frm_costCenterList"));
}

void frm_MDI::mnu_dataGenDepartments_Click(int)
{
    openLookupList(QStringLiteral("department"), 30);
}

void frm_MDI::mnu_dataGenDocType_Click(int)
{
    openLookupList(QStringLiteral("docType"), 25);
}

void frm_MDI::mnu_dataGenEventPriority_Click(int)
{
    openWindow(QStringLiteral("frm_eventPriorityList"));
}

void frm_MDI::mnu_dataGenEventType_Click(int)
{
    openWindow(QStringLiteral("frm_eventTypeList"));
}

void frm_MDI::mnu_dataGenLocations_Click(int)
{
    openLookupList(QStringLiteral("location"), 15);
}

void frm_MDI::mnu_dataGenMediaType_Click(int)
{
    openLookupList(QStringLiteral("mediaType"), 15);
}

void frm_MDI::mnu_dataGenPeriphClass_Click(int)
{
    openLookupList(QStringLiteral("periphClass"), 25);
}

void frm_MDI::mnu_dataGenPOTerms_Click(int)
{
    openLookupList(QStringLiteral("poTerms"), 15);
}

void frm_MDI::mnu_dataGenSftCategory_Click(int)
{
    openLookupList(QStringLiteral("sftCategory"), 15);
}

void frm_MDI::mnu_dataGenShipToAddresses_Click(int)
{
    openWindow(QStringLiteral("frm_shipToList"));
}

void frm_MDI::mnu_dataGenVendors_Click(int)
{
    openWindow(QStringLiteral("frm_vendorList"));
}

void frm_MDI::mnu_dataGenMsgVendor_Click(int)
{
    openLookupList(QStringLiteral("msgVendor"), 55);
}

void frm_MDI::mnu_dataGenShipVia_Click(int)
{
    openLookupList(QStringLiteral("shipVia"), 20);
}

// ---- commands ----

void frm_MDI::connectionSettings()
{
    // The second button, No, is the default, so pressing Enter by habit does not close the user's
    // windows.
    const ctl::MsgAnswer answer = m_session.ctx.messages.msgBox(
        QStringLiteral("To change the datbase connection settings, all forms must first be closed. \r\n\r\n"
                       "Do you wish to close the open forms and continue?"),
        ctl::MsgButtons::YesNo, ctl::MsgIcon::Question, ctl::MsgDefault::Button2);
    // Tests for Yes and not for No, so any other answer also leaves everything as it is.
    if (answer != ctl::MsgAnswer::Yes)
        return;
    // A window that keeps its change keeps the session: the wizard would end it.
    if (!ctl::unloadForms({QStringLiteral("frm_MDI"), QStringLiteral("frm_wiz1"), QStringLiteral("frm_control")}))
        return;
    // The launcher is used when the session has one; otherwise the wizard is opened by name like
    // any other window. Both happen only after the other windows have closed.
    if (schema::WizardLauncher *wizard = m_session.wizard())
        wizard->showFirstPage(true);
    else
        openWindow(QStringLiteral("frm_wiz1"));
}

void frm_MDI::showHelpContents()
{
    m_session.ctx.help.showContents();
}

void frm_MDI::showAbout()
{
    // The dialog is a local object and is destroyed on return, so nothing may hold on to it after
    // runModal.
    frm_about about(m_session, this);
    m_session.ctx.modals.runModal(about);
}

void frm_MDI::changePassword()
{
    // Works on the user who is logged in now, taken from the session's state at the moment of the
    // call.
    frm_changePassword dialog(m_session, this);
    dialog.ShowMe(m_session.state.txt_userID, QString());
}

void frm_MDI::tileHorizontally()
{
    // One above the other, each the full width of the frame.
    QList<QMdiSubWindow *> windows;
    // Minimized windows keep their place and do not count when the area is shared out.
    for (QMdiSubWindow *w : openWindows())
        if (!w->isMinimized())
            windows.append(w);
    // Also keeps the division below from dividing by zero.
    if (windows.isEmpty())
        return;
    const QRect area = m_mdiArea->viewport()->rect();
    // Whole pixels only: three windows in an area 601 high get 200 each, at 0, 200 and 400, and
    // one row of pixels stays free at the bottom.
    const int height = area.height() / int(windows.size());
    for (int i = 0; i < windows.size(); ++i) {
        // A maximized window has to return to its normal state first, so that the geometry set
        // next is the one it shows.
        windows[i]->showNormal();
        windows[i]->setGeometry(0, i * height, area.width(), height);
    }
}

void frm_MDI::tileVertically()
{
    // Side by side, each the full height of the frame.
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *w : openWindows())
        if (!w->isMinimized())
            windows.append(w);
    if (windows.isEmpty())
        return;
    const QRect area = m_mdiArea->viewport()->rect();
    // Rounded down as in tileHorizontally: three windows in a width of 1000 get 333 each, at 0,
    // 333 and 666, with one column free at the right.
    const int width = area.width() / int(windows.size());
    for (int i = 0; i < windows.size(); ++i) {
        windows[i]->showNormal();
        windows[i]->setGeometry(i * width, 0, width, area.height());
    }
}

// Subwindows that ctl::isOpen rejects are left out, so tiling and the window list do not deal with
// them. The order is that in which the windows were created, which also decides who comes first
// when tiling.
QList<QMdiSubWindow *> frm_MDI::openWindows() const
{
    QList<QMdiSubWindow *> open;
    for (QMdiSubWindow *w : m_mdiArea->subWindowList())
        if (ctl::isOpen(*w))
            open.append(w);
    return open;
}

void frm_MDI::fillWindowList()
{
    mnu_WindowWindowList->clear();
    // May be null when no window is active; then no entry gets the check mark.
    QMdiSubWindow *active = m_mdiArea->activeSubWindow();
    for (QMdiSubWindow *w : openWindows()) {
        QAction *entry = mnu_WindowWindowList->addAction(w->windowTitle());
        entry->setCheckable(true);
        entry->setChecked(w == active);
        // The guarded pointer turns null if the window is deleted while its entry still exists,
        // and choosing the entry then does nothing.
        connect(entry, &QAction::triggered, this, [this, target = QPointer<QMdiSubWindow>(w)] {
            if (target) {
                // Restored before it is activated, as activating alone would leave it minimized.
                if (target->isMinimized())
                    target->showNormal();
                m_mdiArea->setActiveSubWindow(target);
            }
        });
    }
}

// ---- closing ----

void frm_MDI::MDIForm_Unload(int &cancel)
{
    cancel = 0;
    // Saved first, while the session is still loaded. The layout is therefore stored even when a
    // window then refuses to close and the program stays open.
    bas_cvSQL::saveFormLayout(m_session, *this);
    // A window that keeps its change keeps the program, and the main window, open.
    if (!ctl::unloadForms({QStringLiteral("frm_MDI")})) {
        // Tells closeEvent to refuse the close. The session has not been touched yet, so the user
        // can go on working; windows that closed before the refusal stay closed.
        cancel = 1;
        return;
    }
    // The session is unloaded before the program ends, and only when every other window has agreed
    // to close.
    m_session.unload();
    m_session.ctx.programExit.endNow(0);
}

// Translates the cancel value of MDIForm_Unload for Qt: 0 accepts the event and the window closes,
// anything else ignores it and the window stays.
void frm_MDI::closeEvent(QCloseEvent *event)
{
    int cancel = 0;
    MDIForm_Unload(cancel);
    event->setAccepted(cancel == 0);
}
