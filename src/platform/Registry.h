#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

// Values of the current user's own settings store under a key path such as
// "\SOFTWARE\TULK\Brimlet\1.0" (the platform's native per-user store through QSettings: a
// ".conf" file under ~/.config on Linux). Open a key, write or read values, close it; writes
// reach the store when the key is closed. A value that cannot be written raises Exception.
class TRegistry {
public:
    TRegistry();
    ~TRegistry();   // closes an open key
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // False when the key does not exist and canCreate is false.
    bool OpenKey(const QString& key, bool canCreate);
    // Writes what was set to the store; raises when the store cannot be written.
    void CloseKey();
    bool ValueExists(const QString& name) const;

    void WriteInteger(const QString& name, int value);
    void WriteString(const QString& name, const QString& value);
    int ReadInteger(const QString& name, int fallback = 0) const;
    QString ReadString(const QString& name, const QString& fallback = QString()) const;

private:
    QString Group(const QString& name) const;
    std::unique_ptr<QSettings> Store;
    QString CurrentKey;
};

// Tests only: keeps the store in the given file for the scope, restores the previous one after.
class TScopedRegistryStore {
public:
    explicit TScopedRegistryStore(const QString& fileName);
    ~TScopedRegistryStore();
    TScopedRegistryStore(const TScopedRegistryStore&) = delete;
    TScopedRegistryStore& operator=(const TScopedRegistryStore&) = delete;
private:
    QString Previous;
};
