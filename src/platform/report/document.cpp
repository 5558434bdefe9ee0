#include "document.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QMutex>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/uscript.h>

namespace rpt {

namespace {

char32_t codePointAt(const QString &text, qsizetype at)
{
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[at], text[at + 1]);
    return text[at].unicode();
}

// A character that joins the one before it, or the one after it, into one emoji: a
// variation selector, a skin tone, a flag's letter, a tag and the keycap. The
// zero-width joiner joins only between emoji (joinsEmoji).
bool joins(char32_t c)
{
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x1F3FB && c <= 0x1F3FF)
           || (c >= 0x1F1E6 && c <= 0x1F1FF) || (c >= 0xE0020 && c <= 0xE007F) || c == 0x20E3;
}

bool isRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

bool isEmoji(char32_t c)
{
    return u_hasBinaryProperty(UChar32(c), UCHAR_EXTENDED_PICTOGRAPHIC);
}

// Whether the zero-width joiner at `at` joins two emoji: an emoji follows it, and
// before it stands an emoji with only its selectors, skin tone or tags after it.
// Elsewhere a joiner is its script's (a Devanagari half-form, a Malayalam chillu),
// and the shaping the script gets anyway draws it: shaped apart from the letters
// before it, a virama would be drawn on a dotted circle.
bool joinsEmoji(const QString &text, qsizetype at)
{
    if (at + 1 >= text.size() || !isEmoji(codePointAt(text, at + 1)))
        return false;
    while (at > 0) {
        at -= text[at - 1].isLowSurrogate() && at >= 2 && text[at - 2].isHighSurrogate() ? 2 : 1;
        const char32_t c = codePointAt(text, at);
        if (u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK) != U_GCB_EXTEND)
            return isEmoji(c);
    }
    return false;
}

// A letter that joins its neighbours into the forms its script writes (Arabic,
// Syriac, N'Ko, Mongolian …): dual-, left- or right-joining, or one that makes its
// neighbours join (the tatweel), as the Unicode data types them. No letter before
// U+0620 joins; the zero-width joiner joins only inside a stretch of such letters.
bool joinsLetters(char32_t c)
{
    if (c < 0x0620 || c == 0x200D)
        return false;
    const auto type = u_getIntPropertyValue(UChar32(c), UCHAR_JOINING_TYPE);
    return type == U_JT_DUAL_JOINING || type == U_JT_LEFT_JOINING || type == U_JT_RIGHT_JOINING
           || type == U_JT_JOIN_CAUSING;
}

UScriptCode scriptOf(char32_t c)
{
    UErrorCode error = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(UChar32(c), &error);
    return U_SUCCESS(error) ? script : USCRIPT_INVALID_CODE;
}

// Whether a character that joins no letters goes on a word of joining letters of the
// given script: a mark, a joiner or a non-joiner, or another letter or digit of that
// script (a hamza, which joins neither neighbour). A blank, punctuation or a letter of
// another script ends it.
bool goesOnJoinedWord(char32_t c, UScriptCode script)
{
    if (u_getIntPropertyValue(UChar32(c), UCHAR_JOINING_TYPE) == U_JT_TRANSPARENT)
        return true;
    const UScriptCode own = scriptOf(c);
    return own == USCRIPT_INHERITED || (own == script && script > USCRIPT_INHERITED);
}

// Whether some stretch of a text laid out from the left runs from the right: it holds
// a letter written from the right, an Arabic digit (the bidirectional algorithm runs
// a bracket between such digits from the right) or a right-to-left embedding,
// override or isolate.
bool runsFromTheRight(const QString &text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char32_t c = codePointAt(text, at);
        at += c > 0xFFFF;
        switch (u_charDirection(UChar32(c))) {
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
        case U_ARABIC_NUMBER:
        case U_RIGHT_TO_LEFT_EMBEDDING:
        case U_RIGHT_TO_LEFT_OVERRIDE:
        case U_RIGHT_TO_LEFT_ISOLATE:
            return true;
        default:
            break;
        }
    }
    return false;
}

