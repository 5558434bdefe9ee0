/*
 * Moves values between database fields and files through bas_blob and checks both ends, with the
 * rows repeated for the database engines under test. A typical test creates tbl_blob, stores one
 * LOGO row, opens it in a recordset, runs a transfer on one of its fields and then compares the
 * file, the stored value and the piece lengths passed to the callback. What fileToBlob puts into a
 * field is pending until the recordset's update(), so saved results are read back through a second
 * recordset. Further tests cover fields of other types, unusable files and whether the file handle
 * is closed after success and after failure.
 */
#include "bas_blob.h"
#include "db_fixtures.h"
#include "recordset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using db::ColumnType;
using testdb::TestDatabase;

namespace {

// As a threshold this is larger than every value here but the 2 MB file, so a transfer that goes
// by the threshold moves the value in one go. A size of -1 in blobToFile still works in pieces,
// whatever the threshold.
constexpr qint64 oneMegabyte = 1048576;

// Gives repeatable bytes in which a lost, doubled or swapped piece shows up. With an odd seed the
// product repeats every 256 bytes, so i >> 9 is mixed in to change the pattern every 512. At seed
// 7, byte 0 is 0 while byte 16384, the first of the second piece, is 0 ^ 32 = 32. The whole
// pattern repeats after 131072 bytes, or eight such pieces.
QByteArray bytesOf(qsizetype length, int seed = 7)
{
    // The buffer starts with undefined contents, so the loop has to write every position.
    QByteArray bytes(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = char((i * seed) ^ (i >> 9));
    return bytes;
}

// Text whose characters all lie in Latin-1, accented letters included, so the file shows
// one byte per character.
QString textOf(qsizetype length)
{
    // The alphabet has 26 characters, and 16384 % 26 is 4, so the second piece starts at the
    // accented e rather than at "a". Pieces put together in the wrong order therefore give a
    // different text.
    static const QString alphabet = QStringLiteral("abcd\u00e9fgh\u00dfij \u00ff0123456789XYZ");
    QString text;
    text.reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        text += alphabet.at(i % alphabet.size());
    return text;
}

// bPicture and bNotes are the two long kinds that the transfers handle. bCount is there as a type
// they must leave alone.
void createBlobTable(TestDatabase &t)
{
    t.createTable(QStringLiteral("tbl_blob"), {
        {QStringLiteral("bTag"), ColumnType::Text, 15},
        {QStringLiteral("bPicture"), ColumnType::Picture},
        {QStringLiteral("bNotes"), ColumnType::LongText},
        {QStringLiteral("bCount"), ColumnType::Integer},
    });
}

// One row LOGO holding value in column; every other column Null.
void insertRow(TestDatabase &t, const QString &column, const QVariant &value)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM tbl_blob"), t.connection(), db::adOpenKeyset, db::adLockOptimistic);
    rs.addNew();
    rs[QStringLiteral("bTag")].setValue(QStringLiteral("LOGO"));
    // A Null is passed on by not setting the column at all. The empty-value case uses
    // QByteArray(""), which is empty but not null, so that the two cases store different things.
    if (!db::isNull(value))
        rs[column].setValue(value);
    rs.update();
}

// The caller supplies the recordset because the fields taken from it are used after this returns.
// Tests that write to the field need the optimistic default; adLockReadOnly is for reading back
// and for provoking a failed write. On an empty table the recordset is left at eof.
void openRow(TestDatabase &t, db::Recordset &rs, db::LockType lock = db::adLockOptimistic)
{
    rs.open(QStringLiteral("SELECT * FROM tbl_blob WHERE (bTag = 'LOGO')"), t.connection(), db::adOpenKeyset, lock);
}

// Uses a recordset of its own, so the result is what the engine has saved and not an edit still
// pending in the caller's recordset.
QVariant storedValue(TestDatabase &t, const QString &column)
{
    db::Recordset rs;
    openRow(t, rs, db::adLockReadOnly);
    return rs.value(column);
}

// A file that cannot be opened gives the same empty result as an empty file. Where an empty file
// is the expected outcome, the test must check separately that it exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening with WriteOnly cuts an existing file to nothing first. The handle is closed when file
// goes out of scope, so a later heldOpen() sees only handles left by the transfer.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Whether this process still holds a handle on the file.
bool heldOpen(const QString &path)
{
    // Each entry in /proc/self/fd is a link from an open descriptor to its file, so the path is
    // made absolute to match the link targets. Where /proc does not exist the list is empty and
    // the answer is false, and fileClosedAfterFailure skips itself there.
    const QString target = QFileInfo(path).absoluteFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == target)
            return true;
    }
    return false;
}

}

