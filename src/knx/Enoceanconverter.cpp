/*
 * Holds the Modbus settings and the radio entry table of an EnOcean gateway and carries both
 * between the device, the project file and the report text. A download turns each entry into a
 * text line with EntryLine and sends it after the settings; an upload parses the replies with
 * ReadRecord into a separate image and copies that into the converter at the end. Rows 0 to
 * EntryCount - 1 of Entries are the valid ones, and rows beyond them may hold old content. Types,
 * interpretations and directions are number codes in memory and words outside, translated through
 * the tables below. Registers count from 0 in memory and in the project file, but from 1 in the
 * dialogue and the report.
 */
#include "knx/Enoceanconverter.h"

#include "catalogue/Reconst.h"
#include "comm/Asciidialogue.h"
#include "comm/Valuegrid.h"
#include "knx/Knxfamily.h"
#include "platform/Sleep.h"
#include "platform/Exception.h"
#include "platform/Modelbudget.h"
#include "platform/Stringgrid.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <utility>

namespace {

// The radio telegram types; text to code tries them in this order.
constexpr TCodeText RorgRows[] = {{0xD5, "1BS"}, {0xA5, "4BS"}, {0xF6, "RPS"}, {0xD2, "VLD"}};
constexpr TCodeText EnoceanDatatypeRows[] = {{1, "BIT"}, {2, "UINT"}};
// These words go into project files and device records as they stand, so changing a text or a code
// breaks the reading of what was written before.
constexpr TCodeText InterpretationRows[] = {
    {1, "VALUE"}, {2, "TOGGLE"}, {3, "INCREMENT"}, {4, "ENUMTOGGLE"}, {5, "ENUMINCREMENT"}, {6, "TIMESTAMP"},
};
constexpr TCodeText DirectionRows[] = {{1, "READ"}, {2, "WRITE"}};
// Used for reading only, which is why a code may appear twice: "W" and "WRITE" both give 2.
// Writing goes through DirectionRows, which has a single word per code, so a short form that was
// read is written back in full.
constexpr TCodeText DirectionReadRows[] = {{1, "R"}, {1, "READ"}, {2, "W"}, {2, "WRITE"}};

} // namespace

// The spans own nothing. They view constant arrays with static storage, so they stay valid for the
// whole run and can be handed out freely.
const std::span<const TCodeText> TENOCEANConverter::ModbusDatatypes{GatewayModbusDatatypeRows};
const std::span<const TCodeText> TENOCEANConverter::Rorgs{RorgRows};
const std::span<const TCodeText> TENOCEANConverter::EnoceanDatatypes{EnoceanDatatypeRows};
const std::span<const TCodeText> TENOCEANConverter::Interpretations{InterpretationRows};
const std::span<const TCodeText> TENOCEANConverter::Directions{DirectionRows};

// Takes the sizes from the KNX converter, so that both gateways give a Modbus datatype the same
// number of registers.
int TENOCEANConverter::ModbusDatatypeRegisters(int code)
{
    return TKNXConverter::ModbusDatatypeRegisters(code);
}

// Accepts the short and the long form, because both the device records and the project file are
// read through here.
int TENOCEANConverter::StrToDirection(const QString& text)
{
    return TextToCode(DirectionReadRows, text);
}

TENOCEANConverter::TENOCEANConverter(int16_t typeCode) : TBaseConverter(typeCode) {}

// An index outside the valid rows counts as 0 registers, so callers can ask about a neighbouring
// row without testing the index first.
int TENOCEANConverter::RegisterCountOfEntry(int i) const
{
    if (i < 0 || i >= EntryCount)
        return 0;
    return ModbusDatatypeRegisters(Entries[size_t(i)].MODBUSDataType);
}

// The first register behind entry i. The sum is made in 64 bits because it can leave the 16-bit
// range: register 65535 with a count of 1 gives 65536, which a uint16_t would turn into 0.
int64_t TENOCEANConverter::RegisterAfterEntry(int i) const
{
    if (i < 0 || i >= EntryCount)
        return 0;
    return int64_t(Entries[size_t(i)].MODBUSRegister) + RegisterCountOfEntry(i);
}

