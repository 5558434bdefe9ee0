#include "db_fixtures.h"
#include "error.h"
#include "expression.h"
#include "export.h"
#include "file_size_limit.h"
#include "money.h"
#include "preview.h"
#include "report.h"
#include "report_fixture.h"
#include "values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPdfWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRawFont>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>

using rpt::Report;

class TestReport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aggregates_data();
    void aggregates();
    void displayFormats_data();
    void displayFormats();
    void amountsBeyondTheMoneyRange_data();
    void amountsBeyondTheMoneyRange();
    void numbersThatAreNoneGiveTheErrorText_data();
    void numbersThatAreNoneGiveTheErrorText();
    void longOneLineTextIsFittedByThePartShown_data();
    void longOneLineTextIsFittedByThePartShown();
    void longGrowingTextIsWrappedInWorkOfItsLength_data();
    void longGrowingTextIsWrappedInWorkOfItsLength();
    void wrappedParagraphKeepsItsFirstLineAndItsWords_data();
    void wrappedParagraphKeepsItsFirstLineAndItsWords();
    void wordWiderThanItsFieldIsCutBetweenLetters_data();
    void wordWiderThanItsFieldIsCutBetweenLetters();
    void lettersAndEmojiSequencesStayWhole_data();
    void lettersAndEmojiSequencesStayWhole();
    void emojiSequencesAreDrawnWhole_data();
    void emojiSequencesAreDrawnWhole();
    void joinerInIndicWordsIsShapedByItsScript_data();
    void joinerInIndicWordsIsShapedByItsScript();
    void joiningLettersAreShapedAndMeasuredAsDrawn_data();
    void joiningLettersAreShapedAndMeasuredAsDrawn();
    void lineFromTheRightIsLaidOutAlikeEverywhere();
    void lettersNoFontHoldsAreDrawnAsQtDrawsThem_data();
    void lettersNoFontHoldsAreDrawnAsQtDrawsThem();
    void mirroredCharactersAreDrawnMirroredFromTheRight_data();
    void mirroredCharactersAreDrawnMirroredFromTheRight();
    void pdfTextHoldsWordsFromTheRightAsWritten_data();
    void pdfTextHoldsWordsFromTheRightAsWritten();
    void emojiAreLaidOutAlikeAfterAPdf_data();
    void emojiAreLaidOutAlikeAfterAPdf();
    void grownFieldPushesDownWhatLiesBelow();
    void exportsMatchExpectedFiles_data();
    void exportsMatchExpectedFiles();
    void pageNumbersCountEveryPage();
    void pageNumberIsFittedToItsField_data();
    void pageNumberIsFittedToItsField();
    void grownTextContinuesOnTheNextPage();
    void keepTogetherMovesAWholeGroup_data();
    void keepTogetherMovesAWholeGroup();
    void pictureIsScaledIntoItsField();
    void pdfHasItsPagesTextAndEmbeddedFonts();
    void tenThousandRowsInTwoGroupsToPdf();
    void badLayoutGivesAClearErrorAndRendersNothing_data();
    void badLayoutGivesAClearErrorAndRendersNothing();
    void renderingAddsPagesAndCanBeCancelled();
    void firstPageComesBeforeTheLaterLinesAreMade_data();
    void firstPageComesBeforeTheLaterLinesAreMade();
    void exportCannotWriteGivesError64();
    void exportOnAFullDiskGivesError64_data();
    void exportOnAFullDiskGivesError64();
    void queryOnTheBackEnd_data() { testdb::addEngineRows(); }
    void queryOnTheBackEnd();

private:
    QTemporaryDir m_dir;
};

namespace {

// A report of `rows` detail lines of the given height with the page number in its
// footer, on a Letter page with inch margins.
void pagedReport(Report &r, int rows, double detailHeight)
{
    rpt::Table t;
    t.fields = {{"Line", 3, 4}};
    for (int i = 1; i <= rows; ++i)
        t.rows.push_back({i});
    r.setSource(std::make_unique<rpt::MemorySource>(t));
    r.layout.orientation = 1;
    r.section(Report::Detail).height = detailHeight;
    r.section(Report::Detail).add("Line", "\"Line \" & Line", 0, 0, 3000, detailHeight).calculated = true;
    rpt::Field &f = r.section(Report::PageFooter).add("FldFtrRight", "\"Page \" & Page & \" of \" & Pages", 0, 0, 4000, 300);
    f.calculated = true;
    r.section(Report::PageFooter).height = 300;
}

// The value of an expression over the rows of one column V of the given type;
// nothing when it does not parse or names another field.
std::optional<QVariant> valueOver(const QString &expression, int type, const QVariantList &values)
{
    rpt::Table t;
    t.fields = {{"V", type, 8}};
    for (const QVariant &v : values)
        t.rows.push_back({v});
    auto e = rpt::Expression::parse(expression);
    if (!e || !e->bind(t).isEmpty())
        return std::nullopt;
    return e->evaluate({&t, 0, 0, int(t.rows.size())});
}

// A report of one row whose text prints in the field "Notes", 2200 twips wide unless
// given, of the given section.
// The one field the detail band of a rendered notes report holds; null when the band
// is missing or holds another number of fields.
const rpt::Placed *onlyDetailItem(const rpt::Document &doc)
{
    const auto detail = std::find_if(doc.bands.begin(), doc.bands.end(),
                                     [](const rpt::Band &b) { return b.kind == rpt::Band::Detail; });
    return detail != doc.bands.end() && detail->items.size() == 1 ? &detail->items.front() : nullptr;
}

rpt::Field &notesReport(Report &r, const QString &text, int section, double width = 2200)
{
    rpt::Table t;
    t.fields = {{"Notes", 203, 536870910}};
    t.rows.push_back({text});
    r.setSource(std::make_unique<rpt::MemorySource>(t));
    r.layout.orientation = 1;
    r.section(section).height = 300;
    rpt::Field &f = r.section(section).add("Notes", "Notes", 0, 0, width, 300);
    f.calculated = true;
    return f;
}

// Renders in `r` a notes report of `line` in a detail field 8000 twips wide; `only`
// is the detail band's one field in what `r` rendered, checked to hold the line whole
// on one line. Checks as it goes: the test stops where QTest::currentTestFailed() says
// so.
void renderOneLine(Report &r, const QString &line, const rpt::Placed *&only)
{
    notesReport(r, line, Report::Detail, 8000);
    r.render();
    only = onlyDetailItem(*r.document());
    QVERIFY2(only, "the detail band holds one field");
    QCOMPARE(only->lines, QStringList{line});
}

QStringList pageTexts(const rpt::Page &page)
{
    QStringList out;
    for (const rpt::Placed &p : page.items)
        if (!p.lines.isEmpty())
            out << p.text();
    return out;
}

// How far a line of text reaches drawn in a font.
double drawnWidth(const QString &line, const QFont &font);

QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<cannot read %1>").arg(path);
    return QString::fromUtf8(f.readAll());
}

}

void TestReport::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(m_dir.isValid());
}

void TestReport::aggregates_data()
{
    QTest::addColumn<QString>("aggregate");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("expected"); // as "General Number" prints it

    const QVariantList spread = {2, 4, 4, 4, 5, 5, 7, 9};
    QTest::newRow("sum of cents is exact") << "Sum" << 6 << QVariantList{0.1, 0.2, 0.7} << "1";
    // Seventeen digits: a binary double cannot hold the total, fixed point can.
    QTest::newRow("sum beyond a double's digits") << "Sum" << 6 << QVariantList{"1234567890123.4567", "0.0001"}
                                                 << "1234567890123.4568";
    QTest::newRow("sum of integers") << "Sum" << 3 << QVariantList{1, 2, QVariant(), 4} << "7";
    QTest::newRow("avg of currency") << "Avg" << 6 << QVariantList{1, 2} << "1.5";
    QTest::newRow("avg of doubles") << "Avg" << 5 << QVariantList{0.5, 1.0, QVariant()} << "0.75";
    QTest::newRow("count skips nulls") << "Count" << 202 << QVariantList{"a", QVariant(), "c"} << "2";
    QTest::newRow("max of texts ignores case") << "Max" << 202 << QVariantList{"apple", "Cherry", "banana"} << "Cherry";
    QTest::newRow("min of texts ignores case") << "Min" << 202 << QVariantList{"apple", "Cherry", "Banana"} << "apple";
    QTest::newRow("max of currency") << "Max" << 6 << QVariantList{-3.5, 12.25, 7} << "12.25";
    QTest::newRow("min of integers") << "Min" << 3 << QVariantList{9, -4, QVariant()} << "-4";
    QTest::newRow("sample stdev") << "StDev" << 5 << spread << "2.1380899352994";
    QTest::newRow("sample var") << "Var" << 5 << spread << "4.57142857142857";
    QTest::newRow("sample var of currency") << "Var" << 6 << spread << "4.57142857142857";
    QTest::newRow("stdev of one value is null") << "StDev" << 6 << QVariantList{3} << "";
    QTest::newRow("sum of nulls is null") << "Sum" << 6 << QVariantList{QVariant(), QVariant()} << "";
}

// Every aggregate through the expression of a field, over one column.
void TestReport::aggregates()
{
    QFETCH(QString, aggregate);
    QFETCH(int, type);
    QFETCH(QVariantList, values);
    QFETCH(QString, expected);
    const std::optional<QVariant> value = valueOver(aggregate + "(V)", type, values);
    QVERIFY(value);
    const QVariant &v = *value;
    QCOMPARE(rpt::formatValue(v, "General Number"), expected);
    if (aggregate == QLatin1String("Sum") && type == 6 && !expected.isEmpty())
        QCOMPARE(v.metaType(), QMetaType::fromType<rpt::Money>());
}

void TestReport::displayFormats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    const QDateTime moment(QDate(2003, 7, 4), QTime(13, 5, 9));
    QTest::newRow("short date of a date and time") << QVariant(moment) << "Short Date" << "7/4/2003";
    QTest::newRow("short date of stored text") << QVariant("2003-07-04 13:05:09") << "Short Date" << "7/4/2003";
    QTest::newRow("date and time unformatted") << QVariant(moment) << "" << "7/4/2003 1:05:09 PM";
    QTest::newRow("midnight unformatted") << QVariant(QDateTime(QDate(2003, 7, 4), QTime(0, 0))) << "" << "7/4/2003";
    QTest::newRow("currency rounds half away from zero") << QVariant(-1234.565) << "Currency" << "($1,234.57)";
    QTest::newRow("currency of fixed point") << QVariant::fromValue(rpt::Money::fromUnits(125)) << "Currency" << "$0.01";
    QTest::newRow("yes") << QVariant(-1) << "Yes/No" << "Yes";
    QTest::newRow("no from a flag") << QVariant(false) << "Yes/No" << "No";
    QTest::newRow("no from stored text") << QVariant("0") << "Yes/No" << "No";
    QTest::newRow("general number") << QVariant(2.50) << "General Number" << "2.5";
    QTest::newRow("null under any format") << QVariant() << "Currency" << "";
    QTest::newRow("text unformatted") << QVariant("O'Brien") << "" << "O'Brien";
}

// The display formats a field takes, in the workstation's regional settings.
void TestReport::displayFormats()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(rpt::formatValue(value, format).replace(QChar(0x202f), ' '), expected);
}

void TestReport::amountsBeyondTheMoneyRange_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("expected"); // as "Currency" prints it

    const QString largest = "922337203685477.5807", smallest = "-922337203685477.5808";
    QTest::newRow("1e15 as a double") << "V" << 5 << QVariantList{1e15} << "#Error";
    QTest::newRow("largest amount as text") << "V" << 6 << QVariantList{largest} << "$922,337,203,685,477.58";
    QTest::newRow("smallest amount as text") << "V" << 6 << QVariantList{smallest} << "($922,337,203,685,477.58)";
    QTest::newRow("just past the largest as text") << "V" << 6 << QVariantList{"922337203685477.58075"} << "#Error";
    QTest::newRow("10^15 as an integer") << "V" << 20 << QVariantList{qlonglong(1000000000000000)} << "#Error";
    QTest::newRow("twenty-digit text") << "V" << 131 << QVariantList{"12345678901234567890"} << "#Error";
    QTest::newRow("sum of two 5e14") << "Sum(V)" << 6 << QVariantList{5e14, 5e14} << "#Error";
    QTest::newRow("sum up to the largest") << "Sum(V)" << 6 << QVariantList{"922337203685477.5806", "0.0001"}
                                           << "$922,337,203,685,477.58";
    QTest::newRow("sum over an amount beyond the range") << "Sum(V)" << 6 << QVariantList{1, "12345678901234567890"}
                                                         << "#Error";
    QTest::newRow("variance of the largest amounts") << "Var(V)" << 6 << QVariantList{largest, largest, largest}
                                                     << "$0.00";
    QTest::newRow("sum beyond the range in a text") << "\"Total \" & Sum(V)" << 6 << QVariantList{5e14, 5e14}
                                                    << "Total #Error";
}

// Amounts the fixed point of the report cannot carry print as the error text, those
// at its very ends to the cent; none is wrapped round into another number.
void TestReport::amountsBeyondTheMoneyRange()
{
    QFETCH(QString, expression);
    QFETCH(int, type);
    QFETCH(QVariantList, values);
    QFETCH(QString, expected);
    const std::optional<QVariant> value = valueOver(expression, type, values);
    QVERIFY(value);
    QCOMPARE(rpt::formatValue(*value, "Currency"), expected);
}

void TestReport::numbersThatAreNoneGiveTheErrorText_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double largest = std::numeric_limits<double>::max();
    QTest::newRow("infinity as currency") << "V" << 5 << QVariantList{inf} << "Currency" << "#Error";
    QTest::newRow("minus infinity as currency") << "V" << 5 << QVariantList{-inf} << "Currency" << "#Error";
    QTest::newRow("NaN as currency") << "V" << 5 << QVariantList{nan} << "Currency" << "#Error";
    QTest::newRow("infinity in a currency column") << "V" << 6 << QVariantList{inf} << "Currency" << "#Error";
    QTest::newRow("infinity as a general number") << "V" << 5 << QVariantList{inf} << "General Number" << "#Error";
    QTest::newRow("NaN unformatted") << "V" << 5 << QVariantList{nan} << "" << "#Error";
    QTest::newRow("sum of doubles past the largest") << "Sum(V)" << 5 << QVariantList{largest, largest}
                                                     << "General Number" << "#Error";
    QTest::newRow("sum of doubles past the largest as currency") << "Sum(V)" << 5 << QVariantList{largest, largest}
                                                                 << "Currency" << "#Error";
    QTest::newRow("sum of doubles past the smallest") << "Sum(V)" << 5 << QVariantList{-largest, -largest} << ""
                                                      << "#Error";
    QTest::newRow("var of doubles past the largest") << "Var(V)" << 5 << QVariantList{largest, -largest}
                                                     << "General Number" << "#Error";
    QTest::newRow("stdev of doubles beside infinity") << "StDev(V)" << 5 << QVariantList{1.0, inf} << "" << "#Error";
    QTest::newRow("sum of a currency column beside infinity") << "Sum(V)" << 6 << QVariantList{1.0, inf} << "Currency"
                                                              << "#Error";
    QTest::newRow("sum of doubles in a text") << "\"Total \" & Sum(V)" << 5 << QVariantList{largest, largest} << ""
                                              << "Total #Error";
    QTest::newRow("sum of large doubles that fits") << "Sum(V)" << 5 << QVariantList{largest, -largest / 2}
                                                    << "General Number" << "8.98846567431158E+307";
}

