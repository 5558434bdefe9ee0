#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

// The program's regional settings: the conventions in which it reads and shows dates
// and numbers, and the one reading of a date that a user typed or a file brought.
// Every reader of such dates (date boxes, filters, calendars, audit files, imports)
// comes here, so that one text is the same date wherever it is typed.
namespace ctl {

// The workstation's own regional settings. Where the system names none (the C or
// POSIX locale, as under LANG=C.UTF-8), the program's home conventions instead:
// English (United States), dates M/d/yyyy and "." as the decimal point.
QLocale regionalSettings(const QLocale &system = QLocale::system());

// Makes regionalSettings(system) the default locale, QLocale(), which every reader
// and writer of dates and numbers and Qt's own controls use. The start-up calls it
// once, before any window is made.
void useRegionalSettings(const QLocale &system = QLocale::system());

// A year written with one or two digits: 00 to 29 are 2000 to 2029, 30 to 99 are
// 1930 to 1999. A year of three or four digits is that year.
int fullYear(const QString &digits);

// The day of time-only values: a time alone is a date and time on this day.
QDate timeOnlyDay();

// The date test: a text that reads as a date under the locale: its numeric date in
// the locale's order of day, month and year (year optional: this year; two-digit
// years by fullYear), a year-first date (2003-12-31), the locale's written dates with
// month names, each optionally followed by a time (13:45, 1:45:10 PM), or a time alone
// (on timeOnlyDay). A date that does not exist (2/30/2004) is none.
std::optional<QDateTime> readDate(const QString &text, const QLocale &locale = QLocale());

}
