#pragma once

// A clock for tests that skips every wait of the program: while it lives, time runs on as it
// really does and every sleep moves it forward at once by the time asked for. A 60 s wait thus
// ends at once, and the deadlines the program set see the time as passed.
//
//   TFakeClock clock;             // installed until the end of the scope
//   converter.Restart();          // its 2 s wait is skipped
//   EXPECT_EQ(clock.SleptMs(), 2000u);
//
// Each sleep still gives up the thread for a hundredth of the time asked (a millisecond at most),
// so that a peer thread gets to act while the program waits for it: a restart's 2 s made of
// 100 ms sleeps leaves a device 20 ms of real time, while the 10 ms pacing sleeps around every
// request and answer cost next to nothing. A read waits on the line in real time until the
// answer is in or the test's peer has said it is done with every byte the program wrote on that
// line and all it wrote back was read (NotePeerDone, given by the peers of tests/support), and
// only then lets its time-out pass: however slow the machine, an answer is not lost, and a silent
// peer costs no real time.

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
    // How far this clock has run ahead of real time (sleeps and Advance): what the program and the
    // test waited, without the real time the machine took, which a busy machine stretches.
    uint64_t MovedMs() const { return SkippedMs; }

private:
    static constexpr unsigned YieldUsPerMs = 10;
    static constexpr unsigned MaxYieldUs = 1000;
    std::atomic<uint64_t> SkippedMs{0};
    std::atomic<uint64_t> Slept{0};
    std::atomic<uint64_t> Sleeps{0};
    TScopedClock Installed{*this}; // last: installed once the state above exists, removed first
};