// A number that is none, printed directly or through an aggregate that overflows a
// double, prints as the error text in every format, never as "inf" or "nan".
void TestReport::numbersThatAreNoneGiveTheErrorText()
{
    QFETCH(QString, expression);
    QFETCH(int, type);
    QFETCH(QVariantList, values);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    const std::optional<QVariant> value = valueOver(expression, type, values);
    QVERIFY(value);
    QCOMPARE(rpt::formatValue(*value, format), expected);
}

void TestReport::longOneLineTextIsFittedByThePartShown_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("800,000 letters") << QString(800000, QChar('W'));
    QTest::newRow("800,000 digits and signs") << QString("0123456789.-").repeated(800000 / 12);
}

// A one-line field of a huge unbroken text prints the part that fits its width, found
// by measuring a few times the part shown: the work does not grow with the rest of
// the text (measuring all of it, as a search over the whole text does, is thousands
// of times more).
void TestReport::longOneLineTextIsFittedByThePartShown()
{
    QFETCH(QString, text);
    Report r;
    notesReport(r, text, Report::Detail);
    r.render();
    const rpt::Placed *only = onlyDetailItem(*r.document());
    QVERIFY2(only, "the detail band holds one field");
    const rpt::Placed &p = *only;
    QCOMPARE(p.lines.size(), 1);
    const QString line = p.lines.front();
    QVERIFY(!line.isEmpty());
    QVERIFY(text.startsWith(line));
    const QFontMetricsF metrics(p.style->font);
    QVERIFY2(metrics.horizontalAdvance(line) <= 2200, qPrintable(QString::number(line.size())));
    QVERIFY(metrics.horizontalAdvance(text.left(line.size() + 1)) > 2200);
    // The field shows some dozen characters.
    QVERIFY2(r.measuredCharacters() <= 4096,
             qPrintable(QStringLiteral("%1 characters measured for %2 shown").arg(r.measuredCharacters()).arg(line.size())));
}

void TestReport::longGrowingTextIsWrappedInWorkOfItsLength_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("text");
    const QString letters(800000, QChar('W')), signs = QString("0123456789.-").repeated(800000 / 12);
    QTest::newRow("detail, 800,000 letters") << int(Report::Detail) << letters;
    QTest::newRow("detail, 800,000 digits and signs") << int(Report::Detail) << signs;
    QTest::newRow("page footer, 800,000 letters") << int(Report::PageFooter) << letters;
    QTest::newRow("page footer, 800,000 digits and signs") << int(Report::PageFooter) << signs;
}

// A field that grows, holding a text of 800,000 characters without a blank, wraps it
// at its width into lines that hold every character in order, and measures each
// character a few times for every time it is laid out (the page footer is laid out
// once to reserve its room and once on each page). Wrapping that seeks a word's end
// over the rest of the run measures it again for every line: the square of the text.
void TestReport::longGrowingTextIsWrappedInWorkOfItsLength()
{
    QFETCH(int, section);
    QFETCH(QString, text);
    Report r;
    notesReport(r, text, section).canGrow = true;
    r.render();
    const auto doc = r.document();
    const rpt::Placed *grown = nullptr;
    const auto find = [&](const std::vector<rpt::Placed> &items) {
        for (const rpt::Placed &p : items)
            if (!grown || p.lines.size() > grown->lines.size())
                grown = &p;
    };
    if (section == Report::Detail)
        for (const rpt::Band &b : doc->bands)
            find(b.items);
    else
        find(doc->pages.front().items);
    QVERIFY(grown);
    QVERIFY2(grown->lines.size() > 1000, qPrintable(QString::number(grown->lines.size())));
    QCOMPARE(grown->lines.join(QString()), text);
    const QFontMetricsF metrics(grown->style->font);
    for (const QString &line : grown->lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= 2200, qPrintable(line));
    const qint64 layouts = section == Report::Detail ? 1 : qint64(doc->pages.size()) + 1;
    QVERIFY2(r.measuredCharacters() <= 64 * text.size() * layouts,
             qPrintable(QStringLiteral("%1 characters measured for %2 laid out %3 times")
                            .arg(r.measuredCharacters())
                            .arg(text.size())
                            .arg(layouts)));
}

void TestReport::wrappedParagraphKeepsItsFirstLineAndItsWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widthOf"); // the field is as wide as this text, and a twip
    QTest::addColumn<QStringList>("lines");
    const QString word = QStringLiteral("Extraordinarily");
    QTest::newRow("indented, first word wider than its field")
        << QStringLiteral("    Extraordinarily widened") << QStringLiteral("    Extraord")
        << QStringList{"    Extraord", "inarily", "widened"};
    QTest::newRow("indented by blanks and a tab, first word wider than its field")
        << QStringLiteral("  \t  Extraordinarily widened") << QStringLiteral("  \t  Extraord")
        << QStringList{"  \t  Extraord", "inarily", "widened"};
    QTest::newRow("indented, first word as wide as its field")
        << QStringLiteral("    Extraordinarily wide") << word << QStringList{word, "wide"};
    QTest::newRow("indent wider than its field")
        << QStringLiteral("%1Extraordinarily wide").arg(QString(40, u' ')) << word << QStringList{word, "wide"};
    QTest::newRow("indented, wraps at a blank")
        << QStringLiteral("  indented words wrap here") << QStringLiteral("  indented words")
        << QStringList{"  indented words", "wrap here"};
    QTest::newRow("indented, fits")
        << QStringLiteral("  indented and fits  ") << QStringLiteral("  indented and fits  ")
        << QStringList{"  indented and fits  "};
    QTest::newRow("first word wider than its field")
        << QStringLiteral("Extraordinarily wide") << QStringLiteral("Extraord")
        << QStringList{"Extraord", "inarily", "wide"};
    QTest::newRow("no-break space") << QStringLiteral("Distance 1000\u00A0km") << QStringLiteral("Distance 1000")
                                    << QStringList{"Distance", "1000\u00A0km"};
    QTest::newRow("two no-break spaces")
        << QStringLiteral("Distance 1000\u00A0\u00A0km") << QStringLiteral("Distance 1000\u00A0")
        << QStringList{"Distance", "1000\u00A0\u00A0km"};
    QTest::newRow("narrow no-break space") << QStringLiteral("Rate of 20\u202F%") << QStringLiteral("Rate of 20")
                                           << QStringList{"Rate of", "20\u202F%"};
    QTest::newRow("figure space") << QStringLiteral("Count 1\u2007000") << QStringLiteral("Count 1")
                                  << QStringList{"Count", "1\u2007000"};
    QTest::newRow("no-break space after a break")
        << QStringLiteral("Distance \u00A0km") << QStringLiteral("Distance") << QStringList{"Distance", "\u00A0km"};
    QTest::newRow("combining marks") << QStringLiteral("Cafe\u0301 re\u0301sume\u0301 cafe\u0301")
                                     << QStringLiteral("Cafe\u0301 re\u0301sume\u0301")
                                     << QStringList{"Cafe\u0301 re\u0301sume\u0301", "cafe\u0301"};
    QTest::newRow("surrogate pairs") << QStringLiteral("Smile \U0001F600\U0001F600 faces")
                                     << QStringLiteral("Smile \U0001F600\U0001F600")
                                     << QStringList{"Smile \U0001F600\U0001F600", "faces"};
    QTest::newRow("surrogate pairs wider than the field")
        << QString("\U0001F600").repeated(5) << QStringLiteral("\U0001F600\U0001F600")
        << QStringList{"\U0001F600\U0001F600", "\U0001F600\U0001F600", "\U0001F600"};
    QTest::newRow("tabs") << QStringLiteral("Tab\there\tand\tthere") << QStringLiteral("Tab\there\tand")
                          << QStringList{"Tab\there\tand", "there"};
    QTest::newRow("lone CR") << QStringLiteral("Lone\rCR here and") << QStringLiteral("Lone\rCR here")
                             << QStringList{"Lone\rCR here", "and"};
    QTest::newRow("CR LF") << QStringLiteral("first\r\nsecond line") << QStringLiteral("second line")
                           << QStringList{"first", "second line"};
    QTest::newRow("hyphens") << QStringLiteral("well-known long-standing") << QStringLiteral("well-known long-")
                             << QStringList{"well-known long-", "standing"};
    QTest::newRow("double blanks") << QStringLiteral("double  blanks  here") << QStringLiteral("double  blanks")
                                   << QStringList{"double  blanks", "here"};
}

// A field that grows breaks its text at blanks and other places where a line may
// break, never at a no-break space, and inside a word only where the word is wider
// than the field; the blanks at a break go. The first line of an indented paragraph
// holds its first word: after the indent where a word wider than the field is cut
// anyway, in place of the indent where the word fits a line only without it. Every
// character but a blank prints once, in order, and no line is wider than the field.
void TestReport::wrappedParagraphKeepsItsFirstLineAndItsWords()
{
    QFETCH(QString, text);
    QFETCH(QString, widthOf);
    QFETCH(QStringList, lines);
    Report r;
    const QFont font = rpt::twipsFont(r.fontName, r.fontSize, false);
    const double width = drawnWidth(widthOf, font) + 1;
    notesReport(r, text, Report::Detail, width).canGrow = true;
    r.render();
    const rpt::Placed *only = onlyDetailItem(*r.document());
    QVERIFY2(only, "the detail band holds one field");
    const rpt::Placed &p = *only;
    QCOMPARE(p.style->font, rpt::twipsFont(r.fontName, r.fontSize, false));
    QCOMPARE(p.lines, lines);
    for (const QString &line : p.lines)
        QVERIFY2(drawnWidth(line, font) <= width, qPrintable(line));
    const auto ink = [](const QString &s) {
        QString out;
        for (QChar c : s)
            if (!c.isSpace())
                out += c;
        return out;
    };
    QCOMPARE(ink(p.lines.join(QString())), ink(text));
}

void TestReport::wordWiderThanItsFieldIsCutBetweenLetters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widthOf"); // the field is as wide as this text times `share`, and a twip
    QTest::addColumn<double>("share");
    QTest::addColumn<bool>("grows");
    const QString kshatriya = QStringLiteral("\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F");
    const QString namaste = QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947");
    QTest::newRow("letter and its accent written apart, narrower than the letter")
        << QStringLiteral("e\u0301") << QStringLiteral("e") << 0.5 << true;
    QTest::newRow("words of accents written apart, narrower than a letter")
        << QStringLiteral("Cafe\u0301 re\u0301sume\u0301") << QStringLiteral("i") << 0.5 << true;
    QTest::newRow("letter with two accents, narrower than the letter")
        << QStringLiteral("o\u0302\u0323x") << QStringLiteral("o") << 0.5 << true;
    QTest::newRow("Devanagari word, as wide as its first letter")
        << kshatriya << QStringLiteral("\u0915") << 1.0 << true;
    QTest::newRow("Devanagari word, as wide as its first two letters")
        << kshatriya << QStringLiteral("\u0915\u094D\u0937") << 1.0 << true;
    QTest::newRow("Devanagari word, narrower than a letter") << namaste << QStringLiteral("\u0928") << 0.5 << true;
    QTest::newRow("Devanagari words wider than the field")
        << namaste + QLatin1Char(' ') + kshatriya << QStringLiteral("\u0928\u092E") << 1.0 << true;
    QTest::newRow("one line, Devanagari word, as wide as its first letter")
        << kshatriya << QStringLiteral("\u0915") << 1.0 << false;
    QTest::newRow("one line, Devanagari word, as wide as its first two letters")
        << kshatriya << QStringLiteral("\u0915\u094D\u0937") << 1.0 << false;
    QTest::newRow("one line, letter and its accents written apart, as wide as the letter")
        << QStringLiteral("o\u0302\u0323x") << QStringLiteral("o") << 1.0 << false;
}

// A word wider than its field is cut between the letters the reader sees, never
// inside one: a letter and the accents written after it, or a Devanagari consonant
// and the virama or vowel sign that follow it, stay on one line, however narrow the
// field, and a line holds at least one whole letter. No line starts with a combining
// mark, every cut is a letter's boundary, and the lines hold the text in order. A
// field of one line prints whole letters only.
void TestReport::wordWiderThanItsFieldIsCutBetweenLetters()
{
    QFETCH(QString, text);
    QFETCH(QString, widthOf);
    QFETCH(double, share);
    QFETCH(bool, grows);
    Report r;
    const QFontMetricsF metrics(rpt::twipsFont(r.fontName, r.fontSize, false));
    const double width = metrics.horizontalAdvance(widthOf) * share + 1;
    notesReport(r, text, Report::Detail, width).canGrow = grows;
    r.render();
    const rpt::Placed *only = onlyDetailItem(*r.document());
    QVERIFY2(only, "the detail band holds one field");
    const QStringList lines = only->lines;
    QVERIFY(!lines.isEmpty());
    QVERIFY(grows || lines.size() == 1);

    // Where the letters the reader sees begin and end.
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
    const auto isLetterBoundary = [&](qsizetype at) {
        letters.setPosition(at);
        return letters.isAtBoundary();
    };
    const auto letterCount = [](const QString &s) {
        QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
        int n = 0;
        while (f.toNextBoundary() != -1)
            ++n;
        return n;
    };
    const auto isMark = [](QChar c) {
        return c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining
               || c.category() == QChar::Mark_Enclosing;
    };
    qsizetype at = 0;
    QString ink;
    for (const QString &line : lines) {
        const QString shown = QStringLiteral("line \"%1\" of \"%2\"").arg(line, lines.join(u'|'));
        if (grows)
            QVERIFY2(!line.isEmpty(), qPrintable(shown));
        if (line.isEmpty())
            continue;
        QVERIFY2(!isMark(line.front()), qPrintable(shown));
        const qsizetype start = text.indexOf(line, at);
        QVERIFY2(start >= 0, qPrintable(shown));
        QVERIFY2(isLetterBoundary(start) && isLetterBoundary(start + line.size()), qPrintable(shown));
        // Wider than the field only where the line is one letter.
        QVERIFY2(metrics.horizontalAdvance(line) <= width || letterCount(line) == 1, qPrintable(shown));
        at = start + line.size();
        ink += line;
    }
    ink.remove(u' ');
    if (grows)
        QCOMPARE(ink, QString(text).remove(u' '));
    else
        QVERIFY(text.startsWith(lines.front()));
}

