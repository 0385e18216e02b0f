#pragma once

#include "knx/Knxconverter.h"

// One row of the EnOcean gateway's mapping table: a bit field of one sender's telegrams and the
// Modbus register(s) under which the gateway presents or accepts its value.
struct ENOCEANConfigStruct {
    uint16_t MODBUSRegister = 0;      // 0-based holding register
    uint8_t MODBUSDataType = 0;       // TENOCEANConverter::ModbusDatatypes
    uint16_t MODBUSInterval = 0;
    uint16_t Reserved = 0;            // copied with the entry, otherwise unused
    uint32_t ENOCEANID = 0;           // sender ID
    uint16_t ENOCEANRorgType = 0;     // TENOCEANConverter::Rorgs
    uint8_t ENOCEANDataType = 0;      // 1 BIT, 2 UINT
    uint8_t ENOCEANInterpretation = 0; // TENOCEANConverter::Interpretations
    uint8_t ENOCEANDirection = 0;     // 1 READ, 2 WRITE
    uint16_t ENOCEANStart = 0;        // start bit in the telegram data
    uint16_t ENOCEANLength = 0;       // bit count
    int32_t ENOCEANEnumValue = 0;
    double MODBUSFactor = 0.0;
    double ENOCEANInScaleMin = 0.0;
    double ENOCEANInScaleMax = 0.0;
    double ENOCEANOutScaleMin = 0.0;
    double ENOCEANOutScaleMax = 0.0;
    double ReservedValue = 0.0;       // copied with the entry, otherwise unused
    QString Comment;
};

// The EnOcean gateway: "TULK-ENOCEAN-MODBUS",
// "TULK-ENOCEAN-ASCII", "TULK-ENOCEAN-ETH", "TULK-ENO-SIO", "TULK-ENO-ETH".
class TENOCEANConverter : public TBaseConverter {
public:
    static constexpr int MaxEntryCount = 100;

    explicit TENOCEANConverter(int16_t typeCode);

    // The gateway's own Modbus settings under the family's names.
    uint8_t& ModbusAddress = DeviceSettings.Address;
    uint32_t& ModbusBaudrate = DeviceSettings.BaudRate;
    uint8_t& ModbusParity = DeviceSettings.Parity;        // 0 none, 1 even, 2 odd
    uint8_t& ModbusTwoStopBits = DeviceSettings.StopBits; // 0 one, 1 two
    QString Title;
    TRowTable<ENOCEANConfigStruct, MaxEntryCount> Entries;
    int32_t EntryCount = 0;

    static constexpr int MaxEntries() { return MaxEntryCount; }

    void SetTitle(const QString& text) { Title = text; }

    int RegisterCountOfEntry(int i) const;
    // The first register behind entry i: its register plus its datatype's registers; 0 before
    // the first entry (i < 0). It may lie beyond 65535: callers judge whether it still fits.
    int64_t RegisterAfterEntry(int i) const;
    // The EnOcean gateway codes its register images as the KNX gateway does.
    static TKNXConverter::TDecodedValue DecodeRegisters(int dataType, const uint16_t* registers)
    {
        return TKNXConverter::DecodeRegisters(dataType, registers);
    }
    int InitEntry(int i);
    int DeleteEntry(int i);

    static const std::span<const TCodeText> ModbusDatatypes;  // 1 "UINT16" .. 12 "ASCII"
    static const std::span<const TCodeText> Rorgs;            // 0xD5 "1BS", 0xA5 "4BS", 0xF6 "RPS", 0xD2 "VLD"
    static const std::span<const TCodeText> EnoceanDatatypes; // 1 "BIT", 2 "UINT"
    static const std::span<const TCodeText> Interpretations;  // 1 "VALUE" .. 6 "TIMESTAMP"
    static const std::span<const TCodeText> Directions;       // 1 "READ", 2 "WRITE"

    static QString ModbusDatatypeToStr(int code) { return CodeToText(ModbusDatatypes, code); }
    static int StrToModbusDatatype(const QString& text) { return TextToCode(ModbusDatatypes, text); }
    static int ModbusDatatypeRegisters(int code);
    static QString RorgToStr(int code) { return CodeToText(Rorgs, code); }
    // No match gives 0xFFFF, not 0.
    static int StrToRorg(const QString& text) { return TextToCode(Rorgs, text, 0xFFFF); }
    static QString EnoceanDatatypeToStr(int code) { return CodeToText(EnoceanDatatypes, code); }
    static int StrToEnoceanDatatype(const QString& text) { return TextToCode(EnoceanDatatypes, text); }
    static QString InterpretationToStr(int code) { return CodeToText(Interpretations, code); }
    static int StrToInterpretation(const QString& text) { return TextToCode(Interpretations, text); }
    static QString DirectionToStr(int code) { return CodeToText(Directions, code); }
    // "R"/"READ" 1, "W"/"WRITE" 2, else 0.
    static int StrToDirection(const QString& text);

    // Settings and table of a TENOCEANConverter source (not Title), then the base part.
    void Assign(const TSerialPort& source) override;

    // Writes a typed value into entry i's registers: -1 no such entry, -2 not a WRITE entry, -3
    // no number type; 0 when written. A text that is not a value of the type is refused before
    // anything is opened.
    int WriteEntryValue(int i, const QString& text);
    // The registers entry i's value text gives (see GatewayValueRegisters); i must be an entry.
    std::vector<uint16_t> CheckEntryValue(int i, const QString& text) const;

    // The line dialogue with the device; the caller opens and closes the connection. The
    // version, framing and restart lines and their replies go to the family's trace file. The
    // upload replaces settings and table only when every reply arrived and read.
    void DownloadConfig() override;
    void UploadConfig() override;
    // The sixteen fields of an "AC:" line.
    static QString EntryLine(const ENOCEANConfigStruct& e);
    // Base attributes, "modbus_adr", "modbus_br", "parity" and "stops" (replacing the port's),
    // "enocean_config_max" (100), "enocean_config_size", one "ENOCEAN" child per used entry.
    void SaveToXML(TXmlWriter& element) override;
    void LoadFromXML(const TXmlElement& element) override;
    void GetInfoText(QStringList& lines) override;
    qint64 ModelBytes() const override;
    void SetupValueGrid(TStringGrid& grid, bool header) override;
    // Column 4 gets its header "Current value"; nothing is read here (the page shows the values).
    void ReadValues(TStringGrid& grid) override;
};
