/*
 * Builds a modal-style information box and fills it from the running session. The constructor
 * creates the widgets, lays them out and connects the buttons, then calls formLoad, which replaces
 * the starting texts with the program's title and version and with details of the connected
 * database. The size is fixed only after that, so it fits the real texts. The system information
 * button works apart from this: it goes through a list of program names and launches the first one
 * installed.
 */
#include "frm_about.h"

#include "frm_control.h"
#include "pictures.h"
#include "program_services.h"
#include "toolbar_pictures.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The topic handed to the help service when the help button is clicked.
constexpr int HelpContext = 1021;

// Decoded as UTF-8 in formLoad, so any accented character added here must be saved in that
// encoding. The literals join into one string, with a blank line between its two paragraphs.
const char *const Notice =
    "Corvane is built with the Qt toolkit, SQLite and the PostgreSQL client library, each used under "
    "its own licence. The pictures of the toolbar and of this box are drawn by the program itself.\n\n"
    "Warning: this computer program is protected by copyright law. Unauthorised reproduction or "
    "distribution of this program, or of any part of it, may result in civil and criminal penalties, "
    "and will be prosecuted to the maximum extent possible under the law.";

// The label is returned without a parent, so the caller must add it to a layout, which gives it an
// owner. Its text can be selected with the mouse, so a user can copy the database details.
QLabel *smallLabel(const QString &name, const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    QFont f = label->font();
    f.setPointSizeF(6.75);
    label->setFont(f);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}

