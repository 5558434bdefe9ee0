#include "connection_wizard.h"

#include "frm_wiz1.h"
#include "frm_wiz2.h"
#include "frm_wiz3.h"
#include "frm_wiz4.h"
#include "frm_wiz5.h"

#include "backend_builder.h"
#include "bindings.h"
#include "data_control.h"
#include "error.h"
#include "file_attributes.h"
#include "pictures.h"
#include "recordset.h"
#include "schema.h"
#include "waiting.h"

#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace schema {

QString nativePath(const QString &folder, const QString &name)
{
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + name);
}

ConnectionWizard::Hold::Hold(ConnectionWizard &wizard) : m_wizard(wizard)
{
    ++m_wizard.m_holds;
}

ConnectionWizard::Hold::~Hold()
{
    m_wizard.release();
}

ConnectionWizard::ConnectionWizard(ctl::AppContext &ctx, WizardHost &host, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_host(host)
{
}

ConnectionWizard::~ConnectionWizard()
{
    // Settings pages first: their data controls let go of the local connection.
    for (int n = 5; n >= 1; --n)
        m_pages[size_t(n)].reset();
    m_discarded.clear();
}

void ConnectionWizard::showFirstPage(bool modal)
{
    const Hold hold(*this);
    // A page 1 still up from an earlier entry is replaced (load discards it first), so
    // the page always shows the settings as they are now.
    WizardPage *first = load(1);
    if (modal) {
        m_ctx.modals.runModal(*first);
    } else {
        first->show();
        first->raise();
        first->activateWindow();
    }
}

bool ConnectionWizard::isPageLoaded(int page) const
{
    return this->page(page) != nullptr;
}

void ConnectionWizard::unloadPage(int page)
{
    discard(page);
}

WizardPage *ConnectionWizard::page(int number) const
{
    if (number < 1 || number > 5)
        return nullptr;
    return m_pages[size_t(number)].get();
}

void ConnectionWizard::showPage(WizardPage &from, int number)
{
    const Hold hold(*this);
    WizardPage *next = load(number);
    from.hide();
    m_ctx.modals.runModal(*next);
}

void ConnectionWizard::unloadIfCurrent(WizardPage &page)
{
    if (this->page(page.pageNumber()) == &page)
        discard(page.pageNumber());
}

std::unique_ptr<WizardPage> ConnectionWizard::makePage(int number)
{
    switch (number) {
    case 1:
        return std::make_unique<frm_wiz1>(*this);
    case 2:
        return std::make_unique<frm_wiz2>(*this);
    case 3:
        return std::make_unique<frm_wiz3>(*this);
    case 4:
        return std::make_unique<frm_wiz4>(*this);
    case 5:
        return std::make_unique<frm_wiz5>(*this);
    }
    return nullptr;
}

WizardPage *ConnectionWizard::load(int number)
{
    const Hold hold(*this);
    discard(number);
    m_pages[size_t(number)] = makePage(number);
    WizardPage *made = m_pages[size_t(number)].get();
    try {
        made->formLoad();
    } catch (const db::Error &) {
        unloadIfCurrent(*made);
        throw;
    }
    return made;
}

void ConnectionWizard::discard(int number)
{
    if (number < 1 || number > 5 || !m_pages[size_t(number)])
        return;
    std::unique_ptr<WizardPage> page = std::move(m_pages[size_t(number)]);
    // Hiding a page that runs modally also ends its modal loop, once the pages shown
    // from inside it have returned.
    page->hide();
    m_discarded.push_back(std::move(page));
}

void ConnectionWizard::release()
{
    if (--m_holds > 0 || m_discarded.empty())
        return;
    // The handler that released the last hold is itself still running in a page that
    // may be among the discarded ones; they go once it has returned.
    QTimer::singleShot(0, this, [this] { destroyDiscarded(); });
}

void ConnectionWizard::destroyDiscarded()
{
    if (m_holds == 0)
        m_discarded.clear();
}

namespace {

// The small picture at the top right of every page: a database drum.
QPixmap wizardPicture()
{
    const int w = 40, h = 44;
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body(52, 101, 164), top(114, 159, 207), edge(32, 74, 135);
    const QRectF drum(4, 6, w - 8, h - 12);
    const qreal cap = 10;
    QPainterPath side;
    side.moveTo(drum.left(), drum.top() + cap / 2);
    side.lineTo(drum.left(), drum.bottom() - cap / 2);
    side.arcTo(QRectF(drum.left(), drum.bottom() - cap, drum.width(), cap), 180, 180);
    side.lineTo(drum.right(), drum.top() + cap / 2);
    side.closeSubpath();
    p.setPen(QPen(edge, 1.2));
    p.setBrush(body);
    p.drawPath(side);
    for (qreal y : {drum.top() + drum.height() / 3, drum.top() + 2 * drum.height() / 3}) {
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(drum.left(), y - cap / 2, drum.width(), cap), 180 * 16, 180 * 16);
    }
    p.setBrush(top);
    p.drawEllipse(QRectF(drum.left(), drum.top(), drum.width(), cap));
    return pixmap;
}

}

