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
        PreviousDir = QDir::currentPath();
        QDir::setCurrent(Temp.path());
    }
    // From TearDown, once the program's windows are gone.
    void StopProgram()
    {
        QDir::setCurrent(PreviousDir);
        Registry.reset();
        TSettings::Release();
        TLogging::Release();
        Folders.reset();
    }

    QTemporaryDir Temp;
    QString PreviousDir;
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
        PreviousDir = QDir::currentPath();
        QDir::setCurrent(Dir.path());
        Window = std::make_unique<TwinMain>(QStringList{});
    }
    void TearDown() override
    {
        Window.reset();
        QDir::setCurrent(PreviousDir);
    }

    QTemporaryDir Dir;
    QString PreviousDir;
    std::unique_ptr<TwinMain> Window;
};
