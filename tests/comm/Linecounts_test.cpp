// The counts a test clock's waits read (platform/Clock.h): under the real clock the program's
// reads, writes and purges record nothing, a test clock that comes in while the line is open
// still gets every byte, and a connection's counts go with its port, closed or not.

#include "comm/Serialport.h"
#include "platform/Clock.h"
#include "platform/SerialLine.h"
#include "support/FakeClock.h"
#include "support/LocalTcpServer.h"
#include "support/PtyPair.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

enum class TLineKind { Tcp, Pty };

class TProbePort : public TSerialPort {
public:
    using TSerialPort::ClientSocket;
    using TSerialPort::Handle;
};

// The program's port on one end of a loopback connection or a pty pair, the test on the other.
struct TLineEnds {
    explicit TLineEnds(TLineKind Kind)
    {
        if (Kind == TLineKind::Pty) {
            Pair = std::make_unique<TPtyPair>();
            Ready = Pair->IsReady() && Pair->OpenB();
        } else {
            Server = std::make_unique<TLocalTcpServer>();
            Ready = Server->IsListening();
        }
    }

    // A port opened on the program's end (the connection accepted on the test's).
    std::unique_ptr<TProbePort> Open()
    {
        auto port = std::make_unique<TProbePort>();
        if (Pair) {
            port->SetDevice(Pair->PathA());
        } else {
            port->SetDevice(QStringLiteral("TCP/IP"));
            port->SetIp(QStringLiteral("127.0.0.1"));
            port->SetPort(QString::number(Server->Port()));
        }
        if (!port->Open(false) || (Server && !Server->Accept()))
            return nullptr;
        return port;
    }

    // The line's name, as both ends give it.
    std::string Key(const TProbePort& Port) const
    {
        return Pair ? SerialLineKey(Pair->PathA().toStdString())
                    : TcpLineKey(Port.ClientSocket->localPort(), Port.ClientSocket->peerPort());
    }

    // The test's end; Send also gives the peer's word (done with all the program wrote).
    bool Send(const QByteArray& Data) { return Pair ? Pair->WriteB(Data) : Server->Send(Data); }
    QByteArray Receive(int Count) { return Pair ? Pair->ReadB(Count) : Server->Receive(Count); }

    // Waits until Count bytes are at hand at the port.
    static bool Arrived(TProbePort& Port, int Count)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            if (Port.GetIsSocket() ? Port.ClientSocket->bytesAvailable() >= Count : SerialLineWaiting(Port.Handle) >= Count)
                return true;
            if (Port.GetIsSocket())
                Port.ClientSocket->waitForReadyRead(20);
            else
                SerialLineWaitReadable(Port.Handle, 20);
        }
        return false;
    }

    std::unique_ptr<TPtyPair> Pair;
    std::unique_ptr<TLocalTcpServer> Server;
    bool Ready = false;
};

// What the program's end has written and taken on a line, as counted (the peer's word aside).
using TMoved = std::pair<uint64_t, uint64_t>;
TMoved ProgramCounts(const std::string& Key)
{
    const std::optional<TLineCounts> counts = LineCounts(Key);
    return counts ? TMoved(counts->Written, counts->Taken) : TMoved(0, 0);
}

class LineCountsOn : public ::testing::TestWithParam<TLineKind> {};

} // namespace

