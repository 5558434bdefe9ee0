#include "frm_wiz2.h"

#include "backend_builder.h"
#include "error.h"
#include "file_attributes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

#include <cstring>

#include <sys/stat.h>

namespace {

// The program's runtime errors for files, by their old numbers.
constexpr long FileNotFound = 53;
constexpr long PathFileAccessError = 75;

}

frm_wiz2::frm_wiz2(schema::ConnectionWizard &wizard)
    : WizardPage(wizard, 2, QStringLiteral("frm_wiz2"), QStringLiteral("Create Database"))
{
    opt_createAccessDB = addOption(QStringLiteral("opt_createAccessDB"), QStringLiteral("Create CorvanBE.mdb Database"));
    opt_createAccessDBsam = addOption(QStringLiteral("opt_createAccessDBsam"),
                                      QStringLiteral("Create CorvanBE.mdb Database -- with sample data"));
    cmd_Back = addButton(QStringLiteral("cmd_Back"), QStringLiteral("<< &Back"));
    cmd_next = addButton(QStringLiteral("cmd_next"), QStringLiteral("&Next >>"));
    setCancelButton(cmd_Back);
    setDefaultButton(cmd_next);

    onClicked(cmd_next, [this] { nextClicked(); });
    onClicked(cmd_Back, [this] { backClicked(); });
}

void frm_wiz2::formLoad()
{
    wizard().unloadPage(1);
    wizard().unloadPage(4);
    opt_createAccessDBsam->setChecked(true);
}

void frm_wiz2::nextClicked()
{
    QString templateName;
    if (opt_createAccessDB->isChecked())
        templateName = QStringLiteral("newdb2000");
    else if (opt_createAccessDBsam->isChecked())
        templateName = QStringLiteral("samdb2000");
    else {
        ctx().messages.msgBox(QStringLiteral("No selection was made"), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
        return;
    }
    const bool withSample = opt_createAccessDBsam->isChecked();
    const QString templatePath = schema::nativePath(ctx().programFolder, templateName);

    const std::optional<QString> chosen = ctx().messages.saveFile(
        QString(), QStringLiteral("Corvane Data File (CorvanBE.mdb)|CorvanBE.mdb"), QStringLiteral("CorvanBE.mdb"), false);
    if (!chosen)
        return;
    m_chosenPath = QDir::toNativeSeparators(*chosen);

    // The back-end must keep its name: the last 13 characters are the separator and
    // "CorvanBE.mdb", letter case included ("/" here where the program has always
    // written "\").
    if (m_chosenPath.right(13) != QDir::separator() + QStringLiteral("CorvanBE.mdb")) {
        ctx().messages.msgBox(QStringLiteral("File must be named CorvanBE.mdb"), ctl::MsgButtons::OkOnly,
                              ctl::MsgIcon::Exclamation);
        return;
    }
    // Never over an existing back-end.
    if (QFileInfo::exists(m_chosenPath)) {
        ctx().messages.msgBox(QStringLiteral("CorvanBE.mdb already exists in this directory!"), ctl::MsgButtons::OkOnly,
                              ctl::MsgIcon::Critical);
        return;
    }

    if (!QFileInfo::exists(templatePath)) {
        showError(FileNotFound, QStringLiteral("File not found: ") + templatePath, int(ctl::MsgIcon::Critical));
        return;
    }
    // The copy is the template byte for byte, in a file that is the new back-end's
    // from its first byte: writable by its owner (an installed template may be read
    // only), and never for other accounts, as the installed template is, for it will
    // hold the users' passwords and records. It is made only where no file is, and a
    // copy that fails leaves none.
    const std::optional<db::FileAttributes> installed = db::fileAttributes(templatePath);
    const mode_t mode = ((installed ? installed->mode : mode_t(0600)) | S_IRUSR | S_IWUSR) & 0666
                        & ~mode_t(schema::OtherAccountsMode);
    if (const int error = db::copyToNewFile(templatePath, m_chosenPath, {mode, uid_t(-1), gid_t(-1)})) {
        showError(PathFileAccessError, QStringLiteral("Path/File access error: ") + QString::fromLocal8Bit(std::strerror(error)),
                  int(ctl::MsgIcon::Critical));
        return;
    }

    ctx().messages.msgBox(m_chosenPath + QStringLiteral(" was created successfully."), ctl::MsgButtons::OkOnly,
                          ctl::MsgIcon::Information);
    if (withSample)
        ctx().messages.msgBox(QStringLiteral("!!!!!IMPORTANT!!!!!\n\n"
                                             "Use 'guest' as the username for logging on to the sample database.\n\n"
                                             "There is not a password for this account."),
                              ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);

    // Page 4 takes the new file as the back-end path. The file stays whatever the
    // user does there.
    try {
        wizard().showPage(*this, 4);
    } catch (const db::Error &e) {
        showError(e.number(), e.description(), int(ctl::MsgIcon::Critical));
        return;
    }
    wizard().unloadIfCurrent(*this);
}

void frm_wiz2::backClicked()
{
    try {
        wizard().showPage(*this, 1);
    } catch (const db::Error &e) {
        showError(e.number(), e.description(), int(ctl::MsgIcon::Critical));
    }
}
