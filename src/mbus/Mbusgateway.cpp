// The M-Bus gateways' register protocol beyond the common part: settings at open, the mode
// register, slave states, and the configuration check, erase, download and verification.

#include "mbus/Mbusconverter.h"

#include "catalogue/Modelcatalogue.h"
#include "catalogue/Reconst.h"
#include "comm/Commflags.h"
#include "platform/Exception.h"
#include "platform/Lookup.h"
#include "platform/Sleep.h"

namespace {

// Holding registers of the gateways.
constexpr int ModeRegister = 6001;
constexpr int EraseRegister = 6002;
constexpr int NewerSettingsRegister = 65221; // address, speed high, speed low, parity, stop bits
constexpr int NewerSettingsCount = 5;
constexpr int NewerMBusRegister = 65230;     // M-Bus speed bit/s, query timeout, poll timeout
constexpr int NewerMBusCount = 3;
constexpr int OlderImageRegister = 3000;
// In order: Modbus address, settings word, M-Bus speed code, M-Bus timeout, poll timeout.
// ConfigImage writes the same order, so Open and the image must change together.
constexpr int OlderHeadCount = 5;
constexpr int NewerImageRegister = 30000;
constexpr int CommitRegister = 59990;        // write 1: take the image; read: word sum, low first
constexpr int NewerSlaveStateRegister = 9000;
constexpr int OlderSlaveStateRegister = 2000;

constexpr uint32_t MaxNewerModbusBaudrate = 256000;
constexpr uint32_t FactoryModbusBaudrate = 57600;
constexpr uint8_t FactoryMBusBaudCode = 4; // 2400 bit/s, also the code of a speed not in the table
// What an erased register reads as: BlankCheck demands it, and Open and VerifyConfig take it as a
// setting that was never written.
constexpr uint16_t BlankWord = 0xFFFF;
constexpr int ModeConfirmMs = 60000;
constexpr int SerialRegsPerRequest = 64;

// Largest value of a datapoint's record coordinates the image words carry, and the largest value
// size a record has (the length byte of a variable-length record).
constexpr int32_t MaxCoordinate = 65535;
constexpr int32_t MaxDataSize = 252;

QString SettingsWriteFailed() { return QStringLiteral("Cannot download config into MBUS module!"); }
QString VerifyReadFailed() { return QStringLiteral("Cannot read register from TULK-MBUSx-SIO module!"); }

// Chooses the request size of the newer gateways; a device name other than these two is handled as
// serial, with 64 registers per request.
bool IsTcpDevice(const QString& device)
{
    return device == QLatin1String("TCP/IP") || device == QLatin1String("MB/TCP");
}

} // namespace

