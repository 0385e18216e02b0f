#pragma once

// A TModbus master wired to a peer over one of the links the program uses: Modbus TCP
// ("MB/TCP"), raw RTU frames over TCP ("TCP/IP") or RTU over a serial line (a pty pair).

#include "comm/Modbus.h"
#include "support/LibmodbusSlave.h"
#include "support/PtyPair.h"
#include "support/ScriptedPeer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

enum class TLinkKind { ModbusTcp, RtuOverTcp, RtuPty };

inline const char* LinkName(TLinkKind kind)
{
    switch (kind) {
    case TLinkKind::ModbusTcp: return "MbTcp";
    case TLinkKind::RtuOverTcp: return "RtuOverTcp";
    case TLinkKind::RtuPty: return "RtuPty";
    }
    return "?";
}

// The master with the frame timeout reachable, so that failure tables need not wait 2 s a case.
class TTestMaster : public TModbus {
public:
    void SetFrameTimeoutMs(int ms) { FrameTimeout.SetDuration(uint64_t(ms)); }
    // Families assign the field directly, bypassing the setter's bounds.
    void ForceMaxRegsPerFrame(int value) { MaxRegsPerFrame = value; }
    const QTcpSocket* Socket() const { return ClientSocket.get(); }
};

// Connects Master to a TCP port or a serial device as the link kind asks.
void ConnectMaster(TTestMaster& master, TLinkKind kind, int tcpPort, const std::string& device);

// Master and libmodbus slave over one link; the slave serves unit 1 unless told otherwise.
struct TSlaveLink {
    explicit TSlaveLink(TLinkKind kind, int unit = 1, TSlaveMap map = {});
    ~TSlaveLink();
    bool Ok = false;
    TLinkKind Kind;
    TLibmodbusSlave Slave;
    TTestMaster Master;
    std::unique_ptr<TPtyPair> Line; // only for the serial link
};

// Master and scripted peer over one link (the framing follows the kind).
struct TPeerLink {
    TPeerLink(TLinkKind kind, TPeerResponder responder, TPeerFraming framing);
    TPeerLink(TLinkKind kind, TPeerResponder responder);
    ~TPeerLink();
    bool Ok = false;
    TLinkKind Kind;
    TScriptedPeer Peer;
    TTestMaster Master;
    std::unique_ptr<TPtyPair> Line; // only for the serial link
};

TBytes Bytes(std::initializer_list<int> values);
// Request as the master should put it on the wire: unit + PDU, framed for the link kind
// (MBAP with the given transaction, or the CRC for RTU).
TBytes Framed(TLinkKind kind, uint16_t transaction, TBytes unitAndPdu);
// Answer bytes from a peer: the PDU framed like the request it answers.
TBytes AnswerTo(TLinkKind kind, const TBytes& request, TBytes unitAndPdu);
// Unit byte and PDU of a frame as it went over the link (MBAP header or CRC taken off).
TBytes UnitAndPdu(TLinkKind kind, const TBytes& frame);
// Address and quantity (or value) words of a request's PDU.
int RequestAddress(TLinkKind kind, const TBytes& frame);
int RequestWord(TLinkKind kind, const TBytes& frame);
