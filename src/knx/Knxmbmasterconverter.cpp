/*
 * Keeps the configuration of a KNX gateway that polls Modbus slaves, and moves it to and from the
 * device and the project file. Two tables make it up, the register-to-group mappings and the poll
 * requests, each with its own count of used rows. The rows store small codes, which the constant
 * tables turn into texts for the line dialogue, the XML and the report. A download stops the
 * polling, sends settings and tables, then resets the device and restarts polling; an upload
 * gathers everything in a TMbMasterImage before the converter changes.
 */
#include "knx/Knxmbmasterconverter.h"

#include <algorithm>
#include <memory>

#include "comm/Asciidialogue.h"
#include "comm/Valuegrid.h"
#include "knx/Knxfamily.h"
#include "platform/Sleep.h"
#include "platform/Exception.h"
#include "platform/Modelbudget.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <typeinfo>
#include <utility>

namespace {

// BIT takes code 1, so each number type sits one code above its twin in GatewayModbusDatatypeRows:
// UINT16 is 2 here and 1 there, FLOAT32 8 and 7. CheckEntryValue relies on that shift and
// ModbusRegisters is indexed by these codes, so a type added or moved here must be carried into
// both.
constexpr TCodeText ModbusDatatypeRows[] = {
    {1, "BIT"}, {2, "UINT16"}, {3, "SINT16"}, {4, "UINT32"}, {5, "SINT32"}, {6, "UINT32R"},
    {7, "SINT32R"}, {8, "FLOAT32"}, {9, "FLOAT32R"}, {10, "DOUBLE64"}, {11, "DOUBLE64R"},
    {12, "GENERIC"}, {13, "ASCII"},
};
// Registers of each Modbus datatype code, index = code.
constexpr int ModbusRegisters[] = {0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 4, 4, 4, 4};

// A row holds the stored code, the text for the report and the short text for the device and the
// project file. The stored code is not the Modbus function: in the command rows below, code 7
// stands for function 15 and code 9 for function 23.
constexpr TKNXMBMASTERConverter::TTriggerOrCommand TriggerRows[] = {
    {0, "No Trigger", "NO"},
    {1, "Cyclic", "C"},
    {2, "Every 1s", "C_1S"},
    {3, "Every 10s", "C_10S"},
    {4, "Every 60s", "C_60S"},
    {5, "On KNX value received", "KNX"},
};

// The number before the colon is the Modbus function code of the request; 99 is a pause.
constexpr TKNXMBMASTERConverter::TTriggerOrCommand CommandRows[] = {
    {0, "0:NOTHING", "0:NO"},
    {1, "1:Read Coils", "1:RC"},
    {2, "2:Read Discrete Inputs", "2:RDI"},
    {3, "3:Read Multiple Holding Registers", "3:RMHR"},
    {4, "4:Read Input Registers", "4:RIR"},
    {5, "5:Write Single Coil", "5:WSC"},
    {6, "6:Write Single Holding Register", "6:WSHR"},
    {7, "15:Write Multiple Coils", "15:WMC"},
    {8, "16:Write Multiple Holding Register", "16:WMHR"},
    {9, "23:Read/Write Multiple Registers", "23:RWMR"},
    {10, "99:Pause in ms", "99:PMS"},
};

using TRows = std::span<const TKNXMBMASTERConverter::TTriggerOrCommand>;

QString DisplayText(TRows rows, int code)
{
    const auto* row = FindRow(rows, code);
    return row ? QString::fromLatin1(row->Display) : QStringLiteral("ERR");
}

// An unlisted code yields ERR instead of failing; CodeOfText does not find that text either and
// turns it into 0 when it is read back.
QString ShortText(TRows rows, int code)
{
    const auto* row = FindRow(rows, code);
    return row ? QString::fromLatin1(row->CodeText) : QStringLiteral("ERR");
}

// A text that matches no short form becomes 0, which is a real row in both tables: No Trigger and
// 0:NOTHING. An unknown word in a reply or a file therefore raises no error here.
int CodeOfText(TRows rows, const QString& text)
{
    const auto* row = FindRow(rows, text, [](const auto& r) { return QLatin1String(r.CodeText); });
    return row ? row->Code : 0;
}

const QString Rule68(68, QLatin1Char('='));
const QString Line68(68, QLatin1Char('-'));

} // namespace

const std::span<const TCodeText> TKNXMBMASTERConverter::ModbusDatatypes{ModbusDatatypeRows};
const std::span<const TKNXMBMASTERConverter::TTriggerOrCommand> TKNXMBMASTERConverter::Triggers{TriggerRows};
const std::span<const TKNXMBMASTERConverter::TTriggerOrCommand> TKNXMBMASTERConverter::Commands{CommandRows};

