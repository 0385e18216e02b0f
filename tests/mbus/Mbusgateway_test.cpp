// The M-Bus converter against the gateway model over Modbus TCP and a pty: settings at open, the
// mode register, erase, download and verification.

#include "comm/Commflags.h"
#include "mbus/Mbusconverter.h"
#include "mbus/Mbusrecord.h"
#include "platform/Edition.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/MbusGateway.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Joins a converter to a simulated gateway of the same type code, so a test can set registers on
// one side and check what the converter read or wrote on the other. The model gets its meter limit
// and its older or newer group from the converter itself, which keeps both sides in agreement.
struct TBench {
    TBench(int typeCode, uint16_t firmware = 0x4108, TFakeLink link = TFakeLink::ModbusTcp)
        : Gateway(link), Converter(typeCode)
    {
        Gateway.Unit().SetModel(typeCode, firmware);
        Model = &Gateway.Unit().AddBehaviour<TMBusGatewayModel>(TMBusConverter::IsNewerGroup(typeCode),
                                                                 Converter.MaxMeters());
        Gateway.Attach(Converter);
    }
    // The body runs before the members are destroyed, so the converter closes while the gateway
    // and the clock still exist, also when a failed ASSERT leaves the test early.
    ~TBench() { Converter.Close(); }
    TFakeDevice& Device() { return Gateway.Unit(); }
    // Write requests at a register, their sizes in order.
    std::vector<size_t> WriteSizes(int from, int to)
    {
        std::vector<size_t> sizes;
        // A request is chosen by its start address alone, with from included and to excluded. One
        // that starts below from and runs into the range is not counted.
        for (const auto& w : Device().Writes())
            if (w.Address >= from && w.Address < to)
                sizes.push_back(w.Values.size());
        return sizes;
    }
    // Meters get primary addresses from 1 and secondary addresses that differ in their last
    // digits. With the default type a datapoint takes two Modbus registers, so 3 meters with 200
    // points each use 1200.
    void AddMeters(int meters, int pointsEach, uint8_t mbType = mdtUInt32)
    {
        for (int m = 0; m < meters; ++m) {
            TMBusMeter* meter = Converter.Meters.AddMeter(nullptr, uint8_t(m + 1));
            meter->SecondaryAddress = 0x07012C2D00000000ull + uint64_t(m);
            for (int d = 0; d < pointsEach; ++d) {
                TMBusDatapoint* dp = meter->Datapoints.AddDatapoint(int16_t(d));
                dp->MBDatatype = mbType;
                dp->MBUSDatatype = mbtInt32;
                dp->MBUSDataSize = 4;
                dp->MBUSDataRecord = 1;
                // Steps of six keep the 4-byte values apart: datapoint 0 starts at 2, datapoint 1
                // at 8, datapoint 2 at 14.
                dp->MBUSDataIndex = 2 + 6 * d;
                // Type and exponent cycle with different periods (0..4 and -1..1), so neighbouring
                // datapoints differ and a mixed-up order would show in the image.
                dp->Datatype = uint8_t(d % 5);
                dp->Exponent = int8_t(d % 3 - 1);
            }
        }
    }

    // Declared first, so that it is constructed before the gateway and the converter and destroyed
    // after them.
    TFakeClock Clock;
    TFakeGateway Gateway;
    TMBusConverter Converter;
    TMBusGatewayModel* Model = nullptr;
};

// Changes the global request size for one scope. The destructor puts the old value back even when
// an ASSERT returns early, so later tests do not inherit it.
struct TEthRegs {
    explicit TEthRegs(int value) : Previous(EthRegsPerRequest) { EthRegsPerRequest = value; }
    ~TEthRegs() { EthRegsPerRequest = Previous; }
    int Previous;
};

// Turns a thrown error into its text. A step that throws nothing gives "(no error)", which matches
// none of the expected texts, so a missing error fails the comparison too. Exceptions not derived
// from std::exception pass through to the test framework.
std::string ErrorOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

// ---- Open --------------------------------------------------------------------------------------

