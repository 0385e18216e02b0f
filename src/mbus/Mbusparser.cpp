/*
 * Builds the M-Bus frames to be sent, checks the answers and turns the variable data of a long
 * frame into records. ParseLongFrame locates and verifies the frame, picks the header length from
 * the CI field, fills the header fields and passes the rest to DecodeVariableData, where a
 * byte-driven state machine builds one record at a time and commits it to Records. BlockCounter
 * outlives a telegram: it rises when more records are announced and returns to 1 at the end of a
 * readout. Positions of secret values are collected while decoding, so the frame dump, written
 * afterwards, can mask them. Many tables are indexed directly by a code, so their row order is
 * part of the logic.
 */
#include "mbus/Mbusparser.h"

#include "comm/Trace.h"
#include "mbus/Mbusfamily.h"
#include "mbus/Mbusmanufacturer.h"
#include "mbus/Mbusunits.h"
#include "mbus/Mbusvif.h"
#include "platform/Edition.h"
#include "platform/Lookup.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <vector>

TMBusParser GlobalMBusParser;

// ---------------------------------------------------------------------------------------------
// Trace text

namespace {

// Numbers in trace lines: decimal by default, upper-case hexadecimal of a fixed width on request.
struct THex {
    // Value holds the bits and Width the number of hex digits printed. Leading zeros are kept, so
    // 5 with width 2 prints as "05".
    uint64_t Value;
    int Width;
};
[[gnu::always_inline]] inline THex Hex1(unsigned v) { return {v & 0xFu, 1}; }
[[gnu::always_inline]] inline THex Hex2(unsigned v) { return {v & 0xFFu, 2}; }
[[gnu::always_inline]] inline THex Hex4(unsigned v) { return {v & 0xFFFFu, 4}; }
[[gnu::always_inline]] inline THex Hex8(uint32_t v) { return {v, 8}; }

[[maybe_unused]] void AppendPart(std::string& out, std::string_view text) { out.append(text); }
void AppendPart(std::string& out, const char* text) { out.append(text); }
void AppendPart(std::string& out, const std::string& text) { out.append(text); }
void AppendPart(std::string& out, THex h)
{
    // Works from the highest digit down: for 1Fh with width 2 the shifts are 4 and 0, giving "1"
    // and then "F". Bits above Width digits would be left out, which the masks in the Hex helpers
    // make explicit.
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (int shift = (h.Width - 1) * 4; shift >= 0; shift -= 4)
        out.push_back(Digits[(h.Value >> shift) & 0xF]);
}
// Takes any integer type, so a uint8_t is printed as a number and not as a character. THex and
// text have their own overloads, and the type of the argument alone decides how a part of a line
// looks.
template <typename T>
    requires std::is_integral_v<T>
void AppendPart(std::string& out, T value)
{
    // The longest result is 20 characters, either the 20 digits of the largest uint64_t or a sign
    // and 19 digits, so 24 bytes are enough. The digits are written from the end of the buffer
    // towards its start.
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the smallest int64_t correct, whose positive value
    // does not fit into an int64_t. For -5 the subtraction wraps round to 5, and the sign is added
    // after the digits.
    uint64_t v = negative ? uint64_t(0) - uint64_t(int64_t(value)) : uint64_t(value);
    // The do loop runs at least once, so that the value 0 gives "0" and not an empty text.
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative)
        *--p = '-';
    out.append(p, size_t(end - p));
}

// Appends the parts in argument order and hands over one finished line. It is kept out of line so
// that a call through Tr adds just the test and a call to the caller's code.
template <typename... Parts>
[[gnu::noinline]] void TraceLine(const TMBusTrace& trace, const Parts&... parts)
{
    std::string line;
    line.reserve(96);
    (AppendPart(line, parts), ...);
    trace.Line(line);
}

// Builds a line only when the trace is on; with the trace off a line costs one test, inline.
template <typename... Parts>
[[gnu::always_inline]] inline void Tr(const TMBusTrace& trace, const Parts&... parts)
{
    if (trace.Enabled()) [[unlikely]]
        TraceLine(trace, parts...);
}

// The trace as the decoding loop sees it: decided once per call, so that with the trace off the
// loop is compiled without any trace test and without working out the lines' numbers.
template <bool On>
struct TTraceGate {
    // Refers to the parser's own trace, so a gate must not outlive the parser or the call it was
    // made for.
    const TMBusTrace& Trace;
    void Line(std::string_view text) const
    {
        if constexpr (On)
            Trace.Line(text);
    }
};

// The arguments are evaluated before this function is entered, even when On is false. A part that
// costs real work therefore belongs under "if constexpr" at the call, as DecodeRecords does for
// the byte dump and the DIF text.
template <bool On, typename... Parts>
[[gnu::always_inline]] inline void Tr(const TTraceGate<On>& gate, const Parts&... parts)
{
    if constexpr (On)
        TraceLine(gate.Trace, parts...);
}

const std::string EqualsLine(116, '=');
const std::string DashLine(116, '-');

void Banner(const TMBusTrace& trace, std::initializer_list<std::string_view> titles)
{
    // Tested once here, since the lines below go to trace.Line directly and not through the
    // testing Tr.
    if (!trace.Enabled())
        return;
    trace.Line("");
    trace.Line(EqualsLine);
    for (std::string_view t : titles)
        trace.Line(t);
    trace.Line(EqualsLine);
}

// Value bytes as "[hh]" each; a secret value shows "[**]" per byte, keeping its length visible.
void AppendBytes(std::string& out, const uint8_t* bytes, int count, bool masked)
{
    // Three bytes 01 02 03 become "[01][02][03]", or "[**][**][**]" when masked. A count of zero
    // or less adds nothing.
    for (int i = 0; i < count; ++i) {
        out.push_back('[');
        if (masked)
            out.append("**");
        else
            AppendPart(out, Hex2(bytes[i]));
        out.push_back(']');
    }
}

// The file needs no context, so the pointer is ignored; the parser's constructor passes nullptr
// for it.
void FileSink(void*, std::string_view line)
{
    WriteTraceBytes(MBusTraceModule, line);
}

// The context must be a std::vector<std::string>. The line is copied, because the view may point
// into a buffer of TMBusTrace::Line that is gone once the sink returns.
void CollectSink(void* context, std::string_view line)
{
    static_cast<std::vector<std::string>*>(context)->emplace_back(line);
}

} // namespace

void TMBusTrace::Line(std::string_view text) const
{
    // A trace without a sink drops the line before any work is done.
    if (!Sink)
        return;
    // Text from a meter (plain-text VIF, ASCII values) may hold any byte: show control bytes
    // as \xNN so that it cannot break or forge a line of the trace file.
    auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\'; };
    // The usual line has nothing to escape and goes to the sink without a copy.
    if (std::none_of(text.begin(), text.end(), isControl)) {
        Sink(Context, text);
        return;
    }
    // Control bytes, 7Fh and the backslash are replaced by \x and two hex digits: a line feed
    // becomes \x0A and a backslash \x5C. Escaping the backslash keeps a literal "\x0A" in meter
    // text apart from an escaped line feed. Bytes from 80h upwards pass unchanged, so a degree
    // sign B0h survives.
    std::string escaped;
    escaped.reserve(text.size() + 16);
    for (char c : text) {
        if (isControl(c)) {
            escaped.append("\\x");
            AppendPart(escaped, Hex2(static_cast<unsigned char>(c)));
        } else {
            escaped.push_back(c);
        }
    }
    Sink(Context, escaped);
}

// A parser starts with its trace bound to the trace file. ParseLongFrame swaps the sink for the
// time of a decoding and puts it back.
TMBusParser::TMBusParser() : Trace(FileSink, nullptr) {}

void MBusParserUnitInit()
{
    MBusUnitTextsInit();
}

// The global parser itself lives until the program ends, so its records and manufacturer text are
// emptied here together with the unit texts.
void MBusParserUnitFinal()
{
    MBusUnitTextsFinal();
    GlobalMBusParser.ClearRecords();
    GlobalMBusParser.ManufacturerText.clear();
}

// ---------------------------------------------------------------------------------------------
// Link layer

