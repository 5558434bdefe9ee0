/*
 * Turns a filter text into a tree once, then tests records against that tree as often as needed.
 * The constructor runs a recursive-descent parser whose inner nodes are And or Or and whose leaves
 * hold a field index, an operator and a literal. Matching walks the tree and fetches field values
 * through the caller's callbacks, so no record data is kept here. A leaf takes either the text
 * path or the value path, and both end in the same reading of a -1, 0 or 1 result.
 */
#include "filter.h"
#include "engine.h"
#include "error.h"
#include "text_case.h"

#include <QDateTime>
#include <QRegularExpression>
#include <vector>

namespace db {

namespace {

// Bool counts as a number, so a true field equals the literal 1.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Being noreturn lets the parser call this where a function would otherwise need a value to
// return.
[[noreturn]] void badFilter(const QString &text)
{
    throw Error(3001, QStringLiteral("The filter \"%1\" cannot be read: arguments are of the wrong type, are out of "
                                     "acceptable range, or are in conflict with one another.").arg(text));
}

}

int compareValues(const QVariant &a, const QVariant &b)
{
    // Null is settled before any conversion: two Nulls give 0, and a single Null comes first.
    const bool an = isNull(a), bn = isNull(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Both sides must be dates here; a date beside any other type falls through to the comparison
    // as texts.
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int c = compareText(a.toString(), b.toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A leaf uses every member except the two children; And and Or nodes use only kind, left and
// right, and both children must be set because eval follows them unchecked.
struct FilterExpression::Node {
    enum Kind { And, Or, Compare } kind = Compare;
    std::unique_ptr<Node> left, right;
    int field = -1;
    QString op;
    QVariant literal;
    QString literalText; // the literal as a text value is compared with it
    // Filled only for LIKE, at parse time, so the pattern is not rebuilt for each record.
    QRegularExpression like;

    bool eval(const ValueOf &valueOf, const TextOf &textOf) const
    {
        if (kind == And)
            return left->eval(valueOf, textOf) && right->eval(valueOf, textOf);
        if (kind == Or)
            return left->eval(valueOf, textOf) || right->eval(valueOf, textOf);
        QStringView text;
        // A Null literal skips this shortcut because testing for Null needs the value itself. The
        // view is used up at once, before another textOf call can invalidate it.
        if (textOf && !isNull(literal) && textOf(field, text))
            return matchesText(text);
        const QVariant v = valueOf(field);
        // Only = and <> have a meaning against Null; every other operator, LIKE included, matches
        // nothing.
        if (isNull(literal)) {
            if (op == QLatin1String("="))
                return isNull(v);
            if (op == QLatin1String("<>"))
                return !isNull(v);
            return false;
        }
        // A Null field fails every comparison with a real literal, even <>. Without this line
        // compareValues would rank Null lowest and "Qty < 5" would accept records with no Qty.
        if (isNull(v))
            return false;
        if (op == QLatin1String("LIKE"))
            return like.match(lowerText(v.toString())).hasMatch();
        // The literal is read as the field's kind of value: a number, a date or a text.
        QVariant lit = literal;
        // With a numeric field, the literal '10' becomes 10.0 and compares by value. If the text
        // is no number it stays a text, and compareValues then compares both sides as texts.
        if (isNumber(v) && lit.typeId() == QMetaType::QString) {
            bool ok = false;
            const double d = lit.toString().toDouble(&ok);
            if (ok)
                lit = d;
        } else if (v.typeId() == QMetaType::QDateTime && lit.typeId() == QMetaType::QString) {
            const QByteArray text = lit.toString().toUtf8();
            const QDateTime dt = detail::parseDateTime(text.constData(), int(text.size()));
            if (dt.isValid())
                lit = dt;
        } else if (!isNumber(v) && isNumber(lit)) {
            lit = lit.toString();
        }
        return holds(compareValues(v, lit));
    }

    // A text value against the literal, as compareValues orders a text and any other
    // value: as texts.
    bool matchesText(QStringView text) const
    {
        if (op == QLatin1String("LIKE"))
            return like.match(lowerText(text)).hasMatch();
        const int c = db::compareText(text, literalText);
        return holds(c < 0 ? -1 : (c > 0 ? 1 : 0));
    }

    // Takes the three-way result of field against literal, in that order: for field 3 and literal
    // 5, c is -1, so <, <= and <> hold.
    bool holds(int c) const
    {
        if (op == QLatin1String("=")) return c == 0;
        if (op == QLatin1String("<>")) return c != 0;
        if (op == QLatin1String("<")) return c < 0;
        if (op == QLatin1String(">")) return c > 0;
        if (op == QLatin1String("<=")) return c <= 0;
        if (op == QLatin1String(">=")) return c >= 0;
        return false;
    }
};

namespace {

// Single-use, reading left to right through m_pos. It keeps references to the text and the lookup,
// so both must outlive it.
class Parser {
public:
    Parser(const QString &text, const FilterExpression::FieldLookup &lookup) : m_text(text), m_lookup(lookup) {}

    std::unique_ptr<FilterExpression::Node> parse()
    {
        auto node = parseOr();
        skipSpace();
        // Parsing stops after the last complete condition, so leftover text such as the second
        // part of "A=1 B=2" must be rejected here.
        if (m_pos != m_text.size())
            badFilter(m_text);
        return node;
    }

private:
    using Node = FilterExpression::Node;

    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    // Consumes the word only on a match, though leading spaces are skipped either way. The
    // character after it must not continue a name, so "ORDER" is not taken as OR.
    bool keyword(QLatin1String word)
    {
        skipSpace();
        const qsizetype end = m_pos + word.size();
        if (end <= m_text.size() && QStringView(m_text).mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) == 0
            && (end == m_text.size() || !(m_text.at(end).isLetterOrNumber() || m_text.at(end) == QLatin1Char('_')))) {
            m_pos = end;
            return true;
        }
        return false;
    }

    std::unique_ptr<Node> join(Node::Kind kind, std::unique_ptr<Node> l, std::unique_ptr<Node> r)
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    // Each operand is a whole AND chain, which gives AND its tighter binding: "A=1 OR B=2 AND C=3"
    // becomes Or(A=1, And(B=2, C=3)). Repeated operators group from the left.
    std::unique_ptr<Node> parseOr()
    {
        auto node = parseAnd();
        while (keyword(QLatin1String("OR")))
            node = join(Node::Or, std::move(node), parseAnd());
        return node;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto node = parseFactor();
        while (keyword(QLatin1String("AND")))
            node = join(Node::And, std::move(node), parseFactor());
        return node;
    }

    std::unique_ptr<Node> parseFactor()
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('(')) {
            ++m_pos;
            // Starting again at the lowest precedence lets a parenthesised group hold any
            // expression, nested groups included.
            auto node = parseOr();
            skipSpace();
            if (m_pos >= m_text.size() || m_text.at(m_pos) != QLatin1Char(')'))
                badFilter(m_text);
            ++m_pos;
            return node;
        }
        auto node = std::make_unique<Node>();
        const QString name = fieldName();
        node->field = m_lookup(name);
        if (node->field < 0)
            throw Error(err::ItemNotFound, QStringLiteral("The filter names the field '%1', which the recordset does not have.").arg(name));
        node->op = comparison();
        node->literal = literal();
        // Gives matchesText the same text that compareValues would get from the literal. It goes
        // unused for a Null literal, which eval handles first.
        node->literalText = node->literal.toString();
        if (node->op == QLatin1String("LIKE")) {
            // Pattern and value are both lowered, so letters match as the back-ends match them.
            const QString pattern = lowerText(node->literal.toString());
            QString re;
            // Everything but the two wildcards is escaped, so "a.b*" becomes "a\.b.*" and its dot
            // matches only a dot.
            for (const QChar ch : pattern)
                re += (ch == QLatin1Char('*') || ch == QLatin1Char('%')) ? QStringLiteral(".*")
                                                                       : QRegularExpression::escape(QString(ch));
            // Anchoring makes the pattern cover the whole value, so "ab" does not match "cab"; the
            // option lets a wildcard run across line breaks.
            node->like = QRegularExpression(QRegularExpression::anchoredPattern(re),
                                            QRegularExpression::DotMatchesEverythingOption);
        }
        return node;
    }

    QString fieldName()
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('[')) {
            // Brackets allow names with spaces, such as [Order Date]. The first ] ends the name,
            // so a name cannot contain one.
            const qsizetype end = m_text.indexOf(QLatin1Char(']'), m_pos);
            if (end < 0)
                badFilter(m_text);
            const QString name = m_text.mid(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            return name;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == QLatin1Char('_')))
            ++m_pos;
        if (start == m_pos)
            badFilter(m_text);
        return m_text.mid(start, m_pos - start);
    }

