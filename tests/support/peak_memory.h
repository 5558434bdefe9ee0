#pragma once

#include <QFile>
#include <QRegularExpression>

#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_PEAK_BY_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_PEAK_BY_HEAP 1
#endif
#endif

#ifdef CORVANE_PEAK_BY_HEAP
#include <atomic>
#include <cstddef>
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// The sanitizer runtime's allocator interface, which g++ ships no header for.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void *, size_t),
                                              void (*freeHook)(const volatile void *));
size_t __sanitizer_get_allocated_size(const volatile void *block);
int __sanitizer_get_ownership(const volatile void *block);
}
#endif
#endif

namespace testsupport {

// A figure of this process's /proc/self/status ("VmRSS", "VmHWM"), in kB; -1 when absent.
inline long statusKb(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    const QRegularExpression figure(QStringLiteral("^%1:\\s*(\\d+) kB$").arg(QLatin1String(name)),
                                    QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = figure.match(status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray());
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

#ifdef CORVANE_PEAK_BY_HEAP

// Under AddressSanitizer the resident memory is mostly the sanitizer's: it keeps freed
// blocks in quarantine, and every block beside its shadow and red zones. What the
// program itself holds is the sum of its live blocks, which the sanitizer's allocator
// hooks follow here as blocks come and go, with the highest sum since the last reset.
class HeapBytes {
public:
    static HeapBytes &instance()
    {
        static HeapBytes heap;
        return heap;
    }
    bool follows() const { return m_installed; }
    // The highest sum starts again from the present one.
    void resetPeak()
    {
        const long long now = m_live.load(std::memory_order_relaxed);
        m_peak.store(now, std::memory_order_relaxed);
    }
    long long live() const { return m_live.load(std::memory_order_relaxed); }
    long long peak() const { return m_peak.load(std::memory_order_relaxed); }

private:
    HeapBytes() { m_installed = __sanitizer_install_malloc_and_free_hooks(&allocated, &freed) != 0; }

    static void allocated(const volatile void *, size_t size)
    {
        HeapBytes &h = instance();
        const long long now = h.m_live.fetch_add((long long)size, std::memory_order_relaxed) + (long long)size;
        long long peak = h.m_peak.load(std::memory_order_relaxed);
        while (now > peak && !h.m_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
        }
    }
    // Called before the block goes, while the allocator still knows its size.
    static void freed(const volatile void *block)
    {
        if (block && __sanitizer_get_ownership(block))
            instance().m_live.fetch_sub((long long)__sanitizer_get_allocated_size(block), std::memory_order_relaxed);
    }

    bool m_installed = false;
    std::atomic<long long> m_live{0};
    std::atomic<long long> m_peak{0};
};

// How far the memory the program holds rises above where it stands at construction,
// in kB: the highest sum of its live heap blocks since then (see HeapBytes).
class PeakGrowth {
public:
    PeakGrowth() : m_heap(HeapBytes::instance())
    {
        m_heap.resetPeak();
        m_start = m_heap.live();
    }
    bool measures() const { return m_heap.follows(); }
    long kb() const { return long((m_heap.peak() - m_start) / 1024); }

private:
    HeapBytes &m_heap;
    long long m_start = 0;
};

#else

// How far the process's resident memory rises above where it stands at construction:
// the kernel's peak is set back to the present size first.
class PeakGrowth {
public:
    PeakGrowth()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        m_reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        m_start = statusKb("VmRSS");
    }
    bool measures() const { return m_reset && m_start > 0; }
    long kb() const { return statusKb("VmHWM") - m_start; }

private:
    bool m_reset = false;
    long m_start = 0;
};

#endif

}
