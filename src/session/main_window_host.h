#pragma once

#include <QString>

// What the login needs of the main window: build it for the session just
// written, and caption it. The main window implements it.
class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;
    virtual void MDIForm_LoadMe() = 0;
    // The session has closed (a restart, or the program's end): until the next login
    // builds the main window again (MDIForm_LoadMe), none of its commands runs, for
    // they would run on the closed session.
    virtual void sessionClosed() = 0;
    virtual void setCaption(const QString &caption) = 0;
    // Whether the main window has been loaded: the first login of the run loads it,
    // and it stays loaded through the session's restarts. The object itself exists
    // from the program's start, before anyone has logged in.
    virtual bool isLoaded() const = 0;
};
