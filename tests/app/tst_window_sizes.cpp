#include "frm_MDI.h"
#include "help_window.h"
#include "list_control.h"
#include "program.h"
#include "program_services.h"
#include "shell_fixture.h"
#include "window_registry.h"
#include "window_size.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

// How the test opens a registered window: the windows opened first (each a name and
// its arguments), then the window itself with its arguments. A record window in
// EditMode opens the row its list has selected.
struct Opening {
    QString name;
    QStringList args;
    QList<QPair<QString, QStringList>> before;
    int yes = 0; // questions answered Yes on the way (editing a built-in definition)
};

QList<Opening> openingsOf(const QString &name)
{
    const auto list = [](const char *n) { return QPair<QString, QStringList>{QLatin1String(n), {}}; };
    const auto with = [](const char *n, const char *arg) {
        return QPair<QString, QStringList>{QLatin1String(n), {QLatin1String(arg)}};
    };
    // Record windows: new, and on the first row of their list.
    const QHash<QString, const char *> recordOf{
        {"frm_compdetail", "frm_compList"},           {"frm_periphdetail", "frm_periphList"},
        {"frm_kbdetail", "frm_kbList"},               {"frm_eventprioritydetail", "frm_eventPriorityList"},
        {"frm_eventtypedetail", "frm_eventTypeList"}, {"frm_helpdeskdetail", "frm_helpDeskList"},
        {"frm_docdetail", "frm_docList"},             {"frm_userdetail", "frm_userList"},
        {"frm_podetail", "frm_poList"},               {"frm_vendordetail", "frm_vendorList"},
        {"frm_shiptodetail", "frm_shipToList"},       {"frm_costcenterdetail", "frm_costCenterList"},
        {"frm_graphdetail", "frm_graphList"},         {"frm_reportdetail", "frm_reportList"},
        {"frm_dsdetail", "frm_dsList"},               {"frm_spidetail", "frm_softwareList"},
    };
    if (const auto found = recordOf.constFind(name); found != recordOf.constEnd()) {
        const bool builtIn = name == QLatin1String("frm_graphdetail") || name == QLatin1String("frm_reportdetail");
        return {{name, {QStringLiteral("AddMode")}, {list(found.value())}},
                {name, {QStringLiteral("EditMode")}, {list(found.value())}, builtIn ? 1 : 0}};
    }
    if (name.endsWith(QLatin1String("list")) && name != QLatin1String("frm_genericlist"))
        return {{name, {}, {}}};
    if (name == QLatin1String("frm_genericlist"))
        return {{name, {QStringLiteral("location"), QStringLiteral("Location"), QStringLiteral("15")}, {}}};
    if (name == QLatin1String("frm_fldtranslations") || name == QLatin1String("frm_importaudits"))
        return {{name, {}, {}}};
    if (name == QLatin1String("frm_computerdiskdetail"))
        return {{name, {QStringLiteral("AddMode")}, {list("frm_compList"), with("frm_compDetail", "EditMode")}}};
    if (name == QLatin1String("frm_allocatesft"))
        return {{name, {}, {list("frm_compList"), with("frm_compDetail", "EditMode")}}};
    if (name == QLatin1String("frm_dispose"))
        return {{name, {QStringLiteral("Computer")}, {list("frm_compList")}}};
    if (name == QLatin1String("frm_email"))
        return {{name, {}, {list("frm_helpDeskList"), with("frm_helpDeskDetail", "EditMode")}}};
    if (name == QLatin1String("frm_emailtemplate") || name == QLatin1String("frm_exportemail"))
        return {{name, {}, {}}};
    if (name == QLatin1String("frm_emailkb"))
        return {{name, {}, {list("frm_kbList"), with("frm_kbDetail", "EditMode")}}};
    if (name == QLatin1String("frm_usersnapshot"))
        return {{name, {QStringLiteral("jsmith")}, {}}};
    if (name == QLatin1String("frm_polinedetail"))
        return {{name, {QStringLiteral("AddMode")}, {list("frm_poList"), with("frm_poDetail", "EditMode")}}};
    if (name == QLatin1String("frm_teechart"))
        return {{name, {QStringLiteral("Computers by Location")}, {}}};
    if (name == QLatin1String("frm_vsprint"))
        return {{name, {QStringLiteral("Computers by Location")}, {}}};
    return {};
}

// The prepared sample back-end with the installed stock reports and graphs, and the
// guest with every right, logged in to the real main window with every window
// registered.
void logIn(MainWindowStartUp &m)
{
    addStockDefinitions(m.s.backEndConnection());
    m.grant(QStringLiteral("guest"), {QStringLiteral("inventory"), QStringLiteral("administrator"),
                                      QStringLiteral("technician"), QStringLiteral("purchaser")});
    app::registerWindows(*m.s.session, *m.mdi);
    m.login(QStringLiteral("guest"));
}

// The text a control shows, without the mnemonic marks.
QString shownText(QString text)
{
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

int advance(const QWidget &w, const QString &text)
{
    int widest = 0;
    for (const QString &line : shownText(text).split(QLatin1Char('\n')))
        widest = std::max(widest, w.fontMetrics().horizontalAdvance(line));
    return widest;
}

bool shownIn(const QWidget &w, const QWidget &window)
{
    return w.isVisibleTo(&window) && w.width() > 0 && w.height() > 0;
}

// Inside a scroll area's viewport a widget may lie beyond what is shown: it scrolls.
bool scrolls(const QWidget &w, const QWidget &window)
{
    for (const QWidget *p = w.parentWidget(); p && p != &window; p = p->parentWidget())
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
            return true;
    return false;
}

QString nameOf(const QWidget &w)
{
    return w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className()) : w.objectName();
}