namespace {

// The code point that starts at `at`, whole or a lone half of a pair.
char32_t codePointAt(const QString &text, qsizetype at)
{
    if (at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[at], text[at + 1]);
    return text[at].unicode();
}

bool isRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// A character that belongs to the one before it: a mark, the zero-width joiner, a
// variation selector, a skin tone, a tag or the keycap.
bool extendsTheOneBefore(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
           || category == QChar::Mark_Enclosing || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F)
           || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F);
}

// Whether a line may end at `at` of `text` without cutting a character of two code
// units or an emoji sequence: not before a character that extends the one before it,
// not after a joiner, not between the two letters of a flag.
bool mayCut(const QString &text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return true;
    if (text[at].isLowSurrogate() && text[at - 1].isHighSurrogate())
        return false;
    const char32_t next = codePointAt(text, at);
    if (extendsTheOneBefore(next) || text[at - 1] == QChar(0x200D))
        return false;
    if (isRegionalIndicator(next)) {
        int before = 0;
        for (qsizetype i = at - 2; i >= 0 && isRegionalIndicator(codePointAt(text, i)); i -= 2)
            ++before;
        return before % 2 == 0;
    }
    return true;
}

// Texts of words in Latin, Devanagari, Thai and Khmer letters, emoji of one and two
// code units and emoji sequences, blanks and marks after blanks, in an order drawn
// from a fixed seed, so that every run tries the same texts.
QStringList mixedTexts(int count, const QStringList &more = {})
{
    QStringList pieces = {
        QStringLiteral("word"), QStringLiteral("Wortlaut"), QStringLiteral(" "), QStringLiteral("  "),
        QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947"), QStringLiteral("\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F"),
        QStringLiteral("\u0915"), QStringLiteral("\u0E14\u0E35"), QStringLiteral("\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22"),
        QStringLiteral("\u1780\u17D2\u179F\u178F\u17D2\u179A"), QStringLiteral("\U0001F600"), QStringLiteral("\U0001F64F"),
        QStringLiteral("\u2764\uFE0F"), QStringLiteral("\U0001F44D\U0001F3FD"),
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"),
        QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F"),
        QStringLiteral("1\uFE0F\u20E3"), QStringLiteral("\U0001F1E9\U0001F1EA"), QStringLiteral("\U0001F1EB\U0001F1F7"),
        QStringLiteral("\u093F"), QStringLiteral("e\u0301"), QStringLiteral("\u00A0"), QStringLiteral("-")};
    pieces += more;
    std::mt19937 random(20261215);
    QStringList texts;
    while (texts.size() < count) {
        QString text = QStringLiteral("x");
        for (int n = 1 + int(random() % 12); n > 0; --n)
            text += pieces[qsizetype(random() % pieces.size())];
        texts << text;
    }
    return texts;
}

}

void TestReport::lettersAndEmojiSequencesStayWhole_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<double>>("widths"); // twips
    const QList<double> widths = {100, 150, 300, 800};
    QTest::newRow("emoji beside Devanagari words")
        << QStringList{QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947\U0001F64F\U0001F64F "
                                      "\u0927\u0928\u094D\u092F\u0935\u093E\u0926")}
        << widths;
    QTest::newRow("emoji after Thai letters")
        << QStringList{QStringLiteral("\u0E14\u0E35\U0001F600\U0001F600\U0001F600")} << widths;
    QTest::newRow("emoji between Devanagari letters")
        << QStringList{QStringLiteral("\u0915\U0001F600\u0915\U0001F600")} << widths;
    QTest::newRow("variation selectors after Devanagari letters")
        << QStringList{QStringLiteral("\u0915\u2764\uFE0F\u0915\u2764\uFE0F")} << widths;
    QTest::newRow("family emoji")
        << QStringList{QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466").repeated(3)}
        << widths;
    QTest::newRow("tag flags")
        << QStringList{QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F").repeated(3)}
        << widths;
    QTest::newRow("keycaps, skin tones and flags")
        << QStringList{QStringLiteral("1\uFE0F\u20E32\uFE0F\u20E3 \U0001F44D\U0001F3FD\U0001F44D\U0001F3FD "
                                      "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9")}
        << widths;
    QTest::newRow("mark after blanks")
        << QStringList{QStringLiteral("ka  \u093Fxy"), QStringLiteral("  \u093Fxy ka"), QStringLiteral("ka \u093F \u093F")}
        << QList<double>{100, 200, 300, 500};
    QTest::newRow("mixed texts, seeded") << mixedTexts(400) << QList<double>{100, 150, 300, 800, 1500};
    // A tab, a line separator and a zero-width space are controls to Unicode's rules
    // of letters, each a letter of its own: a mark written after one stays with it,
    // as a mark after a blank does.
    const QStringList controls = {QStringLiteral("\t"), QStringLiteral("\u2028"), QStringLiteral("\u200B")};
    QStringList afterControls;
    for (const QString &control : controls)
        for (const QString &mark : {QStringLiteral("\u0301"), QStringLiteral("\u093F"), QStringLiteral("\u0301\u0323")}) {
            afterControls << QStringLiteral("ab%1%2cd ef").arg(control, mark)
                          << QStringLiteral("%1%2ab cd").arg(control, mark)
                          << QStringLiteral("ka %1%2 x%1%1%2y").arg(control, mark);
        }
    QList<double> everyWidth;
    for (double width = 10; width <= 1500; width += 10)
        everyWidth << width;
    QTest::newRow("marks after a tab, a line separator and a zero-width space, at every width")
        << afterControls << everyWidth;
    QStringList marks;
    for (const QString &control : controls)
        marks << control + QStringLiteral("\u0301") << control + QStringLiteral("\u093F") << control;
    QTest::newRow("mixed texts with marks after controls, seeded")
        << mixedTexts(400, marks) << QList<double>{100, 150, 300, 800, 1500};
}

// However narrow its field, a line ends only where a letter ends: never inside a
// character of two code units, an emoji sequence (joined by joiners, with its
// variation selector, skin tone, tags or keycap) or a flag's pair of letters, whatever
// script stands beside them, and never before a mark, also one written after blanks.
// Every character but the blanks at a break prints, in order, and a line is wider
// than its field only where it is one letter. Fields that grow and fields of one
// line alike.
void TestReport::lettersAndEmojiSequencesStayWhole()
{
    QFETCH(QStringList, texts);
    QFETCH(QList<double>, widths);
    Report r;
    r.layout.orientation = 1;
    rpt::Table t;
    t.fields = {{"Notes", 203, 536870910}};
    for (const QString &text : texts)
        t.rows.push_back({text});
    r.setSource(std::make_unique<rpt::MemorySource>(t));
    rpt::Section &detail = r.section(Report::Detail);
    detail.height = 300;
    double left = 0;
    for (const bool grows : {true, false})
        for (const double width : widths) {
            rpt::Field &f = detail.add(QStringLiteral("Notes"), QStringLiteral("Notes"), left, 0, width, 300);
            f.calculated = true;
            f.canGrow = grows;
            left += width + 20;
        }
    r.render();
    const QFont font = rpt::twipsFont(r.fontName, r.fontSize, false);
    const auto isBlank = [](QChar c) { return c.isSpace() && c != QChar(0x00A0); };
    const auto ink = [&](const QString &s) {
        QString out;
        for (QChar c : s)
            if (!isBlank(c))
                out += c;
        return out;
    };
    int row = 0;
    for (const rpt::Band &band : r.document()->bands) {
        if (band.kind != rpt::Band::Detail)
            continue;
        const QString &text = texts[row++];
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        // The letters of a stretch of the text: the script's own clusters, without
        // the places this test is about.
        const auto letterCount = [&](qsizetype start, qsizetype end) {
            int n = 1;
            for (qsizetype at = start + 1; at < end; ++at) {
                finder.setPosition(at);
                n += finder.isAtBoundary() && mayCut(text, at);
            }
            return n;
        };
        QCOMPARE(band.items.size(), size_t(2 * widths.size()));
        for (size_t i = 0; i < band.items.size(); ++i) {
            const rpt::Placed &p = band.items[i];
            const bool grows = i < size_t(widths.size());
            const double width = widths[qsizetype(i % widths.size())];
            const QString shown = QStringLiteral("\"%1\" at %2 twips%3: %4")
                                      .arg(text)
                                      .arg(width)
                                      .arg(grows ? QString() : QStringLiteral(", one line"))
                                      .arg(p.lines.join(u'|'));
            QVERIFY2(!p.lines.isEmpty() && (grows || p.lines.size() == 1), qPrintable(shown));
            qsizetype at = 0;
            for (const QString &line : p.lines) {
                if (line.isEmpty() && !grows)
                    continue;
                QVERIFY2(!line.isEmpty(), qPrintable(shown));
                for (qsizetype c = 0; c < line.size(); ++c) {
                    const bool paired = line[c].isHighSurrogate() && c + 1 < line.size() && line[c + 1].isLowSurrogate();
                    QVERIFY2(!line[c].isSurrogate() || paired, qPrintable(QStringLiteral("lone half of a pair in ") + shown));
                    c += paired;
                }
                QVERIFY2(!extendsTheOneBefore(codePointAt(line, 0)),
                         qPrintable(QStringLiteral("a line led by a mark in ") + shown));
                const qsizetype start = text.indexOf(line, at);
                QVERIFY2(start >= 0, qPrintable(shown));
                QVERIFY2(mayCut(text, start) && mayCut(text, start + line.size()),
                         qPrintable(QStringLiteral("a sequence cut in ") + shown));
                QVERIFY2(drawnWidth(line, font) <= width || letterCount(start, start + line.size()) == 1,
                         qPrintable(QStringLiteral("wider than the field in ") + shown));
                at = start + line.size();
            }
            if (grows)
                QVERIFY2(ink(p.lines.join(QString())) == ink(text), qPrintable(QStringLiteral("lost in ") + shown));
        }
    }
    QCOMPARE(row, texts.size());
}

namespace {

// The glyphs drawn, in order: each the family of its font and its index there.
using Glyphs = QList<std::pair<QString, quint32>>;

// The glyphs a text gives laid out in a font on one line, from left to right (a
// layout gives its runs of glyphs in no fixed order of their fonts, and those of a
// run from the right in the order written: a glyph of no width, a joiner's, stands
// left of the letter written before it).
Glyphs glyphsOf(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine().setLineWidth(1e9);
    layout.endLayout();
    std::vector<std::pair<double, std::pair<QString, quint32>>> placed;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const qsizetype n = run.glyphIndexes().size();
        for (qsizetype k = 0; k < n; ++k) {
            const qsizetype i = run.isRightToLeft() ? n - 1 - k : k;
            placed.push_back({run.positions()[i].x(), {run.rawFont().familyName(), run.glyphIndexes()[i]}});
        }
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    Glyphs out;
    for (const auto &glyph : placed)
        out << glyph.second;
    return out;
}

// Whether every glyph a text gives in a font has an outline, which a PDF embeds: an
// emoji font of coloured bitmaps has none, and its glyphs print blank in a PDF (Qt's
// PDF writer embeds outlines only, and draws such glyphs blank itself too).
bool drawnInOutlines(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine().setLineWidth(1e9);
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns())
        if (run.rawFont().fontTable("glyf").isEmpty() && run.rawFont().fontTable("CFF ").isEmpty())
            return false;
    return true;
}

// A device that keeps each piece of text painted on it, with its font, in order: a
// piece is one run of glyphs, laid out and shaped together.
class RecordingDevice : public QPaintDevice {
public:
    struct Piece {
        QString text;
        QFont font;
        QPointF at; // where its baseline starts, in twips
        double width = 0;
        bool operator==(const Piece &o) const
        {
            return text == o.text && font == o.font && at == o.at && width == o.width;
        }
    };
    std::vector<Piece> pieces;

    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 20000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 1440; // one unit to the twip, as the PDF
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(RecordingDevice &device) : QPaintEngine(QPaintEngine::AllFeatures), m_device(device) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &at, const QTextItem &item) override
        {
            m_device.pieces.push_back({item.text(), item.font(), at, item.width()});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        RecordingDevice &m_device;
    };
    mutable Engine m_engine{*this};
};

// The pieces of text a page paints on the screen (the preview paints its pages with
// paintPage), in order, and the glyphs they give.
std::pair<QStringList, Glyphs> paintedOnScreen(const rpt::Page &page)
{
    RecordingDevice device;
    {
        QPainter painter(&device);
        rpt::paintPage(painter, page);
    }
    QStringList texts;
    Glyphs glyphs;
    for (const RecordingDevice::Piece &piece : device.pieces) {
        texts << piece.text;
        glyphs += glyphsOf(piece.text, piece.font);
    }
    return {texts, glyphs};
}

double drawnWidth(const QString &line, const QFont &font)
{
    RecordingDevice device;
    {
        QPainter painter(&device);
        painter.setFont(font);
        rpt::drawTextLine(painter, QRectF(0, 0, 1e6, 1000), Qt::AlignLeft | Qt::AlignTop, line);
    }
    double right = 0;
    for (const RecordingDevice::Piece &piece : device.pieces)
        right = std::max(right, piece.at.x() + piece.width);
    return right;
}

// The pieces of text Qt's own drawing of a text in a font paints, in order.
QStringList piecesOf(const QString &text, const QFont &font)
{
    RecordingDevice device;
    {
        QPainter painter(&device);
        painter.setFont(font);
        painter.drawText(QPointF(0, 1000), text);
    }
    QStringList out;
    for (const RecordingDevice::Piece &piece : device.pieces)
        out << piece.text;
    return out;
}

// The pieces of text each item of a document's pages paints, item by item.
QList<std::vector<RecordingDevice::Piece>> piecesDrawn(const rpt::Document &doc)
{
    QList<std::vector<RecordingDevice::Piece>> out;
    for (const rpt::Page &page : doc.pages)
        for (const rpt::Placed &item : page.items) {
            RecordingDevice device;
            {
                QPainter painter(&device);
                rpt::paintItem(painter, item);
            }
            out << device.pieces;
        }
    return out;
}