void TMBusParser::TraceFrame(std::string_view title, const uint8_t* frame, int length,
                             std::span<const std::pair<int, int>> masked)
{
    // Leaves before the line is built, so a disabled trace costs no formatting of the frame.
    if (!Trace.Enabled())
        return;
    std::string line(title);
    // Each frame byte takes three characters, two digits or stars and a blank.
    line.reserve(title.size() + size_t(length) * 3);
    for (int i = 0; i < length; ++i) {
        // The ranges are pairs of first index and count, counted from the start of the frame: {24,
        // 4} hides bytes 24 to 27. A range with count 0 hides nothing.
        const bool secret = std::any_of(masked.begin(), masked.end(), [i](const auto& range) {
            return i >= range.first && i < range.first + range.second;
        });
        if (secret)
            line.append("**");
        else
            AppendPart(line, Hex2(frame[i]));
        line.push_back(' ');
    }
    Trace.Line(line);
}

namespace {
// Writes the whole frame or nothing. A buffer that is too small gives 0 and stays untouched;
// otherwise the result is the number of bytes to send. The callers trace a frame only when it was
// written.
template <size_t N>
uint16_t WriteFrame(std::span<uint8_t> buffer, const std::array<uint8_t, N>& frame)
{
    if (buffer.size() < N)
        return 0;
    std::copy(frame.begin(), frame.end(), buffer.begin());
    return uint16_t(N);
}
} // namespace

uint16_t TMBusParser::BuildShortFrame(std::span<uint8_t> buffer, uint8_t control, uint8_t address)
{
    // Start 10h, C field, address, checksum, stop 16h. The checksum covers C and address modulo
    // 256: 40h and FEh give 3Eh.
    const std::array<uint8_t, 5> frame{0x10, control, address, uint8_t(control + address), 0x16};
    const uint16_t n = WriteFrame(buffer, frame);
    if (n)
        TraceFrame("TX SHORT FRAME:LEN:5:", frame.data(), n);
    return n;
}

uint16_t TMBusParser::BuildAddressChangeFrame(std::span<uint8_t> buffer, uint8_t address, uint8_t newAddress)
{
    // The L field 06h counts the bytes from C up to the new address. The constant 1Fh in the
    // checksum is the sum of the fixed bytes, 53h + 51h + 01h + 7Ah = 11Fh, modulo 256; it has to
    // change with any of them.
    const std::array<uint8_t, 12> frame{0x68, 0x06, 0x06, 0x68, 0x53, address, 0x51, 0x01, 0x7A,
                                        newAddress, uint8_t(address + newAddress + 0x1F), 0x16};
    const uint16_t n = WriteFrame(buffer, frame);
    if (n)
        TraceFrame("TX ENOCDE ADDRESS CHANGE:LEN:12:", frame.data(), n);
    return n;
}

uint16_t TMBusParser::BuildApplicationResetFrame(std::span<uint8_t> buffer, uint8_t address)
{
    // A3h is the sum of the fixed bytes 53h and 50h, so only the address has to be added for the
    // checksum.
    const std::array<uint8_t, 9> frame{0x68, 0x03, 0x03, 0x68, 0x53, address, 0x50,
                                       uint8_t(address + 0xA3), 0x16};
    const uint16_t n = WriteFrame(buffer, frame);
    if (n)
        TraceFrame("TX ENOCDE APPLICATION RESET :LEN:9:", frame.data(), n);
    return n;
}

uint16_t TMBusParser::BuildSecondaryAddressFrame(std::span<uint8_t> buffer, uint64_t pattern)
{
    // The L field 0Bh stands for C, A, CI and the eight pattern bytes. Address FDh selects by
    // secondary address. The array is zero after the seven given bytes, and the code below fills
    // bytes 7 to 16.
    std::array<uint8_t, 17> frame{0x68, 0x0B, 0x0B, 0x68, 0x53, 0xFD, 0x52};
    // The sum of the fixed bytes 53h + FDh + 52h = 1A2h, modulo 256; the loop adds the pattern
    // bytes to it.
    uint8_t sum = 0xA2;
    // The pattern goes out lowest byte first, which is the order GetSecondaryAddress packs: four
    // id bytes, two manufacturer bytes, version and medium.
    for (int i = 0; i < 8; ++i) {
        frame[size_t(7 + i)] = uint8_t(pattern >> (8 * i));
        sum = uint8_t(sum + frame[size_t(7 + i)]);
    }
    frame[15] = sum;
    frame[16] = 0x16;
    const uint16_t n = WriteFrame(buffer, frame);
    if (n)
        TraceFrame("TX SECODARY ADDRESS FRAME:LEN:17:", frame.data(), n);
    return n;
}

int TMBusParser::CheckAck(const uint8_t* buffer, int length)
{
    // Bytes beyond what was received count as 0 (never read), so a lone E5 is one acknowledge.
    auto at = [&](int i) -> uint8_t { return buffer && i < length ? buffer[i] : 0; };
    // An absent buffer or an empty answer is no acknowledge.
    if (!buffer || length < 1)
        return 0;
    if (Edition().MBusAckAfterStrayBytes) {
        // The older gateways pass on one or two bytes of line noise before a meter's E5; the
        // check skips them (and leaves the readout's block counter alone).
        int stray = 0;
        // The E5h must be followed by 0, which a byte beyond the received length also counts as.
        // The bytes 12 E5 give one stray byte; E5 E5 matches no case and is refused, as is an E5h
        // behind three or more other bytes.
        if (at(0) == 0xE5 && at(1) == 0)
            stray = 0;
        else if (at(0) != 0xE5 && at(1) == 0xE5 && at(2) == 0)
            stray = 1;
        else if (at(0) != 0xE5 && at(1) != 0xE5 && at(2) == 0xE5 && at(3) == 0)
            stray = 2;
        else
            return 0;
        for (int i = 0; i < stray; ++i)
            Tr(Trace, "RX SHORT FRAME:Wrong byte ", i + 1, ":0x", Hex2(at(i)));
        Tr(Trace, "RX SHORT FRAME:0xE5");
        return 1;
    }
    // Without the tolerance for stray bytes, E5h has to be the first byte and the next one absent
    // or 0.
    if (at(0) != 0xE5 || at(1) != 0)
        return 0;
    Tr(Trace, "RX SHORT FRAME:0xE5");
    // Numbering of the blocks starts again, so records decoded from the next telegram get
    // DataBlock 1. DecodeRecords raises the counter after a telegram that announces more records.
    BlockCounter = 1;
    return 1;
}

namespace {

// CI fields of RSP_UD that the parser decodes, with the header length before the variable data.
struct TCiRow {
    // Both bounds belong to the range, so a single CI has the same value in both.
    uint8_t Low, High;
    int HeaderLength;
    const char* Title;
    bool ShowCode;  // the manufacturer-specific ranges add a line with the CI itself
};
// A CI outside these rows makes ParseLongFrame refuse the frame. HeaderLength also selects the
// header decoder there, so a new length needs a branch as well as a row.
constexpr TCiRow CiTable[] = {
    {0x72, 0x72, 12, "MBUS:FRAME TYPE:0x72:12 BYTE HEADER+VARIABLE DATA", false},
    {0x78, 0x78, 0, "MBUS:FRAME TYPE:0x78:NO HEADER+VARIABLE DATA", false},
    {0x7A, 0x7A, 4, "MBUS:FRAME TYPE:0x7A:4 BYTE HEADER+VARIABLE DATA", false},
    {0x90, 0x97, 0, "MBUS:FRAME TYPE:0x90-0x97: MANUFACTURER SPECIFIC OBSOLETE:VARIABLE DATA", true},
    {0xA0, 0xAF, 0, "MBUS:FRAME TYPE:0xA0-0xAF: MANUFACTURER SPECIFIC 1:VARIABLE DATA", true},
    {0xB0, 0xB7, 0, "MBUS:FRAME TYPE:0xB0-0xB7: MANUFACTURER SPECIFIC 2:VARIABLE DATA", true},
};

// The checksum of a long frame: the sum of its bytes modulo 256, taken eight bytes at a time in four
// 16-bit lanes (it touches every byte of every telegram). A frame holds at most 255 bytes, far
// below the 1,024 at which a lane could overflow.
uint8_t ByteSum(const uint8_t* bytes, int count)
{
    // Keeps every second byte and leaves a zero byte above each, which gives the sums room to
    // grow.
    constexpr uint64_t EvenBytes = 0x00FF00FF00FF00FFull;
    uint64_t lanes = 0;
    int i = 0;
    // Each step adds two bytes to each lane, at most 510. Since the four lanes are added together
    // at the end, the byte order of the processor does not matter.
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        // Copying with memcpy allows an unaligned start; the payload begins wherever the frame
        // lies in the receive buffer.
        std::memcpy(&word, bytes + i, sizeof word);
        lanes += (word & EvenBytes) + ((word >> 8) & EvenBytes);
    }
    // The shifts bring each lane down to the lowest 16 bits. What the upper lanes leave above
    // those bits cannot disturb the result, because just the lowest 8 bits are returned.
    auto sum = uint32_t(lanes + (lanes >> 16) + (lanes >> 32) + (lanes >> 48));
    // The up to seven bytes left over are added singly.
    for (; i < count; ++i)
        sum += bytes[i];
    return uint8_t(sum);
}

