// The read-plan engine's value texts and the register operations of the module commands, against
// the fake gateway over Modbus TCP and over a pty.

#include "comm/Devicesession.h"
#include "io/Ioregisteraccess.h"
#include "io/Readplan.h"
#include "io/_2riconverter.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

namespace {

using TWrites = std::vector<TFakeDevice::TWrite>;

// Collects closing status lines. The callback keeps a pointer to this object, so the log must not
// move or go away while the converter can still report.
struct TStatusLog {
    std::vector<std::pair<QString, int>> Lines;
    void Attach(TBaseConverter& c)
    {
        c.OnStatus = [this](TBaseConverter*, const QString& text, int progress) {
            // Progress 1000 marks a closing line; running progress is dropped, so an empty log
            // means that no result was reported.
            if (progress == 1000)
                Lines.emplace_back(text, progress);
        };
    }
};

// Function codes of the requests the gateway received (MBAP or RTU frames).
std::vector<int> FunctionCodes(const TFakeGateway& gateway)
{
    std::vector<int> codes;
    // Over TCP the function code follows the seven bytes of the MBAP header, at index 7; over RTU
    // it follows the unit address, at index 1. Frames of seven bytes or fewer are passed over,
    // which keeps index 7 in range.
    for (const auto& frame : gateway.Requests())
        if (frame.size() > 7)
            codes.push_back(gateway.Link() == TFakeLink::ModbusTcp ? frame[7] : frame[1]);
    return codes;
}

} // namespace

