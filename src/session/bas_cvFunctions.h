#pragma once

#include "recordset.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// Small stateless helpers that nearly every window and module calls: quoting for SQL
// text literals, cutting and searching texts, lenient number and date reading under
// the user's regional settings, and two routines over recordsets.
//
// Values are field values: a QVariant holding a text, number, date or Boolean, or an
// invalid QVariant for Null. A routine returns a value of the kind it was given.
//
// The locale parameters default to QLocale(), which is the user's regional settings
// (QLocale::system()) unless the program has set another default; tests pass their own.
namespace bas_cvFunctions {

// The workstations' ANSI code page: the single-byte text of the files the program
// reads from its neighbours (audit files, signature files) and of stored passwords.
inline constexpr const char *AnsiCodePage = "windows-1252";

// Compare modes of the text searches.
enum CompareMode { BinaryCompare = 0, TextCompare = 1 };

// The value with every apostrophe doubled, ready to stand between apostrophes in an SQL
// literal on either engine: O'Brien becomes O''Brien. Null stays Null; a value that is
// not text comes back unchanged unless its text form holds an apostrophe.
QVariant fixQuotes(const QVariant &value);
QString fixQuotes(const QString &value);

// The value with every occurrence of find replaced. The search goes on after each
// inserted replacement, so a replacement that contains find is not searched again.
// TextCompare finds without regard to case. Null stays Null; a value that is not text
// is searched in its text form and comes back unchanged when nothing is found. An
// empty find text finds nothing.
QVariant replaceText(const QVariant &value, const QString &find, const QString &replacement,
                     CompareMode compare = BinaryCompare);
QString replaceText(const QString &value, const QString &find, const QString &replacement,
                    CompareMode compare = BinaryCompare);

// Cuts text at every occurrence of delimiter, found without regard to case, as if the
// text began and ended with the delimiter. parts becomes {"", piece1, …, pieceN}: index 0
// stays empty and indexes 1 to N hold the pieces, untrimmed. Returns N. A text without
// the delimiter is one piece, the empty text one empty piece, and two delimiters in a
// row enclose an empty piece. An empty delimiter cuts nothing: the whole text is one piece.
int splitText(QStringList &parts, const QString &text, const QString &delimiter);

// The folder part of a file path, up to and including its last separator (a backslash,
// or a slash as paths are written here): C:\audit\pc1.aud gives C:\audit\. A path
// without a separator gives the empty text.
QString filePathOf(const QString &path);

// The numeric test: a number, a Boolean (True counts -1), or a text that reads as a
// number under the locale: blanks around it, a leading sign, the locale's group
// separators between groups of three digits, its decimal separator and an exponent.
// So 12, " 12 ", -0012, 1,000 and 2.5 pass (US); "", 12A, A12, Null and dates do not.
std::optional<double> toNumber(const QVariant &value, const QLocale &locale = QLocale());
bool isNumeric(const QVariant &value, const QLocale &locale = QLocale());

// The "standard" number format: two decimals with the locale's group separators, which
// read back as the same number; Null as the empty text, a value that fails the
// numeric test as it is.
QString standardNumberText(const QVariant &value, const QLocale &locale = QLocale());

// The value as a number; 0 for Null and for anything that fails the numeric test.
double numOrZero(const QVariant &value, const QLocale &locale = QLocale());

// The date test: a date, a date and time, a time, or a text that reads as one under
// the locale: its numeric date in the locale's order of day, month and year (year
// optional: this year; two-digit years 30-99 are 19xx, 00-29 20xx), a year-first date
// (2003-12-31), the locale's written dates with month names, each optionally followed by
// a time (13:45, 1:45:10 PM), or a time alone (on 30 December 1899, the day of the
// time-only values). A date that does not exist (31.02.) fails.
std::optional<QDateTime> toDate(const QVariant &value, const QLocale &locale = QLocale());
bool isDate(const QVariant &value, const QLocale &locale = QLocale());

// The one fetch-size tuning of the program: rows come from the engine 50 at a time.
// Called on every recordset before it is opened.
constexpr int cacheRows = 50;
void setCacheSize(db::Recordset &recordset);

// Before a bound record is saved: every field of the current row whose value is the
// empty text becomes Null. Long binary fields, numbers, dates, Booleans, Nulls and texts
// of blanks are left alone. A field that cannot be set is skipped and the rest go on.
void blanksToNull(db::Recordset &recordset);

}