TEST(MBusGateway, OlderSettingsWord)
{
    struct TCase {
        uint16_t Word;
        uint32_t Code;
        uint8_t Parity;
        uint8_t Stops;
    };
    // The expected values fit a speed code in the low four bits, the stop bit flag in bit 4 and
    // the parity in bits 6 and 7. 0x0053 gives 3, 1 and 1; 0x0093 changes only the parity to 2. In
    // 0x00C2 the parity bits hold 3, which is read as 0, and the blank word 0xFFFF gives 0 for all
    // three.
    for (const TCase& k : {TCase{0x0053, 3, 1, 1}, TCase{0x0093, 3, 2, 1}, TCase{0xFFFF, 0, 0, 0}, TCase{0x00C2, 2, 0, 0}}) {
        TBench b(0, 0x4108);
        // The address register carries more than the address: of 0x0112 only the low byte 0x12 is
        // kept.
        b.Device().SetRegisters(3000, std::vector<uint16_t>{0x0112, k.Word, 9, 700, 800});
        ASSERT_TRUE(b.Converter.Open(false));
        EXPECT_EQ(b.Converter.ModbusAddress, 0x12);
        EXPECT_EQ(b.Converter.ModbusBaudrate, k.Code) << k.Word;
        EXPECT_EQ(b.Converter.ModbusParity, k.Parity) << k.Word;
        EXPECT_EQ(b.Converter.ModbusTwoStopBits, k.Stops) << k.Word;
        EXPECT_EQ(b.Converter.MBusBaudCode, 0); // 9 is above the older codes
        EXPECT_EQ(b.Converter.MBusTimeout, 700);
        EXPECT_EQ(b.Converter.MBusPollTimeout, 800);
    }
}

TEST(MBusGateway, OlderFirmwareBefore4108KeepsThePollTimeoutOfTheProject)
{
    TBench b(0, 0x4107);
    // Set before Open, because the point is that Open leaves it alone: on firmware 0x4107 the
    // fifth register, 0x0305 here, must not replace 1234.
    b.Converter.SetMBusPollTimeout(1234);
    b.Device().SetRegisters(3000, std::vector<uint16_t>{0xFFFF, 0x0001, 3, 700, 0x0305});
    ASSERT_TRUE(b.Converter.Open(false));
    EXPECT_EQ(b.Converter.ModbusAddress, 255);
    EXPECT_EQ(b.Converter.MBusBaudCode, 3);
    EXPECT_EQ(b.Converter.MBusPollTimeout, 1234);
}

TEST(MBusGateway, NewerSettingsAreClamped)
{
    // The speed is a 32-bit number with its high word first: 4 x 65536 + 7856 = 270000, which is
    // replaced by 57600. The address 300 is cut to 255.
    TBench b(118);
    b.Device().SetRegisters(65221, std::vector<uint16_t>{300, 0x0004, 0x1EB0, 2, 1}); // 270000 bit/s
    // 12345 matches no known M-Bus speed, so the code becomes 4, the one for 2400 bit/s.
    b.Device().SetRegisters(65230, std::vector<uint16_t>{12345, 10, 20});
    ASSERT_TRUE(b.Converter.Open(false));
    EXPECT_EQ(b.Converter.ModbusAddress, 255);
    EXPECT_EQ(b.Converter.ModbusBaudrate, 57600u);
    EXPECT_EQ(b.Converter.ModbusParity, 2);
    EXPECT_EQ(b.Converter.ModbusTwoStopBits, 1);
    EXPECT_EQ(b.Converter.MBusBaudCode, 4);
    EXPECT_EQ(b.Converter.MBusTimeout, 10);
    EXPECT_EQ(b.Converter.MBusPollTimeout, 20);
    // The settings are read while opening, so the converter is closed before the registers change
    // and the second Open reads the new ones.
    b.Converter.Close();

    b.Device().SetRegisters(65221, std::vector<uint16_t>{7, 0x0001, 0xC200, 0, 0}); // 115200
    b.Device().SetRegisters(65230, std::vector<uint16_t>{38400, 10, 20});
    ASSERT_TRUE(b.Converter.Open(false));
    EXPECT_EQ(b.Converter.ModbusAddress, 7);
    EXPECT_EQ(b.Converter.ModbusBaudrate, 115200u);
    EXPECT_EQ(b.Converter.MBusBaudCode, 8);
}