// The runs of glyphs a PDF draws, in order: the text objects of its pages' content,
// each glyph as its font's resource name and its number in that font.
QList<QList<std::pair<QByteArray, quint32>>> pdfGlyphRuns(const QByteArray &pdf)
{
    QList<QList<std::pair<QByteArray, quint32>>> runs;
    static const QRegularExpression font(QStringLiteral("/(F\\d+) [\\d.]+ Tf"));
    static const QRegularExpression glyph(QStringLiteral("<([0-9A-Fa-f]+)> Tj"));
    for (qsizetype at = 0; (at = pdf.indexOf("stream", at)) >= 0;) {
        at += 6;
        if (at < pdf.size() && pdf[at] == '\r')
            ++at;
        if (at < pdf.size() && pdf[at] == '\n')
            ++at;
        const qsizetype end = pdf.indexOf("endstream", at);
        if (end < 0)
            break;
        // Deflated with zlib: qUncompress reads it after the length it expects.
        QByteArray deflated(4, '\0');
        deflated[1] = char(0x10); // up to 1 MB
        deflated += pdf.mid(at, end - at);
        const QString content = QString::fromLatin1(qUncompress(deflated));
        at = end;
        for (qsizetype bt = 0; (bt = content.indexOf(QLatin1String("BT\n"), bt)) >= 0;) {
            const qsizetype et = content.indexOf(QLatin1String("\nET"), bt);
            const QString block = content.mid(bt, et - bt);
            bt = et;
            const QByteArray name = font.match(block).captured(1).toLatin1();
            QList<std::pair<QByteArray, quint32>> run;
            for (auto it = glyph.globalMatch(block); it.hasNext();)
                run << std::pair{name, it.next().captured(1).toUInt(nullptr, 16)};
            runs << run;
        }
    }
    return runs;
}

// The glyphs of a PDF file, in the order its pages draw them.
QList<std::pair<QByteArray, quint32>> pdfGlyphs(const QString &path)
{
    QFile file(path);
    QList<std::pair<QByteArray, quint32>> glyphs;
    if (file.open(QIODevice::ReadOnly))
        for (const auto &run : pdfGlyphRuns(file.readAll()))
            glyphs += run;
    return glyphs;
}

// Whether two lists of glyphs name the same glyphs in the same order, each glyph of
// one always standing for the same glyph of the other: a PDF numbers the glyphs of
// the fonts it embeds anew.
template<typename A, typename B>
bool sameGlyphs(const QList<A> &a, const QList<B> &b)
{
    if (a.size() != b.size())
        return false;
    std::map<A, B> forth;
    std::map<B, A> back;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!(forth.emplace(a[i], b[i]).first->second == b[i]) || !(back.emplace(b[i], a[i]).first->second == a[i]))
            return false;
    }
    return true;
}

}

void TestReport::emojiSequencesAreDrawnWhole_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::newRow("family") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    QTest::newRow("skin tone") << QStringLiteral("\U0001F44D\U0001F3FD");
    QTest::newRow("flag") << QStringLiteral("\U0001F1E9\U0001F1EA");
    QTest::newRow("tag flag") << QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F");
    QTest::newRow("skin tone and joiner") << QStringLiteral("\U0001F469\U0001F3FD\u200D\U0001F4BB");
    QTest::newRow("keycap") << QStringLiteral("1\uFE0F\u20E3");
    QTest::newRow("variation selector") << QStringLiteral("\u2764\uFE0F");
}

// An emoji sequence on a line of Latin words (no script that is shaped anyway) is
// drawn as one run of the glyphs the sequence gives shaped, on the screen and in PDF,
// while the words around it keep their letters apart: "fi" stays two glyphs, no
// ligature. Glyphs are compared by their numbers in their fonts, not by their look:
// without an emoji font a sequence drawn apart and whole differ in the glyphs drawn
// for the joiners and selectors.
void TestReport::emojiSequencesAreDrawnWhole()
{
    QFETCH(QString, sequence);
    const QString before = QStringLiteral("office "), after = QStringLiteral(" fi");
    Report r;
    notesReport(r, before + sequence + after, Report::Detail, 8000);
    r.render();
    const auto doc = r.document();
    QCOMPARE(doc->pages.size(), size_t(1));
    const rpt::Placed *only = onlyDetailItem(*doc);
    QVERIFY2(only, "the detail band holds one field");
    QCOMPARE(only->lines, QStringList{before + sequence + after});
    const QFont font = only->style->font;
    QFont shaping = font;
    shaping.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::PreferNoShaping));
    const QList<Glyphs> wanted = {glyphsOf(before, font), glyphsOf(sequence, shaping), glyphsOf(after, font)};
    QCOMPARE(glyphsOf(after, font).size(), 3); // " fi": no ligature

    // On the screen (the preview paints its pages with paintPage).
    const auto [texts, drawn] = paintedOnScreen(doc->pages.front());
    // In the pieces Qt's own drawing of the sequence gives: one, but a keycap falls
    // apart into its digit and the keycap where the emoji font lacks the digit.
    const QStringList own = piecesOf(sequence, shaping);
    QVERIFY2(std::search(texts.begin(), texts.end(), own.begin(), own.end()) != texts.end(),
             qPrintable(texts.join(u'|') + QStringLiteral(" drawn, ") + own.join(u'|') + QStringLiteral(" wanted")));
    QCOMPARE(drawn, wanted[0] + wanted[1] + wanted[2]);

    // In PDF: the same glyphs, the sequence's in a run of its own, where its font has
    // outlines: the glyphs of an emoji font of coloured bitmaps print blank in a PDF.
    if (!drawnInOutlines(before + sequence + after, shaping))
        return;
    const QString pdf = m_dir.filePath(QStringLiteral("sequence.pdf"));
    r.renderToFile(pdf, 4);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto runs = pdfGlyphRuns(file.readAll());
    QList<std::pair<QByteArray, quint32>> inPdf;
    for (const auto &run : runs)
        inPdf += run;
    QVERIFY2(sameGlyphs(inPdf, wanted[0] + wanted[1] + wanted[2]),
             qPrintable(QStringLiteral("%1 glyphs in %2 runs, %3 wanted")
                            .arg(inPdf.size())
                            .arg(runs.size())
                            .arg((wanted[0] + wanted[1] + wanted[2]).size())));
    bool whole = false;
    for (const auto &run : runs)
        whole = whole || sameGlyphs(run, wanted[1]);
    QVERIFY2(whole, "the sequence drawn in a run of its own");
}

void TestReport::joinerInIndicWordsIsShapedByItsScript_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("writingSystem");
    // A half-form asked for with a joiner, as Hindi and Marathi write; a chillu.
    QTest::newRow("Devanagari half-form") << QStringLiteral("\u0915\u094D\u200D\u0937") << int(QFontDatabase::Devanagari);
    QTest::newRow("Malayalam chillu") << QStringLiteral("\u0D35\u0D28\u0D4D\u200D") << int(QFontDatabase::Malayalam);
    QTest::newRow("Devanagari beside an emoji sequence")
        << QStringLiteral("\u0915\u094D\u200D\u0937\U0001F44D\U0001F3FD\u0937") << int(QFontDatabase::Devanagari);
}

// A zero-width joiner in an Indic word is its script's: the word is drawn with the
// glyphs its script's shaping of the whole line gives (no dotted circle for a virama
// cut from its consonant), on the screen and in PDF, and "fi" of the words beside it
// stays two glyphs.
void TestReport::joinerInIndicWordsIsShapedByItsScript()
{
    QFETCH(QString, word);
    QFETCH(int, writingSystem);
    if (QFontDatabase::families(QFontDatabase::WritingSystem(writingSystem)).isEmpty())
        QSKIP("no font of the script on this machine (scripts/install-deps.sh installs one)");
    const QString before = QStringLiteral("office "), after = QStringLiteral(" fi");
    Report r;
    notesReport(r, before + word + after, Report::Detail, 8000);
    r.render();
    const auto doc = r.document();
    const rpt::Placed *only = onlyDetailItem(*doc);
    QVERIFY2(only, "the detail band holds one field");
    QCOMPARE(only->lines, QStringList{before + word + after});
    const QFont font = only->style->font;
    QFont shaping = font;
    shaping.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::PreferNoShaping));
    // The glyphs of the word's script as the whole line shaped gives them; those of
    // the Latin words as the line unshaped gives them: " fi" stays three glyphs.
    // Each font's glyphs in their order (a layout gives its glyphs font by font).
    const QString latin = glyphsOf(before, font).first().first;
    const auto split = [&](const Glyphs &glyphs) {
        std::pair<Glyphs, std::map<QString, QList<quint32>>> out; // Latin, the rest by font
        for (const auto &glyph : glyphs) {
            if (glyph.first == latin)
                out.first << glyph;
            else
                out.second[glyph.first] << glyph.second;
        }
        return out;
    };
    const auto shapedWord = split(glyphsOf(before + word + after, shaping)).second;
    const Glyphs words = split(glyphsOf(before + word + after, font)).first;
    QCOMPARE(glyphsOf(after, font).size(), 3);
    QVERIFY(!shapedWord.empty() && words.size() >= 9);
    // The dotted circle that shaping puts before a mark with no letter to stand on,
    // in the fonts of the word's script.
    Glyphs dottedCircle;
    QTextLayout layout(before + word + after, shaping);
    layout.beginLayout();
    layout.createLine().setLineWidth(1e9);
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns())
        for (const quint32 glyph : run.rawFont().glyphIndexesForString(QStringLiteral("\u25CC")))
            if (glyph != 0 && run.rawFont().familyName() != latin)
                dottedCircle << std::pair{run.rawFont().familyName(), glyph};

    const auto [texts, drawn] = paintedOnScreen(doc->pages.front());
    for (const auto &glyph : drawn)
        QVERIFY2(!dottedCircle.contains(glyph), qPrintable(QStringLiteral("a dotted circle in ") + texts.join(u'|')));
    QVERIFY2(split(drawn).second == shapedWord, qPrintable(texts.join(u'|')));
    QVERIFY2(split(drawn).first == words, qPrintable(texts.join(u'|')));

    if (!drawnInOutlines(before + word + after, shaping))
        return;
    const QString pdf = m_dir.filePath(QStringLiteral("joiner.pdf"));
    r.renderToFile(pdf, 4);
    const auto inPdf = pdfGlyphs(pdf);
    QVERIFY2(sameGlyphs(inPdf, drawn),
             qPrintable(QStringLiteral("%1 glyphs in the PDF, %2 wanted").arg(inPdf.size()).arg(drawn.size())));
}

namespace {

// The ink of a text drawn by `draw` with a painter laid out from left to right in a
// font, at a fifth of a pixel to the twip.
QImage inkOf(const QFont &font, const std::function<void(QPainter &)> &draw)
{
    QImage image(800, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(0.2, 0.2);
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setFont(font);
    painter.setPen(Qt::black);
    draw(painter);
    return image;
}

// Whether a piece of text holds a letter of a script written from the right.
bool fromTheRight(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
    });
}

// The order of a line's stretches from the left, each named by its direction
// ("right" for a stretch written from the right, "left" for one from the left), from
// its pieces of text and where each starts: the pieces of a stretch count once.
QStringList stretchesFromTheLeft(QList<std::pair<double, QString>> pieces)
{
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList out;
    for (const auto &[x, text] : pieces) {
        if (text.trimmed().isEmpty())
            continue;
        const QString kind = fromTheRight(text) ? QStringLiteral("right") : QStringLiteral("left");
        if (out.isEmpty() || out.last() != kind)
            out << kind;
    }
    return out;
}

// The words pdftotext finds on a PDF's pages, each with where it starts.
QList<std::pair<double, QString>> pdfWords(const QString &pdf)
{
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    QList<std::pair<double, QString>> out;
    for (auto it = word.globalMatch(runTool("pdftotext", {"-bbox", pdf, "-"})); it.hasNext();) {
        const auto m = it.next();
        out << std::pair{m.captured(1).toDouble(), m.captured(2)};
    }
    return out;
}

}

namespace {

// The ink of a text drawn by `draw` into a PDF of its own, a twip to the unit, as
// pdftocairo shows the top of its page at 300 dots to the inch.
QImage pdfInkOf(const QString &path, const QFont &font, const std::function<void(QPainter &)> &draw)
{
    {
        QPdfWriter writer(path);
        writer.setResolution(1440);
        QPainter painter(&writer);
        painter.setLayoutDirection(Qt::LeftToRight);
        painter.setFont(font);
        painter.setPen(Qt::black);
        draw(painter);
    }
    runTool("pdftocairo", {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-W"),
                           QStringLiteral("2400"), QStringLiteral("-H"), QStringLiteral("400"),
                           QStringLiteral("-singlefile"), path, path});
    return QImage(path + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// The pixels that one of two pictures of ink holds dark and the other light, with
// no pixel around it on the same side either: ink moved or missing, not an edge
// smoothed otherwise.
qsizetype inkApart(const QImage &a, const QImage &b)
{
    const auto side = [](const QImage &image, int x, int y, bool dark) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = std::clamp(x + dx, 0, image.width() - 1), py = std::clamp(y + dy, 0, image.height() - 1);
                const int gray = image.constScanLine(py)[px];
                if (dark ? gray < 192 : gray > 64)
                    return true;
            }
        return false;
    };
    qsizetype apart = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int p = a.constScanLine(y)[x], q = b.constScanLine(y)[x];
            if ((p < 64 && q > 192 && !side(b, x, y, true)) || (q < 64 && p > 192 && !side(a, x, y, true))
                || (p > 192 && q < 64 && !side(b, x, y, false)) || (q > 192 && p < 64 && !side(a, x, y, false)))
                ++apart;
        }
    return apart;
}


}

void TestReport::joiningLettersAreShapedAndMeasuredAsDrawn_data()
{
    QTest::addColumn<QString>("word");
    QTest::newRow("Arabic") << QStringLiteral("\u0633\u0644\u0627\u0645");
    QTest::newRow("Arabic with a joiner") << QStringLiteral("\u0633\u0644\u200D\u0627\u0645");
}

