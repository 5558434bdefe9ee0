#pragma once

#include "app_context.h"
#include "wizard_host.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QTemporaryDir;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QHBoxLayout;
class QVBoxLayout;

namespace db {
class DataControl;
}
namespace ctl {
class Bindings;
}

namespace schema {

class ConnectionWizard;
class WizardPage;

// The connection wizard: the five pages frm_wiz1 … frm_wiz5 that create or choose the
// back-end and write the workstation's connection settings into tbl_local.
//
// The wizard owns its pages. A page is "loaded" from the moment the wizard makes it
// until it is discarded; a page shown again after Back is made afresh. Moving on
// hides the current page and shows the next one modally from inside the current
// page's handler, so a run is a chain of nested modal pages that unwinds when the
// wizard ends (Exit on page 1, Finish on page 4 or 5).
//
// A page is often discarded while one of its own handlers is still running (the
// page it opened discards it on loading; the start-up that Finish runs unloads page
// 4). Discarded pages are therefore only hidden and kept until no page handler and no
// modal page is running any more.
//
// The wizard must outlive the session's restarts: Finish goes on after the restart
// it triggers has returned.
class ConnectionWizard : public QObject, public WizardLauncher {
    Q_OBJECT

public:
    ConnectionWizard(ctl::AppContext &ctx, WizardHost &host, QObject *parent = nullptr);
    ~ConnectionWizard() override;

    // The wizard's only entry: loads page 1 afresh and shows it, modally (through the
    // context's modal runner, returning when the page chain has ended) or not
    // (returning at once).
    void showFirstPage(bool modal) override;
    // Pages are numbered 1 to 5.
    bool isPageLoaded(int page) const override;
    // Discards the page when it is loaded: hides it, saves nothing.
    void unloadPage(int page) override;

    // The loaded page of that number, or nullptr.
    WizardPage *page(int number) const;
    template <typename Page>
    Page *pageAs(int number) const
    {
        return qobject_cast<Page *>(page(number));
    }

    ctl::AppContext &context() const { return m_ctx; }
    WizardHost &host() const { return m_host; }

    // Loads the page afresh (its loading steps run) and, once it has loaded, hides
    // `from` and shows the new page modally; returns when that page has closed. A
    // loading step that fails throws its db::Error; the half-loaded page is then
    // discarded and `from` has not been hidden.
    void showPage(WizardPage &from, int number);
    // Discards the page only if it is still the loaded page of its number: a page
    // that was discarded and made afresh meanwhile is left alone.
    void unloadIfCurrent(WizardPage &page);

    // Held while a page handler or a modal page runs; discarded pages are destroyed
    // only when none is held.
    class Hold {
    public:
        explicit Hold(ConnectionWizard &wizard);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        ConnectionWizard &m_wizard;
    };

private:
    std::unique_ptr<WizardPage> makePage(int number);
    WizardPage *load(int number);
    void discard(int number);
    void release();
    void destroyDiscarded();

    ctl::AppContext &m_ctx;
    WizardHost &m_host;
    std::array<std::unique_ptr<WizardPage>, 6> m_pages; // index 0 unused
    std::vector<std::unique_ptr<WizardPage>> m_discarded;
    int m_holds = 0;
};

// The frame every page shares: the caption "Corvane 2003 Database Connection
// Wizard", a bold title label `lbl_step` with a small picture beside it, a frame
// holding the page's option buttons (dark blue) and notes (dark red), the Help
// button at the bottom left and the page's command buttons at the bottom right, the
// right-hand one the default button (Enter), the left one the cancel button (Esc).
// Fixed size, no close button, white background.
class WizardPage : public QDialog {
    Q_OBJECT

public:
    static constexpr int HelpContext = 1008;

    WizardPage(ConnectionWizard &wizard, int number, const QString &formName, const QString &title);
    ~WizardPage() override;

    int pageNumber() const { return m_number; }
    QLabel *titleLabel() const { return m_title; }

    // The page's loading steps; the wizard runs them once, right after making the page.
    virtual void formLoad() {}

    static QColor optionColor() { return QColor(0, 0, 128); }
    static QColor noteColor() { return QColor(128, 0, 0); }

protected:
    ConnectionWizard &wizard() const { return m_wizard; }
    ctl::AppContext &ctx() const { return m_wizard.context(); }
    WizardHost &host() const { return m_wizard.host(); }