// ---- Mode --------------------------------------------------------------------------------------

TEST(MBusGateway, ModeConfirmedOnTheFifthReadOrNever)
{
    for (int type : {118, 0}) {
        TBench b(type);
        ASSERT_TRUE(b.Converter.Open(true));
        b.Model->ConfirmModeOnRead(5);
        // One second after each read, one more on the newer group; the rest is the master's polling.
        const uint64_t before = b.Clock.SleptMs();
        b.Converter.SetMode(1);
        EXPECT_EQ(b.Device().Register(6001), 1);
        EXPECT_EQ(b.Model->ModeReads(), 5);
        // Five reads with a second after each make 5000 ms, and the newer group adds one more
        // second. The margin of less than 1000 ms leaves room for polling but not for a sixth
        // wait.
        const uint64_t expected = type == 0 ? 5000u : 6000u;
        EXPECT_GE(b.Clock.SleptMs() - before, expected) << type;
        EXPECT_LT(b.Clock.SleptMs() - before, expected + 1000u) << type;

        // Zero means that the mode is not confirmed at all, so SetMode has to give up by itself,
        // after at least 60 seconds of fake time.
        b.Model->ConfirmModeOnRead(0);
        const long double start = b.Clock.Seconds();
        const uint64_t movedBefore = b.Clock.MovedMs();
        EXPECT_EQ(ErrorOf([&] { b.Converter.SetMode(2); }),
                  (b.Converter.GetName() + QStringLiteral(" could not process query. Please retry.")).toStdString());
        EXPECT_GE(b.Clock.Seconds() - start, 60.0L);
        // The program's own waits, without the real time a busy machine adds.
        EXPECT_LT(b.Clock.MovedMs() - movedBefore, 75000u);
    }
}

TEST(MBusGateway, LevelModeOnlyOnNewerGatewaysAndAFailedWriteIsReported)
{
    TBench older(0);
    ASSERT_TRUE(older.Converter.Open(true));
    // Drops whatever opening may have written, so the empty list below proves that mode 3 was
    // refused before a request went out.
    older.Device().ClearWrites();
    EXPECT_NE(ErrorOf([&] { older.Converter.SetMode(3); }).find("could not process query"), std::string::npos);
    EXPECT_TRUE(older.Device().Writes().empty());

    TBench newer(119);
    ASSERT_TRUE(newer.Converter.Open(true));
    newer.Model->ConfirmModeOnRead(0); // never read back anyway
    // Mode 3 is written without waiting for a confirmation: it succeeds although the model
    // confirms nothing, and the mode register is not read once.
    newer.Converter.SetMode(3);
    EXPECT_EQ(newer.Device().Register(6001), 0);
    EXPECT_EQ(newer.Model->ModeReads(), 0);
    // Without a read back, the unanswered write itself is the only sign of failure, and it has to
    // be reported with the same text.
    newer.Device().SetSilent(true);
    EXPECT_NE(ErrorOf([&] { newer.Converter.SetMode(3); }).find("could not process query"), std::string::npos);
}

// ---- Limits before any traffic -----------------------------------------------------------------

TEST(MBusGateway, LimitTextsComeBeforeAnyTraffic)
{
    TBench b(120);
    ASSERT_TRUE(b.Converter.Open(true));
    b.AddMeters(3, 200, mdtUInt32); // 1200 registers
    // A 64-bit type takes four registers instead of two, which lifts the total from exactly the
    // maximum to just above it.
    b.Converter.Meters.GetMeter(2)->Datapoints.GetDatapoint(0)->MBDatatype = mdtUInt64; // 1202
    b.Device().ClearWrites();
    EXPECT_EQ(ErrorOf([&] { b.Converter.DownloadConfig(); }),
              "Cannot download config into MBUS module! Too many MODBUS registers configured:Used:1202,Max:1200 "
              "Try to delete some of the meter datapoints or reduce the MODBUS datatypes in the mapping for some values!");
    EXPECT_TRUE(b.Device().Writes().empty());
}

