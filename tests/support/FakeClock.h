#pragma once

// A clock for tests that skips every wait of the program: while it lives, time runs on as it
// really does and every sleep moves it forward at once by the time asked for. A 60 s wait thus
// ends at once, and the deadlines the program set see the time as passed.
//
//   TFakeClock clock;             // installed until the end of the scope
//   converter.Restart();          // its 2 s wait is skipped
//   EXPECT_EQ(clock.SleptMs(), 2000u);
//
// Each sleep still gives up the thread for a millisecond, so that a peer thread gets to answer a
// line that the program polls between its sleeps: a frame timeout of 2 s made of 10 ms sleeps
// still leaves a peer about 200 ms of real time to answer.

#include "platform/Clock.h"

#include <atomic>
#include <cstdint>

class TFakeClock : public TClock {
public:
    TFakeClock() = default;
    TFakeClock(const TFakeClock&) = delete;
    TFakeClock& operator=(const TFakeClock&) = delete;

    long double Seconds() override;
    void Sleep(unsigned Milliseconds) override;

    // Moves the time forward without a sleep (a deadline the test wants passed).
    void Advance(unsigned Milliseconds);
    // What the program asked to sleep since this clock was installed, in total and in calls.
    uint64_t SleptMs() const { return Slept; }
    uint64_t SleepCount() const { return Sleeps; }

private:
    std::atomic<uint64_t> SkippedMs{0};
    std::atomic<uint64_t> Slept{0};
    std::atomic<uint64_t> Sleeps{0};
    TScopedClock Installed{*this}; // last: installed once the state above exists, removed first
};
