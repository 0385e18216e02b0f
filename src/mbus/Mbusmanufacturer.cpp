/*
 * Turns the manufacturer-specific bytes of an M-Bus record into a text, an exponent and the next
 * decoder state. The three-letter manufacturer code is packed into a number that selects a
 * constant table, and the byte then selects a row in it. The pure lookups stop there and return
 * the meaning, while the step functions also write trace lines and change ctx.Record. Nothing is
 * remembered between calls: the returned TMBusManufacturerNext is the only link, so the caller
 * must pass the next byte to the step it names. ABB's numbering and meaning bytes depend on this,
 * since their codes can't be told from ordinary ones.
 */
#include "mbus/Mbusmanufacturer.h"

#include "mbus/Mbusvifrows.h"
#include "platform/Lookup.h"

#include <string>

namespace {

// EMU: the rows for E1h and FFh compare the whole byte, so 61h and 7Fh fall to the fallback
// while 81h still reads as code 01h.
constexpr TVifRow EmuRows[] = {
    Fixed(0x01, "Phase L1 W,V,mA x 0.01", nullptr, -2),
    Fixed(0x02, "Phase L2 W,V,mA x 0.01", nullptr, -2),
    Fixed(0x03, "Phase L3 W,V,mA x 0.01", nullptr, -2),
    Row1(0x11, "Constant S0 imp/kWh"),
    Row1(0x12, "Current transformer factor"),
    Byte1(0xE1, "Power factor (cos Phi)"),
    Byte1(0xFF, "Specific", "Specific]"),
};

// SEC, Schneider Electric.
constexpr TVifRow SecRows[] = {
    Row1(0x00, "Average current"),
    Row1(0x01, "L1 phase value"),
    Row1(0x02, "L2 phase value"),
    Row1(0x03, "L3 phase value"),
    Row1(0x04, "L-N average"),
    Row1(0x05, "L1-L2"),
    Row1(0x06, "L2-L3"),
    Row1(0x07, "L3-L1"),
    Row1(0x08, "Voltage L-L average"),
    Row1(0x09, "Export energy value"),
    Row1(0x0A, "Power Factor"),
    Row1(0x0B, "Frequency"),
    Row1(0x0C, "Energy reset date & time"),
    Row1(0x0D, "parital energy value"),
    Row1(0x0E, "nput metering reset date&time", "Input metering reset date&time"),
    Row1(0x0F, "Input metering accumulation"),
    Row1(0x10, "Active tariff (Energy active rate)"),
    Row1(0x11, "Tariff control mode"),
    Row1(0x20, "Meter operation timer"),
    Row1(0x21, "Number of phases"),
    Row1(0x22, "Number of wires"),
    Row1(0x23, "Power system configuration"),
    Row1(0x24, "Nominal frequency"),
    Row1(0x25, "Number of VTs"),
    Row1(0x26, "VT primary"),
    Row1(0x27, "VT secondary"),
    Row1(0x28, "Number of CTs"),
    Row1(0x29, "CT Primary"),
    Row1(0x2A, "CT Secondary"),
    Row1(0x2B, "VT connection type"),
    Row1(0x2C, "Energy pulse duration"),
    Row1(0x2D, "Digital output association with active energy pulsing"),
    Row1(0x2E, "Pulse weight"),
    Row1(0x2F, "Pulse constant"),
    Row1(0x30, "Digital input association"),
    Row1(0x32, "Digital input status"),
    Row1(0x34, "Overload alarm setup"),
    Row1(0x35, "Pickup setpoint"),
    Row1(0x36, "Digital output association with overload alarm"),
    Row1(0x37, "Activated status"),
    Row1(0x38, "Acknowledgment"),
    Row1(0x39, "Date and time of last alarm"),
    Row1(0x3A, "Value at last alarm"),
};

// ABB. 78h and 79h with the extension bit announce the numbering and meaning bytes.
constexpr TVifRow AbbRows[] = {
    Row1(0x00, "Total"),
    Row1(0x01, "L1"),
    Row1(0x02, "L2"),
    Row1(0x03, "L3"),
    Row1(0x04, "N"),
    Row1(0x05, "L1-L2"),
    Row1(0x06, "L3-L2"),
    Row1(0x07, "L1-L3"),
    Row1(0x10, "Pulse frequency"),
    Row1(0x13, "Tariff"),
    Row1(0x14, "Installation check"),
    Row1(0x15, "Status of values"),
    Row1(0x17, "Current quadrant"),
    Row1(0x18, "Power fail counter"),
    Row1(0x20, "Current Transformer ratio numerator (CT ratio)"),
    Row1(0x21, "Voltage Transformer ratio numerator (VT ratio)"),
    Row1(0x22, "Current Transformer ratio denominator (CT ratio)"),
    Row1(0x23, "Voltage Transformer ratio denominator (VT ratio)"),
    Fixed(0x24, "CO2 conversion factor (kg*10^-3/kWh)", nullptr, -3),
    Fixed(0x25, "Currency conversion factor (curr*10^-3/kWh)", nullptr, -3),
    Row1(0x26, "Error flags"),
    Row1(0x27, "Warning flags"),
    Row1(0x28, "Information flags"),
    Row1(0x29, "Alarm flags"),
    Row1(0x2A, "Type designation"),
    Row1(0x2D, "Number of elements"),
    Scaled(0x40, 0x47, "Phase angle voltage (degrees*10^{n})", nullptr, 7, -3),
    Scaled(0x48, 0x4F, "Phase angle current (degrees*10^{n})", nullptr, 7, -3),
    Scaled(0x50, 0x57, "Phase angle power (degrees*10^{n})", nullptr, 7, -3),
    Scaled(0x58, 0x5F, "Frequency (Hz*10^{n})", nullptr, 7, -3),
    Scaled(0x60, 0x67, "Power factor (*10^{n})", nullptr, 7, -3),
    Row1(0x6A, "Change communication write access level"),
    Row1(0x6F, "Event type"),
    Row1(0x71, "Reset counter for energy"),
    Row1(0x72, "Resettable register"),
    Row1(0x76, "Sequence number (audit log)"),
    Row1(0x78, "Next VIFE:Numbering", "Next VIFE is numbering"),
    Row1(0x79, "Next VIFE:Meaning", "Next VIFE is meaning"),
    Row1(0x7E, "Next VIFE:record/error status", "Next VIFE is record/error status"),
};

// SON, Sontex (its trace prefix is the SEC one).
constexpr TVifRow SonRows[] = {
    Row1(0x01, "Energy remainder"),
    Row1(0x02, "Volume remainder"),
    Row1(0x03, "Authentification Code"),
    Row1(0x04, "Write protection"),
    Row1(0x05, "Days without energy"),
    Row1(0x06, "Days without volume"),
    Row1(0x07, "PT type"),
    Row1(0x08, "Index telegram MBUS"),
    Row1(0x09, "Telegram selection"),
    Row1(0x0A, "Telegram deselection"),
    Row1(0x0B, "Type tariff"),
    Row1(0x0C, "Type input"),
    Row1(0x0D, "Type output"),
    Row1(0x0E, "Input Aux Unit"),
    Row1(0x20, "Unit/second"),
    Row1(0x21, "Unit/minute"),
    Row1(0x22, "Unit/hour"),
    Row1(0x23, "Unit/day"),
    Row1(0x2B, "Device access right"),
    Row1(0x2C, "Detailed errors"),
};

// KAM, Kamstrup.
constexpr TVifRow KamRows[] = {
    Row1(0x0F, "Average media temperature"),
    Row1(0x11, "Config number"),
    Row1(0x1A, "Meter type"),
    Row1(0x20, "Info code"),
};

// HAG, Hager.
constexpr TVifRow HagRows[] = {
    Row1(0x01, "Phase L1"),
    Row1(0x02, "Phase L2"),
    Row1(0x03, "Phase L3"),
    Row1(0x13, "Tariff presently operating"),
    Row1(0x52, "Netfrequency"),
    Row1(0x61, "Power factor cos(phi)"),
};

// The three letters of a manufacturer as one number, so that a table is found by one comparison
// per row; a text of another length matches no row.
constexpr uint32_t ManufacturerKey(std::string_view text)
{
    // Three packed letters fill only the low 24 bits, so this value can't equal the key of a table
    // entry. An empty or overlong text therefore ends in the fallback instead of matching by its
    // first letters.
    if (text.size() != 3)
        return 0xFFFFFFFFu;
    // The first letter lands in the lowest byte: "ABB" (41h, 42h, 42h) becomes 424241h. The inner
    // uint8_t cast keeps a char above 7Fh from being sign-extended over the other letters.
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16;
}

// Each table is worked out as a constant of its own: as one constant expression the six would
// exceed the evaluation budget that clang grants one (its -fconstexpr-steps).
constexpr TVifTable EmuTable{"VIF EMU:", EmuRows, "{m} Unknown:{x}", "VIF EMU:MANUFACTURER EMU Unknown SubVIF"};
constexpr TVifTable SecTable{"VIF SEC:", SecRows, "{m}(SCHNEIDER ELECTRIC) Unknown:{x}", "MANUFACTURER SEC (SCHNEIDER ELECTRIC) SubVIF"};
constexpr TVifTable AbbTable{"VIF ABB:", AbbRows, "{m}(ABB) Unknown:{x}", "MANUFACTURER ABB (ABB) SubVIF"};
constexpr TVifTable SonTable{"VIF SEC:", SonRows, "{m}(SONTEX) Unknown:{x}", "MANUFACTURER SON (SONTEX) SubVIF"};
constexpr TVifTable KamTable{"VIF SEC:", KamRows, "{m}(KAMSTRUP) Unknown:{x}", "MANUFACTURER KAM (KAMSTRUP) SubVIF"};
constexpr TVifTable HagTable{"VIF SEC:", HagRows, "{m}(HAGER) Unknown:{x}", "MANUFACTURER HAG (HAGER) SubVIF"};

// Pairs a manufacturer code with its table by reference, so the table must have static storage, as
// the namespace constants above do.
struct TManufacturerTable {
    const char* Manufacturer;
    const TVifTable& Table;
    // Worked out from the member above, so Key must stay declared after Manufacturer: members are
    // initialised in declaration order. The entries give two values and leave this one to the
    // initialiser.
    uint32_t Key = ManufacturerKey(Manufacturer);
};

// Searched in this order; the first whose code equals the header's manufacturer applies.
constexpr TManufacturerTable ManufacturerTables[] = {
    {"EMU", EmuTable}, {"SEC", SecTable}, {"ABB", AbbTable}, {"SON", SonTable}, {"KAM", KamTable}, {"HAG", HagTable},
};
// Has no rows, so no code of an unlisted manufacturer can match and the reader gets the unknown
// text.
constexpr TVifTable OtherManufacturerTable{"", {}, "{m} Unknown:{x}", "VIF:MANUFACTURER SubVIF UNKNWON"};

// ABB's meaning byte, after F9h.
constexpr TVifRow AbbMeaningRows[] = {
    Row1(0x06, "Quantity specification of event log"),
    Row1(0x07, "Tariff source"),
    Row1(0x1A, "Readout request of event log"),
    Row1(0x2E, "System log"),
    Row1(0x2F, "Audit log"),
    Row1(0x30, "Net quality log"),
    Row1(0x32, "Event log"),
    Row1(0x33, "Event type system log"),
    Row1(0x34, "Event type audit log"),
    Row1(0x35, "Event type net quality log"),
    Scaled(0x40, 0x47, "Energy in CO2 (kg*10^{n})", nullptr, 7, -7),
    Scaled(0x48, 0x4F, "Energy in currency (currency*10{n})", nullptr, 7, -3),
};
// Kept apart from AbbTable because the same code means something else after F9h: 07h is "L1-L3"
// there and "Tariff source" here.
constexpr TVifTable AbbMeaningTable{"VIF ABB:", AbbMeaningRows, "{m}(ABB) Unknown 0xF9+:{x}", "MANUFACTURER ABB SubVIF 0xF9"};

// Single manufacturer texts inside the combinable VIFE step.
struct TManufacturerVifeRow {
    // As above, Key depends on this member being declared first.
    const char* Manufacturer;
    TVifRow Row;
    const char* TraceLine;
    uint32_t Key = ManufacturerKey(Manufacturer);
};
// The two rows treat the extension bit differently. ACW's row compares the whole byte, so 7Fh
// matches and FFh doesn't; DME's row ignores bit 7, so 12h and 92h both match.
constexpr TManufacturerVifeRow ManufacturerVifeRows[] = {
    {"ACW", Byte1(0x7F, "Return flow volume"), "VIFE ACW:Return flow volume"},
    {"DME", Row1(0x12, "DIEHL:Average flowrate"), "VIFE:DIEHL:Average flowrate"},
};

// Finds the entry for which both manufacturer and byte fit, or null. The entry lives in a constant
// table, so the pointer stays valid after the call.
const TManufacturerVifeRow* FindManufacturerVifeRow(uint8_t e, std::string_view manufacturerText)
{
    // The key is computed once in the capture and not again for each entry.
    return FindRowIf(ManufacturerVifeRows, [e, key = ManufacturerKey(manufacturerText)](const TManufacturerVifeRow& entry) {
        if (entry.Key != key)
            return false;
        // Bit 7 is dropped unless the row asks for the whole byte: for DME, 92h becomes 12h and
        // lies in the row's range 12h to 12h.
        const uint8_t byte = entry.Row.WholeByte ? e : static_cast<uint8_t>(e & 0x7F);
        return entry.Row.First <= byte && byte <= entry.Row.Last;
    });
}

// Gives a usable table for any text, so callers need no check for an unknown manufacturer. The
// match is exact: "abb" has another key than "ABB" and gets the fallback table.
const TVifTable& TableOf(std::string_view manufacturer)
{
    const TManufacturerTable* entry = FindRow(ManufacturerTables, ManufacturerKey(manufacturer), &TManufacturerTable::Key);
    return entry ? entry->Table : OtherManufacturerTable;
}

// Bit 7 announces a further VIFE: 85h leads to Vife, 05h to Data. The ABB steps share this;
// ManufacturerVifeStep tests the bit itself because a set bit can also lead to the ABB states.
TMBusManufacturerNext DataOrVife(uint8_t b)
{
    return (b & 0x80) ? TMBusManufacturerNext::Vife : TMBusManufacturerNext::Data;
}

// Uses the low four bits only. Called with b >> 7, it gives "0" or "1" for the extension bit.
TMBusText Hex1(int value)
{
    return TMBusText(1, "0123456789ABCDEF"[value & 0x0F]);
}

// The two lines every ABB numbering and meaning byte starts with.
void TraceAbbByte(const TMBusStepContext& ctx, uint8_t b)
{
    // Leaves before the strings are put together, so a decoder running without trace doesn't pay
    // for them.
    if (!ctx.Trace.Enabled())
        return;
    ctx.Trace.Line("MBUS:VARIABLE DATA:ABB:[" + std::to_string(ctx.Index) + "]VIF:" + MBusHex2(b));
    ctx.Trace.Line("MBUS:VARIABLE DATA:ABB:VIF:BIT 7:EXTENSION BIT:" + Hex1(b >> 7));
}

} // namespace

