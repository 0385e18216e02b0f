#include "platform/Startupheap.h"

#include <cstdlib>   // names the C library (__GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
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
// Held while a piece is faulted in: the end of start-up gives unused heap back to the system,
// and a page read after that would no longer be there.
std::mutex Faulting;
#endif

} // namespace

void BeginStartupHeap()
{
#if defined(__GLIBC__)
    const std::lock_guard<std::mutex> lock(Faulting);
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
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // A piece at a time: the kernel holds the process's memory map while it fills a piece, and
    // the main thread's own mappings (fonts, libraries) wait for it meanwhile. Older kernels do
    // not know the request; the pages then fault in where they are first used.
    constexpr std::uintptr_t Piece = 256 * 1024;
    for (std::uintptr_t done = 0;; done += Piece) {
        const std::lock_guard<std::mutex> lock(Faulting);
        if (!Begun)
            return;
        const std::uintptr_t from = (GrownFrom.load() + page - 1) & ~(page - 1);
        const std::uintptr_t to = GrownTo.load() & ~(page - 1);
        const std::uintptr_t at = from + done;
        if (to <= from || at >= to)
            return;
        const std::uintptr_t end = std::min(at + Piece, to);
        if (madvise(reinterpret_cast<void*>(at), end - at, MADV_POPULATE_WRITE) != 0)
            return;
        // The first access to a page faulted in this way still costs a virtual machine a good
        // part of a fault; a read here takes that on this thread too. A read never changes what
        // the main thread may have written there meanwhile.
        for (std::uintptr_t pageAt = at; pageAt < end; pageAt += page)
            (void)*reinterpret_cast<const volatile char*>(pageAt);
    }
#endif
}

void EndStartupHeap()
{
#if defined(__GLIBC__)
    const std::lock_guard<std::mutex> lock(Faulting);
    if (!Begun.exchange(false))
        return;
    GrownFrom = 0;
    GrownTo = 0;
    mallopt(M_MMAP_THRESHOLD, UsualMapThreshold);
    mallopt(M_TRIM_THRESHOLD, UsualTrimThreshold);
    malloc_trim(0);
#endif
}
