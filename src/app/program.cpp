#include "program.h"

#include "app_context.h"
#include "connection_wizard.h"
#include "frm_MDI.h"
#include "frm_control.h"
#include "frm_fldTranslations.h"
#include "frm_genericList.h"
#include "hardware_windows.h"
#include "helpdesk_windows.h"
#include "help_window.h"
#include "people_windows.h"
#include "pictures.h"
#include "platform_services.h"
#include "program_services.h"
#include "purchasing_windows.h"
#include "qt_message_service.h"
#include "regional.h"
#include "reporting_windows.h"
#include "software_windows.h"

#include <QApplication>
#include <QFontDatabase>

#include <algorithm>
#include <cstdio>

namespace {

// Without any font every glyph is drawn as an empty box; the program still starts,
// but the reason is printed where an administrator will look first. Qt lists the
// generic families Serif, Sans Serif and Monospace even when no font is installed,
// so only other families count.
void warnIfNoFonts()
{
    const QStringList generic{QStringLiteral("Serif"), QStringLiteral("Sans Serif"), QStringLiteral("Monospace")};
    const QStringList families = QFontDatabase::families();
    const bool anyFont = std::any_of(families.begin(), families.end(), [&generic](const QString &family) {
        return !generic.contains(family, Qt::CaseInsensitive);
    });
    if (!anyFont) {
        std::fputs("corvane: no fonts found; install the fonts package (fonts-dejavu-core), "
                   "otherwise every text is drawn as empty boxes.\n",
                   stderr);
    }
}

}

namespace app {

void registerWindows(frm_control &session, frm_MDI &mdi)
{
    mdi.setWindowOpener(QStringLiteral("frm_genericList"), [&session, &mdi](const QStringList &args) {
        frm_genericList lookupList(session, &mdi);
        lookupList.ShowMe(args.value(0), args.value(1), args.value(2).toInt());
    });
    mdi.setWindowOpener(QStringLiteral("frm_fldTranslations"),
                        [&session](const QStringList &) { frm_fldTranslations::open(session).ShowMe(); });
    hardware::registerWindows(session);
    purchasing::registerWindows(session);
    software::registerWindows(session);
    helpdesk::registerWindows(session);
    people::registerWindows(session);
    reporting::registerWindows(session);
}

int runProgram(int argc, char *argv[], ctl::ModalRunner &modals, ctl::Pauser &pauser)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationVersion(ctl::appVersionText());
    // The program ends through its own exits (the main window, the login, the
    // wizard), never because a short-lived window such as the splash closed.
    QApplication::setQuitOnLastWindowClosed(false);
    // One icon for every window, the workspace's child windows included.
    QApplication::setWindowIcon(ctl::programIcon());
    warnIfNoFonts();
    // Dates and numbers are read and shown in the workstation's regional settings,
    // or in the program's own where the system names none.
    ctl::useRegionalSettings();

    ctl::QtMessageService messages;
    ctl::SystemProgramExit programExit;
    ctl::SystemKeyState keys;
    ctl::HelpWindow help(ctl::programFolder());
    ctl::NoUpdateService updates;
    ctl::AppContext ctx{
        .messages = messages,
        .programExit = programExit,
        .keys = keys,
        .modals = modals,
        .pauser = pauser,
        .help = help,
        .updates = updates,
        .programFolder = ctl::programFolder(),
    };

    // The wizard outlives the session's restarts: its Finish restarts the session
    // and goes on afterwards.
    frm_control session(ctx);
    schema::ConnectionWizard wizard(ctx, session);
    frm_MDI mdi(session);
    messages.setParentWidget(&mdi);
    session.setMainWindow(&mdi);
    session.setWizard(&wizard);
    registerWindows(session, mdi);
    session.load();

    const QWidgetList windows = QApplication::topLevelWidgets();
    if (std::none_of(windows.begin(), windows.end(), [](QWidget *w) { return w->isVisible(); }))
        return 0;
    return app.exec();
}

}
