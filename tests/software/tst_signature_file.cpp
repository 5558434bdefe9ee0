/*
 * Feeds signature files to readSignatureFile and checks what comes back by two routes: the
 * signatures handed to the callback during the read, and the counts of lines and skipped lines it
 * returns. Small inputs are table rows, each written over the same file in a temporary folder and
 * compared as flattened text. Paths that cannot be read must end in a db::Error with a set number
 * and description. The last test writes files of many megabytes and limits how far the read may
 * raise peak memory.
 */
#include "error.h"
#include "peak_memory.h"
#include "signature_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using software::readSignatureFile;
using software::Signature;
using software::SignatureLines;

class TestSignatureFile : public QObject {
    Q_OBJECT

private slots:
    void readsAndChecksEveryLine_data();
    void readsAndChecksEveryLine();
    void unreadableFileIsAnError_data();
    void unreadableFileIsAnError();
    void hugeFilesInBoundedMemory();

private:
    QString write(const QByteArray &content);
    // Shared by all the tests, so the names in it must stay apart: nothing may create missing.txt,
    // and folder.txt is a directory.
    QTemporaryDir m_dir;
};

// Replaces what the previous row left, and returns the path. The local QFile closes on return, so
// the content is on disk before the caller reads it.
QString TestSignatureFile::write(const QByteArray &content)
{
    const QString path = m_dir.filePath(QStringLiteral("signatures.txt"));
    QFile file(path);
    // Ends the whole run, as QVERIFY's bare return does not fit a function that returns a value.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write the test file");
    return path;
}