int TENOCEANConverter::InitEntry(int i)
{
    // A register past 65535 does not exist: such an entry is refused rather than wrapped to 0.
    if (i > 0 && i <= EntryCount && Entries[size_t(i - 1)].MODBUSRegister + RegisterCountOfEntry(i - 1) > 0xFFFF)
        return -1;
    // The row is placed directly behind its predecessor: if entry i - 1 starts at register 10 and
    // takes 2 registers, the new one starts at 12. Row 0 has no predecessor and starts at 0. The
    // narrowing to uint16_t loses nothing for a row up to EntryCount, since the test above has
    // already turned away larger sums.
    return InitTableRow(Entries, EntryCount, i, [&](ENOCEANConfigStruct& e) {
        e.MODBUSRegister = i > 0 ? uint16_t(Entries[size_t(i - 1)].MODBUSRegister + RegisterCountOfEntry(i - 1)) : 0;
        e.MODBUSDataType = 1;
        e.MODBUSInterval = 0;
        e.ENOCEANID = 0;
        // The codes from here on have to exist in the tables above, or the entry could not be
        // written as text: 0xA5 is "4BS", data type 2 is "UINT", interpretation 1 is "VALUE".
        e.ENOCEANRorgType = 0xA5;
        e.ENOCEANDataType = 2;
        e.ENOCEANInterpretation = 1;
        // Direction 1 is "READ", so WriteEntryValue refuses a new entry with -2 until its
        // direction is changed to 2.
        e.ENOCEANDirection = 1;
        e.ENOCEANStart = 0;
        e.ENOCEANLength = 0;
        e.ENOCEANEnumValue = 1;
        e.MODBUSFactor = 1.0;
        e.ENOCEANInScaleMin = e.ENOCEANInScaleMax = 0.0;
        e.ENOCEANOutScaleMin = e.ENOCEANOutScaleMax = 0.0;
        e.ReservedValue = 0.0;
        e.Comment = QStringLiteral("no comment");
    });
}

int TENOCEANConverter::DeleteEntry(int i)
{
    return DeleteTableRow(Entries, EntryCount, i);
}

void TENOCEANConverter::Assign(const TSerialPort& source)
{
    // The exact type is compared, so the cast below is valid. With a source of another type the
    // table and the Modbus settings stay as they are, and only what the base class shares is taken
    // over.
    if (typeid(source) == typeid(*this)) {
        const auto& gateway = static_cast<const TENOCEANConverter&>(source);
        DeviceSettings.Assign(gateway.DeviceSettings);
        // The count has to be set before the copy, which uses it as the number of rows. Rows
        // beyond it are not copied.
        EntryCount = gateway.EntryCount;
        Entries.CopyRows(gateway.Entries, size_t(EntryCount));
    }
    TBaseConverter::Assign(source);
}

// ---- value writes ----------------------------------------------------------------------------

int TENOCEANConverter::WriteEntryValue(int i, const QString& text)
{
    // Each refusal has its own code and happens before anything is sent: -1 for an index without
    // an entry, -2 for an entry whose direction is not "WRITE", -3 for a Modbus datatype outside 1
    // to 10. The result 0 means that the write call returned.
    if (i < 0 || i >= EntryCount)
        return -1;
    // The method is not const, so as_const is needed to pick the read access to the table instead
    // of the writing one.
    const ENOCEANConfigStruct& e = std::as_const(Entries)[size_t(i)];
    if (e.ENOCEANDirection != 2)
        return -2;
    if (e.MODBUSDataType < 1 || e.MODBUSDataType > 10)
        return -3;
    // The text is converted while the arguments are evaluated, before the write call starts. If
    // the conversion raises, nothing has gone to the device.
    WriteGatewayValue(*this, e.MODBUSRegister, CheckEntryValue(i, text));
    return 0;
}

// Converts the text for entry i without sending it. The index is not tested here, so the caller
// must pass a valid row, as WriteEntryValue does after its own check.
std::vector<uint16_t> TENOCEANConverter::CheckEntryValue(int i, const QString& text) const
{
    return GatewayValueRegisters(Entries[size_t(i)].MODBUSDataType, text);
}

