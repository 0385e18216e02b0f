#pragma once

#include "knx/Knxconverter.h"

// One row of the mapping table: which register of which slave belongs to which group address.
struct KNXMBMASTERConfigStruct {
    int32_t MODBUSUnitID = 0;
    int32_t MODBUSRegister = 0;     // 0-based register in the slave
    uint8_t MODBUSDatatype = 0;     // TKNXMBMASTERConverter::ModbusDatatypes
    int32_t MODBUSUploadValue = 0;  // written only by the configuration upload; copied, not saved
    int32_t KNXGroup = 0;           // main << 11 | middle << 8 | sub
    uint8_t KNXDatatype = 0;        // TKNXConverter::KnxDatatypes
    uint8_t KNXDirection = 0;       // 1 READ, 2 WRITE, 3 READ-WRITE
    double Factor = 0.0;
    double KNXDelta = 0.0;
    int32_t KNXInterval = 0;        // seconds
    QString Comment;
};

// One row of the poll table: a request the gateway sends to its slaves.
struct KNXMBMASTERPollConfigStruct {
    int32_t UnitID = 0;
    uint8_t Trigger = 0;   // TKNXMBMASTERConverter::Triggers
    uint8_t Command = 0;   // TKNXMBMASTERConverter::Commands
    int32_t Start = 0;     // 0-based first register or coil
    int32_t Length = 0;
    int32_t Timeout = 0;   // ms
    int32_t Repeats = 0;
    int32_t Pause = 0;
    QString Comment;
};

// The KNX gateway that acts as Modbus master: "TULK-KNX-MBMASTER".
//
// MasterAddress (of the base) is the Modbus address the gateway answers on; UnitAddress the
// number in the prefix of every ASCII command.
class TKNXMBMASTERConverter : public TBaseConverter {
public:
    static constexpr int MaxEntryCount = 128;

    explicit TKNXMBMASTERConverter(int16_t typeCode);

    // The gateway's own Modbus settings under the family's names (its address is MasterAddress).
    uint32_t& BaudCode = DeviceSettings.BaudRate;         // 0 = 9600, 1 = 19200, 2 = 38400, 3 = 57600
    uint8_t& ModbusParity = DeviceSettings.Parity;        // 0 none, 1 even, 2 odd
    uint8_t& ModbusTwoStopBits = DeviceSettings.StopBits; // 0 one, 1 two
    uint32_t KnxPhysicalAddress = 0xFFFF; // 0xFFFF = unset
    QString Title;
    TRowTable<KNXMBMASTERConfigStruct, MaxEntryCount> KnxEntries;
    TRowTable<KNXMBMASTERPollConfigStruct, MaxEntryCount> PollEntries;
    int32_t KnxEntryCount = 0;
    int32_t PollEntryCount = 0;

    static constexpr int MaxKnxEntries() { return MaxEntryCount; }
    static constexpr int MaxPollEntries() { return MaxEntryCount; }

    // Codes 0..3 only; any other value is ignored.
    void SetModbusBaudCode(uint8_t value) { SetModbusBaudIndex(value); }
    void SetTitle(const QString& text) { Title = text; }

    QString PhysicalAddressToStr() const { return TKNXConverter::PhysicalAddressText(int32_t(KnxPhysicalAddress)); }
    uint32_t SetPhysicalAddress(const QString& text);
    static QString GroupAddressToStr(int32_t value) { return TKNXConverter::GroupAddressToStr(value); }
    static bool IsValidGroupAddress(const QString& text) { return TKNXConverter::IsValidGroupAddress(text); }
    static int32_t ParseGroupAddress(const QString& text) { return TKNXConverter::ParseGroupAddress(text); }

    static const std::span<const TCodeText> ModbusDatatypes; // 1 "BIT" .. 13 "ASCII"
    struct TTriggerOrCommand { int Code; const char* Display; const char* CodeText; };
    static const std::span<const TTriggerOrCommand> Triggers; // 0 "No Trigger"/"NO" .. 5
    static const std::span<const TTriggerOrCommand> Commands; // 0 "0:NOTHING"/"0:NO" .. 10

    static QString ModbusDatatypeToStr(int code) { return CodeToText(ModbusDatatypes, code); }
    static int StrToModbusDatatype(const QString& text) { return TextToCode(ModbusDatatypes, text); }
    static int ModbusDatatypeRegisters(int code);
    static QString KnxDatatypeToStr(int code) { return TKNXConverter::KnxDatatypeToStr(code); }
    static int StrToKnxDatatype(const QString& text) { return TKNXConverter::StrToKnxDatatype(text); }
    static QString KnxDirectionToStr(int code) { return TKNXConverter::KnxDirectionToStr(code); }
    static int StrToKnxDirection(const QString& text) { return TKNXConverter::StrToKnxDirection(text); }
    static QString TriggerToStr(int code);
    static QString TriggerToCode(int code);
    static int CodeToTrigger(const QString& text);
    static QString CommandToStr(int code);
    static QString CommandToCode(int code);
    static int CodeToCommand(const QString& text);

    int RegisterCountOfEntry(int i) const;
    // The first register behind mapping entry i: its register plus its datatype's registers; 0
    // before the first entry (i < 0). It may lie beyond 65535: callers judge whether it fits.
    int64_t RegisterAfterEntry(int i) const;
    int InitKnxEntry(int i);
    int DeleteKnxEntry(int i);
    int InitPollEntry(int i);
    int DeletePollEntry(int i);

    // Settings (MasterAddress included) and both tables of a TKNXMBMASTERConverter source (not
    // the physical address, not Title), then the base part.
    void Assign(const TSerialPort& source) override;

    // Writes a typed value into entry i's registers of the gateway itself (not the slave the
    // entry names): -1 no such entry, -2 not writable, -3 no number type ("BIT", "GENERIC",
    // "ASCII"); 0 when written. A text that is not a value of the type is refused before
    // anything is opened.
    int WriteEntryValue(int i, const QString& text);
    // The registers entry i's value text gives (see GatewayValueRegisters); i must be an entry.
    std::vector<uint16_t> CheckEntryValue(int i, const QString& text) const;

    // The line dialogue with the device; the caller opens and closes the connection. The
    // download stops the gateway's polling, writes settings and both tables, restarts it and
    // starts polling again; every line and reply goes to the family's trace file. The upload
    // replaces settings and tables only when every reply arrived and read.
    void DownloadConfig() override;
    void UploadConfig() override;
    // The fields of an "AC:" line (registers as stored) and of an "APC:" line.
    static QString EntryLine(const KNXMBMASTERConfigStruct& e);
    static QString PollLine(const KNXMBMASTERPollConfigStruct& e);
    // Base attributes, then "modbus_adr" (MasterAddress), "modbus_br" (the baud code), "parity"
    // and "stops" (replacing the port's), "knx_adr", the two tables' sizes, one "KNX" child per
    // mapping entry, then one "POLL" child per poll entry.
    void SaveToXML(TXmlWriter& element) override;
    void LoadFromXML(const TXmlElement& element) override;
    void GetInfoText(QStringList& lines) override;
    qint64 ModelBytes() const override;
    void SetupValueGrid(TStringGrid& grid, bool header) override;
};
