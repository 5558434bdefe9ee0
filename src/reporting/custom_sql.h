#pragma once

#include <QString>
#include <QVariant>

namespace ctl {
class MessageService;
}
namespace db {
class Connection;
class SetupError;
}

namespace reporting {

// What leaving the custom-SQL box does with its text: one trailing ";" (and the
// spaces after it) is cut, and a text that begins with DELETE, UPDATE or ALTER is
// refused. `stored` is the value the report's SQL column takes (Null when refused);
// `refusal` is the information box to show, empty when the text passes.
struct CustomSqlGuard {
    QVariant stored;
    QString refusal;
};
CustomSqlGuard guardCustomSql(const QString &text);

// Test SQL: runs the text once as a query that cannot change the database (one
// statement beginning with SELECT or WITH; anything else is reported invalid) and
// tells whether it is valid and how many rows it returns, with the boxes the report
// editor shows. Returns false when the box was
// empty or the statement failed, so that the caller puts the focus back into the box.
bool testCustomSql(db::Connection &connection, const QString &text, ctl::MessageService &messages);

// The one box of the report preview, the graph window and Test SQL when the server
// back-end runs no query of a report for the login: why, and what the database's
// administrator runs. It is no fault of the query, so no query text frames it.
void showSetupRefusal(ctl::MessageService &messages, const db::SetupError &e);

}
