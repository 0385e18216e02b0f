#pragma once

#include "platform/Inifile.h"

#include <QDateTime>
#include <QString>

// The few values the program remembers between runs, in its own ini file (the executable's name
// with ".ini", beside it, or in the user's data folder when the program folder is read-only).
// Read when the instance is created, kept in memory, written back only by Release. Creating it
// also installs the serial-port section ("[SerialPorts]", "COM3=/dev/ttyUSB0"), which leads single
// "COM<n>" device texts to a serial line of this machine other than the n-th.
class TSettings {
public:
    static TSettings* Instance();
    // Writes the ini file back (all sections) and destroys the instance. Safe without one.
    static void Release();

    // "Update"/"Last-Update": server date of the last web-update download; an invalid
    // QDateTime stands for 0 (no update yet, or unreadable).
    QDateTime GetLastUpdate() const;
    void SetLastUpdate(const QDateTime& when);

    // "MainWindow"/"WindowState": 0 normal, 1 minimised, 2 maximised; 0 when missing or not a
    // number.
    int GetWindowState() const;
    void SetWindowState(int state);

    // "Update"/"Server" ("host" or "host:port") and "Update"/"PublicKey" (hex): the web update's
    // server and the key its downloads must be signed with; empty when missing (the update then
    // uses its built-in values). Read only, never written.
    QString GetUpdateServer() const;
    QString GetUpdatePublicKey() const;
    // "Update"/"MaxFileBytes": the largest file the web update fetches, in bytes; 0 when missing
    // or not a positive number (the update then uses its built-in limit). Read only.
    qint64 GetUpdateMaxFileBytes() const;

    QString FileName() const { return IniFile.FileName(); }
    // The whole file, for the parts that read their own section (the help addresses).
    const TIniFile& Ini() const { return IniFile; }

    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

private:
    explicit TSettings(const QString& fileName);
    TIniFile IniFile;
};
