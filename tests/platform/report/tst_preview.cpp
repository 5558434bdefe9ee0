#include "preview.h"
#include "report.h"
#include "report_fixture.h"

#include <QImage>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using rpt::Preview;

namespace {

// The codes of bin, duplex, TrueType, quality and colour, in this order.
void setCodes(Preview &vp, const QList<int> &codes)
{
    vp.paperBin = codes[0];
    vp.duplex = codes[1];
    vp.trueType = codes[2];
    vp.printQuality = codes[3];
    vp.colorMode = codes[4];
}

QList<int> codesOf(const Preview &vp)
{
    return {vp.paperBin, vp.duplex, vp.trueType, vp.printQuality, vp.colorMode};
}

}

class TestPreview : public QObject {
    Q_OBJECT

private slots:
    void init();
    void zoomModesFitTheWindow_data();
    void zoomModesFitTheWindow();
    void percentageZoomLeavesTheFittedMode();
    void displayedPageStaysInTheDocument();
    void printDialogGivesCopiesAndRange();
    void cancelledDialogsChangeNothing();
    void pageSetupDialogTakesTheUsersChoice();
    void printsAPageRangeWithTheRunningText();
    void printerTakesTheCodesItExpresses_data();
    void printerTakesTheCodesItExpresses();
    void dialogReplacesOnlyTheCodesChanged();
    void printedPagesFollowTheColourMode_data();
    void printedPagesFollowTheColourMode();
    void typedCharactersGoToTheWindow();

private:
    void renderPages(int pages);
    std::unique_ptr<Preview> m_vp;
    rpt::Report m_report;
    QTemporaryDir m_dir;
};

void TestPreview::init()
{
    m_vp = std::make_unique<Preview>();
    m_vp->resize(800, 600);
    m_vp->show();
    m_report.clear();
}

// A document of about that many Letter pages, 40 lines to a page.
void TestPreview::renderPages(int pages)
{
    rpt::Table t;
    t.fields = {{"Line", 3, 4}};
    for (int i = 1; i <= pages * 40; ++i)
        t.rows.push_back({i});
    m_report.setSource(std::make_unique<rpt::MemorySource>(t));
    m_report.layout.paperSize = m_vp->paperSize();
    m_report.section(rpt::Report::Detail).height = 324; // 12960 / 40
    m_report.section(rpt::Report::Detail).add("Line", "\"Line \" & Line", 0, 0, 3000, 324).calculated = true;
    m_report.render(m_vp.get());
    QCOMPARE(m_vp->pageCount(), pages);
}

void TestPreview::zoomModesFitTheWindow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("shown");
    QTest::newRow("thumbnails") << int(Preview::Thumbnail) << 6;
    QTest::newRow("two pages") << int(Preview::TwoPages) << 2;
    QTest::newRow("whole page") << int(Preview::WholePage) << 1;
    QTest::newRow("page width") << int(Preview::PageWidth) << 1;
    QTest::newRow("stretch") << int(Preview::Stretch) << 1;
}

// Each fitted mode sets the zoom from the window's size, reports the change, and
// shows its number of pages at once; a larger window gives a larger zoom.
void TestPreview::zoomModesFitTheWindow()
{
    QFETCH(int, mode);
    QFETCH(int, shown);
    renderPages(8);
    QSignalSpy zoomed(m_vp.get(), &Preview::zoomChanged);
    m_vp->setZoomMode(mode);
    QCOMPARE(m_vp->zoomMode(), mode);
    QCOMPARE(m_vp->pagesShown(), shown);
    QVERIFY(zoomed.count() >= 1);
    const double small = m_vp->zoom();
    QVERIFY(small > 0 && small < 100);
    m_vp->resize(1600, 1200);
    QVERIFY2(m_vp->zoom() > small, qPrintable(QString::number(m_vp->zoom())));
    // The whole page fits in the window's height; the page width fills its width.
    const double perTwip = m_vp->logicalDpiX() / 1440.0 * m_vp->zoom() / 100;
    if (mode == Preview::WholePage)
        QVERIFY(m_vp->pageHeight() * perTwip <= m_vp->viewport()->height());
    if (mode == Preview::PageWidth)
        QVERIFY(m_vp->pageWidth() * perTwip > m_vp->viewport()->width() * 0.9);
}

void TestPreview::percentageZoomLeavesTheFittedMode()
{
    renderPages(2);
    m_vp->setZoomMode(Preview::WholePage);
    QSignalSpy zoomed(m_vp.get(), &Preview::zoomChanged);
    m_vp->setZoom(150);
    QCOMPARE(m_vp->zoomMode(), int(Preview::Percentage));
    QCOMPARE(m_vp->zoom(), 150.0);
    QCOMPARE(zoomed.count(), 1);
    m_vp->resize(300, 300); // a percentage does not follow the window
    QCOMPARE(m_vp->zoom(), 150.0);
}

