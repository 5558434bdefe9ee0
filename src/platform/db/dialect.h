#pragma once

#include "types.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace db {

// What differs between the two engines in the SQL the program writes. Windows and
// modules build their SQL through these functions instead of testing the engine.
class Dialect {
public:
    enum class Kind { Sqlite, Postgres };

    virtual ~Dialect() = default;
    virtual Kind kind() const = 0;

    // Literals are made from parsed values, never from what a user typed.
    static QString textLiteral(const QString &text);
    QString dateLiteral(const QDateTime &value) const;
    QString dateLiteral(const QDate &value) const;
    static QString numberLiteral(double value);
    static QString numberLiteral(qint64 value);
    virtual QString flagLiteral(bool value) const = 0;
    // "col IN(1,-1)" or "col IN(0)": serves both engines and both ways of storing true.
    static QString flagTest(const QString &column, bool value);
    // Texts joined end to end as the program has always joined them in SQL ("&"): a
    // Null counts as the empty text, so appending to an empty column gives the
    // appended text rather than Null. Each expression is a column or a literal.
    static QString joinTexts(const QStringList &expressions);

    // Type words for CREATE and ALTER; the column definition adds the width check and
    // case-insensitive comparison. typeSetup gives statements that must run first.
    virtual QString columnType(ColumnType type, int width = 0) const = 0;
    virtual QString columnDefinition(const QString &name, ColumnType type, int width = 0, bool required = false) const = 0;
    virtual QStringList typeSetup(ColumnType type, int width = 0) const;
    // A counter that is the table's whole primary key, numbered by the engine.
    virtual QString counterKeyDefinition(const QString &name, const QString &keyName) const = 0;
    // Statements that prepare a new database for the program's SQL.
    virtual QStringList databaseSetup() const;

    // Nulls sort first in ascending order, as the program's lists have always shown them.
    virtual QString orderTerm(const QString &expression, bool descending = false) const = 0;
    // The same for a text column, which orders without regard to case as the column
    // compares; an engine may write it so that a sort folds each value once rather
    // than at every comparison.
    virtual QString textOrderTerm(const QString &expression, bool descending = false) const
    {
        return orderTerm(expression, descending);
    }
    // "expression like 'pattern'": "%" and "_" are the wildcards and every other
    // character stands for itself, a backslash too, on both engines; letters match
    // without regard to case as the text column compares.
    virtual QString likeTest(const QString &expression, const QString &pattern) const;
    // A test that a column still holds the value a placeholder stands for, as the
    // program read it: texts in every letter's case (the column's own comparison
    // ignores case), binary values byte by byte, numbers exactly, money to its four
    // decimals and dates to the second, as they are read. adoType is the type the
    // value was read as; the value is never Null.
    virtual QString sameValue(const QString &column, int adoType, const QString &placeholder) const = 0;
    virtual QString placeholder(int number) const = 0;
    virtual QString rowIdentity() const = 0;
    virtual QString currentTimestamp() const = 0;

    // The field type of a table column from its declared type in the catalogue.
    virtual TypeInfo typeFromDeclaration(const QString &declaration) const = 0;

    static QString formatDateTime(const QDateTime &value);
};

class SqliteDialect final : public Dialect {
public:
    Kind kind() const override { return Kind::Sqlite; }
    QString flagLiteral(bool value) const override;
    QString columnType(ColumnType type, int width) const override;
    QString columnDefinition(const QString &name, ColumnType type, int width, bool required) const override;
    QString counterKeyDefinition(const QString &name, const QString &keyName) const override;
    QString orderTerm(const QString &expression, bool descending) const override;
    QString sameValue(const QString &column, int adoType, const QString &placeholder) const override;
    QString placeholder(int number) const override;
    QString rowIdentity() const override { return QStringLiteral("rowid"); }
    QString currentTimestamp() const override;
    TypeInfo typeFromDeclaration(const QString &declaration) const override;
};

// What the server back-end holds of the program's own beside its tables, made with
// them by the login that owns them (PostgresDialect::databaseSetup and typeSetup);
// the start-up knows them by these, to give them back to that login where another
// role was given one, and to make a missing statistic again.
struct ServerStatistic {
    const char *name;          // the Jet name the program's SQL asks for
    const char *finalFunction; // the catalogue's function that ends the aggregate over double precision
};
inline constexpr ServerStatistic serverStatistics[] = {{"stdev", "float8_stddev_samp"},
                                                       {"var", "float8_var_samp"},
                                                       {"stdevp", "float8_stddev_pop"},
                                                       {"varp", "float8_var_pop"}};
// The name of the domain of a text of width n is this followed by n.
inline constexpr const char *serverTextDomainPrefix = "text_ci_";

class PostgresDialect final : public Dialect {
public:
    Kind kind() const override { return Kind::Postgres; }
    QString flagLiteral(bool value) const override;
    QString columnType(ColumnType type, int width) const override;
    QString columnDefinition(const QString &name, ColumnType type, int width, bool required) const override;
    QStringList typeSetup(ColumnType type, int width) const override;
    QString counterKeyDefinition(const QString &name, const QString &keyName) const override;
    QStringList databaseSetup() const override;
    // The statements that make the statistics (serverStatistics), or make them
    // again as the program makes them.
    QStringList statisticsSetup() const;
    QString orderTerm(const QString &expression, bool descending) const override;
    QString textOrderTerm(const QString &expression, bool descending) const override;
    QString likeTest(const QString &expression, const QString &pattern) const override;
    QString sameValue(const QString &column, int adoType, const QString &placeholder) const override;
    QString placeholder(int number) const override;
    QString rowIdentity() const override { return QStringLiteral("ctid"); }
    QString currentTimestamp() const override;
    TypeInfo typeFromDeclaration(const QString &declaration) const override;
};

}
