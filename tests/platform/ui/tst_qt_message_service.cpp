/*
 * Drives the real Qt message service through the dialogs it opens. A service call blocks in a
 * modal dialog, so a test first arms a poller with whenShown(); the dialog's own event loop runs
 * it, and its handler notes what the dialog shows and then closes it. Only then does the call
 * return, and the test compares the answer and the notes with the expected values. Handlers write
 * to the test's locals by reference, which works because the dialog has closed before the test
 * function ends.
 */
#include "qt_message_service.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

using ctl::MsgAnswer;
using ctl::MsgButtons;
using ctl::MsgDefault;
using ctl::MsgIcon;

namespace {

// Runs `handle` on the modal dialog of type T as soon as the service has shown it.
template <typename T>
void whenShown(std::function<void(T *)> handle)
{
    // Has to be running before the service is called, since that call does not return until the
    // dialog is closed.
    auto *poll = new QTimer;
    poll->setInterval(10);
    // Both are captured by value, because whenShown() has long returned when the timer fires.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, handle] {
        // Ticks before the dialog is up find no modal widget, or one of another type; the cast
        // gives null and polling goes on.
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // deleteLater() rather than delete, because this code is running inside the timer's
            // own signal. The timer is stopped before the handler is called, so that an event loop
            // turned by the handler cannot bring a second tick for the same dialog.
            poll->deleteLater();
            poll->stop();
            handle(dialog);
        }
    });
    poll->start();
}

}

// The first three tests create the service without a main window; the last passes one, to check
// which window becomes the parent of a prompt.
class TestQtMessageService : public QObject {
    Q_OBJECT

private slots:
    void messageBoxShowsButtonsAndReturnsTheClickedOne_data();
    void messageBoxShowsButtonsAndReturnsTheClickedOne();
    void inputBoxReturnsTextOrEmptyOnCancel_data();
    void inputBoxReturnsTextOrEmptyOnCancel();
    void saveDialogGetsQtFilterAndOverwriteChoice_data();
    void saveDialogGetsQtFilterAndOverwriteChoice();
    void promptsAreCentredOnTheWindowTheUserSees_data();
    void promptsAreCentredOnTheWindowTheUserSees();
};

