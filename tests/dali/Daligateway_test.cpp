// The DALI gateway's frame layer, open with read-back and device-type table, against the fake
// gateway with a simulated DALI line.

#include <gtest/gtest.h>

#include "app/Program.h"
#include "comm/Devicesession.h"
#include "comm/Uipulse.h"
#include "comm/Trace.h"
#include "dali/Dalifamily.h"
#include "dali/Daliconverter.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "support/DaliBus.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using TWrites = std::vector<TFakeDevice::TWrite>;

// Runs in a fresh current directory, where the DALI trace file is written.
class DaliGateway : public ::testing::TestWithParam<TFakeLink> {
protected:
    void SetUp() override
    {
        Previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    }
    void TearDown() override { QDir::setCurrent(Previous); }

    // The texts of the trace lines (after the time fields), in order.
    QStringList TraceTexts() const
    {
        // The name is relative to the current directory and contains the day, so each test finds
        // its own file in its temporary directory. If nothing has been traced yet there is no
        // file, and the list is empty.
        QFile file(TraceFileName(DaliTraceModule, QDate::currentDate()));
        QStringList texts;
        if (!file.open(QIODevice::ReadOnly))
            return texts;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QString text = QString::fromLatin1(line).trimmed();
            // The first tag found wins, so the general "DALI " has to stand last: placed earlier,
            // it would cut "Enable DALI master..." down to "DALI master...". DIRECTCOMMAND also
            // finds the DIRECTCOMMAND24 lines.
            for (const char* tag : {"WRITECOMMAND", "DIRECTCOMMAND", "Disable DALI", "Enable DALI", "DALI "})
                if (const auto at = text.indexOf(QLatin1String(tag)); at >= 0) {
                    texts << text.mid(at);
                    break;
                }
        }
        return texts;
    }

    QTemporaryDir Dir;
    QString Previous;
};

// Member order matters: Bus refers to a behaviour inside Gateway's unit, and Converter, declared
// last, is destroyed before the gateway it is attached to.
struct TGatewaySetup {
    TFakeGateway Gateway;
    TDaliBus& Bus;
    TDaliConverter Converter;

    // The simulated unit reports the same type code that the converter is built with; the firmware
    // number decides what a full open reads back.
    TGatewaySetup(TFakeLink link, int typeCode = 127, uint16_t firmware = 0x5000)
        : Gateway(link), Bus(Gateway.Unit().AddBehaviour<TDaliBus>()), Converter(int16_t(typeCode))
    {
        Gateway.Unit().SetModelAddressingItself(typeCode, firmware);
        Gateway.Attach(Converter);
    }
    // Connected and identified, nothing else read.
    void Connect() { Converter.TBaseConverter::Open(true); }
};

// Both transports run through every parameterised test, as the DALI layer has to behave alike over
// TCP and over the serial framing.
const TFakeLink Links[] = {TFakeLink::ModbusTcp, TFakeLink::Rtu};

} // namespace

INSTANTIATE_TEST_SUITE_P(Links, DaliGateway, ::testing::ValuesIn(Links));

