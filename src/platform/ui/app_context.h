#pragma once

#include "message_service.h"
#include "platform_services.h"
#include "program_services.h"

#include <QString>

namespace ctl {

// What every window needs from the running program. main() builds the services and
// one AppContext referring to them, then passes the context by reference to the
// windows it creates; tests build theirs from scripted services the same way.
struct AppContext {
    MessageService &messages;
    ProgramExit &programExit;
    KeyState &keys;
    ModalRunner &modals;
    Pauser &pauser;
    HelpService &help;
    UpdateService &updates;
    QString programFolder;
};

}