// Takes the byte with its extension bit because some rows need it: EMU's power factor row matches
// E1h but not 61h.
TVifMeaning ManufacturerVifMeaning(uint8_t b, std::string_view manufacturerText)
{
    return FindVifRow(TableOf(manufacturerText), b).Meaning(manufacturerText);
}

// For the byte that follows F9h only; the manufacturer text merely feeds the row's texts and
// doesn't choose the table.
TVifMeaning AbbMeaningMeaning(uint8_t b, std::string_view manufacturerText)
{
    return FindVifRow(AbbMeaningTable, b).Meaning(manufacturerText);
}

// Shares its search with ManufacturerVifeTextStep, so the lookup and the decoder agree on which
// VIFEs have a text. Without a match the result keeps HasRow false, and Meaning shouldn't be used.
TManufacturerVifeText ManufacturerVifeText(uint8_t e, std::string_view manufacturerText)
{
    TManufacturerVifeText result;
    if (const TManufacturerVifeRow* entry = FindManufacturerVifeRow(e, manufacturerText)) {
        result.HasRow = true;
        result.Meaning.TraceLine = entry->TraceLine;
        result.Meaning.Text = entry->Row.Text;
    }
    return result;
}

// Stores the code, traces the byte, applies the table row and only then picks the next state from
// bit 7, the manufacturer and the code.
TMBusManufacturerNext ManufacturerVifeStep(const TMBusStepContext& ctx, uint8_t b)
{
    const uint8_t code = b & 0x7F;
    // Overwrites the VIF even when no row knows the code, so the record then holds the
    // manufacturer code instead of the byte that announced it.
    ctx.Record.VIF = code;
    if (ctx.Trace.Enabled()) {
        const TMBusText tail = ":MANUFACTURER SPECIFIC:" + ctx.ManufacturerText;
        ctx.Trace.Line("MBUS:VARIABLE DATA:[" + std::to_string(ctx.Index) + "]VIFE:" + MBusHex2(b) + tail);
        ctx.Trace.Line("MBUS:VARIABLE DATA:VIFE:BIT 7:EXTENSION BIT:" + Hex1(b >> 7) + tail);
        ctx.Trace.Line("MBUS:VARIABLE DATA:VIFE:BIT 6-0:UNIT+MULTIPLIER:" + MBusHex2(code) + tail);
    }
    // The full byte is passed, not code, since whole-byte rows compare bit 7 too. When the row has
    // no exponent, the assignment is skipped, so an exponent from an earlier byte isn't reset
    // here.
    if (const TVifByte& entry = ApplyVifByte(ctx, TableOf(ctx.ManufacturerText), b); entry.HasExponent)
        ctx.Record.Exponent = entry.Exponent;

    // Must come before the ABB tests: 78h without the extension bit has no byte after it that
    // belongs to the VIF chain, so data follows, whereas F8h leads to the numbering byte.
    if (!(b & 0x80))
        return TMBusManufacturerNext::Data;
    // Limited to ABB because for other manufacturers F8h and F9h are ordinary codes followed by a
    // plain VIFE.
    if (ctx.ManufacturerText == "ABB" && code == 0x78)
        return TMBusManufacturerNext::AbbNumbering;
    if (ctx.ManufacturerText == "ABB" && code == 0x79)
        return TMBusManufacturerNext::AbbMeaning;
    return TMBusManufacturerNext::Vife;
}