// The code itself is the index, and the bounds test keeps a code outside 0..13 from reading past
// the table. Such codes and code 0 give 0 registers; DOUBLE64, code 10, gives 4.
int TKNXMBMASTERConverter::ModbusDatatypeRegisters(int code)
{
    return code >= 0 && code < int(std::size(ModbusRegisters)) ? ModbusRegisters[code] : 0;
}

QString TKNXMBMASTERConverter::TriggerToStr(int code) { return DisplayText(Triggers, code); }
QString TKNXMBMASTERConverter::TriggerToCode(int code) { return ShortText(Triggers, code); }
int TKNXMBMASTERConverter::CodeToTrigger(const QString& text) { return CodeOfText(Triggers, text); }
QString TKNXMBMASTERConverter::CommandToStr(int code) { return DisplayText(Commands, code); }
QString TKNXMBMASTERConverter::CommandToCode(int code) { return ShortText(Commands, code); }
int TKNXMBMASTERConverter::CodeToCommand(const QString& text) { return CodeOfText(Commands, text); }

TKNXMBMASTERConverter::TKNXMBMASTERConverter(int16_t typeCode) : TBaseConverter(typeCode)
{
    // Code 1 is 19200 in the Rates table of GetInfoText; the gateway's rate is handled as such a
    // code, not as a number of baud.
    DeviceSettings.SetBaudCode(1);
}

// An invalid text is not refused: it replaces the stored address with 0xFFFF, the value that
// 15.15.255 also gives (15 << 12 | 15 << 8 | 255).
uint32_t TKNXMBMASTERConverter::SetPhysicalAddress(const QString& text)
{
    KnxPhysicalAddress = uint32_t(TKNXConverter::ParsePhysicalAddressText(text).value_or(0xFFFF));
    return KnxPhysicalAddress;
}

int TKNXMBMASTERConverter::RegisterCountOfEntry(int i) const
{
    // The limit is the used count, not the table size, because rows behind KnxEntryCount can still
    // hold data of a longer earlier table.
    if (i < 0 || i >= KnxEntryCount)
        return 0;
    return ModbusDatatypeRegisters(KnxEntries[size_t(i)].MODBUSDatatype);
}

int64_t TKNXMBMASTERConverter::RegisterAfterEntry(int i) const
{
    if (i < 0 || i >= KnxEntryCount)
        return 0;
    // The sum is taken in 64 bits, since a register near the int32_t limit plus its count would
    // overflow. A FLOAT32 entry at register 100 gives 102.
    return int64_t(KnxEntries[size_t(i)].MODBUSRegister) + RegisterCountOfEntry(i);
}

int TKNXMBMASTERConverter::InitKnxEntry(int i)
{
    return InitTableRow(KnxEntries, KnxEntryCount, i, [&](KNXMBMASTERConfigStruct& e) {
        const KNXMBMASTERConfigStruct* previous = i > 0 ? &KnxEntries[size_t(i - 1)] : nullptr;
        // A previous row at register 10 with type UINT32 takes two registers, so the new one
        // starts at 12. Row i - 1 must be a used entry, or RegisterCountOfEntry would give 0.
        e.MODBUSRegister = previous ? previous->MODBUSRegister + RegisterCountOfEntry(i - 1) : 0;
        e.MODBUSUnitID = 0;
        e.MODBUSDatatype = 2;
        // The last group address, 31.7.255, repeats rather than count into a text that does not
        // read back.
        e.KNXGroup = previous ? std::min(previous->KNXGroup + 1, 0xFFFF) : 0;
        e.KNXDatatype = 1;
        e.KNXDirection = 3;
        e.KNXDelta = 0.1;
        e.KNXInterval = 60;
        e.Factor = 1.0;
        e.Comment = QStringLiteral("no comment");
    });
}

int TKNXMBMASTERConverter::DeleteKnxEntry(int i)
{
    return DeleteTableRow(KnxEntries, KnxEntryCount, i);
}

int TKNXMBMASTERConverter::InitPollEntry(int i)
{
    return InitTableRow(PollEntries, PollEntryCount, i, [&](KNXMBMASTERPollConfigStruct& e) {
        // Only the unit is taken from the row before, with 1 for the first row. The rest is fixed:
        // a cyclic trigger (1) and command 3, Read Multiple Holding Registers, for one register
        // from 0.
        e.UnitID = i > 0 ? PollEntries[size_t(i - 1)].UnitID : 1;
        e.Trigger = 1;
        e.Command = 3;
        e.Start = 0;
        e.Length = 1;
        e.Timeout = 1000;
        e.Repeats = 1;
        e.Pause = 0;
        e.Comment = QStringLiteral("no comment");
    });
}

int TKNXMBMASTERConverter::DeletePollEntry(int i)
{
    return DeleteTableRow(PollEntries, PollEntryCount, i);
}

