#include "platform/Clock.h"
#include "platform/Sleep.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

long double SteadySeconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<long double>(now).count();
}

// The program's clock reads the real monotonic clock: a reading falls between two readings of
// that clock taken around it, however long the machine takes between them.
bool ClockIsTheSteadyClock()
{
    const long double before = SteadySeconds();
    const long double reading = ClockSeconds();
    return before <= reading && reading <= SteadySeconds();
}

} // namespace

TEST(Clock, WithoutATestClockTheRealMonotonicClockServes)
{
    EXPECT_TRUE(ClockIsTheSteadyClock());
    const long double before = ClockSeconds();
    Sleep(20);
    EXPECT_GE(ClockSeconds() - before, 0.019L);
}

TEST(Clock, AMinuteOfSleepPassesAtOnceOnTheFakeClock)
{
    const long double realStart = SteadySeconds();
    {
        TFakeClock clock;
        const long double start = ClockSeconds();
        Sleep(60000);
        const long double passed = ClockSeconds() - start;
        EXPECT_GE(passed, 60.0L);
        EXPECT_EQ(clock.MovedMs(), 60000u) << "ahead of real time by the sleep, no more";
        EXPECT_EQ(clock.SleptMs(), 60000u);
        EXPECT_EQ(clock.SleepCount(), 1u);

        // Waits made of short sleeps, as the program polls, add up the same way.
        for (int i = 0; i < 20; ++i)
            Sleep(100);
        EXPECT_GE(ClockSeconds() - start, 62.0L);
        EXPECT_EQ(clock.SleptMs(), 62000u);

        // A test may also move the time on without a sleep.
        clock.Advance(5000);
        EXPECT_GE(ClockSeconds() - start, 67.0L);
        EXPECT_EQ(clock.SleptMs(), 62000u);
        EXPECT_EQ(clock.MovedMs(), 67000u);
    }
    // Far less than the minute asked for: the wait was skipped, not sat out.
    EXPECT_LT(SteadySeconds() - realStart, 30.0L);
    EXPECT_TRUE(ClockIsTheSteadyClock()) << "the real clock is back";
}

TEST(Clock, TheFakeClockAlsoRunsWithRealTime)
{
    // A read loop that waits in the kernel instead of sleeping must still reach its deadline.
    TFakeClock clock;
    const long double start = ClockSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(ClockSeconds() - start, 0.029L);
    EXPECT_EQ(clock.SleptMs(), 0u);
}

TEST(Clock, ScopedClocksNestAndPutBackWhatTheyFound)
{
    TFakeClock outer;
    {
        TFakeClock inner;
        Sleep(1000);
        EXPECT_EQ(inner.SleptMs(), 1000u);
        EXPECT_EQ(outer.SleptMs(), 0u);
    }
    Sleep(2000);
    EXPECT_EQ(outer.SleptMs(), 2000u);
}

TEST(Clock, SleepsOfOtherThreadsGoThroughTheSameClock)
{
    TFakeClock clock;
    std::thread other([] { Sleep(30000); });
    other.join();
    EXPECT_EQ(clock.SleptMs(), 30000u);
}
