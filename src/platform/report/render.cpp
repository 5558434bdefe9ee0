// Lays a report out: reads the rows, sorts them by the group keys, finds where each
// group begins and ends, then fills pages with the bands in the order the report
// prints them, making each band as the pages reach it, so that the first pages are
// shown while the later ones are still being made.

#include "error.h"
#include "expression.h"
#include "page_setup.h"
#include "preview.h"
#include "report.h"
#include "values.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>

namespace rpt {

namespace {

struct Compiled {
    Field *field = nullptr;
    std::shared_ptr<Style> style;
    std::shared_ptr<const Expression> expr; // a calculated field's expression, when it is one
    double textWidth = 0;
};

// A band on its way down the pages. A field of text that runs on from an earlier page
// keeps its whole list of lines, shared with the band it came from, and counts the
// lines those pages took: each page copies only the lines it prints, so that a field
// of many pages costs what its lines cost, not its lines for every page.
struct Flowing {
    Band band;
    std::vector<qsizetype> taken; // per item of the band: its lines on earlier pages

    explicit Flowing(Band b) : band(std::move(b)), taken(band.items.size(), 0) {}
    Flowing() = default;

    // The band as it prints from here on: each item with the lines still to print.
    Band printable() &&
    {
        for (size_t k = 0; k < band.items.size(); ++k)
            if (taken[k] > 0)
                band.items[k].lines = band.items[k].lines.mid(taken[k]);
        return std::move(band);
    }
};

struct CompiledSection {
    const Section *section = nullptr;
    std::vector<Compiled> fields;
};

// A field whose text holds the page number or the page count: filled in, and fitted
// to its field, once the pages are counted.
struct Deferred {
    const Compiled *field = nullptr;
    EvalContext ctx;
};

// Unicode's rules of where a letter ends (ICU's grapheme clusters): a character of
// two code units, an emoji sequence (emoji joined by joiners, or with a variation
// selector, a skin tone, tags or a keycap), a flag's two letters, and a letter with
// the marks after it, blanks included, are each one letter. One iterator serves a
// whole rendering. It is given each text once and walks it forward from its start,
// keeping the places it found, as far as it was asked: asking again, from the same
// place or a later one, costs only the stretch not yet walked. Set to the text anew
// and asked from a place inside a run of flags, the iterator would back up to the
// run's start to count its letters in pairs: for each line, the square of the run.
class UnicodeLetters {
public:
    // Clears the places between `from` and `from + length` of `text` (`begins[i]`
    // for `from + i`) where these rules see no letter beginning.
    void keepOnlyTheirs(const QString &text, qsizetype from, qsizetype length, std::vector<char> &begins)
    {
        if (!m_iterator) {
            UErrorCode status = U_ZERO_ERROR;
            m_iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            if (U_FAILURE(status))
                m_iterator.reset();
            if (!m_iterator)
                return; // without ICU's data the script's own clusters are all there is
        }
        if (!walking(text) && !start(text))
            return;
        const qsizetype end = from + length;
        while (m_walked < end) {
            const int32_t at = m_iterator->next();
            if (at == icu::BreakIterator::DONE) {
                m_walked = m_text.size();
                break;
            }
            m_walked = at;
            m_begins.resize(size_t(at) + 1, 0);
            m_begins[size_t(at)] = 1;
        }
        // The place asked from begins a letter: the caller reads from one.
        for (qsizetype i = 1; i <= length; ++i)
            begins[size_t(i)] = begins[size_t(i)] && m_begins[size_t(from + i)];
    }

private:
    // Whether the iterator walks this very text: the one it was given holds its
    // characters, so no other text can stand at the same place.
    bool walking(const QString &text) const
    {
        return !m_text.isNull() && text.constData() == m_text.constData() && text.size() == m_text.size();
    }

    bool start(const QString &text)
    {
        // Shared, not copied: holds the characters the iterator reads (it keeps a
        // shallow copy of the UText, which points at them).
        m_text = text;
        UErrorCode status = U_ZERO_ERROR;
        UText ut = UTEXT_INITIALIZER;
        utext_openUChars(&ut, reinterpret_cast<const UChar *>(m_text.utf16()), m_text.size(), &status);
        m_iterator->setText(&ut, status);
        utext_close(&ut);
        if (U_FAILURE(status)) {
            m_text = QString();
            return false;
        }
        m_begins.assign(1, 1);
        m_walked = m_iterator->first();
        return true;
    }

    std::unique_ptr<icu::BreakIterator> m_iterator;
    QString m_text;
    std::vector<char> m_begins; // per place of the text: where a letter begins, as far as walked
    qsizetype m_walked = 0;     // the last place found
};

// Fits texts into the width of a field, measuring them as they are drawn in the
// field's font (emoji sequences shaped, whatever the process drew before). It counts
// the characters it hands to the font engine: the work of the layout, which follows
// the text shown and never grows with the square of an unbroken run.
class TextFit {
public:
    TextFit(const QFont &font, double width, qint64 &measured, UnicodeLetters &unicode)
        : m_font(font), m_width(width), m_measured(measured), m_unicode(unicode)
    {
    }

