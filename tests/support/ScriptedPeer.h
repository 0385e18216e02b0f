#pragma once

// A scripted peer for what a real slave will not do: short answers, wrong CRC, a wrong unit,
// late or missing answers, answers to other transactions. It cuts the incoming bytes into
// requests by the framing given, asks the responder what to send back, and records every request.
// It listens on 127.0.0.1 (a free port) or opens a serial device (the far end of a pty pair),
// and runs in a thread of its own with every wait bounded.

#include "support/TestPeer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using TBytes = std::vector<uint8_t>;

enum class TPeerFraming {
    Mbap, // Modbus TCP: 6-byte header with the length
    Rtu,  // Modbus RTU: length from the function code (1, 3, 5, 6: 8 bytes; 15, 16: 9 + count)
    Line, // text lines ended by a carriage return
};

struct TPeerReply {
    TBytes Bytes;     // sent as one write; empty sends nothing
    int DelayMs = 0;  // wait before sending
};

// nullopt: no answer to this request.
using TPeerResponder = std::function<std::optional<TPeerReply>(const TBytes& request, int index)>;

class TScriptedPeer : public TTestPeer {
public:
    TScriptedPeer(TPeerFraming framing, TPeerResponder responder);
    ~TScriptedPeer();
    TScriptedPeer(const TScriptedPeer&) = delete;
    TScriptedPeer& operator=(const TScriptedPeer&) = delete;

    int ListenTcp();                           // returns the port on 127.0.0.1, 0 on failure
    bool OpenSerial(const std::string& device); // raw line, any speed
    void Stop();

    // Requests(), RequestCount(), WaitForRequests(): see TTestPeer.
    // Replies written so far (a reply counts once its bytes are out).
    bool WaitForReplies(size_t count, int timeoutMs) const;

    // Frame helpers for responders (independent of the code under test).
    static uint16_t Crc16(const uint8_t* bytes, size_t length); // bit by bit
    static TBytes Rtu(TBytes pdu);                  // unit + PDU, CRC appended low byte first
    static TBytes Mbap(uint16_t transaction, TBytes unitAndPdu);
    static uint16_t Transaction(const TBytes& mbapRequest);

private:
    void Serve();
    int FrameLength(const TBytes& pending) const; // 0 while incomplete

    TPeerFraming Framing;
    TPeerResponder Responder;
    int ListenFd = -1;
    int Fd = -1;          // connection or serial line
    bool IsTcp = false;
    TPeerLine Line;       // the serving thread's counts and word on Fd
    std::thread Worker;
    size_t Replies = 0;
};
