#pragma once

#include "comm/Baseconverter.h"
#include "comm/Devicesettings.h"
#include "knx/Knxtable.h"
#include "platform/Lookup.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class TXmlElement;
class TXmlWriter;

// The gateways' tables pair a code with its text (TCodeText), as the devices, pages and project
// files spell it.
// The text of a code, "ERR" for a code the table does not list.
QString CodeToText(std::span<const TCodeText> table, int code);
// The code of a text (exact, case-sensitive, first row that matches), else the fallback.
int TextToCode(std::span<const TCodeText> table, const QString& text, int fallback = 0);

// Three numbers in a text as "%d<sep>%d<sep>%d" reads them: blanks and a sign may precede each
// number, the separator must follow the number directly, anything after the third number is
// ignored. nullopt when the three numbers are not all there.
std::optional<std::array<long long, 3>> ScanThreeNumbers(QStringView text, QChar separator);

// A number of a report line: general format, up to 15 significant digits, the user's decimal
// separator, no digit grouping.
QString ReportFloatText(double value);

// The first lines of a gateway's report: its own Modbus address, baud rate, parity and stop bits
// (from the settings) as the KNX and EnOcean gateways word them.
QStringList GatewayModbusLines(int address, const QString& baudrate, const TCommSettings& settings);

// Raises "<operation> the configuration of <caption> is not available in this version!" for the
// device operations a gateway family does not offer ("Downloading", "Uploading", "Verifying").

// The Modbus datatypes of the KNX and EnOcean gateways' mapping tables (1 "UINT16" .. 12
// "ASCII"), and the registers each takes (index = code).
inline constexpr TCodeText GatewayModbusDatatypeRows[] = {
    {1, "UINT16"}, {2, "SINT16"}, {3, "UINT32"}, {4, "SINT32"}, {5, "UINT32R"}, {6, "SINT32R"},
    {7, "FLOAT32"}, {8, "FLOAT32R"}, {9, "DOUBLE64"}, {10, "DOUBLE64R"}, {11, "GENERIC"},
    {12, "ASCII"},
};
inline constexpr int GatewayModbusRegisters[] = {0, 1, 1, 2, 2, 2, 2, 2, 2, 4, 4, 4, 4};

// Sets a variable for a scope and restores it afterwards. The gateways whose own parity and stop
// bits share the names "parity" and "stops" with the port's attributes let them stand in the
// port's fields while the base part writes, so the element carries each name once, with the
// gateway's value, at the base part's place.
template <class T> class TScopedValue {
public:
    TScopedValue(T& variable, T value) : Variable(variable), Saved(variable) { variable = value; }
    ~TScopedValue() { Variable = Saved; }
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;
private:
    T& Variable;
    T Saved;
};

// ---- pieces of the configuration dialogues of the three ASCII-configured gateways ----
inline constexpr const char* GatewayParityWords[] = {"NONE", "EVEN", "ODD"};
inline constexpr const char* GatewayStopWords[] = {"ONE", "TWO"};
// "NONE", "EVEN", "ODD" for 0, 1, 2 (2 also above); "ONE", "TWO" for 0, 1.
QString GatewayParityWord(uint8_t parity);
QString GatewayStopWord(uint8_t twoStopBits);
// Readers of the settings replies; false when the reply lacks what they read (the step's check
// fails), the number error for a field that is no number.
bool ReadGatewayAddress(TCommSettings& settings, const QString& reply);  // "GMBADR:" x,y,address
bool ReadGatewayBaudrate(TCommSettings& settings, const QString& reply); // "GMBBAUD:" rate
bool ReadGatewayParity(TCommSettings& settings, const QString& reply);   // "GMBPAR:" NONE/EVEN/ODD
bool ReadGatewayStopBits(TCommSettings& settings, const QString& reply); // "GMBSTOP:" ONE/TWO
bool ReadKnxAddress(int32_t& address, const QString& reply);             // "GKNXADR:" 0..65535
// The fields of a record reply: after the marker two characters, the record number, "=", then
// one field before each of the separators in order and a last one that runs to the end of the
// reply. nullopt when the marker, the "=" or a separator is missing, or the number is not
// expectedIndex.
std::optional<QStringList> RecordFields(const QString& reply, const char* marker, int expectedIndex,
                                        const char* separators);
