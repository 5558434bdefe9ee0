#include "large_pages.h"

#include <cstdint>
#include <sys/mman.h>

namespace db {

char *mapLargePages(std::size_t size)
{
    // One large page more than asked, so that an aligned start lies inside; what lies
    // before and after it is given back at once.
    void *mapped = mmap(nullptr, size + LargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    char *const base = static_cast<char *>(mapped);
    char *const start =
        reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(base) + LargePage - 1) & ~std::uintptr_t(LargePage - 1));
    if (start > base)
        munmap(base, std::size_t(start - base));
    if (const std::size_t tail = LargePage - std::size_t(start - base); tail > 0)
        munmap(start + size, tail);
#ifdef MADV_HUGEPAGE
    madvise(start, size, MADV_HUGEPAGE);
#endif
    return start;
}

void unmapLargePages(char *start, std::size_t size)
{
    munmap(start, size);
}

}
