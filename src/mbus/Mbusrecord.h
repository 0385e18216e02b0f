#pragma once

// One decoded M-Bus data record and the small types that the decoder and its tables share.
// Texts are 8-bit strings in the Windows-1252 code page (the superscript three is 0xB3, the degree
// sign 0xB0), exactly as they go to the trace file; callers that show them convert them there.

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

using TMBusText = std::string; // Windows-1252 bytes

// Coding of a value inside the M-Bus telegram.
enum MBUSDatatype : uint8_t {
    mbtNoData = 0,
    mbtInt8 = 1,
    mbtInt16 = 2,
    mbtInt24 = 3,
    mbtInt32 = 4,
    mbtInt48 = 5,
    mbtInt64 = 6,
    mbtFloat32 = 7,
    mbtFloat32R = 8,
    mbtBcd2 = 9,
    mbtBcd4 = 10,
    mbtBcd6 = 11,
    mbtBcd8 = 12,
    mbtBcd12 = 13,
    mbtLvar = 14,
    mbtSelReadout = 15,
    mbtSpecialFunction = 16,
    mbtLvarAscii = 17,
    mbtLvarPositiveBcd = 18,
    mbtLvarNegativeBcd = 19,
    mbtLvarInt = 20,
    mbtLvarFloat = 21,
    mbtLvarReserved = 22,
};
constexpr int MBUSDatatypeCount = 23;

// Coding of a value in the Modbus registers of the newer M-Bus gateways. A trailing R means the
// reversed register order (least significant register first).
enum MBDatatype : uint8_t {
    mdtNoData = 0,
    mdtUInt16 = 1,
    mdtUInt32 = 2,
    mdtUInt32R = 3,
    mdtUInt64 = 4,
    mdtUInt64R = 5,
    mdtSInt16 = 6,
    mdtSInt32 = 7,
    mdtSInt32R = 8,
    mdtSInt64 = 9,
    mdtSInt64R = 10,
    mdtFloat32 = 11,
    mdtFloat32R = 12,
    mdtDouble64 = 13,
    mdtDouble64R = 14,
    mdtAscii = 15,
    mdtAsciiR = 16,
    mdtDateTimeTypF = 17,
    mdtDateTimeTypFR = 18,
    mdtDateTypG = 19,
    mdtBuffer = 20,
    mdtBufferR = 21,
};
constexpr int MBDatatypeCount = 22;

// Values of TVariableDataBlock::RecordKind.
enum TMBusRecordKind : uint8_t {
    rkDataRecord = 0,
    rkManufacturerBlock = 1,  // DIF 0Fh/1Fh followed by manufacturer data
    rkMoreRecords = 2,        // DIF 1Fh at the end of the data
    rkEndMark = 3,            // DIF 0Fh at the end of the data
    rkReservedSpecial = 4,    // DIF 3Fh to 6Fh
    rkGlobalReadout = 5,      // DIF 7Fh
    rkIdleFiller = 6,         // DIF 2Fh: not a value, never mapped
};

// Values of TVariableDataBlock::VifKind: which VIF table applies.
enum TMBusVifKind : uint8_t {
    vkPrimary = 0,
    vkPlainText = 1,
    vkExtensionFD = 2,
    vkExtensionFB = 3,
    vkAnyVif = 4,
    vkManufacturerVif = 5,
    vkManufacturerBlock = 6,
    vkUnknown = 7,            // VIF 7Bh/7Dh without their extension bit: no table applies
};

// EN 13757-3 allows at most 10 DIFEs and 10 VIFEs per record.
constexpr int MBusMaxExtensions = 10;

// A record's DIF text kept as its parts, all constant texts of the decoder's tables, and written
// out only when asked for: "32BIT INT(4 bytes)", "LVAR:ASCII(3 bytes)", "MANUFACTURER DATA(5)".
class TDifText {
public:
    void clear() { *this = TDifText(); }
    void Set(std::string_view base) { *this = TDifText(); Base = base; }
    // base + n, with ")" when closed (a manufacturer block that is the telegram's last).
    void AddCount(int32_t count, bool closed)
    {
        Number = count;
        Form = closed ? TForm::CountClosed : TForm::Count;
    }
    void AddSuffix(std::string_view suffix) { Suffix = suffix; }
    // base + suffix + "(n bytes)", the value length of a data record.
    void AddByteCount(int32_t count)
    {
        Number = count;
        Form = TForm::Bytes;
    }

    bool empty() const { return Base.empty() && Suffix.empty() && Form == TForm::Plain; }
    TMBusText Text() const
    {
        TMBusText text(Base);
        text += Suffix;
        switch (Form) {
        case TForm::Plain: break;
        case TForm::Count: text += std::to_string(Number); break;
        case TForm::CountClosed: text += std::to_string(Number) + ")"; break;
        case TForm::Bytes: text += "(" + std::to_string(Number) + " bytes)"; break;
        }
        return text;
    }
    operator TMBusText() const { return Text(); }
    friend bool operator==(const TDifText& a, std::string_view b) { return a.Text() == b; }
    friend std::ostream& operator<<(std::ostream& out, const TDifText& t) { return out << t.Text(); }

private:
    enum class TForm : uint8_t { Plain, Count, CountClosed, Bytes };
    std::string_view Base;
    std::string_view Suffix;
    int32_t Number = 0;
    TForm Form = TForm::Plain;
};

