// The lamp and colour operations of the DALI gateway against the fake gateway with simulated
// control gear: the frames they put on the line, what they read back, their texts, progress and
// the ESC key.

#include <gtest/gtest.h>

#include "comm/Commflags.h"
#include "comm/Devicesession.h"
#include "comm/Uipulse.h"
#include "dali/Daliconverter.h"
#include "dali/Dalilampops.h"
#include "platform/Exception.h"
#include "support/DaliAnswerWait.h"
#include "support/DaliBus.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using TFrames = std::vector<TDaliBus::TFrame>;
using TGear = TDaliBus::TGear;

// Command frames for this lamp start with (5 << 1) | 1 = 0x0B; the gear at 6 and 7 that some tests
// add gets 0x0D and 0x0F. The literals 0x0BC5 and 0x0BFA further down and the row name "6" in the
// identification test depend on this value and have to change with it.
constexpr uint8_t Address = 5;

// Frames as the gateway puts them on the line for the lamp at Address.
struct TLine {
    // The expected frames in line order. Each builder below appends and returns the same object,
    // so the order of a chain is the order on the line. Tests compare the whole vector, so a
    // missing, extra, swapped or unrepeated frame fails them.
    TFrames F;
    TLine& Raw(uint16_t frame, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            F.push_back({16, frame});
        return *this;
    }
    // Cmd(45) gives 0x0B00 | 45 = 0x0B2D. The set low bit of the address byte marks a command
    // rather than a direct level. Configuration commands are expected with times = 2, because DALI
    // gear acts on them only when they arrive twice; queries go once.
    TLine& Cmd(int k, int times = 1) { return Raw(uint16_t(((Address << 1) | 1) << 8 | k), times); }
    // The value is OR-ed in without a mask, here and in Dtr1, Dtr2 and Enable, so it must lie in
    // 0..255. A larger one would change the high byte and with it the meaning of the frame.
    TLine& Dtr0(int v) { return Raw(uint16_t(0xA300 | v)); }
    TLine& Dtr1(int v) { return Raw(uint16_t(0xC300 | v)); }
    TLine& Dtr2(int v) { return Raw(uint16_t(0xC500 | v)); }
    // Gear obeys an application extended command only directly after the frame that enables its
    // device type. That is why the expected lines repeat Enable(8) before each colour command and
    // don't send it once per operation.
    TLine& Enable(int type) { return Raw(uint16_t(0xC100 | type)); }
    // The gateway's data-mode switch for a type.
    TLine& Mode(int width, int type) { return Dtr0(width == 16 ? 0 : 1).Enable(type).Cmd(243, 2); }
    // STORE ... with DTR0: the DTR0 frame and the command, each sent twice.
    TLine& Store(int k, int dtr) { return Raw(uint16_t(0xA300 | dtr), 2).Cmd(k, 2); }
};

// Status texts and message pumps the operations send through the seam; the ESC key pressed at
// a chosen pump.
struct TPulseLog {
    std::vector<std::pair<QString, int>> Shown;
    int Pumps = 0;
    // Pumps is raised before it is compared, so the first pump is number 1 and -1 can't match: by
    // default no key is pressed.
    int EscAtPump = -1;
    // The hooks go into the one global UiPulse() and capture this, so the log must stay where it
    // was built and only one may be alive at a time: a second would take over the hooks, and its
    // destructor would empty them for both.
    TPulseLog()
    {
        UiPulse().ShowStatus = [this](const QString& text, int progress) { Shown.emplace_back(text, progress); };
        UiPulse().ProcessMessages = [this] {
            // With EscAtPump = 2 the first call only counts and the second sets the flag. The
            // comparison is for equality, so the key is pressed once: an operation that clears the
            // flag later doesn't see it again.
            if (++Pumps == EscAtPump)
                AbortRequested = true;
        };
    }
    ~TPulseLog()
    {
        UiPulse() = {};
        // The flag is global and outlives the test. Left set, it would stop operations of whatever
        // test runs next.
        AbortRequested = false;
    }
    bool ShowedText(const QString& text) const
    {
        return std::ranges::any_of(Shown, [&](const auto& s) { return s.first == text; });
    }
};

// Gives each test a gateway on a simulated line, a converter attached to it and a private working
// directory. A test adds its gear to Bus, calls Connect, fills in the returned lamp, runs one
// converter operation by list index and then compares Frames() or the state of the gear.
class DaliLampOps : public ::testing::Test {
protected:
    void SetUp() override
    {
        Previous = QDir::currentPath();
        // A fatal failure here makes gtest skip the test body, so no trace file lands in the
        // directory the tests were started from. TearDown still runs, which is why Previous is
        // saved first.
        ASSERT_TRUE(QDir::setCurrent(Dir.path())); // the DALI trace file goes here
        Gateway.Unit().SetModelAddressingItself(127, 0x4000);
        Gateway.Attach(Converter);
        Gateway.Unit().AddBehaviour<TDaliSkipAnswerWait>(&Clock);
    }
    // Leaving the directory has to come before the members are destroyed: QTemporaryDir deletes
    // its folder in its destructor, and some platforms refuse to delete the current directory.
    void TearDown() override { QDir::setCurrent(Previous); }

    // Connects and returns the lamp at index 0 of the gateway's list.
    TDaliLamp& Connect(uint8_t address = Address)
    {
        Session = std::make_unique<TDeviceSession>(Converter);
        // The qualified name calls the base class version of Open even if TDaliConverter overrides
        // it.
        Converter.TBaseConverter::Open(true);
        // Drops the frames that opening may have caused, so that the expected lines begin with the
        // first frame of the operation under test.
        Bus.ClearFrames();
        return *Converter.lamps->Add(nullptr, address);
    }
    TFrames Frames() const { return Bus.Frames(); }

    // The order of these members matters. Bus is a reference taken from Gateway and needs it built
    // first; the gateway's behaviour holds a pointer to Clock, so Clock must outlive it; Session
    // is declared last so that it is destroyed before the converter it was made with.
    QTemporaryDir Dir;
    QString Previous;
    TFakeClock Clock;
    TFakeGateway Gateway{TFakeLink::ModbusTcp};
    TDaliBus& Bus = Gateway.Unit().AddBehaviour<TDaliBus>();
    TDaliConverter Converter{127};
    std::unique_ptr<TDeviceSession> Session;
};

// A colour gear with distinct values everywhere its features reach.
TGear& AddColourGear(TDaliBus& bus, uint8_t address, uint8_t features)
{
    TGear& g = bus.AddGear(address);
    g.DeviceType = 8;
    // Bit 0 of the features stands for xy, bit 1 for Tc, bits 2 to 4 count the primaries and bits
    // 5 to 7 the RGBWAF channels. 0x6B = 0110 1011 is therefore xy, Tc, two primaries and three
    // channels.
    g.ColourTypeFeatures = features;
    g.GearFeatures = 0x21;
    g.ColourStatus = 0x10;
    g.RgbwafControl = 0x3F;
    return g;
}