TEST_P(DaliGateway, WriteCommandPutsEachFormInItsRegister)
{
    // Writes lists the expected register writes, each with its start register and its words; an
    // empty list means that nothing may be sent.
    struct TCase {
        DaliDestination Dest;
        int Address;
        uint32_t Value;
        int Repeat;
        TWrites Writes;
        const char* Trace; // nullptr: no line
    };
    // For 16-bit forms the register is 510 + 10 * destination + repeat: destination 1 sent twice
    // goes to 522. The word is the address in the upper byte and the low byte of the value below
    // it, so address 3 with 0x1FF05 gives 0x0305, while destination 3 takes the value whole. A
    // 24-bit value needs two words, upper one first, at 10020 for once and 10022 for twice; with a
    // repeat of 0 it is neither written nor traced.
    const TCase cases[] = {
        {0, 5, 0x1A0, 1, {{511, {0x05A0}}}, "WRITECOMMAND:dest:0:Value:05A0:Func:1"},
        {2, 0, 0, 0, {{530, {0}}}, "WRITECOMMAND:dest:2:Value:0000:Func:0"},
        {1, 3, 0x1FF05, 2, {{522, {0x0305}}}, "WRITECOMMAND:dest:1:Value:0305:Func:2"},
        {3, 0, 0xA37F, 2, {{542, {0xA37F}}}, "WRITECOMMAND:dest:3:Value:A37F:Func:2"},
        {4, 0, 0xFFFE1D, 2, {{10022, {0x00FF, 0xFE1D}}}, "WRITECOMMAND:24BIT:REPEAT:Value:00FFFE1D:Func:2"},
        {4, 0, 0x0BFE35, 1, {{10020, {0x000B, 0xFE35}}}, "WRITECOMMAND:24BIT:Value:000BFE35:Func:1"},
        {4, 0, 0xFFFE1D, 0, {}, nullptr},
    };
    TGatewaySetup setup(GetParam());
    TDeviceSession session(setup.Converter);
    setup.Connect();
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Dest) << "," << c.Value << "," << c.Repeat);
        setup.Gateway.Unit().ClearWrites();
        // The trace file grows over all cases, so the number of lines so far marks where this case
        // begins.
        const qsizetype before = TraceTexts().size();
        // A new clock for each case, so that the time slept belongs to this one command.
        TFakeClock clock;
        EXPECT_NO_THROW(setup.Converter.WriteCommand(c.Dest, c.Address, c.Value, c.Repeat));
        EXPECT_EQ(setup.Gateway.Unit().Writes(), c.Writes);
        const QStringList traced = TraceTexts().mid(before);
        EXPECT_EQ(traced, c.Trace ? QStringList{QLatin1String(c.Trace)} : QStringList{});
        // The gateway needs its pause before each command it takes.
        if (!c.Writes.empty()) {
            EXPECT_GE(clock.SleptMs(), 20);
        }
    }
}

// Destinations run from 0 to 4. A 5 must be refused before anything reaches the gateway, on the
// way out as well as when an answer is read.
TEST_P(DaliGateway, AnInvalidDestinationSendsNothing)
{
    TGatewaySetup setup(GetParam());
    TDeviceSession session(setup.Converter);
    setup.Connect();
    setup.Gateway.Unit().ClearWrites();
    try {
        setup.Converter.WriteCommand(5, 0, 0x10, 1);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(ExceptionText(e), "Couldn't execute command!");
    }
    int answer = 0;
    EXPECT_THROW(setup.Converter.ReadAnswer(5, 1, &answer), Exception);
    EXPECT_TRUE(setup.Gateway.Unit().Writes().empty());
    EXPECT_TRUE(setup.Bus.Frames().empty());
}

