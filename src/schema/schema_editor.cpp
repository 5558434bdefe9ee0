/*
 * Changes the tables of an existing database through one interface, SchemaEditor, with one
 * implementation for each kind of engine, picked by forConnection(). PostgreSQL alters a table in
 * place, so its editor mostly sends single statements after looking names up in the catalog.
 * SQLite cannot change a column, a key or a foreign key of an existing table, so its editor reads
 * the table into a Shape, lets the calling method edit that, and has reshape() build a new table,
 * copy the rows and swap it in. Creating and dropping tables and adding and dropping columns are
 * common to both engines and sit in the base class. A caller who works inside a transaction calls
 * prepare() before beginning it, because SQLite ignores a switch of foreign key enforcement while
 * a transaction is open.
 */
#include "schema_editor.h"

#include "connection.h"
#include "dialect.h"
#include "error.h"
#include "recordset.h"
#include "server_login.h"

#include <QRegularExpression>

namespace schema {

namespace {

QString q(const QString &text)
{
    return db::Dialect::textLiteral(text);
}

// Both editors report a missing primary key or index through this, so callers see the same error
// code on either engine.
[[noreturn]] void noSuchIndex(const QString &table, const QString &name)
{
    throw db::Error(db::err::NoSuchIndex, QStringLiteral("'%1' isn't an index in table '%2'.").arg(name, table));
}

// ---- SQLite: a table is made again to change a column, its key or its foreign keys ----

class SqliteEditor final : public SchemaEditor {
public:
    explicit SqliteEditor(db::Connection &connection) : SchemaEditor(connection) {}

    // After this, reshape() finds enforcement off, so it neither refuses to run inside a
    // transaction nor turns enforcement on again when it ends.
    void prepare() override { m_connection.execute(QStringLiteral("PRAGMA foreign_keys=OFF")); }

    // A column made required while it still holds Nulls fails when reshape() copies the rows, and
    // the table then stays as it was.
    void alterColumn(const QString &table, const Column &column) override
    {
        reshape(table, [&](Shape &s) {
            Shape::Col &c = s.column(column.name);
            c.type = column.type;
            c.width = column.width;
            c.notNull = column.required;
            // Makes createStatement() write the new type through the dialect. Without it, a column
            // whose old declaration was not recognised would be written back with that old text.
            c.known = true;
        });
    }

    void dropPrimaryKey(const QString &table, const QString &keyName) override
    {
        reshape(table, [&](Shape &s) {
            if (s.key.isEmpty() || s.keyName.compare(keyName, Qt::CaseInsensitive) != 0)
                noSuchIndex(table, keyName);
            s.key.clear();
            s.keyName.clear();
            // The column of a counter key stays in the table, but it must now be written as an
            // ordinary column; the counter definition would bring the key back.
            s.counterKey = false;
        });
    }

    void addPrimaryKey(const QString &table, const QString &keyName, const QStringList &columns) override
    {
        reshape(table, [&](Shape &s) {
            if (!s.key.isEmpty())
                throw db::Error(3283, QStringLiteral("Primary key already exists."));
            // SQLite would let a key column of text hold Nulls; the server never does.
            for (const QString &c : columns)
                s.column(c).notNull = true;
            s.key = columns;
            s.keyName = keyName;
        });
    }

    // The new column is not among those reshape() copies, since that list is taken before the
    // change, so the engine has to fill it in for the rows already there.
    void addCounterKey(const QString &table, const QString &column, const QString &keyName) override
    {
        reshape(table, [&](Shape &s) {
            if (!s.key.isEmpty())
                throw db::Error(3283, QStringLiteral("Primary key already exists."));
            // The test is made by hand because Shape::column() throws when a name is missing, and
            // here a missing name is the good case.
            for (const Shape::Col &c : s.columns)
                if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                    throw db::Error(db::err::FieldExists,
                                    QStringLiteral("Field '%1' already exists in table '%2'.").arg(column, table));
            Shape::Col c;
            c.name = column;
            c.declared = QStringLiteral("INTEGER");
            c.notNull = true;
            c.known = true;
            c.type = db::ColumnType::Integer;
            s.columns.push_back(c);
            s.key = QStringList{column};
            s.keyName = keyName;
            s.counterKey = true;
        });
    }