// The stretches of a text that are shaped: emoji sequences, words of letters that
// join, and in a text with a stretch running from the right, the characters the
// bidirectional algorithm mirrors. Of an emoji sequence: each character that joins,
// the character before it (not before a flag's letter, which joins the next) and,
// around a joiner between emoji, the emoji after it. Of a word whose letters join: the
// word, from its first joining letter, with its marks and joiners. A mirrored character
// (a bracket, a guillemet, less or greater than) alone: shaping draws it mirrored
// where it runs from the right, which a font unshaped does not, and as it stands
// elsewhere. Only these are shaped: shaping the words around them would join their
// letters into ligatures.
QList<std::pair<qsizetype, qsizetype>> shapedSpans(const QString &text)
{
    QList<std::pair<qsizetype, qsizetype>> spans;
    const auto add = [&](qsizetype start, qsizetype end) {
        if (!spans.isEmpty() && spans.last().second >= start)
            spans.last().second = std::max(spans.last().second, end);
        else
            spans.append({start, end});
    };
    qsizetype before = -1; // where the character before starts
    bool afterJoiner = false;
    UScriptCode word = USCRIPT_INVALID_CODE; // the script of the joined word going on
    const bool mirrors = runsFromTheRight(text);
    for (qsizetype at = 0; at < text.size();) {
        const char32_t c = codePointAt(text, at);
        const qsizetype next = at + (c > 0xFFFF ? 2 : 1);
        const bool joiner = c == 0x200D && joinsEmoji(text, at);
        if (joiner || joins(c))
            add(before >= 0 && !isRegionalIndicator(c) ? before : at, next);
        else if (afterJoiner || (mirrors && u_isMirrored(UChar32(c))))
            add(at, next);
        if (joinsLetters(c)) {
            if (const UScriptCode script = scriptOf(c); script > USCRIPT_INHERITED)
                word = script;
            add(at, next);
        } else if (word != USCRIPT_INVALID_CODE && goesOnJoinedWord(c, word)) {
            add(at, next);
        } else {
            word = USCRIPT_INVALID_CODE;
        }
        afterJoiner = joiner;
        before = at;
        at = next;
    }
    return spans;
}

QList<QTextLayout::FormatRange> shapedRanges(const QString &text, const QFont &font)
{
    QList<QTextLayout::FormatRange> ranges;
    for (const auto &[start, end] : shapedSpans(text)) {
        QTextLayout::FormatRange range;
        range.start = int(start);
        range.length = int(end - start);
        range.format.setFontStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::PreferNoShaping));
        ranges << range;
    }
    return ranges;
}

// A line's text as QPainter::drawText shows it: tabs and breaks as blanks (which the
// font's metrics measure otherwise).
QString asShown(const QString &text)
{
    QString shown = text;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (shown.at(i) == u'\t' || shown.at(i) == u'\r' || shown.at(i) == u'\n')
            shown[i] = u' ';
    return shown;
}

// A line of text laid out as drawTextLine draws it: on as many lines as the line
// separators in it make, each starting at 0, as QPainter::drawText lays them out.
void layOut(QTextLayout &layout, const QString &text, const QFont &font, Qt::LayoutDirection direction,
            QTextOption::Flags flags = {})
{
    const QString shown = asShown(text);
    layout.setText(shown);
    layout.setFont(font);
    layout.setFormats(shapedRanges(shown, font));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(direction);
    option.setFlags(flags);
    layout.setTextOption(option);
    const double leading = QFontMetricsF(font).leading();
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(1e9);
        if (line.lineNumber() > 0)
            height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
}

}

bool shapesStretches(const QString &text)
{
    return !shapedSpans(text).isEmpty();
}

namespace {

// Whether a line holds a letter written from the right, which goes into a PDF from
// the left end of its stretch (drawIntoPdf).
bool writtenFromTheRight(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
    });
}

