#pragma once

#include "comm/Logsink.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

class TBaseConverter;

// The application log: one process-wide object that keeps the day's lines in memory and writes
// them to one file per day ("yyyy_mm_dd.log") in the folder "Log" beside the executable. Logging
// itself never touches the disk; the file is written when the log is released (or flushed).
//
// Line: "HH:mm:ss dd.MM.yyyy" local time, then " {main} - " for the program itself or
// " {device <n>} - " for a converter (n = index of its node among the project's converter
// nodes), then the text. While it exists it is the application log of the layers below
// (ApplicationLog()).
class TLogging : public TLogSink {
public:
    // Returns the one instance, creating it on the first call: fixes today's file name, loads
    // the lines an earlier run of the same day left, logs "Opening log" and deletes log files
    // of this folder that are more than 30 whole days away from today. When the previous run
    // could not write its lines, the first entry says so.
    static TLogging* Instance();
    // Logs "Closing log", writes the file, destroys the instance. Safe without an instance.
    // Also runs by itself at process exit when the program ends without calling it (a failed
    // start), so lines logged before such an end still reach the file. When the file cannot be
    // written, a line to stderr says so and the next start's log reports it.
    static void Release();

    void Log(const TBaseConverter* converter, const QString& text) override;

    // Adds the lines not yet written to the day file as it is now (another copy of the program
    // may have added its own since this one read it), replacing the file atomically; false with
    // error set when it could not (the file then stays as it was). The lines stay in memory.
    bool Flush(QString* error = nullptr);

    const QString& FileName() const { return FileName_; }
    const QStringList& Lines() const { return Lines_; }

    // The log does not know the project tree: the tree installs the function that gives a
    // converter's node index. Without one, or for a converter without a node, the index is -1.
    using TDeviceIndexFunction = std::function<int(const TBaseConverter*)>;
    static void SetDeviceIndexFunction(TDeviceIndexFunction function);

    // The line as Log() would append it, at the given moment (exposed for tests and callers
    // that show lines elsewhere).
    static QString FormatLine(const QDateTime& when, int deviceIndex, const QString& text);
    static constexpr int MainEntry = -2;   // deviceIndex for " {main} - "

    TLogging(const TLogging&) = delete;
    TLogging& operator=(const TLogging&) = delete;

private:
    TLogging();
    ~TLogging() override;
    void Purge() const;

    QStringList Lines_;
    QString FileName_;
    QByteArray Encoding_;       // encoding the day file was read in, kept when written back
    qsizetype Written_ = 0;     // Lines_ before this index are in the file already
    bool KeepExistingFile_ = false;   // the day file exists but could not be read: never replace it
};
