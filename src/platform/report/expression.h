#pragma once

#include "data_source.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace rpt {

enum class Aggregate { Avg, Count, Sum, Max, Min, StDev, Var };

// What an expression is evaluated over: the current row, the rows of its group or
// page or of the whole report for the aggregates, and the page numbers.
struct EvalContext {
    const Table *table = nullptr;
    int row = -1;       // -1: no current row
    int begin = 0;      // the rows [begin, end) the aggregates go over
    int end = 0;
    int page = 1;
    int pages = 1;
};

// The text of a calculated field: terms joined by "&", each a literal text in double
// quotes, a field name of the query (in brackets when it holds blanks), an aggregate
// Avg, Count, Sum, Max, Min, StDev or Var over a field name, or Page or Pages.
class Expression {
public:
    // Nothing when the text is not such an expression (it then prints as written).
    static std::optional<Expression> parse(const QString &text);

    // The field names it uses that the query lacks; empty when all are there. Binds
    // the names to the table's columns for evaluate.
    QStringList bind(const Table &table);
    bool usesPage() const;  // Page or Pages
    bool usesPages() const; // Pages
    // One term gives its value; several give their texts joined.
    QVariant evaluate(const EvalContext &ctx, const QLocale &locale = QLocale()) const;

private:
    struct Term {
        enum Kind { Literal, FieldValue, Aggregated, PageNumber, PageCount } kind = Literal;
        QString text; // the literal, or the field name
        Aggregate aggregate = Aggregate::Count;
        int column = -1;
    };
    QVariant termValue(const Term &t, const EvalContext &ctx) const;
    std::vector<Term> m_terms;
};

// An aggregate over a column's rows [begin, end). Amounts of currency, decimal and
// integer columns are summed in fixed point; StDev and Var are the sample statistics.
// An amount beyond Money, or a Sum that leaves it, gives a ValueError, and so does a
// binary total beyond a double or over values that are no numbers (infinity, NaN).
// Null when there is nothing to aggregate (and for StDev and Var under two values).
QVariant aggregateOf(Aggregate a, const Table &table, int column, int begin, int end);

}
