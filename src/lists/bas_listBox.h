#pragma once

#include <QString>

class frm_control;
namespace ctl {
class ListControl;
}

// Filling a list control from the logged-in user's column settings, and the shared
// operations of the list windows: sorting by a header, storing a dragged width,
// keeping the selected row across fills and the search by a typed key.
namespace bas_listBox {

// The column separator of every list: the macron (character 175 of the Western
// code page).
constexpr char16_t Separator = u'\u00AF';
// Not ASCII: the loader relies on plain ASCII text never holding it.
static_assert(Separator >= 0x80);

// Fills the list with the rows of one table, showing the columns the logged-in user
// chose for it (session.listColumnsRs filtered on the table, without regard to case),
// in their order and stored widths, titled with their captions, and an empty closing
// column 5 wide.
//
// The statement run is "SELECT " + the shown fields joined by ", " + " FROM  " +
// table + " " + the extra text + where + sort, handed back in `sql`. For the tables
// "PO" and "Event" the flag poClosed or eventComplete is always read (added last
// when the user does not show it) and written as "True" or "False" into each row's
// tag. The extra text "DISTINCT" (any case) makes the one-column list of distinct
// software products; any other extra text is a join placed after the table.
//
// Cells are filled one by one from the fields: currency in the user's currency
// format, dates as short dates, Booleans as "True"/"False", other values as their
// text; a Null or a value its column's type cannot read gives an empty cell, and a
// value holding the separator stays in its cell. The first rows are painted after
// the 40th. Errors are shown as the error number, ": " and the description
// (critical icon); the rows added so far stay. The caller restores the selected row.
void loadListBox(frm_control &session, ctl::ListControl &list, const QString &table, const QString &where,
                 const QString &sort, QString &sql, const QString &extra = QString());

// The list column (counted from 1) that shows the field in a list filled by
// loadListBox with the statement `sql`, found without regard to case; 0 when the
// user does not show it.
int columnOfField(const QString &sql, const QString &field);

// The cursor rule: a list showing one of the thirteen memo columns is read through a
// client cursor. Sets listServerCursor to false for such a field; otherwise leaves it.
void checkMemoColumn(const QString &field, bool &listServerCursor);

// The ORDER BY clause for a click on the column titled `caption` in a list of
// `table`: " ORDER BY " + the field, followed by " DESC" when the current sort is
// already that ascending clause (compared without regard to case). Empty when no
// field of the table carries that caption, which sends the list back to its default
// sort. Errors are shown (number, blank line, description) and give an empty sort.
QString sortByColumn(frm_control &session, const QString &caption, const QString &table, const QString &currentSort);

// A list's sort clause as the back-end in use runs it. The lists have always shown
// Nulls first in ascending order; a clause of one column (" ORDER BY compName",
// " ORDER BY compName DESC") is written with the Dialect's order term so that both
// engines order alike. The key column (`keyField`) holds no Nulls, and its clause is
// left as it is so that the back-end reads it along its index; any other clause too.
// Given the `table` the column belongs to, a text column is ordered with the
// Dialect's text order term, which keeps a header sort of a long list quick.
QString orderForEngine(frm_control &session, const QString &sort, const QString &keyField = QString(),
                       const QString &table = QString());

// Stores a column's new width in the user's column settings at once (the field found
// from the caption). Errors are shown (number, blank line, description); the width is
// then not stored.
void saveColumnWidth(frm_control &session, const QString &table, const QString &caption, int width);

// Selects the remembered row after a fill when the index is 0 or more and not above
// the row count; otherwise nothing.
void restoreListIndex(ctl::ListControl &list, int index);

// A typed key: moves to the next row whose first cell begins with the character,
// searching from the current row and, when nothing is found and the search did not
// start at the top, once more from the top. The row found becomes the current and the
// top row, and both are handed back. Nothing found changes nothing.
void listKeySearch(int keyCode, int shift, ctl::ListControl &list, int &topIndex, int &listIndex);

}