    void dropIndex(const QString &table, const QString &indexName) override
    {
        // Index names are unique across a whole SQLite database, so the table is tested as well:
        // an index of that name on another table counts as not found. The name is selected so that
        // the drop uses the stored spelling.
        const auto found = db::textRows(m_connection, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                             "AND name = %1 COLLATE NOCASE AND tbl_name = %2 COLLATE NOCASE")
                                                  .arg(q(indexName), q(table)));
        if (found.empty())
            noSuchIndex(table, indexName);
        m_connection.execute(QStringLiteral("DROP INDEX ") + found.front().value(0));
    }

    // Reads every table in full, because SQLite gives a foreign key's name only in the text of the
    // table's statement. A key over several columns is reported by its first column and first
    // parent column.
    std::vector<ForeignKeyInfo> foreignKeys() override
    {
        std::vector<ForeignKeyInfo> keys;
        for (const QStringList &t : db::textRows(m_connection, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                                      "AND name NOT LIKE 'sqlite%' ORDER BY name"))) {
            const Shape s = read(t.value(0));
            for (const Shape::Fk &fk : s.fks) {
                ForeignKeyInfo k;
                k.name = fk.name;
                k.table = s.name;
                k.column = fk.columns.value(0);
                k.parentTable = fk.parent;
                k.parentColumn = fk.parentColumns.value(0);
                // True only when both actions cascade; a key that cascades updates but not deletes
                // is reported as not cascading.
                k.cascades = fk.onUpdate.compare(QLatin1String("CASCADE"), Qt::CaseInsensitive) == 0
                             && fk.onDelete.compare(QLatin1String("CASCADE"), Qt::CaseInsensitive) == 0;
                keys.push_back(k);
            }
        }
        return keys;
    }

    void dropForeignKey(const ForeignKeyInfo &key) override
    {
        reshape(key.table, [&](Shape &s) {
            for (auto it = s.fks.begin(); it != s.fks.end(); ++it) {
                // Matched by column and parent table and not by name, since a key in SQLite may
                // have no name. The first match is removed and the rest are kept.
                if (it->columns.value(0).compare(key.column, Qt::CaseInsensitive) == 0
                    && it->parent.compare(key.parentTable, Qt::CaseInsensitive) == 0) {
                    s.fks.erase(it);
                    return;
                }
            }
            throw db::Error(db::err::ItemNotFound, QStringLiteral("The relationship '%1' does not exist.").arg(key.name));
        });
    }

    void addForeignKey(const QString &table, const ForeignKey &key, bool cascadeUpdates, bool cascadeDeletes) override
    {
        // SQLite takes a key over rows that break it and only complains at the next
        // change, so the rows are tested here, as the server tests them.
        const auto orphans = db::textRows(m_connection, QStringLiteral("SELECT count(*) FROM %1 WHERE %1.%2 IS NOT NULL AND NOT EXISTS "
                                                               "(SELECT 1 FROM %3 WHERE %3.%4 = %1.%2)")
                                                    .arg(table, key.column, key.parentTable, key.parentColumn));
        if (orphans.front().value(0).toLongLong() > 0)
            throw db::Error(db::err::Provider, QStringLiteral("The relationship '%1' cannot be made: the table '%2' holds values "
                                                              "of '%3' that are not in '%4'.")
                                                   .arg(key.name, table, key.column, key.parentTable));
        reshape(table, [&](Shape &s) {
            // Called only for the exception it throws when the table has no such column; the
            // result is not used.
            s.column(key.column);
            // Unnamed keys never clash, so the comparison is made only when the new key has a
            // name.
            for (const Shape::Fk &fk : s.fks)
                if (!key.name.isEmpty() && fk.name.compare(key.name, Qt::CaseInsensitive) == 0)
                    throw db::Error(db::err::RelationExists, QStringLiteral("Relationship '%1' already exists.").arg(key.name));
            s.fks.push_back({key.name, {key.column}, key.parentTable, {key.parentColumn},
                             cascadeUpdates ? QStringLiteral("CASCADE") : QStringLiteral("NO ACTION"),
                             cascadeDeletes ? QStringLiteral("CASCADE") : QStringLiteral("NO ACTION")});
        });
    }

private:
    // What read() learns about a table and createStatement() writes out again. Whatever is to
    // survive a reshape has to be carried here, because the old table is dropped.
    struct Shape {
        struct Col {
            QString name;
            QString declared;
            bool notNull = false;
            bool known = false; // declared as the dialect declares one of the program's types
            db::ColumnType type = db::ColumnType::Text;
            int width = 0;
        };
        struct Fk {
            QString name;
            QStringList columns;
            QString parent;
            QStringList parentColumns;
            QString onUpdate;
            QString onDelete;
        };
        QString name;
        std::vector<Col> columns;
        // In the key's own order, which may differ from the order of the columns in the table.
        QStringList key;
        QString keyName;
        // The key is a single self-numbering column, whose definition includes the key itself.
        bool counterKey = false;
        std::vector<Fk> fks;
        QStringList dependents; // the statements that make its indexes and triggers