    // The part of a one-line text that fits the width, in whole letters.
    QString fitted(const QString &text) const
    {
        Letters letters(text, 0, m_unicode);
        return text.left(fittingLength(text, 0, letters));
    }

    // Breaks a text into the lines that fit the width: at a blank or another place
    // where a line may break, and inside a word only where a word is wider than the
    // field, between two of its letters. A line holds at least one letter, however
    // narrow the field. A paragraph's first line holds its first word: after the
    // paragraph's indent, or in its place when the word fits a line only without it.
    // The blanks that go at a break are whole letters: a mark written after a blank,
    // a tab or another control makes a letter with it, which stays, so that a mark
    // never leads a line and is never lost.
    QStringList wrap(const QString &text) const
    {
        QStringList out;
        const QStringList paragraphs = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
        for (const QString &paragraph : paragraphs) {
            if (paragraph.isEmpty())
                out << paragraph;
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, paragraph);
            // The indent: the blanks and tabs before the first word. Blanks before a
            // lone CR are no indent: a first line that breaks loses them with the CR,
            // as a line loses the blanks at its break.
            Letters head(paragraph, 0, m_unicode);
            qsizetype indent = head.blanksFrom(0, isIndentBlank);
            if (indent == paragraph.size() || head.blanksFrom(indent, isBreakingBlank) > indent)
                indent = 0;
            for (qsizetype at = 0; at < paragraph.size();) {
                Letters letters(paragraph, at, m_unicode);
                Line line = lineFrom(paragraph, breaks, letters);
                if (at == 0 && indent > 0 && line.end <= indent) {
                    // The indent alone would make the first line. A first word that
                    // fits a line of its own takes the indent's place, as does any
                    // word when the indent fills the line; one wider than the field
                    // is cut anyway, so it starts after the indent.
                    Letters afterIndent(paragraph, indent, m_unicode);
                    const Line word = lineFrom(paragraph, breaks, afterIndent);
                    if (word.cut && line.fits > indent) {
                        line = {line.fits, line.fits, true, line.fits};
                    } else {
                        line = word;
                        at = indent;
                    }
                }
                // A paragraph on one line prints as it stands; broken, its lines
                // lose the blanks at the break, and its first line keeps the indent.
                qsizetype start = at, end = line.end;
                if (at == 0 && indent == 0)
                    start = std::min(end, letters.blanksFrom(start, isBreakingBlank));
                while (end > start && isBreakingBlank(paragraph[end - 1]) && letters.beginsAt(end - 1))
                    --end;
                out << (at == 0 && line.end == paragraph.size() ? paragraph : paragraph.mid(start, end - start));
                at = letters.blanksFrom(line.next, isBreakingBlank);
            }
        }
        return out;
    }

private:
    // Where the letters a reader sees begin in a text, from a place where one begins
    // on. A letter with the accents written after it, a Devanagari, Khmer or Tibetan
    // consonant with its virama or vowel sign, an emoji sequence and a character of
    // two code units are each one letter that a line never splits. A letter begins
    // where both the script's own clusters (Qt's grapheme finder, which knows the
    // syllables of Indic and South-East Asian scripts) and Unicode's rules say so:
    // beside such a script, Qt's finder also puts a boundary between the code units
    // of every emoji merged into its run. It reads the text only as far as it is asked,
    // so that fitting a huge text stays within the part shown. Places are counted from
    // the start of the text.
    class Letters {
    public:
        Letters(const QString &text, qsizetype from, UnicodeLetters &unicode)
            : m_text(text), m_from(from), m_unicode(unicode)
        {
        }

        qsizetype from() const { return m_from; }

        // Whether a letter begins at `at` (from the start on; the text's end counts).
        bool beginsAt(qsizetype at)
        {
            const qsizetype n = at - m_from;
            if (n <= 0 || at >= m_text.size())
                return true;
            cover(n);
            return m_begins[size_t(n)];
        }

        // Where the last letter begins that begins at `at` or before it.
        qsizetype lastFrom(qsizetype at)
        {
            while (at > m_from && !beginsAt(at))
                --at;
            return at;
        }

        // The length of the first letter.
        qsizetype first()
        {
            qsizetype at = m_from + 1;
            while (at < m_text.size() && !beginsAt(at))
                ++at;
            return at - m_from;
        }

        // Where the blanks of `isBlank` that begin at `at` end: each a letter alone.
        qsizetype blanksFrom(qsizetype at, bool (*isBlank)(QChar))
        {
            while (at < m_text.size() && isBlank(m_text[at]) && beginsAt(at + 1))
                ++at;
            return at;
        }

    private:
        // Reads the text up to the character `n` on, that one included, whole when
        // it is of two code units: whether a letter begins there depends on it and on
        // what comes before, never on what follows.
        void cover(qsizetype n)
        {
            const qsizetype rest = m_text.size() - m_from;
            const auto whole = [&](qsizetype length) {
                return length < rest && m_text[m_from + length - 1].isHighSurrogate() ? length + 1 : length;
            };
            const qsizetype wanted = whole(std::min(rest, n + 1));
            if (m_covered >= wanted)
                return;
            m_covered = whole(std::min(rest, std::max(wanted, 2 * m_covered)));
            m_begins.assign(size_t(m_covered) + 1, 0);
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text.constData() + m_from, m_covered);
            for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
                m_begins[size_t(at)] = 1;
            m_unicode.keepOnlyTheirs(m_text, m_from, m_covered, m_begins);
            keepMarksWithControls();
        }

