// libFuzzer entry for the meter library: the input is taken as the user's library file. Whatever
// the reader skips or refuses is noted with the file's name (past the list's bound, the lines that
// count what else was skipped name none). When the file reads, one meter is
// stored and the file saved (the store copies the file token by token with the meter added):
// then it must read again with every meter read before and the stored one, each in its place,
// and save, with nothing to add, to the very same bytes. When it is refused, the store is refused
// too, naming the file, and the file stays as it was. The input is then read and a meter stored
// once more under a small budget for each read, so that the budget's refusals are fuzzed too.
// Before any input runs, every seed must read without a problem and save to its own bytes.

#include "Fuzzsupport.h"

#include "mbus/Mbuslibrary.h"
#include "platform/Exception.h"
#include "platform/Xmlreader.h"
#include "platform/Xmlwriter.h"
#include "support/PlainNode.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

const QString kStoredCaption = QStringLiteral("Stored by the fuzz target");

// What a library's branch shows: each manufacturer node with its meters as they would be written.
struct TShelf {
    QString Name;
    QStringList Meters;
    bool operator==(const TShelf&) const = default;
};

QString MeterXml(const TMBusMeter& meter)
{
    QString text;
    TXmlWriter w(&text);
    w.writeStartElement(QStringLiteral("meter"));
    meter.SaveToXML(w);
    w.writeEndElement();
    return text;
}

std::vector<TShelf> Shelves(const TTreeNode& root)
{
    std::vector<TShelf> shelves;
    for (int i = 0; i < root.Count(); ++i) {
        const TTreeNode& node = *root.Item(i);
        TShelf& shelf = shelves.emplace_back(TShelf{node.Text(), {}});
        for (int m = 0; m < node.Count(); ++m)
            if (const auto* meter = NodeObject<TMBusMeter>(node.Item(m)))
                shelf.Meters << MeterXml(*meter);
    }
    return shelves;
}

// The line that counts the problems past the list's bound ("… and 1 more meter skipped"), which
// names no file.
bool CountsMoreProblems(const QString& line)
{
    static const QRegularExpression counting(QStringLiteral("^\u2026 and [0-9][0-9,.\\s]* more [a-z ]+$"));
    return counting.match(line).hasMatch();
}

// A library with its two branches, the user's file read through LoadFromFile. The nodes go after
// the library: its meters unlink themselves from them.
struct TOpenLibrary {
    TPlainNode Maker{QStringLiteral("TULK database")};
    TPlainNode User{QStringLiteral("User database")};
    TMBusLibrary Library{OlderLibraryFiles};
    bool Read = false;

    explicit TOpenLibrary(const QString& path)
    {
        Library.Adopt({}, Maker, User);   // the branches as Load sets them
        Read = Library.LoadFromFile(path, User);
        for (const QString& problem : Library.Problems)
            if (!problem.contains(path) && !CountsMoreProblems(problem))
                Fail(QStringLiteral("a note of the reader that names no file"), problem);
    }
};

// Saves the library's pending meters into the file; the refusal's text, empty when it saved.
QString Save(TMBusLibrary& library, const QString& path)
{
    try {
        library.SaveToFile(path);
    } catch (const Exception& e) {
        if (!e.Message().contains(path))
            Fail(QStringLiteral("a refused store that names no file"), e.Message());
        return e.Message();
    }
    return QString();
}

// The meter to store: a copy of the first meter read (so that what the file gave goes through a
// store), else a plain one.
const TMBusMeter& MeterToStore(const TOpenLibrary& open, TMBusMeter& plain)
{
    for (int i = 0; i < open.User.Count(); ++i)
        if (open.User.Item(i)->Count() > 0)
            if (const auto* meter = NodeObject<TMBusMeter>(open.User.Item(i)->Item(0)))
                return *meter;
    plain.SecondaryAddress = 0x07012C2D12345678ULL;
    plain.AddressMode = 1;
    plain.Datapoints.AddDatapoint(0)->Caption = QStringLiteral("value");
    return plain;
}