// The texts are compared character by character, so digits, separators and the order of the parts
// are all fixed here.
TEST(ReadPlan, ValueTextsOfEveryKind)
{
    using enum TValueKind;
    using O = TWordOrder;
    // The word 0xff38 is 65336 unsigned and -200 signed; as a temperature it counts tenths, giving
    // -20.0. As a Scaled32 the pair 0xffff, 0xff38 is -200, and times 0.0001 that is -0.0200.
    const struct {
        TValueKind Kind;
        std::vector<uint16_t> Entries;
        // For floats and doubles the order also decides the printing: low-first words are turned
        // round, so both orders give the same text. WordPair32 prints its words as received and
        // swaps them just for the number: 1 and 2 low-first make 0x00020001, or 131073.
        O Order;
        double Factor;
        int Precision;
        const char* Text;
    } cases[] = {
        {Word, {0x8001}, O::HighFirst, 1, 0, "0x8001,32769"},
        {Word, {0x0fff}, O::HighFirst, 1, 0, "0x0fff,4095"},
        {AnalogWord, {0xff38}, O::HighFirst, 1, 0, "0xff38,65336,-200"},
        {AnalogWord, {0x8000}, O::HighFirst, 1, 0, "0x8000,32768,-32768"},
        {AnalogWord, {0xffff}, O::HighFirst, 1, 0, "0xffff,65535,-1"},
        {AnalogWord, {0x0100}, O::HighFirst, 1, 0, "0x0100,256,256"},
        {Temperature, {0xff38}, O::HighFirst, 1, 0, "-20.0 0xff38,-200"},
        {StatusWord, {0x8001}, O::HighFirst, 1, 0, "0x8001,-32767"},
        {Scaled32, {0xffff, 0xff38}, O::HighFirst, 0.0001, 4, "0xffffff38,-200,-0.0200"},
        {Float32, {0x3f80, 0x0000}, O::HighFirst, 1, 5, "0x3f80 0x0000,1.00000"},
        {Float32, {0x0000, 0x3f80}, O::LowFirst, 1, 5, "0x3f80 0x0000,1.00000"},
        {Double64, {0x3ff0, 0, 0, 0}, O::HighFirst, 1, 8, "0x3ff0 0x0000 0x0000 0x0000,1.00000000"},
        {Double64, {0, 0, 0, 0x3ff0}, O::LowFirst, 1, 8, "0x3ff0 0x0000 0x0000 0x0000,1.00000000"},
        {WordPair32, {0x0001, 0x0002}, O::LowFirst, 1, 0, "0x0001,0x0002,131073"},
        {Unsigned32, {0x0001, 0x0002}, O::HighFirst, 1, 0, "0x00010002,65538"},
        {Signed32, {0xffff, 0xffff}, O::HighFirst, 1, 0, "0xffffffff,-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatValue(c.Kind, c.Entries, c.Order, c.Factor, c.Precision), QLatin1String(c.Text)) << c.Text;
}

// Each test starts with a 2RI module attached to a matching fake unit but not yet open, so it
// opens its own session before touching registers.
class RegisterAccess : public testing::TestWithParam<TFakeLink> {
protected:
    RegisterAccess() : Gateway(GetParam())
    {
        Gateway.Unit().SetModel(12);
        Gateway.Attach(Module);
        Status.Attach(Module);
    }
    TFakeClock Clock;
    TFakeGateway Gateway;
    T2RIConverter Module{12};
    TStatusLog Status;
};

// The change is a read, a pause and a write of the whole word, so bits outside the masks must
// survive.
TEST_P(RegisterAccess, BitChangesReadWaitAndWriteBack)
{
    // Each case uses one mask and leaves the others neutral: And 0xFFFF, Or 0, Xor 0. From 0x00F0,
    // setting bit 0 gives 0x00F1, toggling bit 4 gives 0x00E0 and clearing bit 7 gives 0x0070.
    const struct {
        uint16_t And, Or, Xor, Written;
    } cases[] = {
        {0xFFFF, 1 << 0, 0, 0x00F1},                  // set bit 0
        {0xFFFF, 0, 1 << 4, 0x00E0},                  // toggle bit 4
        {uint16_t(~(1 << 7)), 0, 0, 0x0070},          // clear bit 7
    };
    TDeviceSession session(Module);
    session.Open(true);
    for (const auto& c : cases) {
        Gateway.Unit().SetRegister(20, 0x00F0);
        Gateway.Unit().ClearWrites();
        // Measured as a difference because the clock may already have slept during the open or an
        // earlier case.
        const uint64_t slept = Clock.SleptMs();
        EXPECT_TRUE(ModifyIOModuleRegisterBits(Module, 20, c.And, c.Or, c.Xor));
        EXPECT_EQ(Gateway.Unit().Writes(), (TWrites{{20, {c.Written}}}));
        EXPECT_GE(Clock.SleptMs() - slept, 100u);
    }
    EXPECT_TRUE(Status.Lines.empty());
}

// Values wider than a register are cut to their low 16 bits: 70000 goes out as 4464 and 65546 as
// 10.
TEST_P(RegisterAccess, WritesSendTheLowBitsAndReportTheirResult)
{
    TDeviceSession session(Module);
    session.Open(true);
    Gateway.ClearRequests();
    EXPECT_TRUE(WriteIOModuleRegister(Module, 12, 70000));
    const std::array<int, 10> run{1, 2, 3, 4, 5, 6, 7, 8, 9, 65536 + 10};
    // The count decides the request, not the size of the array: one value goes out with code 6,
    // ten with code 16.
    EXPECT_TRUE(WriteIOModuleRegisters(Module, 100, 1, run));
    EXPECT_TRUE(WriteIOModuleRegisters(Module, 200, 10, run));
    EXPECT_EQ(Gateway.Unit().Writes(),
              (TWrites{{12, {4464}}, {100, {1}}, {200, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}}));
    EXPECT_EQ(FunctionCodes(Gateway), (std::vector<int>{6, 6, 16}));
    // Nothing to write is a failure, and nothing goes out.
    Gateway.ClearRequests();
    EXPECT_FALSE(WriteIOModuleRegisters(Module, 0, 0, run));
    EXPECT_EQ(Gateway.RequestCount(), 0u);
    ASSERT_EQ(Status.Lines.size(), 1u);
    EXPECT_EQ(Status.Lines[0], (std::pair<QString, int>{"Error in communication with IO module", 1000}));
}

TEST_P(RegisterAccess, SilentModuleFailsExceptForRestarts)
{
    TDeviceSession session(Module);
    session.Open(true);
    // Silenced after the open, which itself needs an answer from the module.
    Gateway.Unit().SetSilent(true);
    // The restart register is never answered: no failure.
    EXPECT_TRUE(WriteIOModuleRegister(Module, 6000, 1));
    EXPECT_TRUE(Status.Lines.empty());
    // 65535 is a restart only on the newer BIG IO modules; this one reports.
    EXPECT_FALSE(WriteIOModuleRegister(Module, 65535, 1));
    EXPECT_EQ(Status.Lines.size(), 1u);
    // A bit change whose read fails writes nothing.
    Gateway.Unit().ClearWrites();
    // Without the read there is no old value to keep the other bits from, so the call has to stop
    // before its write.
    EXPECT_FALSE(ModifyIOModuleRegisterBits(Module, 20, 0xFFFF, 1, 0));
    EXPECT_TRUE(Gateway.Unit().Writes().empty());
    ASSERT_EQ(Status.Lines.size(), 2u);
    EXPECT_EQ(Status.Lines[1], (std::pair<QString, int>{"Error in communication with IO module", 1000}));
}

// Runs every TEST_P above once over Modbus TCP and once over RTU.
INSTANTIATE_TEST_SUITE_P(Links, RegisterAccess, testing::Values(TFakeLink::ModbusTcp, TFakeLink::Rtu));

TEST(RegisterAccessNewer, RestartAt65535IsSilentOnFamily4000)
{
    TFakeClock clock;
    TFakeGateway gateway;
    gateway.Unit().SetModel(12);
    T2RIConverter module(12);
    gateway.Attach(module);
    TStatusLog status;
    status.Attach(module);
    TDeviceSession session(module);
    session.Open(true);
    // The identification as a newer BIG IO module would report it.
    const_cast<IdentificationBlock&>(module.GetIdentification()).Registers[0] = 0x4000;
    gateway.Unit().SetSilent(true);
    // The same call fails in the silent-module test above. The difference is the 0x4000 in the
    // first identification register, which makes 65535 count as a restart that needs no answer.
    EXPECT_TRUE(WriteIOModuleRegister(module, 65535, 1));
    EXPECT_TRUE(status.Lines.empty());
}

TEST(ReadPlanRun, CoilsComeFromTheirBytesAndSkipsLeaveRowsAlone)
{
    TFakeGateway gateway;
    gateway.Unit().SetModel(12);
    T2RIConverter module(12);
    gateway.Attach(module);
    gateway.Unit().SetRegisters(0, std::array<uint16_t, 2>{0x8000, 5});
    for (int coil : {0, 8, 10})
        gateway.Unit().SetCoil(coil, true);
    using enum TValueKind;
    // Rows are handed out in plan order: two registers fill rows 0 and 1, row 2 is skipped, and
    // coils 0 to 10 fill rows 3 to 13.
    const TPlanStep plan[] = {ReadRegs(0, 2), Rows(2, AnalogWord), SkipRows(1), ReadCoilRun(0, 11), Rows(11, CoilBit)};
    std::map<int, QString> rows;
    TDeviceSession session(module);
    session.Open(true);
    const int end = RunReadPlan(module, plan, 0, [&](int row, const QString& text) { rows[row] = text; }, "failed");
    // The result is the row after the last one, 2 + 1 + 11 = 14, counting the skipped row although
    // it receives no text.
    EXPECT_EQ(end, 14);
    // These two checks come before the lookups below, because indexing a map with a missing key
    // would add that row.
    EXPECT_EQ(rows.size(), 13u);
    EXPECT_FALSE(rows.count(2));
    EXPECT_EQ(rows[0], "0x8000,32768,-32768");
    EXPECT_EQ(rows[1], "0x0005,5,5");
    EXPECT_EQ(rows[3], "0x0001,1");
    EXPECT_EQ(rows[4], "0x0000,0");
    EXPECT_EQ(rows[11], "0x0001,1"); // coil 8: second byte, bit 0
    EXPECT_EQ(rows[12], "0x0000,0");
    EXPECT_EQ(rows[13], "0x0001,1"); // coil 10
}
