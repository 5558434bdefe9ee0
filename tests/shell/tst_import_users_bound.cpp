#include "import_users.h"
#include "test_domain.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using ctl::MsgAnswer;

// The domain user import from a directory that only bound users may read, as the user
// the LDAP client library's configuration names (SASL EXTERNAL). The library reads its
// configuration once per process, so this program configures it before any import.
class TestImportUsersBound : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { configureSaslExternal(m_configuration); }
    void importsAsTheConfiguredUser_data() { testdb::addEngineRows(); }
    void importsAsTheConfiguredUser();

private:
    QTemporaryDir m_configuration;
};

void TestImportUsersBound::importsAsTheConfiguredUser()
{
    CV_TEST_BOUND_DOMAIN(domain);
    CV_ADMIN_SESSION(a);
    frm_configureCorvane &w = openDialog(a);
    a.s.ctx.messages.answerInput(domain);
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_importUserList->click();
    QCOMPARE(a.s.ctx.messages.texts(), QStringList({QStringLiteral("Domain Name: "), counts(8, 0)}));
    QCOMPARE(a.s.ctx.messages.prompts().at(1).icon, ctl::MsgIcon::Information);
    QStringList ids;
    for (const QString &row : users(a.backEnd()))
        ids << row.section(QLatin1Char('|'), 0, 0);
    QStringList expected{QStringLiteral("admin")};
    for (const directory::Account &account : expectedAccounts())
        expected << account.name;
    expected.sort(Qt::CaseInsensitive);
    QCOMPARE(ids, expected);
    w.cmd_cancel->click();
}

QTEST_MAIN(TestImportUsersBound)
#include "tst_import_users_bound.moc"