// What the window shows cut: texts narrower than they need, children outside it.
QStringList cutsIn(QWidget &window)
{
    QStringList cuts;
    const auto cut = [&](const QWidget &w, const QString &text, int needed, int has) {
        cuts << QStringLiteral("%1 \"%2\" needs %3 px, has %4").arg(nameOf(w), shownText(text)).arg(needed).arg(has);
    };
    const QRect inside = window.rect();
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (!shownIn(*w, window) || w->isWindow())
            continue;
        const QStyle *style = w->style();
        if (!scrolls(*w, window)) {
            const QRect at(w->mapTo(&window, QPoint(0, 0)), w->size());
            if (!inside.contains(at))
                cuts << QStringLiteral("%1 lies outside the window (%2,%3 %4x%5)")
                            .arg(nameOf(*w))
                            .arg(at.x())
                            .arg(at.y())
                            .arg(at.width())
                            .arg(at.height());
        }
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->text().isEmpty() || label->wordWrap() || Qt::mightBeRichText(label->text()))
                continue;
            const int needed = advance(*label, label->text()) + label->contentsMargins().left()
                               + label->contentsMargins().right() + 2 * label->margin()
                               + std::max(0, label->indent());
            if (needed > label->contentsRect().width() + label->contentsMargins().left() + label->contentsMargins().right())
                cut(*label, label->text(), needed, label->width());
        } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
            if (check->text().isEmpty())
                continue;
            const int needed = advance(*check, check->text()) + style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, check)
                               + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, check);
            if (needed > check->width())
                cut(*check, check->text(), needed, check->width());
        } else if (auto *option = qobject_cast<QRadioButton *>(w)) {
            if (option->text().isEmpty())
                continue;
            const int needed = advance(*option, option->text())
                               + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, option)
                               + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, option);
            if (needed > option->width())
                cut(*option, option->text(), needed, option->width());
        } else if (auto *button = qobject_cast<QPushButton *>(w)) {
            if (button->text().isEmpty())
                continue;
            int needed = advance(*button, button->text()) + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            if (!button->icon().isNull())
                needed += button->iconSize().width() + 4;
            // The style may draw the text with narrower margins: its own size is whole.
            needed = std::min(needed, button->sizeHint().width());
            if (needed > button->width())
                cut(*button, button->text(), needed, button->width());
        } else if (auto *tool = qobject_cast<QToolButton *>(w)) {
            if (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly || !tool->icon().isNull())
                continue;
            const int needed = advance(*tool, tool->text()) + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, tool);
            if (needed > tool->width())
                cut(*tool, tool->text(), needed, tool->width());
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            if (group->title().isEmpty())
                continue;
            const int needed = advance(*group, group->title()) + 2 * style->pixelMetric(QStyle::PM_LayoutLeftMargin);
            if (needed > group->width())
                cut(*group, group->title(), needed, group->width());
        } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            const int space = style->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i))
                    continue;
                const int needed = advance(*tabs, tabs->tabText(i)) + space;
                if (needed > tabs->tabRect(i).width() || !tabs->rect().contains(tabs->tabRect(i)))
                    cut(*tabs, tabs->tabText(i), needed, tabs->tabRect(i).intersected(tabs->rect()).width());
            }
        } else if (auto *box = qobject_cast<QLineEdit *>(w)) {
            // A box nobody types in shows its text from the start, however narrow.
            const QString text = box->displayText();
            const QMargins frame = box->textMargins();
            const int room = box->contentsRect().width() - frame.left() - frame.right()
                             - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) - 4;
            if (!box->hasFocus() && box->cursorPosition() > 0 && advance(*box, text) > room)
                cuts << QStringLiteral("%1 \"%2\" shows its end, not its start").arg(nameOf(*box), text);
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            // A drop-down one picks from shows its entry whole.
            if (combo->isEditable() || combo->currentText().isEmpty())
                continue;
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = false;
            option.frame = combo->hasFrame();
            option.currentText = combo->currentText();
            const int has = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
            const int needed = advance(*combo, combo->currentText()) + 2;
            if (needed > has)
                cut(*combo, combo->currentText(), needed, has);
        } else if (auto *header = qobject_cast<QHeaderView *>(w)) {
            if (header->orientation() != Qt::Horizontal || !header->model())
                continue;
            const int margin = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int section = 0; section < header->count(); ++section) {
                const QString title = header->model()->headerData(section, Qt::Horizontal).toString();
                const int has = header->sectionSize(section);
                if (title.isEmpty() || header->isSectionHidden(section) || has == 0)
                    continue;
                const int needed = header->fontMetrics().horizontalAdvance(title) + margin;
                if (needed > has)
                    cut(*header, title, needed, has);
            }
        }
    }
    return cuts;
}

// The lists whose columns show whole at the window's opening size: an order's lines,
// the items offered for a computer. Each column holds the values in view whole and
// lies within the list, without a sideways scroll.
QStringList listCutsIn(const QWidget &window)
{
    static const QStringList whole{QStringLiteral("frm_poDetail"), QStringLiteral("frm_allocateSft")};
    QStringList cuts;
    if (!whole.contains(window.objectName(), Qt::CaseInsensitive))
        return cuts;
    for (const ctl::ListControl *list : window.findChildren<ctl::ListControl *>()) {
        const QHeaderView *header = list->header();
        for (int section = 0; section < header->count(); ++section) {
            const QString title = list->columnTitle(section + 1);
            const int has = header->sectionSize(section);
            // The closing column, without a title, holds nothing.
            if (title.isEmpty() || header->isSectionHidden(section) || has == 0)
                continue;
            const int needed = static_cast<const QAbstractItemView *>(list)->sizeHintForColumn(section);
            if (needed > has)
                cuts << QStringLiteral("%1 column \"%2\" needs %3 px for its values, has %4")
                            .arg(nameOf(*list), title)
                            .arg(needed)
                            .arg(has);
            if (header->sectionViewportPosition(section) + has > list->viewport()->width())
                cuts << QStringLiteral("%1 column \"%2\" lies beyond the list's right edge").arg(nameOf(*list), title);
        }
    }
    return cuts;
}

// Every fault of the window as it stands, each page of its tabs in turn.
QStringList faultsOf(QWidget &window, const QWidget *frame)
{
    QStringList faults;
    const QSize needs = window.minimumSizeHint();
    if (needs.isValid() && (window.width() < needs.width() || window.height() < needs.height()))
        faults << QStringLiteral("is %1x%2, its layout needs %3x%4")
                      .arg(window.width())
                      .arg(window.height())
                      .arg(needs.width())
                      .arg(needs.height());
    const QSize outer = frame ? frame->size() : window.frameGeometry().size();
    const QSize screen = window.screen()->availableGeometry().size();
    if (outer.width() > screen.width() || outer.height() > screen.height())
        faults << QStringLiteral("is %1x%2, beyond the screen's %3x%4")
                      .arg(outer.width())
                      .arg(outer.height())
                      .arg(screen.width())
                      .arg(screen.height());
    const QList<QTabWidget *> tabWidgets = window.findChildren<QTabWidget *>();
    faults << cutsIn(window) << listCutsIn(window);
    for (QTabWidget *tabs : tabWidgets) {
        if (!shownIn(*tabs, window))
            continue;
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == current || !tabs->isTabEnabled(i))
                continue;
            tabs->setCurrentIndex(i);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            faults << cutsIn(*tabs->widget(i)).replaceInStrings(QRegularExpression(QStringLiteral("^")),
                                                               tabs->tabText(i) + QStringLiteral(": "));
        }
        tabs->setCurrentIndex(current);
    }
    faults.removeDuplicates();
    return faults;
}

QString pictureFolder()
{
    return QDir::current().absoluteFilePath(QStringLiteral("window-pictures"));
}

