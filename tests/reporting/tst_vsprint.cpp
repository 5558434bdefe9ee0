/*
 * Drives the report preview window through opening, page setup, font keys, filtering and printing,
 * and reads the outcome from the live widgets and the built document. The data functions give one
 * row per database engine and case, and each body starts its own session, so nothing carries over
 * from one row to the next. The order inside a body matters: report rows are written to the back
 * end before the window opens, and answers to message boxes and dialogs are queued before the step
 * that raises them. Each body also compares the full list of messages, so an unexpected box fails
 * the test even when the pages look right.
 */
#include "frm_vsPrint.h"

#include "export.h"
#include "frm_listFilter.h"
#include "preview.h"
#include "report_fixture.h"
#include "reporting_fixture.h"
#include "reporting_windows.h"
#include "window_registry.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

namespace {

// The preview's windows registered on the logged-in session.
void openSession(StartUp &s)
{
    logInWithStockReports(s);
    // Registration dereferences the session, so it has to follow the log-in.
    reporting::registerWindows(*s.session);
}

// Finds the preview by walking all widgets of the application, because openWindow reports only
// success and hands back no pointer. A hidden preview is passed over and null means none is
// visible, so callers check the result before using it.
frm_vsPrint *openPreview()
{
    // allWidgets promises no order, so the answer is definite only while at most one preview is
    // visible.
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *preview = qobject_cast<frm_vsPrint *>(w); preview && preview->isVisible())
            return preview;
    }
    return nullptr;
}

}

// Qt Test runs each private slot once per row of the slot with the same name plus _data. The two
// names must stay in step, or the test runs without its rows and its QFETCH calls fail. Tests that
// vary only by engine take their rows straight from testdb.
class TestVsPrint : public QObject {
    Q_OBJECT

private slots:
    void groupedReportShowsItsPages_data() { testdb::addEngineRows(); }
    void groupedReportShowsItsPages();
    void refusedDefinitionsUnloadThePreview_data();
    void refusedDefinitionsUnloadThePreview();
    void documentsPrintFromTheirLayouts_data();
    void documentsPrintFromTheirLayouts();
    void definitionsPageSetupReachesThePreview_data();
    void definitionsPageSetupReachesThePreview();
    void printLaysThePagesOutAgainOnAChangedPage_data();
    void printLaysThePagesOutAgainOnAChangedPage();
    void printerFaultIsReported_data() { testdb::addEngineRows(); }
    void printerFaultIsReported();
    void filterNarrowsAndRemovingItBringsEveryRowBack_data();
    void filterNarrowsAndRemovingItBringsEveryRowBack();
    void customSqlReportsOnlyRead_data();
    void customSqlReportsOnlyRead();
};

void TestVsPrint::definitionsPageSetupReachesThePreview_data()
{
    // Bodies do not fetch this column themselves, yet every data function supplies it next to the
    // columns they do fetch.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QList<int>>("codes"); // paper size, bin, duplex, TrueType, quality, colour
    for (const QString &engine : testdb::engines()) {
        // The workstation's default printer takes every code.
        QTest::addRow("%s, default printer", qPrintable(engine)) << engine << QString() << QList<int>{9, 4, 2, 1, -1, 1};
        // A printer this workstation lacks keeps the preview's own paper and codes.
        QTest::addRow("%s, another workstation's printer", qPrintable(engine))
            << engine << QStringLiteral("No Such Printer") << QList<int>{1, 0, 0, 0, 0, 0};
    }
}

