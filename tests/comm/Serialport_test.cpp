/*
 * Tests TSerialPort on serial lines, from its settings and the mapping of COM names to transfers
 * over a pseudo terminal pair. The SerialLine fixture opens Port on end A while the tests write
 * and read at end B. Setters take effect only while the port is closed, so tests that change line
 * settings close it, set them and open it again. The reads depend on a frame timeout kept in the
 * port: SetDevice puts it at 2000 ms and ReadUntil leaves it at 1000 ms, so earlier calls decide
 * how long a missing answer takes.
 */
#include "comm/Serialport.h"
#include "platform/SerialLine.h"
#include "support/PtyPair.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <termios.h>

namespace {

// Reaches what the Modbus layer reaches: the handle and the frame timeout.
class TProbePort : public TSerialPort {
public:
    using TSerialPort::FrameTimeout;
    using TSerialPort::Handle;
};

// Undoes the COM overrides a test installs.
struct TOverrideScope {
    // The overrides are global to the program. The destructor installs an empty function instead
    // of the previous one, so later tests see the default mapping again, and one scope must not be
    // nested in another.
    explicit TOverrideScope(TSerialLineOverrides Source) { SetSerialLineOverrides(std::move(Source)); }
    ~TOverrideScope() { SetSerialLineOverrides({}); }
};

class SerialLine : public ::testing::Test {
protected:
    // A failed ASSERT here makes the test body be skipped, but TearDown still runs, so Close must
    // also cope with a port that was never opened.
    void SetUp() override
    {
        ASSERT_TRUE(Pair.IsReady()) << Pair.Error().toStdString();
        ASSERT_TRUE(Pair.OpenB());
        Port.SetDevice(Pair.PathA());
        ASSERT_TRUE(Port.Open(false));
    }
    void TearDown() override { Port.Close(); }

    // Waits until Count bytes wait at the port, so a test acts on data that has arrived.
    bool WaitUntilWaiting(int Count)
    {
        QElapsedTimer clock;
        clock.start();
        // Gives up after five seconds, so lost data ends in a failed assertion and not in an
        // endless loop.
        while (clock.elapsed() < 5000) {
            if (SerialLineWaiting(Port.Handle) >= Count)
                return true;
            SerialLineWaitReadable(Port.Handle, 20);
        }
        return false;
    }

    // Declared before Port and so destroyed after it: the line outlives the port that uses it.
    TPtyPair Pair;
    TProbePort Port;
};

TEST(SerialPortSettings, NewPortDefaults)
{
    TProbePort port;
    EXPECT_EQ(port.GetDevice().toStdString(), "COM1");
    EXPECT_EQ(port.GetBaudRate(), 19200);
    EXPECT_EQ(port.GetDataBits(), 8);
    EXPECT_EQ(port.GetStopBits(), 0);
    EXPECT_EQ(port.GetParity(), 0);
    EXPECT_EQ(port.GetFlowControl(), 0);
    EXPECT_TRUE(port.GetIp().isEmpty());
    EXPECT_TRUE(port.GetPort().isEmpty());
    EXPECT_EQ(port.GetFrameTimeout().Duration, 2000u);
    // -1 is the handle of a port that is not open; Close returns it to this value.
    EXPECT_EQ(port.Handle, -1);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.GetIsSocket());
}

TEST(SerialPortSettings, BadDeviceTextsAreRefusedWithoutOpeningAnything)
{
    // The name must be "COM" in capitals followed by a number and nothing else. Zero is refused
    // because the numbering starts at 1, and 65535 is refused at the upper end.
    for (const char* device : {"COM", "COMX", "LPT1", "COM1X", "COM-1", "COM 3", "com3", "COM0", "COM65535", ""}) {
        TProbePort port;
        port.SetDevice(device);
        EXPECT_FALSE(port.Open(false)) << device;
        EXPECT_EQ(port.Handle, -1) << device;
        EXPECT_FALSE(port.IsOpen()) << device;
    }
}