// The answer word has a status in its upper byte and the data in the lower one. 0x8000 means that
// nobody answered; 0x10FF and 0x20FF are disturbed answers, which still count as answered because
// something was on the line.
TEST_P(DaliGateway, AnswerWordsOfTheLine)
{
    struct TCase {
        const char* Name;
        std::function<void(TDaliBus&)> Line;
        bool Answered;
        int Word;
    };
    const TCase cases[] = {
        {"nobody", [](TDaliBus&) {}, false, 0x8000},
        {"one", [](TDaliBus& b) { b.AddGear(7).ActualLevel = 0x42; }, true, 0x42},
        {"level zero", [](TDaliBus& b) { b.AddGear(7).ActualLevel = 0; }, true, 0x00},
        {"collision", [](TDaliBus& b) { b.AddGear(7); b.AddGear(7); }, true, 0x10FF},
        {"bad bit length", [](TDaliBus& b) { b.AddGear(7); b.ScriptNextAnswer(0x20FF); }, true, 0x20FF},
        {"late", [](TDaliBus& b) { b.AddGear(7).ActualLevel = 9; b.SetAnswerDelay(120); }, true, 9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGatewaySetup setup(GetParam());
        c.Line(setup.Bus);
        TDeviceSession session(setup.Converter);
        setup.Connect();
        // A marker that must survive when nobody answers: QueryValue() then returns false and
        // leaves the variable alone.
        uint8_t value = 0x77;
        EXPECT_EQ(setup.Converter.QueryValue(7, 160, &value), c.Answered);
        EXPECT_EQ(value, c.Answered ? uint8_t(c.Word & 0xFF) : 0x77);
        // The gateway builds the frame itself: address 7 becomes 7 * 2 + 1 = 0x0F and the query
        // 160 is 0xA0. In the register the address still stands plain, as 0x07A0.
        EXPECT_EQ(setup.Bus.Frames(), (std::vector<TDaliBus::TFrame>{{16, 0x0FA0}}));
        EXPECT_EQ(setup.Gateway.Unit().Writes(), (TWrites{{511, {0x07A0}}}));
        // An answer that is there at once takes a single read. With nobody on the line, or with a
        // delay of 120, the converter has to ask again.
        if (std::string(c.Name) == "nobody" || std::string(c.Name) == "late")
            EXPECT_GT(setup.Bus.AnswerReads(), 1); // polled back to back
        else
            EXPECT_EQ(setup.Bus.AnswerReads(), 1);
        // The same word through the raw frame of that query (the scripted word was used up).
        if (std::string(c.Name) != "bad bit length") {
            // DirectCommand() returns the whole word including the status, where QueryValue() gave
            // just the low byte.
            EXPECT_EQ(setup.Converter.DirectCommand(0x0FA0, false, true), c.Word);
        }
    }
}

// The first flag sends the frame twice, the second reads the answer. Without reading, the result
// is 0x8000 and the trace line has no Answer field.
TEST_P(DaliGateway, DirectCommandsAndTheirTrace)
{
    TGatewaySetup setup(GetParam());
    // Three instances are the answer expected from 0x0BFE35: address byte 5 * 2 + 1 = 0x0B, 0xFE
    // for the device itself, and 0x35 as the query for the number of instances.
    setup.Bus.AddDevice(5).InstanceCount = 3;
    TDeviceSession session(setup.Converter);
    setup.Connect();
    const qsizetype before = TraceTexts().size();
    EXPECT_EQ(setup.Converter.DirectCommand(0xA37F, true, true), 0x8000);
    EXPECT_EQ(setup.Converter.DirectCommand(0xA305, false, false), 0x8000);
    EXPECT_EQ(setup.Converter.DirectCommand24(0x0BFE35, false, true), 3);
    EXPECT_EQ(setup.Converter.DirectCommand24(0x0BFE35, true, true), 3);
    EXPECT_EQ(setup.Converter.DirectCommand24(0xC13007, false, false), 0x8000);
    // Each call leaves two lines, first the register write beneath it and then the direct command
    // with its result.
    EXPECT_EQ(TraceTexts().mid(before),
              (QStringList{"WRITECOMMAND:dest:3:Value:A37F:Func:2", "DIRECTCOMMAND:Reg:2:Cmd:A37F:Answer:8000",
                           "WRITECOMMAND:dest:3:Value:A305:Func:1", "DIRECTCOMMAND:Reg:1:Cmd:A305",
                           "WRITECOMMAND:24BIT:Value:000BFE35:Func:1", "DIRECTCOMMAND24:Reg:1:Cmd:0BFE35:Answer:0003",
                           "WRITECOMMAND:24BIT:REPEAT:Value:000BFE35:Func:2",
                           "DIRECTCOMMAND24:Reg:2:Cmd:0BFE35:Answer:0003",
                           "WRITECOMMAND:24BIT:Value:00C13007:Func:1", "DIRECTCOMMAND24:Reg:1:Cmd:C13007"}));
    // Five calls make seven frames, because the two sent twice appear as two frames each on the
    // line.
    EXPECT_EQ(setup.Bus.Frames(),
              (std::vector<TDaliBus::TFrame>{{16, 0xA37F}, {16, 0xA37F}, {16, 0xA305}, {24, 0x0BFE35},
                                             {24, 0x0BFE35}, {24, 0x0BFE35}, {24, 0xC13007}}));
}

// The DALI standard has a device act on a configuration command when it arrives twice in a short
// time, so a single one must leave the setting as it was.
TEST_P(DaliGateway, ConfigurationCommandsActOnlyWhenSentTwice)
{
    TGatewaySetup setup(GetParam());
    setup.Bus.AddGear(4);
    TDeviceSession session(setup.Converter);
    setup.Connect();
    setup.Converter.DirectCommand(0xA364, false, false); // DTR0 = 100
    setup.Converter.WriteCommand(0, 4, 42, 1);           // SET MAX LEVEL once: ignored
    EXPECT_EQ(setup.Bus.Gear(0).MaxLevel, 254);
    // Sends DTR0 and then the command, both through the registers that send twice: 542 with 0xA364
    // for 100, then 512 with 0x042A for command 42 to address 4.
    setup.Converter.SendWithDtr0(4, 42, 100);
    EXPECT_EQ(setup.Bus.Gear(0).MaxLevel, 100);
    EXPECT_EQ(setup.Gateway.Unit().Writes(),
              (TWrites{{541, {0xA364}}, {511, {0x042A}}, {542, {0xA364}}, {512, {0x042A}}}));
}

TEST_P(DaliGateway, TransferFailuresRaiseTheirTexts)
{
    TGatewaySetup setup(GetParam());
    TDeviceSession session(setup.Converter);
    setup.Connect();
    setup.Converter.SetFrameTimeout(50);
    setup.Converter.WriteRetries = 1;
    setup.Converter.ReadRetries = 1;
    // Silenced after the connect, since identifying the gateway needs its answers. The short
    // timeout and the single tries above keep the failures quick.
    setup.Gateway.Unit().SetSilent(true);
    TFakeClock clock;
    struct TCase {
        std::function<void()> Call;
        const char* Text;
    };
    int answer = 0;
    // A 24-bit direct command fails with the text of the write and not of the read, as its write
    // comes first and already raises the error.
    const TCase cases[] = {
        {[&] { setup.Converter.WriteCommand(0, 1, 5, 1); }, "Couldn't execute command!"},
        {[&] { setup.Converter.WriteCommand(4, 0, 0x0BFE35, 1); }, "Couldn't execute 24BIT command!"},
        {[&] { setup.Converter.ReadAnswer(0, 1, &answer); }, "Couldn't read answer from device!"},
        {[&] { setup.Converter.DirectCommand24(0x0BFE35, true, true); }, "Couldn't execute 24BIT command!"},
    };
    for (const TCase& c : cases) {
        try {
            c.Call();
            ADD_FAILURE() << c.Text << ": no error";
        } catch (const Exception& e) {
            EXPECT_EQ(ExceptionText(e), c.Text);
        }
    }
}

// ---- open and close --------------------------------------------------------------------------

namespace {

struct TOpenCase {
    int TypeCode;
    uint16_t Firmware;
    bool ReadsAutoFunctions;
};

// The words are told apart by their values. The first block gives the two polling pauses 11 and
// 12, the run flag 1 and the functions 5; in the second the time comes first and the eight
// commands 1 to 8 follow.
void FillGatewayRegisters(TFakeDevice& unit)
{
    unit.SetRegisters(DaliAutoFunctionRegister, std::vector<uint16_t>{11, 12, 1, 5});
    unit.SetRegisters(DaliWatchdogRegister, std::vector<uint16_t>{0xFFFF, 1, 2, 3, 4, 5, 6, 7, 8, 99});
}

} // namespace

TEST_P(DaliGateway, OpenReadsSettingsAutoFunctionsAndWatchdogByFirmware)
{
    // For type 127 the border lies above 0x4909 and at or below 0x5000. Type 2 reads none of these
    // blocks even with 0x5000, so the type code counts as well as the firmware.
    const TOpenCase cases[] = {
        {127, 0x4909, false}, {127, 0x5000, true}, {128, 0xA000, true}, {128, 0xFFFF, true}, {2, 0x5000, false},
    };
    for (const TOpenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.TypeCode << " " << std::hex << c.Firmware);
        TFakeClock clock; // the device-table dialogue's waits
        TGatewaySetup setup(GetParam(), c.TypeCode, c.Firmware);
        FillGatewayRegisters(setup.Gateway.Unit());
        setup.Bus.ReplyNoDali2Devices();
        TDeviceSession session(setup.Converter);
        EXPECT_TRUE(setup.Converter.Open());
        auto& g = setup.Converter;
        // After a full open, a gateway without these functions has 0 here. The value -1 remains if
        // the open did not read back at all, as in the connect-only test.
        EXPECT_EQ(g.auto_functions, c.ReadsAutoFunctions ? 5 : 0);
        EXPECT_EQ(g.auto_functions_run, c.ReadsAutoFunctions ? 1 : 0);
        EXPECT_EQ(g.DALI10_AF_polling_pause, c.ReadsAutoFunctions ? 11 : 0);
        EXPECT_EQ(g.DALI20_AF_polling_pause, c.ReadsAutoFunctions ? 12 : 0);
        // The register holds 0xFFFF, which is taken as 0, so the result is the same whether or not
        // the block was read.
        EXPECT_EQ(g.WD_time, 0);
        EXPECT_EQ(g.WD_cmd_1A, c.ReadsAutoFunctions ? 1 : 0);
        EXPECT_EQ(g.WD_cmd_4B, c.ReadsAutoFunctions ? 8 : 0);
        // No slot has a device, and the same -1 stands when the table was not asked for; the
        // number of requests below tells the two apart, one for each of the eight slots or none.
        for (int slot = 1; slot <= 8; ++slot)
            EXPECT_EQ(g.D20DeviceCfg(slot), -1);
        EXPECT_EQ(setup.Bus.DeviceTypeRequests().size(), c.ReadsAutoFunctions ? 8u : 0u);
    }
}

