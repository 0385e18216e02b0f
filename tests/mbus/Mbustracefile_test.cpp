// The M-Bus trace file as the decoder writes it, on every captured telegram: the same bytes in
// the same file as the stored run, whatever the writer does to get them there.

#include "MbusTestSupport.h"

#include "support/TraceGolden.h"


#include <gtest/gtest.h>

namespace {

TEST(MbusTraceFile, EveryFixtureTelegramTracesAsStored)
{
    TTraceGoldenRun run;
    ASSERT_TRUE(run.Ok);

    TMBusParser parser;   // traces to the M-Bus file of the current directory
    for (const char* sub : {"frames", "error-frames"}) {
        const QDir frames(FixturesRoot() + QStringLiteral("/mbus/") + QLatin1String(sub));
        for (const QString& file : frames.entryList({QStringLiteral("*.hex")}, QDir::Files, QDir::Name)) {
            const TBytes frame = HexBytes(ReadTextFile(frames.filePath(file)));
            parser.ClearRecords();
            parser.ParseLongFrame(frame.data(), int(frame.size()));
        }
    }
    const QByteArray now = MaskedTraceFiles(run.Folder(), "MBUS");
    ExpectTraceGolden(now, QStringLiteral("mbus-fixture-telegrams.txt"));
}

} // namespace