        // Unicode's rules take a tab, a line or paragraph separator, a zero-width space
        // and the other controls for letters of their own, and a mark written after
        // one for the start of another letter. Such a mark stays with what it was
        // written after, as a mark after a blank does: it never leads a line.
        void keepMarksWithControls()
        {
            const auto breakClass = [](char32_t c) {
                return u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
            };
            for (qsizetype n = 1; n < m_covered; ++n) {
                if (!m_begins[size_t(n)])
                    continue;
                const qsizetype at = m_from + n;
                char32_t c = m_text[at].unicode(), before = m_text[at - 1].unicode();
                if (m_text[at].isHighSurrogate() && at + 1 < m_text.size() && m_text[at + 1].isLowSurrogate())
                    c = QChar::surrogateToUcs4(m_text[at], m_text[at + 1]);
                if (m_text[at - 1].isLowSurrogate() && at >= 2 && m_text[at - 2].isHighSurrogate())
                    before = QChar::surrogateToUcs4(m_text[at - 2], m_text[at - 1]);
                const int mark = breakClass(c), control = breakClass(before);
                if ((mark == U_GCB_EXTEND || mark == U_GCB_SPACING_MARK || mark == U_GCB_ZWJ)
                    && (control == U_GCB_CONTROL || control == U_GCB_CR || control == U_GCB_LF))
                    m_begins[size_t(n)] = 0;
            }
        }

        const QString &m_text;
        const qsizetype m_from;
        UnicodeLetters &m_unicode;
        qsizetype m_covered = 0;
        std::vector<char> m_begins; // per place read: whether a letter begins there
    };

    // A line of a paragraph: its text ends at `end`, the next line starts at `next`
    // (the blanks between still to be passed over); `cut` when it ends inside a word
    // that is wider than the field; `fits`: the end of all that fits the width.
    struct Line {
        qsizetype end, next;
        bool cut;
        qsizetype fits;
    };

    // A blank where a line may break. The no-break spaces (U+00A0, the narrow one of
    // U+202F, the figure space of U+2007) hold their neighbours together, a number
    // and its unit or the groups of a number, and print as any other character.
    static bool isBreakingBlank(QChar c)
    {
        return c.isSpace() && c != QChar(0x00A0) && c != QChar(0x202F) && c != QChar(0x2007);
    }

    // A blank that indents a paragraph: blanks and tabs, not a lone CR or another
    // character that ends a line.
    static bool isIndentBlank(QChar c)
    {
        return c == u'\t' || (c.category() == QChar::Separator_Space && isBreakingBlank(c));
    }

    // The line that starts where `letters` starts.
    Line lineFrom(const QString &paragraph, QTextBoundaryFinder &breaks, Letters &letters) const
    {
        const qsizetype at = letters.from();
        qsizetype end = at + fittingLength(paragraph, at, letters);
        if (end == at)
            end = at + letters.first();
        if (end == paragraph.size() || isBreakingBlank(paragraph[end]))
            return {end, end, false, end};
        // Back to the last place in the line where it may break and what it prints
        // fits; none there: the word is cut where the width ends, between two letters.
        for (qsizetype b = end; b > at; --b) {
            breaks.setPosition(b);
            if (breaks.isAtBoundary() && letters.beginsAt(b) && printedFits(paragraph, at, b, letters))
                return {b, b, false, end};
        }
        return {end, end, true, end};
    }

    // Whether the line from `at` to `end` fits the width as it prints, without the
    // blanks at its break. A line is measured whole: shaped text can draw a part of
    // it wider than the whole (a mark shaped apart from its letter).
    bool printedFits(const QString &paragraph, qsizetype at, qsizetype end, Letters &letters) const
    {
        while (end > at && isBreakingBlank(paragraph[end - 1]) && letters.beginsAt(end - 1))
            --end;
        return end == at || advance(paragraph, at, end - at) <= m_width;
    }

    double advance(const QString &text, qsizetype from, qsizetype length) const
    {
        m_measured += length;
        return textLineWidth(text.mid(from, length), m_font);
    }