TEST(SerialPortSettings, MissingLineOrNonSerialPathIsRefused)
{
    // The second path exists and can be opened, but it is no terminal, so a successful open of the
    // path alone must not count as an open port.
    for (const char* device : {"/nonexistent/ttyX", "/dev/null"}) {
        TProbePort port;
        port.SetDevice(device);
        EXPECT_FALSE(port.Open(false)) << device;
        EXPECT_EQ(port.Handle, -1) << device;
    }
}

TEST(SerialPortSettings, WriteAndReadsOnAClosedPort)
{
    TSerialPort port;
    const char data[4] = {1, 2, 3, 4};
    char buffer[4];
    // Write returns the number of bytes it did not send: all 4 here, 0 after a complete write. The
    // reads count the other way and return the number of bytes received.
    EXPECT_EQ(port.Write(data, 4), 4);
    EXPECT_EQ(port.ReadExact(buffer, 4), 0);
    EXPECT_EQ(port.ReadUntil(buffer, 4, '\r'), 0);
    port.Purge();
    port.Close();
}

TEST(SerialPortSettings, AssignCopiesTheSettings)
{
    // The values set here all differ from the defaults of a new port, so a setting that Assign
    // forgets shows up in the target.
    TSerialPort source;
    source.SetBaudRate(9600);
    source.SetParity(2);
    source.SetDevice("TCP/IP");
    source.SetIp("10.0.0.7");
    source.SetPort("502");
    source.SetDataBits(7);
    source.SetStopBits(1);
    source.SetFlowControl(1);
    TSerialPort target;
    target.Assign(source);
    EXPECT_EQ(target.GetBaudRate(), 9600);
    EXPECT_EQ(target.GetParity(), 2);
    EXPECT_EQ(target.GetDevice().toStdString(), "TCP/IP");
    EXPECT_EQ(target.GetIp().toStdString(), "10.0.0.7");
    EXPECT_EQ(target.GetPort().toStdString(), "502");
    EXPECT_EQ(target.GetDataBits(), 7);
    EXPECT_EQ(target.GetStopBits(), 1);
    EXPECT_EQ(target.GetFlowControl(), 1);
}

TEST(ComPortMapping, DefaultIsTheNthSerialLine)
{
    // COM numbers start at 1 and the system's lines at 0, so COM n leads to ttyS(n-1). COM0 would
    // have no line and gives an empty path.
    EXPECT_EQ(DefaultSerialLinePath(1).toStdString(), "/dev/ttyS0");
    EXPECT_EQ(DefaultSerialLinePath(12).toStdString(), "/dev/ttyS11");
    EXPECT_EQ(SerialLinePathForCom(255).toStdString(), "/dev/ttyS254");
    EXPECT_TRUE(SerialLinePathForCom(0).isEmpty());
}

TEST(ComPortMapping, OverrideLeadsOnePortElsewhere)
{
    // An empty answer means that there is no override for this device, so COM4 falls back to the
    // default line.
    TOverrideScope scope([](const QString& device) {
        return device == "COM3" ? QStringLiteral("/dev/ttyUSB0") : QString();
    });
    EXPECT_EQ(SerialLinePathForCom(3).toStdString(), "/dev/ttyUSB0");
    EXPECT_EQ(SerialLinePathForCom(4).toStdString(), "/dev/ttyS3");
}

TEST(ComPortMapping, EnumeratedNamesSortCaseSensitively)
{
    const QStringList names = TSerialPort::ComPortNames({"/dev/ttyS1", "/dev/ttyS9", "/dev/ttyS0"});
    // The names are sorted as text and not by number: "COM10" comes before "COM2" because '1' is
    // less than '2'.
    EXPECT_EQ(names, QStringList({"COM1", "COM10", "COM2"}));
}

