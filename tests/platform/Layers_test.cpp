// Every include line under src/ points down the floors of the library:
//   platform < catalogue < comm < families (mbus, dali, knx, io, legacy) < app
// A family includes no other family. Below the application, only a ui/ folder holds widgets: a
// file outside ui/ includes neither a ui/ file nor a Qt Widgets header.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// The floor of a top-level folder of src/; nothing for a folder that is not one.
std::optional<int> FloorOf(const QString& folder)
{
    static const QStringList families = {"mbus", "dali", "knx", "io", "legacy"};
    if (folder == "platform")
        return 0;
    if (folder == "catalogue")
        return 1;
    if (folder == "comm")
        return 2;
    if (families.contains(folder))
        return 3;
    if (folder == "app")
        return 4;
    return std::nullopt;
}

constexpr int FamilyFloor = 3;
constexpr int AppFloor = 4;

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
        {"legacy/Tulkzorva12di8ro.cpp", "io/Iomodule.h", false, false},
        {"legacy/ui/Zorvapages.cpp", "io/ui/Iocommandkit.h", false, false},
        {"io/Iofamily.cpp", "legacy/Tulkzorva12di8ro.h", false, false},
        {"legacy/Legacyfamily.cpp", "legacy/ui/Zorvapages.h", false, false},
        {"legacy/Tulkzorva12di8ro.cpp", "QWidget", true, false},
        {"app/Familypages.cpp", "legacy/ui/Zorvapages.h", false, true},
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

// Every family folder the floors name holds sources (its model and its pages), so that the check
// above reads them: a family that moved elsewhere would leave its folder's rule checking nothing.
TEST(Layers, EveryFamilyFolderHoldsItsSources)
{
    const std::vector<TInclude> includes = IncludesUnderSrc();
    for (const char* family : {"mbus", "dali", "knx", "io", "legacy"}) {
        const QString folder = QLatin1String(family);
        const auto from = [&](bool ui) {
            return std::count_if(includes.begin(), includes.end(), [&](const TInclude& i) {
                return i.File.section('/', 0, 0) == folder && IsUiPath(i.File) == ui;
            });
        };
        EXPECT_GT(from(false), 0) << family;
        EXPECT_GT(from(true), 0) << family << "/ui";
    }
}