void TKNXMBMASTERConverter::Assign(const TSerialPort& source)
{
    // Equal typeid means both objects have the same dynamic type, which makes the static_cast
    // valid; any other source passes only through the base Assign. This block leaves the physical
    // address and Title as they are.
    if (typeid(source) == typeid(*this)) {
        const auto& gateway = static_cast<const TKNXMBMASTERConverter&>(source);
        SetMasterAddress(gateway.MasterAddress);
        DeviceSettings.Assign(gateway.DeviceSettings);
        KnxEntryCount = gateway.KnxEntryCount;
        KnxEntries.CopyRows(gateway.KnxEntries, size_t(KnxEntryCount));
        PollEntryCount = gateway.PollEntryCount;
        PollEntries.CopyRows(gateway.PollEntries, size_t(PollEntryCount));
    }
    TBaseConverter::Assign(source);
}

// Returns -1 when the entry does not exist, -2 when its direction is neither WRITE (2) nor
// READ-WRITE (3), and -3 when its type lies outside the number types 2 (UINT16) to 11 (DOUBLE64R),
// as BIT, GENERIC and ASCII do.
int TKNXMBMASTERConverter::WriteEntryValue(int i, const QString& text)
{
    if (i < 0 || i >= KnxEntryCount)
        return -1;
    const KNXMBMASTERConfigStruct& e = std::as_const(KnxEntries)[size_t(i)];
    if (e.KNXDirection != 2 && e.KNXDirection != 3)
        return -2;
    if (e.MODBUSDatatype < 2 || e.MODBUSDatatype > 11)
        return -3;
    // CheckEntryValue is an argument, so it runs before WriteGatewayValue opens the connection; a
    // text that does not fit the type raises its error with the device untouched.
    WriteGatewayValue(*this, e.MODBUSRegister, CheckEntryValue(i, text));
    return 0;
}

// Leaves the checks to the caller: i must be a used entry with a type of 2..11, which the
// subtraction turns into the 1..10 that GatewayValueRegisters takes. FLOAT32 goes in as 8 - 1 = 7.
std::vector<uint16_t> TKNXMBMASTERConverter::CheckEntryValue(int i, const QString& text) const
{
    // The number types follow "BIT" here: one code above those of the other gateways.
    return GatewayValueRegisters(KnxEntries[size_t(i)].MODBUSDatatype - 1, text);
}

// ---- configuration dialogue ----------------------------------------------------------------

