#include "frm_exportEmail.h"
#include "frm_exportVSR.h"
#include "frm_helpDeskDetail.h"
#include "frm_helpDeskList.h"
#include "frm_poDetail.h"
#include "frm_poList.h"
#include "frm_reportDetail.h"
#include "frm_reportList.h"
#include "frm_vsPrint.h"
#include "helpdesk_windows.h"
#include "frm_listFilter.h"
#include "list_control.h"
#include "mail_sink.h"
#include "preview.h"
#include "purchasing_windows.h"
#include "reporting_fixture.h"
#include "reporting_windows.h"
#include "shell_fixture.h"
#include "window_registry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using helpdesk::frm_exportEmail;
using helpdesk::frm_helpDeskDetail;
using reporting::frm_reportList;

namespace {

// Every text printed on the page, in the order the page holds them.
QStringList pageTexts(const frm_vsPrint &preview, int page)
{
    QStringList texts;
    if (const rpt::Page *p = preview.vp->page(page))
        for (const rpt::Placed &item : p->items)
            texts << item.text();
    return texts;
}

// Whether the main window's active window is one of that class.
template <typename Window>
bool activeSubWindowIs(frm_MDI &mdi)
{
    QMdiSubWindow *active = mdi.mdiArea()->activeSubWindow();
    return active && qobject_cast<Window *>(active->widget());
}

// The preview the road ended in: the main window's active window.
frm_vsPrint *activePreview(frm_MDI &mdi)
{
    QMdiSubWindow *active = mdi.mdiArea()->activeSubWindow();
    return active ? qobject_cast<frm_vsPrint *>(active->widget()) : nullptr;
}

// The user opens the order list from Data, Purchase Orders and the first order in it.
void openOrder(MainWindowStartUp &m)
{
    m.mdi->mnu_dataPurchaseOrders->trigger();
    auto *list = qobject_cast<frm_poList *>(ctl::findForm(QStringLiteral("frm_poList")));
    QVERIFY(list);
    list->ctList1->setSelectedRow(list->ctList1->findRow(QStringLiteral("1000"), -1, 1, false, true));
    list->cmd_edit->click();
    frm_poDetail *order = frm_poDetail::loaded();
    QVERIFY(order && order->isVisible());
    QCOMPARE(order->txt_poNumber->text(), QStringLiteral("1000"));
    order->cmd_preview->click();
}

// The user opens the ticket list from the toolbar and the technician's ticket in it.
void openTicket(MainWindowStartUp &m)
{
    toolbarButton(*m.mdi, QStringLiteral("Help Desk"))->trigger();
    auto *list = qobject_cast<helpdesk::frm_helpDeskList *>(ctl::findForm(QStringLiteral("frm_helpDeskList")));
    QVERIFY(list);
    list->ctList1->setSelectedRow(list->ctList1->findRow(QStringLiteral("1001"), -1, 1, false, true));
    list->cmd_edit->click();
    QTRY_VERIFY(ctl::findForm(QLatin1String(frm_helpDeskDetail::WindowName)));
    auto *ticket = qobject_cast<frm_helpDeskDetail *>(ctl::findForm(QLatin1String(frm_helpDeskDetail::WindowName)));
    QVERIFY(ticket && ticket->isVisible());
    QCOMPARE(ticket->txt_eventNo->text(), QStringLiteral("1001"));
    ticket->cmd_preview->click();
}

// The user presses Preview in an order (or a ticket) whose report is refused with
// `message`: the preview opened before stays open and shown in its frame, at its
// place, with its report's page, and the window Preview was pressed in stays the
// active one.
void refusedBesideTheOpenPreview(MainWindowStartUp &m, bool order, const QString &message,
                                 const QPointer<frm_vsPrint> &preview, const QPointer<QMdiSubWindow> &frame,
                                 const QRect &place, const QStringList &printed)
{
    m.s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    if (order)
        openOrder(m);
    else
        openTicket(m);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m.s.ctx.messages.texts(), QStringList{message});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(preview && preview->isVisible());
    QVERIFY(frame && frame->isVisible() && frame->widget() == preview);
    QCOMPARE(ctl::findForm(QLatin1String(frm_vsPrint::WindowName)), preview.data());
    QCOMPARE(frame->geometry(), place);
    QCOMPARE(pageTexts(*preview, 1), printed);
    QVERIFY(order ? activeSubWindowIs<frm_poDetail>(*m.mdi) : activeSubWindowIs<frm_helpDeskDetail>(*m.mdi));
}

// The user opens the report list from the toolbar and views a stock report of the
// category the rights choose.
void viewReport(MainWindowStartUp &m)
{
    QAction *open = toolbarButton(*m.mdi, QStringLiteral("Reports"));
    QVERIFY(open);
    open->trigger();
    auto *list = qobject_cast<frm_reportList *>(ctl::findForm(QStringLiteral("frm_reportList")));
    QVERIFY(list && list->opt_Inventory->isChecked());
    list->ctList1->setSelectedRow(list->ctList1->findRow(QStringLiteral("Computers by Location"), -1, 1, false, true));
    list->cmd_view->click();
}

// The user with the inventory right (and any others named) views "Computers by Location"
// from the report list; the preview is the main window's active window, the pages hold
// the focus.
frm_vsPrint *previewFromTheReportList(MainWindowStartUp &m, const QStringList &moreRights = {})
{
    m.prepare();
    addStockReports(m.s.backEndConnection());
    m.grant(QStringLiteral("jsmith"), QStringList{QStringLiteral("inventory")} + moreRights);
    helpdesk::registerWindows(*m.s.session);
    reporting::registerWindows(*m.s.session);
    m.login(QStringLiteral("jsmith"));
    viewReport(m);
    frm_vsPrint *preview = activePreview(*m.mdi);
    if (!preview || !QTest::qWaitForWindowActive(m.mdi.get()))
        return nullptr;
    preview->vp->setFocus();
    return preview;
}

