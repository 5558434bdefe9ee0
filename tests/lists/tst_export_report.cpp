#include "db_fixtures.h"
#include "error.h"
#include "file_size_limit.h"
#include "frm_control.h"
#include "frm_exportVSR.h"
#include "read_export.h"
#include "report.h"
#include "test_context.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using ctl::MsgAnswer;

namespace {

// Stands in for the report of the preview: records each rendering with what the
// dialog showed and how the report's message processing stood at that moment.
class RecordingReport final : public lists::ReportRenderer {
public:
    explicit RecordingReport(QWidget *&dialog) : m_dialog(dialog) {}

    void setDoEvents(bool on) override { doEvents = on; }
    void renderToFile(const QString &path, int formatCode) override
    {
        renders << qMakePair(path, formatCode);
        doEventsWhileRendering = doEvents;
        captionWhileRendering = m_dialog ? m_dialog->windowTitle() : QString();
        if (failure)
            throw *failure;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("report");
    }

    bool doEvents = true;
    std::optional<bool> doEventsWhileRendering;
    QString captionWhileRendering;
    QList<QPair<QString, int>> renders;
    std::optional<db::Error> failure;

private:
    QWidget *&m_dialog;
};

class RecordingEmail final : public lists::ExportEmail {
public:
    explicit RecordingEmail(QWidget *&dialog) : m_dialog(dialog) {}
    void ShowMe(const QString &exportFile) override
    {
        files << exportFile;
        dialogShownMeanwhile = m_dialog && m_dialog->isVisible();
    }
    QStringList files;
    bool dialogShownMeanwhile = true;

private:
    QWidget *&m_dialog;
};

struct Fixture {
    TestContext ctx;
    frm_control session{ctx.app};
    QTemporaryDir folder;
    QWidget *dialog = nullptr;
    RecordingReport report{dialog};
    RecordingEmail email{dialog};
    QStringList opened;
    bool openable = true; // whether the desktop has a program to open the file with

    // Runs the dialog for the report title; `work` sets its controls and presses its
    // buttons while it is shown.
    void run(frm_exportVSR &d, const std::function<void(frm_exportVSR &)> &work)
    {
        dialog = &d;
        d.setFileOpener([this](const QString &p) {
            opened << p;
            return openable;
        });
        ctx.modals.expect([&](QDialog &shown) {
            shown.show();
            work(static_cast<frm_exportVSR &>(shown));
            return shown.result();
        });
        d.ShowMe(QStringLiteral("Open Tickets"));
    }

    // Exports `vsr` in the format of the option button named `option` to `fileName` in
    // the folder, not opened afterwards, and returns the file's path.
    QString exportTo(lists::ReportRenderer &vsr, const QString &option, const QString &fileName)
    {
        frm_exportVSR d(session, vsr, &email);
        const QString path = QDir(folder.path()).filePath(fileName);
        ctx.messages.answerFile(path);
        ctx.messages.expect(MsgAnswer::Ok);
        run(d, [&](frm_exportVSR &e) {
            e.findChild<QRadioButton *>(option)->setChecked(true);
            e.chk_openFile->setChecked(false);
            e.cmd_export->click();
        });
        dialog = nullptr;
        return path;
    }
};

}

class TestExportReport : public QObject {
    Q_OBJECT

private slots:
    void formatsGiveNameFilterAndCode_data();
    void formatsGiveNameFilterAndCode();
    void pathShownThenEmailWindow_data();
    void pathShownThenEmailWindow();
    void cancelAndErrorsKeepTheDialogOpen();
    void engineReportWritesTheChosenFile_data();
    void engineReportWritesTheChosenFile();
    void emptyCellsKeepTheirColumns_data();
    void emptyCellsKeepTheirColumns();
    void cellsHoldWholeValues_data();
    void cellsHoldWholeValues();
    void fileThatCannotBeOpenedIsNamed();
};

