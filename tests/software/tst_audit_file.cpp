/*
 * Tests the reader of line-based audit files and the helpers that turn their values into text,
 * numbers and dates. Bytes go through readAuditLines, readAuditFile or an AuditReader, which yield
 * AuditLine objects holding a key and numbered values, and helpers such as osText, wholeNumber and
 * auditDate then convert single values. Failures come as exceptions with a number and a
 * description: a file that is no audit file is refused whole, while a line that is too long costs
 * just that line. The number and date rows are written in US English form, so the default locale
 * is state the tests share, and a test that changes it has to put it back.
 */
#include "audit_file.h"
#include "regional.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace software;

// Makes the enum known to Qt's meta-type system, so that it can be a column type in keys_data and
// be fetched in keys.
Q_DECLARE_METATYPE(software::AuditKey)

class TestAuditFile : public QObject {
    Q_OBJECT

private slots:
    // Runs before the first test. Rows such as "1,024" and "12/31/2001" are written in US form, so
    // their results must not depend on the machine's own locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void keys_data();
    void keys();
    void pieces_data();
    void pieces();
    void lineEnds_data();
    void lineEnds();
    void overlongLines_data();
    void overlongLines();
    void textForms_data();
    void textForms();
    void wholeNumbers_data();
    void wholeNumbers();
    void dates_data();
    void dates();
    void shippedDatesWhereTheSystemNamesNoRegionalSettings();
    void missingValue();
    void unnamedProduct_data();
    void unnamedProduct();
    void refusedFiles_data();
    void refusedFiles();
    void unreadableFile();
    void codePageLines_data();
    void codePageLines();
};

// A key is matched without regard to case but as the whole piece: a blank on either side makes it
// Other, because nothing is trimmed before the lookup.
void TestAuditFile::keys_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<AuditKey>("key");
    QTest::newRow("upper") << "COMPUTERNAME" << AuditKey::ComputerName;
    QTest::newRow("lower") << "swexe" << AuditKey::SwExe;
    QTest::newRow("mixed") << "BiosDate" << AuditKey::BiosDate;
    QTest::newRow("blank before") << " RAM" << AuditKey::Other;
    QTest::newRow("blank after") << "RAM " << AuditKey::Other;
    QTest::newRow("empty line") << "" << AuditKey::Other;
    QTest::newRow("unknown") << "SERIAL" << AuditKey::Other;
}

void TestAuditFile::keys()
{
    QFETCH(QString, piece);
    QFETCH(AuditKey, key);
    QCOMPARE(auditKey(piece), key);
}

// Piece 0 is the key and piece n is value n, so the longest list expected here is the key and five
// values.
void TestAuditFile::pieces_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("blanks belong to the piece") << "IP:: 10.0.0.1 " << QStringList{"IP", " 10.0.0.1 "};
    // A letter written with its colon gives its colon to the next value.
    QTest::newRow("colon before the separator")
        << "DISK::C:::Fixed::100::50::NTFS" << QStringList{"DISK", "C", ":Fixed", "100", "50", "NTFS"};
    // A separator at the very end still opens a value, which is empty. "OS::XP::" therefore has a
    // value 2, unlike "OS::XP", where it would be missing.
    QTest::newRow("ends with the separator") << "OS::XP::" << QStringList{"OS", "XP", ""};
    QTest::newRow("no separator") << "RAM" << QStringList{"RAM"};
    // Four colons are two separators with an empty value 1 between them, so "b" keeps its place as
    // value 2.
    QTest::newRow("empty pieces") << "SWEXE::::b" << QStringList{"SWEXE", "", "b"};
    // No key reads beyond value 5 (DISK): a line of many values holds no more.
    QTest::newRow("values beyond the fifth")
        << "DISK::C::Fixed::100::50::NTFS::x::y" << QStringList{"DISK", "C", "Fixed", "100", "50", "NTFS"};
}

void TestAuditFile::pieces()
{
    QFETCH(QString, line);
    QFETCH(QStringList, pieces);
    QCOMPARE(parseAuditLine(line).pieces, pieces);
}

