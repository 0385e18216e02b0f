#pragma once

#include <QString>

// Where the files go that the program keeps beside its executable (its ini file, the "Log"
// folder). An installed copy cannot write there, so those files fall back to the user's data
// folder (~/.local/share/<program name>). Tests point both folders at temporary directories.

// Folder of the running executable, without a trailing separator (works before the
// application object exists).
QString ProgramFolder();
// The executable's name without its extension ("Brimlet2025").
QString ProgramBaseName();
// The user's data folder of this program; created on demand by WritableProgramFolder.
QString UserDataFolder();
// ProgramFolder() when files can be created in it, else UserDataFolder() (created).
QString WritableProgramFolder();
// True when a file can be created in the folder (tried, not guessed from permission bits).
bool IsFolderWritable(const QString& folder);

// Tests only: overrides the folders (and the program name) for the scope, restores afterwards.
class TScopedProgramFolders {
public:
    TScopedProgramFolders(const QString& programFolder, const QString& userDataFolder,
                          const QString& programBaseName = QString());
    ~TScopedProgramFolders();
    TScopedProgramFolders(const TScopedProgramFolders&) = delete;
    TScopedProgramFolders& operator=(const TScopedProgramFolders&) = delete;
private:
    QString PreviousProgram, PreviousUserData, PreviousBaseName;
};
