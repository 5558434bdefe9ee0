#include "file_size_limit.h"
#include "frm_export.h"
#include "list_fixture.h"
#include "read_export.h"
#include "recordset.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using ctl::MsgAnswer;

namespace {

const QStringList ListCaptions{"Computer Tag", "Computer Name", "Assigned User", "Model", "Manufacturer", "Location",
                               "Operating System"};

// Two computers whose texts hold what breaks a careless export: commas, quotes, line
// breaks of both kinds, markup, entities, apostrophes, tabs and non-ASCII text. Their
// columns in the order of the guest's list; an empty text stands for Null.
const QList<QStringList> Tricky{
    {"X-1", "Comma, \"Q\"", "", "Line 1\r\nLine 2\nLine 3", "<script>alert(1)</script>", "Zürich & Ünïcø",
     "日本語, \"ok\", O'Neil's"},
    {"X-2", "\"\"", "end,", " leading space", "a&amp;b", "x\ty", "=1+1"},
};
const QString TrickyNotes = QStringLiteral("Notes: <b>bold</b>\n\"quoted\",\r\n end");

// Values of other types, as the regional settings (here English, United States) write
// them: a flag as True or False, numbers without grouping, a date as the short date
// and the time only where there is one.
const QList<QHash<QString, QString>> TrickyTyped{
    {{"compLease", "True"}, {"compRAM", "51200"}, {"compValue", "1234.5"}, {"compMfgDate", "4/5/2003"},
     {"compUpdated", "4/5/2003 1:45:00 PM"}},
    {{"compLease", "False"}, {"compRAM", ""}, {"compValue", ""}, {"compMfgDate", ""}, {"compUpdated", ""}},
};

const QStringList ListFields{"compTag", "compName", "compUserID", "compModel", "compManufacturer", "compLocation",
                             "compOS"};

QString literal(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("NULL") : db::Dialect::textLiteral(text);
}

void addTrickyComputers(StartUp &s)
{
    for (const QStringList &row : Tricky) {
        QStringList values;
        for (const QString &v : row)
            values << literal(v);
        const QString notes = row.first() == QLatin1String("X-1") ? literal(TrickyNotes) : QStringLiteral("NULL");
        s.backEnd(QStringLiteral("INSERT INTO Computer (%1, compNotes) VALUES (%2, %3)")
                      .arg(ListFields.join(QLatin1String(", ")), values.join(QLatin1String(", ")), notes));
    }
    s.backEnd(QStringLiteral("UPDATE Computer SET compLease = -1, compRAM = 51200, compValue = 1234.5, compMfgDate = "
                             "'2003-04-05 00:00:00', compUpdated = '2003-04-05 13:45:00' WHERE compTag = 'X-1'"));
    s.backEnd(QStringLiteral("UPDATE Computer SET compLease = 0 WHERE compTag = 'X-2'"));
}

// A line break of any kind reads as one in the page.
QStringList shownInPage(QStringList cells)
{
    for (QString &c : cells)
        c.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return cells;
}

QStringList columnsOf(db::Connection &c, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, c);
    QStringList names;
    for (int i = 0; i < rs.fieldCount(); ++i)
        names << rs.field(i).name();
    return names;
}

QString captionOf(db::Connection &c, const QString &field)
{
    const QStringList found = firstColumn(c, QStringLiteral("SELECT ttTranslation FROM tbl_translation WHERE ttTable = "
                                                            "'Computer' AND ttField = %1")
                                                 .arg(db::Dialect::textLiteral(field)));
    return found.value(0);
}

// Where a field stands among the query's fields; the engines may report a name in
// other letter case.
qsizetype fieldIndex(const QStringList &fields, const QString &name)
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Export {
    QString path;
    QStringList openedFiles;
};

}

class TestExport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void exportReadsBackAsStored_data();
    void exportReadsBackAsStored();
    void noticesCancelAndErrors_data() { testdb::addEngineRows(); }
    void noticesCancelAndErrors();
    void fullDiskIsAnErrorAndKeepsTheFile_data();
    void fullDiskIsAnErrorAndKeepsTheFile();
    void fileThatCannotBeOpenedIsNamed_data() { testdb::addEngineRows(); }
    void fileThatCannotBeOpenedIsNamed();
};