    // How many characters from `from` fit the width, in whole letters (`letters`
    // reads the text from `from`). The stretch measured doubles until it is wider
    // than the width, and the end is then sought inside it: the cost follows the part
    // that fits, and no measurement is much longer than a line, so none overflows the
    // font engine's fixed-point widths as the whole of a text of some hundred
    // thousand characters does.
    qsizetype fittingLength(const QString &text, qsizetype from, Letters &letters) const
    {
        const qsizetype rest = text.size() - from;
        const auto whole = [&](qsizetype n) { // a character of two code units stays whole
            return n < rest && n > 0 && text[from + n - 1].isHighSurrogate() ? n + 1 : n;
        };
        qsizetype fits = 0, over = 0;
        for (qsizetype n = 16;; n *= 2) {
            const qsizetype length = whole(std::min(n, rest));
            if (advance(text, from, length) > m_width) {
                over = length;
                break;
            }
            fits = length;
            if (length == rest)
                return rest;
        }
        qsizetype lo = fits, hi = over - 1;
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (advance(text, from, mid) <= m_width)
                lo = mid;
            else
                hi = mid - 1;
        }
        // The end found may fall inside a letter, between the halves of a character
        // of two code units or before an accent: the letter goes to the next line,
        // and so do the letters before it while what is left, measured whole, is
        // wider than the width.
        qsizetype end = letters.lastFrom(from + lo) - from;
        if (end != lo)
            while (end > 0 && advance(text, from, end) > m_width)
                end = letters.lastFrom(from + end - 1) - from;
        return end;
    }

    QFont m_font;
    double m_width;
    qint64 &m_measured;
    UnicodeLetters &m_unicode;
};

}

class Renderer {
public:
    Renderer(Report &report, Preview *preview) : m_report(report), m_preview(preview) {}
    std::shared_ptr<Document> run();

private:
    void compile();
    CompiledSection compileSection(const Section &s, const QString &where);
    void sortRows();
    void planBands();
    bool makeBands();
    bool haveBand(size_t index);
    double groupHeight(size_t header, double limit);
    Band makeBand(Band::Kind kind, int level, const CompiledSection &cs, const EvalContext &ctx);
    QStringList fitted(const Compiled &c, const QString &text);
    void paginate();
    void startPage();
    void closePage();
    void place(Band &band);
    std::pair<Band, Flowing> split(const Flowing &flowing, double at) const;
    void fillDeferred(std::vector<Placed> &items, int page);

    Report &m_report;
    Preview *m_preview;
    std::shared_ptr<Document> m_doc = std::make_shared<Document>();
    Table m_table;
    QLocale m_locale;
    CompiledSection m_sections[5];
    std::vector<CompiledSection> m_groupHeaders, m_groupFooters;
    std::vector<std::shared_ptr<const Expression>> m_groupKeys;
    std::vector<int> m_groupEnd; // per flow band: for a group header, the index after its group
    std::vector<double> m_prefix{0}; // per flow band: the heights of the bands before it

    // Band making: the level at which each row starts new groups, and where each group
    // that starts at a row ends; the next row to make bands for (-1: the report header,
    // the row count: the closing footers); per group, its first row and its header band.
    std::vector<int> m_breakLevel;
    std::vector<std::vector<int>> m_groupRowEnd;
    int m_nextRow = -1;
    std::vector<int> m_groupStart, m_headerBand;
    std::vector<Deferred> m_deferred;
    UnicodeLetters m_letters;

    // Page state
    double m_top = 0, m_bodyBottom = 0, m_bodyTop = 0, m_y = 0, m_headerY = 0;
    double m_headerReserve = 0, m_footerReserve = 0;
    int m_firstRow = -1, m_lastRow = -1;
    bool m_pageOpen = false;
};

std::shared_ptr<Document> Renderer::run()
{
    const Layout &l = m_report.layout;
    const bool landscape = l.orientation == 2 || (l.orientation == 0 && m_preview && m_preview->orientation() == 2);
    m_doc->pageSize = pageTwips(l.paperSize, landscape);
    m_doc->name = m_report.documentName;
    if (m_preview)
        m_preview->startDocument(m_doc->pageSize);

    if (m_report.m_source)
        m_table = m_report.m_source->read();
    else if (!m_report.recordSource.trimmed().isEmpty())
        m_table = QuerySource(m_report.connectionString, m_report.nameSpellings, m_report.recordSource,
                              m_report.readOnlySource, m_report.queryTimeLimit)
                      .read();
    compile();
    sortRows();
    planBands();
    paginate();
    return m_doc;
}

CompiledSection Renderer::compileSection(const Section &s, const QString &where)
{
    CompiledSection cs;
    cs.section = &s;
    for (const auto &f : s.fields) {
        Compiled c;
        c.field = f.get();
        auto style = std::make_shared<Style>();
        style->font = twipsFont(f->fontName.isEmpty() ? m_report.fontName : f->fontName,
                                f->fontSize > 0 ? f->fontSize : m_report.fontSize, f->bold);
        style->lineSpacing = QFontMetricsF(style->font).lineSpacing();
        style->foreColor = f->foreColor;
        if (f->opaque)
            style->backColor = f->backColor;
        style->border = f->borderStyle != 0;
        style->borderColor = f->borderColor;
        style->rule = f->lineSlant;
        style->lineWidth = f->lineWidth;
        style->align = f->align;
        style->marginLeft = f->marginLeft;
        style->picture = f->picture;
        c.style = style;
        c.textWidth = f->width - f->marginLeft - 2 * style->textInset();
        if (f->calculated) {
            if (auto e = Expression::parse(f->text)) {
                const QStringList missing = e->bind(m_table);
                if (!missing.isEmpty())
                    throw db::Error(err::BadLayout,
                                    QStringLiteral("The field \"%1\" of the %2 names \"%3\", which is not a field of the "
                                                   "report's data.")
                                        .arg(f->name, where, missing.first()));
                c.expr = std::make_shared<const Expression>(std::move(*e));
            }
        }
        cs.fields.push_back(std::move(c));
    }
    return cs;
}