class TestBasBlob : public QObject {
    Q_OBJECT

private slots:
    // blobToFile over long binary and long text fields. Half of the cases write over an
    // existing file longer than the value: the file must end up holding the value alone.
    void blobToFile_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        // A size of -1 copies to the end of the value in pieces. A size above the threshold copies
        // just that many bytes or characters, also in pieces. Otherwise the whole value goes in
        // one step and size does not cut it: 20000 bytes with size 5000 and threshold 10000 still
        // give a file of 20000.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("threshold");
        QTest::addColumn<qint64>("existingLength");
        // The lengths expected by the callback, in order, at most 16384 for a piecewise copy:
        // 40000 is 16384 + 16384 + 7232. An exact multiple such as 32768 ends without an extra
        // empty piece, and an empty or Null value reports nothing.
        QTest::addColumn<QList<qint64>>("pieces");
        QTest::addColumn<QByteArray>("file");

        const QByteArray b40000 = bytesOf(40000), b32768 = bytesOf(32768), b20000 = bytesOf(20000),
                         b30000 = bytesOf(30000);
        const QString t40000 = textOf(40000);
        // These are 14 characters and must become 14 Latin-1 bytes; UTF-8 would need 16. The
        // expected bytes are written as two adjacent literals because an e directly after \xdf
        // would be read as another hex digit of the escape.
        const QString smallText = QStringLiteral("Gr\u00fc\u00dfe, O'Brien");
        struct Case {
            const char *name;
            const char *column;
            QVariant value;
            qint64 size;
            qint64 threshold;
            qint64 existingLength;
            QList<qint64> pieces;
            QByteArray file;
        };
        const QList<Case> cases = {
            {"binary 40000, to the end", "bPicture", b40000, -1, oneMegabyte, 0, {16384, 16384, 7232}, b40000},
            {"binary 40000 over a longer file", "bPicture", b40000, -1, oneMegabyte, 100000, {16384, 16384, 7232}, b40000},
            {"binary 32768, to the end", "bPicture", b32768, -1, oneMegabyte, 0, {16384, 16384}, b32768},
            {"binary 20000, size 20000 above threshold", "bPicture", b20000, 20000, 10000, 0, {16384, 3616}, b20000},
            {"binary 30000, size 20000 above threshold", "bPicture", b30000, 20000, 10000, 50000, {16384, 3616},
             b30000.left(20000)},
            {"binary 20000, size within threshold: whole value", "bPicture", b20000, 5000, 10000, 0, {20000}, b20000},
            {"binary empty, to the end", "bPicture", QByteArray(""), -1, oneMegabyte, 300, {}, QByteArray()},
            {"binary Null, to the end", "bPicture", QVariant(), -1, oneMegabyte, 0, {}, QByteArray()},
            {"binary Null over a longer file", "bPicture", QVariant(), -1, oneMegabyte, 300, {}, QByteArray()},
            {"binary Null in one go", "bPicture", QVariant(), 0, oneMegabyte, 300, {}, QByteArray()},
            {"text 40000, to the end", "bNotes", t40000, -1, oneMegabyte, 0, {16384, 16384, 7232}, t40000.toLatin1()},
            {"text 40000, size 20000 above threshold", "bNotes", t40000, 20000, 10000, 0, {16384, 3616},
             t40000.left(20000).toLatin1()},
            {"text in one go over a longer file", "bNotes", smallText, 0, oneMegabyte, 5000, {smallText.size()},
             QByteArray("Gr\xfc\xdf" "e, O'Brien")},
        };
        // The engine name goes in front of the case name so that row names stay distinct between
        // engines.
        for (const QString &engine : testdb::engines()) {
            for (const Case &c : cases) {
                QTest::newRow(qPrintable(engine + QLatin1String(": ") + QLatin1String(c.name)))
                    << engine << QString::fromLatin1(c.column) << c.value << c.size << c.threshold << c.existingLength
                    << c.pieces << c.file;
            }
        }
    }
    void blobToFile()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(qint64, size);
        QFETCH(qint64, threshold);
        QFETCH(qint64, existingLength);
        QFETCH(QList<qint64>, pieces);
        QFETCH(QByteArray, file);
        CV_OPEN_TEST_DB(t);
        createBlobTable(t);
        CV_CHECK(insertRow(t, column, value));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cvlogo.bmp"));
        // The filler shows whether the old file was cut: 40000 bytes written over 100000 would
        // otherwise leave 60000 '#' bytes at the end.
        if (existingLength > 0)
            writeFile(path, QByteArray(existingLength, '#'));

        db::Recordset rs;
        CV_CHECK(openRow(t, rs));
        QList<qint64> seen;
        CV_CHECK(bas_blob::blobToFile(rs[column], path, size, threshold, [&seen](qint64 n) { seen << n; }));
        QCOMPARE(seen, pieces);
        // readFile() also returns nothing for a missing file, so without this check the empty and
        // Null cases would pass even if no file had been made.
        QVERIFY(QFile::exists(path));
        const QByteArray written = readFile(path);
        // Comparing sizes first puts both lengths into the failure message; the content check
        // after it can only say that the bytes differ.
        QCOMPARE(written.size(), file.size());
        QVERIFY(written == file);
        QVERIFY(!heldOpen(path));
    }

    // fileToBlob into long binary and long text fields, checked after the row is saved
    // and read back from the engine.
    void fileToBlob_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("threshold");
        // Unlike blobToFile, an empty source still calls the callback once, with 0. A file longer
        // than the threshold is read in pieces of up to 16384 bytes, a shorter one in a single
        // step.
        QTest::addColumn<QList<qint64>>("pieces");
        QTest::addColumn<QVariant>("value");

        // 2097152 bytes make exactly 128 pieces of 16384. The expected list is built with
        // parentheses, QList<qint64>(128, 16384), because braces would give a list of just those
        // two numbers.
        const QByteArray twoMegabytes = bytesOf(2 * oneMegabyte, 13);
        const QString text = textOf(40000);
        struct Case {
            const char *name;
            const char *column;
            QByteArray file;
            qint64 threshold;
            QList<qint64> pieces;
            QVariant value;
        };
        const QList<Case> cases = {
            {"binary 2 MB above threshold", "bPicture", twoMegabytes, oneMegabyte, QList<qint64>(128, 16384),
             twoMegabytes},
            {"binary 40000 above threshold", "bPicture", bytesOf(40000), 10000, {16384, 16384, 7232}, bytesOf(40000)},
            {"binary 5000 in one go", "bPicture", bytesOf(5000), oneMegabyte, {5000}, bytesOf(5000)},
            {"binary empty file", "bPicture", QByteArray(), oneMegabyte, {0}, QByteArray("")},
            {"text 40000 above threshold", "bNotes", text.toLatin1(), 10000, {16384, 16384, 7232}, text},
            {"text in one go", "bNotes", QByteArray("Gr\xfc\xdf" "e"), oneMegabyte, {5},
             QStringLiteral("Gr\u00fc\u00dfe")},
            {"text empty file", "bNotes", QByteArray(), oneMegabyte, {0}, QStringLiteral("")},
        };
        for (const QString &engine : testdb::engines()) {
            for (const Case &c : cases) {
                QTest::newRow(qPrintable(engine + QLatin1String(": ") + QLatin1String(c.name)))
                    << engine << QString::fromLatin1(c.column) << c.file << c.threshold << c.pieces << c.value;
            }
        }
    }
    void fileToBlob()
    {
        QFETCH(QString, column);
        QFETCH(QByteArray, file);
        QFETCH(qint64, threshold);
        QFETCH(QList<qint64>, pieces);
        QFETCH(QVariant, value);
        CV_OPEN_TEST_DB(t);
        createBlobTable(t);
        // The field held something before: the file's contents replace it.
        CV_CHECK(insertRow(t, column, column == QLatin1String("bPicture") ? QVariant(QByteArray("old"))
                                                                          : QVariant(QStringLiteral("old"))));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logo.bmp"));
        writeFile(path, file);

        db::Recordset rs;
        CV_CHECK(openRow(t, rs));
        QList<qint64> seen;
        CV_CHECK(bas_blob::fileToBlob(path, rs[column], threshold, [&seen](qint64 n) { seen << n; }));
        // The transfer has only changed the pending row. It must be saved before the recordset is
        // closed, or storedValue() would not find the new contents.
        CV_CHECK(rs.update());
        rs.close();
        QCOMPARE(seen, pieces);
        QVERIFY(!heldOpen(path));
        // The source file must come through the transfer unchanged.
        QCOMPARE(readFile(path), file);

        QVariant stored;
        CV_CHECK(stored = storedValue(t, column));
        QVERIFY2(!db::isNull(stored), "an empty file gives an empty value, not Null");
        // The type is checked on its own, so that text coming back as bytes, or bytes as text, is
        // told apart from wrong contents.
        QCOMPARE(stored.typeId(), value.typeId());
        QVERIFY(stored == value);
    }

    // A field of another type: nothing is read or written, the file is only opened.
    void otherTypeLeavesBoth_data() { testdb::addEngineRows(); }
    void otherTypeLeavesBoth()
    {
        CV_OPEN_TEST_DB(t);
        createBlobTable(t);
        CV_CHECK(insertRow(t, QStringLiteral("bCount"), 42));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("count.bin"));
        const QByteArray content("untouched content");
        writeFile(path, content);

        db::Recordset rs;
        CV_CHECK(openRow(t, rs));
        // The existing content has to survive, so the file may not be cut merely because it was
        // opened; that may happen only once the field's type is known to be one that is copied.
        CV_CHECK(bas_blob::blobToFile(rs[QStringLiteral("bCount")], path, -1, oneMegabyte));
        QCOMPARE(readFile(path), content);
        CV_CHECK(bas_blob::fileToBlob(path, rs[QStringLiteral("bCount")], oneMegabyte));
        // adEditNone shows that the transfer did not even begin an edit on the row.
        QCOMPARE(rs.editMode(), db::adEditNone);
        QCOMPARE(rs.value(QStringLiteral("bCount")).toInt(), 42);

        const QString missing = dir.filePath(QStringLiteral("created.bin"));
        // Opening for output creates a missing file even though nothing is then written, which
        // leaves it at length 0.
        CV_CHECK(bas_blob::blobToFile(rs[QStringLiteral("bCount")], missing, -1, oneMegabyte));
        QVERIFY(QFile::exists(missing));
        QCOMPARE(QFileInfo(missing).size(), 0);
        QVERIFY(!heldOpen(path));
        QVERIFY(!heldOpen(missing));
    }

    // The settings dialog may load two logos into the same pending row before it is
    // saved, writing each back out to a file: every transfer moves the whole latest value.
    void repeatedTransfersOnOneRow_data() { testdb::addEngineRows(); }
    void repeatedTransfersOnOneRow()
    {
        CV_OPEN_TEST_DB(t);
        createBlobTable(t);
        CV_CHECK(insertRow(t, QStringLiteral("bPicture"), QVariant()));
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first.bmp")), second = dir.filePath(QStringLiteral("second.bmp")),
                      out = dir.filePath(QStringLiteral("cvlogo.bmp"));
        // The second logo is half as long as the first, so 20000 bytes of the first would remain
        // visible if either the field or the output file were not fully replaced.
        writeFile(first, bytesOf(40000, 3));
        writeFile(second, bytesOf(20000, 5));

        db::Recordset rs;
        CV_CHECK(openRow(t, rs));
        db::Field logo = rs[QStringLiteral("bPicture")];
        for (const QString &source : {first, second}) {
            // There is no update() between the two calls, so blobToFile has to read the value
            // still pending in the row, not the one the engine holds.
            CV_CHECK(bas_blob::fileToBlob(source, logo, 10000));
            CV_CHECK(bas_blob::blobToFile(logo, out, -1, oneMegabyte));
            QVERIFY2(readFile(out) == readFile(source), qPrintable(source));
        }
        CV_CHECK(rs.update());
        QVERIFY(storedValue(t, QStringLiteral("bPicture")).toByteArray() == readFile(second));
    }

    // Files that cannot be used are reported with the runtime's file error numbers, and
    // reading never creates the file it was asked to read.
    void fileErrors_data() { testdb::addEngineRows(); }
    void fileErrors()
    {
        CV_OPEN_TEST_DB(t);
        createBlobTable(t);
        CV_CHECK(insertRow(t, QStringLiteral("bPicture"), bytesOf(100)));
        QTemporaryDir dir;
        db::Recordset rs;
        CV_CHECK(openRow(t, rs));
        db::Field logo = rs[QStringLiteral("bPicture")];

        const QString inMissingFolder = dir.filePath(QStringLiteral("no such folder/cvlogo.bmp"));
        // A missing parent folder and a path that is itself a folder are different errors: the
        // first gives PathNotFound, the second PathFileAccess.
        CV_EXPECT_ERROR(bas_blob::blobToFile(logo, inMissingFolder, -1, oneMegabyte), bas_blob::fileErr::PathNotFound);
        CV_EXPECT_ERROR(bas_blob::blobToFile(logo, dir.path(), -1, oneMegabyte), bas_blob::fileErr::PathFileAccess);

        const QString missing = dir.filePath(QStringLiteral("missing.bmp"));
        CV_EXPECT_ERROR(bas_blob::fileToBlob(missing, logo, oneMegabyte), bas_blob::fileErr::FileNotFound);
        QVERIFY2(!QFile::exists(missing), "reading a missing file must not create it");
        CV_EXPECT_ERROR(bas_blob::fileToBlob(dir.path(), logo, oneMegabyte), bas_blob::fileErr::PathFileAccess);
        // The failed reads must leave the row out of edit mode and the stored 100 bytes as they
        // were.
        QCOMPARE(rs.editMode(), db::adEditNone);
        QVERIFY(storedValue(t, QStringLiteral("bPicture")).toByteArray() == bytesOf(100));
    }

    // A transfer that fails after the file was opened still closes it.
    void fileClosedAfterFailure_data() { testdb::addEngineRows(); }
    void fileClosedAfterFailure()
    {
        if (!QFileInfo::exists(QStringLiteral("/proc/self/fd")))
            QSKIP("needs /proc to see the process's open files");
        CV_OPEN_TEST_DB(t);
        createBlobTable(t);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cvlogo.bmp"));

        // No current row: reading the field fails once the file is open.
        db::Recordset empty;
        CV_CHECK(openRow(t, empty));
        QVERIFY(empty.eof());
        CV_EXPECT_ERROR(bas_blob::blobToFile(empty[QStringLiteral("bPicture")], path, -1, oneMegabyte),
                        db::err::BofOrEof);
        // The file's existence proves that the failure came after it was opened, which is the
        // situation the handle check is about.
        QVERIFY(QFile::exists(path));
        QVERIFY(!heldOpen(path));

        // A read-only row: putting the first piece into the field fails.
        CV_CHECK(insertRow(t, QStringLiteral("bPicture"), QVariant()));
        writeFile(path, bytesOf(40000));
        db::Recordset readOnly;
        CV_CHECK(openRow(t, readOnly, db::adLockReadOnly));
        // The same failure is provoked on both paths: 40000 bytes are above the threshold of 10000
        // and go in pieces, while the next call's threshold of one megabyte makes them go in one
        // step.
        CV_EXPECT_ERROR(bas_blob::fileToBlob(path, readOnly[QStringLiteral("bPicture")], 10000), db::err::NotSupported);
        QVERIFY(!heldOpen(path));
        CV_EXPECT_ERROR(bas_blob::fileToBlob(path, readOnly[QStringLiteral("bPicture")], oneMegabyte),
                        db::err::NotSupported);
        QVERIFY(!heldOpen(path));
    }
};

// Supplies a main() with a QCoreApplication, so no display is needed. The moc file is included
// below the class because Q_OBJECT is used in a .cpp file and its generated code needs the full
// class definition.
QTEST_GUILESS_MAIN(TestBasBlob)
#include "tst_bas_blob.moc"
