#include "comm/Serialport.h"

#include "platform/Clock.h"
#include "platform/SerialLine.h"
#include "platform/Sleep.h"

#include <QTcpSocket>

#include <algorithm>
#include <climits>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

namespace {

constexpr uint64_t DefaultFrameTimeoutMs = 2000;
constexpr uint64_t ReadUntilTimeoutMs = 1000;
// The stream is created with a long timeout and then cut down for the traffic itself.
constexpr int SocketStreamCreateTimeoutMs = 5000;
constexpr int SocketStreamTimeoutMs = 1000;
// Bound of the blocking connect (name lookup included), about what the desktop's own stack
// allows before it gives up on an unanswered connect.
constexpr int SocketConnectTimeoutMs = 20000;
// Received bytes the socket holds unread: a peer that floods the connection must not grow the
// program's memory (answers are at most a few hundred bytes).
constexpr qint64 SocketReadBufferBytes = 64 * 1024;
// Most a purge drops: a peer that never stops sending is left there, and its bytes fail the next
// answer as any garbage does.
constexpr int SocketPurgeMaxBytes = 1024 * 1024;
constexpr int HighestComNumber = 255;
// Under a test clock a read waits on the line in real time until bytes come or the test's peer
// has said it is done with all the program wrote on the line and everything it wrote for that
// was taken (PeerIsDone); then the rest of its time-out passes as one skipped sleep.
// A peer that never gives its word (one left waiting for the rest of a frame) is waited for at
// most this long in real time.
constexpr int TestPeerLimitMs = 3000;
constexpr int TestPeerSliceMs = 20;

// A serial write waits for room in the driver at most this long plus twice the time the bytes
// take on the line, so a line held by flow control cannot stall the program.
constexpr int SerialWriteSlackMs = 1000;

TSerialParity ParityOf(uint8_t Parity)
{
    constexpr TSerialParity Table[] = {TSerialParity::None, TSerialParity::Even, TSerialParity::Odd,
                                       TSerialParity::Mark, TSerialParity::Space};
    return Parity < std::size(Table) ? Table[Parity] : TSerialParity::None;
}

TSerialFlowControl FlowControlOf(uint8_t FlowControl)
{
    if (FlowControl == 1)
        return TSerialFlowControl::XonXoff;
    if (FlowControl == 2)
        return TSerialFlowControl::RtsCts;
    return TSerialFlowControl::None;
}

// Lets the rest of a time-out pass (on a test clock, at once).
void SleepPast(const TTimeout& Timeout)
{
    const long double left = (Timeout.Deadline - ClockSeconds()) * 1000.0L;
    if (left >= 0)
        Sleep(static_cast<unsigned>(left) + 1);
}

} // namespace

long double HighResolutionSeconds()
{
    return ClockSeconds();
}

void TTimeout::Start()
{
    Deadline = HighResolutionSeconds() + static_cast<long double>(Duration) * 0.001L;
}

bool TTimeout::Expired() const
{
    return HighResolutionSeconds() > Deadline;
}

// ---------------------------------------------------------------------------------------------

TSocketStream::TSocketStream(QTcpSocket& Socket, int TimeoutMs) : Socket(Socket), Timeout(TimeoutMs) {}

int TSocketStream::Arrived(int Milliseconds)
{
    // Waiting for more also moves what the system holds for the socket into its buffer.
    Socket.waitForReadyRead(std::max(Milliseconds, 0));
    return static_cast<int>(std::min<qint64>(Socket.bytesAvailable(), INT_MAX));
}

bool TSocketStream::WaitForData(int Milliseconds)
{
    if (Socket.bytesAvailable() > 0)
        return true;
    return Socket.waitForReadyRead(Milliseconds) && Socket.bytesAvailable() > 0;
}

int TSocketStream::Read(void* Buffer, int Count)
{
    if (Count <= 0)
        return 0;
    if (Socket.bytesAvailable() <= 0 && Socket.state() != QAbstractSocket::ConnectedState)
        return -1;
    return static_cast<int>(Socket.read(static_cast<char*>(Buffer), Count));
}

int TSocketStream::Write(const void* Buffer, int Count)
{
    if (Count <= 0)
        return 0;
    if (Socket.state() != QAbstractSocket::ConnectedState)
        return 0;
    const qint64 queued = Socket.write(static_cast<const char*>(Buffer), Count);
    if (queued <= 0)
        return 0;
    TTimeout sending;
    sending.SetDuration(uint64_t(std::max(Timeout, 0)));
    sending.Start();
    while (Socket.bytesToWrite() > 0) {
        const long double left = (sending.Deadline - HighResolutionSeconds()) * 1000.0L;
        if (left <= 0 || !Socket.waitForBytesWritten(static_cast<int>(std::ceil(left))))
            break;
    }
    return static_cast<int>(std::max<qint64>(0, queued - Socket.bytesToWrite()));
}