// Stores one meter and checks the file it saves; empty when it saved, else the refusal. The meter
// goes into the file's last manufacturer when that is the first of its name (the store then adds
// it to that element), else under a new one: either way it is read last, so every meter read
// before keeps its place and its numbered name.
QString StoreOneMeter(const QString& path, std::vector<TShelf>& expected)
{
    TOpenLibrary open(path);
    expected = Shelves(open.User);
    TTreeNode* manufacturer = nullptr;
    if (!expected.empty()) {
        const QString& last = expected.back().Name;
        if (std::count_if(expected.begin(), expected.end(), [&](const TShelf& s) { return s.Name == last; }) == 1)
            manufacturer = open.User.Item(open.User.Count() - 1);
    }
    if (!manufacturer) {
        manufacturer = open.Library.AddManufacturer(QStringLiteral("Fuzz target"));
        expected.push_back(TShelf{manufacturer->Text(), {}});
    }
    TMBusMeter plain;
    const TMBusMeter* stored = open.Library.StoreMeter(MeterToStore(open, plain), *manufacturer, kStoredCaption);
    expected.back().Meters << MeterXml(*stored);

    const QByteArray before = ReadBytes(path);
    const QString refusal = Save(open.Library, path);
    if (open.Read && !refusal.isEmpty())
        Fail(QStringLiteral("a library that reads but refuses a stored meter"), refusal);
    if (!open.Read && refusal.isEmpty())
        Fail(QStringLiteral("a library that is refused but takes a stored meter"), path);
    if (!refusal.isEmpty()) {
        if (ReadBytes(path) != before)
            Fail(QStringLiteral("a refused store that changed the file"), path);
        if (open.Library.PendingMeters.size() != 1)
            Fail(QStringLiteral("a refused store that lost the pending meter"), path);
    }
    return refusal;
}

// The file as the store left it reads with every meter expected, and saves with nothing to add
// to the same bytes.
void CheckStored(const QString& path, const std::vector<TShelf>& expected)
{
    const QByteArray stored = ReadBytes(path);
    TOpenLibrary again(path);
    if (!again.Read)
        Fail(QStringLiteral("a stored library that does not read"), again.Library.Problems.join(u'\n'));
    if (Shelves(again.User) != expected)
        Fail(QStringLiteral("a store that lost, moved or changed a meter"), path);
    const QString refusal = Save(again.Library, path);
    if (!refusal.isEmpty())
        Fail(QStringLiteral("a stored library that cannot be saved again"), refusal);
    if (ReadBytes(path) != stored)
        Fail(QStringLiteral("a stored library that saves other bytes once read again"), path);
}

QString UserFile() { return ScratchFile(QStringLiteral("user/") + QString::fromLatin1(OlderLibraryFiles.UserFile)); }

void Run(const QString& path)
{
    std::vector<TShelf> expected;
    if (StoreOneMeter(path, expected).isEmpty())
        CheckStored(path, expected);
}

// 96 KiB and twice the file for a read: a small honest library reads and takes a meter, and an
// input that makes any structure of a read large is refused where it passes.
TXmlLimits SmallLimits()
{
    TXmlLimits limits = XmlLimits();
    limits.BudgetBytes = 96 * 1024;
    limits.BudgetFactor = 2;
    return limits;
}

// Under the small budget the file may read and its copy with a meter still be refused: only the
// notes and the refusal are checked, and that a refused store leaves the file as it was.
void RunUnderSmallBudget(const QString& path)
{
    const TXmlLimitsScope limits(SmallLimits());
    TOpenLibrary open(path);
    TMBusMeter plain;
    open.Library.StoreMeter(MeterToStore(open, plain), *open.Library.AddManufacturer(QStringLiteral("Fuzz target")), kStoredCaption);
    const QByteArray before = ReadBytes(path);
    if (!Save(open.Library, path).isEmpty() && ReadBytes(path) != before)
        Fail(QStringLiteral("a refused store that changed the file"), path);
}

// A seed reads whole, holds meters, saves with nothing to add to its own bytes and passes the run.
QString CheckSeed(const QString& seed)
{
    const QString path = UserFile();
    const QByteArray bytes = ReadBytes(seed);
    WriteBytes(path, bytes);
    {
        TOpenLibrary open(path);
        if (!open.Read || !open.Library.Problems.isEmpty())
            return QStringLiteral("not read whole: ") + open.Library.Problems.join(QStringLiteral("; "));
        if (open.Library.LibraryMeters.Count() == 0)
            return QStringLiteral("holds no meter");
        const QString refusal = Save(open.Library, path);
        if (!refusal.isEmpty())
            return QStringLiteral("refused to save: ") + refusal;
        if (ReadBytes(path) != bytes)
            return QStringLiteral("saves to other bytes than its own");
    }
    Run(path);
    return QString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartFuzzRun(argc, argv);
    CheckSeeds("fuzz_library", {{QStringLiteral(BRIMLET_FUZZ_LIBRARY_SEEDS), &CheckSeed}});
    CheckNoDayLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = UserFile();
    WriteBytes(path, data, size);
    Run(path);
    WriteBytes(path, data, size);
    RunUnderSmallBudget(path);
    CheckNoDayLog();
    return 0;
}