void TestExportReport::formatsGiveNameFilterAndCode_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("code");
    QTest::newRow("standard HTML") << "opt_HTML" << "HTML File (*.html)|*.html" << "Open Tickets_export.html" << 1;
    QTest::newRow("paged HTML") << "opt_pagedHTML" << "Paged HTML File (*.html)|*.html" << "Open Tickets_export.html" << 2;
    QTest::newRow("drill-down HTML") << "opt_DrillHTML" << "Drilled HTML File (*.html)|*.html" << "Open Tickets_export.html"
                                     << 3;
    QTest::newRow("PDF") << "opt_PDF" << "Adobe Acrobat (*.pdf)|*.pdf" << "Open Tickets_export.pdf" << 4;
    QTest::newRow("delimited text") << "opt_Text" << "Delimited Text (*.txt)|*.txt" << "Open Tickets_export.txt" << 5;
    // Excel gets the delimited text under an .xls name.
    QTest::newRow("Excel") << "opt_Excel" << "Microsoft Excel (*.xls)|*.xls" << "Open Tickets_export.xls" << 5;
}

// Each format proposes the report's title with "_export" and its extension in the save
// dialog and has the report render the chosen file with its format code, the report's
// message processing off and the caption saying the export runs; then the file opens.
void TestExportReport::formatsGiveNameFilterAndCode()
{
    QFETCH(QString, option);
    QFETCH(QString, filter);
    QFETCH(QString, fileName);
    QFETCH(int, code);
    Fixture f;
    frm_exportVSR d(f.session, f.report, &f.email);
    const QString path = QDir(f.folder.path()).filePath(fileName);
    f.ctx.messages.answerFile(path);
    f.run(d, [&](frm_exportVSR &e) {
        QVERIFY(e.opt_HTML->isChecked());
        QVERIFY(e.chk_openFile->isChecked());
        e.findChild<QRadioButton *>(option)->setChecked(true);
        e.cmd_export->click();
    });
    QVERIFY(f.ctx.modals.verifyAllUsed());
    QVERIFY(f.ctx.messages.verifyAllUsed());
    QCOMPARE(d.myFileName, QStringLiteral("Open Tickets"));
    const ctl::Prompt &save = f.ctx.messages.prompts().last();
    QCOMPARE(save.kind, ctl::PromptKind::SaveFile);
    QCOMPARE(save.title, QStringLiteral("Save Exported Report As"));
    QCOMPARE(save.filter, filter);
    QCOMPARE(save.defaultText, fileName);
    QVERIFY(save.promptOverwrite);
    QCOMPARE(f.report.renders, (QList<QPair<QString, int>>{{path, code}}));
    QCOMPARE(f.report.doEventsWhileRendering, std::optional<bool>(false));
    QCOMPARE(f.report.captionWhileRendering, QStringLiteral("Export Report -- exporting..."));
    QVERIFY(f.report.doEvents);
    QCOMPARE(f.opened, QStringList{path});
    QVERIFY(f.email.files.isEmpty());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(f.ctx.messages.prompts().size(), 1);
}

void TestExportReport::pathShownThenEmailWindow_data()
{
    QTest::addColumn<bool>("withEmailWindow");
    QTest::newRow("e-mail window") << true;
    QTest::newRow("no e-mail window yet") << false;
}

// With the e-mail button and "Open file" unticked: the path is shown first, then the
// dialog hides and hands the file to the e-mail window; while there is no e-mail window
// yet, it says so. The dialog then closes.
void TestExportReport::pathShownThenEmailWindow()
{
    QFETCH(bool, withEmailWindow);
    Fixture f;
    frm_exportVSR d(f.session, f.report, withEmailWindow ? &f.email : nullptr);
    const QString path = QDir(f.folder.path()).filePath(QStringLiteral("Open Tickets_export.pdf"));
    f.ctx.messages.answerFile(path);
    f.ctx.messages.expect(MsgAnswer::Ok);
    if (!withEmailWindow)
        f.ctx.messages.expect(MsgAnswer::Ok);
    f.run(d, [&](frm_exportVSR &e) {
        e.opt_PDF->setChecked(true);
        e.chk_openFile->setChecked(false);
        QVERIFY(!e.cmd_sendEmail->toolTip().isEmpty());
        e.cmd_sendEmail->click();
    });
    QVERIFY(f.ctx.messages.verifyAllUsed());
    QStringList expected{path + QStringLiteral(" was created successfully")};
    if (!withEmailWindow)
        expected << QStringLiteral("This window is not available yet.");
    QCOMPARE(f.ctx.messages.texts(), expected);
    QCOMPARE(f.ctx.messages.prompts().at(1).icon, ctl::MsgIcon::Information);
    QCOMPARE(f.report.renders.size(), 1);
    QVERIFY(f.opened.isEmpty());
    if (withEmailWindow) {
        QCOMPARE(f.email.files, QStringList{path});
        QVERIFY(!f.email.dialogShownMeanwhile);
    }
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.cmd_sendEmail->toolTip(), QStringLiteral("E-Mail Exported File"));
}