TEST(MBusGateway, CheckRefusesCoordinatesTheImageCannotCarry)
{
    struct TCase {
        int32_t Size, Record, Index;
        const char* Text;
    };
    // Each row breaks one limit and keeps the other two values valid, so the text must come from
    // that check. The meter and datapoint changed below have index 1, and the texts count from 1,
    // hence "Meter 2, datapoint 2".
    const TCase cases[] = {
        {253, 1, 1, "Meter 2, datapoint 2 (Flow): the value size 253 is outside 0..252!"},
        {-1, 1, 1, "Meter 2, datapoint 2 (Flow): the value size -1 is outside 0..252!"},
        {4, 65536, 1, "Meter 2, datapoint 2 (Flow): the record 65536 is outside 0..65535!"},
        {4, 1, -5, "Meter 2, datapoint 2 (Flow): the data index -5 is outside 0..65535!"},
    };
    for (const TCase& k : cases) {
        TBench b(121);
        ASSERT_TRUE(b.Converter.Open(true));
        b.AddMeters(2, 2);
        TMBusDatapoint* dp = b.Converter.Meters.GetMeter(1)->Datapoints.GetDatapoint(1);
        dp->Caption = QStringLiteral("Flow");
        dp->MBUSDataSize = k.Size;
        dp->MBUSDataRecord = k.Record;
        dp->MBUSDataIndex = k.Index;
        b.Device().ClearWrites();
        EXPECT_EQ(ErrorOf([&] { b.Converter.DownloadConfig(); }), k.Text);
        EXPECT_TRUE(b.Device().Writes().empty());
        // Counting registers must still give a usable number while the refused coordinates are in
        // the project.
        EXPECT_GE(b.Converter.Meters.CountModbusRegisters(), 0);
    }
}

// ---- Erase, download, verify -------------------------------------------------------------------

class MBusGatewayLinks : public testing::TestWithParam<TFakeLink> {};

TEST_P(MBusGatewayLinks, NewerEraseDownloadVerify)
{
    TEthRegs ethRegs(100);
    TBench b(121, 0x0100, GetParam());
    ASSERT_TRUE(b.Converter.Open(false));
    // Assigned after Open(false), which fills these fields from the gateway's registers and would
    // overwrite earlier values.
    b.Converter.ModbusAddress = 9;
    b.Converter.ModbusBaudrate = 57600;
    b.Converter.MBusBaudCode = 6;
    b.Converter.MBusTimeout = 30;
    b.Converter.MBusPollTimeout = 65535;
    b.AddMeters(64, 9); // 576 datapoints, 1152 registers: 12 x 64 + 9 x 576 = 5952 image words
    b.Converter.Meters.GetMeter(3)->AddressMode = 1;

    b.Converter.DownloadConfig();
    EXPECT_EQ(b.Model->Erases(), 1);
    EXPECT_EQ(b.Model->Commits(), 1);
    // The restart ends the download unanswered: the skipped wait may end before the device took it.
    ASSERT_TRUE(b.Device().WaitForRestarts(1, 10000)) << "the device never took the restart";
    EXPECT_EQ(b.Device().RestartCount(), 1);
    // Speed code 6 goes out as 9600 bit/s, followed by the two timeouts. The Modbus speed below is
    // again split with the high word first, so 57600 becomes 0 and 57600.
    EXPECT_EQ(b.Device().Registers(65230, 3), (std::vector<uint16_t>{9600, 30, 65535}));
    EXPECT_EQ(b.Device().Registers(65221, 5), (std::vector<uint16_t>{9, 0, 57600, 0, 0}));
    // The upper bound leaves out the words from 59990 on, which are not part of the image, so the
    // sum below counts image words only.
    const std::vector<size_t> sizes = b.WriteSizes(30000, 59990);
    ASSERT_FALSE(sizes.empty());
    // The size set by TEthRegs applies to Modbus TCP only; the serial link stays at 64 registers
    // per request. The 5952 words therefore need at least 60 requests over TCP and 93 over the
    // pty.
    const size_t perRequest = GetParam() == TFakeLink::ModbusTcp ? 100 : 64;
    EXPECT_EQ(sizes.front(), perRequest);
    size_t total = 0;
    for (size_t s : sizes) {
        EXPECT_LE(s, perRequest);
        total += s;
    }
    EXPECT_EQ(total, 5952u);

    // Must pass before anything is changed, so that the errors below can only come from the
    // changes.
    b.Converter.VerifyConfig();

    // One changed datapoint.
    b.Converter.Meters.GetMeter(40)->Datapoints.GetDatapoint(3)->Exponent = 4;
    EXPECT_EQ(ErrorOf([&] { b.Converter.VerifyConfig(); }),
              "Configuration in TULK-MBUSx-SIO module is not identical to configuration in PC tool! Maybe you have "
              "to download your configuration again!!");
    // The changed exponent is still in place, yet the expected text is about the M-Bus parameters:
    // these are compared before the image.
    b.Converter.MBusTimeout = 31;
    EXPECT_EQ(ErrorOf([&] { b.Converter.VerifyConfig(); }),
              "Invalid configuration of MBUS parameters in TULK-MBUSx-SIO module! Maybe you have to download your "
              "configuration again!!");
}