// Whether a line holds a character its font lacks, which comes from another font.
bool fallsBack(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char32_t c = codePointAt(text, at);
        at += c > 0xFFFF;
        if (c >= 0x80 && !QChar::isSpace(c) && !metrics.inFontUcs4(c))
            return true;
    }
    return false;
}

// Whether a raw font is a face of an installed font. Characters no installed font
// holds Qt draws as boxes, in a font of its own that has no face: it answers no
// table, and asking it its family reads a name it does not have (a crash inside
// Qt). Nothing else is asked of a font without a face.
bool hasFace(const QRawFont &font)
{
    return font.isValid() && !font.fontTable("head").isEmpty();
}

// Whether the glyphs of a font with a face have outlines. Each font is asked once:
// its tables are large.
bool hasOutlines(const QRawFont &font)
{
    static QMutex mutex;
    static QHash<QString, bool> known; // by family and style
    const QString key = font.familyName() + u'\n' + font.styleName();
    const QMutexLocker lock(&mutex);
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    const bool outlines =
        !font.fontTable("glyf").isEmpty() || !font.fontTable("CFF ").isEmpty() || !font.fontTable("CFF2").isEmpty();
    known.insert(key, outlines);
    return outlines;
}

// Whether a run's glyphs go into a PDF: a face's that have outlines, and the boxes of
// characters no installed font holds, which Qt's PDF writer draws as shapes of its
// own, as Qt's own drawing of the text does.
bool goesIntoPdf(const QGlyphRun &run)
{
    const QRawFont font = run.rawFont();
    return !hasFace(font) || hasOutlines(font);
}

// The letter a PDF's text gives each glyph of a font: Qt's PDF writer names a glyph
// by the first character of the Basic Multilingual Plane that the font's character
// map gives it for, and a glyph that no character names there (a joined form or a
// ligature that shaping made) by none. Each font is read once.
QHash<quint32, QChar> pdfLetters(const QRawFont &font)
{
    static QMutex mutex;
    static QHash<QString, QHash<quint32, QChar>> known; // by family and style
    const QString key = font.familyName() + u'\n' + font.styleName();
    const QMutexLocker lock(&mutex);
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    QString characters;
    for (char32_t c = 1; c <= 0xFFFF; ++c)
        if (!QChar::isSurrogate(c))
            characters += QChar(char16_t(c));
    const QList<quint32> glyphs = font.glyphIndexesForString(characters);
    QHash<quint32, QChar> letters;
    for (qsizetype i = 0; i < glyphs.size() && i < characters.size(); ++i)
        if (glyphs[i] != 0 && !letters.contains(glyphs[i]))
            letters.insert(glyphs[i], characters[i]);
    known.insert(key, letters);
    return letters;
}

// The outline of a glyph of a font, where its origin stands at 0. Each glyph is
// read once: FreeType runs the font's hinting program on every reading.
QPainterPath outlineOf(const QRawFont &font, quint32 glyph)
{
    static QMutex mutex;
    static QHash<QString, QPainterPath> known; // by family, style, size and glyph
    const QString key = font.familyName() + u'\n' + font.styleName() + u'\n' + QString::number(font.pixelSize())
                        + u'\n' + QString::number(glyph);
    const QMutexLocker lock(&mutex);
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    return *known.insert(key, font.pathForGlyph(glyph));
}

// The letters of a piece of text a PDF's text holds: all but the format controls
// (joiners, non-joiners, direction marks), which draw nothing.
QString lettersOf(const QString &text)
{
    QString letters;
    for (const QChar c : text)
        if (c.category() != QChar::Other_Format)
            letters += c;
    return letters;
}