// The base class opens first, then the request size is set, because the reads below depend on
// both. With skipSettings the line settings of this object stay as they were. False means a read
// failed; fields filled before that keep their new values.
bool TMBusConverter::Open(bool skipSettings)
{
    TBaseConverter::Open(skipSettings);
    if (IsNewerGroup())
        SetMaxRegsPerFrame(IsTcpDevice(GetDevice()) ? EthRegsPerRequest : SerialRegsPerRequest);
    if (skipSettings)
        return true;
    if (IsNewerGroup()) {
        if (!ReadHoldingRegisters(NewerSettingsRegister, NewerSettingsCount))
            return false;
        const uint16_t address = PopRxRegister();
        // Clamped before narrowing, so a blank 0xFFFF gives 255 and 256 does not wrap round to 0.
        ModbusAddress = address > 255 ? 255 : uint8_t(address);
        const uint32_t baud = PopRxLong(true);
        // Blank registers read as 0xFFFFFFFF, which is above 256000 and so becomes 57600.
        ModbusBaudrate = baud > MaxNewerModbusBaudrate ? FactoryModbusBaudrate : baud;
        SetModbusParity(uint8_t(std::min<uint16_t>(PopRxRegister(), 255)));
        SetModbusTwoStopBits(uint8_t(std::min<uint16_t>(PopRxRegister(), 255)));
        if (!ReadHoldingRegisters(NewerMBusRegister, NewerMBusCount))
            return false;
        const int code = MBusCodeOfSpeed(PopRxRegister());
        // For example 9600 gives code 6, while a blank 65535 is not in the speed table and gives
        // code 4.
        MBusBaudCode = code < 0 ? FactoryMBusBaudCode : uint8_t(code);
        MBusTimeout = PopRxRegister();
        MBusPollTimeout = PopRxRegister();
        return true;
    }
    // Firmware before the five-word head has its first meter word at 3004, not a poll timeout.
    const int count = Identification.FirmwareVersion() >= 0x4108 ? OlderHeadCount : OlderHeadCount - 1;
    if (!ReadHoldingRegisters(OlderImageRegister, count))
        return false;
    const uint16_t address = PopRxRegister();
    ModbusAddress = address == BlankWord ? 255 : uint8_t(address & 0xFF);
    uint16_t settings = PopRxRegister();
    // Left as it is, a blank word would decode as speed code 15 with two stop bits; zero gives
    // code 0, no parity and one stop bit.
    if (settings == BlankWord)
        settings = 0;
    // For the older group this field holds a four-bit speed code, not bit/s as in the newer group.
    // For example 0x56 splits into code 6, two stop bits (0x10) and even parity (0x40).
    ModbusBaudrate = settings & 0x0F;
    const bool even = settings & 0x40;
    const bool odd = settings & 0x80;
    // Even is 1 and odd is 2; both flags set together count as no parity, the same as neither.
    ModbusParity = even && !odd ? 1 : (odd && !even ? 2 : 0);
    ModbusTwoStopBits = (settings & 0x10) ? 1 : 0;
    const uint16_t code = PopRxRegister();
    // Codes 0 to 6 are the ones with an older speed in the table; anything higher, a blank word
    // included, becomes 0.
    MBusBaudCode = code > 6 ? 0 : uint8_t(code);
    MBusTimeout = PopRxRegister();
    // With a four-word head there is nothing left to pop, and MBusPollTimeout keeps the value it
    // had.
    if (count == OlderHeadCount)
        MBusPollTimeout = PopRxRegister();
    return true;
}

// Writes the mode and returns only once the gateway reads it back, apart from mode 3 of the newer
// group. Every failure sets LastError and throws the same busy message, so a caller that gets
// control back may go on to the next step.
void TMBusConverter::SetMode(uint8_t mode)
{
    const auto busy = [this]() -> void {
        LastError = LoadResFormat(SConverterBusy, {Name});
        throw Exception(LastError);
    };
    // The newer group takes modes 0 to 3, the older 0 to 2; a higher one is refused before
    // anything is sent.
    if (mode > (IsNewerGroup() ? 3 : 2))
        busy();
    ClearTxRegisters();
    PushTxRegister(mode);
    if (IsNewerGroup() && mode == 3) {
        // The LEVEL converter mode is never read back; a refused write still counts.
        Sleep(1000);
        if (!WriteRegisters(ModeRegister))
            busy();
        return;
    }
    if (!WriteRegisters(ModeRegister))
        busy();
    TTimeout deadline;
    deadline.SetDuration(ModeConfirmMs);
    deadline.Start();
    // A failed read ends the wait at once, while a different value is retried about every second
    // until the deadline. The deadline is tested after the comparison, so a match in the last pass
    // still counts.
    for (;;) {
        if (!ReadHoldingRegisters(ModeRegister, 1))
            busy();
        const uint16_t value = PopRxRegister();
        Sleep(1000);
        if (value == mode) {
            if (IsNewerGroup())
                Sleep(1000);
            return;
        }
        if (deadline.Expired())
            busy();
    }
}