// ---- configuration dialogue ----------------------------------------------------------------

namespace {

using TConverter = TENOCEANConverter;

// What one upload reads, taken into the converter only when all of it arrived.
struct TEnoceanImage {
    // Preset with the converter's current settings before the dialogue starts, so a setting whose
    // step is not run for a model keeps its present value.
    TCommSettings Settings;
    // Has room for the largest table, whatever count the device reports. The size is the reason
    // why UploadConfig creates the image on the heap.
    std::array<ENOCEANConfigStruct, TENOCEANConverter::MaxEntryCount> Entries{};
};

// The waits are those of the older models; the later ones (catalogue column) take longer.
const TAsciiSetStep<TConverter> DownloadSteps[] = {
    {{"SMBADR:", 100, TReplyTest::Ok, nullptr, "Cannot set MODBUS address in %1 converter!",
      "%1 gives no answer!", "Cannot set MODBUS address in %1 converter!"},
     TAsciiGate::Every, [](const TConverter& c) { return QString::number(c.ModbusAddress); }, true, 1000},
    {{"SMBBAUD:", 1000, TReplyTest::Ok, nullptr, "Cannot set MODBUS baudrate in %1 converter!",
      "%1 gives no answer!", "Cannot set MODBUS baudrate in %1 converter!"},
     TAsciiGate::Baudrate, [](const TConverter& c) { return QString::number(c.ModbusBaudrate); }},
    {{"SMBPAR:", 100, TReplyTest::Ok, nullptr, "Cannot set MODBUS parity in %1 converter!",
      "%1 gives no answer!(3)", "Cannot set MODBUS parity in %1 converter!", true},
     TAsciiGate::Parity, [](const TConverter& c) { return GatewayParityWord(c.ModbusParity); }, false, 1000},
    {{"SMBSTOP:", 100, TReplyTest::Ok, nullptr, "Cannot set MODBUS stop in %1 converter!",
      "%1 gives no answer!(3)", "Cannot set MODBUS stops in %1 converter!", true},
     TAsciiGate::StopBits, [](const TConverter& c) { return GatewayStopWord(c.ModbusTwoStopBits); }, false, 1000},
    {{"CC", 100, TReplyTest::Ok, nullptr, "Cannot clear config in %1 converter!",
      "%1 gives no answer!", "Cannot clear config in %1 converter!"},
     TAsciiGate::Every, nullptr, false, 1000},
};
// In the texts %1 is the converter's title and %2 the record. Records are sent after the "CC" step
// has cleared the gateway's configuration, so a download that breaks off among them leaves the
// gateway without its earlier records.
constexpr TAsciiStep EntryStep{"AC:", 100, TReplyTest::Ok, nullptr, "Download error record %2 to %1!",
                               "Download error record %2 to %1 - no answer!",
                               "Download error record %2 to %1 - wrong answer!"};
// Replaces the 100 ms of EntryStep for models whose catalogue entry asks for long waits.
constexpr int EntryLongWaitMs = 400;
// There is no text for a missing or a wrong answer here, unlike in the other steps. DownloadConfig
// follows it with a fixed pause and no further command.
constexpr TAsciiStep ResetStep{"RST", -1, TReplyTest::None, nullptr, "Cannot RESET %1 converter!", nullptr, nullptr, true};
constexpr int ResetPauseMs = 5000;
// The pause between the settings and the first record, used in both directions.
constexpr int BeforeRecordsMs = 50;

const TAsciiGetStep<TEnoceanImage> UploadSteps[] = {
    {{"GMBADR", 100, TReplyTest::None, nullptr, "Cannot read MODBUS address in %1 converter!",
      "%1 gives no answer!(3)", "Cannot read MODBUS address in %1 converter!", true},
     TAsciiGate::Baudrate, [](TEnoceanImage& image, const QString& reply) { return ReadGatewayAddress(image.Settings, reply); }},
    {{"GMBBAUD", 100, TReplyTest::None, nullptr, "Cannot read MODBUS baudrate in %1 converter!",
      "%1 gives no answer!(3)", "Cannot read MODBUS baudrate in %1 converter!", true},
     TAsciiGate::Baudrate, [](TEnoceanImage& image, const QString& reply) { return ReadGatewayBaudrate(image.Settings, reply); }},
    {{"GMBPAR", 100, TReplyTest::None, nullptr, "Cannot read MODBUS parity in %1 converter!",
      "%1 gives no answer!(3)", "Cannot read MODBUS parity in %1 converter!", true},
     TAsciiGate::Parity, [](TEnoceanImage& image, const QString& reply) { return ReadGatewayParity(image.Settings, reply); }},
    {{"GMBSTOP", 100, TReplyTest::None, nullptr, "Cannot read MODBUS stopbits in %1 converter!",
      "%1 gives no answer!(3)", "Cannot read MODBUS stopbits in %1 converter!", true},
     TAsciiGate::StopBits, [](TEnoceanImage& image, const QString& reply) { return ReadGatewayStopBits(image.Settings, reply); }},
};
constexpr TAsciiStep SizeStep{"GCS", 100, TReplyTest::Contains, "GCS:", "Cannot check config size in %1 converter!",
                              "%1 gives no answer!", "Cannot check config size in %1 converter!"};
// The mark "ENOCEAN:" is also what ReadRecord parses from, so the two have to be changed together.
constexpr TAsciiStep RecordStep{"RC:", 100, TReplyTest::Contains, "ENOCEAN:", "Upload error record %2 from %1!",
                                "Upload error record %2 from %1 - no answer!",
                                "Upload error record %2 from %1 - wrong answer!"};
constexpr const char* RecordFormat = "Upload error record %2 from %1 - wrong format!";
// The separators after the fields of a record: register, Modbus type, (unused), interval,
// factor, ID, RORG, start:length, in-min:in-max, out-min:out-max, data type,
// interpretation:enumeration value, direction.
constexpr const char* RecordSeparators = ",,,,,,,:,:,:,,:,";

// Parses one record reply into e and returns false, with e untouched, when the reply does not
// split into the expected fields for that index. The 16 separators give 17 fields, f[0] to f[16].
// That is one more than EntryLine sends: f[2] exists only in replies and is skipped, so the
// positions of the two formats differ from the third field on.
bool ReadRecord(const QString& reply, int expectedIndex, ENOCEANConfigStruct& e)
{
    const std::optional<QStringList> fields = RecordFields(reply, "ENOCEAN:", expectedIndex, RecordSeparators);
    if (!fields)
        return false;
    const QStringList& f = *fields;
    const auto integer = [&](int k) { return AsciiInteger(f[k], true); };
    // The device counts registers from 1 and the table from 0: a received 11 is stored as 10, the
    // reverse of the + 1 in EntryLine.
    e.MODBUSRegister = uint16_t(integer(0) - 1);
    e.MODBUSDataType = uint8_t(TConverter::StrToModbusDatatype(f[1]));
    e.MODBUSInterval = uint16_t(integer(3));
    e.MODBUSFactor = AsciiFloat(f[4]);
    e.ENOCEANID = uint32_t(integer(5));
    e.ENOCEANRorgType = uint16_t(TConverter::StrToRorg(f[6]));
    e.ENOCEANStart = uint16_t(integer(7));
    e.ENOCEANLength = uint16_t(integer(8));
    e.ENOCEANInScaleMin = AsciiFloat(f[9]);
    e.ENOCEANInScaleMax = AsciiFloat(f[10]);
    e.ENOCEANOutScaleMin = AsciiFloat(f[11]);
    e.ENOCEANOutScaleMax = AsciiFloat(f[12]);
    e.ENOCEANDataType = uint8_t(TConverter::StrToEnoceanDatatype(f[13]));
    e.ENOCEANInterpretation = uint8_t(TConverter::StrToInterpretation(f[14]));
    e.ENOCEANEnumValue = int32_t(integer(15));
    // The direction may arrive as a single letter or as a word: "R" and "READ" both give 1.
    e.ENOCEANDirection = uint8_t(TConverter::StrToDirection(f[16]));
    // A record carries no comment, so every uploaded entry gets this placeholder, and a comment
    // the user had given that row is replaced by it.
    e.Comment = QStringLiteral("no comment");
    return true;
}

} // namespace

