// Every include line under src/ points down the floors of the library:
//   platform < catalogue < comm < families < legacy < app
// (the families: the build's one list of family folders, src/CMakeLists.txt). A family includes no
// other family. legacy/ is the older build's own code, which only Brimlet2020 links: no other folder
// includes it (the shell reaches it through the parts the older build supplies). Below the
// application, only a ui/ folder holds widgets: a file outside ui/ includes neither a ui/ file nor
// a Qt Widgets header. And Brimlet2025, read with nm, defines nothing of the legacy libraries.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

const QStringList& FamilyFolders()
{
    static const QStringList folders = QStringLiteral(BRIMLET_FAMILY_FOLDERS).split('|', Qt::SkipEmptyParts);
    return folders;
}

const QString LegacyFolder = QStringLiteral("legacy");

// The floor of a top-level folder of src/; nothing for a folder that is not one.
std::optional<int> FloorOf(const QString& folder)
{
    if (folder == "platform")
        return 0;
    if (folder == "catalogue")
        return 1;
    if (folder == "comm")
        return 2;
    if (FamilyFolders().contains(folder))
        return 3;
    if (folder == LegacyFolder)
        return 4;
    if (folder == "app")
        return 5;
    return std::nullopt;
}

constexpr int FamilyFloor = 3;
constexpr int AppFloor = 5;

bool IsUiPath(const QString& path) { return path.split('/').contains("ui"); }

// Whether a Qt header of that name belongs to Qt Widgets.
bool IsWidgetsHeader(const QString& header)
{
    if (header == "QtWidgets" || header.startsWith("QtWidgets/"))
        return true;
    static const QString dir = [] {
        for (const QString& d : QString::fromUtf8(BRIMLET_QT_INCLUDE_DIRS).split('|'))
            if (d.endsWith("/QtWidgets"))
                return d;
        return QString();
    }();
    return !dir.isEmpty() && QFileInfo::exists(dir + '/' + header);
}

// Why an include line of a file under src/ points the wrong way; empty when it does not. The
// file and a quoted target are paths relative to src/.
QString Violation(const QString& file, const QString& target, bool angled)
{
    const QString fromFolder = file.section('/', 0, 0);
    const std::optional<int> from = FloorOf(fromFolder);
    if (!from)
        return "a file outside the floors";
    if (angled) {
        if (*from < AppFloor && !IsUiPath(file) && IsWidgetsHeader(target))
            return "a widget header outside a ui/ folder";
        return QString();
    }
    const QString toFolder = target.section('/', 0, 0);
    const std::optional<int> to = FloorOf(toFolder);
    if (!to)
        return "a path that names no folder of src/";
    if (toFolder == LegacyFolder && fromFolder != LegacyFolder)
        return "the older build's own code";
    if (*from == AppFloor)
        return QString();
    if (*to > *from)
        return "a floor above its own";
    if (*from == FamilyFloor && *to == FamilyFloor && fromFolder != toFolder)
        return "another family";
    if (!IsUiPath(file) && IsUiPath(target))
        return "a ui/ file outside a ui/ folder";
    return QString();
}

// Every include line of every source file under src/: file, target, angled.
struct TInclude {
    QString File;
    QString Target;
    bool Angled;
    int Line;
};

std::vector<TInclude> IncludesUnderSrc()
{
    static const QRegularExpression include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    const QDir src(QStringLiteral(BRIMLET_SOURCE_DIR "/src"));
    std::vector<TInclude> includes;
    QDirIterator it(src.path(), {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        int number = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            ++number;
            const QRegularExpressionMatch m = include.match(line);
            if (m.hasMatch())
                includes.push_back({src.relativeFilePath(path), m.captured(2), m.captured(1) == "<", number});
        }
    }
    return includes;
}

} // namespace

