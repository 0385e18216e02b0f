// DALI-2 control devices: finding, listing, reading and setting them through the gateway, against
// the fake gateway with simulated control devices on its DALI line.

#include <gtest/gtest.h>

#include "comm/Commflags.h"
#include "comm/Devicesession.h"
#include "comm/Trace.h"
#include "comm/Uipulse.h"
#include "dali/Daliconverter.h"
#include "dali/Dalifamily.h"
#include "platform/Exception.h"
#include "support/Converterxml.h"
#include "support/DaliBus.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace {

using TFrames = std::vector<TDaliBus::TFrame>;
using TInstance = TDaliBus::TInstance;
using TDevice = TDaliBus::TControlDevice;

// 24-bit frames, each listed once per time it went over the line.
TFrames F24(std::initializer_list<uint32_t> values)
{
    TFrames frames;
    for (uint32_t v : values)
        frames.push_back({24, v});
    return frames;
}

// A DALI 1.0 + 2.0 gateway (firmware below 5: no auto functions, no device-type table) with
// its DALI line.
struct TLine {
    // Must stay declared before Bus: members are initialised in this order, and the initialiser of
    // Bus calls Gateway.Unit().
    TFakeGateway Gateway;
    TDaliBus& Bus;
    TDaliConverter Converter;

    explicit TLine(TFakeLink link) : Gateway(link), Bus(Gateway.Unit().AddBehaviour<TDaliBus>()), Converter(127)
    {
        // The model number is the one the converter is constructed with. A test that wants opening
        // to fail sets another model afterwards.
        Gateway.Unit().SetModelAddressingItself(127, 0x4000);
        Gateway.Attach(Converter);
    }
    // Connected and identified, as the callers of the reading operations leave it.
    void Connect() { Converter.TBaseConverter::Open(true); }
};

// Runs in a fresh current directory for the trace file. Statuses of the converter and of the
// status seam are recorded; the window-message pump raises ESC at a chosen call.
class Dali2Devices : public ::testing::TestWithParam<TFakeLink> {
protected:
    // Both hooks belong to a process-wide object and capture this fixture. AbortRequested is
    // shared as well, so it is cleared here and again at the end.
    Dali2Devices()
    {
        UiPulse().ShowStatus = [this](const QString& text, int progress) { Shown.push_back({text, progress}); };
        UiPulse().ProcessMessages = [this] {
            ++Pumps;
            // An AbortAtPump of 0 never raises ESC. Otherwise it is raised once, at exactly that
            // call, and the flag then stays up until it is cleared.
            if (AbortAtPump && Pumps == AbortAtPump)
                AbortRequested = true;
        };
        AbortRequested = false;
    }
    ~Dali2Devices() override
    {
        // Drops the hooks before the fixture is gone; left in place, they would be called with a
        // dangling pointer.
        UiPulse() = {};
        AbortRequested = false;
    }
    void SetUp() override
    {
        Previous = QDir::currentPath();
        // Stops the test if the directory can't be changed, since the trace file would then be
        // looked for and written somewhere else.
        ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    }
    // Leaves the temporary directory before Dir removes it, so that the process isn't left in a
    // deleted directory.
    void TearDown() override { QDir::setCurrent(Previous); }

    // A new line; the statuses of its converter are recorded.
    TLine& NewLine()
    {
        // The new line is built first, then the assignment destroys the old one. References,
        // records and sessions of the old line must be finished with by then; in the loops below
        // they end with each pass.
        Line = std::make_unique<TLine>(GetParam());
        Line->Converter.OnStatus = [this](TBaseConverter*, const QString& text, int progress) {
            Statuses.push_back({text, progress});
        };
        // Pumps counts from here, so calls made while connecting would count too. AbortAtPump is
        // cleared here, which means a test has to set it after NewLine.
        Statuses.clear();
        Shown.clear();
        Pumps = 0;
        AbortAtPump = 0;
        AbortRequested = false;
        return *Line;
    }

    // The trace lines' texts from the first of the tags on.
    QStringList TraceTexts(const QStringList& tags) const
    {
        QFile file(TraceFileName(DaliTraceModule, QDate::currentDate()));
        QStringList texts;
        // A trace file that can't be opened gives an empty list.
        if (!file.open(QIODevice::ReadOnly))
            return texts;
        for (const QByteArray& line : file.readAll().split('\n'))
            for (const QString& tag : tags)
                if (const auto at = QString::fromLatin1(line).indexOf(tag); at >= 0) {
                    // Drops whatever stands before the tag, along with the line end. The break
                    // lists a line once even if it holds several tags; the first tag in the
                    // caller's order decides where the text begins.
                    texts << QString::fromLatin1(line).mid(at).trimmed();
                    break;
                }
        return texts;
    }

    // One status call. The defaulted comparison lets a test compare a whole run of statuses, order
    // included, with one expected vector.
    struct TStatus {
        QString Text;
        int Progress;
        bool operator==(const TStatus&) const = default;
    };

    QTemporaryDir Dir;
    QString Previous;
    // Declared before Line and therefore destroyed after it, so the test clock is still there
    // while the converter is taken down.
    TFakeClock Clock;
    std::unique_ptr<TLine> Line;
    // Statuses come from the converter's own event, Shown from the UiPulse hook. The set
    // operations are checked through the first, the readout through the second.
    std::vector<TStatus> Statuses, Shown;
    int Pumps = 0;
    int AbortAtPump = 0;
};

// Each TEST_P below runs once per link and must put the same frames on the DALI line over both.
const TFakeLink Links[] = {TFakeLink::ModbusTcp, TFakeLink::Rtu};

// A push button and a light sensor with timers, as the tests' common device at address 5.
TDevice& AddButtonAndSensor(TDaliBus& bus)
{
    // Address 5 appears as device 6 in captions and status texts, which count from 1.
    TDevice& d = bus.AddDevice(5);
    d.Capabilities = 0x03;
    d.Status = 0x20;
    // Bits 0, 8 and 31. The top bit would turn the value negative if it passed through a signed
    // 32-bit number on its way to the 64-bit field.
    d.Groups = 0x80000101;
    // The button is filled in completely before the sensor is added, because adding an instance
    // may move the earlier ones and end this reference.
    TInstance& button = d.AddInstance(1);
    button.Status = 0x02;
    button.ShortTimer = 30;
    button.StuckTimer = 40;
    button.PrimaryGroup = 7;
    TInstance& sensor = d.AddInstance(4);
    sensor.Error = 3;
    sensor.DeadtimeTimer = 12;
    sensor.Hysteresis = 9;
    // Three different bytes, so that a filter put together in the wrong byte order is noticed.
    sensor.Filter = 0x0A0B0C;
    // A disabled instance gives no answer to the enabled query, so the readout leaves -1 for it,
    // not 0.
    sensor.Enabled = false;
    return d;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Links, Dali2Devices, ::testing::ValuesIn(Links));

