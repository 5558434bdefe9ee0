#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace db {

// Orders two field values as the recordset's sort and filter do: Null first,
// numbers and dates by value, texts without regard to case.
int compareValues(const QVariant &a, const QVariant &b);

// A recordset filter: comparisons of a field with a literal ('text', #date#, a
// number, Null), joined by AND and OR with AND binding tighter, in parentheses as
// needed; operators =, <>, <, >, <=, >= and LIKE with * or % as wildcards.
class FilterExpression {
public:
    struct Node;
    using FieldLookup = std::function<int(const QString &name)>; // -1 when unknown
    using ValueOf = std::function<QVariant(int field)>;
    // A field's text as stored, for a value that is a text and not Null; false where
    // the value must be read through ValueOf. The view may be valid until the next call.
    using TextOf = std::function<bool(int field, QStringView &text)>;

    // Throws Error 3001 for a text it cannot read, 3265 for an unknown field.
    FilterExpression(const QString &text, const FieldLookup &lookup);
    ~FilterExpression();
    // textOf, when given, is asked first for each value compared: a text read so
    // needs no value of its own.
    bool matches(const ValueOf &valueOf, const TextOf &textOf = {}) const;

private:
    std::unique_ptr<Node> m_root;
};

}
