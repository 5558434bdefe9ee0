#include "frm_MDI.h"
#include "frm_control.h"
#include "test_context.h"

#include <QMdiArea>
#include <QTest>

class TestFrmMDI : public QObject {
    Q_OBJECT

private slots:
    void opensAsTheProgramsMainWindow();
};

void TestFrmMDI::opensAsTheProgramsMainWindow()
{
    TestContext ctx;
    frm_control session(ctx.app);
    frm_MDI window(session);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.objectName(), QStringLiteral("frm_MDI"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Corvane 2003"));
    QVERIFY(window.mdiArea());
    QCOMPARE(window.centralWidget(), window.mdiArea());
    QVERIFY(ctx.messages.prompts().isEmpty());
}

QTEST_MAIN(TestFrmMDI)
#include "tst_frm_MDI.moc"
