// Files built to cost the reader as much as their shape allows, each figure beside its goal. Every
// measured case runs in a child process of its own (this program started again with the case),
// under an address-space cap and a time limit, so that peaks do not mix and a case that would
// take the machine's memory dies alone; a child that dies of the cap or is stopped at the limit
// is reported as such.
//
//  1  one element of 1,000,000 attributes whose names all fall into one slot of the reader's
//     attribute name table, against random names of the same length: the project's root
//     (`project`, caption after the attributes, through TProjectTree::LoadFromFile) and the meter
//     library's root (`database`, type after the attributes, through TMBusLibrary::Read as at
//     start). Goal: colliding names within 1.5 times random ones.
//     The names are built against the 64-bit FNV-1a without seed over UTF-16 code units that the
//     reader hashed attribute names with up to cb695b9 (TXmlTree's NameHash): they share the low
//     22 bits of that hash, so the table's linear probing walks every earlier name. A reader with
//     another hash sees ordinary names, which is the point of the goal.
//  2  127 MiB of `a<x/>` (two nodes per 5 bytes): as the content of a child of the project's root
//     that the project does not read, inside a converter element (an M-Bus gateway) and as a meter
//     library's one manufacturer. Goals: peak memory within 4 times the file's bytes plus 100 MB
//     (refused before that counts), time within 4 times the load of a normal project (M-Bus
//     gateways, as the program saves them) of about the same bytes.
//  3  a 100 MB UTF-8 project and user library (declaration encoding="UTF-8"): the project loaded,
//     saved and loaded again (every converter still there), the user library read, one meter
//     stored (StoreMeter and SaveToFile, as the library dialog does) and read again (every meter
//     still there).
//  4 to 9: shapes at 20 MB and 100 MB, each against an honest file of the same size (M-Bus gateways
//     as the program saves them, or a library of meters of 20 values in UTF-16 as it writes one).
//     Goals: peak within 4 times the file's bytes plus 100 MB, or 1.25 times the honest file's
//     where that is larger; time within 4 times the honest file's; read, or refused within both.
//  4  a user library of one manufacturer with a 10,000-character name and meters without a
//     caption: every meter skipped, a problem line each.
//  5  one element of many children of nine attributes (a manufacturer of 200,000 meters; a
//     converter), then as many small elements as fill the size, beside eight attributes. The
//     eight-attribute file is the honest one of the same shape: its peak (the project's many
//     small converters are the model's memory) also counts as the honest peak of the nine.
//  6  expat's own memory: distinct names of five characters as elements under the project root,
//     as attributes of one skipped element and as attributes of a converter.
//  7  SCSU text of characters beyond the BMP (a byte decodes to two UTF-16 units): in a skipped
//     attribute and in converter names. The same converters in UTF-16, as the program writes
//     them, are read first where the reader takes them: their peak (the names are the model's)
//     also counts as the honest peak.
//  8  one comment in a skipped child; a converter of `a<x/>` (10 MB too).
//  9  a meter stored into a user library whose unread element holds that many quotes as text:
//     stored, or refused with the file byte for byte as it was.
// 10  the largest honest files (full DALI-2 gateways, 2,000 M-Bus gateways, 100 MB of every model
//     as saved, a 127 MiB meter library): the read budget's and the model budget's peaks beside
//     their limits.
// 11  small elements that build large models or slow reads, at 2 and 20 MB: bare DMX modules,
//     SLIM IO, KNX, EnOcean and KNX Modbus-master converters as saved, DALI-2 devices of two
//     attributes, DALI lamps of their required attributes, empty meters in gateways and in a user
//     library, short names under a 1 MB namespace name. Goals: all the load takes within 4 times
//     the peak of the program's own M-Bus project of the same size in UTF-8 (or the read's budget,
//     4 times the bytes plus 64 MiB, where that is larger), time within 8 times its time.
//
// bench_file_bounds [--quick] [--items 1,2,3] [--cap-gb 8] [--timeout-s 150]
//   --quick      smaller sizes (100,000 attributes, 16 MiB, 10 MB; 2 MB for items 4 to 10): the goals are set for the full ones
//   --items      only the listed items
//   --cap-gb     address space of each child (RLIMIT_AS), GiB
//   --timeout-s  wall time of each child before it is stopped
//
// The files lie in a temporary folder, which is also each child's program and user folder.

#include "Itemrun.h"
#include "Memory.h"
#include "Projectbuild.h"
#include "app/Logging.h"
#include "app/Project.h"
#include "app/Settings.h"
#include "catalogue/Modelcatalogue.h"
#include "mbus/Mbuslibrary.h"
#include "platform/Exception.h"
#include "platform/Modelbudget.h"
#include "platform/Programfolder.h"
#include "platform/Registry.h"
#include "platform/Startupheap.h"
#include "platform/Xmldocument.h"
#include "support/PlainNode.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

struct TSizes {
    int Attributes = 1000000;
    qint64 TinyNodeBytes = 127LL * 1024 * 1024;
    qint64 Utf8Bytes = 100000000;
    std::vector<qint64> ShapeBytes = {20000000, 100000000}; // items 4 to 9
    std::vector<qint64> ModelShapeBytes = {2000000, 20000000}; // item 11
    std::vector<qint64> TinyConverterBytes = {10000000, 20000000, 100000000};
    int IndexedMeters = 200000;
    int DaliGateways = 15; // 64 lamps and 64 DALI-2 devices each: about 8.4 MB apiece
    int MBusGateways = 2000;
    qint64 LargeLibraryBytes = 127LL * 1024 * 1024;
    qint64 ManyConverterBytes = 100000000;
};

TSizes QuickSizes()
{
    TSizes s;
    s.Attributes = 100000;
    s.TinyNodeBytes = 16LL * 1024 * 1024;
    s.Utf8Bytes = 10000000;
    s.ShapeBytes = {2000000};
    s.ModelShapeBytes = {2000000};
    s.TinyConverterBytes = {1000000};
    s.IndexedMeters = 20000;
    s.DaliGateways = 2;
    s.MBusGateways = 200;
    s.LargeLibraryBytes = 12LL * 1024 * 1024;
    s.ManyConverterBytes = 10000000;
    return s;
}

constexpr double MB = 1e6;

void Print(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

QString G(long long n) { return QString::fromStdString(Grouped(n)); }

// ---- the goals -----------------------------------------------------------------------------------

struct TGoal {
    int Item;
    QString What;
    QString Figure;
    QString Limit;
    bool Met;
};
std::vector<TGoal> Goals;

void Goal(int item, const QString& what, const QString& figure, const QString& limit, bool met)
{
    Goals.push_back({item, what, figure, limit, met});
    Print(QStringLiteral("   goal: %1: %2 (goal %3) %4").arg(what, figure, limit, met ? "met" : "NOT MET"));
}

// ---- files ---------------------------------------------------------------------------------------

const QByteArray Utf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A file the program saved (UTF-16 with its declaration) as the same text in UTF-8, declared so.
QString SavedAsUtf8Text(const QString& path)
{
    QStringDecoder decode(QStringConverter::Utf16LE);
    QString text = decode(ReadBytes(path));
    text.replace(QStringLiteral("encoding=\"UTF-16\""), QStringLiteral("encoding=\"UTF-8\""));
    return text;
}

// ---- the child processes -------------------------------------------------------------------------

struct TPlace {
    QTemporaryDir Temp{QDir::tempPath() + QStringLiteral("/bench_file_bounds-XXXXXX")};
    QString File(const QString& name) const { return Temp.filePath(QStringLiteral("files/") + name); }
};

struct TChild {
    bool Started = false;
    bool TimedOut = false;
    int Signal = 0;
    int ExitCode = -1;
    double WallMs = 0;
    std::map<std::string, std::string> Values; // the child's "@ key=value" lines

    QString Value(const char* key) const
    {
        const auto it = Values.find(key);
        return it == Values.end() ? QString() : QString::fromStdString(it->second);
    }
    bool Has(const char* key) const { return Values.count(key) > 0; }
    // The step's time; for a child stopped before it reported one, its whole run (a lower bound).
    double StepMs() const { return Has("ms") ? Number("ms") : WallMs; }
    QString StepMsText() const
    {
        return (Has("ms") ? QString() : QStringLiteral("> ")) + QString::number(StepMs(), 'f', 0);
    }
    double Number(const char* key) const { return Value(key).toDouble(); }
    long long Integer(const char* key) const { return Value(key).toLongLong(); }
    bool Flag(const char* key) const { return Value(key) == QLatin1String("1"); }
    // An allocation failed or the child died of a signal: the cap, as far as can be told.
    bool HitCap() const
    {
        const QString texts = Value("error") + Value("problems") + Value("save_error") + Value("store_error");
        return Flag("alloc_failed") || texts.contains(QLatin1String("bad_alloc")) || texts.contains(QLatin1String("out of memory"))
               || (Signal != 0 && !TimedOut);
    }
    // The step finished: the child ended of itself, reported its figures and had all the memory
    // it asked for.
    bool Finished() const { return Started && !TimedOut && Signal == 0 && ExitCode == 0 && Has("done") && !HitCap(); }
    QString Fate(double capGiB, int timeoutS) const
    {
        if (!Started)
            return QStringLiteral("the child could not be started");
        if (TimedOut)
            return QStringLiteral("stopped after the time limit of %1 s").arg(timeoutS);
        if (Signal != 0)
            return QStringLiteral("died of signal %1 (%2)%3")
                .arg(Signal)
                .arg(QString::fromLatin1(strsignal(Signal)))
                .arg(Signal == SIGKILL || Signal == SIGABRT || Signal == SIGSEGV
                         ? QStringLiteral(", at the memory cap of %1 GiB as far as can be told").arg(capGiB)
                         : QString());
        if (ExitCode != 0)
            return QStringLiteral("ended with exit code %1").arg(ExitCode);
        if (HitCap())
            return QStringLiteral("an allocation failed at the memory cap of %1 GiB").arg(capGiB);
        return QString();
    }
};

struct TRunLimits {
    double CapGiB = 8;
    int TimeoutS = 150;
};
TRunLimits Limits;
QString PlaceDir; // the temporary folder the children work in

std::string SelfPath()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

void ParseChildLine(const std::string& line, TChild& child)
{
    if (line.rfind("@ ", 0) == 0) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            child.Values[line.substr(2, eq - 2)] = line.substr(eq + 1);
    } else if (!line.empty()) {
        std::printf("   | %s\n", line.c_str());
    }
}