// Opening a report gives the preview the definition's margins and orientation and,
// with its printer, the paper and the printer codes, which printing then uses.
void TestVsPrint::definitionsPageSetupReachesThePreview()
{
    QFETCH(QString, device);
    QFETCH(QList<int>, codes);
    CV_START_UP(s);
    openSession(s);
    // NULL goes in without quotes, since quoted it would be a printer name of four letters. The
    // codes written here are the ones the default printer row expects back in the same order: 9,
    // 4, 2, 1, -1, 1.
    s.backEnd(QStringLiteral("UPDATE tbl_report SET repDevice = %1, repMarginLeft = 360, repOrientation = 2, "
                             "repPaperSize = 9, repPaperBin = 4, repDuplex = 2, repTrueType = 1, repPrintQuality = -1, "
                             "repColorMode = 1 WHERE repTitle = 'Computer Value by Manufacturer'")
                  .arg(device.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + device + QLatin1Char('\'')));
    QVERIFY(s.session->openWindow(QStringLiteral("frm_vsPrint"), {QStringLiteral("Computer Value by Manufacturer")}));
    frm_vsPrint *preview = openPreview();
    QVERIFY(preview);
    const rpt::Preview &vp = *preview->vp;
    QCOMPARE(vp.marginLeft, 360.0);
    QCOMPARE(vp.orientation(), 2);
    // One list comparison covers all six settings, so its order must match the comment on the
    // codes column. For the absent printer the definition's 9 for paper must not arrive: the
    // expected paper is 1 and the other codes are 0.
    QCOMPARE((QList<int>{vp.paperSize(), vp.paperBin, vp.duplex, vp.trueType, vp.printQuality, vp.colorMode}), codes);
    // The update changes only the left margin, to 360, so the right one is still the stock 720.
    // The page width is read from the preview because the two rows end up on different paper.
    QCOMPARE(preview->vsr.layout.width, vp.pageWidth() - 360 - 720);
    // A printer that is not found is passed over silently, without a box.
    QCOMPARE(s.ctx.messages.texts(), QStringList());
}

void TestVsPrint::printLaysThePagesOutAgainOnAChangedPage_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("laidOutAgain");
    // Width and height in points, written the way pdfinfo prints them. The left margin row keeps
    // 612 x 792 because a margin changes the layout but not the sheet.
    QTest::addColumn<QString>("printedPage");
    for (const QString &engine : testdb::engines()) {
        QTest::addRow("%s, landscape", qPrintable(engine)) << engine << "landscape" << true << "792 x 612";
        QTest::addRow("%s, A4", qPrintable(engine)) << engine << "A4" << true << "595 x 842";
        QTest::addRow("%s, left margin", qPrintable(engine)) << engine << "margin" << true << "612 x 792";
        // The control case: a dialog setting that leaves the page alone must not cause a second
        // run of the report.
        QTest::addRow("%s, two copies, same page", qPrintable(engine)) << engine << "copies" << false << "612 x 792";
    }
}

// The print dialog changes the page of a portrait Letter report: the report is run
// again on the new page before it prints, and the printed pages have its size.
void TestVsPrint::printLaysThePagesOutAgainOnAChangedPage()
{
    QFETCH(QString, change);
    QFETCH(bool, laidOutAgain);
    QFETCH(QString, printedPage);
    CV_START_UP(s);
    openSession(s);
    QVERIFY(s.session->openWindow(QStringLiteral("frm_vsPrint"), {QStringLiteral("Computer Value by Manufacturer")}));
    frm_vsPrint *preview = openPreview();
    QVERIFY(preview);
    // Report lengths are in twentieths of a point: Letter is 612 points wide, so 12240, and two
    // margins of 720 leave 10800 for the layout.
    QCOMPARE(preview->vsr.layout.width, 12240.0 - 720 - 720);
    // Kept for a pointer comparison after printing. It tells a newly built document from the old
    // one even where their contents would be equal.
    const auto before = preview->vsr.document();
    // The folder and the PDF in it are deleted when this object goes out of scope, so it has to
    // outlive both the printing and the pdfinfo run.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    preview->vp->printer().setOutputFormat(QPrinter::PdfFormat);
    preview->vp->printer().setOutputFileName(out);
    // Takes the place of the user in the print dialog: it alters the dialog's printer and returns
    // Accepted so that printing goes ahead. In the margin case 72 points are 1440 report units
    // against the 720 the report opened with, while 36 points equal 720, so only the left margin
    // really moves. The change is captured by reference, so the runner may be called only while
    // this body is running.
    preview->vp->setDialogRunner([&change](QDialog &d) {
        // The cast is unchecked, so it holds only as long as the dialog passed in is a
        // QPrintDialog.
        QPrinter *p = static_cast<QPrintDialog &>(d).printer();
        if (change == QLatin1String("landscape"))
            p->setPageOrientation(QPageLayout::Landscape);
        else if (change == QLatin1String("A4"))
            p->setPageSize(QPageSize(QPageSize::A4));
        else if (change == QLatin1String("margin"))
            p->setPageMargins(QMarginsF(72, 36, 36, 36), QPageLayout::Point);
        else
            p->setCopyCount(2);
        return int(QDialog::Accepted);
    });
    // The click returns after the dialog, any new run of the report and the printing are done, so
    // the checks below need no waiting.
    preview->cmdPrint->click();
    // True is expected for landscape, A4 and the margin, and false for two copies, so both a
    // missing and a needless second run fail here.
    QCOMPARE(preview->vsr.document() != before, laidOutAgain);
    const QSizeF page = preview->vsr.document()->pageSize;
    // Page and margins are both read after the click, so this checks that the layout was fitted to
    // the new page. A layout left at 10800 would fail on a landscape sheet, which is 15840 wide.
    QCOMPARE(preview->vsr.layout.width, page.width() - preview->vp->marginLeft - preview->vp->marginRight);
    const QString info = runTool(QStringLiteral("pdfinfo"), {out});
    // Nothing is anchored after the size, so the unit that pdfinfo appends does not matter. On
    // failure its whole output is shown.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+") + printedPage)), qPrintable(info));
    QCOMPARE(s.ctx.messages.texts(), QStringList());
}

