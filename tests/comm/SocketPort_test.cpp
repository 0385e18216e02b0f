/*
 * Tests the socket road of TSerialPort, which Open takes when the device text is "TCP/IP" or
 * "MB/TCP", against a server on the local machine. The SocketLine fixture connects and has the
 * server accept before the test body starts. Failure differs from the serial road: Open throws
 * instead of returning false, and it leaves a socket behind that blocks the next Open until Close
 * is called. ReadExact waits up to the frame timeout for missing bytes, while ReadUntil takes what
 * is there and leaves that timeout unchanged.
 */
#include "comm/Serialport.h"
#include "support/LocalTcpServer.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class TProbePort : public TSerialPort {
public:
    using TSerialPort::ClientSocket;
    using TSerialPort::FrameTimeout;
    using TSerialPort::SocketStream;
};

// Returns the text of the exception. An Open that merely returns false also gives "no exception",
// so the two kinds of failure stay distinguishable.
std::string OpenError(TSerialPort& Port)
{
    try {
        Port.Open(false);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no exception";
}

class SocketLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server.IsListening());
        Port.SetDevice("TCP/IP");
        Port.SetIp("127.0.0.1");
        Port.SetPort(QString::number(Server.Port()));
        // Can succeed before Accept is called, because the system completes the connection for a
        // listening socket on its own. This lets client and server share one thread.
        ASSERT_TRUE(Port.Open(false));
        ASSERT_TRUE(Server.Accept());
    }
    void TearDown() override { Port.Close(); }

    // Declared before Port and therefore destroyed after it.
    TLocalTcpServer Server;
    TProbePort Port;
};

TEST(SocketOpen, BothSocketDeviceTextsConnect)
{
    for (const char* device : {"TCP/IP", "MB/TCP"}) {
        TLocalTcpServer server;
        ASSERT_TRUE(server.IsListening());
        TSerialPort port;
        port.SetDevice(device);
        port.SetIp("127.0.0.1");
        port.SetPort(QString::number(server.Port()));
        ASSERT_TRUE(port.Open(false)) << device;
        EXPECT_TRUE(port.GetIsSocket());
        EXPECT_TRUE(port.IsOpen());
        EXPECT_TRUE(server.Accept());
        port.Close();
        EXPECT_FALSE(port.IsOpen());
        EXPECT_TRUE(server.PeerClosed());
    }
}

TEST(SocketOpen, DeviceTextIsComparedExactly)
{
    // "tcp/ip" is no socket device: it takes the serial road and fails there, quietly.
    TSerialPort port;
    port.SetDevice("tcp/ip");
    port.SetIp("127.0.0.1");
    port.SetPort("502");
    // Returns false without throwing, which shows that the serial road was taken.
    EXPECT_FALSE(port.Open(false));
    EXPECT_FALSE(port.GetIsSocket());
}

TEST(SocketOpen, EveryFailureGivesTheSocketMessage)
{
    const int unused = TLocalTcpServer::UnusedPort();
    ASSERT_GT(unused, 0);
    struct Case {
        const char* Ip;
        QString Port;
    };
    const Case cases[] = {
        {"127.0.0.1", "abc"},                     // port text is no number
        {"127.0.0.1", ""},                        // no port
        {"127.0.0.1", "70000"},                   // beyond the port range
        {"127.0.0.1", QString::number(unused)},   // nothing listens: refused
        {"", "502"},                              // no host
    };
    for (const Case& c : cases) {
        TProbePort port;
        port.SetDevice("TCP/IP");
        port.SetIp(c.Ip);
        port.SetPort(c.Port);
        // The message names the host but not the port, so the first four cases give the same text.
        // The port is added to the test output to tell them apart.
        EXPECT_EQ(OpenError(port), std::string("Error while opening socket to ") + c.Ip + "!")
            << c.Port.toStdString();
        EXPECT_FALSE(port.IsOpen());
        // A failed open leaves its socket in place, so Close is called although IsOpen is already
        // false.
        port.Close();
    }
}

TEST(SocketOpen, FailedOpenBlocksReopenUntilClose)
{
    TLocalTcpServer server;
    ASSERT_TRUE(server.IsListening());
    TProbePort port;
    port.SetDevice("MB/TCP");
    port.SetIp("127.0.0.1");
    port.SetPort("x");
    EXPECT_THROW(port.Open(false), std::runtime_error);
    // Settings can change (the port is not open), but the left-over socket refuses a new open.
    port.SetPort(QString::number(server.Port()));
    // The port text is valid now and the server is listening, so this refusal comes from the
    // remaining socket alone. It is a plain false and not another exception.
    EXPECT_FALSE(port.Open(false));
    EXPECT_FALSE(port.IsOpen());
    port.Close();
    EXPECT_FALSE(port.ClientSocket);
    EXPECT_TRUE(port.Open(false));
    EXPECT_TRUE(server.Accept());
    port.Close();
}

