// The purchase-order and ticket documents of the sample back-end: their layouts
// loaded from the program folder, filled in as the opening of a report fills them,
// and exported to PDF through the report engine; the PDF's text is read back with
// poppler's pdftotext, in its layout mode, so that a caption and its value are seen
// side by side or one over the other as printed.

#include "db_fixtures.h"
#include "dialect.h"
#include "frm_control.h"
#include "list_fixture.h"
#include "preview.h"
#include "report.h"
#include "report_documents.h"
#include "report_fixture.h"
#include "startup_fixture.h"

#include <QDate>
#include <QFontMetricsF>
#include <QLocale>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

using reporting::fillPurchaseOrderLayout;
using reporting::fillTicketLayout;

namespace {

QString layoutFile(const char *name)
{
    return qEnvironmentVariable("CORVANE_HOME") + QStringLiteral("/reports/") + QLatin1String(name);
}

// The sample back-end with the company block filled in, a third line on order 1000
// and its totals to match, the order's other printed fields, and one caption of the
// order and of the ticket translated otherwise than the layout files print them.
// `before` runs on the back-end before the login reads the translations.
void startSession(StartUp &s, const std::function<void()> &before = {})
{
    s.makeBackEnd(StartUp::BackEnd::Sample);
    const db::Dialect &d = s.backEndConnection().dialect();
    s.backEnd(QStringLiteral("UPDATE CVInit SET POCompanyName = 'Example Corp.', POCompanyAdd1 = '1 Example Plaza', "
                             "POCompanyAdd2 = 'Springfield', POCompanyAdd3 = 'Ohio 45501', POCompanyPhone = '555-0100', "
                             "POCompanyFax = '555-0109'"));
    s.backEnd(QStringLiteral("INSERT INTO POLine (poLineNo, linePONumber, lineItemNo, lineItemDesc, lineItemQty, "
                             "lineItemPrice, lineItemExtended, lineItemTaxable, lineItemReceived, lineItemCostCenter) "
                             "VALUES (3, '1000', 'TN-4', 'Toner cartridge', 4, 25, 100, %1, %2, 'IT-200')")
                  .arg(d.flagLiteral(true), d.flagLiteral(false)));
    s.backEnd(QStringLiteral("UPDATE PO SET poSubTotal = 1878, poTaxPaid = 131.46, poTotal = 2009.46, poVendShipDate = %1, "
                             "poVendInst = 'Please confirm the ship date by e-mail.', PONotes = 'Deliver to the loading dock.', "
                             "poUserTxt1 = 'Project Alpha', poUserNum1 = 12, poUserDate1 = %2, poCardType = 'Visa', "
                             "poCardNo = '4111-0000', poCardExp = '12/05', poNameOnCard = 'Guest User', "
                             "poVendAddr3 = 'Ohio 45502' WHERE poNumber = '1000'")
                  .arg(d.dateLiteral(QDate(2004, 1, 15)), d.dateLiteral(QDate(2004, 2, 1))));
    s.backEnd(QStringLiteral("UPDATE tbl_translation SET ttTranslation = 'Order Total' WHERE ttTable = 'PO' AND ttField = 'poTotal'"));
    s.backEnd(QStringLiteral("UPDATE tbl_translation SET ttTranslation = 'Assigned To' WHERE ttTable = 'Event' AND ttField = 'EventTech'"));
    if (before)
        before();
    s.configure();
    s.loginWith(QStringLiteral("guest"), QString());
    s.session->load();
}

// The preview as the purchase-order report row sets it up: letter paper, margins of
// half an inch.
void setUpPreview(rpt::Preview &preview)
{
    preview.setPaperSize(1);
    preview.marginLeft = preview.marginRight = preview.marginTop = preview.marginBottom = 720;
}

void bindPage(rpt::Report &report, const rpt::Preview &preview, frm_control &session, const QString &sql)
{
    report.connectionString = session.dbConn.connectionString();
    report.recordSource = sql;
    report.layout.paperSize = preview.paperSize();
    report.layout.marginLeft = preview.marginLeft;
    report.layout.marginRight = preview.marginRight;
    report.layout.marginTop = preview.marginTop;
    report.layout.marginBottom = preview.marginBottom;
}

struct Printed {
    QString text;
    int pages = 0;
};

Printed exportPdf(rpt::Report &report)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("document.pdf"));
    report.renderToFile(pdf, 4);
    Printed p;
    // The PDF's fonts join "fi" and "fl" into one glyph each.
    p.text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                 .replace(QChar(0xFB01), QLatin1String("fi"))
                 .replace(QChar(0xFB02), QLatin1String("fl"));
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    for (const QString &line : info.split(u'\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            p.pages = line.mid(6).trimmed().toInt();
    const QString keep = qEnvironmentVariable("CORVANE_KEEP_DOCUMENTS");
    if (!keep.isEmpty())
        QFile::copy(pdf, keep + u'/' + QString::fromLatin1(QTest::currentTestFunction()) + u'_'
                             + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u',') + ".pdf");
    return p;
}