const TCiRow* FindCi(uint8_t ci)
{
    return FindRange(CiTable, ci, &TCiRow::Low, &TCiRow::High);
}

} // namespace

int TMBusParser::ParseLongFrame(const uint8_t* buffer, int length)
{
    if (!buffer || length <= 0)
        return 0;
    // Reads 0 past the received bytes, so the search for a shifted start needs no length checks of
    // its own.
    auto at = [&](int i) -> uint8_t { return i < length ? buffer[i] : 0; };

    // A frame at `start`: both start bytes, equal L fields, room for C, A and CI, the whole frame
    // up to its checksum inside what was received, and the checksum right.
    auto frameAt = [&](int start) {
        // The four bytes 68 L L 68 must be there before they are read.
        if (start + 4 > length)
            return false;
        const uint8_t* f = buffer + start;
        const int l = f[1];
        // L counts C, A, CI and the data, hence at least 3. With L = 15 a frame needs 4 + 15 + 1 =
        // 20 received bytes. The stop byte is neither required nor checked, so a telegram that
        // lost it is still accepted.
        if (f[0] != 0x68 || f[3] != 0x68 || f[1] != f[2] || l < 3 || start + 4 + l + 1 > length)
            return false;
        return ByteSum(f + 4, l) == f[4 + l];
    };

    // Gateways may deliver up to two stray bytes before the frame. A frame that is whole at byte 0
    // is taken as it stands, even when its L field or address is 68h and mimics a shifted start.
    int start = 0;
    if (!frameAt(0)) {
        // The two 68h bytes stand three apart, at 1 and 4 for one stray byte and at 2 and 5 for
        // two. This is just a guess at the start; the full check follows, and a failure ends the
        // parsing.
        if (at(1) == 0x68 && at(4) == 0x68) {
            start = 1;
            Tr(Trace, "RX LONG FRAME:Wrong byte 1:0x", Hex2(at(0)));
        } else if (at(2) == 0x68 && at(5) == 0x68) {
            start = 2;
            Tr(Trace, "RX LONG FRAME:Wrong bytes 1+2:0x", Hex2(at(0)), ",0x", Hex2(at(1)));
        }
        if (!frameAt(start))
            return 0;
    }
    const uint8_t* f = buffer + start;
    const int l = f[1];

    const uint8_t c = f[4];
    // Only the low four bits identify RSP_UD, so 08h, 18h, 28h and 38h are all accepted.
    if ((c & 0x0F) != 0x08)
        return 0;
    const uint8_t ci = f[6];
    const TCiRow* row = FindCi(ci);
    if (!row)
        return 0;
    const uint8_t* data = f + 7;
    // L without C, A and CI, which lie before data. With CI 72h, L has to be at least 15 to hold
    // the 12-byte header.
    const int dataLength = l - 3;
    // A header that does not fit into the frame would be read from whatever follows it.
    if (dataLength < row->HeaderLength)
        return 0;

    // The value bytes of access codes and passwords are masked in the frame dump too, so the
    // decoding runs first and its lines follow the dump.
    std::vector<std::string> held;
    // A copy of the current trace, needed to restore it. Until then each line of the decoding goes
    // into held.
    const TMBusTrace outer = Trace;
    if (outer.Enabled())
        Trace = TMBusTrace(CollectSink, &held);

    std::string ciLine;
    if (row->ShowCode) {
        ciLine = "MBUS:FRAME TYPE:0x";
        AppendPart(ciLine, Hex2(ci));
    }
    Banner(Trace, row->ShowCode ? std::initializer_list<std::string_view>{row->Title, ciLine}
                                : std::initializer_list<std::string_view>{row->Title});
    // A row with header length 0 calls neither decoder, so the header fields keep their values.
    // DecodeHeader12 has to run before the variable data, as its ManufacturerText is handed to the
    // VIF steps there.
    if (row->HeaderLength == 12)
        DecodeHeader12(data, dataLength);
    else if (row->HeaderLength == 4)
        DecodeHeader4(data, dataLength);
    DecodeVariableData(data + row->HeaderLength, dataLength - row->HeaderLength);
    Tr(Trace, "END OF FRAME");
    Tr(Trace, EqualsLine);
    Tr(Trace, "");

    // Must happen before the function returns, because the collecting trace points at the local
    // vector held.
    Trace = outer;
    if (Trace.Enabled()) {
        std::vector<std::pair<int, int>> masked;
        // The stored offsets count from the start of the variable data. Seven bytes up to CI and
        // the header are added to get frame indexes: with a 12-byte header, offset 5 becomes byte
        // 24.
        for (const auto& [offset, count] : SecretValues)
            masked.emplace_back(7 + row->HeaderLength + offset, count);
        std::string title = "RX LONG FRAME:LEN:";
        AppendPart(title, l);
        title.push_back(':');
        // L + 5 covers the start bytes, both L fields, the payload and the checksum. The stop byte
        // is left out because it may not have been received.
        TraceFrame(title, f, l + 5, masked);
        for (const std::string& line : held)
            Trace.Line(line);
    }
    return 1;
}

uint64_t TMBusParser::GetSecondaryAddress() const
{
    // The id takes bits 0 to 31, the manufacturer 32 to 47, the version 48 to 55 and the medium 56
    // to 63. The casts come before the shifts, since shifting a narrower type this far would be
    // undefined or lose the bits.
    return uint64_t(Id) | (uint64_t(Manufacturer) << 32) | (uint64_t(Version) << 48) |
           (uint64_t(Medium) << 56);
}

// ---------------------------------------------------------------------------------------------
// Application header

namespace {

struct TMediumRow {
    uint8_t Code;
    const char* Text;
};
// Codes without a row, such as 10h to 14h, are traced as EXTENDED. The text for 15h is split after
// \xB0 because a hex escape would otherwise swallow the following "C" as another digit.
constexpr TMediumRow MediumTable[] = {
    {0x00, "Other"},
    {0x01, "Oil"},
    {0x02, "Electricity"},
    {0x03, "Gas"},
    {0x04, "Heat (Volume measured at return temperature: outlet)"},
    {0x05, "Steam"},
    {0x06, "Hot Water"},
    {0x07, "Water"},
    {0x08, "Heat Cost Allocator"},
    {0x09, "Compressed Air"},
    {0x0A, "Cooling load meter (Volume measured at return temperature: outlet)"},
    {0x0B, "Cooling load meter (Volume measured at flow temperature: inlet)"},
    {0x0C, "Heat (Volume measured at flow temperature: inlet)"},
    {0x0D, "Heat/Cooling load meter"},
    {0x0E, "Bus/System"},
    {0x0F, "Unknown Medium"},
    {0x15, "Hot Water >=90\xB0" "C"},
    {0x16, "Cold Water"},
    {0x17, "Dual register (hot/cold) Water meter"},
    {0x18, "Pressure"},
    {0x19, "A/D Converter"},
};

// Indexed by the two lowest status bits, which form one number and are not separate flags.
constexpr const char* StatusErrorLines[4] = {
    "MBUS:HEADER12:STATUS:NO ERROR",
    "MBUS:HEADER12:STATUS:APPLICATION NOT READY",
    "MBUS:HEADER12:STATUS:APPLICATION ERROR",
    "MBUS:HEADER12:STATUS:RESERVED",
};
// Indexed by bit number. Bits 0 and 1 have no text here, as StatusErrorLines covers them, and the
// loop in DecodeHeader12 starts at bit 2.
constexpr const char* StatusBitLines[8] = {
    nullptr,
    nullptr,
    "MBUS:HEADER12:STATUS:POWER LOW",
    "MBUS:HEADER12:STATUS:PERMANENT ERROR",
    "MBUS:HEADER12:STATUS:TEMPORARY ERROR",
    "MBUS:HEADER12:STATUS:MANUFACTURER STATUS1",
    "MBUS:HEADER12:STATUS:MANUFACTURER STATUS2",
    "MBUS:HEADER12:STATUS:MANUFACTURER STATUS3",
};

// Both helpers assemble the value byte by byte, lowest first, so they work at any alignment and on
// any processor. The bytes 78 56 34 12 give 12345678h.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

} // namespace

