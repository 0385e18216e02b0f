/*
 * Writes a shell script into a temporary folder and puts that folder first on PATH, so a program
 * that looks up xdg-open by name runs the script. Script and object talk through files in that
 * folder: the object sets the behaviour there, and the script leaves its notes. Runs and Browser
 * read the notes back, and the destructor uses them to find the processes to kill. Process details
 * come from /proc, as Linux lays it out.
 */
#include "support/StandInOpener.h"

#include "platform/ui/Urlopener.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <unistd.h>

namespace {

// Notes one line per run: address, stdin, stdout, stderr, /proc/<pid>/stat (tab-separated).
const char* const kScript = R"(#!/bin/sh
here='%1'
in=$(readlink /proc/$$/fd/0)
out=$(readlink /proc/$$/fd/1)
err=$(readlink /proc/$$/fd/2)
read -r stat < /proc/$$/stat
printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$in" "$out" "$err" "$stat" >> "$here/runs"
if [ -e "$here/starts-browser" ]; then
    sleep 600 &
    # Noted whole or not at all: a test that sees the file goes on at once.
    echo $! > "$here/browser.part"
    mv "$here/browser.part" "$here/browser"
    wait
fi
read -r status < "$here/status"
if [ "$status" = killed ]; then
    kill -KILL $$
fi
exit "$status"
)";

// A file that cannot be opened reads as empty, which the callers turn into no runs, browser 0 or a
// process gone.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE leaves by a bare return; the caller carries on after such a
// failure.
void Write(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(data);
}

// The fields after the command name of /proc/<pid>/stat: state, parent, group, session, ...
QStringList StatFields(const QString& stat)
{
    // The command name may itself hold spaces or parentheses, so the split starts after the last
    // one: "12 (a b) S 1 12 12" gives S, 1, 12, 12, with the session at index 3.
    const qsizetype close = stat.lastIndexOf(QLatin1Char(')'));
    return close < 0 ? QStringList() : stat.mid(close + 2).split(QLatin1Char(' '));
}

} // namespace

TStandInOpener::TStandInOpener(int exitStatus) : PreviousPath(qgetenv("PATH"))
{
    EXPECT_TRUE(Dir.isValid());
    const QString script = Dir.filePath(QStringLiteral("xdg-open"));
    // Only the numbered marker takes the folder; QString::arg leaves the %s of the script's printf
    // alone.
    Write(script, QString::fromLatin1(kScript).arg(Dir.path()).toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Write(Dir.filePath(QStringLiteral("status")), QByteArray::number(exitStatus) + '\n');
    // The old PATH stays behind the folder because the script itself needs readlink, sleep and mv.
    qputenv("PATH", QFile::encodeName(Dir.path()) + ':' + PreviousPath);
}

TStandInOpener::~TStandInOpener()
{
    // Has to happen in the destructor's body, while Dir and the notes in it still exist.
    EndWhatItLeftRunning();
    qputenv("PATH", PreviousPath);
}

// Each run of the opener leads a session of its own, and the browser it starts stays in it: every
// process of those sessions goes, and any run of this stand-in's script that has not noted itself
// yet. A session that is this program's own (a run that did not get its own) is never ended
// whole: only the script's runs and the browser noted go then.
void TStandInOpener::EndWhatItLeftRunning() const
{
    const qint64 ownSession = qint64(getsid(0));
    std::set<qint64> sessions;
    for (const TOpenerRunNote& run : Runs())
        if (run.Session > 1 && run.Session != ownSession)
            sessions.insert(run.Session);
    const QByteArray script = QFile::encodeName(Dir.filePath(QStringLiteral("xdg-open")));
    const qint64 browser = Browser();
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : processes) {
        bool isNumber = false;
        const qint64 process = entry.toLongLong(&isNumber);
        // This process must survive whatever its session or command line matches.
        if (!isNumber || process == qint64(getpid()))
            continue;
        // A script runs as its interpreter followed by the script's path, so the path shows here
        // even for a run that has noted nothing.
        const QByteArray command = ReadAll(QStringLiteral("/proc/%1/cmdline").arg(process));
        // The browser's number may have passed to another process since it was noted, so it counts
        // only while the command is still sleep.
        const bool left = sessions.count(ProcessSession(process)) > 0 || command.contains(script) ||
                          (process == browser && command.startsWith("sleep"));
        if (left)
            ::kill(pid_t(process), SIGKILL);
    }
}

void TStandInOpener::Missing()
{
    QFile::remove(Dir.filePath(QStringLiteral("xdg-open")));
    // The old PATH is left out, as a real xdg-open further along would be found otherwise.
    qputenv("PATH", QFile::encodeName(Dir.path()));
}

void TStandInOpener::StartsABrowser() { Write(Dir.filePath(QStringLiteral("starts-browser")), QByteArray()); }

// Overwrites the exit status; the script reads this file after writing its note, so the run still
// shows up in Runs.
void TStandInOpener::Crashes() { Write(Dir.filePath(QStringLiteral("status")), "killed\n"); }

std::vector<TOpenerRunNote> TStandInOpener::Runs() const
{
    std::vector<TOpenerRunNote> runs;
    const QString text = QString::fromUtf8(ReadAll(Dir.filePath(QStringLiteral("runs"))));
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // An address with a tab in it, for example, gives more than five fields; the line fails
        // the test and is left out.
        if (fields.size() != 5) {
            ADD_FAILURE() << "stand-in opener noted: " << line.toStdString();
            continue;
        }
        const QStringList stat = StatFields(fields[4]);
        // The stat line begins with the process number, which StatFields cuts off, so it is taken
        // from the raw field.
        runs.push_back({fields[0], fields[1], fields[2], fields[3], fields[4].section(QLatin1Char(' '), 0, 0).toLongLong(),
                        stat.size() > 3 ? stat[3].toLongLong() : 0});
    }
    return runs;
}

qint64 TStandInOpener::Browser() const
{
    return ReadAll(Dir.filePath(QStringLiteral("browser"))).trimmed().toLongLong();
}

bool WaitForOpeners(int milliseconds)
{
    return QTest::qWaitFor([] { return OpenersRunning() == 0; }, milliseconds);
}

QString DescriptorTarget(qint64 process, int descriptor)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(process).arg(descriptor));
}

char ProcessState(qint64 process)
{
    const QStringList stat = StatFields(QString::fromLatin1(ReadAll(QStringLiteral("/proc/%1/stat").arg(process))));
    // A process that has ended but has not been waited for still has its entry and gives 'Z', not
    // 0.
    return stat.isEmpty() || stat[0].isEmpty() ? 0 : stat[0][0].toLatin1();
}

qint64 ProcessSession(qint64 process)
{
    const QStringList stat = StatFields(QString::fromLatin1(ReadAll(QStringLiteral("/proc/%1/stat").arg(process))));
    return stat.size() > 3 ? stat[3].toLongLong() : 0;
}
