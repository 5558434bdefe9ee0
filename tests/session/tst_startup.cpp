#include "bas_cvSQL.h"
#include "bas_cvcrypt.h"
#include "foreign_files.h"
#include "recordset.h"
#include "secret_values.h"
#include "server_login.h"
#include "startup_fixture.h"
#include "window_registry.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using ctl::MsgAnswer;

namespace {

long count(db::Connection &c, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, c);
    return rs.recordCount();
}

QVariant localValue(StartUp &s, const char *column)
{
    db::Connection local;
    local.open(QStringLiteral("provider=SQLite;Data Source=") + QDir(s.folder()).filePath(QStringLiteral("cv_ini.mdb")));
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM tbl_local"), local);
    return rs.value(QLatin1String(column));
}

// Runs the start-up and reports whether it ended the program.
bool ended(StartUp &s)
{
    try {
        s.session->load();
    } catch (const ctl::ProgramEnded &) {
        return true;
    }
    return false;
}

}

// The session's back-end connection names the program's fields as the schema spells
// them, in its errors and its field names, the server's too.
static void verifyNamesAsSpelled(frm_control &session)
{
    QString refusal;
    try {
        session.dbConn.execute(QStringLiteral("SELECT EVENTDUEDATE FROM Computer"));
    } catch (const db::Error &e) {
        refusal = e.description();
    }
    QCOMPARE(refusal, QStringLiteral("The field 'eventDueDate' cannot be found. Make sure it exists and that its name is "
                                     "spelled correctly."));
    db::Recordset rs;
    CV_CHECK(rs.open(QStringLiteral("SELECT eventduedate FROM event WHERE 1 = 0"), session.dbConn));
    QCOMPARE(rs.field(0).name(), QStringLiteral("eventDueDate"));
}

// Each engine, answering No and then Yes to a question whether to go on.
static void addGoOnRows()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("goOn");
    for (const QString &engine : testdb::engines()) {
        QTest::newRow(qPrintable(engine + QStringLiteral(": No"))) << engine << false;
        QTest::newRow(qPrintable(engine + QStringLiteral(": Yes"))) << engine << true;
    }
}

// Every control of the login shows whole, inside the window's margins, with the rows
// of the mode it opened in; and the splash is out of sight behind it.
static void verifyLoginShowsWhole(frm_login &login)
{
    if (QWidget *splash = ctl::findForm(QStringLiteral("frm_Splash")))
        QVERIFY(!splash->isVisible());
    login.ensurePolished();
    login.layout()->activate();
    const QRect inside = login.rect().marginsRemoved(login.layout()->contentsMargins());
    for (QWidget *w : login.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisibleTo(&login))
            continue;
        const QString name = w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName();
        QVERIFY2(inside.contains(w->geometry()), qPrintable(name + " lies outside the window's margins"));
        QVERIFY2(w->height() >= w->minimumSizeHint().height() && w->width() >= w->minimumSizeHint().width(),
                 qPrintable(name + " is cut"));
    }
}

