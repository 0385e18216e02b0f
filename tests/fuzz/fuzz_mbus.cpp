// libFuzzer entry for the M-Bus codec: the input is taken as received answer bytes, as variable
// data on its own, and wrapped into a long frame with a correct checksum (so that it gets past the
// link checks). Every record must keep its value inside the bytes decoded.

#include "mbus/Mbusparser.h"

#include <cstdlib>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TMBusParser parser;
    parser.Trace = TMBusTrace(CountingSink, nullptr);
    const int length = int(size);

    parser.ClearRecords();
    parser.CheckAck(data, length);
    if (parser.ParseLongFrame(data, length))
        CheckRecords(parser, size);

    parser.ClearRecords();
    parser.DecodeVariableData(data, length);
    CheckRecords(parser, size);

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
    }
    return 0;
}