// Each pair is printed in place: the value right of its caption on the caption's
// line, or on the line below it, starting under the caption.
void checkPairs(const QString &text, const QList<std::pair<QString, QString>> &pairs)
{
    const QStringList lines = text.split(u'\n');
    for (const auto &[caption, value] : pairs) {
        bool found = false;
        for (int i = 0; i < lines.size() && !found; ++i) {
            const int at = lines[i].indexOf(caption);
            if (at < 0)
                continue;
            if (lines[i].indexOf(value, at + caption.size()) >= 0)
                found = true;
            else if (i + 1 < lines.size()) {
                const int below = lines[i + 1].indexOf(value);
                found = below >= 0 && std::abs(below - at) <= 4;
            }
        }
        if (!found)
            QFAIL(qPrintable(QStringLiteral("\"%1\" is not printed with its caption \"%2\" in:\n%3").arg(value, caption, text)));
    }
}

}

class TestReportDocuments : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_locale = QLocale(); }
    void cleanup() { QLocale::setDefault(m_locale); }
    void purchaseOrder_data();
    void purchaseOrder();
    void orderValuesPrintWholeInTheLocalesForm_data();
    void orderValuesPrintWholeInTheLocalesForm();
    void orderWithoutLines_data() { testdb::addEngineRows(); }
    void orderWithoutLines();
    void layoutWithoutFillerGroup_data() { testdb::addEngineRows(); }
    void layoutWithoutFillerGroup();
    void orderPrintsOneStateOfTheBackEnd_data() { testdb::addEngineRows(); }
    void orderPrintsOneStateOfTheBackEnd();
    void ticket_data() { testdb::addEngineRows(); }
    void ticket();
    void ticketLayoutLackingALabel_data() { testdb::addEngineRows(); }
    void ticketLayoutLackingALabel();

private:
    QLocale m_locale;
};

void TestReportDocuments::purchaseOrder_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("logo");
    QTest::addColumn<int>("fillerRows");
    QTest::addColumn<int>("cells");
    // Letter paper 15840 twips high in portrait, 12240 in landscape; margins 720 each;
    // three lines of 450: (15840 - 6570 - 1350 - 1440) / 450 = 14.4, (12240 - …) / 450 = 6.4.
    for (const QString &e : testdb::engines()) {
        QTest::addRow("%s, portrait, logo", qPrintable(e)) << e << "PORTRAIT" << true << 14 << 5;
        QTest::addRow("%s, portrait, no logo", qPrintable(e)) << e << "portrait" << false << 14 << 5;
        QTest::addRow("%s, landscape", qPrintable(e)) << e << "Landscape" << false << 6 << 6;
        QTest::addRow("%s, no choice", qPrintable(e)) << e << "" << true << 6 << 6;
    }
}