        // Returns a reference into the vector, which is good only until a column is added to it.
        // Throws when there is no such column, so callers need not test the result.
        Col &column(const QString &n)
        {
            for (Col &c : columns)
                if (c.name.compare(n, Qt::CaseInsensitive) == 0)
                    return c;
            throw db::Error(db::err::NoSuchField, QStringLiteral("The field '%1' does not exist in table '%2'.").arg(n, name));
        }
    };

    // Turns the dialect's reading of a declaration into one of the program's column types. Only
    // Text carries a width; the others get 0. On false the type is left untouched, and the caller
    // must not rely on it.
    static bool typeOf(const db::TypeInfo &info, db::ColumnType &type, int &width)
    {
        width = 0;
        switch (info.type) {
        case db::adType::VarWChar: type = db::ColumnType::Text; width = int(info.size); return true;
        case db::adType::LongVarWChar: type = db::ColumnType::LongText; return true;
        case db::adType::Boolean: type = db::ColumnType::Flag; return true;
        case db::adType::Integer: type = db::ColumnType::Integer; return true;
        case db::adType::Double: type = db::ColumnType::Real; return true;
        case db::adType::Currency: type = db::ColumnType::Money; return true;
        case db::adType::Date: type = db::ColumnType::Date; return true;
        case db::adType::LongVarBinary: type = db::ColumnType::Picture; return true;
        default: return false;
        }
    }

    Shape read(const QString &table)
    {
        const auto master = db::textRows(m_connection, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                                              "AND name = %1 COLLATE NOCASE").arg(q(table)));
        if (master.empty())
            throw db::Error(db::err::NoSuchObject, QStringLiteral("no such table: %1").arg(table));
        Shape s;
        s.name = master.front().value(0);
        const QString sql = master.front().value(1);
        const db::Dialect &dialect = m_connection.dialect();

