#pragma once

// Texts of the newer M-Bus gateways' live values: one table keyed by the Modbus coding of a
// datapoint gives its register count, the hexadecimal column and the value column.

#include <QString>

#include <cstdint>
#include <span>

struct TLiveValueText {
    QString Hex;   // the registers as received ("MB value HEX")
    QString Value; // the value ("Current MB value")
};

// Registers a value of the coding takes (codes above 21 take none).
int LiveValueRegisters(uint8_t modbusType, int dataSize);
// The texts of a value from exactly LiveValueRegisters registers, in the order received.
TLiveValueText LiveValueText(uint8_t modbusType, int dataSize, std::span<const uint16_t> registers);

// Fixed notation with four decimals, then "," and the scientific form with 14 decimals and a
// four-digit exponent; the user's decimal separator.
QString LiveFloatText(double value);
// The text with the user's decimal separator in place of ".".
QString WithUserDecimalPoint(QString text);

// " -> ..." texts of the meter header area.
QString MediumText(uint16_t medium, bool fixedStructure);
QString MeterStateText(uint16_t state, bool header); // header: communication state wording