// A word of a script whose letters join is drawn joined as its script's shaping of it
// gives (no letter in its form standing alone), with or without a joiner, on the
// screen and in PDF, whose text holds the word whole; the line is measured as it is
// drawn and the word as wide as Qt's shaped drawing of it, and "fi" of the words
// beside it stays two glyphs.
void TestReport::joiningLettersAreShapedAndMeasuredAsDrawn()
{
    QFETCH(QString, word);
    const QString before = QStringLiteral("office "), after = QStringLiteral(" fi");
    const QString line = before + word + after;
    Report r;
    const rpt::Placed *only = nullptr;
    renderOneLine(r, line, only);
    if (QTest::currentTestFailed())
        return;
    const QFont font = only->style->font;
    if (!QFontMetricsF(font).inFontUcs4(word.front().unicode()))
        QSKIP("no font of the script on this machine (scripts/install-deps.sh installs one)");
    QFont shaping = font;
    shaping.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::PreferNoShaping));
    const Glyphs joined = glyphsOf(word, shaping);
    // Each letter in the form it takes alone: what the word must not be drawn with.
    Glyphs alone;
    const QRawFont raw = QRawFont::fromFont(font);
    for (const quint32 glyph : raw.glyphIndexesForString(QString(word).remove(QChar(0x200D))))
        alone << std::pair{raw.familyName(), glyph};
    QVERIFY2(joined != alone, "the script's shaping joins the word");
    QCOMPARE(glyphsOf(after, font).size(), 3); // " fi": no ligature

    // On the screen (the preview paints its pages with paintPage).
    const auto [texts, drawn] = paintedOnScreen(r.document()->pages.front());
    const Glyphs wanted = glyphsOf(before, font) + joined + glyphsOf(after, font);
    QVERIFY2(drawn == wanted, qPrintable(texts.join(u'|')));
    // Measured as drawn, and the word as wide as Qt draws it shaped.
    QVERIFY2(std::abs(rpt::textLineWidth(line, font) - drawnWidth(line, font)) < 0.01,
             qPrintable(QStringLiteral("measured %1, drawn %2")
                            .arg(rpt::textLineWidth(line, font))
                            .arg(drawnWidth(line, font))));
    QVERIFY2(std::abs(drawnWidth(word, font) - QFontMetricsF(shaping).horizontalAdvance(word)) < 0.01,
             qPrintable(QStringLiteral("drawn %1, shaped %2")
                            .arg(drawnWidth(word, font))
                            .arg(QFontMetricsF(shaping).horizontalAdvance(word))));
    // The same ink as Qt's shaped drawing of the word in the same font.
    const QRectF area(0, 0, 4000, 600);
    QVERIFY(inkOf(font, [&](QPainter &p) { rpt::drawTextLine(p, area, Qt::AlignLeft | Qt::AlignTop, word); })
            == inkOf(shaping, [&](QPainter &p) { p.drawText(area, Qt::AlignLeft | Qt::AlignTop, word); }));

    // In PDF: the same glyphs but the joiner's, a blank of no width that would end the
    // word in the PDF's text, and the word whole in its text as written there.
    const QString pdf = m_dir.filePath(QStringLiteral("joined.pdf"));
    r.renderToFile(pdf, 4);
    const auto inPdf = pdfGlyphs(pdf);
    const Glyphs blank = glyphsOf(QStringLiteral(" "), shaping);
    Glyphs inked = joined;
    inked.removeIf([&](const auto &glyph) { return blank.contains(glyph); });
    const Glyphs wantedInPdf = glyphsOf(before, font) + inked + glyphsOf(after, font);
    QVERIFY2(sameGlyphs(inPdf, wantedInPdf),
             qPrintable(QStringLiteral("%1 glyphs in the PDF, %2 wanted").arg(inPdf.size()).arg(wantedInPdf.size())));
    const QString text = runTool("pdftotext", {"-raw", pdf, "-"}).normalized(QString::NormalizationForm_KC);
    QVERIFY2(text.contains(QString(word).remove(QChar(0x200D))), qPrintable(text));
}

// A line that begins with words written from the right and goes on in Latin is laid
// out in the same direction in the preview, on a printed page and in the exported
// PDF: its stretches stand in the same order from the left on each.
void TestReport::lineFromTheRightIsLaidOutAlikeEverywhere()
{
    const QString line = QStringLiteral("\u0633\u0644\u0627\u0645 office supplies");
    Report r;
    notesReport(r, line, Report::Detail, 8000);
    rpt::Preview vp;
    vp.resize(800, 600);
    r.render(&vp);
    QCOMPARE(vp.pageCount(), 1);

    // The preview's page as the preview paints it on the screen, where its painter
    // takes the widget's direction.
    RecordingDevice device;
    {
        QPainter painter(&device);
        painter.setLayoutDirection(vp.viewport()->layoutDirection());
        vp.viewport()->render(&painter);
    }
    QList<std::pair<double, QString>> pieces;
    for (const RecordingDevice::Piece &piece : device.pieces)
        pieces << std::pair{piece.at.x(), piece.text};
    const QStringList onScreen = stretchesFromTheLeft(pieces);
    QCOMPARE(onScreen.size(), 2);

    const QString printed = m_dir.filePath(QStringLiteral("printed-line.pdf"));
    vp.printer().setOutputFormat(QPrinter::PdfFormat);
    vp.printer().setOutputFileName(printed);
    vp.printPages(1, 1);
    QCOMPARE(stretchesFromTheLeft(pdfWords(printed)), onScreen);

    const QString exported = m_dir.filePath(QStringLiteral("exported-line.pdf"));
    r.renderToFile(exported, 4);
    QCOMPARE(stretchesFromTheLeft(pdfWords(exported)), onScreen);
}

namespace {

// A font as Qt shapes its text: the report's font without its ban on shaping.
QFont shapingFont(const QFont &font)
{
    QFont shaping = font;
    shaping.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::PreferNoShaping));
    return shaping;
}

// How Qt draws a line of text in a rectangle in a font.
using QtDrawing = std::function<void(QPainter &, const QRectF &, const QString &, const QFont &)>;

// Qt's drawing of a line in the report's own font.
void drawnByQt(QPainter &painter, const QRectF &rect, const QString &line, const QFont &font)
{
    painter.setFont(font);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, line);
}

// Qt's shaped drawing of a line, in the font without its ban on shaping, but for
// the stretches of Latin letters, which a report draws unshaped: no ligatures.
void shapedByQtButLatin(QPainter &painter, const QRectF &rect, const QString &line, const QFont &font)
{
    QTextLayout layout(line, shapingFont(font));
    QList<QTextLayout::FormatRange> latin;
    for (qsizetype at = 0; at < line.size(); ++at) {
        if (line[at].script() != QChar::Script_Latin)
            continue;
        if (latin.isEmpty() || latin.last().start + latin.last().length < at) {
            latin.append({int(at), 0, {}});
            latin.last().format.setFontStyleStrategy(font.styleStrategy());
        }
        ++latin.last().length;
    }
    layout.setFormats(latin);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine().setLineWidth(1e9);
    layout.endLayout();
    layout.draw(&painter, rect.topLeft());
}

// Draws the first line of each field of a page with `draw`, where paintItem draws it:
// at the top left of a field with no border and no margin, in the field's font.
void drawLinesAsQt(QPainter &painter, const rpt::Page &page, const QtDrawing &draw)
{
    for (const rpt::Placed &item : page.items) {
        if (item.lines.isEmpty())
            continue;
        QVERIFY(!item.style->border && item.style->marginLeft == 0);
        painter.setPen(item.style->foreColor);
        draw(painter, QRectF(item.rect.left(), item.rect.top(), item.rect.width(), item.style->lineSpacing),
             item.lines.front(), item.style->font);
    }
}

// The ink of a page as `paint` draws it with the painter the preview paints its
// pages with (paintPage, antialiased, scaled from twips), at a tenth of a pixel to
// the twip.
QImage pageInk(QSizeF pageSize, const std::function<void(QPainter &)> &paint)
{
    QImage image((pageSize * 0.1).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(0.1, 0.1);
    painter.setLayoutDirection(Qt::LeftToRight);
    paint(painter);
    return image;
}

// Writes a PDF of one page of the given size, as the report's export sets its
// writer up, whose content `paint` draws in twips.
void writePdf(const QString &path, QSizeF pageSize, const std::function<void(QPainter &)> &paint)
{
    QPdfWriter writer(path);
    writer.setResolution(1440);
    writer.setPageSize(QPageSize(QSizeF(pageSize.width() / 20.0, pageSize.height() / 20.0), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    paint(painter);
}

// The first page of a PDF as poppler draws it through cairo, which places glyphs
// and filled outlines alike (its Splash drawing snaps glyphs to whole pixels, but not
// outlines).
QImage pdfInk(const QString &pdf)
{
    const QString image = pdf + QStringLiteral(".page");
    QFile::remove(image + QStringLiteral(".png"));
    runTool(QStringLiteral("pdftocairo"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                                         QStringLiteral("-singlefile"), pdf, image});
    return QImage(image + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// How many pixels one of two pictures of the same size inks and the other leaves
// blank (inkApart); -1 when their sizes differ.
qsizetype pixelsInkedApart(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return -1;
    return inkApart(a.convertToFormat(QImage::Format_Grayscale8), b.convertToFormat(QImage::Format_Grayscale8));
}

// How many pixels a rendered report's first page inks apart from `draw`'s drawing of
// its lines: on the preview's page, and in the PDF the report exports to `pdf`.
std::pair<qsizetype, qsizetype> inkedApartFromQt(Report &r, const QString &pdf, const QtDrawing &draw)
{
    const auto doc = r.document();
    const rpt::Page &page = doc->pages.front();
    const qsizetype onScreen = pixelsInkedApart(pageInk(doc->pageSize, [&](QPainter &p) { rpt::paintPage(p, page); }),
                                                pageInk(doc->pageSize, [&](QPainter &p) { drawLinesAsQt(p, page, draw); }));
    r.renderToFile(pdf, 4);
    const QString drawn = pdf + QStringLiteral(".qt.pdf");
    writePdf(drawn, doc->pageSize, [&](QPainter &p) { drawLinesAsQt(p, page, draw); });
    return {onScreen, pixelsInkedApart(pdfInk(pdf), pdfInk(drawn))};
}

}

void TestReport::lettersNoFontHoldsAreDrawnAsQtDrawsThem_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("latin");
    // A word of each script that is shaped and that no font of the test command's
    // install step holds (Syriac, Thaana, Mandaic, Adlam and Hanifi Rohingya are
    // written from the right, and their letters join, as Mongolian's do; Adlam and
    // Hanifi Rohingya lie beyond the Basic Multilingual Plane).
    const std::pair<const char *, QString> words[] = {
        {"Syriac", QStringLiteral("\u072B\u0720\u0721\u0710")},
        {"Tamil", QStringLiteral("\u0BAE\u0BC1\u0BB0\u0BC1\u0B95\u0BA9\u0BCD")},
        {"Bengali", QStringLiteral("\u0995\u09B2\u0995\u09BE\u09A4\u09BE")},
        {"Gujarati", QStringLiteral("\u0A97\u0AC1\u0A9C\u0AB0\u0ABE\u0AA4")},
        {"Gurmukhi", QStringLiteral("\u0A2A\u0A70\u0A1C\u0A3E\u0A2C")},
        {"Kannada", QStringLiteral("\u0C95\u0CA8\u0CCD\u0CA8\u0CA1")},
        {"Telugu", QStringLiteral("\u0C24\u0C46\u0C32\u0C41\u0C17\u0C41")},
        {"Sinhala", QStringLiteral("\u0DC3\u0DD2\u0D82\u0DC4\u0DBD")},
        {"Khmer", QStringLiteral("\u1781\u17D2\u1798\u17C2\u179A")},
        {"Thaana", QStringLiteral("\u078B\u07A8\u0788\u07AC\u0780\u07A8")},
        {"Oriya", QStringLiteral("\u0B13\u0B21\u0B3C\u0B3F\u0B06")},
        {"Tibetan", QStringLiteral("\u0F56\u0F7C\u0F51\u0F0B")},
        {"Myanmar", QStringLiteral("\u1019\u103C\u1014\u103A\u1019\u102C")},
        {"Mongolian", QStringLiteral("\u182E\u1823\u1829\u182D\u1823\u182F")},
        {"Javanese", QStringLiteral("\uA997\uA9AE")},
        {"Mandaic", QStringLiteral("\u084C\u0840\u084D\u0843\u0840")},
        {"Adlam", QString::fromUcs4(U"\U0001E900\U0001E923\U0001E924\U0001E922\U0001E925")},
        {"Hanifi Rohingya", QString::fromUcs4(U"\U00010D00\U00010D01\U00010D02")},
    };
    for (const auto &[script, word] : words) {
        QTest::addRow("%s alone", script) << word << QStringList();
        QTest::addRow("%s between Latin words", script)
            << QStringLiteral("Customer: %1 (Chennai)").arg(word)
            << QStringList{QStringLiteral("Customer:"), QStringLiteral("Chennai)")};
    }
}

// A line holding letters of a shaped script that no installed font holds is drawn as
// Qt draws it (its letters as boxes) on the preview's page and in a PDF, exported or
// printed to a file, and the Latin words beside it are in the PDF's text. (Qt draws
// the blank and the bracket after such a word as boxes too: they go with the word.)
void TestReport::lettersNoFontHoldsAreDrawnAsQtDrawsThem()
{
    QFETCH(QString, line);
    QFETCH(QStringList, latin);
    Report r;
    notesReport(r, line, Report::Detail, 8000);
    rpt::Preview vp;
    r.render(&vp);
    const auto doc = r.document();
    QCOMPARE(doc->pages.size(), size_t(1));
    const rpt::Placed *only = onlyDetailItem(*doc);
    QVERIFY2(only, "the detail band holds one field");
    QCOMPARE(only->lines, QStringList{line});

    const QString exported = m_dir.filePath(QStringLiteral("unheld-exported.pdf"));
    QCOMPARE(inkedApartFromQt(r, exported, drawnByQt), (std::pair<qsizetype, qsizetype>(0, 0)));
    const QString printed = m_dir.filePath(QStringLiteral("unheld-printed.pdf"));
    vp.printer().setOutputFormat(QPrinter::PdfFormat);
    vp.printer().setOutputFileName(printed);
    vp.printPages(1, 1);
    for (const QString &pdf : {exported, printed}) {
        QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(pdf));
        const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        for (const QString &word : latin)
            QVERIFY2(text.contains(word), qPrintable(text));
    }
}

void TestReport::mirroredCharactersAreDrawnMirroredFromTheRight_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("brackets and guillemets")
        << QStringLiteral("(\u0642\u0648\u0633) \u00AB\u0627\u0642\u062A\u0628\u0627\u0633\u00BB");
    QTest::newRow("brackets and guillemets among Arabic words")
        << QStringLiteral("\u0646\u0635 (\u0642\u0648\u0633) \u00AB\u0627\u0642\u062A\u0628\u0627\u0633\u00BB \u0646\u0635");
    QTest::newRow("between Arabic words")
        << QStringLiteral("\u0642\u0648\u0633 < > [ ] { } \u0646\u0635");
    QTest::newRow("Arabic words in brackets")
        << QStringLiteral("\u0646\u0635 (\u0642\u0648\u0633) [\u0646\u0635] {\u0642\u0648\u0633} <\u0646\u0635> \u0646\u0635");
    QTest::newRow("Hebrew words in brackets")
        << QStringLiteral("\u05E9\u05DC\u05D5\u05DD [\u05E2\u05D5\u05DC\u05DD] {\u05D8\u05D5\u05D1} <\u05DB\u05DF>");
    QTest::newRow("Arabic digits in brackets") << QStringLiteral("\u0661\u0662 (\u0663\u0664) \u0665\u0666");
    QTest::newRow("Latin in brackets among Arabic words")
        << QStringLiteral("\u0646\u0635 (office fi) <suffix> \u0646\u0635");
    QTest::newRow("Latin words") << QStringLiteral("office (fi) [suffix] <a>");
}

// Characters the bidirectional algorithm mirrors (brackets, guillemets, less and
// greater than) are drawn mirrored where they stand in a stretch written from the
// right, with the same ink as Qt's shaped drawing of the line in the same font, on
// the preview's page and in the exported PDF; Latin keeps its letters apart (no
// ligatures), as Qt draws it unshaped.
void TestReport::mirroredCharactersAreDrawnMirroredFromTheRight()
{
    QFETCH(QString, line);
    Report r;
    const rpt::Placed *only = nullptr;
    renderOneLine(r, line, only);
    if (QTest::currentTestFailed())
        return;
    const QFontMetricsF metrics(only->style->font);
    if (!std::all_of(line.begin(), line.end(), [&](QChar c) { return metrics.inFont(c); }))
        QSKIP("no font of the script on this machine (scripts/install-deps.sh installs one)");
    QCOMPARE(inkedApartFromQt(r, m_dir.filePath(QStringLiteral("mirrored.pdf")), shapedByQtButLatin),
             (std::pair<qsizetype, qsizetype>(0, 0)));
}

void TestReport::pdfTextHoldsWordsFromTheRightAsWritten_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("writingSystem");
    QTest::addColumn<QString>("fontFile"); // of the test's fonts; none: the report's font
    QTest::addColumn<bool>("print");
    constexpr int arabic = QFontDatabase::Arabic, hebrew = QFontDatabase::Hebrew;
    const QString naskh = QStringLiteral("NotoNaskhArabic-Regular.ttf");
    const QList<std::tuple<const char *, QString, int, QString>> lines = {
        // Harakat, tanween and shadda, each a glyph of its own over or under its letter.
        {"Arabic damma", QStringLiteral("\u0645\u064F\u062F\u064A\u0631"), arabic, {}},
        {"Arabic tanween at the end", QStringLiteral("\u0634\u0643\u0631\u0627\u064B"), arabic, {}},
        {"Arabic tanween inside", QStringLiteral("\u062C\u062F\u064B\u0627"), arabic, {}},
        {"Arabic shadda", QStringLiteral("\u0645\u062D\u0645\u0651\u062F"), arabic, {}},
        {"Arabic shadda with fatha", QStringLiteral("\u0645\u064F\u062D\u064E\u0645\u0651\u064E\u062F"), arabic, {}},
        {"Arabic hamza and tanween", QStringLiteral("\u0623\u064A\u0636\u0627\u064B"), arabic, {}},
        {"Arabic kasratan", QStringLiteral("\u0645\u062F\u0631\u0633\u0629\u064D"), arabic, {}},
        {"Arabic sukun and madda", QStringLiteral("\u0642\u064F\u0631\u0652\u0622\u0646"), arabic, {}},
        {"Arabic superscript alef", QStringLiteral("\u0647\u0670\u0630\u064E\u0627"), arabic, {}},
        {"Urdu", QStringLiteral("\u0645\u06CC\u06BA \u0688\u0627\u06A9\u0679\u0631 \u0679\u0648\u067E\u06CC"), arabic, {}},
        // Lam and alef joined into one glyph.
        {"Arabic lam-alef", QStringLiteral("\u0644\u0627"), arabic, {}},
        {"Arabic lam-alef inside", QStringLiteral("\u0627\u0644\u0633\u0644\u0627\u0645"), arabic, {}},
        {"Arabic lam-alef with hamza and damma", QStringLiteral("\u0627\u0644\u0625\u0633\u0644\u0627\u0645\u064F"), arabic, {}},
        {"Arabic without marks", QStringLiteral("\u0643\u062A\u0627\u0628"), arabic, {}},
        {"Persian", QStringLiteral("\u067E\u0698\u0648\u0647\u0634"), arabic, {}},
        {"Persian with a non-joiner", QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"), arabic, {}},
        {"Hebrew", QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), hebrew, {}},
        {"Hebrew with a final letter", QStringLiteral("\u05E2\u05D1\u05E8\u05D9\u05EA"), hebrew, {}},
        {"Hebrew with points", QStringLiteral("\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD"), hebrew, {}},
        {"Hebrew with points and dagesh", QStringLiteral("\u05D1\u05B0\u05BC\u05E8\u05B5\u05D0\u05E9\u05C1\u05B4\u05D9\u05EA"), hebrew, {}},
        // Words in the order written, the first on the right.
        {"Arabic words", QStringLiteral("\u0645\u064F\u062F\u064A\u0631 \u0634\u0643\u0631\u0627\u064B \u0644\u0627"), arabic, {}},
        {"Hebrew words", QStringLiteral("\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD \u05E2\u05D1\u05E8\u05D9\u05EA"), hebrew, {}},
        // Joined forms and ligatures the font's character map names by no letter.
        {"Arabic lam-alef in Noto Naskh Arabic", QStringLiteral("\u0627\u0644\u0633\u0644\u0627\u0645 \u0644\u0627"), arabic, naskh},
        {"Arabic marks in Noto Naskh Arabic",
         QStringLiteral("\u0645\u064F\u062D\u064E\u0645\u0651\u064E\u062F \u0634\u0643\u0631\u0627\u064B"), arabic, naskh},
        {"Syriac in Noto Sans Syriac", QStringLiteral("\u072B\u0720\u0721\u0710 \u0725\u0720\u0721\u0710"),
         QFontDatabase::Syriac, QStringLiteral("NotoSansSyriac-Regular.ttf")},
        {"Syriac with vowel points in Noto Sans Syriac", QStringLiteral("\u072B\u0720\u0733\u0721\u0733\u0710"),
         QFontDatabase::Syriac, QStringLiteral("NotoSansSyriac-Regular.ttf")},
    };
    for (const auto &[name, line, writingSystem, fontFile] : lines) {
        QTest::newRow(qPrintable(QStringLiteral("%1, exported").arg(QLatin1String(name))))
            << line << writingSystem << fontFile << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, printed to a PDF file").arg(QLatin1String(name))))
            << line << writingSystem << fontFile << true;
    }
}