TEST(ComPortMapping, EnumeratedLinesWithoutAComNumberKeepTheirPath)
{
    TOverrideScope scope([](const QString& device) {
        return device == "COM7" ? QStringLiteral("/dev/ttyUSB0") : QString();
    });
    const QStringList names = TSerialPort::ComPortNames({"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyS0"});
    // The override is used backwards here, turning ttyUSB0 into COM7. ttyACM0 matches no COM
    // number and keeps its path, which sorts first because '/' comes before 'C'.
    EXPECT_EQ(names, QStringList({"/dev/ttyACM0", "COM1", "COM7"}));
}

TEST(ComPortMapping, EnumComPortsListsSortedNamesThatOpenAccepts)
{
    QStringList names = {"stale"};
    // Which lines exist depends on the machine, and there may be none, so the checks cover only
    // the order and the form of the names. The stale entry shows that the list is replaced and not
    // extended.
    TSerialPort::EnumComPorts(names);
    EXPECT_FALSE(names.contains("stale"));
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    for (const QString& name : names)
        EXPECT_TRUE(name.startsWith("COM") || name.startsWith('/')) << name.toStdString();
}

TEST(ComPortMapping, ComNumberOpensTheOverriddenPty)
{
    TPtyPair pair;
    ASSERT_TRUE(pair.IsReady()) << pair.Error().toStdString();
    const QString path = pair.PathA();
    TOverrideScope scope([path](const QString& device) { return device == "COM12" ? path : QString(); });
    TSerialPort port;
    port.SetDevice("COM12");
    ASSERT_TRUE(port.Open(false));
    EXPECT_EQ(port.Write("ping", 4), 0);
    EXPECT_EQ(pair.ReadB(4), QByteArray("ping"));
    port.Close();
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialLine, SecondOpenIsRefusedAndCloseAllowsReopen)
{
    // A refused second open must leave the working handle untouched, or the open line would be
    // lost.
    const int handle = Port.Handle;
    EXPECT_FALSE(Port.Open(false));
    EXPECT_EQ(Port.Handle, handle);
    Port.Close();
    EXPECT_EQ(Port.Handle, -1);
    EXPECT_FALSE(Port.IsOpen());
    EXPECT_TRUE(Port.Open(false));
}

TEST_F(SerialLine, SettersAreIgnoredWhileOpen)
{
    Port.SetBaudRate(9600);
    Port.SetDevice("COM5");
    Port.SetIp("1.2.3.4");
    Port.SetPort("502");
    Port.SetDataBits(7);
    Port.SetStopBits(1);
    Port.SetParity(1);
    Port.SetFlowControl(2);
    EXPECT_EQ(Port.GetBaudRate(), 19200);
    EXPECT_EQ(Port.GetDevice(), Pair.PathA());
    EXPECT_TRUE(Port.GetIp().isEmpty());
    EXPECT_TRUE(Port.GetPort().isEmpty());
    EXPECT_EQ(Port.GetDataBits(), 8);
    EXPECT_EQ(Port.GetStopBits(), 0);
    EXPECT_EQ(Port.GetParity(), 0);
    EXPECT_EQ(Port.GetFlowControl(), 0);
}

TEST_F(SerialLine, SetDeviceWhileOpenStillResetsTheFrameTimeout)
{
    char buffer[8];
    // Nothing is sent, so this call waits out its second.
    Port.ReadUntil(buffer, sizeof buffer, '\r'); // leaves 1000 ms
    ASSERT_EQ(Port.GetFrameTimeout().Duration, 1000u);
    // Has two effects that part ways here: the new name is ignored because the port is open, yet
    // the timeout goes back to 2000 ms.
    Port.SetDevice("COM9");
    EXPECT_EQ(Port.GetFrameTimeout().Duration, 2000u);
    EXPECT_EQ(Port.GetDevice(), Pair.PathA());
}

