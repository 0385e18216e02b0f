/*
 * Holds the one process-wide run that the file fuzz targets work in. StartFuzzRun must come first:
 * it sets gRun, which the scratch paths and the day log check read. CheckSeeds keeps the current
 * seed in gSeed, so that Fail can name it before aborting. The byte helpers end in Fail too, so
 * their callers have no error to handle.
 */
#include "Fuzzsupport.h"

#include "comm/Logsink.h"
#include "platform/Programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Counts the lines and keeps none: a sink that kept them would grow with every input.
class TFuzzLog : public TLogSink {
public:
    void Log(const TBaseConverter*, const QString&) override { ++Lines; }
    qint64 Lines = 0;
};

// Members are destroyed in reverse order, so the folder override ends before the scratch folder it
// points into is removed.
struct TFuzzRun {
    QTemporaryDir Scratch;
    std::unique_ptr<TScopedProgramFolders> Folders;
    TFuzzLog Log;
};

TFuzzRun* gRun = nullptr;
// The seed being checked, named by a failure while the seeds are checked.
QString gSeed;

QString ProgramPart() { return gRun->Scratch.filePath(QStringLiteral("program")); }

} // namespace

void StartFuzzRun(int* argc, char*** argv)
{
    // Qt reads this variable while the application object is built, so it has to be set before
    // that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    static TFuzzRun run;
    gRun = &run;
    const QString user = run.Scratch.filePath(QStringLiteral("user"));
    if (!run.Scratch.isValid() || !QDir().mkpath(ProgramPart()) || !QDir().mkpath(user))
        Fail(QStringLiteral("no scratch folder"), run.Scratch.errorString());
    run.Folders = std::make_unique<TScopedProgramFolders>(ProgramPart(), user);
    SetApplicationLog(&run.Log);
}

QString ScratchFile(const QString& name) { return gRun->Scratch.filePath(name); }

void CheckNoDayLog()
{
    // The day log makes its folder beside the executable (here: the scratch program folder) as
    // it starts.
    const QString folder = ProgramPart() + QStringLiteral("/Log");
    if (QFileInfo::exists(folder))
        Fail(QStringLiteral("the program's day log was started (it writes to disk and keeps every line)"), folder);
}

void WriteBytes(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    // Truncating keeps the tail of a longer earlier input out of a shorter one; a partial write
    // counts as a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        Fail(QStringLiteral("cannot write"), path);
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    WriteBytes(path, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read"), path);
    return file.readAll();
}

void Fail(const QString& what, const QString& detail)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(what), qPrintable(detail));
    if (!gSeed.isEmpty())
        std::fprintf(stderr, "(while the seed %s was checked)\n", qPrintable(gSeed));
    std::abort();
}

void CheckSeeds(const char* target, const std::vector<TSeedFolder>& folders)
{
    int failed = 0;
    for (const TSeedFolder& folder : folders) {
        // A folder that does not exist gives an empty list as well, so it fails the check like an
        // empty one.
        const QFileInfoList seeds = QDir(folder.Folder).entryInfoList(QDir::Files, QDir::Name);
        if (seeds.isEmpty()) {
            std::fprintf(stderr, "%s: the seed folder %s holds no seed\n", target, qPrintable(folder.Folder));
            ++failed;
        }
        for (const QFileInfo& seed : seeds) {
            gSeed = seed.absoluteFilePath();
            const QString why = folder.Check(gSeed);
            // Cleared so that a failure on a later input does not name this seed.
            gSeed.clear();
            if (!why.isEmpty()) {
                std::fprintf(stderr, "%s: seed %s: %s\n", target, qPrintable(seed.absoluteFilePath()), qPrintable(why));
                ++failed;
            }
        }
    }
    // The loop only counts failures, so one run reports every seed whose check returns a text; a
    // check that calls Fail aborts at once.
    if (failed > 0) {
        std::fprintf(stderr, "%s: %d of its seeds or seed folders failed the check (above); no input was run\n", target, failed);
        std::fflush(stderr);
        std::_Exit(1);
    }
}