void TestPreview::displayedPageStaysInTheDocument()
{
    renderPages(10);
    QSignalSpy changed(m_vp.get(), &Preview::pagesChanged);
    m_vp->setPreviewPage(3);
    QCOMPARE(m_vp->previewPage(), 3);
    m_vp->setPreviewPage(99);
    QCOMPARE(m_vp->previewPage(), 10);
    m_vp->setPreviewPage(0);
    QCOMPARE(m_vp->previewPage(), 1);
    QCOMPARE(changed.count(), 3);
    QTest::keyClick(m_vp.get(), Qt::Key_PageDown);
    QCOMPARE(m_vp->previewPage(), 2);
    // A new rendering keeps the displayed page where the document still has it.
    m_vp->setPreviewPage(7);
    m_report.clear();
    renderPages(4);
    QCOMPARE(m_vp->previewPage(), 4);
}

// The print dialog hands over the copies and the page range chosen, and the printer
// itself prints one copy per run.
void TestPreview::printDialogGivesCopiesAndRange()
{
    renderPages(5);
    m_vp->setDialogRunner([](QDialog &d) {
        auto &dialog = dynamic_cast<QPrintDialog &>(d);
        QPrinter *p = dialog.printer();
        p->setPrintRange(QPrinter::PageRange);
        p->setFromTo(2, 4);
        p->setCopyCount(3);
        return int(QDialog::Accepted);
    });
    QVERIFY(m_vp->printDialog());
    QCOMPARE(m_vp->copies(), 3);
    QCOMPARE(m_vp->fromPage(), 2);
    QCOMPARE(m_vp->toPage(), 4);
    QCOMPARE(m_vp->printer().copyCount(), 1);

    // All pages chosen: the whole document.
    m_vp->setDialogRunner([](QDialog &d) {
        dynamic_cast<QPrintDialog &>(d).printer()->setPrintRange(QPrinter::AllPages);
        return int(QDialog::Accepted);
    });
    QVERIFY(m_vp->printDialog());
    QCOMPARE(m_vp->fromPage(), 1);
    QCOMPARE(m_vp->toPage(), 5);
}

void TestPreview::cancelledDialogsChangeNothing()
{
    renderPages(1);
    m_vp->setOrientation(1);
    m_vp->marginLeft = 720;
    m_vp->setDialogRunner([](QDialog &d) {
        if (auto *setup = dynamic_cast<QPageSetupDialog *>(&d))
            setup->printer()->setPageOrientation(QPageLayout::Landscape);
        return int(QDialog::Rejected);
    });
    QVERIFY(!m_vp->pageSetupDialog());
    QVERIFY(!m_vp->printDialog());
    QCOMPARE(m_vp->orientation(), 1);
    QCOMPARE(m_vp->marginLeft, 720.0);
}

// Confirmed, the page setup holds the orientation, paper and margins chosen, and the
// page size follows them.
void TestPreview::pageSetupDialogTakesTheUsersChoice()
{
    m_vp->setPaperSize(1);
    m_vp->setOrientation(1);
    const double letterWidth = m_vp->pageWidth();
    QCOMPARE(letterWidth, 12240.0);
    m_vp->setDialogRunner([](QDialog &d) {
        QPrinter *p = dynamic_cast<QPageSetupDialog &>(d).printer();
        p->setPageSize(QPageSize(QPageSize::A4));
        p->setPageOrientation(QPageLayout::Landscape);
        p->setPageMargins(QMarginsF(36, 18, 36, 72), QPageLayout::Point);
        return int(QDialog::Accepted);
    });
    QVERIFY(m_vp->pageSetupDialog());
    QCOMPARE(m_vp->orientation(), 2);
    QCOMPARE(m_vp->paperSize(), 9);
    QCOMPARE(m_vp->marginLeft, 720.0);
    QCOMPARE(m_vp->marginTop, 360.0);
    QCOMPARE(m_vp->marginBottom, 1440.0);
    QCOMPARE(m_vp->pageWidth(), 16840.0); // A4's long side, 842 points
}

// A page range printed without a dialog gives those pages, each with the running
// page text in its three places.
void TestPreview::printsAPageRangeWithTheRunningText()
{
    renderPages(5);
    m_vp->header = "Left part|Corvane 2003|Right part";
    const QString out = m_dir.filePath("printed.pdf");
    m_vp->printer().setOutputFormat(QPrinter::PdfFormat);
    m_vp->printer().setOutputFileName(out);
    QSignalSpy errors(m_vp.get(), &Preview::error);
    m_vp->printPages(2, 4);
    QCOMPARE(errors.count(), 0);
    const QString text = runTool("pdftotext", {"-layout", out, "-"});
    QCOMPARE(text.count('\f'), 3);
    QVERIFY2(!text.contains("Line 40\n") && text.contains("Line 41") && text.contains("Line 160")
                 && !text.contains("Line 161"),
             qPrintable(text.left(400)));
    const QString firstLine = text.section('\n', 0, 0).simplified();
    QCOMPARE(firstLine, QStringLiteral("Left part Corvane 2003 Right part"));
}