// Colour values the gear holds for what its features reach, MASK elsewhere. The primaries and
// channels keep a zero low byte: the lamp reads them in 8-bit mode.
TGear::TColour SampleColour(uint8_t features, int seed)
{
    // Index 0 is x, 1 is y, 2 is Tc, 3 to 8 are the primaries and 9 to 14 the channels. Both
    // counts in features must stay at six or below: a seventh primary would land on the first
    // channel, and a seventh channel would go past index 14.
    TGear::TColour c = TGear::MaskColour();
    if (features & 1) {
        c[0] = uint16_t(0x5000 + seed);
        c[1] = uint16_t(0x5100 + seed);
    }
    if (features & 2)
        c[2] = uint16_t(250 + seed);
    // Primary 1 with seed 1 becomes (0x20 + 0x10 + 1) << 8 = 0x3100, which an 8-bit read returns
    // as 0x31. Different seeds keep power-on, failure and scene colours apart, so a value read
    // into the wrong place shows up.
    for (int n = 0; n < ((features >> 2) & 7); ++n)
        c[size_t(3 + n)] = uint16_t((0x20 + 0x10 * n + seed) << 8);
    for (int n = 0; n < ((features >> 5) & 7); ++n)
        c[size_t(9 + n)] = uint16_t((0x30 + 0x10 * n + seed) << 8);
    return c;
}

} // namespace

// ---- writes: the frames on the line ------------------------------------------------------------

TEST_F(DaliLampOps, SixteenBitPowerOnLevelIsStoredInSixteenBitDataMode)
{
    Bus.AddGear(Address).DeviceType = 6;
    TDaliLamp& lamp = Connect();
    // Set by hand because these tests don't read the settings first. The type decides whether a
    // data-mode switch is sent and which type its enable frame names.
    lamp.device_type = 6;
    // Nothing else was ever answered: only the power-on level and the groups go out.
    for (int32_t* v : {&lamp.max_value, &lamp.min_value, &lamp.bus_fault_value, &lamp.dimming_time, &lamp.dimming_rate})
        *v = -1;
    lamp.startup_value = 0x8000;
    lamp.startup_value_dt = 16;
    // Only bit 0 is set, so group 0 gets the add command 96 + 0 and the other fifteen get the
    // remove command 112 + g. Group membership is written in full, not as a difference.
    lamp.SetGroups(0x0001);
    Converter.WriteLampSettings(0);
    TLine expected;
    // 0x8000 is split into DTR0 = 0x00 and DTR1 = 0x80. The switch back to 8 bits at the end
    // matters: without it the gear would take the next 8-bit level as part of a 16-bit one.
    expected.Mode(16, 6).Dtr0(0x00).Dtr1(0x80).Cmd(45, 2).Mode(8, 6);
    expected.Cmd(96, 2);
    for (int g = 1; g < 16; ++g)
        expected.Cmd(112 + g, 2);
    EXPECT_EQ(Frames(), expected.F);
    EXPECT_FALSE(Bus.Gear(0).Wide);
    // WideLevels is keyed by the number of the query that reads the level: 163 for power-on, 176 +
    // n for scene n. at() throws for a key that was not stored, so a level written in 8 bits fails
    // here too.
    EXPECT_EQ(Bus.Gear(0).WideLevels.at(163), 0x8000);
}

// The store command saves the temporary colour with the level, so the colour frames must come
// before the level they belong to, and no ACTIVATE (226) may come between, or the colour would be
// shown at once.
TEST_F(DaliLampOps, PowerOnAndFailureColoursGoAlongWithTheirLevels)
{
    AddColourGear(Bus, Address, 0x22); // Tc and one RGBWAF channel
    TDaliLamp& lamp = Connect();
    lamp.device_type = 8;
    lamp.DT8_ColourTypeFeatures = 0x22;
    for (int32_t* v : {&lamp.max_value, &lamp.min_value, &lamp.dimming_time, &lamp.dimming_rate})
        *v = -1;
    lamp.startup_value = 100;
    lamp.bus_fault_value = 200;
    // 370 is 0x0172, sent as DTR1 = 0x01 and DTR0 = 0x72. Unlike the 16-bit level in the test
    // above, this goes out without a data-mode switch.
    lamp.DT8_PowerOn_Tc = {370, 16};
    lamp.DT8_PowerOn_RGBWAF[0] = {1, 8};
    lamp.DT8_PowerOn_RGBWAF[1] = {2, 8};
    lamp.DT8_PowerOn_RGBWAF[2] = {0x0300, 16}; // a 16-bit channel value goes as its high byte
    Converter.WriteLampSettings(0);
    TLine expected;
    expected.Dtr1(0x01).Dtr0(0x72).Enable(8).Cmd(231).Dtr0(1).Dtr1(2).Dtr2(3).Enable(8).Cmd(235).Store(45, 100);
    // No failure colour was set on the lamp, so MASK goes out for Tc and the channels. Without
    // these frames the power-on colour sent just before could be stored with the failure level as
    // well.
    expected.Dtr1(0xFF).Dtr0(0xFF).Enable(8).Cmd(231).Dtr0(0xFF).Dtr1(0xFF).Dtr2(0xFF).Enable(8).Cmd(235).Store(44, 200);
    for (int g = 0; g < 16; ++g)
        expected.Cmd(112 + g, 2);
    EXPECT_EQ(Frames(), expected.F);
    const TGear g = Bus.Gear(0);
    EXPECT_EQ(g.PowerOnLevel, 100);
    EXPECT_EQ(g.PowerOnColour[2], 370);
    // The gear keeps an 8-bit channel value in the high byte, so 1 is held as 0x0100. The 16-bit
    // 0x0300 was cut to 3 on the line and ends up as 0x0300 again.
    EXPECT_EQ(g.PowerOnColour[9], 0x0100);
    EXPECT_EQ(g.PowerOnColour[11], 0x0300);
    EXPECT_EQ(g.FailureColour[2], 0xFFFF);
}

TEST_F(DaliLampOps, ValuesTheLampNeverAnsweredAreNotWritten)
{
    // -1 would go out as 255: MASK as a level, and fade code 255 taken as 15 (a 90 s fade);
    // a scene never read would take the lamp out of the scene.
    TGear& gear = Bus.AddGear(Address);
    gear.DeviceType = 0;
    // These three values differ from what a stray write of -1 would leave behind, so the checks at
    // the end show that the gear was not touched.
    gear.MaxLevel = 200;
    gear.FadeTime = 3;
    gear.Scene[2] = 77;
    TDaliLamp& lamp = Connect();
    for (int32_t* v : {&lamp.max_value, &lamp.min_value, &lamp.startup_value, &lamp.bus_fault_value,
                       &lamp.dimming_time, &lamp.dimming_rate})
        *v = -1;
    lamp.SetScene(2, -1, 8);
    lamp.SetScene(4, 10, 8);
    Converter.WriteLampSettings(0);
    TLine expected;
    // The settings write sends DTR0 twice as well as the command, while WriteScenes further down
    // sends DTR0 once for the same scene. The two expected lines differ on purpose.
    expected.Store(64 + 4, 10);
    for (int g = 0; g < 16; ++g)
        expected.Cmd(112 + g, 2);
    EXPECT_EQ(Frames(), expected.F);

    Bus.ClearFrames();
    Converter.WriteScenes(0, false);
    TLine scenes;
    // WriteScenes starts with the actual-level query 160 before it stores. Scene 2 holds -1 and is
    // left out here too.
    scenes.Cmd(160).Dtr0(10).Cmd(64 + 4, 2);
    EXPECT_EQ(Frames(), scenes.F); // device type 0: no data-mode switch
    const TGear after = Bus.Gear(0);
    EXPECT_EQ(after.MaxLevel, 200);
    EXPECT_EQ(after.FadeTime, 3);
    EXPECT_EQ(after.Scene[2], 77);
    EXPECT_EQ(after.Scene[4], 10);
}