class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    void notConfiguredHandsOverToWizard_data() { testdb::addEngineRows(); }
    void notConfiguredHandsOverToWizard()
    {
        CV_START_UP(s);
        s.makeBackEnd(StartUp::BackEnd::Sample);
        QVERIFY(!ended(s));
        QCOMPARE(s.wizard.shownModeless, 1);
        QVERIFY(!s.session->dbConn.isOpen());
        QVERIFY(s.session->localConn.isOpen());
        QVERIFY(s.ctx.modals.shown().isEmpty());
        // The splash showed its status texts and pauses, and stays loaded behind the
        // wizard, out of sight.
        QCOMPARE(s.ctx.pauser.pauses(), (QList<int>{1000, 200, 200, 200, 200, 200, 200}));
        QWidget *splash = ctl::findForm(QStringLiteral("frm_Splash"));
        QVERIFY(splash && !splash->isVisible());
        auto *status = splash->findChild<QLabel *>(QStringLiteral("lbl_status"));
        auto *build = splash->findChild<QLabel *>(QStringLiteral("lbl_build"));
        QVERIFY(status && build);
        QCOMPARE(status->text(), QStringLiteral("Loading Corvane ........"));
        QVERIFY2(QRegularExpression(QStringLiteral("^build \\d+\\.\\d+\\.\\d+$")).match(build->text()).hasMatch(),
                 qPrintable(build->text()));
        QVERIFY(QFile::exists(QDir(s.folder()).filePath(QStringLiteral("custom.dct"))));
    }

    void shiftHandsOverUnlessEnteredFromWizard_data() { testdb::addEngineRows(); }
    void shiftHandsOverUnlessEnteredFromWizard()
    {
        CV_START_UP(s);
        s.makeBackEnd(StartUp::BackEnd::Sample);
        s.configure();
        s.ctx.keys.setShiftDown(true);
        QVERIFY(!ended(s));
        QCOMPARE(s.wizard.shownModeless, 1);
        s.session->unload();
        // From the wizard's Finish (its settings page still loaded) Shift does nothing.
        s.wizard.page4 = true;
        s.loginWith(QStringLiteral("guest"), QString());
        QVERIFY(!ended(s));
        QCOMPARE(s.wizard.shownModeless, 1);
        QCOMPARE(s.wizard.unloaded, QList<int>{4});
        QCOMPARE(s.main.loads, 1);
    }

    void guestLogsIntoSample_data() { testdb::addEngineRows(); }
    void guestLogsIntoSample()
    {
        CV_START_UP(s);
        s.makeBackEnd(StartUp::BackEnd::Sample);
        s.configure();
        s.ctx.modals.expect([](QDialog &d) {
            auto &login = static_cast<frm_login &>(d);
            verifyLoginShowsWhole(login);
            login.txt_UserID->setText(QStringLiteral("GUEST"));
            login.txt_password->clear();
            login.cmd_OK->click();
            return d.result();
        });
        QVERIFY(!ended(s));
        QCOMPARE(s.ctx.modals.shown(), QStringList{QStringLiteral("frm_login")});
        QCOMPARE(s.main.loads, 1);
        QCOMPARE(s.main.caption, QStringLiteral("Corvane 2003 (GUEST)"));
        const SessionState &st = s.session->state;
        QCOMPARE(st.txt_userID, QStringLiteral("GUEST"));
        for (const QString &right : {st.chk_admin, st.chk_inventory, st.chk_purchaser, st.chk_tech})
            QCOMPARE(right, QStringLiteral("True"));
        QCOMPARE(st.chk_SQL, s.isPostgres() ? QStringLiteral("True") : QStringLiteral("False"));
        QCOMPARE(st.chk_firstLoad, QStringLiteral("True"));
        // The settings came from CVInit.
        QCOMPARE(st.txt_late, QStringLiteral("9999871"));
        QCOMPARE(st.txt_CVLineItemDropDownDays, QStringLiteral("720"));
        QCOMPARE(st.chk_CVAllowDataSheet, QStringLiteral("True"));
        QCOMPARE(st.txt_poXMLFile, QStringLiteral("Portrait"));
        // The default columns were seeded and the session recordsets are open.
        QVERIFY(count(s.backEndConnection(), QStringLiteral("SELECT * FROM tbl_listColumns WHERE lcUserID = 'GUEST'")) > 100);
        QVERIFY(s.session->translationRs.recordCount() > 100);
        QVERIFY(s.session->listColumnsRs.recordCount() > 10);
        QCOMPARE(bas_cvSQL::getFieldCaption(s.session->translationRs, QStringLiteral("computer"), QStringLiteral("compTag")).isEmpty(),
                 false);
        QCOMPARE(localValue(s, "CVlastLoginID").toString(), QStringLiteral("GUEST"));
        verifyNamesAsSpelled(*s.session);

        // A restart runs the whole start-up again, login included.
        s.loginWith(QStringLiteral("guest"), QString());
        try {
            s.session->restartStartUp();
        } catch (const ctl::ProgramEnded &) {
            QFAIL("the restart ended the program");
        }
        QCOMPARE(s.main.loads, 2);
        QCOMPARE(s.session->state.chk_firstLoad, QStringLiteral("False"));
        verifyNamesAsSpelled(*s.session);
    }

    void firstAdministrator_data() { testdb::addEngineRows(); }
    void firstAdministrator()
    {
        CV_START_UP(s);
        s.makeBackEnd(StartUp::BackEnd::Empty);
        s.backEnd(QStringLiteral("INSERT INTO tbl_user (userID, userFname) VALUES ('O''Neil', 'Contact')"));
        s.configure();
        s.ctx.messages.expect(MsgAnswer::Ok); // there are no administrators
        s.ctx.messages.expect(MsgAnswer::Ok); // the id is empty
        s.ctx.messages.expect(MsgAnswer::Ok); // the passwords differ
        s.ctx.modals.expect([](QDialog &d) {
            auto &login = static_cast<frm_login &>(d);
            [&] {
                QVERIFY(login.txt_password2->isVisibleTo(&login));
                QVERIFY(!login.chk_rememberPass->isVisibleTo(&login));
                verifyLoginShowsWhole(login);
            }();
            login.cmd_OK->click();
            login.txt_UserID->setText(QStringLiteral("o'neil"));
            login.txt_password->setText(QStringLiteral("Pass"));
            login.txt_password2->setText(QStringLiteral("other"));
            login.cmd_OK->click();
            login.txt_password2->setText(QStringLiteral("PASS"));
            login.cmd_OK->click();
            return d.result();
        });
        QVERIFY(!ended(s));
        const QStringList texts = s.ctx.messages.texts();
        QCOMPARE(texts.value(0), QStringLiteral("There are no administrators for this database.\n\nThe Corvane userID that "
                                                "you enter on the following screen will have full permissions to the database."));
        QCOMPARE(texts.value(1), QStringLiteral("User ID must be between 1 and 15 characters long"));
        QCOMPARE(texts.value(2), QStringLiteral("Passwords do not match"));
        s.ctx.messages.verifyAllUsed();
        // The contact became the administrator, with every right; no second row.
        db::Recordset user;
        CV_CHECK(user.open(QStringLiteral("SELECT * FROM tbl_user"), s.backEndConnection()));
        QCOMPARE(user.recordCount(), 1L);
        for (const char *right : {"userAdministrator", "userInventory", "userPurchaser", "userTech", "userActive"})
            QVERIFY2(user.value(QLatin1String(right)).toBool(), right);
        QVERIFY(bas_cvcrypt::passwordMatches(QStringLiteral("pass"), user.value(QStringLiteral("userPassword"))));
        QVERIFY(count(s.backEndConnection(), QStringLiteral("SELECT * FROM tbl_listColumns WHERE lcUserID = 'O''Neil'")) > 100);
        // This mode leaves the local row alone.
        QVERIFY(db::isNull(localValue(s, "CVlastLoginID")));
    }

    // A first administrator's password may hold any character of Windows-1252, "€"
    // included; one outside it is refused with the window still open, and nothing is
    // stored until a password that can be is typed.
    void firstAdministratorPasswordCharacters_data() { testdb::addEngineRows(); }
    void firstAdministratorPasswordCharacters()
    {
        CV_START_UP(s);
        s.makeBackEnd(StartUp::BackEnd::Empty);
        s.configure();
        s.ctx.messages.expect(MsgAnswer::Ok); // there are no administrators
        s.ctx.messages.expect(MsgAnswer::Ok); // the refused character
        bool openAfterRefusal = false;
        long usersAfterRefusal = -1;
        s.ctx.modals.expect([&](QDialog &d) {
            auto &login = static_cast<frm_login &>(d);
            login.txt_UserID->setText(QStringLiteral("boss"));
            login.txt_password->setText(QStringLiteral("pa\u0142s"));
            login.txt_password2->setText(QStringLiteral("pa\u0142s"));
            login.cmd_OK->click();
            openAfterRefusal = d.result() == 0 && login.isVisible();
            usersAfterRefusal = count(s.backEndConnection(), QStringLiteral("SELECT * FROM tbl_user"));
            login.txt_password->setText(QStringLiteral("\u20ac5 pa\u00df"));
            login.txt_password2->setText(QStringLiteral("\u20ac5 pa\u00df"));
            login.cmd_OK->click();
            return d.result();
        });
        QVERIFY(!ended(s));
        QVERIFY(openAfterRefusal);
        QCOMPARE(usersAfterRefusal, 0L);
        QCOMPARE(s.ctx.messages.texts().value(1),
                 QStringLiteral("The character \"\u0142\" cannot be used in a password. A password may hold the letters, "
                                "digits and signs of the Western European character set (Windows-1252)."));
        QCOMPARE(s.ctx.messages.prompts().value(1).icon, ctl::MsgIcon::Exclamation);
        QCOMPARE(s.main.loads, 1);
        db::Recordset user;
        CV_CHECK(user.open(QStringLiteral("SELECT userPassword FROM tbl_user WHERE userID = 'boss'"), s.backEndConnection()));
        QCOMPARE(bas_cvcrypt::unscramblePassword(user.value(QStringLiteral("userPassword"))),
                 std::optional<QString>(QStringLiteral("\u20ac5 pa\u00df")));

        // The next start logs in with it, remembering it on this workstation.
        s.session->unload();
        s.loginWith(QStringLiteral("boss"), QStringLiteral("\u20ac5 PA\u00df"), true);
        QVERIFY(!ended(s));
        QCOMPARE(s.main.loads, 2);
        QCOMPARE(bas_cvcrypt::unscramblePassword(localValue(s, "CVrememberPasswordTxt")),
                 std::optional<QString>(QStringLiteral("\u20ac5 PA\u00df")));
    }

    void refusedLogins_data() { testdb::addEngineRows(); }
    void refusedLogins()
    {
        CV_START_UP(s);
        s.makeBackEnd(StartUp::BackEnd::Empty);
        s.backEnd(QStringLiteral("INSERT INTO tbl_user (userID, userPassword, userAdministrator, userActive) VALUES ('boss', '%1', %2, %3)")
                      .arg(bas_cvcrypt::scramblePassword(QStringLiteral("Secret")).toString(),
                           s.backEndConnection().dialect().flagLiteral(true), s.backEndConnection().dialect().flagLiteral(false)));
        s.backEnd(QStringLiteral("INSERT INTO tbl_user (userID, userPassword) VALUES ('contact', '%1')")
                      .arg(bas_cvcrypt::scramblePassword(QStringLiteral("x")).toString()));
        s.configure();
        // Two refusals, then the right password with other letter case: accepted.
        for (int i = 0; i < 2; ++i)
            s.ctx.messages.expect(MsgAnswer::Ok);
        s.ctx.modals.expect([](QDialog &d) {
            auto &login = static_cast<frm_login &>(d);
            login.txt_UserID->setText(QStringLiteral("boss"));
            login.txt_password->setText(QStringLiteral("wrong"));
            login.cmd_OK->click();
            login.txt_UserID->setText(QStringLiteral("contact"));
            login.txt_password->setText(QStringLiteral("x"));
            login.cmd_OK->click();
            login.txt_UserID->setText(QStringLiteral("BOSS"));
            login.txt_password->setText(QStringLiteral("sECRET"));
            login.cmd_OK->click();
            return d.result();
        });
        QVERIFY(!ended(s));
        QCOMPARE(s.ctx.messages.texts(), (QStringList{QStringLiteral("Invalid User Name or Password"),
                                                      QStringLiteral("Invalid User Name or Password")}));
        QCOMPARE(s.main.loads, 1);
        QCOMPARE(s.session->state.chk_tech, QStringLiteral("False"));

        // The third refusal ends the program after its message.
        s.session->unload();
        for (int i = 0; i < 3; ++i)
            s.ctx.messages.expect(MsgAnswer::Ok);
        s.ctx.modals.expect([](QDialog &d) {
            auto &login = static_cast<frm_login &>(d);
            login.txt_password->setText(QStringLiteral("nope"));
            login.cmd_OK->click();
            login.cmd_OK->click();
            login.cmd_OK->click();
            return d.result();
        });
        QVERIFY(ended(s));
        QCOMPARE(s.main.loads, 1);
    }

    // The login window's load reports its errors in its own box; Yes goes on, in the
    // first-administrator mode since the test for an administrator failed.
    void loginLoadError_data() { addGoOnRows(); }
    void loginLoadError()
    {
        CV_START_UP(s);
        QFETCH(bool, goOn);
        s.makeBackEnd(StartUp::BackEnd::Sample);
        s.configure();
        s.backEnd(QStringLiteral("ALTER TABLE tbl_user RENAME TO tbl_user_gone"));
        s.ctx.messages.expect(goOn ? MsgAnswer::Yes : MsgAnswer::No);
        bool firstAdministratorMode = false;
        if (goOn) {
            // The test on the query that failed to open fails in turn, with its own box.
            s.ctx.messages.expect(MsgAnswer::Yes);
            s.ctx.messages.expect(MsgAnswer::Ok);
            s.ctx.modals.expect([&](QDialog &d) {
                auto &login = static_cast<frm_login &>(d);
                firstAdministratorMode = login.txt_password2->isVisibleTo(&login);
                login.cmd_cancel->click(); // leaving the login ends the program
                return d.result();
            });
        }
        QVERIFY(ended(s));
        const QStringList texts = s.ctx.messages.texts();
        QCOMPARE(texts.size(), goOn ? 3 : 1);
        QVERIFY2(texts[0].endsWith(QLatin1String("\n\n-2147217865(frm_login.load)\n\nDo you wish to continue?")),
                 qPrintable(texts[0]));
        QCOMPARE(s.ctx.messages.prompts().value(0).icon, ctl::MsgIcon::Critical);
        QCOMPARE(s.ctx.messages.prompts().value(0).buttons, ctl::MsgButtons::YesNo);
        if (goOn) {
            QVERIFY2(texts[1].endsWith(QLatin1String("(frm_login.load)\n\nDo you wish to continue?")), qPrintable(texts[1]));
            QVERIFY(texts[2].startsWith(QLatin1String("There are no administrators for this database.")));
            QVERIFY(firstAdministratorMode);
        }
        QCOMPARE(s.main.loads, 0);
    }

    void rememberedPassword_data() { testdb::addEngineRows(); }
    void rememberedPassword()
    {
        CV_START_UP(s);
        s.makeBackEnd(StartUp::BackEnd::Empty);
        s.backEnd(QStringLiteral("INSERT INTO tbl_user (userID, userPassword, userTech) VALUES ('tech', '%1', %2)")
                      .arg(bas_cvcrypt::scramblePassword(QStringLiteral(" blank ")).toString(),
                           s.backEndConnection().dialect().flagLiteral(true)));
        s.backEnd(QStringLiteral("INSERT INTO tbl_user (userID, userAdministrator) VALUES ('admin', %1)")
                      .arg(s.backEndConnection().dialect().flagLiteral(true)));
        s.configure();
        s.setLocal(QStringLiteral("CVlastLoginID = 'tech'"));
        // Not remembered: no password kept.
        s.loginWith(QStringLiteral("tech"), QStringLiteral(" blank "), false);
        QVERIFY(!ended(s));
        QVERIFY(db::isNull(localValue(s, "CVrememberPasswordTxt")));
        QCOMPARE(localValue(s, "CVrememberPassword").toBool(), false);
        // Remembered: the next start fills both boxes.
        s.session->unload();
        s.loginWith(QStringLiteral("tech"), QStringLiteral(" blank "), true);
        QVERIFY(!ended(s));
        QVERIFY(!db::isNull(localValue(s, "CVrememberPasswordTxt")));
        s.session->unload();
        s.ctx.modals.expect([](QDialog &d) {
            auto &login = static_cast<frm_login &>(d);
            [&] {
                QCOMPARE(login.txt_UserID->text(), QStringLiteral("tech"));
                QCOMPARE(login.txt_password->text(), QStringLiteral(" blank "));
                QVERIFY(login.chk_rememberPass->isChecked());
            }();
            login.cmd_OK->click();
            return d.result();
        });
        QVERIFY(!ended(s));
        QCOMPARE(s.main.loads, 3);
    }

    void versionGate_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("outcome"); // "login", "no", "yes", "connected", "refuse" (No to a step) or "end"
        QTest::addColumn<QString>("message");
        for (const QString &engine : testdb::engines()) {
            auto row = [&](const char *name, const char *version, const char *outcome, const char *message) {
                QTest::newRow(qPrintable(engine + QLatin1String(": ") + QLatin1String(name)))
                    << engine << QString::fromLatin1(version) << QString::fromLatin1(outcome) << QString::fromLatin1(message);
            };
            row("current", "5.02", "login", "");
            row("5.1", "5.1", "login", "");
            row("newer, no", "5.11", "no", "The Corvane database file (CorvanBE.mdb) does not support the client version which you are running.\n\nWould you like to check for updates now?");
            row("newer, not connected", "5.11", "yes", "You must be connected to the internet to check for updates.");
            row("newer, connected", "5.11", "connected", "");
            // A client that fails is reported and counts as no connection.
            row("newer, update client fails", "5.11", "fails", "You must be connected to the internet to check for updates.");
            row("below 1", "0.9", "end", "Corvane could not read the CVdbVersion field in the CVINIT table.");
            row("not a number", "", "end", "Corvane could not read the CVdbVersion field in the CVINIT table.");
            // The file steps: No to a step's question, and on the server the message that
            // the file must be upgraded before it is moved there.
            const bool server = engine == QLatin1String("postgres");
            const char *upsized = "You upsized your database to SQL Server before Corvane could convert your database to Corvane 2002 format.";
            if (server) {
                row("1.x", "no MediaType", "end", upsized);
                row("2.02", "2.02", "end", upsized);
                row("3.00", "3.00", "end", upsized);
            } else {
                row("1.x, refused", "no MediaType", "refuse", "Error upgrading database to version 2.0.  Contact Corvane Support if this error persists");
                row("2.02, refused", "2.02", "refuse", "Error upgrading database to version 3.0.  Contact Corvane Support if this error persists");
                row("3.00, refused", "3.00", "refuse", "CorvanBE.mdb was not upgraded.\n\nTo try another connection, hold down the 'shift' key while starting Corvane.");
            }
            row("4.00, refused", "4.00", "refuse", "Database was not upgraded.");
            row("5.00, refused", "5.00", "refuse", "Database was not upgraded.");
        }
    }
    void versionGate()
    {
        CV_START_UP(s);
        QFETCH(QString, version);
        QFETCH(QString, outcome);
        QFETCH(QString, message);
        s.makeBackEnd(StartUp::BackEnd::Sample);
        s.configure();
        if (version == QLatin1String("no MediaType"))
            s.backEnd(QStringLiteral("DROP TABLE MediaType"));
        else
            s.backEnd(QStringLiteral("UPDATE CVInit SET CVdbVersion = '%1'").arg(version));
        if (outcome == QLatin1String("login")) {
            s.loginWith(QStringLiteral("guest"), QString());
            QVERIFY(!ended(s));
            QCOMPARE(s.main.loads, 1);
            QVERIFY(s.ctx.messages.texts().isEmpty());
            return;
        }
        if (outcome == QLatin1String("no")) {
            s.ctx.messages.expect(MsgAnswer::No);
        } else if (outcome == QLatin1String("refuse")) {
            s.ctx.messages.expect(MsgAnswer::No);
            s.ctx.messages.expect(MsgAnswer::Ok);
        } else if (outcome == QLatin1String("yes")) {
            s.ctx.messages.expect(MsgAnswer::Yes);
            s.ctx.messages.expect(MsgAnswer::Ok);
        } else if (outcome == QLatin1String("fails")) {
            s.ctx.updates.fails = true;
            s.ctx.messages.expect(MsgAnswer::Yes);
            s.ctx.messages.expect(MsgAnswer::Ok);
            s.ctx.messages.expect(MsgAnswer::Ok);
        } else if (outcome == QLatin1String("connected")) {
            s.ctx.updates.connected = true;
            s.ctx.messages.expect(MsgAnswer::Yes);
            s.loginWith(QStringLiteral("guest"), QString());
            QVERIFY(!ended(s));
            QCOMPARE(s.ctx.updates.shownFor.size(), 1);
            QCOMPARE(s.main.loads, 1);
            return;
        } else {
            s.ctx.messages.expect(MsgAnswer::Ok);
        }
        QVERIFY(ended(s));
        QVERIFY2(s.ctx.messages.texts().last().startsWith(message), qPrintable(s.ctx.messages.texts().last()));
        if (outcome == QLatin1String("fails")) {
            QCOMPARE(s.ctx.messages.texts().value(1), QStringLiteral("The update service could not be reached."));
            QVERIFY(s.ctx.updates.shownFor.isEmpty());
        }
        // On the server the could-not-read message also says how tables reach it.
        if (message.startsWith(QLatin1String("Corvane could not read")))
            QCOMPARE(s.ctx.messages.texts().last().contains(QLatin1String("upsized to SQL Server")), s.isPostgres());
        QCOMPARE(s.main.loads, 0);
    }

    void unreachableBackEndOpensWizard_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("local");
        QTest::newRow("missing file") << "sqlite" << "CVdataPath = '@/missing/CorvanBE.mdb'";
        QTest::newRow("missing local settings file") << "sqlite" << "";
        QTest::newRow("unreachable server") << "sqlite"
                                            << "cvSQL = -1, cvUseSQLDefault = -1, CVsqlDriver = '{PostgreSQL}', "
                                               "CVsqlServer = '127.0.0.1:1', CVsqlUID = 'x', CVsqlDatabase = 'corvane'";
    }
    void unreachableBackEndOpensWizard()
    {
        CV_START_UP(s);
        QFETCH(QString, local);
        s.makeBackEnd(StartUp::BackEnd::Sample);
        s.configure();
        const QString localFile = QDir(s.folder()).filePath(QStringLiteral("cv_ini.mdb"));
        if (local.isEmpty())
            QVERIFY(QFile::remove(localFile));
        else
            s.setLocal(QString(local).replace(QLatin1Char('@'), s.folder()));
        s.ctx.messages.expect(MsgAnswer::Ok);
        QVERIFY(!ended(s));
        QCOMPARE(s.wizard.shownModal, 1);
        QCOMPARE(s.ctx.messages.prompts().value(0).icon, ctl::MsgIcon::Exclamation);
        QVERIFY(s.ctx.messages.texts().value(0).endsWith(QLatin1String("\n\n-2147467259")));
        QVERIFY(!QFile::exists(s.folder() + QStringLiteral("/missing/CorvanBE.mdb")));
        QVERIFY(!s.session->dbConn.isOpen());
        // Neither file is made empty in place of the missing one.
        QCOMPARE(QFile::exists(localFile), !local.isEmpty());
        QVERIFY(!ctl::findForm(QStringLiteral("frm_Splash")));
    }

    // Another program's SQLite database under the back-end's name (a link to it put
    // in the back-end's folder, as another account of the folder's group may put one
    // while the program is started): the start-up refuses it as no Corvane database
    // on its way to the wizard, before it writes anything to it or makes anything
    // beside it or beside the link.
    void anotherProgramsDatabaseIsLeftAsItIs()
    {
        StartUp s(QStringLiteral("sqlite"));
        QVERIFY2(s.ready(), qPrintable(s.failReason()));
        s.makeBackEnd(StartUp::BackEnd::Sample);
        s.configure();
        const QString backEnd = s.backEndConnection().connectionString().section(QStringLiteral("Data Source="), 1);
        QTemporaryDir elsewhere;
        const QString other = elsewhere.filePath(QStringLiteral("inventory.db"));
        QVERIFY(foreign::makeDatabase(other));
        QVERIFY(QFile::rename(backEnd, backEnd + QStringLiteral(".aside")));
        QVERIFY(QFile::link(other, backEnd));
        const QByteArray bytes = foreign::bytesOf(other);
        const QStringList names = foreign::namesIn(elsewhere.path());
        const QStringList backEndNames = foreign::namesIn(QFileInfo(backEnd).absolutePath());

        s.ctx.messages.expect(MsgAnswer::Ok);
        QVERIFY(!ended(s));
        QCOMPARE(s.wizard.shownModal, 1);
        const QString text = s.ctx.messages.texts().value(0);
        QVERIFY2(text.startsWith(QLatin1Char('\'') + backEnd + QStringLiteral("' is not a Corvane database")), qPrintable(text));
        QVERIFY(text.endsWith(QLatin1String("\n\n-2147467259")));
        QVERIFY(!s.session->dbConn.isOpen());
        QVERIFY(foreign::bytesOf(other) == bytes);
        QCOMPARE(foreign::namesIn(elsewhere.path()), names);
        QCOMPARE(foreign::namesIn(QFileInfo(backEnd).absolutePath()), backEndNames);
    }

    // A restore killed in the moment the back-end's name named nothing left the
    // back-end aside ("<name>.replaced-…"; a second one an earlier run). The start-up
    // shows what the refusal says to do, without a number, and ends there: the
    // wizard, which would point the workstation at another back-end, is not offered.
    void aBackEndLeftAsideIsToldWithoutTheWizard_data()
    {
        QTest::addColumn<int>("files");
        QTest::newRow("one file aside") << 1;
        QTest::newRow("two files aside") << 2;
    }
    void aBackEndLeftAsideIsToldWithoutTheWizard()
    {
        QFETCH(int, files);
        StartUp s(QStringLiteral("sqlite"));
        QVERIFY2(s.ready(), qPrintable(s.failReason()));
        s.makeBackEnd(StartUp::BackEnd::Sample);
        s.configure();
        const QString backEnd = s.backEndConnection().connectionString().section(QStringLiteral("Data Source="), 1);
        s.backEndConnection().close();
        if (files > 1)
            QVERIFY(QFile::copy(backEnd, backEnd + QStringLiteral(".replaced-5a17")));
        QVERIFY(QFile::rename(backEnd, backEnd + QStringLiteral(".replaced-9e2c")));

        s.ctx.messages.expect(MsgAnswer::Ok);
        QVERIFY2(ended(s), qPrintable(s.ctx.messages.texts().join(QLatin1Char('|'))));
        QCOMPARE(s.wizard.shownModal + s.wizard.shownModeless, 0);
        QCOMPARE(s.ctx.messages.texts().size(), 1);
        const QString text = s.ctx.messages.texts().value(0);
        QVERIFY2(text.startsWith(QStringLiteral("Could not find file '%1'.").arg(backEnd)), qPrintable(text));
        QVERIFY2(text.endsWith(QLatin1String(" and start again.")), qPrintable(text));
        QCOMPARE(s.ctx.messages.prompts().value(0).buttons, ctl::MsgButtons::OkOnly);
        QCOMPARE(s.ctx.messages.prompts().value(0).icon, ctl::MsgIcon::Exclamation);
        QVERIFY(!s.session->dbConn.isOpen());
        QVERIFY(!QFile::exists(backEnd));
        QCOMPARE(s.main.loads, 0);
        QVERIFY(!ctl::findForm(QStringLiteral("frm_Splash")));
    }

    // A file under the back-end's journal name that is no journal (another back-end
    // kept under that name, a text file): the start-up refuses the back-end with the
    // file's name on its way to the wizard, and the back-end, the file and the names in
    // its folder stay as they were.
    void aFileUnderTheJournalsNameThatIsNoJournalIsLeft_data()
    {
        QTest::addColumn<bool>("backEnd");
        QTest::newRow("another back-end") << true;
        QTest::newRow("a text file") << false;
    }
    void aFileUnderTheJournalsNameThatIsNoJournalIsLeft()
    {
        QFETCH(bool, backEnd);
        StartUp s(QStringLiteral("sqlite"));
        QVERIFY2(s.ready(), qPrintable(s.failReason()));
        s.makeBackEnd(StartUp::BackEnd::Sample);
        s.configure();
        const QString path = s.backEndConnection().connectionString().section(QStringLiteral("Data Source="), 1);
        const QString journal = QFileInfo(path).canonicalFilePath() + QStringLiteral("-journal");
        if (backEnd) {
            QVERIFY(QFile::copy(path, journal));
        } else {
            QFile text(journal);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write(QByteArray("Inventory notes\n").repeated(100));
        }
        const QByteArray bytes = foreign::bytesOf(path);
        const QByteArray journalBytes = foreign::bytesOf(journal);
        const QStringList names = foreign::namesIn(QFileInfo(path).absolutePath());

        s.ctx.messages.expect(MsgAnswer::Ok);
        QVERIFY(!ended(s));
        QCOMPARE(s.wizard.shownModal, 1);
        const QString text = s.ctx.messages.texts().value(0);
        QVERIFY2(text.startsWith(QLatin1Char('\'') + journal + QLatin1Char('\'')) && text.contains(QLatin1String("Move it away")),
                 qPrintable(text));
        QVERIFY(!s.session->dbConn.isOpen());
        QVERIFY(foreign::bytesOf(path) == bytes);
        QVERIFY(foreign::bytesOf(journal) == journalBytes);
        QCOMPARE(foreign::namesIn(QFileInfo(path).absolutePath()), names);
    }

    // A connection string that cannot be used is shown without its password, on the
    // way to the wizard; what else the refusal names, such as the server, stays.
    void failedConnectionHidesThePassword_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("shown");
        QTest::newRow("custom string, unknown driver")
            << "sqlite" << "cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = 'driver={Oracle};server=h;uid=u;pwd=Pa55word;database=d'"
            << "server=h;uid=u;";
        QTest::newRow("custom string, bare ; in the password")
            << "sqlite" << "cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = 'driver={PostgreSQL};server=h;uid=u;pwd=Pa55;word'"
            << "server=h;uid=u;";
        QTest::newRow("default string, unreachable server")
            << "sqlite" << "cvSQL = -1, cvUseSQLDefault = -1, CVsqlDriver = '{PostgreSQL}', CVsqlServer = '127.0.0.1:1', "
                           "CVsqlUID = 'x', CVsqlPWD = 'Pa55;word}', CVsqlDatabase = 'corvane'"
            << "\"127.0.0.1\"";
        QTest::newRow("custom URL, [ not closed")
            << "sqlite" << "cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = 'postgresql://corvane:Pa55word@[127.0.0.1:1/corvane'"
            << "@[127.0.0.1:1/corvane";
        QTest::newRow("custom parameters, the password first")
            << "sqlite" << "cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = 'password=Pa55word host=[::1'"
            << "\"[::1\"";
        // Parameter texts beginning with any parameter or naming them in capitals, and
        // a URI naming the password with an encoded key; the host shares letters with
        // the password.
        QTest::newRow("custom parameters, sslmode first")
            << "sqlite" << "cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = 'sslmode=require host=word user=u password=Pa55word'"
            << "\"word\"";
        QTest::newRow("custom parameters, connect_timeout first")
            << "sqlite" << "cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = 'connect_timeout=3 host=word password=Pa55word'"
            << "\"word\"";
        QTest::newRow("custom parameters in capitals")
            << "sqlite" << "cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = 'HOST=word PASSWORD=Pa55word'"
            << "\"word PASSWORD=****\"";
        QTest::newRow("custom parameters, host named in the password")
            << "sqlite" << "cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = 'password=Pa55word host=word connect_timeout=3'"
            << "\"word\"";
        QTest::newRow("custom URL, encoded key")
            << "sqlite" << "cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = 'postgresql://word@[::1/d?pass%77ord=Pa55word'"
            << "postgresql://word@[::1/d?pass%77ord=****";
    }
    void failedConnectionHidesThePassword()
    {
        CV_START_UP(s);
        QFETCH(QString, local);
        QFETCH(QString, shown);
        s.makeBackEnd(StartUp::BackEnd::Sample);
        s.configure();
        s.setLocal(local);
        s.ctx.messages.expect(MsgAnswer::Ok);
        QVERIFY(!ended(s));
        QCOMPARE(s.wizard.shownModal, 1);
        const QString box = s.ctx.messages.texts().value(0);
        QVERIFY(box.endsWith(QLatin1String("\n\n-2147467259")));
        // Printed only once it is known to hold no part of the password, apart from
        // what it shows of the host, which may share letters with it.
        const QString rest = QString(box).remove(shown);
        QVERIFY2(!rest.contains(QLatin1String("Pa55")) && !rest.contains(QLatin1String("word")), "the box shows the password");
        QVERIFY2(box.contains(shown), qPrintable(box));
    }

    // A password inside another value, in each shape the client library cuts, quotes or
    // names on in its messages, given by the local settings file (a custom string, or
    // the default string's server): the message on the way to the wizard holds no word
    // of it, and shows the value before it.
    void failedConnectionHidesAPasswordInsideAValue_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<QString>("shown");
        for (const testsecrets::SecretCase &c : testsecrets::secretCases())
            QTest::newRow(qPrintable(c.name)) << "sqlite" << c.text << c.server << c.variable << c.secrets << c.shown;
    }
    void failedConnectionHidesAPasswordInsideAValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, server);
        QFETCH(QString, variable);
        QFETCH(QStringList, secrets);
        QFETCH(QString, shown);
        if (text.contains(QLatin1String("@server"))) {
            if (testdb::serverParameters().isEmpty()) {
                if (testdb::serverRequired())
                    QFAIL("the test run started PostgreSQL but gave no address");
                QSKIP("no PostgreSQL server was started for this run");
            }
            text = testsecrets::withServer(text, testdb::serverParameters());
        }
        CV_START_UP(s);
        s.makeBackEnd(StartUp::BackEnd::Sample);
        s.configure();
        auto literal = [](QString value) { return QLatin1Char('\'') + value.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); };
        if (server.isEmpty())
            s.setLocal(QStringLiteral("cvSQL = -1, cvUseSQLDefault = 0, CVsqlCustomStr = ") + literal(text));
        else
            s.setLocal(QStringLiteral("cvSQL = -1, cvUseSQLDefault = -1, CVsqlDriver = '{PostgreSQL}', CVsqlServer = %1, "
                                      "CVsqlUID = 'u', CVsqlDatabase = 'd'")
                           .arg(literal(server)));
        const testsecrets::VariableScope scope(variable);
        s.ctx.messages.expect(MsgAnswer::Ok);
        QVERIFY(!ended(s));
        QCOMPARE(s.wizard.shownModal, 1);
        const QString box = s.ctx.messages.texts().value(0);
        // Printed only once it is known to hold no word of the password.
        for (const QString &secret : std::as_const(secrets))
            QVERIFY2(!box.contains(secret), qPrintable(QStringLiteral("the box shows %1").arg(secret)));
        QVERIFY2(box.contains(shown), qPrintable(box));
    }

    // A login that is a superuser of the server is warned of, once in a start-up; a
    // back-end made before a report's SQL ran under a role of its own gets that role,
    // once the administrator has made it for the login; a back-end whose locks a
    // report's SQL may still take says what to run.
    void serverLoginChecked_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("superuser");
        QTest::addColumn<bool>("locksReserved");
        QTest::newRow("login") << QStringLiteral("postgres") << false << true;
        QTest::newRow("superuser") << QStringLiteral("postgres") << true << true;
        QTest::newRow("locks not reserved") << QStringLiteral("postgres") << false << false;
    }
    void serverLoginChecked()
    {
        QFETCH(bool, superuser);
        QFETCH(bool, locksReserved);
        // Dropped after the back-end, which holds the role's function.
        struct DroppedRole {
            QString name;
            ~DroppedRole()
            {
                if (name.isEmpty())
                    return;
                db::Connection admin;
                admin.open(testdb::serverParameters());
                admin.execute(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(name));
            }
        } role;
        CV_START_UP(s);
        const QString superuserParameters = qEnvironmentVariable("CORVANE_TEST_PG_SUPERUSER");
        if ((superuser || !locksReserved) && superuserParameters.isEmpty())
            QSKIP("no superuser login was named for this run (CORVANE_TEST_PG_SUPERUSER)");
        s.makeBackEnd(StartUp::BackEnd::Sample);
        s.configure();
        const QString database = s.backEndConnection().defaultDatabase();
        if (!locksReserved) {
            db::Connection admin;
            CV_CHECK(admin.open(superuserParameters + QStringLiteral(" dbname=") + database));
            CV_CHECK(admin.execute(QStringLiteral("GRANT EXECUTE ON FUNCTION pg_advisory_lock(bigint) TO PUBLIC")));
            s.ctx.messages.expect(MsgAnswer::Ok);
        }
        if (superuser) {
            s.setLocal(QStringLiteral("CVsqlCustomStr = %1")
                           .arg(db::Dialect::textLiteral(superuserParameters + QStringLiteral(" dbname=") + database)));
            s.ctx.messages.expect(MsgAnswer::Ok);
        } else if (locksReserved) {
            CV_CHECK(s.backEnd(QStringLiteral("DROP FUNCTION cv_userquery(text)")));
            db::Connection admin;
            CV_CHECK(admin.open(testdb::serverParameters()));
            const QString login = db::textRows(s.backEndConnection(), QStringLiteral("SELECT session_user")).front().front();
            role.name = db::reportRoleName(s.backEndConnection());
            CV_CHECK(admin.execute(QStringLiteral("CREATE ROLE \"%1\" NOLOGIN").arg(role.name)));
            CV_CHECK(admin.execute(QStringLiteral("GRANT \"%1\" TO %2").arg(role.name, login)));
        }
        s.loginWith(QStringLiteral("guest"), QString());
        QVERIFY(!ended(s));
        QCOMPARE(s.main.loads, 1);
        const QStringList texts = s.ctx.messages.texts();
        QCOMPARE(texts.size(), superuser || !locksReserved ? 1 : 0);
        if (superuser) {
            QVERIFY2(texts[0].startsWith(QLatin1String("Corvane is logged on to the database server as a superuser.")),
                     qPrintable(texts[0]));
            QCOMPARE(s.ctx.messages.prompts().value(0).icon, ctl::MsgIcon::Exclamation);
        }
        if (!locksReserved) {
            QVERIFY2(texts[0].startsWith(QLatin1String("A report's own SQL may still take the locks")), qPrintable(texts[0]));
            QVERIFY2(texts[0].contains(QStringLiteral("corvane-dbtool reserve-locks \"driver={PostgreSQL};server=")),
                     qPrintable(texts[0]));
            QCOMPARE(s.ctx.messages.prompts().value(0).icon, ctl::MsgIcon::Exclamation);
        }
        QCOMPARE(s.session->dbConn.userQueryProblem(), QString());
        // The test's login may not end a superuser's session, which would keep the
        // test database from being dropped.
        CV_CHECK(s.session->dbConn.close());
    }

    // A back-end that another workstation holds is said to be busy and offers Retry; it
    // is no wrong connection, so the wizard is not offered.
    void busyBackEndOffersRetry_data() { addGoOnRows(); }
    void busyBackEndOffersRetry()
    {
        CV_START_UP(s);
        QFETCH(bool, goOn);
        s.makeBackEnd(StartUp::BackEnd::Sample);
        s.configure();
        // Another workstation's backup or compaction holds the database exclusively.
        const QString backEnd = s.backEndConnection().connectionString();
        s.backEndConnection().close();
        auto holder = std::make_unique<db::Connection>();
        holder->setMode(db::adModeShareExclusive);
        CV_CHECK(holder->open(backEnd));
        if (goOn) {
            // The first retry finds it still held; the other workstation then lets go.
            s.ctx.messages.expect(MsgAnswer::Retry);
            s.ctx.messages.expect(MsgAnswer::Retry, [&] { holder.reset(); });
            s.loginWith(QStringLiteral("guest"), QString());
        } else {
            s.ctx.messages.expect(MsgAnswer::Cancel);
        }
        QCOMPARE(ended(s), !goOn);
        QCOMPARE(s.wizard.shownModal + s.wizard.shownModeless, 0);
        const QStringList texts = s.ctx.messages.texts();
        QCOMPARE(texts.size(), goOn ? 2 : 1);
        QVERIFY2(texts[0].startsWith(QLatin1String("The database is busy: another workstation holds it")), qPrintable(texts[0]));
        QVERIFY(texts[0].endsWith(QLatin1String("Retry when the other workstation is done, or Cancel to end Corvane.")));
        QCOMPARE(s.ctx.messages.prompts().value(0).buttons, ctl::MsgButtons::RetryCancel);
        QCOMPARE(s.ctx.messages.prompts().value(0).icon, ctl::MsgIcon::Exclamation);
        QCOMPARE(s.main.loads, goOn ? 1 : 0);
        QCOMPARE(s.session->dbConn.isOpen(), goOn);
    }

    // A back-end without its settings table: the start-up asks whether to go on; No
    // ends the program, Yes goes on into the version gate, which cannot read the
    // version either and ends it with its own message.
    void missingSettingsTableAsksToGoOn_data() { addGoOnRows(); }
    void missingSettingsTableAsksToGoOn()
    {
        CV_START_UP(s);
        QFETCH(bool, goOn);
        s.makeBackEnd(StartUp::BackEnd::Sample);
        s.backEnd(QStringLiteral("DROP TABLE CVInit"));
        s.configure();
        s.ctx.messages.expect(goOn ? MsgAnswer::Yes : MsgAnswer::No);
        if (goOn) {
            s.ctx.messages.expect(MsgAnswer::Ok);
            s.ctx.messages.expect(MsgAnswer::Ok);
        }
        QVERIFY(ended(s));
        const QStringList texts = s.ctx.messages.texts();
        QCOMPARE(texts.size(), goOn ? 3 : 1);
        QVERIFY2(texts[0].endsWith(QLatin1String("-2147217865(frm_control.load)\n\nDo you wish to continue to load Corvane?")),
                 qPrintable(texts[0]));
        QCOMPARE(s.ctx.messages.prompts().value(0).icon, ctl::MsgIcon::Critical);
        QCOMPARE(s.ctx.messages.prompts().value(0).buttons, ctl::MsgButtons::YesNo);
        if (goOn) {
            // The gate's own box: the number, ":" and the description.
            QVERIFY2(texts[1].startsWith(QLatin1String("-2147217865:")), qPrintable(texts[1]));
            QVERIFY(texts[2].startsWith(QLatin1String("Corvane could not read the CVdbVersion field in the CVINIT table.")));
        }
        QCOMPARE(s.main.loads, 0);
    }

    void companyLogo_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("planted");
        for (const QString &engine : testdb::engines())
            for (const char *planted : {"nothing", "folder", "picture", "link"})
                QTest::addRow("%s/%s", qPrintable(engine), planted) << engine << planted;
    }
    // The session shows the back-end's logo from its stored bytes. What another
    // account left where the temporary folder's logo file used to be (a folder, its own
    // picture, a link to one of its files) is neither an error nor shown, and stays
    // as it was.
    void companyLogo()
    {
        QFETCH(QString, planted);
        CV_START_UP(s);
        s.makeBackEnd(StartUp::BackEnd::Sample);
        s.configure();
        auto bitmapBytes = [](int width, int height) {
            QImage image(width, height, QImage::Format_RGB32);
            image.fill(QColor(10, 120, 200));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "BMP");
            return bytes;
        };
        auto storeLogo = [&](int width, int height) {
            db::Recordset settings;
            settings.open(QStringLiteral("SELECT * FROM CVInit"), s.backEndConnection(), db::adOpenKeyset, db::adLockOptimistic);
            settings[QStringLiteral("CVcompanyLogo")].setValue(bitmapBytes(width, height));
            settings.update();
        };
        QTemporaryDir elsewhere;
        const QString theirs = elsewhere.filePath(QStringLiteral("theirs.bmp"));
        const QByteArray theirBytes = bitmapBytes(7, 7);
        {
            QFile file(theirs);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(theirBytes);
        }
        const QString shared = QDir(qEnvironmentVariable("TEMP")).filePath(QStringLiteral("cvlogo.bmp"));
        if (planted == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(shared));
        else if (planted == QLatin1String("picture"))
            QVERIFY(QFile::copy(theirs, shared));
        else if (planted == QLatin1String("link"))
            QVERIFY(QFile::link(theirs, shared));

        storeLogo(116, 116);
        s.loginWith(QStringLiteral("guest"), QString());
        QVERIFY(!ended(s));
        QCOMPARE(s.ctx.messages.texts(), QStringList());
        QCOMPARE(s.session->state.pic_companyLogo.size(), QSize(116, 116));

        // Another logo stored since is the one the next start-up shows.
        storeLogo(20, 10);
        s.session->unload();
        s.loginWith(QStringLiteral("guest"), QString());
        QVERIFY(!ended(s));
        QCOMPARE(s.ctx.messages.texts(), QStringList());
        QCOMPARE(s.session->state.pic_companyLogo.size(), QSize(20, 10));

        const auto bytesOf = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QCOMPARE(bytesOf(theirs), theirBytes);
        if (planted == QLatin1String("nothing"))
            QVERIFY(!QFileInfo::exists(shared));
        else if (planted == QLatin1String("folder"))
            QVERIFY(QFileInfo(shared).isDir());
        else
            QCOMPARE(bytesOf(shared), theirBytes);
    }

    void nullSettingsTakeDefaults()
    {
        StartUp s(QStringLiteral("sqlite"));
        QVERIFY(s.ready());
        s.makeBackEnd(StartUp::BackEnd::Sample);
        s.configure();
        s.backEnd(QStringLiteral("UPDATE CVInit SET CVeventWarnColor = NULL, POTaxExemptNo = NULL, CVEventLateDays = NULL, "
                                 "CVAllowDataSheet = NULL, CVpoXMLFile = NULL"));
        s.loginWith(QStringLiteral("guest"), QString());
        QVERIFY(!ended(s));
        const SessionState &st = s.session->state;
        QCOMPARE(st.txt_warn, QStringLiteral("8454143"));
        QCOMPARE(st.txt_POTaxExemptNo, QString());
        QVERIFY(!st.txt_POTaxExemptNo.isNull());
        QCOMPARE(st.txt_eventLateDays, QStringLiteral("1"));
        QCOMPARE(st.chk_CVAllowDataSheet, QStringLiteral("True"));
        QCOMPARE(st.txt_poXMLFile, QStringLiteral("Portrait"));
    }

    // A window closed minimized or maximized keeps the size and place of its last
    // normal close, and reopens in that state.
    void windowLayoutStates_data()
    {
        QTest::addColumn<bool>("closedNormalBefore");
        QTest::addColumn<int>("state");
        QTest::newRow("maximized after a normal close") << true << int(Qt::WindowMaximized);
        QTest::newRow("minimized after a normal close") << true << int(Qt::WindowMinimized);
        QTest::newRow("maximized, never closed normal") << false << int(Qt::WindowMaximized);
    }
    void windowLayoutStates()
    {
        QFETCH(bool, closedNormalBefore);
        QFETCH(int, state);
        StartUp s(QStringLiteral("sqlite"));
        QVERIFY(s.ready());
        s.makeBackEnd(StartUp::BackEnd::Sample);
        s.configure();
        s.loginWith(QStringLiteral("guest"), QString());
        QVERIFY(!ended(s));
        QWidget window;
        window.setObjectName(QStringLiteral("frm_poList"));
        window.setGeometry(40, 50, 300, 200);
        if (closedNormalBefore)
            bas_cvSQL::saveFormLayout(*s.session, window);
        window.setWindowState(Qt::WindowStates(state));
        bas_cvSQL::saveFormLayout(*s.session, window);

        db::Recordset row;
        CV_CHECK(row.open(QStringLiteral("SELECT * FROM tbl_formLayout WHERE formName = 'frm_poList'"), s.session->localConn));
        QCOMPARE(row.recordCount(), 1L);
        QCOMPARE(row.value(QStringLiteral("formState")).toInt(), state == Qt::WindowMaximized ? 2 : 1);
        QCOMPARE(db::isNull(row.value(QStringLiteral("formWidth"))), !closedNormalBefore);
        row.close();

        QWidget again;
        again.setObjectName(QStringLiteral("frm_poList"));
        again.setGeometry(5, 6, 70, 80);
        bas_cvSQL::loadFormLayout(*s.session, again);
        QVERIFY(again.windowState() & Qt::WindowStates(state));
        QCOMPARE(again.geometry(), closedNormalBefore ? QRect(40, 50, 300, 200) : QRect(5, 6, 70, 80));
        QVERIFY(s.ctx.messages.prompts().isEmpty());
    }

    // Without tt.txt a user without columns cannot be set up: the file error, then
    // the login's own message, and the program ends; the new administrator stays.
    void missingDefaultColumnsEndTheLogin_data() { testdb::addEngineRows(); }
    void missingDefaultColumnsEndTheLogin()
    {
        CV_START_UP(s);
        s.makeBackEnd(StartUp::BackEnd::Empty);
        s.configure();
        QVERIFY(QFile::remove(QDir(s.folder()).filePath(QStringLiteral("tt.txt"))));
        for (int i = 0; i < 3; ++i)
            s.ctx.messages.expect(MsgAnswer::Ok);
        s.loginWith(QStringLiteral("first"), QStringLiteral("pw"));
        QVERIFY(ended(s));
        const QStringList texts = s.ctx.messages.texts();
        QCOMPARE(texts.size(), 3);
        QVERIFY2(texts[1].startsWith(QLatin1String("53: ")), qPrintable(texts[1]));
        QCOMPARE(texts[2], QStringLiteral("Unexpected Error logging into Corvane (error adding user settings)"));
        QCOMPARE(s.ctx.messages.prompts().value(2).icon, ctl::MsgIcon::Critical);
        QCOMPARE(s.main.loads, 0);
        QCOMPARE(count(s.backEndConnection(), QStringLiteral("SELECT * FROM tbl_user WHERE userID = 'first'")), 1L);
        QCOMPARE(count(s.backEndConnection(), QStringLiteral("SELECT * FROM tbl_listColumns")), 0L);
    }

    void windowLayoutsPerUser()
    {
        StartUp s(QStringLiteral("sqlite"));
        QVERIFY(s.ready());
        s.makeBackEnd(StartUp::BackEnd::Sample);
        s.configure();
        s.loginWith(QStringLiteral("guest"), QString());
        QVERIFY(!ended(s));
        QWidget window;
        window.setObjectName(QStringLiteral("frm_compList"));
        window.setGeometry(40, 50, 300, 200);
        s.session->state.txt_userID = QStringLiteral("O'Brien");
        bas_cvSQL::saveFormLayout(*s.session, window);
        window.setGeometry(10, 10, 500, 400);
        s.session->state.txt_userID = QStringLiteral("guest");
        bas_cvSQL::saveFormLayout(*s.session, window);

        QWidget again;
        again.setObjectName(QStringLiteral("frm_compList"));
        s.session->state.txt_userID = QStringLiteral("O'Brien");
        bas_cvSQL::loadFormLayout(*s.session, again);
        QCOMPARE(again.geometry(), QRect(40, 50, 300, 200));
        // A fixed-size window gets its place back but keeps its size.
        QWidget fixed;
        fixed.setObjectName(QStringLiteral("frm_compList"));
        fixed.setFixedSize(120, 80);
        bas_cvSQL::loadFormLayout(*s.session, fixed);
        QCOMPARE(fixed.geometry(), QRect(40, 50, 120, 80));
        // Another user, or no row at all, keeps the design layout.
        s.session->state.txt_userID = QStringLiteral("nobody");
        QWidget fresh;
        fresh.setObjectName(QStringLiteral("frm_compList"));
        fresh.setGeometry(1, 2, 30, 40);
        bas_cvSQL::loadFormLayout(*s.session, fresh);
        QCOMPARE(fresh.geometry(), QRect(1, 2, 30, 40));
        QVERIFY(s.ctx.messages.prompts().isEmpty());
    }
};

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