// Cancelling the save dialog renders nothing and says nothing; error 64 gets its own
// words, any other error its number and description; the dialog stays open each time,
// with its caption and the report's message processing back as they were. Cancel
// then closes it without exporting.
void TestExportReport::cancelAndErrorsKeepTheDialogOpen()
{
    Fixture f;
    frm_exportVSR d(f.session, f.report, &f.email);
    QSignalSpy closed(&d, &QDialog::finished);
    const QString path = QDir(f.folder.path()).filePath(QStringLiteral("Open Tickets_export.html"));
    f.ctx.messages.answerFile(std::nullopt);
    f.ctx.messages.answerFile(path);
    f.ctx.messages.expect(MsgAnswer::Ok);
    f.ctx.messages.answerFile(path);
    f.ctx.messages.expect(MsgAnswer::Ok);
    f.run(d, [&](frm_exportVSR &e) {
        e.cmd_export->click();
        QVERIFY(f.report.renders.isEmpty());
        QCOMPARE(f.ctx.messages.prompts().size(), 1);

        f.report.failure = db::Error(64, QStringLiteral("Path/File access error"));
        e.cmd_sendEmail->click();
        QCOMPARE(f.ctx.messages.texts().last(),
                 QStringLiteral("Error 64: Unable to create export file.  Verify the file is not open and that you have "
                                "sufficient permissions to create the file."));
        QCOMPARE(f.ctx.messages.prompts().last().icon, ctl::MsgIcon::Exclamation);

        f.report.failure = db::Error(75, QStringLiteral("Path/File access error"));
        e.cmd_export->click();
        QCOMPARE(f.ctx.messages.texts().last(), QStringLiteral("75\n\nPath/File access error"));
        QCOMPARE(f.ctx.messages.prompts().last().icon, ctl::MsgIcon::None);

        QCOMPARE(f.report.renders.size(), 2);
        QVERIFY(f.report.doEvents);
        QCOMPARE(e.windowTitle(), QStringLiteral("Export Report"));
        QVERIFY(f.opened.isEmpty());
        QVERIFY(f.email.files.isEmpty());
        QCOMPARE(closed.count(), 0);
        QVERIFY(e.isVisible());

        e.cmd_cancel->click();
    });
    QVERIFY(f.ctx.messages.verifyAllUsed());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(f.report.renders.size(), 2);
}

void TestExportReport::engineReportWritesTheChosenFile_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("fullDisk"); // a disk that holds only the start of the file
    QTest::addColumn<QByteArray>("content"); // the file's start; empty when it cannot be written
    QTest::newRow("Excel") << "opt_Excel" << "Open Tickets_export.xls" << false
                           << QByteArray("Open Tickets\nTicket\tHours\n1001\t2.5\n");
    QTest::newRow("PDF") << "opt_PDF" << "Open Tickets_export.pdf" << false << QByteArray("%PDF-");
    QTest::newRow("drill-down HTML") << "opt_DrillHTML" << "Open Tickets_export.html" << false
                                     << QByteArray("<!DOCTYPE html>");
    QTest::newRow("folder missing") << "opt_Text" << "missing/Open Tickets_export.txt" << false << QByteArray();
    QTest::newRow("HTML, disk full") << "opt_HTML" << "Open Tickets_export.html" << true << QByteArray();
    QTest::newRow("PDF, disk full") << "opt_PDF" << "Open Tickets_export.pdf" << true << QByteArray();
    QTest::newRow("text, disk full") << "opt_Text" << "Open Tickets_export.txt" << true << QByteArray();
}

