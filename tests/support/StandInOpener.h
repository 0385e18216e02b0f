#pragma once

// The desktop's opener (xdg-open) played by the test: a script of that name in a folder of its
// own, first on PATH while it lives. Each run notes the address it was handed, what its standard
// channels are and its process and session, and ends with the exit status set: 0 as xdg-open
// when a program took the address, 3 or 4 as xdg-open on a desktop with no program for it.
// Whatever a run left running (the browser it started, an opener a failed test never saw end)
// ends with the stand-in, on every way out of the test.

#include <QString>
#include <QTemporaryDir>

#include <vector>

struct TOpenerRunNote {
    QString Address;
    QString Input, Output, Error; // where its standard channels lead ("/dev/null")
    qint64 Process = 0;
    qint64 Session = 0;
};

class TStandInOpener {
public:
    explicit TStandInOpener(int exitStatus = 0);
    ~TStandInOpener();
    TStandInOpener(const TStandInOpener&) = delete;
    TStandInOpener& operator=(const TStandInOpener&) = delete;

    // A desktop without any opener: PATH leads to no xdg-open at all.
    void Missing();
    // Every run starts a "browser" (a long sleep) and waits for it to end, as xdg-open does with
    // a browser that was not running yet.
    void StartsABrowser();
    // Every run is killed by a signal once it has noted itself, as an opener that crashes.
    void Crashes();

    std::vector<TOpenerRunNote> Runs() const;
    // The process of the browser the last run started, 0 while there is none.
    qint64 Browser() const;
    QString Folder() const { return Dir.path(); }

private:
    void EndWhatItLeftRunning() const;

    QTemporaryDir Dir;
    QByteArray PreviousPath;
};

// Runs the event loop until every opener the program started has ended and the program has taken
// its answer; false when one still runs after `milliseconds`.
bool WaitForOpeners(int milliseconds = 20000);

// Where the process's standard channel or other descriptor leads, as /proc tells.
QString DescriptorTarget(qint64 process, int descriptor);
// The process's state letter ('S', 'R', 'Z', ...) and session from /proc; 0 for a process gone.
char ProcessState(qint64 process);
qint64 ProcessSession(qint64 process);