// Builds the text of one record as the gateway takes it behind "AC:". For the first entry as
// InitEntry creates it, the line starts with register 1, has 0:0 for start and length, and ends in
// UINT,VALUE:1,READ.
QString TENOCEANConverter::EntryLine(const ENOCEANConfigStruct& e)
{
    // Each arg call fills the lowest markers still open, so the order of the calls must follow the
    // marker numbers: 1 to 3 singly, 4 to 6 together, 7 and 8 singly, 9 to 14 together, then 15
    // and 16. A new field means renumbering all markers behind it.
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7:%8,%9:%10,%11:%12,%13,%14:%15,%16")
        .arg(int(e.MODBUSRegister) + 1)
        .arg(ModbusDatatypeToStr(e.MODBUSDataType))
        .arg(e.MODBUSInterval)
        .arg(FloatText(e.MODBUSFactor), HexText(e.ENOCEANID, 8), RorgToStr(e.ENOCEANRorgType))
        .arg(e.ENOCEANStart)
        .arg(e.ENOCEANLength)
        .arg(FloatText(e.ENOCEANInScaleMin), FloatText(e.ENOCEANInScaleMax), FloatText(e.ENOCEANOutScaleMin),
             FloatText(e.ENOCEANOutScaleMax), EnoceanDatatypeToStr(e.ENOCEANDataType),
             InterpretationToStr(e.ENOCEANInterpretation))
        .arg(e.ENOCEANEnumValue)
        .arg(DirectionToStr(e.ENOCEANDirection));
}