TEST(Layers, TheCheckTellsDownFromUp)
{
    struct TCase {
        const char* File;
        const char* Target;
        bool Angled;
        bool Allowed;
    };
    const TCase cases[] = {
        {"comm/Baseconverter.cpp", "catalogue/Modelcatalogue.h", false, true},
        {"comm/Baseconverter.cpp", "app/Logging.h", false, false},
        {"catalogue/Modelcatalogue.cpp", "comm/Trace.h", false, false},
        {"platform/Edition.cpp", "catalogue/Reconst.h", false, false},
        {"mbus/Mbusconverter.cpp", "comm/Baseconverter.h", false, true},
        {"mbus/Mbusconverter.cpp", "dali/Daliconverter.h", false, false},
        {"knx/Eibconverter.cpp", "knx/Knxconverter.h", false, true},
        {"io/Iofamily.cpp", "io/ui/Slimiopage.h", false, false},
        {"io/ui/Slimiopage.cpp", "io/_slimioconverter.h", false, true},
        {"io/ui/Slimiopage.cpp", "comm/ui/Pagehost.h", false, true},
        {"io/ui/Slimiopage.cpp", "mbus/ui/Mbuspage.h", false, false},
        {"io/ui/Slimiopage.cpp", "app/Main.h", false, false},
        {"comm/ui/Pagehost.h", "platform/ui/Dialogs.h", false, true},
        {"comm/Modbus.cpp", "QMessageBox", true, false},
        {"comm/Modbus.cpp", "QtWidgets/QWidget", true, false},
        {"comm/Modbus.cpp", "QTcpSocket", true, true},
        {"platform/ui/Dialogs.cpp", "QMessageBox", true, true},
        {"app/Main.cpp", "mbus/ui/Mbuspage.h", false, true},
        {"app/Main.cpp", "QMainWindow", true, true},
        {"mbus/Mbusparser.cpp", "Mbusvif.h", false, false},
        {"legacy/Legacyfamily.cpp", "legacy/Tulkzorva12di8ro.h", false, true},
        {"legacy/ui/Zorvapages.cpp", "legacy/ui/Ledstate.h", false, true},
        {"legacy/ui/Zorvapages.cpp", "comm/ui/Familypage.h", false, true},
        // The older build's own code lies above the families, its ui/ above their pages.
        {"legacy/ui/Dalioldtestpanel.cpp", "dali/Daliconverter.h", false, true},
        {"legacy/ui/Dalioldtestpanel.cpp", "dali/ui/Dalistatelist.h", false, true},
        {"legacy/Helptopics.cpp", "dali/ui/Dalipage.h", false, false},
        {"legacy/ui/Helpbuttons.cpp", "app/Main.h", false, false},
        {"io/Iofamily.cpp", "legacy/Tulkzorva12di8ro.h", false, false},
        {"legacy/Legacyfamily.cpp", "legacy/ui/Zorvapages.h", false, false},
        {"legacy/Tulkzorva12di8ro.cpp", "QWidget", true, false},
        // Nothing shared names it, not even the shell.
        {"app/Familypages.cpp", "legacy/ui/Zorvapages.h", false, false},
        {"app/Converterfamilies.cpp", "legacy/Legacyfamily.h", false, false},
        {"dali/ui/Dalipage.cpp", "legacy/ui/Dalioldtestpanel.h", false, false},
        {"comm/ui/Editionparts.h", "legacy/ui/Olderbuild.h", false, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Violation(c.File, c.Target, c.Angled).isEmpty(), c.Allowed) << c.File << " -> " << c.Target;
}

TEST(Layers, EveryIncludeUnderSrcPointsDown)
{
    const std::vector<TInclude> includes = IncludesUnderSrc();
    ASSERT_GT(includes.size(), 100u) << "the sources were not found";
    QStringList wrong;
    for (const TInclude& i : includes) {
        const QString why = Violation(i.File, i.Target, i.Angled);
        if (!why.isEmpty())
            wrong << QStringLiteral("src/%1:%2 includes %3 (%4)").arg(i.File).arg(i.Line).arg(i.Target, why);
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
}

// Every family folder the floors name, and legacy/, holds sources (its model and its pages), so
// that the check above reads them: a family that moved elsewhere would leave its folder's rule
// checking nothing.
TEST(Layers, EveryFamilyFolderHoldsItsSources)
{
    ASSERT_GE(FamilyFolders().size(), 4) << "the build's list of family folders did not arrive";
    const std::vector<TInclude> includes = IncludesUnderSrc();
    for (const QString& folder : FamilyFolders() + QStringList{LegacyFolder}) {
        const auto from = [&](bool ui) {
            return std::count_if(includes.begin(), includes.end(), [&](const TInclude& i) {
                return i.File.section('/', 0, 0) == folder && IsUiPath(i.File) == ui;
            });
        };
        EXPECT_GT(from(false), 0) << folder.toStdString();
        EXPECT_GT(from(true), 0) << folder.toStdString() << "/ui";
    }
}

namespace {

// The symbols a file defines, as nm names them (mangled); strongOnly: only the global code and
// data that the file's own objects define (no weak copies of inline functions or templates,
// which any program may hold). Nothing, with a failure, when nm cannot read the file.
std::optional<QSet<QString>> DefinedSymbols(const QString& file, bool strongOnly)
{
    const QString nm = QStringLiteral(BRIMLET_NM);
    if (nm.isEmpty() || !QFileInfo::exists(nm)) {
        ADD_FAILURE() << "no nm to read the symbols with: \"" << nm.toStdString() << "\"";
        return std::nullopt;
    }
    if (!QFileInfo::exists(file)) {
        ADD_FAILURE() << "no file " << file.toStdString();
        return std::nullopt;
    }
    QProcess process;
    process.start(nm, {"--defined-only", "--portability", file});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "nm failed on " << file.toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    // "name type value [size]"; an archive adds a line per member ("lib.a[x.o]:").
    QSet<QString> names;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2 || fields[1].size() != 1)
            continue;
        if (!strongOnly || QByteArray("TDBR").contains(fields[1][0]))
            names.insert(QString::fromLatin1(fields[0]));
    }
    return names;
}

} // namespace

