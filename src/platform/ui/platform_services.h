#pragma once

#include <QString>

class QDialog;

namespace ctl {

// Shows a dialog modally and returns its result. The program's runner calls
// exec(); tests install one that works the dialog from a script instead, so no
// test ever waits on a modal loop. Either way the dialog first gets its opening size
// by the rule every window opens by (window_size.h).
class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    int runModal(QDialog &dialog);

protected:
    virtual int run(QDialog &dialog) = 0;
};

class ExecModalRunner final : public ModalRunner {
protected:
    int run(QDialog &dialog) override;
};

// The program's fixed pauses (the splash window's second, the registration's
// steps, the wizard's wait for the connection). The program waits while windows
// keep working; tests let events run without waiting.
class Pauser {
public:
    virtual ~Pauser() = default;
    virtual void pause(int milliseconds) = 0;
};

class EventLoopPauser final : public Pauser {
public:
    void pause(int milliseconds) override;
};

// The program's help: a topic by context number, or the contents.
class HelpService {
public:
    virtual ~HelpService() = default;
    virtual void showTopic(int context) = 0;
    virtual void showContents() = 0;
};

// Opens the HTML topics installed in the program folder's "help" folder
// ("<context>.html", "contents.html") with the desktop's browser.
class FolderHelpService final : public HelpService {
public:
    explicit FolderHelpService(QString programFolder) : m_folder(std::move(programFolder)) {}
    void showTopic(int context) override;
    void showContents() override;

private:
    void open(const QString &file);
    QString m_folder;
};

// The program's update service. Without a configured feed it is never connected.
class UpdateService {
public:
    virtual ~UpdateService() = default;
    virtual bool isConnected() = 0;
    // Shows whatever the service has for the product; returns when the user closed it.
    virtual void displayMessages(const QString &productCode) = 0;
};

class NoUpdateService final : public UpdateService {
public:
    bool isConnected() override { return false; }
    void displayMessages(const QString &) override {}
};

}
