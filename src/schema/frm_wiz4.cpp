/*
 * Edits the file back-end's settings in the local row and builds the connection string from them.
 * Loading opens the row, takes the path from whichever of pages 2 and 3 is still loaded, writes it
 * to the row, and then unloads both pages. The text boxes are bound to the row's columns, so
 * formLoad fills fields and not boxes. The connection string is read from the boxes, and the
 * selected option decides which of them count. Going back relies on the page name remembered while
 * loading, as the page itself is gone by then.
 */
#include "frm_wiz4.h"

#include "frm_wiz2.h"
#include "frm_wiz3.h"

#include "bindings.h"
#include "data_control.h"
#include "error.h"
#include "key_preview.h"
#include "recordset.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

frm_wiz4::frm_wiz4(schema::ConnectionWizard &wizard)
    : WizardSettingsPage(wizard, 4, QStringLiteral("frm_wiz4"), QStringLiteral("MS Access Database Connection Settings"))
{
    opt_useDefault = addOption(QStringLiteral("opt_useDefault"), QStringLiteral("Use Default Access Settings (Recommended)"));
    auto *settings = new QFormLayout;
    settings->setContentsMargins(22, 0, 0, 8);
    txt_CVaccessProvider = new QLineEdit(this);
    txt_CVaccessProvider->setObjectName(QStringLiteral("txt_CVaccessProvider"));
    txt_CVDataPath = new QLineEdit(this);
    txt_CVDataPath->setObjectName(QStringLiteral("txt_CVDataPath"));
    txt_CVDataPath->setMinimumWidth(320);
    settings->addRow(QStringLiteral("Provider"), txt_CVaccessProvider);
    settings->addRow(QStringLiteral("CorvanBE.mdb Path"), txt_CVDataPath);
    frameLayout()->addLayout(settings);

    opt_useCustom = addOption(QStringLiteral("opt_useCustom"), QStringLiteral("Use Custom Connection String"));
    txt_CVaccessCustomStr = new QLineEdit(this);
    txt_CVaccessCustomStr->setObjectName(QStringLiteral("txt_CVaccessCustomStr"));
    auto *custom = new QVBoxLayout;
    custom->setContentsMargins(22, 0, 0, 0);
    custom->addWidget(txt_CVaccessCustomStr);
    frameLayout()->addLayout(custom);

    // These column names must match the fields formLoad writes, or a box would not show the value
    // set there.
    m_bindings->bindText(txt_CVaccessProvider, QStringLiteral("CVaccessProvider"));
    m_bindings->bindText(txt_CVDataPath, QStringLiteral("CVdataPath"));
    m_bindings->bindText(txt_CVaccessCustomStr, QStringLiteral("CVaccessCustomStr"));
    for (QWidget *box : {txt_CVaccessProvider, txt_CVDataPath, txt_CVaccessCustomStr})
        ctl::selectAllOnFocus(box);
    connectOptions();
}

void frm_wiz4::formLoad()
{
    const bool hasRow = openLocalRow();
    db::Recordset &rs = m_adoLocal->recordset();

    // The back-end path comes from the dialog of the page that led here.
    QVariant dataPath;
    // Page 3 is asked before page 2. If neither is loaded, dataPath stays invalid, so the path in
    // the row is left alone and m_cameFrom keeps its value.
    if (const frm_wiz3 *wiz3 = wizard().pageAs<frm_wiz3>(3)) {
        dataPath = wiz3->chosenPath();
        m_cameFrom = QStringLiteral("frm_wiz3");
    } else if (const frm_wiz2 *wiz2 = wizard().pageAs<frm_wiz2>(2)) {
        dataPath = wiz2->chosenPath();
        m_cameFrom = QStringLiteral("frm_wiz2");
    }

    if (!hasRow) {
        // A workstation set up for the first time; the row is saved only by Finish.
        rs.addNew();
        if (dataPath.isValid())
            rs.field(QStringLiteral("CVdataPath")).setValue(dataPath);
        // The folder the sample audit files are installed in, which the import window
        // also proposes: a new workstation's audit folder exists from the start.
        rs.field(QStringLiteral("CVauditPath")).setValue(schema::nativePath(ctx().programFolder, QStringLiteral("cvdata")));
        rs.field(QStringLiteral("cvAccess")).setValue(true);
        rs.field(QStringLiteral("CVuseAccessDefault")).setValue(true);
        // The file back-end's provider word here.
        rs.field(QStringLiteral("CVaccessProvider")).setValue(QStringLiteral("SQLite"));
        rs.field(QStringLiteral("cvSQL")).setValue(false);
        // The server back-end's driver word here.
        rs.field(QStringLiteral("CVsqlDriver")).setValue(QStringLiteral("{PostgreSQL}"));
        rs.field(QStringLiteral("CVsqlDatabase")).setValue(QStringLiteral("corvane"));
        rs.field(QStringLiteral("CVsqlUID")).setValue(QStringLiteral("sa"));
        rs.field(QStringLiteral("cvUseSQLDefault")).setValue(true);
    } else {
        // The other settings keep their stored values.
        if (dataPath.isValid())
            rs.field(QStringLiteral("CVdataPath")).setValue(dataPath);
        // Coming through this page makes the file back-end the current kind. The two flags are set
        // together because page 3 tests cvAccess first and would ignore cvSQL if both were true.
        rs.field(QStringLiteral("cvAccess")).setValue(true);
        rs.field(QStringLiteral("cvSQL")).setValue(false);
    }

    // Not before this point: the path and m_cameFrom are taken from these pages above.
    wizard().unloadPage(2);
    wizard().unloadPage(3);

    setOptionFromRow();
    enableAccessFields();
}

void frm_wiz4::enableAccessFields()
{
    // The first group belongs to the default option, the last box to the custom string.
    setBoxColours({txt_CVaccessProvider, txt_CVDataPath}, txt_CVaccessCustomStr);
}

QString frm_wiz4::connectionString() const
{
    // With SQLite as provider and /data/CorvanBE.mdb as path this gives "provider=SQLite;Data
    // Source=/data/CorvanBE.mdb". The custom text is returned exactly as typed, even when empty.
    if (opt_useDefault->isChecked())
        return QStringLiteral("provider=") + txt_CVaccessProvider->text() + QStringLiteral(";Data Source=") + txt_CVDataPath->text();
    return txt_CVaccessCustomStr->text();
}

void frm_wiz4::goBack()
{
    // Any name other than frm_wiz3, the empty one included, leads to page 2. Either page unloads
    // this one in its formLoad, and page 3 then selects its Access option because page 1 is not
    // loaded.
    const int previous = m_cameFrom == QLatin1String("frm_wiz3") ? 3 : 2;
    try {
        wizard().showPage(*this, previous);
    } catch (const db::Error &e) {
        showError(e.number(), e.description(), int(ctl::MsgIcon::Critical));
    }
}
