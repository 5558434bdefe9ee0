#pragma once

#include "startup_fixture.h"

#include <QLocale>

// A whole start-up on a fresh back-end of the engine under test, ending in the login
// of the administrator "admin" (no password). The main window is the start-up
// fixture's stand-in, so the maintenance windows show on their own, and every restart
// shows up as one more build of the main window (`s.main.loads`).
class AdminSession {
public:
    explicit AdminSession(const QString &engine) : s(engine) {}

    void start()
    {
        s.makeBackEnd(StartUp::BackEnd::Empty);
        s.backEnd(QStringLiteral("INSERT INTO tbl_user (userID, userFname, userAdministrator, userInventory, userPurchaser, "
                                 "userTech, userActive) VALUES ('admin', 'Ada', 1, 1, 1, 1, 1)"));
        s.configure();
        s.setLocal(QStringLiteral("CVlastLoginID = 'admin'"));
        s.loginWith(QStringLiteral("admin"), QString());
        s.session->load();
    }

    // Scripts the login that ends a restart.
    void expectRestart() { s.loginWith(QStringLiteral("admin"), QString()); }

    frm_control &session() { return *s.session; }
    db::Connection &backEnd() { return s.backEndConnection(); }

    StartUp s;
};

#define CV_ADMIN_SESSION(var)                                                                                  \
    QFETCH(QString, engine);                                                                                   \
    AdminSession var(engine);                                                                                  \
    if (!var.s.failReason().isEmpty())                                                                         \
        QFAIL(qPrintable(var.s.failReason()));                                                                 \
    if (!var.s.ready())                                                                                        \
        QSKIP(qPrintable(var.s.skipReason()));                                                                 \
    var.start();                                                                                               \
    QCOMPARE(var.s.main.loads, 1)

// Runs the test under one locale's way of writing dates and numbers.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale &locale) : m_saved(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};
