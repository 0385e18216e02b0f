// Link frames, header decoding, data-type tables and the variable-data decoder, checked against
// frames worked out by hand from EN 13757-2/-3 and the classic example telegram of the M-Bus
// documentation.

#include "MbusTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The classic example: RSP_UD from address 2, CI 72h, identification number 12345678,
// manufacturer "PAD", version 1, water; records: volume (24-bit), maximum volume flow of storage
// number 5 (4-digit BCD), energy of tariff 2 and sub unit 1 (6-digit BCD).
const TBytes ClassicExample = HexBytes(
    "68 1F 1F 68 08 02 72 78 56 34 12 24 40 01 07 55 00 00 00 03 13 15 31 00 DA 02 3B 13 01 8B "
    "60 04 37 18 02 18 16");

// Fixture for the tests that read the trace. GoogleTest builds a new instance for each TEST_F, so
// header fields, collected records and the block counter start fresh in each test. Inside one test
// they carry over from call to call, and several tests below rely on that.
struct TParserTest : ::testing::Test {
    TMBusParser Parser;
    TTraceCapture Capture;
    // Connects the parser to the capture before the test body runs, so even the first line a call
    // traces can be checked by position.
    void SetUp() override { Parser.Trace = Capture.Trace(); }
};

// ----- builders ------------------------------------------------------------------------------

struct TBuilderCase {
    const char* Name;
    // Wraps one builder call so that builders with different arguments run through the same loop.
    // The result is the number of bytes written, or 0 when the frame does not fit into the span.
    std::function<uint16_t(TMBusParser&, std::span<uint8_t>)> Build;
    const char* Frame;
    // The whole trace line, compared character for character, so spelling and the trailing blank
    // count too.
    const char* TraceLine;
};

// Runs each builder twice, once into a roomy buffer and once into one that is a byte too small,
// and compares return value, bytes and trace with frames worked out by hand.
TEST_F(TParserTest, BuildersWriteTheFramesAndTraceThem)
{
    // The checksum is the low byte of the sum from the C field to the last data byte. Short frame:
    // 40h + FEh = 13Eh gives 3Eh. Application reset: 53h + FEh + 50h = 1A1h gives A1h. In the long
    // frames both length bytes count the same range, so the address change with its six bytes 53
    // FD 51 01 7A 05 carries 06 06 and is 12 bytes long in all.
    const TBuilderCase cases[] = {
        {"short frame, checksum wraps",
         [](TMBusParser& p, std::span<uint8_t> b) { return p.BuildShortFrame(b, 0x40, 254); },
         "10 40 FE 3E 16", "TX SHORT FRAME:LEN:5:10 40 FE 3E 16 "},
        {"REQ_UD2", [](TMBusParser& p, std::span<uint8_t> b) { return p.BuildShortFrame(b, 0x7B, 1); },
         "10 7B 01 7C 16", "TX SHORT FRAME:LEN:5:10 7B 01 7C 16 "},
        {"address change",
         [](TMBusParser& p, std::span<uint8_t> b) { return p.BuildAddressChangeFrame(b, 253, 5); },
         "68 06 06 68 53 FD 51 01 7A 05 21 16",
         "TX ENOCDE ADDRESS CHANGE:LEN:12:68 06 06 68 53 FD 51 01 7A 05 21 16 "},
        {"application reset",
         [](TMBusParser& p, std::span<uint8_t> b) { return p.BuildApplicationResetFrame(b, 254); },
         "68 03 03 68 53 FE 50 A1 16", "TX ENOCDE APPLICATION RESET :LEN:9:68 03 03 68 53 FE 50 A1 16 "},
        {"secondary address with wildcards",
         [](TMBusParser& p, std::span<uint8_t> b) {
             // The address goes out lowest byte first: 78 56 34 12 is the identification number,
             // and the four FFh bytes after it stand in the places of manufacturer, version and
             // medium as wildcards.
             return p.BuildSecondaryAddressFrame(b, 0xFFFFFFFF12345678ull);
         },
         "68 0B 0B 68 53 FD 52 78 56 34 12 FF FF FF FF B2 16",
         "TX SECODARY ADDRESS FRAME:LEN:17:68 0B 0B 68 53 FD 52 78 56 34 12 FF FF FF FF B2 16 "},
    };
    for (const TBuilderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Must be emptied for each case, since the check below expects exactly one line from this
        // build.
        Capture.Lines.clear();
        // Zero-filled and longer than the longest frame here (17 bytes), so buffer[n] below is a
        // valid element and shows whether the builder wrote beyond its frame.
        uint8_t buffer[32] = {};
        const TBytes expected = HexBytes(c.Frame);
        const uint16_t n = c.Build(Parser, buffer);
        // ASSERT rather than EXPECT: n is used as a range end and as an index in the next lines,
        // so a wrong length has to stop the test here.
        ASSERT_EQ(n, expected.size());
        EXPECT_EQ(TBytes(buffer, buffer + n), expected);
        EXPECT_EQ(buffer[n], 0) << "nothing written past the frame";
        ASSERT_EQ(Capture.Lines.size(), 1u);
        EXPECT_EQ(Capture.Lines[0], c.TraceLine);

        // A buffer one byte too short gets nothing.
        TBytes small(expected.size() - 1, 0xAA);
        // The fill value AAh shows that a refused build leaves the buffer untouched instead of
        // writing the part that would fit.
        EXPECT_EQ(c.Build(Parser, small), 0);
        EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint8_t v) { return v == 0xAA; }));
    }
}

// ----- acknowledge ---------------------------------------------------------------------------

TEST_F(TParserTest, CheckAckAcceptsOneAcknowledgeOnly)
{
    // Bytes as received and the expected return value, 1 for an acknowledge and 0 for anything
    // else.
    struct TCase {
        TBytes Bytes;
        int Result;
    };
    // A single E5h counts, alone or followed by 00h. A second E5h, any other second byte tried
    // here, a leading 00h and an empty input are all refused.
    const TCase cases[] = {
        {{0xE5, 0x00}, 1}, {{0xE5}, 1}, {{0xE5, 0xE5}, 0}, {{0xE5, 0x01}, 0},
        {{0x00, 0xE5}, 0}, {{}, 0},      {{0x10, 0x00}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Bytes));
        Capture.Lines.clear();
        // A value the parser would not arrive at here by itself: an accepted acknowledge must set
        // the counter back to 1, while a refused one must leave the 7 in place.
        Parser.BlockCounter = 7;
        EXPECT_EQ(Parser.CheckAck(c.Bytes.data(), int(c.Bytes.size())), c.Result);
        EXPECT_EQ(Parser.BlockCounter, c.Result ? 1 : 7);
        // A refused input adds no line at all, so the whole list is compared and not just searched
        // for the acknowledge line.
        EXPECT_EQ(Capture.Lines, c.Result ? std::vector<std::string>{"RX SHORT FRAME:0xE5"}
                                          : std::vector<std::string>{});
    }
}

// ----- long frames ---------------------------------------------------------------------------

