// Reading cost of every file the program opens, against the size and shape of the file: a project
// file should load at a rate of bytes per second that holds whatever its shape, close to a bare
// XML parse of the same bytes. Each figure is the best of 3 runs in this process, with their
// median beside it (a run above 10 s is not repeated); file sizes and bytes per second are
// printed where the figure reads a file. The table at the end sets each best time or ratio of
// best times beside its goal.
//
//  1  full DALI-2 gateways (type 128, 64 lamps and 64 DALI-2 devices each): save, load and a bare
//     expat pass over the same file; load / expat (goal <= 4) and load / save (goal <= 3)
//  2  the M-Bus project (gateways of 8 meters with 16 values): load, expat pass, load / expat (<= 4)
//  3  one DALI-2 device element with 100,000 extra attributes: read or refused in under 1 s
//  4  EIB gateways: load of 16,000 and of 128,000, the ratio (goal <= 11 for 8 times the file)
//  5  DALI-2 gateways reading the DALI-2 device catalogue beside the program: 32 with a damaged
//     16 MiB catalogue without line ends (goal under 1 s), 2,000 with a normal 12 kB one
//  6  the settings read at start with 20,000 [SerialPorts] keys in the program's ini (< 0.25 s)
//  7  the main window on the offscreen platform with a tree of about 15,000 rows: New and adding
//     a gateway, each up to the view having settled (goal <= 100 ms each)
//  8  the older build's DALI lamp element and the KNX lists: load rate beside the M-Bus rate
//
// bench_project_load [--quick] [--items 1,3,5]
//   --quick   smaller sizes for a quick look (the goals are set for the full sizes)
//   --items   only the listed items
//
// The program folder (ini file, DALI-2 catalogue) and the user's store point at a temporary
// folder for the whole run: nothing beside the benchmark's executable is read or changed.

#include "Itemrun.h"
#include "Projectbuild.h"
#include "app/Logging.h"
#include "app/Main.h"
#include "app/Project.h"
#include "app/Settings.h"
#include "dali/Daliconverter.h"
#include "knx/Eibconverter.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "mbus/Mbusconverter.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Programfolder.h"
#include "platform/Registry.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardItem>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int Runs = 3;
constexpr double SlowRunMs = 10000; // a run this long is not repeated

struct TSizes {
    int DaliGateways = 4;
    int MBusGateways = 1000;
    int ExtraAttributes = 100000;
    int EibSmall = 16000;
    int EibLarge = 128000;
    int DamagedCatalogueGateways = 32;
    int NormalCatalogueGateways = 2000;
    int SerialPortKeys = 20000;
    int TreeEibGateways = 60;       // with 256 groups each
    int TreeMBusGateways = 1000;    // with 8 meters each
    int OlderDaliGateways = 200;    // with 64 lamps each
    int KnxGateways = 250;          // full lists
    int EnoceanGateways = 250;
    int EibGroupGateways = 32;      // 256 groups of 16 named addresses each
};

TSizes QuickSizes()
{
    TSizes s;
    s.DaliGateways = 1;
    s.MBusGateways = 100;
    s.ExtraAttributes = 20000;
    s.EibSmall = 2000;
    s.EibLarge = 16000;
    s.DamagedCatalogueGateways = 4;
    s.NormalCatalogueGateways = 250;
    s.SerialPortKeys = 5000;
    s.TreeEibGateways = 15;
    s.TreeMBusGateways = 250;
    s.OlderDaliGateways = 16;
    s.KnxGateways = 25;
    s.EnoceanGateways = 25;
    s.EibGroupGateways = 2;
    return s;
}

// ---- timing and the table --------------------------------------------------------------------

struct TTime {
    double Ms = 0;       // the best run
    double MedianMs = 0;
    int Runs = 0;
};

// The best of Runs runs of op; prepare and finish run around each, outside the time.
TTime Measure(const std::function<void()>& op, const std::function<void()>& prepare = {},
              const std::function<void()>& finish = {})
{
    TTime t;
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer clock;
        clock.start();
        op();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (finish)
            finish();
        times.push_back(ms);
        if (ms > SlowRunMs)
            break;
    }
    std::sort(times.begin(), times.end());
    t.Ms = times.front();
    t.MedianMs = times[times.size() / 2];
    t.Runs = int(times.size());
    return t;
}

