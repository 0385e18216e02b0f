#pragma once

#include <malloc.h>

#include <cstdint>

// The bytes this process's heap has handed out and not taken back (blocks mapped on their own
// included): around the making of an object, what the object took. Only a test of one thread
// can read it so; the sanitizers' allocators do not fill it in (HeapInUseCounts says whether it
// counts at all).
inline int64_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return int64_t(m.uordblks) + int64_t(m.hblkhd);
}

// Whether HeapInUse sees an allocation: false under a sanitizer's allocator.
inline bool HeapInUseCounts()
{
    const int64_t before = HeapInUse();
    volatile char* block = static_cast<volatile char*>(malloc(1 << 16));
    block[0] = 1;
    const int64_t during = HeapInUse();
    free(const_cast<char*>(block));
    return during - before >= (1 << 16);
}