void savePicture(QWidget &shown, const QString &label)
{
    QDir().mkpath(pictureFolder());
    shown.grab().save(QDir(pictureFolder()).filePath(label + QStringLiteral(".png")));
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Opens the windows on the way and then the window itself, as a user does: a list on
// the way has its first row selected. `atDialog` answers every modal dialog shown
// meanwhile; it stays in force until the caller ends it.
void openAsAUserDoes(MainWindowStartUp &m, const Opening &opening, const ScriptedModalRunner::Action &atDialog)
{
    m.s.ctx.modals.answerEveryDialog(atDialog);
    for (int i = 0; i < opening.yes; ++i)
        m.s.ctx.messages.expect(ctl::MsgAnswer::Yes);
    for (const auto &[before, args] : opening.before) {
        m.s.session->openWindow(before, args);
        settle();
        QWidget *opened = ctl::findForm(before);
        if (auto *list = opened ? opened->findChild<ctl::ListControl *>(QStringLiteral("ctList1")) : nullptr)
            list->setSelectedRow(0);
    }
    m.s.session->openWindow(opening.name, opening.args);
    settle();
}

QString placeText(const QRect &at)
{
    return QStringLiteral("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
}

// The title bar of a frame in the workspace as the frame's style draws it, and its
// close button, where they stand in the workspace.
std::pair<QRect, QRect> titleBarOf(const QMdiSubWindow &frame)
{
    QStyleOptionTitleBar bar;
    bar.initFrom(&frame);
    bar.subControls = QStyle::SC_All;
    bar.titleBarFlags = frame.windowFlags();
    bar.titleBarState = int(frame.windowState());
    bar.text = frame.windowTitle();
    const int border = frame.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &frame);
    const int height = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, &frame);
    bar.rect = QRect(border, border, frame.width() - 2 * border, height);
    const QPoint at = frame.geometry().topLeft();
    return {bar.rect.translated(at),
            frame.style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, &frame).translated(at)};
}

// Closes every window in the workspace, answering No to any question about changes.
void closeAll(frm_MDI &mdi)
{
    for (QMdiSubWindow *frame : mdi.mdiArea()->subWindowList()) {
        auto *cancel = frame->widget() ? frame->widget()->findChild<QPushButton *>(QStringLiteral("cmd_cancel")) : nullptr;
        if (cancel && cancel->isVisibleTo(frame->widget()))
            cancel->click();
        else
            frame->close();
    }
    settle();
}

}

class TestWindowSizes : public QObject {
    Q_OBJECT

private slots:
    void everyWindowShowsItsContent();
    void everyWindowOpensInsideTheWorkspace_data();
    void everyWindowOpensInsideTheWorkspace();
    void mainWindowHoldsAListBesideARecord();
    void layoutOfALargerScreenComesBackInside_data();
    void layoutOfALargerScreenComesBackInside();
    void chartOpensAtItsDesignPlace_data();
    void chartOpensAtItsDesignPlace();
    void designSizesFollowTheFont();
    void recordKeepsItsSizeInASmallWorkspace_data();
    void recordKeepsItsSizeInASmallWorkspace();
    void tallRecordKeepsItsCloseButtonClear_data();
    void tallRecordKeepsItsCloseButtonClear();
    void tallRecordKeepsTheOthersClearOfTheBar_data();
    void tallRecordKeepsTheOthersClearOfTheBar();
    void viewersShowWhatTheyHold_data();
    void viewersShowWhatTheyHold();
    void datasheetColumnsLieInTheView();
    void windowsComeBackAsTheyWereLeft();
    void helpWindowLiesInsideTheScreen();
    void helpMenuOpensHelpInsideTheScreen();
};

// Every window the program registers, opened in the real main window at the program's
// font in each mode that needs no record or opens one of the sample back-end: it is
// as large as its layout needs and within the screen, its texts are whole and its
// children inside it. A picture of each is saved into window-pictures/.
void TestWindowSizes::everyWindowShowsItsContent()
{
    MainWindowStartUp m(QStringLiteral("sqlite"));
    if (!m.s.ready())
        QFAIL(qPrintable(m.s.failReason()));
    m.prepare();
    logIn(m);
    frm_MDI &mdi = *m.mdi;
    QVERIFY(QTest::qWaitForWindowExposed(&mdi));
    QDir(pictureFolder()).removeRecursively();
    qInfo("pictures of the windows: %s", qPrintable(pictureFolder()));

    QStringList faults;
    QStringList unknown;
    for (const QString &name : m.s.session->windowNames()) {
        const QList<Opening> openings = openingsOf(name);
        if (openings.isEmpty())
            unknown << name;
        for (const Opening &opening : openings) {
            const QString label = opening.args.isEmpty() ? name : name + QLatin1Char('-') + opening.args.first();
            QStringList found;
            // A modal dialog is looked at while it is shown; every other modal dialog
            // on the way (a filter asked for first) is looked at too and cancelled.
            const auto lookAtDialog = [&](QDialog &dialog) {
                settle();
                const bool itself = dialog.objectName().compare(name, Qt::CaseInsensitive) == 0;
                const QString dialogLabel = itself ? label : label + QLatin1Char('+') + dialog.objectName();
                for (const QString &f : faultsOf(dialog, nullptr))
                    faults << dialogLabel + QStringLiteral(": ") + f;
                savePicture(dialog, dialogLabel);
                found << dialog.objectName();
                return int(QDialog::Rejected);
            };
            openAsAUserDoes(m, opening, lookAtDialog);
            if (found.isEmpty() || !found.contains(name, Qt::CaseInsensitive)) {
                QWidget *window = ctl::findForm(name);
                if (!window || !window->isVisible()) {
                    faults << label + QStringLiteral(": did not open");
                } else {
                    auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
                    for (const QString &f : faultsOf(*window, frame))
                        faults << label + QStringLiteral(": ") + f;
                    savePicture(frame ? static_cast<QWidget &>(*frame) : *window, label);
                }
            }
            m.s.ctx.modals.answerEveryDialog({});
            closeAll(mdi);
        }
    }
    QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("no opening known for: ") + unknown.join(QStringLiteral(", "))));
    for (const QString &fault : faults)
        qWarning("%s", qPrintable(fault));
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, listed above").arg(faults.size())));
}

void TestWindowSizes::everyWindowOpensInsideTheWorkspace_data()
{
    testdb::addEngineRows();
}

