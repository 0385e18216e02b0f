/*
 * Serves one connection or serial line at a time from a worker thread: bytes are gathered, cut
 * into requests, recorded, handed to the responder and answered. ListenTcp or OpenSerial opens the
 * descriptor and then starts the thread; Stop ends it. The lock of the base class guards the
 * recorded requests and the reply count, and its condition variable wakes a waiting test.
 */
#include "support/ScriptedPeer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// Bounds each wait for input, so an idle serving thread looks at Stopping about every 50 ms.
constexpr int PollMs = 50;

// The bytes written.
size_t WriteAll(int fd, const TBytes& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return done;
}

} // namespace

TScriptedPeer::TScriptedPeer(TPeerFraming framing, TPeerResponder responder)
    : Framing(framing), Responder(std::move(responder))
{
}

TScriptedPeer::~TScriptedPeer() { Stop(); }

int TScriptedPeer::ListenTcp()
{
    int port = 0;
    ListenFd = ListenOnLoopback(port);
    if (ListenFd < 0)
        return 0;
    IsTcp = true;
    Worker = std::thread([this] { Serve(); });
    return port;
}

bool TScriptedPeer::OpenSerial(const std::string& device)
{
    Fd = OpenRawLine(device);
    if (Fd < 0)
        return false;
    IsTcp = false;
    Line.Attach(Fd);
    Worker = std::thread([this] { Serve(); });
    return true;
}

void TScriptedPeer::Stop()
{
    // The flag goes up before the notify, so a reply delay that wakes sees it. The descriptors are
    // closed only after the join, because the thread uses and reassigns Fd until then. With both
    // at -1 a second call, such as the destructor's, closes nothing.
    Stopping = true;
    Changed.notify_all();
    if (Worker.joinable())
        Worker.join();
    if (Fd >= 0)
        ::close(Fd);
    if (ListenFd >= 0)
        ::close(ListenFd);
    Fd = ListenFd = -1;
}

int TScriptedPeer::FrameLength(const TBytes& pending) const
{
    switch (Framing) {
    case TPeerFraming::Mbap:
        if (pending.size() < 6)
            return 0;
        // Bytes 4 and 5 give, high byte first, the count of bytes after the first six: 00 06 means
        // a request of 12 bytes.
        return pending.size() >= size_t(6 + (pending[4] << 8 | pending[5]))
                   ? 6 + (pending[4] << 8 | pending[5]) : 0;
    case TPeerFraming::Rtu: {
        if (pending.size() < 2)
            return 0;
        const uint8_t fc = pending[1];
        int length = 8;
        if (fc == 15 || fc == 16) {
            if (pending.size() < 7)
                return 0;
            // Seven bytes up to and including the byte count, the data, and two of CRC: a count of
            // 4 gives 9 + 4 = 13.
            length = 9 + pending[6];
        }
        return pending.size() >= size_t(length) ? length : 0;
    }
    case TPeerFraming::Line:
        for (size_t i = 0; i < pending.size(); ++i)
            if (pending[i] == '\r')
                return int(i + 1);
        return 0;
    }
    return 0;
}

void TScriptedPeer::Serve()
{
    TBytes pending;
    while (!Stopping) {
        if (IsTcp && Fd < 0) {
            if (WaitReadable(ListenFd, PollMs)) {
                Fd = ::accept(ListenFd, nullptr, nullptr);
                if (Fd >= 0)
                    Line.Attach(Fd);
                // Half a request left from the previous connection would shift the framing of this
                // one.
                pending.clear();
            }
            continue;
        }
        if (!WaitReadable(Fd, PollMs))
            continue;
        uint8_t chunk[512];
        const ssize_t n = ::read(Fd, chunk, sizeof chunk);
        if (n <= 0) {
            if (IsTcp) { // the master closed the connection; wait for the next one
                ::close(Fd);
                Fd = -1;
            }
            continue;
        }
        pending.insert(pending.end(), chunk, chunk + n);
        Line.Took(size_t(n));
        // One read may bring several requests or part of one; whole ones are answered in turn and
        // the rest waits in pending.
        while (const int length = FrameLength(pending)) {
            TBytes request(pending.begin(), pending.begin() + length);
            pending.erase(pending.begin(), pending.begin() + length);
            // The index is the place in the recorded list, so it starts at 0 again after
            // ClearRequests.
            const int index = int(Record(request));
            const auto reply = Responder(request, index);
            if (!reply || reply->Bytes.empty())
                continue;
            if (reply->DelayMs > 0) {
                std::unique_lock guard(Lock);
                // False means Stop was called during the delay: the reply is dropped and the
                // thread ends.
                if (!Pause(guard, reply->DelayMs))
                    return;
            }
            Line.Wrote(WriteAll(Fd, reply->Bytes));
            {
                std::lock_guard guard(Lock);
                ++Replies;
            }
            Changed.notify_all();
        }
        Line.Done(pending.size());
    }
}

bool TScriptedPeer::WaitForReplies(size_t count, int timeoutMs) const
{
    std::unique_lock guard(Lock);
    // Replies only grows, and ClearRequests leaves it alone, so count is a total since
    // construction.
    return Changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return Replies >= count; });
}

uint16_t TScriptedPeer::Crc16(const uint8_t* bytes, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

TBytes TScriptedPeer::Rtu(TBytes pdu)
{
    const uint16_t crc = Crc16(pdu.data(), pdu.size());
    // For 01 03 00 00 00 0A the CRC is 0xCDC5, so C5 is appended and then CD.
    pdu.push_back(uint8_t(crc));
    pdu.push_back(uint8_t(crc >> 8));
    return pdu;
}

TBytes TScriptedPeer::Mbap(uint16_t transaction, TBytes unitAndPdu)
{
    const size_t length = unitAndPdu.size();
    // The length counts unit and PDU but not the header: transaction 0x0102 with 5 bytes gives 01
    // 02 00 00 00 05 in front.
    unitAndPdu.insert(unitAndPdu.begin(), {uint8_t(transaction >> 8), uint8_t(transaction), 0, 0,
                                           uint8_t(length >> 8), uint8_t(length)});
    return unitAndPdu;
}

uint16_t TScriptedPeer::Transaction(const TBytes& mbapRequest)
{
    return mbapRequest.size() >= 2 ? uint16_t(mbapRequest[0] << 8 | mbapRequest[1]) : 0;
}