// Computers enough for a report of some dozens of pages, all at one location.
void addManyComputers(StartUp &s)
{
    s.backEnd(QStringLiteral("INSERT INTO Computer (compTag, compName, compLocation, compModel) "
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                             "SELECT 'BULK-' || i, 'Bulk ' || i, 'Basement', 'Bulk model' FROM n"));
}

// The values the report's detail fields printed last.
QStringList detailValues(frm_vsPrint &preview)
{
    QStringList values;
    for (const auto &field : preview.vsr.section(rpt::Report::Detail).fields)
        if (!field->value().isEmpty())
            values << field->value();
    return values;
}

// The first page that prints all the texts; 0 when none does.
int pageHolding(const frm_vsPrint &preview, const QStringList &texts)
{
    for (int page = 1; page <= preview.vp->pageCount(); ++page) {
        const QStringList printed = pageTexts(preview, page);
        if (std::all_of(texts.cbegin(), texts.cend(), [&](const QString &t) { return printed.contains(t); }))
            return page;
    }
    return 0;
}

// Sets the preview's filter to the bulk computers, as the user does in Add Filters.
void filterToTheBulkComputers(MainWindowStartUp &m, frm_vsPrint &preview)
{
    m.s.ctx.modals.expect([](QDialog &d) {
        auto &f = static_cast<frm_listFilter &>(d);
        f.cmb_field[0]->setCurrentIndex(f.cmb_field[0]->findText(QStringLiteral("Computer.Model")));
        f.cmb_op[0]->setCurrentIndex(f.cmb_op[0]->findText(QStringLiteral("*")));
        f.txt_val[0]->setText(QStringLiteral("Bulk"));
        f.cmd_OK->click();
        return d.result();
    });
    preview.cmd_addFilters->click();
}

// The rows of the preview's layout kept for the user on this workstation: its state,
// and its left, top, width and height in twips.
QList<QVariantList> previewLayoutRows(MainWindowStartUp &m, const QString &user)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT formState, formLeft, formTop, formWidth, formHeight FROM tbl_formLayout "
                           "WHERE formName = 'frm_vsPrint' AND formUserID = %1")
                .arg(db::Dialect::textLiteral(user)),
            m.s.session->localConn, db::adOpenForwardOnly, db::adLockReadOnly);
    QList<QVariantList> rows;
    for (; !rs.eof(); rs.moveNext()) {
        QVariantList row;
        for (int i = 0; i < rs.fieldCount(); ++i)
            row << (db::isNull(rs.field(i).value()) ? QVariant() : QVariant(rs.field(i).value().toInt()));
        rows << row;
    }
    return rows;
}

}

class TestReportMainWindow : public QObject {
    Q_OBJECT

private slots:
    void roadsToThePreview_data();
    void roadsToThePreview();
    void editorFromTheReportList_data();
    void editorFromTheReportList();
    void previewCommandsAndKeys_data();
    void previewCommandsAndKeys();
    void longReportShowsItsFirstPageWhileItRenders_data() { testdb::addEngineRows(); }
    void longReportShowsItsFirstPageWhileItRenders();
    void commandsWhileTheReportRenders_data();
    void commandsWhileTheReportRenders();
    void sessionRestartWhileTheReportRenders_data();
    void sessionRestartWhileTheReportRenders();
    void previewComesBackAsItWasLeft_data();
    void previewComesBackAsItWasLeft();
    void exportedReportMailHasTheReportsTitle_data() { testdb::addEngineRows(); }
    void exportedReportMailHasTheReportsTitle();
    void refusedReportLeavesNoFrame_data() { testdb::addEngineRows(); }
    void refusedReportLeavesNoFrame();
    void refusedReportGivesTheFocusBack_data();
    void refusedReportGivesTheFocusBack();
    void refusalLeavesTheOpenPreview_data();
    void refusalLeavesTheOpenPreview();
    void incompleteDefinitionLeavesTheOpenPreview_data();
    void incompleteDefinitionLeavesTheOpenPreview();
};

void TestReportMainWindow::roadsToThePreview_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QStringList>("printed"); // texts the first page shows, among others
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, report list", qPrintable(e))
            << e << "report list" << "inventory" << QStringList{"Computers by Location", "PC-0001"};
        QTest::addRow("%s, order", qPrintable(e))
            << e << "order" << "purchaser" << QStringList{"PO Number", "1000", "PB-12", "ProBook 12 notebook"};
        QTest::addRow("%s, ticket", qPrintable(e))
            << e << "ticket" << "technician" << QStringList{"Help Desk Ticket", "Ticket Number", "1001"};
    }
}