TEST(Dali2Frames, FormsNamesAndTraceTexts)
{
    struct TCase {
        uint32_t Frame;
        uint32_t Expected;
    };
    // The first byte is the address times two plus one: 5 gives 0x0B, 63 gives 0x7F, and -1 gives
    // the broadcast 0xFF. The second is the instance number, or 0xFE for the device itself, and
    // the third is the opcode. The DTR frames use fixed first bytes and carry their data in the
    // rest, with the higher register first: DTR1 = 3 and DTR0 = 1 give 0xC70301.
    const TCase cases[] = {
        {Dali2Frame(TDali2Command::QueryDeviceCapabilities, 5), 0x0BFE46},
        {Dali2Frame(TDali2Command::QueryInstanceType, 5, 2), 0x0B0280},
        {Dali2Frame(TDali2Command::RemoveFromDeviceGroupsLow, 5), 0x0BFE1B},
        {Dali2Frame(TDali2Command::IT1SetShortTimer, 63, 31), 0x7F1F00},
        {Dali2Frame(TDali2Command::IT4QueryHysteresis, 0, 0), 0x01003F},
        {Dali2Frame(TDali2Command::StartQuiescenceMode, -1), 0xFFFE1D},
        {Dali2Frame(TDali2Command::StopQuiescenceMode, -1), 0xFFFE1E},
        {Dali2Dtr0Frame(0x12), 0xC13012},
        {Dali2Dtr1Frame(0x12), 0xC13112},
        {Dali2Dtr2Frame(0x12), 0xC13212},
        {Dali2Dtr1Dtr0Frame(3, 1), 0xC70301},
        {Dali2Dtr2Dtr1Frame(0xAB, 0xCD), 0xC9ABCD},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.Frame, c.Expected) << std::hex << c.Expected;
    EXPECT_EQ(Dali2TraceText(0x0BFE46, TDali2Command::QueryDeviceCapabilities), "DALI24:0x0BFE46:QUERY DEVICE CAPABILITIES");
    EXPECT_EQ(Dali2TraceText(0x0B0280, TDali2Command::QueryInstanceType), "DALI24:0x0B0280:QUERY INSTANCE TYPE");
    EXPECT_STREQ(Dali2CommandRow(TDali2Command::IT1SetShortTimer).Name, "IT1:SET SHORT TIMER");
    // Every command has its row, and no two rows of one kind share an opcode.
    for (const auto& row : Dali2Commands()) {
        // Compares addresses, so the lookup must return the table's own row. If two rows had the
        // same command, the lookup could return only one of them and the check would fail for the
        // other.
        EXPECT_EQ(&Dali2CommandRow(row.Command), &row);
        // A device command may share its opcode with an instance command, because the second byte
        // tells them apart: 0x0BFE30 asks for the device status, while 0x0B0130 sets a timer of
        // instance 1.
        for (const auto& other : Dali2Commands())
            if (&other != &row && other.Opcode == row.Opcode && !row.ToInstance) {
                EXPECT_TRUE(other.ToInstance) << row.Name;
            }
    }
}

TEST_P(Dali2Devices, QueryDeviceInfoListsWhatAnswers)
{
    const QString na = "N/A";
    struct TCase {
        const char* Name;
        std::function<void(TDaliBus&)> Line;
        // The short address when at least one query was answered, -1 when none was.
        int Result;
        QStringList Items; // empty: no row
    };
    // The first two items are bits 0 and 1 of the capabilities, the third is the instance count,
    // and the next seven are status bits 0 to 6. Status 0x20 has only bit 5 set, so "OK" and four
    // "NO" come before its "YES". The last item lists the instances.
    const TCase cases[] = {
        {"button and sensor", [](TDaliBus& b) { AddButtonAndSensor(b); }, 5,
         {"YES", "YES", "2", "OK", "NO", "NO", "NO", "NO", "YES", "NO", "I0:push button,I1:light sensor"}},
        {"nothing there", [](TDaliBus&) {}, -1, {}},
        {"status only",
         [](TDaliBus& b) {
             TDevice& d = b.AddDevice(5);
             // 0x4B sets bits 0, 1, 3 and 6, which gives ERROR, YES, NO, YES, NO, NO, YES.
             d.Status = 0x4B;
             // Only the status query of the device gets an answer. That is enough for the address
             // to count as found; the items of the two silent queries read "N/A".
             d.Answers = [](uint8_t instance, uint8_t opcode) { return instance == 0xFE && opcode == 0x30; };
         },
         5, {na, na, na, "ERROR", "YES", "NO", "YES", "NO", "NO", "YES", na}},
        {"unknown and silent instances",
         [](TDaliBus& b) {
             // Type 6 has no name and is shown in hexadecimal, while 33 reads "manual
             // configuration". Instance 1 keeps silent, so its type 3 never reaches the row.
             TDevice& d = b.AddDevice(5);
             d.AddInstance(6);
             d.AddInstance(3);
             d.AddInstance(33);
             d.Answers = [](uint8_t instance, uint8_t) { return instance != 1; };
         },
         5, {"NO", "NO", "3", "OK", "NO", "NO", "NO", "NO", "NO", "NO", "I0:Unknown:06,I1:N/A,I2:manual configuration"}},
        {"two devices at one address",
         [](TDaliBus& b) {
             // Both devices answer at once and the answers collide. A collision arrives as 0x10FF,
             // which is 4351 as a count; its low byte 0xFF sets every bit, hence the YES in each
             // flag and the type "FF".
             for (int k = 0; k < 2; ++k) {
                 TDevice& d = b.AddDevice(5);
                 for (int n = 0; n < 32; ++n)
                     d.AddInstance(0);
             }
         },
         5, {"YES", "YES", "4351", "ERROR", "YES", "YES", "YES", "YES", "YES", "YES", QString()}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLine& line = NewLine();
        // The devices go on the line before the converter connects and asks.
        c.Line(line.Bus);
        TDeviceSession session(line.Converter);
        line.Connect();
        std::vector<TDaliDeviceStateRow> rows;
        EXPECT_EQ(line.Converter.QueryDali2DeviceInfo(5, &rows), c.Result);
        // An empty list stands for no row at all; a row with an empty last item marks the
        // collision case.
        if (c.Items.isEmpty()) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Caption, "6");
        EXPECT_FALSE(rows[0].Checked);
        if (c.Items.last().isEmpty()) {
            // A collision answers every query: 4351 instances, of which 32 are asked.
            ASSERT_EQ(rows[0].SubItems.size(), 11);
            EXPECT_EQ(rows[0].SubItems.mid(0, 10), c.Items.mid(0, 10));
            // 31 commas separate 32 entries: the number of instances asked is capped, whatever
            // count was reported.
            EXPECT_EQ(rows[0].SubItems[10].count(','), 31);
            EXPECT_TRUE(rows[0].SubItems[10].endsWith("I31:Unknown:FF"));
        } else {
            EXPECT_EQ(rows[0].SubItems, c.Items);
        }
        // Without rows: the address, and nothing else is asked.
        line.Bus.ClearFrames();
        EXPECT_EQ(line.Converter.QueryDali2DeviceInfo(5, nullptr), c.Result);
        // All three device queries go out even if the first is answered. The instance types are
        // left out, since they serve only the row.
        EXPECT_EQ(line.Bus.Frames(), F24({0x0BFE46, 0x0BFE30, 0x0BFE35}));
    }
}