// The report engine's report behind the dialog writes the format chosen; a file it
// cannot create or cannot write whole gives the dialog's error 64, and a file that
// stood at the path keeps its content.
void TestExportReport::engineReportWritesTheChosenFile()
{
    QFETCH(QString, option);
    QFETCH(QString, fileName);
    QFETCH(bool, fullDisk);
    QFETCH(QByteArray, content);
    rpt::Report report;
    rpt::Table rows;
    rows.fields = {{"EventNo", 3, 4}, {"EventHours", 5, 8}};
    rows.rows = {{1001, 2.5}};
    // Enough rows that no format fits in what the full disk holds.
    if (fullDisk)
        for (int i = 0; i < 200; ++i)
            rows.rows.push_back({2000 + i, 1.25});
    report.setSource(std::make_unique<rpt::MemorySource>(rows));
    report.section(rpt::Report::Header).add("fTitle", "Open Tickets", 0, 0, 4000, 300);
    report.section(rpt::Report::PageHeader).add("lblFld 0", "Ticket", 0, 0, 1200, 300);
    report.section(rpt::Report::PageHeader).add("lblFld 1", "Hours", 1220, 0, 1200, 300);
    report.section(rpt::Report::Detail).add("Fld 0", "EventNo", 0, 0, 1200, 300).calculated = true;
    report.section(rpt::Report::Detail).add("Fld 1", "EventHours", 1220, 0, 1200, 300).calculated = true;
    lists::EngineReport vsr(report);

    Fixture f;
    frm_exportVSR d(f.session, vsr, &f.email);
    const QString path = QDir(f.folder.path()).filePath(fileName);
    if (fullDisk) {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    f.ctx.messages.answerFile(path);
    f.ctx.messages.expect(MsgAnswer::Ok);
    f.run(d, [&](frm_exportVSR &e) {
        e.findChild<QRadioButton *>(option)->setChecked(true);
        e.chk_openFile->setChecked(false);
        {
            std::optional<FileSizeLimit> limit;
            if (fullDisk)
                limit.emplace(1000);
            e.cmd_export->click();
        }
        if (content.isEmpty())
            e.cmd_cancel->click();
    });
    QVERIFY(f.ctx.messages.verifyAllUsed());
    QVERIFY(report.doEvents());
    if (content.isEmpty()) {
        QVERIFY(f.ctx.messages.texts().last().startsWith(QStringLiteral("Error 64: Unable to create export file.")));
        QCOMPARE(f.ctx.messages.prompts().last().icon, ctl::MsgIcon::Exclamation);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        if (fullDisk) {
            QFile kept(path);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("earlier"));
            QCOMPARE(QDir(f.folder.path()).entryList(QDir::Files), QStringList{fileName});
        }
        return;
    }
    QCOMPARE(f.ctx.messages.texts().last(), path + QStringLiteral(" was created successfully"));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.read(content.size()), content);
}

// With "Open file after the export is completed." ticked and nothing to open the file
// with, the export says that the file was written, where, and that it could not be
// opened, in the words of the list export; the dialog then closes.
void TestExportReport::fileThatCannotBeOpenedIsNamed()
{
    Fixture f;
    f.openable = false;
    frm_exportVSR d(f.session, f.report, &f.email);
    const QString path = QDir(f.folder.path()).filePath(QStringLiteral("Open Tickets_export.html"));
    f.ctx.messages.answerFile(path);
    f.ctx.messages.expect(MsgAnswer::Ok);
    f.run(d, [&](frm_exportVSR &e) { e.cmd_export->click(); });
    QVERIFY(f.ctx.messages.verifyAllUsed());
    QCOMPARE(f.opened, QStringList{path});
    QCOMPARE(f.ctx.messages.texts().last(),
             path + QStringLiteral(" was created successfully, but it could not be opened: no program is set up to "
                                   "open it."));
    QCOMPARE(f.ctx.messages.prompts().last().icon, ctl::MsgIcon::Exclamation);
    QCOMPARE(d.result(), int(QDialog::Accepted));
}

void TestExportReport::emptyCellsKeepTheirColumns_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("delimited text") << "opt_Text" << "Computers_export.txt";
    QTest::newRow("Excel") << "opt_Excel" << "Computers_export.xls";
}