    QVBoxLayout *frameLayout() const { return m_frameLayout; }
    QRadioButton *addOption(const QString &name, const QString &caption);
    QLabel *addNote(const QString &text);
    // A button of the bottom row: left beside Help, or right with the command buttons.
    QPushButton *addButton(const QString &name, const QString &caption, bool right = true);
    void setCancelButton(QPushButton *button) { m_cancelButton = button; }
    void setDefaultButton(QPushButton *button);

    // Connects the button's click to a handler of the page, run while the wizard is
    // held, so that pages discarded inside it stay alive until it has returned.
    template <typename Handler>
    void onClicked(QAbstractButton *button, Handler handler);

    // Shows the error number, a blank line and the description.
    void showError(long number, const QString &description, int icon);

    // The local settings file, and whether it is damaged (there, but no settings can
    // be read from it). The pages then go on as on a new workstation, and Finish
    // puts a new file in its place.
    QString localFilePath() const;
    bool localFileDamaged() const;

    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void connectClicked(QAbstractButton *button, std::function<void()> handler);

    ConnectionWizard &m_wizard;
    int m_number;
    QLabel *m_title;
    QFrame *m_frame;
    QVBoxLayout *m_frameLayout;
    QHBoxLayout *m_leftButtons;
    QHBoxLayout *m_rightButtons;
    QPushButton *m_help;
    QPushButton *m_cancelButton = nullptr;
};

template <typename Handler>
void WizardPage::onClicked(QAbstractButton *button, Handler handler)
{
    connectClicked(button, std::function<void()>(std::move(handler)));
}

// What pages 4 and 5 share: the hidden data control `Ado_Local` over the row of
// tbl_local with the page's boxes bound to it, the two option buttons that choose
// between the default settings and a custom connection string, the connection test,
// Test Connection, Back and Finish.
class WizardSettingsPage : public WizardPage {
    Q_OBJECT

public:
    WizardSettingsPage(ConnectionWizard &wizard, int number, const QString &formName, const QString &title);
    ~WizardSettingsPage() override;

    db::DataControl &dataControl() const { return *m_adoLocal; }

    // Builds the connection string from the boxes, opens it on a connection of its own
    // and runs the page's record source there. On failure shows the error and
    // "Adjust the settings …" and returns false.
    bool testConnection();
    // The connection string built from the current contents of the boxes.
    virtual QString connectionString() const = 0;

protected:
    // The record source the test runs on the back-end.
    virtual QString testSource() const = 0;
    // The flag column that the two option buttons store.
    virtual QString defaultFlagColumn() const = 0;
    // Enables the boxes the chosen option uses, greys out the others.
    virtual void enableFields() = 0;
    virtual void goBack() = 0;

    // Binds Ado_Local to "SELECT * FROM tbl_local" on the local file's connection and
    // opens it. Returns true when the table holds a row. When the local file is
    // damaged, the row is edited in a new, empty settings file instead.
    bool openLocalRow();
    void closeLocalRow();
    // Sets the option button matching the stored flag; Null counts as false.
    void setOptionFromRow();
    void setBoxColours(const QList<QWidget *> &settingBoxes, QWidget *customBox);
    // Hooks up opt_useDefault and opt_useCustom once the page has made them.
    void connectOptions();

    QRadioButton *opt_useDefault = nullptr;
    QRadioButton *opt_useCustom = nullptr;
    QPushButton *cmd_testCon = nullptr;
    QPushButton *cmd_back = nullptr;
    QPushButton *cmd_finish = nullptr;
    db::DataControl *m_adoLocal;
    ctl::Bindings *m_bindings;

private:
    void optionClicked(bool useDefault);
    void testClicked();
    void finishClicked();
    void backClicked();
    void blanksToNull();
    // Sets the damaged local file aside, puts the new one holding the saved row in its
    // place and says so.
    void replaceDamagedLocalFile();

    // The folder of the new settings file that stands in for a damaged one.
    std::unique_ptr<QTemporaryDir> m_newLocalFolder;
};

// Joins a folder and a name with the platform's separator. The program has always
// written "\"; here the native separator is "/", and every path the wizard builds,
// shows or compares uses it.
QString nativePath(const QString &folder, const QString &name);

}
