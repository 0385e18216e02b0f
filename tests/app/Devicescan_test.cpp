/*
 * Checks the device scan from its caller's side: first the rules that turn texts and numbers into
 * an address range, a frame timeout and a status line, then whole scans against a fake RTU
 * gateway. A scan reaches its abort flag, status display and converter factory through the hooks
 * of TScanCaller, and the tests compare what those hooks recorded with the returned result. The
 * log is one shared instance that keeps growing, so a test takes LogMark before the scan and reads
 * LogSince that mark afterwards.
 */
#include "app/Devicescan.h"

#include "app/Logging.h"
#include "catalogue/Modelcatalogue.h"
#include "mbus/Mbusconverter.h"
#include "platform/Exception.h"
#include "support/FakeGateway.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The caller's side of a scan: a factory that knows the M-Bus models only, the ESC flag and
// everything the scan shows.
struct TScanCaller {
    // Owns the converters. Shown and the scan's Found list hold plain pointers to them, so the
    // caller must outlive both. Growth of the vector moves the owners, not the converters.
    std::vector<std::unique_ptr<TBaseConverter>> Project;
    std::vector<std::pair<QString, int>> Statuses;
    std::vector<TBaseConverter*> Shown;
    bool Abort = false;
    int AbortAfterStatuses = -1; // ESC "pressed" while that many statuses have been shown
    int ClearCount = 0;

    // The hooks capture this, so the caller must stay alive and in place while a scan uses them.
    TDeviceScanHooks Hooks()
    {
        TDeviceScanHooks hooks;
        hooks.ShowStatus = [this](const QString& text, int progress) {
            Statuses.emplace_back(text, progress);
            // Equality raises the flag once; with >= a later status would raise it again after the
            // scan had cleared it. The default of -1 turns this off.
            if (AbortAfterStatuses >= 0 && int(Statuses.size()) == AbortAfterStatuses)
                Abort = true;
        };
        hooks.AbortRequested = [this] { return Abort; };
        hooks.ClearAbort = [this] {
            Abort = false;
            ++ClearCount;
        };
        hooks.AddDevice = [this](int typeCode) -> TBaseConverter* {
            // Codes 0, 1, 8 and 9 pass. Code 2 throws, which the test of a refused model depends
            // on.
            const bool mbus = typeCode <= 1 || typeCode == 8 || typeCode == 9;
            if (!mbus)
                throw Exception(QStringLiteral("Could not add device!"));
            Project.push_back(std::make_unique<TMBusConverter>(typeCode));
            return Project.back().get();
        };
        hooks.ShowConverterInfo = [this](TBaseConverter* converter) { Shown.push_back(converter); };
        hooks.Log = TLogging::Instance();
        return hooks;
    }
};

// The log lines written since the mark.
QStringList LogSince(int mark)
{
    QStringList texts;
    const QStringList& lines = TLogging::Instance()->Lines();
    // Keeps the text after the first "} - "; the 4 is the length of that separator.
    for (int i = mark; i < lines.size(); ++i)
        texts << lines[i].mid(lines[i].indexOf(QStringLiteral("} - ")) + 4);
    return texts;
}

// The index the next line will get: with 7 lines logged the mark is 7, and LogSince starts at
// lines[7].
int LogMark() { return int(TLogging::Instance()->Lines().size()); }

} // namespace