// The shipped program, with its stock reports and its layouts installed: the report
// list opened from the main window views a stock report; an order opened from the
// order list, and a ticket from the ticket list, preview their documents; each road
// ends in the preview, the main window's active window.
void TestReportMainWindow::roadsToThePreview()
{
    CV_MAIN_WINDOW(m);
    QFETCH(QString, road);
    QFETCH(QString, right);
    QFETCH(QStringList, printed);
    m.prepare();
    addStockReports(m.s.backEndConnection());
    QVERIFY(installStockLayouts(m.s.session->ctx.programFolder));
    m.grant(QStringLiteral("jsmith"), {right});
    m.s.backEnd(QStringLiteral("UPDATE PO SET poWriter = 'jsmith'"));
    purchasing::registerWindows(*m.s.session);
    helpdesk::registerWindows(*m.s.session);
    reporting::registerWindows(*m.s.session);
    m.login(QStringLiteral("jsmith"));

    if (road == QLatin1String("order"))
        openOrder(m);
    else if (road == QLatin1String("ticket"))
        openTicket(m);
    else
        viewReport(m);
    if (QTest::currentTestFailed())
        return;

    frm_vsPrint *preview = activePreview(*m.mdi);
    QVERIFY(preview && preview->isVisible());
    QCOMPARE(preview->windowTitle(), QStringLiteral("Corvane Report Preview"));
    QVERIFY(preview->vp->pageCount() >= 1);
    const QStringList texts = pageTexts(*preview, 1);
    for (const QString &text : printed)
        QVERIFY2(texts.contains(text), qPrintable(text + QStringLiteral(" not in ") + texts.join(u'|')));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList());
}

void TestReportMainWindow::editorFromTheReportList_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, Add", qPrintable(e)) << e << "Add";
        QTest::addRow("%s, Design", qPrintable(e)) << e << "Design";
    }
}

// The report list opened from the main window opens the report editor in the main
// window's workspace: Add on a new report of the list's category, Design (after the
// built-in question) on the selected stock report with its fields.
void TestReportMainWindow::editorFromTheReportList()
{
    CV_MAIN_WINDOW(m);
    QFETCH(QString, command);
    m.prepare();
    addStockReports(m.s.backEndConnection());
    m.grant(QStringLiteral("jsmith"), {QStringLiteral("inventory")});
    reporting::registerWindows(*m.s.session);
    m.login(QStringLiteral("jsmith"));
    QAction *open = toolbarButton(*m.mdi, QStringLiteral("Reports"));
    QVERIFY(open);
    open->trigger();
    auto *list = qobject_cast<frm_reportList *>(ctl::findForm(QStringLiteral("frm_reportList")));
    QVERIFY(list && list->opt_Inventory->isChecked());
    const bool design = command == QLatin1String("Design");
    if (design) {
        list->ctList1->setSelectedRow(list->ctList1->findRow(QStringLiteral("Computers by User"), -1, 1, false, true));
        m.s.ctx.messages.expect(ctl::MsgAnswer::Yes);
    }
    (design ? list->cmd_edit : list->cmd_add)->click();
    QTRY_VERIFY(activeSubWindowIs<reporting::frm_reportDetail>(*m.mdi));
    auto *editor = qobject_cast<reporting::frm_reportDetail *>(m.mdi->mdiArea()->activeSubWindow()->widget());
    QCOMPARE(editor->cmd_close->text(), design ? QStringLiteral("Change/Close") : QStringLiteral("Add/Close"));
    QCOMPARE(editor->cmb_repCategory->currentText(), QStringLiteral("Inventory"));
    QCOMPARE(editor->ctList1->rowCount(), design ? 7 : 0);
    QCOMPARE(editor->opt_join->isChecked(), design);
    editor->cmd_cancel->click();
    QTRY_VERIFY(!ctl::findForm(QStringLiteral("frm_reportDetail")));
    QCOMPARE(m.s.ctx.messages.texts().size(), design ? 1 : 0);
}

void TestReportMainWindow::previewCommandsAndKeys_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("byKey");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, buttons clicked", qPrintable(e)) << e << false;
        QTest::addRow("%s, access keys", qPrintable(e)) << e << true;
    }
}