TEST_P(Dali2Devices, QueryDeviceInfoTracesEachQueryAndStopsAtEsc)
{
    {
        // The braces end this session before NewLine below replaces the line it works on.
        TLine& line = NewLine();
        AddButtonAndSensor(line.Bus);
        TDeviceSession session(line.Converter);
        line.Connect();
        std::vector<TDaliDeviceStateRow> rows;
        EXPECT_EQ(line.Converter.QueryDali2DeviceInfo(5, &rows), 5);
        EXPECT_EQ(TraceTexts({"DALI24:"}),
                  (QStringList{"DALI24:0x0BFE46:QUERY DEVICE CAPABILITIES", "DALI24:0x0BFE30:QUERY DEVICE STATUS",
                               "DALI24:0x0BFE35:QUERY NUMBER OF INSTANCES", "DALI24:0x0B0080:QUERY INSTANCE TYPE",
                               "DALI24:0x0B0180:QUERY INSTANCE TYPE"}));
        // The frames were not cleared after connecting, so this also shows that connecting itself
        // puts nothing on the DALI line.
        EXPECT_EQ(line.Bus.Frames(), F24({0x0BFE46, 0x0BFE30, 0x0BFE35, 0x0B0080, 0x0B0180}));
    }
    struct TCase {
        int AbortAtPump;
        size_t Rows;
        size_t Frames;
    };
    // Pumps follow each device query, then come before each instance query.
    const TCase cases[] = {{1, 0, 1}, {3, 0, 3}, {4, 1, 3}, {5, 1, 4}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.AbortAtPump);
        TLine& line = NewLine();
        AddButtonAndSensor(line.Bus);
        TDeviceSession session(line.Converter);
        line.Connect();
        AbortAtPump = c.AbortAtPump;
        std::vector<TDaliDeviceStateRow> rows;
        // An abort returns 0, whatever had been answered by then.
        EXPECT_EQ(line.Converter.QueryDali2DeviceInfo(5, &rows), 0);
        ASSERT_EQ(rows.size(), c.Rows);
        if (c.Rows) {
            // Ten items: the instance list is added only when the loop has finished, so it is
            // missing even when instance 0 has already answered.
            EXPECT_EQ(rows[0].SubItems,
                      (QStringList{"YES", "YES", "2", "OK", "NO", "NO", "NO", "NO", "YES", "NO"}));
        }
        EXPECT_EQ(line.Bus.Frames().size(), c.Frames);
    }
}

namespace {

// What a readout of the simulated device must leave in the record: every answer, -1 and 0xFFFF
// where the device has nothing to say.
void ExpectImage(const TDaliDevice& r, const TDevice& d)
{
    EXPECT_EQ(r.device_capabilities, d.Capabilities);
    EXPECT_EQ(r.device_status, d.Status);
    // The full count, even when it is above the 32 instances the record has room for.
    EXPECT_EQ(r.nr_of_instance, d.InstanceCount);
    EXPECT_EQ(r.device_groups, int64_t(d.Groups));
    for (int n = 0; n < TDaliDevice::InstanceCount; ++n) {
        SCOPED_TRACE(n);
        const auto i = size_t(n);
        const bool there = i < d.Instances.size();
        // An instance the device doesn't have is replaced by a default one, merely so that the
        // lines below can name its fields. Its values are not used, because expect returns -1 for
        // it.
        const TInstance v = there ? d.Instances[i] : TInstance{};
        // Gives the value only if the instance exists and has the wanted type; a type of -1
        // accepts any. For the common device, expect(v.DeadtimeTimer, 4) gives 12 for the light
        // sensor, while the same timer asked with type 2 or 3 gives -1.
        auto expect = [&](int32_t value, int type = -1) { return there && (type < 0 || type == v.Type) ? value : -1; };
        EXPECT_EQ(r.instance_type[i], expect(v.Type));
        EXPECT_EQ(r.instance_status[i], expect(v.Status));
        EXPECT_EQ(r.instance_error[i], expect(v.Error));
        EXPECT_EQ(r.instance_resolution[i], expect(v.Resolution));
        EXPECT_EQ(r.instance_event_priority[i], expect(v.Priority));
        // The readout keeps the raw answer 0xFF for YES, whereas SetDali2InstanceGlobals stores 1.
        EXPECT_EQ(r.instance_enabled[i], v.Enabled ? expect(0xFF) : -1); // NO is no answer
        EXPECT_EQ(r.instance_primary_instance_group[i], expect(v.PrimaryGroup));
        EXPECT_EQ(r.instance_instance_group1[i], expect(v.Group1));
        EXPECT_EQ(r.instance_instance_group2[i], expect(v.Group2));
        EXPECT_EQ(r.instance_event_scheme[i], expect(v.Scheme));
        EXPECT_EQ(r.instance_event_filter[i], expect(int32_t(v.Filter)));
        EXPECT_EQ(r.IT1_short_timer[i], expect(v.ShortTimer, 1));
        EXPECT_EQ(r.IT1_short_timer_min[i], expect(v.ShortTimerMin, 1));
        EXPECT_EQ(r.IT1_double_timer[i], expect(v.DoubleTimer, 1));
        EXPECT_EQ(r.IT1_double_timer_min[i], expect(v.DoubleTimerMin, 1));
        EXPECT_EQ(r.IT1_repeat_timer[i], expect(v.RepeatTimer, 1));
        EXPECT_EQ(r.IT1_stuck_timer[i], expect(v.StuckTimer, 1));
        EXPECT_EQ(r.IT2_deadtime_timer[i], expect(v.DeadtimeTimer, 2));
        EXPECT_EQ(r.IT2_report_timer[i], expect(v.ReportTimer, 2));
        EXPECT_EQ(r.IT2_switch[i], expect(v.Switch, 2));
        EXPECT_EQ(r.IT3_deadtime_timer[i], expect(v.DeadtimeTimer, 3));
        EXPECT_EQ(r.IT3_hold_timer[i], expect(v.HoldTimer, 3));
        EXPECT_EQ(r.IT3_report_timer[i], expect(v.ReportTimer, 3));
        EXPECT_EQ(r.IT4_deadtime_timer[i], expect(v.DeadtimeTimer, 4));
        EXPECT_EQ(r.IT4_report_timer[i], expect(v.ReportTimer, 4));
        EXPECT_EQ(r.IT4_hysteresis[i], expect(v.Hysteresis, 4));
        EXPECT_EQ(r.IT4_hysteresis_min[i], expect(v.HysteresisMin, 4));
        // The readout leaves this field at -1 for an instance of any type.
        EXPECT_EQ(r.IT0_deadtime_timer[i], -1);
    }
    for (int b = 0; b < TDaliDevice::BankCount; ++b) {
        SCOPED_TRACE(b);
        const auto bank = d.Banks.find(uint8_t(b));
        std::array<uint16_t, TDaliDevice::BankSize> image;
        // The entries are 16 bits wide so that 0xFFFF can mean "not read" and remain different
        // from a location that holds 0xFF.
        image.fill(0xFFFF);
        if (bank != d.Banks.end())
            std::copy(bank->second.begin(), bank->second.end(), image.begin());
        // Location 0 of a bank holds its length, which is the number of its last location. A bank
        // the device doesn't have gives -1, which differs from a length of 0.
        EXPECT_EQ(r.MEM_LEN[size_t(b)], bank == d.Banks.end() ? -1 : bank->second[0]);
        EXPECT_EQ(r.memory_bank[size_t(b)], image);
    }
}

} // namespace