// Every window of the workspace opened as a user opens it, beside the computer list
// already in the workspace, on the screens of two workstations (the test runs once per
// screen size): the workspace places a new window beside the last one, and the whole
// window lies inside the workspace, its buttons and its drawing within reach. Modal
// dialogs on the way are cancelled.
void TestWindowSizes::everyWindowOpensInsideTheWorkspace()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    logIn(m);
    frm_MDI &mdi = *m.mdi;
    QVERIFY(QTest::qWaitForWindowExposed(&mdi));
    const QRect workspace = mdi.mdiArea()->viewport()->rect();
    const auto cancel = [](QDialog &) { return int(QDialog::Rejected); };
    const Opening list{QStringLiteral("frm_compList"), {}, {}};
    QStringList outside;
    for (const QString &name : m.s.session->windowNames()) {
        for (const Opening &opening : openingsOf(name)) {
            openAsAUserDoes(m, list, cancel);
            openAsAUserDoes(m, opening, cancel);
            for (QMdiSubWindow *frame : mdi.mdiArea()->subWindowList()) {
                const QRect at = frame->geometry();
                if (frame->isVisible() && !workspace.contains(at))
                    outside << QStringLiteral("%1 %2: %3 at %4 in a workspace of %5")
                                   .arg(name, opening.args.value(0), frame->widget()->objectName(), placeText(at),
                                        placeText(workspace));
            }
            m.s.ctx.modals.answerEveryDialog({});
            closeAll(mdi);
        }
    }
    for (const QString &fault : outside)
        qWarning("%s", qPrintable(fault));
    QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("%1 windows reach past the workspace, listed above").arg(outside.size())));
}

void TestWindowSizes::layoutOfALargerScreenComesBackInside_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QRect>("stored");
    for (const QString &engine : testdb::engines()) {
        const auto row = [&](const char *what) -> QTestData & {
            return QTest::addRow("%s, %s", qPrintable(engine), what) << engine;
        };
        row("main window larger than the screen") << QStringLiteral("frm_MDI") << QStringList() << QRect(400, 300, 1800, 1060);
        row("list past the right and the bottom") << QStringLiteral("frm_compList") << QStringList()
                                                  << QRect(1500, 900, 700, 400);
        row("list larger than the workspace") << QStringLiteral("frm_compList") << QStringList()
                                              << QRect(-200, -100, 1900, 1050);
        // Smaller than it opens without a layout, not smaller than its controls need.
        row("list smaller than it opens") << QStringLiteral("frm_compList") << QStringList()
                                          << QRect(40, 30, 560, 260);
        row("chart past the right") << QStringLiteral("frm_teeChart") << QStringList{QStringLiteral("Computers by Location")}
                                    << QRect(1100, 20, 1100, 600);
    }
}

// A layout saved on a larger screen (its place and size kept in twips) comes back on
// this workstation's smaller one wholly inside: the main window inside the screen's
// work area, a window of the workspace inside the workspace, each held to that room
// where it was larger. A window left smaller than it opens comes back at that size.
void TestWindowSizes::layoutOfALargerScreenComesBackInside()
{
    QFETCH(QString, window);
    QFETCH(QStringList, args);
    QFETCH(QRect, stored);
    CV_MAIN_WINDOW(m);
    m.prepare();
    {
        db::Connection local;
        local.open(m.s.session->localConnectionString());
        local.execute(QStringLiteral("INSERT INTO tbl_formLayout (formName, formUserID, formState, formWidth, formHeight, "
                                     "formTop, formLeft) VALUES ('%1', 'guest', 0, %2, %3, %4, %5)")
                          .arg(window)
                          .arg(stored.width() * 15)
                          .arg(stored.height() * 15)
                          .arg(stored.top() * 15)
                          .arg(stored.left() * 15));
    }
    logIn(m);
    frm_MDI &mdi = *m.mdi;
    QVERIFY(QTest::qWaitForWindowExposed(&mdi));
    QRect room = mdi.screen()->availableGeometry();
    QWidget *outer = &mdi;
    if (window != QLatin1String("frm_MDI")) {
        m.s.session->openWindow(window, args);
        settle();
        QWidget *opened = ctl::findForm(window);
        QVERIFY(opened && opened->isVisible());
        outer = qobject_cast<QMdiSubWindow *>(opened->parentWidget());
        QVERIFY(outer);
        room = mdi.mdiArea()->viewport()->rect();
    }
    QVERIFY2(room.contains(outer->frameGeometry()), qPrintable(placeText(outer->frameGeometry())));
    QCOMPARE(outer->frameGeometry().size(), stored.size().boundedTo(room.size()));
    closeAll(mdi);
}

void TestWindowSizes::chartOpensAtItsDesignPlace_data()
{
    testdb::addEngineRows();
}

// Without a stored layout the chart window opens where its design puts it, not beside
// the list it was viewed from, moved left only as far as it must to lie inside; so
// does the list of graphs.
void TestWindowSizes::chartOpensAtItsDesignPlace()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    logIn(m);
    frm_MDI &mdi = *m.mdi;
    QVERIFY(QTest::qWaitForWindowExposed(&mdi));
    m.s.session->openWindow(QStringLiteral("frm_graphList"));
    settle();
    // The list of graphs has a design place of its own too.
    QWidget *list = ctl::findForm(QStringLiteral("frm_graphList"));
    QVERIFY(list && list->isVisible());
    const QSize listDesign = ctl::twipsToPixels(list->font(), QSize(60, 345));
    QCOMPARE(list->parentWidget()->pos(), QPoint(listDesign.width(), listDesign.height()));
    m.s.session->openWindow(QStringLiteral("frm_teeChart"), {QStringLiteral("Computers by Location")});
    settle();
    QWidget *chart = ctl::findForm(QStringLiteral("frm_teeChart"));
    QVERIFY(chart && chart->isVisible());
    auto *frame = qobject_cast<QMdiSubWindow *>(chart->parentWidget());
    QVERIFY(frame);
    const QSize design = ctl::twipsToPixels(chart->font(), QSize(3705, 3120));
    const QRect workspace = mdi.mdiArea()->viewport()->rect();
    QCOMPARE(frame->pos(), QPoint(std::min(design.width(), workspace.width() - frame->width()), design.height()));
    QVERIFY2(workspace.contains(frame->geometry()), qPrintable(placeText(frame->geometry())));
    closeAll(mdi);
}