frm_about::frm_about(frm_control &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_session(session)
    , m_tools(defaultSystemInfoTools())
{
    setObjectName(QStringLiteral("frm_about"));
    setWindowTitle(QStringLiteral("About Corvane"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(toolbarPictures::picture(1, 64));
    lblTitle = new QLabel(QStringLiteral("Application Title"));
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblVersion = new QLabel(QStringLiteral("Version"));
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    // Both labels become bold, but just the title grows: a 10 point font gives a 14 point title.
    for (QLabel *bold : {lblTitle, lblVersion}) {
        QFont f = bold->font();
        f.setBold(true);
        if (bold == lblTitle)
            f.setPointSizeF(f.pointSizeF() * 1.4);
        bold->setFont(f);
    }
    lblMaker = new QLabel(QStringLiteral("The Corvane developers"));
    lblMaker->setObjectName(QStringLiteral("lblMaker"));
    ctHyperLink1 = new QLabel(QStringLiteral("<a href=\"https://corvane.example.org/\">https://corvane.example.org/</a>"));
    ctHyperLink1->setObjectName(QStringLiteral("ctHyperLink1"));
    ctHyperLink1->setOpenExternalLinks(true);

    Frame1 = new QGroupBox(QStringLiteral("Backend Database Information"));
    Frame1->setObjectName(QStringLiteral("Frame1"));
    lbl_platform = smallLabel(QStringLiteral("lbl_platform"), QStringLiteral("lbl_platform"));
    lbl_version = smallLabel(QStringLiteral("lbl_version"), QStringLiteral("lbl_DBversion"));
    lbl_version->setWordWrap(true);
    // The database line can wrap, so height for two lines is reserved before the dialog's size is
    // fixed. Top alignment keeps a text of one line directly below the platform line.
    lbl_version->setMinimumHeight(2 * lbl_version->fontMetrics().height());
    lbl_version->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl_provider = smallLabel(QStringLiteral("lbl_provider"), QStringLiteral("lbl_provider"));
    auto *frameLayout = new QVBoxLayout(Frame1);
    frameLayout->addWidget(lbl_platform);
    frameLayout->addWidget(lbl_version);
    frameLayout->addWidget(lbl_provider);

    auto *line1 = new QFrame;
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setFrameShape(QFrame::HLine);
    line1->setFrameShadow(QFrame::Plain);
    line1->setStyleSheet(QStringLiteral("color: gray"));

    txt_disclaimer = new QPlainTextEdit;
    txt_disclaimer->setObjectName(QStringLiteral("txt_disclaimer"));
    txt_disclaimer->setReadOnly(true);
    txt_disclaimer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txt_disclaimer->setFixedHeight(90);

    cmd_help = new QToolButton;
    cmd_help->setObjectName(QStringLiteral("cmd_help"));
    cmd_help->setToolTip(QStringLiteral("Help"));
    cmd_help->setIcon(ctl::helpIcon());
    cmd_help->setIconSize(QSize(20, 20));
    cmd_help->setAutoRaise(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."));
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    // Push buttons in a dialog are auto-default unless told otherwise, and would take over Enter
    // when focused. With this off, Enter stays with OK.
    cmdSysInfo->setAutoDefault(false);
    cmdOK = new QPushButton(QStringLiteral("OK"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);

    auto *titles = new QVBoxLayout;
    titles->addWidget(lblTitle);
    titles->addWidget(lblVersion);
    titles->addWidget(lblMaker);
    titles->addWidget(ctHyperLink1);
    titles->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(titles, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmd_help);
    buttons->addStretch();
    buttons->addWidget(cmdSysInfo);
    buttons->addWidget(cmdOK);
    // Installing this layout on the dialog makes the dialog the owner of the widgets added through
    // the nested layouts, which were created without a parent.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Frame1);
    layout->addWidget(line1);
    layout->addWidget(txt_disclaimer);
    layout->addLayout(buttons);

    connect(cmd_help, &QToolButton::clicked, this, [this] { m_session.ctx.help.showTopic(HelpContext); });
    connect(cmdSysInfo, &QPushButton::clicked, this, &frm_about::StartSysInfo);
    // OK is also the cancel button: Esc rejects the dialog, which closes it the same way.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    // Must come after the widgets exist, because it writes to them, and before the size is
    // measured below.
    formLoad();
    // Takes the larger value in each direction: a hint of 400 by 350 becomes 460 by 350, while 520
    // by 350 stays as it is.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
}

void frm_about::formLoad()
{
    lblVersion->setText(QStringLiteral("Version %1.%2.%3")
                            .arg(ctl::appVersionMajor())
                            .arg(ctl::appVersionMinor())
                            .arg(ctl::appVersionRevision()));
    lblTitle->setText(ctl::appTitle().toUpper());
    txt_disclaimer->setPlainText(QString::fromUtf8(Notice));

    // From here each line is filled on its own: one whose values cannot be read keeps
    // the text it had.
    db::Connection &conn = m_session.dbConn;
    auto property = [&conn](const char *name) { return conn.property(QLatin1String(name)).toString(); };
    // Swallows database errors only; other exceptions pass through. Each step builds its whole
    // text before calling setText, so an error midway never leaves half a line.
    auto attempt = [](auto &&step) {
        try {
            step();
        } catch (const db::Error &) {
        }
    };
    // Declared outside the step that opens it, because the database line below still reads the
    // version from it.
    db::Recordset settings;
    attempt([&] {
        settings.open(QStringLiteral("SELECT * FROM CVINIT"), conn, db::adOpenForwardOnly, db::adLockReadOnly);
    });
    // Read when called, not here, so a failure falls inside the database line's own step and
    // leaves the platform and provider lines alone.
    auto version = [&settings] { return settings.value(QStringLiteral("CVdbVersion")).toString(); };
    const bool server = SessionState::flag(m_session.state.chk_SQL);
    attempt([&] {
        lbl_platform->setText(QStringLiteral("RDBMS: ") + property("DBMS Name") + QLatin1Char(' ') + property("DBMS Version"));
    });
    attempt([&] {
        lbl_provider->setText(QStringLiteral("PROVIDER: ") + property("Provider Friendly Name") + QLatin1Char(' ')
                              + property("Provider Version"));
    });
    // With the server flag set the line reads like "DATABASE: assets (5.2) ON host1", otherwise
    // like "DATABASE: assets.db (5.2)". One unreadable part gives up the whole line.
    attempt([&] {
        if (server)
            lbl_version->setText(QStringLiteral("DATABASE: ") + conn.defaultDatabase() + QStringLiteral(" (") + version()
                                 + QStringLiteral(") ON ") + property("Server Name"));
        else
            lbl_version->setText(QStringLiteral("DATABASE: ") + property("Data Source Name") + QStringLiteral(" (")
                                 + version() + QLatin1Char(')'));
    });
    settings.close();
}

// The order is the order of preference: hardware information tools come before the general system
// monitors.
QStringList frm_about::defaultSystemInfoTools()
{
    return {QStringLiteral("hardinfo2"),           QStringLiteral("hardinfo"),
            QStringLiteral("kinfocenter"),         QStringLiteral("lshw-gtk"),
            QStringLiteral("gnome-system-monitor"), QStringLiteral("mate-system-monitor"),
            QStringLiteral("xfce4-taskmanager")};
}

// If only kinfocenter and mate-system-monitor are installed, the first two names are skipped and
// kinfocenter is started. An empty list goes straight to the message.
void frm_about::StartSysInfo()
{
    for (const QString &tool : m_tools) {
        const QString path = QStandardPaths::findExecutable(tool);
        if (path.isEmpty())
            continue;
        // Started detached, so the tool keeps running after this program ends.
        if (QProcess::startDetached(path, {}))
            return;
        // A tool that is found but fails to start ends the search; later names are not tried and
        // the message is shown.
        break;
    }
    m_session.ctx.messages.msgBox(QStringLiteral("System Information Is Unavailable At This Time"));
}
