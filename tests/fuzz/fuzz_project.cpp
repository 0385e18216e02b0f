// libFuzzer entry for the XML layer and the project file: the input is taken as a project file.
// Either it is refused with a message that names the file, or it loads; then what it saves must
// load again and save to the very same bytes (nothing read is lost or changed on a round trip).

#include "app/Project.h"
#include "comm/Baseconverter.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QTemporaryDir* Folder = nullptr;

void Write(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

[[noreturn]] void Fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(detail));
    std::abort();
}

// Loads the file into a fresh tree; false with a refusal that names the file.
bool Load(TProjectTree& tree, const QString& path)
{
    tree.SetFileName(path);
    try {
        if (tree.LoadFromFile())
            return true;
        if (!tree.LoadError().contains(path))
            Fail("a refusal that names no file", tree.LoadError());
    } catch (const Exception& e) {
        if (!e.Message().contains(path))
            Fail("a refusal that names no file", e.Message());
    }
    return false;
}

void Save(TProjectTree& tree, const QString& path)
{
    tree.SetFileName(path);
    try {
        tree.SaveToFile();
    } catch (const Exception& e) {
        Fail("a loaded project that cannot be saved", e.Message());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    Folder = new QTemporaryDir;
    if (!Folder->isValid())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = Folder->filePath(QStringLiteral("input.bpj"));
    const QString first = Folder->filePath(QStringLiteral("first.bpj"));
    const QString second = Folder->filePath(QStringLiteral("second.bpj"));
    Write(input, data, size);
    {
        TProjectTree tree;
        if (!Load(tree, input))
            return 0;
        Save(tree, first);
    }
    TProjectTree again;
    if (!Load(again, first))
        Fail("a saved project that does not load", first);
    Save(again, second);
    if (Read(first) != Read(second))
        Fail("a project that saves other bytes once loaded again", second);
    return 0;
}