// A line written from the right is drawn into a PDF, by export and by printing to a
// PDF file, so that the PDF's text holds its words in the order written, each mark
// with its letter and each letter of a joined form: pdftotext gives them whole
// (compared in the NFKC form, as a PDF's text may name a joined letter by its
// presentation form). The joiners are left out of the text. The ink stays Qt's.
void TestReport::pdfTextHoldsWordsFromTheRightAsWritten()
{
    QFETCH(QString, line);
    QFETCH(int, writingSystem);
    QFETCH(QString, fontFile);
    QFETCH(bool, print);
    // A font of the test's is the process's only while the test runs.
    int added = -1;
    const auto removeFont = qScopeGuard([&] { QFontDatabase::removeApplicationFont(added); });
    if (!fontFile.isEmpty()) {
        added = QFontDatabase::addApplicationFont(QStringLiteral(REPORT_FIXTURES "/fonts/") + fontFile);
        QVERIFY(added >= 0);
    } else if (QFontDatabase::families(QFontDatabase::WritingSystem(writingSystem)).isEmpty()) {
        QSKIP("no font of the script on this machine");
    }
    Report r;
    rpt::Field &field = notesReport(r, line, Report::Detail, 8000);
    if (added >= 0)
        field.fontName = QFontDatabase::applicationFontFamilies(added).value(0);
    rpt::Preview vp;
    vp.resize(800, 600);
    r.render(&vp);
    QCOMPARE(vp.pageCount(), 1);
    const QString pdf = m_dir.filePath(QStringLiteral("from-the-right.pdf"));
    if (print) {
        vp.printer().setOutputFormat(QPrinter::PdfFormat);
        vp.printer().setOutputFileName(pdf);
        vp.printPages(1, 1);
    } else {
        r.renderToFile(pdf, 4);
    }
    // The same ink as Qt draws the line (shaped, if drawTextLine shapes it) in a PDF
    // of its own, but for the edges of a glyph, which a reader smooths otherwise than
    // a filled outline: once for both rows of a line, drawn alike on either device.
    if (!print) {
        const QFont font = onlyDetailItem(*r.document())->style->font;
        QFont byQtFont = font;
        if (rpt::shapesStretches(line))
            byQtFont.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::PreferNoShaping));
        const QRectF area(720, 720, 8000, 600);
        const QImage drawn = pdfInkOf(m_dir.filePath(QStringLiteral("drawn.pdf")), font, [&](QPainter &p) {
            rpt::drawTextLine(p, area, Qt::AlignLeft | Qt::AlignTop, line);
        });
        const QImage byQt = pdfInkOf(m_dir.filePath(QStringLiteral("by-qt.pdf")), byQtFont, [&](QPainter &p) {
            p.drawText(area, Qt::AlignLeft | Qt::AlignTop, line);
        });
        QCOMPARE(drawn.size(), byQt.size());
        QImage blank(byQt.size(), byQt.format());
        blank.fill(Qt::white);
        QVERIFY(inkApart(byQt, blank) > 0);
        QCOMPARE(inkApart(drawn, byQt), 0);
    }

    const QString wanted =
        QString(line).remove(QChar(0x200C)).remove(QChar(0x200D)).normalized(QString::NormalizationForm_KC);
    const QString text = runTool("pdftotext", {pdf, QStringLiteral("-")}).normalized(QString::NormalizationForm_KC);
    QVERIFY2(text.contains(wanted), qPrintable(QStringLiteral("%1 (%2 wanted)").arg(text.trimmed(), wanted)));
}

void TestReport::emojiAreLaidOutAlikeAfterAPdf_data()
{
    QTest::addColumn<bool>("print");
    QTest::newRow("exported to PDF") << false;
    QTest::newRow("printed to a PDF file") << true;
}

// A report of emoji sequences among words is drawn alike before and after a PDF of
// it is made in the same process, by export or by printing: every piece of text at
// the same place and of the same width, on the same pages drawn again and on the
// report rendered again, and each inside its field, in fields of one line and in
// fields that wrap.
void TestReport::emojiAreLaidOutAlikeAfterAPdf()
{
    QFETCH(bool, print);
    // An emoji font that joins a family into one glyph.
    const Report plain;
    QFont shaping = rpt::twipsFont(plain.fontName, plain.fontSize, false);
    shaping.setStyleStrategy(QFont::PreferDefault);
    if (glyphsOf(QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), shaping).size() != 1)
        QSKIP("no emoji font on this machine (scripts/install-deps.sh installs one)");
    Report r;
    r.layout.orientation = 1;
    rpt::Table t;
    t.fields = {{"Notes", 203, 536870910}};
    for (const char *text :
         {"family \U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 end \U0001F1E9\U0001F1EA tag",
          "\U0001F44D\U0001F3FD skin \U0001F469\U0001F3FD\u200D\U0001F4BB work \U0001F3F4\U000E0067\U000E0062\U000E0073"
          "\U000E0063\U000E0074\U000E007F flag \u2764\uFE0F heart \U0001F600 smile",
          "\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9\U0001F1E9\U0001F1EA\U0001F1EA\U0001F1F8 flags and more words"})
        t.rows.push_back({QString::fromUtf8(text)});
    r.setSource(std::make_unique<rpt::MemorySource>(t));
    rpt::Section &detail = r.section(Report::Detail);
    detail.height = 300;
    double left = 0;
    for (const bool grows : {false, true})
        for (const double width : {1200.0, 2400.0}) {
            rpt::Field &f = detail.add(QStringLiteral("Notes"), QStringLiteral("Notes"), left, 0, width, 300);
            f.calculated = true;
            f.canGrow = grows;
            left += width + 20;
        }
    r.render();
    const auto first = piecesDrawn(*r.document());
    const auto check = [&](const QString &when) {
        const auto doc = r.document();
        const auto pieces = piecesDrawn(*doc);
        QCOMPARE(pieces.size(), first.size());
        qsizetype i = 0;
        for (const rpt::Page &page : doc->pages)
            for (const rpt::Placed &item : page.items) {
                const std::vector<RecordingDevice::Piece> &drawn = pieces[i], &before = first[i];
                ++i;
                QStringList texts;
                for (const RecordingDevice::Piece &piece : drawn) {
                    texts << piece.text;
                    QVERIFY2(piece.at.x() >= item.rect.left() - 1e-6 && piece.at.x() + piece.width <= item.rect.right() + 1e-6,
                             qPrintable(QStringLiteral("%1: \"%2\" drawn from %3 to %4 in a field from %5 to %6")
                                            .arg(when, piece.text)
                                            .arg(piece.at.x())
                                            .arg(piece.at.x() + piece.width)
                                            .arg(item.rect.left())
                                            .arg(item.rect.right())));
                }
                QVERIFY2(drawn == before, qPrintable(when + QStringLiteral(": ") + texts.join(u'|')
                                                     + QStringLiteral(" drawn other than before the PDF")));
            }
    };
    check(QStringLiteral("before"));
    if (QTest::currentTestFailed())
        return;
    const QString pdf = m_dir.filePath(QStringLiteral("emoji.pdf"));
    if (print) {
        rpt::Preview vp;
        r.render(&vp);
        vp.printer().setOutputFormat(QPrinter::PdfFormat);
        vp.printer().setOutputFileName(pdf);
        vp.printPages(1, vp.pageCount());
    } else {
        r.renderToFile(pdf, 4);
    }
    QVERIFY(QFileInfo(pdf).size() > 0);
    check(QStringLiteral("the same pages after the PDF"));
    if (QTest::currentTestFailed())
        return;
    r.render();
    check(QStringLiteral("rendered again after the PDF"));
}