void TestExport::exportReadsBackAsStored_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("filterValue");
    QTest::addColumn<bool>("appliedFilters");
    QTest::addColumn<bool>("allFields");
    QTest::addColumn<QStringList>("keys"); // empty: every computer
    for (const QString &engine : testdb::engines()) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(engine + QLatin1Char('/') + QLatin1String(name)));
        };
        row("filtered, list fields") << engine << "X-" << true << false << QStringList{"X-1", "X-2"};
        row("filter not applied, list fields") << engine << "X-" << false << false << QStringList();
        row("filtered, all fields") << engine << "X-" << true << true << QStringList{"X-1", "X-2"};
        row("no filter, all fields") << engine << "" << true << true << QStringList();
        row("nothing found") << engine << "ZZZ" << true << false << QStringList{};
    }
}

// The list's rows, exported as comma-separated text, HTML and the HTML under an .xls
// name, read back by other programs' readers: every value as stored (Null as an empty
// cell), every caption, the list's order, and no markup from the data in the page.
void TestExport::exportReadsBackAsStored()
{
    CV_START_UP(s);
    QFETCH(QString, filterValue);
    QFETCH(bool, appliedFilters);
    QFETCH(bool, allFields);
    QFETCH(QStringList, keys);
    logInAsGuest(s);
    addTrickyComputers(s);
    db::Connection &c = s.backEndConnection();
    const bool nothing = filterValue == QLatin1String("ZZZ");
    if (keys.isEmpty() && !nothing)
        keys = firstColumn(c, QStringLiteral("SELECT compTag FROM Computer ORDER BY compTag"));

    TestListWindow w(*s.session);
    if (!filterValue.isEmpty())
        w.options = QStringList{QStringLiteral("compTag::Text::*::") + filterValue};
    w.ShowMe();

    const QStringList fields = allFields ? columnsOf(c, QStringLiteral("SELECT * FROM Computer")) : ListFields;
    QStringList captions;
    for (const QString &f : fields)
        captions << captionOf(c, f);
    if (!allFields)
        QCOMPARE(captions, ListCaptions);

    const struct {
        QRadioButton *frm_export::*option;
        const char *kind;
        const char *name;
        const char *filter;
    } formats[] = {
        {&frm_export::opt_TXT, "csv", "ComputerList.txt", "Delimited Text File (*.txt)|*.txt"},
        {&frm_export::opt_HTML, "html", "ComputerList.html", "HTML File (*.html)|*.html"},
        {&frm_export::opt_XLS, "html", "ComputerList.xls", "Microsoft Excel File (*.xls)|*.xls"},
    };
    for (const auto &format : formats) {
        const QString path = QDir(s.folder()).filePath(QLatin1String(format.name));
        QStringList opened;
        s.ctx.messages.answerFile(path);
        s.ctx.modals.expect([&](QDialog &d) {
            auto &e = static_cast<frm_export &>(d);
            e.setFileOpener([&opened](const QString &p) {
                opened << p;
                return true;
            });
            (appliedFilters ? e.opt_appliedFilters : e.opt_noFilters)->setChecked(true);
            (allFields ? e.opt_allFields : e.opt_listFields)->setChecked(true);
            (e.*format.option)->setChecked(true);
            e.cmd_export->click();
            return e.result();
        });
        w.cmd_exportList->click();
        QVERIFY(s.ctx.modals.verifyAllUsed());
        QVERIFY(s.ctx.messages.verifyAllUsed());
        const ctl::Prompt &save = s.ctx.messages.prompts().last();
        QCOMPARE(save.title, QStringLiteral("Save Export File As"));
        QCOMPARE(save.filter, QLatin1String(format.filter));
        QCOMPARE(save.defaultText, QLatin1String(format.name));
        QVERIFY(save.promptOverwrite);
        // Opened with the desktop's program, through the injected opener.
        QCOMPARE(opened, QStringList{path});

        const bool csv = QLatin1String(format.kind) == QLatin1String("csv");
        const QJsonObject read = readBack(QLatin1String(format.kind), path);
        QList<QStringList> rows = rowsOf(read);
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.takeFirst(), captions);
        QStringList exportedKeys;
        for (const QStringList &r : rows) {
            QCOMPARE(r.size(), fields.size());
            exportedKeys << r.first();
        }
        QCOMPARE(exportedKeys, keys);
        for (const QStringList &r : rows) {
            const qsizetype tricky = r.first() == QLatin1String("X-1") ? 0 : r.first() == QLatin1String("X-2") ? 1 : -1;
            if (tricky < 0)
                continue;
            QStringList expected = Tricky.at(tricky);
            QStringList got;
            for (const QString &f : ListFields)
                got << r.value(fieldIndex(fields, f));
            QCOMPARE(got, csv ? expected : shownInPage(expected));
            if (allFields) {
                const QString notes = tricky == 0 ? TrickyNotes : QString();
                QCOMPARE(r.value(fieldIndex(fields, QStringLiteral("compNotes"))),
                         csv ? notes : shownInPage({notes}).first());
                const QHash<QString, QString> &typed = TrickyTyped.at(tricky);
                for (auto it = typed.constBegin(); it != typed.constEnd(); ++it)
                    QCOMPARE(r.value(fieldIndex(fields, it.key())), it.value());
            }
        }

        const QByteArray bytes = contentOf(path);
        QVERIFY(bytes.endsWith("\r\n"));
        if (csv) {
            // Every value and caption in quotes, even where nothing needs them.
            QVERIFY(bytes.startsWith("\"Computer Tag\",\""));
        } else {
            QCOMPARE(read.value(QStringLiteral("title")).toString(), QStringLiteral("Computer List Export"));
            QVERIFY(bytes.endsWith("</TABLE></CENTER></HTML>\r\n"));
            // The data's markup is text: the only elements are the page's own.
            const QStringList pageTags{"html", "head", "meta", "center", "h1", "br", "table", "tr", "td", "b"};
            for (const QJsonValue &tag : read.value(QStringLiteral("tags")).toArray())
                QVERIFY2(pageTags.contains(tag.toString()), qPrintable(tag.toString()));
            QVERIFY(!bytes.contains("<script>"));
        }
    }
}

