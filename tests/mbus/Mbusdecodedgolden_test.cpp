// Every captured telegram decoded field by field, with a digest of its trace lines and of the
// decoding of every cut-off length of its variable data, compared with the stored result. Any
// change in what the decoder produces, however small, shows here; a deliberate change rewrites
// the stored file with BRIMLET_WRITE_DECODED_GOLDEN=1 and is reviewed in its diff.

#include "MbusTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <sstream>

namespace {

void DumpRecord(std::ostream& out, const TVariableDataBlock& r)
{
    auto bytes = [&](const uint8_t* b, int n) {
        for (int i = 0; i < n; ++i)
            out << ' ' << int(b[i]);
    };
    out << "last=" << int(r.LastInTelegram) << " kind=" << int(r.RecordKind) << " dif=" << int(r.DIF)
        << " difes=" << int(r.DifeCount) << " [";
    bytes(r.DIFE, MBusMaxExtensions);
    out << " ] function=" << int(r.FunctionField) << " field=" << int(r.DataField) << " storage=" << r.StorageNumber
        << " tariff=" << r.Tariff << " subunit=" << r.SubUnit << " vifkind=" << int(r.VifKind) << " vif=" << int(r.VIF)
        << " vifes=" << int(r.VifeCount) << " [";
    bytes(r.VIFE, MBusMaxExtensions);
    out << " ] exponent=" << r.Exponent << " type=" << int(r.MBusDataType) << " length=" << r.DataLength
        << " offset=" << r.DataOffset << " block=" << r.DataBlock << '\n'
        << "  plain=\"" << r.PlainTextVif << "\" dif=\"" << r.DifText << "\" function=\"" << r.DifFunctionText
        << "\" vif=\"" << r.VifText << "\"\n";
}

std::string Digest(const std::string& text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString();
}

std::string Lines(const TTraceCapture& trace)
{
    std::string all;
    for (const std::string& line : trace.Lines)
        all.append(line).push_back('\n');
    return all;
}

// The variable data of a long frame (after the header its CI announces), or nothing.
TBytes VariableData(const TBytes& frame)
{
    if (frame.size() < 9 || frame[0] != 0x68)
        return {};
    const size_t end = std::min<size_t>(frame.size() - 2, size_t(4 + frame[1]));
    const uint8_t ci = frame[6];
    const size_t header = ci == 0x72 ? 12 : ci == 0x7A ? 4 : 0;
    if (7 + header > end)
        return {};
    return TBytes(frame.begin() + std::ptrdiff_t(7 + header), frame.begin() + std::ptrdiff_t(end));
}

std::string DecodedText()
{
    std::ostringstream out;
    TMBusParser sequence;   // every telegram through one parser, records kept: block counters
    sequence.Trace = TMBusTrace();
    for (const char* sub : {"frames", "error-frames"}) {
        const QDir dir(FixturesRoot() + QStringLiteral("/mbus/") + QLatin1String(sub));
        for (const QString& file : dir.entryList({QStringLiteral("*.hex")}, QDir::Files, QDir::Name)) {
            const TBytes frame = HexBytes(ReadTextFile(dir.filePath(file)));
            out << "== " << sub << '/' << file.toStdString() << '\n';

            TMBusParser parser;
            TTraceCapture trace;
            parser.Trace = trace.Trace();
            out << "result=" << parser.ParseLongFrame(frame.data(), int(frame.size())) << '\n';
            for (const TVariableDataBlock& r : parser.Records)
                DumpRecord(out, r);
            out << "trace " << trace.Lines.size() << " lines " << Digest(Lines(trace)) << '\n';

            // Every cut of the variable data, through one parser that keeps its records.
            const TBytes data = VariableData(frame);
            TMBusParser cuts;
            TTraceCapture cutTrace;
            cuts.Trace = cutTrace.Trace();
            for (size_t n = 0; n <= data.size(); ++n)
                cuts.DecodeVariableData(data.data(), int32_t(n));
            std::ostringstream cutRecords;
            for (const TVariableDataBlock& r : cuts.Records)
                DumpRecord(cutRecords, r);
            out << "cuts " << cuts.RecordCount() << " records " << Digest(cutRecords.str()) << " trace "
                << Digest(Lines(cutTrace)) << '\n';

            sequence.ParseLongFrame(frame.data(), int(frame.size()));
        }
    }
    std::ostringstream all;
    for (const TVariableDataBlock& r : sequence.Records)
        DumpRecord(all, r);
    out << "== sequence " << sequence.RecordCount() << " records " << Digest(all.str()) << '\n';
    return out.str();
}

TEST(MbusDecodedGolden, EveryFixtureDecodesAsStored)
{
    const QString path = FixturesRoot() + QStringLiteral("/mbus/decoded.txt");
    const std::string now = DecodedText();
    if (qEnvironmentVariableIsSet("BRIMLET_WRITE_DECODED_GOLDEN")) {
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(now.data(), qint64(now.size()));
        ASSERT_TRUE(file.commit());
        GTEST_SKIP() << "wrote " << path.toStdString();
    }
    const std::string stored = ReadTextFile(path);
    ASSERT_FALSE(stored.empty()) << "missing " << path.toStdString();
    // Line by line, so that a difference names its telegram.
    std::istringstream a(stored), b(now);
    std::string expected, actual, telegram;
    int line = 0;
    while (true) {
        const bool moreA = bool(std::getline(a, expected));
        const bool moreB = bool(std::getline(b, actual));
        ++line;
        if (!moreA && !moreB)
            break;
        if (actual.rfind("== ", 0) == 0)
            telegram = actual;
        ASSERT_EQ(actual, expected) << "line " << line << " in " << telegram;
    }
}

} // namespace
