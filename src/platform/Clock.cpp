/*
 * Serves time and sleep requests from the standard library's clocks or from an installed TClock,
 * and keeps byte counts per line key. Each clock call first tests Installed without a lock and
 * takes InstalledLock shared only when a clock is set, while SetClock swaps the pointer under the
 * exclusive lock. The count functions work on one map under LinesLock: the program's end adds to
 * its totals, the peer's end overwrites its own, and PeerIsDone compares the two.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace {

long double RealSeconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<long double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) / 1e9L;
}

int64_t RealWallMilliseconds()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

void RealSleep(unsigned Milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

// The real clock is read without a lock; an installed clock is called under the shared lock, so
// that SetClock can wait for its callers before the test that owns it destroys it.
std::atomic<TClock*> Installed{nullptr};
std::shared_mutex InstalledLock;

// What both ends of each line have said, under one lock: the program's end and the peer's
// thread write it, the program's waits read it.
std::mutex LinesLock;
std::map<std::string, TLineCounts> Lines;

} // namespace

long double ClockSeconds()
{
    if (!Installed.load(std::memory_order_acquire))
        return RealSeconds();
    std::shared_lock guard(InstalledLock);
    // Read again under the lock, since SetClock may have swapped the pointer after the first test;
    // null here means the real clock is back.
    TClock* clock = Installed.load(std::memory_order_acquire);
    return clock ? clock->Seconds() : RealSeconds();
}

void ClockSleep(unsigned Milliseconds)
{
    if (!Installed.load(std::memory_order_acquire))
        return RealSleep(Milliseconds);
    // Held for the whole sleep, so an installed clock's Sleep must not call SetClock, which needs
    // this lock exclusively.
    std::shared_lock guard(InstalledLock);
    TClock* clock = Installed.load(std::memory_order_acquire);
    if (clock)
        clock->Sleep(Milliseconds);
    else
        RealSleep(Milliseconds);
}

int64_t TClock::WallMilliseconds()
{
    return RealWallMilliseconds();
}

int64_t ClockWallMilliseconds()
{
    if (!Installed.load(std::memory_order_acquire))
        return RealWallMilliseconds();
    std::shared_lock guard(InstalledLock);
    TClock* clock = Installed.load(std::memory_order_acquire);
    return clock ? clock->WallMilliseconds() : RealWallMilliseconds();
}

std::string SerialLineKey(const std::string& DevicePath)
{
    // A line reached through a link (the tests' pty pairs) has one name on both ends.
    char real[PATH_MAX];
    // If realpath fails, for instance because the device is gone, the path serves as given, links
    // unresolved.
    return std::string("serial:") + (::realpath(DevicePath.c_str(), real) ? real : DevicePath.c_str());
}

std::string TcpLineKey(int ProgramPort, int PeerPort)
{
    // The order counts: ports 5000 and 502 give "tcp:5000:502", so the peer too must pass the
    // program's port first.
    return "tcp:" + std::to_string(ProgramPort) + ":" + std::to_string(PeerPort);
}

void NoteLineWritten(const std::string& Line, uint64_t Bytes)
{
    std::lock_guard guard(LinesLock);
    Lines[Line].Written += Bytes;
}

void NoteLineTaken(const std::string& Line, uint64_t Bytes)
{
    std::lock_guard guard(LinesLock);
    Lines[Line].Taken += Bytes;
}

void ForgetLine(const std::string& Line)
{
    std::lock_guard guard(LinesLock);
    Lines.erase(Line);
}

void NotePeerDone(const std::string& Line, uint64_t Taken, uint64_t Written)
{
    std::lock_guard guard(LinesLock);
    TLineCounts& counts = Lines[Line];
    // Totals replace the earlier word: 5 followed by 8 leaves 8, not 13.
    counts.PeerTaken = Taken;
    counts.PeerWritten = Written;
}

void ForgetPeerWord(const std::string& Line)
{
    std::lock_guard guard(LinesLock);
    // Looked up with find, because operator[] would create an entry and LineCounts would then
    // report a line nobody has counted on.
    const auto found = Lines.find(Line);
    if (found != Lines.end())
        found->second.PeerTaken = found->second.PeerWritten = 0;
}

void NotePeerDoneWithAll(const std::string& Line, uint64_t Written)
{
    std::lock_guard guard(LinesLock);
    TLineCounts& counts = Lines[Line];
    counts.PeerTaken = counts.Written;
    counts.PeerWritten = Written;
}

bool PeerIsDone(const std::string& Line, uint64_t Arrived)
{
    std::lock_guard guard(LinesLock);
    const auto found = Lines.find(Line);
    const TLineCounts counts = found != Lines.end() ? found->second : TLineCounts{};
    // With Written 8, PeerTaken 8, Taken 3 and PeerWritten 10, the line is done once Arrived
    // reaches 7. A line without an entry compares zeros and is done at once.
    return counts.PeerTaken >= counts.Written && counts.Taken + Arrived >= counts.PeerWritten;
}

std::optional<TLineCounts> LineCounts(const std::string& Line)
{
    std::lock_guard guard(LinesLock);
    const auto found = Lines.find(Line);
    if (found == Lines.end())
        return std::nullopt;
    return found->second;
}

bool ClockIsReal()
{
    return !Installed.load(std::memory_order_acquire);
}

TClock* SetClock(TClock* Clock)
{
    std::unique_lock guard(InstalledLock);
    return Installed.exchange(Clock, std::memory_order_acq_rel);
}