// Cancelling the save dialog writes nothing and says nothing; an error shows its
// number and description and leaves the window open and any earlier file as it was;
// without "Open file after export is complete" the path is shown in place of opening.
void TestExport::noticesCancelAndErrors()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    const QString path = QDir(s.folder()).filePath(QStringLiteral("ComputerList.txt"));
    QStringList opened;
    const qsizetype promptsBefore = s.ctx.messages.prompts().size();

    s.ctx.messages.answerFile(std::nullopt);
    s.ctx.messages.answerFile(QDir(s.folder()).filePath(QStringLiteral("no such folder/ComputerList.txt")));
    s.ctx.messages.expect(MsgAnswer::Ok);
    s.ctx.messages.answerFile(path);
    s.ctx.messages.expect(MsgAnswer::Ok);
    s.ctx.messages.answerFile(path);
    s.ctx.messages.expect(MsgAnswer::Ok);
    s.ctx.modals.expect([&](QDialog &d) {
        auto &e = static_cast<frm_export &>(d);
        e.setFileOpener([&opened](const QString &p) {
            opened << p;
            return true;
        });
        // The choices a fresh window starts with.
        [&] {
            QVERIFY(e.opt_appliedFilters->isChecked());
            QVERIFY(e.opt_listFields->isChecked());
            QVERIFY(e.opt_HTML->isChecked());
            QVERIFY(e.chk_openFile->isChecked());
            QCOMPARE(e.windowTitle(), QStringLiteral("Export List"));
        }();
        e.opt_TXT->setChecked(true);
        e.cmd_export->click();
        [&] {
            QCOMPARE(s.ctx.messages.prompts().size(), promptsBefore + 1);
            QVERIFY(!QFile::exists(path));
            QCOMPARE(e.sTable, QStringLiteral("Computer"));
        }();

        e.cmd_export->click();
        [&] {
            QVERIFY(s.ctx.messages.texts().last().startsWith(QLatin1String("75\n\n")));
            QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::None);
            QCOMPARE(e.sTable, QStringLiteral("Computer"));
        }();

        // A field without a caption row for the table stops the export; the file
        // written by an earlier export stays as it was.
        QFile earlier(path);
        if (earlier.open(QIODevice::WriteOnly))
            earlier.write("earlier\r\n");
        earlier.close();
        s.backEnd(QStringLiteral("DELETE FROM tbl_translation WHERE ttTable = 'Computer' AND ttField = 'compNotes'"));
        s.session->translationRs.requery();
        e.opt_allFields->setChecked(true);
        e.cmd_export->click();
        [&] {
            QCOMPARE(s.ctx.messages.texts().last(),
                     QStringLiteral("3021\n\nEither BOF or EOF is True, or the current record has been deleted. Requested "
                                    "operation requires a current record."));
            QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::None);
            QCOMPARE(contentOf(path), QByteArray("earlier\r\n"));
            QCOMPARE(e.sTable, QStringLiteral("Computer"));
            QVERIFY(opened.isEmpty());
        }();

        e.opt_listFields->setChecked(true);
        e.chk_openFile->setChecked(false);
        e.cmd_export->click();
        [&] {
            QCOMPARE(s.ctx.messages.texts().last(), path + QStringLiteral(" was created successfully"));
            QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Information);
            QVERIFY(contentOf(path).startsWith("\"Computer Tag\""));
            QVERIFY(opened.isEmpty());
            // Done: the window unloaded and let go of the list's query.
            QCOMPARE(e.result(), int(QDialog::Accepted));
            QCOMPARE(e.sTable, QString());
            QCOMPARE(e.sSelect, QString());
        }();
        return e.result();
    });
    w.cmd_exportList->click();
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QVERIFY(s.ctx.messages.verifyAllUsed());

    // Help shows the export's topic; Cancel unloads without writing.
    s.ctx.modals.expect([&](QDialog &d) {
        auto &e = static_cast<frm_export &>(d);
        e.cmd_help->click();
        e.cmd_cancel->click();
        return e.result();
    });
    w.cmd_exportList->click();
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QCOMPARE(s.ctx.help.topics, QList<int>{1002});
}

