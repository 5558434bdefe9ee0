#include "frm_vsPrint.h"

#include "preview.h"
#include "reporting_fixture.h"
#include "reporting_windows.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// The preview's windows registered on the logged-in session.
void openSession(StartUp &s)
{
    logInWithStockReports(s);
    reporting::registerWindows(*s.session);
}

frm_vsPrint *openPreview()
{
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *preview = qobject_cast<frm_vsPrint *>(w); preview && preview->isVisible())
            return preview;
    }
    return nullptr;
}

}

class TestVsPrint : public QObject {
    Q_OBJECT

private slots:
    void groupedReportShowsItsPages_data() { testdb::addEngineRows(); }
    void groupedReportShowsItsPages();
    void refusedDefinitionsUnloadThePreview_data();
    void refusedDefinitionsUnloadThePreview();
    void documentsPrintFromTheirLayouts_data();
    void documentsPrintFromTheirLayouts();
};

void TestVsPrint::documentsPrintFromTheirLayouts_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("field");
    for (const QString &engine : testdb::engines()) {
        QTest::addRow("%s order", qPrintable(engine)) << engine << "Purchase Order" << "1000" << "txt_poCompanyName";
        QTest::addRow("%s ticket", qPrintable(engine)) << engine << "Help Desk Ticket" << "1000" << "txt_eventNo";
    }
}

// The order and ticket windows open the preview with the report's title and their
// number: the document prints from its own layout, filled in, on its pages.
void TestVsPrint::documentsPrintFromTheirLayouts()
{
    CV_START_UP(s);
    QFETCH(QString, title);
    QFETCH(QString, number);
    QFETCH(QString, field);
    openSession(s);
    QVERIFY(installStockLayouts(s.session->ctx.programFolder));
    QVERIFY(s.session->openWindow(QStringLiteral("frm_vsPrint"), {title, number}));
    frm_vsPrint *preview = openPreview();
    QVERIFY(preview);
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    QVERIFY(preview->vsr.field(field)); // a field of the document's own layout
    QVERIFY(preview->vp->pageCount() >= 1);
    QVERIFY(!preview->cmd_addFilters->isEnabled());
}

void TestVsPrint::groupedReportShowsItsPages()
{
    CV_START_UP(s);
    openSession(s);
    QVERIFY(s.session->openWindow(QStringLiteral("frm_vsPrint"), {QStringLiteral("Computer Value by Manufacturer")}));
    frm_vsPrint *preview = openPreview();
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), QStringLiteral("Corvane Report Preview"));
    QCOMPARE(preview->vp->pageCount(), 1);
    QCOMPARE(preview->lblPage->text(), QStringLiteral("Page 1 of 1"));
    QVERIFY(preview->cmd_addFilters->isEnabled());
    QVERIFY(!preview->cmd_removeFilters->isEnabled());
    QVERIFY(preview->vsr.group(QStringLiteral("grp0")));
    QCOMPARE(preview->vsr.field(QStringLiteral("fTitle"))->value(), QStringLiteral("Computer Value by Manufacturer"));

    // "+" three times from 6 stops at 8, each accepted press rebuilding the report.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(preview, Qt::Key_Plus);
    QCOMPARE(preview->detailFontSize(), 8);
    QCOMPARE(preview->vsr.field(QStringLiteral("Fld 0"))->fontSize, 8.0);

    // The order window opens the same preview again for another report.
    QVERIFY(s.session->openWindow(QStringLiteral("frm_vsPrint"), {QStringLiteral("Computers by User")}));
    QCOMPARE(openPreview(), preview);
    QVERIFY(preview->vsr.group(QStringLiteral("Grp1")));
    QCOMPARE(preview->detailFontSize(), 6);
    QCOMPARE(s.ctx.messages.texts(), QStringList());
}

void TestVsPrint::refusedDefinitionsUnloadThePreview_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    for (const QString &engine : testdb::engines()) {
        QTest::addRow("%s, no such title", qPrintable(engine))
            << engine << QStringLiteral("Gone Report")
            << QStringLiteral("3021\n\nEither BOF or EOF is True, or the current record has been deleted. Requested "
                              "operation requires a current record.");
        QTest::addRow("%s, no chosen field", qPrintable(engine))
            << engine << QStringLiteral("Half Made") << QStringLiteral("Report definition is incomplete!");
    }
}

void TestVsPrint::refusedDefinitionsUnloadThePreview()
{
    QFETCH(QString, title);
    QFETCH(QString, message);
    CV_START_UP(s);
    openSession(s);
    s.backEnd(QStringLiteral("INSERT INTO tbl_report (repTitle, repType, repMarginLeft, repMarginRight, repMarginTop, "
                             "repMarginBottom, repOrientation) VALUES ('Half Made', 'SINGLE', 720, 720, 720, 720, 0)"));
    s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    QVERIFY(s.session->openWindow(QStringLiteral("frm_vsPrint"), {title}));
    QCOMPARE(s.ctx.messages.texts(), QStringList{message});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!openPreview());
}

QTEST_MAIN(TestVsPrint)
#include "tst_vsprint.moc"
