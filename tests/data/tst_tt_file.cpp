// tt.txt, installed in the program folder, seeds every user's list columns and the
// field translations. Its readers trust it: they write fields 4 and 5 into SQL as
// they stand, never use the file's last line, take a record's key from column 1 of
// a list, find a list column by its order, and find a field through its caption.
// These tests hold the installed file to all of that.

#include "schema.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

struct Row {
    QString table;
    QString field;
    QString caption;
    int order = 0;
    QString type;
};

// What a window relies on for a (table, field) pair.
enum Need { Present = 0, Shown = 1, First = 2 };

QString key(const QString &table, const QString &field)
{
    return table.toLower() + QLatin1Char('.') + field.toLower();
}

struct Required {
    const char *table;
    const char *field;
    Need need;
    const char *type;
};

// Spelled as the windows pass them; the readers compare without regard to case.
const Required requiredPairs[] = {
    // Column 1 of each list is the record's key: Edit, Delete, Duplicate and the
    // record windows read it there.
    {"Computer", "compTag", First, ""},
    {"Peripheral", "periphTag", First, ""},
    {"SftProductItem", "spiTag", First, ""},
    {"Documentation", "docTag", First, ""},
    {"tbl_user", "userID", First, ""},
    {"Event", "eventNo", First, ""},
    {"KnowledgeBase", "kbID", First, ""},
    {"PO", "poNumber", First, ""},
    {"Vendor", "Vendor", First, ""},
    {"CostCenter", "CostCenter", First, ""},
    {"DetectableSoftware", "dsEXE", First, ""},
    {"tbl_shipTo", "ShipID", First, ""},
    {"tbl_report", "repTitle", First, ""},
    {"tbl_graph", "graphTitle", First, ""},
    {"eventPriority", "eventPriority", First, ""},
    {"eventType", "eventType", First, ""},
    {"ComputerDisk", "cdLetter", First, ""},
    {"poLine", "poLineNo", First, ""},
    // Columns that a window finds by their list order: the ticket and order lists'
    // due-date colours and the flagged-software colour of a computer's software.
    {"Event", "eventDueDate", Shown, ""},
    {"po", "poVendShipDate", Shown, ""},
    {"SftLicense", "sftEXE", Shown, ""},
    // Other captions that lists and their record windows look up.
    {"sftProductItem", "spiProduct", Present, ""},
    {"PO", "poClosed", Present, "Bool"},
    {"Event", "eventComplete", Present, "Bool"},
    {"eventPriority", "eventPriorityRank", Present, ""},
    {"eventPriority", "eventPriorityActive", Present, "Bool"},
    {"eventType", "eventTypeEmail", Present, ""},
    {"eventType", "eventTypeAssign", Present, ""},
    {"eventType", "eventTypeActive", Present, "Bool"},
    // The default rows of the filter dialog; a "Between" row on a date opens the
    // calendar only when the field's type is Date.
    {"computer", "compTag", Present, ""},
    {"computer", "compUserID", Present, ""},
    {"computer", "compName", Present, ""},
    {"computer", "compOS", Present, ""},
    {"computer", "compManufacturer", Present, ""},
    {"computer", "compCpuSpeed", Present, "Long"},
    {"peripheral", "periphTag", Present, ""},
    {"peripheral", "periphManufacturer", Present, ""},
    {"peripheral", "periphCompTag", Present, ""},
    {"peripheral", "periphLocation", Present, ""},
    {"peripheral", "periphModel", Present, ""},
    {"sftLicense", "sftProduct", Present, ""},
    {"sftLicense", "sftExe", Present, ""},
    {"sftProductItem", "spiTag", Present, ""},
    {"sftProductItem", "spiMediaType", Present, ""},
    {"sftProductItem", "spiLocation", Present, ""},
    {"sftProductItem", "spiLicenses", Present, "Long"},
    {"detectableSoftware", "dsEXE", Present, ""},
    {"detectableSoftware", "dsProduct", Present, ""},
    {"detectableSoftware", "dsFlag", Present, "Bool"},
    {"detectableSoftware", "dsProtect", Present, "Bool"},
    {"documentation", "docTag", Present, ""},
    {"documentation", "docPublisher", Present, ""},
    {"documentation", "docDescription", Present, ""},
    {"documentation", "docISBN", Present, ""},
    {"documentation", "docCheckedOutDate", Present, "Date"},
    {"tbl_user", "userFname", Present, ""},
    {"tbl_user", "userLname", Present, ""},
    {"tbl_user", "userDept", Present, ""},
    {"tbl_user", "userActive", Present, "Bool"},
    {"event", "eventUserID", Present, ""},
    {"event", "eventTech", Present, ""},
    {"event", "eventDesc", Present, ""},
    {"event", "eventResolution", Present, ""},
    {"event", "eventPriority", Present, ""},
    {"event", "eventDueDate", Present, "Date"},
    {"po", "poWriter", Present, ""},
    {"po", "poVendor", Present, ""},
    {"po", "poCostCenter", Present, ""},
    {"po", "poDate", Present, "Date"},
    {"po", "poTotal", Present, "Currency"},
    {"vendor", "vendor", Present, ""},
    {"vendor", "vendContact", Present, ""},
    {"vendor", "vendOfficePhone", Present, ""},
    {"vendor", "vendAccountNo", Present, ""},
    {"tbl_shipTo", "shipCompany", Present, ""},
    {"tbl_shipTo", "shipAttention", Present, ""},
    {"poLine", "lineItemDesc", Present, ""},
    {"poLine", "lineItemCostCenter", Present, ""},
    {"computerDisk", "cdDriveType", Present, ""},
    {"computerDisk", "cdFS", Present, ""},
    {"computerDisk", "cdSpace", Present, "Long"},
    {"computerDisk", "cdFree", Present, "Long"},
    {"Disposed", "dispDate", Present, "Date"},
    {"KnowledgeBase", "kbDate", Present, "Date"},
    {"KnowledgeBase", "kbTitle", Present, ""},
    {"KnowledgeBase", "kbDesc", Present, ""},
    {"KnowledgeBase", "kbResolution", Present, ""},
    // The configuration dialog's labels.
    {"cvInit", "CVsftFlagColor", Present, ""},
    {"cvInit", "CVeventWarnColor", Present, ""},
    {"cvInit", "CVeventLateColor", Present, ""},
    {"cvInit", "POCompanyName", Present, ""},
    {"cvInit", "POCompanyAdd1", Present, ""},
    {"cvInit", "POCompanyAdd2", Present, ""},
    {"cvInit", "POCompanyAdd3", Present, ""},
    {"cvInit", "POCompanyPhone", Present, ""},
    {"cvInit", "POCompanyFax", Present, ""},
    {"cvInit", "POTaxExemptNo", Present, ""},
    {"cvInit", "PODefaultTax", Present, ""},
    {"cvInit", "CVpoWarnColor", Present, ""},
    {"cvInit", "CVpoLateColor", Present, ""},
    {"cvInit", "CVAllowDataSheet", Present, ""},
    {"cvInit", "CVAuditAllocate", Present, ""},
    {"cvInit", "CVauditDelete", Present, ""},
    {"cvInit", "CVEventWarnDays", Present, ""},
    {"cvInit", "CVEventLateDays", Present, ""},
    {"cvInit", "CVPoWarnDays", Present, ""},
    {"cvInit", "CVPoLateDays", Present, ""},
    {"cvInit", "CVLineItemDropDownDays", Present, ""},
    {"cvInit", "CVcompanyLogo", Present, ""},
    {"cvInit", "CVpoXMLFile", Present, ""},
    {"cvInit", "CVallowEventEdit", Present, ""},
};