// CR ends a line and an LF straight after it belongs to that end; an LF with no CR before it is
// ordinary text. A line end at the end of the file does not open a further, empty line.
void TestAuditFile::lineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("A::1\r\nB::2\r\n") << QStringList{"A::1", "B::2"};
    QTest::newRow("CR alone") << QByteArray("A::1\rB::2\r") << QStringList{"A::1", "B::2"};
    QTest::newRow("LF stays in the line") << QByteArray("A::1\nB::2\r\n") << QStringList{"A::1\nB::2"};
    QTest::newRow("last line without end") << QByteArray("A::1\r\nB::2") << QStringList{"A::1", "B::2"};
    // The second CR LF ends a line that holds nothing. It is kept, so the count of lines read
    // still matches the position in the file.
    QTest::newRow("empty lines kept") << QByteArray("A\r\n\r\nB") << QStringList{"A", "", "B"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("tab inside") << QByteArray("CPU::x86\tFamily 6") << QStringList{"CPU::x86\tFamily 6"};
}

void TestAuditFile::lineEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QStringList read;
    for (const AuditLine &line : readAuditLines(bytes))
        read << line.text;
    QCOMPARE(read, lines);
}

void TestAuditFile::overlongLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("read");
    // 5 + 3 x 1,000,000 = 3,000,005 bytes, far beyond the limit and many times 65536, so the end
    // of the line is not in the block where the line starts.
    const QByteArray values = "CPU::" + QByteArray("a::").repeated(1000000);
    // The form overlongLines gives an error: number, description, then the first nine characters
    // of the line, here "CPU::a::a".
    const QString refused = QStringLiteral("59 Bad record length: line 2 is longer than 65536 characters. CPU::a::a");
    QTest::newRow("CR LF") << "A::1\r\n" + values + "\r\nB::2" << QStringList{"A::1", refused, "B::2"};
    QTest::newRow("CR alone") << "A::1\r" + values + "\rB::2\r" << QStringList{"A::1", refused, "B::2"};
    QTest::newRow("last line") << "A::1\r\n" + values << QStringList{"A::1", refused};
    // The CR ends one read of the file and the LF begins the next.
    QByteArray across = "A::1\r\nCPU::";
    // Fills the text to 3 x 65536 - 1 = 196607 bytes, so the CR is the last byte of the third
    // 65536-byte block and the LF the first of the fourth. A reader that forgot the CR between
    // blocks would return "\nB::2" as the next line.
    across += QByteArray(3 * 65536 - 1 - across.size(), 'b') + "\r\nB::2";
    // Chopping "a::a" off the expected text leaves "CPU::", and "bbbb" completes the nine
    // characters shown for this line.
    QTest::newRow("CR LF across reads") << across << QStringList{"A::1", refused.chopped(4) + "bbbb", "B::2"};
    // "CPU::" is 5 characters, so the line is exactly MaxAuditLine long: the limit itself is still
    // accepted.
    QTest::newRow("longest line read") << "A::1\r\nCPU::" + QByteArray(MaxAuditLine - 5, 'c') + "\r\nB::2"
                                       << QStringList{"A::1", "CPU::cccc", "B::2"};
}

// A line beyond the longest read is an error of that line, shown with its start, and
// the reader goes on with the next line without having held the line whole.
void TestAuditFile::overlongLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, read);
    // QBuffer works on the array it is given without copying it, so bytes must outlive both the
    // buffer and the reader.
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    AuditReader reader(buffer);
    QStringList got;
    for (;;) {
        // The try block is inside the loop so that the same reader is asked again after an error;
        // this is what shows that it resumes at the next line.
        try {
            AuditLine line;
            if (!reader.next(line))
                break;
            // Nine characters are enough to tell the lines apart and keep a failure message
            // readable.
            got << line.text.left(9);
        } catch (const AuditLineError &e) {
            got << QString::number(e.number) + QLatin1Char(' ') + e.description + QLatin1Char(' ') + e.line.left(9);
        }
    }
    QCOMPARE(got, read);
}