namespace {

// What one upload reads, taken into the converter only when all of it arrived.
struct TMbMasterImage {
    // UploadConfig fills this with the converter's settings first, so a parity or stop bit step
    // that its gate leaves out keeps the present value.
    TCommSettings Settings;
    int32_t PhysicalAddress = 0xFFFF;
    std::array<KNXMBMASTERConfigStruct, TKNXMBMASTERConverter::MaxEntryCount> KnxEntries{};
    std::array<KNXMBMASTERPollConfigStruct, TKNXMBMASTERConverter::MaxEntryCount> PollEntries{};
};

using TConverter = TKNXMBMASTERConverter;

// The gateway's polling of its slaves must stop before its configuration changes; the line goes
// twice and unprefixed, so that a device busy polling takes at least one.
constexpr TAsciiStep BreakStep{"#BRK", -1, TReplyTest::None, nullptr, "Cannot stop MB MASTER in %1 converter!",
                               nullptr, nullptr, true, true};
constexpr int BreakPausesMs[] = {1, 2};

// Every line of a download and every reply goes to the trace file.
const TAsciiSetStep<TConverter> DownloadSteps[] = {
    {{"SMBADR:", 100, TReplyTest::Ok, nullptr, "Cannot set MODBUS address in %1 converter!",
      "%1 gives no answer(1)!", "Cannot set MODBUS address in %1 converter!", true},
     TAsciiGate::Every, [](const TConverter& c) { return QString::number(c.GetMasterAddress()); }},
    {{"SKNXADR:", 100, TReplyTest::Ok, nullptr, "Cannot set KNX address in %1 converter!",
      "%1 gives no answer(2)!", "Cannot set KNX address in %1 converter!", true},
     TAsciiGate::Every, [](const TConverter& c) { return c.PhysicalAddressToStr(); }},
    {{"SMBPAR:", 100, TReplyTest::Ok, nullptr, "Cannot set MODBUS parity in %1 converter!",
      "%1 gives no answer!(3)", "Cannot set MODBUS parity in %1 converter!", true},
     TAsciiGate::Parity, [](const TConverter& c) { return GatewayParityWord(c.ModbusParity); }},
    {{"SMBSTOP:", 100, TReplyTest::Ok, nullptr, "Cannot set MODBUS stop in %1 converter!",
      "%1 gives no answer!(3)", "Cannot set MODBUS stops in %1 converter!", true},
     TAsciiGate::StopBits, [](const TConverter& c) { return GatewayStopWord(c.ModbusTwoStopBits); }},
    {{"CC", 100, TReplyTest::Ok, nullptr, "Cannot clear config in %1 converter!",
      "%1 gives no answer!(4)", "Cannot clear config in %1 converter!", true}},
};
constexpr TAsciiStep EntryStep{"AC:", 100, TReplyTest::Ok, nullptr, "Download error record %2 to %1!",
                               "Download error record %2 to %1 - no answer!",
                               "Download error record %2 to %1 - wrong answer!", true};
constexpr TAsciiStep PollStep{"APC:", 100, TReplyTest::Ok, nullptr, "Download error MODBUS poll record %2 to %1!",
                              "Download error MODBUS poll record %2 to %1 - no answer!",
                              "Download error MODBUS poll record %2 to %1 - wrong answer!", true};
// Neither this step nor the next tests a reply, so the download cannot tell from them whether the
// device obeyed; the fixed pauses below give it its time.
constexpr TAsciiStep ResetStep{"RST", -1, TReplyTest::None, nullptr, "Cannot RESET %1 converter!", nullptr, nullptr, true};
constexpr TAsciiStep PollStartStep{"MBPOLLSTART", -1, TReplyTest::None, nullptr,
                                   "Cannot start MBMASTER activity in %1 converter!", nullptr, nullptr, true};
constexpr int ResetPauseMs = 5000;
constexpr int PollStartPauseMs = 100;
constexpr int BeforeRecordsMs = 50;

// Of an upload only the version and the framing steps are traced.
const TAsciiGetStep<TMbMasterImage> UploadSteps[] = {
    {{"GMBPAR", 100, TReplyTest::None, nullptr, "Cannot read MODBUS parity in %1 converter!",
      "%1 gives no answer!(3)", "Cannot read MODBUS parity in %1 converter!", true},
     TAsciiGate::Parity, [](TMbMasterImage& image, const QString& reply) { return ReadGatewayParity(image.Settings, reply); }},
    {{"GMBSTOP", 100, TReplyTest::None, nullptr, "Cannot read MODBUS stopbits in %1 converter!",
      "%1 gives no answer!(3)", "Cannot read MODBUS stopbits in %1 converter!", true},
     TAsciiGate::StopBits, [](TMbMasterImage& image, const QString& reply) { return ReadGatewayStopBits(image.Settings, reply); }},
    {{"GKNXADR", 100, TReplyTest::None, nullptr, "Cannot get KNX address in %1 converter!",
      "%1 gives no answer!", "Cannot get KNX address in %1 converter!"},
     TAsciiGate::Every, [](TMbMasterImage& image, const QString& reply) { return ReadKnxAddress(image.PhysicalAddress, reply); }},
};
constexpr TAsciiStep SizeStep{"GCS", 100, TReplyTest::Contains, "GCS:", "Cannot check config size in %1 converter!",
                              "%1 gives no answer!", "Cannot check config size in %1 converter!"};
constexpr TAsciiStep PollSizeStep{"GPCS", 100, TReplyTest::Contains, "GPCS:", "Cannot check poll config size in %1 converter!",
                                  "%1 gives no answer!", "Cannot check config size in %1 converter!"};
constexpr TAsciiStep RecordStep{"RC:", 100, TReplyTest::Contains, "KNX:", "Upload error record %2 from %1!",
                                "Upload error record %2 from %1 - no answer!",
                                "Upload error record %2 from %1 - wrong answer!"};
constexpr const char* RecordFormat = "Upload error record %2 from %1 - wrong format!";
constexpr TAsciiStep PollRecordStep{"RPC:", 100, TReplyTest::Contains, "POLL:", "Upload error poll record %2 from %1!",
                                    "Upload error poll record %2 from %1 - no answer!",
                                    "Upload error poll record %2 from %1 - wrong answer!"};
constexpr const char* PollRecordFormat = "Upload error poll record %2 from %1 - wrong format!";

// "KNX:" two characters, the record number, "=", then unit, register (as stored), Modbus type,
// the device's value, group, KNX type, direction, delta, interval, factor.
bool ReadMappingRecord(const QString& reply, int expectedIndex, KNXMBMASTERConfigStruct& e)
{
    // Nine commas split the reply into ten fields, one more than EntryLine sends: the device adds
    // its value as the fourth, f[3]. A reply with another record number than the one asked for is
    // turned down.
    const std::optional<QStringList> fields = RecordFields(reply, "KNX:", expectedIndex, ",,,,,,,,,");
    if (!fields)
        return false;
    const QStringList& f = *fields;
    e.MODBUSUnitID = int32_t(AsciiInteger(f[0]));
    e.MODBUSRegister = int32_t(AsciiInteger(f[1]));
    e.MODBUSDatatype = uint8_t(TConverter::StrToModbusDatatype(f[2]));
    e.MODBUSUploadValue = int32_t(AsciiInteger(f[3]));
    e.KNXGroup = TConverter::ParseGroupAddress(f[4]);
    e.KNXDatatype = uint8_t(TConverter::StrToKnxDatatype(f[5]));
    e.KNXDirection = uint8_t(TConverter::StrToKnxDirection(f[6]));
    e.KNXDelta = AsciiFloat(f[7]);
    e.KNXInterval = int32_t(AsciiInteger(f[8]));
    e.Factor = AsciiFloat(f[9]);
    // The device's record holds no comment, so an upload puts the default text in place of
    // whatever the row said before.
    e.Comment = QStringLiteral("no comment");
    return true;
}

// "POLL:" two characters, the record number, "=", then unit, trigger, command, start (as
// stored), length, timeout, repeats, pause.
bool ReadPollRecord(const QString& reply, int expectedIndex, KNXMBMASTERPollConfigStruct& e)
{
    // Seven commas give eight fields in the order PollLine writes them, so a change to one of the
    // two needs the same change in the other.
    const std::optional<QStringList> fields = RecordFields(reply, "POLL:", expectedIndex, ",,,,,,,");
    if (!fields)
        return false;
    const QStringList& f = *fields;
    e.UnitID = int32_t(AsciiInteger(f[0]));
    e.Trigger = uint8_t(TConverter::CodeToTrigger(f[1]));
    e.Command = uint8_t(TConverter::CodeToCommand(f[2]));
    e.Start = int32_t(AsciiInteger(f[3]));
    e.Length = int32_t(AsciiInteger(f[4]));
    e.Timeout = int32_t(AsciiInteger(f[5]));
    e.Repeats = int32_t(AsciiInteger(f[6]));
    e.Pause = int32_t(AsciiInteger(f[7]));
    e.Comment = QStringLiteral("no comment");
    return true;
}

} // namespace

