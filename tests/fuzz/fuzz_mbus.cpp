// libFuzzer entry for the M-Bus codec: the input is taken as received answer bytes, as variable
// data on its own, and wrapped into a long frame with a correct checksum (so that it gets past the
// link checks). Every record must keep its value inside the bytes decoded. Each input goes through
// two parsers, one with a trace sink and one without, as the program runs it unless the M-Bus
// trace is on (the decoder is built once for each): both must decode the same records.

#include "mbus/Mbusparser.h"

#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

namespace {

size_t TraceBytes = 0;
void CountingSink(void*, std::string_view line) { TraceBytes += line.size(); }

void CheckRecords(const TMBusParser& parser, size_t dataLength)
{
    for (const TVariableDataBlock& r : parser.Records) {
        if (r.DataOffset < 0 || r.DataLength < 0 || size_t(r.DataOffset) + size_t(r.DataLength) > dataLength ||
            r.DifeCount > MBusMaxExtensions || r.VifeCount > MBusMaxExtensions)
            std::abort();
        (void)parser.RecordUnitText(r);
    }
}

// What a record decoded to, tracing or not.
auto Fields(const TVariableDataBlock& r)
{
    return std::tuple(r.LastInTelegram, r.RecordKind, r.DIF, r.DifeCount, r.FunctionField, r.DataField, r.StorageNumber, r.Tariff,
                      r.SubUnit, r.VifKind, r.VIF, r.VifeCount, r.Exponent, r.MBusDataType, r.DataLength, r.DataOffset, r.DataBlock);
}

// The records after each decode of the input, one list after the other.
using TDecoded = std::vector<decltype(Fields(std::declval<TVariableDataBlock>()))>;

void Keep(const TMBusParser& parser, TDecoded& decoded)
{
    for (const TVariableDataBlock& r : parser.Records)
        decoded.push_back(Fields(r));
}

TDecoded Decode(TMBusParser& parser, const uint8_t* data, size_t size)
{
    TDecoded decoded;
    const int length = int(size);

    parser.ClearRecords();
    parser.CheckAck(data, length);
    if (parser.ParseLongFrame(data, length))
        CheckRecords(parser, size);
    Keep(parser, decoded);

    parser.ClearRecords();
    parser.DecodeVariableData(data, length);
    CheckRecords(parser, size);
    Keep(parser, decoded);

    if (size >= 2 && size <= 252) {
        // C field 08h, address 1, CI from the first byte, the rest as the frame's data.
        std::vector<uint8_t> frame{0x68, uint8_t(size + 2), uint8_t(size + 2), 0x68, 0x08, 0x01};
        frame.insert(frame.end(), data, data + size);
        uint8_t sum = 0;
        for (size_t i = 4; i < frame.size(); ++i)
            sum = uint8_t(sum + frame[i]);
        frame.push_back(sum);
        frame.push_back(0x16);
        parser.ClearRecords();
        if (parser.ParseLongFrame(frame.data(), int(frame.size())))
            CheckRecords(parser, frame.size());
        Keep(parser, decoded);
    }
    return decoded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each parser keeps its own telegram count from input to input, so the two stay alike.
    static TMBusParser traced;
    static TMBusParser untraced;
    traced.Trace = TMBusTrace(CountingSink, nullptr);
    untraced.Trace = TMBusTrace();
    if (Decode(traced, data, size) != Decode(untraced, data, size))
        std::abort();
    return 0;
}