// The preview's commands, clicked or pressed by their access keys: Print shows the
// print dialog, Export the export dialog, Refresh renders the report again, Close
// unloads the window. The zoom lists: "400%" zooms; a fitted mode disables the
// percentage list, which offers the fitted zoom, and "Percentage" applies it and
// enables the list again.
void TestReportMainWindow::previewCommandsAndKeys()
{
    CV_MAIN_WINDOW(m);
    QFETCH(bool, byKey);
    QPointer<frm_vsPrint> preview = previewFromTheReportList(m);
    QVERIFY(preview);
    QCOMPARE(preview->lbl->text(), QStringLiteral("Zoom"));
    QCOMPARE(entries(preview->cmbZoomMode), (QStringList{"Percentage", "Thumbnail", "TwoPages", "WholePage",
                                                         "PageWidth", "Stretch"}));
    QCOMPARE(entries(preview->cmbPercent), (QStringList{"25%", "50%", "75%", "100%", "150%", "200%", "400%"}));
    QCOMPARE(preview->cmbPercent->currentText(), QStringLiteral("100%"));
    QCOMPARE(preview->lblPage->text(), QStringLiteral("1 of 1"));
    QCOMPARE((QStringList{preview->cmdPageSetup->text(), preview->cmdPrint->text(), preview->cmdExport->text(),
                          preview->cmd_refresh->text(), preview->cmd_close->text()}),
             (QStringList{"Page Setup", "&Print...", "E&xport", "&Refresh", "&Close"}));

    QVERIFY(pick(preview->cmbPercent, QStringLiteral("400%")));
    QCOMPARE(preview->vp->zoom(), 400.0);
    // The list offers the zoom the preview has first.
    QCOMPARE(entries(preview->cmbPercent), (QStringList{"400%", "50%", "75%", "100%", "150%", "200%", "400%"}));
    QVERIFY(pick(preview->cmbZoomMode, QStringLiteral("WholePage")));
    QCOMPARE(preview->vp->zoomMode(), int(rpt::Preview::WholePage));
    QVERIFY(!preview->cmbPercent->isEnabled());
    const double fitted = preview->vp->zoom();
    QVERIFY(fitted != 400);
    QCOMPARE(preview->cmbPercent->currentText(), QString::number(fitted) + QLatin1Char('%'));
    QVERIFY(pick(preview->cmbZoomMode, QStringLiteral("Percentage")));
    QCOMPARE(preview->vp->zoomMode(), int(rpt::Preview::Percentage));
    QCOMPARE(preview->vp->zoom(), fitted);
    QVERIFY(preview->cmbPercent->isEnabled());
    QVERIFY(pick(preview->cmbPercent, QStringLiteral("150%")));
    QCOMPARE(preview->vp->zoom(), 150.0);

    // An access key clicks its button a moment later, the press shown on the screen.
    // The keys go to the pages, in the active main window (a scripted dialog leaves
    // no window active behind it).
    const auto press = [&](QAbstractButton *button, Qt::Key key) {
        if (byKey) {
            m.mdi->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m.mdi.get()));
            preview->vp->setFocus();
            QTest::keyClick(preview->vp, key, Qt::AltModifier);
        } else {
            button->click();
        }
    };
    int printDialogs = 0;
    preview->vp->setDialogRunner([&printDialogs](QDialog &) {
        ++printDialogs;
        return int(QDialog::Rejected);
    });
    press(preview->cmdPrint, Qt::Key_P);
    QTRY_COMPARE(printDialogs, 1);
    bool exportShown = false;
    m.s.ctx.modals.expect([&exportShown](QDialog &d) {
        exportShown = qobject_cast<frm_exportVSR *>(&d) != nullptr;
        return int(QDialog::Rejected);
    });
    press(preview->cmdExport, Qt::Key_X);
    QTRY_VERIFY(exportShown);
    const auto before = preview->vsr.document();
    press(preview->cmd_refresh, Qt::Key_R);
    QTRY_VERIFY(preview->vsr.document() != before);
    QCOMPARE(preview->vp->pageCount(), 1);
    press(preview->cmd_close, Qt::Key_C);
    QTRY_VERIFY(!preview);
    QVERIFY(!ctl::findForm(QLatin1String(frm_vsPrint::WindowName)));
    QVERIFY(!m.mdi->mdiArea()->activeSubWindow() || !activePreview(*m.mdi));
    QVERIFY(m.s.ctx.modals.verifyAllUsed());
    QCOMPARE(m.s.ctx.messages.texts(), QStringList());
}

// A report of many pages shows its first page while the later ones are still being
// made; the scroller's maximum follows each page added. Meanwhile every command but
// Close is disabled, Remove Filters and both zoom lists included; afterwards Remove
// Filters is as it was. The scroller then moves the displayed pages and follows
// PageDown, one page at a time or two in the two-page mode.
void TestReportMainWindow::longReportShowsItsFirstPageWhileItRenders()
{
    CV_MAIN_WINDOW(m);
    QPointer<frm_vsPrint> preview = previewFromTheReportList(m);
    QVERIFY(preview);
    addManyComputers(m.s);

    QList<int> maxima;
    bool busyMeanwhile = true;
    QStringList madeAtFirstPage;
    QString firstLabel;
    int firstShown = 0;
    QList<QWidget *> enabledMeanwhile;
    const QList<QWidget *> commands{preview->cmdPageSetup, preview->cmdPrint,      preview->cmdExport,
                                    preview->cmd_addFilters, preview->cmd_removeFilters, preview->cmd_refresh,
                                    preview->cmbPercent,   preview->cmbZoomMode,   preview->cmd_close};
    const auto watch = connect(preview->vp, &rpt::Preview::pageAdded, preview, [&] {
        maxima << preview->scrlPage->maximum();
        busyMeanwhile = busyMeanwhile && preview->vsr.isBusy();
        if (maxima.size() > 1)
            return;
        madeAtFirstPage = detailValues(*preview);
        firstLabel = preview->lblPage->text();
        firstShown = preview->vp->page(preview->vp->previewPage()) ? preview->vp->previewPage() : 0;
        for (QWidget *w : commands)
            if (w->isEnabled())
                enabledMeanwhile << w;
    });
    filterToTheBulkComputers(m, *preview);
    disconnect(watch);
    QVERIFY(preview);

    const int pages = preview->vp->pageCount();
    QVERIFY2(pages > 20, qPrintable(QString::number(pages)));
    QCOMPARE(maxima.size(), pages);
    QVERIFY(busyMeanwhile);
    for (int i = 0; i < maxima.size(); ++i)
        QCOMPARE(maxima[i], i + 1);
    QCOMPARE(firstShown, 1);
    QCOMPARE(firstLabel, QStringLiteral("1 of 1"));
    // When the first page came, the lines made last were those of the first two pages.
    const int madeOn = pageHolding(*preview, madeAtFirstPage);
    QVERIFY2(madeOn >= 1 && madeOn <= 2, qPrintable(madeAtFirstPage.join(u'|') + QStringLiteral(" on page ")
                                                     + QString::number(madeOn)));
    QCOMPARE(enabledMeanwhile, QList<QWidget *>{preview->cmd_close});
    for (QWidget *w : commands)
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    QCOMPARE(preview->windowTitle(), QStringLiteral("Corvane Report Preview (Filtered)"));
    QCOMPARE(preview->scrlPage->maximum(), pages);
    QCOMPARE(preview->lblPage->text(), QStringLiteral("1 of %1").arg(pages));

    preview->scrlPage->setValue(3);
    QCOMPARE(preview->vp->previewPage(), 3);
    QCOMPARE(preview->lblPage->text(), QStringLiteral("3 of %1").arg(pages));
    QTest::keyClick(preview->vp, Qt::Key_PageDown);
    QCOMPARE(preview->scrlPage->value(), 4);
    QCOMPARE(preview->lblPage->text(), QStringLiteral("4 of %1").arg(pages));
    QVERIFY(pick(preview->cmbZoomMode, QStringLiteral("TwoPages")));
    QCOMPARE(preview->scrlPage->pageStep(), 2);
    QCOMPARE(preview->lblPage->text(), QStringLiteral("4 - 5 of %1").arg(pages));
    QTest::keyClick(preview->vp, Qt::Key_PageDown);
    QCOMPARE(preview->scrlPage->value(), 6);
    QCOMPARE(preview->lblPage->text(), QStringLiteral("6 - 7 of %1").arg(pages));
    preview->scrlPage->setValue(pages);
    QCOMPARE(preview->lblPage->text(), QStringLiteral("%1 of %1").arg(pages));
    QCOMPARE(m.s.ctx.messages.texts(), QStringList());
}