        // Sorted by the key position that table_info gives, which counts from 1 and is 0 for
        // columns outside the key. For a table with columns A, B and the key (B, A), the rows give
        // A as 2 and B as 1, and values() returns B, A.
        QMap<int, QString> keyColumns;
        for (const QStringList &r : db::textRows(m_connection, QStringLiteral("PRAGMA table_info(%1)").arg(q(s.name)))) {
            Shape::Col c;
            c.name = r.value(1);
            c.declared = r.value(2);
            c.notNull = r.value(3).toInt() != 0;
            // A column is known only if its type makes the round trip: the declaration is read as
            // a type, and that type is spelled the same way again. Otherwise the declared text is
            // kept and written back unchanged, so changing one column does not alter the type of
            // another.
            c.known = typeOf(dialect.typeFromDeclaration(c.declared), c.type, c.width)
                      && dialect.columnType(c.type, c.width).compare(c.declared, Qt::CaseInsensitive) == 0;
            if (r.value(5).toInt() > 0)
                keyColumns.insert(r.value(5).toInt(), c.name);
            s.columns.push_back(c);
        }
        s.key = keyColumns.values();
        static const QRegularExpression keyName(QStringLiteral("CONSTRAINT\\s+[\"`\\[]?(\\w+)[\"`\\]]?\\s+PRIMARY\\s+KEY"),
                                                QRegularExpression::CaseInsensitiveOption);
        // Empty when the key was declared without a name; createStatement() then leaves out the
        // CONSTRAINT part.
        s.keyName = keyName.match(sql).captured(1);
        s.counterKey = s.key.size() == 1 && sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);

        // The foreign keys' names stand only in the table's statement.
        QHash<QString, QString> fkNames;
        static const QRegularExpression fkName(
            QStringLiteral("CONSTRAINT\\s+[\"`\\[]?(\\w+)[\"`\\]]?\\s+FOREIGN\\s+KEY\\s*\\(\\s*[\"`\\[]?(\\w+)"),
            QRegularExpression::CaseInsensitiveOption);
        for (auto it = fkName.globalMatch(sql); it.hasNext();) {
            const auto m = it.next();
            fkNames.insert(m.captured(2).toLower(), m.captured(1));
        }
        QMap<int, Shape::Fk> fks;
        for (const QStringList &r : db::textRows(m_connection, QStringLiteral("PRAGMA foreign_key_list(%1)").arg(q(s.name)))) {
            Shape::Fk &fk = fks[r.value(0).toInt()];
            fk.parent = r.value(2);
            fk.columns << r.value(3);
            fk.parentColumns << r.value(4);
            fk.onUpdate = r.value(5);
            fk.onDelete = r.value(6);
        }
        for (Shape::Fk &fk : fks) {
            fk.name = fkNames.value(fk.columns.value(0).toLower());
            s.fks.push_back(fk);
        }
        // Indexes that SQLite makes itself for keys and unique constraints have no statement
        // there. They come back with the new table, so they are skipped.
        for (const QStringList &r : db::textRows(m_connection, QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger') "
                                                                      "AND tbl_name = %1 COLLATE NOCASE AND sql IS NOT NULL")
                                                           .arg(q(s.name))))
            s.dependents << r.value(0);
        return s;
    }

    // The name is a parameter because reshape() first makes the table under a working name, while
    // the Shape keeps the real one.
    QString createStatement(const Shape &s, const QString &name) const
    {
        const db::Dialect &dialect = m_connection.dialect();
        QStringList defs;
        for (const Shape::Col &c : s.columns) {
            // The counter's definition carries the key and its name, so the separate PRIMARY KEY
            // clause further down is left out for it; SQLite refuses a table with two primary
            // keys.
            if (s.counterKey && c.name.compare(s.key.value(0), Qt::CaseInsensitive) == 0)
                defs << dialect.counterKeyDefinition(c.name, s.keyName);
            else if (c.known)
                defs << dialect.columnDefinition(c.name, c.type, c.width, c.notNull);
            else
                defs << c.name + QLatin1Char(' ') + c.declared + (c.notNull ? QLatin1String(" NOT NULL") : QLatin1String(""));
        }
        if (!s.key.isEmpty() && !s.counterKey)
            defs << (s.keyName.isEmpty() ? QString() : QStringLiteral("CONSTRAINT %1 ").arg(s.keyName))
                        + QStringLiteral("PRIMARY KEY (%1)").arg(s.key.join(QLatin1String(", ")));
        for (const Shape::Fk &fk : s.fks) {
            QString def = fk.name.isEmpty() ? QString() : QStringLiteral("CONSTRAINT %1 ").arg(fk.name);
            def += QStringLiteral("FOREIGN KEY (%1) REFERENCES %2 (%3)")
                       .arg(fk.columns.join(QLatin1String(", ")), fk.parent, fk.parentColumns.join(QLatin1String(", ")));
            if (!fk.onUpdate.isEmpty())
                def += QStringLiteral(" ON UPDATE ") + fk.onUpdate;
            if (!fk.onDelete.isEmpty())
                def += QStringLiteral(" ON DELETE ") + fk.onDelete;
            defs << def;
        }
        return QStringLiteral("CREATE TABLE %1 (%2)").arg(name, defs.join(QLatin1String(", ")));
    }

    // Rebuilds the table with whatever the change does to its Shape. The change may add columns
    // but must not remove or rename any, because the old column names are used on both sides of
    // the copy. An exception of type db::Error from it undoes everything and reaches the caller.
    template <typename Change>
    void reshape(const QString &table, Change change)
    {
        // Dropping a table that others refer to would delete their rows while the
        // engine enforces foreign keys; outside a transaction enforcement can be
        // suspended for the change, inside one it must have been before it began.
        bool restoreEnforcement = false;
        if (db::textRows(m_connection, QStringLiteral("PRAGMA foreign_keys")).front().value(0).toInt() != 0) {
            if (m_connection.inTransaction())
                throw db::Error(db::err::NotSupported,
                                QStringLiteral("The table '%1' cannot be changed while foreign keys are enforced.").arg(table));
            m_connection.execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
            restoreEnforcement = true;
        }
        struct Enforcement {
            db::Connection &connection;
            bool restore;
            ~Enforcement()
            {
                if (restore) {
                    try {
                        connection.execute(QStringLiteral("PRAGMA foreign_keys=ON"));
                    } catch (const db::Error &) {
                        // The connection is gone; a new one enforces them again.
                    }
                }
            }
        } enforcement{m_connection, restoreEnforcement};

        // All of the change or none of it, also inside a larger transaction.
        m_connection.execute(QStringLiteral("SAVEPOINT cv_reshape"));
        try {
            Shape s = read(table);
            // Taken before the change runs, so that only columns the old table has are selected
            // from it.
            QStringList columns;
            for (const Shape::Col &c : s.columns)
                columns << c.name;
            change(s);
            const QString work = QStringLiteral("cv_reshape_") + s.name;
            m_connection.execute(createStatement(s, work));
            // Both sides name the columns, so the copy does not depend on their order. It runs
            // before the triggers are made again, so none of them fires for the copied rows.
            m_connection.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                                     .arg(work, columns.join(QLatin1String(", ")), s.name));
            // The old table goes before the rename, to free its name. Foreign keys in other tables
            // refer to it by name and so point to the new table once that is renamed.
            m_connection.execute(QStringLiteral("DROP TABLE ") + s.name);
            m_connection.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(work, s.name));
            // Dropping the old table dropped its indexes and triggers too. They can be made again
            // only now, because their statements name the table by its real name and their own
            // names were taken until the drop.
            for (const QString &sql : s.dependents)
                m_connection.execute(sql);
            m_connection.execute(QStringLiteral("RELEASE cv_reshape"));
        } catch (const db::Error &) {
            // Rolling back to a savepoint undoes the work but leaves the savepoint open, so it
            // must be released as well. Otherwise a transaction begun by it would stay open.
            m_connection.execute(QStringLiteral("ROLLBACK TO cv_reshape"));
            m_connection.execute(QStringLiteral("RELEASE cv_reshape"));
            throw;
        }
    }
};

