#pragma once

// What the file fuzz targets share: a scratch folder that stands in for the program's and the
// user's folders, a log that keeps nothing, file helpers that stop the run on a failure of the
// target itself, and the check of the committed seeds that runs before any fuzzing.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Sets up the run once, from LLVMFuzzerInitialize: an offscreen Qt application, the scratch folder
// as program and user data folder, and the log. Every run writes its lines through the log
// sink (nothing grows from input to input, so libFuzzer's leak check stays on) and never starts
// the program's day log on disk.
void StartFuzzRun(int* argc, char*** argv);

// A file in the scratch folder.
QString ScratchFile(const QString& name);
// Stops the run when the program's day log was started: it writes to disk and keeps every line
// in memory for the rest of the run.
void CheckNoDayLog();

void WriteBytes(const QString& path, const uint8_t* data, size_t size);
void WriteBytes(const QString& path, const QByteArray& bytes);
QByteArray ReadBytes(const QString& path);

// A finding: the message, then abort(), so that libFuzzer keeps the input.
[[noreturn]] void Fail(const QString& what, const QString& detail);

// The seeds must pass the target's own round trip, not merely not crash it: a reader that refuses
// one of them has lost a file that the program itself wrote. A folder's check returns an empty
// text for a seed that passes, else what went wrong. A folder without a seed, or a seed that
// fails, ends the run with status 1 before any input runs.
struct TSeedFolder {
    QString Folder;
    std::function<QString(const QString& seed)> Check;
};
void CheckSeeds(const char* target, const std::vector<TSeedFolder>& folders);
