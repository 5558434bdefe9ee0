#include "scripted_message_service.h"

#include <QTest>

using ctl::MsgAnswer;
using ctl::MsgButtons;
using ctl::MsgDefault;
using ctl::MsgIcon;
using ctl::PromptKind;

// A slot ending in _data fills the table for the slot of the same name without that ending, which
// QtTest then runs once per row.
class TestMessageService : public QObject {
    Q_OBJECT

private slots:
    void scriptedAnswersComeInOrderAndEveryPromptIsRecorded();
    void faultsInTheScriptFailTheTest_data();
    void faultsInTheScriptFailTheTest();
    void vbFilterBecomesQtFilter_data();
    void vbFilterBecomesQtFilter();
};

void TestMessageService::scriptedAnswersComeInOrderAndEveryPromptIsRecorded()
{
    ScriptedMessageService messages;
    // The three kinds of answer share one order, so this list has to follow the prompts raised
    // below: message, input, file, input, file, message.
    messages.expect(MsgAnswer::No);
    messages.answerInput(QStringLiteral("PC-0042"));
    messages.answerFile(QStringLiteral("/tmp/export.csv"));
    // A null text and a nullopt are scripted answers too, so a prompt that yields nothing still
    // uses up an entry.
    messages.answerInput(QString());
    messages.answerFile(std::nullopt);
    messages.expect(MsgAnswer::Retry);

    QCOMPARE(messages.msgBox(QStringLiteral("Delete this item?"), MsgButtons::YesNo, MsgIcon::Question,
                             MsgDefault::Button2),
             MsgAnswer::No);
    QCOMPARE(messages.inputBox(QStringLiteral("Asset tag:"), QStringLiteral("Find"), QStringLiteral("PC-")),
             QStringLiteral("PC-0042"));
    QCOMPARE(messages.saveFile(QStringLiteral("Export"), QStringLiteral("CSV (*.csv)|*.csv"),
                               QStringLiteral("items.csv"), false),
             std::optional<QString>(QStringLiteral("/tmp/export.csv")));
    QCOMPARE(messages.inputBox(QStringLiteral("New name:")), QString());
    QCOMPARE(messages.openFile(QStringLiteral("Import"), QStringLiteral("All Files (*.*)|*.*")), std::nullopt);
    QCOMPARE(messages.msgBox(QStringLiteral("The file is locked."), MsgButtons::RetryCancel, MsgIcon::Exclamation,
                             MsgDefault::Button1, QStringLiteral("Import")),
             MsgAnswer::Retry);
    // Has to come after the last prompt, since it checks that no queued answer is left.
    QVERIFY(messages.verifyAllUsed());

    // Prompts are recorded in the order of the calls, so shown[3] is the second input box, raised
    // above without a title.
    const QList<ctl::Prompt> &shown = messages.prompts();
    QCOMPARE(shown.size(), 6);

    QCOMPARE(shown[0].kind, PromptKind::Message);
    // The call passed no title; the record holds the default one that was filled in.
    QCOMPARE(shown[0].title, QStringLiteral("Corvane 2003"));
    QCOMPARE(shown[0].buttons, MsgButtons::YesNo);
    QCOMPARE(shown[0].icon, MsgIcon::Question);
    QCOMPARE(shown[0].defaultButton, MsgDefault::Button2);

    QCOMPARE(shown[1].kind, PromptKind::Input);
    QCOMPARE(shown[1].title, QStringLiteral("Find"));
    QCOMPARE(shown[1].defaultText, QStringLiteral("PC-"));

    QCOMPARE(shown[2].kind, PromptKind::SaveFile);
    QCOMPARE(shown[2].title, QStringLiteral("Export"));
    // The filter is recorded as the caller wrote it, not in Qt's form.
    QCOMPARE(shown[2].filter, QStringLiteral("CSV (*.csv)|*.csv"));
    QCOMPARE(shown[2].defaultText, QStringLiteral("items.csv"));
    QCOMPARE(shown[2].promptOverwrite, false);

    QCOMPARE(shown[3].title, QStringLiteral("Corvane 2003"));
    QCOMPARE(shown[4].kind, PromptKind::OpenFile);
    QCOMPARE(shown[5].title, QStringLiteral("Import"));
    QCOMPARE(shown[5].icon, MsgIcon::Exclamation);

    // File prompts have no message text, so six prompts give four texts.
    QCOMPARE(messages.texts(), QStringList({QStringLiteral("Delete this item?"), QStringLiteral("Asset tag:"),
                                            QStringLiteral("New name:"), QStringLiteral("The file is locked.")}));
}

enum class ScriptFault { NothingScripted, InputScriptedForMessage, FileScriptedForInput, AnswerNotAButton,
                         AnswerLeftOver };

