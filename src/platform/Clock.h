#pragma once

// The program's clock. Every wait and deadline of the program reads the time and sleeps through
// here, so that a test can put in a clock that jumps over a wait instead of sitting it out. While
// no other clock is installed the real monotonic clock serves.

#include <cstdint>
#include <optional>
#include <string>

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
// answer comes. A test's peer (a thread standing in for a device) gives its word per line: how
// many of the program's bytes on that line it has taken and dealt with (answered, or decided to
// leave unanswered) and how many bytes it has written there, both counted by the peer from the
// start of the line. A wait ends once that word covers every byte the program wrote on its line
// and the program has taken every byte the peer wrote: then nothing more is coming. A word for an
// earlier request covers fewer bytes than a later request's, and another line's word counts for
// its own line only, so neither ends a wait.
//
// Both ends name a line alike: a serial line by the real path of the program's device, a TCP
// connection by the ports of its two ends.
//
// Only waits under a test clock read these counts, so the program's end counts here only while a
// test clock is in force: under the real clock a port keeps its byte totals to itself and hands
// them over once a test clock comes in (comm/Serialport), so that the counts of a line opened
// before the test clock was installed are whole all the same.
std::string SerialLineKey(const std::string& DevicePath);
std::string TcpLineKey(int ProgramPort, int PeerPort);

// The program's end of a line: bytes it wrote there, and bytes it took from it (read or dropped).
void NoteLineWritten(const std::string& Line, uint64_t Bytes);
void NoteLineTaken(const std::string& Line, uint64_t Bytes);
// A new connection under a key that an earlier one may have had starts with no counts.
void ForgetLine(const std::string& Line);

// The peer's word, in its own counts from the start of the line.
void NotePeerDone(const std::string& Line, uint64_t Taken, uint64_t Written);
// A peer starting on a line, whose key an earlier connection may have had: that connection's
// peer's word no longer counts (the program's end keeps its counts).
void ForgetPeerWord(const std::string& Line);
// The word of a test that speaks for the peer on its own thread: it is done with everything the
// program wrote on the line so far.
void NotePeerDoneWithAll(const std::string& Line, uint64_t Written);

// True once the peer's word covers every byte the program wrote on the line and every byte the
// peer said it wrote is taken or among the Arrived bytes the program has at hand.
bool PeerIsDone(const std::string& Line, uint64_t Arrived = 0);

// What both ends have said about a line so far; for tests that look at the counts themselves.
struct TLineCounts {
    uint64_t Written = 0;     // by the program
    uint64_t Taken = 0;       // by the program
    uint64_t PeerTaken = 0;   // the peer's word
    uint64_t PeerWritten = 0; // the peer's word
};
// The counts of a line, nothing when no end has counted anything there (or they were forgotten).
std::optional<TLineCounts> LineCounts(const std::string& Line);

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