TEST_F(SerialLine, LineSettingsReachTheLine)
{
    // A pty forces 8 data bits and clears the parity enable bit; the rest of the line state it
    // keeps, so the parity kind, stop bits and flow control can be seen there.
    struct Case {
        uint8_t Parity;
        uint8_t StopBits;
        uint8_t FlowControl;
        tcflag_t ParityKind; // PARODD | CMSPAR
        bool TwoStop;
        bool RtsCts;
        bool XonXoff;
    };
    // Parities 0 and 1 look alike here, because what sets them apart is the enable bit that the
    // pty clears. Stop bit settings 1 and 2 both turn on CSTOPB. Flow control 1 is XON/XOFF and 2
    // is RTS/CTS.
    const Case cases[] = {
        {0, 0, 0, 0, false, false, false},
        {1, 0, 0, 0, false, false, false},
        {2, 1, 0, PARODD, true, false, false},
        {3, 0, 0, PARODD | CMSPAR, false, false, false},
        {4, 2, 0, CMSPAR, true, false, false},
        {7, 0, 1, 0, false, false, true},
        {0, 0, 2, 0, false, true, false},
    };
    for (const Case& c : cases) {
        // The setters need a closed port and the line gets its settings in Open, so every round
        // closes first. The first round closes the port opened by SetUp.
        Port.Close();
        Port.SetParity(c.Parity);
        Port.SetStopBits(c.StopBits);
        Port.SetFlowControl(c.FlowControl);
        ASSERT_TRUE(Port.Open(false));
        termios tio {};
        ASSERT_EQ(tcgetattr(Port.Handle, &tio), 0);
        const int parity = c.Parity;
        EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR), c.ParityKind) << "parity " << parity;
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.TwoStop) << "parity " << parity;
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.RtsCts) << "parity " << parity;
        EXPECT_EQ((tio.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.XonXoff) << "parity " << parity;
        // With both values at zero a read returns at once with whatever is there, even nothing, so
        // the waiting has to come from the port's own frame timeout.
        EXPECT_EQ(tio.c_cc[VMIN], 0);
        EXPECT_EQ(tio.c_cc[VTIME], 0);
    }
}

TEST_F(SerialLine, BaudRateReachesTheLine)
{
    Port.Close();
    Port.SetBaudRate(9600);
    ASSERT_TRUE(Port.Open(false));
    termios tio {};
    ASSERT_EQ(tcgetattr(Port.Handle, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B9600));
    // A speed outside the fixed table still opens the line.
    Port.Close();
    Port.SetBaudRate(250000);
    EXPECT_TRUE(Port.Open(false));
}

TEST_F(SerialLine, WriteReachesTheFarEnd)
{
    // The explicit length is needed because the frame contains a zero byte, at which a plain
    // string constructor would stop.
    const QByteArray frame("\x01\x03\xFE\xB0\x00\x15\xB4\x0A", 8);
    EXPECT_EQ(Port.Write(frame.constData(), frame.size()), 0);
    EXPECT_EQ(Pair.ReadB(frame.size()), frame);
}

TEST_F(SerialLine, ReadExactCompleteAnswer)
{
    ASSERT_TRUE(Pair.WriteB(QByteArray("\x01\x03\x02\x00\x2A\x39\x9B", 7)));
    char buffer[7] = {};
    ASSERT_EQ(Port.ReadExact(buffer, 7), 7);
    EXPECT_EQ(QByteArray(buffer, 7), QByteArray("\x01\x03\x02\x00\x2A\x39\x9B", 7));
}

TEST_F(SerialLine, ReadExactStopsAtTheCountAndLeavesTheRest)
{
    ASSERT_TRUE(Pair.WriteB("abcdef"));
    // All six bytes must be waiting before the first read. Otherwise a read of four could look
    // right merely because no more had arrived.
    ASSERT_TRUE(WaitUntilWaiting(6));
    char buffer[8] = {};
    EXPECT_EQ(Port.ReadExact(buffer, 4), 4);
    EXPECT_EQ(QByteArray(buffer, 4), QByteArray("abcd"));
    EXPECT_EQ(Port.ReadExact(buffer, 2), 2);
    EXPECT_EQ(QByteArray(buffer, 2), QByteArray("ef"));
}