void Renderer::compile()
{
    static const char *const names[5] = {"detail", "report header", "report footer", "page header", "page footer"};
    for (int i = 0; i < 5; ++i)
        m_sections[i] = compileSection(m_report.m_sections[i], QLatin1String(names[i]));
    for (const auto &g : m_report.m_groups) {
        auto key = Expression::parse(g->expression);
        if (!key)
            throw db::Error(err::BadLayout,
                            QStringLiteral("The group \"%1\" cannot group by \"%2\".").arg(g->name, g->expression));
        const QStringList missing = key->bind(m_table);
        if (!missing.isEmpty())
            throw db::Error(err::BadLayout,
                            QStringLiteral("The group \"%1\" groups by \"%2\", which is not a field of the report's data.")
                                .arg(g->name, missing.first()));
        m_groupKeys.push_back(std::make_shared<const Expression>(std::move(*key)));
        m_groupHeaders.push_back(compileSection(g->header, QStringLiteral("header of group \"%1\"").arg(g->name)));
        m_groupFooters.push_back(compileSection(g->footer, QStringLiteral("footer of group \"%1\"").arg(g->name)));
    }
}

void Renderer::sortRows()
{
    const size_t groups = m_groupKeys.size();
    const int n = int(m_table.rows.size());
    if (groups == 0 || n < 2)
        return;
    std::vector<std::vector<QVariant>> keys(n, std::vector<QVariant>(groups));
    for (int r = 0; r < n; ++r) {
        EvalContext ctx{&m_table, r, r, r + 1};
        for (size_t g = 0; g < groups; ++g)
            keys[r][g] = m_groupKeys[g]->evaluate(ctx, m_locale);
    }
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Stable, so that the query's own order holds inside each group.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (size_t g = 0; g < groups; ++g) {
            const int c = compareValues(keys[a][g], keys[b][g]);
            if (c != 0)
                return m_report.m_groups[g]->ascending ? c < 0 : c > 0;
        }
        return false;
    });
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(n);
    for (int r : order)
        rows.push_back(std::move(m_table.rows[r]));
    m_table.rows = std::move(rows);
}

Band Renderer::makeBand(Band::Kind kind, int level, const CompiledSection &cs, const EvalContext &ctx)
{
    Band band;
    band.kind = kind;
    band.level = level;
    band.height = cs.section->height;
    std::vector<QRectF> laid; // each field's place in the section, before any grew
    for (const Compiled &c : cs.fields) {
        Field &f = *c.field;
        if (!f.visible || f.width <= 0 || f.height < 0)
            continue; // a field narrowed to nothing prints nothing
        Placed p;
        p.style = c.style;
        p.rect = QRectF(f.left, f.top, f.width, f.height);
        p.textField = f.picture.isNull() && !f.lineSlant;
        QString text;
        if (c.expr) {
            const QVariant v = c.expr->evaluate(ctx, m_locale);
            text = formatValue(v, f.format, m_locale);
            if (c.expr->usesPage()) {
                p.deferred = int(m_deferred.size());
                m_deferred.push_back({&c, ctx});
            }
        } else {
            text = f.text;
        }
        f.m_value = text;
        f.m_printed = true;
        p.value = text;
        if (!f.picture.isNull()) {
            if (f.canGrow && f.picture.width() > 0)
                p.rect.setHeight(f.width * f.picture.height() / f.picture.width());
        } else {
            p.lines = fitted(c, text);
            if (f.canGrow && !p.lines.isEmpty())
                p.rect.setHeight(std::max(f.height, p.lines.size() * c.style->lineSpacing + 2 * c.style->textInset()));
        }
        laid.push_back(QRectF(f.left, f.top, f.width, f.height));
        band.items.push_back(std::move(p));
    }
    // A field that grew pushes the fields placed wholly below it down by as much: each
    // goes down by the most that a field above it grew and was pushed itself. The band
    // grows by the same push, so what stood under the fields stays under them.
    std::vector<size_t> order(laid.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::pair(laid[a].top(), laid[a].bottom()) < std::pair(laid[b].top(), laid[b].bottom());
    });
    std::vector<double> shift(laid.size(), 0);
    double pushed = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        for (size_t l = 0; l < k; ++l) {
            const size_t j = order[l];
            if (laid[j].bottom() <= laid[i].top())
                shift[i] = std::max(shift[i], shift[j] + std::max(0.0, band.items[j].rect.height() - laid[j].height()));
        }
        band.items[i].rect.translate(0, shift[i]);
        pushed = std::max(pushed, shift[i]);
    }
    band.height += pushed;
    for (const Placed &p : band.items)
        band.height = std::max(band.height, p.rect.bottom());
    if (cs.section->backColor.isValid()) {
        Placed back;
        auto style = std::make_shared<Style>();
        style->backColor = cs.section->backColor;
        back.style = style;
        back.rect = QRectF(0, 0, m_report.layout.width > 0 ? m_report.layout.width
                                                           : m_doc->pageSize.width() - m_report.layout.marginLeft
                                                                 - m_report.layout.marginRight,
                           band.height);
        band.items.insert(band.items.begin(), std::move(back));
    }
    return band;
}

