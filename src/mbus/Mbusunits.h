#pragma once

// Quantity and unit texts of a decoded record: the readable caption of a datapoint made from a
// record ("Energy [Wh]", "max. Volume flow [m³/h]  (storage nr.: 1)").
// Quantities are resource texts (translatable); units are fixed Windows-1252 literals or the two
// small text caches below.
//
// Callers: TMBusParser::RecordUnitText(record) forwards to RecordUnitText(record).
// MBusParserUnitInit / MBusParserUnitFinal call MBusUnitTextsInit / MBusUnitTextsFinal; the caches
// also load themselves on first use.

#include <QString>
#include <cstdint>

struct TVariableDataBlock;

// The quantity and unit chosen for a record (before RecordDescription composes the line).
struct TRecordQuantityUnit {
    QString Quantity;
    QString Unit;
};

// vifKind and vif as in the record (only vif & 7Fh counts), firstVife = VIFE[0].
TRecordQuantityUnit RecordQuantityUnit(uint8_t vifKind, uint8_t vif, uint8_t firstVife,
                                       uint8_t dataField, const QString& plainTextVif);

QString RecordUnitText(const TVariableDataBlock& record);

// TimeUnitTexts: 0 second(s) .. 5 year(s); TimePointTexts: 0 date, 1 date & time.
// An index outside the cache gives "".
QString TimeUnitText(int index);
QString TimePointText(int index);

void MBusUnitTextsInit();
void MBusUnitTextsFinal();