// The lookup tables of the generic lookup window, as its menu passes them.
const char *const lookupTables[] = {
    "department", "docType", "kbType", "location", "mediaType",
    "periphClass", "poTerms", "sftCategory", "msgVendor", "shipVia",
};
const char *const dropDownPrefixes[] = {"comp", "periph", "doc", "user", "spi", "po", "event"};

// Fields whose captions the field-translations window keeps equal. The window
// links the message to vendors through a field poMsgVendor that no table has;
// poVendInst is the column that stores such a message.
const char *const linkedFields[][2] = {
    {"spiMediaType", "mediaType"},
    {"poVendInst", "msgVendor"},
    {"poShipVia", "shipVia"},
    {"userDept", "department"},
    {"poCostCenter", "costCenter"},
};

const QStringList filterTypes = {"Text", "Date", "Long", "Currency", "Bool"};

} // namespace

class TestTtFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fileEndsWithOneEmptyLine();
    void everyLineIsAWellFormedRecord();
    void noPairTwice();
    void captionsNameOneField();
    void listOrdersRunFromOne();
    void requiredRow_data();
    void requiredRow();
    void coversTheSchema();

private:
    QByteArray m_text;
    QStringList m_lines;
    QList<Row> m_rows;
    QHash<QString, Row> m_byKey;
};