void TestReportMainWindow::commandsWhileTheReportRenders_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, Close", qPrintable(e)) << e << "Close";
        QTest::addRow("%s, +", qPrintable(e)) << e << "+";
    }
}

// Commands given while a long report renders: Close stops the rendering and unloads
// the window; "+" stops it and runs the report again, once, with the larger detail.
void TestReportMainWindow::commandsWhileTheReportRenders()
{
    CV_MAIN_WINDOW(m);
    QFETCH(QString, command);
    QPointer<frm_vsPrint> preview = previewFromTheReportList(m);
    QVERIFY(preview);
    addManyComputers(m.s);
    int added = 0, started = 0;
    connect(preview->vp, &rpt::Preview::pageAdded, preview, [&] {
        ++added;
        if (preview->vp->pageCount() == 1)
            ++started;
        if (added != 2)
            return;
        if (command == QLatin1String("Close"))
            preview->cmd_close->click();
        else
            QTest::keyClick(preview->vp, Qt::Key_Plus);
    });
    preview->cmd_refresh->click();
    if (command == QLatin1String("Close")) {
        QTRY_VERIFY(!preview);
        QCOMPARE(added, 2);
        QVERIFY(!ctl::findForm(QLatin1String(frm_vsPrint::WindowName)));
    } else {
        QCOMPARE(started, 2);
        QCOMPARE(preview->detailFontSize(), 7);
        QVERIFY(!preview->vsr.document()->cancelled);
        QCOMPARE(preview->vp->pageCount(), int(preview->vsr.document()->pages.size()));
        QVERIFY(preview->vp->pageCount() > 20);
        QVERIFY(preview->cmd_refresh->isEnabled());
    }
    QCOMPARE(m.s.ctx.messages.texts(), QStringList());
}

void TestReportMainWindow::sessionRestartWhileTheReportRenders_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("question"); // how the command's question begins
    for (const QString &e : testdb::engines()) {
        // Backup copies the back-end's file; a server has none.
        if (e == QLatin1String("sqlite"))
            QTest::addRow("%s, backup cancelled", qPrintable(e))
                << e << "mnu_ToolsBackupDatabase" << "To backup the database";
        QTest::addRow("%s, connection wizard left", qPrintable(e))
            << e << "mnu_FileDatabaseConnectionSettings" << "To change the datbase connection settings";
    }
}

// A command of the main window that closes every window, chosen while a long report
// renders: Backup, cancelled at its file dialog, restarts the session with a login; the
// connection wizard is left at its first page. It runs from within the rendering: the
// rendering stops, the preview goes once it has, leaving no frame and no name behind,
// and the session views the report again.
void TestReportMainWindow::sessionRestartWhileTheReportRenders()
{
    CV_MAIN_WINDOW(m);
    QFETCH(QString, command);
    QFETCH(QString, question);
    QPointer<frm_vsPrint> preview = previewFromTheReportList(m, {QStringLiteral("administrator")});
    QVERIFY(preview);
    addManyComputers(m.s);
    QPointer<QMdiSubWindow> frame = m.mdi->mdiArea()->activeSubWindow();
    QVERIFY(frame && frame->widget() == preview);
    auto *menu = m.mdi->findChild<QAction *>(command);
    QVERIFY(menu && menu->isVisible() && menu->isEnabled());

    int added = 0, addedAtCommand = 0;
    bool ran = false;
    connect(preview->vp, &rpt::Preview::pageAdded, preview, [&] {
        if (++added != 2)
            return;
        // Chosen from the menu while the rendering lets the window's events through.
        QTimer::singleShot(0, m.mdi.get(), [&] {
            addedAtCommand = added;
            m.s.ctx.messages.expect(ctl::MsgAnswer::Yes);
            if (command == QLatin1String("mnu_ToolsBackupDatabase")) {
                // Backup needs the file to itself: the fixture lets go of it.
                m.s.backEndConnection().close();
                m.s.ctx.messages.answerFile(std::nullopt);
                m.s.loginWith(QStringLiteral("jsmith"), QString());
            }
            menu->trigger();
            ran = true;
        });
    });
    preview->cmd_refresh->click();
    QVERIFY(ran);
    QVERIFY2(added - addedAtCommand <= 1, qPrintable(QStringLiteral("%1 pages, %2 when the command ran")
                                                         .arg(added).arg(addedAtCommand)));
    QTRY_VERIFY(!preview);
    QTRY_VERIFY(!frame);
    QVERIFY(!ctl::findForm(QLatin1String(frm_vsPrint::WindowName)));
    QCOMPARE(m.mdi->mdiArea()->subWindowList(), QList<QMdiSubWindow *>{});

    viewReport(m);
    preview = activePreview(*m.mdi);
    QVERIFY(preview);
    QCOMPARE(ctl::findForm(QLatin1String(frm_vsPrint::WindowName)), preview.data());
    QVERIFY(!preview->vsr.document()->cancelled);
    QVERIFY(preview->vp->pageCount() > 20);
    QCOMPARE(m.mdi->mdiArea()->subWindowList().size(), 2); // the report list and the preview
    // The command asked its question only and went on as scripted.
    QVERIFY(m.s.ctx.messages.verifyAllUsed());
    const QStringList texts = m.s.ctx.messages.texts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].startsWith(question), qPrintable(texts[0]));
}