// The three forms differ in what they trim and where they cut. A bar separates several devices or
// addresses, and the text before the first bar is kept.
void TestAuditFile::textForms_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    QTest::newRow("os trimmed") << "os" << "  Windows XP  " << "Windows XP";
    QTest::newRow("os service pack") << "os" << "Windows 2000 Service Pack 4" << "Windows 2000 SP 4";
    // The replacement ignores case and is made at each occurrence, not just the first.
    QTest::newRow("os lower case, twice") << "os" << "XP service pack 2 SERVICE PACK 3" << "XP SP 2 SP 3";
    QTest::newRow("device first of several") << "device" << " Logitech Mouse | PS/2 Mouse" << "Logitech Mouse";
    QTest::newRow("device alone") << "device" << " Standard VGA " << "Standard VGA";
    // The result is as if the whole value were trimmed first and cut at the bar afterwards: the
    // leading blank goes, but the one before the bar was inside the value and stays.
    QTest::newRow("mac keeps blank before bar") << "mac" << " 00-0C-29-AA-BB-CC |00-0C-29-AA-BB-CD"
                                                << "00-0C-29-AA-BB-CC ";
    QTest::newRow("mac alone") << "mac" << " 00-0C-29-AA-BB-CC " << "00-0C-29-AA-BB-CC";
}

void TestAuditFile::textForms()
{
    QFETCH(QString, form);
    QFETCH(QString, value);
    QFETCH(QString, stored);
    // Any form other than "os" and "device" falls through to firstMacAddress, so a new form in the
    // data needs its own branch here.
    const QString result = form == QLatin1String("os") ? osText(value)
        : form == QLatin1String("device")              ? firstDevice(value)
                                                       : firstMacAddress(value);
    QCOMPARE(result, stored);
}

void TestAuditFile::wholeNumbers_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<int>("number");
    QTest::newRow("plain") << "512" << true << 512;
    QTest::newRow("blanks") << " 2 " << true << 2;
    // A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where ordinary rounding up
    // would give 3 and 4.
    QTest::newRow("half to even down") << "2.5" << true << 2;
    QTest::newRow("half to even up") << "3.5" << true << 4;
    QTest::newRow("group separator") << "1,024" << true << 1024;
    QTest::newRow("negative") << "-7.4" << true << -7;
    QTest::newRow("upper limit") << "2147483647" << true << 2147483647;
    // Text that is not a number as a whole gives an empty result, not an exception and not 0. The
    // 0 in these rows is a filler that wholeNumbers does not compare.
    QTest::newRow("word") << "two" << false << 0;
    QTest::newRow("unit") << "512 MB" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
}

void TestAuditFile::wholeNumbers()
{
    QFETCH(QString, value);
    QFETCH(bool, isNumber);
    QFETCH(int, number);
    const std::optional<qint32> n = wholeNumber(value);
    QCOMPARE(n.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*n, number);
}

void TestAuditFile::dates_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QDate>("date");
    QTest::newRow("month first") << "12/31/2001" << QDate(2001, 12, 31);
    QTest::newRow("year first") << "2001-12-31" << QDate(2001, 12, 31);
    QTest::newRow("no date") << "unknown" << QDate();
    // A day the month does not have is no date; it is not carried over into March.
    QTest::newRow("no such day") << "02/31/2001" << QDate();
}

void TestAuditFile::dates()
{
    QFETCH(QString, value);
    QFETCH(QDate, date);
    // An empty result is turned into a null QDate, which is how the rows without a date state
    // their expectation.
    QCOMPARE(auditDate(value).value_or(QDate()), date);
}

// A value a key reads, missing from its line, and a number beyond 32 bits are the
// import's errors 9 and 6.
void TestAuditFile::missingValue()
{
    // The line has one piece, its key, so value 1 is absent. hasValue reports that quietly, while
    // value throws.
    const AuditLine ram = parseAuditLine(QStringLiteral("RAM"));
    QVERIFY(!ram.hasValue(1));
    try {
        ram.value(1);
        QFAIL("no error for a missing value");
    } catch (const AuditError &e) {
        QCOMPARE(e.number, auditError::SubscriptOutOfRange);
    }
    // The first is above 2147483647 and the second is one below -2147483648. A number out of range
    // throws, whereas text that is no number gives an empty result.
    for (const char *value : {"3000000000", "-2147483649"}) {
        try {
            wholeNumber(QLatin1String(value));
            QFAIL(value);
        } catch (const AuditError &e) {
            QCOMPARE(e.number, auditError::Overflow);
        }
    }
}

