/*
 * Runs the statements of the file upgrades, sorting database errors into those passed over and
 * those that end the step, and shows the messages around them.
 */
#include "bas_upgrade.h"

#include "app_context.h"
#include "error.h"
#include "upgrade_host.h"

namespace schema {

// What the steps to 2.00, 2.02 and 3.00 share: their handler, their question and
// the box that ends them.

void bas_upgrade::fileStatement(FileStep step, const std::function<void()> &statement)
{
    try {
        statement();
    } catch (const db::Error &e) {
        // Returning normally lets the caller go on to its next statement; any other error is shown
        // first, then ends the step through StepFailed.
        if (isPassedOverInFileSteps(e.number(), step == FileStep::To300))
            return;
        showFileStepError(e, step != FileStep::To200);
        throw StepFailed{};
    }
}

bool bas_upgrade::askFileStep(const QStringList &paragraphs)
{
    // No is the default button, and any answer but Yes counts as a refusal.
    return m_host.appContext().messages.msgBox(paragraphs.join(QStringLiteral("\n\n")), ctl::MsgButtons::YesNo,
                                               ctl::MsgIcon::Exclamation, ctl::MsgDefault::Button2)
           == ctl::MsgAnswer::Yes;
}

void bas_upgrade::showFileStepDone(const QString &version)
{
    m_host.appContext().messages.msgBox(QStringLiteral("Data Structure has been successfully upgraded to Corvane version ") + version);
}

}