void TestPreview::printerTakesTheCodesItExpresses_data()
{
    QTest::addColumn<QList<int>>("codes"); // bin, duplex, TrueType, quality, colour
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("dpi");
    QTest::newRow("the stock definitions' codes")
        << QList<int>{7, 1, 3, -4, 2} << int(QPrinter::Auto) << int(QPrinter::Color) << 1200;
    QTest::newRow("manual feed, draft, monochrome")
        << QList<int>{4, 2, 1, -1, 1} << int(QPrinter::Manual) << int(QPrinter::GrayScale) << 150;
    QTest::newRow("cassette, in dots per inch") << QList<int>{14, 3, 2, 600, 2} << int(QPrinter::Cassette)
                                                << int(QPrinter::Color) << 600;
}

// What the page setup's codes stand for reaches the printer before its dialog opens.
// (Duplex reaches only a printer that prints on both sides; the test's PDF printer
// does not.)
void TestPreview::printerTakesTheCodesItExpresses()
{
    QFETCH(QList<int>, codes);
    QFETCH(int, source);
    QFETCH(int, color);
    QFETCH(int, dpi);
    setCodes(*m_vp, codes);
    QList<int> seen;
    m_vp->setDialogRunner([&seen](QDialog &d) {
        const QPrinter *p = dynamic_cast<QPageSetupDialog &>(d).printer();
        seen = {int(p->paperSource()), int(p->colorMode()), p->resolution()};
        return int(QDialog::Rejected);
    });
    QVERIFY(!m_vp->pageSetupDialog());
    QCOMPARE(seen, (QList<int>{source, color, dpi}));
    QCOMPARE(codesOf(*m_vp), codes);
}

// A dialog's choice replaces the codes of what the user changed; a code the printer
// cannot express (TrueType, a driver's own bin) stays as the definition stores it.
void TestPreview::dialogReplacesOnlyTheCodesChanged()
{
    renderPages(1);
    setCodes(*m_vp, {300, 1, 3, -4, 2});
    m_vp->setDialogRunner([](QDialog &d) {
        QPrinter *p = dynamic_cast<QPrintDialog &>(d).printer();
        p->setResolution(600);
        p->setColorMode(QPrinter::GrayScale);
        return int(QDialog::Accepted);
    });
    QVERIFY(m_vp->printDialog());
    QCOMPARE(codesOf(*m_vp), (QList<int>{300, 1, 3, 600, 1}));
}

void TestPreview::printedPagesFollowTheColourMode_data()
{
    QTest::addColumn<int>("colorMode");
    QTest::addColumn<bool>("coloured");
    QTest::newRow("colour") << 2 << true;
    QTest::newRow("monochrome") << 1 << false;
}

// The printed pages come out in colour or in grey as the colour code says.
void TestPreview::printedPagesFollowTheColourMode()
{
    QFETCH(int, colorMode);
    QFETCH(bool, coloured);
    renderPages(1);
    rpt::Field *line = m_report.field("Line");
    line->opaque = true;
    line->backColor = QColor(150, 150, 220);
    m_report.render(m_vp.get());
    m_vp->colorMode = colorMode;
    const QString out = m_dir.filePath("colour.pdf");
    m_vp->printer().setOutputFormat(QPrinter::PdfFormat);
    m_vp->printer().setOutputFileName(out);
    m_vp->printPages(1, 1);

    QCOMPARE(QProcess::execute("pdftoppm", {"-r", "20", "-png", "-singlefile", out, m_dir.filePath("colour")}), 0);
    const QImage page(m_dir.filePath("colour.png"));
    QVERIFY(!page.isNull());
    bool anyColour = false;
    for (int y = 0; y < page.height() && !anyColour; ++y)
        for (int x = 0; x < page.width() && !anyColour; ++x) {
            const QColor c = page.pixelColor(x, y);
            anyColour = std::abs(c.red() - c.blue()) > 16;
        }
    QCOMPARE(anyColour, coloured);
}

// Every character typed in the preview goes to the window's handler first.
void TestPreview::typedCharactersGoToTheWindow()
{
    QList<int> seen;
    connect(m_vp.get(), &Preview::characterTyped, this, [&](int &c) {
        seen << c;
        c = 0;
    });
    QTest::keyClicks(m_vp.get(), "+-a");
    QCOMPARE(seen, (QList<int>{'+', '-', 'a'}));
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