// Under LANG=C.UTF-8 the system names no regional settings, and the program reads in
// its own: the BIOS dates of the shipped audit files are the agent's, month first.
void TestAuditFile::shippedDatesWhereTheSystemNamesNoRegionalSettings()
{
    // Checks the precondition main sets up through LC_ALL; under another system locale the test
    // would not exercise the fallback.
    QCOMPARE(QLocale::system().language(), QLocale::C);
    ctl::useRegionalSettings();
    const QDir shipped(qEnvironmentVariable("CORVANE_HOME") + QStringLiteral("/cvdata"));
    QMap<QString, QDate> biosDates;
    for (const QString &name : shipped.entryList({QStringLiteral("*.aud")}, QDir::Files)) {
        for (const AuditLine &line : readAuditFile(shipped.filePath(name)))
            if (line.key == AuditKey::BiosDate)
                biosDates.insert(name, auditDate(line.value(1)).value_or(QDate()));
    }
    // Undoes the change of default locale before the comparison, because a failing QCOMPARE
    // returns at once and the later tests would then run under the wrong locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QMap<QString, QDate> expected{{QStringLiteral("acct01.aud"), QDate(2002, 6, 12)},
                                        {QStringLiteral("lab-pc01.aud"), QDate(2001, 11, 20)},
                                        {QStringLiteral("sales01.aud"), QDate(2002, 6, 12)}};
    // The maps must match in full, so a further .aud file with a BIOS date in that folder also
    // fails the test until it is listed.
    QCOMPARE(biosDates, expected);
}

// The mark of an unnamed product is value 4 being an x, in either case, followed by one blank. A
// bare "x" counts as a real name, so trimming the value would change the outcome.
void TestAuditFile::unnamedProduct_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("unnamed");
    QTest::newRow("named") << "SWEXE::a.exe::1.0::x::Editor" << false;
    QTest::newRow("x and blank") << "SWEXE::a.exe::1.0::x::x " << true;
    QTest::newRow("capital X and blank") << "SWEXE::a.exe::1.0::x::X " << true;
    QTest::newRow("x without blank") << "SWEXE::a.exe::1.0::x::x" << false;
    // This line stops at value 2. The missing value 4 means unnamed and must not surface as the
    // error that value(4) would throw.
    QTest::newRow("no value 4") << "SWEXE::a.exe::1.0" << true;
}

void TestAuditFile::unnamedProduct()
{
    QFETCH(QString, line);
    QFETCH(bool, unnamed);
    QCOMPARE(isUnnamedProduct(parseAuditLine(line)), unnamed);
}

void TestAuditFile::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    // The length is given because the text holds a NUL, where a plain C string would end: 19 bytes
    // for the first line with its end, 6 for "RAM::5" and 3 control bytes make 28.
    QTest::newRow("binary") << QByteArray("COMPUTERNAME::PC1\r\nRAM::5\0\1\2", 28) << "binary data";
    QTest::newRow("two-byte text") << QByteArray("C\0O\0M\0", 6) << "binary data";
    // The accented letters are two-byte UTF-8 sequences. Read in the code page they would come out
    // as wrong letters, so the file is refused instead.
    QTest::newRow("UTF-8") << QByteArray("COMPUTERNAME::PC1\r\nUSERID::J\xc3\xa9r\xc3\xb4me\r\n")
                                     << "line 2 is not text in this workstation's code page";
    // The second name is in lower case because keys match in any case; the message counts lines
    // from 1.
    QTest::newRow("second computer") << QByteArray("COMPUTERNAME::PC1\r\nRAM::512\r\ncomputername::PC2\r\n")
                                     << "line 3 names a second computer";
}

// A file that is no audit file is refused whole, before any of it is applied.
void TestAuditFile::refusedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    try {
        readAuditLines(bytes);
        QFAIL("the file was read");
    } catch (const AuditError &e) {
        QCOMPARE(e.number, auditError::BadFileMode);
        // Compares just the telling part, so the wording around it may change freely.
        QVERIFY2(e.description.contains(why), qPrintable(e.description));
    }
}

