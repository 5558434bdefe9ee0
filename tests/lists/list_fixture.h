#pragma once

#include "list_window.h"
#include "startup_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>

// A whole start-up on the sample back-end, logged in as "guest" (every right, the
// default list columns of tt.txt).
void logInAsGuest(StartUp &s);

// The first column of every row of a query on the back-end.
QStringList firstColumn(db::Connection &c, const QString &sql);

// Column 1 of every row of a list window, in order.
QStringList shownKeys(const lists::ListWindow &w);

// Shows exactly these fields of the table, in this order, for the logged-in user and
// reloads the session's column settings.
void showColumns(StartUp &s, const QString &table, const QStringList &fields);

// The windows of that class go before the session they work in, however a test ends.
template <typename Window>
struct WindowGuard {
    ~WindowGuard()
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            windows << w;
        for (const QPointer<QWidget> &w : windows)
            if (qobject_cast<Window *>(w.data()))
                delete w.data();
    }
};

// The close box of a record window while `box` holds a typed, unsaved change: it
// asks as Esc does; No keeps the window and the change, Yes closes the window.
void closeBoxAsksAboutTheChange(StartUp &s, QWidget &window, QLineEdit &box, const QString &typed);

// The description of the error that refuse() makes the back-end raise.
inline const QString RefusedForTest = QStringLiteral("refused for the test");

// A trigger that refuses one kind of statement ("INSERT", "UPDATE", "DELETE") on the
// rows of a table that meet the condition (written over NEW or OLD), as a real engine
// refuses a statement; one a table, several tables at once; stopRefusing takes it away
// again.
void refuse(StartUp &s, const QString &statement, const QString &table, const QString &condition = QStringLiteral("1 = 1"));
void stopRefusing(StartUp &s, const QString &table);

// A list window over the computers with the computer list's filter defaults; it
// counts what its Edit and Delete commands were asked to do.
class TestListWindow final : public lists::ListWindow {
public:
    explicit TestListWindow(frm_control &session, lists::ListDefinition definition = computers());
    static lists::ListDefinition computers();

    QStringList options;
    int edits = 0;
    int deletes = 0;

    // The keys of the rows shown, in order.
    QStringList keys() const;

protected:
    QStringList optionRows() const override { return options; }
    void editSelected() override { ++edits; }
    void deleteSelected() override { ++deletes; }
};