// Sets SecondarySupported, which ConfigImage uses to decide whether each older slot carries four
// address words. It must therefore run before an image is built, and CheckConfig sees to that.
void TMBusConverter::CheckSecondaryAddressing()
{
    if (!Identified) {
        SecondarySupported = false;
        throw Exception(QStringLiteral("Product ID isn't valid! Function terminated!"));
    }
    const uint16_t firmware = Identification.FirmwareVersion();
    // Secondary addressing and the request size that goes with the answer, by model and firmware.
    const TModelLimits& model = ModelCatalogue::Entry(TypeCode).Limits;
    // A model without a request size in the catalogue counts as unsupported whatever its firmware,
    // and the current request size is left alone.
    const bool known = model.RequestRegisters > 0;
    SecondarySupported = known && firmware >= model.SecondaryFromFirmware;
    if (known)
        SetMaxRegsPerFrame(SecondarySupported ? model.SecondaryRequestRegisters : model.RequestRegisters);
    if (SecondarySupported)
        return;
    // Lack of support matters only if a meter uses secondary addressing; with primary addresses
    // alone the check passes.
    for (const auto& m : Meters)
        if (m->AddressMode == 1)
            throw Exception(QStringLiteral("This converter version doesn't suppot secondary addressing!\n"
                                           "Please update converter to newest version for this feature or use "
                                           "primary addressing instead!"));
}

void TMBusConverter::ReadSlaveStates()
{
    // The size of SlaveStates decides how many registers are requested, and it is not changed
    // here. A short answer throws before the copy, so the earlier states survive and the copy
    // stays inside the received registers.
    const int count = int(SlaveStates.size());
    if (!ReadHoldingRegisters(IsNewerGroup() ? NewerSlaveStateRegister : OlderSlaveStateRegister, count)
        || GetRxRegisterCount() < count) {
        LastError = LoadResString(SReadingSlaveStatesFailed);
        throw Exception(LastError);
    }
    const uint16_t* values = RxBuffer();
    std::copy(values, values + count, SlaveStates.begin());
}

// ---- Configuration -----------------------------------------------------------------------------

void TMBusConverter::CheckConfig()
{
    const int datapoints = IsNewerGroup() ? Meters.CountDatapoints() : Meters.CountDatapointsChecked();
    if (datapoints > MaxDatapoints())
        throw Exception(LoadResString(SConfigCheckFailed));
    // Coordinates and sizes travel as single words, and a value's size decides its register
    // count: anything a decoded record cannot have is refused before it reaches a gateway.
    for (const auto& m : Meters)
        for (int i = 0; i < m->Datapoints.Count(); ++i) {
            const TMBusDatapoint& dp = *m->Datapoints.GetDatapoint(i);
            // The datapoint number in the message counts from 1, unlike the loop index.
            const auto refuse = [&](const QString& what) {
                throw Exception(QStringLiteral("%1, datapoint %2 (%3): %4").arg(m->Caption).arg(i + 1).arg(dp.Caption, what));
            };
            if (!InRange(dp.MBUSDataSize, 0, MaxDataSize))
                refuse(QStringLiteral("the value size %1 is outside 0..%2!").arg(dp.MBUSDataSize).arg(MaxDataSize));
            if (!InRange(dp.MBUSDataRecord, 0, MaxCoordinate))
                refuse(QStringLiteral("the record %1 is outside 0..%2!").arg(dp.MBUSDataRecord).arg(MaxCoordinate));
            if (!InRange(dp.MBUSDataIndex, 0, MaxCoordinate))
                refuse(QStringLiteral("the data index %1 is outside 0..%2!").arg(dp.MBUSDataIndex).arg(MaxCoordinate));
        }
    // Comes last, so a refused datapoint leaves SecondarySupported and the request size untouched.
    CheckSecondaryAddressing();
}

// A successful write only shows that the command was accepted; BlankCheck afterwards finds out
// whether the memory is really empty.
void TMBusConverter::SendEraseCommand()
{
    ClearTxRegisters();
    PushTxRegister(1);
    if (!WriteRegisters(EraseRegister))
        throw Exception(LoadResString(SEraseFailed));
}

void TMBusConverter::BlankCheck()
{
    const auto failed = [] { throw Exception(LoadResString(SBlankCheckFailed)); };
    // The older check covers every word a download of the largest image may have written.
    const int start = IsNewerGroup() ? CommitRegister : OlderImageRegister;
    // The newer group is judged by its two checksum words alone. Both blank make 0xFFFFFFFF, the
    // same sum ConfigImage gives for a configuration without meters.
    const int count = IsNewerGroup() ? 2 : OlderImageCapacity();
    if (!ReadHoldingRegisters(start, count) || GetRxRegisterCount() < count)
        failed();
    for (int i = 0; i < count; ++i)
        if (RxBuffer()[i] != BlankWord)
            failed();
}

