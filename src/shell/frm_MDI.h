#pragma once

#include "frm_control.h"
#include "main_window_host.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QStringList>

#include <functional>

class EditMenu;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

// The main window: every list, record and tool window opens inside its MDI area or
// as a modal dialog over it. The login builds it for the logged-in user through
// MDIForm_LoadMe: the toolbar and the menus by the user's four rights and by the kind
// of back-end. From then on it dispatches: each toolbar button and menu command opens
// another window, runs a maintenance command, or acts on the active control (Edit).
// It stays loaded through the session's restarts; closing it ends the program.
class frm_MDI : public QMainWindow, public MainWindowHost {
    Q_OBJECT

public:
    explicit frm_MDI(frm_control &session, QWidget *parent = nullptr);
    ~frm_MDI() override;

    QMdiArea *mdiArea() const;

    // Who sees a toolbar button or menu item.
    enum class Right { Everyone, Inventory, Administrator, Technician, Purchaser };

    // How the main window reaches the windows of the other parts of the program: the
    // session's window openers (frm_control::setWindowOpener), taking the arguments the
    // toolbar or menu passes. A command whose window is not registered says that the
    // window is not available yet.
    using WindowOpener = frm_control::WindowOpener;
    void setWindowOpener(const QString &name, WindowOpener opener);
    bool hasWindowOpener(const QString &name) const;

    // MainWindowHost
    void MDIForm_LoadMe() override;
    void sessionClosed() override;
    void setCaption(const QString &caption) override;
    bool isLoaded() const override { return m_loaded; }

    // The user closes the main window: saves its layout, unloads every other window
    // (each runs its own unload handler, the session closes its connections), then
    // ends the program. A window that refuses (it keeps its change) sets cancel to 1:
    // the program goes on with every window still open.
    void MDIForm_Unload(int &cancel);

    // The lookup and list commands of the Miscellaneous Tables menu that the
    // configuration dialog's buttons run too; the index is always 0.
    void mnu_dataGenCostCenters_Click(int index = 0);
    void mnu_dataGenDepartments_Click(int index = 0);
    void mnu_dataGenDocType_Click(int index = 0);
    void mnu_dataGenEventPriority_Click(int index = 0);
    void mnu_dataGenEventType_Click(int index = 0);
    void mnu_dataGenLocations_Click(int index = 0);
    void mnu_dataGenMediaType_Click(int index = 0);
    void mnu_dataGenPeriphClass_Click(int index = 0);
    void mnu_dataGenPOTerms_Click(int index = 0);
    void mnu_dataGenSftCategory_Click(int index = 0);
    void mnu_dataGenShipToAddresses_Click(int index = 0);
    void mnu_dataGenVendors_Click(int index = 0);
    void mnu_dataGenMsgVendor_Click(int index = 0);
    void mnu_dataGenShipVia_Click(int index = 0);

    // The toolbar's buttons, numbered from 0 in the order they were added.
    int toolBarButtonCount() const;
    QString toolBarButtonCaption(int index) const;
    // The picture number a button was added with.
    int toolBarButtonPicture(int index) const;
    // A button was pressed: opens the window whose toolbar caption matches the
    // button's, ignoring case; a caption that matches none does nothing.
    void ctToolBar1_ButtonClick(int index);

    QToolBar *ctToolBar1;
    EditMenu *editMenu() const { return m_editMenu; }

    QMenu *mnu_File;
    QAction *mnu_FileDatabaseConnectionSettings;
    QAction *mnu_FileSpace1;
    QAction *mnu_FileExit;

    QMenu *mnu_Edit;
    QAction *mnu_EditUndo;
    QAction *mnuEditspace1;
    QAction *mnu_EditCut;
    QAction *mnu_EditCopy;
    QAction *mnu_EditPaste;
    QAction *mnuEditspace2;
    QAction *mnu_EditSelectAll;