// A field that grows to its text pushes the fields placed below it down by as much,
// and its band grows with them: the rule under the column headings stays under a
// heading of two lines, and the body starts under the rule, on the page and in HTML.
void TestReport::grownFieldPushesDownWhatLiesBelow()
{
    Report r;
    r.layout.orientation = 1;
    r.fontSize = 8;
    rpt::Table t;
    t.fields = {{"Item", 202, 40}};
    t.rows.push_back({"Hammer"});
    r.setSource(std::make_unique<rpt::MemorySource>(t));
    rpt::Section &header = r.section(Report::PageHeader);
    header.height = 450;
    rpt::Field &narrow = header.add("lblFld 0", "Manufacture Date", 0, 50, 1200, 300);
    narrow.canGrow = true;
    header.add("lblFld 1", "Model", 1220, 50, 2000, 300).canGrow = true;
    rpt::Field &rule = header.add("FldLine", QString(), 0, 350, 9000, 20);
    rule.lineSlant = true;
    rule.lineWidth = 50;
    r.section(Report::Detail).height = 250;
    r.section(Report::Detail).add("Item", "Item", 0, 0, 2000, 250).calculated = true;
    r.render();
    const auto doc = r.document();

    const rpt::Band &band = *doc->pageHeader;
    QCOMPARE(band.items.size(), size_t(3));
    const rpt::Placed &heading = band.items[0], &beside = band.items[1], &line = band.items[2];
    QCOMPARE(heading.lines, (QStringList{"Manufacture", "Date"}));
    const double growth = heading.rect.height() - 300;
    QVERIFY(growth > 0);
    QCOMPARE(beside.rect, QRectF(1220, 50, 2000, 300)); // beside it, not below: stays
    QCOMPARE(line.rect, QRectF(0, 350 + growth, 9000, 20));
    QCOMPARE(band.height, 450 + growth);

    // On the page the rule lies under the heading's last line and above the body.
    const std::vector<rpt::Placed> &items = doc->pages.front().items;
    const auto found = [&](const auto &test) {
        return *std::find_if(items.begin(), items.end(), test);
    };
    const rpt::Placed onPage = found([](const rpt::Placed &p) { return p.lines.contains("Date"); });
    const rpt::Placed ruleOnPage = found([](const rpt::Placed &p) { return p.style->rule; });
    const rpt::Placed body = found([](const rpt::Placed &p) { return p.text() == QLatin1String("Hammer"); });
    QVERIFY(ruleOnPage.rect.top() >= onPage.rect.bottom());
    QVERIFY(body.rect.top() >= ruleOnPage.rect.bottom());
    // The flowing HTML draws the header band grown as well (15 twips to its pixel).
    QString height = QString::number((450 + growth) / 15, 'f', 1);
    if (height.endsWith(".0"))
        height.chop(2);
    QVERIFY(rpt::htmlOf(*doc, 1).contains(QStringLiteral("height:%1px\">").arg(height)));
}

void TestReport::exportsMatchExpectedFiles_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("delimited text") << 5 << "stock_report.txt";
    QTest::newRow("HTML") << 1 << "stock_report.html";
    QTest::newRow("paged HTML") << 2 << "stock_report_paged.html";
    QTest::newRow("drill-down HTML") << 3 << "stock_report_drill.html";
}

// The stock report from its layout file: regions and departments sorted and nested,
// totals per group and per report, every format written as the expected file holds it.
void TestReport::exportsMatchExpectedFiles()
{
    QFETCH(int, code);
    QFETCH(QString, expected);
    Report r;
    r.load(fixture("stock_layout.xml"), "STOCK");
    r.setSource(std::make_unique<rpt::MemorySource>(stockRows()));
    r.documentName = "Stock by Region";
    const QString out = m_dir.filePath(expected);
    r.renderToFile(out, code);
    const QString written = readAll(out);
    const QString want = readAll(expectedFile(expected.toLatin1().constData()));
    if (written != want) {
        // The lines of the first difference.
        const QStringList a = written.split('\n'), b = want.split('\n');
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
            QCOMPARE(a.value(i), b.value(i));
    }
    QCOMPARE(r.field("fTitle")->value(), QStringLiteral("Stock by Region"));
}

// Page and Pages: every page's footer counts the pages of the whole document, and a
// field of the body knows the page it landed on.
void TestReport::pageNumbersCountEveryPage()
{
    Report r;
    pagedReport(r, 100, 300);
    r.section(Report::Detail).add("OnPage", "Page", 4000, 0, 1000, 300).calculated = true;
    r.render();
    const auto doc = r.document();
    const int pages = int(doc->pages.size());
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    for (int p = 0; p < pages; ++p) {
        const QStringList texts = pageTexts(doc->pages[p]);
        QVERIFY2(texts.contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages)), qPrintable(texts.join('|')));
        QCOMPARE(texts.count(QString::number(p + 1)), texts.filter(QRegularExpression("^Line ")).size());
    }
    // Every line printed once, in order.
    QStringList lines;
    for (const auto &page : doc->pages)
        for (const QString &t : pageTexts(page))
            if (t.startsWith("Line "))
                lines << t;
    QCOMPARE(lines.size(), 100);
    QCOMPARE(lines.first(), QStringLiteral("Line 1"));
    QCOMPARE(lines.last(), QStringLiteral("Line 100"));
}

void TestReport::pageNumberIsFittedToItsField_data()
{
    QTest::addColumn<bool>("grows");
    QTest::addColumn<int>("align");
    QTest::newRow("one line, aligned right") << false << int(Qt::AlignRight | Qt::AlignTop);
    QTest::newRow("one line, aligned left") << false << int(Qt::AlignLeft | Qt::AlignTop);
    QTest::newRow("growing, aligned right") << true << int(Qt::AlignRight | Qt::AlignTop);
}

// The page number is filled in once the pages are counted, and is then fitted to its
// field as every other value is: cut to the field in whole letters where the field
// keeps one line, wrapped where it grows. In a page footer narrower than "Page 1 of
// 1" it never runs into "Printed on …" beside it, on either side.
void TestReport::pageNumberIsFittedToItsField()
{
    QFETCH(bool, grows);
    QFETCH(int, align);
    Report r;
    r.layout.orientation = 1;
    rpt::Table t;
    t.fields = {{"Line", 3, 4}};
    t.rows.push_back({1});
    r.setSource(std::make_unique<rpt::MemorySource>(t));
    r.section(Report::Detail).height = 300;
    r.section(Report::Detail).add("Line", "Line", 0, 0, 3000, 300).calculated = true;
    const QFontMetricsF metrics(rpt::twipsFont(r.fontName, r.fontSize, false));
    const double width = std::floor(metrics.horizontalAdvance(QStringLiteral("Page 1 o")));
    rpt::Section &footer = r.section(Report::PageFooter);
    footer.height = 300;
    footer.add("FldFtrLeft", "Printed on 12/15/2026 2:00:00 AM", 0, 0, width, 300).calculated = true;
    rpt::Field &number = footer.add("FldFtrRight", "\"Page \" & Page & \" of \" & Pages", width, 0, width, 300);
    number.calculated = true;
    number.canGrow = grows;
    number.align = Qt::Alignment(align);
    r.render();
    const auto doc = r.document();
    QCOMPARE(doc->pages.size(), size_t(1));
    const std::vector<rpt::Placed> &items = doc->pages.front().items;
    const auto found = std::find_if(items.begin(), items.end(),
                                    [](const rpt::Placed &p) { return p.value == QLatin1String("Page 1 of 1"); });
    QVERIFY(found != items.end());
    const rpt::Placed &p = *found;
    const QString shown = p.lines.join(u'|');
    for (const QString &line : p.lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(shown));
    if (grows) {
        QVERIFY2(p.lines.size() > 1, qPrintable(shown));
        QCOMPARE(p.lines.join(QString()).remove(u' '), QStringLiteral("Page1of1"));
    } else {
        QCOMPARE(p.lines.size(), 1);
        QVERIFY2(!p.lines.front().isEmpty() && QStringLiteral("Page 1 of 1").startsWith(p.lines.front()), qPrintable(shown));
    }

    // Painted, its ink stays between the field's sides (a pixel is 10 twips; the
    // edge of a glyph may shade the pixel beside).
    QImage image(QSize(int(doc->pageSize.width() / 10), int(doc->pageSize.height() / 10)), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(0.1, 0.1);
        rpt::paintItem(painter, p);
    }
    const int left = int(p.rect.left() / 10) - 1, right = int(std::ceil(p.rect.right() / 10)) + 1;
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160) {
                ++inked;
                QVERIFY2(x >= left && x <= right,
                         qPrintable(QStringLiteral("ink at x %1, the field spans %2 to %3").arg(x).arg(left).arg(right)));
            }
    QVERIFY(inked > 0);
}

// A text that can grow beyond a whole page goes on at the top of the next page with
// the lines that did not fit; no word is lost or repeated.
void TestReport::grownTextContinuesOnTheNextPage()
{
    QStringList words;
    for (int i = 1; i <= 900; ++i)
        words << QStringLiteral("word%1").arg(i, 4, 10, QChar('0'));
    rpt::Table t;
    t.fields = {{"Notes", 203, 536870910}};
    t.rows.push_back({words.join(' ')});
    Report r;
    r.setSource(std::make_unique<rpt::MemorySource>(t));
    r.layout.orientation = 1;
    r.section(Report::Detail).height = 300;
    rpt::Field &f = r.section(Report::Detail).add("Notes", "Notes", 0, 0, 3000, 300);
    f.calculated = true;
    f.canGrow = true;
    r.render();
    const auto doc = r.document();
    QVERIFY2(doc->pages.size() >= 2, qPrintable(QString::number(doc->pages.size())));
    QStringList printed;
    for (const auto &page : doc->pages) {
        QCOMPARE(page.items.size(), size_t(1));
        const rpt::Placed &p = page.items.front();
        QVERIFY(p.rect.top() >= r.layout.marginTop);
        QVERIFY(p.rect.bottom() <= doc->pageSize.height() - r.layout.marginBottom + 0.5);
        printed << p.lines;
    }
    QCOMPARE(printed.join(' ').split(' ', Qt::SkipEmptyParts), words);
}

void TestReport::keepTogetherMovesAWholeGroup_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("kept together") << true;
    QTest::newRow("not kept") << false;
}

// A group that no longer fits on the page starts on the next one when it is kept
// together, and is split at the page's foot when it is not.
void TestReport::keepTogetherMovesAWholeGroup()
{
    QFETCH(bool, keep);
    rpt::Table t;
    t.fields = {{"G", 202, 10}, {"N", 3, 4}};
    for (int i = 0; i < 10; ++i)
        t.rows.push_back({"A", i});
    for (int i = 0; i < 5; ++i)
        t.rows.push_back({"B", i});
    Report r;
    r.setSource(std::make_unique<rpt::MemorySource>(t));
    r.layout.orientation = 1; // Letter: a body of 15840 - 2 x 1440 = 12960
    rpt::Group &g = r.addGroup("grp", "G");
    g.keepTogether = keep;
    g.header.height = 500;
    g.header.add("head", "G", 0, 0, 2000, 500).calculated = true;
    r.section(Report::Detail).height = 1000;
    r.section(Report::Detail).add("n", "N", 0, 0, 2000, 1000).calculated = true;
    r.render();
    const auto doc = r.document();
    std::vector<int> pagesOfB;
    int headerOfB = -1;
    for (const rpt::Band &b : doc->bands) {
        if (b.kind == rpt::Band::GroupHeader && b.items.front().text() == QLatin1String("B"))
            headerOfB = b.page;
        if (b.kind == rpt::Band::Detail && headerOfB >= 0)
            pagesOfB.push_back(b.page);
    }
    QCOMPARE(doc->pages.size(), size_t(2));
    if (keep) {
        QCOMPARE(headerOfB, 1);
        QCOMPARE(pagesOfB, std::vector<int>(5, 1));
    } else {
        // A's header and rows take 10500; B's header and one row fit below them.
        QCOMPARE(headerOfB, 0);
        QCOMPARE(pagesOfB, (std::vector<int>{0, 1, 1, 1, 1}));
    }
}

// A picture that can grow takes the field's width and the height of its proportions,
// and is painted there; the HTML carries it inline.
void TestReport::pictureIsScaledIntoItsField()
{
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    Report r;
    r.layout.orientation = 1;
    rpt::Field &f = r.section(Report::Header).add("fLogo", "txt_logo", 0, 0, 1800, 100);
    f.picture = logo;
    f.canGrow = true;
    r.section(Report::Header).height = 720;
    r.render();
    const auto doc = r.document();
    QCOMPARE(doc->pages.size(), size_t(1));
    const rpt::Placed &p = doc->bands.front().items.front();
    QCOMPARE(p.rect, QRectF(0, 0, 1800, 900));
    QCOMPARE(doc->bands.front().height, 900.0);

    QImage page(int(doc->pageSize.width() / 20), int(doc->pageSize.height() / 20), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.scale(1 / 20.0, 1 / 20.0);
    rpt::paintPage(painter, doc->pages.front());
    painter.end();
    // The picture's middle: (1440 + 900, 1440 + 450) twips.
    QCOMPARE(page.pixelColor(117, 94), QColor(Qt::red));
    QCOMPARE(page.pixelColor(117, 140), QColor(Qt::white));
    QVERIFY(rpt::htmlOf(*doc, 1).contains("src=\"data:image/png;base64,"));
}

// The PDF has the document's pages, its text in reading order, and every font embedded.
void TestReport::pdfHasItsPagesTextAndEmbeddedFonts()
{
    Report r;
    pagedReport(r, 100, 300);
    r.section(Report::Header).height = 1080;
    r.section(Report::Header).add("fTitle", "Numbered lines – ÄÖÜ", 0, 0, 6000, 720).fontSize = 16;
    // Letters a font may join into one glyph stay letters of their own in the text.
    r.section(Report::Header).add("fPlace", "Springfield office, afflicted flow", 0, 720, 6000, 360);
    r.render();
    const int pages = int(r.document()->pages.size());
    const QString pdf = m_dir.filePath("lines.pdf");
    r.renderToFile(pdf, 4);

    const QString info = runTool("pdfinfo", {pdf});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))), qPrintable(info));

    const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
    QStringList wanted = {"Numbered lines – ÄÖÜ", "Springfield office, afflicted flow", "Line 1", "Line 2"};
    for (int p = 1; p <= pages; ++p)
        wanted << QStringLiteral("Page %1 of %2").arg(p).arg(pages);
    wanted << "Line 100";
    qsizetype at = 0;
    for (const QString &w : wanted) {
        const qsizetype found = w.startsWith("Page") ? text.indexOf(w) : text.indexOf(w, at);
        QVERIFY2(found >= 0, qPrintable(w + " not found in:\n" + text.left(2000)));
        if (!w.startsWith("Page"))
            at = found + w.size();
    }
    QCOMPARE(text.count('\f'), pages);

    const QStringList fonts = runTool("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts);
    QVERIFY2(fonts.size() > 2, qPrintable(fonts.join('\n')));
    for (const QString &line : fonts.mid(2)) {
        // name, type, encoding, emb, sub, uni, object, id: emb is the fourth column from the end.
        const QStringList cols = line.simplified().split(' ');
        QVERIFY2(cols.size() >= 7 && cols.at(cols.size() - 5) == QLatin1String("yes"), qPrintable(line));
    }
}

