#pragma once

#include <cstddef>

namespace db {

// The system's large page. A large result or list faults in a few of these instead
// of hundreds of small pages, each of which costs tens of microseconds in a virtual
// machine.
constexpr std::size_t LargePage = std::size_t(2) << 20;

// Memory of size bytes (a multiple of LargePage) at a multiple of LargePage, marked
// for large pages where the system offers them; null when the system refuses the
// memory. Given back with unmapLargePages, or in parts with munmap.
char *mapLargePages(std::size_t size);
void unmapLargePages(char *start, std::size_t size);

}