TEST_P(Dali2Devices, ReadDeviceFillsTheRecordWithTheImage)
{
    struct TCase {
        const char* Name;
        std::function<void(TDevice&)> Device;
        bool Long = false; // the frames are those of every link: run on the quicker one only
    };
    const TCase cases[] = {
        {"push button and light sensor",
         [](TDevice& d) {
             // Three kinds of bank in one device: 0 and 3 have contents, 2 has length 0, and 1 is
             // missing.
             d.SetBank(0, 4, 0x10);
             d.SetBank(2, 0, 0);
             d.SetBank(3, 16, 0xF8);
         }},
        {"absolute input and occupancy sensor",
         [](TDevice& d) {
             // Drops the button and the sensor that AddButtonAndSensor has put in, since each case
             // runs on top of that common device.
             d.Instances.clear();
             TInstance& input = d.AddInstance(2);
             input.Switch = 0x44;
             input.ReportTimer = 7;
             TInstance& occupancy = d.AddInstance(3);
             occupancy.HoldTimer = 33;
             occupancy.DeadtimeTimer = 2;
             occupancy.Scheme = 3;
             // No groups must be read as 0, not as the -1 of a missing answer.
             d.Groups = 0;
         }},
        {"forty colour sensors",
         [](TDevice& d) {
             d.Instances.clear();
             // Eight more than the record has places for. The resolution is the instance number,
             // so a value stored in the wrong place is noticed.
             for (int n = 0; n < 40; ++n)
                 d.AddInstance(5).Resolution = uint8_t(n);
             d.SetBank(1, 2, 0xFE);
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Long && GetParam() != TFakeLink::Rtu)
            continue;
        TLine& line = NewLine();
        c.Device(AddButtonAndSensor(line.Bus));
        // ReadDali2Device takes the position in this list, not the short address, so the record at
        // address 5 is read as number 0. The list owns the record.
        TDaliDevice* record = line.Converter.devices->Add(nullptr, 5);
        TDeviceSession session(line.Converter);
        line.Connect();
        // The frame checks below must see the readout alone.
        line.Bus.ClearFrames();
        line.Converter.ReadDali2Device(0);
        const TDevice device = line.Bus.Device(0);
        ExpectImage(*record, device);
        // The gateway's element of the project file carries the image unchanged.
        const QString saved = WriteElement("converter", [&](TXmlWriter& w) { line.Converter.SaveToXML(w); });
        // A second converter of the same model takes the saved element, and its record has to pass
        // the same comparison as the one just read.
        TDaliConverter loaded(127);
        loaded.LoadFromXML(ParseElement(saved));
        ASSERT_EQ(loaded.devices->Count(), 1);
        ExpectImage(*loaded.devices->GetDevice(0), device);
        // One DTR1:DTR0 per bank for its length, and one before the first location of each bank
        // that is read.
        TFrames dtrs;
        for (const auto& f : line.Bus.Frames())
            if (f.Value >> 16 == 0xC7)
                dtrs.push_back(f);
        // The lengths of all four banks are asked before any contents. With lengths 4, 0 and 16
        // for banks 0, 2 and 3, only 0xC70001 and 0xC70301 follow. One frame per bank is enough,
        // because in DALI each memory read moves DTR0 on to the next location.
        TFrames expected = F24({0xC70000, 0xC70100, 0xC70200, 0xC70300});
        for (const auto& [bank, content] : device.Banks)
            if (content[0] > 0)
                expected.push_back({24, 0xC70001u | uint32_t(bank) << 8});
        EXPECT_EQ(dtrs, expected);
        // Instances from 32 on are never asked.
        for (const auto& f : line.Bus.Frames())
            if (f.Value >> 16 == 0x0B) {
                EXPECT_TRUE(((f.Value >> 8) & 0xFF) == 0xFE || ((f.Value >> 8) & 0xFF) < 32) << std::hex << f.Value;
            }
        ASSERT_FALSE(Shown.empty());
        // Progress runs in thousandths, 1000 being the end. The text names the reported count, so
        // it says 40 in the last case although 32 instances were asked.
        EXPECT_EQ(Shown.back(), (TStatus{QStringLiteral("Finished readout of all %1 DALI 2.0 instances of DALI 2.0 device 6")
                                             .arg(device.InstanceCount),
                                         1000}));
    }
}

TEST_P(Dali2Devices, ReadDeviceEdgeCases)
{
    struct TCase {
        const char* Name;
        std::function<void(TDaliBus&)> Line;
        // The message pump at which ESC is raised; 0 lets the readout run to its end.
        int AbortAtPump;
        std::function<void(const TDaliDevice&, const std::vector<TStatus>&, const TFrames&)> Check;
    };
    // The statuses for a bank of length 4, one for each of locations 1 to 4: location n shows n *
    // 1000 / 4 + 1, thus 251 for the first and 1001 for the last. The closing line then shows
    // 1000.
    const TStatus bank0[] = {{"Read DALI 2.0 device 6 memory bank 0", 251}, {"Read DALI 2.0 device 6 memory bank 0", 501},
                             {"Read DALI 2.0 device 6 memory bank 0", 751}, {"Read DALI 2.0 device 6 memory bank 0", 1001},
                             {"Finished readout DALI 2.0 device 6 memory bank 0", 1000}};
    const TCase cases[] = {
        {"bank lengths 4 and 0",
         [](TDaliBus& b) {
             TDevice& d = AddButtonAndSensor(b);
             d.SetBank(0, 4, 1);
             d.SetBank(2, 0, 0);
         },
         0,
         [&](const TDaliDevice& r, const std::vector<TStatus>& shown, const TFrames&) {
             // Bank 0 has length 4 and bank 2 length 0; banks 1 and 3 don't exist and give -1.
             EXPECT_EQ(r.MEM_LEN, (std::array<int32_t, 4>{4, -1, 0, -1}));
             // The length is itself the content of location 0, so that entry is filled even though
             // nothing further is read.
             EXPECT_EQ(r.memory_bank[2][0], 0);
             EXPECT_EQ(r.memory_bank[2][1], 0xFFFF);
             // Bank 2 gets its closing status without any reading status, and the missing banks
             // get none. The instances come after the banks.
             const std::vector<TStatus> expected = {
                 bank0[0], bank0[1], bank0[2], bank0[3], bank0[4],
                 {"Finished readout DALI 2.0 device 6 memory bank 2", 1000},
                 {"Read DALI 2.0 device 6 instance 1 from 2", 500},
                 {"Read DALI 2.0 device 6 instance 2 from 2", 1000},
                 {"Finished readout of all 2 DALI 2.0 instances of DALI 2.0 device 6", 1000}};
             EXPECT_EQ(shown, expected);
         }},
        {"a collision as bank length",
         [](TDaliBus& b) {
             AddButtonAndSensor(b).SetBank(1, 3, 1);
             TDevice& other = b.AddDevice(5);
             other.SetBank(1, 9, 1);
             // The second device answers opcode 0x3C only, so the memory reads collide while the
             // device and instance queries are still answered by the first device alone.
             other.Answers = [](uint8_t instance, uint8_t opcode) { return instance == 0xFE && opcode == 0x3C; };
         },
         0,
         [](const TDaliDevice& r, const std::vector<TStatus>&, const TFrames& frames) {
             // A collision is no usable length: the bank counts as missing, and its contents are
             // not asked for, which the absent frame 0xC70101 shows.
             EXPECT_EQ(r.MEM_LEN[1], -1);
             EXPECT_EQ(r.memory_bank[1][0], 0xFFFF);
             EXPECT_EQ(std::count(frames.begin(), frames.end(), TDaliBus::TFrame{24, 0xC70101}), 0);
             EXPECT_EQ(r.MEM_LEN[0], -1);
             // The readout goes on after the bad bank and still gets the instance count of the
             // first device.
             EXPECT_EQ(r.nr_of_instance, 2);
         }},
        {"no instances", [](TDaliBus& b) { b.AddDevice(5).InstanceCount = 0; }, 0,
         [](const TDaliDevice& r, const std::vector<TStatus>& shown, const TFrames& frames) {
             EXPECT_EQ(r.nr_of_instance, 0);
             EXPECT_EQ(r.instance_type[0], -1);
             // For frames to address 5 the second byte must be 0xFE, so no instance was asked.
             // Other frames are compared with themselves and pass.
             for (const auto& f : frames)
                 EXPECT_EQ((f.Value >> 8) & 0xFF, f.Value >> 16 == 0x0B ? 0xFEu : (f.Value >> 8) & 0xFF);
             // The closing status comes even when there was no instance to read.
             EXPECT_EQ(shown, (std::vector<TStatus>{{"Finished readout of all 0 DALI 2.0 instances of DALI 2.0 device 6", 1000}}));
         }},
        {"groups 1-8 unanswered",
         [](TDaliBus& b) {
             // Only the query with opcode 0x41 stays silent. One missing part makes the whole
             // group value -1, because a mask with a gap would look like a device that isn't in
             // those groups.
             AddButtonAndSensor(b).Answers = [](uint8_t instance, uint8_t opcode) { return instance != 0xFE || opcode != 0x41; };
         },
         0, [](const TDaliDevice& r, const std::vector<TStatus>&, const TFrames&) { EXPECT_EQ(r.device_groups, -1); }},
        {"ESC before anything", [](TDaliBus& b) { AddButtonAndSensor(b).SetBank(0, 4, 1); }, 1,
         [](const TDaliDevice& r, const std::vector<TStatus>& shown, const TFrames& frames) {
             // The first pump comes before the first query, so the record still holds the zeros it
             // got from Add. They are not replaced by -1 in advance.
             EXPECT_EQ(r.device_groups, 0);
             EXPECT_EQ(r.MEM_LEN[0], 0);
             EXPECT_TRUE(shown.empty());
             EXPECT_TRUE(frames.empty());
         }},
        {"ESC in a bank", [](TDaliBus& b) { AddButtonAndSensor(b).SetBank(0, 4, 1); }, 3,
         [&](const TDaliDevice& r, const std::vector<TStatus>& shown, const TFrames&) {
             // The second pump comes before location 1 and the third before location 2, so one
             // location is read and kept. The groups are already there and the instances are not,
             // which shows the order: device, banks, instances.
             EXPECT_EQ(r.MEM_LEN[0], 4);
             EXPECT_EQ(r.memory_bank[0][1], 1);
             EXPECT_EQ(r.memory_bank[0][2], 0xFFFF);
             EXPECT_EQ(r.device_groups, 0x80000101);
             EXPECT_EQ(r.instance_type[0], -1);
             EXPECT_EQ(shown, (std::vector<TStatus>{bank0[0]}));
         }},
        {"ESC at the second instance", [](TDaliBus& b) { AddButtonAndSensor(b); }, 3,
         [&](const TDaliDevice& r, const std::vector<TStatus>& shown, const TFrames&) {
             // Without memory banks, pumps 2 and 3 come before instances 0 and 1. The first
             // instance is therefore read through to its last timer, and the second not at all.
             EXPECT_EQ(r.instance_type[0], 1);
             EXPECT_EQ(r.IT1_stuck_timer[0], 40);
             EXPECT_EQ(r.instance_type[1], -1);
             EXPECT_EQ(shown.size(), 1u);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLine& line = NewLine();
        c.Line(line.Bus);
        TDaliDevice* record = line.Converter.devices->Add(nullptr, 5);
        TDeviceSession session(line.Converter);
        line.Connect();
        line.Bus.ClearFrames();
        // Set after NewLine, which resets it, and after connecting, so that ESC can only strike in
        // the readout.
        AbortAtPump = c.AbortAtPump;
        line.Converter.ReadDali2Device(0);
        c.Check(*record, Shown, line.Bus.Frames());
    }
}

// ---- the set operations ------------------------------------------------------------------------

namespace {

// Each command is on the line twice, because DALI devices carry out a configuration command only
// when it is repeated at once.
const TFrames QuiescenceStart = F24({0xFFFE1D, 0xFFFE1D});
const TFrames QuiescenceStop = F24({0xFFFE1E, 0xFFFE1E});

// Puts the frames of a set operation between the start and the stop of quiescence. An operation
// that has nothing to send still sends these four frames.
TFrames Bracketed(const TFrames& inner)
{
    TFrames all = QuiescenceStart;
    all.insert(all.end(), inner.begin(), inner.end());
    all.insert(all.end(), QuiescenceStop.begin(), QuiescenceStop.end());
    return all;
}

// A gateway that takes no write of one 24-bit frame (the write times out).
class TRefusedFrame : public TFakeDeviceBehaviour {
public:
    explicit TRefusedFrame(uint32_t frame) : Frame(frame) {}
    // Returning false leaves the request without an answer. It matches a write of two registers at
    // 10020 or 10022 whose values, high word first, form the frame: 0xC90005 arrives as 0x00C9 and
    // 0x0005. Any other request gets true.
    bool Answers(TFakeDevice&, const TFakeRequest& request) override
    {
        return !((request.Address == 10020 || request.Address == 10022) && request.Values.size() == 2
                 && (uint32_t(request.Values[0]) << 16 | request.Values[1]) == Frame);
    }

private:
    uint32_t Frame;
};

const QString Connecting = "Connecting to device...";

} // namespace

TEST_P(Dali2Devices, SetDeviceGroupsSendsItsFramesInsideQuiescence)
{
    TLine& line = NewLine();
    AddButtonAndSensor(line.Bus);
    TDaliDevice* record = line.Converter.devices->Add(nullptr, 5);
    // There is no session and no Connect here: the set operations open the connection themselves
    // and close it at the end.
    line.Converter.SetDali2DeviceGroups(*record, 5);
    // Groups are set in two halves, each first removed completely and then added. 0xC9FFFF selects
    // all sixteen, 0x1B removes them from the low half, and 0xC90005 with 0x19 adds bits 0 and 2.
    // The high half follows with 0x1C and 0x1A. Without the removal, bits 8 and 31 of the
    // simulated device would survive.
    EXPECT_EQ(line.Bus.Frames(), Bracketed(F24({0xC9FFFF, 0x0BFE1B, 0x0BFE1B, 0xC90005, 0x0BFE19, 0x0BFE19, 0xC9FFFF,
                                                0x0BFE1C, 0x0BFE1C, 0xC90000, 0x0BFE1A, 0x0BFE1A})));
    const QString busy = "Setting DALI 2.0 device 6 groups ...";
    EXPECT_EQ(Statuses, (std::vector<TStatus>{{Connecting, 0}, {busy, 0}, {busy, 250}, {busy, 500}, {busy, 750},
                                              {"Setting DALI 2.0 device 6 groups was successfull!", 1000}}));
    EXPECT_EQ(TraceTexts({"DALI 2.0 set"}), QStringList{"DALI 2.0 set device 6 groups:0x00000005"});
    EXPECT_EQ(record->device_groups, 5);
    EXPECT_EQ(line.Bus.Device(0).Groups, 5u);
    EXPECT_GE(Clock.SleptMs(), 1000u); // the devices' time to fall silent
    EXPECT_FALSE(line.Converter.IsOpen());

    // All 32 bits, and bits 32 to 63 of the record cleared.
    record->device_groups = -1;
    line.Converter.SetDali2DeviceGroups(*record, 0xFFFF0001);
    EXPECT_EQ(record->device_groups, 0xFFFF0001);
    EXPECT_EQ(line.Bus.Device(0).Groups, 0xFFFF0001u);
}

TEST_P(Dali2Devices, SetInstanceTimersByType)
{
    struct TCase {
        const char* Name;
        int Instance, Type;
        // 0 or -1 leaves a timer alone, and a code k from 1 upwards sends the value k - 1. The
        // codes of timers that the given type doesn't have are ignored.
        std::array<int, 9> Codes; // deadtime, hold, report, short, double, repeat, stuck, hysteresis, min
        TFrames Frames;
        std::vector<int> Progress;
        std::function<void(const TDaliDevice&, const TInstance&)> Check;
    };
    // The push button row has codes 3, 0, 2 and 10 for short, double, repeat and stuck: it sends
    // 2, skips the double timer, then sends 1 and 9. The nines in the other places belong to other
    // types and must not appear in a frame. Each value goes to DTR0 first, followed by its command
    // twice.
    const TCase cases[] = {
        {"push button, nothing chosen", 0, 1, {}, {}, {0, 250, 500, 500},
         [](const TDaliDevice& r, const TInstance& v) {
             // With nothing chosen, the device keeps its 30 and the record its initial 0; the
             // operation doesn't read the timer back.
             EXPECT_EQ(r.IT1_short_timer[0], 0);
             EXPECT_EQ(v.ShortTimer, 30);
         }},
        {"generic", 0, 0, {5, 5, 5, 5, 5, 5, 5, 5, 5}, {}, {0}, nullptr},
        {"push button", 0, 1, {9, 9, 9, 3, 0, 2, 10, 9, 9},
         F24({0xC13002, 0x0B0000, 0x0B0000, 0xC13001, 0x0B0002, 0x0B0002, 0xC13009, 0x0B0003, 0x0B0003}),
         {0, 250, 500, 500},
         [](const TDaliDevice& r, const TInstance& v) {
             EXPECT_EQ(r.IT1_short_timer[0], 2);
             EXPECT_EQ(r.IT1_double_timer[0], 0);
             EXPECT_EQ(r.IT1_repeat_timer[0], 1);
             EXPECT_EQ(r.IT1_stuck_timer[0], 9);
             EXPECT_EQ(v.ShortTimer, 2);
             EXPECT_EQ(v.RepeatTimer, 1);
             EXPECT_EQ(v.StuckTimer, 9);
         }},
        {"light sensor", 1, 4, {4, 9, 5, 9, 9, 9, 9, 6, 7},
         F24({0xC13003, 0x0B0132, 0x0B0132, 0xC13004, 0x0B0130, 0x0B0130, 0xC13006, 0x0B0133, 0x0B0133, 0xC13005,
              0x0B0131, 0x0B0131}),
         {0, 250, 500, 750},
         [](const TDaliDevice& r, const TInstance& v) {
             // The minimum hysteresis goes out before the hysteresis, so the frames carry 6 and
             // then 5, although the codes are given in the other order.
             EXPECT_EQ(r.IT4_deadtime_timer[1], 3);
             EXPECT_EQ(r.IT4_report_timer[1], 4);
             EXPECT_EQ(r.IT4_hysteresis_min[1], 6);
             EXPECT_EQ(r.IT4_hysteresis[1], 5);
             EXPECT_EQ(v.DeadtimeTimer, 3);
             EXPECT_EQ(v.HysteresisMin, 6);
         }},
        {"occupancy sensor, hold only", 1, 3, {0, 2, -1, 9, 9, 9, 9, 9, 9}, F24({0xC13001, 0x0B0121, 0x0B0121}),
         {0, 333, 666}, [](const TDaliDevice& r, const TInstance&) { EXPECT_EQ(r.IT3_hold_timer[1], 1); }},
        {"analogue input", 1, 2, {3, 9, 1, 9, 9, 9, 9, 9, 9},
         F24({0xC13002, 0x0B0111, 0x0B0111, 0xC13000, 0x0B0110, 0x0B0110}), {0, 500},
         [](const TDaliDevice& r, const TInstance&) {
             // A report code of 1 sends a real 0. The type argument alone chooses the commands:
             // the simulated instance 1 is a light sensor in this case and in the occupancy case
             // too, so these two check the record and not the instance.
             EXPECT_EQ(r.IT2_deadtime_timer[1], 2);
             EXPECT_EQ(r.IT2_report_timer[1], 0);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLine& line = NewLine();
        AddButtonAndSensor(line.Bus);
        TDaliDevice* record = line.Converter.devices->Add(nullptr, 5);
        const auto& k = c.Codes;
        line.Converter.SetDali2InstanceTimers(*record, c.Instance, c.Type, k[0], k[1], k[2], k[3], k[4], k[5], k[6],
                                              k[7], k[8]);
        EXPECT_EQ(line.Bus.Frames(), Bracketed(c.Frames));
        const QString busy = QStringLiteral("Setting DALI 2.0 device 6 instance %1 timers ").arg(c.Instance + 1);
        std::vector<TStatus> expected{{Connecting, 0}};
        for (int p : c.Progress)
            expected.push_back({busy, p});
        expected.push_back({QStringLiteral("Setting of DALI 2.0 device 6 instance %1 timers successful!").arg(c.Instance + 1), 1000});
        EXPECT_EQ(Statuses, expected);
        // The generic row has no check of its own; its frames and statuses are still compared.
        if (c.Check)
            c.Check(*record, line.Bus.Device(0).Instances[size_t(c.Instance)]);
    }
    // The cases share one trace file, so the last matching text belongs to the last case, where
    // instance 1 is written as 2.
    EXPECT_EQ(TraceTexts({"DALI 2.0 device"}).last(), "DALI 2.0 device 6 set all instance timers for instance 2");
}

TEST_P(Dali2Devices, SetInstanceGlobalsEventsAndApplicationController)
{
    TLine& line = NewLine();
    AddButtonAndSensor(line.Bus);
    TDaliDevice* record = line.Converter.devices->Add(nullptr, 5);

    // Group codes: 0 leaves the group, k sets group k - 1.
    record->instance_status[1] = 1;
    // Scheme 2, priority 3, then the group codes 0, 4 and 1. Code 0 sends no frame for the primary
    // group, 4 sends group 3, and 1 sends group 0. Enabling comes last and needs no DTR.
    line.Converter.SetDali2InstanceGlobals(*record, 1, 2, 3, 0, 4, 1, true);
    EXPECT_EQ(line.Bus.Frames(), Bracketed(F24({0xC13002, 0x0B0167, 0x0B0167, 0xC13003, 0x0B0161, 0x0B0161, 0xC13003,
                                                0x0B0165, 0x0B0165, 0xC13000, 0x0B0166, 0x0B0166, 0x0B0162, 0x0B0162})));
    // A copy of the instance as it is now; later operations don't change it.
    TInstance sensor = line.Bus.Device(0).Instances[1];
    EXPECT_EQ(sensor.Scheme, 2);
    EXPECT_EQ(sensor.Priority, 3);
    // The skipped group stays at the device's 0xFF, and the record keeps the 0 it had from Add.
    EXPECT_EQ(sensor.PrimaryGroup, 0xFF);
    EXPECT_EQ(sensor.Group1, 3);
    EXPECT_EQ(sensor.Group2, 0);
    EXPECT_TRUE(sensor.Enabled);
    EXPECT_EQ(record->instance_event_scheme[1], 2);
    EXPECT_EQ(record->instance_event_priority[1], 3);
    EXPECT_EQ(record->instance_primary_instance_group[1], 0);
    EXPECT_EQ(record->instance_instance_group1[1], 3);
    EXPECT_EQ(record->instance_instance_group2[1], 0);
    EXPECT_EQ(record->instance_enabled[1], 1);
    // Enabling also sets bit 1 of the stored status, so 1 becomes 3 without a new readout.
    EXPECT_EQ(record->instance_status[1], 3);
    EXPECT_EQ(Statuses.back(), (TStatus{"Setting of DALI 2.0 device 6 instance 2 globals successful!", 1000}));

    line.Bus.ClearFrames();
    record->instance_status[0] = -1; // never read: stays so
    // Group code 32 is the highest group, 31, sent as 0x1F. The closing command is 0x63 here,
    // which disables the instance.
    line.Converter.SetDali2InstanceGlobals(*record, 0, 1, 5, 32, 0, 0, false);
    EXPECT_EQ(line.Bus.Frames(), Bracketed(F24({0xC13001, 0x0B0067, 0x0B0067, 0xC13005, 0x0B0061, 0x0B0061, 0xC1301F,
                                                0x0B0064, 0x0B0064, 0x0B0063, 0x0B0063})));
    EXPECT_EQ(line.Bus.Device(0).Instances[0].PrimaryGroup, 31);
    EXPECT_FALSE(line.Bus.Device(0).Instances[0].Enabled);
    EXPECT_EQ(record->instance_enabled[0], 0);
    EXPECT_EQ(record->instance_status[0], -1);

    // Events: the filter byte from eight flags.
    line.Bus.ClearFrames();
    Statuses.clear();
    // The first flag is the lowest bit: flags 0, 2 and 7 give 1 + 4 + 128 = 0x85. The other two
    // filter bytes are sent as 0, so the old filter 0x0A0B0C is replaced as a whole. The three
    // bytes go to DTR0, DTR1 and DTR2 before the command.
    line.Converter.SetDali2InstanceEvents(*record, 1, 4, {true, false, true, false, false, false, false, true});
    EXPECT_EQ(line.Bus.Frames(), Bracketed(F24({0xC13085, 0xC13100, 0xC13200, 0x0B0168, 0x0B0168})));
    EXPECT_EQ(line.Bus.Device(0).Instances[1].Filter, 0x85u);
    EXPECT_EQ(record->instance_event_filter[1], 0x85);
    const QString busy = "Setting DALI 2.0 device 6 instance 2 events ";
    EXPECT_EQ(Statuses, (std::vector<TStatus>{{Connecting, 0}, {busy, 0}, {busy, 333}, {busy, 666},
                                              {"Setting of DALI 2.0 device 6 instance 2 events successful!", 1000}}));

    // The application controller: the capability bit follows, one never read stays unknown.
    struct TCase {
        bool Enable;
        int32_t Before, After;
        uint32_t Frame;
        const char *Success, *Trace;
    };
    const TCase cases[] = {
        {true, 2, 3, 0x0BFE16, "DALI 2.0 device 6 application controller activated successfully!",
         "DALI 2.0 Activate application controller:6"},
        {false, 3, 2, 0x0BFE17, "DALI 2.0 device 6 application controller deactivated successfully!",
         "DALI 2.0 Deactivate application controller:6"},
        {true, -1, -1, 0x0BFE16, "DALI 2.0 device 6 application controller activated successfully!",
         "DALI 2.0 Activate application controller:6"},
    };
    for (const TCase& c : cases) {
        line.Bus.ClearFrames();
        Statuses.clear();
        // Sets what the record knows, independently of the simulated device. Bit 0 stands for the
        // application controller, so 2 becomes 3 when it is enabled and 3 becomes 2 when it is
        // disabled.
        record->device_capabilities = c.Before;
        line.Converter.SetApplicationController(*record, c.Enable);
        EXPECT_EQ(line.Bus.Frames(), Bracketed(F24({c.Frame, c.Frame})));
        EXPECT_EQ(record->device_capabilities, c.After);
        EXPECT_EQ(Statuses.back(), (TStatus{c.Success, 1000}));
        EXPECT_EQ(TraceTexts({"DALI 2.0 Activate", "DALI 2.0 Deactivate"}).last(), c.Trace);
        EXPECT_EQ(line.Bus.Device(0).Status & 0x08, c.Enable ? 0x08 : 0); // application active
    }
    // Instances run from 0 to 31. A number outside this range is thrown to the caller, unlike a
    // failure on the connection, which ends as a status text.
    EXPECT_THROW(line.Converter.SetDali2InstanceEvents(*record, 32, 4, {}), Exception);
}

TEST_P(Dali2Devices, AFailedStepReportsTheErrorAndStillStopsQuiescenceAndCloses)
{
    struct TCase {
        const char* Name;
        uint32_t Refused;  // 0: a gateway of another model
        TFrames Frames;
        std::vector<int> Progress;
    };
    // The first row fails after the low groups have been removed, so the frames stop there and go
    // straight to the stop of quiescence. In the second row the start itself is refused and isn't
    // tried again. In the third the model doesn't match, and no progress follows "Connecting". The
    // stop goes out in all three, so that devices already silenced don't stay silent.
    const TCase cases[] = {
        {"second DTR write", 0xC90005, F24({0xFFFE1D, 0xFFFE1D, 0xC9FFFF, 0x0BFE1B, 0x0BFE1B, 0xFFFE1E, 0xFFFE1E}), {0, 250}},
        {"quiescence", 0xFFFE1D, F24({0xFFFE1E, 0xFFFE1E}), {0}},
        {"open", 0, F24({0xFFFE1E, 0xFFFE1E}), {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLine& line = NewLine();
        AddButtonAndSensor(line.Bus);
        // Either one frame goes unanswered, or the gateway reports a model other than the
        // converter's and opening fails.
        if (c.Refused)
            line.Gateway.Unit().AddBehaviour<TRefusedFrame>(c.Refused);
        else
            line.Gateway.Unit().SetModel(2, 0x4000);
        // The refused write waits this out on the test clock, in 10 ms steps of about 1 ms.
        line.Converter.SetFrameTimeout(2000);
        TDaliDevice* record = line.Converter.devices->Add(nullptr, 5);
        // The operation handles the error itself: the caller sees a status and no exception.
        EXPECT_NO_THROW(line.Converter.SetDali2DeviceGroups(*record, 5));
        EXPECT_EQ(line.Bus.Frames(), c.Frames);
        std::vector<TStatus> expected{{Connecting, 0}};
        for (int p : c.Progress)
            expected.push_back({"Setting DALI 2.0 device 6 groups ...", p});
        expected.push_back({"Error in communication with DALI gateway", 1000});
        EXPECT_EQ(Statuses, expected);
        // The record takes the new groups only after the whole operation has succeeded, so a
        // failure halfway leaves it as it was, even if the device has already changed.
        EXPECT_EQ(record->device_groups, 0);
        EXPECT_FALSE(line.Converter.IsOpen());
    }
}
