/*
 * Turns the text of a calculated field into a list of terms and works out its value for a row, a
 * range of rows or a page. parse splits the text with tokenize and builds the terms; bind then
 * looks up their column numbers in a table, and evaluate reads rows through those numbers, so bind
 * has to run first, and again for a table with other columns. Aggregate terms go to aggregateOf,
 * which picks fixed-point or floating arithmetic by the column's type code. Unusable text gives no
 * expression, and missing data gives a null value.
 */
#include "expression.h"

#include "money.h"
#include "values.h"

#include <cmath>

namespace rpt {

namespace {

struct Token {
    enum Kind { Text, Name, Amp, Open, Close } kind;
    QString value;
};

// Splits the text into tokens; nothing when a character belongs to none.
std::optional<std::vector<Token>> tokenize(const QString &s)
{
    std::vector<Token> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'"') {
            QString text;
            ++i;
            for (;;) {
                if (i >= s.size())
                    return std::nullopt;
                // A quote ends the text unless another follows it: "a""b" gives a"b. Running out
                // of characters before the closing quote rejects the whole expression.
                if (s[i] == u'"') {
                    if (i + 1 < s.size() && s[i + 1] == u'"') { // "" stands for one quote
                        text += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s[i++];
            }
            out.push_back({Token::Text, text});
        } else if (c == u'&') {
            out.push_back({Token::Amp, {}});
            ++i;
        } else if (c == u'(') {
            out.push_back({Token::Open, {}});
            ++i;
        } else if (c == u')') {
            out.push_back({Token::Close, {}});
            ++i;
        } else if (c == u'[') {
            // [Unit Price] becomes the name Unit Price, taken as it stands up to the first closing
            // bracket, so a name cannot itself hold that bracket.
            const qsizetype close = s.indexOf(u']', i);
            if (close < 0)
                return std::nullopt;
            out.push_back({Token::Name, s.mid(i + 1, close - i - 1)});
            i = close + 1;
        } else if (c.isLetterOrNumber() || c == u'_') {
            const qsizetype start = i;
            // A dot may continue a name but not start one, so Orders.Amount is a single token
            // while .Amount matches no branch and is refused.
            while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == u'_' || s[i] == u'.'))
                ++i;
            out.push_back({Token::Name, s.mid(start, i - start)});
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<Aggregate> aggregateNamed(const QString &name)
{
    static const std::pair<const char *, Aggregate> names[] = {
        {"Avg", Aggregate::Avg}, {"Count", Aggregate::Count}, {"Sum", Aggregate::Sum},      {"Max", Aggregate::Max},
        {"Min", Aggregate::Min}, {"StDev", Aggregate::StDev}, {"Var", Aggregate::Var},
    };
    for (const auto &[word, a] : names)
        if (name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return a;
    return std::nullopt;
}

bool isExact(int type)
{
    switch (type) {
    case 2: case 3: case 6: case 14: case 16: case 17: case 18: case 19: case 20: case 21: case 131:
        return true;
    default:
        return false;
    }
}

bool isInteger(int type)
{
    return isExact(type) && type != 6 && type != 14 && type != 131;
}

}

std::optional<Expression> Expression::parse(const QString &text)
{
    const auto tokens = tokenize(text);
    if (!tokens || tokens->empty())
        return std::nullopt;
    Expression e;
    size_t i = 0;
    // Each pass takes one term and then either ends exactly at the last token or needs an Amp. A
    // trailing & leads back to the top with no token left, which is refused.
    for (;;) {
        if (i >= tokens->size())
            return std::nullopt;
        const Token &t = (*tokens)[i];
        Term term;
        if (t.kind == Token::Text) {
            term.kind = Term::Literal;
            term.text = t.value;
            ++i;
        } else if (t.kind == Token::Name) {
            const bool call = i + 1 < tokens->size() && (*tokens)[i + 1].kind == Token::Open;
            if (call) {
                const auto a = aggregateNamed(t.value);
                // A call is four tokens: name, Open, name, Close. The size is tested before the
                // last two are read. In Sum(Amount) i goes from 0 to 4.
                if (!a || i + 3 >= tokens->size() || (*tokens)[i + 2].kind != Token::Name
                    || (*tokens)[i + 3].kind != Token::Close)
                    return std::nullopt;
                term.kind = Term::Aggregated;
                term.aggregate = *a;
                term.text = (*tokens)[i + 2].value;
                i += 4;
            } else {
                if (t.value.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0)
                    term.kind = Term::PageNumber;
                else if (t.value.compare(QLatin1String("Pages"), Qt::CaseInsensitive) == 0)
                    term.kind = Term::PageCount;
                else
                    term.kind = Term::FieldValue;
                term.text = t.value;
                ++i;
            }
        } else {
            return std::nullopt;
        }
        e.m_terms.push_back(std::move(term));
        if (i == tokens->size())
            return e;
        if ((*tokens)[i].kind != Token::Amp)
            return std::nullopt;
        ++i;
    }
}

QStringList Expression::bind(const Table &table)
{
    QStringList missing;
    for (Term &t : m_terms) {
        if (t.kind != Term::FieldValue && t.kind != Term::Aggregated)
            continue;
        // Unknown names get a negative column, which termValue turns into a null value, so
        // evaluate still works after an incomplete bind. A name used twice is listed twice.
        t.column = table.indexOf(t.text);
        if (t.column < 0)
            missing << t.text;
    }
    return missing;
}

bool Expression::usesPage() const
{
    for (const Term &t : m_terms)
        if (t.kind == Term::PageNumber || t.kind == Term::PageCount)
            return true;
    return false;
}

bool Expression::usesPages() const
{
    for (const Term &t : m_terms)
        if (t.kind == Term::PageCount)
            return true;
    return false;
}

QVariant Expression::termValue(const Term &t, const EvalContext &ctx) const
{
    switch (t.kind) {
    case Term::Literal:
        return t.text;
    case Term::PageNumber:
        return ctx.page;
    case Term::PageCount:
        return ctx.pages;
    case Term::FieldValue:
        if (!ctx.table || ctx.row < 0 || t.column < 0 || size_t(ctx.row) >= ctx.table->rows.size())
            return QVariant();
        return ctx.table->rows[ctx.row][t.column];
    case Term::Aggregated:
        // Unlike the row of a field value, begin and end are taken as given: the caller must keep
        // them inside the table's rows.
        if (!ctx.table || t.column < 0)
            return QVariant();
        return aggregateOf(t.aggregate, *ctx.table, t.column, ctx.begin, ctx.end);
    }
    return QVariant();
}

QVariant Expression::evaluate(const EvalContext &ctx, const QLocale &locale) const
{
    // A lone term keeps its type, so the caller can still format a number as one; joined terms are
    // formatted here with an empty format and the result is a string.
    if (m_terms.size() == 1)
        return termValue(m_terms.front(), ctx);
    QString text;
    for (const Term &t : m_terms)
        text += formatValue(termValue(t, ctx), QString(), locale);
    return text;
}

QVariant aggregateOf(Aggregate a, const Table &table, int column, int begin, int end)
{
    const int type = table.fields[column].type;
    // Count comes first since it needs no arithmetic and so does not depend on the column's type.
    // Over no rows it gives 0, where the other aggregates give null.
    if (a == Aggregate::Count) {
        int n = 0;
        for (int r = begin; r < end; ++r) {
            const QVariant &v = table.rows[r][column];
            if (v.isValid() && !v.isNull())
                ++n;
        }
        return n;
    }
    if (a == Aggregate::Max || a == Aggregate::Min) {
        QVariant best;
        for (int r = begin; r < end; ++r) {
            const QVariant &v = table.rows[r][column];
            if (!v.isValid() || v.isNull())
                continue;
            // Strict comparison keeps the first of equal values; the 0 for the first value found
            // plays no part, because best is still invalid then.
            const int c = best.isValid() ? compareValues(v, best) : 0;
            if (!best.isValid() || (a == Aggregate::Max ? c > 0 : c < 0))
                best = v;
        }
        return best;
    }
    if (isExact(type)) {
        // Units of ten-thousandths, summed exactly in 128 bits. An amount beyond Money,
        // or a total that leaves it, is an error rather than a number wrapped round.
        long long n = 0;
        __int128 sum = 0;
        for (int r = begin; r < end; ++r) {
            bool outOfRange = false;
            const auto m = Money::fromVariant(table.rows[r][column], &outOfRange);
            if (outOfRange)
                return QVariant::fromValue(ValueError());
            if (!m)
                continue;
            ++n;
            sum += m->units();
        }
        if (n == 0)
            return QVariant();
        if (a == Aggregate::Sum) {
            // Whole numbers were summed as ten-thousandths too: 1 + 2 is 30000 units, divided back
            // to 3. The range test follows the division, so an integer total has to fit 64 bits as
            // a whole number, not as units.
            const __int128 total = isInteger(type) ? sum / Money::Scale : sum;
            if (total != std::int64_t(total))
                return QVariant::fromValue(ValueError());
            if (isInteger(type))
                return qlonglong(total);
            return QVariant::fromValue(Money::fromUnits(std::int64_t(total)));
        }
        if (a == Aggregate::Avg) {
            // Rounded to the unit, half away from zero.
            const __int128 twice = 2 * sum, d = 2 * __int128(n);
            // Adding half the divisor before dividing rounds: 5 units over 2 rows give (10 + 2) /
            // 4 = 3, and -5 gives -3. The mean lies between the smallest and largest amount, so
            // unlike a sum it fits 64 bits without a test.
            const __int128 q = sum >= 0 ? (twice + n) / d : -((-twice + n) / d);
            return QVariant::fromValue(Money::fromUnits(std::int64_t(q)));
        }
        if (n < 2)
            return QVariant();
        // The squared distances from the mean of the exact sum, in long double, which
        // holds the square of any amount (128 bits do not hold the sum of three).
        const long double mean = (long double)sum / n;
        long double squares = 0;
        for (int r = begin; r < end; ++r)
            if (const auto m = Money::fromVariant(table.rows[r][column])) {
                const long double d = (long double)m->units() - mean;
                squares += d * d;
            }
        // Dividing by n - 1 is why a single value gives null. Units squared need Scale squared
        // taken out: 1 and 3 are 10000 and 30000 units, the squares add to 200000000, and the
        // variance is 2.
        const long double var = squares / (n - 1) / ((long double)Money::Scale * Money::Scale);
        return double(a == Aggregate::Var ? var : std::sqrt(var));
    }
    // Binary numbers: Welford's running mean, which stays accurate over many rows.
    long long n = 0;
    long double mean = 0, m2 = 0, sum = 0;
    for (int r = begin; r < end; ++r) {
        const QVariant &v = table.rows[r][column];
        // Strings take part when their whole text reads as a number; what is neither a number nor
        // such a string is skipped and does not raise n.
        bool ok = isNumber(v);
        double x = 0;
        if (ok)
            x = v.metaType() == QMetaType::fromType<Money>() ? v.value<Money>().toDouble() : v.toDouble();
        else if (v.metaType().id() == QMetaType::QString)
            x = v.toString().toDouble(&ok);
        if (!ok)
            continue;
        ++n;
        sum += x;
        const long double delta = x - mean;
        mean += delta / n;
        // One factor uses the mean before this value and the other the mean after it: for 2 then
        // 4, delta is 2, the mean moves to 3, and m2 becomes 2 * 1 = 2, which over n - 1 = 1 is
        // the variance.
        m2 += delta * (x - mean);
    }
    if (n == 0)
        return QVariant();
    long double result = 0;
    switch (a) {
    case Aggregate::Sum:
        result = sum;
        break;
    case Aggregate::Avg:
        result = mean;
        break;
    case Aggregate::Var:
    case Aggregate::StDev:
        if (n < 2)
            return QVariant();
        result = a == Aggregate::Var ? m2 / (n - 1) : std::sqrt(m2 / (n - 1));
        break;
    default:
        return QVariant();
    }
    // A total beyond what a double holds, or one over values that are no numbers, is
    // an error rather than "inf" or "nan".
    if (!std::isfinite(double(result)))
        return QVariant::fromValue(ValueError());
    return double(result);
}

}