// The order with three lines prints on one page every caption of its layout, from the
// translations, beside its value; the blank rows fill the item table to the page's
// foot; the company block sits beside the logo, or in its place without one.
void TestReportDocuments::purchaseOrder()
{
    QFETCH(QString, choice);
    QFETCH(bool, logo);
    QFETCH(int, fillerRows);
    QFETCH(int, cells);
    CV_START_UP(s);
    startSession(s);
    s.session->state.txt_poXMLFile = choice;
    QPixmap picture;
    if (logo) {
        picture = QPixmap(120, 80);
        picture.fill(Qt::darkBlue);
    }
    s.session->state.pic_companyLogo = picture;
    const bool portrait = choice.compare(QLatin1String("portrait"), Qt::CaseInsensitive) == 0;

    rpt::Preview preview;
    setUpPreview(preview);
    rpt::Report report;
    CV_CHECK(report.load(layoutFile(portrait ? "rpt_po.xml" : "rpt_po_landscape.xml"), QStringLiteral("repPrintAPO")));
    bindPage(report, preview, *s.session, reporting::purchaseOrderQuery(QStringLiteral("1000")));
    fillPurchaseOrderLayout(report, preview, *s.session, QStringLiteral("1000"));

    QCOMPARE(preview.orientation(), portrait ? 1 : 2);
    QCOMPARE(preview.backColor, QColor(255, 255, 255));
    rpt::Group *filler = report.group(QStringLiteral("Group 2"));
    QVERIFY(filler);
    QCOMPARE(filler->footer.height, fillerRows * 450.0);
    QVERIFY(filler->footer.visible);
    QCOMPARE(int(filler->footer.fields.size()), fillerRows * cells);
    const rpt::Field *desc3 = report.field(QStringLiteral("grpBlankLineItemDesc3"));
    QVERIFY(desc3);
    QCOMPARE(desc3->top, 900.0);
    QCOMPARE(desc3->left, portrait ? 2550.0 : 4890.0);
    QCOMPARE(desc3->borderStyle, 1);
    QCOMPARE(bool(report.field(QStringLiteral("grpBlankCostCenter1"))), !portrait);
    QVERIFY(report.field(QStringLiteral("grpBlankLineItemExtended%1").arg(fillerRows)));
    QVERIFY(!report.field(QStringLiteral("grpBlankQty%1").arg(fillerRows + 1)));

    QCOMPARE(report.field(QStringLiteral("txt_poCompanyName"))->left, logo ? 2000.0 : 30.0);
    QCOMPARE(report.field(QStringLiteral("lbl_poCompanyFax"))->left, logo ? 2000.0 : 30.0);
    QCOMPARE(report.field(QStringLiteral("txt_poCompanyPhone"))->left, logo ? 2645.0 : 675.0);
    QCOMPARE(report.field(QStringLiteral("txt_CVcompanyLogo"))->visible, logo);
    QCOMPARE(report.field(QStringLiteral("txt_CVcompanyLogo"))->picture.isNull(), !logo);

    const Printed p = exportPdf(report);
    QCOMPARE(p.pages, 1);
    QList<std::pair<QString, QString>> pairs = {
        {"Example Corp.", "Purchase Order"},
        {"PO Number", "1000"},
        {"Written By", "guest"},
        {"Cost Center", "IT-100"},
        {"Vendor", "Northwind Computers"},
        {"Vendor Contact", "Pat Lee"},
        {"Ship-to Address", "Example Corp."},
        {"Ship Attention", "IT Department"},
        {"Ship Via", "Ground"},
        {"Terms", "Net 30"},
        {"Tax Exempt", "No"},
        {"Phone", "555-0100"},
        {"Fax", "555-0109"},
        {"Quantity", "Item Number"},
        {"Item Number", "Description"},
        {"Description", "Unit Price"},
        {"PB-12", "ProBook 12 notebook"},
        {"V19", "View 19 monitor"},
        {"TN-4", "Toner cartridge"},
        {"Toner cartridge", "100.00"},
        {"Message to Vendor", "Please confirm the ship date by e-mail."},
        {"Subtotal", "1,878.00"},
        {"Tax Rate", "0.07"},
        {"Tax", "131.46"},
        {"Order Total", "2,009.46"},
        {"PO Text 1", "Project Alpha"},
        {"PO Number 1", "12"},
        {"Card Type", "Visa"},
        {"Card Number", "4111-0000"},
        {"Card Expiry", "12/05"},
        {"Name on Card", "Guest User"},
    };
    if (!portrait)
        pairs << std::pair<QString, QString>{"Line Cost Center", "Description"} << std::pair<QString, QString>{"TN-4", "IT-200"};
    checkPairs(p.text, pairs);
    // "Extended Price" wraps inside its cell, one word over the other.
    for (const char *shown : {"Extended", "1 Example Plaza", "Ohio 45501", "12 Harbour Road", "Ohio 45502", "Deliver to the loading dock.",
                              "Order Date", "Vendor Ship Date", "PO Text 4", "PO Number 2", "PO Date 2", "Tax Exempt Number"})
        QVERIFY2(p.text.contains(QLatin1String(shown)), shown);
    // The ship-to field prints the company's name, not the address's id, and the
    // internal notes are not printed.
    QVERIFY(!p.text.contains(QLatin1String("Head Office")));
    QVERIFY(!p.text.contains(QLatin1String("Internal Notes")));
    QVERIFY(s.ctx.messages.prompts().isEmpty());
}