    QString comparison()
    {
        skipSpace();
        // Two-character operators come first; otherwise "<=5" would be read as < with "=5" left
        // over as an unreadable literal.
        static const char *const ops[] = {"<>", "<=", ">=", "=", "<", ">"};
        for (const char *op : ops) {
            const QLatin1String o(op);
            if (QStringView(m_text).mid(m_pos).startsWith(o)) {
                m_pos += o.size();
                return o;
            }
        }
        if (keyword(QLatin1String("LIKE")))
            return QStringLiteral("LIKE");
        badFilter(m_text);
    }

    QVariant literal()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            badFilter(m_text);
        const QChar c = m_text.at(m_pos);
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            QString value;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size())
                    badFilter(m_text);
                if (m_text.at(m_pos) == c) {
                    // A doubled quote stands for one quote, so 'it''s' gives it's. Dates have no
                    // such escape: the next # ends them.
                    if (c == QLatin1Char('\'') && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == c) {
                        value += c;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                value += m_text.at(m_pos++);
            }
            if (c == QLatin1Char('#')) {
                const QByteArray text = value.trimmed().toUtf8();
                const QDateTime dt = detail::parseDateTime(text.constData(), int(text.size()));
                if (!dt.isValid())
                    badFilter(m_text);
                return dt;
            }
            return value;
        }
        // Tried before the number, since the word would fail the conversion below. Quoted 'Null'
        // has already returned as an ordinary text.
        if (keyword(QLatin1String("Null")))
            return QVariant();
        const qsizetype start = m_pos;
        // A closing parenthesis ends the number too, so in "(A=5)" it is left for parseFactor to
        // consume.
        while (m_pos < m_text.size() && !m_text.at(m_pos).isSpace() && m_text.at(m_pos) != QLatin1Char(')'))
            ++m_pos;
        bool ok = false;
        const double d = m_text.mid(start, m_pos - start).toDouble(&ok);
        if (!ok)
            badFilter(m_text);
        return d;
    }

    const QString &m_text;
    const FilterExpression::FieldLookup &m_lookup;
    qsizetype m_pos = 0;
};

}

// An empty text fails too, because a field name is required first; a constructed object therefore
// has a root.
FilterExpression::FilterExpression(const QString &text, const FieldLookup &lookup)
    : m_root(Parser(text, lookup).parse())
{
}

// Defined here because deleting the root needs the complete Node type, which the header only
// declares.
FilterExpression::~FilterExpression() = default;

bool FilterExpression::matches(const ValueOf &valueOf, const TextOf &textOf) const
{
    // And and Or stop as soon as the result is known, so the callbacks may not be asked for every
    // field the filter names.
    return m_root->eval(valueOf, textOf);
}

}
