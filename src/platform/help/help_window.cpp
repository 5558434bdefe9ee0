#include "help_window.h"

#include "window_size.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace ctl {

namespace {

const char *const ContentsFile = "contents.html";
// Room for the toolbar and a page of text.
const QSize DesignTwips(9600, 8400);

}

HelpWindow::HelpWindow(const QString &programFolder, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_folder(QDir(programFolder).filePath(QStringLiteral("help")))
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Corvane Help"));
    ctl::setDesignSize(*this, DesignTwips);
    // Esc closes it, as it closes every other window that stands on its own.
    auto *close = new QAction(this);
    close->setObjectName(QStringLiteral("helpClose"));
    close->setShortcut(QKeySequence::Cancel);
    close->setShortcutContext(Qt::WindowShortcut);
    addAction(close);
    connect(close, &QAction::triggered, this, &QWidget::close);
}

QTextBrowser *HelpWindow::browser() const
{
    // The window is made at start-up, before the login; its browser and toolbar
    // (the toolbar's icons are read from image files) wait until help is first
    // asked for, so that the login is not kept waiting for them.
    if (!m_browser)
        const_cast<HelpWindow *>(this)->build();
    return m_browser;
}

QAction *HelpWindow::contentsAction() const
{
    browser();
    return m_contents;
}

void HelpWindow::build()
{
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    m_browser->setSearchPaths({m_folder});
    // Pages of the help folder open here; web addresses open in the desktop's browser.
    m_browser->setOpenExternalLinks(true);

    auto *tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_contents = tools->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("&Contents"));
    m_back = tools->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("&Back"));
    m_forward = tools->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("&Forward"));
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_browser);

    connect(m_contents, &QAction::triggered, this, &HelpWindow::showContents);
    connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::updateTitle);
}

QString HelpWindow::topicFile(int context) const
{
    return QDir(m_folder).filePath(QStringLiteral("%1.html").arg(context));
}

void HelpWindow::showTopic(int context)
{
    const QString file = topicFile(context);
    present(QFileInfo::exists(file) ? file : QDir(m_folder).filePath(QLatin1String(ContentsFile)));
}

void HelpWindow::showContents()
{
    present(QDir(m_folder).filePath(QLatin1String(ContentsFile)));
}

void HelpWindow::present(const QString &file)
{
    if (QFileInfo::exists(file)) {
        browser()->setSource(QUrl::fromLocalFile(file));
    } else {
        browser()->setHtml(QStringLiteral("<h2>Corvane Help</h2><p>The help pages are not installed. They belong in "
                                          "the folder <b>%1</b>.</p>")
                               .arg(m_folder.toHtmlEscaped()));
        updateTitle();
    }
    ctl::sizeOnItsOwn(*this);
    show();
    raise();
    activateWindow();
}

void HelpWindow::updateTitle()
{
    const QString page = m_browser->documentTitle();
    setWindowTitle(page.isEmpty() ? QStringLiteral("Corvane Help") : QStringLiteral("Corvane Help - ") + page);
}

}