void TestExport::fullDiskIsAnErrorAndKeepsTheFile_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("format");
    for (const QString &engine : testdb::engines())
        for (const char *format : {"opt_HTML", "opt_XLS", "opt_TXT"})
            QTest::newRow(qPrintable(engine + QLatin1Char('/') + QLatin1String(format))) << engine << QString::fromLatin1(format);
}

// A disk that holds only the start of the file: the export shows the file error with
// the system's reason and stays open, and the file that stood at the path keeps its
// content.
void TestExport::fullDiskIsAnErrorAndKeepsTheFile()
{
    CV_START_UP(s);
    QFETCH(QString, format);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    const QString path = QDir(s.folder()).filePath(QStringLiteral("ComputerList.export"));
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\r\n");
    }
    QStringList opened;
    s.ctx.messages.answerFile(path);
    s.ctx.messages.expect(MsgAnswer::Ok);
    s.ctx.modals.expect([&](QDialog &d) {
        auto &e = static_cast<frm_export &>(d);
        e.setFileOpener([&opened](const QString &p) {
            opened << p;
            return true;
        });
        e.findChild<QRadioButton *>(format)->setChecked(true);
        {
            FileSizeLimit fullDisk(256);
            e.cmd_export->click();
        }
        [&] {
            QCOMPARE(s.ctx.messages.texts().last(), QStringLiteral("75\n\nPath/File access error: File too large"));
            QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::None);
            QCOMPARE(contentOf(path), QByteArray("earlier\r\n"));
            QCOMPARE(QDir(s.folder()).entryList({QStringLiteral("ComputerList*")}, QDir::Files),
                     QStringList{QStringLiteral("ComputerList.export")});
            QVERIFY(opened.isEmpty());
            QCOMPARE(e.sTable, QStringLiteral("Computer"));
        }();
        e.cmd_cancel->click();
        return e.result();
    });
    w.cmd_exportList->click();
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QVERIFY(s.ctx.messages.verifyAllUsed());
}

// With "Open file after export is complete" ticked and nothing to open the file with,
// the export says that the file was written, where, and that it could not be opened;
// the window then closes as after any export.
void TestExport::fileThatCannotBeOpenedIsNamed()
{
    CV_START_UP(s);
    logInAsGuest(s);
    TestListWindow w(*s.session);
    w.ShowMe();
    const QString path = QDir(s.folder()).filePath(QStringLiteral("ComputerList.html"));
    QStringList opened;
    s.ctx.messages.answerFile(path);
    s.ctx.messages.expect(MsgAnswer::Ok);
    s.ctx.modals.expect([&](QDialog &d) {
        auto &e = static_cast<frm_export &>(d);
        e.setFileOpener([&opened](const QString &p) {
            opened << p;
            return false;
        });
        e.cmd_export->click();
        return e.result();
    });
    w.cmd_exportList->click();
    QVERIFY(s.ctx.modals.verifyAllUsed());
    QVERIFY(s.ctx.messages.verifyAllUsed());
    QCOMPARE(opened, QStringList{path});
    QCOMPARE(s.ctx.messages.texts().last(),
             path + QStringLiteral(" was created successfully, but it could not be opened: no program is set up to "
                                   "open it."));
    QCOMPARE(s.ctx.messages.prompts().last().icon, ctl::MsgIcon::Exclamation);
    QVERIFY(contentOf(path).startsWith("<HTML>"));
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