// Sends the whole configuration: settings, clearing of the old records, the new records, then a
// reset. The order matters, because a record sent before the "CC" step would be cleared again.
void TENOCEANConverter::DownloadConfig()
{
    const QString progressText = QStringLiteral("Downloading data to ") + Title + QStringLiteral(" converter ...");
    DoStatus(progressText, 0);
    const TAsciiDialogueTraits& model = ModelCatalogue::Entry(TypeCode).Dialogue;
    TAsciiDialogue dialogue(*this, UnitAddress, Title);
    dialogue.SetTraceModule(EnOceanTraceModule);
    // The version is asked first because the choice of the settings steps below depends on it
    // together with the model.
    const int version = AsciiVersion(dialogue.Run(AsciiVersionStep));
    dialogue.Send<TConverter>(DownloadSteps, *this, model, version);
    DoStatus(progressText, 100);
    Sleep(BeforeRecordsMs);
    // Works on a copy, since the step itself is a shared constant and the wait depends on the
    // model.
    TAsciiStep entryStep = EntryStep;
    if (model.LongWaits)
        entryStep.WaitMs = EntryLongWaitMs;
    // The clamp keeps the row index inside the table even if EntryCount were out of range; a
    // negative count sends no record.
    dialogue.SendRecords(entryStep, std::clamp(EntryCount, 0, MaxEntryCount),
                         [&](int i) { return EntryLine(std::as_const(Entries)[size_t(i)]); },
                         [&](int progress) { DoStatus(progressText, progress); });
    dialogue.Run(ResetStep);
    // Success is shown only after this pause of five seconds, and the call does not return before
    // it has passed.
    Sleep(ResetPauseMs);
    DoStatus(QStringLiteral("SUCCESS in downloading config to ") + Title + QStringLiteral(" converter"), 1000);
}