void TestReportMainWindow::previewComesBackAsItWasLeft_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("rendering"); // closed while a long report renders
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, moved and resized", qPrintable(e)) << e << false << false;
        QTest::addRow("%s, maximised", qPrintable(e)) << e << true << false;
        QTest::addRow("%s, moved and resized, closed while rendering", qPrintable(e)) << e << false << true;
        QTest::addRow("%s, maximised, closed while rendering", qPrintable(e)) << e << true << true;
    }
}

// The preview viewed from the report list, moved and resized in the workspace (and
// then maximised), closed, and viewed again: it comes back at the place and size it
// was given, in its normal state: a maximised preview is saved as the normal window it
// was before. So also when it is closed while a long report renders, which stops the
// rendering.
void TestReportMainWindow::previewComesBackAsItWasLeft()
{
    CV_MAIN_WINDOW(m);
    QFETCH(bool, maximised);
    QFETCH(bool, rendering);
    QPointer<frm_vsPrint> preview = previewFromTheReportList(m);
    QVERIFY(preview);
    QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow *>(preview->parentWidget());
    QVERIFY(frame && frame == m.mdi->mdiArea()->activeSubWindow());
    QCOMPARE(previewLayoutRows(m, QStringLiteral("jsmith")), QList<QVariantList>{});

    // Somewhere else than where it opened, a little larger than its smallest.
    const QRect left(QPoint(37, 23), frame->minimumSizeHint() + QSize(41, 29));
    QVERIFY(m.mdi->mdiArea()->viewport()->rect().contains(left));
    QVERIFY(frame->geometry() != left);
    frame->setGeometry(left);
    QCOMPARE(frame->geometry(), left);
    if (maximised) {
        frame->showMaximized();
        QTRY_VERIFY(frame->isMaximized());
        QVERIFY(frame->geometry() != left);
    }

    if (rendering) {
        addManyComputers(m.s);
        int added = 0;
        connect(preview->vp, &rpt::Preview::pageAdded, preview, [&] {
            if (++added == 2)
                preview->cmd_close->click();
        });
        preview->cmd_refresh->click();
        QCOMPARE(added, 2);
    } else {
        preview->cmd_close->click();
    }
    QTRY_VERIFY(!preview);
    QTRY_VERIFY(!frame);
    QCOMPARE(previewLayoutRows(m, QStringLiteral("jsmith")),
             (QList<QVariantList>{{0, left.left() * 15, left.top() * 15, left.width() * 15, left.height() * 15}}));

    viewReport(m);
    preview = activePreview(*m.mdi);
    QVERIFY(preview);
    frame = qobject_cast<QMdiSubWindow *>(preview->parentWidget());
    QVERIFY(frame && frame->isVisible());
    QVERIFY(!frame->isMaximized() && !frame->isMinimized());
    QCOMPARE(frame->geometry(), left);
    QVERIFY(preview->vp->pageCount() >= 1);
    QCOMPARE(m.s.ctx.messages.texts(), QStringList());
}

// The report export's e-mail button, pressed in the preview's export: the mail's
// subject is the title of the report previewed.
void TestReportMainWindow::exportedReportMailHasTheReportsTitle()
{
    CV_OPEN_MAIL_SINK(sink);
    CV_MAIN_WINDOW(m);
    frm_vsPrint *preview = previewFromTheReportList(m);
    QVERIFY(preview);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Computers by Location_export.pdf"));
    const QString to = mailsink::Sink::uniqueAddress(QStringLiteral("manager"));
    m.s.ctx.messages.answerFile(path);
    m.s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    m.s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    m.s.ctx.modals.expect([](QDialog &d) {
        auto &dialog = static_cast<frm_exportVSR &>(d);
        dialog.opt_PDF->setChecked(true);
        dialog.chk_openFile->setChecked(false);
        dialog.cmd_sendEmail->click();
        return d.result();
    });
    QString subject;
    m.s.ctx.modals.expect([&](QDialog &d) {
        auto &mail = static_cast<frm_exportEmail &>(d);
        subject = mail.txt_subject->text();
        mail.cmb_to->setEditText(to);
        mail.cmd_send->click();
        return d.result();
    });
    preview->cmdExport->click();
    QVERIFY(m.s.ctx.modals.verifyAllUsed());
    QCOMPARE(subject, QStringLiteral("Computers by Location"));
    const std::optional<mailsink::ReceivedMail> mail = sink.waitFor(to);
    QVERIFY(mail);
    QCOMPARE(mail->subject, QStringLiteral("Computers by Location"));
    QCOMPARE(mail->attachments.size(), 1);
}