QString TKNXMBMASTERConverter::EntryLine(const KNXMBMASTERConfigStruct& e)
{
    // The register goes out as stored, counted from 0, and not plus one as in the AC: line of
    // TKNXConverter. A first entry with its defaults starts 0,0,UINT16.
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
        .arg(e.MODBUSUnitID)
        .arg(e.MODBUSRegister)
        .arg(ModbusDatatypeToStr(e.MODBUSDatatype), GroupAddressToStr(e.KNXGroup),
             KnxDatatypeToStr(e.KNXDatatype), KnxDirectionToStr(e.KNXDirection), FloatText(e.KNXDelta))
        .arg(e.KNXInterval)
        .arg(FloatText(e.Factor));
}

QString TKNXMBMASTERConverter::PollLine(const KNXMBMASTERPollConfigStruct& e)
{
    // A first request with its defaults reads 1,C,3:RMHR,0,1,1000,1,0. The short texts are needed
    // because CodeOfText matches only those when the record is read back.
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8")
        .arg(e.UnitID)
        .arg(TriggerToCode(e.Trigger), CommandToCode(e.Command))
        .arg(e.Start)
        .arg(e.Length)
        .arg(e.Timeout)
        .arg(e.Repeats)
        .arg(e.Pause);
}

// The order matters: polling is stopped, the version is read because the gated steps depend on it,
// the settings go out, then mapping rows and poll rows. CC is the last of DownloadSteps, so the
// old configuration is cleared before the first AC: line adds a row. The reset and, after its
// pause, MBPOLLSTART end the download, as #BRK had halted the polling.
void TKNXMBMASTERConverter::DownloadConfig()
{
    const auto status = [this](const char* text, int progress) {
        DoStatus(QLatin1String(text) + Title + QStringLiteral(" converter ..."), progress);
    };
    status("Downloading data to ", 0);
    const TAsciiDialogueTraits& model = ModelCatalogue::Entry(TypeCode).Dialogue;
    TAsciiDialogue dialogue(*this, UnitAddress, Title);
    dialogue.SetTraceModule(KnxMbMasterTraceModule);
    for (const int pause : BreakPausesMs) {
        dialogue.Run(BreakStep);
        Sleep(unsigned(pause));
    }
    // The #BRK lines go out without a reply test; anything that came back is taken in here so that
    // it is not mistaken for the answer to the version request.
    dialogue.ReadAny();
    const int version = AsciiVersion(dialogue.Run(AsciiVersionStep));
    dialogue.Send<TConverter>(DownloadSteps, *this, model, version);
    status("Downloading data to ", 100);
    Sleep(BeforeRecordsMs);
    dialogue.SendRecords(EntryStep, std::clamp(KnxEntryCount, 0, MaxEntryCount),
                         [&](int i) { return EntryLine(std::as_const(KnxEntries)[size_t(i)]); },
                         [&](int progress) { status("Downloading KNX config data to ", progress); });
    status("Downloading MODBUS poll data to ", 100);
    Sleep(BeforeRecordsMs);
    dialogue.SendRecords(PollStep, std::clamp(PollEntryCount, 0, MaxEntryCount),
                         [&](int i) { return PollLine(std::as_const(PollEntries)[size_t(i)]); },
                         [&](int progress) { status("Downloading MODBUS poll config data to ", progress); });
    dialogue.Run(ResetStep);
    Sleep(ResetPauseMs);
    dialogue.Run(PollStartStep);
    Sleep(PollStartPauseMs);
    DoStatus(QStringLiteral("SUCCESS in downloading config to ") + Title + QStringLiteral(" converter"), 1000);
}

