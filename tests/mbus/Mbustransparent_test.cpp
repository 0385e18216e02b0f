// The transparent M-Bus channel against the gateway model with simulated meters behind it:
// register layout of every frame, answer classes, the frame-count bit, answer waits by line
// speed, whole readouts, the sender check and the address change.

#include "comm/Commflags.h"
#include "comm/Trace.h"
#include "comm/Uipulse.h"
#include "mbus/Mbusconverter.h"
#include "mbus/Mbusfamily.h"
#include "mbus/Mbusparser.h"
#include "platform/Clock.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/MbusGateway.h"
#include "support/MbusSamples.h"
#include "MbusChannelBench.h"
#include "MbusTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace MBusSamples;
// The low 32 bits are the identification number 12345678, the high 32 bits the rest of the
// secondary address. SelectSecondary takes the same two halves as separate arguments.
constexpr uint64_t HeatMeter = 0x07012C2D12345678ull;


// The parameter is the gateway type code handed to the bench, so each TEST_P body runs once per
// gateway group.
class MBusChannel : public ::testing::TestWithParam<int> {};

// Gives the readable suffix of the test names. Any type code other than Newer is shown as Older,
// so a third group would need its own name here, since the names within a suite must be unique.
std::string GroupName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == Newer ? "Newer" : "Older";
}

} // namespace

TEST_P(MBusChannel, EveryFrameKindWritesItsFixedRegisterCountThenTheTrigger)
{
    TChannelBench b(GetParam());
    b.Converter.SendSlaveInit(5, 1);
    b.Converter.SendApplicationReset(5);
    b.Converter.SelectSecondary(0x12345678, 0x07012C2D, 1);
    b.Converter.Meters.AddMeter(nullptr, 9)->SecondaryAddress = HeatMeter;
    // The bus has no meter yet, so the selection is sent three times before the exception. These
    // are the last three 17-byte frames in the table below; the first one comes from the direct
    // SelectSecondary call.
    EXPECT_ANY_THROW(b.Converter.ChangePrimaryAddress(0)); // nobody acknowledges the selection

    struct TCase {
        int Length;
        size_t Registers;
    };
    // The register count belongs to the kind of frame, not to its length: 5 bytes would fit in 3
    // registers, yet 10 are written, the same as for 9 bytes.
    const TCase cases[] = {{5, 10}, {9, 10}, {17, 20}, {17, 20}, {17, 20}, {17, 20}};
    std::vector<TFakeDevice::TWrite> frames, triggers;
    for (const auto& w : b.Gateway.Unit().Writes()) {
        if (w.Address == TMBusGatewayModel::LengthRegister)
            frames.push_back(w);
        if (w.Address == TMBusGatewayModel::TriggerRegister)
            triggers.push_back(w);
    }
    ASSERT_EQ(frames.size(), std::size(cases));
    ASSERT_EQ(triggers.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(frames[i].Values.front(), cases[i].Length) << i;
        // The length register leads the same write, hence one value more than the data registers.
        EXPECT_EQ(frames[i].Values.size(), cases[i].Registers + 1) << i;
        EXPECT_EQ(triggers[i].Values, std::vector<uint16_t>{1}) << i;
    }
    // Two bytes share a register, the earlier one in the low half: 0x4010, 0x4505, 0x0016 is the
    // frame 10 40 05 45 16, with the checksum 0x45 = 0x40 + 0x05. The unused registers are written
    // as zero.
    EXPECT_EQ(frames[0].Values, (std::vector<uint16_t>{5, 0x4010, 0x4505, 0x0016, 0, 0, 0, 0, 0, 0, 0}));

    // The address change after an acknowledged selection: 12 bytes in 12 registers.
    b.Model->AddMeter(TSimMeter::Make(9, HeatMeter, OneTelegram));
    // Without the earlier writes the indices below are fixed: 0 and 1 are the length and trigger
    // writes of the selection, 2 starts the address change.
    b.Gateway.Unit().ClearWrites();
    // In the configured meter this is the address wanted. The simulated meter still sits at 9 and
    // is reached by its secondary address.
    b.Converter.Meters.GetMeter(0)->PrimaryAddress = 12;
    b.Converter.ChangePrimaryAddress(0);
    const auto writes = b.Gateway.Unit().Writes();
    ASSERT_GE(writes.size(), 4u);
    EXPECT_EQ(writes[2].Address, TMBusGatewayModel::LengthRegister);
    EXPECT_EQ(writes[2].Values.front(), 12);
    EXPECT_EQ(writes[2].Values.size(), 13u);
}

