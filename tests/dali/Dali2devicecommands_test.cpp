// The DALI-2 device commands on the simulated line: the search address by address, identify,
// and the new short address (free, swapped through a spare, no spare).
#include <gtest/gtest.h>

#include "comm/Commflags.h"
#include "comm/Devicesession.h"
#include "dali/Dali2devicecommands.h"
#include "support/FakeClock.h"
#include "Dali2line.h"
#include "support/FakeLinkCases.h"

namespace {

using TFrames = std::vector<TDaliBus::TFrame>;

// Each test runs once per link kind. AbortRequested outlives a test, so it is cleared even after a
// failed one; left set, it could abort the next search.
class Dali2DeviceCommands : public ::testing::TestWithParam<TFakeLink> {
protected:
    void TearDown() override { AbortRequested = false; }
};

// The 24-bit frames of the line to short address s (any opcode).
std::vector<uint32_t> FramesTo(const TDaliBus& bus, int s)
{
    // The top byte of a frame is twice the short address plus one: address 5 gives 0x0B, address
    // 63 gives 0x7F.
    std::vector<uint32_t> frames;
    for (const auto& f : bus.Frames())
        if (f.Bits == 24 && (f.Value >> 16) == uint32_t(2 * s + 1))
            frames.push_back(f.Value);
    return frames;
}

// Leaves two frame values out wherever they occur, so that the tests can compare the remaining
// 24-bit frames as an exact sequence.
std::vector<uint32_t> Frames24(const TDaliBus& bus)
{
    std::vector<uint32_t> frames;
    for (const auto& f : bus.Frames())
        if (f.Bits == 24 && f.Value != 0xFFFE1D && f.Value != 0xFFFE1E)
            frames.push_back(f.Value);
    return frames;
}

} // namespace

// Of the two devices on the line, 2 is already in the project, so 5 is the only one to be added.
// Address 40 is in the project but not on the line, and is skipped all the same: the project's
// list decides, not an answer.
TEST_P(Dali2DeviceCommands, SearchAddsAndReadsNewDevicesSkippingUsedAddresses)
{
    TDali2Line line(GetParam());
    TFakeClock clock;
    line.Bus.AddDevice(2).AddInstance(1);
    line.Bus.AddDevice(5).AddInstance(4);
    line.Converter.devices->Add(nullptr, 2);   // already in the project
    line.Converter.devices->Add(nullptr, 40);
    TDeviceSession session(line.Converter);
    line.Converter.OpenDali(false, true);
    std::vector<int> found;
    // Taken after OpenDali, so that time slept while opening does not count as search time.
    const unsigned slept = clock.SleptMs();
    const TDali2SearchEnd end = SearchDali2Devices(line.Converter, [&](int s) { found.push_back(s); });
    EXPECT_FALSE(end.Aborted);
    EXPECT_EQ(found, std::vector<int>{5});
    ASSERT_EQ(line.Converter.devices->Count(), 3);
    const TDaliDevice* added = line.Converter.devices->GetDevice(2);
    EXPECT_EQ(added->short_address, 5);
    // Texts show the short address plus one, so device 5 appears as 6 here and in the status texts
    // below.
    EXPECT_EQ(added->caption, "Device 6");
    EXPECT_EQ(added->nr_of_instance, 1);
    EXPECT_EQ(added->instance_type[0], 4);
    // The used addresses are neither asked nor waited for.
    EXPECT_TRUE(FramesTo(line.Bus, 2).empty());
    EXPECT_TRUE(FramesTo(line.Bus, 40).empty());
    EXPECT_FALSE(FramesTo(line.Bus, 41).empty());
    // Two of the 64 addresses are used; each of the other 62 costs at least 100 ms.
    EXPECT_GE(clock.SleptMs() - slept, 62u * 100);
    EXPECT_EQ(line.Progress("Searching for Dali device  with address 1 (hit [ESC] to cancel)..."), std::vector<int>{0});
    // Progress is the short address in thousandths of 64, rounded down: 63 * 1000 / 64 gives 984,
    // and 5 * 1000 / 64 gives 78 for the device read below.
    EXPECT_EQ(line.Progress("Searching for Dali device  with address 64 (hit [ESC] to cancel)..."), std::vector<int>{984});
    EXPECT_EQ(line.Progress("Reading setting of DALI2.0 device with short address 6 (hit [Esc] to cancel)..."),
              std::vector<int>{78});
    EXPECT_EQ(line.LastStatus(), std::make_pair(QStringLiteral("finished Dali device  search."), 1000));
}

