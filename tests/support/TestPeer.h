#pragma once

// What the test peers share: a listening socket on 127.0.0.1 at a port the system picks, a
// bounded wait for input, and the record of every request a peer received, kept under the lock
// its thread and the test share.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// A TCP socket bound to 127.0.0.1 port 0 (no fixed ports, no race for a free one); with `listen`
// it also listens. Sets `port` to the port the system chose; -1 on failure (nothing left open).
int ListenOnLoopback(int& port, bool listen = true);

// A serial device (a pty end) opened as a raw line, non-blocking; -1 on failure.
int OpenRawLine(const std::string& device);

// True when fd has input, end of stream or an error to read within timeoutMs.
bool WaitReadable(int fd, int timeoutMs);

// A peer's word that it is done with everything sent to it on fd (answered or left unanswered),
// given only when no unread byte waits there: a wait of the program under a test clock then ends
// without sitting out real time (platform/Clock's NotePeerDone).
void NoteDoneWhenIdle(int fd);

class TTestPeer {
public:
    // Every request received, as it came (header or CRC included), answered or not.
    std::vector<std::vector<uint8_t>> Requests() const;
    size_t RequestCount() const;
    void ClearRequests();
    bool WaitForRequests(size_t count, int timeoutMs) const;

protected:
    TTestPeer() = default;
    ~TTestPeer() = default;

    // Records a request and wakes whoever waits for it; returns its index.
    size_t Record(std::vector<uint8_t> request);
    // Waits up to delayMs, cut short by Stopping; false when the peer is stopping.
    bool Pause(std::unique_lock<std::recursive_mutex>& guard, int delayMs);

    mutable std::recursive_mutex Lock;
    mutable std::condition_variable_any Changed;
    std::atomic<bool> Stopping{false};
    std::vector<std::vector<uint8_t>> Received;
};

// A peer that answers from a register map and can be told to answer late or not at all.
class TAnsweringPeer : public TTestPeer {
public:
    // The next `count` answers go out `delayMs` after their request.
    void DelayAnswers(int count, int delayMs);
    // While silent, requests are received and recorded but never answered.
    void SetSilent(bool silent);

protected:
    // Called with Lock held before an answer goes out: false when none is to go out (silent, or
    // the peer stopped while the answer was held back).
    bool AnswerDue(std::unique_lock<std::recursive_mutex>& guard);

private:
    int DelayedAnswers = 0;
    int AnswerDelayMs = 0;
    bool Silent = false;
};
