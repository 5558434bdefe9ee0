#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>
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

// The locale as the windows write numbers: its digits, decimal point and signs,
// without group separators, so that a number reads back as typed: 2.5 is "2,5"
// under German settings and "2.5" under English ones, 1234 "1234" under both.
QLocale plainNumbers(const QLocale &locale = QLocale());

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

// Money as every window, list and report shows it. The back-end keeps an amount in
// whole ten-thousandths of the currency unit; it is shown rounded to the locale's
// currency digits, halves away from zero, in the locale's currency form, so that
// 3698.455 is "$3,698.46" or "3.698,46 €" wherever it appears. The binary double that
// carries such an amount (3698.45499…) is never rounded as it stands.

// The decimals of the locale's currency form (2 for the dollar and the euro), 0 to 4.
int currencyDigits(const QLocale &locale);
// The amount in ten-thousandths, as the back-end keeps it; nothing for an amount that
// is not finite or beyond what 64 bits hold.
std::optional<std::int64_t> moneyUnits(double amount);
// An amount in ten-thousandths rounded to `digits` decimals (0 to 4), halves away
// from zero, counted in units of the last decimal kept: 36984550 to 2 is 369846.
std::int64_t roundMoney(std::int64_t units, int digits);
// The amount in ten-thousandths, and a number read as the amount it stands for, in
// the locale's currency form.
QString currencyText(std::int64_t units, const QLocale &locale = QLocale());
QString currencyText(double amount, const QLocale &locale = QLocale());

}
