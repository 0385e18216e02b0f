#include "platform/Clock.h"

#include <atomic>
#include <chrono>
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

std::atomic<unsigned long long> PeersDone{0};

} // namespace

long double ClockSeconds()
{
    if (!Installed.load(std::memory_order_acquire))
        return RealSeconds();
    std::shared_lock guard(InstalledLock);
    TClock* clock = Installed.load(std::memory_order_acquire);
    return clock ? clock->Seconds() : RealSeconds();
}

void ClockSleep(unsigned Milliseconds)
{
    if (!Installed.load(std::memory_order_acquire))
        return RealSleep(Milliseconds);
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

void NotePeerDone()
{
    PeersDone.fetch_add(1, std::memory_order_acq_rel);
}

unsigned long long PeerDoneCount()
{
    return PeersDone.load(std::memory_order_acquire);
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
