#include "frm_control.h"

#include "bas_cvFunctions.h"
#include "bas_cvFunctions_record.h"
#include "frm_Splash.h"
#include "frm_login.h"
#include "main_window_host.h"
#include "program_services.h"
#include "program_upgrade_steps.h"
#include "schema.h"
#include "server_login.h"
#include "spell_checker.h"
#include "upgrade_steps.h"
#include "waiting.h"
#include "window_registry.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QRegularExpression>

namespace {

constexpr const char *StartUpTag = "(frm_control.load)";

// The settings the session takes from CVInit: the column, the session field, and the
// default a Null column takes. Every setting has one, the values a new back-end is
// given, so that no reader ever meets an unset field.
struct Setting {
    const char *column;
    QString SessionState::*field;
    const char *fallback;
};
const Setting settingsTable[] = {
    {"CVeventWarnColor", &SessionState::txt_warn, "8454143"},
    {"CVeventLateColor", &SessionState::txt_late, "9999871"},
    {"CVpoWarnColor", &SessionState::txt_poWarn, "8454143"},
    {"CVpoLateColor", &SessionState::txt_poLate, "9999871"},
    {"CVsftFlagColor", &SessionState::txt_sftFlag, "9699219"},
    {"PODefaultTax", &SessionState::txt_PODefaultTax, "0"},
    {"POTaxExemptNo", &SessionState::txt_POTaxExemptNo, ""},
    {"CVEventWarnDays", &SessionState::txt_eventWarnDays, "0"},
    {"CVEventLateDays", &SessionState::txt_eventLateDays, "1"},
    {"CVPoWarnDays", &SessionState::txt_PoWarnDays, "0"},
    {"CVPoLateDays", &SessionState::txt_PoLateDays, "1"},
    {"CVAllowDataSheet", &SessionState::chk_CVAllowDataSheet, "True"},
    {"CVauditDelete", &SessionState::chk_CVauditDelete, "False"},
    {"CVauditAllocate", &SessionState::chk_CVauditAllocate, "True"},
    {"CVLineItemDropDownDays", &SessionState::txt_CVLineItemDropDownDays, "720"},
    {"CVpoXMLFile", &SessionState::txt_poXMLFile, "Portrait"},
    {"CVallowEventEdit", &SessionState::chk_CVallowEventEdit, "False"},
};

void putSetting(SessionState &state, const Setting &s, const QVariant &value)
{
    state.*s.field = db::isNull(value) ? QString::fromLatin1(s.fallback) : SessionState::valueText(value);
}

// The stored version as a number: its leading numeric part, "." as the decimal
// point whatever the locale; 0 when the text does not begin with a number.
double versionNumber(const QVariant &v)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const auto m = number.match(v.toString());
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

// A session connection made anew: it knows how the program spells its tables and
// columns, so that its errors and field names use those spellings on either engine.
void renewConnection(db::Connection &connection)
{
    connection = db::Connection();
    connection.setNameSpellings(schema::nameSpellings());
}

}

namespace {

db::Error invalidPicture(const QString &why)
{
    return db::Error(481, QStringLiteral("Invalid picture: ") + why);
}

}

QPixmap logoPicture(const QByteArray &bytes, const char *format)
{
    if (bytes.isEmpty())
        throw invalidPicture(QStringLiteral("the logo is empty."));
    QPixmap picture;
    if (!picture.loadFromData(bytes, format))
        throw invalidPicture(format ? QStringLiteral("the logo is no %1 picture.").arg(QLatin1String(format))
                                    : QStringLiteral("the logo is no picture."));
    return picture;
}

void checkLogoFileSize(qint64 size)
{
    if (size == 0)
        throw invalidPicture(QStringLiteral("the file is empty."));
    if (size > MaxLogoSize)
        throw invalidPicture(QStringLiteral("the file holds %1 MB, too large for a logo (at most %2 MB).")
                                 .arg(double(size) / 1048576, 0, 'f', 1)
                                 .arg(MaxLogoSize / 1048576));
}

frm_control::frm_control(ctl::AppContext &context, QObject *parent)
    : QObject(parent), ctx(context), m_steps(std::make_unique<ProgramUpgradeSteps>(*this))
{
    setObjectName(QStringLiteral("frm_control"));
    renewConnection(dbConn);
    renewConnection(localConn);
    m_connections.add(dbConn);
    m_connections.add(localConn);
}

