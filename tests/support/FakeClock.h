#pragma once

// A clock for tests that skips every wait of the program: while it lives, time runs on as it
// really does and every sleep moves it forward at once by the time asked for. A 60 s wait thus
// ends at once, and the deadlines the program set see the time as passed.
//
//   TFakeClock clock;             // installed until the end of the scope
//   converter.Restart();          // its 2 s wait is skipped
//   EXPECT_EQ(clock.SleptMs(), 2000u);
//
// A sleep first lets the fake gateways take in what the program sent them (TRequestHolder).
// Each sleep still gives up the thread for a hundredth of the time asked (a millisecond at most),
// so that a peer thread gets to act while the program waits for it: a restart's 2 s made of
// 100 ms sleeps leaves a device 20 ms of real time, while the 10 ms pacing sleeps around every
// request and answer cost next to nothing. The time a peer has to answer a request comes from
// the read itself, which waits on the line in real time before it lets its time-out pass.

#include "platform/Clock.h"

#include <atomic>
#include <cstdint>

// A test peer that can tell whether it holds a request of the program (received, neither answered
// nor dropped yet). Registered peers keep a read under the fake clock waiting for their answer
// however long the machine takes; a peer that is not registered gets the read's short wait.
class TRequestHolder {
public:
    virtual bool HoldsRequest() const = 0;

protected:
    ~TRequestHolder() = default;
};

class TFakeClock : public TClock {
public:
    TFakeClock() = default;
    TFakeClock(const TFakeClock&) = delete;
    TFakeClock& operator=(const TFakeClock&) = delete;

    long double Seconds() override;
    void Sleep(unsigned Milliseconds) override;
    bool PeerHoldsRequest() override;

    // For the peers' lifetimes (any thread; a peer unregisters before it goes).
    static void RegisterPeer(const TRequestHolder* peer);
    static void UnregisterPeer(const TRequestHolder* peer);

    // Moves the time forward without a sleep (a deadline the test wants passed).
    void Advance(unsigned Milliseconds);
    // What the program asked to sleep since this clock was installed, in total and in calls.
    uint64_t SleptMs() const { return Slept; }
    uint64_t SleepCount() const { return Sleeps; }

private:
    static constexpr unsigned YieldUsPerMs = 10;
    static constexpr unsigned MaxYieldUs = 1000;
    // A peer that holds a request this long has hung; the sleep goes on without it.
    static constexpr int PeerCatchUpCapMs = 30000;
    std::atomic<uint64_t> SkippedMs{0};
    std::atomic<uint64_t> Slept{0};
    std::atomic<uint64_t> Sleeps{0};
    TScopedClock Installed{*this}; // last: installed once the state above exists, removed first
};
