#pragma once

// Manufacturer-specific VIF/VIFE codes: the tables of EMU, SEC (Schneider Electric), ABB, SON
// (Sontex), KAM (Kamstrup) and HAG (Hager), ABB's numbering and meaning bytes, and the single
// texts of ACW (VIFE 7Fh) and DME (VIFE 12h, used by CombinableVifeMeaning). The manufacturer is
// the three-letter ManufacturerText of the parser, compared exactly and case-sensitively.
//
// How the variable-data decoder calls this unit (ctx = the TMBusStepContext of the byte read):
//   - the byte after VIF 7Fh/FFh or after a VIFE FFh:
//       next = ManufacturerVifeStep(ctx, b);
//     it sets Record.VIF to b & 7Fh (and Record.Exponent where the row gives one), writes the
//     three per-byte lines and the row's line, appends the row's text and names the next state.
//   - state AbbNumbering: next = AbbNumberingStep(ctx, b);   state AbbMeaning: AbbMeaningStep
//   - VIFE 7Fh without extension bit, after the decoder's three VIFE lines:
//       ManufacturerVifeTextStep(ctx);   (ACW's text; nothing for other manufacturers)
//   - any other combinable VIFE: CombinableVifeStep (Mbusvif.h) asks ManufacturerVifeTextStep(ctx, e)
//     first (DME's code 12h)

#include "mbus/Mbusvif.h"

// Pure lookups: the row of a manufacturer code byte (b with its extension bit) and of the byte
// after ABB's F9h.
TVifMeaning ManufacturerVifMeaning(uint8_t b, std::string_view manufacturerText);
TVifMeaning AbbMeaningMeaning(uint8_t b, std::string_view manufacturerText);

// The single-text rows of the combinable VIFE step: VIFE 7Fh (extension bit clear) of ACW and
// code 12h of DME. HasRow is false when the manufacturer has no text for the VIFE.
struct TManufacturerVifeText {
    bool HasRow = false;
    TVifMeaning Meaning;
};
TManufacturerVifeText ManufacturerVifeText(uint8_t e, std::string_view manufacturerText);

// Decoder steps.
TMBusManufacturerNext ManufacturerVifeStep(const TMBusStepContext& ctx, uint8_t b);
TMBusManufacturerNext AbbNumberingStep(const TMBusStepContext& ctx, uint8_t b);
TMBusManufacturerNext AbbMeaningStep(const TMBusStepContext& ctx, uint8_t b);
// Traces and appends the manufacturer's single text for VIFE e; false (and nothing done) when the
// manufacturer has none for it.
bool ManufacturerVifeTextStep(const TMBusStepContext& ctx, uint8_t e = 0x7F);
