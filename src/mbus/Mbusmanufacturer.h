#pragma once

// Manufacturer-specific VIF/VIFE codes: the tables of EMU, SEC (Schneider Electric), ABB, SON
// (Sontex), KAM (Kamstrup) and HAG (Hager), ABB's numbering and meaning bytes, and the single
// texts of ACW (VIFE 7Fh) and DME (VIFE 12h, looked up by CombinableVifeMeaning).
// The manufacturer is the three-letter ManufacturerText of the parser, compared exactly.
//
// How the variable-data decoder uses this unit:
//   - after VIF 7Fh/FFh or a VIFE FFh, for the next byte b at position `index`:
//       next = ManufacturerVifeStep(record, b, index, parser.ManufacturerText, trace);
//     it sets record.VIF (and record.Exponent where the row gives one), writes the three per-byte
//     lines and the row's line, appends the text, and says which state follows.
//   - in state AbbNumbering / AbbMeaning, for the next byte b:
//       next = AbbNumberingStep(record, b, index, trace);   next = AbbMeaningStep(...);
//   - VIFE 7Fh without extension bit (after the decoder's three VIFE lines):
//       ManufacturerVifeTextStep(record, parser.ManufacturerText, trace);   (ACW only)

#include "mbus/Mbusvif.h"

enum class TManufacturerNext { Data, Vife, AbbNumbering, AbbMeaning };

// Pure lookups (the row's trace line, text and exponent).
TVifMeaning ManufacturerVifMeaning(uint8_t b, const QByteArray& manufacturerText);
TVifMeaning AbbMeaningMeaning(uint8_t b, const QByteArray& manufacturerText);

// The single-text rows of the combinable VIFE step: VIFE 7Fh of ACW, code 12h of DME.
// HasRow is false when the manufacturer has no text for this VIFE.
struct TManufacturerVifeText {
    bool HasRow = false;
    TVifMeaning Meaning;
};
TManufacturerVifeText ManufacturerVifeText(uint8_t e, const QByteArray& manufacturerText);

// Decoder steps.
TManufacturerNext ManufacturerVifeStep(TVariableDataBlock& record, uint8_t b, int index,
                                       const QByteArray& manufacturerText,
                                       const TMBusTraceSink& trace = MBusTraceFile());
TManufacturerNext AbbNumberingStep(TVariableDataBlock& record, uint8_t b, int index,
                                   const TMBusTraceSink& trace = MBusTraceFile());
TManufacturerNext AbbMeaningStep(TVariableDataBlock& record, uint8_t b, int index,
                                 const QByteArray& manufacturerText,
                                 const TMBusTraceSink& trace = MBusTraceFile());
// VIFE 7Fh without extension bit: ACW's text; nothing for any other manufacturer.
void ManufacturerVifeTextStep(TVariableDataBlock& record, const QByteArray& manufacturerText,
                              const TMBusTraceSink& trace = MBusTraceFile());