// A field's text in the lines it prints: wrapped to the field's width where the field
// grows, else one line cut to it.
QStringList Renderer::fitted(const Compiled &c, const QString &text)
{
    if (text.isEmpty())
        return {};
    const TextFit fit(c.style->font, c.textWidth, m_report.m_measured, m_letters);
    if (c.field->canGrow)
        return fit.wrap(text);
    return {fit.fitted(QString(text).replace(u'\n', u' ').remove(u'\r'))};
}

void Renderer::planBands()
{
    const int n = int(m_table.rows.size());
    const int groups = int(m_groupKeys.size());
    std::vector<QVariant> previous(groups), current(groups);
    m_breakLevel.assign(n, groups);
    for (int r = 0; r < n; ++r) {
        EvalContext ctx{&m_table, r, r, r + 1};
        for (int g = 0; g < groups; ++g)
            current[g] = m_groupKeys[g]->evaluate(ctx, m_locale);
        if (r == 0) {
            m_breakLevel[r] = 0;
        } else {
            for (int g = 0; g < groups; ++g)
                if (compareValues(current[g], previous[g]) != 0) {
                    m_breakLevel[r] = g;
                    break;
                }
        }
        previous.swap(current);
    }
    m_groupRowEnd.assign(groups, std::vector<int>(n, n));
    for (int g = 0; g < groups; ++g) {
        int end = n;
        for (int r = n - 1; r >= 0; --r)
            if (m_breakLevel[r] <= g) {
                m_groupRowEnd[g][r] = end;
                end = r;
            }
    }
    m_groupStart.assign(groups, 0);
    m_headerBand.assign(groups, -1);
}

// Makes the next bands in print order: the report header; then per row the footers of
// the groups it closes, the headers of the groups it opens and its detail; at the end
// the last footers and the report footer. False when every band is made.
bool Renderer::makeBands()
{
    const int n = int(m_table.rows.size());
    const int groups = int(m_groupKeys.size());
    if (m_nextRow > n)
        return false;
    auto &bands = m_doc->bands;
    const auto visible = [](const CompiledSection &cs) { return cs.section->visible; };
    const auto push = [&](Band b) {
        m_prefix.push_back(m_prefix.back() + b.height);
        bands.push_back(std::move(b));
        m_groupEnd.push_back(-1);
    };
    const auto closeGroup = [&](int g, int end) {
        if (visible(m_groupFooters[g]))
            push(makeBand(Band::GroupFooter, g, m_groupFooters[g], {&m_table, end - 1, m_groupStart[g], end, 0}));
        if (m_headerBand[g] >= 0)
            m_groupEnd[m_headerBand[g]] = int(bands.size());
        m_headerBand[g] = -1;
    };
    const int r = m_nextRow++;
    if (r < 0) {
        if (visible(m_sections[Report::Header]))
            push(makeBand(Band::ReportHeader, -1, m_sections[Report::Header], {&m_table, n ? 0 : -1, 0, n, 0}));
        return true;
    }
    if (r == n) {
        if (n > 0)
            for (int g = groups - 1; g >= 0; --g)
                closeGroup(g, n);
        if (visible(m_sections[Report::Footer]))
            push(makeBand(Band::ReportFooter, -1, m_sections[Report::Footer], {&m_table, n - 1, 0, n, 0}));
        return true;
    }
    if (r > 0)
        for (int g = groups - 1; g >= m_breakLevel[r]; --g)
            closeGroup(g, r);
    for (int g = m_breakLevel[r]; g < groups; ++g) {
        m_groupStart[g] = r;
        if (visible(m_groupHeaders[g])) {
            m_headerBand[g] = int(bands.size());
            push(makeBand(Band::GroupHeader, g, m_groupHeaders[g], {&m_table, r, r, m_groupRowEnd[g][r], 0}));
        }
    }
    if (visible(m_sections[Report::Detail])) {
        Band b = makeBand(Band::Detail, groups, m_sections[Report::Detail], {&m_table, r, r, r + 1, 0});
        b.page = r; // the row, until the band is placed
        push(std::move(b));
    }
    return true;
}

// Whether the report has a band of that index, making bands up to it.
bool Renderer::haveBand(size_t index)
{
    while (m_doc->bands.size() <= index)
        if (!makeBands())
            return false;
    return true;
}

// The height of the group a header band opens, its bands made as far as needed; once
// it exceeds the limit, the height so far.
double Renderer::groupHeight(size_t header, double limit)
{
    size_t end = header + 1; // the bands from the header up to this one are counted
    while (!(m_groupEnd[header] >= 0 && end >= size_t(m_groupEnd[header]))
           && m_prefix[end] - m_prefix[header] <= limit && haveBand(end))
        ++end;
    return m_prefix[end] - m_prefix[header];
}

