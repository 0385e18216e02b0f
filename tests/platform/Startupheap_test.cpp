#include "platform/Startupheap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <unistd.h>
#endif

// GCC names an AddressSanitizer build by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define BRIMLET_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRIMLET_ADDRESS_SANITIZER 1
#endif
#endif

// The second thread faults in the heap while the first one fills blocks there: every block must
// keep what was written into it, before, during and after.
TEST(StartupHeap, FaultingInWhileTheHeapIsUsedKeepsEveryBlocksContents)
{
    BeginStartupHeap();
    BeginStartupHeap();   // once is enough; a second call changes nothing
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    const auto fill = [&](int count, std::size_t size) {
        for (int i = 0; i < count; ++i) {
            auto* block = static_cast<unsigned char*>(std::malloc(size));
            ASSERT_NE(block, nullptr);
            std::memset(block, int(blocks.size() % 251), size);
            blocks.emplace_back(block, size);
        }
    };
    fill(64, 700);
    std::thread prefault([] { PrefaultStartupHeap(); });
    fill(2, 1920000);   // a window's buffer
    fill(400, 3000);
    prefault.join();
    PrefaultStartupHeap();   // again, with the heap in use
    fill(1, 3344000);
    EndStartupHeap();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto [block, size] = blocks[i];
        const unsigned char expected = static_cast<unsigned char>(i % 251);
        for (std::size_t at = 0; at < size; at += 97)
            ASSERT_EQ(block[at], expected) << "block " << i << " at " << at;
        ASSERT_EQ(block[size - 1], expected) << "block " << i;
        std::free(block);
    }
    EndStartupHeap();   // without a begin: nothing
    PrefaultStartupHeap();   // after the end: nothing to fault in
}

// Start-up may end (and give unused heap back) while the second thread is still faulting pages
// in: the thread stops, and nothing it would have read is gone from under it.
TEST(StartupHeap, EndingWhileTheHeapIsFaultedInIsSafe)
{
    for (int round = 0; round < 20; ++round) {
        BeginStartupHeap();
        std::thread prefault([] { PrefaultStartupHeap(); });
        void* volatile block = std::malloc(1920000);
        std::memset(block, 7, 1920000);
        std::free(block);
        EndStartupHeap();
        prefault.join();
    }
}

#if defined(__GLIBC__)
// During start-up a window-sized block comes from the heap (below its end); after start-up such a
// block is mapped on its own again (above the heap, given back when freed).
TEST(StartupHeap, LargeBlocksStayInTheHeapOnlyDuringStartup)
{
#if defined(BRIMLET_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizer's own allocator serves every block from its own mappings, never "
                    "from the C library's heap, so where a block lies says nothing here";
#endif
    constexpr std::size_t Size = 4 * 1024 * 1024;
    BeginStartupHeap();
    void* volatile during = std::malloc(Size);
    ASSERT_NE(during, nullptr);
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(during), reinterpret_cast<std::uintptr_t>(sbrk(0)));
    std::free(during);
    EndStartupHeap();

    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* volatile after = std::malloc(Size);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sbrk(0)), end);
    EXPECT_GT(reinterpret_cast<std::uintptr_t>(after), end);
    std::free(after);
}
#endif