// A floating field of a reply ("." as decimal point); raises the number error otherwise.
double AsciiFloat(const QString& text);

// The registers, in write order, that a value text gives for a Modbus datatype of the gateways'
// tables (1..10): one whole number of the type's form and range (decimal, "0x" with at most the
// type's hex digits, a float within single or double range). Raises "<text> is not a valid value
// for <type>" otherwise.
std::vector<uint16_t> GatewayValueRegisters(int modbusDatatype, const QString& text);
// Opens the converter (identification included), writes the registers from firstRegister on
// (function 6 for one, 16 for more) and closes it on every path; raises "Could not write to
// register <firstRegister + 1>!" when the write fails.
void WriteGatewayValue(TBaseConverter& converter, int firstRegister, const std::vector<uint16_t>& words);

// One row of the KNX gateway's mapping table.
struct KNXConfigStruct {
    int32_t MODBUSRegister = 0;  // 0-based first holding register of the value
    uint8_t MODBUSDatatype = 0;  // TKNXConverter::ModbusDatatypes
    int32_t MODBUSInterval = 0;
    int32_t KNXGroup = 0;        // main << 11 | middle << 8 | sub
    uint8_t KNXDatatype = 0;     // TKNXConverter::KnxDatatypes
    uint8_t KNXDirection = 0;    // 1 READ, 2 WRITE, 3 READ-WRITE
    double Factor = 0.0;         // sent to the device; never applied here
    double SpareValue = 0.0;     // travels with the entry, never saved or sent
    QString Comment;
};

// The KNX gateway: "TULK-KNX-MODBUS", "TULK-KNX-ASCII",
// "TULK-KNX-ETH old", "TULK-KNX-SIO", "TULK-KNX-ETH".
//
// Keeps the device's own Modbus settings (apart from the connection settings of the base), its
// KNX physical address and a mapping table of at most 150 entries, one per linked group address.
class TKNXConverter : public TBaseConverter {
public:
    static constexpr int MaxEntryCount = 150;

    explicit TKNXConverter(int16_t typeCode);

    // The gateway's own Modbus settings under the family's names.
    uint8_t& ModbusAddress = DeviceSettings.Address;
    uint32_t& ModbusBaudrate = DeviceSettings.BaudRate; // the project file and the report read it signed
    uint8_t& ModbusParity = DeviceSettings.Parity;        // 0 none, 1 even, 2 odd
    uint8_t& ModbusTwoStopBits = DeviceSettings.StopBits; // 0 one, 1 two
    int32_t KnxPhysicalAddress = 0xFFFF; // area << 12 | line << 8 | device; 0xFFFF = not set
    QString Title;                  // model name for the progress texts; set by the shell only
    TRowTable<KNXConfigStruct, MaxEntryCount> Entries;
    int32_t EntryCount = 0;

    static constexpr int MaxEntries() { return MaxEntryCount; }

    void SetTitle(const QString& text) { Title = text; }

    // "area.line.device"; 0xFFFF reads "15.15.255".
    QString PhysicalAddressToStr() const { return PhysicalAddressText(KnxPhysicalAddress); }
    // Stores the parsed address (0xFFFF for an invalid text) and returns it.
    int32_t SetPhysicalAddress(const QString& text);

    // Entry i gets its defaults; appends when i == EntryCount. -1 (nothing changed) when i is
    // beyond the table's end or the table is full.
    int InitEntry(int i);
    // Removes entry i and closes the gap; returns the new EntryCount.
    int DeleteEntry(int i);
    // Registers of entry i's Modbus datatype; 0 when i is not a used entry.
    int RegisterCountOfEntry(int i) const;
    // The first register behind entry i: its register plus its datatype's registers; 0 before
    // the first entry (i < 0). It may lie beyond 65535: callers judge whether it still fits.
    int64_t RegisterAfterEntry(int i) const;

    // ---- code tables and text forms (shared with the KNX Modbus-master gateway) ----
    static const std::span<const TCodeText> ModbusDatatypes; // 1 "UINT16" .. 12 "ASCII"
    static const std::span<const TCodeText> KnxDatatypes;    // 1 "BIT" .. 18 "DATETIME"
    static const std::span<const TCodeText> KnxDirections;   // 1 "READ", 2 "WRITE", 3 "READ-WRITE"