// A write, a read of a whole answer, a read up to a terminator and a purge under the real clock
// leave nothing counted. Once a test clock comes in, the next write hands over everything the
// open moved, so the peer's word that it is done ends the next read at once: a count that missed
// the bytes of the real clock would hold that read until the peer's time ran out. The read ends
// on that word (platform/Clock.h's PeerIsDone) before it looks at any time, so the word is
// checked as the read will see it.
TEST_P(LineCountsOn, TheRealClockCountsNothingAndALaterTestClockGetsEveryByte)
{
    TLineEnds ends(GetParam());
    ASSERT_TRUE(ends.Ready);
    const std::unique_ptr<TProbePort> port = ends.Open();
    ASSERT_TRUE(port);
    const std::string key = ends.Key(*port);
    ASSERT_TRUE(ClockIsReal());

    ASSERT_EQ(port->Write("request!", 8), 0);
    EXPECT_EQ(ends.Receive(8), QByteArray("request!"));
    ASSERT_TRUE(ends.Send("answer"));
    char buffer[16] = {};
    ASSERT_EQ(port->ReadExact(buffer, 6), 6);
    EXPECT_EQ(QByteArray(buffer, 6), QByteArray("answer"));
    ASSERT_TRUE(ends.Send("OK\r"));
    ASSERT_TRUE(TLineEnds::Arrived(*port, 3));
    ASSERT_EQ(port->ReadUntil(buffer, sizeof buffer, '\r'), 3);
    ASSERT_TRUE(ends.Send("stale"));
    ASSERT_TRUE(TLineEnds::Arrived(*port, 5));
    port->Purge();
    EXPECT_EQ(port->GetIsSocket() ? int(port->ClientSocket->bytesAvailable()) : SerialLineWaiting(port->Handle), 0);
    EXPECT_EQ(ProgramCounts(key), TMoved(0, 0)) << "counted under the real clock";

    TFakeClock clock;
    ASSERT_EQ(port->Write("next", 4), 0);
    EXPECT_EQ(ends.Receive(4), QByteArray("next"));
    EXPECT_EQ(ProgramCounts(key), TMoved(8 + 4, 6 + 3 + 5));
    ASSERT_TRUE(ends.Send(QByteArray())); // the peer's word: done, and nothing more comes
    EXPECT_TRUE(PeerIsDone(key)) << "the read would wait for bytes the peer never sent";
    EXPECT_EQ(port->ReadExact(buffer, 4), 0);
    EXPECT_EQ(ProgramCounts(key), TMoved(8 + 4, 6 + 3 + 5)) << "the read took bytes the peer never sent";
}

INSTANTIATE_TEST_SUITE_P(Lines, LineCountsOn, ::testing::Values(TLineKind::Tcp, TLineKind::Pty),
                         [](const auto& info) { return info.param == TLineKind::Tcp ? "Tcp" : "Pty"; });

// A connection's counts end with its port, also one destroyed while open: whichever clock was in
// force at the open and at the end.
TEST(ConnectionCounts, AConnectionDestroyedWithoutCloseLeavesNoCounts)
{
    struct TCase {
        const char* Name;
        bool TestClockAtOpen;
        bool TestClockAtEnd;
    };
    for (const TCase& c : {TCase{"test clock throughout", true, true},
                           TCase{"test clock from after the open", false, true},
                           TCase{"test clock gone before the end", true, false}}) {
        SCOPED_TRACE(c.Name);
        TLineEnds ends(TLineKind::Tcp);
        ASSERT_TRUE(ends.Ready);
        auto clock = c.TestClockAtOpen ? std::make_unique<TFakeClock>() : nullptr;
        std::unique_ptr<TProbePort> port = ends.Open();
        ASSERT_TRUE(port);
        const std::string key = ends.Key(*port);
        if (!clock)
            clock = std::make_unique<TFakeClock>();
        ASSERT_EQ(port->Write("ping", 4), 0);
        EXPECT_EQ(ends.Receive(4), QByteArray("ping"));
        ASSERT_TRUE(ends.Send("pong"));
        char buffer[4] = {};
        ASSERT_EQ(port->ReadExact(buffer, 4), 4);
        ASSERT_TRUE(LineCounts(key).has_value());
        EXPECT_EQ(ProgramCounts(key), TMoved(4, 4));
        if (!c.TestClockAtEnd)
            clock.reset();
        ASSERT_TRUE(port->IsOpen());
        port.reset();
        EXPECT_FALSE(LineCounts(key).has_value());
    }
}