// A printer that cannot start is reported in the preview's own box.
void TestVsPrint::printerFaultIsReported()
{
    CV_START_UP(s);
    openSession(s);
    QVERIFY(s.session->openWindow(QStringLiteral("frm_vsPrint"), {QStringLiteral("Computer Value by Manufacturer")}));
    frm_vsPrint *preview = openPreview();
    QVERIFY(preview);
    preview->vp->printer().setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the output file cannot be opened and printing fails at its
    // start, with no need for a faulty device.
    preview->vp->printer().setOutputFileName(QStringLiteral("/no such folder/printed.pdf"));
    // Accepts the dialog unchanged, so the fault can come only from starting the printer.
    preview->vp->setDialogRunner([](QDialog &) { return int(QDialog::Accepted); });
    s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    preview->cmdPrint->click();
    // The whole text is compared, so the error code, the blank line and the wording are all fixed
    // by this test.
    QCOMPARE(s.ctx.messages.texts(),
             QStringList{QStringLiteral("VSP Raised error code 482\n\nThe printer \"\" cannot be started.")});
    // Taking the first prompt is sound here because the comparison above returns from the test
    // unless exactly one message was shown.
    QCOMPARE(s.ctx.messages.prompts().first().icon, ctl::MsgIcon::Exclamation);
}

// Each row names a filter as the dialog words it, then the texts that must stay and those that
// must go. All of them have to appear in the unfiltered report, so a new row may use only texts
// the stock data prints.
void TestVsPrint::filterNarrowsAndRemovingItBringsEveryRowBack_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("dropped");
    for (const QString &engine : testdb::engines()) {
        QTest::addRow("%s, single table", qPrintable(engine))
            << engine << "Computer Value by Manufacturer" << "Computer.Model" << "=" << "ProBook 12" << QStringList{"PC-0003"}
            << QStringList{"PC-0001", "PC-0002", "SRV-0001"};
        // The value is compared as a date: the two computers made after 1 June 2003 stay and the
        // two others go.
        QTest::addRow("%s, a date", qPrintable(engine))
            << engine << "Computer Value by Manufacturer" << "Computer.Manufacture Date" << ">" << "2003-06-01"
            << QStringList{"PC-0003", "SRV-0001"} << QStringList{"PC-0001", "PC-0002"};
        // No row meets it: the report still comes out, with its headings and no lines.
        QTest::addRow("%s, nothing met", qPrintable(engine))
            << engine << "Computer Value by Manufacturer" << "Computer.Model" << "=" << "No Such Model"
            << QStringList{"Computer Value by Manufacturer", "Computer Tag"}
            << QStringList{"PC-0001", "PC-0002", "PC-0003", "SRV-0001"};
        // Both tables hold the computer's tag, the key they are joined on.
        QTest::addRow("%s, a field of both joined tables", qPrintable(engine))
            << engine << "Software Detected by Computer" << "Computer.Computer Tag" << "=" << "PC-0001"
            << QStringList{"PC-0001"} << QStringList{"PC-0002", "PC-0003"};
        // PC-0003 has to go with its user because its model is ProBook 12, as the single table row
        // shows, which does not meet Opti.
        QTest::addRow("%s, joined table's field", qPrintable(engine))
            << engine << "Computers by User" << "Computer.Model" << "*" << "Opti" << QStringList{"aobrien", "mjones"}
            << QStringList{"jsmith", "PC-0003"};
        QTest::addRow("%s, base table's field of a joined report", qPrintable(engine))
            << engine << "Computers by User" << "tbl_user.Department" << "=" << "Sales" << QStringList{"aobrien"}
            << QStringList{"jsmith", "mjones"};
    }
}