// Ten thousand rows in two nested groups render to a PDF of as many pages as the
// document has, the last row on the last page.
void TestReport::tenThousandRowsInTwoGroupsToPdf()
{
    rpt::Table t;
    t.fields = {{"Region", 202, 20}, {"Dept", 202, 20}, {"Item", 202, 40}, {"Price", 6, 8}};
    for (int i = 0; i < 10000; ++i)
        t.rows.push_back({QStringLiteral("Region %1").arg(i % 7), QStringLiteral("Dept %1").arg(i % 13),
                          QStringLiteral("Item %1").arg(i, 5, 10, QChar('0')), (i % 1000) / 100.0});
    Report r;
    r.load(fixture("stock_layout.xml"), "Stock");
    // The stock layout prints these columns; Qty and Checked are left out of the rows.
    for (const char *name : {"Qty", "Checked"})
        r.field(name)->visible = false, r.field(name)->calculated = false;
    r.field("lblQty")->visible = false;
    r.field("totQty")->calculated = false;
    r.field("rgnQty")->calculated = false;
    r.field("deptQty")->calculated = false;
    r.field("totStats")->text = "\"Max \" & Max(Price) & \", sd \" & StDev(Price)";
    r.setSource(std::make_unique<rpt::MemorySource>(t));
    r.render();
    const auto doc = r.document();
    const QString pdf = m_dir.filePath("big.pdf");
    r.renderToFile(pdf, 4);
    const QString info = runTool("pdfinfo", {pdf});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(doc->pages.size()))),
             qPrintable(info));
    const QString last = runTool("pdftotext", {"-f", QString::number(doc->pages.size()), pdf, "-"});
    // The groups sort the rows as texts: the last row printed is the last of Region 6,
    // Dept 9.
    QVERIFY2(last.contains("Item 09967"), qPrintable(last));
    QVERIFY2(last.contains("Report totals"), qPrintable(last));
}

void TestReport::badLayoutGivesAClearErrorAndRendersNothing_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("atLoad");
    QTest::addColumn<QString>("message");
    const QString sections = "<section kind=\"reportHeader\"/><section kind=\"pageHeader\"/>"
                             "<section kind=\"pageFooter\"/><section kind=\"reportFooter\"/>";
    QTest::newRow("not XML") << "Region;Dept;Item" << true << "cannot be used";
    QTest::newRow("broken XML") << "<reports><report name=\"R\"><section kind=\"detail\">" << true << "cannot be used";
    QTest::newRow("missing section") << "<reports><report name=\"R\"><section kind=\"detail\"/>"
                                        "<section kind=\"reportHeader\"/><section kind=\"pageHeader\"/>"
                                        "<section kind=\"reportFooter\"/></report></reports>"
                                     << true << "the report has no section \"pageFooter\"";
    QTest::newRow("unknown attribute") << "<reports><report name=\"R\">" + sections
                                              + "<section kind=\"detail\"><field name=\"a\" left=\"0\" top=\"0\" "
                                                "width=\"10\" height=\"10\" colour=\"red\">x</field></section>"
                                                "</report></reports>"
                                       << true << "<field> has an unknown attribute \"colour\"";
    QTest::newRow("no such report") << "<reports><report name=\"Other\">" + sections
                                           + "<section kind=\"detail\"/></report></reports>"
                                    << true << "holds no report named \"R\"";
    QTest::newRow("unknown field") << "<reports><report name=\"R\">" + sections
                                          + "<section kind=\"detail\"><field name=\"a\" left=\"0\" top=\"0\" width=\"900\" "
                                            "height=\"200\" calculated=\"true\">Sum(Cost)</field></section>"
                                            "</report></reports>"
                                   << false << "The field \"a\" of the detail names \"Cost\", which is not a field";
    // Numbers that would be turned into whole numbers or sizes beyond their range.
    const auto withLayout = [&](const QString &layout, const QString &font, const QString &field) {
        return "<reports><report name=\"R\"><layout width=\"9000\"" + layout + "/><font name=\"Tahoma\""
            + font + "/>" + sections + "<section kind=\"detail\" height=\"300\"><field name=\"a\" left=\"0\" "
            "top=\"0\" width=\"900\"" + field + ">x</field></section></report></reports>";
    };
    const struct {
        const char *name, *layout, *font, *field, *attribute;
    } numbers[] = {
        {"paper size 1e10", " paperSize=\"1e10\"", "", " height=\"200\"", "paperSize"},
        {"orientation nan", " orientation=\"nan\"", "", " height=\"200\"", "orientation"},
        {"orientation 1.5", " orientation=\"1.5\"", "", " height=\"200\"", "orientation"},
        {"border style inf", "", "", " height=\"200\" borderStyle=\"inf\"", "borderStyle"},
        {"font size 2e8", "", "", " height=\"200\" fontSize=\"2e8\"", "fontSize"},
        {"report font size 2e8", "", " size=\"2e8\"", " height=\"200\"", "size"},
        {"field height inf", "", "", " height=\"inf\"", "height"},
        {"line width -1e300", "", "", " height=\"200\" lineWidth=\"-1e300\"", "lineWidth"},
        {"margin nan", " marginTop=\"nan\"", "", " height=\"200\"", "marginTop"},
    };
    for (const auto &n : numbers)
        QTest::newRow(n.name) << withLayout(QLatin1String(n.layout), QLatin1String(n.font), QLatin1String(n.field))
                              << true << QStringLiteral("of the attribute \"%1\" is not").arg(QLatin1String(n.attribute));
}

// A layout file that is not XML, lacks a section, holds a number out of its range or
// names a field the data lacks is refused with a message naming the fault, and
// nothing reaches the preview.
void TestReport::badLayoutGivesAClearErrorAndRendersNothing()
{
    QFETCH(QString, content);
    QFETCH(bool, atLoad);
    QFETCH(QString, message);
    const QString path = m_dir.filePath("bad.xml");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content.toUtf8());
    f.close();

    Report r;
    rpt::Preview preview;
    try {
        r.load(path, "R");
        QVERIFY2(!atLoad, "the file was loaded");
        r.setSource(std::make_unique<rpt::MemorySource>(stockRows()));
        r.render(&preview);
        QFAIL("the report rendered");
    } catch (const db::Error &e) {
        QVERIFY2(e.description().contains(message), qPrintable(e.description()));
        QCOMPARE(e.number(), rpt::err::BadLayout);
    }
    QCOMPARE(preview.pageCount(), 0);
    QVERIFY(!r.document());
    if (atLoad)
        QVERIFY(r.section(Report::Detail).fields.empty() && r.section(Report::PageFooter).fields.empty());
}

// Pages reach the preview one by one while the report is busy; a cancel stops the
// rendering at the page it was given on, and the report is no longer busy.
void TestReport::renderingAddsPagesAndCanBeCancelled()
{
    Report r;
    pagedReport(r, 400, 300);
    rpt::Preview preview;
    int added = 0;
    bool busyMeanwhile = true;
    const auto watch = connect(&preview, &rpt::Preview::pageAdded, this, [&] {
        ++added;
        busyMeanwhile = busyMeanwhile && r.isBusy();
        QCOMPARE(preview.pageCount(), added);
        if (added == 3)
            r.cancel();
    });
    r.render(&preview);
    QVERIFY(busyMeanwhile);
    QVERIFY(!r.isBusy());
    QCOMPARE(added, 3);
    QCOMPARE(preview.pageCount(), 3);
    QVERIFY(r.document()->cancelled);

    // Rendered again in full, the preview shows the whole document.
    disconnect(watch);
    r.render(&preview);
    QVERIFY(!r.document()->cancelled);
    QCOMPARE(preview.pageCount(), int(r.document()->pages.size()));
    QVERIFY(preview.pageCount() > 3);

    // Cleared while it renders (its window closing), the report stops and is cleared
    // once it has stopped; the preview keeps the page it got.
    const auto closing = connect(&preview, &rpt::Preview::pageAdded, this, [&] { r.clear(); });
    r.render(&preview);
    disconnect(closing);
    QVERIFY(!r.isBusy());
    QCOMPARE(preview.pageCount(), 1);
    QVERIFY(r.section(Report::Detail).fields.empty() && r.section(Report::PageFooter).fields.empty());
}

void TestReport::firstPageComesBeforeTheLaterLinesAreMade_data()
{
    QTest::addColumn<bool>("grouped");
    QTest::newRow("plain") << false;
    // A group kept together looks ahead for its height, but no further than a page.
    QTest::newRow("groups kept together") << true;
}

// The first page of a long report reaches the preview once its own lines are made:
// the line last made then is one of the first pages', not the report's last line.
void TestReport::firstPageComesBeforeTheLaterLinesAreMade()
{
    QFETCH(bool, grouped);
    constexpr int Rows = 10000;
    Report r;
    pagedReport(r, Rows, 300);
    if (grouped) {
        // Blocks of 50 lines in parts of 10, each kept together.
        rpt::Table t;
        t.fields = {{"Line", 3, 4}, {"Block", 3, 4}, {"Part", 3, 4}};
        for (int i = 1; i <= Rows; ++i)
            t.rows.push_back({i, i / 50, i / 10});
        r.setSource(std::make_unique<rpt::MemorySource>(t));
        for (const char *level : {"Block", "Part"}) {
            rpt::Group &g = r.addGroup(QLatin1String(level), QLatin1String(level));
            g.keepTogether = true;
            g.header.height = 300;
            g.header.add(QLatin1String(level), QLatin1String(level), 0, 0, 2000, 300).calculated = true;
        }
    }
    rpt::Preview preview;
    QString lastMade;
    connect(&preview, &rpt::Preview::pageAdded, this, [&] {
        if (lastMade.isEmpty())
            lastMade = r.field(QStringLiteral("Line"))->value();
    });
    r.render(&preview);
    QVERIFY(preview.pageCount() > 100);
    const int made = lastMade.mid(QStringLiteral("Line ").size()).toInt();
    QVERIFY2(made > 0 && made < 200, qPrintable(lastMade));
}

void TestReport::exportCannotWriteGivesError64()
{
    Report r;
    pagedReport(r, 3, 300);
    for (int code : {1, 4, 5}) {
        try {
            r.renderToFile(m_dir.filePath("no/such/folder/out.file"), code);
            QFAIL("written");
        } catch (const db::Error &e) {
            QCOMPARE(e.number(), 64L);
        }
    }
}

void TestReport::exportOnAFullDiskGivesError64_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("HTML") << 1;
    QTest::newRow("paged HTML") << 2;
    QTest::newRow("drill-down HTML") << 3;
    QTest::newRow("PDF") << 4;
    QTest::newRow("delimited text") << 5;
}

// A disk that holds only the start of the file: the export fails with error 64 in
// every format, the file that stood at the path keeps its content, and nothing of the
// unfinished file is left beside it.
void TestReport::exportOnAFullDiskGivesError64()
{
    QFETCH(int, code);
    Report r;
    pagedReport(r, 300, 300);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.file"));
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    std::optional<long> error;
    {
        FileSizeLimit fullDisk(1000);
        try {
            r.renderToFile(path, code);
        } catch (const db::Error &e) {
            error = e.number();
        }
    }
    QCOMPARE(error, std::optional<long>(64));
    QCOMPARE(readAll(path), QStringLiteral("earlier"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.file")});
    // Room on the disk again, the same export writes the whole file.
    r.renderToFile(path, code);
    QVERIFY(QFileInfo(path).size() > 1000);
}

// A report over a query on each back-end: the fields with their types, the amounts of
// a currency column totalled to the cent per group, and a query the back-end refuses.
void TestReport::queryOnTheBackEnd()
{
    CV_OPEN_TEST_DB(t);
    t.createTable("Amounts", {{"aTag", db::ColumnType::Text, 10},
                              {"aGroup", db::ColumnType::Text, 10},
                              {"aAmount", db::ColumnType::Money},
                              {"aPaid", db::ColumnType::Flag}});
    const char *rows[][4] = {{"T1", "b", "0.10", "1"}, {"T2", "A", "0.20", "0"}, {"T3", "B", "19.99", "0"},
                             {"T4", "a", "0.70", "1"}, {"T5", "b", "1000000.01", "1"}};
    for (const auto &r : rows)
        CV_CHECK(t.exec(QStringLiteral("INSERT INTO Amounts (aTag, aGroup, aAmount, aPaid) VALUES ('%1', '%2', %3, %4)")
                            .arg(r[0], r[1], r[2], r[3])));
    Report r;
    r.connectionString = t.connectionString();
    r.recordSource = "SELECT aTag, aGroup, aAmount, aPaid FROM Amounts ORDER BY aTag DESC";
    const std::vector<rpt::FieldInfo> fields = r.dataFields();
    QCOMPARE(fields.size(), size_t(4));
    QCOMPARE(fields[2].name.toLower(), QStringLiteral("aamount")); // PostgreSQL keeps names in small letters
    QCOMPARE(fields[2].type, 6);
    QCOMPARE(fields[3].type, 11);

    rpt::Group &g = r.addGroup("grp0", "aGroup");
    g.header.add("head", "aGroup", 0, 0, 2000, 250).calculated = true;
    rpt::Field &total = g.footer.add("sum", "Sum(aAmount)", 2020, 0, 2000, 250);
    total.calculated = true;
    total.format = "Currency";
    rpt::Field &tag = r.section(Report::Detail).add("tag", "aTag", 0, 0, 1000, 250);
    tag.calculated = true;
    rpt::Field &amount = r.section(Report::Detail).add("amount", "aAmount", 2020, 0, 2000, 250);
    amount.calculated = true;
    amount.format = "Currency";
    rpt::Field &paid = r.section(Report::Detail).add("paid", "aPaid", 4040, 0, 800, 250);
    paid.calculated = true;
    paid.format = "Yes/No";
    CV_CHECK(r.render());
    // Groups of either case are one group, headed by its first row's value.
    QCOMPARE(rpt::delimitedTextOf(*r.document()), QStringLiteral("a\nT4\t$0.70\tYes\nT2\t$0.20\tNo\n$0.90\n"
                                                                  "b\nT5\t$1,000,000.01\tYes\nT3\t$19.99\tNo\n"
                                                                  "T1\t$0.10\tYes\n$1,000,020.10\n"));

    r.recordSource = "SELECT aNothing FROM Amounts";
    QVERIFY(r.dataFields().empty());
    CV_EXPECT_ERROR(r.render(), db::err::NoValueGiven);
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