TEST_P(DaliGateway, SettingsCodecOfBothBlocks)
{
    struct TCase {
        int TypeCode;
        std::vector<uint16_t> Registers;
        uint8_t Address;
        uint32_t Baud;
        uint8_t Parity, Stop;
    };
    // Types 2 and 3 pack the line settings into one word, while 127 and 128 use separate registers
    // with the baud rate in two words, upper first: 0x0001 and 0xC200 are 115200. An address of
    // 300 is held at 255. Values outside the known ones fall back: 0xFFFF to 9600, the rate
    // 0x00040000 to 57600, parity 7 and stop 3 to 0.
    const TCase cases[] = {
        {2, {7, 0x0052}, 7, 38400, 1, 1},
        {3, {7, 0xFFFF}, 7, 9600, 0, 0},
        {2, {300, 0x0091}, 255, 19200, 2, 1},
        {127, {9, 0x0001, 0xC200, 2, 1}, 9, 115200, 2, 1},
        {128, {300, 0x0004, 0x0000, 7, 3}, 255, 57600, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.TypeCode);
        TGatewaySetup setup(GetParam(), c.TypeCode, 0x4000);
        setup.Gateway.Unit().SetRegisters(CommSettingsRegister, c.Registers);
        TDeviceSession session(setup.Converter);
        EXPECT_TRUE(setup.Converter.Open());
        EXPECT_EQ(setup.Converter.modbus_adr, c.Address);
        EXPECT_EQ(setup.Converter.modbus_br, c.Baud);
        EXPECT_EQ(setup.Converter.modbus_pa, c.Parity);
        EXPECT_EQ(setup.Converter.modbus_st, c.Stop);
    }
}