// Works in two phases: everything is read into a separate image, then copied over. If a step
// raises an error, the copy is not reached, the converter keeps its old tables and the unique_ptr
// frees the image. No upload step asks for the gateway's own Modbus address or baud code, so those
// stay as they are.
void TKNXMBMASTERConverter::UploadConfig()
{
    const auto status = [this](const char* text, int progress) {
        DoStatus(QLatin1String(text) + Title + QStringLiteral(" converter ..."), progress);
    };
    status("Uploading data from ", 0);
    const TAsciiDialogueTraits& model = ModelCatalogue::Entry(TypeCode).Dialogue;
    TAsciiDialogue dialogue(*this, UnitAddress, Title);
    dialogue.SetTraceModule(KnxMbMasterTraceModule);
    auto image = std::make_unique<TMbMasterImage>();
    image->Settings = DeviceSettings;
    image->PhysicalAddress = int32_t(KnxPhysicalAddress);
    const int version = AsciiVersion(dialogue.Run(AsciiVersionStep));
    dialogue.Read<TMbMasterImage>(UploadSteps, *image, model, version);
    const long long n = dialogue.ReadCount(SizeStep);
    status("Uploading data from ", 100);
    Sleep(BeforeRecordsMs);
    const int entries = dialogue.ReadRecords(RecordStep, RecordFormat, n, image->KnxEntries, ReadMappingRecord,
                                             [&](int progress) { status("Uploading data from ", progress); });
    const long long m = dialogue.ReadCount(PollSizeStep);
    status("Uploading poll data from ", 100);
    Sleep(BeforeRecordsMs);
    const int polls = dialogue.ReadRecords(PollRecordStep, PollRecordFormat, m, image->PollEntries, ReadPollRecord,
                                           [&](int progress) { status("Uploading poll data from ", progress); });
    // Only a complete reading replaces what the converter held.
    SetModbusParity(image->Settings.Parity);
    SetModbusTwoStopBits(image->Settings.StopBits);
    KnxPhysicalAddress = uint32_t(image->PhysicalAddress);
    // Rows behind the new count are not cleared; they stay out of sight because saving, reporting
    // and downloading go by KnxEntryCount.
    for (int i = 0; i < entries; ++i)
        KnxEntries[size_t(i)] = image->KnxEntries[size_t(i)];
    KnxEntryCount = entries;
    for (int i = 0; i < polls; ++i)
        PollEntries[size_t(i)] = image->PollEntries[size_t(i)];
    PollEntryCount = polls;
    DoStatus(QStringLiteral("SUCCESS in uploading poll config from ") + Title + QStringLiteral(" converter"), 1000);
}