TEST_P(MBusChannel, AnswersAreClassifiedAndCheckedByTheLastControlField)
{
    TChannelBench b(GetParam());
    const std::vector<uint8_t> telegram = HexBytes(ReadTextFile(FixturesRoot() + "/mbus/frames/abb_delta.hex"));
    ASSERT_FALSE(telegram.empty());
    struct TCase {
        std::vector<uint8_t> Answer;
        bool AckAfterReset;
        int Class;
    };
    // The classes are 0 for no usable answer, 1 for a telegram, 2 for a single acknowledge and 3
    // for a collision or garbled bytes. A lone stray byte stays at 0, while longer rubbish counts
    // as 3, the same as several meters talking at once.
    const TCase cases[] = {
        {{0xE5}, true, 2},
        {{0xE5, 0xE5}, false, 3},          // two meters at once
        {{0x10}, false, 0},                // one stray byte
        {{0xE5, 0xE5, 0xE5, 0xE5, 0xE5}, false, 3},
        {{0x33, 0xE5, 0xE5}, false, 3},    // a run of acknowledges behind a stray byte
        {{0x68, 0x12, 0x77, 0x01}, false, 3}, // garbled
        {telegram, false, 1},
    };
    for (const TCase& c : cases) {
        // The answer is scripted twice because the loop makes two transfers: the slave init uses
        // up the first, the wildcard selection gets the second, and that is the one CheckAnswer
        // classifies.
        b.Model->ScriptAnswers({c.Answer, c.Answer});
        b.Converter.LastControlField = 0x40;
        b.Converter.SendSlaveInit(1, 1); // one transfer, checked as an acknowledge
        b.Converter.SendSelectWildcard(0xFFFFFFFF);
        EXPECT_EQ(b.Converter.CheckAnswer(), c.Class) << c.Answer.size();
    }
    // Only a single E5 acknowledges a slave init. Two of them mean two meters and must give false,
    // although each byte is an acknowledge by itself.
    b.Model->ScriptAnswers({{0xE5}, {0xE5, 0xE5}});
    EXPECT_TRUE(b.Converter.SendSlaveInit(1, 1));
    EXPECT_FALSE(b.Converter.SendSlaveInit(1, 1));
}

TEST_P(MBusChannel, FrameCountBitTogglesPerRequestAndStaysWithinOne)
{
    TChannelBench b(GetParam());
    b.Model->AddMeter(TSimMeter::Make(3, HeatMeter, TwoTelegrams));
    ASSERT_TRUE(b.Converter.SendSlaveInit(3, 1));
    EXPECT_TRUE(b.Converter.RequestUserData(3, 1));
    EXPECT_TRUE(b.Converter.RequestUserData(3, 1));
    EXPECT_TRUE(b.Converter.RequestUserData(3, 1));
    EXPECT_FALSE(b.Converter.RequestUserData(4, 3)); // nobody at 4: three tries, one bit
    // 0x40 is the slave init. 0x7B and 0x5B are the same request with the frame-count bit 0x20 set
    // and cleared, and the first request after the init has it set. The three tries at address 4
    // all carry 0x5B: a repeat must keep the bit, since a toggled one would ask a meter for its
    // next telegram.
    EXPECT_EQ(b.ControlFields(), (std::vector<uint8_t>{0x40, 0x7B, 0x5B, 0x7B, 0x5B, 0x5B, 0x5B}));
    // One timeout line follows the last good answer, so the three tries are traced as one failed
    // request, not three.
    EXPECT_EQ(b.Traced({"Answer OK!", "Timeout!"}).last(2), (QStringList{"Answer OK!", "Timeout!"}));
}