TEST_P(DaliGateway, AFailedReadAtEachStepReturnsFalseAndKeepsLaterFields)
{
    // Listed in the order in which the open reads them, so each round gets one step further before
    // it fails.
    const int failingBlocks[] = {CommSettingsRegister, DaliAutoFunctionRegister, DaliWatchdogRegister};
    for (const int failing : failingBlocks) {
        SCOPED_TRACE(failing);
        TGatewaySetup setup(GetParam(), 128, 0x5000);
        FillGatewayRegisters(setup.Gateway.Unit());
        // Leaves unanswered just the register reads (function 3) that start at the chosen
        // register; identification and the other blocks work as usual.
        struct TFail : TFakeDeviceBehaviour {
            int Register;
            explicit TFail(int r) : Register(r) {}
            bool Answers(TFakeDevice&, const TFakeRequest& r) override
            {
                return !(r.Function == 3 && r.Address == Register);
            }
        };
        setup.Gateway.Unit().AddBehaviour<TFail>(failing);
        setup.Converter.SetFrameTimeout(300);
        // A value that no register holds, so it shows whether the open got as far as the watchdog
        // step.
        setup.Converter.SetWatchdogCmd(4, 'B', 0x1234);
        TFakeClock clock;
        TDeviceSession session(setup.Converter);
        EXPECT_FALSE(setup.Converter.Open());
        // The watchdog words come after every failing step: they keep the old value unless
        // their own step was reached and zeroed them first.
        EXPECT_EQ(setup.Converter.WD_cmd_4B, failing == DaliWatchdogRegister ? 0 : 0x1234);
        EXPECT_EQ(setup.Converter.D20_device_cfg1, -1);
        // A failed read-back makes Open() return false but does not drop the connection; closing
        // it remains the caller's task.
        EXPECT_TRUE(setup.Converter.IsOpen());
    }
}