INSTANTIATE_TEST_SUITE_P(Links, MBusGatewayLinks, testing::Values(TFakeLink::ModbusTcp, TFakeLink::Rtu),
                         [](const auto& info) { return info.param == TFakeLink::Rtu ? "Pty" : "ModbusTcp"; });

TEST(MBusGateway, NewerEraseSetsFactorySettingsAndVerifiesAgainstAnEmptyProject)
{
    TBench b(117);
    ASSERT_TRUE(b.Converter.Open(true));
    // Words that are not blank, so that the check for 0xFFFF after the erase proves they were
    // cleared. The settings below differ from the factory values for the same reason.
    b.Device().SetRegisters(59990, std::vector<uint16_t>{0x1234, 0x0001});
    b.Converter.ModbusAddress = 3;
    b.Converter.ModbusBaudrate = 9600;
    b.Converter.ModbusParity = 1;
    b.Converter.MBusBaudCode = 7;
    b.Converter.MBusTimeout = 5;
    b.Converter.EraseConfiguration();
    EXPECT_EQ(b.Converter.ModbusAddress, 255);
    EXPECT_EQ(b.Converter.ModbusBaudrate, 57600u);
    EXPECT_EQ(b.Converter.ModbusParity, 0);
    EXPECT_EQ(b.Converter.MBusBaudCode, 4);
    EXPECT_EQ(b.Converter.MBusTimeout, 65535);
    EXPECT_EQ(b.Device().Registers(65230, 3), (std::vector<uint16_t>{2400, 65535, 65535}));
    EXPECT_EQ(b.Device().Registers(59990, 2), (std::vector<uint16_t>{0xFFFF, 0xFFFF}));
    ASSERT_TRUE(b.Device().WaitForRestarts(1, 10000)) << "the device never took the restart";
    EXPECT_EQ(b.Device().RestartCount(), 1);
    b.Converter.VerifyConfig(); // blank gateway, no meters

    // A blank speed register matches only code 4.
    b.Device().SetRegister(65230, 0xFFFF);
    b.Converter.VerifyConfig();
    b.Converter.MBusBaudCode = 5;
    EXPECT_NE(ErrorOf([&] { b.Converter.VerifyConfig(); }).find("Invalid configuration of MBUS"), std::string::npos);
}

// Runs after the model's erase and puts a word back at the tail of the largest older image.
struct TLeavesTail : TFakeDeviceBehaviour {
    void AfterWrite(TFakeDevice& d, int address, const std::vector<uint16_t>&) override
    {
        if (address == 6002)
            d.SetRegister(3000 + 1444, 0x0102);
    }
};