// Reads the whole configuration into an image and takes it over in one go at the end. If any step
// of the dialogue raises, the settings and entries shown so far remain unchanged.
void TENOCEANConverter::UploadConfig()
{
    const QString progressText = QStringLiteral("Uploading data from ") + Title + QStringLiteral(" converter ...");
    DoStatus(progressText, 0);
    const TAsciiDialogueTraits& model = ModelCatalogue::Entry(TypeCode).Dialogue;
    TAsciiDialogue dialogue(*this, UnitAddress, Title);
    dialogue.SetTraceModule(EnOceanTraceModule);
    auto image = std::make_unique<TEnoceanImage>();
    // Has to come before the settings are read, otherwise it would overwrite them. It supplies the
    // values for the steps that the model or version leaves out.
    image->Settings = DeviceSettings;
    const int version = AsciiVersion(dialogue.Run(AsciiVersionStep));
    dialogue.Read<TEnoceanImage>(UploadSteps, *image, model, version);
    // The device states its record count before the records are read, and that count sets how many
    // are requested.
    const long long n = dialogue.ReadCount(SizeStep);
    DoStatus(progressText, 100);
    Sleep(BeforeRecordsMs);
    const int records = dialogue.ReadRecords(RecordStep, RecordFormat, n, image->Entries, ReadRecord,
                                             [&](int progress) { DoStatus(progressText, progress); });
    // Only a complete reading replaces what the converter held; the unused fields an entry
    // carries along stay as they were.
    ModbusAddress = image->Settings.Address;
    // From here on the values go through the converter's setters instead of straight into its
    // fields, as they do in LoadFromXML.
    SetModbusBaudrate(image->Settings.BaudRate);
    SetModbusParity(image->Settings.Parity);
    SetModbusTwoStopBits(image->Settings.StopBits);
    for (int i = 0; i < records; ++i) {
        ENOCEANConfigStruct& e = Entries[size_t(i)];
        // ReadRecord does not fill these two fields, so the image holds zeros for them. Without
        // saving them around the assignment, an upload would wipe the row's own values.
        const uint16_t reserved = e.Reserved;
        const double reservedValue = e.ReservedValue;
        e = image->Entries[size_t(i)];
        e.Reserved = reserved;
        e.ReservedValue = reservedValue;
    }
    // Set last, once the rows it covers are filled. With fewer records than before, the surplus
    // rows keep their content but no longer count as entries.
    EntryCount = records;
    DoStatus(QStringLiteral("SUCCESS in uploading config from ") + Title + QStringLiteral(" converter"), 1000);
}


void TENOCEANConverter::SaveToXML(TXmlWriter& element)
{
    {
        // The base class writes the parity and stop bits of the serial port, but for this gateway
        // the file has to carry the Modbus ones. They are put in place for the base call alone:
        // with Parity 0 and ModbusParity 2 the file gets 2, and Parity is 0 again when the block
        // ends. LoadFromXML reads both back into the Modbus settings.
        TScopedValue<uint8_t> parity(Parity, ModbusParity);
        TScopedValue<uint8_t> stops(StopBits, ModbusTwoStopBits);
        TBaseConverter::SaveToXML(element);
    }
    // All attributes of the converter must be written before the first child element, because a
    // streaming writer closes the start tag at that point.
    element.writeAttribute(QStringLiteral("modbus_adr"), QString::number(ModbusAddress));
    element.writeAttribute(QStringLiteral("modbus_br"), QString::number(ModbusBaudrate));
    // Written for information: LoadFromXML does not read it and checks against its own
    // MaxEntryCount.
    element.writeAttribute(QStringLiteral("enocean_config_max"), QString::number(MaxEntryCount));
    element.writeAttribute(QStringLiteral("enocean_config_size"), QString::number(EntryCount));
    for (int i = 0; i < EntryCount; ++i) {
        const ENOCEANConfigStruct& e = std::as_const(Entries)[size_t(i)];
        element.writeStartElement(QStringLiteral("ENOCEAN"));
        element.writeAttribute(QStringLiteral("index"), QString::number(i));
        // The register is stored as held in memory, counted from 0, without the + 1 used towards
        // the device and in the report.
        element.writeAttribute(QStringLiteral("MODBUSRegister"), QString::number(e.MODBUSRegister));
        // Coded fields are stored as words, so the tables at the top are part of the file format
        // and LoadFromXML depends on them.
        element.writeAttribute(QStringLiteral("MODBUSDataType"), ModbusDatatypeToStr(e.MODBUSDataType));
        element.writeAttribute(QStringLiteral("MODBUSInterval"), QString::number(e.MODBUSInterval));
        element.writeAttribute(QStringLiteral("MODBUSFactor"), FloatText(e.MODBUSFactor));
        element.writeAttribute(QStringLiteral("ENOCEANID"), HexText(e.ENOCEANID, 8));
        element.writeAttribute(QStringLiteral("ENOCEANRorgType"), RorgToStr(e.ENOCEANRorgType));
        element.writeAttribute(QStringLiteral("ENOCEANDataType"), EnoceanDatatypeToStr(e.ENOCEANDataType));
        element.writeAttribute(QStringLiteral("ENOCEANInterpretation"), InterpretationToStr(e.ENOCEANInterpretation));
        element.writeAttribute(QStringLiteral("ENOCEANDirection"), DirectionToStr(e.ENOCEANDirection));
        element.writeAttribute(QStringLiteral("ENOCEANStart"), QString::number(e.ENOCEANStart));
        element.writeAttribute(QStringLiteral("ENOCEANLength"), QString::number(e.ENOCEANLength));
        element.writeAttribute(QStringLiteral("ENOCEANEnumValue"), QString::number(e.ENOCEANEnumValue));
        element.writeAttribute(QStringLiteral("ENOCEANInScaleMin"), FloatText(e.ENOCEANInScaleMin));
        element.writeAttribute(QStringLiteral("ENOCEANInScaleMax"), FloatText(e.ENOCEANInScaleMax));
        element.writeAttribute(QStringLiteral("ENOCEANOutScaleMin"), FloatText(e.ENOCEANOutScaleMin));
        element.writeAttribute(QStringLiteral("ENOCEANOutScaleMax"), FloatText(e.ENOCEANOutScaleMax));
        element.writeAttribute(QStringLiteral("Comment"), e.Comment);
        element.writeEndElement();
    }
}