void TKNXMBMASTERConverter::SaveToXML(TXmlWriter& element)
{
    {
        // While these two live, the base part writes the gateway's parity and stop bits under its
        // own attribute names. The inner block ends before the next attribute, and the destructors
        // put the port's values back even if the base part throws.
        TScopedValue<uint8_t> parity(Parity, ModbusParity);
        TScopedValue<uint8_t> stops(StopBits, ModbusTwoStopBits);
        TBaseConverter::SaveToXML(element);
    }
    // All attributes have to be written before the first child element, since they belong to the
    // start tag. The baud attribute holds the code, such as 1, not the rate.
    element.writeAttribute(QStringLiteral("modbus_adr"), QString::number(MasterAddress));
    element.writeAttribute(QStringLiteral("modbus_br"), QString::number(BaudCode));
    element.writeAttribute(QStringLiteral("knx_adr"), QString::number(KnxPhysicalAddress));
    element.writeAttribute(QStringLiteral("knx_config_max"), QString::number(MaxEntryCount));
    element.writeAttribute(QStringLiteral("knx_config_size"), QString::number(KnxEntryCount));
    element.writeAttribute(QStringLiteral("knx_poll_config_max"), QString::number(MaxEntryCount));
    element.writeAttribute(QStringLiteral("knx_poll_config_size"), QString::number(PollEntryCount));
    // Each child carries its index, by which LoadFromXML finds the row again. MODBUSUploadValue,
    // the value read from the device, is not saved.
    for (int i = 0; i < KnxEntryCount; ++i) {
        const KNXMBMASTERConfigStruct& e = std::as_const(KnxEntries)[size_t(i)];
        element.writeStartElement(QStringLiteral("KNX"));
        element.writeAttribute(QStringLiteral("index"), QString::number(i));
        element.writeAttribute(QStringLiteral("MODBUSUnitID"), QString::number(e.MODBUSUnitID));
        element.writeAttribute(QStringLiteral("MODBUSRegister"), QString::number(e.MODBUSRegister));
        element.writeAttribute(QStringLiteral("MODBUSDatatype"), ModbusDatatypeToStr(e.MODBUSDatatype));
        element.writeAttribute(QStringLiteral("KNXGroup"), GroupAddressToStr(e.KNXGroup));
        element.writeAttribute(QStringLiteral("KNXDatatype"), KnxDatatypeToStr(e.KNXDatatype));
        element.writeAttribute(QStringLiteral("KNXDirection"), KnxDirectionToStr(e.KNXDirection));
        element.writeAttribute(QStringLiteral("KNXDelta"), FloatText(e.KNXDelta));
        element.writeAttribute(QStringLiteral("KNXInterval"), QString::number(e.KNXInterval));
        element.writeAttribute(QStringLiteral("Factor"), FloatText(e.Factor));
        element.writeAttribute(QStringLiteral("Comment"), e.Comment);
        element.writeEndElement();
    }
    for (int i = 0; i < PollEntryCount; ++i) {
        const KNXMBMASTERPollConfigStruct& e = std::as_const(PollEntries)[size_t(i)];
        element.writeStartElement(QStringLiteral("POLL"));
        element.writeAttribute(QStringLiteral("index"), QString::number(i));
        element.writeAttribute(QStringLiteral("UnitID"), QString::number(e.UnitID));
        element.writeAttribute(QStringLiteral("Trigger"), TriggerToCode(e.Trigger));
        element.writeAttribute(QStringLiteral("Command"), CommandToCode(e.Command));
        element.writeAttribute(QStringLiteral("Start"), QString::number(e.Start));
        element.writeAttribute(QStringLiteral("Length"), QString::number(e.Length));
        element.writeAttribute(QStringLiteral("Timeout"), QString::number(e.Timeout));
        element.writeAttribute(QStringLiteral("Repeats"), QString::number(e.Repeats));
        element.writeAttribute(QStringLiteral("Pause"), QString::number(e.Pause));
        element.writeAttribute(QStringLiteral("Comment"), e.Comment);
        element.writeEndElement();
    }
}

void TKNXMBMASTERConverter::LoadFromXML(const TXmlElement& element)
{
    TBaseConverter::LoadFromXML(element);
    auto int32 = [](const TXmlElement& e, const char* name) {
        return int32_t(XmlInteger(e, QLatin1String(name), INT32_MIN, INT32_MAX));
    };
    SetMasterAddress(uint8_t(XmlInteger(element, QStringLiteral("modbus_adr"), 0, 255)));
    SetModbusBaudCode(uint8_t(XmlInteger(element, QStringLiteral("modbus_br"), 0, 255)));
    // Parity and stops may be missing and then count as 0, which means NONE and ONE.
    SetModbusParity(uint8_t(XmlIntegerOr(element, QStringLiteral("parity"), 0)));
    SetModbusTwoStopBits(uint8_t(XmlIntegerOr(element, QStringLiteral("stops"), 0)));
    KnxPhysicalAddress = uint32_t(XmlInteger(element, QStringLiteral("knx_adr"), 0, 0xFFFF));
    KnxEntryCount = int32_t(XmlInteger(element, QStringLiteral("knx_config_size"), 0, MaxEntryCount));
    PollEntryCount = int32_t(XmlInteger(element, QStringLiteral("knx_poll_config_size"), 0, MaxEntryCount));
    // Children may come in any order, with both kinds mixed, because the index places each one;
    // for a repeated index the later child wins. A row behind the stated count is filled but stays
    // unused, and a row without a child keeps what it held.
    ForEachChildElement(element, [&](const TXmlElement& child) {
        if (child.tagName() == QLatin1String("KNX")) {
            auto& e = KnxEntries[size_t(XmlInteger(child, QStringLiteral("index"), 0, MaxEntryCount - 1))];
            e.MODBUSUnitID = int32(child, "MODBUSUnitID");
            e.MODBUSRegister = int32(child, "MODBUSRegister");
            e.MODBUSDatatype = uint8_t(StrToModbusDatatype(XmlText(child, QStringLiteral("MODBUSDatatype"))));
            e.KNXGroup = ParseGroupAddress(XmlText(child, QStringLiteral("KNXGroup")));
            e.KNXDatatype = uint8_t(StrToKnxDatatype(XmlText(child, QStringLiteral("KNXDatatype"))));
            e.KNXDirection = uint8_t(StrToKnxDirection(XmlText(child, QStringLiteral("KNXDirection"))));
            e.KNXDelta = XmlFloat(child, QStringLiteral("KNXDelta"));
            e.KNXInterval = int32(child, "KNXInterval");
            e.Factor = XmlFloat(child, QStringLiteral("Factor"));
            e.Comment = XmlText(child, QStringLiteral("Comment"));
        } else if (child.tagName() == QLatin1String("POLL")) {
            auto& e = PollEntries[size_t(XmlInteger(child, QStringLiteral("index"), 0, MaxEntryCount - 1))];
            e.UnitID = int32(child, "UnitID");
            e.Trigger = uint8_t(CodeToTrigger(XmlText(child, QStringLiteral("Trigger"))));
            e.Command = uint8_t(CodeToCommand(XmlText(child, QStringLiteral("Command"))));
            e.Start = int32(child, "Start");
            e.Length = int32(child, "Length");
            e.Timeout = int32(child, "Timeout");
            e.Repeats = int32(child, "Repeats");
            e.Pause = int32(child, "Pause");
            e.Comment = XmlText(child, QStringLiteral("Comment"));
        }
    });
}

