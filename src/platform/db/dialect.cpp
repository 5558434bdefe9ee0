#include "dialect.h"

#include <QLocale>
#include <QRegularExpression>

namespace db {

QString Dialect::textLiteral(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString Dialect::formatDateTime(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString Dialect::dateLiteral(const QDateTime &value) const
{
    return QLatin1Char('\'') + formatDateTime(value) + QLatin1Char('\'');
}

QString Dialect::dateLiteral(const QDate &value) const
{
    return dateLiteral(QDateTime(value, QTime(0, 0)));
}

QString Dialect::numberLiteral(double value)
{
    // QString::number always uses the C locale, whatever the user's settings; the
    // shortest text that reads back as the same number, so 12.34 stays "12.34".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString Dialect::numberLiteral(qint64 value)
{
    return QString::number(value);
}

QString Dialect::flagTest(const QString &column, bool value)
{
    return column + (value ? QLatin1String(" IN(1,-1)") : QLatin1String(" IN(0)"));
}

QString Dialect::joinTexts(const QStringList &expressions)
{
    QStringList terms;
    terms.reserve(expressions.size());
    for (const QString &e : expressions)
        terms << QLatin1String("COALESCE(") + e + QLatin1String(", '')");
    return terms.join(QLatin1String(" || "));
}

QString Dialect::likeTest(const QString &expression, const QString &pattern) const
{
    return expression + QLatin1String(" like ") + textLiteral(pattern);
}

QStringList Dialect::typeSetup(ColumnType, int) const
{
    return {};
}

QStringList Dialect::databaseSetup() const
{
    return {};
}

namespace {

// Reads "NAME" or "NAME(n)" or "NAME(n,m)" into the upper-case name and the first number.
void splitDeclaration(const QString &declaration, QString &name, int &width)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z_][A-Za-z_ 0-9]*)(?:\\(\\s*(\\d+)\\s*(?:,\\s*\\d+\\s*)?\\))?\\s*(.*)$"));
    const auto m = re.match(declaration);
    name = m.captured(1).trimmed().toUpper();
    width = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
}

TypeInfo textOfWidth(int width)
{
    return {adType::VarWChar, width > 0 ? width : adSize::ComputedText};
}

}

// ---- SQLite ----

QString SqliteDialect::flagLiteral(bool value) const
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

QString SqliteDialect::columnType(ColumnType type, int width) const
{
    switch (type) {
    case ColumnType::Text: return QStringLiteral("VARCHAR(%1)").arg(width);
    case ColumnType::LongText: return QStringLiteral("LONGTEXT");
    case ColumnType::Flag: return QStringLiteral("BIT");
    case ColumnType::Integer: return QStringLiteral("INTEGER");
    case ColumnType::Real: return QStringLiteral("FLOAT");
    case ColumnType::Money: return QStringLiteral("MONEY");
    case ColumnType::Date: return QStringLiteral("DATETIME");
    case ColumnType::Picture: return QStringLiteral("IMAGE");
    case ColumnType::Counter: return QStringLiteral("INTEGER");
    }
    return {};
}

QString SqliteDialect::columnDefinition(const QString &name, ColumnType type, int width, bool required) const
{
    QString def = name + QLatin1Char(' ') + columnType(type, width);
    if (type == ColumnType::Text || type == ColumnType::LongText)
        def += QLatin1String(" COLLATE NOCASE");
    if (required)
        def += QLatin1String(" NOT NULL");
    if (type == ColumnType::Text)
        def += QStringLiteral(" CHECK(length(%1) <= %2)").arg(name).arg(width);
    return def;
}

QString SqliteDialect::counterKeyDefinition(const QString &name, const QString &keyName) const
{
    // Only a key declared with its column numbers rows by itself in SQLite.
    return QStringLiteral("%1 INTEGER NOT NULL CONSTRAINT %2 PRIMARY KEY AUTOINCREMENT").arg(name, keyName);
}

QString SqliteDialect::orderTerm(const QString &expression, bool descending) const
{
    // SQLite already puts Nulls first when ascending and last when descending.
    return descending ? expression + QLatin1String(" DESC") : expression;
}

QString SqliteDialect::sameValue(const QString &column, int adoType, const QString &placeholder) const
{
    switch (adoType) {
    case adType::VarWChar:
    case adType::LongVarWChar:
    case adType::LongVarChar:
        // The value's own collation outranks the column's NOCASE.
        return column + QLatin1String(" = ") + placeholder + QLatin1String(" COLLATE BINARY");
    case adType::Boolean:
        // A flag reads as true whatever number other than 0 it holds.
        return QStringLiteral("(%1 <> 0) = (%2 <> 0)").arg(column, placeholder);
    case adType::Currency:
        // The file keeps money as a binary fraction and a sum worked out in SQL may
        // hold more than four decimals; it is read rounded to four, the same way
        // (half away from zero), so it is compared as read.
        return QStringLiteral("round(%1 * 10000) = round(%2 * 10000)").arg(column, placeholder);
    case adType::Date:
    case adType::DBTimeStamp:
        // Dates are read from either stored form, with or without a time and its
        // fractions, and are written to the second.
        return QStringLiteral("datetime(%1) = datetime(%2)").arg(column, placeholder);
    default:
        return column + QLatin1String(" = ") + placeholder;
    }
}

QString SqliteDialect::placeholder(int number) const
{
    return QLatin1Char('?') + QString::number(number);
}

QString SqliteDialect::currentTimestamp() const
{
    return QStringLiteral("datetime('now','localtime')");
}

TypeInfo SqliteDialect::typeFromDeclaration(const QString &declaration) const
{
    QString name;
    int width = 0;
    splitDeclaration(declaration, name, width);
    if (name == QLatin1String("VARCHAR") || name == QLatin1String("NVARCHAR") || name == QLatin1String("CHAR")
        || name == QLatin1String("NCHAR") || (name == QLatin1String("TEXT") && width > 0))
        return textOfWidth(width);
    if (name == QLatin1String("LONGTEXT") || name == QLatin1String("TEXT") || name == QLatin1String("NTEXT")
        || name == QLatin1String("MEMO") || name == QLatin1String("CLOB"))
        return {adType::LongVarWChar, adSize::LongText};
    if (name == QLatin1String("BIT") || name == QLatin1String("YESNO") || name == QLatin1String("BOOLEAN")
        || name == QLatin1String("LOGICAL"))
        return {adType::Boolean, adSize::Flag};
    if (name == QLatin1String("INTEGER") || name == QLatin1String("INT") || name == QLatin1String("LONG")
        || name == QLatin1String("COUNTER") || name == QLatin1String("SMALLINT") || name == QLatin1String("BIGINT"))
        return {adType::Integer, adSize::Integer};
    if (name == QLatin1String("FLOAT") || name == QLatin1String("REAL") || name == QLatin1String("DOUBLE")
        || name == QLatin1String("NUMBER") || name == QLatin1String("DOUBLE PRECISION"))
        return {adType::Double, adSize::Double};
    if (name == QLatin1String("MONEY") || name == QLatin1String("CURRENCY") || name == QLatin1String("NUMERIC")
        || name == QLatin1String("DECIMAL"))
        return {adType::Currency, adSize::Currency};
    if (name == QLatin1String("DATETIME") || name == QLatin1String("DATE") || name == QLatin1String("TIMESTAMP"))
        return {adType::Date, adSize::Date};
    if (name == QLatin1String("IMAGE") || name == QLatin1String("BLOB") || name == QLatin1String("LONGBINARY"))
        return {adType::LongVarBinary, adSize::LongBinary};
    return textOfWidth(width);
}

// ---- PostgreSQL ----

namespace {
QString textDomain(int width)
{
    return QLatin1String(serverTextDomainPrefix) + QString::number(width);
}
}

QString PostgresDialect::flagLiteral(bool value) const
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString PostgresDialect::columnType(ColumnType type, int width) const
{
    switch (type) {
    case ColumnType::Text: return textDomain(width);
    case ColumnType::LongText: return QStringLiteral("citext");
    case ColumnType::Flag: return QStringLiteral("smallint");
    case ColumnType::Integer: return QStringLiteral("integer");
    case ColumnType::Real: return QStringLiteral("double precision");
    case ColumnType::Money: return QStringLiteral("numeric(19,4)");
    case ColumnType::Date: return QStringLiteral("timestamp(0)");
    case ColumnType::Picture: return QStringLiteral("bytea");
    case ColumnType::Counter: return QStringLiteral("integer");
    }
    return {};
}

QString PostgresDialect::columnDefinition(const QString &name, ColumnType type, int width, bool required) const
{
    QString def = name + QLatin1Char(' ') + columnType(type, width);
    if (type == ColumnType::Counter)
        def += QLatin1String(" GENERATED BY DEFAULT AS IDENTITY");
    if (required)
        def += QLatin1String(" NOT NULL");
    return def;
}

QString PostgresDialect::counterKeyDefinition(const QString &name, const QString &keyName) const
{
    return QStringLiteral("%1 integer GENERATED BY DEFAULT AS IDENTITY NOT NULL CONSTRAINT %2 PRIMARY KEY").arg(name, keyName);
}

QStringList PostgresDialect::typeSetup(ColumnType type, int width) const
{
    if (type != ColumnType::Text)
        return {};
    // A text column of width n is a case-insensitive text whose domain carries the
    // width, so the catalogue tells the width back and the server enforces it.
    return {QStringLiteral("DO $$BEGIN CREATE DOMAIN %1 AS citext CHECK (char_length(VALUE) <= %2); "
                           "EXCEPTION WHEN duplicate_object THEN NULL; END$$")
                .arg(textDomain(width))
                .arg(width)};
}

QStringList PostgresDialect::databaseSetup() const
{
    return QStringList{QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")} + statisticsSetup();
}

QStringList PostgresDialect::statisticsSetup() const
{
    QStringList statements;
    // The statistics the program's SQL asks for by their Jet names.
    for (const ServerStatistic &s : serverStatistics)
        statements << QStringLiteral("CREATE OR REPLACE AGGREGATE %1(double precision) (sfunc = float8_accum, "
                                     "stype = float8[], finalfunc = %2, combinefunc = float8_combine, "
                                     "initcond = '{0,0,0}')")
                          .arg(QLatin1String(s.name), QLatin1String(s.finalFunction));
    return statements;
}

QString PostgresDialect::orderTerm(const QString &expression, bool descending) const
{
    return expression + (descending ? QLatin1String(" DESC NULLS LAST") : QLatin1String(" ASC NULLS FIRST"));
}

// A citext comparison lower-cases both of its values, so a sort folds every value
// again for each comparison it takes part in; ordering by the folded text (which is
// what citext compares) folds each value once and orders alike, several times faster.
QString PostgresDialect::textOrderTerm(const QString &expression, bool descending) const
{
    return orderTerm(QStringLiteral("lower(") + expression + QStringLiteral("::text)"), descending);
}

// PostgreSQL's LIKE takes a backslash as its escape character, where SQLite has
// none: a doubled backslash is the plain character, so a filter on "\" or "\%"
// finds the same rows on the server as in the file.
QString PostgresDialect::likeTest(const QString &expression, const QString &pattern) const
{
    QString plain = pattern;
    plain.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return Dialect::likeTest(expression, plain);
}

QString PostgresDialect::sameValue(const QString &column, int adoType, const QString &placeholder) const
{
    switch (adoType) {
    case adType::VarWChar:
    case adType::LongVarWChar:
    case adType::LongVarChar:
        // As plain text the server compares every letter's case, unlike citext.
        return column + QLatin1String("::text = ") + placeholder;
    case adType::Boolean:
        return QStringLiteral("(%1::integer <> 0) = (%2::integer <> 0)").arg(column, placeholder);
    case adType::Currency:
        // The amount was read as the nearest binary fraction, and is sent back with
        // all its digits: rounded to the column's four decimals it is the amount read.
        return QStringLiteral("%1 = round(%2::numeric, 4)").arg(column, placeholder);
    case adType::Date:
    case adType::DBTimeStamp:
        return QStringLiteral("date_trunc('second', %1) = %2").arg(column, placeholder);
    default:
        return column + QLatin1String(" = ") + placeholder;
    }
}

QString PostgresDialect::placeholder(int number) const
{
    return QLatin1Char('$') + QString::number(number);
}

QString PostgresDialect::currentTimestamp() const
{
    return QStringLiteral("LOCALTIMESTAMP(0)");
}

TypeInfo PostgresDialect::typeFromDeclaration(const QString &declaration) const
{
    static const QRegularExpression domain(QStringLiteral("text_ci_(\\d+)$"));
    const auto m = domain.match(declaration);
    if (m.hasMatch())
        return textOfWidth(m.captured(1).toInt());
    QString name;
    int width = 0;
    splitDeclaration(declaration, name, width);
    if (name == QLatin1String("CHARACTER VARYING") || name == QLatin1String("CHARACTER"))
        return textOfWidth(width);
    if (name == QLatin1String("CITEXT") || name == QLatin1String("TEXT"))
        return {adType::LongVarWChar, adSize::LongText};
    if (name == QLatin1String("SMALLINT") || name == QLatin1String("BOOLEAN"))
        return {adType::Boolean, adSize::Flag};
    if (name == QLatin1String("INTEGER") || name == QLatin1String("BIGINT"))
        return {adType::Integer, adSize::Integer};
    if (name == QLatin1String("DOUBLE PRECISION") || name == QLatin1String("REAL"))
        return {adType::Double, adSize::Double};
    if (name == QLatin1String("NUMERIC"))
        return {adType::Currency, adSize::Currency};
    if (name.startsWith(QLatin1String("TIMESTAMP")) || name == QLatin1String("DATE"))
        return {adType::Date, adSize::Date};
    if (name == QLatin1String("BYTEA"))
        return {adType::LongVarBinary, adSize::LongBinary};
    return textOfWidth(width);
}

}
