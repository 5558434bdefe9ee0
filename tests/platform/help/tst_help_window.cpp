#include "help_window.h"
#include "program_services.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

namespace {

// The pages a document links to, as file names.
QSet<QString> linksOf(const QTextDocument &document)
{
    QSet<QString> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextCharFormat f = it.fragment().charFormat(); f.isAnchor() && !f.anchorHref().isEmpty())
                links.insert(f.anchorHref());
    return links;
}

QString shownFile(const ctl::HelpWindow &help)
{
    return QFileInfo(help.browser()->source().toLocalFile()).fileName();
}

}

class TestHelpWindow : public QObject {
    Q_OBJECT

private slots:
    void eachContextOpensItsOwnTopic_data();
    void eachContextOpensItsOwnTopic();
    void contentsLeadToEveryTopicAndBack();
    void unknownContextShowsTheContents();
    void navigationGoesBackAndToTheContents();
    void missingHelpFolderIsSaidPlainly();
    void opensInsideTheScreen_data();
    void opensInsideTheScreen();
};

void TestHelpWindow::eachContextOpensItsOwnTopic_data()
{
    QTest::addColumn<int>("context");
    // The context numbers of the program's Help buttons.
    for (int context = 1000; context <= 1022; ++context)
        QTest::addRow("%d", context) << context;
}

void TestHelpWindow::eachContextOpensItsOwnTopic()
{
    QFETCH(int, context);
    ctl::HelpWindow help(ctl::programFolder());
    help.showTopic(context);
    QVERIFY(help.isVisible());
    QCOMPARE(shownFile(help), QStringLiteral("%1.html").arg(context));
    QVERIFY(!help.browser()->documentTitle().isEmpty());
    QCOMPARE(help.windowTitle(), QStringLiteral("Corvane Help - ") + help.browser()->documentTitle());
    // Every topic leads back to the contents.
    QVERIFY(linksOf(*help.browser()->document()).contains(QStringLiteral("contents.html")));
}

void TestHelpWindow::contentsLeadToEveryTopicAndBack()
{
    ctl::HelpWindow help(ctl::programFolder());
    help.showContents();
    QCOMPARE(shownFile(help), QStringLiteral("contents.html"));
    const QSet<QString> links = linksOf(*help.browser()->document());
    for (const QString &link : links)
        QVERIFY2(QFileInfo::exists(QDir(help.helpFolder()).filePath(link)), qPrintable(link));
    for (int context = 1000; context <= 1022; ++context)
        QVERIFY2(links.contains(QStringLiteral("%1.html").arg(context)), qPrintable(QString::number(context)));
    // The welcome at a first login points to this topic.
    QVERIFY(links.contains(QStringLiteral("getting-started.html")));
}

void TestHelpWindow::unknownContextShowsTheContents()
{
    ctl::HelpWindow help(ctl::programFolder());
    help.showTopic(4242);
    QVERIFY(help.isVisible());
    QCOMPARE(shownFile(help), QStringLiteral("contents.html"));
}

void TestHelpWindow::navigationGoesBackAndToTheContents()
{
    ctl::HelpWindow help(ctl::programFolder());
    help.showContents();
    // Following a link of the contents.
    help.browser()->setSource(help.browser()->source().resolved(QUrl(QStringLiteral("1008.html"))));
    QCOMPARE(shownFile(help), QStringLiteral("1008.html"));
    QVERIFY(help.browser()->isBackwardAvailable());
    help.browser()->backward();
    QCOMPARE(shownFile(help), QStringLiteral("contents.html"));
    help.showTopic(1021);
    help.contentsAction()->trigger();
    QCOMPARE(shownFile(help), QStringLiteral("contents.html"));
}

void TestHelpWindow::missingHelpFolderIsSaidPlainly()
{
    QTemporaryDir empty;
    ctl::HelpWindow help(empty.path());
    help.showTopic(1008);
    QVERIFY(help.isVisible());
    QVERIFY(help.browser()->toPlainText().contains(QDir(empty.path()).filePath(QStringLiteral("help"))));
}

void TestHelpWindow::opensInsideTheScreen_data()
{
    QTest::addColumn<QPoint>("leftAt"); // where it was left before it opens again; null at its first opening
    QTest::addRow("first opening") << QPoint();
    QTest::addRow("left over the bottom edge") << QPoint(2, 479);
    QTest::addRow("left over the right edge") << QPoint(700, 20);
}

// The help window opens wholly inside the screen's work area at a size that shows its
// toolbar and a page, and a window left partly off the screen comes back inside when
// help is asked for again.
void TestHelpWindow::opensInsideTheScreen()
{
    QFETCH(QPoint, leftAt);
    ctl::HelpWindow help(ctl::programFolder());
    help.showContents();
    if (!leftAt.isNull()) {
        help.hide();
        help.move(leftAt);
        help.showTopic(1001);
    }
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    const QRect screen = help.screen()->availableGeometry();
    const QRect at = help.frameGeometry();
    QVERIFY2(screen.contains(at), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())));
    QVERIFY(help.width() >= help.minimumSizeHint().width() && help.height() >= help.minimumSizeHint().height());
    // A page of text, not a strip.
    QVERIFY(help.browser()->viewport()->height() >= help.fontMetrics().height() * 20);
}

QTEST_MAIN(TestHelpWindow)
#include "tst_help_window.moc"