// While the monitor holds the connection, a second open sends nothing and Close() leaves the
// connection up. Once monitorActive is off, the same Close() really closes and switches the DALI
// master on again.
TEST_P(DaliGateway, ConnectOnlyAndMonitorHeldConnection)
{
    TGatewaySetup setup(GetParam(), 127, 0x5000);
    FillGatewayRegisters(setup.Gateway.Unit());
    setup.Converter.OpenDali(true, true);
    EXPECT_EQ(setup.Converter.auto_functions, -1); // nothing read back
    EXPECT_TRUE(setup.Converter.stopDali);
    setup.Converter.monitorActive = true;
    const size_t requests = setup.Gateway.Requests().size();
    setup.Converter.OpenDali(true, true);
    EXPECT_EQ(setup.Gateway.Requests().size(), requests); // no identification
    setup.Converter.Close();
    EXPECT_TRUE(setup.Converter.IsOpen());
    setup.Converter.monitorActive = false;
    // Marked after the Close() that was held back, so the comparison covers the lines of the real
    // one alone.
    const qsizetype before = TraceTexts().size();
    setup.Converter.Close();
    EXPECT_FALSE(setup.Converter.IsOpen());
    EXPECT_EQ(TraceTexts().mid(before),
              (QStringList{"DALI Close...", "DALI Monitor Active ...", "Enable DALI master..."}));
}

// ---- the DALI-2 device-type table ------------------------------------------------------------