WizardPage::WizardPage(ConnectionWizard &wizard, int number, const QString &formName, const QString &title)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_wizard(wizard), m_number(number)
{
    setObjectName(formName);
    setWindowTitle(QStringLiteral("Corvane 2003 Database Connection Wizard"));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setContentsMargins(18, 14, 18, 14);
    outer->setSpacing(12);

    auto *header = new QHBoxLayout;
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("lbl_step"));
    QFont titleFont = m_title->font();
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    header->addWidget(m_title, 1, Qt::AlignLeft | Qt::AlignVCenter);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("img_wizard"));
    picture->setPixmap(wizardPicture());
    header->addWidget(picture, 0, Qt::AlignRight | Qt::AlignTop);
    outer->addLayout(header);

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("frame_options"));
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setFrameShadow(QFrame::Sunken);
    m_frame->setMinimumWidth(460);
    m_frameLayout = new QVBoxLayout(m_frame);
    m_frameLayout->setContentsMargins(16, 14, 16, 14);
    m_frameLayout->setSpacing(8);
    outer->addWidget(m_frame);

    auto *buttons = new QHBoxLayout;
    m_leftButtons = new QHBoxLayout;
    m_rightButtons = new QHBoxLayout;
    m_help = new QPushButton(ctl::helpIcon(), QString(), this);
    m_help->setObjectName(QStringLiteral("cmd_help"));
    m_help->setToolTip(QStringLiteral("Help"));
    m_help->setAutoDefault(false);
    m_leftButtons->addWidget(m_help);
    buttons->addLayout(m_leftButtons);
    buttons->addStretch(1);
    buttons->addLayout(m_rightButtons);
    outer->addLayout(buttons);

    connect(m_help, &QPushButton::clicked, this, [this] { ctx().help.showTopic(HelpContext); });
}

WizardPage::~WizardPage() = default;

QRadioButton *WizardPage::addOption(const QString &name, const QString &caption)
{
    auto *option = new QRadioButton(caption, m_frame);
    option->setObjectName(name);
    QPalette blue = option->palette();
    blue.setColor(QPalette::WindowText, optionColor());
    option->setPalette(blue);
    m_frameLayout->addWidget(option);
    return option;
}

QLabel *WizardPage::addNote(const QString &text)
{
    auto *note = new QLabel(text, m_frame);
    note->setWordWrap(true);
    QPalette red = note->palette();
    red.setColor(QPalette::WindowText, noteColor());
    note->setPalette(red);
    note->setContentsMargins(22, 0, 0, 6); // under its option's caption
    m_frameLayout->addWidget(note);
    return note;
}

QPushButton *WizardPage::addButton(const QString &name, const QString &caption, bool right)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setMinimumWidth(96);
    (right ? m_rightButtons : m_leftButtons)->addWidget(button);
    return button;
}

void WizardPage::setDefaultButton(QPushButton *button)
{
    button->setDefault(true);
    button->setFocus();
}

void WizardPage::connectClicked(QAbstractButton *button, std::function<void()> handler)
{
    connect(button, &QAbstractButton::clicked, this, [this, handler] {
        const ConnectionWizard::Hold hold(m_wizard);
        handler();
    });
}

void WizardPage::showError(long number, const QString &description, int icon)
{
    ctx().messages.msgBox(QString::number(number) + QStringLiteral("\n\n") + description, ctl::MsgButtons::OkOnly,
                          ctl::MsgIcon(icon));
}

QString WizardPage::localFilePath() const
{
    try {
        return db::parseConnectionString(host().localConnection().connectionString()).path;
    } catch (const db::Error &) {
        return QString();
    }
}

