#pragma once

// Quantity and unit texts of a decoded record: the readable caption of a datapoint made from a
// record ("Energy [Wh]", "max. Volume flow [m³/h]  (storage nr.: 1)").
// Quantities are resource texts (translatable); units are fixed Windows-1252 literals or entries
// of the two small text caches below. The result is Windows-1252 like every codec text.
//
// Callers: TMBusParser::RecordUnitText(record) forwards to RecordUnitLine(record).
// MBusParserUnitInit / MBusParserUnitFinal call MBusUnitTextsInit / MBusUnitTextsFinal; the
// caches also load themselves on first use.

#include "mbus/Mbusrecord.h"

#include <cstdint>
#include <string_view>

// The quantity and unit chosen for a record, before DescribeRecord composes the line.
struct TRecordQuantityUnit {
    TMBusText Quantity;
    TMBusText Unit;
};

// vifKind and vif as in the record (only vif & 7Fh counts); firstVife = VIFE[0].
TRecordQuantityUnit RecordQuantityUnit(uint8_t vifKind, uint8_t vif, uint8_t firstVife,
                                       uint8_t dataField, std::string_view plainTextVif);

TMBusText RecordUnitLine(const TVariableDataBlock& record);

// TimeUnitTexts: 0 second(s) .. 5 year(s); TimePointTexts: 0 date, 1 date & time.
// An index outside a cache gives "".
TMBusText TimeUnitText(int index);
TMBusText TimePointText(int index);

void MBusUnitTextsInit();
void MBusUnitTextsFinal();
