#pragma once

#include <cstddef>
#include <memory>
#include <new>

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

// An allocator for a long array that grows (the rows of a list): an array of half a
// large page or more is mapped on large pages, whole ones, so that growing it to a
// million elements faults in a few pages rather than thousands; a short one comes
// from the heap.
template <typename T>
struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        if (const std::size_t size = mapped(n)) {
            if (char *start = mapLargePages(size))
                return reinterpret_cast<T *>(start);
            throw std::bad_alloc();
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        if (const std::size_t size = mapped(n))
            unmapLargePages(reinterpret_cast<char *>(p), size);
        else
            std::allocator<T>().deallocate(p, n);
    }

    friend bool operator==(const LargePageAllocator &, const LargePageAllocator &) { return true; }

private:
    // The mapped size of an array of n, 0 for one from the heap.
    static std::size_t mapped(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        return bytes < LargePage / 2 ? 0 : (bytes + LargePage - 1) / LargePage * LargePage;
    }
};

}