TEST_F(DaliLampOps, GroupsWrittenAndQueried)
{
    // Each gear is filled in before the next one is added, so no reference is used after another
    // AddGear. All groups are set at the start, so ending at 0 proves that each of the sixteen
    // remove commands took effect.
    TGear& gear = Bus.AddGear(Address);
    gear.Groups = 0xFFFF;
    Bus.AddGear(6).Groups = 0x1234;
    TGear& halfDeaf = Bus.AddGear(7);
    halfDeaf.Groups = 0x5678;
    halfDeaf.Unanswered = {193};
    Connect();
    EXPECT_TRUE(Converter.WriteGroups(Address, 0));
    TLine expected;
    for (int g = 0; g < 16; ++g)
        expected.Cmd(112 + g, 2);
    EXPECT_EQ(Frames(), expected.F);
    EXPECT_EQ(Bus.Gear(0).Groups, 0);

    // -5 can't be a 16-bit group mask, so the check below can't pass on a value that was never
    // written.
    int32_t mask = -5;
    EXPECT_TRUE(Converter.QueryGroups(6, &mask));
    EXPECT_EQ(mask, 0x1234);
    EXPECT_FALSE(Converter.QueryGroups(7, &mask)); // only the low byte answered
    // A collision word and a bad bit length are answers: 0xFF.
    for (const uint16_t word : {DaliCollision, DaliBadBitLength}) {
        // The scripted word replaces the answer to the first of the two queries, which carries
        // groups 0 to 7. The second is answered by the gear as usual: 0x12 high and 0xFF low make
        // 0x12FF.
        Bus.ScriptNextAnswer(word);
        EXPECT_TRUE(Converter.QueryGroups(6, &mask));
        EXPECT_EQ(mask, 0x12FF);
    }
}

// A machine so loaded that the gateway takes longer than the reads' short wait to answer: the
// connection and the answers are still waited for (the gateway still holds the requests).
TEST_F(DaliLampOps, AGatewaySlowedDownIsWaitedFor)
{
    struct TSlowAnswers : TFakeDeviceBehaviour {
        std::atomic<int> Left{4};
        void BeforeAnswer(TFakeDevice&, const TFakeRequest&) override
        {
            // The old value is compared, so 4, 3, 2 and 1 sleep: the first four requests take 300
            // ms each in real time, and later ones are answered at once. The behaviour is added
            // before Connect, so the delays start with the connection.
            if (Left-- > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    };
    Gateway.Unit().AddBehaviour<TSlowAnswers>();
    Bus.AddGear(6).Groups = 0x1234;
    Connect();
    int32_t mask = -5;
    EXPECT_TRUE(Converter.QueryGroups(6, &mask));
    EXPECT_EQ(mask, 0x1234);
}

TEST_F(DaliLampOps, ColourTemperatureSetAndActivated)
{
    struct TCase {
        double Kelvin;
        bool Wide;
        TLine Values; // the DTR frames that carry the value
        uint16_t Tc;  // what the gear takes in 16-bit mode
    };
    // The value is 1,000,000 / kelvin in whole mirek: 2700 gives 370 = 0x0172, of which the 8-bit
    // form sends only the high byte 0x01. The result is held within 1..65534, because 65535 is
    // MASK; so 10 K (100,000 mirek) and 0 K both end at 0xFFFE.
    const TCase cases[] = {
        {2700, true, TLine{}.Dtr1(0x01).Dtr0(0x72), 370},
        {2700, false, TLine{}.Dtr0(0x01), 0x0100},
        {10, true, TLine{}.Dtr1(0xFF).Dtr0(0xFE), 65534},
        {10, false, TLine{}.Dtr0(254), 0xFE00},
        {0, true, TLine{}.Dtr1(0xFF).Dtr0(0xFE), 65534},
        {1000000, true, TLine{}.Dtr1(0).Dtr0(1), 1},
    };
    AddColourGear(Bus, Address, 0x02);
    TDaliLamp& lamp = Connect();
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Kelvin << (c.Wide ? " 16" : " 8"));
        Bus.ClearFrames();
        Converter.SetDt8ColourTemperature(0, c.Kelvin, c.Wide);
        TLine expected;
        // The switch is expected each time, even if the gear is already in that mode: the last two
        // cases are both 16-bit and both send it.
        expected.Mode(c.Wide ? 16 : 8, 8);
        expected.F.insert(expected.F.end(), c.Values.F.begin(), c.Values.F.end());
        // Command 231 only sets the temporary colour temperature; 226 makes the gear take it over.
        // Each needs an enable frame of its own.
        expected.Enable(8).Cmd(231).Enable(8).Cmd(226);
        EXPECT_EQ(Frames(), expected.F);
        // The 8-bit cases are judged by their frames and by the mode kept in the lamp; only the
        // 16-bit ones also compare what the gear holds.
        if (c.Wide) {
            EXPECT_EQ(Bus.Gear(0).ActualColour[2], c.Tc);
        }
        EXPECT_EQ(lamp.DT8_DataMode, c.Wide ? 16 : 8);
    }
}

TEST_F(DaliLampOps, SetAndActivateOperations)
{
    struct TCase {
        const char* Name;
        std::function<void(TDaliConverter&)> Call;
        TLine Sets;
        std::vector<std::pair<int, uint16_t>> Actual; // colour index, value after ACTIVATE
    };
    // The flag false asks for 8-bit mode, in which RGB and WAF values travel as single bytes and
    // arrive in the gear as high bytes. The primary level and xy are sent with both bytes all the
    // same: 0x1234 for primary 1 goes as DTR0 = 0x34, DTR1 = 0x12, DTR2 = 1 and is found at colour
    // index 3 + 1 = 4.
    const TCase cases[] = {
        {"rgb", [](TDaliConverter& c) { c.SetDt8Rgb(0, 1, 2, 3, false); },
         TLine{}.Dtr0(1).Dtr1(2).Dtr2(3).Enable(8).Cmd(235), {{9, 0x0100}, {10, 0x0200}, {11, 0x0300}}},
        {"waf", [](TDaliConverter& c) { c.SetDt8Waf(0, 4, 5, 6, false); },
         TLine{}.Dtr0(4).Dtr1(5).Dtr2(6).Enable(8).Cmd(236), {{12, 0x0400}, {14, 0x0600}}},
        {"rgbwaf", [](TDaliConverter& c) { c.SetDt8Rgbwaf(0, 1, 2, 3, 4, 5, 6, false); },
         TLine{}.Dtr0(1).Dtr1(2).Dtr2(3).Enable(8).Cmd(235).Dtr0(4).Dtr1(5).Dtr2(6).Enable(8).Cmd(236),
         {{9, 0x0100}, {13, 0x0500}}},
        {"primary", [](TDaliConverter& c) { c.SetDt8PrimaryDimLevel(0, 1, 0x1234, false); },
         TLine{}.Dtr0(0x34).Dtr1(0x12).Dtr2(1).Enable(8).Cmd(234), {{4, 0x1234}}},
        {"xy", [](TDaliConverter& c) { c.SetDt8Xy(0, 0x5566, 0x7788, false); },
         TLine{}.Dtr0(0x66).Dtr1(0x55).Enable(8).Cmd(224).Dtr0(0x88).Dtr1(0x77).Enable(8).Cmd(225),
         {{0, 0x5566}, {1, 0x7788}}},
    };
    // 0xCF is xy, Tc, three primaries and six channels, so the gear takes every colour in the
    // table.
    AddColourGear(Bus, Address, 0xCF);
    Connect();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Bus.ClearFrames();
        c.Call(Converter);
        TLine expected;
        expected.Mode(8, 8);
        expected.F.insert(expected.F.end(), c.Sets.F.begin(), c.Sets.F.end());
        expected.Enable(8).Cmd(226);
        EXPECT_EQ(Frames(), expected.F);
        for (const auto& [k, v] : c.Actual)
            EXPECT_EQ(Bus.Gear(0).ActualColour[size_t(k)], v) << k;
    }
}