// On the screens of a workstation (the test runs once per screen size), the main
// window opens at its first start with its whole toolbar, and its workspace holds the
// computer list and a computer window side by side, each whole.
void TestWindowSizes::mainWindowHoldsAListBesideARecord()
{
    MainWindowStartUp m(QStringLiteral("sqlite"));
    if (!m.s.ready())
        QFAIL(qPrintable(m.s.failReason()));
    m.prepare();
    logIn(m);
    frm_MDI &mdi = *m.mdi;
    QVERIFY(QTest::qWaitForWindowExposed(&mdi));
    const QRect available = mdi.screen()->availableGeometry();
    qInfo("screen %dx%d, main window %dx%d", available.width(), available.height(), mdi.width(), mdi.height());
    QVERIFY(available.contains(mdi.frameGeometry()));
    for (QAction *button : mdi.ctToolBar1->actions()) {
        QWidget *shown = mdi.ctToolBar1->widgetForAction(button);
        QVERIFY2(shown && shown->isVisible() && mdi.ctToolBar1->rect().contains(shown->geometry()), qPrintable(button->text()));
    }
    const auto *extension = mdi.ctToolBar1->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(!extension || !extension->isVisible());

    m.s.session->openWindow(QStringLiteral("frm_compList"));
    settle();
    QWidget *list = ctl::findForm(QStringLiteral("frm_compList"));
    QVERIFY(list);
    list->findChild<ctl::ListControl *>(QStringLiteral("ctList1"))->setSelectedRow(0);
    m.s.session->openWindow(QStringLiteral("frm_compDetail"), {QStringLiteral("EditMode")});
    settle();
    QWidget *record = ctl::findForm(QStringLiteral("frm_compDetail"));
    QVERIFY(record && record->isVisible());
    auto *listFrame = qobject_cast<QMdiSubWindow *>(list->parentWidget());
    auto *recordFrame = qobject_cast<QMdiSubWindow *>(record->parentWidget());
    QVERIFY(listFrame && recordFrame);
    // The list gives up what width the record needs, down to its own least width.
    const QSize room = mdi.mdiArea()->viewport()->size();
    const int listWidth = std::min(listFrame->width(), room.width() - recordFrame->width());
    QVERIFY2(listWidth >= listFrame->minimumSizeHint().width(),
             qPrintable(QStringLiteral("%1 + %2 wider than %3")
                            .arg(listFrame->minimumSizeHint().width())
                            .arg(recordFrame->width())
                            .arg(room.width())));
    listFrame->setGeometry(0, 0, listWidth, listFrame->height());
    recordFrame->move(listWidth, 0);
    settle();
    QVERIFY(QRect(QPoint(0, 0), room).contains(listFrame->geometry()));
    QVERIFY(QRect(QPoint(0, 0), room).contains(recordFrame->geometry()));
    QVERIFY2(std::max(listFrame->height(), recordFrame->height()) <= room.height(),
             qPrintable(QStringLiteral("%1, %2 higher than %3").arg(listFrame->height()).arg(recordFrame->height()).arg(room.height())));
    QStringList faults = faultsOf(*list, listFrame) + faultsOf(*record, recordFrame);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QDir().mkpath(pictureFolder());
    mdi.grab().save(QDir(pictureFolder()).filePath(QStringLiteral("main-window-%1x%2.png").arg(available.width()).arg(available.height())));
    closeAll(mdi);
}

// A design size grows with the font's letters and lines: twice the font, about twice
// the pixels; 8205 twips at the design font's 6-by-13 units is 547 pixels.
void TestWindowSizes::designSizesFollowTheFont()
{
    QFont font = QApplication::font();
    const QSize at = ctl::twipsToPixels(font, QSize(8205, 5220));
    font.setPointSizeF(font.pointSizeF() * 2);
    const QSize twice = ctl::twipsToPixels(font, QSize(8205, 5220));
    QVERIFY(twice.width() > at.width() * 17 / 10 && twice.width() < at.width() * 23 / 10);
    QVERIFY(twice.height() > at.height() * 17 / 10 && twice.height() < at.height() * 23 / 10);

    // The main window takes a generous share of any screen, never less than it needs.
    for (const QRect screen : {QRect(0, 0, 1280, 1024), QRect(0, 0, 1920, 1080), QRect(100, 50, 800, 600)}) {
        const QRect placed = ctl::mainWindowGeometry(QSize(900, 500), screen);
        QVERIFY(screen.contains(placed));
        QVERIFY(placed.width() >= std::min(900, screen.width()) && placed.width() >= screen.width() * 8 / 10);
        QVERIFY(placed.height() >= screen.height() * 8 / 10);
        QVERIFY(qAbs(placed.center().x() - screen.center().x()) <= 1);
    }
}

void TestWindowSizes::recordKeepsItsSizeInASmallWorkspace_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("record");
    QTest::addRow("purchase order") << QStringLiteral("frm_poList") << QStringLiteral("frm_poDetail");
    QTest::addRow("computer") << QStringLiteral("frm_compList") << QStringLiteral("frm_compDetail");
}

// In a main window of 800 by 600, whose workspace is smaller than a record window
// needs, the record window opened on its list's first row keeps the size its layout
// needs, its texts whole, and the workspace scrolls to every edge of it.
void TestWindowSizes::recordKeepsItsSizeInASmallWorkspace()
{
    QFETCH(QString, list);
    QFETCH(QString, record);
    MainWindowStartUp m(QStringLiteral("sqlite"));
    if (!m.s.ready())
        QFAIL(qPrintable(m.s.failReason()));
    m.prepare();
    logIn(m);
    frm_MDI &mdi = *m.mdi;
    QVERIFY(QTest::qWaitForWindowExposed(&mdi));
    mdi.resize(800, 600);
    settle();
    QCOMPARE(mdi.size(), QSize(800, 600));
    QMdiArea &area = *mdi.mdiArea();

    openAsAUserDoes(m, {record, {QStringLiteral("EditMode")}, {{list, {}}}}, [](QDialog &) { return int(QDialog::Rejected); });
    QWidget *window = ctl::findForm(record);
    QVERIFY(window && window->isVisible());
    auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    QVERIFY(frame);
    const QSize needs = window->minimumSizeHint();
    QVERIFY2(needs.width() > area.width() || needs.height() > area.height(),
             qPrintable(QStringLiteral("%1x%2 fits in %3x%4").arg(needs.width()).arg(needs.height()).arg(area.width()).arg(area.height())));
    const QStringList faults = faultsOf(*window, frame);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    // Scrolled to its far corner and back, the workspace shows each edge of the window.
    for (QScrollBar *bar : {area.horizontalScrollBar(), area.verticalScrollBar()})
        bar->setValue(bar->maximum());
    settle();
    QVERIFY2(area.viewport()->rect().contains(frame->geometry().bottomRight()), qPrintable(placeText(frame->geometry())));
    for (QScrollBar *bar : {area.horizontalScrollBar(), area.verticalScrollBar()})
        bar->setValue(bar->minimum());
    settle();
    QVERIFY2(area.viewport()->rect().contains(frame->geometry().topLeft()), qPrintable(placeText(frame->geometry())));
    m.s.ctx.modals.answerEveryDialog({});
    closeAll(mdi);
}