TEST(MBusChannelTiming, RequestWaitsByLineSpeedCode)
{
    struct TCase {
        int TypeCode;
        uint8_t Code;
        int TotalMs; // newer: polled to the end; older: quiet time, then one second
    };
    // The wait depends on both the group and the speed code. An older gateway at code 4 is left
    // quiet for 119 ms and then polled for a second, 1119 ms in all, while a newer one at code 5
    // is polled for 1500 ms.
    const TCase cases[] = {
        {Newer, 0, 10000}, {Newer, 2, 5000}, {Newer, 3, 2500}, {Newer, 5, 1500},
        {Older, 4, 119 + 1000}, {Older, 0, 1150 + 1000}, {Older, 9, 188 + 1000},
    };
    for (const TCase& c : cases) {
        TChannelBench b(c.TypeCode, c.Code);
        const long double start = ClockSeconds();
        // Read after the bench is built, so that only the request's own waiting enters the
        // difference.
        const uint64_t movedBefore = b.Clock.MovedMs();
        EXPECT_FALSE(b.Converter.RequestUserData(1, 1));
        // The request's deadlines run on the program's clock, which real time moves too: the whole
        // wait has passed there, however fast the machine.
        EXPECT_GE(double((ClockSeconds() - start) * 1000), c.TotalMs) << int(c.Code);
        // What the program itself waited (its sleeps and message pumps) is no more than that: real
        // time the machine spent only shortens it.
        const uint64_t waitedMs = b.Clock.MovedMs() - movedBefore;
        // The margin of 400 ms allows for sleeps that overrun the deadline. For code 4 the clock
        // may be moved by less than 1519 ms.
        EXPECT_LT(waitedMs, uint64_t(c.TotalMs + 400)) << int(c.Code);
    }
}

TEST_P(MBusChannel, ReadMeterCollectsEveryTelegramWithRunningIndices)
{
    TChannelBench b(GetParam());
    b.Model->AddMeter(TSimMeter::Make(7, HeatMeter, TwoTelegrams));
    const TMBusMeter* meter = b.Converter.ReadMeter(7, 2, 2, true);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->PrimaryAddress, 7);
    EXPECT_EQ(meter->SecondaryAddress, HeatMeter);
    ASSERT_EQ(meter->Datapoints.Count(), 3);
    // The three datapoints come from two telegrams. The index runs on across them and does not
    // start again at 0 with the second.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(meter->Datapoints.GetDatapoint(i)->Index, i);
    // One slave init, then one request per telegram. The toggled bit in 0x5B is what makes the
    // meter go on to its second telegram.
    EXPECT_EQ(b.ControlFields(), (std::vector<uint8_t>{0x40, 0x7B, 0x5B}));

    // A meter already configured is refused by the newer gateways only.
    b.Converter.Meters.AddMeter(nullptr, 1)->SecondaryAddress = HeatMeter;
    // The configured meter was added with primary address 1 and the readout goes to 7, so the
    // match can only come from the secondary address.
    const bool refused = b.Converter.ReadMeter(7, 2, 2, true) == nullptr;
    EXPECT_EQ(refused, b.Newer());
    if (b.Newer()) {
        EXPECT_EQ(b.Traced({"SCAN METER:"}).last(1), QStringList{"SCAN METER:METER ALREADY ADDED-IGNORED!"});
    }
}

TEST_P(MBusChannel, ACapturedTelegramBecomesTheMetersDatapoints)
{
    TChannelBench b(GetParam());
    const std::vector<uint8_t> frame = HexBytes(ReadTextFile(FixturesRoot() + "/mbus/frames/els_falcon.hex"));
    // The same captured bytes feed the simulated meter and the reference parser, so the expected
    // values come from the frame itself and not from figures written down here.
    const TSimMeter sim = TSimMeter::FromFrame(frame);
    b.Model->AddMeter(sim);
    TMBusParser reference;
    ASSERT_EQ(reference.ParseLongFrame(frame.data(), int(frame.size())), 1);
    int values = 0;
    // Adds 1 for each record whose kind is at or below rkManufacturerBlock. The kinds above it
    // carry no value and get no datapoint, so the test relies on the order of that enumeration.
    for (int r = 0; r < reference.RecordCount(); ++r)
        values += reference.GetRecord(r).RecordKind <= rkManufacturerBlock;
    const TMBusMeter* meter = b.Converter.ReadMeter(sim.Primary, 1, 1, false);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->SecondaryAddress, sim.SecondaryAddress());
    EXPECT_EQ(meter->Datapoints.Count(), values);
}

