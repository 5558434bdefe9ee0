#pragma once

#include "connection.h"
#include "connection_registry.h"

// What the connection wizard needs of the running program's session: the local
// settings file, the shared connections, the restart of the start-up, and whether the
// main window is up. The session implements it; tests give their own.
namespace schema {

class WizardHost {
public:
    virtual ~WizardHost() = default;
    // The local settings file cv_ini.mdb (tbl_local), open.
    virtual db::Connection &localConnection() = 0;
    virtual const db::ConnectionRegistry &sharedConnections() = 0;
    // Unloads the session and loads it again: the whole start-up runs with the
    // settings just saved, login included. Returns when that start-up has returned,
    // or at once when a window of the session refuses to close.
    virtual void restartStartUp() = 0;
    virtual bool isMainWindowLoaded() = 0;
    // Whether a user is logged in: the session the main window serves is open. A
    // restart closes it before its start-up, which may hand over to the wizard before
    // anyone logs in again.
    virtual bool isSessionOpen() = 0;
};

// What the session needs of the wizard: show its first page, and know whether its
// settings pages are still up (the start-up that their Finish runs).
class WizardLauncher {
public:
    virtual ~WizardLauncher() = default;
    virtual void showFirstPage(bool modal) = 0;
    virtual bool isPageLoaded(int page) const = 0;
    virtual void unloadPage(int page) = 0;
};

}