    static QString ModbusDatatypeToStr(int code) { return CodeToText(ModbusDatatypes, code); }
    static int StrToModbusDatatype(const QString& text) { return TextToCode(ModbusDatatypes, text); }
    static int ModbusDatatypeRegisters(int code);
    static QString KnxDatatypeToStr(int code) { return CodeToText(KnxDatatypes, code); }
    static int StrToKnxDatatype(const QString& text) { return TextToCode(KnxDatatypes, text); }
    static QString KnxDirectionToStr(int code) { return CodeToText(KnxDirections, code); }
    // "R"/"READ" 1, "W"/"WRITE" 2, "RW"/"READWRITE"/"READ-WRITE" 3, else 0.
    static int StrToKnxDirection(const QString& text);

    // Physical address: area = value >> 12, line = (value >> 8) & 15, device = value & 255.
    static QString PhysicalAddressText(int32_t value);
    // area 0..15, line 0..15, device 0..255; nullopt otherwise.
    static std::optional<int32_t> ParsePhysicalAddressText(const QString& text);
    // Group address: main = value >> 11, middle = (value >> 8) & 7, sub = value & 255.
    static QString GroupAddressToStr(int32_t value);
    static bool IsValidGroupAddress(const QString& text);
    // main 0..31, middle 0..7, sub 0..255; 0 for an invalid text.
    static int32_t ParseGroupAddress(const QString& text);

    // A value of the live view from the registers as read (r[0] the lowest register; the "R"
    // types decode like their plain twins, high word first): the value, its raw bits, and the
    // number of registers used (0 for a code outside the table, which gives 0 and 0).
    struct TDecodedValue {
        double Value = 0.0;
        uint64_t Raw = 0;
        int Registers = 0;
    };
    static TDecodedValue DecodeRegisters(int modbusDatatype, const uint16_t* registers);
    // A live value as the mapping lists show it: "0x<raw hex, 4 digits a register>,<value>".
    static QString LiveValueText(const TDecodedValue& value);

    // Number readers of the value entry: "0x" + hex digits at the very start, else a decimal
    // number; what follows the number is ignored; 0 when nothing reads. The float reader takes
    // "." as decimal point.
    static uint32_t ParseUnsignedValue(const QString& text);
    static int32_t ParseSignedValue(const QString& text);
    static long double ParseFloatValue(const QString& text);

    // Writes a typed value into entry i's registers: -1 no such entry, -2 not writable, -3 no
    // number type; 0 when written. A text that is not a value of the type is refused before
    // anything is opened.
    int WriteEntryValue(int i, const QString& text);
    // The registers entry i's value text gives (see GatewayValueRegisters); i must be an entry.
    std::vector<uint16_t> CheckEntryValue(int i, const QString& text) const;

    // ---- converter operations ----
    // Settings and table of a TKNXConverter source (not the physical address, not Title), then
    // the base part.
    void Assign(const TSerialPort& source) override;
    // The line dialogue with the device; the caller opens and closes the connection. The upload
    // replaces settings and table only when every reply arrived and read; a table that was
    // longer keeps its unused rows as they were.
    void DownloadConfig() override;
    void UploadConfig() override;
    // The fields of an "AC:" line: register + 1, types, interval, group, direction, factor.
    static QString EntryLine(const KNXConfigStruct& e);
    // Base attributes, then "modbus_adr", "modbus_br", "parity" and "stops" (the gateway's own,
    // replacing the port's), "knx_adr", "knx_config_max" (150), "knx_config_size", and one "KNX"
    // child per used entry.
    void SaveToXML(TXmlWriter& element) override;
    // The count comes from "knx_config_size" (0..150), each child fills the entry its "index"
    // names (0..149); other values are refused.
    void LoadFromXML(const TXmlElement& element) override;
    void GetInfoText(QStringList& lines) override;
    qint64 ModelBytes() const override;
    // No value rows and no live values: the KNX gateway's page shows them.
    void SetupValueGrid(TStringGrid& grid, bool header) override;
};
