#pragma once

#include <QString>
#include <cstdint>

struct TResourceString;

// Value type of a mapped register value. The numbers are stored in project files, so they are
// fixed for good.
enum TValueDatatype : std::uint8_t {
    dtSInt16 = 0,
    dtSInt32 = 1,
    dtFloat32 = 2,
    dtInvFloat32 = 3,
    dtDateTime32 = 4,
    dtUInt16 = 5,
    dtUInt32 = 6,
};

struct TValueDatatypeInfo {
    TValueDatatype Type;
    const TResourceString* Text;  // display text in the resource table
    int Registers;                // registers the value spans
    bool HighWordFirst;           // word order of 32-bit values (false: low word first)
};

// The row of a value type, or nullptr outside 0..6.
const TValueDatatypeInfo* ValueDatatypeInfo(int value);

// "16 bit signed binary" ... for 0..6, "????" for anything else.
QString ModbusDataTypeText(int value);
// The value type whose text equals the argument exactly; raises Exception
// ("\"<text>\" is an unknown data type!") otherwise.
TValueDatatype ModbusDataTypeFromText(const QString& text);

// Modbus reference texts shown to the user. Addresses are the 0-based protocol addresses; the
// texts carry the 1-based number with five digits behind "4x" (holding register) or "0x" (coil).
enum class TModbusTable : std::uint8_t { Coil = 0, HoldingRegister = 4 };

// "4x00001"; with count > 1 the last register follows without leading zeros: "4x00001-2".
QString ModbusReferenceText(int address, int count = 1,
                            TModbusTable table = TModbusTable::HoldingRegister);
// One bit of a register: "4x00007:3".
QString ModbusBitReferenceText(int address, int bit,
                               TModbusTable table = TModbusTable::HoldingRegister);
// A bit range of a register: "4x00007:0..7".
QString ModbusBitRangeReferenceText(int address, int firstBit, int lastBit,
                                    TModbusTable table = TModbusTable::HoldingRegister);

// Reads the leading "<prefix>x<number>" of a reference text the way a "%dx%d" scan does
// (leading blanks and a sign allowed before each number, anything after the number ignored).
// False when fewer than two numbers were found. Numbers too large for 32 bits saturate.
bool ScanModbusReference(const QString& text, qint64& prefix, qint64& number);
