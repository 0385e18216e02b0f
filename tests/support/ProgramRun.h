#pragma once

// A test fixture whose program runs in a fresh temporary folder: logging and settings start
// anew, and the program folder ("prog"), the user folder ("user"), the registry store and the
// current directory (where the communication settings file lives) all lie inside it, so no test
// reads or leaves anything outside.

#include "app/Logging.h"
#include "app/Main.h"
#include "app/Settings.h"
#include "platform/Programfolder.h"
#include "platform/Registry.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The current directory set for the guard's scope and given back on every way out of it, also a
// failed assertion's early return: a later test must not run in a folder already removed.
class TScopedCurrentDir {
public:
    explicit TScopedCurrentDir(const QString& dir) : Previous(QDir::currentPath()), Entered(QDir::setCurrent(dir)) {}
    ~TScopedCurrentDir() { QDir::setCurrent(Previous); }
    TScopedCurrentDir(const TScopedCurrentDir&) = delete;
    TScopedCurrentDir& operator=(const TScopedCurrentDir&) = delete;
    // False when the directory could not be made current (the caller's check fails then).
    bool IsEntered() const { return Entered; }

private:
    const QString Previous;
    const bool Entered;
};

class TTemporaryProgramRun : public ::testing::Test {
protected:
    enum class TProgramFolder { Made, Absent };

    // From SetUp, under ASSERT_NO_FATAL_FAILURE.
    void StartProgram(const char* programName, TProgramFolder programFolder = TProgramFolder::Made)
    {
        TLogging::Release();
        TSettings::Release();
        ASSERT_TRUE(Temp.isValid());
        if (programFolder == TProgramFolder::Made)
            QDir().mkpath(Temp.filePath("prog"));
        Folders = std::make_unique<TScopedProgramFolders>(Temp.filePath("prog"), Temp.filePath("user"), programName);
        Registry = std::make_unique<TScopedRegistryStore>(Temp.filePath("registry.conf"));
        InTemp.emplace(Temp.path());
        ASSERT_TRUE(InTemp->IsEntered()) << Temp.path().toStdString();
    }
    // From TearDown, once the program's windows are gone.
    void StopProgram()
    {
        InTemp.reset();
        Registry.reset();
        TSettings::Release();
        TLogging::Release();
        Folders.reset();
    }

    QTemporaryDir Temp;
    std::optional<TScopedCurrentDir> InTemp; // after Temp: the folder is left before it goes
    std::unique_ptr<TScopedProgramFolders> Folders;
    std::unique_ptr<TScopedRegistryStore> Registry;
};

// A main window started with a fresh temporary folder as the current directory, where the
// communication settings file lives.
class TWindowInTemporaryDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InDir.emplace(Dir.path());
        ASSERT_TRUE(InDir->IsEntered()) << Dir.path().toStdString();
        Window = std::make_unique<TwinMain>(QStringList{});
    }
    void TearDown() override
    {
        Window.reset();
        InDir.reset();
    }

    QTemporaryDir Dir;
    std::optional<TScopedCurrentDir> InDir; // after Dir: the folder is left before it goes
    std::unique_ptr<TwinMain> Window;
};
