#pragma once

// VIF, VIF-extension and combinable-VIFE tables of EN 13757-3 and the texts built from them.
//
// Texts here are 8-bit Windows-1252 strings (QByteArray): "m\xB3", "\xB0""C", "DIFE\xB4s", exactly
// the bytes that go to the M-Bus trace file and into a record's VifText. Conversion to QString
// happens only where a text leaves the codec for the user (RecordDescription, Win1252ToQString).
//
// How the variable-data decoder uses this unit, per record:
//   - DIF step:        AppendDescription(record, function word) ("" / "Max" / "Min" / "ErrValue")
//   - VIF 00h..7Ah:    record.Exponent = PrimaryVifStep(record, b & 0x7F, trace);
//   - after VIF FBh:   record.Exponent = FbExtensionStep(record, e, trace);
//   - after VIF FDh:   record.Exponent = FdExtensionStep(record, e, trace);
//                      (IsSecretFdCode(e) tells the data step to mask the value bytes in the trace)
//   - plain-text VIF:  text = ReversedText(bytes, len); AppendDescription(record, text);
//                      trace it through TraceEscaped(text)
//   - VIFE, code != 7Fh: CombinableVifeStep(record, e, parser.ManufacturerText, trace);
//                      (leaves Exponent alone; handles the DME text of code 12h itself)
//   - VIFE 7Fh without extension bit, and the manufacturer states: Mbusmanufacturer.h
// The decoder writes its own per-byte lines ("MBUS:VARIABLE DATA:[i]VIF:..."); each table step
// writes only its one table line ("VIF ENERGY:10^-3 Wh", "SUB VIF:...", "VIFE:...") into `trace`.
// TMBusParser::AppendDescription / ReversedText / RecordDescription / CombinableVifeUnitText are
// thin forwards to the free functions below.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

struct TVariableDataBlock;

// Receives one trace line (without time stamp); the decoder passes the M-Bus trace writer, or an
// empty function when it does not trace.
using TMBusTraceSink = std::function<void(const QByteArray& line)>;

// The M-Bus trace file ("MBUS" module of the trace writer).
const TMBusTraceSink& MBusTraceFile();

// What one table gives for one code: its trace line, the text for VifText and the exponent.
struct TVifMeaning {
    QByteArray TraceLine;
    QByteArray Text;
    bool AppendsText = true;   // false only for VIFE 00h, which adds nothing (not even the "-")
    bool HasExponent = false;  // false: the row leaves the exponent alone (0 for the VIF tables)
    int Exponent = 0;
};

// Pure lookups; every byte value has a row (unknown codes give the tables' fallback texts).
TVifMeaning PrimaryVifMeaning(uint8_t code);            // code = VIF & 7Fh, 00h..7Ah
TVifMeaning FbExtensionMeaning(uint8_t e);              // byte after VIF FBh, bit 7 ignored
TVifMeaning FdExtensionMeaning(uint8_t e);              // byte after VIF FDh, bit 7 ignored
TVifMeaning CombinableVifeMeaning(uint8_t e, const QByteArray& manufacturerText);

// Table steps of the decoder: write the table's trace line, append its text to record.VifText
// and return the exponent (0 where the table gives none). CombinableVifeStep returns nothing.
int PrimaryVifStep(TVariableDataBlock& record, uint8_t code, const TMBusTraceSink& trace = MBusTraceFile());
int FbExtensionStep(TVariableDataBlock& record, uint8_t e, const TMBusTraceSink& trace = MBusTraceFile());
int FdExtensionStep(TVariableDataBlock& record, uint8_t e, const TMBusTraceSink& trace = MBusTraceFile());
void CombinableVifeStep(TVariableDataBlock& record, uint8_t e, const QByteArray& manufacturerText,
                        const TMBusTraceSink& trace = MBusTraceFile());

// Access codes and the password (FD extension 12h..16h): their values never go to a trace.
bool IsSecretFdCode(uint8_t e);

// VifText := text, or VifText + "-" + text (an empty text still adds the "-").
void AppendDescription(TVariableDataBlock& record, const QByteArray& text);
void AppendDescription(QByteArray& vifText, const QByteArray& text);

// A text sent last character first, in reading order. Length <= 0 or no bytes give "".
QByteArray ReversedText(const uint8_t* bytes, int length);

// One-line description: function prefix, quantity, "[unit" + per-unit VIFE texts + "]", then the
// storage/tariff/sub-unit part. Called by RecordUnitText (Mbusunits.h).
QString RecordDescription(const TVariableDataBlock& record, const QString& quantity, const QString& unit);

// The short per-unit text of a combinable VIFE ("/hour", "/m³", "s/V"); "" for other codes.
QString CombinableVifeUnitText(uint8_t vife);

// Meter-sent bytes for a trace line: control bytes (00h..1Fh, 7Fh) and "\" become "\xHH" / "\\",
// so a meter's text can neither end a trace line nor fake one.
QByteArray TraceEscaped(const QByteArray& meterBytes);

// Windows-1252 bytes to QString (the edge where codec texts reach the user).
QString Win1252ToQString(const QByteArray& bytes);