bool WizardPage::localFileDamaged() const
{
    const QString path = localFilePath();
    return !path.isEmpty() && isDamagedLocalFile(path);
}

void WizardPage::reject()
{
    // Esc presses the cancel button; the page never closes by itself.
    if (m_cancelButton && m_cancelButton->isEnabled())
        m_cancelButton->click();
}

void WizardPage::closeEvent(QCloseEvent *event)
{
    // No control box: the page leaves only through its own buttons.
    if (event->spontaneous())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

WizardSettingsPage::WizardSettingsPage(ConnectionWizard &wizard, int number, const QString &formName, const QString &title)
    : WizardPage(wizard, number, formName, title)
    , m_adoLocal(new db::DataControl(wizard.host().sharedConnections(), this))
    , m_bindings(new ctl::Bindings(*m_adoLocal, this))
{
    m_adoLocal->setObjectName(QStringLiteral("Ado_Local"));
    cmd_testCon = addButton(QStringLiteral("cmd_testCon"), QStringLiteral("&Test Connection"), false);
    cmd_back = addButton(QStringLiteral("cmd_back"), QStringLiteral("<< &Back"));
    cmd_finish = addButton(QStringLiteral("cmd_finish"), QStringLiteral("&Finish >>"));
    setCancelButton(cmd_back);
    setDefaultButton(cmd_finish);

    onClicked(cmd_testCon, [this] { testClicked(); });
    onClicked(cmd_back, [this] { backClicked(); });
    onClicked(cmd_finish, [this] { finishClicked(); });
}

WizardSettingsPage::~WizardSettingsPage()
{
    closeLocalRow();
}

void WizardSettingsPage::closeLocalRow()
{
    // Closing drops an edit nobody finished; a row added on loading is not saved.
    try {
        m_adoLocal->recordset().close();
    } catch (const db::Error &) {
        // Nothing is left open to close.
    }
}

void WizardSettingsPage::connectOptions()
{
    onClicked(opt_useDefault, [this] { optionClicked(true); });
    onClicked(opt_useCustom, [this] { optionClicked(false); });
}

bool WizardSettingsPage::openLocalRow()
{
    m_adoLocal->setConnectionString(host().localConnection().connectionString());
    m_adoLocal->setRecordSource(QStringLiteral("SELECT * FROM tbl_local"));
    try {
        m_adoLocal->refresh();
    } catch (const db::Error &) {
        // A damaged local file cannot hold the row: it is edited in a new settings
        // file, which Finish puts in the damaged one's place. Leaving the wizard
        // leaves everything as it was.
        if (!localFileDamaged())
            throw;
        m_newLocalFolder = std::make_unique<QTemporaryDir>();
        const QString fresh = QDir(m_newLocalFolder->path()).filePath(QFileInfo(localFilePath()).fileName());
        createLocalFile(fresh);
        m_adoLocal->setConnectionString(QStringLiteral("provider=SQLite;Data Source=") + fresh);
        m_adoLocal->refresh();
    }
    return !m_adoLocal->recordset().eof();
}

void WizardSettingsPage::setOptionFromRow()
{
    const QVariant flag = m_adoLocal->recordset().value(defaultFlagColumn());
    (!db::isNull(flag) && flag.toBool() ? opt_useDefault : opt_useCustom)->setChecked(true);
}

void WizardSettingsPage::setBoxColours(const QList<QWidget *> &settingBoxes, QWidget *customBox)
{
    const bool useDefault = opt_useDefault->isChecked();
    auto paint = [](QWidget *box, bool enabled) {
        box->setEnabled(enabled);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, enabled ? QColor(255, 255, 255) : QColor(192, 192, 192));
        box->setPalette(palette);
    };
    for (QWidget *box : settingBoxes)
        paint(box, useDefault);
    paint(customBox, !useDefault);
}

void WizardSettingsPage::optionClicked(bool useDefault)
{
    try {
        m_adoLocal->recordset().field(defaultFlagColumn()).setValue(useDefault);
    } catch (const db::Error &e) {
        showError(e.number(), e.description(), int(ctl::MsgIcon::Exclamation));
    }
    enableFields();
}