void TKNXMBMASTERConverter::GetInfoText(QStringList& lines)
{
    // Indexed by the baud code. A code of 4 or more is shown as 19200, the same text as for the
    // constructor's code 1.
    static constexpr const char* Rates[] = {"9600", "19200", "38400", "57600"};
    lines.clear();
    lines << GatewayModbusLines(MasterAddress,
                                QLatin1String(BaudCode < 4 ? Rates[BaudCode] : "19200"), DeviceSettings)
          << QStringLiteral("KNX address: ") + PhysicalAddressToStr()
          << QString()
          << QStringLiteral("KNX config max size: %1").arg(MaxEntryCount)
          << QStringLiteral("KNX config size: %1").arg(KnxEntryCount)
          << QString()
          << QStringLiteral("KNX poll config max size: %1").arg(MaxEntryCount)
          << QStringLiteral("KNX poll config size: %1").arg(PollEntryCount)
          << QString()
          << Rule68 << QStringLiteral("KNX-MODBUS mapping:") << Rule68 << QString();
    for (int i = 0; i < KnxEntryCount; ++i) {
        // The register is shown counted from 1, so a stored 0 reads 1, while SaveToXML and
        // EntryLine give it from 0. The entry's comment is a line of its own and does not pass
        // through arg, so a %1 in it stays as typed.
        const KNXMBMASTERConfigStruct& e = std::as_const(KnxEntries)[size_t(i)];
        lines << Line68 << e.Comment
              << QStringLiteral("KNX[%1]=ID:%2,Register:%3,MB Datatype:%4,KNX Group:%5,KNX Datatype:%6")
                     .arg(i).arg(e.MODBUSUnitID).arg(e.MODBUSRegister + 1)
                     .arg(ModbusDatatypeToStr(e.MODBUSDatatype), GroupAddressToStr(e.KNXGroup),
                          KnxDatatypeToStr(e.KNXDatatype))
              << QStringLiteral("   KNX Direction:%1,KNX Delta:%2,KNX Interval:%3,Factor:%4")
                     .arg(KnxDirectionToStr(e.KNXDirection), ReportFloatText(e.KNXDelta))
                     .arg(e.KNXInterval).arg(ReportFloatText(e.Factor));
    }
    lines << QString() << Rule68 << QStringLiteral("MODBUS communcation:") << Rule68 << QString();
    for (int j = 0; j < PollEntryCount; ++j) {
        // Start is shown as stored, unlike the register above. Trigger and command use the display
        // texts, so command 3 reads 3:Read Multiple Holding Registers.
        const KNXMBMASTERPollConfigStruct& e = std::as_const(PollEntries)[size_t(j)];
        lines << Line68 << e.Comment
              << QStringLiteral("POLL[%1]=ID:%2,TRG:%3,CMD:%4").arg(j).arg(e.UnitID)
                     .arg(TriggerToStr(e.Trigger), CommandToStr(e.Command))
              << QStringLiteral("    Start:%1,Length:%2,Timeout:%3,Repeats:%4,Pause:%5")
                     .arg(e.Start).arg(e.Length).arg(e.Timeout).arg(e.Repeats).arg(e.Pause);
    }
}

qint64 TKNXMBMASTERConverter::ModelBytes() const
{
    // The sizeof covers the members themselves, so only what Title and the two tables hold on the
    // heap is added.
    return ConverterBytes(sizeof(*this)) + HeapBytes(Title) + KnxEntries.HeapBytes() + PollEntries.HeapBytes();
}

void TKNXMBMASTERConverter::SetupValueGrid(TStringGrid& grid, bool header)
{
    // Sets up columns only; no entry of either table is passed on.
    SetupValueGridColumns(grid, 4, header);
}
