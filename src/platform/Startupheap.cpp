#include "platform/Startupheap.h"

#include <cstdlib>   // names the C library (__GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#endif

namespace {

#if defined(__GLIBC__)
// The C library's own starting values.
constexpr int UsualMapThreshold = 128 * 1024;
constexpr int UsualTrimThreshold = 128 * 1024;
// Above anything start-up allocates at once (an 1100 x 760 window buffer is 3.3 MB).
constexpr int StartupMapThreshold = 16 * 1024 * 1024;
// About what start-up adds to the heap up to the main window's first paint (about 6 MB measured).
constexpr std::size_t StartupGrowth = 8 * 1024 * 1024;

std::atomic<bool> Begun{false};
std::atomic<std::uintptr_t> GrownFrom{0};
std::atomic<std::uintptr_t> GrownTo{0};
#endif

} // namespace

void BeginStartupHeap()
{
#if defined(__GLIBC__)
    if (Begun.exchange(true))
        return;
    mallopt(M_MMAP_THRESHOLD, StartupMapThreshold);
    mallopt(M_TRIM_THRESHOLD, int(2 * StartupGrowth));
    // Grow the heap once; freed at once, the block stays as the heap's free top. (Through a
    // volatile pointer: a compiler may drop a block that is freed unused.)
    const auto from = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* volatile block = std::malloc(StartupGrowth);
    std::free(block);
    const auto to = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (from != std::uintptr_t(-1) && to > from) {
        GrownFrom = from;
        GrownTo = to;
    }
#endif
}

void PrefaultStartupHeap()
{
#if defined(__GLIBC__)
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (GrownFrom.load() + page - 1) & ~(page - 1);
    const std::uintptr_t to = GrownTo.load() & ~(page - 1);
    if (to <= from)
        return;
#if defined(MADV_POPULATE_WRITE)
    // A piece at a time: the kernel holds the process's memory map while it fills a piece, and
    // the main thread's own mappings (fonts, libraries) wait for it meanwhile. Older kernels do
    // not know the request; the pages then fault in where they are first used.
    constexpr std::uintptr_t Piece = 256 * 1024;
    for (std::uintptr_t at = from; at < to; at += Piece) {
        if (madvise(reinterpret_cast<void*>(at), std::min(Piece, to - at), MADV_POPULATE_WRITE) != 0)
            break;
    }
#endif
#endif
}

void EndStartupHeap()
{
#if defined(__GLIBC__)
    if (!Begun.exchange(false))
        return;
    GrownFrom = 0;
    GrownTo = 0;
    mallopt(M_MMAP_THRESHOLD, UsualMapThreshold);
    mallopt(M_TRIM_THRESHOLD, UsualTrimThreshold);
    malloc_trim(0);
#endif
}