void TestReportDocuments::orderValuesPrintWholeInTheLocalesForm_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("choice");
    // The quantity, the tax rate and amounts as the locale writes them (a blank for the
    // no-break space of the currency form).
    QTest::addColumn<QStringList>("printed");
    const QStringList german{"2,5", "0,07", "19,95 €", "49,88 €", "1.878,00 €", "131,46 €", "2.009,46 €"};
    const QStringList american{"2.5", "0.07", "$19.95", "$49.88", "$1,878.00", "$131.46", "$2,009.46"};
    for (const QString &e : testdb::engines())
        for (const char *choice : {"Portrait", "Landscape"}) {
            QTest::addRow("%s, de_DE, %s", qPrintable(e), choice) << e << "de_DE" << choice << german;
            QTest::addRow("%s, en_US, %s", qPrintable(e), choice) << e << "en_US" << choice << american;
        }
}

// Under German and American settings, every text of the printed order lies inside its
// cell, clear of the cell's rules, with none of its lines left out, and every value
// prints whole: a company name of 32 characters, the amounts with their currency sign;
// the quantity and the tax rate are written as the windows write numbers.
void TestReportDocuments::orderValuesPrintWholeInTheLocalesForm()
{
    QFETCH(QString, locale);
    QFETCH(QString, choice);
    QFETCH(QStringList, printed);
    QLocale::setDefault(QLocale(locale));
    const QString company = QStringLiteral("Müller & Söhne Maschinenbau GmbH");
    QCOMPARE(company.size(), 32);
    CV_START_UP(s);
    startSession(s, [&] {
        s.backEnd(QStringLiteral("UPDATE CVInit SET POCompanyName = %1").arg(db::Dialect::textLiteral(company)));
        s.backEnd(QStringLiteral("UPDATE POLine SET lineItemQty = 2.5, lineItemPrice = 19.95, lineItemExtended = 49.88 "
                                 "WHERE linePONumber = '1000' AND poLineNo = 3"));
        s.backEnd(QStringLiteral("UPDATE PO SET poTaxRate = 0.07 WHERE poNumber = '1000'"));
    });
    QCOMPARE(firstColumn(s.session->dbConn, QStringLiteral("SELECT POCompanyName FROM CVInit")), QStringList{company});
    s.session->state.txt_poXMLFile = choice;
    rpt::Preview preview;
    setUpPreview(preview);
    rpt::Report report;
    const bool portrait = choice == QLatin1String("Portrait");
    CV_CHECK(report.load(layoutFile(portrait ? "rpt_po.xml" : "rpt_po_landscape.xml"), QStringLiteral("repPrintAPO")));
    bindPage(report, preview, *s.session, reporting::purchaseOrderQuery(QStringLiteral("1000")));
    fillPurchaseOrderLayout(report, preview, *s.session, QStringLiteral("1000"));
    CV_CHECK(report.render(&preview));
    const auto doc = report.document();
    QVERIFY(doc);
    QCOMPARE(int(doc->pages.size()), 1);

    QStringList texts;
    for (const rpt::Placed &p : doc->pages.front().items) {
        if (p.lines.isEmpty())
            continue;
        const rpt::Style &style = *p.style;
        const QFontMetricsF metrics(style.font);
        const double inset = style.textInset();
        const QRectF cell = p.rect.adjusted(inset + style.marginLeft, inset, -inset, -inset);
        const QString where = QStringLiteral("\"%1\" in a cell %2 wide and %3 high").arg(p.text()).arg(cell.width()).arg(cell.height());
        if (style.border) // clear of the border's line, which is drawn along the field's edge
            QVERIFY2(inset >= std::max(style.lineWidth, 10.0) / 2, qPrintable(where));
        QVERIFY2(p.lines.size() * style.lineSpacing <= cell.height() + 0.5, qPrintable(where));
        for (const QString &line : p.lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= cell.width(), qPrintable(where));
        texts << p.text().replace(QChar(0xa0), u' ');
    }
    for (const QString &value : printed)
        QVERIFY2(texts.contains(value), qPrintable(value + QStringLiteral(" not among: ") + texts.join(QStringLiteral(" | "))));
    QVERIFY2(texts.contains(company), qPrintable(texts.join(QStringLiteral(" | "))));
    Printed pdf = exportPdf(report);
    QCOMPARE(pdf.pages, 1);
    pdf.text.replace(QChar(0xa0), u' ');
    for (const QString &value : printed)
        QVERIFY2(pdf.text.contains(value), qPrintable(value + QStringLiteral(" not in:\n") + pdf.text));
    QVERIFY(s.ctx.messages.prompts().isEmpty());
}