// ---------------------------------------------------------------------------------------------

TSerialPort::TSerialPort()
{
    SetBaudRate(19200);
    SetDevice(QStringLiteral("COM1"));
    SetIp(QString());
    SetPort(QString());
    SetDataBits(8);
    SetStopBits(1);
    SetParity(0);
    SetStopBits(0);
    SetFlowControl(0);
}

TSerialPort::~TSerialPort()
{
    // The owner closes the port; only the operating-system handle and the connection's counts
    // must not outlive the object.
    SocketStream.reset();
    ClientSocket.reset();
    if (Handle != -1)
        SerialLineClose(Handle);
    EndCounts();
}

void TSerialPort::Assign(const TSerialPort& Source)
{
    SetBaudRate(Source.BaudRate);
    SetParity(Source.Parity);
    SetDevice(Source.Device);
    SetIp(Source.Ip);
    SetPort(Source.Port);
    SetDataBits(Source.DataBits);
    SetStopBits(Source.StopBits);
    SetFlowControl(Source.FlowControl);
}

void TSerialPort::SetBaudRate(int Value)
{
    if (!IsOpen())
        BaudRate = Value;
}

void TSerialPort::SetDevice(const QString& Value)
{
    if (!IsOpen()) {
        Device = Value;
        Address = TDeviceAddress::Parse(Value);
    }
    FrameTimeout.SetDuration(DefaultFrameTimeoutMs);
}

void TSerialPort::SetIp(const QString& Value)
{
    if (!IsOpen())
        Ip = Value;
}

void TSerialPort::SetPort(const QString& Value)
{
    if (!IsOpen())
        Port = Value;
}

void TSerialPort::SetDataBits(int Value)
{
    if (!IsOpen())
        DataBits = Value;
}

void TSerialPort::SetStopBits(uint8_t Value)
{
    if (!IsOpen())
        StopBits = Value;
}

void TSerialPort::SetParity(uint8_t Value)
{
    if (!IsOpen())
        Parity = Value;
}

void TSerialPort::SetFlowControl(uint8_t Value)
{
    if (!IsOpen())
        FlowControl = Value;
}

bool TSerialPort::IsOpen() const
{
    if (IsSocket)
        return ClientSocket && ClientSocket->state() == QAbstractSocket::ConnectedState;
    return Handle != -1;
}

bool TSerialPort::Open(bool)
{
    IsSocket = Address.IsTcp();
    return IsSocket ? OpenSocket() : OpenSerial();
}

bool TSerialPort::OpenSocket()
{
    // A socket left by an earlier open (even a failed one) must be closed first.
    if (ClientSocket || SocketStream)
        return false;
    try {
        ClientSocket = std::make_unique<QTcpSocket>();
        ClientSocket->setReadBufferSize(SocketReadBufferBytes);
        bool isNumber = false;
        const int port = Port.trimmed().toInt(&isNumber, 10);
        if (!isNumber || port < 1 || port > 65535)
            throw std::invalid_argument("port");
        ClientSocket->connectToHost(Ip, static_cast<quint16>(port));
        if (!ClientSocket->waitForConnected(SocketConnectTimeoutMs))
            throw std::runtime_error("connect");
        SocketStream = std::make_unique<TSocketStream>(*ClientSocket, SocketStreamCreateTimeoutMs);
        SocketStream->SetTimeout(SocketStreamTimeoutMs);
        if (ClientSocket->state() != QAbstractSocket::ConnectedState)
            throw std::runtime_error("connect");
        LineProgramPort = ClientSocket->localPort();
        LinePeerPort = ClientSocket->peerPort();
        HeldWritten = HeldTaken = 0;
        LineKey.clear();
        if (!ClockIsReal()) {
            // A new connection: nothing written or taken yet on either end. (Opened under the
            // real clock, the connection is named only when a test clock comes in, and the
            // word its peer gave meanwhile stands.)
            HandOverCounts();
            ForgetLine(LineKey);
        }
        return true;
    } catch (...) {
        throw std::runtime_error(QStringLiteral("Error while opening socket to %1!").arg(Ip).toStdString());
    }
}

