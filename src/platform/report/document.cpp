#include "document.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QMutex>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>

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

// A run of glyphs written from the right, as a PDF takes it: from its left end, and
// without the glyph of no width that shaping gives a joiner (a blank's, standing where
// the letter before it stands). Readers of a PDF's text take glyphs that follow each
// other rightwards for one word, but each glyph stepping back leftwards, and each
// blank, for the end of a word: a joined Arabic word would read as its letters apart.
QGlyphRun fromTheLeft(QGlyphRun run)
{
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const quint32 blank = run.rawFont().glyphIndexesForString(QStringLiteral(" ")).value(0);
    QList<quint32> leftToRight;
    QList<QPointF> at;
    for (qsizetype i = glyphs.size() - 1; i >= 0; --i) {
        if (i > 0 && glyphs[i] == blank && positions[i] == positions[i - 1])
            continue;
        leftToRight << glyphs[i];
        at << positions[i];
    }
    run.setGlyphIndexes(leftToRight);
    run.setPositions(at);
    run.setRightToLeft(false);
    return run;
}

// Draws a line of a layout into a PDF. A PDF embeds the outlines of the glyphs it
// is given, and a font of coloured bitmaps (an emoji font) has none: Qt's PDF writer
// prints its glyphs blank, and asking for their outlines leaves the font, which the
// whole process shares, measuring its glyphs at other widths ever after, on the
// screen and on paper alike. Such glyphs are left out: blank either way. A run
// written from the right goes in from its left end (fromTheLeft); boxes, which are
// no text, as they stand.
void drawIntoPdf(QPainter &painter, const QTextLine &line, QPointF at)
{
    const QList<QGlyphRun> runs = line.glyphRuns();
    if (std::all_of(runs.begin(), runs.end(),
                    [](const QGlyphRun &run) { return goesIntoPdf(run) && !run.isRightToLeft(); })) {
        line.draw(&painter, at);
        return;
    }
    for (const QGlyphRun &run : runs)
        if (goesIntoPdf(run))
            painter.drawGlyphRun(at, run.isRightToLeft() && hasFace(run.rawFont()) ? fromTheLeft(run) : run);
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
            drawIntoPdf(painter, line, QPointF(x, y));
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
    if (!shapesStretches(text) && !(pdf && fallsBack(text, painter.font())))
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