void TestAuditFile::unreadableFile()
{
    QTemporaryDir dir;
    try {
        readAuditFile(dir.filePath(QStringLiteral("missing.aud")));
        QFAIL("a missing file was read");
    } catch (const AuditError &e) {
        QCOMPARE(e.number, auditError::FileNotFound);
    }
    // Text in the workstations' code page, Windows-1252, is read as it stands.
    QFile file(dir.filePath(QStringLiteral("ok.aud")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this line
    // tells the two encodings apart.
    file.write("COMPUTERNAME::PC1\r\nUSERID::J\xe9r\xf4me\x80\r\n");
    // Closing writes out what is still buffered, so that readAuditFile finds the complete text.
    file.close();
    const std::vector<AuditLine> lines = readAuditFile(file.fileName());
    QCOMPARE(lines.size(), size_t(2));
    QCOMPARE(lines[1].value(1), QStringLiteral("Jérôme€"));
}

void TestAuditFile::codePageLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("read");
    // A last byte 0xC2-0xF4 begins a UTF-8 sequence that never ends: the line is no
    // UTF-8, so it is text in the code page.
    QTest::newRow("ends in ß") << QByteArray("USERID::lwei\xdf") << QStringLiteral("USERID::lweiß");
    QTest::newRow("ends in é") << QByteArray("USERID::Jos\xe9") << QStringLiteral("USERID::José");
    QTest::newRow("ends in ä") << QByteArray("DISPLAY::Bildschirm gro\xdf und M\xe4") << QStringLiteral("DISPLAY::Bildschirm groß und Mä");
    QTest::newRow("ends in à") << QByteArray("USERID::\xe0") << QStringLiteral("USERID::à");
    QTest::newRow("ends in ñ") << QByteArray("USERID::Pe\xf1") << QStringLiteral("USERID::Peñ");
    QTest::newRow("é inside and at the end") << QByteArray("USERID::\xe9t\xe9") << QStringLiteral("USERID::été");
}

// Lines in Windows-1252 whose last letter is accented are read in the code page, in the
// middle of a file as at its end.
void TestAuditFile::codePageLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, read);
    // The same line once in the middle of a file and once as its last, without a line end.
    for (const QByteArray &file : {"COMPUTERNAME::PC1\r\n" + line + "\r\nRAM::512\r\n", "COMPUTERNAME::PC1\r\n" + line}) {
        std::vector<AuditLine> lines;
        try {
            lines = readAuditLines(file);
        } catch (const AuditError &e) {
            QFAIL(qPrintable(e.description));
        }
        // The first file has the RAM line after the tested one, three lines in all; the second
        // ends with the tested line, which makes two.
        QCOMPARE(lines.size(), size_t(file.endsWith("512\r\n") ? 3 : 2));
        QCOMPARE(lines[1].text, read);
    }
    // The start kept of a line too long (its first 100 bytes) ends on the accented
    // letter: the line is still an error of its length, not a file in another encoding.
    constexpr qsizetype ShownLengthForTests = 100;
    // 8 bytes of "USERID::", 91 of "x" and the accented one make 100, so the accented byte is the
    // last of the part that is kept.
    QByteArray longLine = "USERID::" + QByteArray(ShownLengthForTests - 9, 'x') + line.right(1);
    // These bytes alone fill the limit, so together with the 100 before them the line is certain
    // to be too long.
    longLine += QByteArray(MaxAuditLine, 'y');
    QByteArray bytes = "COMPUTERNAME::PC1\r\n" + longLine + "\r\nRAM::512\r\n";
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    AuditReader reader(buffer);
    AuditLine first;
    QVERIFY(reader.next(first));
    // The length error has to arrive as an AuditLineError. If the cut-off start were taken for
    // another encoding, the plain AuditError would reach the second handler and fail the test.
    try {
        AuditLine second;
        reader.next(second);
        QFAIL("a line too long was read");
    } catch (const AuditLineError &e) {
        QCOMPARE(e.number, auditError::BadRecordLength);
        QVERIFY2(e.line.startsWith(QStringLiteral("USERID::xxx")), qPrintable(e.line.left(20)));
        // One byte is one character in this code page, so byte 100 is found at index 99 of the
        // text.
        QCOMPARE(e.line.mid(ShownLengthForTests - 1, 1), read.right(1));
    } catch (const AuditError &e) {
        QFAIL(qPrintable(e.description));
    }
    // The reader stays usable after the error: it has skipped the rest of the long line and
    // delivers the one after it.
    AuditLine next;
    QVERIFY(reader.next(next));
    QCOMPARE(next.text, QStringLiteral("RAM::512"));
}

// Run as under LANG=C.UTF-8, as the tests and CI run, whatever the calling shell says.
int main(int argc, char *argv[])
{
    // Set before the application object exists, so that Qt sees it when it first reads the locale.
    // LC_ALL outranks LANG and the other LC_ variables, whatever they hold.
    qputenv("LC_ALL", "C.UTF-8");
    QCoreApplication app(argc, argv);
    TestAuditFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_audit_file.moc"
