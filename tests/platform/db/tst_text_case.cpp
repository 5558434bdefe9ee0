#include "db_fixtures.h"
#include "filter.h"
#include "recordset.h"
#include "text_case.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <sqlite3.h>

using db::ColumnType;
using testdb::TestDatabase;

namespace {

QStringList wordsOf(db::Recordset &rs)
{
    QStringList words;
    for (; !rs.eof(); rs.moveNext())
        words << rs.field(0).value().toString();
    return words;
}

long countOf(db::Connection &c, const QString &where)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT count(*) FROM Word WHERE ") + where, c);
    return rs.field(0).value().toInt();
}

void createWords(TestDatabase &t)
{
    t.createTable(QStringLiteral("Word"), {{QStringLiteral("w"), ColumnType::Text, 50}});
}

// Words of four alphabets, in the order both engines sort them: by their lower-case
// letters in code point order (the server's C.UTF-8 collation), not a dictionary's,
// so "ё" comes after "я" and every accented Latin letter after "z".
const QStringList SortedWords{
    "apfel", "cote", "Côte", "strasse", "Straße", "Zebra", "zoo", "Äpfel", "Ça", "Élan", "été",
    "öl", "Öse", "Über", "άλφα", "Βήτα", "Ωμέγα", "Ель", "Жук", "Яблоко", "ёж",
};

// A file as SQLite's own NOCASE indexed it, which knows ASCII letters only.
bool writeWithBuiltInNoCase(const QString &path, const QStringList &keys)
{
    sqlite3 *raw = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &raw) != SQLITE_OK)
        return false;
    // A file of the program's, as its settings table shows.
    QString sql = QStringLiteral("CREATE TABLE CVInit (CVinitID INTEGER PRIMARY KEY); "
                                 "CREATE TABLE Word (w VARCHAR(50) COLLATE NOCASE NOT NULL PRIMARY KEY); BEGIN;");
    for (const QString &k : keys)
        sql += QStringLiteral("INSERT INTO Word VALUES (%1);").arg(db::Dialect::textLiteral(k));
    sql += QStringLiteral("COMMIT;");
    const bool ok = sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(raw);
    return ok;
}

QVariant single(db::Connection &c, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, c);
    return rs.eof() ? QVariant() : rs.field(0).value();
}

}