TEST_F(SocketLine, SecondOpenIsRefusedAndSettersAreIgnored)
{
    EXPECT_FALSE(Port.Open(false));
    Port.SetIp("10.1.1.1");
    Port.SetPort("1");
    Port.SetDevice("COM1");
    EXPECT_EQ(Port.GetIp().toStdString(), "127.0.0.1");
    EXPECT_EQ(Port.GetPort(), QString::number(Server.Port()));
    EXPECT_EQ(Port.GetDevice().toStdString(), "TCP/IP");
    EXPECT_TRUE(Port.IsOpen());
}

TEST_F(SocketLine, WriteReachesTheServer)
{
    // The frame starts with a zero byte, so without the explicit length the array would be empty.
    const QByteArray frame("\x00\x01\x00\x00\x00\x06\x01\x03\xFE\xB0\x00\x15", 12);
    EXPECT_EQ(Port.Write(frame.constData(), frame.size()), 0);
    EXPECT_EQ(Server.Receive(frame.size()), frame);
}

TEST_F(SocketLine, ReadExactCompleteAnswer)
{
    ASSERT_TRUE(Server.Send(QByteArray("\x01\x03\x02\x00\x2A\x39\x9B", 7)));
    char buffer[7] = {};
    EXPECT_EQ(Port.ReadExact(buffer, 7), 7);
    EXPECT_EQ(QByteArray(buffer, 7), QByteArray("\x01\x03\x02\x00\x2A\x39\x9B", 7));
}

TEST_F(SocketLine, ReadExactPartialAndMissingAnswers)
{
    Port.FrameTimeout.SetDuration(300);
    ASSERT_TRUE(Server.Send("abc"));
    char buffer[8] = {};
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Port.ReadExact(buffer, 8), 3);
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_EQ(QByteArray(buffer, 3), QByteArray("abc"));
    // The first read consumed "abc" although it came up short, so nothing is left for this one and
    // it ends with 0 after its timeout.
    EXPECT_EQ(Port.ReadExact(buffer, 8), 0);
}

TEST_F(SocketLine, ReadUntilReadsWhatIsThereAndIgnoresTheTerminator)
{
    ASSERT_TRUE(Server.Send("AB\rCD"));
    char buffer[64] = {};
    int count = 0;
    QElapsedTimer clock;
    clock.start();
    // Each round appends behind the bytes already received and offers only the space that is left.
    // The terminator in the middle does not end the collection, unlike a carriage return that
    // arrives last on the serial road.
    while (count < 5 && clock.elapsed() < 5000) // the bytes may come in more than one piece
        count += Port.ReadUntil(buffer + count, sizeof buffer - count, '\r');
    EXPECT_EQ(QByteArray(buffer, count), QByteArray("AB\rCD"));
    EXPECT_EQ(Port.GetFrameTimeout().Duration, 2000u); // the socket road leaves it alone
    EXPECT_EQ(Port.ReadUntil(buffer, sizeof buffer, '\r'), 0);
}

TEST_F(SocketLine, PurgeDropsWhatWaits)
{
    ASSERT_TRUE(Server.Send("stale"));
    Port.Purge();
    ASSERT_TRUE(Server.Send("Z"));
    char buffer[4] = {};
    Port.FrameTimeout.SetDuration(500);
    // Four bytes are asked for and one is sent: a remainder of "stale" would give a higher count.
    EXPECT_EQ(Port.ReadExact(buffer, 4), 1);
    EXPECT_EQ(buffer[0], 'Z');
}

TEST_F(SocketLine, PurgeDropsEverythingWaiting)
{
    ASSERT_TRUE(Server.Send(QByteArray(20000, 'x')));
    // Let the whole burst arrive before the purge looks.
    QElapsedTimer clock;
    clock.start();
    // No event loop runs in the test, so the socket takes in data only while waitForReadyRead is
    // working. Checking bytesAvailable alone would never see the burst grow.
    while (Port.ClientSocket->bytesAvailable() < 20000 && clock.elapsed() < 5000)
        Port.ClientSocket->waitForReadyRead(50);
    Port.Purge();
    EXPECT_EQ(Port.ClientSocket->bytesAvailable(), 0);
    ASSERT_TRUE(Server.Send("tail"));
    char buffer[8] = {};
    Port.FrameTimeout.SetDuration(300);
    // Only the four new bytes arrive, so the read returns them when its 300 ms are over.
    EXPECT_EQ(Port.ReadExact(buffer, 8), 4);
    EXPECT_EQ(QByteArray(buffer, 4), QByteArray("tail"));
}

TEST_F(SocketLine, DeadPeerGivesShortReadsNotAHang)
{
    Server.CloseConnection();
    Port.FrameTimeout.SetDuration(300);
    char buffer[8];
    EXPECT_EQ(Port.ReadExact(buffer, 8), 0);
    EXPECT_EQ(Port.ReadUntil(buffer, 8, '\r'), 0);
    Port.Purge();
    // The port notices the closed connection by itself: IsOpen turns false before Close has been
    // called.
    EXPECT_FALSE(Port.IsOpen());
    // As on a closed serial port, the result is the number of bytes not sent, here all four.
    EXPECT_EQ(Port.Write("abcd", 4), 4);
    Port.Close();
}

} // namespace
