#pragma once

// VIF, VIF-extension and combinable-VIFE tables of EN 13757-3 and the texts built from them.
//
// Texts are TMBusText (Windows-1252 bytes): "m\xB3", "\xB0" "C", "DIFE\xB4s", exactly the bytes
// that go to the M-Bus trace file and into a record's VifText. Win1252ToQString converts at the
// edge where a text reaches the user.
//
// How the variable-data decoder calls this unit, per record (ctx = the TMBusStepContext of the
// byte just read):
//   - DIF step:          AppendVifText(record, function word)  ("" / "Max" / "Min" / "ErrValue")
//   - VIF code 00h..7Ah: record.Exponent = PrimaryVifStep(ctx, b & 0x7F);
//   - byte after FBh:    record.Exponent = FbExtensionStep(ctx, e);
//   - byte after FDh:    record.Exponent = FdExtensionStep(ctx, e);
//                        IsSecretFdCode(e): the record holds an access code or the password, so
//                        the data step must not trace its value bytes in the clear
//   - plain-text VIF:    text = ReverseMeterText(bytes, length); AppendVifText(record, text);
//   - VIFE, code != 7Fh: CombinableVifeStep(ctx, e);   (no exponent; DME's code 12h included)
//   - VIFE 7Fh, manufacturer VIFE, ABB numbering/meaning: Mbusmanufacturer.h
// Each table step writes only its table's one line ("VIF ENERGY:10^-3 Wh", "SUB VIF:...",
// "VIFE:...") through ctx.Trace, and builds no trace text when the trace is off. The decoder
// writes its own per-byte lines ("MBUS:VARIABLE DATA:[i]VIF:...").
//
// The record-text members of TMBusParser forward here (distinct names, so that a member body
// calling one of them cannot recurse into itself):
//   AppendDescription      -> AppendVifText
//   ReversedText           -> ReverseMeterText
//   RecordDescription      -> DescribeRecord
//   CombinableVifeUnitText -> VifeUnitText
//   RecordUnitText         -> RecordUnitLine (Mbusunits.h)

#include "mbus/Mbusrecord.h"
#include "platform/Codepage.h"

#include <QString>
#include <cstdint>
#include <string_view>

// What one table row gives for one code: its trace line, the text for VifText and the exponent.
struct TVifMeaning {
    TMBusText TraceLine;
    TMBusText Text;
    bool AppendsText = true;   // false only for VIFE 00h, which adds nothing (not even the "-")
    bool HasExponent = false;  // false: the row leaves the exponent alone
    int Exponent = 0;
};

// Pure lookups; every byte value has a row (unknown codes give the tables' fallback texts).
TVifMeaning PrimaryVifMeaning(uint8_t code);          // code = VIF & 7Fh; 7Bh..7Fh: "VIF illegal"
TVifMeaning FbExtensionMeaning(uint8_t e);            // byte after VIF FBh, bit 7 ignored
TVifMeaning FdExtensionMeaning(uint8_t e);            // byte after VIF FDh, bit 7 ignored
TVifMeaning CombinableVifeMeaning(uint8_t e, std::string_view manufacturerText);

// Table steps of the decoder: trace the row's line, append its text to ctx.Record.VifText and
// return the exponent (0 where the row gives none). CombinableVifeStep never changes Exponent.
int PrimaryVifStep(const TMBusStepContext& ctx, uint8_t code);
int FbExtensionStep(const TMBusStepContext& ctx, uint8_t e);
int FdExtensionStep(const TMBusStepContext& ctx, uint8_t e);
void CombinableVifeStep(const TMBusStepContext& ctx, uint8_t e);

// Access codes user/operator/system operator/developer and the password (FD 12h..16h).
bool IsSecretFdCode(uint8_t e);

// VifText with the "-" already added when it holds a text: append the next text to it.
inline TMBusText& VifTextForAppend(TVariableDataBlock& record)
{
    if (!record.VifText.empty())
        record.VifText += '-';
    return record.VifText;
}
// VifText := text, or VifText + "-" + text (an empty text still adds the "-").
inline void AppendVifText(TVariableDataBlock& record, std::string_view text)
{
    VifTextForAppend(record) += text;
}

// A text sent last character first, in reading order. Length <= 0 or no bytes give "".
TMBusText ReverseMeterText(const uint8_t* bytes, int length);

// One-line description: function prefix, quantity, "[unit" + per-unit VIFE texts + "]", then the
// storage/tariff/sub-unit part. RecordUnitLine (Mbusunits.h) calls it.
TMBusText DescribeRecord(const TVariableDataBlock& record, std::string_view quantity, std::string_view unit);

// The short per-unit text of a combinable VIFE ("/hour", "/m³", "s/V"); "" for other codes.
TMBusText VifeUnitText(uint8_t vife);