void TestSignatureFile::readsAndChecksEveryLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("signatures"); // line:key|product|protect|ignore|override
    QTest::addColumn<int>("skipped");
    // Good and skipped lines together, without the header and the file's last line.
    QTest::addColumn<int>("lines");
    // 41 bytes with its line end; the row on CR LF across reads counts on h.size().
    const QByteArray h = "exe::product::protect::ignore::override\r\n";
    // An empty last line, so that every line before it is a signature line.
    const QByteArray end = "\r\n";
    // Both are exactly at the longest length accepted; one character more makes the line a skipped
    // one.
    const QByteArray key30(30, 'K');
    const QByteArray product70(70, 'p');

    QTest::newRow("empty file") << QByteArray() << QStringList{} << 0 << 0;
    QTest::newRow("header only") << QByteArray("header") << QStringList{} << 0 << 0;
    QTest::newRow("header and line end") << h << QStringList{} << 0 << 0;
    QTest::newRow("header and one line") << h + "A.EXE::Alpha::0::0::0\r\n" << QStringList{} << 0 << 0;
    QTest::newRow("last line of the file is not read")
        << h + "A.EXE::Alpha::0::0::0\r\nB.EXE::Beta::1::-1::0" << QStringList{"1:A.EXE|Alpha|0|0|0"} << 0 << 1;
    // A line end closes Beta's line but starts no new one, so Beta is still the last line. Only a
    // second line end, as in the next row, adds an empty last line and lets Beta through.
    QTest::newRow("nor when a line end follows it")
        << h + "A.EXE::Alpha::0::0::0\r\nB.EXE::Beta::1::-1::0\r\n" << QStringList{"1:A.EXE|Alpha|0|0|0"} << 0 << 1;
    QTest::newRow("an empty last line: every line before it is read")
        << h + "A.EXE::Alpha::0::0::0\r\nB.EXE::Beta::1::-1::0\r\n" + end
        << QStringList{"1:A.EXE|Alpha|0|0|0", "2:B.EXE|Beta|1|1|0"} << 0 << 2;
    QTest::newRow("a CR alone ends a line")
        << QByteArray("h\rA.EXE::Alpha::-1::0::1\r\r") << QStringList{"1:A.EXE|Alpha|1|0|1"} << 0 << 1;
    // The LFs stay inside the first line, so the whole content is the header and nothing is left
    // to count.
    QTest::newRow("a LF alone does not") << QByteArray("h\nA.EXE::Alpha::0::0::0\n") + end << QStringList{} << 0 << 0;
    QTest::newRow("further fields ignored")
        << h + "A.EXE::Alpha::0::1::0::extra::more\r\n" + end << QStringList{"1:A.EXE|Alpha|0|1|0"} << 0 << 1;
    // Four colons are two separators with an empty field between them. A product may be empty, a
    // key may not.
    QTest::newRow("empty product") << h + "SETUP.EXE::::0::-1::0\r\n" + end << QStringList{"1:SETUP.EXE||0|1|0"} << 0 << 1;
    QTest::newRow("apostrophes kept") << h + "O'NEIL.EXE::Bob's ''Tool''::0::0::0\r\n" + end
                                      << QStringList{"1:O'NEIL.EXE|Bob's ''Tool''|0|0|0"} << 0 << 1;
    QTest::newRow("fields are not trimmed")
        << h + " A.EXE :: Alpha ::0::0::0\r\n" + end << QStringList{"1: A.EXE | Alpha |0|0|0"} << 0 << 1;
    // Byte 80 tells the encodings apart: it is the euro sign in Windows-1252 but a control
    // character in Latin-1, while C9 and E9 are the same letters in both.
    QTest::newRow("Windows-1252") << h + "CAF\xc9.EXE::Caf\xe9 \x80 Suite::0::0::0\r\n" + end
                                  << QStringList{QStringLiteral("1:CAF\u00c9.EXE|Caf\u00e9 \u20ac Suite|0|0|0")} << 0 << 1;
    QTest::newRow("longest key and product")
        << h + key30 + "::" + product70 + "::0::0::0\r\n" + end
        << QStringList{QStringLiteral("1:") + QString::fromLatin1(key30) + QLatin1Char('|') + QString::fromLatin1(product70)
                       + QStringLiteral("|0|0|0")}
        << 0 << 1;
    QTest::newRow("bad lines skipped and counted, good ones kept")
        << h + "A.EXE::Alpha::0::0::0\r\n"
               "\r\n"                                  // empty
               "B.EXE::Beta::0::0\r\n"                 // four fields
               "::Nameless::0::0::0\r\n"               // no key
               + key30 + "X::Long key::0::0::0\r\n"    // 31 characters
               + "C.EXE::" + product70 + "x::0::0::0\r\n" // product of 71
               + "D.EXE::Delta::yes::0::0\r\n"         // not a flag
               + "E.EXE::Echo::0::2::0\r\n"
               + "F.EXE::Foxtrot::0::0:: 0\r\n"
               + "G.EXE::Golf::-1::-1::-1\r\n" + end
        << QStringList{"1:A.EXE|Alpha|0|0|0", "10:G.EXE|Golf|1|1|1"} << 8 << 10;
    // Which of two lines with one key holds is the import's to decide.
    QTest::newRow("a key twice") << h + "A.EXE::First::0::0::0\r\na.exe::Second::1::1::1\r\n" + end
                                 << QStringList{"1:A.EXE|First|0|0|0", "2:a.exe|Second|1|1|1"} << 0 << 2;
    QTest::newRow("a line of further fields")
        << h + "A.EXE::Alpha::0::1::0::" + QByteArray("x::").repeated(100000) + "\r\n" + end
        << QStringList{"1:A.EXE|Alpha|0|1|0"} << 0 << 1;
    // The five fields at their longest take 30 + 70 + 3 * 2 characters and their separators 4 * 2,
    // 114 in all. What follows must not spoil the line, however little of it the reader keeps.
    QTest::newRow("longest fields and a further one")
        << h + key30 + "::" + product70 + "::-1::-1::-1::" + QByteArray(1000, 'x') + "\r\n" + end
        << QStringList{QStringLiteral("1:") + QString::fromLatin1(key30) + QLatin1Char('|') + QString::fromLatin1(product70)
                       + QStringLiteral("|1|1|1")}
        << 0 << 1;
    // The first 114 characters equal those of the valid line above, ending in -1. A reader that
    // cut the line there without noticing that the flag goes on would accept it.
    QTest::newRow("a flag that goes on and on")
        << h + key30 + "::" + product70 + "::-1::-1::-" + QByteArray(1000, '1') + "\r\n" + end << QStringList{} << 1 << 1;
    QTest::newRow("a line of separators") << h + QByteArray("::").repeated(100000) + "\r\n" + end << QStringList{} << 1 << 1;
    QTest::newRow("CR LF across reads")
        << h + QByteArray(65536 - h.size() - 1, 'z') + "\r\nA.EXE::Alpha::0::0::0\r\n" + end
        << QStringList{"2:A.EXE|Alpha|0|0|0"} << 1 << 2;
}

