#pragma once

#include "db_fixtures.h"
#include "frm_control.h"
#include "frm_login.h"
#include "main_window_host.h"
#include "test_context.h"
#include "wizard_host.h"

#include <QTemporaryDir>
#include <memory>

// Stands in for the connection wizard: records how it was shown.
class TestWizard final : public schema::WizardLauncher {
public:
    void showFirstPage(bool modal) override { (modal ? shownModal : shownModeless)++; }
    bool isPageLoaded(int page) const override { return (page == 4 && page4) || (page == 5 && page5); }
    void unloadPage(int page) override
    {
        if (page == 4)
            page4 = false;
        unloaded << page;
    }
    int shownModal = 0;
    int shownModeless = 0;
    bool page4 = false;
    bool page5 = false;
    QList<int> unloaded;
};

class TestMainWindow final : public MainWindowHost {
public:
    void MDIForm_LoadMe() override { ++loads; }
    void sessionClosed() override {}
    void setCaption(const QString &c) override { caption = c; }
    bool isLoaded() const override { return loads > 0; }
    int loads = 0;
    QString caption;
};

// A program folder of its own (the local settings file, tt.txt), a back-end of the
// engine under test, and a session wired to stand-ins for the wizard and main window.
class StartUp {
public:
    enum class BackEnd { Empty, Sample };
    explicit StartUp(const QString &engine);

    bool ready() const { return m_db && m_db->ready(); }
    QString failReason() const { return m_db ? m_db->failReason() : QString(); }
    QString skipReason() const { return m_db ? m_db->skipReason() : QString(); }

    // Makes the back-end's tables and first rows (and the sample records).
    void makeBackEnd(BackEnd kind);
    // Makes the back-end a copy of the test program's template of that name, which
    // `build` makes once (see testdb::TestDatabase). Throws db::Error on failure.
    void makeBackEnd(const QString &templateName, const testdb::BackEndBuilder &build);
    // Writes the local settings row that points at the back-end.
    void configure();
    // Runs SQL on the back-end through the fixture's own connection.
    void backEnd(const QString &sql);
    db::Connection &backEndConnection() { return m_db->connection(); }
    void setLocal(const QString &assignments);

    // Scripts the login: fills in the boxes and presses OK.
    void loginWith(const QString &id, const QString &password, bool remember = false, const QString &confirm = QString());

    QString folder() const { return m_folder.path(); }
    bool isPostgres() const { return m_db->isPostgres(); }

    TestContext ctx;
    TestWizard wizard;
    TestMainWindow main;
    std::unique_ptr<frm_control> session;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<testdb::TestDatabase> m_db;
    QString m_backEndFile;
};

#define CV_START_UP(var)                                                                                       \
    QFETCH(QString, engine);                                                                                   \
    StartUp var(engine);                                                                                       \
    if (!var.failReason().isEmpty())                                                                           \
        QFAIL(qPrintable(var.failReason()));                                                                   \
    if (!var.ready())                                                                                          \
        QSKIP(qPrintable(var.skipReason()))
