/*
 * Reports the steady clock plus an atomic offset that only grows, so time never runs backwards.
 */
#include "support/FakeClock.h"

#include <algorithm>
#include <chrono>
#include <thread>

long double TFakeClock::Seconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const long double real = static_cast<long double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) / 1e9L;
    return real + static_cast<long double>(SkippedMs.load()) / 1000.0L;
}

void TFakeClock::Sleep(unsigned Milliseconds)
{
    Slept += Milliseconds;
    ++Sleeps;
    // Moved before the real pause, which adds to it: 100 ms asked advances Seconds() by at least
    // 101 ms.
    SkippedMs += Milliseconds;
    if (Milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(std::min(Milliseconds * YieldUsPerMs, MaxYieldUs)));
}

void TFakeClock::Advance(unsigned Milliseconds)
{
    // Slept and Sleeps stay untouched: they count Sleep calls only.
    SkippedMs += Milliseconds;
}
