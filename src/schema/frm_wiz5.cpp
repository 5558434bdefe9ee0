#include "frm_wiz5.h"

#include "bindings.h"
#include "connection_string.h"
#include "data_control.h"
#include "error.h"
#include "key_preview.h"
#include "recordset.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The password box shows "*" for each character, whatever the style's own mask.
class AsteriskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QLineEdit *settingBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

}

frm_wiz5::frm_wiz5(schema::ConnectionWizard &wizard)
    : WizardSettingsPage(wizard, 5, QStringLiteral("frm_wiz5"), QStringLiteral("MS SQL Server Database Connection Settings"))
{
    opt_useDefault = addOption(QStringLiteral("opt_useDefault"), QStringLiteral("Use Default SQL Server Settings (Recommended)"));
    auto *settings = new QFormLayout;
    settings->setContentsMargins(22, 0, 0, 8);
    txt_CVsqlDriver = settingBox(this, QStringLiteral("txt_CVsqlDriver"));
    txt_CVsqlServer = settingBox(this, QStringLiteral("txt_CVsqlServer"));
    txt_CVsqlServer->setMinimumWidth(280);
    txt_CVsqlDatabase = settingBox(this, QStringLiteral("txt_CVsqlDatabase"));
    txt_CVsqlUID = settingBox(this, QStringLiteral("txt_CVsqlUID"));
    txt_CVsqlPWD = settingBox(this, QStringLiteral("txt_CVsqlPWD"));
    txt_CVsqlPWD->setEchoMode(QLineEdit::Password);
    // Owned by the page, which outlives the box that uses it.
    auto *asterisks = new AsteriskStyle;
    asterisks->setParent(this);
    txt_CVsqlPWD->setStyle(asterisks);
    settings->addRow(QStringLiteral("Driver"), txt_CVsqlDriver);
    settings->addRow(QStringLiteral("Server"), txt_CVsqlServer);
    settings->addRow(QStringLiteral("Database"), txt_CVsqlDatabase);
    settings->addRow(QStringLiteral("UID"), txt_CVsqlUID);
    settings->addRow(QStringLiteral("Password"), txt_CVsqlPWD);
    frameLayout()->addLayout(settings);

    opt_useCustom = addOption(QStringLiteral("opt_useCustom"), QStringLiteral("Use Custom SQL Server Connection String"));
    txt_CVsqlCustomStr = new QPlainTextEdit(this);
    txt_CVsqlCustomStr->setObjectName(QStringLiteral("txt_CVsqlCustomStr"));
    txt_CVsqlCustomStr->setTabChangesFocus(true);
    txt_CVsqlCustomStr->setFixedHeight(txt_CVsqlCustomStr->fontMetrics().lineSpacing() * 3 + 12);
    auto *custom = new QVBoxLayout;
    custom->setContentsMargins(22, 0, 0, 0);
    custom->addWidget(txt_CVsqlCustomStr);
    frameLayout()->addLayout(custom);
    addNote(QStringLiteral("The database server is a PostgreSQL Server: give its host name or address as the Server, "
                           "followed by \":\" and the port when it is not the usual one."));

    m_bindings->bindText(txt_CVsqlDriver, QStringLiteral("CVsqlDriver"));
    m_bindings->bindText(txt_CVsqlServer, QStringLiteral("CVsqlServer"));
    m_bindings->bindText(txt_CVsqlDatabase, QStringLiteral("CVsqlDatabase"));
    m_bindings->bindText(txt_CVsqlUID, QStringLiteral("CVsqlUID"));
    m_bindings->bindText(txt_CVsqlPWD, QStringLiteral("CVsqlPWD"));
    m_bindings->bindNote(txt_CVsqlCustomStr, QStringLiteral("CVsqlCustomStr"));
    for (QWidget *box : std::initializer_list<QWidget *>{txt_CVsqlDriver, txt_CVsqlServer, txt_CVsqlDatabase, txt_CVsqlUID,
                                                         txt_CVsqlPWD, txt_CVsqlCustomStr})
        ctl::selectAllOnFocus(box);
    connectOptions();
}

void frm_wiz5::formLoad()
{
    const bool hasRow = openLocalRow();
    db::Recordset &rs = m_adoLocal->recordset();
    if (!hasRow) {
        // A workstation set up for the first time; the row is saved only by Finish.
        // The back-end path stays empty: nothing reads it on a server workstation.
        rs.addNew();
        rs.field(QStringLiteral("CVauditPath")).setValue(schema::nativePath(ctx().programFolder, QStringLiteral("cvdata")));
        // The server back-end's driver word here.
        rs.field(QStringLiteral("CVsqlDriver")).setValue(QStringLiteral("{PostgreSQL}"));
        // PostgreSQL tells database names apart by case; the name proposed is the
        // one the file back-end's page proposes and the README's recipe creates.
        rs.field(QStringLiteral("CVsqlDatabase")).setValue(QStringLiteral("corvane"));
        rs.field(QStringLiteral("CVsqlUID")).setValue(QStringLiteral("sa"));
        rs.field(QStringLiteral("cvAccess")).setValue(false);
        rs.field(QStringLiteral("cvUseSQLDefault")).setValue(true);
        rs.field(QStringLiteral("cvSQL")).setValue(true);
        rs.field(QStringLiteral("CVuseAccessDefault")).setValue(true);
        // The file back-end's provider word here.
        rs.field(QStringLiteral("CVaccessProvider")).setValue(QStringLiteral("SQLite"));
    } else {
        // The file back-end's settings stay as stored.
        rs.field(QStringLiteral("cvAccess")).setValue(false);
        rs.field(QStringLiteral("cvSQL")).setValue(true);
    }

    // Page 3 goes only once this page stands, so a failed load leaves it up.
    wizard().unloadPage(3);

    setOptionFromRow();
    enableSqlFields();
}

void frm_wiz5::enableSqlFields()
{
    setBoxColours({txt_CVsqlDriver, txt_CVsqlServer, txt_CVsqlDatabase, txt_CVsqlUID, txt_CVsqlPWD}, txt_CVsqlCustomStr);
}

QString frm_wiz5::connectionString() const
{
    if (opt_useDefault->isChecked())
        return db::serverConnectionString(txt_CVsqlDriver->text(), txt_CVsqlServer->text(), txt_CVsqlUID->text(),
                                          txt_CVsqlPWD->text(), txt_CVsqlDatabase->text());
    return txt_CVsqlCustomStr->toPlainText();
}

void frm_wiz5::goBack()
{
    // Page 3 sets its server option when it finds this page still loaded.
    try {
        wizard().showPage(*this, 3);
    } catch (const db::Error &e) {
        showError(e.number(), e.description(), int(ctl::MsgIcon::Critical));
    }
}