// A cluster of a stretch written from the right: the characters that shaping drew
// together (a letter with its marks; the letters of a ligature) and its glyphs where
// the line places them, without the glyph of no width that shaping gives a joiner (a
// blank's, standing where the glyph before it stands).
struct Cluster {
    QString text;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    bool holds(quint32 glyph, QPointF at) const
    {
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            if (glyphs[i] == glyph && positions[i] == at)
                return true;
        return false;
    }
};

// A stretch of a line written from the right in one font: its clusters in the order
// written, and one of its glyph runs, which gives the font and how it is drawn.
struct FromTheRight {
    QGlyphRun run;
    QList<Cluster> clusters;
};

// The stretches of a line written from the right in fonts with outlines, found
// cluster by cluster: each grapheme of the line with the glyphs the layout drew for
// it, a grapheme sharing a glyph with the one before it (a ligature) joining its
// cluster. A grapheme drawn in two fonts (a mark its letter's font lacks) gives a
// cluster in each, its characters going with the first.
QList<FromTheRight> stretchesFromTheRight(const QTextLine &line, const QString &text)
{
    QList<FromTheRight> stretches;
    bool going = false; // whether the grapheme before goes on the last stretch
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = line.textStart() + line.textLength();
    graphemes.setPosition(line.textStart());
    for (qsizetype at = line.textStart(); at < end;) {
        const qsizetype next = std::min<qsizetype>(end, graphemes.toNextBoundary());
        if (next <= at)
            break;
        QString characters = text.mid(at, next - at);
        const QList<QGlyphRun> runs = line.glyphRuns(int(at), int(next - at));
        at = next;
        going = going && !runs.isEmpty();
        for (const QGlyphRun &run : runs) {
            if (!run.isRightToLeft() || !hasFace(run.rawFont()) || !hasOutlines(run.rawFont())) {
                going = false;
                continue;
            }
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            const quint32 blank = run.rawFont().glyphIndexesForString(QStringLiteral(" ")).value(0);
            Cluster cluster{std::exchange(characters, QString()), {}, {}};
            for (qsizetype i = 0; i < glyphs.size(); ++i)
                if (i == 0 || glyphs[i] != blank || positions[i] != positions[i - 1]) {
                    cluster.glyphs << glyphs[i];
                    cluster.positions << positions[i];
                }
            if (!going || stretches.last().run.rawFont() != run.rawFont())
                stretches.append({run, {}});
            going = true;
            QList<Cluster> &clusters = stretches.last().clusters;
            bool ligature = false;
            for (qsizetype i = 0; i < cluster.glyphs.size() && !clusters.isEmpty(); ++i)
                ligature = ligature || clusters.last().holds(cluster.glyphs[i], cluster.positions[i]);
            if (!ligature) {
                clusters << cluster;
                continue;
            }
            Cluster &joined = clusters.last();
            joined.text += cluster.text;
            for (qsizetype i = 0; i < cluster.glyphs.size(); ++i)
                if (!joined.holds(cluster.glyphs[i], cluster.positions[i])) {
                    joined.glyphs << cluster.glyphs[i];
                    joined.positions << cluster.positions[i];
                }
        }
    }
    return stretches;
}

// Whether a cluster's glyphs carry its letters into a PDF's text: one glyph, which
// the PDF names by the cluster's letters (a joined form or a ligature by its
// presentation form, the same letters in the NFKC form).
bool carriesItsLetters(const Cluster &cluster, const QHash<quint32, QChar> &letters)
{
    if (cluster.glyphs.size() != 1)
        return false;
    const QChar named = letters.value(cluster.glyphs.front());
    return !named.isNull()
           && QString(named).normalized(QString::NormalizationForm_KC)
                  == lettersOf(cluster.text).normalized(QString::NormalizationForm_KC);
}

// Where a cluster's glyphs reach on the line: from the left end of the first to the
// right end of the last, and the baseline of its letter (its first glyph: a mark's
// stands above or below it).
struct Reach {
    double left = std::numeric_limits<double>::max();
    double right = std::numeric_limits<double>::lowest();
    double baseline = 0;
};

