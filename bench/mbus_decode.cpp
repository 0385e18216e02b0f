// Records decoded per second over the captured telegrams of the fixture set: with the trace off,
// with trace lines built into memory, and with the real trace file (kept open, one write to the
// system per line), against a raw single pass over the same bytes in the same run. Beside them:
// the same lines, made beforehand, written one system call each to a file, which is the most any
// writer gets that keeps the trace file's promises (a crash loses at most the line being written,
// other programs read the file at any time); and the ratio of trace on to trace off.

#include "mbus/MbusTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

using TClock = std::chrono::steady_clock;

struct TResult {
    double Seconds = 0;
    long long Passes = 0;
    long long Records = 0;
    long long Bytes = 0;
};

// Runs one pass over all frames again and again until minSeconds have passed.
template <typename Pass>
TResult Measure(double minSeconds, Pass pass)
{
    TResult r;
    const auto start = TClock::now();
    do {
        const auto [records, bytes] = pass();
        r.Records += records;
        r.Bytes += bytes;
        ++r.Passes;
        r.Seconds = std::chrono::duration<double>(TClock::now() - start).count();
    } while (r.Seconds < minSeconds);
    return r;
}

void Print(const char* name, const TResult& r, const TResult* floor)
{
    std::printf("%-34s %10.0f records/s %9.1f MB/s %8.2f ns/byte", name, r.Records / r.Seconds,
                r.Bytes / r.Seconds / 1e6, r.Seconds * 1e9 / double(r.Bytes));
    if (floor)
        std::printf("  x%.0f of raw", (r.Seconds / double(r.Bytes)) / (floor->Seconds / double(floor->Bytes)));
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<TBytes> frames;
    const QDir dir(FixturesRoot() + QStringLiteral("/mbus/frames"));
    for (const QString& file : dir.entryList({QStringLiteral("*.hex")}, QDir::Files, QDir::Name))
        frames.push_back(HexBytes(ReadTextFile(dir.filePath(file))));
    if (frames.empty()) {
        std::fprintf(stderr, "no telegrams under %s\n", qPrintable(dir.path()));
        return 1;
    }
    long long totalBytes = 0;
    for (const TBytes& f : frames)
        totalBytes += static_cast<long long>(f.size());

    TMBusParser parser;
    auto decodeAll = [&]() -> std::pair<long long, long long> {
        long long records = 0;
        for (const TBytes& f : frames) {
            parser.ClearRecords();
            parser.ParseLongFrame(f.data(), int(f.size()));
            records += parser.RecordCount();
        }
        return {records, totalBytes};
    };
    parser.Trace = TMBusTrace();
    const long long recordsPerPass = decodeAll().first;
    std::printf("fixture set: %zu telegrams, %lld bytes, %lld records per pass\n", frames.size(), totalBytes,
                recordsPerPass);

    // "--passes N": N passes with the trace off and nothing else, for counting instructions under
    // callgrind (see mbus_decode_instructions.sh).
    if (argc == 3 && std::string_view(argv[1]) == "--passes") {
        const long long passes = std::atoll(argv[2]);
        long long records = recordsPerPass; // the counting pass above is measured too
        for (long long i = 0; i < passes; ++i)
            records += decodeAll().first;
        std::printf("decoded %lld records in %lld passes\n", records, passes);
        return 0;
    }

    // The floor: one pass that touches every byte, with a data dependency the compiler must keep.
    volatile uint32_t sink = 0;
    const TResult raw = Measure(1.0, [&]() -> std::pair<long long, long long> {
        uint32_t h = 0;
        for (const TBytes& f : frames)
            for (uint8_t b : f)
                h = h * 31 + b;
        sink = sink + h;
        return {recordsPerPass, totalBytes};
    });

    parser.Trace = TMBusTrace();
    const TResult off = Measure(1.0, decodeAll);

    size_t traceBytes = 0;
    parser.Trace = TMBusTrace([](void* c, std::string_view line) { *static_cast<size_t*>(c) += line.size(); },
                              &traceBytes);
    const TResult memory = Measure(1.0, decodeAll);

    // The real trace file, in a directory of its own.
    QTemporaryDir temp;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(temp.path());
    parser.Trace = TMBusParser().Trace;
    const TResult file = Measure(1.0, decodeAll);
    QDir::setCurrent(previous);

    // The lines of one pass with a time stamp of the usual length, written one call each.
    std::vector<std::string> lines;
    parser.Trace = TMBusTrace(
        [](void* c, std::string_view line) {
            static_cast<std::vector<std::string>*>(c)->push_back("17/12/2026 06:12:34:4006564354.123:123456.789:"
                                                                  + std::string(line) + "\r\n");
        },
        &lines);
    decodeAll();
    parser.Trace = TMBusTrace();
    const QString sinkPath = temp.filePath(QStringLiteral("writes.txt"));
    const int fd = ::open(sinkPath.toLocal8Bit().constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    const TResult writes = Measure(1.0, [&]() -> std::pair<long long, long long> {
        for (const std::string& line : lines)
            if (::write(fd, line.data(), line.size()) < 0)
                break;
        return {recordsPerPass, totalBytes};
    });
    ::close(fd);

    Print("raw single pass (floor)", raw, nullptr);
    Print("decode, trace off", off, &raw);
    Print("decode, trace lines built in memory", memory, &raw);
    Print("decode, trace file", file, &raw);
    Print("its lines' writes alone (bound)", writes, &raw);
    std::printf("trace text per pass: %zu bytes in %zu lines\n", size_t(traceBytes / size_t(memory.Passes)), lines.size());
    const auto rate = [](const TResult& r) { return double(r.Records) / r.Seconds; };
    std::printf("trace on / trace off:                 %.6f (1 / %.0f)\n", rate(file) / rate(off), rate(off) / rate(file));
    std::printf("bound of one write per line / off:    %.6f (1 / %.0f)\n", rate(writes) / rate(off), rate(off) / rate(writes));
    return 0;
}