void Header(const char* text)
{
    std::printf("\n== %s\n", text);
    std::printf("%-64s %14s %11s %11s %10s %5s\n", "", "file bytes", "best ms", "median ms", "MB/s", "runs");
    std::fflush(stdout);
}

// One measured figure; bytes 0 for one that reads no file.
void Row(const QString& what, long long bytes, const TTime& t)
{
    char rate[32] = "";
    if (bytes > 0 && t.Ms > 0)
        std::snprintf(rate, sizeof rate, "%.1f", double(bytes) / 1e6 / (t.Ms / 1000.0));
    std::printf("%-64s %14s %11.1f %11.1f %10s %5d\n", qPrintable(what), bytes > 0 ? Grouped(bytes).c_str() : "", t.Ms,
                t.MedianMs, rate, t.Runs);
    std::fflush(stdout);
}

void Note(const QString& text)
{
    std::printf("   %s\n", qPrintable(text));
    std::fflush(stdout);
}

struct TGoal {
    int Item;
    QString What;
    double Value;
    bool Ratio;   // a ratio ("x"), else a time in ms
    double Limit; // at most
};
std::vector<TGoal> Goals;

void Goal(int item, const QString& what, double value, bool ratio, double limit)
{
    Goals.push_back({item, what, value, ratio, limit});
    std::printf("%-64s   %s %.2f%s (goal <= %g%s)\n", qPrintable(what),
                ratio ? "ratio" : "time", value, ratio ? "x" : " ms", limit, ratio ? "x" : " ms");
    std::fflush(stdout);
}

// ---- files -----------------------------------------------------------------------------------

// A bare expat pass: the file read in blocks of 64 KiB and parsed with handlers that only count
// elements and attributes, as a reader that does nothing with what it finds.
struct TExpatCount {
    long long Elements = 0;
    long long Attributes = 0;
};

void XMLCALL ExpatStart(void* data, const XML_Char*, const XML_Char** attributes)
{
    auto* count = static_cast<TExpatCount*>(data);
    ++count->Elements;
    for (; *attributes; attributes += 2)
        ++count->Attributes;
}

void XMLCALL ExpatEnd(void*, const XML_Char*) {}

bool ExpatPass(const QString& path, TExpatCount* count, QString* error)
{
    *count = {};
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, count);
    XML_SetElementHandler(parser, ExpatStart, ExpatEnd);
    std::vector<char> block(64 * 1024);
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(block.data(), 1, block.size(), file);
        const bool last = n < block.size();
        if (XML_Parse(parser, block.data(), int(n), last) == XML_STATUS_ERROR) {
            *error = QStringLiteral("expat: %1 at line %2")
                         .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser))))
                         .arg(XML_GetCurrentLineNumber(parser));
            ok = false;
            break;
        }
        if (last)
            break;
    }
    XML_ParserFree(parser);
    std::fclose(file);
    return ok;
}

TTime TimeExpat(const QString& path, const QString& what)
{
    TExpatCount count;
    QString error;
    bool ok = true;
    const TTime t = Measure([&] { ok = ExpatPass(path, &count, &error) && ok; });
    Row(what, FileBytes(path), t);
    if (!ok)
        Note(QStringLiteral("expat refused the file: ") + error);
    else
        Note(QStringLiteral("expat saw %1 elements, %2 attributes")
                 .arg(QString::fromStdString(Grouped(count.Elements)), QString::fromStdString(Grouped(count.Attributes))));
    return t;
}

// The project in the file loaded into a fresh tree, as the program opens one; building and
// freeing that tree are not timed. check looks at the loaded tree after each run.
struct TLoadOutcome {
    bool Read = false;
    QString Error;
};