TEST_F(SerialLine, ReadExactPartialAnswerReturnsAfterTheFrameTimeout)
{
    Port.FrameTimeout.SetDuration(300);
    ASSERT_TRUE(Pair.WriteB("abc"));
    char buffer[8] = {};
    QElapsedTimer clock;
    clock.start();
    // An incomplete answer is not dropped: the three bytes are returned once the 300 ms are over.
    // The limit of 290 leaves a little room for timer rounding.
    EXPECT_EQ(Port.ReadExact(buffer, 8), 3);
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_EQ(QByteArray(buffer, 3), QByteArray("abc"));
}

TEST_F(SerialLine, ReadExactWithoutAnswerWaitsTheWholeFrameTimeout)
{
    char buffer[8];
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Port.ReadExact(buffer, 8), 0);
    EXPECT_GE(clock.elapsed(), 1990); // 2000 ms after SetDevice
}

TEST_F(SerialLine, ReadUntilEndsAtTheTerminatorAndLeavesOneSecond)
{
    ASSERT_TRUE(Pair.WriteB("OK 1\r"));
    char buffer[64] = {};
    const int count = Port.ReadUntil(buffer, sizeof buffer, '\r');
    // The terminator is stored and counted: four characters and the carriage return make 5.
    ASSERT_EQ(count, 5);
    EXPECT_EQ(QByteArray(buffer, count), QByteArray("OK 1\r"));
    EXPECT_EQ(Port.GetFrameTimeout().Duration, 1000u);
    // ... and the next missing answer costs that one second.
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Port.ReadExact(buffer, 1), 0);
    EXPECT_GE(clock.elapsed(), 990);
}

TEST_F(SerialLine, ReadUntilLooksOnlyAtTheLastByteSoFar)
{
    // The terminator arrives in the middle of one read: the loop runs on to its timeout.
    ASSERT_TRUE(Pair.WriteB("AB\rCD"));
    // Puts all five bytes into the port before reading. If "AB\r" came alone, the last byte would
    // be the terminator and the read would end at 3.
    ASSERT_TRUE(WaitUntilWaiting(5));
    char buffer[64] = {};
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Port.ReadUntil(buffer, sizeof buffer, '\r'), 5);
    EXPECT_GE(clock.elapsed(), 990);
}

TEST_F(SerialLine, ReadUntilStopsWhenTheBufferIsFull)
{
    ASSERT_TRUE(Pair.WriteB("0123456789"));
    ASSERT_TRUE(WaitUntilWaiting(10));
    char buffer[4] = {};
    // A full buffer ends the read without a terminator, so callers cannot take a returned count as
    // proof that one was received.
    EXPECT_EQ(Port.ReadUntil(buffer, 4, '\r'), 4);
    EXPECT_EQ(QByteArray(buffer, 4), QByteArray("0123"));
}

TEST_F(SerialLine, ReadUntilWithoutAnswerReturnsNothingAfterOneSecond)
{
    char buffer[16];
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Port.ReadUntil(buffer, sizeof buffer, '\r'), 0);
    // One second applies although SetDevice left the frame timeout at 2000 ms: ReadUntil sets its
    // own.
    EXPECT_GE(clock.elapsed(), 990);
}

TEST_F(SerialLine, PurgeDropsWhatWaits)
{
    ASSERT_TRUE(Pair.WriteB("stale bytes"));
    // Without this wait, bytes still on their way could arrive after the purge and be taken for
    // the new answer.
    ASSERT_TRUE(WaitUntilWaiting(11));
    Port.Purge();
    EXPECT_EQ(SerialLineWaiting(Port.Handle), 0);
    ASSERT_TRUE(Pair.WriteB("Z"));
    char buffer[4] = {};
    Port.FrameTimeout.SetDuration(300);
    // Asks for four bytes although one is sent, so any stale byte left over would raise the count
    // above 1.
    EXPECT_EQ(Port.ReadExact(buffer, 4), 1);
    EXPECT_EQ(buffer[0], 'Z');
}

} // namespace
