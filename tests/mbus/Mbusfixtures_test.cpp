// Captured telegrams of many meter makers, compared with the decoded view that a public M-Bus
// library gives of them, and every telegram truncated and with single bytes changed.

#include "MbusTestSupport.h"

#include <QDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>

namespace {

QString FixtureDir(const char* sub)
{
    return FixturesRoot() + QStringLiteral("/mbus/") + QLatin1String(sub);
}

struct TFixture {
    std::string Name;
    TBytes Frame;
};

std::vector<TFixture> LoadFixtures(const char* sub)
{
    std::vector<TFixture> out;
    const QDir dir(FixtureDir(sub));
    for (const QString& file : dir.entryList({QStringLiteral("*.hex")}, QDir::Files, QDir::Name))
        out.push_back({file.chopped(4).toStdString(), HexBytes(ReadTextFile(dir.filePath(file)))});
    return out;
}

// One record of the library's raw view.
struct TViewRecord {
    std::string Function;
    std::optional<uint64_t> Storage;
    std::optional<uint32_t> Tariff;
    std::optional<int> Device;
    std::string Unit;
};

std::vector<TViewRecord> LoadView(const QString& path)
{
    std::vector<TViewRecord> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (!xml.readNextStartElement())
            continue;
        if (xml.name() == QLatin1String("DataRecord")) {
            out.emplace_back();
        } else if (!out.empty()) {
            const QString name = xml.name().toString();
            const QString text = xml.readElementText();
            TViewRecord& r = out.back();
            if (name == QLatin1String("Function"))
                r.Function = text.toStdString();
            else if (name == QLatin1String("StorageNumber"))
                r.Storage = text.toULongLong();
            else if (name == QLatin1String("Tariff"))
                r.Tariff = text.toUInt();
            else if (name == QLatin1String("Device"))
                r.Device = text.toInt();
            else if (name == QLatin1String("Unit"))
                r.Unit = text.toStdString();
        }
    }
    return out;
}

// The decimal exponent in the library's unit text of a scaled quantity ("Energy (10 Wh)",
// "Volume (m m^3)", "Flow temperature (1e-1 deg C)", "Energy (0.1 MWh)"); none for other texts.
std::optional<int> ViewExponent(const std::string& unit)
{
    static const std::regex scaled(
        R"(^(Energy|Volume|Volume flow|Power|Mass|Mass flow|Flow temperature|Return temperature|)"
        R"(External temperature|Temperature Difference|Pressure) \(\s*(\S*?)\s*(Wh|kWh|MWh|J|GJ|m\^3|m\^3/h|)"
        R"(m\^3/min|m\^3/s|W|kW|MW|J/h|GJ/h|kg|t|kg/h|deg C|bar)\)$)");
    static const std::map<std::string, int> prefixes = {
        {"", 0},    {"10", 1},   {"100", 2}, {"m", -3},  {"my", -6}, {"k", 3},   {"10 k", 4},
        {"100 k", 5}, {"M", 6},  {"10 M", 7}, {"100 M", 8}, {"G", 9}, {"0.1", -1}, {"1e-1", -1},
        {"1e-2", -2}, {"1e-4", -4}, {"1e-5", -5}, {"1e-7", -7}, {"1e-8", -8},
    };
    std::smatch m;
    if (!std::regex_match(unit, m, scaled))
        return std::nullopt;
    std::string prefix = m[2].str();
    std::string base = m[3].str();
    // "kWh" written as one word: the k belongs to the prefix.
    if (base == "kWh" || base == "kW") {
        prefix = prefix.empty() ? "k" : prefix + " k";
        base = base.substr(1);
    }
    const auto it = prefixes.find(prefix);
    if (it == prefixes.end())
        return std::nullopt;
    return it->second;
}

const char* FunctionName(const TVariableDataBlock& r)
{
    switch (r.RecordKind) {
    case rkManufacturerBlock:
        return (r.DIF & 0x7F) == 0x1F ? "More records follow" : "Manufacturer specific";
    case rkEndMark: return "Manufacturer specific";
    case rkMoreRecords: return "More records follow";
    default: break;
    }
    static const char* names[4] = {"Instantaneous value", "Maximum value", "Minimum value",
                                   "Value during error state"};
    return names[r.FunctionField & 3];
}

// Records that the library decodes and we do not, by design: after VIF 7Fh our decoder always
// reads a manufacturer code byte, also without the extension bit, so a value that follows a bare
// 7Fh loses its first byte to the code and its end runs past the telegram.
const std::map<std::string, size_t> RecordsOnlyTheLibraryDecodes = {{"SEN_Pollustat", 1}};

