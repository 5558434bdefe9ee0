/*
 * Scans SQL text, without parsing it, to tell where its first statement ends and whether it is one
 * lone query. Both public scans walk the text once from left to right and ask endOfQuoted at each
 * step, so that a ';' inside a string, quoted name or comment is jumped over and ends nothing. One
 * scan answers with a length and leaves several statements to its caller, the other throws an
 * Error; they share no state beyond their arguments.
 */
#include "engine.h"
#include "error.h"

namespace db::detail {

namespace {

// '$' counts as a part of a word, so the one in a$b$ opens no dollar quote.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The end of the comment, string, quoted name or (PostgreSQL) dollar-quoted text that
// begins at i, or i when none begins there. One left open runs to the end of the text.
// PostgreSQL nests block comments and reads backslash escapes in E'…' strings; SQLite
// does neither, but quotes names in […] and `…` as well.
qsizetype endOfQuoted(const QString &s, qsizetype i, bool postgres)
{
    const qsizetype n = s.size();
    // Past the end this gives a null character, which equals none of those compared, so looking
    // one ahead needs no bounds check.
    const auto at = [&](qsizetype k) { return k < n ? s.at(k) : QChar(); };
    const QChar c = s.at(i);
    if (c == QLatin1Char('-') && at(i + 1) == QLatin1Char('-')) {
        const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
        return end < 0 ? n : end + 1;
    }
    if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
        int depth = 0;
        for (qsizetype k = i; k < n;) {
            if (s.at(k) == QLatin1Char('/') && at(k + 1) == QLatin1Char('*')) {
                ++depth;
                k += 2;
            } else if (s.at(k) == QLatin1Char('*') && at(k + 1) == QLatin1Char('/')) {
                k += 2;
                if (--depth == 0 || !postgres)
                    return k;
            } else {
                ++k;
            }
        }
        return n;
    }
    if (postgres && c == QLatin1Char('$') && (i == 0 || !isWordChar(s.at(i - 1)))) {
        // $tag$ … $tag$; $1 is a parameter, not a quote.
        qsizetype k = i + 1;
        while (k < n && isWordChar(s.at(k)) && s.at(k) != QLatin1Char('$'))
            ++k;
        // An empty tag, as in $$, is allowed; one that starts with a digit is not.
        if (at(k) != QLatin1Char('$') || (k > i + 1 && s.at(i + 1).isDigit()))
            return i;
        // The tag keeps both its '$', and the search starts after it so that it cannot find
        // itself: in "$a$x;$a$" the close is at 5 and the end at 8.
        const QString tag = s.mid(i, k - i + 1);
        const qsizetype close = s.indexOf(tag, k + 1);
        return close < 0 ? n : close + tag.size();
    }
    QChar close;
    bool backslash = false;
    if (c == QLatin1Char('\'')) {
        close = c;
        // The E must stand alone: in nameE'…' it ends a longer word and backslashes stay plain.
        backslash = postgres && i > 0 && s.at(i - 1).toUpper() == QLatin1Char('E') && (i < 2 || !isWordChar(s.at(i - 2)));
    } else if (c == QLatin1Char('"') || (!postgres && c == QLatin1Char('`'))) {
        close = c;
    } else if (!postgres && c == QLatin1Char('[')) {
        close = QLatin1Char(']');
    } else {
        return i;
    }
    for (qsizetype k = i + 1; k < n; ++k) {
        if (backslash && s.at(k) == QLatin1Char('\\')) {
            ++k;
        } else if (s.at(k) == close) {
            // In 'a''b' the quote at 2 is followed by another, so both are passed and the one at 5
            // closes, giving 6. A ']' closes at once, doubled or not.
            if (close == QLatin1Char(']') || at(k + 1) != close)
                return k + 1;
            ++k; // a doubled quote stands for itself
        }
    }
    return n;
}

}

Error severalStatements()
{
    return Error(err::CommandText, QStringLiteral("Only one statement can run here, and the text goes on after the ';' "
                                                  "that ends its first statement."));
}

// The ';' itself is left out: "SELECT 1; -- x" gives 8, while "SELECT 1; SELECT 2" gives the full
// 18.
qsizetype queryLength(const QString &sql, Dialect::Kind kind)
{
    const bool postgres = kind == Dialect::Kind::Postgres;
    qsizetype end = -1; // the ";" that ends the first statement
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql.at(i);
        const qsizetype past = endOfQuoted(sql, i, postgres);
        // A lone '-' or '/' is an operator, for which endOfQuoted returns i; only a real comment
        // moves past it.
        const bool comment = past > i && (c == QLatin1Char('-') || c == QLatin1Char('/'));
        if (c.isSpace() || (end >= 0 && c == QLatin1Char(';'))) {
            ++i;
        } else if (comment) {
            // Tested before `end`, so a comment after the ';' is no further statement.
            i = past;
        } else if (end >= 0) {
            return sql.size(); // a further statement: the text stays whole
        } else if (past > i) {
            i = past;
        } else {
            if (c == QLatin1Char(';'))
                end = i;
            ++i;
        }
    }
    return end >= 0 ? end : sql.size();
}

void requireOneQuery(const QString &sql, Dialect::Kind kind)
{
    const bool postgres = kind == Dialect::Kind::Postgres;
    bool begun = false;
    bool ended = false; // past the ";" that ends the first statement
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const qsizetype past = endOfQuoted(sql, i, postgres);
        const bool comment = past > i && (c == QLatin1Char('-') || c == QLatin1Char('/'));
        if (comment) {
            i = past;
        } else if (ended) {
            // Empty statements after the first are nothing to run.
            if (c != QLatin1Char(';'))
                throw severalStatements();
            ++i;
        } else if (!begun) {
            // The word stops at the first character that is no word character, so "SELECT*" passes
            // and "SELECT1" does not. Where there is none, as at "(" or a leading ";", that
            // character is named in the error.
            qsizetype end = i;
            while (end < sql.size() && isWordChar(sql.at(end)))
                ++end;
            const QString word = end > i ? sql.mid(i, end - i) : QString(c);
            if (word.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) != 0
                && word.compare(QLatin1String("WITH"), Qt::CaseInsensitive) != 0)
                throw Error(err::CommandText,
                            QStringLiteral("Only a query can run here, one statement that begins with SELECT or WITH; "
                                           "this one begins with '%1'.")
                                .arg(word));
            begun = true;
            i = end;
        } else if (past > i) {
            i = past;
        } else {
            ended = c == QLatin1Char(';');
            ++i;
        }
    }
    // Reached with empty text or with nothing but spaces and comments.
    if (!begun)
        throw Error(err::CommandText, QStringLiteral("There is no statement to run."));
}

}