// The preview's filter dialog: OK runs the report on the rows that meet the filter and
// captions the window filtered; removing the filters runs it on every row again.
void TestVsPrint::filterNarrowsAndRemovingItBringsEveryRowBack()
{
    QFETCH(QString, title);
    QFETCH(QString, entry);
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, dropped);
    CV_START_UP(s);
    openSession(s);
    QVERIFY(s.session->openWindow(QStringLiteral("frm_vsPrint"), {title}));
    frm_vsPrint *preview = openPreview();
    QVERIFY(preview);
    // Fetches the document anew at every call, because adding or removing a filter runs the report
    // again and a kept copy would show the old rows.
    const auto shown = [preview] { return rpt::delimitedTextOf(*preview->vsr.document()); };
    // True when every text has the wanted presence. With present false it therefore means that
    // none of them is shown: for PC-0001 and PC-0002, finding either one gives false. An empty
    // list passes both ways.
    const auto showsAll = [&shown](const QStringList &texts, bool present) {
        for (const QString &text : texts)
            if (shown().contains(text) != present)
                return false;
        return true;
    };
    // Proves that the dropped texts are there to begin with. Without this, a text that never
    // prints would count as filtered out.
    QVERIFY(showsAll(kept + dropped, true));

    // Queued before the click, since the filter dialog is modal and the click does not return
    // until it has closed. The handler returns the dialog's own result, so an OK that did not
    // close it is not reported as accepted.
    s.ctx.modals.expect([&](QDialog &d) {
        auto &f = static_cast<frm_listFilter &>(d);
        // findText gives -1 for an entry that is not listed, which clears the selection, so the
        // texts in the rows must match the combo entries exactly.
        f.cmb_field[0]->setCurrentIndex(f.cmb_field[0]->findText(entry));
        f.cmb_op[0]->setCurrentIndex(f.cmb_op[0]->findText(op));
        f.txt_val[0]->setText(value);
        f.cmd_OK->click();
        return d.result();
    });
    preview->cmd_addFilters->click();
    QVERIFY2(showsAll(kept, true) && showsAll(dropped, false), qPrintable(shown()));
    QCOMPARE(preview->windowTitle(), QStringLiteral("Corvane Report Preview (Filtered)"));
    QVERIFY(preview->cmd_removeFilters->isEnabled());
    // Adding stays enabled while a filter is active; only the remove button changes with the
    // filter.
    QVERIFY(preview->cmd_addFilters->isEnabled());

    preview->cmd_removeFilters->click();
    QVERIFY2(showsAll(kept + dropped, true), qPrintable(shown()));
    QCOMPARE(preview->windowTitle(), QStringLiteral("Corvane Report Preview"));
    QVERIFY(!preview->cmd_removeFilters->isEnabled());
    QCOMPARE(s.ctx.messages.texts(), QStringList());
}

// In each row exactly one of messages and fields is empty: a query either prints its columns
// without a box or is refused with one box and no fields.
void TestVsPrint::customSqlReportsOnlyRead_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("fields");
    for (const QString &engine : testdb::engines()) {
        // The query spells the columns in the wrong case on purpose: comptag has to come back as
        // compTag and COMPNAME as compName.
        QTest::addRow("%s, select", qPrintable(engine))
            << engine << "SELECT comptag, COMPNAME FROM computer" << QStringList()
            << QStringList{QStringLiteral("compTag"), QStringLiteral("compName")};
        QTest::addRow("%s, delete", qPrintable(engine))
            << engine << "DELETE FROM Computer"
            << QStringList{QStringLiteral("This report contains no fields or the SQL syntax is incorrect.")}
            << QStringList();
        // The users' passwords are out of a report's reach: read as Null from the
        // file, refused by the server; their other columns print.
        QTest::addRow("%s, users", qPrintable(engine))
            << engine << "SELECT userID, userFname FROM tbl_user" << QStringList()
            << QStringList{QStringLiteral("userID"), QStringLiteral("userFname")};
        // Only the password row depends on this. On the server the whole query is refused, while
        // elsewhere both headings print and the page check in the body looks for the value.
        const bool server = engine == QLatin1String("postgres");
        QTest::addRow("%s, passwords", qPrintable(engine))
            << engine << "SELECT userID, userPassword FROM tbl_user"
            << (server ? QStringList{QStringLiteral("This report contains no fields or the SQL syntax is incorrect.")}
                       : QStringList())
            << (server ? QStringList() : QStringList{QStringLiteral("userID"), QStringLiteral("userPassword")});
    }
}