void TestWindowSizes::tallRecordKeepsItsCloseButtonClear_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QSize>("mainWindow"); // bounded by the screen
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, purchase order", qPrintable(e)) << e << QStringLiteral("mnu_dataPurchaseOrders")
                                                            << QStringLiteral("frm_poList") << QStringLiteral("frm_poDetail")
                                                            << QSize(800, 600);
        QTest::addRow("%s, computer", qPrintable(e)) << e << QStringLiteral("mnu_dataComputers")
                                                     << QStringLiteral("frm_compList") << QStringLiteral("frm_compDetail")
                                                     << QSize(800, 600);
        // As wide as the order window needs, still too low for it.
        QTest::addRow("%s, purchase order, 1024 by 600", qPrintable(e))
            << e << QStringLiteral("mnu_dataPurchaseOrders") << QStringLiteral("frm_poList")
            << QStringLiteral("frm_poDetail") << QSize(1024, 600);
    }
}

// In a main window of 800 by 600 (and on a screen of that size), a record window taller
// than the workspace, opened at its first opening from its list, which the Data menu
// opened, stands beside the workspace's vertical scroll bar that its height brings, not
// under it: the frame, its title bar and its close button lie wholly inside the room
// the workspace shows once the bar is there. A window wider than that room as well
// shows its top left edges, and the workspace scrolled to its far side shows its
// close button beside the bar.
void TestWindowSizes::tallRecordKeepsItsCloseButtonClear()
{
    QFETCH(QString, menu);
    QFETCH(QString, list);
    QFETCH(QString, record);
    QFETCH(QSize, mainWindow);
    CV_MAIN_WINDOW(m);
    m.prepare();
    logIn(m);
    frm_MDI &mdi = *m.mdi;
    QVERIFY(QTest::qWaitForWindowExposed(&mdi));
    mdi.resize(mainWindow.boundedTo(mdi.screen()->availableGeometry().size()));
    settle();
    QMdiArea &area = *mdi.mdiArea();

    auto *command = mdi.findChild<QAction *>(menu);
    QVERIFY(command && command->isEnabled());
    command->trigger();
    settle();
    QWidget *listWindow = ctl::findForm(list);
    QVERIFY(listWindow && listWindow->isVisible());
    auto *rows = listWindow->findChild<ctl::ListControl *>(QStringLiteral("ctList1"));
    QVERIFY(rows && rows->rowCount() > 0);
    rows->setSelectedRow(0);
    auto *edit = listWindow->findChild<QPushButton *>(QStringLiteral("cmd_edit"));
    QVERIFY(edit);
    edit->click();
    settle();
    QWidget *window = ctl::findForm(record);
    QVERIFY(window && window->isVisible());
    auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    QVERIFY(frame);

    const QRect room = area.viewport()->rect();
    QRect at = frame->geometry();
    QVERIFY2(at.height() > area.maximumViewportSize().height(),
             qPrintable(QStringLiteral("%1 fits in a workspace of %2").arg(placeText(at), placeText(room))));
    QVERIFY(area.verticalScrollBar()->isVisible());
    QVERIFY2(at.top() == room.top() && at.left() >= room.left(),
             qPrintable(QStringLiteral("%1 in a room of %2").arg(placeText(at), placeText(room))));
    const bool wide = at.width() > room.width();
    if (wide) {
        QVERIFY2(at.left() == room.left(), qPrintable(placeText(at)));
        area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum());
        settle();
        at = frame->geometry();
    }
    QVERIFY2(at.right() <= room.right(), qPrintable(QStringLiteral("%1 in a room of %2").arg(placeText(at), placeText(room))));

    auto [title, close] = titleBarOf(*frame);
    QVERIFY(close.isValid());
    if (wide) // its left part lies beyond the room's left edge now
        title.setLeft(room.left());
    QVERIFY2(room.contains(title), qPrintable(QStringLiteral("title bar %1 in %2").arg(placeText(title), placeText(room))));
    QVERIFY2(room.contains(close), qPrintable(QStringLiteral("close button %1 in %2").arg(placeText(close), placeText(room))));
    m.s.ctx.modals.answerEveryDialog({});
    closeAll(mdi);
}

void TestWindowSizes::tallRecordKeepsTheOthersClearOfTheBar_data()
{
    tallRecordKeepsItsCloseButtonClear_data();
}

// In a main window of 800 by 600 (and one as wide as an order window needs), the list
// the Data menu opened is moved flush against the workspace's right edge; then a record
// window taller than the workspace opens from it, and its height brings the
// workspace's vertical scroll bar: the list, as the record, stands beside the bar, not
// under it, the title bars and close buttons of both inside the room the workspace
// shows, which needs no horizontal scroll bar for the list.
void TestWindowSizes::tallRecordKeepsTheOthersClearOfTheBar()
{
    QFETCH(QString, menu);
    QFETCH(QString, list);
    QFETCH(QString, record);
    QFETCH(QSize, mainWindow);
    CV_MAIN_WINDOW(m);
    m.prepare();
    logIn(m);
    frm_MDI &mdi = *m.mdi;
    QVERIFY(QTest::qWaitForWindowExposed(&mdi));
    mdi.resize(mainWindow.boundedTo(mdi.screen()->availableGeometry().size()));
    settle();
    QMdiArea &area = *mdi.mdiArea();

    auto *command = mdi.findChild<QAction *>(menu);
    QVERIFY(command && command->isEnabled());
    command->trigger();
    settle();
    QWidget *listWindow = ctl::findForm(list);
    QVERIFY(listWindow && listWindow->isVisible());
    auto *listFrame = qobject_cast<QMdiSubWindow *>(listWindow->parentWidget());
    QVERIFY(listFrame);
    // Narrowed by the user a little and put against the right edge.
    listFrame->resize(std::max(listFrame->minimumSizeHint().width(), listFrame->width() - 40), listFrame->height());
    listFrame->move(area.viewport()->width() - listFrame->width(), 0);
    settle();
    QVERIFY(!area.verticalScrollBar()->isVisible());
    QCOMPARE(listFrame->geometry().right(), area.viewport()->rect().right());

    auto *rows = listWindow->findChild<ctl::ListControl *>(QStringLiteral("ctList1"));
    QVERIFY(rows && rows->rowCount() > 0);
    rows->setSelectedRow(0);
    auto *edit = listWindow->findChild<QPushButton *>(QStringLiteral("cmd_edit"));
    QVERIFY(edit);
    edit->click();
    settle();
    QWidget *window = ctl::findForm(record);
    QVERIFY(window && window->isVisible());
    auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    QVERIFY(frame);
    QVERIFY(frame->height() > area.maximumViewportSize().height());
    QVERIFY(area.verticalScrollBar()->isVisible());

    const QRect room = area.viewport()->rect();
    const bool wide = frame->width() > room.width();
    for (QMdiSubWindow *shown : {listFrame, frame}) {
        const QRect at = shown->geometry();
        auto [title, close] = titleBarOf(*shown);
        QVERIFY(close.isValid());
        if (shown == frame && wide) // the record shows its top left edges
            continue;
        const QString where = shown->widget()->objectName() + QLatin1Char(' ') + placeText(at)
                              + QStringLiteral(" in a room of ") + placeText(room);
        QVERIFY2(room.contains(at.topLeft()) && at.right() <= room.right(), qPrintable(where));
        QVERIFY2(room.contains(title), qPrintable(QStringLiteral("title bar ") + placeText(title) + QLatin1Char(' ') + where));
        QVERIFY2(room.contains(close), qPrintable(QStringLiteral("close button ") + placeText(close) + QLatin1Char(' ') + where));
    }
    if (!wide)
        QVERIFY(!area.horizontalScrollBar()->isVisible());
    m.s.ctx.modals.answerEveryDialog({});
    closeAll(mdi);
}