void TestTtFile::initTestCase()
{
    const QString home = qEnvironmentVariable("CORVANE_HOME");
    QVERIFY2(!home.isEmpty(), "CORVANE_HOME must name the program folder");
    QFile file(home + QStringLiteral("/tt.txt"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName() + QStringLiteral(": ") + file.errorString()));
    m_text = file.readAll();

    QString body = QString::fromLatin1(m_text);
    if (body.endsWith(QStringLiteral("\r\n\r\n")))
        body.chop(4);
    m_lines = body.split(QStringLiteral("\r\n"));
    for (const QString &line : std::as_const(m_lines)) {
        const QStringList f = line.split(QStringLiteral("::"));
        if (f.size() != 6)
            continue;
        const Row row{f[0], f[1], f[2], f[3].toInt(), f[5]};
        m_rows.append(row);
        m_byKey.insert(key(row.table, row.field), row);
    }
}

void TestTtFile::fileEndsWithOneEmptyLine()
{
    // The readers never use the line that ends the file: the last record must be
    // followed by one empty line. A second empty line would be read as a record,
    // which the caption import of an upgrade refuses.
    QVERIFY2(m_text.endsWith("\r\n\r\n"), "the last record must end in CR LF and be followed by an empty line");
    QVERIFY2(!m_text.endsWith("\r\n\r\n\r\n"), "only one empty line may close the file");
}

void TestTtFile::everyLineIsAWellFormedRecord()
{
    static const QRegularExpression wholeNumber(QStringLiteral("^[0-9]+$"));
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines[i];
        const QByteArray where = "line " + QByteArray::number(i + 1) + ": " + line.toLatin1();
        const auto why = [&where](const char *what) { return where + " (" + what + ")"; };
        const bool plain = std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
        QVERIFY2(plain, why("only printable ASCII, no stray line break").constData());
        const QStringList f = line.split(QStringLiteral("::"));
        QVERIFY2(f.size() == 6, why("six fields").constData());
        QVERIFY2(!f[0].isEmpty() && !f[1].isEmpty(), why("table and field").constData());
        QVERIFY2(!f[2].isEmpty() && f[2].size() <= 25 && f[2] == f[2].trimmed(), why("caption of 1 to 25 characters").constData());
        QVERIFY2(wholeNumber.match(f[3]).hasMatch() && wholeNumber.match(f[4]).hasMatch(), why("order and width are whole numbers").constData());
        const int order = f[3].toInt();
        QVERIFY2(order >= 1 && order <= 999, why("order 1 to 998, or 999 for hidden").constData());
        const int width = f[4].toInt();
        QVERIFY2(width >= 1 && width <= 32767, why("width fits the list's 16-bit width").constData());
        QVERIFY2(filterTypes.contains(f[5]), why("filter type").constData());
    }
}

void TestTtFile::noPairTwice()
{
    QSet<QString> seen;
    for (const Row &row : std::as_const(m_rows)) {
        const QString k = key(row.table, row.field);
        QVERIFY2(!seen.contains(k), qPrintable(row.table + QLatin1Char('.') + row.field + QStringLiteral(" twice")));
        seen.insert(k);
    }
}

void TestTtFile::captionsNameOneField()
{
    // The filter dialog, the header-click sort and the width store go from a
    // caption back to its field within one table; the field-translations window
    // renames a caption by field name across all tables.
    QHash<QString, QString> fieldOfCaption;
    QHash<QString, QString> captionOfField;
    for (const Row &row : std::as_const(m_rows)) {
        const QString where = row.table + QLatin1Char('.') + row.field;
        const QString inTable = row.table.toLower() + QLatin1Char('|') + row.caption.toLower();
        QVERIFY2(!fieldOfCaption.contains(inTable),
                 qPrintable(where + QStringLiteral(" has the caption of ") + fieldOfCaption.value(inTable)));
        fieldOfCaption.insert(inTable, row.field);

        const QString field = row.field.toLower();
        if (captionOfField.contains(field))
            QVERIFY2(captionOfField.value(field) == row.caption, qPrintable(where + QStringLiteral(" is captioned unlike its namesakes")));
        captionOfField.insert(field, row.caption);
    }
    for (const auto &link : linkedFields) {
        const QString a = QString::fromLatin1(link[0]).toLower();
        const QString b = QString::fromLatin1(link[1]).toLower();
        QVERIFY2(captionOfField.contains(a) && captionOfField.value(a) == captionOfField.value(b),
                 qPrintable(QStringLiteral("%1 and %2 share one caption").arg(link[0], link[1])));
    }
}

void TestTtFile::listOrdersRunFromOne()
{
    // Column n of a list is the field of order n, and column 1 is the record's key:
    // the shown orders of a table run 1, 2, 3 ... without a gap or a repeat.
    QHash<QString, QList<int>> shown;
    for (const Row &row : std::as_const(m_rows)) {
        if (row.order != 999)
            shown[row.table.toLower()].append(row.order);
    }
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        QList<int> orders = it.value();
        std::sort(orders.begin(), orders.end());
        QVERIFY2(orders.count(1) == 1, qPrintable(it.key() + QStringLiteral(": exactly one column at order 1")));
        for (qsizetype i = 0; i < orders.size(); ++i)
            QVERIFY2(orders[i] == i + 1, qPrintable(it.key() + QStringLiteral(": orders must run 1 to %1").arg(orders.size())));
    }
}

