/*
 * Finds the folder for the files the program keeps, preferring the executable's own folder and
 * falling back to the user's data folder. The paths are worked out anew on each call, so an
 * override set by TScopedProgramFolders takes effect at once and ends with its scope.
 */
#include "platform/Programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// An empty text means no override, and the real value is worked out.
QString gProgramFolder;
QString gUserDataFolder;
QString gBaseName;

QString ExecutablePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // The log opens before the application object exists.
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

} // namespace

QString ProgramFolder()
{
    if (!gProgramFolder.isEmpty())
        return gProgramFolder;
    return QFileInfo(ExecutablePath()).absolutePath();
}

QString ProgramBaseName()
{
    if (!gBaseName.isEmpty())
        return gBaseName;
    // Only the last suffix is dropped: "tool.v2.bin" gives "tool.v2".
    return QFileInfo(ExecutablePath()).completeBaseName();
}

QString UserDataFolder()
{
    if (!gUserDataFolder.isEmpty())
        return gUserDataFolder;
    // The name comes from ProgramBaseName(), so overriding the name alone moves this folder as
    // well.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/'
           + ProgramBaseName();
}

bool IsFolderWritable(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // The X's are replaced to make a name not yet in use, and the file is removed again when probe
    // goes out of scope.
    QTemporaryFile probe(folder + QStringLiteral("/.write-probe-XXXXXX"));
    return probe.open();
}

QString WritableProgramFolder()
{
    const QString program = ProgramFolder();
    if (IsFolderWritable(program))
        return program;
    const QString user = UserDataFolder();
    QDir().mkpath(user);
    return user;
}

TScopedProgramFolders::TScopedProgramFolders(const QString& programFolder,
                                             const QString& userDataFolder,
                                             const QString& programBaseName)
    : PreviousProgram(gProgramFolder), PreviousUserData(gUserDataFolder), PreviousBaseName(gBaseName)
{
    gProgramFolder = programFolder;
    gUserDataFolder = userDataFolder;
    // An empty name keeps the one in force, while an empty folder above drops its override and
    // brings back the real folder.
    if (!programBaseName.isEmpty())
        gBaseName = programBaseName;
}

TScopedProgramFolders::~TScopedProgramFolders()
{
    // Restores what was in force at construction, so nested scopes must end in reverse order.
    gProgramFolder = PreviousProgram;
    gUserDataFolder = PreviousUserData;
    gBaseName = PreviousBaseName;
}