bool TSerialPort::OpenSerial()
{
    if (Handle != -1)
        return false;
    if (!Address.NamesSerialLine())
        return false;
    const QString path = Address.IsDevicePath() ? Address.PortName : SerialLinePathForCom(Address.ComNumber);
    if (path.isEmpty())
        return false;
    const int handle = SerialLineOpen(path);
    if (handle == -1)
        return false;
    TSerialLineSettings settings;
    settings.BaudRate = BaudRate;
    settings.DataBits = DataBits;
    settings.TwoStopBits = StopBits != 0;
    settings.Parity = ParityOf(Parity);
    settings.FlowControl = FlowControlOf(FlowControl);
    SerialLineConfigure(handle, settings); // a line that refuses a setting is still usable
    Handle = handle;
    // The line outlives this open: its counts go on from those of earlier opens.
    LinePath = path;
    HeldWritten = HeldTaken = 0;
    LineKey.clear();
    return true;
}

void TSerialPort::Close()
{
    // Both kinds are released, whichever the last open chose, so nothing is left behind.
    if (SocketStream)
        SocketStream.reset();
    if (ClientSocket) {
        ClientSocket->abort();
        ClientSocket.reset();
    }
    if (Handle != -1) {
        SerialLineClose(Handle);
        Handle = -1;
    }
    EndCounts();
}

void TSerialPort::CountMoved(uint64_t Written, uint64_t Taken)
{
    HeldWritten += Written;
    HeldTaken += Taken;
    if (!ClockIsReal())
        HandOverCounts();
}

void TSerialPort::HandOverCounts()
{
    if (LineKey.empty())
        LineKey = IsSocket ? TcpLineKey(LineProgramPort, LinePeerPort) : SerialLineKey(LinePath.toLocal8Bit().toStdString());
    if (HeldWritten > 0)
        NoteLineWritten(LineKey, HeldWritten);
    if (HeldTaken > 0)
        NoteLineTaken(LineKey, HeldTaken);
    HeldWritten = HeldTaken = 0;
}

void TSerialPort::EndCounts()
{
    // A serial line goes on for the next open, with what this one moved (also after the test
    // clock that named it went); a connection ends here.
    if (!IsSocket && (HeldWritten > 0 || HeldTaken > 0) && (!LineKey.empty() || !ClockIsReal()))
        HandOverCounts();
    if (IsSocket && !LineKey.empty())
        ForgetLine(LineKey);
    LineKey.clear();
    LinePath.clear();
    HeldWritten = HeldTaken = 0;
}

int TSerialPort::Write(const void* Buffer, int Count)
{
    if (Count <= 0)
        return 0;
    if (!IsOpen())
        return Count;
    if (IsSocket) {
        const qint64 queuedBefore = ClientSocket->bytesToWrite();
        const int written = SocketStream ? SocketStream->Write(Buffer, Count) : 0;
        // What is still queued leaves later: the peer gets it all the same.
        CountMoved(uint64_t(std::max<qint64>(0, written + ClientSocket->bytesToWrite() - queuedBefore)), 0);
        Sleep(10);
        return Count - written;
    }
    const int bits = 1 + std::max(DataBits, 5) + (Parity != 0 ? 1 : 0) + (StopBits != 0 ? 2 : 1);
    const long long lineMs = BaudRate > 0 ? 1000LL * Count * bits / BaudRate : 0;
    const int timeout = static_cast<int>(std::min<long long>(SerialWriteSlackMs + 2 * lineMs, 60000));
    const int written = SerialLineWrite(Handle, Buffer, Count, timeout);
    CountMoved(uint64_t(std::max(written, 0)), 0);
    return Count - written;
}

int TSerialPort::Take(void* Buffer, int Count)
{
    const int got = IsSocket ? (SocketStream ? SocketStream->Read(Buffer, Count) : -1)
                             : SerialLineRead(Handle, Buffer, Count);
    if (got > 0)
        CountMoved(0, uint64_t(got));
    return got;
}

int TSerialPort::WaitForTestPeer(int Wanted)
{
    // What arrived and is not yet taken; with a time, after waiting that long for more.
    const auto atHand = [this](int milliseconds) {
        if (IsSocket)
            return SocketStream ? SocketStream->Arrived(milliseconds) : 0;
        const int waiting = SerialLineWaiting(Handle);
        if (milliseconds > 0) {
            if (waiting == 0)
                SerialLineWaitReadable(Handle, milliseconds);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return milliseconds > 0 ? SerialLineWaiting(Handle) : waiting;
    };
    // What was moved under the real clock counts too: the peer counts from the start of the line.
    HandOverCounts();
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // What is at hand is looked at before the word: the word counts all the peer wrote
        // before it, so once both cover everything, nothing is left on the way.
        const bool done = PeerIsDone(LineKey, uint64_t(atHand(0)));
        const int arrived = atHand(0);
        if (arrived >= Wanted || done)
            return arrived;
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(TestPeerLimitMs))
            return arrived;
        atHand(TestPeerSliceMs);
    }
}

