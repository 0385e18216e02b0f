#pragma once

// The program's clock. Every wait and deadline of the program reads the time and sleeps through
// here, so that a test can put in a clock that jumps over a wait instead of sitting it out. While
// no other clock is installed the real monotonic clock serves.

#include <cstdint>

class TClock {
public:
    virtual ~TClock() = default;
    // Seconds on a monotonic clock; only differences between two readings mean anything.
    virtual long double Seconds() = 0;
    // Blocks the calling thread for the given time without pumping messages.
    virtual void Sleep(unsigned Milliseconds) = 0;
    // The wall clock: milliseconds since 1 January 1970 00:00 UTC. A test clock that leaves it
    // alone keeps the real one; one that sets it can take the program past midnight at once.
    virtual int64_t WallMilliseconds();
};

// Seconds of the clock in force (any thread).
long double ClockSeconds();
// Sleeps on the clock in force (any thread); platform/Sleep.h's Sleep is the same.
void ClockSleep(unsigned Milliseconds);
// The wall clock of the clock in force (any thread), as TClock::WallMilliseconds.
int64_t ClockWallMilliseconds();

// True while no other clock is installed: a wait on a line or socket may then take real time;
// under a test clock the program sleeps instead, so that the wait is skipped like every other.
bool ClockIsReal();

// Under a test clock a wait for a peer's answer ends on the peer's word rather than after a stretch
// of real time, so that it neither depends on how fast the machine is nor costs time when no
// answer comes. A test's peer (a thread standing in for a device) calls NotePeerDone once it has
// taken everything sent to it and written all it will write for it (or decided to stay silent);
// a wait compares PeerDoneCount with the count it saw when its request went out.
void NotePeerDone();
unsigned long long PeerDoneCount();

// Installs a clock, nullptr for the real one again; returns the clock it replaces (nullptr for
// the real one). Waits until calls running on the replaced clock have returned, so the caller may
// destroy it afterwards.
TClock* SetClock(TClock* Clock);

// Installs a clock for its own lifetime and then puts back the one it found.
class TScopedClock {
public:
    explicit TScopedClock(TClock& Clock) : Previous(SetClock(&Clock)) {}
    ~TScopedClock() { SetClock(Previous); }
    TScopedClock(const TScopedClock&) = delete;
    TScopedClock& operator=(const TScopedClock&) = delete;

private:
    TClock* Previous;
};
