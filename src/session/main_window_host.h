#pragma once

#include <QString>

// What the login needs of the main window: build it for the session just
// written, and caption it. The main window implements it.
class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;
    virtual void MDIForm_LoadMe() = 0;
    virtual void setCaption(const QString &caption) = 0;
};