// An upper bound: the address words are counted even when secondary addressing is off. With 20
// meters and 160 datapoints it is 5 + 100 + 320 = 425 words. Negative limits count as zero.
int TMBusConverter::OlderImageCapacity() const
{
    // Five head words, and per slot one word plus four address words.
    return OlderHeadCount + std::max<int>(0, MaxMeters()) * 5 + 2 * std::max<int>(0, MaxDatapoints());
}

// The order matters: the configuration is checked before the gateway is touched, so a refused one
// leaves the stored data intact. Mode 1 must be confirmed before the erase command, and the blank
// check needs the erase behind it. The status values run on to 1000 in the callers.
void TMBusConverter::RunEraseSteps()
{
    DoStatus(LoadResString(SCheckingConfig), 200);
    CheckConfig();
    DoStatus(LoadResString(SActivateConfigMode), 400);
    SetMode(1);
    DoStatus(LoadResString(SErasingConfig), 600);
    SendEraseCommand();
    BlankCheck();
}

// The words must keep the order in which Open pops them, the speed with its high word first. The
// two blocks are separate writes, so a failure of the second leaves the first already written.
void TMBusConverter::WriteNewerSettings()
{
    ClearTxRegisters();
    PushTxRegister(ModbusAddress);
    PushTxLong(ModbusBaudrate, true);
    PushTxRegister(ModbusParity);
    PushTxRegister(ModbusTwoStopBits);
    if (!WriteRegisters(NewerSettingsRegister))
        throw Exception(SettingsWriteFailed());
    ClearTxRegisters();
    const uint32_t speed = MBusSpeedOfCode(MBusBaudCode, true);
    // A code missing from the table yields 0 and is replaced by 2400 bit/s. The cast loses
    // nothing, as the highest newer speed is 57600.
    PushTxRegister(uint16_t(speed ? speed : MBusSpeedOfCode(FactoryMBusBaudCode, true)));
    PushTxRegister(MBusTimeout);
    PushTxRegister(MBusPollTimeout);
    if (!WriteRegisters(NewerMBusRegister))
        throw Exception(SettingsWriteFailed());
}

void TMBusConverter::EraseConfiguration()
{
    RunEraseSteps();
    if (IsNewerGroup()) {
        DoStatus(LoadResString(SDownloading), 800);
        // The factory values go into this object's fields as well as to the gateway, so the
        // settings held before are gone. For the older group the fields keep their values.
        ModbusAddress = 255;
        ModbusBaudrate = FactoryModbusBaudrate;
        ModbusParity = 0;
        ModbusTwoStopBits = 0;
        MBusBaudCode = FactoryMBusBaudCode;
        MBusTimeout = 65535;
        MBusPollTimeout = 65535;
        WriteNewerSettings();
    }
    Restart();
    DoStatus(LoadResString(SDownloadingDone), 1000);
}

