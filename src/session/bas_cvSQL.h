#pragma once

#include <QString>

class QWidget;
class frm_control;
namespace db {
class Connection;
class Recordset;
}

// Field captions from the session's translations, the default list columns of a
// new user, and the window layouts kept per user in the local settings file.
namespace bas_cvSQL {

// Each lookup filters the translations recordset, takes the first row that
// passes, and leaves the recordset unfiltered; "" when no row matches.
QString getFieldCaption(db::Recordset &translationRs, const QString &table, const QString &field);
QString getCaptionField(db::Recordset &translationRs, const QString &table, const QString &caption);
QString getCaptionType(db::Recordset &translationRs, const QString &table, const QString &caption);
QString getFieldType(db::Recordset &translationRs, const QString &table, const QString &field);

// Gives the user the default list columns of tt.txt in the program folder, through
// the given connection. A line that cannot be stored is skipped (one already there
// among them); false after a file error, which has been shown.
bool seedListColumns(frm_control &session, const QString &userID, QWidget *window, db::Connection &connection);

// The window's state, size and position for the logged-in user, in twips; nothing
// while nobody is logged in.
void saveFormLayout(frm_control &session, QWidget &window);
// Returns whether the user had a saved layout for the window.
bool loadFormLayout(frm_control &session, QWidget &window);

}