TEST_F(TParserTest, ClassicExampleDecodesHeaderAndRecords)
{
    // The frame has L = 1Fh = 31 and so 31 + 6 = 37 bytes. Bytes 4 to 6 are C, A and CI, bytes 7
    // to 18 the 12-byte header, bytes 19 to 34 the records, byte 35 the checksum and byte 36 the
    // stop byte.
    ASSERT_EQ(Parser.ParseLongFrame(ClassicExample.data(), int(ClassicExample.size())), 1);
    EXPECT_EQ(Parser.Id, 0x12345678u);
    EXPECT_EQ(Parser.Manufacturer, 0x4024);
    // The three letters are packed in five bits each, with A = 1: P = 16, A = 1 and D = 4 give 16
    // * 1024 + 1 * 32 + 4 = 16420 = 4024h.
    EXPECT_EQ(Parser.ManufacturerText, "PAD");
    EXPECT_EQ(Parser.Version, 1);
    EXPECT_EQ(Parser.Medium, 7);
    EXPECT_EQ(Parser.AccessNo, 0x55);
    EXPECT_EQ(Parser.Status, 0);
    EXPECT_EQ(Parser.Signature, 0);
    // Put together from the highest byte down: medium 07h, version 01h, manufacturer 4024h, then
    // the identification number in the low 32 bits.
    EXPECT_EQ(Parser.GetSecondaryAddress(), 0x0701402412345678ull);

    // The records are fetched by index next, so a wrong count must end the test before GetRecord
    // is called.
    ASSERT_EQ(Parser.RecordCount(), 3);
    const TVariableDataBlock& volume = Parser.GetRecord(0);
    EXPECT_EQ(volume.RecordKind, rkDataRecord);
    EXPECT_EQ(volume.MBusDataType, mbtInt24);
    // Offsets count from the first record byte, not from the start of the frame: DIF 03h is at 0
    // and VIF 13h at 1, so the value starts at 2.
    EXPECT_EQ(volume.DataOffset, 2);
    EXPECT_EQ(volume.DataLength, 3);
    EXPECT_EQ(volume.Exponent, -3);
    EXPECT_EQ(volume.DifText, "24BIT INT(3 bytes)");
    // B3h is the superscript three in Latin-1; the unit texts are single-byte strings, not UTF-8.
    EXPECT_EQ(volume.VifText, "Volume:10^-3 m\xB3");
    EXPECT_EQ(volume.DifFunctionText, "INSTANTANEUS VALUE");

    const TVariableDataBlock& flow = Parser.GetRecord(1);
    EXPECT_EQ(flow.FunctionField, 1);
    // The storage number is spread over DIF and DIFE. Bit 6 of DAh gives the lowest bit, 1, and
    // the low four bits of DIFE 02h follow above it: 1 + (2 << 1) = 5.
    EXPECT_EQ(flow.StorageNumber, 5u);
    EXPECT_EQ(flow.DifeCount, 1);
    EXPECT_EQ(flow.DIFE[0], 0x02);
    EXPECT_EQ(flow.MBusDataType, mbtBcd4);
    EXPECT_EQ(flow.DataOffset, 8);
    // VIF 3Bh holds the scale in its low three bits: 3 - 6 = -3, so the raw value counts in 10^-3
    // m³/h.
    EXPECT_EQ(flow.Exponent, -3);
    EXPECT_EQ(flow.VifText, "Max-Volume flow:10^-3 m\xB3/h");
    EXPECT_EQ(flow.DifFunctionText, "MAXIMUM VALUE");

    const TVariableDataBlock& energy = Parser.GetRecord(2);
    // DIFE 60h is 0110 0000 in binary: bit 6 gives sub unit 1, bits 5-4 give tariff 2, and the low
    // four bits add nothing to the storage number.
    EXPECT_EQ(energy.Tariff, 2u);
    EXPECT_EQ(energy.SubUnit, 1);
    EXPECT_EQ(energy.StorageNumber, 0u);
    EXPECT_EQ(energy.MBusDataType, mbtBcd6);
    EXPECT_EQ(energy.DataOffset, 13);
    // Energy VIF 04h has 4 in its low three bits, and 4 - 3 = 1, so the value counts in steps of
    // 10 Wh.
    EXPECT_EQ(energy.Exponent, 1);
    EXPECT_EQ(energy.DifText, "6DIGIT BCD(3 bytes)");
    EXPECT_EQ(energy.DataBlock, 1);

    // The trace: frame dump first, then the frame type, the header and the records.
    const std::vector<std::string> head(Capture.Lines.begin(), Capture.Lines.begin() + 15);
    const std::string equals(116, '=');
    // The dump ends with the checksum 18h and leaves out the stop byte 16h. Each header number is
    // traced in decimal and in hex, so 16420 and 0x4024 are the same field.
    const std::vector<std::string> expectedHead = {
        "RX LONG FRAME:LEN:31:68 1F 1F 68 08 02 72 78 56 34 12 24 40 01 07 55 00 00 00 03 13 15 31 "
        "00 DA 02 3B 13 01 8B 60 04 37 18 02 18 ",
        "",
        equals,
        "MBUS:FRAME TYPE:0x72:12 BYTE HEADER+VARIABLE DATA",
        equals,
        "MBUS:HEADER12:ID:305419896,0x12345678",
        "MBUS:HEADER12:MANUFACTURER:16420,0x4024,PAD",
        "MBUS:HEADER12:VERSION:1,0x01",
        "MBUS:HEADER12:MEDIUM:7,0x07",
        "MBUS:HEADER12:MEDIUM:Water",
        "MBUS:HEADER12:ACCESS:85,0x55",
        "MBUS:HEADER12:STATUS:0,0x00",
        "MBUS:HEADER12:STATUS:NO ERROR",
        "MBUS:HEADER12:SIGNATURE:0,0x0000",
        "",
    };
    EXPECT_EQ(head, expectedHead);
    // These lines are only looked up, so their order is not checked. The numbers in square
    // brackets are positions within the 16 record bytes: 5 is the DIF of the second record, and
    // [8]-[9] is its two-byte value.
    for (const char* line : {
             "MBUS:VARIABLE DATA:16 bytes",
             "MBUS:VARIABLE DATA:DATARECORD:1:DATABLOCK:1",
             "MBUS:VARIABLE DATA:[5]DIF:DA",
             "MBUS:VARIABLE DATA:DIF:BIT 7:EXTENSION BIT:1",
             "MBUS:VARIABLE DATA:DIF:BIT 6:LSB STORAGE NUMBER:1",
             "MBUS:VARIABLE DATA:DIF:BIT 5-4:FUNCTION FIELD:1:01:Maximum value",
             "MBUS:VARIABLE DATA:DIF:BIT 3-0:DATA FIELD:A:A:1010:4 digit BCD",
             "MBUS:VARIABLE DATA:[6]DIFE:02",
             "MBUS:VARIABLE DATA:DIFE:BIT 3-0:STORAGE NUMBER:2",
             "MBUS:VARIABLE DATA:[7]VIF:3B",
             "MBUS:VARIABLE DATA:VIF:BIT 6-0:UNIT+MULTIPLIER:3B:PRIMARY VIF 8.4.3",
             "MBUS:FIX DATA:[8]-[9]DATABLOCK:LENGTH:02,2",
             "MBUS:FIX DATA:DATA BLOCK:DATA:[13][01]",
             "DIFFUNCTIONTEXT:MAXIMUM VALUE",
             "DIFTEXT:4DIGIT BCD(2 bytes)",
             "MBUS:VARIABLE DATA:DIFE:BIT 6:DEVICE UNIT:1",
             "MBUS:VARIABLE DATA:DIFE:BIT 5-4:TARIFF:2",
             "MBUS:END VARIABLE DATA",
         })
        EXPECT_TRUE(Capture.Has(line)) << line;
    const std::vector<std::string> tail(Capture.Lines.end() - 3, Capture.Lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"END OF FRAME", equals, ""}));
}