frm_control::~frm_control()
{
    // The main window may have gone before the session: it is not told.
    m_mainWindow = nullptr;
    unload();
}

spell::SpellChecker &frm_control::VSSpell1()
{
    const QString main = spellMainDictionary.isEmpty() ? spell::SpellChecker::mainDictionaryFor(ctx.programFolder)
                                                       : spellMainDictionary;
    const QString user = spellUserDictionary.isEmpty() ? QDir(ctx.programFolder).filePath(QStringLiteral("custom.dct"))
                                                       : spellUserDictionary;
    if (!m_spell || m_spell->mainDictionary() != main || m_spell->userList() != user) {
        m_spell = std::make_unique<spell::SpellChecker>(main, user);
        connect(m_spell.get(), &spell::SpellChecker::checkComplete, this,
                [this](int resultCode) { bas_cvFunctions::spellCheckComplete(*this, resultCode); });
    }
    return *m_spell;
}

void frm_control::setUpgradeSteps(std::unique_ptr<UpgradeSteps> steps)
{
    m_steps = std::move(steps);
}

QString frm_control::localFilePath() const
{
    return QDir(ctx.programFolder).filePath(QStringLiteral("cv_ini.mdb"));
}

QString frm_control::localConnectionString() const
{
    return QStringLiteral("provider=SQLite;Data Source=") + localFilePath();
}

bool frm_control::isMainWindowLoaded()
{
    return m_mainWindow && m_mainWindow->isLoaded();
}

bool frm_control::isSessionOpen()
{
    // The login writes the user's ID; each start-up begins from an empty state.
    return m_loaded && !state.txt_userID.isEmpty();
}

void frm_control::endProgram()
{
    ctx.programExit.endNow(0);
}

void frm_control::restartStartUp()
{
    // No window of this login may serve the next one, which may have fewer rights.
    // The commands that restart close the windows first and stop when one keeps its
    // change; this catches any window opened since. The window that runs the restart
    // has hidden itself, and the wizard's pages and the splash belong to no login.
    if (!ctl::unloadForms({QStringLiteral("frm_MDI"), QStringLiteral("frm_Splash"), QStringLiteral("frm_wiz1"),
                           QStringLiteral("frm_wiz2"), QStringLiteral("frm_wiz3"), QStringLiteral("frm_wiz4"),
                           QStringLiteral("frm_wiz5")},
                          ctl::HiddenForms::Leave))
        return;
    unload();
    load();
}

void frm_control::unload()
{
    // Closing what is not open does nothing; the objects are then made anew, as
    // released variables are on their next use.
    listColumnsRs.close();
    translationRs.close();
    dbConn.close();
    localConn.close();
    detectableSoftwareRs.close();
    renewConnection(dbConn);
    renewConnection(localConn);
    if (m_splash)
        delete m_splash;
    m_loaded = false;
    if (m_mainWindow)
        m_mainWindow->sessionClosed();
}

void frm_control::load()
{
    m_loaded = true;
    state = SessionState();
    dataPath.clear();
    try {
        startUp();
    } catch (const HandedToWizard &) {
        // The wizard's first page ran modally; the load ends with it.
    }
}

void frm_control::registerComponents()
{
    static const char *const components[] = {"msjeto~1.dll", "msbind.dll", "xadb7.ocx", "msadodc.ocx", "tdbl7.ocx"};
    // Nothing on this platform registers components by calling into them; the
    // status texts and pauses stay so the start-up looks as it always has.
    for (const char *file : components) {
        if (m_splash)
            m_splash->setStatus(QStringLiteral("Registering Control ") + QLatin1String(file));
        ctx.pauser.pause(200);
    }
    if (m_splash)
        m_splash->setStatus(QStringLiteral("Loading Corvane ........"));
    ctx.pauser.pause(200);
    const QString custom = QDir(ctx.programFolder).filePath(QStringLiteral("custom.dct"));
    if (!QFile::exists(custom)) {
        QFile f(custom);
        if (f.open(QIODevice::WriteOnly)) // a read-only program folder simply has no user word list
            f.close();
    }
}

