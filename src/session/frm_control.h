#pragma once

#include "app_context.h"
#include "connection.h"
#include "connection_registry.h"
#include "error.h"
#include "recordset.h"
#include "session_state.h"
#include "wizard_host.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class MainWindowHost;
class QLineEdit;
class UpgradeSteps;
class frm_Splash;
namespace spell {
class SpellChecker;
}

// The hidden session window: its load is the program's start-up (splash,
// local settings, hand-over to the connection wizard, back-end connection, version
// gate, settings, login); it owns the program-wide connections and recordsets and
// the session state for the whole run; unloading and loading it again restarts the
// program's session.
class QPixmap;

// The most a company logo's file may hold. The logo is a small bitmap (about 100 by
// 100 pixels) on orders, reports and graphs; a file far beyond that is a mistake.
constexpr qint64 MaxLogoSize = 8 * 1024 * 1024;

// The company logo from its bytes, in the given format (any the program reads when
// none is named). A refusal is db::Error 481 "Invalid picture", saying why: the bytes
// are empty or are no picture of that format.
QPixmap logoPicture(const QByteArray &bytes, const char *format = nullptr);

// Refuses, before it is read, a logo file that is empty or larger than MaxLogoSize,
// with db::Error 481 "Invalid picture" saying why.
void checkLogoFileSize(qint64 size);

class frm_control : public QObject, public schema::WizardHost {
    Q_OBJECT

public:
    explicit frm_control(ctl::AppContext &ctx, QObject *parent = nullptr);
    ~frm_control() override;

    void setMainWindow(MainWindowHost *mainWindow) { m_mainWindow = mainWindow; }
    MainWindowHost *mainWindow() const { return m_mainWindow; }
    void setWizard(schema::WizardLauncher *wizard) { m_wizard = wizard; }
    schema::WizardLauncher *wizard() const { return m_wizard; }
    void setUpgradeSteps(std::unique_ptr<UpgradeSteps> steps);

    // How a window opens a window of another part of the program, and how the main
    // window's toolbar and menus open every window: each window is registered under
    // its name (compared without regard to case) with its ShowMe, which takes the
    // mode word and whatever else the caller passes. Opening a name that nobody
    // registered says "This window is not available yet." and opens nothing.
    using WindowOpener = std::function<void(const QStringList &args)>;
    void setWindowOpener(const QString &name, WindowOpener opener);
    bool hasWindowOpener(const QString &name) const;
    // Every registered name, in lower case, in alphabetical order.
    QStringList windowNames() const;
    // Returns false, after saying so, when no window of that name is registered.
    bool openWindow(const QString &name, const QStringList &args = {});

    // The start-up. Returns when the login has closed, or when the start-up handed
    // over to the connection wizard.
    void load();
    // Closes the program-wide connections and recordsets, ignoring every error.
    void unload();
    bool isLoaded() const { return m_loaded; }

    void dbVerCheck();
    void loadSettings();
    // Puts a value of a CVInit column into the session field the settings load fills
    // from it, in the same form and with the same default for Null; a column the
    // session does not hold is ignored.
    void takeSetting(const QString &column, const QVariant &value);

    ctl::AppContext &ctx;
    SessionState state;
    db::Connection dbConn;
    db::Connection localConn;
    db::Recordset translationRs;
    db::Recordset listColumnsRs;
    db::Recordset detectableSoftwareRs;
    QString dataPath;
    QString helpFilePath;
    QString spellMainDictionary;
    QString spellUserDictionary;
    // The date pop-up's target: the date box whose calendar is open and the name of
    // the field bound to it, set by a calendar button before showCalendar.
    QPointer<QLineEdit> currentDateBox;
    QString currentDateField;

    // The shared spell checker over the two dictionaries above, made on first use and
    // made again when the start-up has named other dictionaries. Its completion event
    // shows "Spell Check Complete" (bas_cvFunctions::spellCheckComplete).
    spell::SpellChecker &VSSpell1();

    // schema::WizardHost
    db::Connection &localConnection() override { return localConn; }
    const db::ConnectionRegistry &sharedConnections() override { return m_connections; }
    // A window of the session that refuses to close (it keeps a change) keeps the
    // session: nothing is restarted.
    void restartStartUp() override;
    bool isMainWindowLoaded() override;
    bool isSessionOpen() override;

    // The local settings file's path and connection string.
    QString localFilePath() const;
    QString localConnectionString() const;

private:
    struct HandedToWizard {};

    void registerComponents();
    void startUp();
    // The start-up's error handler: a busy database is said to be busy, and Retry
    // returns true (run the step again) while Cancel ends the program; the provider's
    // general failure hands over to the wizard (throws HandedToWizard); any other
    // error asks whether to go on, and returns false when the answer is Yes.
    bool startUpError(const db::Error &e);
    void settingsError(const db::Error &e);
    // The start-up's "(frm_control.load)" box: Yes returns, No ends the program.
    void askToContinue(const db::Error &e);
    void gateError(const db::Error &e);
    void checkServerLogin();
    void endProgram();

    db::ConnectionRegistry m_connections;
    MainWindowHost *m_mainWindow = nullptr;
    schema::WizardLauncher *m_wizard = nullptr;
    std::unique_ptr<UpgradeSteps> m_steps;
    QPointer<frm_Splash> m_splash;
    QHash<QString, WindowOpener> m_openers;
    std::unique_ptr<spell::SpellChecker> m_spell;
    bool m_loaded = false;
};

// Opens the program-wide recordset over the signatures of detectable software when it
// is still closed: every row, client-side, so that the audit import and the computer
// window's software list look signatures up in memory. Whichever needs it first opens
// it; it then stays open for the session.
void openDetectableSoftware(frm_control &session);

// Opens the session's recordset over the logged-in user's shown list columns
// (session.state.txt_userID), closing it first: at login, and again when the user's
// own id was renamed, so that its requeries and stored widths name the id that exists.
void openListColumns(frm_control &session);