TEST_F(DaliLampOps, TcLimitsWriteOnlyTheSetOnes)
{
    AddColourGear(Bus, Address, 0x02);
    AddColourGear(Bus, 6, 0x01); // not colour-temperature capable
    TDaliLamp& lamp = Connect();
    lamp.DT8_TcWarmest = {0x0190, 16};
    lamp.DT8_TcCoolest = {0x0099, 8}; // not 16-bit: not written
    Converter.WriteDt8TcLimits(0, true);
    TLine expected;
    // The first three frames are the preamble of the DT8 operations: the actual level, then the
    // colour type features behind an enable frame. DTR2 = 1 selects the warmest limit, and 0x0190
    // is split over DTR1 and DTR0. The line ends after the store, so the gear is left in 16-bit
    // mode.
    expected.Cmd(160).Raw(0xC108).Cmd(249).Mode(16, 8).Dtr2(1).Dtr1(0x01).Dtr0(0x90).Enable(8).Cmd(242, 2);
    EXPECT_EQ(Frames(), expected.F);
    EXPECT_EQ(Bus.Gear(0).TcWarmest, 0x0190);
    EXPECT_EQ(Bus.Gear(0).TcCoolest, 0xFFFF);

    struct TCase {
        const char* Name;
        uint8_t LampAddress;
        bool Wide;
        TLine Line;
    };
    const TCase others[] = {
        {"8-bit flag: preamble only", Address, false, TLine{}.Cmd(160).Raw(0xC108).Cmd(249)},
        {"no Tc", 6, true, TLine{}},
    };
    for (const TCase& c : others) {
        SCOPED_TRACE(c.Name);
        // The same lamp object now points at another gear with its limits still set. The features
        // are asked again in the preamble, so the xy-only gear at 6 gets no limit although the
        // lamp holds one.
        lamp.SetShortAddress(c.LampAddress);
        Bus.ClearFrames();
        Converter.WriteDt8TcLimits(0, c.Wide);
        TLine line = c.Line;
        // The builders put Address into each command, so the frames for 6 are spelled out: 0x0DA0
        // is query 160, 0x0DF9 is 249 and 0x0DF3 the mode switch 243. The switch is sent even
        // though no limit follows.
        if (c.LampAddress == 6) { // the preamble and switch go to address 6
            line.F = {{16, 0x0DA0}, {16, 0xC108}, {16, 0x0DF9}, {16, 0xA300}, {16, 0xC108}, {16, 0x0DF3}, {16, 0x0DF3}};
        }
        EXPECT_EQ(Frames(), line.F);
    }
}

TEST_F(DaliLampOps, SceneColoursWrittenByFeatures)
{
    // 0x6B: xy, Tc, two primaries, three channels (RGB, no WAF).
    AddColourGear(Bus, Address, 0x6B);
    AddColourGear(Bus, 6, 0x03); // no channels
    TDaliLamp& lamp = Connect();
    lamp.device_type = 8;
    for (int s = 0; s < 16; ++s)
        lamp.SetScene(s, -1, 8);
    lamp.SetScene(0, 100, 8);
    // All fifteen colours are given a value, although the gear has only indices 0 to 4 and 9 to
    // 11. The expected line shows that the others, such as WAF, cause no frames.
    for (int k = 0; k < 15; ++k)
        lamp.SetSceneColour(0, k, 0x10 + k, 8);
    lamp.SetSceneColour(0, 10, -1, 8); // green unknown: MASK
    lamp.SetScene(1, 50, 8);           // scene 1: all colours -1 with width 8
    Converter.WriteDt8SceneColours(0, false);
    TLine expected;
    expected.Cmd(160).Raw(0xC108).Cmd(249).Mode(8, 8);
    // An 8-bit x, y, Tc or primary value goes into DTR1, the high byte, with DTR0 = 0, so 0x10
    // reaches the gear as 0x1000. The RGB command takes one byte per channel, so there 0x19 stays
    // 0x19 in DTR0.
    expected.Dtr0(0).Dtr1(0x10).Enable(8).Cmd(224).Dtr0(0).Dtr1(0x11).Enable(8).Cmd(225);
    expected.Dtr0(0).Dtr1(0x12).Enable(8).Cmd(231);
    expected.Dtr0(0).Dtr1(0x13).Dtr2(0).Enable(8).Cmd(234).Dtr0(0).Dtr1(0x14).Dtr2(1).Enable(8).Cmd(234);
    expected.Dtr0(0x19).Dtr1(0xFF).Dtr2(0x1B).Enable(8).Cmd(235);
    expected.Dtr0(100).Cmd(64, 2);
    // Scene 1: x, y, Tc and primaries of -1 are not usable, but RGB of -1 goes out as MASK.
    expected.Dtr0(0xFF).Dtr1(0xFF).Dtr2(0xFF).Enable(8).Cmd(235).Dtr0(50).Cmd(65, 2);
    // Scenes 2..15 have no level (-1): their MASK colours go out, nothing is stored.
    for (int s = 2; s < 16; ++s)
        expected.Dtr0(0xFF).Dtr1(0xFF).Dtr2(0xFF).Enable(8).Cmd(235);
    EXPECT_EQ(Frames(), expected.F);
    const TGear g = Bus.Gear(0);
    EXPECT_EQ(g.Scene[0], 100);
    EXPECT_EQ(g.SceneColour[0][0], 0x1000);
    EXPECT_EQ(g.SceneColour[0][9], 0x1900);
    EXPECT_EQ(g.SceneColour[0][10], 0xFFFF);
    EXPECT_EQ(g.SceneColour[0][12], 0xFFFF); // no WAF

    // Without channels a scene whose colours are all -1 is not stored, whatever its level.
    lamp.SetShortAddress(6);
    // The levels set above stay: scene 0 still has 100 and scene 1 still 50. Only the missing
    // colours can keep them from being stored.
    for (int s = 0; s < 16; ++s)
        for (int k = 0; k < 15; ++k)
            lamp.SetSceneColour(s, k, -1, 8);
    Bus.ClearFrames();
    Converter.WriteDt8SceneColours(0, false);
    // Values 64 to 79 in the low byte are the store commands for the sixteen scenes; 0x0D
    // addresses the gear at 6.
    for (const TDaliBus::TFrame& f : Frames())
        EXPECT_FALSE((f.Value >> 8) == 0x0D && (f.Value & 0xFF) >= 64 && (f.Value & 0xFF) < 80) << std::hex << f.Value;
    EXPECT_EQ(Bus.Gear(1).Scene[0], 255);
}