// Needs no table: the low seven bits are the number itself, so 0 to 127 can be shown. 85h appends
// "Nr:5" and expects another VIFE; 05h appends the same and expects data.
TMBusManufacturerNext AbbNumberingStep(const TMBusStepContext& ctx, uint8_t b)
{
    TraceAbbByte(ctx, b);
    if (ctx.Trace.Enabled())
        ctx.Trace.Line("VIF:ABB:Numbering");
    AppendVifText(ctx.Record, "Nr:" + std::to_string(b & 0x7F));
    return DataOrVife(b);
}

// Works like ManufacturerVifeStep but with the fixed meaning table, and it can't lead back to
// numbering or meaning: a byte F8h here is followed by an ordinary VIFE.
TMBusManufacturerNext AbbMeaningStep(const TMBusStepContext& ctx, uint8_t b)
{
    TraceAbbByte(ctx, b);
    if (const TVifByte& entry = ApplyVifByte(ctx, AbbMeaningTable, b); entry.HasExponent)
        ctx.Record.Exponent = entry.Exponent;
    return DataOrVife(b);
}

// The result tells the caller whether the VIFE is dealt with. Only text is added; no exponent is
// taken from the row.
bool ManufacturerVifeTextStep(const TMBusStepContext& ctx, uint8_t e)
{
    const TManufacturerVifeRow* entry = FindManufacturerVifeRow(e, ctx.ManufacturerText);
    // Returns before anything is traced or appended, so the caller can still give the VIFE its
    // general meaning without a doubled text.
    if (!entry)
        return false;
    if (ctx.Trace.Enabled())
        ctx.Trace.Line(entry->TraceLine);
    AppendVifText(ctx.Record, entry->Row.Text);
    return true;
}