Reach reachOf(const QRawFont &font, const Cluster &cluster)
{
    Reach reach;
    const QList<QPointF> advances = font.advancesForGlyphIndexes(cluster.glyphs);
    for (qsizetype i = 0; i < cluster.glyphs.size(); ++i) {
        reach.left = std::min(reach.left, cluster.positions[i].x());
        reach.right = std::max(reach.right, cluster.positions[i].x() + advances[i].x());
    }
    if (!cluster.positions.isEmpty())
        reach.baseline = cluster.positions.front().y();
    return reach;
}

// Draws the letters of a cluster written from the right, in the order written, as
// glyphs of no ink over where its glyphs reach, for a PDF's text: its glyphs do not
// carry them (a mark is a glyph of its own, standing over its letter; a joined form
// or a ligature may be named by no letter). Readers of a PDF's text take the glyphs
// of a line from the left and turn a stretch of letters written from the right
// round, so the letters go in from the last. They take a glyph that starts a tenth
// of its size or less from where the one before it starts for a copy of it, and one
// that starts more than a tenth past where the one before it ends, or more than a
// fifth back, for the start of another word. A mark has no width, so the glyph
// before it ends where the mark stands: a mark stands a twentieth past the end of
// the glyph before it (where a mark stands before it, at the start of the next),
// and the next glyph starts three twentieths back from the mark. The letters are
// stretched alike to end where the cluster's glyphs end, where the next glyph starts.
void drawLettersOf(QPainter &painter, const QRawFont &font, const Cluster &cluster, QPointF at)
{
    const Reach reach = reachOf(font, cluster);
    QList<uint> fromTheLeft = lettersOf(cluster.text).toUcs4();
    if (fromTheLeft.isEmpty() || reach.left > reach.right)
        return;
    std::reverse(fromTheLeft.begin(), fromTheLeft.end());
    const QList<quint32> glyphs = font.glyphIndexesForString(
        QString::fromUcs4(reinterpret_cast<const char32_t *>(fromTheLeft.data()), fromTheLeft.size()));
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    const double size = font.pixelSize();
    // Where each glyph starts, from the cluster's left end, with the letters
    // `stretch` times as wide as the font makes them, and where the last one ends.
    const auto place = [&](double stretch) {
        QList<double> starts;
        double next = 0; // where the next glyph starts
        bool afterMark = false;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const bool mark = advances[i].x() < size / 100;
            starts << (mark && !afterMark ? next + 0.05 * size : next);
            next = mark ? starts.last() - 0.15 * size : next + advances[i].x() * stretch;
            afterMark = mark;
        }
        return std::pair{starts, afterMark ? starts.last() : next};
    };
    double letters = 0;
    for (const QPointF &advance : advances)
        letters += advance.x();
    const double width = reach.right - reach.left, marks = place(0).second;
    const double stretch = letters > 0 && width > marks ? (width - marks) / letters : 1.0;
    QList<QPointF> positions;
    for (const double start : place(stretch).first)
        positions << QPointF(start / stretch, reach.baseline);
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.save();
    painter.translate(at.x() + reach.left, at.y());
    painter.scale(stretch, 1);
    painter.setPen(Qt::transparent);
    painter.drawGlyphRun(QPointF(), run);
    painter.restore();
}

