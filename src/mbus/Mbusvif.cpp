/*
 * Turns the VIF and VIFE bytes of an M-Bus record into readable texts, trace lines and decimal
 * exponents, and composes the caption of a record. FindVifRow looks a byte up in one of four
 * constant tables and returns a TVifHit, which expands the row's pattern only when a text is asked
 * for. The Meaning functions return all results of a byte, the Step functions apply the same
 * tables to a step context. Combinable VIFEs try the manufacturer texts before their table.
 * DescribeRecord adds function, VIFE units and address numbers to a given quantity and unit.
 */
#include "mbus/Mbusvif.h"

#include "catalogue/Reconst.h"
#include "mbus/Mbusmanufacturer.h"
#include "mbus/Mbusvifrows.h"
#include "platform/Lookup.h"

#include <algorithm>
#include <iterator>

namespace {

// Primary VIF table (code = VIF AND 7Fh). nnn = code AND 7, nn = code AND 3 as in EN 13757-3.
constexpr TVifRow PrimaryVifRows[] = {
    Scaled(0x00, 0x07, "Energy:10^{n} Wh", "VIF ENERGY:10^{n} Wh", 7, -3),
    Scaled(0x08, 0x0F, "Energy:10^{n} J", "VIF ENERGY:10^{n} J", 7, 0),
    Scaled(0x10, 0x17, "Volume:10^{n} m" MBUS_CUBED, "VIF VOLUME:10^{n} m" MBUS_CUBED, 7, -6),
    Scaled(0x18, 0x1F, "Mass:10^{n} kg", "VIF MASS:10^{n} kg", 7, -3),
    Fixed(0x20, "On time:seconds", "VIF ON TIME:SECONDS", 0),
    Fixed(0x21, "On time:minutes", "VIF ON TIME:MINUTES", 0),
    Fixed(0x22, "On time:hours", "VIF ON TIME:HOURS", 0),
    Fixed(0x23, "On time:days", "VIF ON TIME:DAYS", 0),
    Fixed(0x24, "Operating time:seconds", "VIF OPERATING TIME:SECONDS", 0),
    Fixed(0x25, "Operating time:minutes", "VIF OPERATING TIME:MINUTES", 0),
    Fixed(0x26, "Operating time:hours", "VIF OPERATING TIME:HOURS", 0),
    Fixed(0x27, "Operating time:days", "VIF OPERATING TIME:DAYS", 0),
    Scaled(0x28, 0x2F, "Power:10^{n} W", "VIF POWER:10^{n} W", 7, -3),
    Scaled(0x30, 0x37, "Power:10^{n} J/h", "VIF POWER:10^{n} J/h", 7, 0),
    Scaled(0x38, 0x3F, "Volume flow:10^{n} m" MBUS_CUBED "/h", "VIF VOLUME FLOW:10^{n} m" MBUS_CUBED "/h", 7, -6),
    Scaled(0x40, 0x47, "Volume flow ext:10^{n} m" MBUS_CUBED "/min", "VIF VOLUME FLOW EXT:10^{n} m" MBUS_CUBED "/min", 7, -7),
    Scaled(0x48, 0x4F, "Volume flow ext:10^{n} m" MBUS_CUBED "/s", "VIF VOLUME FLOW EXT:10^{n} m" MBUS_CUBED "/s", 7, -9),
    Scaled(0x50, 0x57, "Mass flow:10^{n} kg/h", "VIF MASS FLOW:10^{n} kg/h", 7, -3),
    Scaled(0x58, 0x5B, "Flow temperature:10^{n} " MBUS_DEGREE "C", "VIF FLOW TEMPERATURE:10^{n} " MBUS_DEGREE "C", 3, -3),
    Scaled(0x5C, 0x5F, "Return temperature:10^{n} " MBUS_DEGREE "C", "VIF RETURN TEMPERATURE:10^{n} " MBUS_DEGREE "C", 3, -3),
    Scaled(0x60, 0x63, "Temperature difference:10^{n} K", "VIF TEMPERATURE DIFFERENCE:10^{n} K", 3, -3),
    Scaled(0x64, 0x67, "External temperature:10^{n} " MBUS_DEGREE "C", "VIF EXTERNAL TEMPERATURE:10^{n} " MBUS_DEGREE "C", 3, -3),
    Scaled(0x68, 0x6B, "Pressure:10^{n} bar", "VIF PRESSURE:10^{n} bar", 3, -3),
    Fixed(0x6C, "Date data type G", "VIF TIME POINT:DATE data type G", 0),
    Fixed(0x6D, "Time&Date data type F", "VIF TIME POINT:TIME&DATE data type F", 0),
    Fixed(0x6E, "Units for H.C.A.", "VIF UNITS FOR H.C.A.", 0),
    Fixed(0x6F, "VIF illegal{x}", "VIF ILLEGAL!!!!", 0),
    Fixed(0x70, "Averaging duration:seconds", "VIF AVERAGING DURATION:SECONDS", 0),
    Fixed(0x71, "Averaging duration:minutes", "VIF AVERAGING DURATION:MINUTES", 0),
    Fixed(0x72, "Averaging duration:hours", "VIF AVERAGING DURATION:HOURS", 0),
    Fixed(0x73, "Averaging duration:days", "VIF AVERAGING DURATION:DAYS", 0),
    Fixed(0x74, "Actuality duration:seconds", "VIF ACTUALITY DURATION:SECONDS", 0),
    Fixed(0x75, "Actuality duration:minutes", "VIF ACTUALITY DURATION:MINUTES", 0),
    Fixed(0x76, "Actuality duration:hours", "VIF ACTUALITY DURATION:HOURS", 0),
    Fixed(0x77, "Actuality duration:days", "VIF ACTUALITY DURATION:DAYS", 0),
    Fixed(0x78, "Fabrication number", "VIF FABRICATION NUMBER", 0),
    Fixed(0x79, "Enhanced identification", "VIF ENHANCED IDENTIFICATION", 0),
    Fixed(0x7A, "Bus address data type C x=8", "VIF BUS ADDRESS data type C x=8", 0),
};
// 7Bh..7Fh are the decoder's own; should one arrive here it reads as an illegal VIF.
constexpr TVifTable PrimaryVifTable{"", PrimaryVifRows, "VIF illegal{x}", "VIF ILLEGAL!!!!"};

// Extension table after VIF FBh.
constexpr TVifRow FbExtensionRows[] = {
    Scaled(0x00, 0x01, "Energy 10^{n} MWh", "ENERGY 10^{n} MWh", 1, -1),
    Scaled(0x08, 0x09, "Energy 10^{n} GJ", "ENERGY 10^{n} GJ", 1, -1),
    Scaled(0x10, 0x11, "Volume 10^{n} m" MBUS_CUBED, "VOLUME 10^{n} m" MBUS_CUBED, 1, 2),
    Scaled(0x18, 0x19, "Mass 10^{n} t", "MASS 10^{n} t", 1, 2),
    Fixed(0x21, "Volume 0,1 feet^3", "VOLUME 0,1 feet^3", -1),
    Fixed(0x22, "Volume 0,1 american gallon", "VOLUME 0,1 american gallon", -1),
    Fixed(0x23, "Volume 1 american gallon", "VOLUME 1 american gallon", 0),
    Fixed(0x24, "Volume 0,001 american gallon/min", "VOLUME 0,001 american gallon/min", -3),
    Fixed(0x25, "Volume 1 american gallon/min", "VOLUME 1 american gallon/min", 0),
    Fixed(0x26, "Volume 1 american gallon/h", "VOLUME 1 american gallon/h", 0),
    Scaled(0x28, 0x29, "Power 10^{n} MW", "POWER 10^{n} MW", 1, -1),
    Scaled(0x30, 0x31, "Power 10^{n} GJ/h", "POWER 10^{n} GJ/h", 1, -1),
    Scaled(0x58, 0x5B, "Flow temperature 10^{n} " MBUS_DEGREE "F", "FLOW TEMPERATURE 10^{n} " MBUS_DEGREE "F", 3, -3),
    Scaled(0x5C, 0x5F, "Return temperature 10^{n} " MBUS_DEGREE "F", "RETURN TEMPERATURE 10^{n} " MBUS_DEGREE "F", 3, -3),
    Scaled(0x60, 0x63, "Temperature difference 10^{n} " MBUS_DEGREE "F", "TEMPERATURE DIFFERENCE 10^{n} " MBUS_DEGREE "F", 3, -3),
    Scaled(0x64, 0x67, "External temperature 10^{n} " MBUS_DEGREE "F", "EXTERNAL TEMPERATURE 10^{n} " MBUS_DEGREE "F", 3, -3),
    Scaled(0x70, 0x73, "Cold/warm temperature limit 10^{n} " MBUS_DEGREE "F", "Cold/Warm Temperature Limit 10^{n} " MBUS_DEGREE "F", 3, -3),
    Scaled(0x74, 0x77, "Cold/warm temperature limit 10^{n} " MBUS_DEGREE "C", "Cold/Warm Temperature Limit 10^{n} " MBUS_DEGREE "C", 3, -3),
    Scaled(0x78, 0x7F, "Cumul. count max power 10^{n} W", "cumul. count max power 10^{n} W", 7, -3),
};
// A code without a row, such as 02h, reads "Unknown FB:02" and is traced as "SUB VIF:UNDEFINED".
// The prefix in the first field goes only before the trace of a found row, so the fallback trace
// has to carry it itself.
constexpr TVifTable FbExtensionTable{"SUB VIF:", FbExtensionRows, "Unknown FB:{x}", "SUB VIF:UNDEFINED"};

// Extension table after VIF FDh.
constexpr TVifRow FdExtensionRows[] = {
    Scaled(0x00, 0x03, "Credit 10^{n}local units", "CREDIT 10^{n}LOCAL UNITS", 3, -3),
    Scaled(0x04, 0x07, "Debit 10^{n}local units", "DEBIT 10^{n}LOCAL UNITS", 3, -3),
    Fixed(0x08, "Access number (transmission count)", "ACCESS NUMBER (TRANSMISSION COUNT)", 0),
    Fixed(0x09, "Device type", "DEVICE TYPE", 0),
    Fixed(0x0A, "Manufacturer", "MANUFACTURER", 0),
    Fixed(0x0B, "Parameter set identification", "PARAMETER SET IDENTIFICATION", 0),
    Fixed(0x0C, "Model/version", "MODEL/VERSION", 0),
    Fixed(0x0D, "Hardware version", "HARDWARE VERSION", 0),
    Fixed(0x0E, "Firmware version", "FIRMWARE VERSION", 0),
    Fixed(0x0F, "Software version", "SOFTWARE VERSION", 0),
    Fixed(0x10, "Customer location", "CUSTOMER LOCATION", 0),
    Fixed(0x11, "Customer", "CUSTOMER", 0),
    Fixed(0x12, "Access code user", "ACCESS CODE USER", 0),
    Fixed(0x13, "Access code operator", "ACCESS CODE OPERATOR", 0),
    Fixed(0x14, "Access code system operator", "ACCESS CODE SYSTEM OPERATOR", 0),
    Fixed(0x15, "Access code developer", "ACCESS CODE DEVELOPER", 0),
    Fixed(0x16, "Password", "PASSWORD", 0),
    Fixed(0x17, "Error flags (binary)", "ERROR FLAGS (BINARY)", 0),
    Fixed(0x18, "Error mask", "ERROR MASK", 0),
    Fixed(0x19, "Reserved 19", "RESERVED", 0),
    Fixed(0x1A, "Digital output", "DIGITAL OUTPUT", 0),
    Fixed(0x1B, "Digital input", "DIGITAL INPUT", 0),
    Fixed(0x1C, "Baudrate", "BAUDRATE", 0),
    Fixed(0x1D, "Response delay time", "RESPONSE DELAY TIME", 0),
    Fixed(0x1E, "Retry", "RETRY", 0),
    Fixed(0x1F, "Reserved 1F", "RESERVED", 0),
    Fixed(0x20, "First storage # for cyclic storage", nullptr, 0),
    Fixed(0x21, "Last storage # for cyclic storage", nullptr, 0),
    Fixed(0x22, "Size of storage block", nullptr, 0),
    Fixed(0x23, "Reserved 23", "Reserved", 0),
    Fixed(0x24, "Storage interval sec(s)", nullptr, 0),
    Fixed(0x25, "Storage interval min(s)", nullptr, 0),
    Fixed(0x26, "Storage interval hour(s)", nullptr, 0),
    Fixed(0x27, "Storage interval day(s)", nullptr, 0),
    Fixed(0x28, "Storage interval month(s)", nullptr, 0),
    Fixed(0x29, "Storage interval year(s)", nullptr, 0),
    Fixed(0x2A, "Reserved 2A", "Reserved", 0),
    Fixed(0x2B, "Reserved 2B", "Reserved", 0),
    Fixed(0x2C, "Duration since last readout sec(s)", nullptr, 0),
    Fixed(0x2D, "Duration since last readout min(s)", nullptr, 0),
    Fixed(0x2E, "Duration since last readout hour(s)", nullptr, 0),
    Fixed(0x2F, "Duration since last readout day(s)", nullptr, 0),
    Fixed(0x30, "Start (date/time) of tariff", nullptr, 0),
    Fixed(0x31, "Duration of tariff min(s)", nullptr, 0),
    Fixed(0x32, "Duration of tariff hour(s)", nullptr, 0),
    Fixed(0x33, "Duration of tariff day(s)", nullptr, 0),
    Fixed(0x34, "eriod of tariff sec(s)", "Period of tariff sec(s)", 0),
    Fixed(0x35, "Period of tariff min(s)", nullptr, 0),
    Fixed(0x36, "Period of tariff hour(s)", nullptr, 0),
    Fixed(0x37, "Period of tariff day(s)", nullptr, 0),
    Fixed(0x38, "Period of tariff month(s)", nullptr, 0),
    Fixed(0x39, "Period of tariff year(s)", nullptr, 0),
    Fixed(0x3A, "dimensionless/no VIF", "dimensionless / no VIF", 0),
    Fixed(0x3B, "Reserved 3B", "Reserved", 0),
    Fixed(0x3C, "Reserved 3C", "Reserved", 0),
    Fixed(0x3D, "Reserved 3D", "Reserved", 0),
    Fixed(0x3E, "Reserved 3E", "Reserved", 0),
    Fixed(0x3F, "Reserved 3F", "Reserved", 0),
    Scaled(0x40, 0x4F, "Voltage 10^{n}V", nullptr, 0x0F, -9),
    Scaled(0x50, 0x5F, "Current 10^{n}A", nullptr, 0x0F, -12),
    Fixed(0x60, "Reset counter", nullptr, 0),
    Fixed(0x61, "Cumulation counter", nullptr, 0),
    Fixed(0x62, "Control signal", nullptr, 0),
    Fixed(0x63, "Day of week", nullptr, 0),
    Fixed(0x64, "Week number", nullptr, 0),
    Fixed(0x65, "Time point of day change", nullptr, 0),
    Fixed(0x66, "State of parameter activation", nullptr, 0),
    Fixed(0x67, "Special supplier information", nullptr, 0),
    Fixed(0x68, "Duration since last cumulation hour(s)", nullptr, 0),
    Fixed(0x69, "Duration since last cumulation day(s)", nullptr, 0),
    Fixed(0x6A, "Duration since last cumulation month(s)", nullptr, 0),
    Fixed(0x6B, "Duration since last cumulation year(s)", nullptr, 0),
    Fixed(0x6C, "Operating time battery hour(s)", nullptr, 0),
    Fixed(0x6D, "Operating time battery day(s)", nullptr, 0),
    Fixed(0x6E, "Operating time battery month(s)", nullptr, 0),
    Fixed(0x6F, "Operating time battery year(s)", nullptr, 0),
    Fixed(0x70, "Date&time of battery change", "Date and time of battery change", 0),
    Fixed(0x74, "Remaining battery lifetime in days", nullptr, 0),
};
// Codes 71h to 73h and 75h to 7Fh have no row; 71h, for instance, reads "Unknown FD:71".
constexpr TVifTable FdExtensionTable{"SUB VIF:", FdExtensionRows, "Unknown FD:{x}", "SUB VIF:UNDEFINED"};

// Combinable (orthogonal) VIFE table with the record error codes 00h..1Fh. Code 12h of DME and
// code 7Fh are manufacturer texts (Mbusmanufacturer); every code without a row is reserved.
constexpr TVifRow CombinableVifeRows[] = {
    Row1(0x00, nullptr, "None"),
    Row1(0x01, "Too many DIFE" MBUS_ACUTE "s"),
    Row1(0x02, "Storage number not implemented"),
    Row1(0x03, "Unit number not implemented"),
    Row1(0x04, "Tariff number not implemented"),
    Row1(0x05, "Function not implemented"),
    Row1(0x06, "Data class not implemented"),
    Row1(0x07, "Data size not implemented"),
    Row1(0x0B, "Too many VIFE" MBUS_ACUTE "s"),
    Row1(0x0C, "Illegal VIF-Group"),
    Row1(0x0D, "Illegal VIF-Exponent"),
    Row1(0x0E, "VIF/DIF mismatch"),
    Row1(0x0F, "Unimplemented action"),
    Row1(0x15, "No data available (undefined value)"),
    Row1(0x16, "Data overflow"),
    Row1(0x17, "Data underflow"),
    Row1(0x18, "Data error"),
    Row1(0x1C, "Premature end of record"),
    Row1(0x20, "per second"),
    Row1(0x21, "per minute"),
    Row1(0x22, "per hour"),
    Row1(0x23, "per day"),
    Row1(0x24, "per week"),
    Row1(0x25, "per month"),
    Row1(0x26, "per year"),
    Row1(0x27, "per revolution/measurement"),
    Row1(0x28, "increment per input pulse on input channel #0"),
    Row1(0x29, "increment per input pulse on input channel #1"),
    Row1(0x2A, "increment per output pulse on input channel #0"),
    Row1(0x2B, "increment per output pulse on input channel #1"),
    Row1(0x2C, "per liter"),
    Row1(0x2D, "per m" MBUS_CUBED),
    Row1(0x2E, "per kg"),
    Row1(0x2F, "per Kelvin"),
    Row1(0x30, "per kWh"),
    Row1(0x31, "per GJ"),
    Row1(0x32, "per kW"),
    Row1(0x33, "per Kelvin*liter"),
    Row1(0x34, "per Volt"),
    Row1(0x35, "per Ampere"),
    Row1(0x36, "multiplied by sek"),
    Row1(0x37, "multiplied by sek/Volt"),
    Row1(0x38, "multiplied by sek/Ampere"),
    Row1(0x39, "start date/time of"),
    Row1(0x3A, "VIF contains uncorrected unit instead of corrected unit"),
    Row1(0x3B, "Accumulation only if positive contributions"),
    Row1(0x3C, "Accumulation of abs value only if negative contributions"),
};
// Code 00h has a row without a text, so its text is empty, yet it is still traced as "VIFE:None".
// Gaps such as 08h read "Reserved 08".
constexpr TVifTable CombinableVifeTable{"VIFE:", CombinableVifeRows, "Reserved {x}", "VIFE:Reserved"};

// Per-unit texts of the combinable VIFEs (the bracketed unit of a record description).
struct TVifeUnitRow {
    uint8_t Code;
    bool Slash;                        // "/" before the text ("per ...")
    // In every row exactly one of this and Literal is set. The resource is loaded when the text is
    // built, so the table itself can be constexpr.
    const TResourceString* Resource;   // the text, or nullptr for Literal
    const char* Literal;
    // Counts channels from 1: code 28h ends in " 1", while CombinableVifeRows calls the same
    // channel #0.
    int Number;                        // > 0: " " + this number after the text
};
// Codes 39h to 3Ch and the record error codes have no row here and so leave the unit unchanged.
constexpr TVifeUnitRow VifeUnitRows[] = {
    {0x20, true, &SSecond, nullptr, 0},
    {0x21, true, &SMinute, nullptr, 0},
    {0x22, true, &SHour, nullptr, 0},
    {0x23, true, &SDay, nullptr, 0},
    {0x24, true, &SWeek, nullptr, 0},
    {0x25, true, &SMonth, nullptr, 0},
    {0x26, true, &SYear, nullptr, 0},
    {0x27, true, &SRev, nullptr, 0},
    {0x28, true, &SIncOnIn, nullptr, 1},
    {0x29, true, &SIncOnIn, nullptr, 2},
    {0x2A, true, &SIncOnOut, nullptr, 1},
    {0x2B, true, &SIncOnOut, nullptr, 2},
    {0x2C, true, nullptr, "l", 0},
    {0x2D, true, nullptr, "m" MBUS_CUBED, 0},
    {0x2E, true, nullptr, "kg", 0},
    {0x2F, true, nullptr, "K", 0},
    {0x30, true, nullptr, "kWh", 0},
    {0x31, true, nullptr, "GJ", 0},
    {0x32, true, nullptr, "kW", 0},
    {0x33, true, nullptr, "K*l", 0},
    {0x34, true, nullptr, "V", 0},
    {0x35, true, nullptr, "A", 0},
    {0x36, false, nullptr, "s", 0},
    {0x37, false, nullptr, "s/V", 0},
    {0x38, false, nullptr, "s/A", 0},
};

// Takes blanks and control characters alike. The cast matters because char may be signed: the
// degree sign B0h would then be negative and be trimmed away as if it were a blank.
bool IsTrimmed(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

TMBusText Trimmed(const TMBusText& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsTrimmed(text[first]))
        ++first;
    while (last > first && IsTrimmed(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// Every text here is a Windows-1252 byte string, so a resource has to be converted before it is
// joined with the literals.
TMBusText ResText(const TResourceString& entry)
{
    return QStringToWin1252(LoadResString(entry));
}

} // namespace

// --- row machinery -----------------------------------------------------------------------------

TMBusText MBusHex2(uint8_t value)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    return TMBusText{Digits[value >> 4], Digits[value & 0x0F]};
}

namespace {

// Writes the digits from the end of the buffer backwards and appends them in one piece, without a
// temporary string.
void AppendNumber(TMBusText& out, int value)
{
    // The longest int, -2147483648, takes 11 characters, and no terminator is written.
    char buf[12];
    char* end = buf + sizeof buf;
    char* p = end;
    // Negating as unsigned avoids the overflow that -value has for the smallest int.
    unsigned v = value < 0 ? 0u - unsigned(value) : unsigned(value);
    // Runs at least once, so that 0 gives "0" and not an empty text.
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0)
        *--p = '-';
    out.append(p, size_t(end - p));
}

// Copies the pattern to out and replaces {n} by the exponent, {x} by the code in hex, {d} by the
// code in decimal and {m} by the manufacturer text. A null pattern appends nothing. Inserted text
// goes straight to out and is not searched for fields itself, so braces in a manufacturer text
// stay as they are.
void ExpandInto(TMBusText& out, const char* pattern, const TVifHit& hit, std::string_view manufacturer)
{
    if (!pattern)
        return;
    std::string_view p(pattern);
    // Literal runs go in one piece; a "{c}" that is no known field stays as it stands.
    for (size_t open = p.find('{'); open != std::string_view::npos; open = p.find('{', open + 1)) {
        // The length test comes first, so a brace near the end of the pattern does not read past
        // it.
        if (open + 2 >= p.size() || p[open + 2] != '}')
            continue;
        const char field = p[open + 1];
        if (field != 'n' && field != 'x' && field != 'd' && field != 'm')
            continue;
        out.append(p.substr(0, open));
        switch (field) {
        // A hit without an exponent prints 0.
        case 'n': AppendNumber(out, hit.Exponent().value_or(0)); break;
        case 'x': out += MBusHex2(hit.Code()); break;
        case 'd': AppendNumber(out, hit.Code()); break;
        case 'm': out += manufacturer; break;
        }
        p.remove_prefix(open + 3);
        // p now begins after the field, so the old position is void. The loop header adds 1, which
        // wraps this to 0 and starts the search at the new beginning.
        open = size_t(-1);
    }
    out.append(p);
}

TMBusText Expand(const char* pattern, const TVifHit& hit, std::string_view manufacturer)
{
    TMBusText out;
    ExpandInto(out, pattern, hit, manufacturer);
    return out;
}

} // namespace

// Finds the row by a single index access and gives a hit even when the code has no row; Row is
// then null and the hit works from the table's fallback texts. The hit keeps pointers into the
// table, so the table has to outlive it, as the constexpr tables here do.
TVifHit FindVifRow(const TVifTable& table, uint8_t byte)
{
    const uint8_t row = table.RowOfByte[byte];
    return TVifHit{&table, row == TVifTable::NoRow ? nullptr : &table.Rows[row], byte};
}

// VIF 06h finds the row "Energy:10^{n} Wh" with n = 6 - 3, which gives "Energy:10^3 Wh".
TMBusText TVifHit::Text(std::string_view manufacturer) const
{
    return Expand(Row ? Row->Text : Table->FallbackText, *this, manufacturer);
}

// Gives the same result as Text but writes it straight to the end of out, which saves a temporary
// string.
void TVifHit::AppendText(TMBusText& out, std::string_view manufacturer) const
{
    ExpandInto(out, Row ? Row->Text : Table->FallbackText, *this, manufacturer);
}

// A row without a trace text of its own falls back to its normal text, so code 60h after FDh is
// traced as "SUB VIF:Reset counter".
TMBusText TVifHit::TraceLine(std::string_view manufacturer) const
{
    if (!Row)
        return Expand(Table->FallbackTrace, *this, manufacturer);
    return Table->TracePrefix + Expand(Row->Trace ? Row->Trace : Row->Text, *this, manufacturer);
}

// Expands both texts right away, unlike the hit itself. HasExponent tells a missing exponent from
// a real 0, since Exponent is 0 in both cases.
TVifMeaning TVifHit::Meaning(std::string_view manufacturer) const
{
    TVifMeaning m;
    m.TraceLine = TraceLine(manufacturer);
    m.AppendsText = AppendsText();
    m.Text = Text(manufacturer);
    const std::optional<int> exponent = Exponent();
    m.HasExponent = exponent.has_value();
    m.Exponent = exponent.value_or(0);
    return m;
}

// --- the VIF tables ----------------------------------------------------------------------------

TVifMeaning PrimaryVifMeaning(uint8_t code)
{
    // Bit 7 only announces that a VIFE follows, so it is cleared before the lookup: 83h and 03h
    // mean the same quantity.
    return FindVifRow(PrimaryVifTable, code & 0x7F).Meaning({});
}

TVifMeaning FbExtensionMeaning(uint8_t e)
{
    return FindVifRow(FbExtensionTable, e).Meaning({});
}

TVifMeaning FdExtensionMeaning(uint8_t e)
{
    return FindVifRow(FdExtensionTable, e).Meaning({});
}

// A manufacturer row wins over the table. Without this order code 7Fh would find no row below and
// read "Reserved 7F".
TVifMeaning CombinableVifeMeaning(uint8_t e, std::string_view manufacturerText)
{
    const TManufacturerVifeText special = ManufacturerVifeText(e, manufacturerText);
    if (special.HasRow)
        return special.Meaning;
    return FindVifRow(CombinableVifeTable, e).Meaning(manufacturerText);
}

// Works on the same table as PrimaryVifMeaning, so a changed row affects both, and hands back the
// exponent that ApplyVifByte reports.
int PrimaryVifStep(const TMBusStepContext& ctx, uint8_t code)
{
    return ApplyVifByte(ctx, PrimaryVifTable, code & 0x7F).Exponent;
}

int FbExtensionStep(const TMBusStepContext& ctx, uint8_t e)
{
    return ApplyVifByte(ctx, FbExtensionTable, e).Exponent;
}

int FdExtensionStep(const TMBusStepContext& ctx, uint8_t e)
{
    return ApplyVifByte(ctx, FdExtensionTable, e).Exponent;
}

// Only one of the two paths handles the byte: when ManufacturerVifeTextStep returns true, the
// table is not applied, so the byte is not described twice. Unlike the other steps this one
// returns no exponent.
void CombinableVifeStep(const TMBusStepContext& ctx, uint8_t e)
{
    if (!ManufacturerVifeTextStep(ctx, e))
        ApplyVifByte(ctx, CombinableVifeTable, e);
}

// Covers the four access codes and the password, rows 12h to 16h of the FDh table. Bit 7 is
// ignored, so 96h counts as 16h and gives true, while 17h gives false. The bounds have to follow
// if those rows move.
bool IsSecretFdCode(uint8_t e)
{
    const uint8_t code = e & 0x7F;
    return 0x12 <= code && code <= 0x16;
}

// --- record texts ------------------------------------------------------------------------------

TMBusText ReverseMeterText(const uint8_t* bytes, int length)
{
    // Tested before the cast below, where a negative length would turn into a huge size.
    if (!bytes || length <= 0)
        return {};
    TMBusText text(static_cast<size_t>(length), '\0');
    // The bytes hold the text last character first: 43h 42h 41h becomes "ABC". Zero bytes and
    // blanks are copied like any other byte.
    for (int i = 0; i < length; ++i)
        text[static_cast<size_t>(i)] = static_cast<char>(bytes[length - 1 - i]);
    return text;
}

// Gives the part that one VIFE adds inside the unit brackets, or an empty text when the code has
// none. ACh is masked to 2Ch and gives "/l"; 29h gives a slash, the resource text and " 2".
TMBusText VifeUnitText(uint8_t vife)
{
    const TVifeUnitRow* row = FindRow(VifeUnitRows, uint8_t(vife & 0x7F));
    if (!row)
        return {};
    TMBusText text = row->Slash ? "/" : "";
    text += row->Resource ? ResText(*row->Resource) : TMBusText(row->Literal);
    if (row->Number > 0)
        text += " " + std::to_string(row->Number);
    return text;
}

// Joins the parts in a fixed order: maximum or minimum, quantity, error note, unit with its VIFE
// parts, address. Each part brings its own blank, and the final trim removes those left at the
// ends. FunctionField values other than 1, 2 and 3 add no word.
TMBusText DescribeRecord(const TVariableDataBlock& record, std::string_view quantity, std::string_view unit)
{
    TMBusText text;
    if (record.FunctionField == 1)
        text += ResText(SMaxValue) + " ";
    else if (record.FunctionField == 2)
        text += ResText(SMinValue) + " ";
    text += quantity;
    text += ' ';
    if (record.FunctionField == 3)
        text += ResText(SDuringError) + " ";
    // Without a unit the VIFEs are not looked at either, so a "per ..." part needs a unit to
    // attach to.
    if (!unit.empty()) {
        text += '[';
        text += unit;
        for (const uint8_t vife : record.VIFE) {
            // A zero marks the end of the used entries; later ones are ignored.
            if (vife == 0)
                break;
            // Unit kWh with VIFE 2Dh gives "[kWh/m³]"; a code without a unit text adds nothing.
            text += VifeUnitText(vife);
        }
        text += ']';
    }

    // Each number is shown only if it is not 0. With storage number 1 and tariff 2 this becomes
    // "(storage nr.: 1 tariff: 2)".
    TMBusText address = "(";
    if (record.StorageNumber != 0)
        address += "storage nr.: " + std::to_string(record.StorageNumber) + " ";
    if (record.Tariff != 0)
        address += "tariff: " + std::to_string(record.Tariff) + " ";
    if (record.SubUnit != 0)
        address += "sub unit: " + std::to_string(record.SubUnit) + " ";
    address = Trimmed(address) + ")";
    // With all three numbers 0 the text is just "()", two characters, and is left out.
    if (address.size() > 2)
        text += "  " + address;
    // Removes the blank after the quantity when neither a unit nor an address follows.
    return Trimmed(text);
}

