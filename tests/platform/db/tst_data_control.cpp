#include "connection_registry.h"
#include "data_control.h"
#include "db_fixtures.h"
#include "recordset.h"

#include <QSignalSpy>
#include <QTest>

using db::ColumnType;
using testdb::TestDatabase;

namespace {

// A lookup table and a table that refers to its values by copy, as the program's
// tables do: renaming a value rewrites the referring rows, then saves the value.
void createLocations(TestDatabase &t)
{
    t.createTable(QStringLiteral("Location"), {
        {QStringLiteral("Location"), ColumnType::Text, 30},
        {QStringLiteral("LocationActive"), ColumnType::Flag},
    });
    t.createTable(QStringLiteral("Computer"), {
        {QStringLiteral("compTag"), ColumnType::Text, 15},
        {QStringLiteral("compLocation"), ColumnType::Text, 30},
    });
    t.exec(QStringLiteral("INSERT INTO Location (Location, LocationActive) VALUES ('Lab', 1)"));
    t.exec(QStringLiteral("INSERT INTO Location (Location, LocationActive) VALUES ('Office', 1)"));
    t.exec(QStringLiteral("INSERT INTO Computer (compTag, compLocation) VALUES ('PC1', 'Lab')"));
    t.exec(QStringLiteral("INSERT INTO Computer (compTag, compLocation) VALUES ('PC2', 'Lab')"));
    t.exec(QStringLiteral("INSERT INTO Computer (compTag, compLocation) VALUES ('PC3', 'Office')"));
}

// "key=value" of every row, read on the given connection.
QStringList pairs(db::Connection &connection, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, connection);
    QStringList out;
    for (; !rs.eof(); rs.moveNext())
        out << rs.field(0).value().toString() + QLatin1Char('=') + rs.field(1).value().toString();
    return out;
}

const QString computers = QStringLiteral("SELECT compTag, compLocation FROM Computer ORDER BY compTag");
const QString locations = QStringLiteral("SELECT Location, LocationActive FROM Location ORDER BY Location");

}

class TestDataControl : public QObject {
    Q_OBJECT

private slots:
    // The bound row's update runs on the program's connection and so belongs to a
    // transaction open there: rolling it back takes the row's change back too.
    void updateJoinsTransactionOfSharedConnection_data() { testdb::addEngineRows(); }
    void updateJoinsTransactionOfSharedConnection()
    {
        CV_OPEN_TEST_DB(t);
        createLocations(t);
        db::ConnectionRegistry shared;
        shared.add(t.connection());
        db::DataControl ado(shared);
        ado.setConnectionString(t.connectionString());
        ado.setRecordSource(QStringLiteral("SELECT * FROM Computer WHERE compTag = 'PC1'"));
        CV_CHECK(ado.refresh());
        QVERIFY(ado.usesSharedConnection());

        CV_CHECK(t.connection().beginTrans());
        CV_CHECK(ado.recordset().field(QStringLiteral("compLocation")).setValue(QStringLiteral("Office")));
        CV_CHECK(ado.recordset().update());
        CV_CHECK(t.connection().rollbackTrans());
        auto other = t.connect();
        QCOMPARE(pairs(*other, computers).first(), QStringLiteral("PC1=Lab"));

        // Without the shared connections the data control opens its own, which works
        // outside that transaction.
        db::DataControl own;
        own.setConnectionString(t.connectionString());
        own.setRecordSource(QStringLiteral("SELECT * FROM Computer WHERE compTag = 'PC2'"));
        CV_CHECK(own.refresh());
        QVERIFY(!own.usesSharedConnection());
        QVERIFY(own.activeConnection() != &t.connection());
        CV_CHECK(own.recordset().field(QStringLiteral("compLocation")).setValue(QStringLiteral("Office")));
        CV_CHECK(own.recordset().update());
        QCOMPARE(pairs(t.connection(), computers).at(1), QStringLiteral("PC2=Office"));
    }