// An order without lines prints its header and foot, the blank rows filling the whole
// item table: (15840 - 6570 - 1440) / 450 = 17.4.
void TestReportDocuments::orderWithoutLines()
{
    CV_START_UP(s);
    startSession(s, [&] {
        s.backEnd(QStringLiteral("INSERT INTO PO (poNumber, poVendor, poShipCompany, poTotal) "
                                 "VALUES ('O''Neil-1', 'Contoso Software', 'Nowhere', 0)"));
    });
    s.session->state.txt_poXMLFile = QStringLiteral("Portrait");
    rpt::Preview preview;
    setUpPreview(preview);
    rpt::Report report;
    CV_CHECK(report.load(layoutFile("rpt_po.xml"), QStringLiteral("repPrintAPO")));
    const QString number = QStringLiteral("O'Neil-1");
    bindPage(report, preview, *s.session, reporting::purchaseOrderQuery(number));
    fillPurchaseOrderLayout(report, preview, *s.session, number);

    QCOMPARE(report.group(QStringLiteral("Group 2"))->footer.height, 17 * 450.0);
    // A ship-to id without a row leaves the layout's text: none.
    const rpt::Field *ship = report.field(QStringLiteral("txt_poShipCompany"));
    QVERIFY(!ship->calculated);
    QCOMPARE(ship->text, QString());
    const Printed p = exportPdf(report);
    QCOMPARE(p.pages, 1);
    checkPairs(p.text, {{"PO Number", "O'Neil-1"}, {"Vendor", "Contoso Software"}, {"Example Corp.", "Purchase Order"},
                        {"Quantity", "Item Number"}, {"Order Total", "0.00"}});
    QVERIFY(!p.text.contains(QLatin1String("ProBook")));
    QVERIFY(!p.text.contains(QLatin1String("Nowhere")));
    QVERIFY(s.ctx.messages.prompts().isEmpty());
}

// A layout without the group of the blank rows shows the error and stops there: the
// document keeps the layout's own captions and company block, and still prints.
void TestReportDocuments::layoutWithoutFillerGroup()
{
    CV_START_UP(s);
    startSession(s);
    s.session->state.txt_poXMLFile = QStringLiteral("Portrait");
    rpt::Preview preview;
    setUpPreview(preview);
    rpt::Report report;
    CV_CHECK(report.load(layoutFile("rpt_po.xml"), QStringLiteral("repPrintAPO")));
    report.group(QStringLiteral("Group 2"))->name = QStringLiteral("Items");
    bindPage(report, preview, *s.session, reporting::purchaseOrderQuery(QStringLiteral("1000")));
    // While the box waits, the document holds no read of the back-end: another
    // workstation saves.
    QString saved = QStringLiteral("not asked");
    s.ctx.messages.expect(ctl::MsgAnswer::Ok, [&] {
        try {
            s.backEndConnection().execute(QStringLiteral("UPDATE CVInit SET POCompanyFax = '555-0110'"));
            saved.clear();
        } catch (const db::Error &e) {
            saved = e.description();
        }
    });
    fillPurchaseOrderLayout(report, preview, *s.session, QStringLiteral("1000"));
    QVERIFY2(saved.isEmpty(), qPrintable(saved));
    QCOMPARE(s.ctx.messages.texts(), QStringList{QStringLiteral("91\n\nThe report layout has no group \"Group 2\".")});
    QCOMPARE(report.field(QStringLiteral("lbl_poTotal"))->text, QStringLiteral("Total"));
    QCOMPARE(report.field(QStringLiteral("txt_poCompanyName"))->text, QString());
    QCOMPARE(report.field(QStringLiteral("txt_poShipCompany"))->text, QString());
    QVERIFY(!report.field(QStringLiteral("grpBlankQty1")));
    const Printed p = exportPdf(report);
    QCOMPARE(p.pages, 1);
    checkPairs(p.text, {{"Total", "2,009.46"}, {"TN-4", "Toner cartridge"}});
}