// Text that is no number gives the widest bound, 1 or 255, and numbers are clamped to 1..255. A
// start above the end drops to the end: "20".."10" gives 10..10, and "5".."0" gives 1..1 because
// the end is clamped first.
TEST(DeviceScanRules, AddressRange)
{
    struct {
        const char* Start;
        const char* End;
        TScanRange Expected;
    } cases[] = {
        {"0", "300", {1, 255}}, {"20", "10", {10, 10}}, {"abc", "", {1, 255}}, {"5", "7", {5, 7}},
        {" 3 ", "4", {3, 4}},   {"300", "400", {255, 255}}, {"-5", "-1", {1, 1}}, {"5", "0", {1, 1}}, {"1", "1", {1, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanAddressRange(c.Start, c.End), c.Expected) << c.Start << ".." << c.End;
}

TEST(DeviceScanRules, FrameTimeoutBySpeed)
{
    // The pairs straddle each step: 1200 bps still gets 5000 ms, 1201 gets 2000. The upper limits
    // 1200, 2400 and 4800 belong to the slower class.
    const std::pair<int, int> cases[] = {{300, 5000}, {1200, 5000}, {1201, 2000}, {2400, 2000},
                                         {2401, 1000}, {4800, 1000}, {4801, 250},  {256000, 250}};
    for (auto [rate, timeout] : cases)
        EXPECT_EQ(ScanFrameTimeoutMs(rate), timeout) << rate;
}

TEST(DeviceScanRules, StatusTexts)
{
    EXPECT_EQ(ScanStatusText("COM3", "9600", 0, 0),
              "Scanning COM3 for devices with 9600 bps and no parity and one stopbit (Hit [Esc] to cancel)...");
    EXPECT_EQ(ScanStatusText("COM1", "300", 1, 1),
              "Scanning COM1 for devices with 300 bps and even parity and two stopbits (Hit [Esc] to cancel)...");
    // Stopbits item 7 is out of range and falls back to one stopbit, as parity item 3 below falls
    // back to no parity.
    EXPECT_EQ(ScanStatusText("COM1", "300", 2, 7),
              "Scanning COM1 for devices with 300 bps and odd parity and one stopbit (Hit [Esc] to cancel)...");
    EXPECT_EQ(ScanStatusText("COM1", "300", 3, 0),
              "Scanning COM1 for devices with 300 bps and no parity and one stopbit (Hit [Esc] to cancel)...");
}

TEST(DeviceScan, NothingCheckedLogsStartAndFinishWithoutTraffic)
{
    // Either empty list leaves nothing to scan. In the second case a failed attempt to open the
    // port would add a "Couldn't open port" line to the log.
    for (const auto& [ports, rates] : {std::pair{QStringList{}, QStringList{"9600"}},
                                       std::pair{QStringList{"/dev/null-brimlet"}, QStringList{}}}) {
        TScanCaller caller;
        const int mark = LogMark();
        TDeviceScanSettings settings;
        settings.Ports = ports;
        settings.BaudRates = rates;
        const TDeviceScanResult result = RunDeviceScan(settings, caller.Hooks());
        EXPECT_FALSE(result.Canceled);
        EXPECT_TRUE(result.Found.isEmpty());
        EXPECT_EQ(LogSince(mark), (QStringList{"Device scan started", "Finished device scan"}));
        ASSERT_FALSE(caller.Statuses.empty());
        EXPECT_EQ(caller.Statuses.back(), std::make_pair(QString("Finished device scan!"), 1000));
    }
}

// Two converters share one serial line at different addresses; a device of an unknown model and
// an empty address between them are passed over.
TEST(DeviceScan, FindsEveryConverterOnASharedLine)
{
    TFakeGateway line(TFakeLink::Rtu, 1);
    ASSERT_TRUE(line.IsRunning());
    // The second argument comes back as the version text: 0x0203 reads as "0.2.3".
    line.Unit(1).SetModel(0, 0x0203);
    line.Unit(2).SetIdentification(0x7777, 0x7777);
    line.Unit(4).SetModel(8, 0x0105);
    TScanCaller caller;
    const int mark = LogMark();
    TDeviceScanSettings settings;
    // The port that cannot be opened comes first, to prove that the scan goes on to the next one.
    settings.Ports = {"/nonexistent/brimlet-port", line.DeviceText()};
    settings.BaudRates = {"19200"};
    settings.ParityItem = 1;
    settings.StopsItem = 1;
    settings.StartText = "1";
    settings.EndText = "5";

    const TDeviceScanResult result = RunDeviceScan(settings, caller.Hooks());

    EXPECT_FALSE(result.Canceled);
    // Has to stop the test on a wrong count, since the loop below indexes two entries.
    ASSERT_EQ(result.Found.size(), 2);
    const struct {
        int TypeCode;
        int Unit;
        const char* Version;
    } expected[] = {{0, 1, "0.2.3"}, {8, 4, "0.1.5"}};
    for (int i = 0; i < 2; ++i) {
        TBaseConverter* found = result.Found[i];
        EXPECT_EQ(found->GetTypeCode(), expected[i].TypeCode);
        EXPECT_EQ(found->GetUnitAddress(), expected[i].Unit);
        EXPECT_EQ(found->GetName(), ModelCatalogue::ModelName(expected[i].TypeCode));
        EXPECT_EQ(found->GetDevice(), line.DeviceText());
        EXPECT_EQ(found->GetBaudRate(), 19200);
        EXPECT_EQ(found->GetParity(), 1);
        EXPECT_EQ(found->GetStopBits(), 1);
        EXPECT_EQ(found->GetVersion(), expected[i].Version);
        EXPECT_TRUE(found->IsIdentified());
        // Both converters name the same serial device, and each is handed over identified but
        // closed.
        EXPECT_FALSE(found->IsOpen());
    }
    EXPECT_EQ(caller.Shown, (std::vector<TBaseConverter*>{result.Found[0], result.Found[1]}));
    EXPECT_EQ(LogSince(mark), (QStringList{"Device scan started", "Couldn't open port: /nonexistent/brimlet-port",
                                           "Finished device scan"}));
    // Two ports x one rate x five addresses; the port that failed counts as done.
    const QString text = ScanStatusText(line.DeviceText(), "19200", 1, 1);
    const auto first = std::find_if(caller.Statuses.begin(), caller.Statuses.end(),
                                    [&](const auto& s) { return s.first == text; });
    ASSERT_NE(first, caller.Statuses.end());
    // Five of the ten steps are behind it, so the bar stands at 5/10 of 1000.
    EXPECT_EQ(first->second, 500);
    EXPECT_EQ(caller.Statuses.back(), std::make_pair(QString("Finished device scan!"), 1000));
}

TEST(DeviceScan, ModelWithoutAClassSkipsTheRestOfThatSpeed)
{
    TFakeGateway line(TFakeLink::Rtu, 1);
    // The refusal at address 1 is logged as a port that couldn't be opened and ends that speed, so
    // the M-Bus model at address 2 is not found. The second speed repeats this, hence two equal
    // log lines.
    line.Unit(1).SetModel(2); // a DALI gateway: this caller's factory refuses it
    line.Unit(2).SetModel(0);
    TScanCaller caller;
    const int mark = LogMark();
    TDeviceScanSettings settings;
    settings.Ports = {line.DeviceText()};
    settings.BaudRates = {"9600", "19200"};
    settings.EndText = "2";

    const TDeviceScanResult result = RunDeviceScan(settings, caller.Hooks());

    EXPECT_TRUE(result.Found.isEmpty());
    EXPECT_EQ(LogSince(mark), (QStringList{"Device scan started", "Couldn't open port: " + line.DeviceText(),
                                           "Couldn't open port: " + line.DeviceText(), "Finished device scan"}));
}

TEST(DeviceScan, EscapeEndsTheScanAfterTheCurrentAddress)
{
    TFakeGateway line(TFakeLink::Rtu, 1);
    line.Unit(1).SetModel(0);
    line.Unit(3).SetModel(1);
    TScanCaller caller;
    // Statuses: cleared bar, the speed's first text, then one per address: ESC while address 2 shows.
    caller.AbortAfterStatuses = 4;
    const int mark = LogMark();
    TDeviceScanSettings settings;
    settings.Ports = {line.DeviceText()};
    settings.BaudRates = {"9600", "19200"};
    settings.EndText = "3";

    const TDeviceScanResult result = RunDeviceScan(settings, caller.Hooks());

    EXPECT_TRUE(result.Canceled);
    // Address 2 has no device, and the scan ends before address 3 and the second speed, so only
    // unit 1 is found.
    ASSERT_EQ(result.Found.size(), 1);
    EXPECT_EQ(result.Found[0]->GetUnitAddress(), 1);
    EXPECT_EQ(LogSince(mark), (QStringList{"Device scan started", "Canceled device scan"}));
    EXPECT_EQ(caller.Statuses.back(), std::make_pair(QString("Canceled device scan!"), 0));
    EXPECT_FALSE(caller.Abort);
    // One clearing comes before the scan, as the second run below shows, and one after the cancel,
    // which leaves the flag down.
    EXPECT_EQ(caller.ClearCount, 2);

    // A flag left raised before the next scan does not stop it.
    TScanCaller again;
    again.Abort = true;
    const TDeviceScanResult second = RunDeviceScan(settings, again.Hooks());
    EXPECT_FALSE(second.Canceled);
    // The fake line answers at both speeds and the scan does not merge repeats, so units 1 and 3
    // are each found twice.
    EXPECT_EQ(second.Found.size(), 4); // two speeds, two converters each
}