// No accepted telegram, a foreign sender, a readout cut short or one without end: no meter, and
// the meter read before is not handed out again.
TEST_P(MBusChannel, ReadMeterGivesNoMeterWithoutAnAcceptedReadout)
{
    struct TCase {
        const char* Name;
        TSimMeter::TFault Fault;
        std::vector<std::vector<uint8_t>> Telegrams;
        const char* Trace; // the line that tells why, or nullptr
    };
    const TCase cases[] = {
        {"silent", TSimMeter::TFault::Silent, OneTelegram, nullptr},
        {"ack only", TSimMeter::TFault::AckOnly, OneTelegram, "Timeout!"},
        {"foreign address", TSimMeter::TFault::ForeignAddress, OneTelegram,
         "RX LONG FRAME:ANSWER FROM ADDRESS 9 TO REQUEST AT 8-IGNORED!"},
        // The first telegram announces more records, the second never comes.
        {"cut short", TSimMeter::TFault::Stalls, TwoTelegrams, "READ METER:TELEGRAM 2 MISSING-READOUT REFUSED!"},
        // One telegram that always announces more records.
        {"endless", TSimMeter::TFault::None, {OneTelegram[0], OneTelegram[0]},
         "READ METER:MORE THAN 255 TELEGRAMS-READOUT REFUSED!"},
    };
    for (const TCase& c : cases) {
        TChannelBench b(GetParam());
        b.Model->AddMeter(TSimMeter::Make(2, 0x07012C2D00000002ull, TwoTelegrams));
        // A good readout comes first, so that the converter holds a finished meter which a failed
        // readout could wrongly return.
        ASSERT_NE(b.Converter.ReadMeter(2, 1, 1, false), nullptr) << c.Name;
        TSimMeter faulty = TSimMeter::Make(8, HeatMeter, c.Telegrams);
        // Only the endless case has two equal telegrams. Two are passed so that the first is built
        // as one with a successor; dropping the second leaves a meter whose only telegram still
        // promises more.
        if (c.Telegrams.size() == 2 && c.Telegrams[0] == c.Telegrams[1])
            faulty.UserData.pop_back(); // the first telegram, with its DIF 1Fh, over and over
        faulty.Fault = c.Fault;
        b.Model->AddMeter(faulty);
        EXPECT_EQ(b.Converter.ReadMeter(8, 1, 1, false), nullptr) << c.Name;
        // The silent case names no trace line and checks just the missing meter.
        if (c.Trace) {
            EXPECT_FALSE(b.Traced({c.Trace}).isEmpty()) << c.Name;
        }
    }
}

TEST_P(MBusChannel, EscEndsAReadoutBetweenTelegrams)
{
    TChannelBench b(GetParam());
    TSimMeter endless = TSimMeter::Make(8, HeatMeter, {OneTelegram[0], OneTelegram[0]});
    endless.UserData.pop_back();
    b.Model->AddMeter(endless);
    int pumps = 0;
    // Replaces the message pump that the waits call. It has to move the clock itself, or the
    // deadlines would hardly advance. Pumps 1 to 10 leave the abort flag cleared, and the 11th
    // sets it like a press of Esc.
    UiPulse().ProcessMessages = [&] {
        b.Clock.Advance(5);
        AbortRequested = ++pumps > 10;
    };
    EXPECT_EQ(b.Converter.ReadMeter(8, 1, 1, false), nullptr);
    // Well below the limit of 255 telegrams, so the readout ended through the abort and not by
    // running into that limit.
    EXPECT_LT(b.Model->Transfers(), 40);
    EXPECT_EQ(b.Traced({"READ METER:"}), QStringList{"READ METER:ABORTED!"});
}

TEST_P(MBusChannel, AfterASelectionOnlyTheSelectedMeterIsHeard)
{
    for (const bool foreign : {false, true}) {
        TChannelBench b(GetParam());
        TSimMeter meter = TSimMeter::Make(0, HeatMeter, OneTelegram);
        if (foreign)
            meter.Fault = TSimMeter::TFault::ForeignId;
        b.Model->AddMeter(meter);
        // The selection succeeds in both runs, so in the foreign one it is the sender of the
        // telegram that makes the request fail.
        ASSERT_TRUE(b.Converter.SelectSecondary(0x12345678, 0x07012C2D, 1));
        // Sets the state a slave init would leave, from which the next request starts with the
        // frame-count bit set.
        b.Converter.LastControlField = 0x40;
        EXPECT_EQ(b.Converter.RequestUserData(253, 1), !foreign);
    }
}