// A report row of a type the program does not know, viewed from the report list, is
// refused with its message, and nothing of the preview stays: the workspace holds the
// report list alone, no frame of the preview shown or hidden, and no window goes by
// the preview's name. Refused again, still nothing stays; with its type mended the
// report is viewed as any other.
void TestReportMainWindow::refusedReportLeavesNoFrame()
{
    CV_MAIN_WINDOW(m);
    m.prepare();
    addStockReports(m.s.backEndConnection());
    m.s.backEnd(QStringLiteral("UPDATE tbl_report SET repType = 'Pivot' WHERE repTitle = 'Computers by Location'"));
    m.grant(QStringLiteral("jsmith"), {QStringLiteral("inventory")});
    reporting::registerWindows(*m.s.session);
    m.login(QStringLiteral("jsmith"));
    QMdiArea &area = *m.mdi->mdiArea();
    const QString refusal = QStringLiteral("'Pivot' is not a valid report record.");
    for (int time = 1; time <= 2; ++time) {
        m.s.ctx.messages.expect(ctl::MsgAnswer::Ok);
        viewReport(m);
        QCOMPARE(m.s.ctx.messages.texts(), QStringList(time, refusal));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<QMdiSubWindow *> frames = area.subWindowList();
        QStringList held;
        for (const QMdiSubWindow *frame : frames)
            held << (frame->widget() ? frame->widget()->objectName() : QStringLiteral("(empty)"))
                        + (frame->isVisible() ? QString() : QStringLiteral(" (hidden)"));
        QVERIFY2(frames.size() == 1 && qobject_cast<frm_reportList *>(frames.front()->widget()),
                 qPrintable(held.join(QStringLiteral(", "))));
        QVERIFY(!ctl::findForm(QLatin1String(frm_vsPrint::WindowName)));
    }
    QVERIFY(m.s.ctx.messages.verifyAllUsed());

    m.s.backEnd(QStringLiteral("UPDATE tbl_report SET repType = 'SINGLE' WHERE repTitle = 'Computers by Location'"));
    viewReport(m);
    frm_vsPrint *preview = activePreview(*m.mdi);
    QVERIFY(preview && preview->isVisible());
    QVERIFY(preview->vp->pageCount() >= 1);
    QCOMPARE(area.subWindowList().size(), 2); // the report list and the preview
    QCOMPARE(m.s.ctx.messages.texts().size(), 2);
}

void TestReportMainWindow::refusedReportGivesTheFocusBack_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("change"); // what another workstation did to the report's row
    QTest::addColumn<QString>("message");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, unknown type", qPrintable(e))
            << e << "UPDATE tbl_report SET repType = 'Pivot' WHERE repTitle = 'Computers by Location'"
            << "'Pivot' is not a valid report record.";
        QTest::addRow("%s, incomplete definition", qPrintable(e))
            << e << "UPDATE tbl_report SET repBuildString = NULL WHERE repTitle = 'Computers by Location'"
            << "Report definition is incomplete!";
        QTest::addRow("%s, title gone", qPrintable(e))
            << e << "DELETE FROM tbl_report WHERE repTitle = 'Computers by Location'"
            << "3021\n\nEither BOF or EOF is True, or the current record has been deleted. Requested operation "
               "requires a current record.";
    }
}

// The order list opened first, then the report list, from which the user views a report
// that the preview refuses: after OK the report list, the window the user came from, is
// the active window again, in front of the order list, every time.
void TestReportMainWindow::refusedReportGivesTheFocusBack()
{
    CV_MAIN_WINDOW(m);
    QFETCH(QString, change);
    QFETCH(QString, message);
    m.prepare();
    addStockReports(m.s.backEndConnection());
    m.grant(QStringLiteral("jsmith"), {QStringLiteral("inventory"), QStringLiteral("purchaser")});
    purchasing::registerWindows(*m.s.session);
    reporting::registerWindows(*m.s.session);
    m.login(QStringLiteral("jsmith"));
    QVERIFY(QTest::qWaitForWindowActive(m.mdi.get()));
    m.mdi->mnu_dataPurchaseOrders->trigger();
    QVERIFY(activeSubWindowIs<frm_poList>(*m.mdi));
    toolbarButton(*m.mdi, QStringLiteral("Reports"))->trigger();
    auto *list = qobject_cast<frm_reportList *>(ctl::findForm(QStringLiteral("frm_reportList")));
    QVERIFY(list && activeSubWindowIs<frm_reportList>(*m.mdi));
    const int row = list->ctList1->findRow(QStringLiteral("Computers by Location"), -1, 1, false, true);
    // Changed once the list shows the report.
    m.s.backEnd(change);
    for (int time = 1; time <= 2; ++time) {
        m.s.ctx.messages.expect(ctl::MsgAnswer::Ok);
        list->ctList1->setSelectedRow(row);
        list->cmd_view->click();
        QCOMPARE(m.s.ctx.messages.texts(), QStringList(time, message));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ctl::findForm(QLatin1String(frm_vsPrint::WindowName)));
        QVERIFY2(activeSubWindowIs<frm_reportList>(*m.mdi),
                 qPrintable(m.mdi->mdiArea()->activeSubWindow()
                                ? m.mdi->mdiArea()->activeSubWindow()->widget()->objectName()
                                : QStringLiteral("no window")));
        const QList<QMdiSubWindow *> order = m.mdi->mdiArea()->subWindowList(QMdiArea::StackingOrder);
        QVERIFY(!order.isEmpty() && qobject_cast<frm_reportList *>(order.last()->widget()));
    }
    QVERIFY(m.s.ctx.messages.verifyAllUsed());
}