TEST(MBusFixtures, RecordsAgreeWithTheLibraryView)
{
    const std::vector<TFixture> fixtures = LoadFixtures("frames");
    ASSERT_GE(fixtures.size(), 30u);
    int compared = 0, exponents = 0;
    for (const TFixture& f : fixtures) {
        SCOPED_TRACE(f.Name);
        TMBusParser parser;
        parser.Trace = TMBusTrace();
        // The gateway family decodes CI 72h, 78h, 7Ah and the manufacturer ranges only (CI 73h,
        // for one, is refused).
        const uint8_t ci = f.Frame.size() > 6 ? f.Frame[6] : 0;
        const bool decodedCi = ci == 0x72 || ci == 0x78 || ci == 0x7A || (ci >= 0x90 && ci <= 0x97) ||
                               (ci >= 0xA0 && ci <= 0xAF) || (ci >= 0xB0 && ci <= 0xB7);
        ASSERT_EQ(parser.ParseLongFrame(f.Frame.data(), int(f.Frame.size())), decodedCi ? 1 : 0);
        if (!decodedCi)
            continue;

        std::vector<const TVariableDataBlock*> ours;
        for (const TVariableDataBlock& r : parser.Records)
            if (r.RecordKind != rkIdleFiller)
                ours.push_back(&r);
        const std::vector<TViewRecord> view = LoadView(FixtureDir("frames/") + QString::fromStdString(f.Name) + ".xml");
        const auto known = RecordsOnlyTheLibraryDecodes.find(f.Name);
        ASSERT_EQ(ours.size() + (known == RecordsOnlyTheLibraryDecodes.end() ? 0 : known->second), view.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            SCOPED_TRACE("record " + std::to_string(i) + " " + view[i].Unit);
            const TVariableDataBlock& r = *ours[i];
            const TViewRecord& v = view[i];
            if (v.Function == "Actual value")  // the library's name for a value of unknown function
                continue;
            EXPECT_EQ(FunctionName(r), v.Function);
            if (r.RecordKind != rkDataRecord)
                continue;
            if (v.Storage) {
                EXPECT_EQ(r.StorageNumber, *v.Storage);
            }
            if (v.Tariff) {
                EXPECT_EQ(r.Tariff, *v.Tariff);
            }
            if (v.Device) {
                EXPECT_EQ(r.SubUnit, *v.Device);
            }
            const std::optional<int> exponent = ViewExponent(v.Unit);
            if (exponent && (r.VifKind == vkPrimary || r.VifKind == vkExtensionFB)) {
                EXPECT_EQ(r.Exponent, *exponent);
                ++exponents;
            }
            EXPECT_LE(r.DataOffset + r.DataLength, int(f.Frame.size()));
            ++compared;
        }
    }
    EXPECT_GT(compared, 400);
    EXPECT_GT(exponents, 200);
}

// Malformed telegrams: refused, or decoded without a value reaching past the data.
TEST(MBusFixtures, ErrorFramesAreRefusedOrDecodedInBounds)
{
    const std::vector<TFixture> fixtures = LoadFixtures("error-frames");
    ASSERT_GE(fixtures.size(), 10u);
    const std::map<std::string, int> accepted = {
        {"premature_end_of_data2", 1}, {"premature_end_of_dif2", 1},
        {"premature_end_of_var_vif1", 1}, {"too_long_var_vif", 1},
    };
    for (const TFixture& f : fixtures) {
        SCOPED_TRACE(f.Name);
        TMBusParser parser;
        TTraceCapture capture;
        parser.Trace = capture.Trace();
        const TBytes exact(f.Frame); // exactly the bytes received
        const int result = parser.ParseLongFrame(exact.data(), int(exact.size()));
        const auto it = accepted.find(f.Name);
        EXPECT_EQ(result, it == accepted.end() ? 0 : it->second);
        for (const TVariableDataBlock& r : parser.Records)
            EXPECT_LE(7 + 12 + r.DataOffset + r.DataLength, int(exact.size()));
    }
}

// Every telegram cut at every length, and with each byte changed (once as received, once with
// the checksum mended so that the change reaches the decoder): refused or decoded, never read
// out of bounds (the sanitizer build checks the reads), and no value reaches past the data.
TEST(MBusFixtures, TruncatedAndChangedTelegramsAreHandledCleanly)
{
    std::vector<TFixture> fixtures = LoadFixtures("frames");
    for (TFixture& f : LoadFixtures("error-frames"))
        fixtures.push_back(std::move(f));
    TMBusParser parser;
    size_t lines = 0;
    parser.Trace = TMBusTrace([](void* c, std::string_view) { ++*static_cast<size_t*>(c); }, &lines);
    auto parse = [&](const TBytes& bytes) {
        parser.ClearRecords();
        // A heap copy of exactly this size, so that any read past the end is caught.
        const std::unique_ptr<uint8_t[]> exact(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        const int result = parser.ParseLongFrame(exact.get(), int(bytes.size()));
        if (result) {
            const int dataLength = int(bytes.size()) - 7; // upper bound of the variable data
            for (const TVariableDataBlock& r : parser.Records) {
                EXPECT_GE(r.DataOffset, 0);
                EXPECT_GE(r.DataLength, 0);
                EXPECT_LE(r.DataOffset + r.DataLength, dataLength);
                EXPECT_LE(r.DifeCount, MBusMaxExtensions);
                EXPECT_LE(r.VifeCount, MBusMaxExtensions);
            }
        }
        return result;
    };
    int accepted = 0;
    for (const TFixture& f : fixtures) {
        SCOPED_TRACE(f.Name);
        for (size_t n = 0; n <= f.Frame.size(); ++n)
            parse(TBytes(f.Frame.begin(), f.Frame.begin() + long(n)));
        for (size_t i = 0; i < f.Frame.size(); ++i) {
            for (uint8_t mask : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0x0F)}) {
                TBytes changed = f.Frame;
                changed[i] ^= mask;
                parse(changed);
                FixChecksum(changed);
                accepted += parse(changed);
            }
        }
        // Decoded directly: the variable data alone, cut at every length.
        if (f.Frame.size() > 19)
            for (size_t n = 0; n + 19 <= f.Frame.size(); ++n) {
                const std::unique_ptr<uint8_t[]> exact(new uint8_t[std::max<size_t>(n, 1)]);
                std::copy(f.Frame.begin() + 19, f.Frame.begin() + 19 + long(n), exact.get());
                parser.ClearRecords();
                parser.DecodeVariableData(exact.get(), int32_t(n));
                for (const TVariableDataBlock& r : parser.Records)
                    EXPECT_LE(r.DataOffset + r.DataLength, int(n));
            }
    }
    EXPECT_GT(accepted, 1000) << "the changed telegrams reached the decoder";
    EXPECT_GT(lines, 0u);
}

} // namespace