TTime TimeLoad(const QString& path, const QString& what, TLoadOutcome* outcome = nullptr,
               const std::function<void(TProjectTree&)>& check = {})
{
    std::unique_ptr<TProjectTree> tree;
    TLoadOutcome last;
    const TTime t = Measure(
        [&] {
            try {
                last.Read = tree->LoadFromFile();
                if (!last.Read)
                    last.Error = tree->LoadError();
            } catch (const std::exception& e) {
                last.Read = false;
                last.Error = ExceptionText(e);
            }
        },
        [&] {
            tree = std::make_unique<TProjectTree>();
            tree->Logging = nullptr;
            tree->SetFileName(path);
        },
        [&] {
            if (check && last.Read)
                check(*tree);
            tree.reset();
        });
    Row(what, FileBytes(path), t);
    if (!last.Read)
        Note(QStringLiteral("not read: ") + last.Error.left(200));
    if (outcome)
        *outcome = last;
    return t;
}

TTime TimeSave(TProjectTree& tree, const QString& path, const QString& what)
{
    tree.SetFileName(path);
    const TTime t = Measure([&] { tree.SaveToFile(); });
    Row(what, FileBytes(path), t);
    return t;
}

std::unique_ptr<TProjectTree> NewTree()
{
    auto tree = std::make_unique<TProjectTree>();
    tree->Logging = nullptr;
    return tree;
}

// A project filled by `fill`, saved to path (untimed: the file the next measurement reads).
void SaveProject(const QString& path, const std::function<void(TProjectTree&)>& fill)
{
    auto tree = NewTree();
    fill(*tree);
    tree->SetFileName(path);
    tree->SaveToFile();
}

// ---- the program folder ------------------------------------------------------------------------

struct TPlace {
    QTemporaryDir Temp;
    QString Program;   // the program folder as the program sees it
    QString Files;     // the benchmark's project files
    QString ShippedCatalogue;
    std::unique_ptr<TScopedProgramFolders> Folders;
    std::unique_ptr<TScopedRegistryStore> Registry;

    QString File(const QString& name) const { return QDir(Files).filePath(name); }
    QString CataloguePath() const { return QDir(Program).filePath(QLatin1String(TDaliConverter::CatalogueFileName)); }
    // The catalogue a fresh install carries beside the program.
    bool PutShippedCatalogue() const
    {
        QFile::remove(CataloguePath());
        return QFile::copy(ShippedCatalogue, CataloguePath());
    }
};

// A normal catalogue of about 12 kB: the tag, the column line, then device entries.
QByteArray NormalCatalogue(int* entries)
{
    QByteArray text = "TULK-DALI20-DEVICES-V100\r\nKEY|MANUFACTURER|PRODUCT NAME|ORDER NUMBER|ORDER CODE|VERSION|[INSTANCES]|[PARAMETERS]\r\n";
    int n = 0;
    while (text.size() < 12 * 1024 - 200) {
        ++n;
        text += QStringLiteral("0x%1|TULK|Push button coupler %2|PB-%2|%3|1.%4|[4x1:Push button]"
                               "|[INR1:1 Short press 0...255 ms]|[INR2:1 Double press 0...255 ms]"
                               "|[INR3:1 Repeat 0...255 ms]\r\n")
                    .arg(n, 4, 16, QLatin1Char('0'))
                    .arg(n)
                    .arg(100000 + n)
                    .arg(n % 10)
                    .toLatin1();
    }
    *entries = n;
    return text;
}

// A damaged catalogue: 16 MiB (the most a catalogue read takes) without a single line end.
QByteArray DamagedCatalogue()
{
    QByteArray text = "TULK-DALI20-DEVICES-V100|";
    const QByteArray filler = "0x0001|TULK|Push button coupler|PB-1|100001|1.0|[4x1:Push button]|[INR1:1 Short 0...255 ms]|";
    text.reserve(16 * 1024 * 1024);
    while (text.size() < 16 * 1024 * 1024)
        text += filler;
    text.truncate(16 * 1024 * 1024);
    return text;
}

// ---- the items ---------------------------------------------------------------------------------

double MBusLoadRate = 0; // bytes per second of item 2, for item 8