// ---- PostgreSQL: tables change in place ----

class PostgresEditor final : public SchemaEditor {
public:
    explicit PostgresEditor(db::Connection &connection) : SchemaEditor(connection) {}

    void alterColumn(const QString &table, const Column &column) override
    {
        const db::Dialect &dialect = m_connection.dialect();
        // Whatever the engine needs for the type has to be there before a column is declared with
        // it.
        for (const QString &sql : dialect.typeSetup(column.type, column.width))
            m_connection.execute(sql);
        // Both changes go in one statement, so the type is not changed if the rows break the NOT
        // NULL rule.
        m_connection.execute(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3, ALTER COLUMN %2 %4")
                                 .arg(table, column.name, dialect.columnType(column.type, column.width),
                                      column.required ? QLatin1String("SET NOT NULL") : QLatin1String("DROP NOT NULL")));
    }

    void dropPrimaryKey(const QString &table, const QString &keyName) override
    {
        // to_regclass gives Null for a table that does not exist, which matches no row, so a
        // missing table is reported as a missing key too.
        const auto found = db::textRows(m_connection, QStringLiteral("SELECT c.conname FROM pg_constraint c WHERE c.contype = 'p' "
                                                             "AND c.conrelid = to_regclass(%1) AND lower(c.conname) = lower(%2)")
                                                  .arg(q(table), q(keyName)));
        if (found.empty())
            noSuchIndex(table, keyName);
        m_connection.execute(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(table, keyName));
    }

    void addPrimaryKey(const QString &table, const QString &keyName, const QStringList &columns) override
    {
        m_connection.execute(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 PRIMARY KEY (%3)")
                                 .arg(table, keyName, columns.join(QLatin1String(", "))));
    }

    void addCounterKey(const QString &table, const QString &column, const QString &keyName) override
    {
        m_connection.execute(QStringLiteral("ALTER TABLE %1 ADD %2")
                                 .arg(table, m_connection.dialect().counterKeyDefinition(column, keyName)));
    }