bool WizardSettingsPage::testConnection()
{
    long number = 0;
    QString description;
    {
        const ctl::WaitCursor wait;
        try {
            // Ado_BEtest: a connection of its own, given up again after the test.
            db::Connection backEnd;
            backEnd.setNameSpellings(nameSpellings());
            backEnd.open(connectionString());
            db::Recordset rs;
            rs.open(testSource(), backEnd);
            rs.close();
            backEnd.close();
            return true;
        } catch (const db::Error &e) {
            number = e.number();
            description = e.description();
        }
    }
    ctx().messages.msgBox(QString::number(number) + QStringLiteral("\n\n") + description
                              + QStringLiteral("\nAdjust the settings and try testing the connection again."),
                          ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
    return false;
}

void WizardSettingsPage::testClicked()
{
    // The row is not saved.
    if (testConnection())
        ctx().messages.msgBox(QStringLiteral("Connection Successful"), ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
    else
        ctx().messages.msgBox(QStringLiteral("Unable to establish a database connection"), ctl::MsgButtons::OkOnly,
                              ctl::MsgIcon::Exclamation);
}

void WizardSettingsPage::blanksToNull()
{
    db::Recordset &rs = m_adoLocal->recordset();
    for (int i = 0; i < rs.fieldCount(); ++i) {
        db::Field f = rs.field(i);
        const QVariant v = f.value();
        if (!db::isNull(v) && v.typeId() == QMetaType::QString && v.toString().isEmpty())
            f.setValue(QVariant());
    }
}

void WizardSettingsPage::finishClicked()
{
    if (!testConnection()) {
        ctx().messages.msgBox(QStringLiteral("Unable to establish a database connection"), ctl::MsgButtons::OkOnly,
                              ctl::MsgIcon::Exclamation);
        return;
    }
    // The row is saved as a whole; a save the local file refuses leaves the page up
    // with the edits still pending, as a failed test does.
    try {
        m_bindings->commitPending();
        db::Recordset &rs = m_adoLocal->recordset();
        // A new workstation is reminded of the update check two weeks early.
        if (rs.field(QStringLiteral("CVlastUpdate")).isNull())
            rs.field(QStringLiteral("CVlastUpdate")).setValue(QDateTime(QDate::currentDate().addDays(-15), QTime(0, 0)));
        blanksToNull();
        rs.update();
        if (m_newLocalFolder)
            replaceDamagedLocalFile();
    } catch (const db::Error &e) {
        showError(e.number(), e.description(), int(ctl::MsgIcon::Exclamation));
        return;
    }

    titleLabel()->setText(QStringLiteral("Connecting to Database..."));
    {
        const ctl::WaitCursor wait;
        ctx().pauser.pause(5000);
    }
    hide();
    // The restart closes the local connection under the row; the row is done with.
    closeLocalRow();
    // The start-up runs again with the settings just saved. It sees this page loaded,
    // so it does not hand over to the wizard a second time.
    host().restartStartUp();
    wizard().unloadIfCurrent(*this);
}

void WizardSettingsPage::replaceDamagedLocalFile()
{
    const QString path = localFilePath();
    const QString fresh = db::parseConnectionString(m_adoLocal->connectionString()).path;
    // The session lets go of the damaged file; the restart opens the new one.
    host().localConnection().close();
    // The new file keeps the mode the site gave the old one, and its owner and group,
    // but is never for other accounts: it holds the server login's password. The
    // copy takes the mode of the file in the private folder, and nothing is wider
    // meanwhile.
    std::optional<db::FileAttributes> kept = db::fileAttributes(path);
    if (kept) {
        kept->mode &= ~mode_t(OtherAccountsMode);
        db::giveFileAttributes(fresh, *kept);
    }
    const QString aside = setDamagedLocalFileAside(path);
    if (!QFile::copy(fresh, path))
        throw db::Error(75, QStringLiteral("The new local settings file %1 cannot be written.").arg(path));
    if (kept)
        db::giveFileAttributes(path, *kept);
    m_newLocalFolder.reset();
    ctx().messages.msgBox(QStringLiteral("The local settings file ") + path
                              + QStringLiteral(" could not be read. It was kept as ") + aside
                              + QStringLiteral(", and a new local settings file now holds these settings."),
                          ctl::MsgButtons::OkOnly, ctl::MsgIcon::Information);
}

void WizardSettingsPage::backClicked()
{
    try {
        if (m_adoLocal->editMode() != db::adEditNone)
            m_adoLocal->recordset().cancelUpdate();
    } catch (const db::Error &e) {
        showError(e.number(), e.description(), int(ctl::MsgIcon::Exclamation));
        return;
    }
    goBack();
}

}
