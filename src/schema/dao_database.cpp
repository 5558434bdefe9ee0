/*
 * Takes statements in the old table language, matches each whole against a set of patterns and
 * carries it out on the SQLite connection that was handed in. Simple cases become rewritten SQL,
 * changes to existing columns and keys go through the lazily made SchemaEditor, and a statement
 * that fits no pattern is run unchanged. Table descriptions go both ways: columnOfType() builds
 * them from type words, and tableDef() reads them back from the SQLite catalogue, which is what
 * SELECT INTO copies from. DaoTransaction wraps such work in one transaction on the same
 * connection, so open() has to come first.
 */
#include "dao_database.h"

#include "connection.h"
#include "dialect.h"
#include "error.h"
#include "file_attributes.h"
#include "recordset.h"
#include "schema.h"

#include <QMap>
#include <QRegularExpression>

namespace schema {

namespace {

// A name as the old table language writes it, bare or in brackets.
const QString Id = QStringLiteral("\\[?([A-Za-z_][A-Za-z0-9_]*)\\]?");
// A type word with its optional width: "TEXT(15)", "TEXT (50)", "LONGTEXT".
const QString TypeWords = QStringLiteral("([A-Za-z]+(?:\\s*\\(\\s*\\d+\\s*\\))?)");
// The whole clause is optional, but its capture group still counts. A column without a named key
// therefore gives an empty capture, which execute() tests to tell the two cases apart.
const QString NamedKey = QStringLiteral("(?:\\s+CONSTRAINT\\s+") + Id + QStringLiteral("\\s+PRIMARY\\s+KEY)?");

// Anchors the text at both ends, so a statement matches as a whole or not at all; one with an
// extra clause falls through to the next pattern. Line breaks inside a statement are accepted, as
// is one closing semicolon.
QRegularExpression pattern(const QString &text)
{
    return QRegularExpression(QStringLiteral("^\\s*") + text + QStringLiteral("\\s*;?\\s*$"),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

QString q(const QString &text)
{
    return db::Dialect::textLiteral(text);
}

[[noreturn]] void unknownStatement(const QString &sql)
{
    throw db::Error(db::err::CommandText, QStringLiteral("Syntax error in the statement '%1'.").arg(sql));
}

// The names of a column list "(a, [b])".
QStringList names(const QString &list)
{
    // Brackets come off only when both are there, and empty entries are skipped, so "([a], b,)"
    // without its outer parentheses gives a and b.
    QStringList out;
    for (QString n : list.split(QLatin1Char(','))) {
        n = n.trimmed();
        if (n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']')))
            n = n.mid(1, n.size() - 2);
        if (!n.isEmpty())
            out << n;
    }
    return out;
}

// The items of a CREATE TABLE body, split at the commas outside parentheses.
QStringList items(const QString &body)
{
    QStringList out;
    // The depth keeps the commas of a key list from splitting it: "a LONG, b TEXT(15), CONSTRAINT
    // k PRIMARY KEY (a, b)" gives three items, not four.
    int depth = 0;
    QString current;
    for (const QChar ch : body) {
        if (ch == QLatin1Char('('))
            ++depth;
        else if (ch == QLatin1Char(')'))
            --depth;
        if (ch == QLatin1Char(',') && depth == 0) {
            out << current.trimmed();
            current.clear();
        } else {
            current += ch;
        }
    }
    // A blank remainder after a last comma is dropped. A blank item between two commas is kept,
    // and execute() then rejects it as a syntax error.
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

}

Column columnOfType(const QString &name, const QString &typeWords)
{
    // The width is optional: "TEXT (50)" captures TEXT and 50, while "LONGTEXT" leaves the second
    // capture empty, which toInt() below turns into 0.
    static const QRegularExpression words(QStringLiteral("^\\s*([A-Za-z]+)\\s*(?:\\(\\s*(\\d+)\\s*\\))?\\s*$"));
    const auto m = words.match(typeWords);
    if (!m.hasMatch())
        throw db::Error(db::err::CommandText, QStringLiteral("Syntax error in field definition '%1 %2'.").arg(name, typeWords));
    const QString word = m.captured(1).toUpper();
    const int width = m.captured(2).toInt();
    auto is = [&](std::initializer_list<const char *> list) {
        for (const char *w : list)
            if (word == QLatin1String(w))
                return true;
        return false;
    };
    // Only these words use the width. "TEXT(15)" gives 15; "TEXT" and "TEXT(0)" both give 255. For
    // the other types a width is accepted and ignored.
    if (is({"TEXT", "VARCHAR", "CHAR", "NVARCHAR", "STRING"}))
        return {name, db::ColumnType::Text, width > 0 ? width : 255};
    if (is({"LONGTEXT", "MEMO", "NOTE", "LONGCHAR"}))
        return {name, db::ColumnType::LongText};
    if (is({"YESNO", "BIT", "LOGICAL", "BOOLEAN"}))
        return {name, db::ColumnType::Flag};
    if (is({"INTEGER", "LONG", "INT", "SHORT", "SMALLINT", "BYTE"}))
        return {name, db::ColumnType::Integer};
    if (is({"NUMBER", "FLOAT", "DOUBLE", "REAL", "SINGLE"}))
        return {name, db::ColumnType::Real};
    if (is({"CURRENCY", "MONEY"}))
        return {name, db::ColumnType::Money};
    if (is({"DATETIME", "DATE", "TIME"}))
        return {name, db::ColumnType::Date};
    // A counter starts out as required. execute() turns it into a plain Integer wherever it does
    // not end up as the sole key column.
    if (is({"COUNTER", "AUTOINCREMENT"}))
        return {name, db::ColumnType::Counter, 0, true};
    if (is({"LONGBINARY", "IMAGE", "OLEOBJECT"}))
        return {name, db::ColumnType::Picture};
    throw db::Error(db::err::CommandText, QStringLiteral("Syntax error in field definition '%1 %2'.").arg(name, typeWords));
}

DaoDatabase::DaoDatabase(db::Connection &connection) : m_connection(connection) {}

DaoDatabase::~DaoDatabase() = default;

void DaoDatabase::open(const QString &path, bool exclusive)
{
    // The editor belongs to the connection as it was opened before, so it goes before the
    // connection is closed, and editor() makes a new one for the file opened below.
    m_editor.reset();
    m_connection.close();
    // The mode has to be set before the connection opens, since it decides how the file is opened.
    m_connection.setMode(exclusive ? db::adModeShareExclusive : db::adModeUnknown);
    m_connection.setNameSpellings(nameSpellings());
    m_connection.open(QStringLiteral("provider=SQLite;Data Source=") + path);
    m_path = path;
    // Done here rather than at the first table change, because a DaoTransaction begins its
    // transaction as soon as it is made, and by then it would be too late.
    editor().prepare();
}

void DaoDatabase::close()
{
    m_editor.reset();
    m_connection.close();
}

bool DaoDatabase::isOpen() const
{
    return m_connection.isOpen();
}

SchemaEditor &DaoDatabase::editor()
{
    // Made at first use and kept until open() or close() drops it, so a reference from here must
    // not be held across either call.
    if (!m_editor)
        m_editor = SchemaEditor::forConnection(m_connection);
    return *m_editor;
}

void DaoDatabase::execute(const QString &sql)
{
    // The patterns are built once, at the first call. Each Id adds one capture group, so the
    // numbers used below follow the order of the names: in addColumn 1 is the table, 2 the column,
    // 3 the type and 4 the key name, empty when no key is given. Adding a group to a pattern
    // shifts the numbers after it.
    static const QRegularExpression createTable = pattern(QStringLiteral("CREATE\\s+TABLE\\s+") + Id + QStringLiteral("\\s*\\((.*)\\)"));
    static const QRegularExpression addColumn = pattern(QStringLiteral("ALTER\\s+TABLE\\s+") + Id + QStringLiteral("\\s+ADD\\s+(?:COLUMN\\s+)?")
                                                        + Id + QStringLiteral("\\s+") + TypeWords + NamedKey);
    static const QRegularExpression dropConstraint = pattern(QStringLiteral("ALTER\\s+TABLE\\s+") + Id
                                                             + QStringLiteral("\\s+DROP\\s+CONSTRAINT\\s+") + Id);
    static const QRegularExpression dropColumn = pattern(QStringLiteral("ALTER\\s+TABLE\\s+") + Id + QStringLiteral("\\s+DROP\\s+(?:COLUMN\\s+)?") + Id);
    // Groups: 1 is UNIQUE, 2 the index, 3 the table, 4 the column list and 5 WITH PRIMARY. Groups
    // 1 and 5 are empty when their words are absent.
    static const QRegularExpression createIndex = pattern(QStringLiteral("CREATE\\s+(UNIQUE\\s+)?INDEX\\s+") + Id + QStringLiteral("\\s+ON\\s+") + Id
                                                          + QStringLiteral("\\s*\\(([^)]*)\\)(\\s+WITH\\s+PRIMARY)?"));
    static const QRegularExpression dropIndex = pattern(QStringLiteral("DROP\\s+INDEX\\s+") + Id + QStringLiteral("\\s+ON\\s+") + Id);
    static const QRegularExpression dropTable = pattern(QStringLiteral("DROP\\s+TABLE\\s+") + Id);
    static const QRegularExpression selectInto = pattern(QStringLiteral("SELECT\\s+") + Id + QStringLiteral("\\.\\*\\s+INTO\\s+") + Id
                                                         + QStringLiteral("\\s+FROM\\s+") + Id);

    QRegularExpressionMatch m;
    // The body runs to the last closing parenthesis, so widths and key lists inside it stay whole.
    // items() then splits it.
    if ((m = createTable.match(sql)).hasMatch()) {
        static const QRegularExpression keyItem = pattern(QStringLiteral("CONSTRAINT\\s+") + Id + QStringLiteral("\\s+PRIMARY\\s+KEY\\s*\\(([^)]*)\\)"));
        static const QRegularExpression columnItem = pattern(Id + QStringLiteral("\\s+") + TypeWords + NamedKey);
        Table t{m.captured(1), {}, QString(), true, {}, {}};
        // A key may be its own item, "CONSTRAINT k PRIMARY KEY (a, b)", or follow its column, "a
        // LONG CONSTRAINT k PRIMARY KEY". An item that fits neither form, such as "a TEXT NOT
        // NULL", ends the call before any statement has run, so no partial table results.
        for (const QString &item : items(m.captured(2))) {
            QRegularExpressionMatch i;
            if ((i = keyItem.match(item)).hasMatch()) {
                t.keyName = i.captured(1);
                t.key = names(i.captured(2));
            } else if ((i = columnItem.match(item)).hasMatch()) {
                t.columns.push_back(columnOfType(i.captured(1), i.captured(2)));
                if (!i.captured(3).isEmpty()) {
                    t.keyName = i.captured(3);
                    t.key = QStringList{i.captured(1)};
                }
            } else {
                unknownStatement(sql);
            }
        }
        // A key column takes no Nulls; a counter that is not the key is a plain number.
        for (Column &c : t.columns) {
            // Runs after all items are read, because the key may be named after the columns it
            // covers. Names are compared without regard to case, as the key list may spell a
            // column differently.
            const bool inKey = t.key.contains(c.name, Qt::CaseInsensitive);
            if (inKey)
                c.required = true;
            // "id COUNTER" with the key (id) stays a counter; with the key (id, line) it becomes
            // an Integer that is still required.
            if (c.type == db::ColumnType::Counter && !(inKey && t.key.size() == 1))
                c = {c.name, db::ColumnType::Integer, 0, c.required};
        }
        if (t.keyName.isEmpty() && !t.key.isEmpty())
            t.keyName = QStringLiteral("PrimaryKey");
        // execute() begins no transaction of its own here. A caller that wants the table and all
        // its parts or nothing holds a DaoTransaction around the call.
        for (const QString &statement : createStatements(t, m_connection.dialect()))
            m_connection.execute(statement);
        return;
    }
    if ((m = addColumn.match(sql)).hasMatch()) {
        const QString table = m.captured(1);
        Column c = columnOfType(m.captured(2), m.captured(3));
        const QString keyName = m.captured(4);
        // A counter that is also the key has to arrive together with its key, so the editor does
        // both in one call.
        if (c.type == db::ColumnType::Counter && !keyName.isEmpty()) {
            editor().addCounterKey(table, c.name, keyName);
            return;
        }
        if (c.type == db::ColumnType::Counter)
            c = {c.name, db::ColumnType::Integer};
        // Rows already in the table have no value for the new column, so it must accept Null until
        // a later UPDATE fills it, as retypeStatements() does.
        c.required = false;
        editor().addColumn(table, c);
        // The column is added first because the key refers to it by name.
        if (!keyName.isEmpty())
            editor().addPrimaryKey(table, keyName, {c.name});
        return;
    }
    if ((m = dropConstraint.match(sql)).hasMatch()) {
        editor().dropPrimaryKey(m.captured(1), m.captured(2));
        return;
    }
    if ((m = dropColumn.match(sql)).hasMatch()) {
        editor().dropColumn(m.captured(1), m.captured(2));
        return;
    }
    if ((m = createIndex.match(sql)).hasMatch()) {
        const QString name = m.captured(2);
        const QString table = m.captured(3);
        const QStringList columns = names(m.captured(4));
        // With WITH PRIMARY the index becomes the table's primary key and its name the key's name;
        // no separate index is made.
        if (!m.captured(5).isEmpty()) {
            editor().addPrimaryKey(table, name, columns);
            return;
        }
        // Written anew from the captures, which carry no brackets: "CREATE UNIQUE INDEX [ix] ON
        // [T] ([a], b)" runs as "CREATE UNIQUE INDEX ix ON T (a, b)".
        m_connection.execute(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                                 .arg(m.captured(1).isEmpty() ? QString() : QStringLiteral("UNIQUE "), name, table,
                                      columns.join(QLatin1String(", "))));
        return;
    }
    if ((m = dropIndex.match(sql)).hasMatch()) {
        // The old format names the primary key like any other index.
        try {
            // The editor takes the table first, whereas the statement names the index first, hence
            // captures 2 and 1.
            editor().dropIndex(m.captured(2), m.captured(1));
        } catch (const db::Error &e) {
            // Only a missing index leads on to the primary key. Any other error has to reach the
            // caller, or a failed drop would be mistaken for a key's name.
            if (e.number() != db::err::NoSuchIndex)
                throw;
            editor().dropPrimaryKey(m.captured(2), m.captured(1));
        }
        return;
    }
    if ((m = dropTable.match(sql)).hasMatch()) {
        editor().dropTable(m.captured(1));
        return;
    }
    if ((m = selectInto.match(sql)).hasMatch()) {
        // A new table of the source's columns and rows, without its key.
        const QString target = m.captured(2);
        // Throws NoSuchObject for an unknown source before the target is made.
        Table source = tableDef(m.captured(3));
        Table copy{target, {}, QString(), true, source.columns, {}};
        QStringList columns;
        for (Column &c : copy.columns) {
            // The copy has no key, and a counter exists only as a key. Its numbers are copied as
            // ordinary integers.
            if (c.type == db::ColumnType::Counter)
                c.type = db::ColumnType::Integer;
            c.required = false;
            columns << c.name;
        }
        for (const QString &statement : createStatements(copy, m_connection.dialect()))
            m_connection.execute(statement);
        // Both sides name the columns in the same order, so each value lands in its own column.
        // The second placeholder is filled in twice from the one list.
        m_connection.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                                 .arg(target, columns.join(QLatin1String(", ")), source.name));
        return;
    }
    // Queries and data changes arrive here, and so does table language that no pattern fits;
    // SQLite then judges it.
    m_connection.execute(sql);
}

std::vector<ForeignKeyInfo> DaoDatabase::relations()
{
    return editor().foreignKeys();
}

void DaoDatabase::deleteRelation(const QString &name)
{
    // The list lives until the loop ends, so the reference passed on stays valid while the
    // relation is dropped. Only the first match is deleted.
    for (const ForeignKeyInfo &r : relations()) {
        if (r.name.compare(name, Qt::CaseInsensitive) == 0) {
            deleteRelation(r);
            return;
        }
    }
    throw db::Error(db::err::ItemNotFound, QStringLiteral("Item not found in this collection."));
}

void DaoDatabase::deleteRelation(const ForeignKeyInfo &relation)
{
    editor().dropForeignKey(relation);
}

bool DaoDatabase::tableExists(const QString &table)
{
    return !db::textRows(m_connection, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = %1 COLLATE NOCASE")
                                   .arg(q(table)))
                .empty();
}

Table DaoDatabase::tableDef(const QString &table)
{
    // The name is matched without regard to case but read back as the file spells it, and that
    // spelling is used from here on.
    const auto master = db::textRows(m_connection, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                                          "AND name = %1 COLLATE NOCASE").arg(q(table)));
    if (master.empty())
        throw db::Error(db::err::NoSuchObject, QStringLiteral("no such table: %1").arg(table));
    Table t{master.front().value(0), {}, QString(), true, {}, {}};
    const QString sql = master.front().value(1);
    const db::Dialect &dialect = m_connection.dialect();
    // Keyed by each column's place in the primary key, which can differ from its place in the
    // table. For columns a, b with PRIMARY KEY (b, a), b has 1 and a has 2, so values() gives b,
    // a.
    QMap<int, QString> key;
    for (const QStringList &r : db::textRows(m_connection, QStringLiteral("PRAGMA table_info(%1)").arg(q(t.name)))) {
        // In a table_info row, 1 is the name, 2 the declared type, 3 the NOT NULL flag and 5 the
        // place in the key, 0 for a column outside it. A type not listed in the switch stays Text
        // with width 0.
        Column c{r.value(1), db::ColumnType::Text, 0, r.value(3).toInt() != 0};
        const db::TypeInfo info = dialect.typeFromDeclaration(r.value(2));
        switch (info.type) {
        case db::adType::VarWChar: c.type = db::ColumnType::Text; c.width = int(info.size); break;
        case db::adType::LongVarWChar: c.type = db::ColumnType::LongText; break;
        case db::adType::Boolean: c.type = db::ColumnType::Flag; break;
        case db::adType::Integer: c.type = db::ColumnType::Integer; break;
        case db::adType::Double: c.type = db::ColumnType::Real; break;
        case db::adType::Currency: c.type = db::ColumnType::Money; break;
        case db::adType::Date: c.type = db::ColumnType::Date; break;
        case db::adType::LongVarBinary: c.type = db::ColumnType::Picture; break;
        default: break;
        }
        if (r.value(5).toInt() > 0)
            key.insert(r.value(5).toInt(), c.name);
        t.columns.push_back(c);
    }
    t.key = key.values();
    static const QRegularExpression keyName(QStringLiteral("CONSTRAINT\\s+[\"`\\[]?(\\w+)[\"`\\]]?\\s+PRIMARY\\s+KEY"),
                                            QRegularExpression::CaseInsensitiveOption);
    // table_info does not report the key's name, so it is taken from the stored CREATE TABLE text.
    // It stays empty when the key was declared without one.
    t.keyName = keyName.match(sql).captured(1);
    // SQLite allows AUTOINCREMENT only on a single-column integer key, so the sole key column is
    // the counter. The switch above has read it as a plain type.
    if (t.key.size() == 1 && sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
        for (Column &c : t.columns)
            if (c.name == t.key.front())
                c.type = db::ColumnType::Counter;
    return t;
}

double DaoDatabase::version() const
{
    // The header of the file held, whatever its name names meanwhile: its first 16
    // bytes name the format family, the four bytes at 44 the format of its tables.
    const QByteArray header = db::readHeldFile(m_connection, 0, 100);
    if (header.size() < 48)
        return 4; // an empty file takes the current format when it is first written
    // The length is given because the sixteenth byte is a zero, at which a plain C string would
    // end.
    if (!header.startsWith(QByteArray("SQLite format 3\0", 16)))
        throw db::Error(db::err::Provider, QStringLiteral("'%1' is not a database that can be opened.").arg(m_path));
    // The four bytes are stored with the highest first: 0, 0, 0, 4 gives 4.
    quint32 format = 0;
    for (int i = 44; i < 48; ++i)
        format = (format << 8) | quint8(header[i]);
    return double(format);
}

bool DaoDatabase::isInUse(const QString &path)
{
    // Finds out by trying: a second connection asks for exclusive use. Only the refusal of that
    // counts as in use; a file that cannot be opened for another reason gives false.
    db::Connection probe;
    probe.setMode(db::adModeShareExclusive);
    try {
        probe.open(QStringLiteral("provider=SQLite;Data Source=") + path);
    } catch (const db::Error &e) {
        return e.number() == db::err::ExclusiveRefused;
    }
    return false;
}

void DaoDatabase::compactInto(db::PartialFile &destination)
{
    db::compactInto(m_connection, destination);
}

DaoTransaction::DaoTransaction(DaoDatabase &database) : m_database(database)
{
    // The database must already be open, and must outlive this object, which keeps a reference to
    // it.
    m_database.connection().beginTrans();
}

DaoTransaction::~DaoTransaction()
{
    if (m_committed)
        return;
    // No exception may leave a destructor, so a failing rollback is swallowed. The check skips a
    // transaction that has already ended.
    try {
        if (m_database.connection().inTransaction())
            m_database.connection().rollbackTrans();
    } catch (const db::Error &) {
        // A broken connection takes its transaction with it.
    }
}

void DaoTransaction::commit()
{
    m_database.connection().commitTrans();
    // Set only after the commit has succeeded. If it throws, the destructor still rolls back
    // whatever is open.
    m_committed = true;
}

QStringList retypeStatements(const QString &table, const QString &column, const QString &newType, const QString &tmpType,
                             const QString &tmpName)
{
    // Only builds the text; the caller runs the statements in this order, each relying on the one
    // before. For column Price, Price_tmp holds the values while Price is dropped and added again.
    // Values pass through tmpType on the way, so it must be able to hold them all.
    const QString tmp = tmpName.isEmpty() ? column + QStringLiteral("_tmp") : tmpName;
    return {QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, tmp, tmpType),
            QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, tmp, column),
            QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, column),
            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, newType),
            QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, column, tmp),
            QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, tmp)};
}

}