void Renderer::startPage()
{
    m_doc->pages.emplace_back();
    m_pageOpen = true;
    m_firstRow = m_lastRow = -1;
    m_y = m_top;
    m_headerY = m_top;
    // The report header opens the first page, above the page header.
    const bool headerFirst = m_doc->pages.size() == 1 && !m_doc->bands.empty()
                             && m_doc->bands.front().kind == Band::ReportHeader;
    if (!headerFirst)
        m_y += m_headerReserve;
    m_bodyTop = m_y;
}

void Renderer::closePage()
{
    if (!m_pageOpen)
        return;
    m_pageOpen = false;
    const int n = int(m_table.rows.size());
    const int first = m_firstRow < 0 ? 0 : m_firstRow, end = m_lastRow < 0 ? 0 : m_lastRow + 1;
    const int pageNo = int(m_doc->pages.size());
    Page &page = m_doc->pages.back();
    const auto putAt = [&](Band band, double y) {
        for (Placed &p : band.items) {
            p.rect.translate(m_report.layout.marginLeft, y);
            page.items.push_back(std::move(p));
        }
    };
    if (m_sections[Report::PageHeader].section->visible) {
        Band header = makeBand(Band::PageHeader, -1, m_sections[Report::PageHeader],
                               {&m_table, m_firstRow < 0 ? (n ? 0 : -1) : m_firstRow, first, end, pageNo, pageNo});
        if (!m_doc->pageHeader)
            m_doc->pageHeader = std::make_shared<Band>(header);
        putAt(std::move(header), m_headerY);
    }
    if (m_sections[Report::PageFooter].section->visible)
        putAt(makeBand(Band::PageFooter, -1, m_sections[Report::PageFooter],
                       {&m_table, m_lastRow < 0 ? n - 1 : m_lastRow, first, end, pageNo, pageNo}),
              m_bodyBottom);
    if (m_preview) {
        m_preview->addPage(page);
        if (m_report.m_doEvents)
            QCoreApplication::processEvents();
    }
}

void Renderer::place(Band &band)
{
    Page &page = m_doc->pages.back();
    const int row = band.kind == Band::Detail ? band.page : -1;
    band.page = int(m_doc->pages.size()) - 1;
    for (const Placed &p : band.items) {
        Placed q = p;
        q.rect.translate(m_report.layout.marginLeft, m_y);
        page.items.push_back(std::move(q));
    }
    if (row >= 0) {
        if (m_firstRow < 0)
            m_firstRow = row;
        m_lastRow = row;
    }
    m_y += band.height;
    if (band.kind == Band::ReportHeader && m_doc->pages.size() == 1) {
        m_headerY = m_y;
        m_y += m_headerReserve;
        m_bodyTop = m_y;
    }
}

// The part of a band above `at`, and the rest, to go on at the top of the next page.
std::pair<Band, Flowing> Renderer::split(const Flowing &flowing, double at) const
{
    const Band &band = flowing.band;
    Band first = band;
    Flowing rest;
    rest.band = band;
    first.items.clear();
    rest.band.items.clear();
    first.height = at;
    for (size_t k = 0; k < band.items.size(); ++k) {
        const Placed &p = band.items[k];
        const qsizetype taken = flowing.taken[k], left = p.lines.size() - taken;
        const auto goOn = [&](Placed q, qsizetype linesTaken) {
            rest.band.items.push_back(std::move(q));
            rest.taken.push_back(linesTaken);
        };
        if (p.rect.bottom() <= at) {
            Placed a = p;
            if (taken > 0)
                a.lines = p.lines.mid(taken);
            first.items.push_back(std::move(a));
        } else if (p.rect.top() >= at) {
            Placed q = p;
            q.rect.translate(0, -at);
            goOn(std::move(q), taken);
        } else if (p.lines.isEmpty() && p.style->picture.isNull() && !p.style->rule) {
            // A background or a box: part above the break, part below.
            Placed a = p, b = p;
            a.rect.setBottom(at);
            b.rect = QRectF(p.rect.left(), 0, p.rect.width(), p.rect.bottom() - at);
            first.items.push_back(std::move(a));
            goOn(std::move(b), 0);
        } else {
            const double spacing = p.style->lineSpacing;
            const qsizetype fit = std::min(left, qsizetype(spacing > 0 ? int((at - p.rect.top()) / spacing) : 0));
            if (left > 1 && fit >= 1) {
                // Text that can grow goes on below the break with the lines that did not fit.
                Placed a = p, b = p;
                a.lines = p.lines.mid(taken, fit);
                a.rect.setHeight(fit * spacing);
                b.rect = QRectF(p.rect.left(), 0, p.rect.width(), (left - fit) * spacing);
                b.deferred = -1;
                first.items.push_back(std::move(a));
                goOn(std::move(b), taken + fit);
            } else {
                Placed q = p;
                q.rect.moveTop(0);
                goOn(std::move(q), taken);
            }
        }
    }
    rest.band.height = 0;
    for (const Placed &p : rest.band.items)
        rest.band.height = std::max(rest.band.height, p.rect.bottom());
    rest.band.height = std::max(rest.band.height, band.height - at);
    return {std::move(first), std::move(rest)};
}

