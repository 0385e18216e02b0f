/*
 * Builds a master and its counterpart as one connected pair and takes Modbus frames apart for the
 * tests. Both link types start the slave or peer first, because the master needs its TCP port or
 * the other end of the pty, and then let ConnectMaster set up and open the master. Ok becomes true
 * only when both ends are up, so a test has to check it before using the link. The frame helpers
 * add or remove the framing of a link kind, so that one expected PDU serves all three.
 */
#include "ModbusLink.h"


void ConnectMaster(TTestMaster& master, TLinkKind kind, int tcpPort, const std::string& device)
{
    switch (kind) {
    case TLinkKind::ModbusTcp:
        master.SetDevice(QStringLiteral("MB/TCP"));
        master.EnableModbusTcp();
        break;
    case TLinkKind::RtuOverTcp:
        master.SetDevice(QStringLiteral("TCP/IP"));
        master.DisableModbusTcp();
        break;
    case TLinkKind::RtuPty:
        master.SetDevice(QString::fromStdString(device));
        master.DisableModbusTcp();
        break;
    }
    master.SetIp(QStringLiteral("127.0.0.1"));
    master.SetPort(QString::number(tcpPort));
    // The master addresses unit 1 whatever unit the slave was given; a test with another slave
    // unit has to set it here afterwards.
    master.SetUnitId(1);
    master.Open(false);
}

TSlaveLink::TSlaveLink(TLinkKind kind, int unit, TSlaveMap map) : Kind(kind), Slave(unit, map)
{
    int port = 0;
    switch (kind) {
    case TLinkKind::ModbusTcp: port = Slave.StartTcp(); Ok = port != 0; break;
    case TLinkKind::RtuOverTcp: port = Slave.StartRtuOverTcp(); Ok = port != 0; break;
    case TLinkKind::RtuPty:
        Line = std::make_unique<TPtyPair>();
        Ok = Line->IsReady() && Slave.StartRtu(Line->PathB().toStdString());
        break;
    }
    // If the far end did not start, the master is left closed.
    if (Ok) {
        ConnectMaster(Master, kind, port, Line ? Line->PathA().toStdString() : std::string());
        Ok = Master.IsOpen();
    }
}

TSlaveLink::~TSlaveLink()
{
    // The master lets go of the connection before the slave stops, and Line, a member, goes last
    // of the three steps.
    Master.Close();
    Slave.Stop();
}

TPeerLink::TPeerLink(TLinkKind kind, TPeerResponder responder, TPeerFraming framing)
    : Kind(kind), Peer(framing, std::move(responder))
{
    int port = 0;
    if (kind == TLinkKind::RtuPty) {
        Line = std::make_unique<TPtyPair>();
        Ok = Line->IsReady() && Peer.OpenSerial(Line->PathB().toStdString());
    } else {
        port = Peer.ListenTcp();
        Ok = port != 0;
    }
    if (Ok) {
        ConnectMaster(Master, kind, port, Line ? Line->PathA().toStdString() : std::string());
        Ok = Master.IsOpen();
    }
}

TPeerLink::TPeerLink(TLinkKind kind, TPeerResponder responder)
    : TPeerLink(kind, std::move(responder),
                kind == TLinkKind::ModbusTcp ? TPeerFraming::Mbap : TPeerFraming::Rtu)
{
}

TPeerLink::~TPeerLink()
{
    Master.Close();
    Peer.Stop();
}

TBytes Bytes(std::initializer_list<int> values)
{
    TBytes bytes;
    for (int v : values)
        bytes.push_back(uint8_t(v));
    return bytes;
}

TBytes Framed(TLinkKind kind, uint16_t transaction, TBytes unitAndPdu)
{
    return kind == TLinkKind::ModbusTcp ? TScriptedPeer::Mbap(transaction, std::move(unitAndPdu))
                                        : TScriptedPeer::Rtu(std::move(unitAndPdu));
}

TBytes AnswerTo(TLinkKind kind, const TBytes& request, TBytes unitAndPdu)
{
    return Framed(kind, TScriptedPeer::Transaction(request), std::move(unitAndPdu));
}

TBytes UnitAndPdu(TLinkKind kind, const TBytes& frame)
{
    // Six MBAP bytes come before the unit byte; RTU has two CRC bytes at the end. A frame too
    // short to hold more gives an empty result.
    if (kind == TLinkKind::ModbusTcp)
        return frame.size() > 6 ? TBytes(frame.begin() + 6, frame.end()) : TBytes{};
    return frame.size() > 2 ? TBytes(frame.begin(), frame.end() - 2) : TBytes{};
}

int RequestAddress(TLinkKind kind, const TBytes& frame)
{
    const TBytes pdu = UnitAndPdu(kind, frame);
    // Bytes 0 and 1 are unit and function. For 01 03 FE B0 00 15 the address is 65200 and
    // RequestWord gives 21; a frame too short gives -1, which no 16-bit word can equal.
    return pdu.size() >= 4 ? pdu[2] << 8 | pdu[3] : -1;
}

int RequestWord(TLinkKind kind, const TBytes& frame)
{
    const TBytes pdu = UnitAndPdu(kind, frame);
    return pdu.size() >= 6 ? pdu[4] << 8 | pdu[5] : -1;
}