void TestTtFile::requiredRow_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("need");
    QTest::addColumn<QString>("type");

    QList<Required> all(std::begin(requiredPairs), std::end(requiredPairs));
    QList<QByteArray> names;
    for (const char *table : lookupTables)
        names.append(table);
    for (const char *prefix : dropDownPrefixes) {
        names.append(QByteArray(prefix) + "UserDrop1");
        names.append(QByteArray(prefix) + "UserDrop2");
    }
    QList<QByteArray> actives;
    for (const QByteArray &name : std::as_const(names))
        actives.append(name + "Active");
    // A lookup list shows its value first; the value window captions the flag too.
    for (qsizetype i = 0; i < names.size(); ++i) {
        all.append({names[i].constData(), names[i].constData(), First, ""});
        all.append({names[i].constData(), actives[i].constData(), Present, "Bool"});
    }

    // One row per pair, with the strongest need any window has of it.
    QList<Required> merged;
    QHash<QString, qsizetype> at;
    for (const Required &r : std::as_const(all)) {
        const QString k = key(QString::fromLatin1(r.table), QString::fromLatin1(r.field));
        if (!at.contains(k)) {
            at.insert(k, merged.size());
            merged.append(r);
            continue;
        }
        Required &m = merged[at.value(k)];
        m.need = std::max(m.need, r.need);
        if (!*m.type)
            m.type = r.type;
    }
    for (const Required &r : std::as_const(merged)) {
        QTest::addRow("%s.%s", r.table, r.field) << QString::fromLatin1(r.table) << QString::fromLatin1(r.field)
                                                 << int(r.need) << QString::fromLatin1(r.type);
    }
}

void TestTtFile::requiredRow()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(int, need);
    QFETCH(QString, type);

    const auto it = m_byKey.constFind(key(table, field));
    QVERIFY2(it != m_byKey.cend(), "no row for this table and field");
    if (need == Shown)
        QVERIFY2(it->order < 999, "the window reads this column, so it must be shown");
    if (need == First)
        QCOMPARE(it->order, 1);
    if (!type.isEmpty())
        QCOMPARE(it->type, type);
}

// The file and the back-end schema agree: every row names a column of a table, every
// column of a table that users see has a row (lists, filters, the datasheet, exports
// and reports offer any of them), and its filter type is the one its column type
// reads and validates as. Only the program's own tables have no captions.
void TestTtFile::coversTheSchema()
{
    const QSet<QString> uncaptioned = {QStringLiteral("eventno"), QStringLiteral("tbl_mapimessage"),
                                       QStringLiteral("tbl_translation"), QStringLiteral("tbl_listcolumns")};
    QSet<QString> columns;
    for (const schema::Table &table : schema::backEndTables()) {
        for (const schema::Column &column : table.columns) {
            const QString k = key(table.name, column.name);
            columns.insert(k);
            const auto it = m_byKey.constFind(k);
            if (uncaptioned.contains(table.name.toLower())) {
                QVERIFY2(it == m_byKey.cend(), qPrintable(k + QStringLiteral(" is captioned")));
                continue;
            }
            QVERIFY2(it != m_byKey.cend(), qPrintable(k + QStringLiteral(" has no row")));
            QString type;
            switch (column.type) {
            case db::ColumnType::Text:
            case db::ColumnType::LongText:
            case db::ColumnType::Picture: type = QStringLiteral("Text"); break;
            case db::ColumnType::Integer:
            case db::ColumnType::Real:
            case db::ColumnType::Counter: type = QStringLiteral("Long"); break;
            case db::ColumnType::Money: type = QStringLiteral("Currency"); break;
            case db::ColumnType::Date: type = QStringLiteral("Date"); break;
            case db::ColumnType::Flag: type = QStringLiteral("Bool"); break;
            }
            QVERIFY2(it->type == type, qPrintable(QStringLiteral("%1 is %2, not %3").arg(k, it->type, type)));
        }
    }
    for (const Row &row : std::as_const(m_rows))
        QVERIFY2(columns.contains(key(row.table, row.field)),
                 qPrintable(row.table + QLatin1Char('.') + row.field + QStringLiteral(" is no column of the back-end")));
}

QTEST_GUILESS_MAIN(TestTtFile)
#include "tst_tt_file.moc"