// A report's own SQL, stored straight into its row past the editor's guard, runs
// without changing the database: a DELETE is refused like a query in error. The
// fields of a query print the program's columns as the schema spells them, on the
// server too; a stored password never prints.
void TestVsPrint::customSqlReportsOnlyRead()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, fields);
    CV_START_UP(s);
    openSession(s);
    // The query is placed between single quotes as it stands, so a row whose SQL contains a quote
    // would have to double it.
    s.backEnd(QStringLiteral("INSERT INTO tbl_report (repTitle, repType, repSQL, repMarginLeft, repMarginRight, "
                             "repMarginTop, repMarginBottom, repOrientation) VALUES ('Own SQL', 'SQL', '%1', 720, 720, "
                             "720, 720, 0)")
                  .arg(sql));
    // A known value is stored so that the search through the printed pages has something definite
    // to look for.
    const QString password = QStringLiteral("104101108108111");
    s.backEnd(QStringLiteral("UPDATE tbl_user SET userPassword = '%1' WHERE userID = 'jsmith'").arg(password));
    const QStringList before = db::textRows(s.backEndConnection(), QStringLiteral("SELECT count(*) FROM Computer")).front();
    // A DELETE on an empty table would leave the count unchanged and prove nothing, so there must
    // be rows to lose.
    QVERIFY(before.front().toInt() > 0);
    // One answer per expected box; the rows that print queue none.
    for (int i = 0; i < messages.size(); ++i)
        s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    // Opening succeeds even for a refused query. The preview stays up without pages, unlike a
    // refused definition, which unloads it.
    QVERIFY(s.session->openWindow(QStringLiteral("frm_vsPrint"), {QStringLiteral("Own SQL")}));
    QCOMPARE(s.ctx.messages.texts(), messages);
    frm_vsPrint *preview = openPreview();
    QVERIFY(preview);
    QCOMPARE(preview->vp->pageCount() > 0, messages.isEmpty());
    QStringList printed;
    // Detail fields are numbered from Fld 0 without gaps, so the first name that is not found ends
    // the list. The order is compared too.
    for (int i = 0; preview->vsr.field(QStringLiteral("Fld %1").arg(i)); ++i)
        printed << preview->vsr.field(QStringLiteral("Fld %1").arg(i))->text;
    QCOMPARE(printed, fields);
    // Pages count from 1. A refused query has none, so the loop is then skipped.
    for (int page = 1; page <= preview->vp->pageCount(); ++page)
        for (const rpt::Placed &item : preview->vp->page(page)->items)
            QVERIFY2(!item.text().contains(password), qPrintable(item.text()));
    QCOMPARE(db::textRows(s.backEndConnection(), QStringLiteral("SELECT count(*) FROM Computer")).front(), before);
    // The count alone could hide a deletion still waiting in an open transaction, so the session
    // must not have one either.
    QVERIFY(!s.session->dbConn.inTransaction());
}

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
    // The layouts have to be in the program folder before the window opens, because the document
    // is built from them during opening.
    QVERIFY(installStockLayouts(s.session->ctx.programFolder));
    QVERIFY(s.session->openWindow(QStringLiteral("frm_vsPrint"), {title, number}));
    frm_vsPrint *preview = openPreview();
    QVERIFY(preview);
    QCOMPARE(s.ctx.messages.texts(), QStringList());
    QVERIFY(preview->vsr.field(field)); // a field of the document's own layout
    QVERIFY(preview->vp->pageCount() >= 1);
    // A document shows the one record its number selects, so filters are not offered, whereas the
    // grouped report enables them.
    QVERIFY(!preview->cmd_addFilters->isEnabled());
}