void DaliProject(const TPlace& place, const TSizes& s)
{
    Header(qPrintable(QStringLiteral("1  %1 DALI-2 gateways (type 128), 64 lamps and 64 DALI-2 devices each").arg(s.DaliGateways)));
    const QString path = place.File("dali2.bpj");
    {
        auto tree = NewTree();
        for (int g = 0; g < s.DaliGateways; ++g)
            AddDaliGateway(*tree, 64, 64);
        const TTime save = TimeSave(*tree, path, "save");
        tree.reset();
        const int gateways = s.DaliGateways;
        const TTime load = TimeLoad(path, "load", nullptr, [gateways](TProjectTree& t) {
            const auto* dali = dynamic_cast<TDaliConverter*>(t.GetConverter(t.GetConverterCount() - 1));
            if (t.GetConverterCount() != gateways || !dali || dali->lamps->Count() != 64 || dali->devices->Count() != 64)
                Note("the loaded project is not the one saved");
        });
        const TTime expat = TimeExpat(path, "bare expat pass");
        Goal(1, "DALI-2 project: load / expat", load.Ms / expat.Ms, true, 4);
        Goal(1, "DALI-2 project: load / save", load.Ms / save.Ms, true, 3);
    }
}

void MBusProject(const TPlace& place, const TSizes& s)
{
    Header(qPrintable(QStringLiteral("2  %1 M-Bus gateways, 8 meters of 16 values each").arg(s.MBusGateways)));
    const QString path = place.File("mbus.bpj");
    {
        auto tree = NewTree();
        FillMBusProject(*tree, s.MBusGateways);
        TimeSave(*tree, path, "save");
    }
    const TTime load = TimeLoad(path, "load");
    const TTime expat = TimeExpat(path, "bare expat pass");
    MBusLoadRate = double(FileBytes(path)) / (load.Ms / 1000.0);
    Goal(2, "M-Bus project: load / expat", load.Ms / expat.Ms, true, 4);
}

