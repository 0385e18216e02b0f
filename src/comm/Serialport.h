#pragma once

// Byte transport of one converter: a serial line or a TCP connection, chosen by the device text.
// TModbus derives from TSerialPort, and every converter from TModbus, so each converter owns
// exactly one transport. All calls run on the GUI thread; no call blocks longer than the frame
// timeout (serial) or the socket stream's timeouts (TCP), and none pumps messages.

#include "comm/Deviceaddress.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>

class QTcpSocket;

// Seconds on the program's monotonic high-resolution clock (platform/Clock.h), read on every call.
long double HighResolutionSeconds();

// A deadline on the high-resolution clock: set the duration, start, then poll Expired with short
// sleeps in between.
struct TTimeout {
    long double Deadline = 0;
    uint64_t Duration = 0; // milliseconds

    TTimeout() = default;
    void SetDuration(uint64_t Milliseconds) { Duration = Milliseconds; }
    void Start();
    bool Expired() const;
};

// Blocking stream over a connected client socket: every wait, read and write is bounded by
// Timeout milliseconds.
class TSocketStream {
public:
    TSocketStream(QTcpSocket& Socket, int TimeoutMs);
    void SetTimeout(int TimeoutMs) { Timeout = TimeoutMs; }
    int GetTimeout() const { return Timeout; }
    // True when received bytes are waiting or arrive within Milliseconds.
    bool WaitForData(int Milliseconds);
    // The received bytes waiting, after waiting up to Milliseconds for more.
    int Arrived(int Milliseconds);
    // Reads what is waiting, at most Count bytes; -1 when the connection is gone.
    int Read(void* Buffer, int Count);
    // Queues Count bytes and waits up to Timeout for them to leave; returns the bytes sent.
    int Write(const void* Buffer, int Count);
private:
    QTcpSocket& Socket;
    int Timeout;
};

class TSerialPort {
public:
    TSerialPort();
    // Frees the settings; the owner closes the port explicitly before. A port that is still
    // open releases its line and its connection's counts (platform/Clock.h) all the same.
    virtual ~TSerialPort();
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // Copies the line and connection settings of Source through the setters, so nothing
    // changes while this port is open.
    virtual void Assign(const TSerialPort& Source);
    // Serial: false on a bad device text, a failed open or when already open.
    // TCP ("TCP/IP", "MB/TCP"): throws std::runtime_error "Error while opening socket to <Ip>!"
    // on any failure; false when a socket of an earlier open still exists.
    // Fast is passed down by the converter classes and not used here.
    virtual bool Open(bool Fast = false);
    virtual void Close();

    bool IsOpen() const;
    // Returns the number of bytes NOT written (0 = all written); Count on a closed port.
    int Write(const void* Buffer, int Count);
    // Reads up to Count bytes within the frame timeout; returns the count read (0..Count).
    int ReadExact(void* Buffer, int Count);
    // Reads until the last byte received is Terminator, Max bytes are in or 1000 ms (serial)
    // have passed; on TCP one read of what arrives within 10 ms. Returns the count read.
    int ReadUntil(void* Buffer, int Max, uint8_t Terminator);
    // Drops received bytes that are waiting (on TCP all of them, up to a bound against a peer
    // that never stops sending).
    void Purge();

    // Setters store the value only while the port is closed.
    void SetBaudRate(int Value);
    // Also reads the text into the device address, and (always) sets the frame timeout to 2000 ms.
    void SetDevice(const QString& Value);
    void SetIp(const QString& Value);
    void SetPort(const QString& Value);
    void SetDataBits(int Value);
    void SetStopBits(uint8_t Value);     // 0 = one stop bit, other = two
    void SetParity(uint8_t Value);       // 0 none, 1 even, 2 odd, 3 mark, 4 space
    void SetFlowControl(uint8_t Value);  // 0 none, 1 XON/XOFF, 2 RTS/CTS

    int GetBaudRate() const { return BaudRate; }
    const QString& GetDevice() const { return Device; }
    // The device text as read by SetDevice.
    const TDeviceAddress& GetDeviceAddress() const { return Address; }
    const QString& GetIp() const { return Ip; }
    const QString& GetPort() const { return Port; }
    int GetDataBits() const { return DataBits; }
    uint8_t GetStopBits() const { return StopBits; }
    uint8_t GetParity() const { return Parity; }
    uint8_t GetFlowControl() const { return FlowControl; }
    bool GetIsSocket() const { return IsSocket; }
    const TTimeout& GetFrameTimeout() const { return FrameTimeout; }
    // Answer time of the next reads (the device scan adapts it to the baud rate); SetDevice
    // resets it to the default.
    void SetFrameTimeout(int Milliseconds) { FrameTimeout.SetDuration(uint64_t(Milliseconds)); }

    // Fills List with the device texts of the serial lines this machine has, in case-sensitive
    // text order (COM10 before COM2). Lines that a COM number maps to are listed as "COM<n>",
    // other lines by their device path.
    static void EnumComPorts(QStringList& List);
    // The same naming and order for a given set of device paths.
    static QStringList ComPortNames(const QStringList& DevicePaths);

protected:
    // Derived layers (Modbus framing, converters) read the settings and the transport state.
    bool IsSocket = false;
    int Handle = -1;              // file descriptor of the open serial line; -1 while closed
    int BaudRate = 0;
    QString Device;
    TDeviceAddress Address; // Device as read
    QString Ip;
    QString Port;
    int DataBits = 0;
    uint8_t StopBits = 0;
    uint8_t Parity = 0;
    uint8_t FlowControl = 0;
    std::unique_ptr<QTcpSocket> ClientSocket;    // only between a TCP open and the next close
    std::unique_ptr<TSocketStream> SocketStream; // blocking stream over ClientSocket
    TTimeout FrameTimeout;

private:
    bool OpenSocket();
    bool OpenSerial();
    // Reads up to Count bytes that are there, from the socket or the line; -1 when the connection
    // is gone. What it takes is counted for the line (CountMoved).
    int Take(void* Buffer, int Count);
    // Bytes the program moved on the open line. Only waits under a test clock read the line's
    // counts (platform/Clock.h), so under the real clock they are only added up here, and handed
    // over once a test clock is in force.
    void CountMoved(uint64_t Written, uint64_t Taken);
    // Hands what was added up over to the line's counts, naming the line on first use.
    void HandOverCounts();
    // The line's counts when the open ends: a serial line's go on for the next open, a
    // connection's end with it.
    void EndCounts();
    // Under a test clock: waits in real time until Wanted bytes have arrived, or the test's peer
    // has said it is done with every byte written on this line and all it sent has arrived
    // (platform/Clock's PeerIsDone), or a peer that never says so has had its time. Returns the
    // bytes arrived and not yet taken.
    int WaitForTestPeer(int Wanted);

    // What the open kept to name its line: the serial device's path, or both ends' ports of the
    // connection (after the peer closes, the socket no longer tells them).
    QString LinePath;
    int LineProgramPort = 0;
    int LinePeerPort = 0;
    std::string LineKey;      // both ends' name of the open line, once built (platform/Clock.h)
    uint64_t HeldWritten = 0; // bytes moved and not yet handed over
    uint64_t HeldTaken = 0;
};