void TestWindowSizes::viewersShowWhatTheyHold_data()
{
    QTest::addColumn<QString>("viewer");
    QTest::addRow("datasheet view") << QStringLiteral("frm_dataSheet");
    QTest::addRow("graph print preview") << QStringLiteral("TeePreviewer1");
}

// On the screens of a workstation (the test runs once per screen size), the windows
// that show rows or a page open inside their room at a size that shows them: the
// datasheet of the computer list every one of its four rows under whole column titles,
// also when opened again at the layout it was closed at, the graph's print preview its
// page at a zoom one can read.
void TestWindowSizes::viewersShowWhatTheyHold()
{
    QFETCH(QString, viewer);
    MainWindowStartUp m(QStringLiteral("sqlite"));
    if (!m.s.ready())
        QFAIL(qPrintable(m.s.failReason()));
    m.prepare();
    logIn(m);
    frm_MDI &mdi = *m.mdi;
    QVERIFY(QTest::qWaitForWindowExposed(&mdi));
    const QRect screen = mdi.screen()->availableGeometry();
    const QRect workspace = mdi.mdiArea()->viewport()->rect();
    QStringList faults;

    if (viewer == QLatin1String("frm_dataSheet")) {
        openAsAUserDoes(m, {QStringLiteral("frm_compList"), {}, {}}, {});
        QWidget *list = ctl::findForm(QStringLiteral("frm_compList"));
        QVERIFY(list);
        for (const QString &opening : {QStringLiteral("first"), QStringLiteral("second")}) {
            list->findChild<QAbstractButton *>(QStringLiteral("cmd_datasheetView"))->click();
            QWidget *options = ctl::findForm(QStringLiteral("frm_preDataSheet"));
            QVERIFY(options);
            options->findChild<QAbstractButton *>(QStringLiteral("cmd_View"))->click();
            settle();
            QWidget *sheet = mdi.mdiArea()->activeSubWindow() ? mdi.mdiArea()->activeSubWindow()->widget() : nullptr;
            QVERIFY(sheet && sheet->objectName() == viewer);
            auto *frame = qobject_cast<QMdiSubWindow *>(sheet->parentWidget());
            QVERIFY(frame);
            QStringList shown;
            if (!workspace.contains(frame->geometry()))
                shown << QStringLiteral("reaches past the workspace: ") + placeText(frame->geometry());
            auto *grid = sheet->findChild<QTableView *>(QStringLiteral("dg_dataSheet"));
            QVERIFY(grid);
            QCOMPARE(grid->model()->rowCount(), 4);
            const int last = grid->model()->rowCount() - 1;
            const int bottom = grid->rowViewportPosition(last) + grid->rowHeight(last);
            if (bottom > grid->viewport()->height())
                shown << QStringLiteral("shows its rows in %1 px, they need %2").arg(grid->viewport()->height()).arg(bottom);
            shown << faultsOf(*sheet, frame);
            faults << shown.replaceInStrings(QRegularExpression(QStringLiteral("^")), opening + QStringLiteral(" opening: "));
            savePicture(*frame, viewer + QLatin1Char('-') + opening);
            sheet->findChild<QAbstractButton *>(QStringLiteral("cmd_close"))->click();
            settle();
        }
        // The options stay loaded after View; they go with this session.
        delete ctl::findForm(QStringLiteral("frm_preDataSheet"));
    } else {
        m.s.session->openWindow(QStringLiteral("frm_teeChart"), {QStringLiteral("Computers by Location")});
        settle();
        QWidget *chart = ctl::findForm(QStringLiteral("frm_teeChart"));
        QVERIFY(chart && chart->isVisible());
        QAction *preview = nullptr;
        for (QAction *action : chart->findChild<QToolBar *>()->actions())
            if (action->text() == QLatin1String("Print Preview"))
                preview = action;
        QVERIFY(preview);
        bool looked = false;
        m.s.ctx.modals.expect([&](QDialog &dialog) {
            looked = dialog.objectName() == viewer;
            dialog.show();
            settle();
            if (!screen.contains(dialog.frameGeometry()))
                faults << QStringLiteral("reaches past the screen: ") + placeText(dialog.frameGeometry());
            const auto *page = dialog.findChild<QPrintPreviewWidget *>();
            if (!page || page->zoomFactor() < 0.5)
                faults << QStringLiteral("shows the page at %1%").arg(page ? page->zoomFactor() * 100 : 0.0, 0, 'f', 1);
            faults << faultsOf(dialog, nullptr);
            dialog.hide();
            return int(QDialog::Rejected);
        });
        preview->trigger();
        QVERIFY(looked);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    closeAll(mdi);
}

namespace {

// The datasheet of the computer list, over every field of the table.
QWidget *datasheetOfAllFields(MainWindowStartUp &m)
{
    m.s.session->openWindow(QStringLiteral("frm_compList"));
    settle();
    QWidget *list = ctl::findForm(QStringLiteral("frm_compList"));
    if (!list)
        return nullptr;
    list->findChild<QAbstractButton *>(QStringLiteral("cmd_datasheetView"))->click();
    QWidget *options = ctl::findForm(QStringLiteral("frm_preDataSheet"));
    if (!options)
        return nullptr;
    options->findChild<QAbstractButton *>(QStringLiteral("opt_allFields"))->click();
    options->findChild<QAbstractButton *>(QStringLiteral("cmd_View"))->click();
    settle();
    QMdiSubWindow *frame = m.mdi->mdiArea()->activeSubWindow();
    return frame && frame->widget()->objectName() == QLatin1String("frm_dataSheet") ? frame->widget() : nullptr;
}

}

// A computer's note of 2,300 letters: the datasheet over all fields holds each column,
// that of the note too, within the view.
void TestWindowSizes::datasheetColumnsLieInTheView()
{
    MainWindowStartUp m(QStringLiteral("sqlite"));
    if (!m.s.ready())
        QFAIL(qPrintable(m.s.failReason()));
    m.prepare();
    m.s.backEnd(QStringLiteral("UPDATE Computer SET compNotes = '%1' WHERE compTag = 'PC-0001'")
                    .arg(QStringLiteral("The fan rattles when it starts. ").repeated(72)));
    logIn(m);
    QVERIFY(QTest::qWaitForWindowExposed(m.mdi.get()));
    QWidget *sheet = datasheetOfAllFields(m);
    QVERIFY(sheet);
    auto *grid = sheet->findChild<QTableView *>(QStringLiteral("dg_dataSheet"));
    const int room = grid->viewport()->width();
    QStringList wide;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        if (grid->columnWidth(column) > room)
            wide << QStringLiteral("%1: %2 px")
                        .arg(grid->model()->headerData(column, Qt::Horizontal).toString())
                        .arg(grid->columnWidth(column));
    QVERIFY2(wide.isEmpty(), qPrintable(QStringLiteral("view %1 px; ").arg(room) + wide.join(QStringLiteral(", "))));
    delete ctl::findForm(QStringLiteral("frm_preDataSheet"));
    closeAll(*m.mdi);
}

// Closed and opened again three times, the main window comes back where it was left
// each time, and a datasheet closed maximized opens maximized, filling the workspace.
void TestWindowSizes::windowsComeBackAsTheyWereLeft()
{
    MainWindowStartUp m(QStringLiteral("sqlite"));
    if (!m.s.ready())
        QFAIL(qPrintable(m.s.failReason()));
    m.prepare();
    logIn(m);
    QVERIFY(QTest::qWaitForWindowExposed(m.mdi.get()));
    const QRect first = m.mdi->frameGeometry();
    for (int start = 2; start <= 4; ++start) {
        int cancel = -1;
        try {
            m.mdi->MDIForm_Unload(cancel);
        } catch (const ctl::ProgramEnded &) {
        }
        QCOMPARE(cancel, 0);
        m.mdi.reset();
        m.mdi = std::make_unique<frm_MDI>(*m.s.session);
        m.s.session->setMainWindow(m.mdi.get());
        app::registerWindows(*m.s.session, *m.mdi);
        m.login(QStringLiteral("guest"));
        QVERIFY(QTest::qWaitForWindowExposed(m.mdi.get()));
        QCOMPARE(m.mdi->frameGeometry(), first);
    }

    QWidget *sheet = datasheetOfAllFields(m);
    QVERIFY(sheet);
    sheet->parentWidget()->showMaximized();
    settle();
    sheet->findChild<QAbstractButton *>(QStringLiteral("cmd_close"))->click();
    settle();
    sheet = datasheetOfAllFields(m);
    QVERIFY(sheet);
    auto *frame = qobject_cast<QMdiSubWindow *>(sheet->parentWidget());
    QVERIFY(frame->isMaximized());
    QCOMPARE(frame->geometry(), m.mdi->mdiArea()->viewport()->rect());
    // Activated again after the list, it stays as it is.
    m.mdi->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(ctl::findForm(QStringLiteral("frm_compList"))->parentWidget()));
    settle();
    m.mdi->mdiArea()->setActiveSubWindow(frame);
    settle();
    QVERIFY(frame->isMaximized());
    QCOMPARE(frame->geometry(), m.mdi->mdiArea()->viewport()->rect());
    delete ctl::findForm(QStringLiteral("frm_preDataSheet"));
    closeAll(*m.mdi);
}