void ExtraAttributes(const TPlace& place, const TSizes& s)
{
    Header(qPrintable(QStringLiteral("3  a DALI-2 device element with %1 extra attributes").arg(s.ExtraAttributes)));
    const QString base = place.File("attributes-base.bpj");
    const QString path = place.File("attributes.bpj");
    SaveProject(base, [](TProjectTree& tree) { AddDaliGateway(tree, 1, 1); });
    // The saved file with x0="0" x1="0" ... added to its one dali20device element.
    const QByteArray saved = ReadBytes(base);
    QStringDecoder decode(QStringConverter::Utf16);
    QString text = decode.decode(saved);
    const QString tag = QStringLiteral("<dali20device");
    const qsizetype at = text.indexOf(tag);
    if (at < 0 || decode.hasError()) {
        Note("the saved project has no dali20device element to add to");
        return;
    }
    QString extra;
    extra.reserve(qsizetype(s.ExtraAttributes) * 12);
    for (int i = 0; i < s.ExtraAttributes; ++i)
        extra += QStringLiteral(" x%1=\"0\"").arg(i);
    text.insert(at + tag.size(), extra);
    QStringEncoder encode(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    if (!WriteBytes(path, encode.encode(text))) {
        Note("cannot write the file");
        return;
    }
    TLoadOutcome outcome;
    const TTime load = TimeLoad(path, "read or refuse", &outcome);
    Note(outcome.Read ? QStringLiteral("read") : QStringLiteral("refused"));
    TimeExpat(path, "bare expat pass");
    Goal(3, QStringLiteral("%1 extra attributes: read or refuse").arg(s.ExtraAttributes), load.Ms, false, 1000);
}

void EibGateways(const TPlace& place, const TSizes& s)
{
    Header("4  EIB gateways (type 5)");
    double ms[2] = {0, 0};
    const int counts[2] = {s.EibSmall, s.EibLarge};
    for (int k = 0; k < 2; ++k) {
        const QString path = place.File(QStringLiteral("eib-%1.bpj").arg(counts[k]));
        SaveProject(path, [&](TProjectTree& tree) {
            for (int g = 0; g < counts[k]; ++g)
                tree.AddDevice(5);
        });
        const int count = counts[k];
        ms[k] = TimeLoad(path, QStringLiteral("load %1 gateways").arg(count), nullptr, [count](TProjectTree& t) {
                    if (t.GetConverterCount() != count)
                        Note("the loaded project is not the one saved");
                }).Ms;
        QFile::remove(path);
    }
    Goal(4, QStringLiteral("EIB: load %1 / load %2 (%3x the file)").arg(s.EibLarge).arg(s.EibSmall).arg(s.EibLarge / s.EibSmall),
         ms[1] / ms[0], true, 11);
}

void DaliCatalogue(const TPlace& place, const TSizes& s)
{
    Header("5  DALI-2 gateways (type 128) reading the DALI-2 device catalogue beside the program");
    int faults = 0;
    const auto previous = TDaliConverter::OnCatalogueError;
    TDaliConverter::OnCatalogueError = [&faults](const QString&) { ++faults; };
    int entries = 0;
    const QByteArray normal = NormalCatalogue(&entries);
    const QByteArray damaged = DamagedCatalogue();

    // The damaged catalogue: the project saved with the normal one, loaded with the damaged one.
    const QString damagedPath = place.File("catalogue-damaged.bpj");
    WriteBytes(place.CataloguePath(), normal);
    SaveProject(damagedPath, [&](TProjectTree& tree) {
        for (int g = 0; g < s.DamagedCatalogueGateways; ++g)
            AddDaliGateway(tree, 0, 0);
    });
    WriteBytes(place.CataloguePath(), damaged);
    const TTime plain = Measure([&] { ReadBytes(place.CataloguePath()); });
    Row("plain read of the damaged catalogue (no line ends)", damaged.size(), plain);
    faults = 0;
    const TTime withDamaged = TimeLoad(damagedPath, QStringLiteral("load %1 gateways, damaged catalogue").arg(s.DamagedCatalogueGateways));
    Note(QStringLiteral("catalogue faults reported: %1 over %2 runs").arg(faults).arg(withDamaged.Runs));
    Goal(5, QStringLiteral("%1 DALI-2 gateways, damaged %2 MiB catalogue: load")
                .arg(s.DamagedCatalogueGateways)
                .arg(damaged.size() / (1024 * 1024)),
         withDamaged.Ms, false, 1000);

    // The normal catalogue: the same project loaded with it and with the empty one a fresh
    // install carries; the difference is the catalogue's share.
    const QString normalPath = place.File("catalogue-normal.bpj");
    WriteBytes(place.CataloguePath(), normal);
    SaveProject(normalPath, [&](TProjectTree& tree) {
        for (int g = 0; g < s.NormalCatalogueGateways; ++g)
            AddDaliGateway(tree, 0, 0);
    });
    faults = 0;
    const TTime withNormal = TimeLoad(
        normalPath, QStringLiteral("load %1 gateways, catalogue of %2 bytes").arg(s.NormalCatalogueGateways).arg(normal.size()),
        nullptr, [entries](TProjectTree& t) {
            const auto* dali = dynamic_cast<TDaliConverter*>(t.GetConverter(0));
            if (!dali || dali->catalogue->Count() != entries)
                Note(QStringLiteral("a loaded gateway holds %1 catalogue entries, not %2").arg(dali ? dali->catalogue->Count() : -1).arg(entries));
        });
    if (faults)
        Note(QStringLiteral("the normal catalogue reported %1 faults").arg(faults));
    place.PutShippedCatalogue();
    const TTime withEmpty = TimeLoad(normalPath, QStringLiteral("load %1 gateways, the shipped empty catalogue").arg(s.NormalCatalogueGateways));
    Note(QStringLiteral("the catalogue's share per gateway: %1 ms")
             .arg((withNormal.Ms - withEmpty.Ms) / s.NormalCatalogueGateways, 0, 'f', 3));
    TDaliConverter::OnCatalogueError = previous;
    QFile::remove(damagedPath);
}

void SettingsAtStart(const TPlace& place, const TSizes& s)
{
    Header(qPrintable(QStringLiteral("6  the settings read at start, %1 [SerialPorts] keys").arg(s.SerialPortKeys)));
    TSettings::Release();
    const QString ini = QDir(place.Program).filePath(ProgramBaseName() + QStringLiteral(".ini"));
    QByteArray text = "[MainWindow]\r\nWindowState=0\r\n[Update]\r\nLast-Update=2026-03-07T14:05:09\r\n[SerialPorts]\r\n";
    for (int k = 1; k <= s.SerialPortKeys; ++k)
        text += QStringLiteral("COM%1=/dev/ttyUSB%2\r\n").arg(k).arg(k - 1).toLatin1();
    WriteBytes(ini, text);
    int keys = 0;
    const TTime t = Measure([] { TSettings::Instance(); }, [] { TSettings::Release(); },
                            [&keys] {
                                keys = int(TSettings::Instance()->Ini().Keys(QStringLiteral("SerialPorts")).size());
                                TSettings::Release();
                            });
    Row("settings read", text.size(), t);
    if (keys != s.SerialPortKeys)
        Note(QStringLiteral("the settings list %1 serial port keys, not %2").arg(keys).arg(s.SerialPortKeys));
    Goal(6, QStringLiteral("settings with %1 serial port keys: read").arg(s.SerialPortKeys), t.Ms, false, 250);
    QFile::remove(ini);
}

// Lets the window take every event its change posted: layout, selection, page and paint.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

int RowsBelow(const QStandardItem* item)
{
    int n = item->rowCount();
    for (int r = 0; r < item->rowCount(); ++r)
        n += RowsBelow(item->child(r));
    return n;
}

// The rows the view shows expanded, from the first down.
int ShownRows(QTreeView& view)
{
    int n = 0;
    for (QModelIndex i = view.model()->index(0, 0); i.isValid(); i = view.indexBelow(i))
        ++n;
    return n;
}

void MainWindowTree(const TPlace& place, const TSizes& s)
{
    Header("7  the main window (offscreen, shown) with a large tree: to the settled view");
    const QString eibPath = place.File("tree-eib.bpj");
    const QString mbusPath = place.File("tree-mbus.bpj");
    SaveProject(eibPath, [&](TProjectTree& tree) {
        for (int g = 0; g < s.TreeEibGateways; ++g) {
            auto* eib = dynamic_cast<TEibConverter*>(tree.AddDevice(5));
            for (int k = 0; k < 256; ++k)
                eib->Groups.AddGroup(eib->GetTreeNode());
        }
    });
    SaveProject(mbusPath, [&](TProjectTree& tree) { FillMBusProject(tree, s.TreeMBusGateways); });

    TLogging::Release();
    TSettings::Release();
    const QString previousDir = QDir::currentPath();
    QDir::setCurrent(place.Files);   // the communication ini file is read from here
    auto window = std::make_unique<TwinMain>(QStringList{});
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        Note("the main window was not exposed");
    Settle();
    window->EnsureAddModelMenu();
    QAction* add = nullptr;
    for (QAction* action : window->AddModelActions)
        if (action->objectName() == QLatin1String("TULKMBUS2ETH2"))
            add = action;
    if (!add) {
        Note("no add-model item TULKMBUS2ETH2");
        return;
    }
    // Once on an empty project, so that the pages the first add builds are there.
    add->trigger();
    Settle();
    window->actNewProject->trigger();
    Settle();

    struct TCase {
        const char* Name;
        QString Path;
        int Gateways;
    };
    const TCase cases[] = {{"EIB gateways of 256 groups", eibPath, s.TreeEibGateways},
                           {"M-Bus gateways of 8 meters", mbusPath, s.TreeMBusGateways}};
    for (const TCase& c : cases) {
        int rows = 0;
        int shown = 0;
        const auto open = [&] {
            window->OpenProjectFile(c.Path);
            Settle();
            rows = RowsBelow(window->ProjectTree->invisibleRootItem());
            shown = ShownRows(*window->ProjectTreeView);
            if (window->ProjectTree->GetConverterCount() != c.Gateways)
                Note("the project did not open");
        };
        const auto shape = [&] {
            return QStringLiteral("%1 %2, %3 rows").arg(c.Gateways).arg(QLatin1String(c.Name)).arg(rows)
                   + (shown == rows ? QString() : QStringLiteral(" (%1 shown)").arg(shown));
        };
        const TTime newProject = Measure(
            [&] {
                window->actNewProject->trigger();
                Settle();
            },
            open, [&] {
                if (window->ProjectTree->GetConverterCount() != 0)
                    Note("New left converters");
            });
        Row(QStringLiteral("New: ") + shape(), 0, newProject);
        Goal(7, QStringLiteral("New, %1 rows").arg(rows), newProject.Ms, false, 100);
        const TTime adding = Measure(
            [&] {
                add->trigger();
                Settle();
            },
            open, [&] {
                if (window->ProjectTree->GetConverterCount() != c.Gateways + 1)
                    Note("the gateway was not added");
            });
        Row(QStringLiteral("add a gateway: ") + shape(), 0, adding);
        Goal(7, QStringLiteral("add a gateway, %1 rows").arg(rows), adding.Ms, false, 100);
    }
    window.reset();
    TLogging::Release();
    TSettings::Release();
    QDir::setCurrent(previousDir);
}

void LoadRate(const QString& path, const QString& what)
{
    const TTime load = TimeLoad(path, what + QStringLiteral(": load"));
    const TTime expat = TimeExpat(path, what + QStringLiteral(": bare expat pass"));
    const double rate = double(FileBytes(path)) / (load.Ms / 1000.0);
    if (MBusLoadRate > 0)
        Note(QStringLiteral("load rate %1 MB/s, %2 % of the M-Bus project's")
                 .arg(rate / 1e6, 0, 'f', 1)
                 .arg(100.0 * rate / MBusLoadRate, 0, 'f', 0));
    Goal(8, what + QStringLiteral(": load / expat"), load.Ms / expat.Ms, true, 4);
}

// A project filled by `fill`, saved, then read at the rate LoadRate measures.
void LoadRateOf(const TPlace& place, const char* file, const QString& what, const std::function<void(TProjectTree&)>& fill)
{
    const QString path = place.File(file);
    SaveProject(path, fill);
    LoadRate(path, what);
    QFile::remove(path);
}

void OlderAndKnx(const TPlace& place, const TSizes& s)
{
    Header("8  the older build's DALI lamp element and the KNX lists: load rate");
    {
        // The older build saves its own lamp attribute set; its gateways read no catalogue.
        TScopedEdition older(Edition2020());
        LoadRateOf(place, "older-dali.bpj", QStringLiteral("older build, %1 DALI gateways of 64 lamps").arg(s.OlderDaliGateways),
                   [&](TProjectTree& tree) {
                       for (int g = 0; g < s.OlderDaliGateways; ++g) {
                           auto* dali = dynamic_cast<TDaliConverter*>(tree.AddDevice(2));
                           for (int a = 0; a < 64; ++a)
                               dali->lamps->Add(dali->LampParentNode(), uint8_t(a));
                       }
                   });
    }
    LoadRateOf(place, "knx.bpj", QStringLiteral("%1 KNX gateways, %2 entries each").arg(s.KnxGateways).arg(TKNXConverter::MaxEntries()),
               [&](TProjectTree& tree) {
                   for (int g = 0; g < s.KnxGateways; ++g) {
                       auto* knx = dynamic_cast<TKNXConverter*>(tree.AddDevice(112));
                       for (int i = 0; i < TKNXConverter::MaxEntries(); ++i) {
                           knx->InitEntry(i);
                           knx->Entries[size_t(i)].Comment = QStringLiteral("Light %1 on").arg(i + 1);
                       }
                   }
               });
    LoadRateOf(place, "enocean.bpj",
               QStringLiteral("%1 EnOcean gateways, %2 entries each").arg(s.EnoceanGateways).arg(TENOCEANConverter::MaxEntries()),
               [&](TProjectTree& tree) {
                   for (int g = 0; g < s.EnoceanGateways; ++g) {
                       auto* eno = dynamic_cast<TENOCEANConverter*>(tree.AddDevice(14));
                       for (int i = 0; i < TENOCEANConverter::MaxEntries(); ++i) {
                           eno->InitEntry(i);
                           eno->Entries[size_t(i)].Comment = QStringLiteral("Switch %1").arg(i + 1);
                       }
                   }
               });
    LoadRateOf(place, "eib-groups.bpj", QStringLiteral("%1 EIB gateways, 256 groups of 16 addresses").arg(s.EibGroupGateways),
               [&](TProjectTree& tree) {
                   for (int g = 0; g < s.EibGroupGateways; ++g) {
                       auto* eib = dynamic_cast<TEibConverter*>(tree.AddDevice(5));
                       for (int k = 0; k < 256; ++k) {
                           TEibGroup* group = eib->Groups.AddGroup(eib->GetTreeNode());
                           group->StartAddress = uint16_t(k * 16);
                           group->SetCount(16);
                       }
                   }
               });
}

// The offscreen platform says on every shown window that it keeps no size hints: not ours to
// report between the figures.
QtMessageHandler PreviousMessageHandler = nullptr;
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    PreviousMessageHandler(type, context, text);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TItemOptions options;
    for (int i = 1; i < argc; ++i)
        if (!options.Take(argc, argv, i)) {
            std::fprintf(stderr, "usage: %s [--quick] [--items 1,2,...]\n", argv[0]);
            return 2;
        }
    const bool quick = options.Quick;
    PreviousMessageHandler = qInstallMessageHandler(QuietMessages);
    QApplication app(argc, argv);
    const TSizes sizes = quick ? QuickSizes() : TSizes();

    TPlace place;
    place.Program = place.Temp.filePath("program");
    place.Files = place.Temp.filePath("files");
    QDir().mkpath(place.Program);
    QDir().mkpath(place.Files);
    place.Folders = std::make_unique<TScopedProgramFolders>(place.Program, place.Temp.filePath("user"), "Brimlet2025");
    place.Registry = std::make_unique<TScopedRegistryStore>(place.Temp.filePath("registry.conf"));
    place.ShippedCatalogue = QStringLiteral(BRIMLET_SOURCE_DIR "/apps/Brimlet2025/TULK-DALI20-DEVICES.cfg");
    if (!place.Temp.isValid() || !place.PutShippedCatalogue()) {
        std::fprintf(stderr, "cannot set up the program folder in %s\n", qPrintable(place.Temp.path()));
        return 1;
    }
    // The commands' questions (New) are answered Yes, as the user who asked for them would.
    SetMessageBoxHook([](QWidget*, const TMessageBoxRequest& request) {
        return request.Buttons == TMsgButtons::YesNo ? TMsgResult::Yes : TMsgResult::Ok;
    });

    std::printf("bench_project_load%s: best of %d runs (a run over %.0f s is not repeated); MB = 10^6 bytes\n",
                quick ? " --quick (sizes below the goals' sizes)" : "", Runs, SlowRunMs / 1000);
    std::printf("load average at start: %s\n", LoadAverage().c_str());
    QElapsedTimer total;
    total.start();
    if (options.Wanted(1))
        DaliProject(place, sizes);
    if (options.Wanted(2) || options.Wanted(8))
        MBusProject(place, sizes);
    if (options.Wanted(3))
        ExtraAttributes(place, sizes);
    if (options.Wanted(4))
        EibGateways(place, sizes);
    if (options.Wanted(5))
        DaliCatalogue(place, sizes);
    if (options.Wanted(6))
        SettingsAtStart(place, sizes);
    if (options.Wanted(7))
        MainWindowTree(place, sizes);
    if (options.Wanted(8))
        OlderAndKnx(place, sizes);

    std::printf("\n== goals%s\n", quick ? " (quick sizes: not the goals' sizes)" : "");
    int missed = 0;
    for (const TGoal& g : Goals) {
        const bool met = g.Value <= g.Limit;
        missed += met ? 0 : 1;
        std::printf("%d  %-62s %10.2f%-3s <= %-8g %s\n", g.Item, qPrintable(g.What), g.Value, g.Ratio ? " x" : " ms",
                    g.Limit, met ? "met" : "NOT MET");
    }
    PrintGoalsMet(int(Goals.size()), missed, double(total.elapsed()));
    // The log and the settings write their files while the temporary program folder is there.
    TLogging::Release();
    TSettings::Release();
    return 0;
}