bool frm_control::startUpError(const db::Error &e)
{
    // A database that another workstation holds is no wrong connection: pointing the
    // wizard at it would invite the user to re-point a sound workstation.
    if (e.isBusy()) {
        const ctl::MsgAnswer answer = ctx.messages.msgBox(
            QStringLiteral("The database is busy: another workstation holds it for a long change (such as a prune, a "
                           "repair, a backup or a compaction) or has it open exclusively.")
                + QStringLiteral("\n\n") + e.description()
                + QStringLiteral("\n\nRetry when the other workstation is done, or Cancel to end Corvane."),
            ctl::MsgButtons::RetryCancel, ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button1);
        if (answer != ctl::MsgAnswer::Retry)
            endProgram();
        return true;
    }
    // A server login not yet given what a workstation needs is no wrong connection
    // either: it is told what it lacks and what the administrator runs.
    if (dynamic_cast<const db::SetupError *>(&e)) {
        askToContinue(e);
        // A back-end refused at its opening (where other roles may make objects, a
        // back-end of another owner, a login kept from its locks) stays closed:
        // every later step would only fail on it, and nothing may run there until the
        // administrator has ended what the refusal names. Going on ends here.
        if (!dbConn.isOpen())
            endProgram();
        return false;
    }
    // A back-end left aside by a restore that was ended before it was done: the
    // refusal says which file to give the back-end's name and to start again, which
    // only a person can do; another back-end chosen in the wizard would not help.
    if (dynamic_cast<const db::SetAsideBackEnd *>(&e)) {
        if (m_splash)
            delete m_splash;
        ctx.messages.msgBox(e.description(), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        endProgram();
        return false;
    }
    if (e.number() == db::err::Provider) {
        if (m_splash)
            delete m_splash;
        ctx.messages.msgBox(e.description() + QStringLiteral("\n\n") + QString::number(e.number()), ctl::MsgButtons::OkOnly,
                            ctl::MsgIcon::Exclamation);
        if (m_wizard)
            m_wizard->showFirstPage(true);
        throw HandedToWizard{};
    }
    askToContinue(e);
    return false;
}

void frm_control::askToContinue(const db::Error &e)
{
    const ctl::MsgAnswer answer = ctx.messages.msgBox(
        e.description() + QStringLiteral("\n\n") + QString::number(e.number()) + QLatin1String(StartUpTag)
            + QStringLiteral("\n\nDo you wish to continue to load Corvane?"),
        ctl::MsgButtons::YesNo, ctl::MsgIcon::Critical);
    if (answer != ctl::MsgAnswer::Yes)
        endProgram();
}

void frm_control::startUp()
{
    // 1. The splash window, for a second.
    m_splash = new frm_Splash;
    m_splash->show();
    {
        ctl::WaitCursor wait;
        ctx.pauser.pause(1000);
    }
    // 2. Entered from the wizard's Finish: its settings page is still loaded.
    const bool wizardRunning = m_wizard && (m_wizard->isPageLoaded(4) || m_wizard->isPageLoaded(5));
    if (m_wizard && m_wizard->isPageLoaded(4))
        m_wizard->unloadPage(4);
    // 3. to 6.
    registerComponents();
    helpFilePath = QDir(ctx.programFolder).filePath(QStringLiteral("cv2003.hlp"));
    spellMainDictionary = spell::SpellChecker::mainDictionaryFor(ctx.programFolder);
    spellUserDictionary = QDir(ctx.programFolder).filePath(QStringLiteral("custom.dct"));

    // From here every error goes to the start-up's handler. A step that fails and is
    // passed over with Yes is skipped; a failed test takes the branch it guards; a step
    // that found the database busy runs again when the user asks to retry.
    auto attempt = [this](auto &&step) {
        for (;;) {
            try {
                step();
                return true;
            } catch (const db::Error &e) {
                if (!startUpError(e))
                    return false;
            }
        }
    };

    // 8., 9. The local settings file and its row.
    db::Recordset local;
    attempt([&] {
        localConn.setCursorLocation(db::adUseClient);
        localConn.open(localConnectionString());
    });
    attempt([&] { local.open(QStringLiteral("SELECT * FROM tbl_local"), localConn, db::adOpenDynamic, db::adLockOptimistic); });

    // 10. Not configured, or Shift held: hand over to the wizard.
    bool handOver = true;
    attempt([&] { handOver = local.eof() || ctx.keys.shiftDown(); });
    if (handOver && !wizardRunning) {
        local.close();
        // The splash stays loaded until the wizard restarts the start-up, but out of
        // sight: a window without caption buttons that nobody can move or close would
        // otherwise stand behind every page of the wizard.
        if (m_splash)
            m_splash->hide();
        if (m_wizard)
            m_wizard->showFirstPage(false);
        return;
    }

    auto column = [&](const char *name) { return local.value(QLatin1String(name)); };
    auto text = [&](const char *name) { return column(name).toString(); };
    // 11.
    attempt([&] {
        if (!column("CVdataPath").isNull())
            dataPath = text("CVdataPath");
    });
    // 12. The back-end kind and its connection string; a Null flag counts as false.
    QString connectionString;
    bool server = true;
    attempt([&] { server = column("cvSQL").toBool(); });
    if (server) {
        state.chk_SQL = QStringLiteral("True");
        bool useDefault = true;
        attempt([&] { useDefault = column("cvUseSQLDefault").toBool(); });
        attempt([&] {
            connectionString = useDefault ? db::serverConnectionString(text("CVsqlDriver"), text("CVsqlServer"),
                                                                       text("CVsqlUID"), text("CVsqlPWD"),
                                                                       text("CVsqlDatabase"))
                                          : text("CVsqlCustomStr");
        });
    } else {
        state.chk_SQL = QStringLiteral("False");
        bool useDefault = true;
        attempt([&] { useDefault = column("CVuseAccessDefault").toBool(); });
        attempt([&] {
            connectionString = useDefault ? QStringLiteral("provider=") + text("CVaccessProvider")
                                                + QStringLiteral(";Data Source=") + text("CVdataPath")
                                          : text("CVaccessCustomStr");
        });
    }
    // 13. The back-end connection.
    attempt([&] {
        renewConnection(dbConn);
        dbConn.setCursorLocation(db::adUseServer);
        dbConn.open(connectionString);
    });
    // 14. The settings table must be there, and the login may use it: a server login
    // not yet given the program's tables is told so, not refused its first table.
    attempt([&] {
        if (const QString problem = db::workstationRightsProblem(dbConn); !problem.isEmpty())
            throw db::SetupError(db::err::Provider, problem);
        db::Recordset probe;
        bas_cvFunctions::setCacheSize(probe);
        probe.open(QStringLiteral("SELECT * FROM CVINIT"), dbConn, db::adOpenDynamic, db::adLockOptimistic);
    });
    // 15. to 17.
    {
        ctl::WaitCursor wait;
        dbVerCheck();
    }
    loadSettings();
    // 18., 19.
    if (m_splash)
        delete m_splash;
    local.close();
    checkServerLogin();
    // 20. The login.
    frm_login login(*this);
    ctx.modals.runModal(login);
}

// What a server back-end needs of its login, said once per start-up: the login
// should not be a superuser (the program's reports would then be its only guard
// against what a query can do on the server), nor hold rights through which it
// could reach the server's files or programs (its password is kept on every
// workstation); other logins should not be able to make objects where its
// statements run (the owner's and the administrator's connections are refused
// there); a query of a report runs under a role of its own, made here for a
// back-end that has none yet when the login may; and until the server's
// administrator has reserved the locks by which the workstations know of each
// other, a report could still take them, which is said with what to run. Nothing
// keeps the start-up from going on: until the role is there, reports are refused
// with the same explanation.
void frm_control::checkServerLogin()
{
    if (!dbConn.isOpen() || dbConn.dialect().kind() != db::Dialect::Kind::Postgres)
        return;
    try {
        if (dbConn.isSuperuserLogin())
            ctx.messages.msgBox(
                QStringLiteral("Corvane is logged on to the database server as a superuser. A superuser may do "
                               "anything on the server, such as read its files or end other sessions.\n\nAsk the "
                               "database's administrator to give Corvane a login without superuser rights that "
                               "owns the program's tables (see corvane-dbtool)."),
                ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        else if (const QStringList risks = db::loginRisks(dbConn); !risks.isEmpty())
            ctx.messages.msgBox(
                QStringLiteral("Corvane is logged on to the database server with a login that may do more than a "
                               "workstation needs (%1). With it a query could reach the server's files or run its "
                               "programs, and its password is kept on every workstation.\n\nAsk the database's "
                               "administrator to give Corvane a login without these rights (see corvane-dbtool "
                               "grant-login).")
                    .arg(risks.join(QLatin1String(", "))),
                ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        if (const QString schema = db::schemaRightsProblem(dbConn); !schema.isEmpty())
            ctx.messages.msgBox(schema, ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
        if (!dbConn.userQueryProblem().isEmpty())
            dbConn.prepareUserQueries();
        const QString locks = dbConn.userQueryLockProblem();
        if (!locks.isEmpty())
            ctx.messages.msgBox(locks, ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
    } catch (const db::SetupError &e) {
        ctx.messages.msgBox(e.description() + QStringLiteral("\n\nThen start Corvane again."), ctl::MsgButtons::OkOnly,
                            ctl::MsgIcon::Exclamation);
    } catch (const db::Error &e) {
        ctx.messages.msgBox(e.description(), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
    }
}

// ---- the version gate ----

void frm_control::gateError(const db::Error &e)
{
    ctx.messages.msgBox(QString::number(e.number()) + QLatin1Char(':') + e.description());
}

void frm_control::dbVerCheck()
{
    const bool server = SessionState::flag(state.chk_SQL);
    auto failed = [this](const char *target) {
        ctx.messages.msgBox(QStringLiteral("Error upgrading database to version %1.  Contact Corvane Support if this error persists")
                                .arg(QLatin1String(target)),
                            ctl::MsgButtons::OkOnly, ctl::MsgIcon::Critical);
        endProgram();
    };

    // 1. A back-end without MediaType is older than the version column itself.
    bool missing = false;
    try {
        db::Recordset probe;
        bas_cvFunctions::setCacheSize(probe);
        probe.open(QStringLiteral("SELECT * FROM MediaType"), dbConn, db::adOpenDynamic, db::adLockOptimistic);
    } catch (const db::Error &e) {
        missing = e.number() == db::err::NoSuchObject || e.number() == db::err::ItemNotFound
                  || e.number() == db::err::ObjectNotFound;
    }
    if (missing && !m_steps->upgradeDb200(dataPath)) {
        ctx.messages.msgBox(QStringLiteral("Error upgrading database to version 2.0.  Contact Corvane Support if this error persists"),
                            ctl::MsgButtons::OkOnly, ctl::MsgIcon::Critical);
        endProgram();
    }

    // 2. The stored version, read once; an error reads as 0.
    double version = 0;
    try {
        db::Recordset settings;
        settings.open(QStringLiteral("SELECT * FROM CVInit"), dbConn, db::adOpenDynamic, db::adLockOptimistic);
        const QVariant stored = settings.value(QStringLiteral("CVdbVersion"));
        if (db::isNull(stored))
            throw db::Error(db::err::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
        version = versionNumber(stored);
    } catch (const db::Error &e) {
        gateError(e);
    }

    // 3.
    if (version < 1) {
        QString text = QStringLiteral("Corvane could not read the CVdbVersion field in the CVINIT table.\n\n");
        if (server)
            text += QStringLiteral("If this database was upsized to SQL Server, verify this table contains data."
                                   "If you received data errors using the Access 2000 upsize wizard, it's possible that the data was not migrated."
                                   "Try upsizing your database to SQL Server with Access XP (2002).\n\n");
        text += QStringLiteral("To try another connection, hold down the 'shift' key while starting Corvane.");
        ctx.messages.msgBox(text, ctl::MsgButtons::OkOnly, ctl::MsgIcon::Critical);
        endProgram();
    }

    // 5. The steps the version still needs, in order. An error escaping a step is
    // reported and counts as the step's failure.
    auto run = [this](auto &&step) {
        try {
            return step();
        } catch (const db::Error &e) {
            gateError(e);
            return false;
        }
    };
    auto fileStep = [&](double below, bool (UpgradeSteps::*step)(QString &), const char *target) {
        if (version >= below)
            return;
        dbConn.close(); // the file-based steps work on the file itself
        if (!run([&] { return (m_steps.get()->*step)(dataPath); }))
            failed(target);
    };
    fileStep(2.02, &UpgradeSteps::upgradeDb202, "2.02");
    fileStep(3, &UpgradeSteps::upgradeDb300, "3.0");
    fileStep(4, &UpgradeSteps::upgradeDb400, "2002");
    if (version < 5 && !run([&] { return m_steps->upgradeDb500(); }))
        failed("2003 (5.0)");
    if (version < 5.02 && !run([&] { return m_steps->upgradeDb502(); }))
        failed("(5.02)");

    // 6. A back-end newer than this program.
    if (version > 5.1) {
        const ctl::MsgAnswer answer = ctx.messages.msgBox(
            QStringLiteral("The Corvane database file (CorvanBE.mdb) does not support the client version which you are running.\n\n"
                           "Would you like to check for updates now?"),
            ctl::MsgButtons::YesNo, ctl::MsgIcon::Question);
        if (answer != ctl::MsgAnswer::Yes)
            endProgram();
        // An update service that fails is reported and counts as not connected: the
        // start-up must not go on against a schema it does not know.
        bool connected = false;
        try {
            connected = ctx.updates.isConnected();
            if (connected)
                ctx.updates.displayMessages(ctl::productCode());
        } catch (const db::Error &e) {
            gateError(e);
            connected = false;
        } catch (const std::exception &e) {
            // The update client's own failures carry no number.
            ctx.messages.msgBox(QString::fromLocal8Bit(e.what()));
            connected = false;
        }
        if (!connected) {
            ctx.messages.msgBox(QStringLiteral("You must be connected to the internet to check for updates."),
                                ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
            endProgram();
        }
    }
}

// ---- the settings load ----

void frm_control::settingsError(const db::Error &e)
{
    if (e.number() != db::err::InvalidUseOfNull)
        askToContinue(e);
}

void frm_control::loadSettings()
{
    db::Recordset settings;
    try {
        bas_cvFunctions::setCacheSize(settings);
        settings.open(QStringLiteral("SELECT * FROM CVInit"), dbConn, db::adOpenDynamic, db::adLockOptimistic);
    } catch (const db::Error &e) {
        settingsError(e);
        return;
    }
    for (const Setting &s : settingsTable) {
        try {
            putSetting(state, s, settings.value(QLatin1String(s.column)));
        } catch (const db::Error &e) {
            settingsError(e);
            state.*s.field = QString::fromLatin1(s.fallback);
        }
    }
    // The logo is shown from the stored bytes, never through a file: a file in a
    // folder that others can write to could be theirs, or a link.
    try {
        const QVariant logo = settings.value(QStringLiteral("CVcompanyLogo"));
        if (!db::isNull(logo)) {
            state.pic_companyLogo = logoPicture(logo.toByteArray());
        }
    } catch (const db::Error &e) {
        settingsError(e);
    }
}

void frm_control::takeSetting(const QString &column, const QVariant &value)
{
    for (const Setting &s : settingsTable) {
        if (column.compare(QLatin1String(s.column), Qt::CaseInsensitive) == 0) {
            putSetting(state, s, value);
            return;
        }
    }
}

void frm_control::setWindowOpener(const QString &name, WindowOpener opener)
{
    m_openers.insert(name.toLower(), std::move(opener));
}

bool frm_control::hasWindowOpener(const QString &name) const
{
    return m_openers.contains(name.toLower());
}

QStringList frm_control::windowNames() const
{
    QStringList names = m_openers.keys();
    names.sort();
    return names;
}

bool frm_control::openWindow(const QString &name, const QStringList &args)
{
    const auto opener = m_openers.constFind(name.toLower());
    if (opener == m_openers.constEnd()) {
        ctx.messages.msgBox(QStringLiteral("This window is not available yet."), ctl::MsgButtons::OkOnly,
                            ctl::MsgIcon::Information);
        return false;
    }
    ctl::WaitCursor wait;
    (*opener)(args);
    return true;
}

void openDetectableSoftware(frm_control &session)
{
    db::Recordset &signatures = session.detectableSoftwareRs;
    if (signatures.isOpen())
        return;
    ctl::WaitCursor wait;
    bas_cvFunctions::setCacheSize(signatures);
    signatures.setCursorLocation(db::adUseClient);
    signatures.open(QStringLiteral("SELECT * FROM DetectableSoftware"), session.dbConn, db::adOpenStatic,
                    db::adLockReadOnly);
}

void openListColumns(frm_control &session)
{
    db::Recordset &columns = session.listColumnsRs;
    columns.close();
    columns.setCursorLocation(db::adUseClient);
    columns.open(QStringLiteral("SELECT * FROM tbl_listColumns WHERE (lcUserID = '%1' AND lcOrder < 999) ORDER BY lcOrder")
                     .arg(bas_cvFunctions::fixQuotes(session.state.txt_userID)),
                 session.dbConn, db::adOpenDynamic, db::adLockOptimistic);
}