void TMBusConverter::DownloadConfig()
{
    if (IsNewerGroup()) {
        // Both limits are tested before RunEraseSteps, so an oversized configuration never costs
        // the gateway its stored one.
        const int used = Meters.CountModbusRegisters();
        if (used > MaxModbusRegisters())
            throw Exception(QStringLiteral("Cannot download config into MBUS module! Too many MODBUS registers configured:"
                                           "Used:%1,Max:%2 Try to delete some of the meter datapoints or reduce the "
                                           "MODBUS datatypes in the mapping for some values!")
                                .arg(used)
                                .arg(MaxModbusRegisters()));
        if (Meters.Count() > MaxMeters())
            throw Exception(QStringLiteral("Cannot download config into MBUS module! Too many meters configured:"
                                           "Used:%1,Max:%2 Try to delete some of the meters from your gateway!")
                                .arg(Meters.Count())
                                .arg(MaxMeters()));
        RunEraseSteps();
        DoStatus(LoadResString(SDownloading), 800);
        // CheckSecondaryAddressing, run within the erase steps, may have set the catalogue's
        // request size, so the size for the connection is set again.
        SetMaxRegsPerFrame(IsTcpDevice(GetDevice()) ? EthRegsPerRequest : SerialRegsPerRequest);
        WriteNewerSettings();
        // Must follow WriteNewerSettings, because both fill the same transmit registers and
        // building the image clears them first.
        BuildConfigImage();
        if (!WriteRegisters(NewerImageRegister))
            throw Exception(LoadResString(SDownloadFailed));
        // The image is committed only after all of it was written; a failed image write throws
        // before this point.
        ClearTxRegisters();
        PushTxRegister(1);
        if (!WriteRegisters(CommitRegister))
            throw Exception(LoadResString(SDownloadFailed));
    } else {
        RunEraseSteps();
        DoStatus(LoadResString(SDownloading), 800);
        BuildConfigImage();
        const int previous = GetMaxRegsPerFrame();
        // The image goes out in requests of 64 or 32 registers: a previous size of 125 gives 64,
        // one of 50 gives 32. The previous size is put back afterwards.
        SetMaxRegsPerFrame(previous >= 64 ? 64 : 32);
        if (!WriteRegisters(OlderImageRegister))
            throw Exception(LoadResString(SDownloadFailed));
        SetMaxRegsPerFrame(previous);
    }
    Restart();
    DoStatus(LoadResString(SDownloadingDone), 1000);
}

// Throws at the first difference and returns quietly on a match. CheckConfig is needed here too,
// since it settles SecondarySupported and with it the layout of the older image.
void TMBusConverter::VerifyConfig()
{
    CheckConfig();
    if (IsNewerGroup()) {
        if (!ReadHoldingRegisters(NewerMBusRegister, NewerMBusCount))
            throw Exception(VerifyReadFailed());
        uint16_t speed = PopRxRegister();
        // A blank speed register stands for 2400 bit/s, matching the default Open uses.
        if (speed == BlankWord)
            speed = uint16_t(MBusSpeedOfCode(FactoryMBusBaudCode, true));
        const uint16_t timeout = PopRxRegister();
        const uint16_t pollTimeout = PopRxRegister();
        const bool speedMatches = MBusCodeOfSpeed(speed) < 0 || MBusSpeedOfCode(MBusBaudCode, true) == speed;
        if (!speedMatches || timeout != MBusTimeout || pollTimeout != MBusPollTimeout)
            throw Exception(QStringLiteral("Invalid configuration of MBUS parameters in TULK-MBUSx-SIO module! Maybe "
                                           "you have to download your configuration again!!"));
        if (!ReadHoldingRegisters(CommitRegister, 2))
            throw Exception(VerifyReadFailed());
        // The newer image is not read back; only its word sum is compared. The low word comes
        // first, so 0x0002 followed by 0x0001 is 0x00010002.
        const uint32_t sum = PopRxLong(false);
        // Called for its side effect: it recalculates ImageChecksum from the present meters, and
        // the returned words are not needed.
        ConfigImage();
        if (sum != ImageChecksum)
            throw Exception(QStringLiteral("Configuration in TULK-MBUSx-SIO module is not identical to configuration "
                                           "in PC tool! Maybe you have to download your configuration again!!"));
        return;
    }
    // The whole image is compared: a shorter read would miss the datapoint words at its tail
    // whenever the head has five words or the slots carry secondary addresses.
    const std::vector<uint16_t> image = ConfigImage();
    // For example a five-word head, three slots without address words and two datapoints give 5 +
    // 3 + 4 = 12 registers. The received count is tested before the comparison, which would
    // otherwise run past the answer.
    const int count = int(image.size());
    if (!ReadHoldingRegisters(OlderImageRegister, count) || GetRxRegisterCount() < count
        || !std::equal(image.begin(), image.end(), RxBuffer()))
        throw Exception(LoadResString(SConfigDifferent));
}