// One or two bytes in front of the start byte are skipped and reported in the first trace line,
// whatever their value; with three in front the frame is refused.
TEST_F(TParserTest, StrayBytesBeforeTheFrame)
{
    TBytes one{0xE5};
    one.insert(one.end(), ClassicExample.begin(), ClassicExample.end());
    ASSERT_EQ(Parser.ParseLongFrame(one.data(), int(one.size())), 1);
    EXPECT_EQ(Capture.Lines.front(), "RX LONG FRAME:Wrong byte 1:0xE5");
    EXPECT_EQ(Parser.RecordCount(), 3);

    TBytes two{0x00, 0xE5};
    two.insert(two.end(), ClassicExample.begin(), ClassicExample.end());
    // Without this, front() would still return the line about the single stray byte from the first
    // call. The parser itself is not reset and goes on with the state that call left.
    Capture.Lines.clear();
    ASSERT_EQ(Parser.ParseLongFrame(two.data(), int(two.size())), 1);
    EXPECT_EQ(Capture.Lines.front(), "RX LONG FRAME:Wrong bytes 1+2:0x00,0xE5");

    TBytes three{0x00, 0x00, 0xE5};
    three.insert(three.end(), ClassicExample.begin(), ClassicExample.end());
    EXPECT_EQ(Parser.ParseLongFrame(three.data(), int(three.size())), 0);
}

TEST_F(TParserTest, FramesWhoseLengthAndAddressAre68hAreNotShifted)
{
    // L = 68h and A = 68h put 68h at bytes 2 and 5 of a well-formed frame.
    TBytes data = HexBytes("78 56 34 12 2D 2C 01 07 55 00 00 00 0F");
    // L counts C, A and CI as well, so 68h - 3 = 101 data bytes give L = 68h. The first 13 are the
    // header and DIF 0Fh, the rest is filler for the manufacturer block.
    data.resize(0x68 - 3, 0x11);
    // The frame now begins 68 68 68 68 08 68. Seen from byte 2 it again has 68h at both start
    // positions, three bytes apart, just as a frame behind two stray bytes would.
    const TBytes frame = LongFrame(0x08, 0x68, 0x72, data);
    ASSERT_EQ(frame[1], 0x68);
    ASSERT_EQ(Parser.ParseLongFrame(frame.data(), int(frame.size())), 1);
    EXPECT_FALSE(Capture.HasContaining("Wrong"));
    // 2D 2C is 2C2Dh, lowest byte first: 11 * 1024 + 1 * 32 + 13, the letters K, A and M.
    EXPECT_EQ(Parser.ManufacturerText, "KAM");
    ASSERT_EQ(Parser.RecordCount(), 1);
    EXPECT_EQ(Parser.GetRecord(0).RecordKind, rkManufacturerBlock);
    // What follows DIF 0Fh belongs to the manufacturer up to the end of the data: 101 bytes less
    // 12 of header and the DIF itself leave 88.
    EXPECT_EQ(Parser.GetRecord(0).DataLength, 0x68 - 3 - 13);

    // The same frame behind a stray 68h still counts as one stray byte.
    TBytes shifted{0x68};
    // Now the first byte and the one three places on are both 68h, so the start bytes alone do not
    // give the shift away. Read without a shift, the C field would be 68h instead of 08h.
    shifted.insert(shifted.end(), frame.begin(), frame.end());
    Capture.Lines.clear();
    ASSERT_EQ(Parser.ParseLongFrame(shifted.data(), int(shifted.size())), 1);
    EXPECT_EQ(Capture.Lines.front(), "RX LONG FRAME:Wrong byte 1:0x68");
}

// The checksum over the longest frame there is, every byte FFh: the largest sum a frame can give.
TEST(MBusParserChecksum, LongestFrameOfFFhIsCheckedToTheLastByte)
{
    // The sum is 08h + FFh + 78h + 252 * FFh = 64643 = FC83h, so the checksum is 83h. It just fits
    // into 16 unsigned bits but is far beyond the signed 16-bit range.
    const TBytes frame = LongFrame(0x08, 0xFF, 0x78, TBytes(252, 0xFF)); // L = 255
    ASSERT_EQ(frame[1], 0xFF);
    // Change 0 proves that the frame itself is good; a checksum one too high or one too low must
    // be refused, so the comparison has to be exact.
    for (int change : {0, 1, -1}) {
        SCOPED_TRACE(change);
        TBytes received = frame;
        // The checksum is the last byte but one, in front of the stop byte. The cast brings the
        // int result back to one byte.
        received[received.size() - 2] = uint8_t(received[received.size() - 2] + change);
        // A parser of its own for each round: records collect from frame to frame, so a shared one
        // would carry the 252 records of the first round into the next.
        TMBusParser p;
        p.Trace = TMBusTrace();
        EXPECT_EQ(p.ParseLongFrame(received.data(), int(received.size())), change == 0 ? 1 : 0);
        EXPECT_EQ(p.RecordCount(), change == 0 ? 252 : 0); // each FFh is a global readout record
    }
    // A changed data byte near the start or at the very end of the frame is seen too.
    for (size_t at : {size_t(10), frame.size() - 3}) {
        SCOPED_TRACE(at);
        TBytes changed = frame;
        // FFh becomes FEh, which lowers the sum by one and so misses the checksum. Index 10 lies
        // among the first data bytes, and size - 3 is the last one before the checksum.
        changed[at] = 0xFE;
        TMBusParser p;
        p.Trace = TMBusTrace();
        EXPECT_EQ(p.ParseLongFrame(changed.data(), int(changed.size())), 0);
    }
}