class TestTextCase : public QObject {
    Q_OBJECT

private slots:
    // Two texts are the same, or not, alike for a comparison, a key, LIKE, IN and
    // NOT IN on both engines and for the program's own comparisons.
    void lettersCompareAlike_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("same");
        struct Case {
            const char *name, *stored, *typed;
            bool same;
        };
        const Case cases[] = {
            {"German umlaut", "übergabe", "ÜBERGABE", true},
            {"German sharp s and its capital", "straße", "STRAẞE", true},
            {"sharp s is no double s", "straße", "STRASSE", false},
            {"French accents", "élan çà œuvre", "ÉLAN ÇÀ ŒUVRE", true},
            {"an accent counts", "élan", "ELAN", false},
            {"Greek with tonos", "σοφία", "ΣΟΦΊΑ", true},
            // Each letter is lowered on its own, as on the server: a capital sigma is
            // the middle form, never the final one.
            {"Greek final sigma", "οδος", "ΟΔΟΣ", false},
            {"Greek middle sigma", "οδοσ", "ΟΔΟΣ", true},
            {"micro sign is no mu", "µg", "μg", false},
            {"Cyrillic", "ёлка жук", "ЁЛКА ЖУК", true},
            {"Cyrillic yo is no ye", "ёлка", "ЕЛКА", false},
            {"Turkish capital I with dot", "İzmir", "izmir", true},
            {"letters beyond the first plane", "𐐨𐐩", "𐐀𐐁", true},
        };
        for (const QString &e : testdb::engines())
            for (const Case &c : cases)
                QTest::addRow("%s %s", qPrintable(e), c.name)
                    << e << QString::fromUtf8(c.stored) << QString::fromUtf8(c.typed) << c.same;
    }
    void lettersCompareAlike()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, same);
        CV_OPEN_TEST_DB(t);
        createWords(t);
        t.exec(QStringLiteral("INSERT INTO Word VALUES (%1)").arg(db::Dialect::textLiteral(stored)));
        db::Connection &c = t.connection();
        const QString lit = db::Dialect::textLiteral(typed);
        QCOMPARE(countOf(c, QStringLiteral("w = ") + lit), long(same));
        QCOMPARE(countOf(c, c.dialect().likeTest(QStringLiteral("w"), typed)), long(same));
        QCOMPARE(countOf(c, c.dialect().likeTest(QStringLiteral("w"), QLatin1Char('%') + typed + QLatin1Char('%'))),
                 long(same));
        QCOMPARE(countOf(c, QStringLiteral("w IN (%1)").arg(lit)), long(same));
        QCOMPARE(countOf(c, QStringLiteral("w NOT IN (%1)").arg(lit)), long(!same));
        QCOMPARE(db::sameText(stored, typed), same);
        QCOMPARE(db::compareValues(stored, typed) == 0, same);
        // The key takes the typed text beside the stored one only when they differ.
        if (same)
            CV_EXPECT_ERROR(t.exec(QStringLiteral("INSERT INTO Word VALUES (%1)").arg(lit)), db::err::DuplicateKey);
        else
            CV_CHECK(t.exec(QStringLiteral("INSERT INTO Word VALUES (%1)").arg(lit)));
    }

    void lettersSortAlike_data() { testdb::addEngineRows(); }
    void lettersSortAlike()
    {
        CV_OPEN_TEST_DB(t);
        createWords(t);
        QStringList shuffled = SortedWords;
        std::reverse(shuffled.begin(), shuffled.end());
        std::rotate(shuffled.begin(), shuffled.begin() + 7, shuffled.end());
        for (const QString &w : shuffled)
            t.exec(QStringLiteral("INSERT INTO Word VALUES (%1)").arg(db::Dialect::textLiteral(w)));
        db::Connection &c = t.connection();
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT w FROM Word ORDER BY ") + c.dialect().textOrderTerm(QStringLiteral("w")), c));
        QCOMPARE(wordsOf(rs), SortedWords);
        rs.close();
        // A range and the program's own sort agree with the engine's order.
        CV_CHECK(rs.open(QStringLiteral("SELECT w FROM Word WHERE w > 'ZEBRA' AND w < 'ΆΛΦΑ'"), c, db::adOpenStatic,
                         db::adLockReadOnly));
        CV_CHECK(rs.setSort(QStringLiteral("w")));
        QCOMPARE(wordsOf(rs), SortedWords.mid(6, 8));
        QStringList mine = shuffled;
        std::sort(mine.begin(), mine.end(), [](const QString &a, const QString &b) { return db::compareText(a, b) < 0; });
        QCOMPARE(mine, SortedWords);
    }

    // Wildcards and an escape character of the engine's LIKE, beyond what the
    // filter builder writes: "_" is one character, whatever its size in bytes.
    void likeWildcards_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QStringList>("words");
        struct Case {
            const char *name, *condition, *words;
        };
        const Case cases[] = {
            {"one letter of any size", "w LIKE '_l'", "öl"},
            {"two runs", "w LIKE '%Ä%E%'", "Äpfel"},
            {"nothing but wildcards", "w LIKE '%_%%'", "10% off,Äpfel,öl,Öse"},
            {"escaped percent", "w LIKE '%!%%' ESCAPE '!'", "10% off"},
            {"escaped underscore", "w LIKE '%!_%' ESCAPE '!'", ""},
            {"not like", "w NOT LIKE '%ö%'", "10% off,Äpfel"},
        };
        for (const QString &e : testdb::engines())
            for (const Case &c : cases)
                QTest::addRow("%s %s", qPrintable(e), c.name)
                    << e << QString::fromUtf8(c.condition)
                    << QString::fromUtf8(c.words).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    void likeWildcards()
    {
        QFETCH(QString, condition);
        QFETCH(QStringList, words);
        CV_OPEN_TEST_DB(t);
        createWords(t);
        t.exec(QStringLiteral("INSERT INTO Word VALUES ('öl'), ('Öse'), ('Äpfel'), ('10% off')"));
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT w FROM Word WHERE ") + condition + QStringLiteral(" ORDER BY w"),
                         t.connection()));
        QCOMPARE(wordsOf(rs), words);
    }

    // A file whose keys SQLite's own NOCASE placed is reindexed once when it is first
    // opened: afterwards every key is found by its other letter case.
    void anOldFileIsReindexedOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.mdb"));
        QStringList keys;
        for (int i = 0; i < 60; ++i)
            for (const char *stem : {"É", "à", "Ö", "ä", "Ω", "я", "Ж"})
                keys << QString::fromUtf8(stem) + QString::number(i);
        QVERIFY(writeWithBuiltInNoCase(path, keys));
        db::Connection c;
        CV_CHECK(c.open(QStringLiteral("provider=SQLite;Data Source=") + path));
        QCOMPARE(single(c, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        for (const QString &k : keys)
            QVERIFY2(single(c, QStringLiteral("SELECT count(*) FROM Word WHERE w = %1").arg(db::Dialect::textLiteral(k.toLower())))
                             .toInt() == 1,
                     qPrintable(k));
        QCOMPARE(single(c, QStringLiteral("PRAGMA user_version")).toInt(), 1);
    }

    // Two keys that SQLite's own NOCASE told apart are one key now: the reindex,
    // which the unique index refuses, is left undone and the file opens as it was.
    void collidingOldKeysLeaveTheFileAsItWas()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.mdb"));
        QVERIFY(writeWithBuiltInNoCase(path, {QStringLiteral("Übergabe"), QStringLiteral("übergabe"), QStringLiteral("Ende")}));
        db::Connection c;
        CV_CHECK(c.open(QStringLiteral("provider=SQLite;Data Source=") + path));
        QCOMPARE(single(c, QStringLiteral("PRAGMA user_version")).toInt(), 0);
        QVERIFY(!c.inTransaction());
        db::Recordset rs;
        CV_CHECK(rs.open(QStringLiteral("SELECT w FROM Word ORDER BY w"), c));
        QCOMPARE(wordsOf(rs).size(), 3);
        rs.close();
        // Once the user has removed one of them, the next opening reindexes.
        CV_CHECK(c.execute(QStringLiteral("DELETE FROM Word WHERE rowid = 2")));
        c.close();
        CV_CHECK(c.open(QStringLiteral("provider=SQLite;Data Source=") + path));
        QCOMPARE(single(c, QStringLiteral("PRAGMA user_version")).toInt(), 1);
        QCOMPARE(single(c, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
};

QTEST_GUILESS_MAIN(TestTextCase)
#include "tst_text_case.moc"