// ---- reads ------------------------------------------------------------------------------------

TEST_F(DaliLampOps, SettingsReadBack)
{
    TGear& g = Bus.AddGear(Address);
    g.DeviceType = 6;
    g.ActualLevel = 99;
    g.PhysicalMin = 3;
    g.MaxLevel = 250;
    g.MinLevel = 4;
    g.PowerOnLevel = 128;
    g.SystemFailureLevel = 200;
    g.FadeTime = 4;
    g.FadeRate = 7; // fade answer 0x47
    g.Scene[3] = 66;
    g.Scene[5] = 12;
    // Query 181 reads scene 5, and 192 reads the low group byte. The gear holds values for both,
    // so what the lamp shows afterwards comes from the missing answer and not from an empty gear.
    g.Unanswered = {176 + 5, 192};
    g.Groups = 0x8001;
    g.Dt6 = {1, 2, 3, 4, 5, 6, 7, 8};
    TDaliLamp& lamp = Connect();
    lamp.groups = 0x0F0F;
    // A width left over from an earlier 16-bit read. The settings read must set it back together
    // with the value, or 250 would later be taken as a 16-bit level.
    lamp.max_value_dt = 16;
    Converter.ReadLampSettings(0);
    EXPECT_EQ(lamp.actual_level, 99);
    EXPECT_EQ(lamp.device_type, 6);
    EXPECT_EQ(lamp.physical_min, 3);
    EXPECT_EQ(lamp.max_value, 250);
    EXPECT_EQ(lamp.max_value_dt, 8);
    EXPECT_EQ(lamp.min_value, 4);
    EXPECT_EQ(lamp.startup_value, 128);
    EXPECT_EQ(lamp.bus_fault_value, 200);
    EXPECT_EQ(lamp.dimming_time, 4);
    EXPECT_EQ(lamp.dimming_rate, 7);
    EXPECT_EQ(lamp.GetScene(3), 66);
    EXPECT_EQ(lamp.GetSceneDt(3), 8);
    EXPECT_EQ(lamp.GetScene(5), -1); // unanswered
    // 255 is an answer, MASK, meaning the lamp is not part of the scene. It must stay distinct
    // from -1, which the write operations skip.
    EXPECT_EQ(lamp.GetScene(0), 255);
    EXPECT_EQ(lamp.groups, 0x0F0F);  // one group byte unanswered: the mask stays
    EXPECT_EQ((std::array{lamp.DT6_GearType, lamp.DT6_DimmingCurve, lamp.DT6_PossibleOperatingModes, lamp.DT6_Features,
                          lamp.DT6_FailureStatus, lamp.DT6_OperatingMode, lamp.DT6_FastFadeTime,
                          lamp.DT6_MinFastFadeTime}),
              (std::array<int32_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(lamp.DT8_ColourTypeFeatures, 65535);

    // A lamp marked as never answering its type is left alone.
    lamp.device_type = 65535;
    Bus.ClearFrames();
    Converter.ReadLampSettings(0);
    EXPECT_TRUE(Frames().empty());
}

namespace {

// A line with a gear at Address to read from and a blank one of the same kind at 6 to write to.
struct TTwoGears {
    // A complete line of its own for each case, so nothing written in one case is left for the
    // next. The members are ordered as in the fixture, for the same reasons; of the fixture itself
    // only the clock is used.
    TFakeGateway Gateway{TFakeLink::ModbusTcp};
    TDaliBus& Bus = Gateway.Unit().AddBehaviour<TDaliBus>();
    TDaliConverter Converter{127};
    std::unique_ptr<TDeviceSession> Session;

    TTwoGears(TFakeClock& clock, int type, uint8_t features, const std::function<void(TGear&)>& fill)
    {
        Gateway.Unit().AddBehaviour<TDaliSkipAnswerWait>(&clock);
        Gateway.Unit().SetModel(127, 0x4000);
        Gateway.Attach(Converter);
        // Bus.Gear() counts in the order of adding, not by address: index 0 is the source at
        // Address and index 1 the blank gear at 6.
        for (const uint8_t address : {Address, uint8_t(6)}) {
            TGear& g = type == 8 ? AddColourGear(Bus, address, features) : Bus.AddGear(address);
            g.DeviceType = uint8_t(type);
            if (address == Address)
                fill(g);
        }
        Session = std::make_unique<TDeviceSession>(Converter);
        Converter.TBaseConverter::Open(true);
        Converter.lamps->Add(nullptr, Address);
    }
    TDaliLamp& Lamp() { return *Converter.lamps->GetLamp(0); }
};

} // namespace

// Reads the source gear into a lamp, points that lamp at the blank gear, writes it out and
// compares the two gears field by field. A second read from the written gear must then match the
// copy taken after the first.
TEST_F(DaliLampOps, WrittenLampReadsBackUnchanged)
{
    struct TCase {
        int Type;
        uint8_t Features;
    };
    // Both 16-bit colour reads, primaries, RGB and WAF are among the features.
    const TCase cases[] = {{0, 0}, {6, 0}, {8, 0x4B}, {8, 0xC2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Type << " features " << int(c.Features));
        TTwoGears line(Clock, c.Type, c.Features, [&](TGear& source) {
            source.MaxLevel = 240;
            source.MinLevel = 10;
            source.PowerOnLevel = 150;
            source.SystemFailureLevel = 90;
            source.FadeTime = 2;
            source.FadeRate = 9;
            source.Groups = 0x0A05;
            // Scenes 0, 5, 10 and 15 are MASK and the others 20 + s, so the round trip covers both
            // lamps in a scene and lamps outside it.
            for (int s = 0; s < 16; ++s)
                source.Scene[size_t(s)] = uint8_t(s % 5 == 0 ? 255 : 20 + s);
            source.PowerOnColour = SampleColour(c.Features, 1);
            source.FailureColour = SampleColour(c.Features, 2);
            if (c.Features & 2) {
                source.TcCoolest = 153;
                source.TcWarmest = 370;
                source.TcPhysicalCoolest = 140;
                source.TcPhysicalWarmest = 400;
            }
        });
        TDaliLamp& lamp = line.Lamp();
        line.Converter.ReadLampSettings(0);
        // The copy has to be taken before the lamp is written and read again, since the second
        // read overwrites the same object.
        TDaliLamp copy;
        copy.Assign(lamp);

        lamp.SetShortAddress(6);
        line.Converter.WriteLampSettings(0);
        // The limits have an operation of their own. It leaves the gear in 16-bit mode, so the
        // read that follows also has to cope with a gear that doesn't start in 8 bits.
        if (c.Type == 8)
            line.Converter.WriteDt8TcLimits(0, true);
        const TGear a = line.Bus.Gear(0), b = line.Bus.Gear(1);
        EXPECT_EQ(b.MaxLevel, a.MaxLevel);
        EXPECT_EQ(b.MinLevel, a.MinLevel);
        EXPECT_EQ(b.PowerOnLevel, a.PowerOnLevel);
        EXPECT_EQ(b.SystemFailureLevel, a.SystemFailureLevel);
        EXPECT_EQ(b.FadeTime, a.FadeTime);
        EXPECT_EQ(b.FadeRate, a.FadeRate);
        EXPECT_EQ(b.Groups, a.Groups);
        EXPECT_EQ(b.Scene, a.Scene);
        EXPECT_EQ(b.PowerOnColour, a.PowerOnColour);
        EXPECT_EQ(b.FailureColour, a.FailureColour);
        EXPECT_EQ(std::tie(b.TcCoolest, b.TcWarmest, b.TcPhysicalCoolest, b.TcPhysicalWarmest),
                  std::tie(a.TcCoolest, a.TcWarmest, a.TcPhysicalCoolest, a.TcPhysicalWarmest));

        // And the written gear reads as the first one did.
        line.Converter.ReadLampSettings(0);
        lamp.SetShortAddress(Address);
        // The casts limit the comparison to the colour part of the lamp; the fields outside it
        // that matter here are compared one by one below.
        EXPECT_EQ(static_cast<const TDaliLampColour&>(lamp), static_cast<const TDaliLampColour&>(copy));
        EXPECT_EQ(lamp.scene, copy.scene);
        EXPECT_EQ(lamp.sceneDT, copy.sceneDT);
        EXPECT_EQ(lamp.groups, copy.groups);
        EXPECT_EQ(lamp.startup_value, copy.startup_value);
    }
}

TEST_F(DaliLampOps, SixteenBitSceneColoursWrittenAsRead)
{
    // xy only keeps the line short; the levels and colour points go both ways in 16 bits.
    TTwoGears line(Clock, 8, 0x01, [](TGear& source) {
        for (int s = 0; s < 16; ++s) {
            source.SceneColour[size_t(s)] = SampleColour(0x01, s);
            source.Scene[size_t(s)] = uint8_t(10 + s);
        }
        // One scene without the lamp, to show that MASK also survives the way through 16 bits.
        source.Scene[4] = 255;
    });
    TDaliLamp& lamp = line.Lamp();
    lamp.device_type = 8;
    line.Converter.ReadDt8SceneColours(0, true);
    // The gear's level 11 is read in 16-bit mode as the high byte: 11 << 8 = 0x0B00. Scene 2 was
    // filled with seed 2, so its y is 0x5100 + 2.
    EXPECT_EQ(lamp.GetScene(1), 11 << 8);
    EXPECT_EQ(lamp.GetSceneDt(1), 16);
    EXPECT_EQ(lamp.GetSceneColour(2, 1), 0x5102);
    lamp.SetShortAddress(6);
    line.Converter.WriteDt8SceneColours(0, true);
    const TGear a = line.Bus.Gear(0), b = line.Bus.Gear(1);
    EXPECT_EQ(b.Scene, a.Scene);
    EXPECT_EQ(b.SceneColour, a.SceneColour);
    EXPECT_EQ(b.WideLevels.at(176 + 1), 11 << 8);
}

TEST_F(DaliLampOps, ColourOnlyLampsEndInEightBitMode)
{
    // An xy-only or Tc-only lamp's last init-colour read is a 16-bit one; the settings read
    // switches it back so that later 8-bit writes store what they mean.
    for (const uint8_t features : {uint8_t(0x01), uint8_t(0x02)}) {
        SCOPED_TRACE(int(features));
        TFakeGateway gateway(TFakeLink::ModbusTcp);
        TDaliBus& bus = gateway.Unit().AddBehaviour<TDaliBus>();
        gateway.Unit().AddBehaviour<TDaliSkipAnswerWait>(&Clock);
        gateway.Unit().SetModel(127, 0x4000);
        TDaliConverter converter(127);
        gateway.Attach(converter);
        AddColourGear(bus, Address, features);
        TDeviceSession session(converter);
        converter.TBaseConverter::Open(true);
        TDaliLamp& lamp = *converter.lamps->Add(nullptr, Address);
        converter.ReadLampSettings(0);
        EXPECT_FALSE(bus.Gear(0).Wide);
        EXPECT_EQ(lamp.DT8_DataMode, 8);
        const TFrames frames = bus.Frames();
        // A mode switch is four frames: DTR0, the enable frame and command 243 twice. The gear's
        // own state, the lamp's record of it and the last frames on the line must all agree on 8
        // bits.
        const TFrames tail(frames.end() - 4, frames.end());
        EXPECT_EQ(tail, TLine{}.Mode(8, 8).F);
    }
}

TEST_F(DaliLampOps, SceneLevelsInBothWidths)
{
    TGear& g = Bus.AddGear(Address);
    g.DeviceType = 6;
    g.Scene[1] = 0x40;
    // Query 183 reads scene 7. Together with scene 0, which answers MASK and becomes 0xFFFF in 16
    // bits, it keeps "not in the scene" and "no answer" apart.
    g.Unanswered = {176 + 7};
    TDaliLamp& lamp = Connect();
    lamp.device_type = 6;
    TPulseLog pulse;
    Converter.ReadScenes(0, true);
    EXPECT_EQ(lamp.GetScene(1), 0x4000);
    EXPECT_EQ(lamp.GetSceneDt(1), 16);
    EXPECT_EQ(lamp.GetScene(0), 0xFFFF);
    EXPECT_EQ(lamp.GetScene(7), -1);
    std::vector<int> progress;
    for (const auto& s : pulse.Shown)
        progress.push_back(s.second);
    std::vector<int> expected;
    // Progress runs over 0..1000 in whole numbers: scene index 1 gives 1000 / 15 = 66 and index 15
    // gives 1000. The closing text adds a second 1000, so 17 entries are expected. The texts count
    // scenes from 1, the code from 0.
    for (int s = 0; s < 16; ++s)
        expected.push_back(s * 1000 / 15);
    expected.push_back(1000);
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(std::vector<int>(progress.begin(), progress.begin() + 3), (std::vector<int>{0, 66, 133}));
    EXPECT_EQ(pulse.Shown.front().first, "Read DALI scene level for scene 1");
    EXPECT_EQ(pulse.Shown.back().first, "Finished readout of DALI scene for scenes 1-16");

    // A 16-bit scene written and read again; scenes of the other width are left.
    lamp.SetScene(1, 0x1234, 16);
    // The 16-bit write skips this scene because its width is 8, so the gear keeps 255 there.
    lamp.SetScene(2, 0x20, 8);
    Converter.WriteScenes(0, true);
    EXPECT_EQ(Bus.Gear(0).WideLevels.at(177), 0x1234);
    EXPECT_EQ(Bus.Gear(0).Scene[2], 255);
    Converter.ReadScenes(0, true);
    EXPECT_EQ(lamp.GetScene(1), 0x1234);
}

TEST_F(DaliLampOps, IdentificationRows)
{
    auto bank = [](int first, int count) {
        std::vector<int> b(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            b[size_t(i)] = first + i;
        return b;
    };
    TGear& colour = AddColourGear(Bus, Address, 0x4B);
    colour.Status = 0x05;
    colour.ActualLevel = 127;
    // Consecutive bytes make each field traceable to its location: bank 0 starts at 0x10, so
    // locations 3 to 8 give the GTIN 131415161718 and locations 9 and 10 the version 25.26. In
    // bank 1, location 13 is 0x4D and appears as ID 77.
    colour.Banks = {{bank(0x10, 16), bank(0x40, 17)}};
    TGear& led = Bus.AddGear(6);
    led.Status = 0xF2;
    led.ActualLevel = 255;
    led.Banks = {{bank(0, 16), bank(0, 17)}};
    // A single missing location turns the whole text of bank 0 into N/A, while bank 1 is still
    // shown.
    led.Banks[0][12] = -1; // one location missing
    TGear& mute = Bus.AddGear(7);
    mute.Unanswered = {153, 160};
    // The list holds only address 6, and that gear's row is the only one expected with true in its
    // second field.
    Connect(6);

    TDaliLampStateRows rows;
    EXPECT_EQ(Converter.ReadLampIdentification(Address, &rows), 0x05);
    EXPECT_EQ(Converter.ReadLampIdentification(6, &rows), 0xF2);
    EXPECT_EQ(Converter.ReadLampIdentification(7, &rows), 0x00);
    // 0x8000 lies above the eight status bits, so a gear that gives no answer can't be confused
    // with the one at 7, whose status is 0.
    EXPECT_EQ(Converter.ReadLampIdentification(9, &rows), 0x8000); // nobody there: no row
    ASSERT_EQ(rows.size(), 3u);
    // Rows are named by address + 1. The first eight texts follow status bits 0 to 7: 0xF2 has bit
    // 0 clear (OK), bit 1 set (lamp failure), bit 2 clear (Off) and bits 4 to 7 set. The level is
    // a share of 254, so 127 is 50.0%, and 255 is shown as MASK.
    const TDaliLampStateRow expected[] = {
        {"6", false,
         {"Error", "No", "On", "No", "finished", "No", "No", "No", "127 -> 50.0%",
          "8 -> Colour lamp control gear:XY:Tc:N=2CH:2CH->RG",
          "GTIN:131415161718,SN:1B1C1D1E,FW:25.26 GTIN:434445464748,ID:494A4B4C,ID:77,TYP:4E4F"}},
        {"7", true,
         {"OK", "Yes", "Off", "No", "in progress", "Yes", "Yes", "Yes", "255 -> MASK", "6 -> LED lamp control gear",
          "N/A GTIN:030405060708,ID:090A0B0C,ID:13,TYP:0E0F"}},
        {"8", false,
         {"OK", "No", "Off", "No", "finished", "No", "No", "No", "N/A", "N/A", "N/A N/A"}},
    };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(rows[i], expected[i]) << i << ": " << rows[i].SubItems.join('|').toStdString();
    // Bank reads: QUERY STATUS, DTR1 := bank, DTR0 := 0, then the reads.
    const TFrames frames = Bus.Frames();
    // 0x0BC5 is the memory read command 197 for the gear at 5: 16 locations of bank 0 and 17 of
    // bank 1 make 33.
    EXPECT_EQ(std::ranges::count(frames, TDaliBus::TFrame{16, 0x0BC5}), 33);
}

TEST_F(DaliLampOps, InitColourReadsByWidth)
{
    TGear& g = AddColourGear(Bus, Address, 0x4B);
    g.PowerOnColour = SampleColour(0x4B, 1);
    g.FailureColour = SampleColour(0x4B, 2);
    g.PowerOnLevel = 0x60;
    TDaliLamp& lamp = Connect();
    TPulseLog pulse;
    Converter.ReadDt8InitColours3(0, false);
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(lamp.DT8_PowerOn_Primary[size_t(n)].Width, 8) << n;
    }
    EXPECT_EQ(lamp.DT8_PowerOn_Primary[1].Value, 0x31);
    EXPECT_EQ(lamp.DT8_PowerOn_Primary[2].Value, 0xFF); // MASK: no third primary
    EXPECT_EQ(lamp.DT8_SystemFailure_Primary[0].Value, 0x22);
    EXPECT_EQ(lamp.startup_value, 0x60);
    std::vector<int> progress;
    for (const auto& s : pulse.Shown)
        progress.push_back(s.second);
    // Twelve steps, six primaries each for power-on and failure, at i * 1000 / 12, and the closing
    // 1000. The steps are counted for all six slots although this gear has only two primaries.
    EXPECT_EQ(progress, (std::vector<int>{0, 83, 166, 250, 333, 416, 500, 583, 666, 750, 833, 916, 1000}));

    Converter.ReadDt8InitColours1(0, true);
    EXPECT_EQ(lamp.DT8_PowerOn_X, (DaliValueWidth{0x5001, 16}));
    EXPECT_EQ(lamp.DT8_SystemFailure_Y, (DaliValueWidth{0x5102, 16}));
    // The colours were read in 16 bits, but the level that belongs to them keeps its width of 8.
    EXPECT_EQ(lamp.startup_value_dt, 8);
    Converter.ReadDt8InitColours4(0, true);
    EXPECT_EQ(lamp.DT8_PowerOn_RGBWAF[0], (DaliValueWidth{0x3100, 16}));

    // The 16-bit-only reads do nothing beyond the preamble with the 8-bit flag.
    lamp.DT8_PowerOn_Tc = {-1, 16};
    Bus.ClearFrames();
    Converter.ReadDt8InitColours2(0, false);
    EXPECT_EQ(Frames(), TLine{}.Cmd(160).Raw(0xC108).Cmd(249).F);
    EXPECT_EQ(lamp.DT8_PowerOn_Tc.Value, -1);
}

TEST_F(DaliLampOps, SceneColoursReadBySupportedIndex)
{
    // Two primaries and three channels, xy and Tc: indices 0..4 and 9..11 are asked.
    TGear& g = AddColourGear(Bus, Address, 0x6B);
    // Only scene 3 has colours. An 8-bit read returns the high bytes: x 0x5007 reads as 0x50, Tc
    // 257 = 0x0101 as 0x01 and the first primary 0x2700 as 0x27.
    g.SceneColour[3] = SampleColour(0x6B, 7);
    g.Scene[3] = 0x44;
    TDaliLamp& lamp = Connect();
    Converter.ReadDt8SceneColours(0, false);
    for (int k = 0; k < 15; ++k) {
        const bool asked = k <= 4 || (k >= 9 && k <= 11);
        const int32_t value = lamp.GetSceneColour(3, k);
        if (asked)
            EXPECT_EQ(value, SampleColour(0x6B, 7)[size_t(k)] >> 8) << k;
        else
            EXPECT_EQ(value, -1) << k;
        // The width is set for indices that were not asked as well, so only the value -1 marks
        // them as unknown.
        EXPECT_EQ(lamp.GetSceneColourDt(3, k), 8);
    }
    EXPECT_EQ(lamp.GetScene(3), 0x44);
    const TFrames frames = Frames();
    // 0x0BFA is the colour value query 250 for the gear at 5. Eight supported indices in each of
    // 16 scenes make 128 queries, so nothing is asked for colours the gear lacks.
    EXPECT_EQ(std::ranges::count(frames, TDaliBus::TFrame{16, 0x0BFA}), 16 * 8);
}

// ---- ESC, bad index, failed transfer -----------------------------------------------------------

TEST_F(DaliLampOps, EscapeKeyStopsEachOperationAsItSays)
{
    struct TCase {
        const char* Name;
        std::function<void(TDaliConverter&)> Call;
        bool Preset;        // ESC released before the operation starts
        int EscAtPump;      // or at this message pump
        size_t Frames;      // frames on the line
        bool FlagAfter;     // AbortRequested afterwards
        const char* Finish; // a status text that must (or, with !, must not) be shown
    };
    // The frame counts are sums of parts: 1 or 3 frames of preamble, 4 for the mode switch, then
    // one per scene query. ReadScenes clears a key pressed before it starts and reads all 16
    // scenes; pressed at pump 4, it stops after two. WriteDt8SceneColours doesn't clear it and
    // stops after the preamble and switch. SetDt8Rgb ignores it and sends all 11 frames.
    const TCase cases[] = {
        {"settings, before start", [](TDaliConverter& c) { c.ReadLampSettings(0); }, true, -1, 0, true, nullptr},
        {"settings, after the first queries", [](TDaliConverter& c) { c.ReadLampSettings(0); }, false, 2, 3, true, nullptr},
        {"identification", [](TDaliConverter& c) { c.ReadLampIdentification(Address, nullptr); }, false, 1, 1, true, nullptr},
        {"groups query", [](TDaliConverter& c) { int32_t m = 0; c.QueryGroups(Address, &m); }, true, -1, 0, true, nullptr},
        {"write settings", [](TDaliConverter& c) { c.WriteLampSettings(0); }, true, -1, 0, true, nullptr},
        {"scenes, before start: cleared, all read", [](TDaliConverter& c) { c.ReadScenes(0, false); }, true, -1, 1 + 4 + 16,
         false, "Finished readout of DALI scene for scenes 1-16"},
        {"scenes, at scene 3", [](TDaliConverter& c) { c.ReadScenes(0, false); }, false, 4, 1 + 4 + 2, true,
         "Finished readout of DALI scene for scenes 1-16"},
        {"write scenes, at once", [](TDaliConverter& c) { c.WriteScenes(0, false); }, false, 2, 1 + 4, true,
         "Finished writing of DALI scene for scenes 1-16"},
        {"scene colours, first scene", [](TDaliConverter& c) { c.ReadDt8SceneColours(0, false); }, false, 2, 3 + 4, true,
         "Finished readout of DALI DT8 scene colours for scenes 1-16"},
        {"write scene colours", [](TDaliConverter& c) { c.WriteDt8SceneColours(0, false); }, true, -1, 3 + 4, true,
         "!Finished writing of DALI DT8 scene colours for scenes 1-16"},
        {"actual colour", [](TDaliConverter& c) { c.ReadDt8Settings(0, false); }, true, -1, 1 + 4, true, nullptr},
        {"set rgb does not look", [](TDaliConverter& c) { c.SetDt8Rgb(0, 1, 2, 3, false); }, true, -1, 4 + 5 + 2, true, nullptr},
    };
    // One channel and no xy, Tc or primaries.
    AddColourGear(Bus, Address, 0x20);
    TDaliLamp& lamp = Connect();
    lamp.device_type = 8;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Bus.ClearFrames();
        // Built anew for each case, so pumps are counted from zero and old texts are gone. Its
        // destructor also clears the flag the previous case may have left set.
        TPulseLog pulse;
        pulse.EscAtPump = c.EscAtPump;
        AbortRequested = c.Preset;
        c.Call(Converter);
        EXPECT_EQ(Frames().size(), c.Frames);
        EXPECT_EQ(AbortRequested, c.FlagAfter);
        if (c.Finish) {
            const bool shown = c.Finish[0] != '!';
            // For a text marked with !, the mark is skipped before the comparison and the text
            // must be absent.
            EXPECT_EQ(pulse.ShowedText(QString::fromLatin1(c.Finish + (shown ? 0 : 1))), shown);
        }
    }
}

TEST_F(DaliLampOps, ABadLampIndexRaisesBeforeAnyFrame)
{
    Bus.AddGear(Address);
    Connect();
    // The list holds one lamp, at index 0. The calls cover reading, writing and setting, with
    // indices just past the end, far past it and below zero.
    const std::function<void(TDaliConverter&)> calls[] = {
        [](TDaliConverter& c) { c.ReadLampSettings(1); },
        [](TDaliConverter& c) { c.WriteLampSettings(-1); },
        [](TDaliConverter& c) { c.ReadScenes(3, true); },
        [](TDaliConverter& c) { c.WriteDt8SceneColours(1, false); },
        [](TDaliConverter& c) { c.SetDt8Xy(1, 1, 1, true); },
        [](TDaliConverter& c) { c.ReadDt8InitColours2(9, true); },
    };
    for (const auto& call : calls) {
        EXPECT_THROW(call(Converter), std::exception);
        // The frames are not cleared between the calls, so this holds only if none of the calls so
        // far sent anything, not even the preamble.
        EXPECT_TRUE(Frames().empty());
    }
}

TEST_F(DaliLampOps, AFailedTransferRaisesAndKeepsWhatWasRead)
{
    TGear& g = Bus.AddGear(Address);
    g.MaxLevel = 201;
    g.MinLevel = 9;
    TDaliLamp& lamp = Connect();
    // The gateway stops answering after the max-level query's answer came.
    struct TStopAfter : TFakeDeviceBehaviour {
        int Writes = 0;
        bool Answers(TFakeDevice&, const TFakeRequest& r) override
        {
            // Function 6 is Modbus "write single register". The behaviour is added after Connect,
            // so the count starts with this operation: four writes are answered, and from the
            // fifth on nothing is, reads included.
            if (r.Function == 6)
                ++Writes;
            return Writes <= 4;
        }
    };
    Gateway.Unit().AddBehaviour<TStopAfter>();
    // A short timeout and few retries keep the test from waiting long for answers that don't come.
    Converter.SetFrameTimeout(50);
    Converter.WriteRetries = 1;
    Converter.ReadRetries = 1;
    try {
        Converter.ReadLampSettings(0);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(ExceptionText(e), "Couldn't execute command!");
    }
    // The value read before the failure stays in the lamp: the operation doesn't restore the old
    // settings when it raises, so a caller that catches the error holds a partly read lamp.
    EXPECT_EQ(lamp.max_value, 201);
    EXPECT_EQ(lamp.min_value, 0); // reset, then never read
}
