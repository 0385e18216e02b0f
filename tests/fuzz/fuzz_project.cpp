// libFuzzer entry for the XML layer and the project file: the input is taken as a project file,
// once by each program (the older one with its own families, as Brimlet2020 supplies them).
// Either it is refused with a message that names the file, or it loads; then what it saves must
// load again and save to the very same bytes (nothing read is lost or changed on a round trip).
// Each input is then loaded once more under a small budget for the read and for what the load
// builds, so that their refusals are fuzzed too: it loads, or is refused naming the file.
// Before any input runs, every seed must load in each program and save to its own bytes.

#include "Fuzzsupport.h"

#include "app/Project.h"
#include "comm/ui/Editionparts.h"
#include "legacy/ui/Olderbuild.h"
#include "platform/Edition.h"
#include "platform/Xmlreader.h"

#include <QFileInfo>

#include <functional>
#include <optional>
#include <vector>

namespace {

const std::vector<const TEditionProfile*> kBothEditions{&Edition2025(), &Edition2020()};
constexpr qint64 kLargeSeedBytes = 3 * 65536;

QString InEdition(const QString& what) { return what + QStringLiteral(" (") + QString::fromLatin1(Edition().ProgramName) + u')'; }

// Loads the file into the tree: empty when it loaded, else the refusal, which must name the file.
QString Load(TProjectTree& tree, const QString& path)
{
    tree.SetFileName(path);
    QString refusal;
    try {
        if (tree.LoadFromFile())
            return QString();
        refusal = tree.LoadError();
    } catch (const Exception& e) {
        refusal = e.Message();
    }
    if (!refusal.contains(path))
        Fail(InEdition(QStringLiteral("a refusal that names no file")), refusal);
    return refusal;
}

void Save(TProjectTree& tree, const QString& path)
{
    tree.SetFileName(path);
    try {
        tree.SaveToFile();
    } catch (const Exception& e) {
        Fail(InEdition(QStringLiteral("a loaded project that cannot be saved")), e.Message());
    }
}

// The round trip in the edition in force: what the file saved as once loaded, or nothing with the
// refusal when it was refused. What it saved must load again and save to the very same bytes.
std::optional<QByteArray> RoundTrip(const QString& input, QString& refusal)
{
    const QString first = ScratchFile(QStringLiteral("first.bpj"));
    const QString second = ScratchFile(QStringLiteral("second.bpj"));
    {
        TProjectTree tree;
        refusal = Load(tree, input);
        if (!refusal.isEmpty())
            return std::nullopt;
        Save(tree, first);
    }
    TProjectTree again;
    const QString refused = Load(again, first);
    if (!refused.isEmpty())
        Fail(InEdition(QStringLiteral("a saved project that does not load")), refused);
    Save(again, second);
    const QByteArray saved = ReadBytes(first);
    if (saved != ReadBytes(second))
        Fail(InEdition(QStringLiteral("a project that saves other bytes once loaded again")), second);
    return saved;
}

// A seed passes when each program it is meant for loads it and saves it to its own bytes.
std::function<QString(const QString&)> SeedCheck(std::vector<const TEditionProfile*> editions)
{
    return [editions](const QString& seed) {
        const QByteArray bytes = ReadBytes(seed);
        for (const TEditionProfile* edition : editions) {
            TScopedEdition scope(*edition);
            QString refusal;
            const std::optional<QByteArray> saved = RoundTrip(seed, refusal);
            if (!saved)
                return InEdition(QStringLiteral("refused: ") + refusal);
            if (*saved != bytes)
                return InEdition(QStringLiteral("saves to other bytes than its own"));
        }
        return QString();
    };
}

// The generated seeds are there to take inputs across several of the reader's blocks.
std::function<QString(const QString&)> LargeSeedCheck()
{
    return [both = SeedCheck(kBothEditions)](const QString& seed) {
        if (QFileInfo(seed).size() <= kLargeSeedBytes)
            return QStringLiteral("not larger than %1 bytes (three of the XML reader's 64 KiB blocks)").arg(kLargeSeedBytes);
        return both(seed);
    };
}

// 128 KiB and twice the file for the read, 4 KiB and the file for what the load builds: a small
// honest project loads, and an input that makes any structure large is refused where it passes.
TXmlLimits SmallLimits()
{
    TXmlLimits limits = XmlLimits();
    limits.BudgetBytes = 128 * 1024;
    limits.BudgetFactor = 2;
    limits.ModelBytes = 4 * 1024;
    limits.ModelFactor = 1;
    return limits;
}

void LoadUnderSmallBudget(const QString& input)
{
    const TXmlLimitsScope limits(SmallLimits());
    for (const TEditionProfile* edition : kBothEditions) {
        TScopedEdition scope(*edition);
        TProjectTree tree;
        Load(tree, input);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartFuzzRun(argc, argv);
    // The older program's own parts, as its main supplies them.
    SupplyEditionParts(Edition2020(), OlderBuildParts());
    // Seeds that either program saves so, and those of one program (a model or a layout that
    // only it has); the generated project of many converters is made of the first kind.
    const QString seeds = QStringLiteral(BRIMLET_FUZZ_PROJECT_SEEDS);
    CheckSeeds("fuzz_project", {{seeds + QStringLiteral("/both"), SeedCheck(kBothEditions)},
                                {seeds + QStringLiteral("/Brimlet2025"), SeedCheck({&Edition2025()})},
                                {seeds + QStringLiteral("/Brimlet2020"), SeedCheck({&Edition2020()})},
                                {QStringLiteral(BRIMLET_FUZZ_LARGE_PROJECT_SEEDS), LargeSeedCheck()}});
    CheckNoDayLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = ScratchFile(QStringLiteral("input.bpj"));
    WriteBytes(input, data, size);
    for (const TEditionProfile* edition : kBothEditions) {
        TScopedEdition scope(*edition);
        QString refusal;
        RoundTrip(input, refusal);
    }
    LoadUnderSmallBudget(input);
    CheckNoDayLog();
    return 0;
}
