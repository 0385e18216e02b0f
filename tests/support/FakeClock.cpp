#include "support/FakeClock.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::mutex PeersLock;
std::vector<const TRequestHolder*>& Peers()
{
    static std::vector<const TRequestHolder*> peers;
    return peers;
}

} // namespace

void TFakeClock::RegisterPeer(const TRequestHolder* peer)
{
    std::lock_guard guard(PeersLock);
    Peers().push_back(peer);
}

void TFakeClock::UnregisterPeer(const TRequestHolder* peer)
{
    std::lock_guard guard(PeersLock);
    std::erase(Peers(), peer);
}

bool TFakeClock::PeerHoldsRequest()
{
    std::lock_guard guard(PeersLock);
    return std::ranges::any_of(Peers(), [](const TRequestHolder* peer) { return peer->HoldsRequest(); });
}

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
    // What the program sent before it sleeps reaches its peers before the time jumps: a device
    // takes in a restart before the program's wait for it has passed, however loaded the machine.
    const auto start = std::chrono::steady_clock::now();
    while (PeerHoldsRequest() && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(PeerCatchUpCapMs))
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    SkippedMs += Milliseconds;
    if (Milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(std::min(Milliseconds * YieldUsPerMs, MaxYieldUs)));
}

void TFakeClock::Advance(unsigned Milliseconds)
{
    SkippedMs += Milliseconds;
}