void TMBusParser::DecodeHeader12(const uint8_t* data, int length)
{
    if (!data || length < 12)
        return;
    // The first eight bytes, id to medium, are the parts of the secondary address in the order
    // they are sent when a meter is selected.
    Id = Le32(data);
    Manufacturer = Le16(data + 4);
    Version = data[6];
    Medium = data[7];
    AccessNo = data[8];
    Status = data[9];
    Signature = Le16(data + 10);
    // Three letters of 5 bits each; "@" + 1 is "A".
    const char letters[3] = {char((Manufacturer >> 10) | 0x40), char(((Manufacturer >> 5) & 0x1F) | 0x40),
                             char((Manufacturer & 0x1F) | 0x40)};
    if (ManufacturerText.size() == 3) // the usual case: overwrite the three letters in place
        std::copy(letters, letters + 3, ManufacturerText.begin());
    else
        ManufacturerText.assign(letters, 3);

    // The fields are set by now; the rest is trace text, and the early return also saves the
    // search in the medium table.
    if (!Trace.Enabled())
        return;
    Tr(Trace, "MBUS:HEADER12:ID:", int32_t(Id), ",0x", Hex8(Id));
    Tr(Trace, "MBUS:HEADER12:MANUFACTURER:", Manufacturer, ",0x", Hex4(Manufacturer), ",", ManufacturerText);
    Tr(Trace, "MBUS:HEADER12:VERSION:", Version, ",0x", Hex2(Version));
    Tr(Trace, "MBUS:HEADER12:MEDIUM:", Medium, ",0x", Hex2(Medium));
    if (const TMediumRow* medium = FindRow(MediumTable, Medium))
        Tr(Trace, "MBUS:HEADER12:MEDIUM:", medium->Text);
    else
        Tr(Trace, "MBUS:HEADER12:MEDIUM:EXTENDED:", Hex2(Medium));
    Tr(Trace, "MBUS:HEADER12:ACCESS:", AccessNo, ",0x", Hex2(AccessNo));
    Tr(Trace, "MBUS:HEADER12:STATUS:", Status, ",0x", Hex2(Status));
    Tr(Trace, StatusErrorLines[Status & 3]);
    for (int bit = 2; bit < 8; ++bit)
        if (Status & (1 << bit))
            Tr(Trace, StatusBitLines[bit]);
    Tr(Trace, "MBUS:HEADER12:SIGNATURE:", Signature, ",0x", Hex4(Signature));
}

void TMBusParser::DecodeHeader4(const uint8_t* data, int length)
{
    if (!data || length < 4)
        return;
    // The short header carries the id in its first four bytes. The other fields are set to 0 so
    // that they do not keep values from a telegram decoded earlier.
    Id = Le32(data);
    Manufacturer = 0;
    Version = 0;
    Medium = 0;
    AccessNo = 0;
    Status = 0;
    Signature = 0;
    Tr(Trace, "MBUS:HEADER4:ID:", int32_t(Id), ",0x", Hex8(Id));
}

// ---------------------------------------------------------------------------------------------
// Data-type tables

namespace {

// Indexed by the M-Bus type code. DefaultTypeTable and FixedValueLength use the same order, so a
// new type needs its row at the same place in all three.
constexpr const char* MBusDataTypeNames[MBUSDatatypeCount] = {
    "NO DATA", "INT8", "INT16", "INT24", "INT32", "INT48", "INT64", "FLOAT32",
    "FLOAT32R", "BCD2", "BCD4", "BCD6", "BCD8", "BCD12", "LVAR", "SEL READOUT",
    "SPCL FUNCT", "LVAR:ASCII", "LVAR:P.BCD", "LVAR:N.BCD", "LVAR:INT", "LVAR:FLOAT", "LVAR:RESERVED",
};

// Register count of a Modbus coding: fixed, or computed from the byte length of the value.
enum class TRegisterRule : uint8_t { Fixed, AsciiWithTerminator, BufferRoundedUp };
// Registers counts for the Fixed rule alone; the rows computed from the byte length leave it at 0.
struct TModbusTypeRow {
    const char* Name;
    TRegisterRule Rule;
    int Registers;
};
constexpr TModbusTypeRow ModbusTypeTable[MBDatatypeCount] = {
    {"NO DATA", TRegisterRule::Fixed, 0},
    {"UINT16", TRegisterRule::Fixed, 1},
    {"UINT32", TRegisterRule::Fixed, 2},
    {"UINT32R", TRegisterRule::Fixed, 2},
    {"UINT64", TRegisterRule::Fixed, 4},
    {"UINT64R", TRegisterRule::Fixed, 4},
    {"SINT16", TRegisterRule::Fixed, 1},
    {"SINT32", TRegisterRule::Fixed, 2},
    {"SINT32R", TRegisterRule::Fixed, 2},
    {"SINT64", TRegisterRule::Fixed, 4},
    {"SINT64R", TRegisterRule::Fixed, 4},
    {"FLOAT32", TRegisterRule::Fixed, 2},
    {"FLOAT32R", TRegisterRule::Fixed, 2},
    {"DOUBLE64", TRegisterRule::Fixed, 4},
    {"DOUBLE64R", TRegisterRule::Fixed, 4},
    {"ASCII", TRegisterRule::AsciiWithTerminator, 0},
    {"ASCIIR", TRegisterRule::AsciiWithTerminator, 0},
    {"DATE_TIME_TYP_F", TRegisterRule::Fixed, 2},
    {"DATE_TIME_TYP_FR", TRegisterRule::Fixed, 2},
    {"DATE_TYP_G", TRegisterRule::Fixed, 1},
    {"BUFFER", TRegisterRule::BufferRoundedUp, 0},
    {"BUFFERR", TRegisterRule::BufferRoundedUp, 0},
};

// Default Modbus coding: first by the M-Bus coding alone, then by a keyword of the description,
// then by the M-Bus coding again. mdtNoData in ByType means "look at the description".
struct TDefaultTypeRow {
    bool Decided;       // the M-Bus coding decides whatever the description says
    uint8_t ModbusType;
};
constexpr TDefaultTypeRow DefaultTypeTable[MBUSDatatypeCount] = {
    {true, mdtNoData},    // NO DATA
    {false, mdtUInt16},   // INT8
    {false, mdtUInt16},   // INT16
    {false, mdtUInt32},   // INT24
    {false, mdtUInt32},   // INT32
    {false, mdtUInt64},   // INT48
    {false, mdtUInt64},   // INT64
    {false, mdtFloat32},  // FLOAT32
    {false, mdtFloat32R}, // FLOAT32R
    {false, mdtSInt16},   // BCD2
    {false, mdtSInt16},   // BCD4
    {false, mdtSInt32},   // BCD6
    {false, mdtSInt32},   // BCD8
    {false, mdtSInt64},   // BCD12
    {true, mdtAscii},     // LVAR
    {true, mdtNoData},    // SEL READOUT
    {true, mdtBuffer},    // SPCL FUNCT
    {true, mdtAscii},     // LVAR:ASCII
    {true, mdtBuffer},    // LVAR:P.BCD
    {true, mdtBuffer},    // LVAR:N.BCD
    {true, mdtBuffer},    // LVAR:INT
    {true, mdtBuffer},    // LVAR:FLOAT
    {true, mdtBuffer},    // LVAR:RESERVED
};

struct TKeywordRow {
    std::string_view Keyword;
    uint8_t ModbusType;
};
// Searched from the top, and the first keyword found decides. A keyword that contains another must
// stand before it, as VOLUME FLOW does before VOLUME, or its row could not be reached; at present
// both give FLOAT32.
constexpr TKeywordRow DescriptionKeywords[] = {
    {"TIME&DATE DATA TYPE F", mdtDateTimeTypF},
    {"DATE DATA TYPE G", mdtDateTypG},
    {"TEMPERATURE", mdtFloat32},
    {"VOLUME FLOW", mdtFloat32},
    {"VOLUME", mdtFloat32},
    {"POWER", mdtFloat32},
    {"VOLTAGE", mdtFloat32},
    {"CURRENT", mdtFloat32},
    {"ENERGY", mdtFloat32},
};

// Register class of a DIF data field for the older gateways: 0 16-bit, 1 32-bit, 2 float.
constexpr uint8_t DataSizeClass[16] = {0, 0, 0, 1, 1, 2, 2, 2, 2, 0, 0, 1, 1, 2, 2, 2};

} // namespace