// A report whose rows hold Nulls in the first, a middle and the last column, exported
// as text through the dialog and read back with a delimited-text reader: each line of
// the table has a cell for every heading, and each value stands under its heading.
void TestExportReport::emptyCellsKeepTheirColumns()
{
    QFETCH(QString, option);
    QFETCH(QString, fileName);
    const QStringList headings{"Tag", "Assigned User", "Model", "Operating System"};
    const QList<QStringList> values{
        {"PC-1", "", "Vectra", "Windows XP"},
        {"", "jdoe", "", "Windows 2000"},
        {"PC-3", "asmith", "OptiPlex", ""},
        {"", "", "", "Linux"},
    };
    rpt::Report report;
    rpt::Table rows;
    rows.fields = {{"compTag", 202, 15}, {"compUserID", 202, 25}, {"compModel", 202, 50}, {"compOS", 202, 50}};
    for (const QStringList &row : values) {
        std::vector<QVariant> cells;
        for (const QString &v : row)
            cells.push_back(v.isEmpty() ? QVariant() : QVariant(v));
        rows.rows.push_back(cells);
    }
    report.setSource(std::make_unique<rpt::MemorySource>(rows));
    report.section(rpt::Report::Header).add("fTitle", "Computers", 0, 0, 4000, 300);
    for (int i = 0; i < int(headings.size()); ++i) {
        const QString n = QString::number(i);
        report.section(rpt::Report::PageHeader).add("lblFld " + n, headings[i], i * 2100, 0, 2000, 300);
        report.section(rpt::Report::Detail).add("Fld " + n, rows.fields[i].name, i * 2100, 0, 2000, 300).calculated = true;
    }
    // The rule under each row is no cell of it.
    rpt::Field &rule = report.section(rpt::Report::Detail).add("FldLine", QString(), 0, 300, 8400, 20);
    rule.lineSlant = true;
    rule.borderStyle = 1;
    lists::EngineReport vsr(report);

    Fixture f;
    const QString path = f.exportTo(vsr, option, fileName);
    QVERIFY(f.ctx.messages.verifyAllUsed());
    const QList<QStringList> read = rowsOf(readBack(QStringLiteral("tsv"), path));
    QList<QStringList> expected{{"Computers"}, headings};
    expected << values;
    QCOMPARE(read, expected);
}

void TestExportReport::cellsHoldWholeValues_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("canGrow");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("fileName");
    for (const QString &engine : testdb::engines())
        for (const bool canGrow : {true, false})
            for (const auto &[option, fileName] : {std::pair("opt_Text", "Wide_export.txt"),
                                                  std::pair("opt_Excel", "Wide_export.xls")})
                QTest::addRow("%s, %s fields, %s", qPrintable(engine), canGrow ? "growing" : "fixed", option)
                    << engine << canGrow << QString::fromLatin1(option) << QString::fromLatin1(fileName);
}