TEST_P(Dali2DeviceCommands, SearchWithEveryAddressUsedSendsNothing)
{
    TDali2Line line(GetParam());
    TFakeClock clock;
    for (int s = 0; s < 64; ++s)
        line.Converter.devices->Add(nullptr, uint8_t(s));
    TDeviceSession session(line.Converter);
    line.Converter.OpenDali(false, true);
    // Both baselines are set after opening, so a single frame or wait from the search itself would
    // show. The closing status must still appear although there was nothing to ask.
    const unsigned slept = clock.SleptMs();
    line.Bus.ClearFrames();
    EXPECT_FALSE(SearchDali2Devices(line.Converter, {}).Aborted);
    EXPECT_TRUE(line.Bus.Frames().empty());
    EXPECT_EQ(clock.SleptMs(), slept);
    EXPECT_EQ(line.LastStatus(), std::make_pair(QStringLiteral("finished Dali device  search."), 1000));
}

TEST_P(Dali2DeviceCommands, EscStopsTheSearchAtTheCurrentAddress)
{
    TDali2Line line(GetParam());
    TFakeClock clock;
    line.Bus.AddDevice(1);
    line.Bus.AddDevice(7);
    TDeviceSession session(line.Converter);
    line.Converter.OpenDali(false, true);
    // Assigning OnStatus displaces any earlier handler, so this one also records the statuses that
    // the checks below rely on.
    line.Converter.OnStatus = [&](TBaseConverter*, const QString& text, int progress) {
        line.Statuses.emplace_back(text, progress);
        // The blank after the 4 keeps the text from matching addresses 40 to 49 as well.
        if (text.contains("with address 4 "))
            AbortRequested = true;
    };
    // Device 1 is found during this search, so an empty callback must be tolerated.
    const TDali2SearchEnd end = SearchDali2Devices(line.Converter, {});
    EXPECT_TRUE(end.Aborted);
    // The result holds the address counted from 0, while the status text calls the same one 4.
    EXPECT_EQ(end.ShortAddress, 3);
    // The search itself takes the request back; otherwise the next command would start out
    // aborted.
    EXPECT_FALSE(AbortRequested);
    ASSERT_EQ(line.Converter.devices->Count(), 1);   // found before the ESC
    EXPECT_EQ(line.Converter.devices->GetDevice(0)->short_address, 1);
    EXPECT_TRUE(FramesTo(line.Bus, 7).empty());
    EXPECT_EQ(line.LastStatus(), std::make_pair(QStringLiteral("Aborted search at Dali device  address 4."), 0));
}

TEST_P(Dali2DeviceCommands, IdentifySendsItsFrameTwice)
{
    TDali2Line line(GetParam());
    TFakeClock clock;
    line.Bus.AddDevice(5);
    TDeviceSession session(line.Converter);
    line.Converter.OpenDali(false, true);
    line.Bus.ClearFrames();
    IdentifyDali2Device(line.Converter, 5);
    // The address byte is 2 * 5 + 1 = 0x0B. The device counts the pair of frames as one identify,
    // not two.
    EXPECT_EQ(Frames24(line.Bus), (std::vector<uint32_t>{0x0BFE00, 0x0BFE00}));
    EXPECT_EQ(line.Bus.Device(0).Identifies, 1);
    EXPECT_EQ(line.Progress("Identify DALI 2.0 device:6"), (std::vector<int>{0, 1000}));
}

TEST_P(Dali2DeviceCommands, NewShortAddressFreeOnTheLine)
{
    TDali2Line line(GetParam());
    TFakeClock clock;
    line.Bus.AddDevice(3);
    TDaliDevice* device = line.Converter.devices->Add(nullptr, 3);
    TDeviceSession session(line.Converter);
    line.Converter.OpenDali(false, true);
    line.Bus.ClearFrames();
    // Nothing answers at address 10, so a single move is enough, and both the simulated device and
    // the project's entry must end up with the new address.
    EXPECT_EQ(ChangeDali2ShortAddress(line.Converter, *device, 10), TDali2AddressChange::Moved);
    // Asked once whether 11 answers, then DTR0 and SET SHORT ADDRESS twice; no spare probed.
    EXPECT_EQ(Frames24(line.Bus), (std::vector<uint32_t>{0x15FE35, 0xC1300A, 0x07FE14, 0x07FE14}));
    EXPECT_EQ(line.Bus.Device(0).ShortAddress, 10);
    EXPECT_EQ(device->short_address, 10);
    EXPECT_EQ(line.Progress("Set DALI 2.0 device address:4 to 11"), (std::vector<int>{333, 666}));
    EXPECT_EQ(line.LastStatus(), std::make_pair(QStringLiteral("SUCCESS:Set DALI 2.0 device address:4 to 11"), 1000));
    EXPECT_EQ(line.Progress("verify new DALI 2.0 device address :11"), std::vector<int>{250});
}

