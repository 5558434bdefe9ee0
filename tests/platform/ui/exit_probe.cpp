#include "program_services.h"

#include <cstdio>
#include <cstdlib>

int main()
{
    std::atexit([] { std::fputs("exit handler ran\n", stderr); });
    // Written to a pipe, stdout is fully buffered: this stays unwritten unless
    // something flushes it on the way out.
    std::fputs("buffered output", stdout);
    ctl::SystemProgramExit programExit;
    programExit.endNow(7);
}