// This program again with `--case` and the arguments, its address space capped, its standard
// output read into the result; stopped (SIGKILL) after the time limit.
TChild RunCase(const QStringList& arguments)
{
    std::vector<std::string> args{SelfPath(), "--case", PlaceDir.toStdString()};
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    TChild child;
    int out[2];
    if (::pipe(out) != 0)
        return child;
    std::fflush(nullptr);
    const rlim_t cap = rlim_t(Limits.CapGiB * 1024 * 1024 * 1024);
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return child;
    }
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const rlimit bound{cap, cap};
        if (::setrlimit(RLIMIT_AS, &bound) != 0)
            ::_exit(120);
        ::execv(argv[0], argv.data());
        ::_exit(121);
    }
    child.Started = true;
    ::close(out[1]);
    std::string pending;
    char block[4096];
    for (;;) {
        const qint64 left = qint64(Limits.TimeoutS) * 1000 - clock.elapsed();
        if (left <= 0) {
            child.TimedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::min<qint64>(left, 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(out[0], block, sizeof block);
        if (n <= 0)
            break;
        pending.append(block, size_t(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            ParseChildLine(pending.substr(0, end), child);
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.WallMs = double(clock.nsecsElapsed()) / 1e6;
    if (!pending.empty())
        ParseChildLine(pending, child);
    if (WIFSIGNALED(status))
        child.Signal = WTERMSIG(status);
    else if (WIFEXITED(status))
        child.ExitCode = WEXITSTATUS(status);
    if (child.TimedOut)
        child.Signal = 0;
    std::fflush(stdout);
    return child;
}

QString PeakText(const TChild& c)
{
    if (!c.Has("hwm_kib"))
        return QStringLiteral("?");
    return QStringLiteral("%1 MB (%2 MB before the step, address space up to %3 MB)")
        .arg(c.Number("hwm_kib") * 1024 / MB, 0, 'f', 0)
        .arg(c.Number("start_kib") * 1024 / MB, 0, 'f', 0)
        .arg(c.Number("vmpeak_kib") * 1024 / MB, 0, 'f', 0);
}

double PeakBytes(const TChild& c) { return c.Number("hwm_kib") * 1024; }

// ---- in the child --------------------------------------------------------------------------------

bool AllocationFailed = false;

void OnAllocationFailure()
{
    AllocationFailed = true;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

void Put(const char* key, const QString& value)
{
    QString flat = value;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    std::printf("@ %s=%s\n", key, qPrintable(flat.left(600)));
    std::fflush(stdout);
}
void Put(const char* key, double value) { Put(key, QString::number(value, 'f', 1)); }
void Put(const char* key, long long value) { Put(key, QString::number(value)); }

class TStepClock {
public:
    TStepClock() { Clock.start(); }
    double Ms() const { return double(Clock.nsecsElapsed()) / 1e6; }

private:
    QElapsedTimer Clock;
};

struct TLoaded {
    bool Read = false;
    QString Error;
    double Ms = 0;
};

TLoaded LoadProject(TProjectTree& tree, const QString& path)
{
    TLoaded loaded;
    tree.Logging = nullptr;
    tree.SetFileName(path);
    const TStepClock clock;
    try {
        loaded.Read = tree.LoadFromFile();
        if (!loaded.Read)
            loaded.Error = tree.LoadError();
    } catch (const std::exception& e) {
        loaded.Error = ExceptionText(e);
    }
    loaded.Ms = clock.Ms();
    return loaded;
}

void CaseLoadProject(const QString& path)
{
    TProjectTree tree;
    const TLoaded loaded = LoadProject(tree, path);
    Put("ms", loaded.Ms);
    Put("read", loaded.Read ? 1LL : 0LL);
    Put("error", loaded.Error);
    Put("caption", tree.Caption);
    Put("converters", (long long)tree.GetConverterCount());
}

// The model budget of the load or read that ended last, beside the read's.
void PutModelBudget()
{
    const TModelBudget::TFigures model = TModelBudget::LastEnded();
    Put("model_limit", (long long)model.Limit);
    Put("model_peak", (long long)model.Peak);
}

int MetersOf(const std::vector<TMBusLibraryShelf>& shelves)
{
    int n = 0;
    for (const TMBusLibraryShelf& s : shelves)
        n += int(s.Meters.size());
    return n;
}

void CaseReadLibrary(const QString& path)
{
    const TStepClock clock;
    const TMBusLibraryContent content = TMBusLibrary::Read(path, QString());
    Put("ms", clock.Ms());
    Put("meters", (long long)MetersOf(content.Maker));
    Put("problems", content.Problems.join(QStringLiteral(" | ")));
    Put("problem_lines", (long long)content.Problems.size());
    // A refusal is the list's last line, or is counted past its bound.
    const QString last = content.Problems.isEmpty() ? QString() : content.Problems.Lines().last();
    Put("refused", last.contains(QLatin1String("the rest of the file was skipped")) || last.contains(QLatin1String("not read"))
                           || last.contains(QLatin1String("nothing of it was kept"))
                       ? 1LL
                       : 0LL);
    Put("last_problem", last.left(300));
}

void CaseProjectRoundTrip(const QString& path)
{
    auto tree = std::make_unique<TProjectTree>();
    const TLoaded first = LoadProject(*tree, path);
    Put("load1_ms", first.Ms);
    Put("load1_read", first.Read ? 1LL : 0LL);
    Put("load1_error", first.Error);
    Put("converters1", (long long)tree->GetConverterCount());
    if (!first.Read)
        return;
    {
        const TStepClock clock;
        QString error;
        try {
            tree->SaveToFile();
        } catch (const std::exception& e) {
            error = ExceptionText(e);
        }
        Put("save_ms", clock.Ms());
        Put("save_error", error);
        Put("saved_bytes", (long long)FileBytes(path));
    }
    tree.reset();
    TProjectTree again;
    const TLoaded second = LoadProject(again, path);
    Put("load2_ms", second.Ms);
    Put("load2_read", second.Read ? 1LL : 0LL);
    Put("load2_error", second.Error);
    Put("converters2", (long long)again.GetConverterCount());
}

// The meter a store writes, as the library dialog stores one.
std::unique_ptr<TMBusMeter> StoredMeter()
{
    auto stored = std::make_unique<TMBusMeter>();
    TMBusMeter& meter = *stored;
    meter.Caption = QStringLiteral("Wärmezähler");
    meter.PrimaryAddress = 7;
    meter.SecondaryAddress = 0x07012C2D12345678ULL;
    meter.Manufacturer = QStringLiteral("KAM");
    for (int v = 0; v < 20; ++v) {
        TMBusDatapoint* dp = meter.Datapoints.AddDatapoint(int16_t(v));
        dp->Caption = QStringLiteral("Wert %1").arg(v);
        dp->MBUSDataRecord = v + 1;
        dp->MBDatatype = 11;
    }
    return stored;
}

// The user's library (the older group's file name in the user folder) read as the dialog reads
// it into a fresh library.
struct TLoadedLibrary {
    std::unique_ptr<TPlainNode> Maker = std::make_unique<TPlainNode>(QStringLiteral("maker"));
    std::unique_ptr<TPlainNode> User = std::make_unique<TPlainNode>(QStringLiteral("user"));
    std::unique_ptr<TMBusLibrary> Library = std::make_unique<TMBusLibrary>(OlderLibraryFiles);
    double Ms = 0;

    TLoadedLibrary()
    {
        const TStepClock clock;
        Library->Load(*Maker, *User);
        Ms = clock.Ms();
    }
    void Report(const char* msKey, const char* metersKey, const char* problemsKey) const
    {
        Put(msKey, Ms);
        Put(metersKey, (long long)Library->LibraryMeters.Count());
        Put(problemsKey, Library->Problems.join(QStringLiteral(" | ")));
    }
    // One meter stored into the first manufacturer (StoreMeter and SaveToFile, as the library
    // dialog does); its time, what was refused and the size of the file after it.
    double StoreOne()
    {
        TTreeNode* manufacturer = User->Count() > 0 ? User->Item(0) : Library->AddManufacturer(QStringLiteral("Hersteller"));
        const TStepClock clock;
        QString error;
        try {
            Library->StoreMeter(*StoredMeter(), *manufacturer, QStringLiteral("gespeicherter Zähler"));
            Library->SaveToFile();
        } catch (const std::exception& e) {
            error = ExceptionText(e);
        }
        const double ms = clock.Ms();
        Put("store_ms", ms);
        Put("store_error", error);
        Put("saved_bytes", (long long)FileBytes(Library->UserPath()));
        return ms;
    }
};

QString UserLibraryPath(const QString& userFolder) { return QDir(userFolder).filePath(QLatin1String(OlderLibraryFiles.UserFile)); }

// The user's library read, one meter stored and written, then read again.
void CaseLibraryRoundTrip()
{
    {
        TLoadedLibrary first;
        first.Report("read1_ms", "meters1", "problems1");
        first.StoreOne();
    }
    TLoadedLibrary().Report("read2_ms", "meters2", "problems2");
}

// The file's SHA-256, read in blocks so that the digest adds no file-sized peak of its own.
QByteArray Digest(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    return hash.result();
}

// The user's library read and one meter stored: the two steps' time, and whether a refused store
// left the file byte for byte as it was.
void CaseLibraryStore(const QString& userFolder)
{
    const QString path = UserLibraryPath(userFolder);
    const QByteArray before = Digest(path);
    TLoadedLibrary library;
    library.Report("read1_ms", "meters1", "problems1");
    const double storeMs = library.StoreOne();
    Put("ms", library.Ms + storeMs);
    Put("unchanged", Digest(path) == before ? 1LL : 0LL);
}

// The child's side: one case in a fresh process. It ends with _exit once its figures are out, so
// that no large tree is taken apart for nothing.
int RunChild(int argc, char** argv)
{
    std::set_new_handler(OnAllocationFailure);
    // The memory allocator as the program has it once started: large blocks mapped on their own
    // and given back when freed, so a peak is what was held, not what the heap kept of it.
    BeginStartupHeap();
    EndStartupHeap();
    const QString place = QString::fromLocal8Bit(argv[2]);
    const QString which = QString::fromLatin1(argv[3]);
    const QString path = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    QApplication app(argc, argv);
    TScopedProgramFolders folders(place + QStringLiteral("/prog"), place + QStringLiteral("/user"), "Brimlet2025");
    TScopedRegistryStore registry(place + QStringLiteral("/registry.conf"));
    Put("start_kib", (long long)PeakKiB());
    try {
        if (which == QLatin1String("load-project"))
            CaseLoadProject(path);
        else if (which == QLatin1String("read-library"))
            CaseReadLibrary(path);
        else if (which == QLatin1String("project-roundtrip"))
            CaseProjectRoundTrip(path);
        else if (which == QLatin1String("library-roundtrip"))
            CaseLibraryRoundTrip();
        else if (which == QLatin1String("library-store"))
            CaseLibraryStore(place + QStringLiteral("/user"));
        else {
            std::fprintf(stderr, "unknown case %s\n", argv[3]);
            ::_exit(2);
        }
    } catch (const std::exception& e) {
        Put("error", QStringLiteral("uncaught: ") + ExceptionText(e));
    }
    const TXmlBudget::TFigures budget = TXmlBudget::LastEnded();
    Put("budget_limit", (long long)budget.Limit);
    Put("budget_peak", (long long)budget.Peak);
    PutModelBudget();
    Put("hwm_kib", (long long)PeakKiB());
    Put("vmpeak_kib", (long long)StatusKiB("VmPeak:"));
    Put("alloc_failed", AllocationFailed ? 1LL : 0LL);
    Put("done", 1LL);
    std::fflush(nullptr);
    ::_exit(0);
}

// ---- item 1: attribute names that collide ---------------------------------------------------------

// The hash the reader put attribute names into its table with, up to cb695b9: 64-bit FNV-1a,
// no seed, over UTF-16 code units (an ASCII name's units are its bytes).
constexpr uint64_t FnvOffset = 14695981039346656037ull;
constexpr uint64_t FnvPrime = 1099511628211ull;

uint64_t OldNameHash(std::string_view name)
{
    uint64_t h = FnvOffset;
    for (const char c : name)
        h = (h ^ uint64_t(uchar(c))) * FnvPrime;
    return h;
}

// The table the reader builds for an element of n attributes: a power of two, at least 16 and at
// least twice n (TXmlTree's SlotCount).
uint64_t OldSlotCount(int attributes)
{
    uint64_t size = 16;
    while (size < uint64_t(2) * uint64_t(attributes))
        size *= 2;
    return size;
}

const std::string_view NameCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int NameLength = 16;
constexpr int SharedBits = 22; // enough for a table of 2^22 slots: 2,097,152 attributes
constexpr uint64_t SharedMask = (uint64_t(1) << SharedBits) - 1;
constexpr uint64_t SharedLowBits = 0x2a5f31; // any value

// Names of NameLength characters whose old hash has SharedLowBits as its low SharedBits bits.
// The low bits of FNV-1a depend on the low bits alone (xor and multiplication carry upwards
// only), and the prime is odd, so a step can be undone: every 3-character ending is run
// backwards from the wanted bits to the state it needs before it, and prefixes ('k' and a
// counter in base 62) are hashed forwards until their state is one an ending needs.
std::vector<std::string> CollidingNames(int count)
{
    uint64_t inverse = FnvPrime; // Newton's iteration for the inverse modulo 2^64
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - FnvPrime * inverse;
    constexpr int EndLength = 3;
    const size_t base = NameCharacters.size();
    std::vector<int32_t> first(size_t(1) << SharedBits, -1); // per needed state, the first ending
    std::vector<int32_t> next;                               // the next ending needing that state
    std::vector<std::string> ends;
    for (size_t i = 0; i < base * base * base; ++i) {
        std::string end = {NameCharacters[i / (base * base)], NameCharacters[(i / base) % base], NameCharacters[i % base]};
        uint64_t state = SharedLowBits;
        for (int k = EndLength - 1; k >= 0; --k)
            state = ((state * inverse) & SharedMask) ^ uint64_t(uchar(end[size_t(k)]));
        next.push_back(first[state]);
        first[state] = int32_t(ends.size());
        ends.push_back(std::move(end));
    }
    std::vector<std::string> names;
    names.reserve(size_t(count));
    std::string prefix(size_t(NameLength - EndLength), 'a');
    prefix[0] = 'k';
    // The prefix's last character varies fastest: the state before it is hashed once per 62.
    const size_t last = prefix.size() - 1;
    for (uint64_t counter = 0; int(names.size()) < count; ++counter) {
        uint64_t c = counter;
        for (size_t k = last - 1; k >= 1; --k, c /= base)
            prefix[k] = NameCharacters[c % base];
        uint64_t head = FnvOffset;
        for (size_t k = 0; k < last; ++k)
            head = (head ^ uint64_t(uchar(prefix[k]))) * FnvPrime;
        for (size_t x = 0; x < base && int(names.size()) < count; ++x) {
            prefix[last] = NameCharacters[x];
            const uint64_t state = (head ^ uint64_t(uchar(prefix[last]))) * FnvPrime;
            for (int32_t e = first[state & SharedMask]; e >= 0 && int(names.size()) < count; e = next[size_t(e)])
                names.push_back(prefix + ends[size_t(e)]);
        }
    }
    return names;
}

// Distinct random names of the same length (a lower-case letter first, never 'x', so that no name
// starts with "xml").
std::vector<std::string> RandomNames(int count)
{
    std::mt19937_64 random(20240611);
    std::unordered_set<std::string> seen;
    std::vector<std::string> names;
    names.reserve(size_t(count));
    while (int(names.size()) < count) {
        std::string name(NameLength, 'a');
        do
            name[0] = NameCharacters[random() % 26];
        while (name[0] == 'x');
        for (size_t k = 1; k < name.size(); ++k)
            name[k] = NameCharacters[random() % NameCharacters.size()];
        if (seen.insert(name).second)
            names.push_back(std::move(name));
    }
    return names;
}

// How many slots of the old table for `attributes` the names start in.
size_t StartSlots(const std::vector<std::string>& names, int attributes)
{
    const uint64_t mask = OldSlotCount(attributes) - 1;
    std::unordered_set<uint64_t> starts;
    for (const std::string& n : names)
        starts.insert(OldNameHash(n) & mask);
    return starts.size();
}

QByteArray AttributeRun(const std::vector<std::string>& names)
{
    QByteArray run;
    run.reserve(qsizetype(names.size() * (NameLength + 6)));
    for (const std::string& n : names) {
        run += ' ';
        run += QByteArray::fromStdString(n);
        run += "=\"v\"";
    }
    return run;
}

// The meter the library file with the long root holds, so that a read shows it got past the root.
const QByteArray OneMeter = "<meter primary_adr=\"3\" caption=\"one\"><value index=\"0\" caption=\"v0\" exponent=\"-3\" "
                            "datatype=\"2\"/></meter>";

void AttributeNames(const TPlace& place, const TSizes& s)
{
    Print(QStringLiteral("\n== 1  one element of %1 attributes: names that collide in the name table against random names")
              .arg(G(s.Attributes)));
    const uint64_t tableSize = OldSlotCount(s.Attributes + 1);
    Print(QStringLiteral("   colliding names: built against the reader's hash up to cb695b9 (64-bit FNV-1a without seed over "
                         "UTF-16 units, linear probing in a power-of-two table); all share the low %1 bits 0x%2 of that hash. "
                         "A reader with a seeded or other hash sees them as ordinary names.")
              .arg(SharedBits)
              .arg(SharedLowBits, 0, 16));
    QElapsedTimer clock;
    clock.start();
    const std::vector<std::string> colliding = CollidingNames(s.Attributes);
    const double collidingMs = double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    const std::vector<std::string> random = RandomNames(s.Attributes);
    const double randomMs = double(clock.nsecsElapsed()) / 1e6;
    const std::unordered_set<std::string> distinct(colliding.begin(), colliding.end());
    Print(QStringLiteral("   names of %1 characters; made in %2 ms (colliding, %3 distinct) and %4 ms (random), not in the times below")
              .arg(NameLength)
              .arg(collidingMs, 0, 'f', 0)
              .arg(G(qint64(distinct.size())))
              .arg(randomMs, 0, 'f', 0));
    Print(QStringLiteral("   in the old table of %1 slots (%2 attributes with caption or type) the colliding names start in %3 "
                         "slot(s), the random ones in %4")
              .arg(G(qint64(tableSize)))
              .arg(G(s.Attributes + 1))
              .arg(G(qint64(StartSlots(colliding, s.Attributes + 1))))
              .arg(G(qint64(StartSlots(random, s.Attributes + 1)))));

    struct TRoot {
        const char* Name;
        QByteArray Head, Tail;
        bool Project;
    };
    const TRoot roots[] = {
        {"project root (caption after them), TProjectTree::LoadFromFile", Utf8Declaration + "<project",
         " caption=\"c\">\n</project>\n", true},
        {"meter library root (type after them), TMBusLibrary::Read", Utf8Declaration + "<database",
         " type=\"MBUS METERS\"><manufacturer name=\"m\">" + OneMeter + "</manufacturer></database>\n", false},
    };
    for (const TRoot& root : roots) {
        Print(QStringLiteral("-- %1").arg(QLatin1String(root.Name)));
        double ms[2] = {0, 0};
        bool finished[2] = {false, false};
        bool timed[2] = {false, false}; // false: stopped, the time is a lower bound
        const std::vector<std::string>* sets[2] = {&random, &colliding};
        const char* setNames[2] = {"random names", "colliding names"};
        for (int k = 0; k < 2; ++k) {
            const QString path = place.File(QStringLiteral("attributes-%1-%2.xml").arg(root.Project ? "project" : "library").arg(k));
            WriteBytes(path, root.Head + AttributeRun(*sets[k]) + root.Tail);
            const TChild c = RunCase({root.Project ? QStringLiteral("load-project") : QStringLiteral("read-library"), path});
            const QString fate = c.Fate(Limits.CapGiB, Limits.TimeoutS);
            QString outcome;
            bool right = false;
            if (root.Project) {
                right = c.Flag("read") && c.Value("caption") == QLatin1String("c");
                outcome = right ? QStringLiteral("read, caption \"c\"") : QStringLiteral("NOT READ: ") + c.Value("error");
            } else {
                right = c.Integer("meters") == 1;
                outcome = right ? QStringLiteral("read, its one meter there")
                                : QStringLiteral("NOT READ (%1 meters): %2").arg(c.Value("meters"), c.Value("problems"));
            }
            finished[k] = c.Finished();
            ms[k] = c.StepMs();
            timed[k] = c.Has("ms");
            Print(QStringLiteral("   %1: %2 bytes, %3 ms%4; peak %5; %6")
                      .arg(QLatin1String(setNames[k]), -16)
                      .arg(G(FileBytes(path)))
                      .arg(c.StepMsText())
                      .arg(fate.isEmpty() ? QString() : QStringLiteral(" (") + fate + QLatin1Char(')'))
                      .arg(PeakText(c))
                      .arg(c.Has("done") ? outcome : QStringLiteral("no result")));
            QFile::remove(path);
        }
        const double ratio = ms[1] / ms[0];
        const bool met = finished[0] && finished[1] && ratio <= 1.5;
        Goal(1, QStringLiteral("%1 attributes, %2: colliding / random").arg(G(s.Attributes), QLatin1String(root.Project ? "project root" : "library root")),
             (timed[1] ? QString() : QStringLiteral("> ")) + QStringLiteral("%1x").arg(ratio, 0, 'f', 2),
             QStringLiteral("<= 1.5x"), met);
    }
}

// ---- item 2: files of tiny nodes ----------------------------------------------------------------

// Writes head, then piece(0), piece(1), ... as long as they fit before the tail within `bytes`,
// then the tail; the number of pieces written.
qint64 WriteFilled(const QString& path, const QByteArray& head, const QByteArray& tail, qint64 bytes,
                   const std::function<QByteArray(qint64)>& piece)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    QByteArray buffer = head;
    qint64 total = head.size();
    qint64 n = 0;
    for (;; ++n) {
        const QByteArray next = piece(n);
        if (next.isEmpty() || total + next.size() + tail.size() > bytes)
            break;
        buffer += next;
        total += next.size();
        if (buffer.size() >= (1 << 20)) {
            file.write(buffer);
            buffer.clear();
        }
    }
    file.write(buffer + tail);
    return n;
}

// A project of one M-Bus gateway as the program saves it, in UTF-8, in three parts: what comes
// before its converter element, the element, and what comes after.
struct TSavedGateway {
    QByteArray Head, Converter, Tail;
    bool Found = false;
    static constexpr QLatin1String EndTag{"</converter>"};
    // The converter's content, where more can go in.
    QByteArray Open() const { return Converter.left(Converter.size() - EndTag.size()); }
};

// A project of one converter as `fill` makes it and the program saves it, in UTF-8, in three parts.
TSavedGateway SavedElement(const TPlace& place, const std::function<void(TProjectTree&)>& fill)
{
    const QString path = place.File(QStringLiteral("gateway.bpj"));
    {
        TProjectTree tree;
        tree.Logging = nullptr;
        fill(tree);
        tree.SetFileName(path);
        tree.SaveToFile();
    }
    const QString text = SavedAsUtf8Text(path);
    QFile::remove(path);
    TSavedGateway g;
    const qsizetype start = text.indexOf(QStringLiteral("<converter"));
    const qsizetype endTag = text.lastIndexOf(TSavedGateway::EndTag);
    if (start < 0)
        return g;
    // A gateway without meters may be written as an empty-element tag.
    const qsizetype end = endTag >= 0 ? endTag + TSavedGateway::EndTag.size() : text.indexOf(QStringLiteral("/>"), start) + 2;
    g.Found = end > start;
    g.Head = text.left(start).toUtf8();
    g.Converter = text.mid(start, end - start).toUtf8();
    g.Tail = text.mid(end).toUtf8();
    if (endTag < 0) // as the others: start tag, content, end tag
        g.Converter = g.Converter.left(g.Converter.size() - 2) + ">" + QByteArray(TSavedGateway::EndTag.data());
    return g;
}

TSavedGateway SavedGateway(const TPlace& place, int meters, int values)
{
    return SavedElement(place, [&](TProjectTree& tree) { FillMBusProject(tree, 1, meters, values); });
}

// head, then `a<x/>` up to `bytes` in all (a few more a's in the first text where 5 does not
// divide), then tail. Returns the number of `a<x/>`.
qint64 WriteTinyNodes(const QString& path, const QByteArray& head, const QByteArray& tail, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    const qint64 room = bytes - head.size() - tail.size();
    const qint64 units = room / 5;
    file.write(head);
    file.write(QByteArray(room % 5, 'a'));
    const QByteArray block = QByteArray("a<x/>").repeated(13107); // 65,535 bytes
    qint64 left = units;
    for (; left >= 13107; left -= 13107)
        file.write(block);
    file.write(QByteArray("a<x/>").repeated(left));
    file.write(tail);
    return units;
}

// A project of M-Bus gateways (8 meters of 16 values) as the program saves it, of about `bytes`
// and not over them.
void SaveNormalProject(const QString& path, qint64 bytes, int* gateways)
{
    constexpr int Sample = 16;
    {
        TProjectTree tree;
        tree.Logging = nullptr;
        FillMBusProject(tree, Sample);
        tree.SetFileName(path);
        tree.SaveToFile();
    }
    const qint64 sample = FileBytes(path);
    qint64 empty = 0;
    {
        TProjectTree tree;
        tree.Logging = nullptr;
        tree.SetFileName(path);
        tree.SaveToFile();
        empty = FileBytes(path);
    }
    const qint64 perGateway = (sample - empty) / Sample;
    *gateways = int((bytes - empty) / (perGateway + 1));
    TProjectTree tree;
    tree.Logging = nullptr;
    FillMBusProject(tree, *gateways);
    tree.SetFileName(path);
    tree.SaveToFile();
}

void TinyNodes(const TPlace& place, const TSizes& s)
{
    Print(QStringLiteral("\n== 2  %1 bytes (%2 MiB) of `a<x/>`: peak memory and time, each case in a child of its own")
              .arg(G(s.TinyNodeBytes))
              .arg(double(s.TinyNodeBytes) / 1024 / 1024, 0, 'f', 0));
    const QString normalPath = place.File(QStringLiteral("normal.bpj"));
    int gateways = 0;
    QElapsedTimer clock;
    clock.start();
    SaveNormalProject(normalPath, s.TinyNodeBytes, &gateways);
    Print(QStringLiteral("   normal project: %1 M-Bus gateways of 8 meters of 16 values, %2 bytes as the program saves it (made in %3 s)")
              .arg(G(gateways))
              .arg(G(FileBytes(normalPath)))
              .arg(double(clock.elapsed()) / 1000, 0, 'f', 1));
    const TChild normal = RunCase({QStringLiteral("load-project"), normalPath});
    const bool normalRead = normal.Finished() && normal.Flag("read") && normal.Integer("converters") == gateways;
    Print(QStringLiteral("   normal project load: %1 ms, peak %2; %3%4")
              .arg(normal.Number("ms"), 0, 'f', 0)
              .arg(PeakText(normal))
              .arg(normalRead ? QStringLiteral("read, %1 converters").arg(G(gateways))
                              : QStringLiteral("NOT READ: ") + normal.Value("error"))
              .arg(normal.Fate(Limits.CapGiB, Limits.TimeoutS)));
    QFile::remove(normalPath);

    // The converter element: one M-Bus gateway with a meter of one value as the program saves it,
    // in UTF-8.
    const TSavedGateway gateway = SavedGateway(place, 1, 1);
    if (!gateway.Found)
        Print(QStringLiteral("   the saved gateway has no converter element: case b is left out"));

    struct TCase {
        const char* Name;
        QByteArray Head, Tail;
        bool Project;
    };
    std::vector<TCase> cases = {
        {"a  as the content of <c>, a child of the project's root it does not read", Utf8Declaration + "<project caption=\"c\"><c>",
         "</c></project>\n", true},
    };
    if (gateway.Found)
        cases.push_back({"b  inside a converter element (an M-Bus gateway with a meter, before its end tag)", gateway.Head + gateway.Open(),
                         TSavedGateway::EndTag.data() + gateway.Tail, true});
    cases.push_back({"c  a meter library, inside its one manufacturer (TMBusLibrary::Read as at start)",
                     Utf8Declaration + "<database type=\"MBUS METERS\"><manufacturer name=\"m\">",
                     "</manufacturer></database>\n", false});
    const double memoryLimit = 4.0 * double(s.TinyNodeBytes) + 100 * MB;
    for (const TCase& k : cases) {
        const QString path = place.File(QStringLiteral("tiny.xml"));
        const qint64 units = WriteTinyNodes(path, k.Head, k.Tail, s.TinyNodeBytes);
        const TChild c = RunCase({k.Project ? QStringLiteral("load-project") : QStringLiteral("read-library"), path});
        QFile::remove(path);
        const QString fate = c.Fate(Limits.CapGiB, Limits.TimeoutS);
        QString outcome;
        if (!c.Has("done"))
            outcome = QStringLiteral("no result");
        else if (k.Project)
            outcome = c.Flag("read") ? QStringLiteral("read (%1 converters)").arg(c.Value("converters"))
                                     : QStringLiteral("REFUSED: ") + c.Value("error");
        else
            outcome = c.Value("problems").isEmpty() ? QStringLiteral("read (%1 meters)").arg(c.Value("meters"))
                                                    : QStringLiteral("%1 meters; refused: %2").arg(c.Value("meters"), c.Value("problems"));
        const double ms = c.StepMs();
        Print(QStringLiteral("-- %1").arg(QLatin1String(k.Name)));
        Print(QStringLiteral("   %1 bytes, %2 x `a<x/>` (%3 nodes): %4 ms%5; peak %6; %7")
                  .arg(G(s.TinyNodeBytes))
                  .arg(G(units))
                  .arg(G(2 * units))
                  .arg(c.StepMsText())
                  .arg(fate.isEmpty() ? QString() : QStringLiteral(" (") + fate + QLatin1Char(')'))
                  .arg(PeakText(c))
                  .arg(outcome));
        const QString label = QString::fromLatin1(k.Name).left(1);
        if (c.Has("hwm_kib"))
            Goal(2, QStringLiteral("case %1: peak memory").arg(label), QStringLiteral("%1 MB").arg(PeakBytes(c) / MB, 0, 'f', 0),
                 QStringLiteral("<= %1 MB").arg(memoryLimit / MB, 0, 'f', 0), c.Finished() && PeakBytes(c) <= memoryLimit);
        else
            Goal(2, QStringLiteral("case %1: peak memory").arg(label), fate, QStringLiteral("<= %1 MB").arg(memoryLimit / MB, 0, 'f', 0),
                 false);
        const double normalMs = normal.Number("ms");
        Goal(2, QStringLiteral("case %1: time / normal project's load").arg(label),
             (c.Has("ms") ? QString() : QStringLiteral("> ")) + QStringLiteral("%1x").arg(ms / normalMs, 0, 'f', 2),
             QStringLiteral("<= 4x"), c.Finished() && normalRead && ms <= 4 * normalMs);
    }
}

// ---- item 3: UTF-8 files near the limit -----------------------------------------------------------

// One step of a child that reads and writes a file: its time and what came of it.
void StepLine(const char* step, const TChild& c, const char* msKey, const QString& outcome)
{
    if (c.Has(msKey))
        Print(QStringLiteral("   %1 %2 ms, %3").arg(QLatin1String(step), -12).arg(c.Number(msKey), 0, 'f', 0).arg(outcome));
}

// A write's outcome and the size of the file after it, beside the reader's limit.
QString Written(const TChild& c, const char* errorKey, const char* done)
{
    const long long bytes = c.Integer("saved_bytes");
    return (c.Value(errorKey).isEmpty() ? QLatin1String(done) : QStringLiteral("REFUSED: ") + c.Value(errorKey))
           + QStringLiteral("; the file is now %1 bytes (%2 the limit)").arg(G(bytes)).arg(bytes > XmlMaxWrittenBytes() ? "over" : "within");
}

// How the child ended, where it did not end of itself, and its peak.
void EndLine(const TChild& c)
{
    const QString fate = c.Fate(Limits.CapGiB, Limits.TimeoutS);
    if (!fate.isEmpty())
        Print(QStringLiteral("   the child %1").arg(fate));
    Print(QStringLiteral("   peak %1").arg(PeakText(c)));
}

// The count a child reported last, or why there is none.
QString Count(const TChild& c, const char* key)
{
    if (c.Has(key))
        return G(c.Integer(key));
    const QString fate = c.Fate(Limits.CapGiB, Limits.TimeoutS);
    return QStringLiteral("none (%1)").arg(fate.isEmpty() ? QStringLiteral("not reached") : fate);
}

// A meter library of manufacturers of 50 meters of 20 values, each meter as a project writes it,
// of `bytes` at most, in UTF-8 or (as the program writes it) UTF-16; the meters written.
qint64 WriteHonestLibrary(const QString& path, qint64 bytes, QStringConverter::Encoding encoding)
{
    TMBusMeter meter;
    meter.SecondaryAddress = 0x07012C2D12345678ULL;
    meter.Manufacturer = QStringLiteral("KAM");
    for (int v = 0; v < 20; ++v) {
        TMBusDatapoint* dp = meter.Datapoints.AddDatapoint(int16_t(v));
        dp->Caption = QStringLiteral("Wert %1 des Zählers").arg(v);
        dp->MBUSDataRecord = 1;
        dp->MBUSDataIndex = v * 6;
        dp->MBDatatype = 11;
    }
    meter.Caption = QStringLiteral("@CAPTION@");
    QString meterText;
    {
        TXmlWriter w(&meterText);
        w.setAutoFormatting(true);
        w.writeStartElement(QStringLiteral("meter"));
        meter.SaveToXML(w);
        w.writeEndElement();
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    constexpr int PerManufacturer = 50;
    const bool utf8 = encoding == QStringConverter::Utf8;
    QStringEncoder encode(encoding);
    const QByteArray head = (utf8 ? QByteArray() : QByteArray("\xFF\xFE", 2))
                            + encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<database type=\"MBUS METERS\">\n")
                                         .arg(QLatin1String(utf8 ? "UTF-8" : "UTF-16")));
    const qint64 manufacturers = WriteFilled(path, head, encode(QStringLiteral("</database>\n")), bytes, [&](qint64 m) {
        QString part = QStringLiteral("<manufacturer name=\"Hersteller %1\">\n").arg(m);
        for (int k = 0; k < PerManufacturer; ++k)
            part += QString(meterText).replace(QStringLiteral("@CAPTION@"), QStringLiteral("Zähler %1").arg(m * PerManufacturer + k + 1));
        part += QStringLiteral("</manufacturer>\n");
        return QByteArray(encode(part));
    });
    return manufacturers * PerManufacturer;
}

void Utf8Files(const TPlace& place, const TSizes& s)
{
    Print(QStringLiteral("\n== 3  a %1-byte UTF-8 project and user library (declared encoding=\"UTF-8\"), read, saved, read again")
              .arg(G(s.Utf8Bytes)));
    Print(QStringLiteral("   the reader's size limit: %1 bytes in UTF-8, %2 bytes in UTF-16 (what the program writes)")
              .arg(G(XmlLimits().FileUnits))
              .arg(G(XmlMaxWrittenBytes())));

    // The project: a program-saved one of 10 gateways in UTF-8, its converters repeated.
    constexpr int Sample = 10;
    const QString path = place.File(QStringLiteral("utf8.bpj"));
    {
        TProjectTree tree;
        tree.Logging = nullptr;
        tree.SetCaption(QStringLiteral("Zählerprojekt"));
        FillMBusProject(tree, Sample);
        tree.SetFileName(path);
        tree.SaveToFile();
    }
    const QString text = SavedAsUtf8Text(path);
    const qsizetype bodyStart = text.indexOf(QLatin1Char('>'), text.indexOf(QStringLiteral("<project"))) + 1;
    const qsizetype bodyEnd = text.lastIndexOf(QStringLiteral("</project>"));
    const QByteArray head = text.left(bodyStart).toUtf8();
    const QByteArray body = text.mid(bodyStart, bodyEnd - bodyStart).toUtf8();
    const QByteArray tail = text.mid(bodyEnd).toUtf8();
    const qint64 repeats = WriteFilled(path, head, tail, s.Utf8Bytes, [&body](qint64) { return body; });
    const qint64 converters = repeats * Sample;
    Print(QStringLiteral("-- project: %1 bytes, %2 M-Bus gateways (8 meters of 16 values)").arg(G(FileBytes(path))).arg(G(converters)));
    const TChild p = RunCase({QStringLiteral("project-roundtrip"), path});
    const auto loaded = [&p](const char* read, const char* count, const char* error) {
        return p.Flag(read) ? QStringLiteral("read, %1 converters").arg(G(p.Integer(count)))
                            : QStringLiteral("REFUSED: ") + p.Value(error);
    };
    StepLine("load:", p, "load1_ms", loaded("load1_read", "converters1", "load1_error"));
    StepLine("save:", p, "save_ms", Written(p, "save_error", "saved"));
    StepLine("load again:", p, "load2_ms", loaded("load2_read", "converters2", "load2_error"));
    EndLine(p);
    QFile::remove(path);
    Goal(3, QStringLiteral("UTF-8 project: converters after load, save, load"), Count(p, "converters2"),
         QStringLiteral("= %1").arg(G(converters)), p.Finished() && p.Flag("load2_read") && p.Integer("converters2") == converters);

    // The user library: manufacturers of 50 meters of 20 values, each meter as a project writes it.
    const QString libraryPath = UserLibraryPath(place.Temp.filePath(QStringLiteral("user")));
    const qint64 meters = WriteHonestLibrary(libraryPath, s.Utf8Bytes, QStringConverter::Utf8);
    Print(QStringLiteral("-- user library: %1 bytes, %2 meters of 20 values").arg(G(FileBytes(libraryPath))).arg(G(meters)));
    const TChild l = RunCase({QStringLiteral("library-roundtrip")});
    const auto metersRead = [&l](const char* count, const char* problems) {
        return QStringLiteral("%1 meters").arg(G(l.Integer(count)))
               + (l.Value(problems).isEmpty() ? QString() : QStringLiteral("; problems: ") + l.Value(problems));
    };
    StepLine("read:", l, "read1_ms", metersRead("meters1", "problems1"));
    StepLine("store one:", l, "store_ms", Written(l, "store_error", "written"));
    StepLine("read again:", l, "read2_ms", metersRead("meters2", "problems2"));
    EndLine(l);
    // Stored or refused, every meter of the file is still there; the stored one too where it
    // was written.
    const long long expected = meters + (l.Value("store_error").isEmpty() ? 1 : 0);
    Goal(3, QStringLiteral("UTF-8 user library: meters after read, store one, read"), Count(l, "meters2"),
         QStringLiteral("= %1%2").arg(G(expected)).arg(l.Value("store_error").isEmpty() ? " (with the stored one)" : " (store refused)"),
         l.Finished() && l.Integer("meters1") == meters && l.Integer("meters2") == expected);
    QFile::remove(libraryPath);
}

// ---- items 4 to 10: shapes against honest files of the same size ---------------------------------

enum class TRead { Project, Library, Store };

QString CaseName(TRead r)
{
    switch (r) {
    case TRead::Project:
        return QStringLiteral("load-project");
    case TRead::Library:
        return QStringLiteral("read-library");
    case TRead::Store:
        break;
    }
    return QStringLiteral("library-store");
}

// What a child's read came to, in words.
struct TOutcome {
    QString Text;
    bool Done = false;    // the file was read (or the meter stored)
    bool Refused = false; // the reader or the store refused it
};

TOutcome OutcomeOf(const TChild& c, TRead r)
{
    TOutcome o;
    if (!c.Has("done")) {
        o.Text = QStringLiteral("no result");
        return o;
    }
    switch (r) {
    case TRead::Project:
        o.Done = c.Flag("read");
        o.Refused = !o.Done;
        o.Text = o.Done ? QStringLiteral("read, %1 converters").arg(G(c.Integer("converters"))) : QStringLiteral("refused: ") + c.Value("error");
        break;
    case TRead::Library:
        o.Refused = c.Flag("refused");
        o.Done = !o.Refused;
        o.Text = QStringLiteral("%1 meters, %2 problem lines").arg(G(c.Integer("meters")), G(c.Integer("problem_lines")))
                 + (c.Value("last_problem").isEmpty() ? QString()
                                                      : QStringLiteral("; %1: %2").arg(o.Refused ? "refused" : "last").arg(c.Value("last_problem").right(240)));
        break;
    case TRead::Store:
        o.Refused = !c.Value("store_error").isEmpty();
        o.Done = c.Has("store_ms") && !o.Refused;
        o.Text = QStringLiteral("read %1 meters, ").arg(G(c.Integer("meters1")))
                 + (o.Refused ? QStringLiteral("store refused (%1): %2").arg(c.Flag("unchanged") ? "file unchanged" : "FILE CHANGED", c.Value("store_error").left(240))
                              : QStringLiteral("stored; the file is now %1 bytes").arg(G(c.Integer("saved_bytes"))));
        break;
    }
    return o;
}

QString MBText(double bytes) { return QStringLiteral("%1 MB").arg(bytes / MB, 0, 'f', 0); }
QString SizeText(qint64 bytes) { return QStringLiteral("%1 MB").arg(double(bytes) / MB, 0, 'f', bytes < 10 * MB ? 1 : 0); }

struct THonest {
    qint64 Bytes = 0;
    TChild Child;
    bool Ok = false;
};
std::map<std::pair<int, qint64>, THonest> HonestRuns;

// The honest file of the read and size, as the program writes it (UTF-16), read once in a child
// of its own: M-Bus gateways of 8 meters of 16 values, or a library of manufacturers of 50 meters
// of 20 values.
const THonest& Honest(const TPlace& place, TRead r, qint64 bytes)
{
    const auto key = std::make_pair(int(r), bytes);
    const auto found = HonestRuns.find(key);
    if (found != HonestRuns.end())
        return found->second;
    THonest& h = HonestRuns[key];
    QString path, what;
    if (r == TRead::Project) {
        path = place.File(QStringLiteral("honest.bpj"));
        int gateways = 0;
        SaveNormalProject(path, bytes, &gateways);
        what = QStringLiteral("project of %1 M-Bus gateways").arg(G(gateways));
    } else {
        path = r == TRead::Store ? UserLibraryPath(place.Temp.filePath(QStringLiteral("user"))) : place.File(QStringLiteral("honest.bxl"));
        what = QStringLiteral("library of %1 meters").arg(G(WriteHonestLibrary(path, bytes, QStringConverter::Utf16LE)));
        if (r == TRead::Store)
            what += QStringLiteral(", one stored");
    }
    h.Bytes = FileBytes(path);
    h.Child = RunCase({CaseName(r), path});
    QFile::remove(path);
    const TOutcome o = OutcomeOf(h.Child, r);
    h.Ok = h.Child.Finished() && o.Done;
    Print(QStringLiteral("   honest %1, %2 bytes: %3 ms, peak %4; %5 %6")
              .arg(what, G(h.Bytes), h.Child.StepMsText(), PeakText(h.Child), o.Text, h.Child.Fate(Limits.CapGiB, Limits.TimeoutS)));
    return h;
}

// The honest project of item 11: M-Bus gateways of 8 meters of 16 values as the program saves
// them, repeated to the size in UTF-8, read once in a child of its own.
const THonest& HonestUtf8(const TPlace& place, TRead, qint64 bytes)
{
    const auto key = std::make_pair(100, bytes);
    const auto found = HonestRuns.find(key);
    if (found != HonestRuns.end())
        return found->second;
    THonest& h = HonestRuns[key];
    const TSavedGateway g = SavedGateway(place, 8, 16);
    const QString path = place.File(QStringLiteral("honest-utf8.bpj"));
    const qint64 gateways = WriteFilled(path, g.Head, g.Tail, bytes, [&g](qint64) { return g.Converter; });
    h.Bytes = FileBytes(path);
    h.Child = RunCase({CaseName(TRead::Project), path});
    QFile::remove(path);
    const TOutcome o = OutcomeOf(h.Child, TRead::Project);
    h.Ok = h.Child.Finished() && o.Done;
    Print(QStringLiteral("   honest project of %1 M-Bus gateways in UTF-8, %2 bytes: %3 ms, peak %4; %5 %6")
              .arg(G(gateways), G(h.Bytes), h.Child.StepMsText(), PeakText(h.Child), o.Text, h.Child.Fate(Limits.CapGiB, Limits.TimeoutS)));
    return h;
}

// How a shape is judged: the honest run beside it, its peak limit from the file's bytes, the
// honest peak and the peak of a file of the same content (`alike`), and its time limit as a
// multiple of the honest time.
struct TRule {
    std::function<const THonest&(const TPlace&, TRead, qint64)> HonestRun;
    std::function<double(double bytes, double honestPeak, double alike, double start)> PeakLimit;
    double TimeFactor;
};
// Items 4 to 9: the reader's own memory, against the honest file of the read.
const TRule ReadRule{Honest,
                     [](double bytes, double honestPeak, double alike, double) { return std::max(4.0 * bytes + 100 * MB, 1.25 * std::max(honestPeak, alike)); },
                     4};
// Item 11: all that a load takes, the model included, against the program's own M-Bus project of
// the same size: 4 times its memory (or the read's budget, beside what the program held before the
// step, where that is larger) and 8 times its time.
const TRule LoadRule{HonestUtf8,
                     [](double bytes, double honestPeak, double, double start) {
                         return std::max(4.0 * honestPeak, start + 4.0 * bytes + 64.0 * 1024 * 1024);
                     },
                     8};

struct TRow {
    int Item;
    QString Shape;
    qint64 Bytes;
    QString Peak, Time, HonestFigures, Goals, Outcome;
    bool Met;
};
std::vector<TRow> Rows;

// The read of the file at path in a child of its own, its peak and time beside the goals: peak
// within 4 times the file plus 100 MB, or 1.25 times the honest file's where that is larger; time
// within 4 times the honest file's; read, or refused within both. `write` makes the file (after
// the honest one, which may lie at the same place) and says what it holds; it is removed after.
// `alike` is the peak of a file of the same content that the program could have written itself
// (the same elements with one attribute fewer, the same names in UTF-16): what its objects take
// is the model's, and is no goal of the read's. kReference: the file is that honest one itself,
// shown beside the others and judged by no goal.
constexpr double kReference = -1;
TChild Judge(const TPlace& place, int item, const QString& shape, qint64 size, const QString& path, TRead r,
             const std::function<QString()>& write, double alike = 0, const TRule& rule = ReadRule)
{
    const bool reference = alike == kReference;
    const THonest& honest = rule.HonestRun(place, r, size);
    Print(QStringLiteral("   ") + write());
    const qint64 bytes = FileBytes(path);
    const TChild c = RunCase({CaseName(r), path});
    QFile::remove(path);
    const TOutcome o = OutcomeOf(c, r);
    const QString fate = c.Fate(Limits.CapGiB, Limits.TimeoutS);
    const double honestMs = honest.Child.StepMs();
    const double peakLimit = rule.PeakLimit(double(bytes), double(PeakBytes(honest.Child)), alike, c.Number("start_kib") * 1024);
    const double timeLimit = rule.TimeFactor * honestMs;
    const QString label = QStringLiteral("%1, %2").arg(shape, SizeText(size));
    Print(QStringLiteral("-- %1: %2 bytes: %3 ms, peak %4; %5%6")
              .arg(label, G(bytes), c.StepMsText(), PeakText(c), o.Text, fate.isEmpty() ? QString() : QStringLiteral(" (") + fate + QLatin1Char(')')));
    const bool peakMet = c.Finished() && PeakBytes(c) <= peakLimit;
    const bool timeMet = c.Finished() && honest.Ok && c.StepMs() <= timeLimit;
    const bool fileMet = r != TRead::Store || !o.Refused || c.Flag("unchanged");
    if (reference) {
        Rows.push_back({item, label, bytes, c.Has("hwm_kib") ? MBText(PeakBytes(c)) : fate, c.StepMsText() + QStringLiteral(" ms"),
                        QStringLiteral("%1 / %2 ms").arg(MBText(PeakBytes(honest.Child)), honest.Child.StepMsText()),
                        QStringLiteral("honest file of the shape"), o.Refused ? QStringLiteral("refused") : QStringLiteral("read"), c.Finished()});
        return c;
    }
    Goal(item, label + QStringLiteral(": peak"), c.Has("hwm_kib") ? MBText(PeakBytes(c)) : fate, QStringLiteral("<= ") + MBText(peakLimit), peakMet);
    Goal(item, label + QStringLiteral(": time"), c.StepMsText() + QStringLiteral(" ms (%1x)").arg(c.StepMs() / honestMs, 0, 'f', 2),
         QStringLiteral("<= %1 ms (%2x)").arg(timeLimit, 0, 'f', 0).arg(rule.TimeFactor), timeMet);
    if (r == TRead::Store && o.Refused)
        Goal(item, label + QStringLiteral(": file after the refused store"), c.Flag("unchanged") ? QStringLiteral("unchanged") : QStringLiteral("CHANGED"),
             QStringLiteral("unchanged"), fileMet);
    Rows.push_back({item, label, bytes, c.Has("hwm_kib") ? MBText(PeakBytes(c)) : fate, c.StepMsText() + QStringLiteral(" ms"),
                    QStringLiteral("%1 / %2 ms").arg(MBText(PeakBytes(honest.Child)), honest.Child.StepMsText()),
                    QStringLiteral("<= %1, <= %2 ms").arg(MBText(peakLimit)).arg(timeLimit, 0, 'f', 0),
                    o.Refused ? QStringLiteral("refused") : !o.Done ? QStringLiteral("-") : r == TRead::Store ? QStringLiteral("stored") : QStringLiteral("read"), peakMet && timeMet && fileMet});
    return c;
}

// The i-th of distinct names of five characters, a letter first but never x or X, so that none
// begins with "xml".
QByteArray DistinctName(qint64 i)
{
    static const std::string_view first = "abcdefghijklmnopqrstuvwyzABCDEFGHIJKLMNOPQRSTUVWYZ";
    QByteArray name(5, 'a');
    for (int k = 4; k >= 1; --k, i /= qint64(NameCharacters.size()))
        name[k] = NameCharacters[size_t(i % qint64(NameCharacters.size()))];
    name[0] = first[size_t(i % qint64(first.size()))];
    return name;
}

const QByteArray ProjectHead = Utf8Declaration + "<project caption=\"c\">";
const QByteArray LibraryHead = Utf8Declaration + "<database type=\"MBUS METERS\">";

void ProblemLines(const TPlace& place, const TSizes& s)
{
    Print(QStringLiteral("\n== 4  a user library of one manufacturer with a 10,000-character name and meters without a caption "
                         "(each skipped, a problem line each)"));
    for (const qint64 bytes : s.ShapeBytes) {
        const QString path = place.File(QStringLiteral("problems.bxl"));
        Judge(place, 4, QStringLiteral("meters without a caption"), bytes, path, TRead::Library, [&] {
            const qint64 meters = WriteFilled(path, LibraryHead + "<manufacturer name=\"" + QByteArray(10000, 'n') + "\">",
                                              "</manufacturer></database>\n", bytes, [](qint64) { return QByteArray("<meter/>"); });
            return QStringLiteral("%1 meters").arg(G(meters));
        });
    }
}

void IndexResets(const TPlace& place, const TSizes& s)
{
    Print(QStringLiteral("\n== 5  one large element of children of nine attributes, then as many small elements as fill the size, "
                         "against the same bytes with eight attributes"));
    const QByteArray eight = " primary_adr=\"1\" caption=\"m\" adr_mode=\"0\" meter_status=\"0\" PollPreDelay1=\"0\" PollPreDelay2=\"0\" "
                             "PollPostDelay1=\"0\" PollPostDelay2=\"0\"";
    const QByteArray nine = eight + " PollRepeats1=\"0\"";
    const TSavedGateway large = SavedGateway(place, 1, 1);
    const TSavedGateway small = SavedGateway(place, 0, 0);
    for (const qint64 bytes : s.ShapeBytes) {
        const int children = int(std::min<qint64>(s.IndexedMeters, bytes / 2 / (nine.size() + 9)));
        for (const bool project : {false, true}) {
            double ms[2] = {0, 0};
            double eightPeak = 0;
            for (const int attributes : {8, 9}) {
                const QByteArray child = (project ? "<item" : "<meter") + (attributes == 9 ? nine : eight) + "/>";
                const QString path = place.File(QStringLiteral("index.xml"));
                const auto write = [&] {
                const qint64 fill = project
                                        ? WriteFilled(path, large.Head + large.Open() + child.repeated(children) + TSavedGateway::EndTag.data(),
                                                      large.Tail, bytes, [&small](qint64) { return small.Converter; })
                                        : WriteFilled(path, LibraryHead + "<manufacturer name=\"big\">" + child.repeated(children) + "</manufacturer>",
                                                      "</database>\n", bytes, [](qint64) { return QByteArray("<manufacturer name=\"e\"/>"); });
                return QStringLiteral("%1 children of %2 attributes, then %3 %4")
                          .arg(G(children))
                          .arg(attributes)
                          .arg(G(fill))
                          .arg(project ? "M-Bus gateways without meters" : "empty manufacturers");
                };
                const TChild c = Judge(place, 5,
                                       QStringLiteral("%1 of children of %2 attributes").arg(project ? "project: a converter" : "library: a manufacturer").arg(attributes),
                                       bytes, path, project ? TRead::Project : TRead::Library, write, attributes == 9 ? eightPeak : kReference);
                ms[attributes == 9 ? 0 : 1] = c.StepMs();
                if (attributes == 8)
                    eightPeak = double(PeakBytes(c));
            }
            Print(QStringLiteral("   nine attributes / eight: %1x the time").arg(ms[0] / ms[1], 0, 'f', 2));
        }
    }
}

void ExpatNames(const TPlace& place, const TSizes& s)
{
    Print(QStringLiteral("\n== 6  expat's own memory: distinct names of five characters"));
    const TSavedGateway g = SavedGateway(place, 1, 1);
    const qsizetype startEnd = g.Converter.indexOf('>');
    const auto element = [](qint64 i) { return "<" + DistinctName(i) + "/>"; };
    const auto attribute = [](qint64 i) { return " " + DistinctName(i) + "=\"\""; };
    struct TShape {
        QString Name;
        QByteArray Head, Tail;
        std::function<QByteArray(qint64)> Piece;
    };
    const TShape shapes[] = {
        {QStringLiteral("element names, children of the project root"), ProjectHead, "</project>\n", element},
        {QStringLiteral("attributes of one skipped element"), ProjectHead + "<s", "/></project>\n", attribute},
        {QStringLiteral("attributes of a converter"), g.Head + g.Converter.left(startEnd), g.Converter.mid(startEnd) + g.Tail, attribute},
    };
    for (const TShape& shape : shapes)
        for (const qint64 bytes : s.ShapeBytes) {
            const QString path = place.File(QStringLiteral("names.bpj"));
            Judge(place, 6, shape.Name, bytes, path, TRead::Project,
                  [&] { return QStringLiteral("%1 distinct names").arg(G(WriteFilled(path, shape.Head, shape.Tail, bytes, shape.Piece))); });
        }
}

// Text of characters beyond the BMP in SCSU: after the window is set, one byte each, which
// decode to two UTF-16 units.
void ExpandingEncoding(const TPlace& place, const TSizes& s)
{
    Print(QStringLiteral("\n== 7  SCSU (declared encoding=\"SCSU\"), characters beyond the BMP: one byte, two UTF-16 units"));
    if (!QStringEncoder("SCSU").isValid()) {
        Print(QStringLiteral("   this Qt has no SCSU encoder: item left out"));
        return;
    }
    const auto wide = [](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar::fromUcs4(char32_t(0x10400 + i % 0x50));
        return text;
    };
    const QString block = wide(4096);
    const TSavedGateway g = SavedGateway(place, 1, 1);
    const QString converter = QString::fromUtf8(g.Converter);
    const qsizetype nameAt = converter.indexOf(QStringLiteral(" name=\"")) + 7;
    const QString named = converter.left(nameAt) + wide(100000) + converter.mid(converter.indexOf(QLatin1Char('"'), nameAt));
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"SCSU\"?>\n";
    const QByteArray projectHead = QByteArray(ProjectHead).replace(Utf8Declaration, declaration);
    for (const bool names : {false, true})
        for (const qint64 bytes : s.ShapeBytes) {
            const QString path = place.File(QStringLiteral("scsu.bpj"));
            // The same converters as the program writes them (UTF-16), where the program reads
            // them: their names are the model's memory however the file is encoded.
            double alike = 0;
            if (names) {
                const qint64 count = bytes / QByteArray(QStringEncoder("SCSU").encode(named)).size();
                QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") + QString::fromUtf8(g.Head.mid(g.Head.indexOf("?>") + 3));
                for (qint64 i = 0; i < count; ++i)
                    text += named;
                text += QString::fromUtf8(g.Tail);
                const QString reference = place.File(QStringLiteral("scsu-alike.bpj"));
                QFile f(reference);
                if (2 * text.size() <= 2 * XmlLimits().FileUnits && f.open(QIODevice::WriteOnly)) {
                    f.write(QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(text));
                    f.close();
                    const TChild c = RunCase({CaseName(TRead::Project), reference});
                    alike = double(PeakBytes(c));
                    Print(QStringLiteral("   the same %1 converters in UTF-16, %2 bytes: %3 ms, peak %4")
                              .arg(G(count), G(FileBytes(reference)), c.StepMsText(), PeakText(c)));
                }
                QFile::remove(reference);
            }
            Judge(place, 7, names ? QStringLiteral("converter names") : QStringLiteral("a skipped attribute"), bytes, path, TRead::Project, [&] {
            QStringEncoder encode("SCSU");
            const qint64 pieces =
                names ? WriteFilled(path, declaration + g.Head.mid(g.Head.indexOf("?>") + 3), g.Tail, bytes,
                                    [&](qint64) { return QByteArray(encode(named)); })
                      : WriteFilled(path, encode(QString::fromUtf8(projectHead + "<s a=\"")), "\"/></project>\n", bytes,
                                    [&](qint64) { return QByteArray(encode(block)); });
            return QStringLiteral("%1 %2").arg(G(pieces)).arg(names ? "converters, each named with 100,000 such characters" : "blocks of 4,096 such characters");
            }, alike);
        }
}

void LargeTokens(const TPlace& place, const TSizes& s)
{
    Print(QStringLiteral("\n== 8  one comment in a skipped child; a converter of `a<x/>`"));
    for (const qint64 bytes : s.ShapeBytes) {
        const QString path = place.File(QStringLiteral("comment.bpj"));
        Judge(place, 8, QStringLiteral("a comment in a skipped child"), bytes, path, TRead::Project, [&] {
            WriteFilled(path, ProjectHead + "<c><!--", "--></c></project>\n", bytes, [](qint64) { return QByteArray(65536, 'c'); });
            return QStringLiteral("one comment");
        });
    }
    const TSavedGateway g = SavedGateway(place, 1, 1);
    for (const qint64 bytes : s.TinyConverterBytes) {
        const QString path = place.File(QStringLiteral("tiny.bpj"));
        Judge(place, 8, QStringLiteral("a converter of `a<x/>`"), bytes, path, TRead::Project, [&] {
            return QStringLiteral("%1 x `a<x/>`").arg(G(WriteTinyNodes(path, g.Head + g.Open(), TSavedGateway::EndTag.data() + g.Tail, bytes)));
        });
    }
}

void StoreOverText(const TPlace& place, const TSizes& s)
{
    Print(QStringLiteral("\n== 9  a meter stored into a user library whose unread element holds quotes as text"));
    const QString path = UserLibraryPath(place.Temp.filePath(QStringLiteral("user")));
    for (const qint64 bytes : s.ShapeBytes) {
        Judge(place, 9, QStringLiteral("store over quotes"), bytes, path, TRead::Store, [&] {
            WriteFilled(path, LibraryHead + "<manufacturer name=\"m\">" + OneMeter + "</manufacturer><notes>", "</notes></database>\n", bytes,
                        [](qint64) { return QByteArray(65536, '"'); });
            return QStringLiteral("one meter, then an element of quotes");
        });
    }
}

void BudgetMargin(const TPlace& place, const TSizes& s)
{
    Print(QStringLiteral("\n== 10  the budget's margin on the largest honest files (TXmlBudget::LastEnded: the read's peak and limit)"));
    const QString project = place.File(QStringLiteral("margin.bpj"));
    const QString library = place.File(QStringLiteral("margin.bxl"));
    const auto saved = [&project](const std::function<void(TProjectTree&)>& fill) {
        TProjectTree tree;
        tree.Logging = nullptr;
        fill(tree);
        tree.SetFileName(project);
        tree.SaveToFile();
        return project;
    };
    struct TFile {
        QString Name;
        std::function<QString()> Make;
        TRead Read;
    };
    const TFile files[] = {
        {QStringLiteral("%1 DALI-2 gateways, 64 lamps and 64 DALI-2 devices each").arg(s.DaliGateways),
         [&] {
             return saved([&s](TProjectTree& tree) {
                 for (int g = 0; g < s.DaliGateways; ++g)
                     AddDaliGateway(tree, 64, 64);
             });
         },
         TRead::Project},
        {QStringLiteral("%1 M-Bus gateways, 8 meters of 16 values each").arg(G(s.MBusGateways)),
         [&] { return saved([&s](TProjectTree& tree) { FillMBusProject(tree, s.MBusGateways); }); }, TRead::Project},
        {QStringLiteral("many converters: one of every model as saved, in turn (UTF-8)"),
         [&] {
             std::vector<QByteArray> converters;
             TSavedGateway g;
             for (int type = 0; type <= ModelCatalogue::LastTypeCode(); ++type) {
                 const TSavedGateway one = SavedElement(place, [type](TProjectTree& tree) {
                     try {
                         tree.AddDevice(type);
                     } catch (const std::exception&) { // a row the factory makes nothing of
                     }
                 });
                 if (one.Found) {
                     converters.push_back(one.Converter);
                     g = one;
                 }
             }
             WriteFilled(project, g.Head, g.Tail, s.ManyConverterBytes,
                         [&converters](qint64 i) { return converters[size_t(i) % converters.size()]; });
             return project;
         },
         TRead::Project},
        {QStringLiteral("meter library (UTF-16 as the program writes it)"),
         [&] {
             WriteHonestLibrary(library, s.LargeLibraryBytes, QStringConverter::Utf16LE);
             return library;
         },
         TRead::Library},
    };
    for (const TFile& f : files) {
        const QString path = f.Make();
        const qint64 bytes = FileBytes(path);
        const TChild c = RunCase({CaseName(f.Read), path});
        QFile::remove(path);
        const TOutcome o = OutcomeOf(c, f.Read);
        const auto ratioOf = [&c](const char* limitKey, const char* peakKey) {
            const double limit = c.Number(limitKey), peak = c.Number(peakKey);
            return QStringLiteral("%1 of %2 (%3)").arg(MBText(peak), MBText(limit)).arg(limit > 0 ? peak / limit : 0, 0, 'f', 2);
        };
        const QString ratio = ratioOf("budget_limit", "budget_peak");
        const QString model = ratioOf("model_limit", "model_peak");
        Print(QStringLiteral("-- %1: %2 bytes: %3 ms, peak %4; read budget %5; model budget %6; %7 %8")
                  .arg(f.Name, G(bytes), c.StepMsText(), PeakText(c), ratio, model, o.Text, c.Fate(Limits.CapGiB, Limits.TimeoutS)));
        const bool met = c.Finished() && o.Done && c.Number("budget_peak") <= c.Number("budget_limit")
                         && c.Number("model_peak") <= c.Number("model_limit");
        Goal(10, f.Name + QStringLiteral(": read budget peak / limit"), ratio, QStringLiteral("read within it"), met);
        Goal(10, f.Name + QStringLiteral(": model budget peak / limit"), model, QStringLiteral("built within it"), met);
        Rows.push_back({10, f.Name, bytes, MBText(PeakBytes(c)), c.StepMsText() + QStringLiteral(" ms"), QStringLiteral("-"),
                        QStringLiteral("read ") + ratio + QStringLiteral(", model ") + model, o.Done ? QStringLiteral("read") : QStringLiteral("NOT READ"), met});
    }
}

// Each match of `pattern` in `text` replaced by what `with` makes of its number and its text.
QByteArray ReplaceEach(const QByteArray& text, const char* pattern, const std::function<QByteArray(int, const QString&)>& with)
{
    const QString t = QString::fromUtf8(text);
    QString out;
    qsizetype at = 0;
    int n = 0;
    QRegularExpressionMatchIterator it = QRegularExpression(QLatin1String(pattern)).globalMatch(t);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += t.mid(at, m.capturedStart() - at) + QString::fromUtf8(with(n++, m.captured()));
        at = m.capturedEnd();
    }
    return (out + t.mid(at)).toUtf8();
}

// A saved lamp element with only the attributes the reader requires.
QByteArray RequiredLampAttributes(const QString& lamp)
{
    static const QRegularExpression attribute(QStringLiteral(R"( ([A-Za-z_0-9]+)="[^"]*")"));
    QString out = QStringLiteral("<dalilamp");
    QRegularExpressionMatchIterator it = attribute.globalMatch(lamp);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        if (name.startsWith(QLatin1String("DT8_")) || name.startsWith(QLatin1String("sceneDT")) || name.endsWith(QLatin1String("_dt"))
            || name == QLatin1String("device_type") || name == QLatin1String("serial_number"))
            continue;
        out += m.captured();
    }
    return (out + QStringLiteral("/>")).toUtf8();
}

void ModelShapes(const TPlace& place, const TSizes& s)
{
    Print(QStringLiteral("\n== 11  small elements that build large models or slow reads, against the program's own M-Bus project of "
                         "the same size in UTF-8: all the load takes, the model included"));
    const auto saved = [&](const char* typeName, const std::function<void(TProjectTree&, TBaseConverter&)>& fill = {}) {
        return SavedElement(place, [&](TProjectTree& tree) {
            TBaseConverter* c = tree.AddDevice(ModelCatalogue::FindByTypeName(QLatin1String(typeName)));
            if (fill)
                fill(tree, *c);
        });
    };
    struct TShape {
        QString Name;
        QByteArray Head, Tail;
        std::function<QByteArray(qint64)> Piece;
        TRead Read = TRead::Project;
    };
    std::vector<TShape> shapes;
    const auto repeated = [&](const QString& name, const TSavedGateway& g, const QByteArray& element) {
        shapes.push_back({name, g.Head, g.Tail, [element](qint64) { return element; }});
    };
    const TSavedGateway dmx = saved("TULK-DMX-ETH");
    repeated(QStringLiteral("bare DMX modules (start tag alone)"), dmx, dmx.Converter.left(dmx.Converter.indexOf('>')) + "/>");
    for (const char* type : {"TULK-4AIU-SIO", "TULK-KNX-SIO", "TULK-ENO-SIO", "TULK-KNX-MBMASTER"}) {
        const TSavedGateway g = saved(type);
        repeated(QStringLiteral("%1 as saved").arg(QLatin1String(type)), g, g.Converter);
    }
    const TSavedGateway devices = SavedElement(place, [](TProjectTree& tree) { AddDaliGateway(tree, 0, 64); });
    repeated(QStringLiteral("DALI-2 gateways of 64 two-attribute devices"), devices,
             ReplaceEach(devices.Converter, "<dali20device\\b[^>]*/>",
                         [](int n, const QString&) { return QByteArray("<dali20device caption=\"d\" short_address=\"") + QByteArray::number(n) + "\"/>"; }));
    const TSavedGateway lamps = SavedElement(place, [](TProjectTree& tree) { AddDaliGateway(tree, 64, 0); });
    repeated(QStringLiteral("DALI gateways of 64 lamps of required attributes"), lamps,
             ReplaceEach(lamps.Converter, "<dalilamp\\b[^>]*/>", [](int, const QString& lamp) { return RequiredLampAttributes(lamp); }));
    const TSavedGateway mbus = SavedGateway(place, 0, 0);
    repeated(QStringLiteral("M-Bus gateways of 64 empty meters"), mbus, mbus.Open() + QByteArray("<meter caption=\"\"/>").repeated(64) + TSavedGateway::EndTag.data());
    shapes.push_back({QStringLiteral("a user library of empty meters"), LibraryHead + "<manufacturer name=\"m\">", "</manufacturer></database>\n",
                      [](qint64) { return QByteArray("<meter caption=\"\"/>"); }, TRead::Library});
    const QByteArray longName = QByteArray(1000000, 'n');
    shapes.push_back({QStringLiteral("`<p:x/>` under a 1 MB namespace name"), ProjectHead + "<q xmlns:p=\"" + longName + "\">", "</q></project>\n",
                      [](qint64) { return QByteArray("<p:x/>"); }});
    shapes.push_back({QStringLiteral("`<x p:a=\"\"/>` under a 1 MB namespace name"), ProjectHead + "<q xmlns:p=\"" + longName + "\">",
                      "</q></project>\n", [](qint64) { return QByteArray("<x p:a=\"\"/>"); }});
    shapes.push_back({QStringLiteral("`<x/>` under a 1 MB default namespace"), ProjectHead + "<q xmlns=\"" + longName + "\">", "</q></project>\n",
                      [](qint64) { return QByteArray("<x/>"); }});
    shapes.push_back({QStringLiteral("meter library: `<p:x/>` under a 1 MB namespace name"), LibraryHead + "<q xmlns:p=\"" + longName + "\">",
                      "</q></database>\n", [](qint64) { return QByteArray("<p:x/>"); }, TRead::Library});
    for (const TShape& shape : shapes)
        for (const qint64 bytes : s.ModelShapeBytes) {
            const QString path = place.File(shape.Read == TRead::Project ? QStringLiteral("model.bpj") : QStringLiteral("model.bxl"));
            Judge(place, 11, shape.Name, bytes, path, shape.Read,
                  [&] { return QStringLiteral("%1 pieces").arg(G(WriteFilled(path, shape.Head, shape.Tail, bytes, shape.Piece))); }, 0, LoadRule);
        }
}

void PrintRows()
{
    if (Rows.empty())
        return;
    std::printf("\n== figures of items 4 to 11 (honest: the honest file's peak / time; goal: peak, time)\n");
    std::printf("%-3s %-58s %13s %12s %12s %22s %-30s %-8s %s\n", "#", "shape, size", "file bytes", "peak", "time", "honest", "goal", "outcome", "met?");
    for (const TRow& r : Rows)
        std::printf("%-3d %-58s %13s %12s %12s %22s %-30s %-8s %s\n", r.Item, qPrintable(r.Shape), Grouped(r.Bytes).c_str(), qPrintable(r.Peak),
                    qPrintable(r.Time), qPrintable(r.HonestFigures), qPrintable(r.Goals), qPrintable(r.Outcome), r.Met ? "met" : "NOT MET");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 4 && std::strcmp(argv[1], "--case") == 0)
        return RunChild(argc, argv);
    TItemOptions options;
    for (int i = 1; i < argc; ++i) {
        if (options.Take(argc, argv, i))
            continue;
        if (std::strcmp(argv[i], "--cap-gb") == 0 && i + 1 < argc) {
            Limits.CapGiB = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--timeout-s") == 0 && i + 1 < argc) {
            Limits.TimeoutS = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--quick] [--items 1,2,3] [--cap-gb 8] [--timeout-s 150]\n", argv[0]);
            return 2;
        }
    }
    const bool quick = options.Quick;
    const TSizes sizes = quick ? QuickSizes() : TSizes();
    TPlace place;
    PlaceDir = place.Temp.path();
    for (const char* dir : {"files", "prog", "user", "runtime"})
        QDir().mkpath(place.Temp.filePath(QLatin1String(dir)));
    QFile::setPermissions(place.Temp.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Qt's note that it has no runtime folder would stand between the figures (the children
    // inherit the folder).
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(place.Temp.filePath("runtime")));
    QApplication app(argc, argv);
    TScopedProgramFolders folders(place.Temp.filePath("prog"), place.Temp.filePath("user"), "Brimlet2025");
    TScopedRegistryStore registry(place.Temp.filePath("registry.conf"));
    if (!place.Temp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    std::printf("bench_file_bounds%s: each case in a child process of its own, address space capped at %g GiB, stopped "
                "after %d s; times are the step's wall time in the child, peaks its VmHWM; MB = 10^6 bytes\n",
                quick ? " --quick (sizes below the goals' sizes)" : "", Limits.CapGiB, Limits.TimeoutS);
    std::printf("load average at start: %s\n", LoadAverage().c_str());
    std::fflush(stdout);
    QElapsedTimer total;
    total.start();
    if (options.Wanted(1))
        AttributeNames(place, sizes);
    if (options.Wanted(2))
        TinyNodes(place, sizes);
    if (options.Wanted(3))
        Utf8Files(place, sizes);
    const std::pair<int, void (*)(const TPlace&, const TSizes&)> shapes[] = {
        {4, ProblemLines}, {5, IndexResets}, {6, ExpatNames}, {7, ExpandingEncoding}, {8, LargeTokens}, {9, StoreOverText}, {10, BudgetMargin},
        {11, ModelShapes},
    };
    for (const auto& [item, run] : shapes)
        if (options.Wanted(item))
            run(place, sizes);
    PrintRows();

    std::printf("\n== goals%s\n", quick ? " (quick sizes: not the goals' sizes)" : "");
    int missed = 0;
    for (const TGoal& g : Goals) {
        missed += g.Met ? 0 : 1;
        std::printf("%d  %-62s %22s  %-30s %s\n", g.Item, qPrintable(g.What), qPrintable(g.Figure), qPrintable(g.Limit),
                    g.Met ? "met" : "NOT MET");
    }
    PrintGoalsMet(int(Goals.size()), missed, double(total.elapsed()));
    TLogging::Release();
    TSettings::Release();
    return 0;
}