// Reads back what SaveToXML writes. The base part comes first, then the gateway's own settings,
// then the entries.
void TENOCEANConverter::LoadFromXML(const TXmlElement& element)
{
    TBaseConverter::LoadFromXML(element);
    ModbusAddress = uint8_t(XmlInteger(element, QStringLiteral("modbus_adr"), 0, 255));
    SetModbusBaudrate(uint32_t(XmlInteger(element, QStringLiteral("modbus_br"), 0, UINT32_MAX)));
    // Parity and stop bits may be absent and then count as 0, whereas the Modbus address and baud
    // rate are read without such a default.
    SetModbusParity(uint8_t(XmlIntegerOr(element, QStringLiteral("parity"), 0)));
    SetModbusTwoStopBits(uint8_t(XmlIntegerOr(element, QStringLiteral("stops"), 0)));
    // The upper limit keeps the count within the table, so the loops over EntryCount elsewhere
    // need no check of their own.
    EntryCount = int32_t(XmlInteger(element, QStringLiteral("enocean_config_size"), 0, MaxEntryCount));
    auto unsigned16 = [](const TXmlElement& e, const char* name) {
        return uint16_t(XmlInteger(e, QLatin1String(name), 0, 0xFFFF));
    };
    ForEachChildElement(element, [&](const TXmlElement& child) {
        // The row is chosen by the "index" attribute and not by the position of the element, so
        // the elements may stand in any order, and of two with the same index the later one wins.
        // The range given here keeps the index inside the table. A row without an element keeps
        // what it held before.
        ENOCEANConfigStruct& e = Entries[size_t(XmlInteger(child, QStringLiteral("index"), 0, MaxEntryCount - 1))];
        e.MODBUSRegister = unsigned16(child, "MODBUSRegister");
        e.MODBUSDataType = uint8_t(StrToModbusDatatype(XmlText(child, QStringLiteral("MODBUSDataType"))));
        e.MODBUSInterval = unsigned16(child, "MODBUSInterval");
        e.MODBUSFactor = XmlFloat(child, QStringLiteral("MODBUSFactor"));
        e.ENOCEANID = uint32_t(XmlInteger(child, QStringLiteral("ENOCEANID"), 0, UINT32_MAX));
        e.ENOCEANRorgType = uint16_t(StrToRorg(XmlText(child, QStringLiteral("ENOCEANRorgType"))));
        e.ENOCEANDataType = uint8_t(StrToEnoceanDatatype(XmlText(child, QStringLiteral("ENOCEANDataType"))));
        e.ENOCEANInterpretation = uint8_t(StrToInterpretation(XmlText(child, QStringLiteral("ENOCEANInterpretation"))));
        e.ENOCEANDirection = uint8_t(StrToDirection(XmlText(child, QStringLiteral("ENOCEANDirection"))));
        e.ENOCEANStart = unsigned16(child, "ENOCEANStart");
        e.ENOCEANLength = unsigned16(child, "ENOCEANLength");
        e.ENOCEANEnumValue = int32_t(XmlInteger(child, QStringLiteral("ENOCEANEnumValue"), INT32_MIN, INT32_MAX));
        e.ENOCEANInScaleMin = XmlFloat(child, QStringLiteral("ENOCEANInScaleMin"));
        e.ENOCEANInScaleMax = XmlFloat(child, QStringLiteral("ENOCEANInScaleMax"));
        e.ENOCEANOutScaleMin = XmlFloat(child, QStringLiteral("ENOCEANOutScaleMin"));
        e.ENOCEANOutScaleMax = XmlFloat(child, QStringLiteral("ENOCEANOutScaleMax"));
        // This value is not saved in the file, so it is reset here to the 0.0 that InitEntry gives
        // a new entry.
        e.ReservedValue = 0.0;
        e.Comment = XmlText(child, QStringLiteral("Comment"));
    });
}