// The header and the file's last line are not signatures; every other line is
// checked field by field, and a line that fails any check is counted, never kept.
void TestSignatureFile::readsAndChecksEveryLine()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, signatures);
    QStringList got;
    const SignatureLines file = readSignatureFile(write(content), [&got](const Signature &s) {
        // Flags become 0 or 1 here, so -1 and 1 in a file look the same in the expected text.
        got << QString::number(s.line) + QLatin1Char(':')
                   + QStringList{s.exe, s.product, QString::number(s.protect), QString::number(s.ignore),
                                 QString::number(s.overrideProduct)}
                         .join(QLatin1Char('|'));
    });
    QCOMPARE(got, signatures);
    QTEST(file.skipped, "skipped");
    QTEST(file.lines, "lines");
}

void TestSignatureFile::unreadableFileIsAnError_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    QTest::newRow("missing") << "missing.txt" << 53 << "File not found: %1";
    QTest::newRow("a folder") << "folder.txt" << 75 << "Path/File access error: %1";
}

void TestSignatureFile::unreadableFileIsAnError()
{
    QFETCH(QString, name);
    // Runs for both rows; mkpath also succeeds when the folder is already there.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.txt")));
    const QString path = m_dir.filePath(name);
    try {
        readSignatureFile(path, [](const Signature &) {});
        // Reached only when the read returns without throwing.
        QFAIL("no error");
    } catch (const db::Error &e) {
        QTEST(int(e.number()), "number");
        QFETCH(QString, description);
        QCOMPARE(e.description(), description.arg(path));
    }
}

// A file is read a line at a time, and of each line only the start that its fields
// can use is kept: neither a line of millions of separators nor millions of lines
// raise the reader's memory by more than a few megabytes, and every signature comes
// through exactly.
void TestSignatureFile::hugeFilesInBoundedMemory()
{
    const QString path = m_dir.filePath(QStringLiteral("huge.txt"));
    {
        // The inner scope closes the file, so that all of it is written before the first read.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("header\r\nA.EXE::P::0::1::-1\r\n");
        file.write(QByteArray("::").repeated(6000000));
        file.write("\r\nend");
    }
    for (const char *form : {"one line of 6,000,000 separators", "5,000,000 signature lines"}) {
        // The first character of the form picks the case: the second form overwrites the file of
        // the first.
        if (form[0] == '5') {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("header\r\n");
            QByteArray block;
            for (int n = 1; n <= 5000000; ++n) {
                // The key carries the line's number, so a lost, repeated or reordered line shows
                // up in the callback.
                block += "K" + QByteArray::number(n) + ".EXE::P::0::1::-1\r\n";
                // Written in blocks of about 1 MiB; the second condition flushes the remainder
                // after the last line.
                if (block.size() > 1 << 20 || n == 5000000) {
                    QCOMPARE(file.write(block), block.size());
                    block.clear();
                }
            }
            file.write("end");
        }
        int count = 0;
        bool exact = true;
        // Created after the file is written and just before the read, to keep the writing out of
        // the measured growth.
        const testsupport::PeakGrowth peak;
        QVERIFY(peak.measures());
        const SignatureLines lines = readSignatureFile(path, [&](const Signature &s) {
            ++count;
            // Gathered in one flag, since a QVERIFY here would leave only the lambda, and keeping
            // the signatures would itself use up the memory being measured.
            exact = exact && s.line == count && s.ignore && s.overrideProduct && !s.protect
                    && (form[0] == '5' ? s.exe == QStringLiteral("K%1.EXE").arg(count) && s.product == QLatin1String("P")
                                       : s.exe == QLatin1String("A.EXE") && s.product == QLatin1String("P"));
        });
        // Reading the whole file at once took 474 MB for the first, 759 MB for the second.
        QVERIFY2(peak.kb() < 8 * 1024, qPrintable(QStringLiteral("%1: %2 kB").arg(QLatin1String(form)).arg(peak.kb())));
        QVERIFY2(exact, form);
        // Needed beside the flag, which stays true if the callback is never called.
        QCOMPARE(count, form[0] == '5' ? 5000000 : 1);
        const bool oneLine = form[0] != '5';
        // The line of separators has no key, so it is counted and skipped: 1 + 1 = 2 lines in the
        // first form, 5000000 + 0 in the second.
        QCOMPARE(lines.lines, count + oneLine);
        QCOMPARE(lines.skipped, int(oneLine));
    }
}

// Runs on a QCoreApplication, without a display, as nothing here needs a window.
QTEST_GUILESS_MAIN(TestSignatureFile)
#include "tst_signature_file.moc"
