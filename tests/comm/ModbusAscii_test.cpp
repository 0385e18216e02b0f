// The ASCII command channel: lines over a serial line or raw TCP, and the tunnel through holding
// registers from 60000 on Modbus TCP (served by libmodbus with a small device model on top).

#include "ModbusLink.h"

#include "platform/Clock.h"
#include "platform/Sleep.h"
#include "support/FakeClock.h"


#include <cstring>
#include <mutex>

namespace {

std::string Text(const TBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct TLineCase {
    const char* Name;
    std::string Reply; // empty: no answer
    bool Received;
    std::string Text;
};

// The expected texts pin down that the last byte of an answer is dropped even when it is not the
// return: "OK\r" gives "OK", but a bare "OK" gives "O". Of 600 bytes 499 are kept, which leaves
// room for the closing zero.
const TLineCase LineCases[] = {
    {"Complete", "OK\r", true, "OK"},
    {"CutWithoutReturn", "OK", true, "O"},
    {"Silent", "", false, ""},
    {"LongerThanTheBuffer", std::string(600, 'x'), true, std::string(499, 'x')},
};

class ModbusAsciiLine : public ::testing::TestWithParam<std::tuple<TLinkKind, size_t>> {};

} // namespace

TEST_P(ModbusAsciiLine, SendsTheLineAndReadsOneAnswer)
{
    const auto [kind, index] = GetParam();
    const TLineCase& c = LineCases[index];
    // c can be captured by reference because it names an entry of the static table, which outlives
    // the link. Returning nullopt keeps the peer silent.
    TPeerLink link(kind, [&c](const TBytes&, int) -> std::optional<TPeerReply> {
        if (c.Reply.empty())
            return std::nullopt;
        return TPeerReply{TBytes(c.Reply.begin(), c.Reply.end()), 0};
    }, TPeerFraming::Line);
    ASSERT_TRUE(link.Ok);

    const char command[] = "#1,VER\r";
    // The 7 counts the return but not the closing zero of the array.
    ASSERT_TRUE(link.Master.SendAscii(command, 7));
    ASSERT_TRUE(link.Peer.WaitForRequests(1, 5000));
    EXPECT_EQ(Text(link.Peer.Requests()[0]), "#1,VER\r");
    // In the silent case there is no reply to wait for, and this wait would fail the test.
    if (!c.Reply.empty()) {
        ASSERT_TRUE(link.Peer.WaitForReplies(1, 5000));
    }
    Sleep(100); // the callers' wait between command and answer

    char answer[TModbus::AsciiLineSize];
    // With every byte set to '?', a terminator found below can only have been written by
    // ReceiveAscii, also in the silent case where the text must be empty.
    std::memset(answer, '?', sizeof answer);
    EXPECT_EQ(link.Master.ReceiveAscii(answer), c.Received);
    EXPECT_EQ(std::string(answer), c.Text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModbusAsciiLine,
    ::testing::Combine(::testing::Values(TLinkKind::RtuOverTcp, TLinkKind::RtuPty),
                       ::testing::Range(size_t(0), std::size(LineCases))),
    [](const auto& info) {
        return std::string(LineCases[std::get<1>(info.param)].Name) + "_" + LinkName(std::get<0>(info.param));
    });

TEST(ModbusAscii, ClosedPortSendsAndReceivesNothing)
{
    for (bool tcp : {false, true}) {
        TModbus master;
        if (tcp)
            master.EnableModbusTcp();
        // The old text shows that a failed receive still empties the destination.
        char answer[TModbus::AsciiLineSize] = "stale";
        EXPECT_FALSE(master.SendAscii("#1,VER\r", 7));
        EXPECT_FALSE(master.ReceiveAscii(answer));
        EXPECT_STREQ(answer, "");
    }
}

// ---- the tunnel through holding registers ---------------------------------------------------

namespace {

// The device side of the tunnel: takes the command written at 60000 (ended by 0xFFFF), clears
// 60000, answers a number of polls of 60000 with 0, then puts the answer length there and the
// text from 60001, two characters per register, the first in the low byte.
class TTunnelDevice {
public:
    explicit TTunnelDevice(TLibmodbusSlave& slave) : Slave(slave)
    {
        // React runs once the slave has carried out the request, so it sees the registers a write
        // has just stored, and what it changes on a poll shows only from the next poll on. The
        // callback holds this, so it must be unhooked before the device goes.
        slave.SetAfterRequest([this](TLibmodbusSlave& s, const uint8_t* pdu, int length) { React(s, pdu, length); });
    }
    // A negative lengthOverride announces the text's own size; zero or more is put into 60000 as
    // given, whatever the text holds. The poll count is not touched here: the next command
    // restarts it.
    void Answer(std::string text, int emptyPolls, int lengthOverride = -1)
    {
        std::lock_guard guard(Lock);
        Reply = std::move(text);
        EmptyPolls = emptyPolls;
        Length = lengthOverride;
    }
    std::vector<std::string> Commands() const
    {
        std::lock_guard guard(Lock);
        return Taken;
    }
    int Polls() const
    {
        std::lock_guard guard(Lock);
        return PollCount;
    }

private:
    void React(TLibmodbusSlave& slave, const uint8_t* pdu, int length)
    {
        std::lock_guard guard(Lock);
        if (length < 5)
            return;
        const int address = pdu[1] << 8 | pdu[2], quantity = pdu[3] << 8 | pdu[4];
        if (pdu[0] == 16 && address == TModbus::AsciiTunnelRegister) {
            std::string command;
            for (int r = 0; r < quantity; ++r) {
                const uint16_t value = slave.HoldingRegister(address + r);
                if (value == 0xFFFF)
                    break;
                // The first character sits in the high byte. A zero low byte is the padding of an
                // odd text and is left out: 0x0D00 adds just the return.
                command += char(value >> 8);
                if (value & 0xFF)
                    command += char(value & 0xFF);
            }
            Taken.push_back(command);
            // Until this is cleared, 60000 holds the first two characters of the command, 0x2331
            // for "#1", which a poll would take for an answer length.
            slave.SetHoldingRegister(TModbus::AsciiTunnelRegister, 0);
            PollCount = 0;
        } else if (pdu[0] == 3 && address == TModbus::AsciiTunnelRegister && quantity == 1) {
            // The poll that reaches EmptyPolls has already been answered with 0, so with 3 the
            // fourth poll is the first to see the length. The equality places the answer once per
            // command, and an empty Reply is never placed, which is how a test gets a device that
            // does not answer.
            if (++PollCount == EmptyPolls && !Reply.empty()) {
                // The text goes in before the length, so that a nonzero 60000 means the text is
                // there. "HELLO" becomes 0x4548, 0x4C4C and 0x004F in 60001 to 60003, the last
                // high byte being zero for the odd length.
                for (size_t i = 0; i < Reply.size(); i += 2) {
                    const uint8_t low = uint8_t(Reply[i]);
                    const uint8_t high = i + 1 < Reply.size() ? uint8_t(Reply[i + 1]) : 0;
                    slave.SetHoldingRegister(int(60001 + i / 2), uint16_t(high << 8 | low));
                }
                slave.SetHoldingRegister(TModbus::AsciiTunnelRegister,
                                         uint16_t(Length >= 0 ? Length : int(Reply.size())));
            }
        }
    }

    TLibmodbusSlave& Slave;
    mutable std::mutex Lock;
    std::string Reply;
    int EmptyPolls = 1;
    int Length = -1;
    int PollCount = 0;
    std::vector<std::string> Taken;
};

class ModbusAsciiTunnel : public ::testing::Test {
protected:
    void SetUp() override
    {
        Link = std::make_unique<TSlaveLink>(TLinkKind::ModbusTcp);
        ASSERT_TRUE(Link->Ok);
        Device = std::make_unique<TTunnelDevice>(Link->Slave);
    }
    void TearDown() override
    {
        // The callback points into Device and has to go first. GoogleTest calls TearDown after a
        // failed SetUp too, when Device is still null; resetting it is then harmless.
        Link->Slave.SetAfterRequest(nullptr);
        Device.reset();
        Link.reset();
    }
    std::unique_ptr<TSlaveLink> Link;
    std::unique_ptr<TTunnelDevice> Device;
};

} // namespace

TEST_F(ModbusAsciiTunnel, CommandGoesHighByteFirstWithEndMarker)
{
    ASSERT_TRUE(Link->Master.SendAscii("#1,VER\r", 7));
    ASSERT_TRUE(Link->Slave.WaitForRequests(1, 5000));
    // Unit 1, function 16, address 0xEA60 (60000), 5 registers, 10 bytes. The seven characters
    // take four registers, the last one padded with a zero, and 0xFFFF is the fifth.
    EXPECT_EQ(UnitAndPdu(TLinkKind::ModbusTcp, Link->Slave.Requests()[0]),
              Bytes({0x01, 0x10, 0xEA, 0x60, 0x00, 0x05, 0x0A,
                     0x23, 0x31, 0x2C, 0x56, 0x45, 0x52, 0x0D, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(Device->Commands(), std::vector<std::string>{"#1,VER\r"});
}

TEST_F(ModbusAsciiTunnel, AnswerIsPolledThenReadLowByteFirst)
{
    Device->Answer("HELLO", 3);
    ASSERT_TRUE(Link->Master.SendAscii("#1,VER\r", 7));
    char answer[TModbus::AsciiLineSize];
    ASSERT_TRUE(Link->Master.ReceiveAscii(answer));
    EXPECT_STREQ(answer, "HELLO");
    // Three polls answered with 0 and the one that got the length. The read of the text starts at
    // 60001 and is not counted.
    EXPECT_EQ(Device->Polls(), 4);
    // Length 5: three registers from 60001.
    const auto requests = Link->Slave.Requests();
    EXPECT_EQ(RequestAddress(TLinkKind::ModbusTcp, requests.back()), 60001);
    EXPECT_EQ(RequestWord(TLinkKind::ModbusTcp, requests.back()), 3);
}

TEST_F(ModbusAsciiTunnel, AnswerTooLongForTheDestinationGivesAnEmptyText)
{
    // 500 characters and the closing zero need 501 bytes, one more than the destination has. The
    // receive still counts as successful, but leaves no cut text behind.
    Device->Answer(std::string(500, 'A'), 1);
    ASSERT_TRUE(Link->Master.SendAscii("#1,X\r", 5));
    char answer[TModbus::AsciiLineSize] = "stale";
    EXPECT_TRUE(Link->Master.ReceiveAscii(answer));
    EXPECT_STREQ(answer, "");

    // 499 characters and the zero fill the destination exactly. They take 250 registers, so they
    // also overwrite all of the 500 characters left from the first answer.
    Device->Answer(std::string(499, 'B'), 1);
    ASSERT_TRUE(Link->Master.SendAscii("#1,X\r", 5));
    EXPECT_TRUE(Link->Master.ReceiveAscii(answer));
    EXPECT_EQ(std::string(answer), std::string(499, 'B'));
}

TEST_F(ModbusAsciiTunnel, AnswerTextEndsAtItsZeroByte)
{
    // The length claims more than the text holds.
    Device->Answer("OK", 1, 6);
    // A length of 6 makes the master read three registers; "OK" fills the first, and the zeros
    // after it end the text.
    ASSERT_TRUE(Link->Master.SendAscii("#1,X\r", 5));
    char answer[TModbus::AsciiLineSize];
    EXPECT_TRUE(Link->Master.ReceiveAscii(answer));
    EXPECT_STREQ(answer, "OK");
}

TEST_F(ModbusAsciiTunnel, NoAnswerAfterFiftyPollsFails)
{
    // Answer is not called, so the device takes the command and keeps 60000 at 0. The command goes
    // out before the test clock starts, which leaves only the receive's waits in its count.
    ASSERT_TRUE(Link->Master.SendAscii("#1,VER\r", 7));
    char answer[TModbus::AsciiLineSize] = "stale";
    // Fifty polls 100 ms apart: the five seconds pass on the test clock.
    TFakeClock clock;
    const long double start = ClockSeconds();
    EXPECT_FALSE(Link->Master.ReceiveAscii(answer));
    EXPECT_GE(clock.SleptMs(), 5000u);
    EXPECT_GE(ClockSeconds() - start, 5.0L);
    EXPECT_EQ(Device->Polls(), 50);
    EXPECT_STREQ(answer, "");
}

TEST_F(ModbusAsciiTunnel, CommandLongerThanOneRequestIsRefusedUnsent)
{
    // 49 registers of text and the end marker fit the default 50; one character pair more
    // does not, and a cut command must not reach the device.
    const std::string fits(97, 'a'), tooLong(99, 'a');
    // 99 characters take 50 registers, and the end marker makes 51.
    EXPECT_FALSE(Link->Master.SendAscii(tooLong.c_str(), int(tooLong.size())));
    // A request sent by mistake gets time to arrive before the count is checked.
    Sleep(100);
    EXPECT_EQ(Link->Slave.RequestCount(), 0u);
    // This send also shows that the link works, so the zero count above was a refusal and not a
    // dead connection.
    ASSERT_TRUE(Link->Master.SendAscii(fits.c_str(), int(fits.size())));
    ASSERT_TRUE(Link->Slave.WaitForRequests(1, 5000));
    EXPECT_EQ(RequestWord(TLinkKind::ModbusTcp, Link->Slave.Requests()[0]), 50);

    Link->Slave.ClearRequests();
    Link->Master.SetMaxRegsPerFrame(4);
    // The same seven characters that passed before need five registers, one over the lowered limit
    // of 4.
    EXPECT_FALSE(Link->Master.SendAscii("#1,VER\r", 7));
    Sleep(100);
    EXPECT_EQ(Link->Slave.RequestCount(), 0u);
}

// The answer length is the device's word: 0xFFFF once made the master read 32,768 registers,
// wrapping past 65535. One read of what a 500-byte destination can hold is all it gets.
struct TTunnelLengthCase {
    const char* Name;
    size_t TextLength;
    int Length;
    const char* Expected;   // nullptr: the text as the device put it
};

class ModbusAsciiTunnelLength : public ModbusAsciiTunnel,
                                public ::testing::WithParamInterface<TTunnelLengthCase> {};

TEST_P(ModbusAsciiTunnelLength, ReadsAtMost250RegistersOnce)
{
    const TTunnelLengthCase& c = GetParam();
    const std::string text = c.TextLength == 2 ? std::string("OK") : std::string(c.TextLength, 'A');
    Device->Answer(text, 1, c.Length);
    ASSERT_TRUE(Link->Master.SendAscii("#1,X\r", 5));
    char answer[TModbus::AsciiLineSize] = "stale";
    EXPECT_TRUE(Link->Master.ReceiveAscii(answer));
    // 250 registers bring 500 characters. If none of them is zero, the text and its terminator do
    // not fit and the result is empty; the short text ends at its zero byte and comes through even
    // with a length of 0xFFFF.
    EXPECT_EQ(std::string(answer), c.Expected ? std::string(c.Expected) : text);

    int registers = 0, end = 0;
    for (const TBytes& request : Link->Slave.Requests()) {
        const int address = RequestAddress(TLinkKind::ModbusTcp, request);
        // Byte 1 is the function code. This leaves out the command's write and the polls of 60000,
        // so that only reads of the text are added up.
        if (UnitAndPdu(TLinkKind::ModbusTcp, request)[1] != 3 || address <= TModbus::AsciiTunnelRegister)
            continue;
        registers += RequestWord(TLinkKind::ModbusTcp, request);
        end = std::max(end, address + RequestWord(TLinkKind::ModbusTcp, request));
    }
    // Each case comes to 250: 499 and 500 need just that many, 501 would need 251 and 0xFFFF would
    // need 32,768.
    EXPECT_EQ(registers, std::min((c.Length + 1) / 2, 250));
    // end is one past the last register read, so 60250 is the highest one allowed.
    EXPECT_LE(end, 60001 + 250);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, ModbusAsciiTunnelLength,
    ::testing::Values(TTunnelLengthCase{"FFFFOverALongText", 600, 0xFFFF, ""},
                      TTunnelLengthCase{"FFFFOverAShortText", 2, 0xFFFF, nullptr},
                      TTunnelLengthCase{"FiveHundred", 500, 500, ""},
                      TTunnelLengthCase{"FiveHundredOne", 600, 501, ""},
                      TTunnelLengthCase{"FourHundredNinetyNine", 499, 499, nullptr}),
    [](const ::testing::TestParamInfo<TTunnelLengthCase>& info) { return std::string(info.param.Name); });
