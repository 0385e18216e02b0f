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

// The name both ends give the line a peer reaches through fd, a connected socket or the far end
// of a pty pair (platform/Clock's SerialLineKey and TcpLineKey: the program's end names it).
std::string PeerLineKey(int fd);
// The pty pairs that stand in for serial lines: the program's end of the pair whose far end is
// farEnd (device paths), known from when the pair is made until it goes.
void NotePtyPair(const std::string& farEnd, const std::string& nearEnd);
void ForgetPtyPair(const std::string& farEnd);

// A peer's end of one line: what it took from the line and wrote to it, counted from the start
// of the line, and its word to the program's waits (platform/Clock's NotePeerDone). Used by the
// peer's thread only.
class TPeerLine {
public:
    // A new line or connection on fd: nothing taken or written yet, and no word of an earlier
    // peer under the same key stands.
    void Attach(int fd);
    void Took(size_t bytes) { Taken += bytes; }
    void Wrote(size_t bytes) { Written += bytes; }
    // The word: every byte taken is dealt with but the last `unfinished` (a frame still coming),
    // and everything written for them is out.
    void Done(size_t unfinished = 0) const;

private:
    std::string Key;
    uint64_t Taken = 0;
    uint64_t Written = 0;
};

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