// Builds the report from scratch, dropping whatever the list held. The settings come first, then
// five items per entry: its comment, three lines of data and an empty line.
void TENOCEANConverter::GetInfoText(QStringList& lines)
{
    lines.clear();
    lines << GatewayModbusLines(ModbusAddress, QString::number(ModbusBaudrate), DeviceSettings)
          << QString()
          << QStringLiteral("ENOCEAN config max size: %1").arg(MaxEntryCount)
          << QStringLiteral("ENOCEAN config size: %1").arg(EntryCount)
          << QString();
    for (int i = 0; i < EntryCount; ++i) {
        const ENOCEANConfigStruct& e = std::as_const(Entries)[size_t(i)];
        // The register is shown in the 4x notation for holding registers, counted from 1: a stored
        // 10 appears as 4x11, and a stored 0 as 4x1.
        lines << e.Comment
              << QStringLiteral("ENOCEAN[%1]=R:4x%2,MB DT:%3,I:%4,F:%5")
                     .arg(i).arg(e.MODBUSRegister + 1).arg(ModbusDatatypeToStr(e.MODBUSDataType))
                     .arg(e.MODBUSInterval).arg(ReportFloatText(e.MODBUSFactor))
              << QStringLiteral("        ID:%1,RORG:%2,DT:%3,INT:%4,DIR:%5")
                     .arg(HexText(e.ENOCEANID, 8), RorgToStr(e.ENOCEANRorgType),
                          EnoceanDatatypeToStr(e.ENOCEANDataType),
                          InterpretationToStr(e.ENOCEANInterpretation), DirectionToStr(e.ENOCEANDirection))
              << QStringLiteral("        START:%1,LEN:%2     IN:%3...%4     OUT:%5...%6     ENUM:%7")
                     .arg(e.ENOCEANStart).arg(e.ENOCEANLength)
                     .arg(ReportFloatText(e.ENOCEANInScaleMin), ReportFloatText(e.ENOCEANInScaleMax),
                          ReportFloatText(e.ENOCEANOutScaleMin), ReportFloatText(e.ENOCEANOutScaleMax))
                     .arg(e.ENOCEANEnumValue)
              << QString();
    }
}

qint64 TENOCEANConverter::ModelBytes() const
{
    // The size of the object already covers its plain members, so only the memory that the title
    // and the table hold outside it is added.
    return ConverterBytes(sizeof(*this)) + HeapBytes(Title) + Entries.HeapBytes();
}

void TENOCEANConverter::SetupValueGrid(TStringGrid& grid, bool header)
{
    SetupValueGridColumns(grid, 4, header);
}

void TENOCEANConverter::ReadValues(TStringGrid& grid)
{
    ShowCurrentValueColumn(grid);
}