// Brimlet2025 links nothing of legacy/: no symbol that the older build's own libraries define is
// in it, while Brimlet2020, read the same way, holds them (so the check sees what it looks for).
TEST(Layers, TheCurrentProgramLinksNothingOfTheOlderBuildsOwnCode)
{
    QSet<QString> legacy;
    for (const QString& library : QStringLiteral(BRIMLET_LEGACY_LIBRARIES).split('|')) {
        const std::optional<QSet<QString>> defined = DefinedSymbols(library, true);
        ASSERT_TRUE(defined);
        EXPECT_FALSE(defined->isEmpty()) << library.toStdString() << " defines nothing";
        legacy += *defined;
    }
    ASSERT_FALSE(legacy.isEmpty());
    const std::optional<QSet<QString>> older = DefinedSymbols(QStringLiteral(BRIMLET_OLDER_PROGRAM), false);
    const std::optional<QSet<QString>> current = DefinedSymbols(QStringLiteral(BRIMLET_CURRENT_PROGRAM), false);
    ASSERT_TRUE(older && current);
    ASSERT_FALSE(current->isEmpty()) << "Brimlet2025 shows no symbols (stripped?)";
    EXPECT_FALSE(QSet<QString>(legacy).intersect(*older).isEmpty()) << "Brimlet2020 shows none of legacy/";
    QStringList linked = QSet<QString>(legacy).intersect(*current).values();
    linked.sort();
    EXPECT_TRUE(linked.isEmpty()) << "Brimlet2025 defines " << linked.size() << " symbols of legacy/, e.g.:\n"
                                  << linked.mid(0, 20).join('\n').toStdString();
}
