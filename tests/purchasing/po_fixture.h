#pragma once

#include "startup_fixture.h"

#include <QString>
#include <QVariant>

#include <functional>

class QLineEdit;
class QTestData;
class frm_poDetail;
class frm_poLineDetail;

// Orders and their lines on the sample back-end, and the order window and its line
// dialog worked as a user works them.

QString lit(const QString &text);

// One value of the back-end, read afresh; Null when no row matches.
QVariant stored(StartUp &s, const QString &sql);
double storedMoney(StartUp &s, const QString &column, const QString &number);
QString history(StartUp &s, const QString &number);

// An order dated 2004-01-01, written before the sample order so that the next number
// suggested follows that one.
void addOrder(StartUp &s, const QString &number, const QString &rate = QStringLiteral("0"), bool exempt = false);
// A line of quantity 1 whose price and extension are the amount.
void addLine(StartUp &s, const QString &number, int line, const QString &extended, bool taxable, bool received = false);

// Opens the order as the computer window's "View Purchase Order" does: from the
// purchase-order box of a loaded computer window.
frm_poDetail &openOrder(StartUp &s, const QString &number);

// Deletes the order windows left open, so that none serves the next test's session.
void deleteOrderWindows();

// A data row named after the engine and the case.
QTestData &engineRow(const QString &engine, const char *name);

// Makes the grid row current and presses the order window's Edit Item; the line
// dialog it opens is worked by `work` while it shows, with the dialog active so that
// the focus moves as a user moves it.
void editItem(StartUp &s, frm_poDetail &order, int row, const std::function<void(frm_poLineDetail &)> &work);

// Types the text into the box and leaves it for the next control, as Tab does.
void enter(QLineEdit *box, const QString &text, QWidget *next);