int TSerialPort::ReadExact(void* Buffer, int Count)
{
    if (!IsOpen())
        return 0;
    auto* out = static_cast<uint8_t*>(Buffer);
    int total = 0;
    int remaining = std::max(Count, 0);
    FrameTimeout.Start();
    // A pass waits for the bytes still missing on the line itself, which returns as soon as they
    // come; only the pause after the last pass, which paces the device, is a plain sleep. Under a
    // test clock every wait is a sleep, skipped like the others, and a pass that brings nothing
    // once the peer is done ends the read (WaitForTestPeer).
    const bool waitOnLine = ClockIsReal();
    do {
        int got = 0;
        if (IsSocket) {
            if (!waitOnLine)
                Sleep(10);
            if (remaining > 0 && SocketStream && (waitOnLine ? SocketStream->WaitForData(110) : WaitForTestPeer(remaining) > 0)) {
                got = Take(out + total, remaining);
                if (got < 0)
                    return 0;
            }
        } else if (remaining > 0 && (waitOnLine || WaitForTestPeer(remaining) > 0) && SerialLineWaiting(Handle) > 0) {
            got = std::max(Take(out + total, remaining), 0);
        }
        total += got;
        remaining -= got;
        if (!waitOnLine && remaining > 0 && got == 0)
            SleepPast(FrameTimeout);
        if (remaining <= 0 || !waitOnLine)
            Sleep(10);
        else if (!IsSocket)
            SerialLineWaitReadable(Handle, 10);
    } while (!FrameTimeout.Expired() && remaining > 0);
    return total;
}

int TSerialPort::ReadUntil(void* Buffer, int Max, uint8_t Terminator)
{
    if (!IsOpen())
        return 0;
    auto* out = static_cast<uint8_t*>(Buffer);
    if (IsSocket) {
        Sleep(10);
        if (Max <= 0 || !SocketStream || !(ClockIsReal() ? SocketStream->WaitForData(10) : WaitForTestPeer(Max) > 0))
            return 0;
        return std::max(Take(out, Max), 0);
    }
    FrameTimeout.SetDuration(ReadUntilTimeoutMs);
    FrameTimeout.Start();
    const bool waitOnLine = ClockIsReal();
    int total = 0;
    for (;;) {
        // Waiting in the kernel instead of spinning: it returns as soon as a byte comes in.
        const long double left = (FrameTimeout.Deadline - HighResolutionSeconds()) * 1000.0L;
        const int slice = static_cast<int>(std::clamp<long double>(left, 0.0L, 10.0L));
        if (total < Max && (waitOnLine ? SerialLineWaitReadable(Handle, slice) : WaitForTestPeer(Max - total) > 0))
            total += std::max(Take(out + total, Max - total), 0);
        else if (!waitOnLine)
            SleepPast(FrameTimeout);
        if (FrameTimeout.Expired() || total >= Max || (total > 0 && out[total - 1] == Terminator))
            break;
    }
    return total;
}

void TSerialPort::Purge()
{
    if (!IsOpen())
        return;
    if (IsSocket) {
        // Everything waiting goes, not a slice of it: what stays would pile up in front of every
        // later answer. Under a test clock what the peer sent for earlier requests goes, all of
        // it, as a device's late answer is there long before the next request.
        if (!SocketStream || !(ClockIsReal() ? SocketStream->WaitForData(10) : WaitForTestPeer(INT_MAX) > 0))
            return;
        char scrap[4096];
        for (int dropped = 0; dropped < SocketPurgeMaxBytes && SocketStream->WaitForData(0);) {
            const int n = Take(scrap, int(sizeof scrap));
            if (n <= 0)
                break;
            dropped += n;
        }
        return;
    }
    if (!ClockIsReal()) {
        // All the peer sent for earlier requests, read off rather than flushed, so that the
        // line's count of what was taken stays exact.
        WaitForTestPeer(INT_MAX);
        char scrap[4096];
        while (SerialLineWaiting(Handle) > 0 && Take(scrap, int(sizeof scrap)) > 0) {
        }
        return;
    }
    const int waiting = SerialLineWaiting(Handle);
    SerialLinePurgeReceive(Handle);
    CountMoved(0, uint64_t(std::max(waiting, 0)));
}

QStringList TSerialPort::ComPortNames(const QStringList& DevicePaths)
{
    QStringList names;
    for (const QString& path : DevicePaths) {
        QString name = path;
        for (int number = 1; number <= HighestComNumber; ++number)
            if (SerialLinePathForCom(number) == path) {
                name = QStringLiteral("COM%1").arg(number);
                break;
            }
        if (!names.contains(name))
            names << name;
    }
    std::sort(names.begin(), names.end()); // case-sensitive: COM10 before COM2
    return names;
}

void TSerialPort::EnumComPorts(QStringList& List)
{
    List = ComPortNames(SerialLinePaths());
}