// The first four columns are what the caller passes; the others give the Qt box expected, the
// button to click and the answer. The default button goes by position: Button2 of Yes/No is No,
// Button3 of Yes/No/Cancel is Cancel.
void TestQtMessageService::messageBoxShowsButtonsAndReturnsTheClickedOne_data()
{
    QTest::addColumn<MsgButtons>("buttons");
    QTest::addColumn<MsgIcon>("icon");
    QTest::addColumn<MsgDefault>("defaultButton");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QMessageBox::Icon>("qtIcon");
    QTest::addColumn<QMessageBox::StandardButtons>("shownButtons");
    QTest::addColumn<QMessageBox::StandardButton>("qtDefault");
    QTest::addColumn<QMessageBox::StandardButton>("click");
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<QString>("caption");

    QTest::newRow("ok only, no title")
        << MsgButtons::OkOnly << MsgIcon::Information << MsgDefault::Button1 << QString()
        << QMessageBox::Information << QMessageBox::StandardButtons(QMessageBox::Ok)
        << QMessageBox::Ok << QMessageBox::Ok << MsgAnswer::Ok << "Corvane 2003";
    QTest::newRow("yes no, second default, answer no")
        << MsgButtons::YesNo << MsgIcon::Question << MsgDefault::Button2 << "Delete"
        << QMessageBox::Question << (QMessageBox::Yes | QMessageBox::No)
        << QMessageBox::No << QMessageBox::No << MsgAnswer::No << "Delete";
    // The default is Cancel but Yes is clicked, so the answer has to come from the click.
    QTest::newRow("yes no cancel, third default, answer yes")
        << MsgButtons::YesNoCancel << MsgIcon::Exclamation << MsgDefault::Button3 << QString()
        << QMessageBox::Warning << (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
        << QMessageBox::Cancel << QMessageBox::Yes << MsgAnswer::Yes << "Corvane 2003";
    QTest::newRow("abort retry ignore, answer ignore")
        << MsgButtons::AbortRetryIgnore << MsgIcon::Critical << MsgDefault::Button2 << QString()
        << QMessageBox::Critical << (QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore)
        << QMessageBox::Retry << QMessageBox::Ignore << MsgAnswer::Ignore << "Corvane 2003";
    // Retry and Cancel are two buttons, so Button3 points past the end and Retry becomes the
    // default.
    QTest::newRow("retry cancel, default beyond the buttons falls back to the first")
        << MsgButtons::RetryCancel << MsgIcon::None << MsgDefault::Button3 << QString()
        << QMessageBox::NoIcon << (QMessageBox::Retry | QMessageBox::Cancel)
        << QMessageBox::Retry << QMessageBox::Cancel << MsgAnswer::Cancel << "Corvane 2003";
    QTest::newRow("ok cancel, answer ok")
        << MsgButtons::OkCancel << MsgIcon::None << MsgDefault::Button1 << QString()
        << QMessageBox::NoIcon << (QMessageBox::Ok | QMessageBox::Cancel)
        << QMessageBox::Ok << QMessageBox::Ok << MsgAnswer::Ok << "Corvane 2003";
}

void TestQtMessageService::messageBoxShowsButtonsAndReturnsTheClickedOne()
{
    QFETCH(MsgButtons, buttons);
    QFETCH(MsgIcon, icon);
    QFETCH(MsgDefault, defaultButton);
    QFETCH(QString, title);
    QFETCH(QMessageBox::Icon, qtIcon);
    QFETCH(QMessageBox::StandardButtons, shownButtons);
    QFETCH(QMessageBox::StandardButton, qtDefault);
    QFETCH(QMessageBox::StandardButton, click);
    QFETCH(MsgAnswer, answer);
    QFETCH(QString, caption);

    QString seenCaption;
    QString seenText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons seenButtons;
    QMessageBox::StandardButton seenDefault = QMessageBox::NoButton;
    whenShown<QMessageBox>([&](QMessageBox *box) {
        seenCaption = box->windowTitle();
        seenText = box->text();
        seenIcon = box->icon();
        seenButtons = box->standardButtons();
        // defaultButton() gives a widget; standardButton() turns it back into the enum value used
        // in the table.
        seenDefault = box->standardButton(box->defaultButton());
        // Comes last, because the click closes the box and lets msgBox() return.
        box->button(click)->click();
    });

    ctl::QtMessageService messages;
    // Angle brackets and a line break show that the text reaches the box unchanged.
    const QString text = QStringLiteral("Serial <none> on 2 lines\nsecond line");
    QCOMPARE(messages.msgBox(text, buttons, icon, defaultButton, title), answer);
    QCOMPARE(seenCaption, caption);
    QCOMPARE(seenText, text);
    QCOMPARE(seenIcon, qtIcon);
    QCOMPARE(seenButtons, shownButtons);
    QCOMPARE(seenDefault, qtDefault);
}

void TestQtMessageService::inputBoxReturnsTextOrEmptyOnCancel_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ok") << true << "PC-0042";
    QTest::newRow("cancel") << false << "";
}

void TestQtMessageService::inputBoxReturnsTextOrEmptyOnCancel()
{
    QFETCH(bool, accept);
    QFETCH(QString, expected);

    QString seenCaption;
    QString seenPrompt;
    QString seenDefault;
    whenShown<QInputDialog>([&](QInputDialog *dialog) {
        seenCaption = dialog->windowTitle();
        seenPrompt = dialog->labelText();
        seenDefault = dialog->textValue();
        // Typed in both rows, so the cancel row shows that the entry is dropped and not returned.
        dialog->setTextValue(QStringLiteral("PC-0042"));
        accept ? dialog->accept() : dialog->reject();
    });

    ctl::QtMessageService messages;
    // The empty title makes the box use the default caption.
    QCOMPARE(messages.inputBox(QStringLiteral("Asset tag:"), QString(), QStringLiteral("PC-")), expected);
    QCOMPARE(seenCaption, QStringLiteral("Corvane 2003"));
    QCOMPARE(seenPrompt, QStringLiteral("Asset tag:"));
    QCOMPARE(seenDefault, QStringLiteral("PC-"));
}

void TestQtMessageService::saveDialogGetsQtFilterAndOverwriteChoice_data()
{
    QTest::addColumn<bool>("promptOverwrite");
    QTest::addColumn<bool>("accept");
    QTest::newRow("asks before overwriting, chosen") << true << true;
    QTest::newRow("overwrites silently, cancelled") << false << false;
}

