#pragma once

// The M-Bus codec: builds the master's link-layer frames (EN 13757-2), checks the slave's answers
// and decodes the application layer (EN 13757-3) of a long frame into the fixed header fields and
// a list of data records. It works on byte buffers that the caller supplies and never touches a
// port; every frame built or accepted goes to the M-Bus trace file.

#include "mbus/Mbusrecord.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

class TMBusParser {
public:
    // The 12-byte fixed header of EN 13757-3, in wire order.
    uint32_t Id = 0;            // 8 BCD digits as on the wire: 0x12345678 is number 12345678
    uint16_t Manufacturer = 0;  // three letters of 5 bits each
    uint8_t Version = 0;
    uint8_t Medium = 0;
    uint8_t AccessNo = 0;
    uint8_t Status = 0;
    uint16_t Signature = 0;
    TMBusText ManufacturerText;
    TVariableDataBlocks Records;
    int32_t BlockCounter = 1;   // telegram number within a multi-telegram readout

    // Where the trace lines go: the M-Bus trace file unless the owner sets another sink (a null
    // TMBusTrace drops them).
    TMBusTrace Trace;

    TMBusParser();

    // --- link layer. Builders write into buffer and return the frame length; a buffer that is
    // too small for the frame gets nothing written and the result 0.
    uint16_t BuildShortFrame(std::span<uint8_t> buffer, uint8_t control, uint8_t address);
    uint16_t BuildAddressChangeFrame(std::span<uint8_t> buffer, uint8_t address, uint8_t newAddress);
    uint16_t BuildApplicationResetFrame(std::span<uint8_t> buffer, uint8_t address);
    uint16_t BuildSecondaryAddressFrame(std::span<uint8_t> buffer, uint64_t pattern);

    // Answer checks on the bytes received (length = number of bytes received). 1 when accepted.
    int CheckAck(const uint8_t* buffer, int length);
    int ParseLongFrame(const uint8_t* buffer, int length);

    uint64_t GetSecondaryAddress() const;
    static bool InRange(int value, int low, int high) { return low <= value && value <= high; }

    void ClearRecords() { Records.clear(); }
    int RecordCount() const { return static_cast<int>(Records.size()); }
    const TVariableDataBlock& GetRecord(int index) const { return Records[static_cast<size_t>(index)]; }

    // --- application header. Both do nothing when fewer than 12 (4) bytes are given.
    void DecodeHeader12(const uint8_t* data, int length);
    void DecodeHeader4(const uint8_t* data, int length);

    // --- data-type tables (pure functions).
    static const char* MBusDataTypeName(int code);
    static const char* ModbusDataTypeName(int code);
    static int ModbusRegisterCount(int modbusType, int byteLength);
    static uint8_t DefaultModbusDataType(int mbusType, std::string_view description);
    static int MBusDataSizeClass(int dataField);

    // --- variable data. Appends one record per data record to Records; never fails.
    void DecodeVariableData(const uint8_t* data, int32_t length);

    // --- record texts (VIF tables and unit texts).
    static void AppendDescription(TVariableDataBlock& record, std::string_view text);
    static TMBusText ReversedText(const uint8_t* bytes, int length);
    TMBusText RecordUnitText(const TVariableDataBlock& record) const;
    TMBusText RecordDescription(const TVariableDataBlock& record, std::string_view quantity,
                                std::string_view unit) const;
    TMBusText CombinableVifeUnitText(uint8_t vife) const;

private:
    // Value bytes (offset in the variable data, count) of access codes and passwords decoded by
    // the last DecodeVariableData call: masked in every trace line.
    std::vector<std::pair<int, int>> SecretValues;

    template <bool Tracing>
    void DecodeRecords(const uint8_t* data, int32_t length);
    void TraceFrame(std::string_view title, const uint8_t* frame, int length,
                    std::span<const std::pair<int, int>> masked = {});
};

// The process-wide parser of the M-Bus converters, the frame test and the value grid.
extern TMBusParser GlobalMBusParser;

// Program start and end: load and free the unit-text caches of the record texts; the end also
// frees the records and manufacturer text that the process-wide parser still holds.
void MBusParserUnitInit();
void MBusParserUnitFinal();