TEST_P(Dali2DeviceCommands, NewShortAddressTakenSwapsThroughASpare)
{
    TDali2Line line(GetParam());
    TFakeClock clock;
    line.Bus.AddDevice(3);
    line.Bus.AddDevice(10);
    TDaliDevice* device = line.Converter.devices->Add(nullptr, 3);
    TDaliDevice* other = line.Converter.devices->Add(nullptr, 10);
    TDeviceSession session(line.Converter);
    line.Converter.OpenDali(false, true);
    line.Bus.ClearFrames();
    EXPECT_EQ(ChangeDali2ShortAddress(line.Converter, *device, 10), TDali2AddressChange::Swapped);
    // Address 10 answers and 63 does not, so 63 becomes the spare. The device at 10 moves to 63,
    // the one at 3 moves to 10, and the one now at 63 moves to 3. Each step loads the target in
    // the last byte of a 0xC130 frame and then sends the change twice. In this order no two
    // devices ever share an address.
    EXPECT_EQ(Frames24(line.Bus), (std::vector<uint32_t>{0x15FE35, 0x7FFE35, 0xC1303F, 0x15FE14, 0x15FE14, 0xC1300A,
                                                         0x07FE14, 0x07FE14, 0xC13003, 0x7FFE14, 0x7FFE14}));
    EXPECT_EQ(line.Bus.Device(0).ShortAddress, 10);
    EXPECT_EQ(line.Bus.Device(1).ShortAddress, 3);
    EXPECT_EQ(device->short_address, 10);
    EXPECT_EQ(other->short_address, 3);
    EXPECT_EQ(line.Progress("Swap DALI 2.0 device address:4<->11"), (std::vector<int>{200, 300, 400, 500, 600, 700}));
    EXPECT_EQ(line.LastStatus(), std::make_pair(QStringLiteral("SUCCESS:Swap DALI 2.0 device address:4<->11"), 1000));
}

TEST_P(Dali2DeviceCommands, NewShortAddressTakenWithoutSpareChangesNothing)
{
    TDali2Line line(GetParam());
    TFakeClock clock;
    // Device 10 is on the line but not in the project, so it is the answer on the line that marks
    // an address as taken.
    for (int s : {3, 10, 61, 62, 63})
        line.Bus.AddDevice(uint8_t(s));
    TDaliDevice* device = line.Converter.devices->Add(nullptr, 3);
    TDeviceSession session(line.Converter);
    line.Converter.OpenDali(false, true);
    line.Bus.ClearFrames();
    EXPECT_EQ(ChangeDali2ShortAddress(line.Converter, *device, 10), TDali2AddressChange::NoSpare);
    // The spares are tried downwards, 63, 62, 61. All of them answer, so the sequence ends with
    // questions only: no address has been loaded or changed, and there is nothing to undo.
    EXPECT_EQ(Frames24(line.Bus), (std::vector<uint32_t>{0x15FE35, 0x7FFE35, 0x7DFE35, 0x7BFE35}));
    EXPECT_EQ(line.Bus.Device(0).ShortAddress, 3);
    EXPECT_EQ(device->short_address, 3);
    EXPECT_EQ(line.LastStatus(),
              std::make_pair(QStringLiteral("Error DALI 2.0 device address 61-63 exists, no swap possible"), 1000));
}

// Runs the whole set over Modbus TCP and over RTU, with the same frames expected on the DALI line
// for both.
INSTANTIATE_TEST_SUITE_P(Links, Dali2DeviceCommands, ::testing::Values(TFakeLink::ModbusTcp, TFakeLink::Rtu), FakeLinkCaseName);
