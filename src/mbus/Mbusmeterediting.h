#pragma once

// What the M-Bus meter page and the datapoint editors know without widgets: the meter's status
// texts, the datapoint list's columns of both groups, the editors' type lists, the meter
// configuration import and the frame test's telegram.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class TMBusConverter;
class TMBusDatapoint;
class TMBusMeter;

// "n,0xHH": the status word in decimal and its low byte (the M-Bus status byte) in hex.
QString MeterStatusEditText(uint16_t status);
// "Current meter status:" and the texts of the status byte's bits, line by line.
QString MeterStatusText(uint16_t status);

// One column of the datapoint list: caption, width limits and width in pixels, cell text.
struct TDatapointColumn {
    const char* Caption;
    int Minimum;
    int Maximum;
    int Width;
    QString (*Text)(const TMBusDatapoint& datapoint);
};
std::span<const TDatapointColumn> DatapointColumns(bool newer);
QStringList DatapointRowTexts(const TMBusDatapoint& datapoint, bool newer);

// The editors' lists: position = code.
struct TMBusTypeEntry {
    const char* Name;
    const char* SizeText; // what choosing the type writes into the size edit ("" for none)
};
std::span<const TMBusTypeEntry> MBusTypeEntries();  // 23 entries
QStringList ModbusTypeEntries();                    // 22 entries, the editor's own names
QStringList ExponentEntries();                      // "-12" .. "12"

// A meter configuration file (".mcf") as lines: manufacturer, meter caption, one datapoint
// caption per further line. Nullopt for fewer than two lines.
struct TMeterConfig {
    QString Manufacturer;
    QString Caption;
    QStringList Datapoints;
};
std::optional<TMeterConfig> ParseMeterConfig(const QStringList& lines);
// The caption of a datapoint line: the part before two blanks and "(", trimmed; a line without
// them is taken whole.
QString MeterConfigCaption(const QString& line);
// Adds the meter (primary address 0, under the converter's node) with its datapoints, index 0
// upwards. A full meter list raises SNoMoreMeterAllowed before anything is added.
TMBusMeter* ImportMeterConfig(TMBusConverter& converter, const TMeterConfig& config);

// The frame test's telegram: one whole RSP_UD long frame of 241 bytes (C field 08h, address 0,
// CI 72h, 12-byte header, variable data of 35 records, checksum, stop byte).
std::vector<uint8_t> TestLongFrame();