// Another workstation saving the order between the filling and the printing changes
// nothing printed: the lines, the blank rows counted for them, the company block and
// the ship-to name are all of the moment the document was filled. Were the lines read
// again for the printing, a fourth line would push the page's foot onto a second page.
void TestReportDocuments::orderPrintsOneStateOfTheBackEnd()
{
    CV_START_UP(s);
    startSession(s);
    s.session->state.txt_poXMLFile = QStringLiteral("portrait");
    rpt::Preview preview;
    setUpPreview(preview);
    rpt::Report report;
    CV_CHECK(report.load(layoutFile("rpt_po.xml"), QStringLiteral("repPrintAPO")));
    bindPage(report, preview, *s.session, reporting::purchaseOrderQuery(QStringLiteral("1000")));
    fillPurchaseOrderLayout(report, preview, *s.session, QStringLiteral("1000"));
    QCOMPARE(report.group(QStringLiteral("Group 2"))->footer.height, 14 * 450.0);

    const db::Dialect &d = s.backEndConnection().dialect();
    s.backEnd(QStringLiteral("INSERT INTO POLine (poLineNo, linePONumber, lineItemNo, lineItemDesc, lineItemQty, "
                             "lineItemPrice, lineItemExtended, lineItemTaxable, lineItemReceived) "
                             "VALUES (4, '1000', 'KB-1', 'Keyboard', 1, 20, 20, %1, %2)")
                  .arg(d.flagLiteral(true), d.flagLiteral(false)));
    s.backEnd(QStringLiteral("UPDATE PO SET poTotal = 2030.86 WHERE poNumber = '1000'"));
    s.backEnd(QStringLiteral("UPDATE CVInit SET POCompanyName = 'Renamed Corp.'"));

    const Printed p = exportPdf(report);
    QCOMPARE(p.pages, 1);
    checkPairs(p.text, {{"Order Total", "2,009.46"}, {"TN-4", "Toner cartridge"}, {"Example Corp.", "Purchase Order"}});
    QVERIFY(!p.text.contains(QLatin1String("Keyboard")));
    QVERIFY(!p.text.contains(QLatin1String("Renamed")));
    QVERIFY(s.ctx.messages.prompts().isEmpty());
}

// The ticket prints its ten captions from the translations beside its values and its
// requester's user row; a caption without a translation prints empty.
void TestReportDocuments::ticket()
{
    CV_START_UP(s);
    startSession(s, [&] {
        s.backEnd(QStringLiteral("DELETE FROM tbl_translation WHERE ttTable = 'Event' AND ttField = 'EventUserID'"));
    });
    rpt::Preview preview;
    setUpPreview(preview);
    rpt::Report report;
    CV_CHECK(report.load(layoutFile("rpt_ticket.xml"), QStringLiteral("repEventDetail")));
    bindPage(report, preview, *s.session, reporting::ticketQuery(1000));
    CV_CHECK(fillTicketLayout(report, *s.session));
    QCOMPARE(report.field(QStringLiteral("lbl_eventUserID"))->text, QString());

    const Printed p = exportPdf(report);
    QCOMPARE(p.pages, 1);
    checkPairs(p.text, {
                           {"Help Desk Ticket", ""},
                           {"Ticket Number", "1000"},
                           {"Ticket Type", "Hardware"},
                           {"Priority", "High"},
                           {"Assigned To", "jsmith"},
                           {"Resolved", "Yes"},
                           {"Description", "The computer does not start after the power cut."},
                           {"Resolution", "06/07/2004 jsmith: replaced the power supply."},
                           {"mjones", ""},
                           {"Mark Jones", ""},
                           {"Accounting", ""},
                           {"555-0142", ""},
                           {"mjones@example.com", ""},
                       });
    for (const char *shown : {"Date Opened", "Due Date"})
        QVERIFY2(p.text.contains(QLatin1String(shown)), shown);
    QVERIFY(!p.text.contains(QLatin1String("Requester")));
}

// A layout lacking a label ends the filling at that label with the error the running
// report shows; the labels before it are filled, those after it are not.
void TestReportDocuments::ticketLayoutLackingALabel()
{
    CV_START_UP(s);
    startSession(s);
    rpt::Report report;
    CV_CHECK(report.load(layoutFile("rpt_ticket.xml"), QStringLiteral("repEventDetail")));
    report.field(QStringLiteral("lbl_eventComplete"))->name = QStringLiteral("lbl_done");
    report.field(QStringLiteral("lbl_eventUserID"))->text = QStringLiteral("From the layout");
    CV_EXPECT_ERROR(fillTicketLayout(report, *s.session), 91);
    QCOMPARE(report.field(QStringLiteral("lbl_eventTech"))->text, QStringLiteral("Assigned To"));
    QCOMPARE(report.field(QStringLiteral("lbl_eventUserID"))->text, QStringLiteral("From the layout"));
}

QTEST_MAIN(TestReportDocuments)
#include "tst_report_documents.moc"