// Draws a stretch written from the right into a PDF from its left end, as readers of
// a PDF's text take it: a cluster whose glyph carries its letters (one glyph, named
// by the letters it was shaped from) as that glyph, and any other as the outlines of
// its glyphs, which carry no text, with its letters drawn by drawLettersOf.
void drawFromTheRight(QPainter &painter, const FromTheRight &stretch, QPointF at)
{
    const QRawFont font = stretch.run.rawFont();
    const QHash<quint32, QChar> letters = pdfLetters(font);
    QGlyphRun run = stretch.run;
    run.setRightToLeft(false);
    QList<quint32> glyphs;
    QList<QPointF> positions;
    const auto drawGlyphs = [&] {
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        if (!glyphs.isEmpty())
            painter.drawGlyphRun(at, run);
        glyphs.clear();
        positions.clear();
    };
    QPainterPath ink;
    ink.setFillRule(Qt::WindingFill);
    for (auto cluster = stretch.clusters.rbegin(); cluster != stretch.clusters.rend(); ++cluster) {
        if (carriesItsLetters(*cluster, letters)) {
            glyphs << cluster->glyphs;
            positions << cluster->positions;
            continue;
        }
        drawGlyphs();
        for (qsizetype i = 0; i < cluster->glyphs.size(); ++i)
            ink.addPath(outlineOf(font, cluster->glyphs[i]).translated(cluster->positions[i]));
        drawLettersOf(painter, font, *cluster, at);
    }
    drawGlyphs();
    if (!ink.isEmpty())
        painter.fillPath(ink.translated(at), painter.pen().brush());
}

// Draws a line of a layout into a PDF. A PDF embeds the outlines of the glyphs it
// is given, and a font of coloured bitmaps (an emoji font) has none: Qt's PDF writer
// prints its glyphs blank, and asking for their outlines leaves the font, which the
// whole process shares, measuring its glyphs at other widths ever after, on the
// screen and on paper alike. Such glyphs are left out: blank either way. A stretch
// written from the right goes in from its left end (drawFromTheRight); the pieces of
// the line go in from the left, as a reader of its text takes them; boxes, which are
// no text, as they stand.
void drawIntoPdf(QPainter &painter, const QTextLine &line, const QString &text, QPointF at)
{
    const QList<QGlyphRun> runs = line.glyphRuns();
    if (std::all_of(runs.begin(), runs.end(),
                    [](const QGlyphRun &run) { return goesIntoPdf(run) && !run.isRightToLeft(); })) {
        line.draw(&painter, at);
        return;
    }
    const auto leftOf = [](const QList<QPointF> &positions) {
        double left = std::numeric_limits<double>::max();
        for (const QPointF &position : positions)
            left = std::min(left, position.x());
        return left;
    };
    std::vector<std::pair<double, std::function<void()>>> pieces;
    for (const QGlyphRun &run : runs)
        if (goesIntoPdf(run) && (!run.isRightToLeft() || !hasFace(run.rawFont())))
            pieces.emplace_back(leftOf(run.positions()), [&painter, run, at] { painter.drawGlyphRun(at, run); });
    for (const FromTheRight &stretch : stretchesFromTheRight(line, text))
        pieces.emplace_back(leftOf(stretch.clusters.last().positions),
                            [&painter, stretch, at] { drawFromTheRight(painter, stretch, at); });
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &piece : pieces)
        piece.second();
}

}

double textLineWidth(const QString &text, const QFont &font)
{
    if (!shapesStretches(text))
        return QFontMetricsF(font).horizontalAdvance(asShown(text));
    // Blanks at the end count, as they are drawn, and so does a mark written after
    // one, which the layout takes for a blank.
    QTextLayout layout;
    layOut(layout, text, font, Qt::LeftToRight, QTextOption::IncludeTrailingSpaces);
    double width = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        width = std::max(width, layout.lineAt(i).naturalTextWidth());
    return width;
}

namespace {

// Draws a line laid out from left to right, with each shaped stretch shaped.
void drawLaidOut(QPainter &painter, const QRectF &rect, Qt::Alignment align, const QString &text, bool pdf)
{
    QTextLayout layout;
    layOut(layout, text, painter.font(), Qt::LeftToRight);
    double height = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        height = layout.lineAt(i).y() + layout.lineAt(i).height();
    double y = rect.top();
    if (align & Qt::AlignVCenter)
        y += (rect.height() - height) / 2;
    else if (align & Qt::AlignBottom)
        y += rect.height() - height;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        double x = rect.left();
        if (align & Qt::AlignHCenter)
            x += (rect.width() - line.horizontalAdvance()) / 2;
        else if (align & Qt::AlignRight)
            x += rect.width() - line.horizontalAdvance();
        if (pdf)
            drawIntoPdf(painter, line, layout.text(), QPointF(x, y));
        else
            line.draw(&painter, QPointF(x, y));
    }
}

}

