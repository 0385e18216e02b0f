/*
 * Keeps named values under a key path in the user's settings, on top of QSettings. OpenKey creates
 * the store object and remembers the path, reads and writes put that path before the value's name,
 * and CloseKey flushes and reports a failed write. With no key open, reads give their fallback and
 * writes raise Exception.
 */
#include "platform/Registry.h"

#include "platform/Exception.h"

#include <QSettings>

namespace {

QString gStoreFile;   // tests: the store's file; empty: the platform's per-user store

std::unique_ptr<QSettings> OpenStore()
{
    if (!gStoreFile.isEmpty())
        return std::make_unique<QSettings>(gStoreFile, QSettings::NativeFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("TULK"), QStringLiteral("Brimlet"));
}

// "\SOFTWARE\TULK\Brimlet\1.0" -> "SOFTWARE/TULK/Brimlet/1.0"
QString KeyPath(const QString& key)
{
    // QSettings separates groups with "/". A key of nothing but separators becomes empty, which
    // stands for the root of the store.
    QString path = key;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

TRegistry::TRegistry() = default;

TRegistry::~TRegistry()
{
    try {
        // An exception must not leave a destructor, so a failed write goes unreported here. A
        // caller that needs to know calls CloseKey() itself.
        CloseKey();
    } catch (...) {
    }
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    // May raise for the key opened before; the new key is then not opened.
    CloseKey();
    Store = OpenStore();
    const QString path = KeyPath(key);
    if (!canCreate && !path.isEmpty()) {
        Store->beginGroup(path);
        // A key exists here only while it holds a value or a subkey. Opening with canCreate writes
        // nothing, so a key left without values is not found later. The root skips this test.
        const bool exists = !Store->childKeys().isEmpty() || !Store->childGroups().isEmpty();
        Store->endGroup();
        if (!exists) {
            Store.reset();
            return false;
        }
    }
    CurrentKey = path;
    return true;
}

void TRegistry::CloseKey()
{
    if (!Store)
        return;
    // Moved out first, so that the object counts as closed even when the check below raises, and a
    // second CloseKey() does nothing.
    std::unique_ptr<QSettings> store = std::move(Store);
    CurrentKey.clear();
    store->sync();
    if (store->status() != QSettings::NoError)
        throw Exception(QStringLiteral("Failed to write registry value in %1").arg(store->fileName()));
}

QString TRegistry::Group(const QString& name) const
{
    return CurrentKey.isEmpty() ? name : CurrentKey + QLatin1Char('/') + name;
}

bool TRegistry::ValueExists(const QString& name) const
{
    return Store && Store->contains(Group(name));
}

void TRegistry::WriteInteger(const QString& name, int value)
{
    if (!Store)
        throw Exception(QStringLiteral("Failed to set data for '%1'").arg(name));
    Store->setValue(Group(name), value);
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    if (!Store)
        throw Exception(QStringLiteral("Failed to set data for '%1'").arg(name));
    Store->setValue(Group(name), value);
}

int TRegistry::ReadInteger(const QString& name, int fallback) const
{
    if (!ValueExists(name))
        return fallback;
    bool ok = false;
    // A stored text that is no integer also gives the fallback, not 0.
    const int value = Store->value(Group(name)).toInt(&ok);
    return ok ? value : fallback;
}

QString TRegistry::ReadString(const QString& name, const QString& fallback) const
{
    return ValueExists(name) ? Store->value(Group(name)).toString() : fallback;
}

TScopedRegistryStore::TScopedRegistryStore(const QString& fileName) : Previous(gStoreFile)
{
    // Read only when a key is opened; a key already open keeps the store it has.
    gStoreFile = fileName;
}

TScopedRegistryStore::~TScopedRegistryStore() { gStoreFile = Previous; }