    void dropIndex(const QString &table, const QString &indexName) override
    {
        // Goes through pg_index so that the index must belong to this table; PostgreSQL's DROP
        // INDEX takes no table and would drop an index of that name from another one.
        const auto found = db::textRows(m_connection, QStringLiteral("SELECT i.indexrelid FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                                                             "WHERE i.indrelid = to_regclass(%1) AND lower(c.relname) = lower(%2)")
                                                  .arg(q(table), q(indexName)));
        if (found.empty())
            noSuchIndex(table, indexName);
        m_connection.execute(QStringLiteral("DROP INDEX ") + indexName);
    }

    std::vector<ForeignKeyInfo> foreignKeys() override
    {
        std::vector<ForeignKeyInfo> keys;
        // The fields are selected in the order of ForeignKeyInfo's members, because the loop below
        // fills them by position. The first elements of conkey and confkey stand for the whole
        // key, and 'c' is the catalog's code for CASCADE. Only tables in the program's schema are
        // listed.
        const QString sql = QStringLiteral(
            "SELECT c.conname::text AS name, t.relname::text AS child, a.attname::text AS col, p.relname::text AS parent, "
            "pa.attname::text AS parentcol, (c.confupdtype = 'c' AND c.confdeltype = 'c')::int AS cascades "
            "FROM pg_constraint c JOIN pg_class t ON t.oid = c.conrelid "
            "JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = c.conkey[1] "
            "JOIN pg_class p ON p.oid = c.confrelid "
            "JOIN pg_attribute pa ON pa.attrelid = c.confrelid AND pa.attnum = c.confkey[1] "
            "WHERE c.contype = 'f' AND t.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = %1) ORDER BY 2, 1")
            .arg(db::Dialect::textLiteral(db::programSchema(m_connection)));
        for (const QStringList &r : db::textRows(m_connection, sql))
            keys.push_back({r.value(0), r.value(1), r.value(2), r.value(3), r.value(4), r.value(5).toInt() != 0});
        return keys;
    }

    void dropForeignKey(const ForeignKeyInfo &key) override
    {
        // The name is quoted because foreignKeys() returns it as the catalog stores it; unquoted,
        // PostgreSQL would fold it to lower case and miss a name with capitals.
        m_connection.execute(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT \"%2\"").arg(key.table, key.name));
    }

    // No search for orphans is needed here, as PostgreSQL tests the existing rows itself and
    // refuses the key if any break it.
    void addForeignKey(const QString &table, const ForeignKey &key, bool cascadeUpdates, bool cascadeDeletes) override
    {
        m_connection.execute(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 FOREIGN KEY (%3) REFERENCES %4 (%5) "
                                            "ON UPDATE %6 ON DELETE %7")
                                 .arg(table, key.name, key.column, key.parentTable, key.parentColumn,
                                      cascadeUpdates ? QLatin1String("CASCADE") : QLatin1String("NO ACTION"),
                                      cascadeDeletes ? QLatin1String("CASCADE") : QLatin1String("NO ACTION")));
    }
};

}

// Every kind other than PostgreSQL gets the SQLite editor, so a further engine needs its own
// branch here. The editor works on the given connection, which must outlive it.
std::unique_ptr<SchemaEditor> SchemaEditor::forConnection(db::Connection &connection)
{
    if (connection.dialect().kind() == db::Dialect::Kind::Postgres)
        return std::make_unique<PostgresEditor>(connection);
    return std::make_unique<SqliteEditor>(connection);
}

// The statements run one by one with no transaction of their own; a caller who needs all or
// nothing opens one around the call.
void SchemaEditor::createTable(const Table &table)
{
    for (const QString &sql : createStatements(table, m_connection.dialect()))
        m_connection.execute(sql);
}

// With enforcement on, SQLite deletes the rows of a dropped table first, and cascading keys then
// delete the children's rows; prepare() prevents that.
void SchemaEditor::dropTable(const QString &table)
{
    m_connection.execute(QStringLiteral("DROP TABLE ") + table);
}

// Needs no reshape on SQLite, which can add a plain column in place. The type's setup statements
// run first, as the column's definition may depend on them.
void SchemaEditor::addColumn(const QString &table, const Column &column)
{
    const db::Dialect &dialect = m_connection.dialect();
    for (const QString &sql : dialect.typeSetup(column.type, column.width))
        m_connection.execute(sql);
    m_connection.execute(QStringLiteral("ALTER TABLE %1 ADD %2")
                             .arg(table, dialect.columnDefinition(column.name, column.type, column.width, column.required)));
}

void SchemaEditor::dropColumn(const QString &table, const QString &column)
{
    m_connection.execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, column));
}

}
