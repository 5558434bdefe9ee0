#pragma once

#include "frm_MDI.h"
#include "startup_fixture.h"

#include <QStringList>
#include <memory>

// A whole start-up on the engine under test whose login builds the real main window.
class MainWindowStartUp {
public:
    explicit MainWindowStartUp(const QString &engine);

    // The sample back-end, with this workstation's settings pointing at it and a
    // remembered last login, so the login is not a first load.
    void prepare();
    // Gives the user exactly the rights named ("inventory", "administrator",
    // "technician", "purchaser").
    void grant(const QString &user, const QStringList &rights);
    // Logs the user in with an empty password through the start-up; the login ends by
    // building the main window.
    void login(const QString &user);

    StartUp s;
    std::unique_ptr<frm_MDI> mdi;
};

#define CV_MAIN_WINDOW(var)                                                                                    \
    QFETCH(QString, engine);                                                                                   \
    MainWindowStartUp var(engine);                                                                             \
    if (!var.s.failReason().isEmpty())                                                                         \
        QFAIL(qPrintable(var.s.failReason()));                                                                 \
    if (!var.s.ready())                                                                                        \
        QSKIP(qPrintable(var.s.skipReason()))

// Adds the stock report and graph definitions the program installs to the back-end,
// as the schema's upgrade imports them.
void addStockDefinitions(db::Connection &backEnd);

// The main window's toolbar button of that caption; none when it has none.
QAction *toolbarButton(const frm_MDI &mdi, const QString &caption);

// The object names of a menu's visible items, in their order.
QStringList visibleItems(const QMenu *menu);