const char* TMBusParser::MBusDataTypeName(int code)
{
    // A code outside the table gives the name of type 0, so a caller always gets a valid text.
    return InRange(code, 0, MBUSDatatypeCount - 1) ? MBusDataTypeNames[code] : "NO DATA";
}

const char* TMBusParser::ModbusDataTypeName(int code)
{
    return InRange(code, 0, MBDatatypeCount - 1) ? ModbusTypeTable[code].Name : "NO DATA";
}

int TMBusParser::ModbusRegisterCount(int modbusType, int byteLength)
{
    // Type 0 and unknown codes take no registers.
    if (!InRange(modbusType, 1, MBDatatypeCount - 1))
        return 0;
    const TModbusTypeRow& row = ModbusTypeTable[modbusType];
    // ASCII leaves room for a terminating zero: 4 bytes need 4 / 2 + 1 = 3 registers, and so do 5
    // bytes. A buffer is just rounded up: 4 bytes need 2 registers and 5 need 3.
    switch (row.Rule) {
    case TRegisterRule::AsciiWithTerminator: return byteLength / 2 + 1;
    case TRegisterRule::BufferRoundedUp: return (byteLength + 1) / 2;
    case TRegisterRule::Fixed: break;
    }
    return row.Registers;
}

uint8_t TMBusParser::DefaultModbusDataType(int mbusType, std::string_view description)
{
    if (!InRange(mbusType, 0, MBUSDatatypeCount - 1))
        return mdtNoData;
    const TDefaultTypeRow& byType = DefaultTypeTable[mbusType];
    // An INT32 value described as "Volume flow" becomes FLOAT32 through the keywords, while one
    // without a matching keyword falls back to UINT32 from this table. An LVAR value is ASCII
    // whatever its description says.
    if (byType.Decided)
        return byType.ModbusType;
    // The keywords are in capitals, so the search runs on an upper-case copy. Just a to z are
    // converted, which keeps the result independent of the locale; other bytes stay as they are.
    std::string upper(description);
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
    for (const TKeywordRow& row : DescriptionKeywords)
        if (upper.find(row.Keyword) != std::string::npos)
            return row.ModbusType;
    return byType.ModbusType;
}

int TMBusParser::MBusDataSizeClass(int dataField)
{
    // Takes the raw data field of the DIF and not an M-Bus type code: field 4 gives class 1 and
    // field 5 class 2. A value outside 0 to 15 is treated like class 2.
    return InRange(dataField, 0, 15) ? DataSizeClass[dataField] : 2;
}

// ---------------------------------------------------------------------------------------------
// Record texts: the VIF tables and unit texts live in Mbusvif and Mbusunits.

void TMBusParser::AppendDescription(TVariableDataBlock& record, std::string_view text)
{
    AppendVifText(record, text);
}

TMBusText TMBusParser::ReversedText(const uint8_t* bytes, int length)
{
    return ReverseMeterText(bytes, length);
}

TMBusText TMBusParser::RecordUnitText(const TVariableDataBlock& record) const
{
    return RecordUnitLine(record);
}

TMBusText TMBusParser::RecordDescription(const TVariableDataBlock& record, std::string_view quantity,
                                         std::string_view unit) const
{
    return DescribeRecord(record, quantity, unit);
}

TMBusText TMBusParser::CombinableVifeUnitText(uint8_t vife) const
{
    return VifeUnitText(vife);
}

// ---------------------------------------------------------------------------------------------
// Variable-data decoder