    QMenu *mnu_Data;
    QAction *mnu_dataComputers;
    QAction *mnu_dataPeripherals;
    QAction *mnu_dataSoftwareAssets;
    QAction *mnu_dataDetectableSoftware;
    QAction *mnu_dataUsers;
    QAction *mnu_dataHelpDesk;
    QAction *mnu_dataKnowledgeBase;
    QAction *mnu_dataPurchaseOrders;
    QAction *mnu_dataDocumentation;
    QAction *mnu_DataSpace1;
    QMenu *mnu_DataSupplementalTables;
    QAction *mnu_DataSpace2;
    QAction *mnu_dataReports;
    QAction *mnu_dataGraphs;

    QMenu *mnu_DataSupplementalTablesUserDef;
    QAction *mnu_miscSpace1;
    QAction *mnu_dataGenCostCenters;
    QAction *mnu_dataGenDepartments;
    QAction *mnu_dataGenDocType;
    QAction *mnu_dataGenKBType;
    QAction *mnu_dataGenLocations;
    QAction *mnu_dataGenMsgVendor;
    QAction *mnu_dataGenPeriphClass;
    QAction *mnu_dataGenPOTerms;
    QAction *mnu_dataGenEventPriority;
    QAction *mnu_dataGenEventType;
    QAction *mnu_dataGenShipToAddresses;
    QAction *mnu_dataGenShipVia;
    QAction *mnu_dataGenMediaType;
    QAction *mnu_dataGenSftCategory;
    QAction *mnu_dataGenVendors;

    QMenu *mnu_Tools;
    QAction *mnu_ToolsBackupDatabase;
    QAction *mnu_ToolsRestoreDatabase;
    QAction *mnu_ToolsCompactRepairDataFiles;
    QAction *mnu_ToolsPruneTables;
    QAction *mnu_ToolsConfigureCorvane;
    QAction *mnu_ToolsFieldTranslations;
    QAction *mnu_ToolsSpace1;
    QAction *mnu_ToolsChangePassword;
    QAction *mnu_ToolsSpace2;
    QAction *mnu_ToolsImportAudits;

    QMenu *mnu_Window;
    QAction *mnu_WindowTileHorizontally;
    QAction *mnu_WindowTileVertically;
    QAction *mnu_WindowCascade;
    QAction *mnu_WindowSpace1;
    QMenu *mnu_WindowWindowList;

    QMenu *mnu_Help;
    QAction *mnu_HelpCorvaneHelp;
    QAction *mnu_HelpSpace1;
    QAction *mnu_HelpCheckUpdates;
    QAction *mnu_HelpSpace2;
    QAction *mnu_HelpAboutCorvane;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    QAction *addItem(QMenu *menu, const char *name, const QString &caption, Right right);
    QAction *addSeparator(QMenu *menu, const char *name, Right right = Right::Everyone);
    QMenu *addSubmenu(QMenu *menu, const char *name, const QString &caption);
    // Runs a command's handler; a database error it lets through is shown as number and
    // description instead of leaving the slot.
    void command(QAction *action, std::function<void()> handler);

    bool holds(Right right) const;
    void buildToolBar();
    void applyMenuRights();
    // The first size and place when the user has no saved layout.
    void placeWithoutLayout();

    // Opens the named window through its registered opener.
    void openWindow(const QString &name, const QStringList &args = {});
    // One of the simple lookup tables, captioned from the field translations.
    void openLookupList(const QString &table, int maxLength);

    void connectionSettings();
    void showHelpContents();
    void showAbout();
    void changePassword();
    void tileHorizontally();
    void tileVertically();
    // The workspace's windows that are shown, in the order they were opened.
    QList<QMdiSubWindow *> openWindows() const;
    void fillWindowList();

    frm_control &m_session;
    QMdiArea *m_mdiArea;
    EditMenu *m_editMenu;
    QList<QPair<QAction *, Right>> m_rightItems;
    bool m_loaded = false;
};