// On a screen of 800 by 600 the Help window opens with its whole frame on the screen,
// title bar included, also when the window system frames it only once it is shown.
void TestWindowSizes::helpWindowLiesInsideTheScreen()
{
    ctl::HelpWindow help(ctl::programFolder());
    // Shown first without a frame, as before the window system has framed it.
    help.setWindowFlag(Qt::FramelessWindowHint);
    help.showContents();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    const QRect screen = help.screen()->availableGeometry();
    QVERIFY2(screen.contains(help.frameGeometry()), qPrintable(placeText(help.frameGeometry())));
    // Then the window system frames it where it stands: its frame takes the window's
    // place, the window moves down under the title bar.
    QWindow *shown = help.windowHandle();
    shown->setFlag(Qt::FramelessWindowHint, false);
    shown->setGeometry(shown->geometry().translated(0, 1));
    QTRY_VERIFY2(help.frameGeometry() != help.geometry(), qPrintable(placeText(help.frameGeometry())));
    QTRY_VERIFY2(screen.contains(help.frameGeometry()), qPrintable(placeText(help.frameGeometry())));
}

// On a screen of 800 by 600, the Help window that the main window's Help menu opens
// lies inside the screen with the frame the window system gives it, its borders, its
// title bar and the close button at the title bar's right end, also where the window
// system frames it only once it is shown, around the place it was shown at, without
// moving it or telling it: it is shown here without a frame, which the frame the
// window system gave the main window then surrounds. Esc closes it.
void TestWindowSizes::helpMenuOpensHelpInsideTheScreen()
{
    MainWindowStartUp m(QStringLiteral("sqlite"));
    if (!m.s.ready())
        QFAIL(qPrintable(m.s.failReason()));
    m.prepare();
    logIn(m);
    QVERIFY(QTest::qWaitForWindowExposed(m.mdi.get()));
    const QMargins framing = m.mdi->windowHandle()->frameMargins();
    QVERIFY(!framing.isNull());
    ctl::HelpWindow help(ctl::programFolder());
    m.s.ctx.help.shows = &help;
    help.setWindowFlag(Qt::FramelessWindowHint);
    QVERIFY(m.mdi->mnu_HelpCorvaneHelp->isEnabled());
    m.mdi->mnu_HelpCorvaneHelp->trigger();
    QCOMPARE(m.s.ctx.help.topics, QList<int>{-1});
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    settle();
    QWindow *shown = help.windowHandle();
    QVERIFY(shown);

    const QRect screen = help.screen()->availableGeometry();
    const QRect inside = shown->geometry();
    const QRect frame = inside.marginsAdded(framing);
    QVERIFY2(screen.contains(frame), qPrintable(placeText(frame) + QStringLiteral(" on ") + placeText(screen)));
    const QRect titleBar(frame.left(), frame.top(), frame.width(), framing.top());
    QVERIFY2(screen.contains(titleBar), qPrintable(QStringLiteral("title bar ") + placeText(titleBar)));
    const QRect closeButton(titleBar.right() - titleBar.height() + 1, titleBar.top(), titleBar.height(), titleBar.height());
    QVERIFY2(screen.contains(closeButton), qPrintable(QStringLiteral("close button ") + placeText(closeButton)));

    QVERIFY(QTest::qWaitForWindowActive(&help));
    QWidget *focus = help.focusWidget() ? help.focusWidget() : &help;
    QTest::keyClick(focus, Qt::Key_Escape);
    QTRY_VERIFY(!help.isVisible());
    QCOMPARE(m.s.ctx.messages.texts(), QStringList());
}

QTEST_MAIN(TestWindowSizes)
#include "tst_window_sizes.moc"