// A report over the back-end whose values, headings and page number are wider than
// their fields, exported as text through the dialog and read back as a spreadsheet
// reads it (tabs between cells, a quoted cell with its quotes doubled): each cell
// holds its field's whole formatted value, whether the field grew and wrapped its
// text on the page or was cut to its width; only a tab, CR or LF became a blank.
void TestExportReport::cellsHoldWholeValues()
{
    QFETCH(bool, canGrow);
    QFETCH(QString, option);
    QFETCH(QString, fileName);
    CV_OPEN_TEST_DB(t);
    const QLocale regional;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(regional); });

    CV_CHECK(t.createTable("Wide", {{"wTag", db::ColumnType::Text, 10},
                                    {"wText", db::ColumnType::Text, 100},
                                    {"wNumber", db::ColumnType::Real},
                                    {"wDate", db::ColumnType::Date},
                                    {"wAmount", db::ColumnType::Money}}));
    const char *rows[][5] = {
        {"A", "Lenovo ThinkCentre M93p  Tiny Desktop", "3.14159265358979", "2015-03-19 00:54:39", "1234567.89"},
        {"B", "1000\u00a0km of Cat\u00a06 cable", "-0.000123456789012", "2004-06-07 13:05:00", "-0.05"},
        {"C", "First line\r\nSecond line\tand a tab", "123456789012345", "1999-12-31 23:59:59", "999999999.99"},
        {"D", "   Indented, with \"quotes\" and a '", "1e-20", "2026-01-02 00:00:00", "0"},
        {"E", "\"Quoted\" at the start", "1234567.125", "2001-10-20 10:20:30", "42"},
    };
    for (const auto &r : rows)
        CV_CHECK(t.exec(QStringLiteral("INSERT INTO Wide (wTag, wText, wNumber, wDate, wAmount) VALUES ('%1', '%2', "
                                       "%3, '%4', %5)")
                            .arg(QLatin1String(r[0]), QString::fromUtf8(r[1]).replace(u'\'', QLatin1String("''")),
                                 QLatin1String(r[2]), QLatin1String(r[3]), QLatin1String(r[4]))));
    const QStringList headings{"Tag", "Description of the item", "Measured number", "Manufacture date and time",
                               "Value in dollars"};
    const QList<QStringList> values{
        {"A", "Lenovo ThinkCentre M93p  Tiny Desktop", "3.14159265358979", "3/19/2015 12:54:39 AM", "$1,234,567.89"},
        {"B", "1000\u00a0km of Cat\u00a06 cable", "-0.000123456789012", "6/7/2004 1:05:00 PM", "($0.05)"},
        {"C", "First line  Second line and a tab", "123456789012345", "12/31/1999 11:59:59 PM", "$999,999,999.99"},
        {"D", "   Indented, with \"quotes\" and a '", "1E-20", "1/2/2026", "$0.00"},
        {"E", "\"Quoted\" at the start", "1234567.125", "10/20/2001 10:20:30 AM", "$42.00"},
    };

    rpt::Report report;
    report.connectionString = t.connectionString();
    report.recordSource = QStringLiteral("SELECT wTag, wText, wNumber, wDate, wAmount FROM Wide ORDER BY wTag");
    rpt::Field &title = report.section(rpt::Report::Header).add("fTitle", "Wide values, each exported whole", 0, 0, 900, 300);
    title.canGrow = canGrow;
    const QStringList fields{"wTag", "wText", "wNumber", "wDate", "wAmount"};
    const QStringList formats{"", "", "General Number", "", "Currency"};
    for (int i = 0; i < int(fields.size()); ++i) {
        const QString n = QString::number(i);
        report.section(rpt::Report::PageHeader).add("lblFld " + n, headings[i], i * 720, 0, 700, 300).canGrow = canGrow;
        rpt::Field &f = report.section(rpt::Report::Detail).add("Fld " + n, fields[i], i * 720, 0, 700, 300);
        f.calculated = true;
        f.format = formats[i];
        f.canGrow = canGrow;
    }
    // The page number, known once the pages are counted.
    rpt::Field &page = report.section(rpt::Report::PageHeader)
                           .add("FldPage", "\"Page \" & Page & \" of \" & Pages", 0, 600, 500, 300);
    page.calculated = true;
    page.canGrow = canGrow;
    lists::EngineReport vsr(report);

    Fixture f;
    const QString path = f.exportTo(vsr, option, fileName);
    QVERIFY(f.ctx.messages.verifyAllUsed());
    QCOMPARE(f.ctx.messages.texts().last(), path + QStringLiteral(" was created successfully"));

    QList<QStringList> expected{{"Wide values, each exported whole"}, headings, {"Page 1 of 1"}};
    expected << values;
    // The fields are narrower than their values: each row has values that the page
    // shows wrapped or cut.
    int row = 0;
    for (const rpt::Band &band : report.document()->bands) {
        if (band.kind != rpt::Band::Detail)
            continue;
        QStringList printed;
        for (const rpt::Placed &p : band.items)
            printed << p.text();
        QVERIFY2(printed != values.value(row++), qPrintable(printed.join(u'|')));
    }
    QCOMPARE(row, int(values.size()));

    QCOMPARE(rowsOf(readBack(QStringLiteral("tsv"), path)), expected);
}

QTEST_MAIN(TestExportReport)
#include "tst_export_report.moc"
