#include "frm_helpDeskDetail.h"
#include "frm_helpDeskList.h"
#include "frm_poDetail.h"
#include "frm_poList.h"
#include "frm_reportDetail.h"
#include "frm_reportList.h"
#include "frm_vsPrint.h"
#include "helpdesk_windows.h"
#include "list_control.h"
#include "preview.h"
#include "purchasing_windows.h"
#include "reporting_fixture.h"
#include "reporting_windows.h"
#include "shell_fixture.h"
#include "window_registry.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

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

}

class TestReportMainWindow : public QObject {
    Q_OBJECT

private slots:
    void roadsToThePreview_data();
    void roadsToThePreview();
    void editorFromTheReportList_data();
    void editorFromTheReportList();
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

QTEST_MAIN(TestReportMainWindow)
#include "tst_report_main_window.moc"