TEST_P(DaliGateway, DeviceTypeTableAnswers)
{
    struct TCase {
        const char* Name;
        std::map<int, std::string> Replies; // slot -> reply; slots not named reply "ERR"
        std::vector<int> Slots;             // expected cfg1..8
        const char* Error;                  // nullptr: the open succeeds
    };
    const std::string head = "#1,D20DEVICE:I:";
    // Behind the slot number come a key and its parameters. A well-formed key that is not in the
    // catalogue gives 0, an ERR reply leaves -1. At most eight parameters are read, so "junk" in
    // ninth place does no harm, while "zz" in second place is an error. A key must have the 0x
    // form, so "12" is refused. Error texts quote the reply with control characters written out,
    // then the beginning that was expected.
    const TCase cases[] = {
        {"unknown key", {{3, head + "3=0x00001234,0x00000001"}}, {-1, -1, 0, -1, -1, -1, -1, -1}, nullptr},
        {"nine values", {{1, head + "1=0x1,0x1,0x2,0x3,0x4,0x5,0x6,0x7,0x8,junk"}}, {0, -1, -1, -1, -1, -1, -1, -1}, nullptr},
        {"wrong slot", {{2, head + "3=0x1"}}, {}, "TULK-DALI-SIO gives wrong answer!#1,D20DEVICE:I:3=0x1:#1,D20DEVICE:I:2="},
        {"bad key", {{1, head + "1=12"}}, {}, "TULK-DALI-SIO wrong KEY value!"},
        {"bad parameter", {{1, head + "1=0x12,0x1,zz"}}, {}, "TULK-DALI-SIO wrong parameter value!"},
        {"control char", {{1, "#1,X\x01"}}, {}, "TULK-DALI-SIO gives wrong answer!#1,X\\x01:#1,D20DEVICE:I:1="},
        {"no answer", {{5, ""}}, {}, "TULK-DALI-SIO gives no answer!"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGatewaySetup setup(GetParam(), 127, 0x5000);
        for (int slot = 1; slot <= 8; ++slot) {
            const auto reply = c.Replies.find(slot);
            // Three states are scripted: a slot not named replies that it has no device, a named
            // one gives its text, and one with an empty text gets no reply at all, which runs into
            // the timeout.
            if (reply == c.Replies.end())
                setup.Bus.SetDeviceTypeReply(slot, "#1,ERR:NO DALI20 DEVICE DATA");
            else if (!reply->second.empty())
                setup.Bus.SetDeviceTypeReply(slot, reply->second);
        }
        // The converter's name opens the error texts, so it has to be set for the comparison.
        setup.Converter.SetName(QStringLiteral("TULK-DALI-SIO"));
        setup.Converter.SetFrameTimeout(300);
        TFakeClock clock;
        TDeviceSession session(setup.Converter);
        if (!c.Error) {
            EXPECT_TRUE(setup.Converter.Open());
            for (int slot = 1; slot <= 8; ++slot)
                EXPECT_EQ(setup.Converter.D20DeviceCfg(slot), c.Slots[size_t(slot - 1)]) << slot;
            EXPECT_EQ(setup.Bus.DeviceTypeRequests().front(), "#1,RD20D:1");
            continue;
        }
        try {
            setup.Converter.Open();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(ExceptionText(e).toStdString(), c.Error);
        }
    }
}

// ---- settings check --------------------------------------------------------------------------

TEST_P(DaliGateway, VerifyComparesAllFiveRegistersOfTheNewerGateways)
{
    TGatewaySetup setup(GetParam(), 128, 0x5000);
    auto& g = setup.Converter;
    TDeviceSession session(g);
    // Connects without reading back, so the settings assigned below are the ones compared with the
    // registers.
    setup.Connect();
    g.modbus_adr = 3;
    g.SetModbusBaudrate(115200);
    g.SetModbusParity(2);
    g.SetModbusTwoStopBits(1);
    const std::vector<uint16_t> good{3, 0x0001, 0xC200, 2, 1};
    setup.Gateway.Unit().SetRegisters(CommSettingsRegister, good);
    EXPECT_NO_THROW(g.VerifyConfig());
    // Flips the lowest bit of one register at a time, starting from a fresh copy, for example
    // 0xC200 to 0xC201. If a register were left out of the comparison, its round would not throw.
    for (size_t i = 0; i < good.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<uint16_t> other = good;
        other[i] ^= 1;
        setup.Gateway.Unit().SetRegisters(CommSettingsRegister, other);
        EXPECT_THROW(g.VerifyConfig(), Exception);
    }
}

// ---- the older build's frame layer -----------------------------------------------------------

TEST_P(DaliGateway, OlderBuildFrameLayer)
{
    // Must come before the setup, because the converter is built under the edition then in force.
    TScopedEdition older(Edition2020());
    TGatewaySetup setup(GetParam(), 2, 0x5000);
    setup.Bus.AddGear(1).ActualLevel = 17;
    TDeviceSession session(setup.Converter);
    EXPECT_TRUE(setup.Converter.Open());
    EXPECT_EQ(setup.Converter.auto_functions, -1); // the base open reads nothing back
    TFakeClock clock;
    uint8_t value = 0;
    EXPECT_TRUE(setup.Converter.QueryValue(1, 160, &value));
    EXPECT_EQ(value, 17);
    // The older frame layer has no 24-bit form and refuses it with an error.
    EXPECT_THROW(setup.Converter.WriteCommand(4, 0, 0x0BFE35, 1), Exception);
    EXPECT_EQ(setup.Converter.DirectCommand(0xA305, true, true), 0x8000);
    EXPECT_FALSE(QFile::exists(TraceFileName(DaliTraceModule, QDate::currentDate())));
    setup.Converter.Close();
    EXPECT_FALSE(setup.Converter.IsOpen());
}

TEST(DaliCatalogue, OnlyTheCurrentBuildReadsTheCatalogue)
{
    int reports = 0;
    // The hook is shared by all converters and outlives the test. It is put back at the end
    // because the lambda refers to the local counter.
    const auto previous = TDaliConverter::OnCatalogueError;
    TDaliConverter::OnCatalogueError = [&](const QString&) { ++reports; };
    {
        TScopedEdition older(Edition2020());
        // Building a converter is enough to make it look for the catalogue; no connection is
        // needed.
        TDaliConverter gateway(2);
    }
    EXPECT_EQ(reports, 0);
    TDaliConverter gateway(127);
    EXPECT_EQ(reports, 1); // no catalogue beside the test program
    TDaliConverter::OnCatalogueError = previous;
}

TEST(DaliCatalogue, TheProgramShowsCatalogueFaultsInAnErrorBox)
{
    const auto previous = TDaliConverter::OnCatalogueError;
    BindDaliCatalogueErrors();
    {
        TScriptedDialogs dialogs;
        // Queued before the converter is built, since the error box opens inside its constructor.
        dialogs.Answer(TMsgResult::Ok);
        TDaliConverter gateway(127); // no catalogue beside the test program
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Caption, "ERROR");
        EXPECT_EQ(dialogs.Boxes[0].Text, "No config file DALI2.0 DEVICE found!");
        // From here on the older edition applies, and a second converter must add no further box.
        TScopedEdition older(Edition2020());
        TDaliConverter olderGateway(2);
        EXPECT_EQ(dialogs.Boxes.size(), 1u);
    }
    TDaliConverter::OnCatalogueError = previous;
}

TEST(DaliUiPulse, UnboundDoesNothingAndBoundReachesTheTest)
{
    // With no functions bound both calls have to return quietly, as they must work in a program
    // without a window.
    ProcessPendingMessages();
    ShowStatusText(QStringLiteral("x"), 5);
    int pumps = 0;
    QString shown;
    UiPulse().ProcessMessages = [&] { ++pumps; };
    UiPulse().ShowStatus = [&](const QString& text, int progress) { shown = text + QString::number(progress); };
    ProcessPendingMessages();
    ShowStatusText(QStringLiteral("Reading..."), 500);
    // Unbound before the checks, because the two lambdas refer to local variables of this test and
    // must not be left for later ones.
    UiPulse() = {};
    EXPECT_EQ(pumps, 1);
    EXPECT_EQ(shown, "Reading...500");
}