void drawTextLine(QPainter &painter, const QRectF &rect, Qt::Alignment align, const QString &text)
{
    // Every line is laid out from left to right, as the report places its fields,
    // whatever the painter's direction: a widget's painter takes the widget's, while
    // a printer's or a PDF's takes each line's from its first letter, and would put
    // a line that begins with Arabic the other way round on paper and in PDF.
    const Qt::LayoutDirection direction = painter.layoutDirection();
    painter.setLayoutDirection(Qt::LeftToRight);
    const bool pdf = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf;
    if (!shapesStretches(text) && !(pdf && (fallsBack(text, painter.font()) || writtenFromTheRight(text))))
        painter.drawText(rect, int(align | Qt::TextDontClip), text);
    else
        drawLaidOut(painter, rect, align, text, pdf);
    painter.setLayoutDirection(direction);
}

QFont twipsFont(const QString &name, double points, bool bold)
{
    QFont font(name);
    // Sizes in twips (20 to the point) keep text the same on the screen, on paper and
    // in PDF, whatever the device's resolution.
    font.setPixelSize(std::max(1, int(points * 20 + 0.5)));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    // No typographic ligatures: a PDF would hold "fi" in "Springfield" as one glyph,
    // and its text could not be found or copied as typed. Qt still shapes the Indic
    // scripts in such a font; words of letters that join (Arabic) and emoji sequences
    // are shaped by drawTextLine. Screen and paper use the same font, so text
    // measures alike on each.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void paintItem(QPainter &painter, const Placed &item, QPointF offset)
{
    const Style &s = *item.style;
    const QRectF r = item.rect.translated(offset);
    if (s.backColor.isValid())
        painter.fillRect(r, s.backColor);
    if (!s.picture.isNull() && r.width() > 0 && r.height() > 0) {
        // Scaled to the field, keeping its proportions.
        QSizeF size = QSizeF(s.picture.size()).scaled(r.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(r.topLeft(), size), s.picture);
    }
    if (s.rule) {
        // A rule: a line along the field's longer side, through its middle.
        painter.setPen(QPen(s.borderColor, std::max(s.lineWidth, 10.0)));
        if (r.width() >= r.height())
            painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        else
            painter.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    } else if (s.border) {
        painter.setPen(QPen(s.borderColor, std::max(s.lineWidth, 10.0)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
    }
    if (item.lines.isEmpty())
        return;
    painter.setFont(s.font);
    painter.setPen(s.foreColor);
    const double spacing = s.lineSpacing;
    const double inset = s.textInset();
    const QRectF area = r.adjusted(inset + s.marginLeft, inset, -inset, -inset);
    // Only the lines the field holds; at least one.
    const qsizetype shown = std::max<qsizetype>(1, std::min<qsizetype>(item.lines.size(), qsizetype(area.height() / spacing + 0.01)));
    const double textHeight = shown * spacing;
    double y = area.top();
    if (s.align & Qt::AlignVCenter)
        y += (area.height() - textHeight) / 2;
    else if (s.align & Qt::AlignBottom)
        y += area.height() - textHeight;
    const double left = area.left();
    const double width = std::max(0.0, area.width());
    const Qt::Alignment h = s.align & Qt::AlignHorizontal_Mask;
    for (qsizetype i = 0; i < shown; ++i, y += spacing)
        drawTextLine(painter, QRectF(left, y, width, spacing), h | Qt::AlignTop, item.lines[i]);
}

void paintPage(QPainter &painter, const Page &page)
{
    for (const Placed &item : page.items)
        paintItem(painter, item);
}

}