void TestReportMainWindow::refusalLeavesTheOpenPreview_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("road");
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, order", qPrintable(e)) << e << "order";
        QTest::addRow("%s, ticket", qPrintable(e)) << e << "ticket";
    }
}

// A report previewed from the report list, then the order or ticket window's Preview,
// whose document's row another workstation gave a type the program does not know: the
// refusal leaves the preview open and shown as it was, with its report, and the window
// the user pressed Preview in stays the active one.
void TestReportMainWindow::refusalLeavesTheOpenPreview()
{
    CV_MAIN_WINDOW(m);
    QFETCH(QString, road);
    const bool order = road == QLatin1String("order");
    QPointer<frm_vsPrint> preview =
        previewFromTheReportList(m, {order ? QStringLiteral("purchaser") : QStringLiteral("technician")});
    QVERIFY(preview);
    purchasing::registerWindows(*m.s.session);
    m.s.backEnd(QStringLiteral("UPDATE PO SET poWriter = 'jsmith'"));
    m.s.backEnd(QStringLiteral("UPDATE tbl_report SET repType = 'Pivot' WHERE repTitle IN ('Purchase Order', 'Help Desk Ticket')"));
    QPointer<QMdiSubWindow> frame = m.mdi->mdiArea()->activeSubWindow();
    QVERIFY(frame && frame->widget() == preview);
    const QStringList printed = pageTexts(*preview, 1);
    QVERIFY(printed.contains(QStringLiteral("Computers by Location")));
    const QRect place = frame->geometry();

    refusedBesideTheOpenPreview(m, order, QStringLiteral("'Pivot' is not a valid report record."), preview, frame, place,
                                printed);
    if (QTest::currentTestFailed())
        return;

    // Refreshed, it shows its own report still.
    preview->cmd_refresh->click();
    QVERIFY(pageTexts(*preview, 1).contains(QStringLiteral("Computers by Location")));
    QVERIFY(m.s.ctx.messages.verifyAllUsed());
}

void TestReportMainWindow::incompleteDefinitionLeavesTheOpenPreview_data()
{
    refusalLeavesTheOpenPreview_data();
}

// A report previewed from the report list, moved, given another page setup and zoom;
// then the order or ticket window's Preview, whose document's row another workstation
// made an SQL report without SQL: "Report definition is incomplete!", and the preview
// stays open and shown as it was: its report, its place, its page setup and its zoom.
void TestReportMainWindow::incompleteDefinitionLeavesTheOpenPreview()
{
    CV_MAIN_WINDOW(m);
    QFETCH(QString, road);
    const bool order = road == QLatin1String("order");
    QPointer<frm_vsPrint> preview =
        previewFromTheReportList(m, {order ? QStringLiteral("purchaser") : QStringLiteral("technician")});
    QVERIFY(preview);
    purchasing::registerWindows(*m.s.session);
    m.s.backEnd(QStringLiteral("UPDATE PO SET poWriter = 'jsmith'"));
    // A page setup of its own too, so that one applied before the refusal would show.
    m.s.backEnd(QStringLiteral("UPDATE tbl_report SET repType = 'SQL', repSQL = NULL, repMarginLeft = 500, "
                               "repMarginRight = 500, repMarginTop = 500, repMarginBottom = 500, repOrientation = 2 "
                               "WHERE repTitle IN ('Purchase Order', 'Help Desk Ticket')"));
    QPointer<QMdiSubWindow> frame = m.mdi->mdiArea()->activeSubWindow();
    QVERIFY(frame && frame->widget() == preview);
    const QStringList printed = pageTexts(*preview, 1);
    QVERIFY(printed.contains(QStringLiteral("Computers by Location")));

    // Moved and resized, a portrait page with margins of its own, and 150%.
    const QRect place(QPoint(31, 17), frame->minimumSizeHint() + QSize(53, 37));
    QVERIFY(m.mdi->mdiArea()->viewport()->rect().contains(place));
    frame->setGeometry(place);
    QCOMPARE(frame->geometry(), place);
    preview->vp->marginLeft = 1000;
    preview->vp->marginRight = 1100;
    preview->vp->marginTop = 1200;
    preview->vp->marginBottom = 1300;
    preview->vp->setOrientation(1);
    const int percent = preview->cmbPercent->findText(QStringLiteral("150%"));
    QVERIFY(percent >= 0);
    preview->cmbPercent->setCurrentIndex(percent);
    emit preview->cmbPercent->activated(percent);
    QCOMPARE(preview->vp->zoom(), 150.0);

    refusedBesideTheOpenPreview(m, order, QStringLiteral("Report definition is incomplete!"), preview, frame, place,
                                printed);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE((QList<double>{preview->vp->marginLeft, preview->vp->marginRight, preview->vp->marginTop,
                            preview->vp->marginBottom}),
             (QList<double>{1000, 1100, 1200, 1300}));
    QCOMPARE(preview->vp->orientation(), 1);
    QCOMPARE(preview->vp->zoom(), 150.0);
    QCOMPARE(preview->cmbPercent->currentText(), QStringLiteral("150%"));

    // Refreshed, it shows its own report still.
    preview->cmd_refresh->click();
    QVERIFY(pageTexts(*preview, 1).contains(QStringLiteral("Computers by Location")));
    QVERIFY(m.s.ctx.messages.verifyAllUsed());
}

QTEST_MAIN(TestReportMainWindow)
#include "tst_report_main_window.moc"