// Takes a single preview through opening, resizing and reopening. The steps build on each other:
// the font size goes from 6 to 8, then to 7, and back to 6 with the next report.
void TestVsPrint::groupedReportShowsItsPages()
{
    CV_START_UP(s);
    openSession(s);
    QVERIFY(s.session->openWindow(QStringLiteral("frm_vsPrint"), {QStringLiteral("Computer Value by Manufacturer")}));
    frm_vsPrint *preview = openPreview();
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), QStringLiteral("Corvane Report Preview"));
    QCOMPARE(preview->vp->pageCount(), 1);
    QCOMPARE(preview->lblPage->text(), QStringLiteral("1 of 1"));
    QVERIFY(preview->cmd_addFilters->isEnabled());
    QVERIFY(!preview->cmd_removeFilters->isEnabled());
    QVERIFY(preview->vsr.group(QStringLiteral("grp0")));
    QCOMPARE(preview->vsr.field(QStringLiteral("fTitle"))->value(), QStringLiteral("Computer Value by Manufacturer"));

    // "+" three times from 6 stops at 8, each accepted press rebuilding the report.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(preview, Qt::Key_Plus);
    QCOMPARE(preview->detailFontSize(), 8);
    // The setting and the built field are checked separately: a press that changed only the number
    // without rebuilding would pass the line above and fail here.
    QCOMPARE(preview->vsr.field(QStringLiteral("Fld 0"))->fontSize, 8.0);
    // Typed in the pages themselves: "-" makes it smaller, any other character is swallowed.
    QTest::keyClicks(preview->vp, QStringLiteral("-a"));
    QCOMPARE(preview->detailFontSize(), 7);
    QCOMPARE(preview->vsr.field(QStringLiteral("Fld 0"))->fontSize, 7.0);

    // The order window opens the same preview again for another report.
    QVERIFY(s.session->openWindow(QStringLiteral("frm_vsPrint"), {QStringLiteral("Computers by User")}));
    // Comparing pointers shows that the window was reused and not replaced by a second one.
    QCOMPARE(openPreview(), preview);
    QVERIFY(preview->vsr.group(QStringLiteral("Grp1")));
    // The size of 7 chosen for the first report is not carried over to the next.
    QCOMPARE(preview->detailFontSize(), 6);
    QCOMPARE(s.ctx.messages.texts(), QStringList());
}

// The first title has no row in the table at all; the other two are inserted by the body with one
// defect each.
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
        QTest::addRow("%s, unknown type", qPrintable(engine))
            << engine << QStringLiteral("Pivot Made") << QStringLiteral("'Pivot' is not a valid report record.");
    }
}

void TestVsPrint::refusedDefinitionsUnloadThePreview()
{
    QFETCH(QString, title);
    QFETCH(QString, message);
    CV_START_UP(s);
    openSession(s);
    // SINGLE is a type the preview accepts, so what gets this row refused is that it has no chosen
    // fields.
    s.backEnd(QStringLiteral("INSERT INTO tbl_report (repTitle, repType, repMarginLeft, repMarginRight, repMarginTop, "
                             "repMarginBottom, repOrientation) VALUES ('Half Made', 'SINGLE', 720, 720, 720, 720, 0)"));
    // Complete in margins and orientation like the row above, so the unknown type is what is
    // refused, and the message quotes it.
    s.backEnd(QStringLiteral("INSERT INTO tbl_report (repTitle, repType, repMarginLeft, repMarginRight, repMarginTop, "
                             "repMarginBottom, repOrientation) VALUES ('Pivot Made', 'Pivot', 720, 720, 720, 720, 0)"));
    s.ctx.messages.expect(ctl::MsgAnswer::Ok);
    // openWindow returns true here as well, so the refusal shows only in the message and in the
    // window being gone.
    QVERIFY(s.session->openWindow(QStringLiteral("frm_vsPrint"), {title}));
    QCOMPARE(s.ctx.messages.texts(), QStringList{message});
    // Qt holds deferred deletions back until control returns to an event loop, which does not
    // happen inside this body. Delivering them here lets the checks below see the state after the
    // unload.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!openPreview());
    // Nothing of it waits hidden either.
    QVERIFY(!ctl::findForm(QLatin1String(frm_vsPrint::WindowName)));
}

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// after it because a Q_OBJECT class declared in a source file has no header through which it would
// be built.
QTEST_MAIN(TestVsPrint)
#include "tst_vsprint.moc"
