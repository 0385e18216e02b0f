#pragma once

// The texts of the DALI-2 device page, from the device's record: byte labels, the identification
// from memory bank 0, the memory listing, and the instance tab's timer rows and lists.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

class TDaliDevice;

// "N/A" for -1, else "0x" + two hex digits + "," + decimal ("0x03,3").
QString Dali2ByteText(int32_t value);

struct TDali2Identification {
    QString Firmware, Gtin, SerialNumber, Type;
};
// From bank 0: firmware b9.b10, GTIN b3..b8, serial number b11..b18, the unit type from b24..b26.
// A label any of whose bytes were not read (not in the bank or never answered) shows "N/A"; all
// four do when bank 0 was not read.
TDali2Identification Dali2IdentificationTexts(const TDaliDevice& device);

// The memory listing of banks 0..3: 16 cells a line up to the bank's length (never past the
// bank's last cell 255), "NO " for a cell not read, an empty line after each bank; empty when
// bank 0 was not read.
QStringList Dali2MemoryLines(const TDaliDevice& device);

// "Total instances:N/A" or "Total instances:0x03,3".
QString Dali2InstanceCountText(const TDaliDevice& device);

// How a timer row shows its values.
enum class TDali2TimerUnit : uint8_t { Time, Lux, Percent };

// One row of the instance tab's timer boxes: its label and list (none for the read-only minima),
// its unit text, the milliseconds per step, and the value it shows.
struct TDali2TimerRow {
    int InstanceType;
    const char* Caption;      // the row's name beside its label
    const char* Label;
    const char* List;         // nullptr: no list
    const char* UnitText;
    int Factor;               // milliseconds per step (Time)
    TDali2TimerUnit Unit;
    int32_t (*Value)(const TDaliDevice& device, int instance);
};
std::span<const TDali2TimerRow> Dali2TimerRows();

// The label: "??" for -1, else v + ",0x" + hex + unit text + the duration (or v + "Lux"/"%").
QString Dali2TimerLabel(const TDali2TimerRow& row, int32_t value);
// "No change", then one line per value 0..255.
QStringList Dali2TimerItems(const TDali2TimerRow& row);

// "0:Instance type" .. "4:Instance group+Instance type".
QStringList Dali2EventSchemeItems();
// "Priority 0" .. "Priority 5".
QStringList Dali2EventPriorityItems();
// "None", then "iG0:Group 1" .. "iG31:Group 32".
QStringList Dali2InstanceGroupItems();
// The item of a stored group: 0 "None" for -1 or 255 (no group), else group + 1.
int Dali2InstanceGroupItem(int32_t group);