// The fallback depends on the buttons: Cancel for YesNoCancel, No for YesNo, Ok for a plain box.
// The rows that raise no message box expect Ok because the test's variable starts with it.
void TestMessageService::faultsInTheScriptFailTheTest_data()
{
    QTest::addColumn<ScriptFault>("fault");
    QTest::addColumn<MsgAnswer>("fallback");
    QTest::addColumn<int>("promptsShown");

    QTest::newRow("message box nobody scripted") << ScriptFault::NothingScripted << MsgAnswer::Cancel << 1;
    QTest::newRow("input scripted, message box shown") << ScriptFault::InputScriptedForMessage << MsgAnswer::No << 1;
    QTest::newRow("file scripted, input box shown") << ScriptFault::FileScriptedForInput << MsgAnswer::Ok << 1;
    QTest::newRow("answer not among the buttons") << ScriptFault::AnswerNotAButton << MsgAnswer::Ok << 1;
    QTest::newRow("answer never asked for") << ScriptFault::AnswerLeftOver << MsgAnswer::Ok << 0;
}

// Each fault must fail the running test. QEXPECT_FAIL turns that failure into an
// expected one; had the service not failed, the check after it would report XPASS.
void TestMessageService::faultsInTheScriptFailTheTest()
{
    QFETCH(ScriptFault, fault);
    QFETCH(MsgAnswer, fallback);
    QFETCH(int, promptsShown);

    ScriptedMessageService messages;
    MsgAnswer answer = MsgAnswer::Ok;
    // Starts non-empty, so that an empty text afterwards must have come from inputBox().
    QString input = QStringLiteral("unchanged");

    // Has to be set before the switch, because the failure is raised inside the service. The empty
    // tag applies it to whichever row is running, and Continue lets the checks below still run.
    QEXPECT_FAIL("", "the script does not match the prompts", Continue);
    switch (fault) {
    case ScriptFault::NothingScripted:
        answer = messages.msgBox(QStringLiteral("Save changes?"), MsgButtons::YesNoCancel);
        break;
    case ScriptFault::InputScriptedForMessage:
        messages.answerInput(QStringLiteral("x"));
        answer = messages.msgBox(QStringLiteral("Overwrite?"), MsgButtons::YesNo);
        break;
    case ScriptFault::FileScriptedForInput:
        messages.answerFile(QStringLiteral("/tmp/a"));
        input = messages.inputBox(QStringLiteral("Name:"));
        break;
    case ScriptFault::AnswerNotAButton:
        messages.expect(MsgAnswer::Yes);
        // No buttons are given, so the box has just OK, and the scripted Yes cannot be clicked.
        answer = messages.msgBox(QStringLiteral("Done."));
        break;
    case ScriptFault::AnswerLeftOver:
        messages.expect(MsgAnswer::Yes);
        messages.verifyAllUsed();
        break;
    }
    // An expected failure does not mark the test as failed, so this holds once the service has
    // reported one.
    QVERIFY(!QTest::currentTestFailed());

    // A faulty prompt is answered as if the user had closed it.
    QCOMPARE(answer, fallback);
    if (fault == ScriptFault::FileScriptedForInput)
        QCOMPARE(input, QString());
    QCOMPARE(messages.prompts().size(), promptsShown);
}

void TestMessageService::vbFilterBecomesQtFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");

    // The description already ends in its own pattern list, which must not appear twice. `*.*`
    // becomes `*`.
    QTest::newRow("description lists its pattern")
        << "Bitmap (*.bmp)|*.bmp|All Files (*.*)|*.*" << "Bitmap (*.bmp);;All Files (*)";
    QTest::newRow("description without patterns")
        << "Text Files|*.txt" << "Text Files (*.txt)";
    // Qt separates the patterns inside the parentheses by spaces, not semicolons.
    QTest::newRow("several patterns separated by semicolons")
        << "Pictures (*.bmp;*.jpg)|*.bmp;*.jpg" << "Pictures (*.bmp *.jpg)";
    // "(old format)" differs from the pattern "*.cv", so it counts as part of the description and
    // the pattern is appended.
    QTest::newRow("parentheses that are not the patterns stay")
        << "Backup (old format)|*.cv" << "Backup (old format) (*.cv)";
    QTest::newRow("spaces around the parts")
        << " Comma separated | *.csv |All Files|*.*" << "Comma separated (*.csv);;All Files (*)";
    // Three parts make one pair and a leftover description, which is dropped.
    QTest::newRow("trailing description without pattern")
        << "Database (*.mdb)|*.mdb|Orphan" << "Database (*.mdb)";
    QTest::newRow("empty") << "" << "";
}

void TestMessageService::vbFilterBecomesQtFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(ctl::qtFileFilter(filter), expected);
}

QTEST_GUILESS_MAIN(TestMessageService)
#include "tst_message_service.moc"