namespace {

// Names what the next byte means. A usual record runs Dif, Dife while bit 7 is set, Vif, Vife
// while bit 7 is set, Data, and back to Dif. Plain text and the FB and FD tables come between Vif
// and Vife, and manufacturer codes branch off from Vif or Vife. ManufacturerBlock follows a
// special DIF and takes the rest of the telegram.
enum class TDecodeState : uint8_t {
    Dif, Dife, Vif, PlainTextVif, FbExtension, FdExtension, Vife, ManufacturerVife,
    AbbNumbering, AbbMeaning, Data, ManufacturerBlock,
};

// This table and the two after it are indexed by bits 5 and 4 of the DIF. They feed different
// places: the trace, the start of VifText and DifFunctionText.
constexpr const char* FunctionLines[4] = {
    "00:Instantaneous value", "01:Maximum value", "02:Minimum value", "03:Value during error state"};
constexpr std::string_view FunctionWords[4] = {"", "Max", "Min", "ErrValue"};
constexpr std::string_view FunctionTexts[4] = {
    "INSTANTANEUS VALUE", "MAXIMUM VALUE", "MINIMUM VALUE", "VALUE DURING ERROR STATE"};

struct TDataFieldRow {
    const char* TraceText;
    std::string_view DifText;
    uint8_t MBusDataType;
};
// Indexed by the low four bits of the DIF, whose order differs from that of the M-Bus type codes:
// field 5 is FLOAT32, although type code 5 is INT48.
constexpr TDataFieldRow DataFieldTable[16] = {
    {"0:0000:No data", "NO DATA", mbtNoData},
    {"1:0001:8 Bit Integer", "8BIT INT", mbtInt8},
    {"2:0010:16 Bit Integer", "16BIT INT", mbtInt16},
    {"3:0011:24 Bit Integer", "24BIT INT", mbtInt24},
    {"4:0100:32 Bit Integer", "32BIT INT", mbtInt32},
    {"5:0101:32 Bit Real", "32BIT FLOAT", mbtFloat32},
    {"6:0110:48 Bit Integer", "48BIT INT", mbtInt48},
    {"7:0111:64 Bit Integer", "64BIT INT", mbtInt64},
    {"8:1000:Selection for Readout", "SELECTION FOR READOUT", mbtSelReadout},
    {"9:1001:2 digit BCD", "2DIGIT BCD", mbtBcd2},
    {"A:1010:4 digit BCD", "4DIGIT BCD", mbtBcd4},
    {"B:1011:6 digit BCD", "6DIGIT BCD", mbtBcd6},
    {"C:1100:8 digit BCD", "8DIGIT BCD", mbtBcd8},
    {"D:1101:variable length", "LVAR", mbtLvar},
    {"E:1110:12 digit BCD", "12DIGIT BCD", mbtBcd12},
    {"F:1111:Special Functions", "SPECIAL FUNCTION", mbtSpecialFunction},
};

// Value length of a fixed coding, by MBUSDatatype.
constexpr uint8_t FixedValueLength[MBUSDatatypeCount] = {
    0, 1, 2, 3, 4, 6, 8, 4, 4, 1, 2, 3, 4, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Variable-length values: the LVAR byte gives coding and length.
struct TLvarRow {
    // The length of a value is the LVAR byte minus Low, so Low serves for both the range and the
    // length: 05h is 5 bytes of ASCII, C3h 3 bytes of positive BCD.
    uint8_t Low, High;
    uint8_t MBusDataType;
    std::string_view Suffix;
    const char* TraceText;
};
constexpr TLvarRow LvarTable[] = {
    {0x00, 0xBF, mbtLvarAscii, ":ASCII", "MBUS:VARIABLE DATA:ASCII:"},
    {0xC0, 0xCF, mbtLvarPositiveBcd, ":P.BCD", "MBUS:VARIABLE DATA:POSITIVE BCD:"},
    {0xD0, 0xDF, mbtLvarNegativeBcd, ":N.BCD", "MBUS:VARIABLE DATA:NEGATIVE BCD:"},
    {0xE0, 0xEF, mbtLvarInt, ":INT", "MBUS:VARIABLE DATA:INTEGER:"},
    {0xF0, 0xFA, mbtLvarFloat, ":FLOAT", "MBUS:VARIABLE DATA:FLOAT:"},
    {0xFB, 0xFF, mbtLvarReserved, ":RESERVED", "MBUS:VARIABLE DATA:RESERVED:"},
};

const TLvarRow& FindLvar(uint8_t l)
{
    const TLvarRow* row = FindRange(LvarTable, l, &TLvarRow::Low, &TLvarRow::High);
    // The rows cover 00h to FFh without a gap; the fallback to the last row keeps the returned
    // reference valid should a gap ever arise.
    return row ? *row : LvarTable[std::size(LvarTable) - 1];
}

// Special functions of DIF xFh (bit 7 ignored).
enum class TSpecialEffect : uint8_t { End, More, Idle, Reserved, GlobalReadout };
struct TSpecialRow {
    uint8_t Code;
    const char* TraceText;
    std::string_view DifText;
    TSpecialEffect Effect;
};
// Holds the eight codes whose low four bits are Fh, with bit 7 cleared. DecodeRecords uses the row
// it finds without a null test, so none of them may be removed.
constexpr TSpecialRow SpecialTable[] = {
    {0x0F, "MBUS:VARIABLE DATA:DIF:END OF RECORD", "MANUFACTURER DATA(", TSpecialEffect::End},
    {0x1F, "MBUS:VARIABLE DATA:DIF:MORE RECORDS", "MANUFACTURER DATA(", TSpecialEffect::More},
    {0x2F, "MBUS:VARIABLE DATA:DIF:IDLE RECORD", "IDLE RECORD", TSpecialEffect::Idle},
    {0x3F, "MBUS:VARIABLE DATA:DIF:RESERVED 0x3F", "RESERVED 0x3F", TSpecialEffect::Reserved},
    {0x4F, "MBUS:VARIABLE DATA:DIF:RESERVED 0x4F", "RESERVED 0x4F", TSpecialEffect::Reserved},
    {0x5F, "MBUS:VARIABLE DATA:DIF:RESERVED 0x5F", "RESERVED 0x5F", TSpecialEffect::Reserved},
    {0x6F, "MBUS:VARIABLE DATA:DIF:RESERVED 0x6F", "RESERVED 0x6F", TSpecialEffect::Reserved},
    {0x7F, "MBUS:VARIABLE DATA:DIF:GLOBAL READOUT", "GLOABL READOUT", TSpecialEffect::GlobalReadout},
};

// Bit 7 set means another byte of the same kind follows; clear means the value comes next.
TDecodeState AfterExtension(uint8_t b, TDecodeState withExtension = TDecodeState::Vife)
{
    return (b & 0x80) ? withExtension : TDecodeState::Data;
}

TDecodeState FromManufacturerNext(TMBusManufacturerNext next)
{
    switch (next) {
    case TMBusManufacturerNext::Vife: return TDecodeState::Vife;
    case TMBusManufacturerNext::AbbNumbering: return TDecodeState::AbbNumbering;
    case TMBusManufacturerNext::AbbMeaning: return TDecodeState::AbbMeaning;
    case TMBusManufacturerNext::Data: break;
    }
    return TDecodeState::Data;
}

constexpr const char* VarPrefix = "MBUS:VARIABLE DATA:";

} // namespace

// Decides once whether to trace, and two copies of the decoder are compiled. Turning the trace on
// or off has no effect within a running call.
void TMBusParser::DecodeVariableData(const uint8_t* data, int32_t length)
{
    if (Trace.Enabled())
        DecodeRecords<true>(data, length);
    else
        DecodeRecords<false>(data, length);
}

// Each pass of the loop takes one byte and lets the state decide its meaning; a state may hand the
// byte back or skip ahead. A record enters Records only through append, so one cut off by the end
// of the data stays in the building slot and is not part of the result.
template <bool Tracing>
void TMBusParser::DecodeRecords(const uint8_t* data, int32_t length)
{
    const TTraceGate<Tracing> trace{Trace};
    // Cleared even when there is no data, since ranges of an earlier telegram would mask the wrong
    // bytes in the next frame dump.
    SecretValues.clear();
    if (!data)
        length = 0;
    Tr(trace, "");
    Tr(trace, EqualsLine);
    Tr(trace, "MBUS:VARIABLE DATA:", std::max(length, 0), " bytes");
    Tr(trace, EqualsLine);

    // Built in place, in the slot after the last record; carries over between the records of this
    // call and starts afresh with each call. Every record takes at least one byte.
    TVariableDataBlock* rec = &Records.StartBuilding(size_t(std::max(length, 0)));
    int pos = 0;
    int recordIndex = 0;
    TDecodeState state = TDecodeState::Dif;
    bool extension = false;         // bit 7 of the VIF: VIFEs follow the VIF (or its plain text)
    bool secret = false;            // the record holds an access code or the password
    // The storage number starts at shift 1 because its bit 0 comes from bit 6 of the DIF. Tariff
    // and subunit come from the DIFEs alone and start at 0.
    int storageShift = 1, tariffShift = 0, subUnitShift = 0;
    uint8_t specialDif = 0;         // DIF of the manufacturer data block being read

    // Committing moves on to a new slot, so rec has to be taken anew; the old pointer must not be
    // written through afterwards.
    auto append = [this, &rec] { rec = &Records.CommitBuilt(); };
    // Evaluated at each call, so the context refers to the slot being built at that moment.
    auto step = [&](int index) { return TMBusStepContext{*rec, index, ManufacturerText, Trace}; };

    while (pos < length) {
        // index stays on the byte in b, while pos already points behind it.
        const int index = pos;
        const uint8_t b = data[pos++];
        switch (state) {
        case TDecodeState::Dif: {
            Tr(trace, DashLine);
            Tr(trace, "MBUS:VARIABLE DATA:DATARECORD:", recordIndex, ":DATABLOCK:", BlockCounter);
            Tr(trace, DashLine);
            ++recordIndex;
            // The slot is reused, so whatever the previous record left in it has to be reset here
            // before later states add to it.
            rec->VifText.clear();
            rec->LastInTelegram = 1;
            rec->DIF = b;
            rec->DifeCount = 0;
            rec->Exponent = 0;
            secret = false;
            const int f = (b >> 4) & 3;
            const int d = b & 0x0F;
            Tr(trace, VarPrefix, "[", index, "]DIF:", Hex2(b));
            Tr(trace, "MBUS:VARIABLE DATA:DIF:BIT 7:EXTENSION BIT:", Hex1(b >> 7));
            Tr(trace, "MBUS:VARIABLE DATA:DIF:BIT 6:LSB STORAGE NUMBER:", Hex1((b >> 6) & 1));
            Tr(trace, "MBUS:VARIABLE DATA:DIF:BIT 5-4:FUNCTION FIELD:", Hex1(f), ":", FunctionLines[f]);
            if (f != 0) // the empty word of an instantaneous value would add nothing to the empty text
                rec->VifText.append(FunctionWords[f]);
            Tr(trace, "MBUS:VARIABLE DATA:DIF:BIT 3-0:DATA FIELD:", Hex1(d), ":", DataFieldTable[d].TraceText);
            rec->MBusDataType = DataFieldTable[d].MBusDataType;
            rec->DataLength = 0;
            rec->DataOffset = 0;
            rec->DifText.Set(DataFieldTable[d].DifText);
            rec->DifFunctionText = FunctionTexts[f];
            // Data field 15 is no value but a special function; the other 15 fields start an
            // ordinary record. The shifts go back to their start values with each of these.
            if (d != 15) {
                rec->RecordKind = rkDataRecord;
                rec->FunctionField = uint8_t(f);
                rec->DataField = uint8_t(d);
                rec->StorageNumber = (b >> 6) & 1;
                rec->Tariff = 0;
                rec->SubUnit = 0;
                std::memset(rec->VIFE, 0, sizeof rec->VIFE); // std::fill would call memset for 10 bytes
                rec->PlainTextVif.clear();
                storageShift = 1;
                tariffShift = 0;
                subUnitShift = 0;
                state = (b & 0x80) ? TDecodeState::Dife : TDecodeState::Vif;
                break;
            }
            rec->PlainTextVif = Records.KeptPlainText();
            const uint8_t code = b & 0x7F;
            // The bytes left after this DIF. For a manufacturer block they are the block itself.
            const int n = length - pos;
            const TSpecialRow* row = FindRow(SpecialTable, code);
            Tr(trace, row->TraceText);
            rec->DifText.Set(row->DifText);
            state = TDecodeState::Dif;
            switch (row->Effect) {
            case TSpecialEffect::End:
            case TSpecialEffect::More: {
                const bool more = row->Effect == TSpecialEffect::More;
                rec->DifText.AddCount(n, !more);
                // With bytes left, the ManufacturerBlock state completes the record. With none
                // left the loop would end before that state ran, so the record is committed here
                // at once.
                if (n > 0) {
                    Tr(trace, "MBUS:VARIABLE DATA:MANUFACTURER DATA BLOCK:SIZE:", n);
                    specialDif = b;
                    state = TDecodeState::ManufacturerBlock;
                } else {
                    rec->RecordKind = more ? rkMoreRecords : rkEndMark;
                    rec->LastInTelegram = more ? 0 : 1;
                    append();
                    // After 1Fh the next telegram belongs to the same readout and gets the next
                    // number; after 0Fh the counting restarts. The same rule applies at the end of
                    // ManufacturerBlock.
                    BlockCounter = more ? BlockCounter + 1 : 1;
                }
                break;
            }
            case TSpecialEffect::Idle:
                // A filler is no value: its own kind keeps it out of the datapoints.
                rec->RecordKind = rkIdleFiller;
                append();
                break;
            case TSpecialEffect::Reserved:
                rec->RecordKind = rkReservedSpecial;
                append();
                break;
            case TSpecialEffect::GlobalReadout:
                rec->RecordKind = rkGlobalReadout;
                append();
                break;
            }
            break;
        }

        case TDecodeState::Dife: {
            Tr(trace, VarPrefix, "[", index, "]DIFE:", Hex2(b));
            Tr(trace, "MBUS:VARIABLE DATA:DIFE:BIT 7:EXTENSION BIT:", Hex1(b >> 7));
            Tr(trace, "MBUS:VARIABLE DATA:DIFE:BIT 6:DEVICE UNIT:", Hex1((b >> 6) & 1));
            Tr(trace, "MBUS:VARIABLE DATA:DIFE:BIT 5-4:TARIFF:", Hex1((b >> 4) & 3));
            Tr(trace, "MBUS:VARIABLE DATA:DIFE:BIT 3-0:STORAGE NUMBER:", Hex1(b & 0x0F));
            // The standard allows 10 DIFEs; further ones are traced and skipped, so neither the
            // array nor the bit fields can overflow.
            if (rec->DifeCount < MBusMaxExtensions) {
                rec->DIFE[rec->DifeCount++] = b;
                // DIF C4h with the DIFEs 91h and 41h gives storage number 1 + (1 << 1) + (1 << 5)
                // = 35, tariff 1 and subunit 1 << 1 = 2. Ten DIFEs fill at most 41, 20 and 10
                // bits, which the three casts and fields are sized for.
                rec->StorageNumber |= uint64_t(b & 0x0F) << storageShift;
                rec->Tariff |= uint32_t((b >> 4) & 3) << tariffShift;
                rec->SubUnit = uint16_t(rec->SubUnit | (((b >> 6) & 1) << subUnitShift));
                storageShift += 4;
                tariffShift += 2;
                subUnitShift += 1;
            }
            state = (b & 0x80) ? TDecodeState::Dife : TDecodeState::Vif;
            break;
        }

        case TDecodeState::Vif: {
            rec->VIF = b;
            rec->VifeCount = 0;
            // Remembered separately, because the VIF is stored without bit 7 and a plain text may
            // lie between the VIF and its VIFEs.
            extension = (b & 0x80) != 0;
            const uint8_t code = b & 0x7F;
            Tr(trace, VarPrefix, "[", index, "]VIF:", Hex2(b));
            Tr(trace, "MBUS:VARIABLE DATA:VIF:BIT 7:EXTENSION BIT:", Hex1(b >> 7));
            auto codeLine = [&](const char* suffix) {
                Tr(trace, "MBUS:VARIABLE DATA:VIF:BIT 6-0:UNIT+MULTIPLIER:", Hex2(code), suffix);
            };
            // Compared with bit 7 included, so these two have to be handled before the tests on
            // the bare code.
            if (b == 0xFB || b == 0xFD) {
                codeLine(":LINEAR VIF EXTENSION");
                rec->VifKind = b == 0xFB ? vkExtensionFB : vkExtensionFD;
                state = b == 0xFB ? TDecodeState::FbExtension : TDecodeState::FdExtension;
            } else if (code <= 0x7A) {
                codeLine(":PRIMARY VIF 8.4.3");
                rec->VifKind = vkPrimary;
                rec->VIF = code;
                rec->Exponent = PrimaryVifStep(step(index), code);
                state = extension ? TDecodeState::Vife : TDecodeState::Data;
            } else if (code == 0x7C) {
                codeLine(":PLAIN TEXT VIF");
                rec->VifKind = vkPlainText;
                rec->VIF = 0x7C;
                state = TDecodeState::PlainTextVif;
            } else if (code == 0x7E) {
                rec->VifKind = vkAnyVif;
                rec->VIF = 0x7E;
                codeLine(":ANY VIF");
                state = extension ? TDecodeState::Vife : TDecodeState::Data;
            } else if (code == 0x7F) {
                rec->VifKind = vkManufacturerVif;
                rec->VIF = 0x7F;
                codeLine(":MANUFACTURER SPECIFIC VIF");
                state = TDecodeState::ManufacturerVife;
            } else {
                // 7Bh and 7Dh announce an extension table only with their extension bit.
                codeLine(":UNKNWON VIF ERROR!!!");
                rec->VifKind = vkUnknown;
                state = TDecodeState::Data;
            }
            break;
        }

        case TDecodeState::PlainTextVif: {
            const int textLength = b;
            Tr(trace, VarPrefix, "[", index, "]PLAIN TEXT VIF:", Hex2(b));
            Tr(trace, "MBUS:VARIABLE DATA:VIF:BIT 7-0:PLAIN TEXT VIF LENGTH:", Hex2(b), ",", textLength);
            // A text that runs past the end of the data ends the record here (it is not appended).
            const int available = std::min(textLength, length - pos);
            // The characters arrive last one first, so they are copied backwards: the bytes "hWk"
            // give "kWh".
            rec->PlainTextVif.assign(std::make_reverse_iterator(data + pos + available),
                                  std::make_reverse_iterator(data + pos));
            AppendDescription(*rec, rec->PlainTextVif);
            Tr(trace, "MBUS:VARIABLE DATA:VIF:BIT 7-0:PLAIN TEXT VIF TEXT:", rec->PlainTextVif);
            // A text cut short leaves pos at length, which ends the loop before the record can be
            // committed.
            pos += available;
            state = extension ? TDecodeState::Vife : TDecodeState::Data;
            break;
        }

        case TDecodeState::FbExtension:
        case TDecodeState::FdExtension: {
            const bool fd = state == TDecodeState::FdExtension;
            // Replaces FBh or FDh by the code from the extension table. The same number means
            // different things in the tables, so VIF has to be read together with VifKind. This
            // byte is not counted in VifeCount.
            rec->VIF = b & 0x7F;
            Tr(trace, VarPrefix, "[", index, "]VIFE:", Hex2(b));
            Tr(trace, "MBUS:VARIABLE DATA:VIFE:BIT 7:EXTENSION BIT:", Hex1(b >> 7));
            Tr(trace, "MBUS:VARIABLE DATA:VIFE:BIT 6-0:UNIT+MULTIPLIER:", Hex2(b & 0x7F),
               fd ? ":SECONDARY VIF (8.4.4) a." : ":SECONDARY VIF (8.4.4) b.");
            if (fd) {
                rec->Exponent = FdExtensionStep(step(index), b);
                // The mark stays until the next DIF and makes the Data state hide the value in
                // both the byte line and the frame dump.
                secret = IsSecretFdCode(b);
            } else {
                rec->Exponent = FbExtensionStep(step(index), b);
            }
            state = AfterExtension(b);
            break;
        }

        case TDecodeState::Vife: {
            // Only 10 VIFEs are kept; further ones are still decoded into the texts.
            if (rec->VifeCount < MBusMaxExtensions)
                rec->VIFE[rec->VifeCount++] = b;
            // Code 7Fh hands over to the manufacturer's own codes. With bit 7 set they follow as
            // further bytes; without it nothing follows, so the text is completed here and the
            // value comes next.
            if ((b & 0x7F) == 0x7F) {
                Tr(trace, VarPrefix, "[", index, "]VIFE:", Hex2(b), ":MANUFACTURER SPECIFIC VIFE");
                Tr(trace, "MBUS:VARIABLE DATA:VIFE:BIT 7:EXTENSION BIT:", Hex1(b >> 7), ":MANUFACTURER SPECIFIC VIFE");
                Tr(trace, "MBUS:VARIABLE DATA:VIFE:BIT 6-0:UNIT+MULTIPLIER:7F:MANUFACTURER SPECIFIC VIFE");
                if (b & 0x80) {
                    state = TDecodeState::ManufacturerVife;
                } else {
                    ManufacturerVifeTextStep(step(index));
                    state = TDecodeState::Data;
                }
            } else {
                Tr(trace, VarPrefix, "[", index, "]VIFE:", Hex2(b));
                Tr(trace, "MBUS:VARIABLE DATA:VIFE:BIT 7:EXTENSION BIT:", Hex1(b >> 7));
                Tr(trace, "MBUS:VARIABLE DATA:VIFE:BIT 6-0:UNIT+MULTIPLIER:", Hex2(b & 0x7F));
                CombinableVifeStep(step(index), b);
                state = AfterExtension(b);
            }
            break;
        }

        case TDecodeState::ManufacturerVife:
            // The manufacturer steps tell what the next byte means, since some of them expect
            // numbering or meaning bytes of their own instead of an ordinary VIFE.
            state = FromManufacturerNext(ManufacturerVifeStep(step(index), b));
            break;
        case TDecodeState::AbbNumbering:
            state = FromManufacturerNext(AbbNumberingStep(step(index), b));
            break;
        case TDecodeState::AbbMeaning:
            state = FromManufacturerNext(AbbMeaningStep(step(index), b));
            break;

        case TDecodeState::Data: {
            // Taken from the DIF's data field, since MBusDataType is replaced below by the exact
            // variable coding.
            const bool variable = rec->DataField == 13;
            int valueLength = FixedValueLength[rec->MBusDataType < MBUSDatatypeCount ? rec->MBusDataType : 0];
            // For a fixed value, b is already its first byte. For a variable one, b gives coding
            // and length, and the value starts one byte later.
            int valueStart = index;
            if (variable) {
                const TLvarRow& lvar = FindLvar(b);
                rec->MBusDataType = lvar.MBusDataType;
                rec->DifText.AddSuffix(lvar.Suffix);
                valueLength = b - lvar.Low;
                valueStart = pos;
                Tr(trace, lvar.TraceText, valueLength);
            } else {
                // This also serves codings of length 0: the byte handed back does not belong to
                // this record and is read next as a DIF.
                --pos; // a fixed value starts at the byte just read
            }
            rec->DataLength = valueLength;
            rec->DataOffset = valueStart;
            rec->DataBlock = BlockCounter;
            rec->DifText.AddByteCount(valueLength);
            const int last = valueStart + valueLength - 1;
            if (variable)
                Tr(trace, VarPrefix, "[", index, "]-[", last, "]DATABLOCK:LENGTH:", Hex2(unsigned(valueLength)), ",", valueLength);
            else
                Tr(trace, "MBUS:FIX DATA:[", valueStart, "]-[", last, "]DATABLOCK:LENGTH:", Hex2(unsigned(valueLength)), ",", valueLength);

            // Cannot be negative, as valueStart is at most length. It limits both the trace and
            // the step forward to bytes that are there.
            const int available = std::min(valueLength, length - valueStart);
            // Noted before the check for missing bytes, so what arrived of a damaged secret value
            // is masked in the frame dump as well.
            if (secret)
                SecretValues.emplace_back(valueStart, available);
            if constexpr (Tracing) {
                std::string line = variable ? "MBUS:VARIABLE DATA:DATA BLOCK:DATA:" : "MBUS:FIX DATA:DATA BLOCK:DATA:";
                AppendBytes(line, data + valueStart, available, secret);
                trace.Line(line);
            }
            // When bytes are missing this equals length, so the break below also ends the loop and
            // the damaged record stays uncommitted.
            pos = valueStart + available;
            if (available < valueLength) {
                // The value reaches past the end of the telegram: the record is damaged and not
                // appended; the trace says how many bytes are missing.
                Tr(trace, "MBUS:VARIABLE DATA:DATA BLOCK:MISSING:", valueLength - available, " bytes");
                break;
            }
            if (Tracing && rec->MBusDataType == mbtLvarAscii)
                Tr(trace, "MBUS:VARIABLE DATA:DATA BLOCK:DATA:ASCII:",
                   secret ? std::string(size_t(valueLength), '*') : ReversedText(data + valueStart, valueLength));
            Tr(trace, "DIFFUNCTIONTEXT:", rec->DifFunctionText);
            if constexpr (Tracing)
                Tr(trace, "DIFTEXT:", rec->DifText.Text());
            Tr(trace, "VIFTEXT:", rec->VifText);
            append();
            state = TDecodeState::Dif;
            break;
        }

        case TDecodeState::ManufacturerBlock: {
            --pos; // the block starts at the byte just read
            const int n = length - pos;
            rec->RecordKind = rkManufacturerBlock;
            // The DIF was read in an earlier pass, so its fields come from specialDif. For 1Fh the
            // function field is 1 and the data field 15.
            rec->FunctionField = (specialDif >> 4) & 3;
            rec->DataField = specialDif & 0x0F;
            rec->StorageNumber = 0;
            rec->Tariff = 0;
            rec->SubUnit = 0;
            std::memset(rec->VIFE, 0, sizeof rec->VIFE); // std::fill would call memset for 10 bytes
            rec->PlainTextVif.clear();
            // Assigned and not appended: the function bits of 1Fh made the Dif state put "Max"
            // into the text, which has no meaning for such a block.
            rec->VifText = "Manufacturer specific data";
            rec->VifKind = vkManufacturerBlock;
            rec->DataBlock = BlockCounter;
            rec->DataOffset = pos;
            rec->DataLength = n;
            if constexpr (Tracing) {
                std::string line = "MBUS:VARIABLE DATA:MANUFACTURER DATA BLOCK:DATA:";
                AppendBytes(line, data + pos, n, false);
                trace.Line(line);
            }
            // The block reaches to the end of the telegram, so nothing after it is read as a
            // record.
            pos = length;
            // Bit 7 is ignored, as in the search of SpecialTable, so 9Fh counts as 1Fh.
            const bool more = (specialDif & 0x7F) == 0x1F;
            rec->LastInTelegram = more ? 0 : 1;
            append();
            // Raised after DataBlock was stored above, so this record still carries the number of
            // its own telegram.
            BlockCounter = more ? BlockCounter + 1 : 1;
            state = TDecodeState::Dif;
            break;
        }
        }
    }

    Tr(trace, "");
    Tr(trace, EqualsLine);
    Tr(trace, "MBUS:END VARIABLE DATA");
    Tr(trace, EqualsLine);
}