TEST_P(MBusChannel, AnswerLengthBeyondALongFrameIsNoAnswer)
{
    TChannelBench b(GetParam());
    // A 255-byte frame from meter 6 behind two stray bytes: 263 bytes.
    std::vector<uint8_t> body{0x08, 0x06, 0x72, 0x78, 0x56, 0x34, 0x12, 0x2D, 0x2C, 0x01, 0x07, 0, 0, 0, 0};
    while (body.size() < 255)
        body.push_back(0x2F); // idle filler
    // Two stray bytes, then the long-frame header with the length 255 given twice. Together with
    // the body, the checksum and the stop byte this makes 2 + 4 + 255 + 2 = 263.
    std::vector<uint8_t> answer{0x5A, 0x01, 0x68, 0xFF, 0xFF, 0x68};
    answer.insert(answer.end(), body.begin(), body.end());
    // The checksum is the sum of the body modulo 256. Header and stop byte stay out of it.
    uint8_t sum = 0;
    for (uint8_t x : body)
        sum = uint8_t(sum + x);
    answer.push_back(sum);
    answer.push_back(0x16);
    ASSERT_EQ(answer.size(), 263u);
    b.Model->ScriptAnswers({answer});
    b.Converter.LastControlField = 0x40;
    // The longest possible frame must still be accepted behind stray bytes, so the length limit
    // cannot be set at 261.
    EXPECT_TRUE(b.Converter.RequestUserData(6, 1));
    EXPECT_EQ(GlobalMBusParser.Id, 0x12345678u);
    if (b.Newer()) {
        b.Model->ScriptAnswers({{0xE5}});
        // The gateway claims 30000 bytes although a valid acknowledge is waiting. The length alone
        // must turn the answer down.
        b.Model->ScriptAnswerLength(30000);
        EXPECT_FALSE(b.Converter.SendSlaveInit(6, 1));
        EXPECT_EQ(b.Traced({"RX FRAME:LEN:30000"}), QStringList{"RX FRAME:LEN:30000:TOO LONG-IGNORED!"});
    }
}

TEST_P(MBusChannel, ChangePrimaryAddressMovesTheMeterOrRaises)
{
    TChannelBench b(GetParam());
    b.Model->AddMeter(TSimMeter::Make(1, HeatMeter, OneTelegram));
    TMBusMeter* meter = b.Converter.Meters.AddMeter(nullptr, 5);
    meter->SecondaryAddress = HeatMeter;
    b.Converter.ChangePrimaryAddress(0);
    // The simulated meter has moved from 1 to 5, so the change frame reached it and was not merely
    // acknowledged.
    EXPECT_EQ(b.Model->Meter(0).Primary, 5);
    const std::vector<std::pair<QString, int>> shown{
        {"Selecting meter with secondary address 07012C2D12345678...", 500},
        {"Changing primary address of meter with secondary address 07012C2D12345678 to 5...", 750},
        {"Changed primary address successfully!", 1000},
    };
    EXPECT_EQ(b.Statuses, shown);
    // Byte 5 of a long frame is the address field, after 68 L L 68 and the control field. The
    // change is sent to the selected meter at 253, not to its old address 1.
    EXPECT_EQ(b.Model->Frames().back()[5], 253);

    // A meter that never acknowledges the selection: three selections, no address change.
    meter->SecondaryAddress = 0x07012C2D87654321ull;
    meter->PrimaryAddress = 9;
    const size_t before = b.Model->Frames().size();
    try {
        b.Converter.ChangePrimaryAddress(0);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Couldn't change address of meter with secondary address 07012C2D87654321!");
    }
    const auto frames = b.Model->Frames();
    // The three added frames are all 17-byte selections. An address-change frame would have 12
    // bytes, and sent without a confirmed selection it could reach the wrong meter.
    ASSERT_EQ(frames.size(), before + 3);
    for (size_t i = before; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].size(), 17u);
    EXPECT_EQ(b.Model->Meter(0).Primary, 5);
}

TEST_P(MBusChannel, AGatewayThatNeverClearsTheTriggerCostsTheWaitOnly)
{
    TChannelBench b(GetParam());
    b.Model->AddMeter(TSimMeter::Make(4, HeatMeter, OneTelegram));
    // With 0 the model keeps the trigger register set however often it is read.
    b.Model->ClearTriggerOnRead(0);
    const long double start = ClockSeconds();
    EXPECT_TRUE(b.Converter.SendSlaveInit(4, 1)); // the answer is read anyway
    // The wait for the trigger is limited to about a second, after which the answer is fetched as
    // usual. Only the lower bound is checked, since real time moves this clock too.
    EXPECT_GE(double((ClockSeconds() - start) * 1000), 1000.0);
    b.Model->ClearTriggerOnRead(3);
    EXPECT_TRUE(b.Converter.RequestUserData(4, 1));
}

// The values are the type codes themselves, and GroupName turns them into the suffix of the test
// names.
INSTANTIATE_TEST_SUITE_P(Groups, MBusChannel, ::testing::Values(Older, Newer), GroupName);