TEST(MBusGateway, BlankCheckFailsWhenTheEraseLeavesWords)
{
    TBench b(9, 0x4108);
    ASSERT_TRUE(b.Converter.Open(true));
    // A gateway that ignores the erase command and keeps a word at the tail of the largest image.
    b.Device().SetRegisters(3000, std::vector<uint16_t>(1445, 0xFFFF));
    // Added after the gateway model, which the bench constructor adds, because its word has to be
    // written after the model's erase.
    b.Device().AddBehaviour<TLeavesTail>();
    EXPECT_EQ(ErrorOf([&] { b.Converter.EraseConfiguration(); }), "Configuration not erased!");
    // A failed blank check must stop the erase before the restart is sent.
    EXPECT_EQ(b.Device().RestartCount(), 0);
}

TEST(MBusGateway, OlderDownloadRequestSizesFollowSecondaryAddressing)
{
    struct TCase {
        uint16_t Firmware;
        size_t Request;
        int After;
    };
    // Two neighbouring firmware numbers on either side of the limit for secondary addressing.
    // Image requests carry 64 or 32 registers, while the general frame limit after the download is
    // 100 or 50.
    for (const TCase& k : {TCase{0x3100, 64, 100}, TCase{0x30FF, 32, 50}}) {
        TBench b(0, k.Firmware);
        ASSERT_TRUE(b.Converter.Open(true));
        b.AddMeters(8, 12); // 96 datapoints: firmware before 4.0.6 maps 100
        b.Converter.DownloadConfig();
        const std::vector<size_t> sizes = b.WriteSizes(3000, 6000);
        ASSERT_FALSE(sizes.empty());
        EXPECT_EQ(sizes.front(), k.Request) << k.Firmware;
        EXPECT_EQ(b.Converter.GetMaxRegsPerFrame(), k.After);
        ASSERT_TRUE(b.Device().WaitForRestarts(1, 10000)) << "the device never took the restart";
        EXPECT_EQ(b.Device().RestartCount(), 1);
        b.Converter.VerifyConfig();
    }
}

TEST(MBusGateway, OlderVerifyComparesTheWholeImage)
{
    // With secondary addressing and a five-word head the last datapoint words lie beyond
    // slots + 2 x datapoints + 4 words: a change there must still be found.
    for (const bool older2020 : {false, true}) {
        // Declared before the bench, so the edition is in force while the converter is built and
        // ends only after the converter is gone.
        std::unique_ptr<TScopedEdition> edition;
        if (older2020)
            edition = std::make_unique<TScopedEdition>(Edition2020());
        TBench b(1, 0x4108);
        ASSERT_TRUE(b.Converter.Open(false));
        b.AddMeters(2, 3);
        b.Converter.Meters.GetMeter(1)->AddressMode = 1;
        b.Converter.DownloadConfig();
        b.Converter.VerifyConfig();
        ASSERT_TRUE(b.Converter.SecondarySupported);
        TMBusDatapoint* last = b.Converter.Meters.GetMeter(1)->Datapoints.GetDatapoint(2);
        // Moves the type from 2 to 3; the modulo keeps it within the 0..4 that AddMeters uses, so
        // the difference is found by comparing and not by a range check.
        last->Datatype = uint8_t((last->Datatype + 1) % 5);
        EXPECT_EQ(ErrorOf([&] { b.Converter.VerifyConfig(); }),
                  "Configuration of the device isn't up to date! Maybe you have to download your current configuration "
                  "from the PC tool into the module again?")
            << older2020;
    }
}

TEST(MBusGateway, SlaveStates)
{
    TBench b(117);
    ASSERT_TRUE(b.Converter.Open(true));
    // Each meter takes three registers with its state in the first: 9000 holds 3 for meter 0 and
    // 9003 holds 2 for meter 1. Meter 2 would start at 9006, which is not set here, and reads as
    // 0.
    b.Device().SetRegisters(9000, std::vector<uint16_t>{3, 0x5678, 0x1234, 2, 1, 0});
    b.Converter.ReadSlaveStates();
    EXPECT_EQ(b.Converter.GetMeterState(0), 3);
    EXPECT_EQ(b.Converter.GetMeterState(1), 2);
    EXPECT_EQ(b.Converter.GetMeterState(2), 0);
    b.Device().SetSilent(true);
    EXPECT_EQ(ErrorOf([&] { b.Converter.ReadSlaveStates(); }), "Could not read slave states!");
}