void TestQtMessageService::saveDialogGetsQtFilterAndOverwriteChoice()
{
    QFETCH(bool, promptOverwrite);
    QFETCH(bool, accept);

    // The file must not exist: with the overwrite question switched on, accepting an existing file
    // would open a second box that no handler answers.
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("corvane-save-test.csv"));
    QFile::remove(path);
    QStringList seenFilters;
    bool seenConfirm = false;
    whenShown<QFileDialog>([&](QFileDialog *dialog) {
        seenFilters = dialog->nameFilters();
        // Qt's option is the negative one, so it is inverted to compare with promptOverwrite.
        seenConfirm = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        if (accept) {
            dialog->selectFile(path);
            // QFileDialog makes accept() protected; it is still QDialog's public slot.
            static_cast<QDialog *>(dialog)->accept();
        } else {
            dialog->reject();
        }
    });

    ctl::QtMessageService messages;
    const std::optional<QString> chosen = messages.saveFile(
        QStringLiteral("Export"), QStringLiteral("CSV (*.csv)|*.csv|All Files (*.*)|*.*"), path, promptOverwrite);
    // The two description and pattern pairs arrive as two Qt filters, with `*.*` turned into `*`.
    QCOMPARE(seenFilters, QStringList({QStringLiteral("CSV (*.csv)"), QStringLiteral("All Files (*)")}));
    QCOMPARE(seenConfirm, promptOverwrite);
    QCOMPARE(chosen, accept ? std::optional<QString>(path) : std::nullopt);
}

// The rows follow the stages of a program run, and the test shows just the windows that belong to
// the stage.
void TestQtMessageService::promptsAreCentredOnTheWindowTheUserSees_data()
{
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing yet: the screen") << "nothing";
    QTest::newRow("start-up: the splash, the main window not shown yet") << "splash";
    QTest::newRow("the main window") << "main";
    QTest::newRow("a modal page over the main window") << "page";
}

// A prompt is centred on the window in front of the user; the main window, which
// exists from the start but is shown only after the login, is not that window during
// the start-up.
void TestQtMessageService::promptsAreCentredOnTheWindowTheUserSees()
{
    QFETCH(QString, shown);
    QWidget main;
    // The three windows are placed well apart. Without frames their centres are near (200,150),
    // (580,420) and (580,130), so a box centred on the wrong one is far outside the tolerance
    // below.
    main.setGeometry(20, 30, 360, 240);
    QWidget splash(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    splash.setGeometry(430, 320, 300, 200);
    QDialog page;
    page.setWindowModality(Qt::ApplicationModal);
    page.setGeometry(440, 40, 280, 180);
    ctl::QtMessageService messages(&main);

    // Null stands for no visible window, where the prompt is centred on the screen.
    QWidget *expected = nullptr;
    if (shown == QLatin1String("splash")) {
        splash.show();
        expected = &splash;
    } else if (shown == QLatin1String("main")) {
        main.show();
        expected = &main;
    } else if (shown == QLatin1String("page")) {
        // The main window is shown as well, so the modal page has to win over a visible main
        // window.
        main.show();
        page.show();
        expected = &page;
    }
    // The frame's geometry is reliable only once the window is on screen; the first row has no
    // window to wait for.
    if (expected)
        QVERIFY(QTest::qWaitForWindowExposed(expected));
    QCOMPARE(messages.dialogParent(), expected);

    // Starts non-null, so the null expected in the first row has to come from the box itself.
    QWidget *boxParent = &main;
    QPoint boxCentre;
    whenShown<QMessageBox>([&](QMessageBox *box) {
        boxParent = box->parentWidget();
        boxCentre = box->frameGeometry().center();
        box->button(QMessageBox::Ok)->click();
    });
    messages.msgBox(QStringLiteral("Loading"));
    QCOMPARE(boxParent, expected);
    const QPoint centre = expected ? expected->frameGeometry().center() : main.screen()->availableGeometry().center();
    // Horizontal and vertical distance are added: 2 and 2 pixels give 4 and pass, 3 and 2 give 5
    // and fail. The margin absorbs rounding when sizes are halved.
    QVERIFY2((boxCentre - centre).manhattanLength() <= 4,
             qPrintable(QStringLiteral("the box's centre %1,%2 is not the window's %3,%4")
                            .arg(boxCentre.x()).arg(boxCentre.y()).arg(centre.x()).arg(centre.y())));
}

QTEST_MAIN(TestQtMessageService)
#include "tst_qt_message_service.moc"
