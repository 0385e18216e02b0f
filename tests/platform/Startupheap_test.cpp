#include "platform/Startupheap.h"
#include "support/ScarceResources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <unistd.h>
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
// During start-up window-sized blocks come from the heap (below its end); after start-up such a
// block is mapped on its own again (above the heap, given back when freed).
// Whatever the thresholds, the allocator hands out a free block of the heap that is large enough
// before it maps or grows anything, and earlier code in the process may have left such blocks
// there. So start-up takes blocks until one has to grow the heap: none of that size is left free
// for the block after start-up, and every block taken, the one that grew the heap too, must lie
// in the heap.
TEST(StartupHeap, LargeBlocksStayInTheHeapOnlyDuringStartup)
{
#if defined(BRIMLET_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizer's own allocator serves every block from its own mappings, never "
                    "from the C library's heap, so where a block lies says nothing here";
#endif
    constexpr std::size_t Size = 4 * 1024 * 1024;
    // Far more free blocks of that size than a test program's heap holds.
    constexpr std::size_t MostBlocks = 64;
    const auto heapEnd = [] { return reinterpret_cast<std::uintptr_t>(sbrk(0)); };
    std::vector<std::uintptr_t> during;
    during.reserve(MostBlocks);   // nothing else of the test's own takes from the heap meanwhile
    bool grown = false;
    BeginStartupHeap();
    while (!grown && during.size() < MostBlocks) {
        const std::uintptr_t end = heapEnd();
        void* volatile block = std::malloc(Size);
        if (block == nullptr)
            break;
        during.push_back(reinterpret_cast<std::uintptr_t>(block));
        if (during.back() >= heapEnd())
            break;
        grown = heapEnd() > end;
    }
    EndStartupHeap();

    const std::uintptr_t end = heapEnd();
    void* volatile after = std::malloc(Size);
    const std::uintptr_t endAfter = heapEnd();
    std::free(after);
    for (const std::uintptr_t block : during)
        std::free(reinterpret_cast<void*>(block));

    ASSERT_FALSE(during.empty());
    for (const std::uintptr_t block : during)
        EXPECT_LT(block, end) << "a block of start-up lies above the heap";
    EXPECT_TRUE(grown) << "start-up never grew the heap for a block of " << Size << " bytes";
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(endAfter, end);
    EXPECT_GT(reinterpret_cast<std::uintptr_t>(after), end);
}
#endif
