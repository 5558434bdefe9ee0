#pragma once

#include <QString>

// The program's own modules: code that needs a large library the start-up does not
// (MIME mail, charts) is built as a module, libcorvane_<name>.so, loaded when it is
// first used, so that the libraries it brings are not loaded, nor their symbols
// bound, before the login window.
//
// A module offers one entry point, an extern "C" function returning a pointer to an
// object of an interface its users include. A module stays loaded until the program
// ends.
namespace ctl {

// The address of the entry point `entry` of the module `name`, loading the module on
// first use. It is looked for in the executable's folder, then in the folder the
// build puts the modules in (tests and benchmarks run from folders of their own).
// Returns nullptr, with the reason in *error, when the module cannot be loaded or
// lacks the entry point.
void *moduleEntry(const QString &name, const char *entry, QString *error);

}