    // Renaming a value: the referring rows are rewritten on the back-end connection,
    // then the bound row is saved by its original key, then the transaction commits.
    // When the row's save fails, nothing of the rename stays.
    void renameInOneTransaction_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("saved");
        for (const QString &e : testdb::engines()) {
            QTest::newRow(qPrintable(e + QLatin1String(" new name"))) << e << QStringLiteral("Work'shop") << true;
            QTest::newRow(qPrintable(e + QLatin1String(" taken name"))) << e << QStringLiteral("office") << false;
        }
    }
    void renameInOneTransaction()
    {
        CV_OPEN_TEST_DB(t);
        QFETCH(QString, newName);
        QFETCH(bool, saved);
        createLocations(t);
        db::ConnectionRegistry shared;
        shared.add(t.connection());
        db::DataControl ado(shared);
        ado.setConnectionString(t.connectionString());
        ado.setRecordSource(QStringLiteral("SELECT * FROM Location WHERE Location = 'Lab'"));
        CV_CHECK(ado.refresh());
        db::Recordset &row = ado.recordset();
        CV_CHECK(row.field(QStringLiteral("Location")).setValue(newName));

        long failure = 0;
        try {
            db::Transaction rename(t.connection());
            t.connection().execute(QStringLiteral("UPDATE Computer SET compLocation = %1 WHERE (compLocation = %2)")
                                       .arg(db::Dialect::textLiteral(newName),
                                            db::Dialect::textLiteral(row.field(QStringLiteral("Location")).originalValue().toString())));
            row.update();
            rename.commit();
        } catch (const db::Error &e) {
            failure = e.number();
        }

        auto other = t.connect();
        if (saved) {
            QCOMPARE(failure, 0L);
            QCOMPARE(pairs(*other, computers), (QStringList{QLatin1String("PC1=") + newName, QLatin1String("PC2=") + newName,
                                                            QStringLiteral("PC3=Office")}));
            QCOMPARE(pairs(*other, locations), (QStringList{QStringLiteral("Office=true"), newName + QLatin1String("=true")}));
            QCOMPARE(row.editMode(), db::adEditNone);
        } else {
            QCOMPARE(failure, db::err::DuplicateKey);
            QCOMPARE(pairs(*other, computers), (QStringList{QStringLiteral("PC1=Lab"), QStringLiteral("PC2=Lab"),
                                                            QStringLiteral("PC3=Office")}));
            QCOMPARE(pairs(*other, locations), (QStringList{QStringLiteral("Lab=true"), QStringLiteral("Office=true")}));
            QVERIFY(!t.connection().inTransaction());
            // The edit is still pending for correction or cancel.
            QCOMPARE(row.editMode(), db::adEditInProgress);
            CV_CHECK(row.cancelUpdate());
            QCOMPARE(row.value(QStringLiteral("Location")).toString(), QStringLiteral("Lab"));
        }
    }

    // The controls bound to the row learn of every change through these signals: a
    // written field by name, anything that replaces the row shown as a whole. A write
    // the row refuses announces nothing.
    void changesAreAnnounced_data() { testdb::addEngineRows(); }
    void changesAreAnnounced()
    {
        CV_OPEN_TEST_DB(t);
        createLocations(t);
        db::DataControl ado;
        ado.setConnectionString(t.connectionString());
        ado.setRecordSource(QStringLiteral("SELECT * FROM Computer ORDER BY compTag"));
        QSignalSpy fields(&ado, &db::DataControl::fieldChanged);
        QSignalSpy rows(&ado, &db::DataControl::rowChanged);
        CV_CHECK(ado.refresh());
        QVERIFY(rows.count() > 0);
        rows.clear();

        CV_CHECK(ado.recordset().field(QStringLiteral("COMPLOCATION")).setValue(QStringLiteral("Office")));
        QCOMPARE(fields.count(), 1);
        // The name as the engine reports it (PostgreSQL folds it to lower case).
        QCOMPARE(fields.takeFirst().at(0).toString().toLower(), QStringLiteral("complocation"));
        CV_EXPECT_ERROR(ado.recordset().field(QStringLiteral("compLocation")).setValue(QString(31, QLatin1Char('x'))),
                        db::err::MultipleStep);
        QCOMPARE(fields.count(), 0);
        QCOMPARE(rows.count(), 0);

        for (auto step : {&db::Recordset::cancelUpdate, &db::Recordset::moveNext, &db::Recordset::requery}) {
            rows.clear();
            CV_CHECK((ado.recordset().*step)());
            QCOMPARE(rows.count(), 1);
        }
    }

    // A connection string that does not open (the wizard's test of a connection)
    // throws the provider's error and leaves no row.
    void refreshOfBadConnectionString()
    {
        db::DataControl ado;
        ado.setConnectionString(QStringLiteral("provider=SQLite;Data Source=/nonexistent/CorvanBE.mdb"));
        ado.setRecordSource(QStringLiteral("SELECT * FROM Computer"));
        CV_EXPECT_ERROR(ado.refresh(), db::err::Provider);
        QVERIFY(!ado.recordset().isOpen());
        QCOMPARE(ado.editMode(), db::adEditNone);
        QCOMPARE(ado.activeConnection(), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestDataControl)
#include "tst_data_control.moc"
