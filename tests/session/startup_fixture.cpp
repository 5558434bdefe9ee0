/*
 * Sets up a temporary program folder and a test database so that a session's start-up can be
 * exercised. The constructor fills the folder and points the application at it before creating the
 * session. A test then chooses a back-end with makeBackEnd, may alter it through backEnd, and
 * calls configure to record its location in tbl_local. setLocal only updates that table, while
 * loginWith registers the answers for a login dialog.
 */
#include "startup_fixture.h"

#include "backend_builder.h"
#include "schema.h"
#include "seed.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QCheckBox>
#include <QPushButton>

StartUp::StartUp(const QString &engine)
{
    const QString installed = ctl::programFolder();
    QFile::copy(QDir(installed).filePath(QStringLiteral("tt.txt")), m_folder.filePath(QStringLiteral("tt.txt")));
    schema::createLocalFile(m_folder.filePath(QStringLiteral("cv_ini.mdb")));
    ctx.app.programFolder = m_folder.path();
    // Changes the environment of the whole process, not just this object.
    qputenv("TEMP", m_folder.path().toLocal8Bit());
    m_db = std::make_unique<testdb::TestDatabase>(engine);
    session = std::make_unique<frm_control>(ctx.app);
    session->setWizard(&wizard);
    session->setMainWindow(&main);
}

void StartUp::makeBackEnd(BackEnd kind)
{
    // Built once per test program from the installed tt.txt, which the program
    // folder's copy matches, and copied for each test.
    const bool sample = kind == BackEnd::Sample;
    makeBackEnd(sample ? QStringLiteral("sample back-end") : QStringLiteral("new back-end"), [sample](db::Connection &c) {
        // The tables must exist before the seed rows go in.
        schema::createTables(c, schema::backEndTables());
        schema::seedBackEnd(c, QDir(ctl::programFolder()).filePath(QStringLiteral("tt.txt")));
        if (sample)
            schema::addSampleData(c);
    });
}

void StartUp::makeBackEnd(const QString &templateName, const testdb::BackEndBuilder &build)
{
    m_db->copyTemplate(templateName, build);
}

void StartUp::backEnd(const QString &sql)
{
    m_db->connection().execute(sql);
}

void StartUp::setLocal(const QString &assignments)
{
    db::Connection local;
    local.open(QStringLiteral("provider=SQLite;Data Source=") + m_folder.filePath(QStringLiteral("cv_ini.mdb")));
    // There is no WHERE, so every row changes; the caller supplies SQL text with its literals
    // already quoted, such as "cvSQL = 0".
    local.execute(QStringLiteral("UPDATE tbl_local SET ") + assignments);
}

void StartUp::configure()
{
    db::Connection local;
    local.open(QStringLiteral("provider=SQLite;Data Source=") + m_folder.filePath(QStringLiteral("cv_ini.mdb")));
    if (m_db->isPostgres()) {
        local.execute(QStringLiteral("INSERT INTO tbl_local (cvAccess, cvSQL, cvUseSQLDefault, CVsqlCustomStr) VALUES (0, -1, 0, %1)")
                          .arg(db::Dialect::textLiteral(m_db->connectionString())));
    } else {
        // Keeps everything after the first marker: "provider=SQLite;Data Source=/tmp/a.db" yields
        // "/tmp/a.db".
        const QString path = m_db->connectionString().section(QStringLiteral("Data Source="), 1);
        local.execute(QStringLiteral("INSERT INTO tbl_local (cvAccess, cvSQL, CVuseAccessDefault, CVaccessProvider, CVdataPath) "
                                     "VALUES (-1, 0, -1, 'SQLite', %1)")
                          .arg(db::Dialect::textLiteral(path)));
    }
}

void StartUp::loginWith(const QString &id, const QString &password, bool remember, const QString &confirm)
{
    // Captures by value, so the handler can outlive this call's arguments.
    ctx.modals.expect([=](QDialog &d) {
        auto &login = static_cast<frm_login &>(d);
        login.txt_UserID->setText(id);
        login.txt_password->setText(password);
        // A null confirm repeats the password; an empty but non-null one leaves the second field
        // blank.
        login.txt_password2->setText(confirm.isNull() ? password : confirm);
        login.chk_rememberPass->setChecked(remember);
        login.cmd_OK->click();
        return d.result();
    });
}
