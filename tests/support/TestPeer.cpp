/*
 * Holds what the test peers share: opening a loopback socket or raw serial line, bounded waits,
 * and a locked list of requests that wakes waiting tests. TPeerLine counts the bytes taken and
 * written on a line and reports them under a key for that line. Attach looks the key up once, so a
 * pty pair has to be noted before the peer attaches to its far end.
 */
#include "support/TestPeer.h"

#include "platform/Clock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>

int ListenOnLoopback(int& port, bool listen)
{
    // Close-on-exec: the socat of a pty pair must not inherit a test's listening socket.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    // Without listen the socket just holds the port, so connections to it are refused.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0
        || (listen && ::listen(fd, 4) != 0)
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

int OpenRawLine(const std::string& device)
{
    // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps open
    // from waiting for a carrier.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios settings{};
    if (::tcgetattr(fd, &settings) == 0) {
        ::cfmakeraw(&settings);
        settings.c_cflag |= CLOCAL | CREAD;
        // With both at 0 a read returns at once with whatever has arrived.
        settings.c_cc[VMIN] = 0;
        settings.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &settings);
    }
    return fd;
}

bool WaitReadable(int fd, int timeoutMs)
{
    // Any event counts, as select() counts a hang-up or an error as readable: the read that
    // follows reports it.
    pollfd entry{fd, POLLIN, 0};
    int ready;
    // A signal starts the wait again with the full timeout, so it can last longer than timeoutMs.
    do
        ready = ::poll(&entry, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

namespace {

std::mutex PtyPairsLock;
std::map<std::string, std::string> PtyPairs; // far end's key -> near end's key

int PortOf(const sockaddr_in& address)
{
    return ntohs(address.sin_port);
}

} // namespace

void NotePtyPair(const std::string& farEnd, const std::string& nearEnd)
{
    std::lock_guard guard(PtyPairsLock);
    PtyPairs[SerialLineKey(farEnd)] = SerialLineKey(nearEnd);
}

void ForgetPtyPair(const std::string& farEnd)
{
    std::lock_guard guard(PtyPairsLock);
    PtyPairs.erase(SerialLineKey(farEnd));
}

std::string PeerLineKey(int fd)
{
    sockaddr_in program{}, peer{};
    socklen_t programSize = sizeof program, peerSize = sizeof peer;
    // The descriptor is the peer's side, so the remote address is the program's. On a serial line
    // getpeername fails and the terminal's name is used below.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&program), &programSize) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0)
        return TcpLineKey(PortOf(program), PortOf(peer));
    char device[256];
    if (::ttyname_r(fd, device, sizeof device) != 0)
        return std::string();
    const std::string key = SerialLineKey(device);
    std::lock_guard guard(PtyPairsLock);
    const auto pair = PtyPairs.find(key);
    // The peer holds the far end of a pty pair while the key wanted is the near end's; a line that
    // is in no noted pair keeps its own.
    return pair != PtyPairs.end() ? pair->second : key;
}

void TPeerLine::Attach(int fd)
{
    Key = PeerLineKey(fd);
    Taken = Written = 0;
    // Drops what an earlier line with the same key left, as the counts start from 0 again.
    if (!Key.empty())
        ForgetPeerWord(Key);
}

void TPeerLine::Done(size_t unfinished) const
{
    if (!Key.empty())
        NotePeerDone(Key, Taken - std::min<uint64_t>(unfinished, Taken), Written);
}

std::vector<std::vector<uint8_t>> TTestPeer::Requests() const
{
    std::lock_guard guard(Lock);
    // Returns a copy made under the lock, so the caller can walk it while more requests are
    // recorded.
    return Received;
}

size_t TTestPeer::RequestCount() const
{
    std::lock_guard guard(Lock);
    return Received.size();
}

void TTestPeer::ClearRequests()
{
    std::lock_guard guard(Lock);
    Received.clear();
}

bool TTestPeer::WaitForRequests(size_t count, int timeoutMs) const
{
    std::unique_lock guard(Lock);
    return Changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                            [&] { return Received.size() >= count; });
}

size_t TTestPeer::Record(std::vector<uint8_t> request)
{
    std::lock_guard guard(Lock);
    Received.push_back(std::move(request));
    Changed.notify_all();
    return Received.size() - 1;
}

// The wait gives up one level of the recursive lock, so the caller must hold it just once or other
// threads stay locked out for the whole delay. False means the peer is stopping.
bool TTestPeer::Pause(std::unique_lock<std::recursive_mutex>& guard, int delayMs)
{
    Changed.wait_for(guard, std::chrono::milliseconds(delayMs), [this] { return Stopping.load(); });
    return !Stopping;
}

void TAnsweringPeer::DelayAnswers(int count, int delayMs)
{
    std::lock_guard guard(Lock);
    DelayedAnswers = count;
    AnswerDelayMs = delayMs;
}

void TAnsweringPeer::SetSilent(bool silent)
{
    std::lock_guard guard(Lock);
    Silent = silent;
}

// The caller holds the lock; false means to send nothing. Silence is checked first and uses up no
// delayed answer. After DelayAnswers(2, 300) the next two answers wait 300 ms each and the third
// goes out at once.
bool TAnsweringPeer::AnswerDue(std::unique_lock<std::recursive_mutex>& guard)
{
    if (Silent)
        return false;
    if (DelayedAnswers > 0) {
        --DelayedAnswers;
        return Pause(guard, AnswerDelayMs);
    }
    return true;
}