// A frame must be judged completely before anything is stored or traced. Each case is refused for
// one defect, and the values set beforehand, the record list and the trace must all be as they
// were.
TEST_F(TParserTest, RefusedFramesLeaveHeaderAndRecordsAlone)
{
    // Takes the frame by value, so the shared ClassicExample stays intact from case to case.
    auto withByte = [](TBytes f, size_t i, uint8_t v) { f[i] = v; return f; };
    // Makes the checksum fit again after a change to C or CI. Otherwise such a case would be
    // refused for its checksum and say nothing about the field it is named after.
    auto fixed = [](TBytes f) { FixChecksum(f); return f; };
    // Eleven bytes behind a CI that announces a 12-byte header, with L matching what is really
    // there. Length bytes and checksum agree, so only the header size can be the reason to refuse.
    const TBytes shortHeader = LongFrame(0x08, 1, 0x72, HexBytes("78 56 34 12 2D 2C 01 07 55 00 00"));
    const TBytes shortHeader4 = LongFrame(0x08, 1, 0x7A, HexBytes("01 00 00"));
    struct TCase {
        const char* Name;
        TBytes Frame;
        int Length; // -1: the whole frame
    };
    // Byte 35 is the checksum, byte 2 the repeated length and byte 3 the second start byte, which
    // the checksum does not cover. Length 35 cuts the frame right before its checksum. The last
    // case has the correct checksum 08h + 72h = 7Ah, but L = 2 leaves no room for a CI.
    const TCase cases[] = {
        {"wrong checksum", withByte(ClassicExample, 35, 0x19), -1},
        {"unequal length bytes", withByte(ClassicExample, 2, 0x1E), -1},
        {"C field SND_UD", fixed(withByte(ClassicExample, 4, 0x53)), -1},
        {"CI 51h", fixed(withByte(ClassicExample, 6, 0x51)), -1},
        {"second start byte wrong", withByte(ClassicExample, 3, 0x67), -1},
        {"L field longer than the bytes received", ClassicExample, 35},
        {"only the frame head", ClassicExample, 4},
        {"one byte", ClassicExample, 1},
        {"nothing", ClassicExample, 0},
        {"12-byte header does not fit into L", shortHeader, -1},
        {"4-byte header does not fit into L", shortHeader4, -1},
        {"L below C, A and CI", HexBytes("68 02 02 68 08 72 7A 16"), -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMBusParser p;
        TTraceCapture capture;
        p.Trace = capture.Trace();
        // Marks that no case would produce, so an overwritten field shows up.
        p.Id = 42;
        p.ManufacturerText = "ABC";
        const int length = c.Length < 0 ? int(c.Frame.size()) : c.Length;
        // Exactly the bytes received, so a read past them is caught by the sanitizers.
        const TBytes received(c.Frame.begin(), c.Frame.begin() + length);
        EXPECT_EQ(p.ParseLongFrame(received.data(), length), 0);
        EXPECT_EQ(p.Id, 42u);
        EXPECT_EQ(p.ManufacturerText, "ABC");
        EXPECT_EQ(p.RecordCount(), 0);
        EXPECT_TRUE(capture.Lines.empty());
    }
}

// A frame is complete with its checksum: a stop byte of 17h, or none at all, is accepted. The
// limit lies one byte lower, since the 35-byte case above is refused.
TEST_F(TParserTest, StopByteIsNotExamined)
{
    TBytes frame = ClassicExample;
    frame.back() = 0x17;
    EXPECT_EQ(Parser.ParseLongFrame(frame.data(), int(frame.size())), 1);
    frame.pop_back();
    EXPECT_EQ(Parser.ParseLongFrame(frame.data(), int(frame.size())), 1);
    // Three records from each of the two calls; a new frame adds to the list and does not replace
    // it.
    EXPECT_EQ(Parser.RecordCount(), 6);
}

// A readout can span several telegrams. DIF 1Fh at the end says that more follow and raises the
// block counter, so records of the next telegram carry the next block number; DIF 0Fh ends the
// readout and sets the counter back to 1.
TEST_F(TParserTest, TelegramsOfOneReadoutCollectWithTheirBlockNumbers)
{
    const TBytes first = LongFrame(0x08, 1, 0x72, HexBytes("78 56 34 12 2D 2C 01 07 55 00 00 00 04 13 01 00 00 00 1F"));
    // CI 78h brings records without a header, so the data starts directly with a DIF.
    const TBytes second = LongFrame(0x08, 1, 0x78, HexBytes("04 13 02 00 00 00 0F"));
    ASSERT_EQ(Parser.ParseLongFrame(first.data(), int(first.size())), 1);
    // The mark 1Fh is a record of its own, and since more telegrams follow it is not flagged as
    // the last one.
    EXPECT_EQ(Parser.GetRecord(Parser.RecordCount() - 1).LastInTelegram, 0);
    EXPECT_EQ(Parser.BlockCounter, 2);
    ASSERT_EQ(Parser.ParseLongFrame(second.data(), int(second.size())), 1);
    // Value and mark from each telegram, in the order received: indices 0 and 1 come from the
    // first, 2 and 3 from the second.
    ASSERT_EQ(Parser.RecordCount(), 4);
    EXPECT_EQ(Parser.GetRecord(0).DataBlock, 1);
    EXPECT_EQ(Parser.GetRecord(1).RecordKind, rkMoreRecords);
    EXPECT_EQ(Parser.GetRecord(2).DataBlock, 2);
    EXPECT_EQ(Parser.GetRecord(3).RecordKind, rkEndMark);
    EXPECT_EQ(Parser.GetRecord(3).LastInTelegram, 1);
    EXPECT_EQ(Parser.BlockCounter, 1);
    EXPECT_EQ(Parser.ManufacturerText, "KAM") << "CI 78h keeps the header of the previous telegram";
}

// The title names the whole range A0h to AFh, so the line right after it has to give the code
// really received. The data is still decoded as ordinary records.
TEST_F(TParserTest, ManufacturerSpecificCiIsTracedWithItsCode)
{
    const TBytes frame = LongFrame(0x08, 1, 0xA3, HexBytes("04 13 01 00 00 00"));
    ASSERT_EQ(Parser.ParseLongFrame(frame.data(), int(frame.size())), 1);
    const int title = Capture.IndexOf("MBUS:FRAME TYPE:0xA0-0xAF: MANUFACTURER SPECIFIC 1:VARIABLE DATA");
    // The index is used to fetch the next line, so a title that was not found must stop the test
    // here.
    ASSERT_GE(title, 0);
    EXPECT_EQ(Capture.Lines[size_t(title + 1)], "MBUS:FRAME TYPE:0xA3");
    EXPECT_EQ(Parser.RecordCount(), 1);
}

// ----- header --------------------------------------------------------------------------------

TEST_F(TParserTest, Header12FieldsAndTrace)
{
    const TBytes h = HexBytes("78 56 34 12 2D 2C 01 07 55 00 00 00");
    Parser.DecodeHeader12(h.data(), int(h.size()));
    EXPECT_EQ(Parser.Id, 0x12345678u);
    EXPECT_EQ(Parser.ManufacturerText, "KAM");
    EXPECT_EQ(Parser.Version, 1);
    EXPECT_EQ(Parser.Medium, 7);
    EXPECT_EQ(Parser.AccessNo, 0x55);
    EXPECT_EQ(Capture.Lines.at(0), "MBUS:HEADER12:ID:305419896,0x12345678");

    struct TCase {
        const char* Header;
        std::vector<std::string> Lines;
    };
    // Status 05h is 0000 0101: the low two bits give 01, application not ready, and bit 2 is power
    // low. Status FEh has 10 in the low two bits, application error, and every higher bit set. The
    // identification number is traced as a signed 32-bit value, hence the minus sign for
    // 80000000h, while signature 34 12 reads as 1234h = 4660.
    const TCase cases[] = {
        {"00 00 00 80 2D 2C 01 10 00 05 34 12",
         {"MBUS:HEADER12:ID:-2147483648,0x80000000", "MBUS:HEADER12:MEDIUM:EXTENDED:10",
          "MBUS:HEADER12:STATUS:APPLICATION NOT READY", "MBUS:HEADER12:STATUS:POWER LOW",
          "MBUS:HEADER12:SIGNATURE:4660,0x1234"}},
        {"00 00 00 00 2D 2C 01 15 00 FE 00 00",
         {"MBUS:HEADER12:MEDIUM:Hot Water >=90\xB0" "C", "MBUS:HEADER12:STATUS:APPLICATION ERROR",
          "MBUS:HEADER12:STATUS:PERMANENT ERROR", "MBUS:HEADER12:STATUS:MANUFACTURER STATUS3"}},
    };
    for (const TCase& c : cases) {
        Capture.Lines.clear();
        const TBytes bytes = HexBytes(c.Header);
        Parser.DecodeHeader12(bytes.data(), int(bytes.size()));
        for (const std::string& line : c.Lines)
            EXPECT_TRUE(Capture.Has(line)) << line;
    }
    // Status lines come in bit order, after the two error bits.
    EXPECT_LT(Capture.IndexOf("MBUS:HEADER12:STATUS:APPLICATION ERROR"),
              Capture.IndexOf("MBUS:HEADER12:STATUS:POWER LOW"));
    // The capture still holds the lines of the last case, status FEh, in which several status bits
    // are set at once and their order can be seen.
    EXPECT_LT(Capture.IndexOf("MBUS:HEADER12:STATUS:POWER LOW"),
              Capture.IndexOf("MBUS:HEADER12:STATUS:MANUFACTURER STATUS3"));
}

// The 4-byte header carries only the identification number. The numeric fields of an earlier
// 12-byte header must not linger, or the secondary address would mix two meters; the manufacturer
// text alone stays.
TEST_F(TParserTest, Header4ClearsTheOtherHeaderFields)
{
    // Every field is filled with something other than 0 first, so the zeros expected below can
    // only come from DecodeHeader4.
    const TBytes full = HexBytes("78 56 34 12 2D 2C 01 07 55 04 34 12");
    Parser.DecodeHeader12(full.data(), int(full.size()));
    Capture.Lines.clear();
    const TBytes h4 = HexBytes("01 00 00 00");
    Parser.DecodeHeader4(h4.data(), int(h4.size()));
    EXPECT_EQ(Parser.Id, 1u);
    EXPECT_EQ(Parser.Manufacturer, 0);
    EXPECT_EQ(Parser.Version, 0);
    EXPECT_EQ(Parser.Medium, 0);
    EXPECT_EQ(Parser.AccessNo, 0);
    EXPECT_EQ(Parser.Status, 0);
    EXPECT_EQ(Parser.Signature, 0);
    EXPECT_EQ(Parser.ManufacturerText, "KAM");
    EXPECT_EQ(Capture.Lines, std::vector<std::string>{"MBUS:HEADER4:ID:1,0x00000001"});
    // With medium, version and manufacturer at 0 only the identification number remains. The text
    // KAM that was kept has no part in it.
    EXPECT_EQ(Parser.GetSecondaryAddress(), 1u);
}

// ----- data-type tables ----------------------------------------------------------------------

TEST(MBusDataTypes, NamesAndRegisterCounts)
{
    // Both name tables are tried at their ends: 22 is the last M-Bus type and 21 the last Modbus
    // type. One past the end and -1 fall back to the name of type 0.
    EXPECT_STREQ(TMBusParser::MBusDataTypeName(0), "NO DATA");
    EXPECT_STREQ(TMBusParser::MBusDataTypeName(13), "BCD12");
    EXPECT_STREQ(TMBusParser::MBusDataTypeName(22), "LVAR:RESERVED");
    EXPECT_STREQ(TMBusParser::MBusDataTypeName(23), "NO DATA");
    EXPECT_STREQ(TMBusParser::MBusDataTypeName(-1), "NO DATA");
    EXPECT_STREQ(TMBusParser::ModbusDataTypeName(18), "DATE_TIME_TYP_FR");
    EXPECT_STREQ(TMBusParser::ModbusDataTypeName(21), "BUFFERR");
    EXPECT_STREQ(TMBusParser::ModbusDataTypeName(22), "NO DATA");

    struct TCase {
        int Type, Length, Registers;
    };
    // Text takes length / 2 + 1 registers, so 4 and 5 characters both need 3 and an empty text
    // still needs 1. Buffers round up instead: 5 bytes need 3 registers, 4 bytes need 2. Numbers
    // and dates have a fixed count whatever the length says, and types outside the table take
    // none.
    const TCase cases[] = {
        {mdtAscii, 5, 3},  {mdtAscii, 4, 3},  {mdtAsciiR, 0, 1}, {mdtBuffer, 5, 3}, {mdtBuffer, 4, 2},
        {mdtBufferR, 1, 1}, {mdtNoData, 8, 0}, {mdtUInt16, 8, 1}, {mdtSInt64R, 0, 4}, {mdtDateTypG, 0, 1},
        {mdtDateTimeTypF, 0, 2}, {mdtDouble64, 0, 4}, {22, 4, 0}, {-1, 4, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TMBusParser::ModbusRegisterCount(c.Type, c.Length), c.Registers) << c.Type << "/" << c.Length;
}

// The default Modbus type follows from the M-Bus type and, for some types, from the description
// text as well.
TEST(MBusDataTypes, DefaultModbusTypeAndSizeClass)
{
    struct TCase {
        int MBusType;
        const char* Description;
        int Expected;
    };
    // The same BCD8 becomes a float when described as a volume, in any letter case, but an integer
    // as a fabrication number. Int32 turns into a date only for the data type F text; "On
    // time:hours" stays a plain number. Widths without a Modbus counterpart go up to the next one:
    // 8 to 16 bits, 24 to 32, 48 to 64. Unknown type 40 gives no data.
    const TCase cases[] = {
        {mbtBcd8, "Volume:10^-3 m\xB3", mdtFloat32},
        {mbtBcd8, "vOlUmE", mdtFloat32},
        {mbtBcd8, "Fabrication number", mdtSInt32},
        {mbtInt32, "Time&Date data type F", mdtDateTimeTypF},
        {mbtInt16, "Date data type G", mdtDateTypG},
        {mbtLvarAscii, "Energy", mdtAscii},
        {mbtLvar, "", mdtAscii},
        {mbtSelReadout, "Energy", mdtNoData},
        {mbtNoData, "Energy", mdtNoData},
        {mbtSpecialFunction, "", mdtBuffer},
        {mbtLvarFloat, "", mdtBuffer},
        {mbtInt8, "", mdtUInt16},
        {mbtInt24, "", mdtUInt32},
        {mbtInt48, "", mdtUInt64},
        {mbtFloat32R, "", mdtFloat32R},
        {mbtBcd2, "", mdtSInt16},
        {mbtBcd12, "", mdtSInt64},
        {mbtInt32, "On time:hours", mdtUInt32},
        {40, "Energy", mdtNoData},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TMBusParser::DefaultModbusDataType(c.MBusType, c.Description), c.Expected)
            << c.MBusType << " " << c.Description;

    // Indexed by type code: 0 to 2, 9 and 10 are class 0; 3, 4, 11 and 12 are class 1; the others
    // are class 2.
    const int classes[16] = {0, 0, 0, 1, 1, 2, 2, 2, 2, 0, 0, 1, 1, 2, 2, 2};
    for (int d = 0; d < 16; ++d)
        EXPECT_EQ(TMBusParser::MBusDataSizeClass(d), classes[d]) << d;
    // A code past the sixteen listed ones falls into the largest class, too.
    EXPECT_EQ(TMBusParser::MBusDataSizeClass(16), 2);
}

// ----- variable-data decoder -----------------------------------------------------------------

struct TRecordExpectation {
    // An empty optional means "not checked", so a case names just the fields it is about. Several
    // are compared as int whatever type the record uses for them.
    std::optional<int> Kind = {}, Type = {}, Length = {}, Offset = {}, Exponent = {}, Last = {},
                       DifeCount = {}, VifKind = {}, Vif = {}, VifeCount = {};
    // 64 bits wide, because eight DIFEs give a storage number of 33 bits.
    std::optional<uint64_t> Storage = {};
    std::optional<uint32_t> Tariff = {};
    std::optional<int> SubUnit = {}, Function = {}, FirstVife = {};
    // A null pointer leaves the text unchecked, while "" demands an empty text; the end mark case
    // uses that difference.
    const char* DifText = nullptr;
    const char* VifText = nullptr;
};

// Compares only when an expectation is set. The record's value is converted to the type of the
// expectation first, so enums and small integers compare and print as plain numbers.
template <typename T, typename U>
void Check(const std::optional<T>& want, const U& got, const char* field)
{
    if (want) {
        EXPECT_EQ(T(got), *want) << field;
    }
}

void CheckRecord(const TVariableDataBlock& r, const TRecordExpectation& e, int dataLength)
{
    Check(e.Kind, r.RecordKind, "Kind");
    Check(e.Type, r.MBusDataType, "Type");
    Check(e.Length, r.DataLength, "Length");
    Check(e.Offset, r.DataOffset, "Offset");
    Check(e.Exponent, r.Exponent, "Exponent");
    Check(e.Last, r.LastInTelegram, "Last");
    Check(e.DifeCount, r.DifeCount, "DifeCount");
    Check(e.VifKind, r.VifKind, "VifKind");
    Check(e.Vif, r.VIF, "Vif");
    Check(e.VifeCount, r.VifeCount, "VifeCount");
    Check(e.Storage, r.StorageNumber, "Storage");
    Check(e.Tariff, r.Tariff, "Tariff");
    Check(e.SubUnit, r.SubUnit, "SubUnit");
    Check(e.Function, r.FunctionField, "Function");
    // Read whatever VifeCount says: the slot exists even when the record has no VIFE, and the
    // comparison only takes place when a case asks for it.
    Check(e.FirstVife, r.VIFE[0], "FirstVife");
    if (e.DifText) {
        EXPECT_EQ(r.DifText, e.DifText);
    }
    if (e.VifText) {
        EXPECT_EQ(r.VifText, e.VifText);
    }
    // Checked for every record, whether or not the case names an offset: code that later reads the
    // value by offset and length must stay within the received data.
    EXPECT_LE(r.DataOffset + r.DataLength, dataLength) << "value inside the data";
}

struct TDecodeCase {
    const char* Name;
    const char* Data;
    // The number of records that must have been appended; input that breaks off inside a record
    // adds none for it.
    int Records;
    TRecordExpectation Last; // expectations on the last record appended
    int BlockCounterAfter = 1; // with BlockCounter 1 before
};

// Feeds record bytes straight to the decoder, without frame or header, and checks the record
// count, the block counter and the last record of each input.
TEST_F(TParserTest, DecoderRecordsFromHandCheckedData)
{
    // C4 92 40: DIF bit 6 gives 1 and DIFE 92h adds 2 << 1, so storage is 5 with tariff 1; DIFE
    // 40h sets the second sub unit bit, giving 2. Eight DIFEs of Fh make 1 + 8 * 4 = 33 storage
    // bits. Eleven DIFEs are all consumed, value at 1 + 11 + 1 = 13, but only ten are counted;
    // VIFEs likewise. A NO DATA record that ends the input is not added, one followed by more
    // bytes is.
    const TDecodeCase cases[] = {
        {"empty", "", 0, {}},
        {"32-bit volume", "04 13 01 02 03 04", 1,
         {.Kind = 0, .Type = mbtInt32, .Length = 4, .Offset = 2, .Exponent = -3, .Last = 1,
          .DifText = "32BIT INT(4 bytes)", .VifText = "Volume:10^-3 m\xB3"}},
        {"maximum power", "14 2B 01 02 03 04", 1,
         {.Exponent = 0, .Function = 1, .VifText = "Max-Power:10^0 W"}},
        {"storage, tariff, sub unit", "C4 92 40 13 01 02 03 04", 1,
         {.Offset = 4, .DifeCount = 2, .Storage = 5, .Tariff = 1, .SubUnit = 2}},
        {"eight DIFEs of storage bits", "C4 8F 8F 8F 8F 8F 8F 8F 0F 13 01 02 03 04", 1,
         {.DifeCount = 8, .Storage = (uint64_t(1) << 33) - 1}},
        {"ASCII value", "0D 13 03 43 42 41", 1,
         {.Type = mbtLvarAscii, .Length = 3, .Offset = 3, .DifText = "LVAR:ASCII(3 bytes)"}},
        {"reserved LVAR", "0D 13 FC 99", 1, {.Type = mbtLvarReserved, .Length = 1, .Offset = 3}},
        {"positive BCD LVAR", "0D 13 C4 01 02 03 04", 1,
         {.Type = mbtLvarPositiveBcd, .Length = 4, .DifText = "LVAR:P.BCD(4 bytes)"}},
        {"end mark", "0F", 1, {.Kind = rkEndMark, .Last = 1, .DifText = "MANUFACTURER DATA(0)"}, 1},
        // A mark sets only what every DIF sets; the rest stays as the record before it left it.
        {"end mark after a record", "84 01 93 22 01 02 03 04 0F", 2,
         {.Kind = rkEndMark, .Length = 0, .Offset = 0, .Exponent = 0, .DifeCount = 0, .VifKind = vkPrimary,
          .Vif = 0x13, .VifeCount = 1, .Storage = 2, .FirstVife = 0x22, .VifText = ""}, 1},
        {"more records", "1F", 1, {.Kind = rkMoreRecords, .Last = 0, .VifText = "Max"}, 2},
        {"manufacturer block", "0F 01 02 03 04 05", 1,
         {.Kind = rkManufacturerBlock, .Length = 5, .Offset = 1, .Last = 1, .VifKind = vkManufacturerBlock,
          .DifText = "MANUFACTURER DATA(5)", .VifText = "Manufacturer specific data"}, 1},
        {"manufacturer block, more follow", "04 13 01 02 03 04 1F AA BB", 2,
         {.Kind = rkManufacturerBlock, .Length = 2, .Offset = 7, .Last = 0, .DifText = "MANUFACTURER DATA(2"}, 2},
        {"DIF 8Fh acts as 0Fh", "8F", 1, {.Kind = rkEndMark}},
        {"DIF FFh acts as 7Fh", "FF", 1, {.Kind = rkGlobalReadout, .DifText = "GLOABL READOUT"}},
        {"reserved special function", "3F", 1, {.Kind = rkReservedSpecial, .DifText = "RESERVED 0x3F"}},
        {"idle fillers", "2F 2F 04 13 01 02 03 04 2F", 4, {.Kind = rkIdleFiller, .DifText = "IDLE RECORD"}},
        {"input ends after the VIF", "04 13", 0, {}},
        {"input ends inside the value", "04 13 01 02", 0, {}},
        {"LVAR past the end", "0D 13 09 41 42", 0, {}},
        {"NO DATA value at the very end", "04 13 01 02 03 04 00 13", 1, {.Type = mbtInt32}},
        {"NO DATA value followed by a record", "00 13 04 13 01 02 03 04", 2, {.Offset = 4}},
        {"FD extension", "02 FD 0B 01 02", 1,
         {.Offset = 3, .VifKind = vkExtensionFD, .Vif = 0x0B, .VifeCount = 0,
          .VifText = "Parameter set identification"}},
        {"combinable VIFEs", "04 93 A2 3B 01 02 03 04", 1,
         {.Exponent = -3, .VifeCount = 2, .FirstVife = 0xA2,
          .VifText = "Volume:10^-3 m\xB3-per hour-Accumulation only if positive contributions"}},
        {"unknown VIF 7Bh", "02 7B 01 02", 1, {.Offset = 2, .VifKind = vkUnknown, .Vif = 0x7B}},
        {"plain-text VIF", "02 FC 03 68 77 6B 22 01 02", 1,
         {.Offset = 7, .VifKind = vkPlainText, .Vif = 0x7C, .VifeCount = 1}},
        {"plain text past the end", "02 7C 09 41", 0, {}},
        {"eleven DIFEs", "84 81 81 81 81 81 81 81 81 81 81 01 13 01 02 03 04", 1,
         {.Offset = 13, .DifeCount = 10, .SubUnit = 0}},
        {"eleven VIFEs", "04 93 A2 A2 A2 A2 A2 A2 A2 A2 A2 A2 22 01 02 03 04", 1,
         {.Offset = 13, .VifeCount = 10}},
    };
    for (const TDecodeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A parser of its own for each case, since marks keep fields of the record before them and
        // the block counter lives on between calls.
        TMBusParser p;
        p.Trace = TMBusTrace();
        const TBytes data = HexBytes(c.Data);
        p.DecodeVariableData(data.data(), int32_t(data.size()));
        // Must stop here on a mismatch, because the last record is fetched by this count below.
        ASSERT_EQ(p.RecordCount(), c.Records);
        EXPECT_EQ(p.BlockCounter, c.BlockCounterAfter);
        // With no record appended there is nothing to fetch; count and block counter are the whole
        // check.
        if (!c.Records)
            continue;
        CheckRecord(p.GetRecord(c.Records - 1), c.Last, int(data.size()));
    }
}

// The manufacturer codes through the state machine: where each one leads (VIFE, ABB bytes or the
// value), which VIF and exponent the record keeps and where its value starts.
TEST_F(TParserTest, DecoderManufacturerSpecificCodes)
{
    struct TCase {
        const char* Manufacturer;
        const char* Data;
        TRecordExpectation Record;
    };
    // After VIF FFh the next byte is the code and takes the VIF's place: 04 FF 01 gives Vif 01h
    // and the value at 3. If the code has its extension bit set, as E1h, Vif is 61h and a VIFE
    // follows. For ABB, F8h and F9h take one more byte that completes the text but is not counted
    // as a VIFE. After an ordinary VIF the same byte may mean different things: 7Fh is return flow
    // for ACW and adds no text for KAM.
    const TCase cases[] = {
        {"EMU", "04 FF 01 01 02 03 04",
         {.Offset = 3, .Exponent = -2, .VifKind = vkManufacturerVif, .Vif = 0x01, .VifeCount = 0,
          .VifText = "Phase L1 W,V,mA x 0.01"}},
        {"EMU", "04 FF E1 00 01 02 03 04",
         {.Offset = 4, .Vif = 0x61, .VifeCount = 1, .VifText = "Power factor (cos Phi)"}},
        {"EMU", "02 FF 61 01 02", {.Offset = 3, .Vif = 0x61, .VifText = "EMU Unknown:61"}},
        {"SEC", "04 84 FF 09 01 02 03 04",
         {.Offset = 4, .Exponent = 1, .VifKind = vkPrimary, .Vif = 0x09, .VifeCount = 1, .FirstVife = 0xFF,
          .VifText = "Energy:10^1 Wh-Export energy value"}},
        {"ABB", "04 FF F8 03 01 02 03 04",
         {.Offset = 4, .Vif = 0x78, .VifeCount = 0, .VifText = "Next VIFE:Numbering-Nr:3"}},
        {"ABB", "04 FF F9 42 01 02 03 04",
         {.Offset = 4, .Exponent = -5, .Vif = 0x79, .VifText = "Next VIFE:Meaning-Energy in CO2 (kg*10^-5)"}},
        {"ABB", "04 FF 43 01 02 03 04",
         {.Offset = 3, .Exponent = 0, .VifText = "Phase angle voltage (degrees*10^0)"}},
        {"ABB", "04 93 12 01 02 03 04", {.Offset = 3, .VifeCount = 1, .VifText = "Volume:10^-3 m\xB3-Reserved 12"}},
        {"KAM", "04 FF 05 01 02 03 04", {.Offset = 3, .VifText = "KAM(KAMSTRUP) Unknown:05"}},
        // The byte after a bare 7Fh is read as the code although the VIF's extension bit is clear.
        {"XYZ", "02 7F 10 01 02",
         {.Offset = 3, .VifKind = vkManufacturerVif, .Vif = 0x10, .VifText = "XYZ Unknown:10"}},
        {"ACW", "04 93 7F 01 02 03 04",
         {.Offset = 3, .Exponent = -3, .Vif = 0x13, .VifeCount = 1, .FirstVife = 0x7F,
          .VifText = "Volume:10^-3 m\xB3-Return flow volume"}},
        {"KAM", "04 93 7F 01 02 03 04", {.Offset = 3, .VifeCount = 1, .VifText = "Volume:10^-3 m\xB3"}},
        {"DME", "04 93 12 01 02 03 04", {.Offset = 3, .VifText = "Volume:10^-3 m\xB3-DIEHL:Average flowrate"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Manufacturer) + " " + c.Data);
        TMBusParser p;
        p.Trace = TMBusTrace();
        // Set by hand, since no header is decoded here; the decoder picks the meaning of
        // manufacturer codes by this text.
        p.ManufacturerText = c.Manufacturer;
        const TBytes data = HexBytes(c.Data);
        p.DecodeVariableData(data.data(), int32_t(data.size()));
        ASSERT_EQ(p.RecordCount(), 1);
        CheckRecord(p.GetRecord(0), c.Record, int(data.size()));
        // Each input holds exactly one record, so its value must end with the last byte. A code
        // byte taken too many or too few would shift the offset and show up here.
        EXPECT_EQ(p.GetRecord(0).DataOffset + p.GetRecord(0).DataLength, int(data.size()));
    }

    // The trace of a manufacturer VIFE 7Fh and of the code that follows VIF FFh.
    Parser.ManufacturerText = "ACW";
    // Two records in one input: the first fills bytes 0 to 6, the second starts at 7. That is why
    // its code 10h is traced at [9] and its value at [10]-[11].
    const TBytes acw = HexBytes("04 93 7F 01 02 03 04 02 FF 10 01 02");
    Parser.DecodeVariableData(acw.data(), int(acw.size()));
    for (const char* line : {"MBUS:VARIABLE DATA:[2]VIFE:7F:MANUFACTURER SPECIFIC VIFE",
                             "MBUS:VARIABLE DATA:VIFE:BIT 7:EXTENSION BIT:0:MANUFACTURER SPECIFIC VIFE",
                             "MBUS:VARIABLE DATA:VIFE:BIT 6-0:UNIT+MULTIPLIER:7F:MANUFACTURER SPECIFIC VIFE",
                             "VIFE ACW:Return flow volume",
                             "MBUS:VARIABLE DATA:VIF:BIT 6-0:UNIT+MULTIPLIER:7F:MANUFACTURER SPECIFIC VIF",
                             "MBUS:VARIABLE DATA:[9]VIFE:10:MANUFACTURER SPECIFIC:ACW",
                             "MBUS:VARIABLE DATA:VIFE:BIT 7:EXTENSION BIT:0:MANUFACTURER SPECIFIC:ACW",
                             "MBUS:VARIABLE DATA:VIFE:BIT 6-0:UNIT+MULTIPLIER:10:MANUFACTURER SPECIFIC:ACW",
                             "VIF:MANUFACTURER SubVIF UNKNWON", "MBUS:FIX DATA:[10]-[11]DATABLOCK:LENGTH:02,2"})
        EXPECT_TRUE(Capture.Has(line)) << line;
}

// Covers the trace itself: the banners around empty input, text values, an unknown VIF and a value
// cut short.
TEST_F(TParserTest, DecoderTraceOfValuesAndBanners)
{
    const TBytes empty;
    // Length 0 with the pointer of an empty vector, which may be null, so the decoder must not
    // read through it. Both banners still appear.
    Parser.DecodeVariableData(empty.data(), 0);
    const std::string equals(116, '=');
    EXPECT_EQ(Capture.Lines, (std::vector<std::string>{"", equals, "MBUS:VARIABLE DATA:0 bytes", equals, "",
                                                       equals, "MBUS:END VARIABLE DATA", equals}));

    Capture.Lines.clear();
    // Text values are sent last character first, so 43 42 41 is traced byte by byte as sent but
    // reads ABC as text. The added 00 13 is a record without data at the very end.
    const TBytes ascii = HexBytes("0D 13 03 43 42 41 00 13");
    Parser.DecodeVariableData(ascii.data(), int(ascii.size()));
    for (const char* line : {"MBUS:VARIABLE DATA:ASCII:3", "MBUS:VARIABLE DATA:[2]-[5]DATABLOCK:LENGTH:03,3",
                             "MBUS:VARIABLE DATA:DATA BLOCK:DATA:[43][42][41]",
                             "MBUS:VARIABLE DATA:DATA BLOCK:DATA:ASCII:ABC", "DIFTEXT:LVAR:ASCII(3 bytes)",
                             "MBUS:VARIABLE DATA:DATARECORD:1:DATABLOCK:1",
                             "MBUS:VARIABLE DATA:DIF:BIT 3-0:DATA FIELD:0:0:0000:No data"})
        EXPECT_TRUE(Capture.Has(line)) << line;
    // Byte 7 is the VIF of the NO DATA record and the last of the input, so no value line may be
    // traced for a position there.
    EXPECT_FALSE(Capture.HasContaining("MBUS:FIX DATA:[7]")) << "the NO DATA record ends with the input";

    Capture.Lines.clear();
    // An unknown VIF does not stop the decoder: the DIF still gives the length, and the next
    // record is read at byte 4. That one ends at FDh, whose extension code would come next; it is
    // traced as 7Dh, without the extension bit.
    const TBytes unknown = HexBytes("02 7B 01 02 00 FD");
    Parser.DecodeVariableData(unknown.data(), int(unknown.size()));
    EXPECT_TRUE(Capture.Has("MBUS:VARIABLE DATA:VIF:BIT 6-0:UNIT+MULTIPLIER:7B:UNKNWON VIF ERROR!!!"));
    EXPECT_TRUE(Capture.Has("MBUS:FIX DATA:[2]-[3]DATABLOCK:LENGTH:02,2"));
    EXPECT_TRUE(Capture.Has("MBUS:VARIABLE DATA:VIF:BIT 6-0:UNIT+MULTIPLIER:7D:LINEAR VIF EXTENSION"));

    Capture.Lines.clear();
    // The DIF promises four bytes and two are there. These two are traced, the gap is counted, and
    // the closing banner still comes last, although no record is added.
    const TBytes truncated = HexBytes("04 13 01 02");
    Parser.DecodeVariableData(truncated.data(), int(truncated.size()));
    EXPECT_TRUE(Capture.Has("MBUS:FIX DATA:DATA BLOCK:DATA:[01][02]"));
    EXPECT_TRUE(Capture.Has("MBUS:VARIABLE DATA:DATA BLOCK:MISSING:2 bytes"));
    EXPECT_EQ(Capture.Lines.back(), equals);
}

// ----- safety --------------------------------------------------------------------------------

TEST_F(TParserTest, PasswordsAndAccessCodesAreMaskedInTheTrace)
{
    // Password (FD 16h) as a 32-bit value and an access code (FD 13h) as ASCII, then a volume.
    const TBytes frame = LongFrame(
        0x08, 1, 0x72,
        HexBytes("78 56 34 12 2D 2C 01 07 55 00 00 00 04 FD 16 DE C0 AD 0B 0D FD 13 02 51 50 04 13 01 02 03 04"));
    ASSERT_EQ(Parser.ParseLongFrame(frame.data(), int(frame.size())), 1);
    // Masking concerns only the trace: the records for password and access code exist with their
    // true offset and length.
    ASSERT_EQ(Parser.RecordCount(), 3);
    EXPECT_EQ(Parser.GetRecord(0).DataOffset, 3);
    EXPECT_EQ(Parser.GetRecord(0).DataLength, 4);
    EXPECT_EQ(Parser.GetRecord(1).DataLength, 2);

    // The line must match in full, so the DIF, VIF and length bytes around the masked values stay
    // readable and the volume after them is shown. The checksum is taken from the frame and turned
    // into two hex digits.
    EXPECT_EQ(Capture.Lines.at(0),
              "RX LONG FRAME:LEN:34:68 22 22 68 08 01 72 78 56 34 12 2D 2C 01 07 55 00 00 00 04 FD 16 ** "
              "** ** ** 0D FD 13 02 ** ** 04 13 01 02 03 04 " +
                  [&] {
                      std::string sum = "00 ";
                      const char* digits = "0123456789ABCDEF";
                      sum[0] = digits[frame[frame.size() - 2] >> 4];
                      sum[1] = digits[frame[frame.size() - 2] & 15];
                      return sum;
                  }());
    EXPECT_TRUE(Capture.Has("MBUS:FIX DATA:DATA BLOCK:DATA:[**][**][**][**]"));
    EXPECT_TRUE(Capture.Has("MBUS:VARIABLE DATA:DATA BLOCK:DATA:[**][**]"));
    // The text form needs masking as well as the hex form, with one pair of asterisks for the
    // value here.
    EXPECT_TRUE(Capture.Has("MBUS:VARIABLE DATA:DATA BLOCK:DATA:ASCII:**"));
    EXPECT_TRUE(Capture.Has("MBUS:FIX DATA:DATA BLOCK:DATA:[01][02][03][04]"));
    // Looks through every line for the values in each form they could take: "DE C0" as in the
    // frame dump, "[DE]" as in the value dump, and "PQ", which is 51 50 read last character first.
    for (const std::string& line : Capture.Lines) {
        EXPECT_EQ(line.find("DE C0"), std::string::npos) << line;
        EXPECT_EQ(line.find("[DE]"), std::string::npos) << line;
        EXPECT_EQ(line.find("PQ"), std::string::npos) << line;
    }
}

TEST_F(TParserTest, MeterTextCannotForgeTraceLines)
{
    // A plain-text unit and an ASCII value holding CR LF and a forged line.
    const std::string forged = "\r\nRX SHORT FRAME:0xE5";
    // DIF 0Dh announces a variable-length value and VIF FCh a plain-text unit with its extension
    // bit set, so a length byte, the text and then a VIFE follow.
    TBytes data{0x0D, 0xFC, uint8_t(forged.size())};
    // Inserted backwards because the meter sends text last character first; the decoder turns it
    // round again.
    data.insert(data.end(), forged.rbegin(), forged.rend());
    // The VIFE that the extension bit of FCh calls for. The 03h after it is the length of the text
    // value.
    data.push_back(0x00);
    data.push_back(0x03);
    // Read backwards these are a backslash, ESC and LF. The backslash is escaped as well, so text
    // that merely spells out \x0A cannot be mistaken for an escaped line feed.
    data.insert(data.end(), {'\n', 0x1B, '\\'});
    Parser.DecodeVariableData(data.data(), int(data.size()));
    ASSERT_EQ(Parser.RecordCount(), 1);
    EXPECT_EQ(Parser.GetRecord(0).PlainTextVif, forged) << "the record keeps the text as sent";
    EXPECT_TRUE(Capture.Has("MBUS:VARIABLE DATA:VIF:BIT 7-0:PLAIN TEXT VIF TEXT:\\x0D\\x0ARX SHORT FRAME:0xE5"));
    EXPECT_TRUE(Capture.Has("MBUS:VARIABLE DATA:DATA BLOCK:DATA:ASCII:\\x5C\\x1B\\x0A"));
    // No control character may reach any line, not just the two checked above. The cast is needed
    // where char is signed, as bytes from 80h up would otherwise compare as negative.
    for (const std::string& line : Capture.Lines)
        for (char c : line)
            EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
}

} // namespace