// The fixed-size fields of a record; TVariableDataBlock adds its texts.
struct TRecordFields {
    uint8_t LastInTelegram = 1;   // 0 only for the record of a DIF 1Fh (more records follow)
    uint8_t RecordKind = rkDataRecord;
    uint8_t DIF = 0;
    uint8_t DifeCount = 0;
    uint8_t DIFE[MBusMaxExtensions] = {};
    uint8_t FunctionField = 0;    // 0 instantaneous, 1 maximum, 2 minimum, 3 during error state
    uint8_t DataField = 0;        // DIF bits 3-0
    uint64_t StorageNumber = 0;
    uint32_t Tariff = 0;
    uint16_t SubUnit = 0;
    uint8_t VifKind = vkPrimary;
    uint8_t VIF = 0;              // value code without the extension bit (see TMBusVifKind)
    uint8_t VifeCount = 0;
    uint8_t VIFE[MBusMaxExtensions] = {}; // combinable VIFEs as received, extension bit included
    int32_t Exponent = 0;         // value in the base unit = raw value * 10^Exponent
    uint8_t MBusDataType = mbtNoData;
    int32_t DataLength = 0;
    int32_t DataOffset = 0;       // first value byte, counted from the start of the variable data
    int32_t DataBlock = 0;        // telegram number within a multi-telegram readout, from 1
};

struct TVariableDataBlock : TRecordFields {
    TMBusText PlainTextVif;
    TDifText DifText;
    std::string_view DifFunctionText; // a constant text of the decoder's tables
    TMBusText VifText;
};

// The records of a readout. Clearing keeps the records' storage and their texts' capacity, so
// decoding telegram after telegram allocates nothing once the longest readout has been seen.
// The decoder builds each record in place, in the slot after the last record.
class TVariableDataBlocks {
public:
    using value_type = TVariableDataBlock;
    using const_iterator = std::vector<TVariableDataBlock>::const_iterator;

    size_t size() const { return Count; }
    bool empty() const { return Count == 0; }
    const TVariableDataBlock& operator[](size_t index) const { return Items[index]; }
    const TVariableDataBlock& back() const { return Items[Count - 1]; }
    const_iterator begin() const { return Items.begin(); }
    const_iterator end() const { return Items.begin() + std::ptrdiff_t(Count); }

    void clear() { Count = 0; }
    void push_back(const TVariableDataBlock& record)
    {
        if (Count < Items.size())
            Items[Count] = record;  // copy assignment reuses the texts' buffers
        else
            Items.push_back(record);
        ++Count;
    }

    // Starts building records: room for up to `records` more is made now, so that the slot being
    // built never moves while the decoder holds it. Returns the first slot, all defaults.
    TVariableDataBlock& StartBuilding(size_t records)
    {
        const size_t needed = Count + records + 1;
        if (Items.capacity() < needed)
            Items.reserve(std::max(needed, 2 * Items.capacity()));
        BuildStart = Count;
        TVariableDataBlock& slot = Slot();
        static_cast<TRecordFields&>(slot) = TRecordFields();
        slot.PlainTextVif.clear();
        slot.DifText.clear();
        slot.DifFunctionText = {};
        slot.VifText.clear();
        return slot;
    }
    // Counts the slot being built as a record and returns the next slot, whose fixed fields start
    // as a copy of it: a record keeps what its DIF does not set from the one before. Its texts are
    // left as they are (copying them would cost more than the rest of a record): the decoder sets
    // every text of every record, the kept plain-text VIF from KeptPlainText().
    TVariableDataBlock& CommitBuilt()
    {
        const size_t built = Count++;
        TVariableDataBlock& slot = Slot();
        static_cast<TRecordFields&>(slot) = Items[built];
        return slot;
    }
    // The plain-text VIF that the record being built keeps when its DIF does not set one: that of
    // the record built before it since StartBuilding, or none.
    const TMBusText& KeptPlainText() const { return Count > BuildStart ? Items[Count - 1].PlainTextVif : NoText; }

private:
    TVariableDataBlock& Slot()
    {
        if (Items.size() == Count)
            Items.emplace_back();   // within the capacity made by StartBuilding
        return Items[Count];
    }

    std::vector<TVariableDataBlock> Items;
    size_t Count = 0;
    size_t BuildStart = 0;
    static inline const TMBusText NoText;
};

// Where the codec writes its trace lines. The process-wide parser sends them to the M-Bus trace
// file; a null sink drops them before any text is built. Lines pass through Line(), which escapes
// control bytes so that text sent by a meter cannot start a line of its own in the trace file.
class TMBusTrace {
public:
    using TSink = void (*)(void* context, std::string_view line);

    TMBusTrace() = default;
    TMBusTrace(TSink sink, void* context) : Sink(sink), Context(context) {}

    bool Enabled() const { return Sink != nullptr; }
    void Line(std::string_view text) const;

private:
    TSink Sink = nullptr;
    void* Context = nullptr;
};

// What the table steps of the decoder get: the record being built, the byte's position (for the
// manufacturer steps' trace lines), the manufacturer of the telegram header and the trace.
struct TMBusStepContext {
    TVariableDataBlock& Record;
    int Index;                          // 0-based position of the byte just read
    const TMBusText& ManufacturerText;  // three letters of the last 12-byte header, or empty
    const TMBusTrace& Trace;
};

// Next state after a manufacturer-specific code byte (set by the manufacturer tables).
enum class TMBusManufacturerNext : uint8_t { Vife, Data, AbbNumbering, AbbMeaning };