void Renderer::paginate()
{
    const Layout &l = m_report.layout;
    m_top = l.marginTop;
    const int n = int(m_table.rows.size());
    if (m_sections[Report::PageHeader].section->visible)
        m_headerReserve = makeBand(Band::PageHeader, -1, m_sections[Report::PageHeader], {&m_table, n ? 0 : -1, 0, n}).height;
    if (m_sections[Report::PageFooter].section->visible)
        m_footerReserve = makeBand(Band::PageFooter, -1, m_sections[Report::PageFooter], {&m_table, n ? 0 : -1, 0, n}).height;
    m_bodyBottom = m_doc->pageSize.height() - l.marginBottom - m_footerReserve;
    const double fullBody = m_bodyBottom - m_top - m_headerReserve;

    auto &bands = m_doc->bands;
    // A cancel given while a finished page was shown ends the rendering there.
    const auto nextPage = [&] {
        closePage();
        if (m_report.m_cancel)
            return false;
        startPage();
        return true;
    };
    haveBand(0); // a report header opens the first page above the page header
    startPage();
    for (size_t i = 0; haveBand(i); ++i) {
        if (m_report.m_cancel) {
            bands.resize(i);
            m_doc->cancelled = true;
            break;
        }
        Flowing flowing(bands[i]);
        int startedOn = -1;
        const bool fresh = m_y <= m_bodyTop;
        if (flowing.band.kind == Band::GroupHeader && m_report.m_groups[flowing.band.level]->keepTogether && !fresh) {
            // Measured as far as a whole page: a longer group never fits on one.
            const double whole = groupHeight(i, fullBody);
            const double avail = m_bodyBottom - m_y;
            if (whole > avail) {
                // The whole group on one page when it fits on one; else at least the
                // header with the band after it.
                const double start = flowing.band.height + (haveBand(i + 1) ? bands[i + 1].height : 0);
                if (whole <= fullBody || (start > avail && start <= fullBody)) {
                    if (!nextPage()) {
                        bands.resize(i);
                        m_doc->cancelled = true;
                        break;
                    }
                }
            }
        }
        for (;;) {
            const double avail = m_bodyBottom - m_y;
            if (flowing.band.height <= avail) {
                Band whole = std::move(flowing).printable();
                place(whole);
                if (startedOn < 0)
                    startedOn = whole.page;
                break;
            }
            if (m_y > m_bodyTop && flowing.band.height <= fullBody) {
                if (!nextPage())
                    break;
                continue;
            }
            auto [first, rest] = split(flowing, std::max(0.0, avail));
            if (first.items.empty() || rest.band.height >= flowing.band.height) {
                if (m_y > m_bodyTop) {
                    if (!nextPage())
                        break;
                    continue;
                }
                Band whole = std::move(flowing).printable();
                place(whole); // nothing can be cut off it: it runs over the page's foot
                if (startedOn < 0)
                    startedOn = whole.page;
                break;
            }
            place(first);
            if (startedOn < 0)
                startedOn = first.page;
            if (!nextPage())
                break;
            flowing = std::move(rest);
        }
        if (startedOn < 0) { // cancelled before it was placed
            bands.resize(i);
            m_doc->cancelled = true;
            break;
        }
        bands[i].page = startedOn;
    }
    closePage();

    const int pages = int(m_doc->pages.size());
    for (int p = 0; p < pages; ++p)
        fillDeferred(m_doc->pages[p].items, p);
    for (Band &b : bands)
        fillDeferred(b.items, b.page);
    if (m_doc->pageHeader)
        fillDeferred(m_doc->pageHeader->items, 0);
}

void Renderer::fillDeferred(std::vector<Placed> &items, int page)
{
    for (Placed &p : items) {
        if (p.deferred < 0)
            continue;
        const Deferred &d = m_deferred[p.deferred];
        EvalContext ctx = d.ctx;
        if (ctx.page == 0) // a band of the body: the page it landed on
            ctx.page = page + 1;
        ctx.pages = int(m_doc->pages.size());
        p.value = formatValue(d.field->expr->evaluate(ctx, m_locale), d.field->field->format, m_locale);
        // The field keeps the height it was laid out with: the pages are placed.
        p.lines = fitted(*d.field, p.value);
    }
}

void Report::render(Preview *preview)
{
    if (m_busy)
        return;
    m_busy = true;
    m_cancel = false;
    m_measured = 0;
    struct Done {
        Report &r;
        ~Done()
        {
            r.m_busy = false;
            if (r.m_clearPending)
                r.clear();
        }
    } done{*this};
    Renderer renderer(*this, preview);
    std::shared_ptr<Document> doc;
    try {
        doc = renderer.run();
    } catch (...) {
        if (preview)
            preview->finishDocument(nullptr);
        throw;
    }
    m_document = doc;
    if (preview)
        preview->finishDocument(doc);
    m_cancel = false;
}

}
