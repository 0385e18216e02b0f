/*
 * Keeps the program's remembered values in one ini file, held in memory behind a singleton made on
 * first use. The getters and setters work on that copy alone, and Release writes it to disk, so a
 * change is lost if Release is never reached. Construction also installs the serial-line overrides
 * from the same file.
 */
#include "app/Settings.h"

#include "platform/Programfolder.h"
#include "platform/SerialLine.h"

#include <QDebug>
#include <QHash>
#include <utility>

namespace {

TSettings* gInstance = nullptr;

const QString kUpdate = QStringLiteral("Update");
const QString kLastUpdate = QStringLiteral("Last-Update");
const QString kServer = QStringLiteral("Server");
const QString kPublicKey = QStringLiteral("PublicKey");
const QString kMaxFileBytes = QStringLiteral("MaxFileBytes");
const QString kMainWindow = QStringLiteral("MainWindow");
const QString kWindowState = QStringLiteral("WindowState");
const QString kSerialPorts = QStringLiteral("SerialPorts");

// "COM<n>" of project files and the port list is the n-th serial line of this machine unless
// the section leads it elsewhere ("COM3=/dev/ttyUSB0"): USB adapters have names of their own.
// The section is only read; the program never writes it.
void InstallSerialLineOverrides(const TIniFile& ini)
{
    // Keys and lookups are both put in upper case, so "com3" in the file matches "COM3". A device
    // without an entry gives an empty string. The lambda holds its own copy of the table.
    QHash<QString, QString> paths;
    for (const QString& key : ini.Keys(kSerialPorts))
        paths.insert(key.toUpper(), ini.ReadString(kSerialPorts, key));
    SetSerialLineOverrides([paths](const QString& device) { return paths.value(device.toUpper()); });
}

} // namespace

TSettings::TSettings(const QString& fileName) : IniFile(fileName)
{
    InstallSerialLineOverrides(IniFile);
}

TSettings* TSettings::Instance()
{
    if (!gInstance)
        gInstance = new TSettings(WritableProgramFolder() + u'/' + ProgramBaseName() + QStringLiteral(".ini"));
    return gInstance;
}

void TSettings::Release()
{
    if (!gInstance)
        return;
    // Cleared first, so a later Instance() reads the file anew instead of returning the object
    // deleted here. A failed write is only logged.
    TSettings* settings = std::exchange(gInstance, nullptr);
    QString error;
    if (!settings->IniFile.UpdateFile(&error))
        qWarning("Could not write %s: %s", qPrintable(settings->FileName()), qPrintable(error));
    delete settings;
}

QDateTime TSettings::GetLastUpdate() const
{
    return IniFile.ReadDateTime(kUpdate, kLastUpdate);
}

void TSettings::SetLastUpdate(const QDateTime& when)
{
    IniFile.WriteDateTime(kUpdate, kLastUpdate, when);
}

int TSettings::GetWindowState() const
{
    const int state = IniFile.ReadInteger(kMainWindow, kWindowState, 0);
    // The range is enforced on reading, as the setter stores what it is given: 7 or -1 gives 0.
    return state >= 0 && state <= 2 ? state : 0;
}

void TSettings::SetWindowState(int state)
{
    IniFile.WriteInteger(kMainWindow, kWindowState, state);
}

QString TSettings::GetUpdateServer() const
{
    return IniFile.ReadString(kUpdate, kServer);
}

QString TSettings::GetUpdatePublicKey() const
{
    return IniFile.ReadString(kUpdate, kPublicKey);
}

qint64 TSettings::GetUpdateMaxFileBytes() const
{
    bool ok = false;
    const qint64 bytes = IniFile.ReadString(kUpdate, kMaxFileBytes).trimmed().toLongLong(&ok);
    // Text such as "10MB" or a number beyond 64 bits leaves ok false and gives 0.
    return ok && bytes > 0 ? bytes : 0;
}
