/*
 * Checks the program's log from first use to release: line layout, choice of folder and file,
 * purge of old day files, and what survives a second run, a second process, a full disk or an
 * abrupt exit. The log is one shared instance: Instance() creates it and reads the day file
 * already there, entries gather in memory, and Flush() or Release() writes them out. The fixture
 * therefore releases it before and after each test and points the program folders into a temporary
 * directory. Most tests log, release, then compare the file's lines with the time stamps cut off.
 * Tests that need another process use fork or a child run of the test program.
 */
#include "app/Logging.h"
#include "platform/Programfolder.h"
#include "support/ChildTest.h"
#include "support/ScarceResources.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <QTemporaryFile>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Month and day are padded to two digits, so 7 March 2026 gives "2026_03_07.log". The purge test
// relies on the same form: "2001_1_8.log" does not count as a day file.
QString DayFileName() { return QDate::currentDate().toString("yyyy_MM_dd") + ".log"; }

// Returns the raw bytes without line-end translation, so CRLF stays visible to the callers. A file
// that cannot be opened gives the same empty result as an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of a file written with CRLF ends; fails the test on a bare LF.
QStringList CrlfLines(const QString& path)
{
    const QByteArray bytes = ReadAll(path);
    EXPECT_TRUE(bytes.endsWith("\r\n")) << path.toStdString();
    // Each CRLF also holds an LF, so the two counts differ as soon as one LF stands without its
    // CR.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    QStringList lines = QString::fromUtf8(bytes).split("\r\n");
    // Splitting "a\r\nb\r\n" gives "a", "b" and an empty string after the last line end. Only that
    // one is dropped; an empty line in the middle stays and fails the caller's comparison.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Text after the time stamp: " {main} - Opening log" and so on.
QString Tail(const QString& line) { return line.mid(QStringLiteral("HH:mm:ss dd.MM.yyyy").size()); }

// Cuts the 19 characters of the stamp from each line, which makes lines comparable whatever the
// clock said. The blank after the stamp stays, so expected texts begin with " {".
QStringList Tails(const QStringList& lines)
{
    QStringList tails;
    for (const QString& l : lines)
        tails.append(Tail(l));
    return tails;
}

// Creates or empties the file, then sets its age. The ASSERT macros need a void function and leave
// only this function, so the calling test runs on after a failure here.
void Touch(const QString& path, const QDateTime& modified)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x\r\n");
    ASSERT_TRUE(f.flush());   // a later flush would stamp the file again
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Gives each test its own program and user folder. The User path is only named here, not created.
class Logging : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An instance left by an earlier test would still hold that test's lines and file name.
        TLogging::Release();
        ASSERT_TRUE(Temp.isValid());
        Program = Temp.filePath("prog");
        User = Temp.filePath("user");
        QDir().mkpath(Program);
        Folders = std::make_unique<TScopedProgramFolders>(Program, User, "Brimlet2025");
    }
    void TearDown() override
    {
        // Released while the scoped folders still stand, so a log that is still open ends before
        // the paths change back.
        TLogging::Release();
        // A test's index function may capture its local variables by reference; these are gone by
        // now, so the function must not stay installed.
        TLogging::SetDeviceIndexFunction(nullptr);
        Folders.reset();
    }

    // Members are destroyed in reverse order, so the folder override goes before the directory it
    // points into.
    QTemporaryDir Temp;
    QString Program, User;
    std::unique_ptr<TScopedProgramFolders> Folders;
};

} // namespace

TEST_F(Logging, LineFormat)
{
    // Single-digit day, month, minute and second show the zero padding.
    const QDateTime when(QDate(2026, 3, 7), QTime(14, 5, 9));
    EXPECT_EQ(TLogging::FormatLine(when, 2, "Restart converter"),
              "14:05:09 07.03.2026 {device 2} - Restart converter");
    EXPECT_EQ(TLogging::FormatLine(when, TLogging::MainEntry, "Opening log"),
              "14:05:09 07.03.2026 {main} - Opening log");
    EXPECT_EQ(TLogging::FormatLine(QDateTime(QDate(2026, 12, 31), QTime(23, 0, 0)), 0, "x"),
              "23:00:00 31.12.2026 {device 0} - x");
    // One entry stays one line even when a device's message carries line breaks.
    EXPECT_EQ(TLogging::FormatLine(when, TLogging::MainEntry, "ERROR: a\r\nb\nc"),
              "14:05:09 07.03.2026 {main} - ERROR: a b c");
}

TEST_F(Logging, DayFileInLogFolderFromOpeningToClosing)
{
    TLogging* log = TLogging::Instance();
    EXPECT_EQ(TLogging::Instance(), log);
    EXPECT_EQ(log->FileName(), Program + "/Log/" + DayFileName());
    ASSERT_EQ(log->Lines().size(), 1);
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d \\d\\d\\.\\d\\d\\.\\d{4} \\{main\\} - Opening log$")
                    .match(log->Lines()[0]).hasMatch()) << log->Lines()[0].toStdString();
    // The time takes 8 characters and a blank follows, so the date starts at position 9 and is 10
    // characters long.
    EXPECT_EQ(log->Lines()[0].mid(9, 10), QDate::currentDate().toString("dd.MM.yyyy"));

    // A null converter marks an entry of the program itself, written as {main}.
    log->LogInt(nullptr, "Unit", -5);
    log->LogText(nullptr, "Saving project", "/tmp/a b.bpj");
    log->LogError(nullptr, std::runtime_error("Could not open COM7!"));
    log->LogError(nullptr, QString("Device type doesn't match"));
    EXPECT_FALSE(QFile::exists(log->FileName()));   // nothing reaches the disk before release

    // The name is copied first because the log pointer must not be used after Release().
    const QString file = log->FileName();
    TLogging::Release();
    EXPECT_EQ(Tails(CrlfLines(file)), (QStringList{
        " {main} - Opening log",
        " {main} - Unit: -5",
        " {main} - Saving project: /tmp/a b.bpj",
        " {main} - ERROR: Could not open COM7!",
        " {main} - ERROR: Device type doesn't match",
        " {main} - Closing log",
    }));
}

TEST_F(Logging, DeviceEntriesCarryTheConvertersNodeIndex)
{
    // The integers only lend three distinct addresses. Nothing here reads through the converter
    // pointers, and the index function just compares them.
    int a = 0, b = 0, c = 0;
    auto* first = reinterpret_cast<const TBaseConverter*>(&a);
    auto* third = reinterpret_cast<const TBaseConverter*>(&b);
    auto* unlinked = reinterpret_cast<const TBaseConverter*>(&c);
    TLogging* log = TLogging::Instance();
    // The index is fixed when the entry is made: this line keeps -1 although the function
    // installed next would give 0 for the same converter.
    log->Log(first, "before the tree is there");
    TLogging::SetDeviceIndexFunction([&](const TBaseConverter* cv) {
        return cv == first ? 0 : cv == third ? 2 : -1;
    });
    log->Log(third, "Restart converter");
    log->LogText(first, "Testing connection", "Gateway - [TULK-MBUS-MODBUS]");
    log->Log(unlinked, "no node");
    EXPECT_EQ(Tails(log->Lines().mid(1)), (QStringList{
        " {device -1} - before the tree is there",
        " {device 2} - Restart converter",
        " {device 0} - Testing connection: Gateway - [TULK-MBUS-MODBUS]",
        " {device -1} - no node",
    }));
}

TEST_F(Logging, TwoRunsOnOneDayShareTheFileFirstRunFirst)
{
    TLogging::Instance()->Log(nullptr, "first run");
    TLogging::Release();
    TLogging* log = TLogging::Instance();
    // Three lines come from the first run (opening, entry, closing), and the fourth is the new
    // opening line.
    EXPECT_EQ(log->Lines().size(), 4);
    log->Log(nullptr, "second run");
    const QString file = log->FileName();
    TLogging::Release();
    EXPECT_EQ(Tails(CrlfLines(file)), (QStringList{
        " {main} - Opening log", " {main} - first run", " {main} - Closing log",
        " {main} - Opening log", " {main} - second run", " {main} - Closing log",
    }));
}

TEST_F(Logging, EarlierLinesInWindows1252StayReadable)
{
    QDir().mkpath(Program + "/Log");
    QFile f(Program + "/Log/" + DayFileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The literal is split before "e" because a hex escape takes every hex digit that follows. The
    // byte DF followed by "e" is not valid UTF-8, so the old line cannot pass as UTF-8 text.
    f.write("10:00:00 01.01.2026 {main} - Stra\xDF" "e M\xFCller\r\n");
    f.close();
    TLogging::Instance()->Log(nullptr, "next");
    TLogging::Release();
    const QByteArray bytes = ReadAll(f.fileName());
    // Compares bytes, not decoded text, so a re-encoding of the old line would show.
    EXPECT_TRUE(bytes.startsWith("10:00:00 01.01.2026 {main} - Stra\xDF" "e M\xFCller\r\n"));
    EXPECT_TRUE(bytes.endsWith(" {main} - Closing log\r\n"));
}

struct PurgeCase {
    const char* Name;
    qint64 AgeSeconds;     // negative: in the future
    bool Kept;
};

TEST_F(Logging, PurgeDeletesOnlyItsOwnDayFilesMoreThan30DaysAway)
{
    const qint64 day = 24 * 3600;
    // Age comes from the modification time, not from the date in the name: "2001_01_01.log" stays.
    // Only whole days count, so 30 days 23 hours is still 30 and is kept, while 31 is deleted. The
    // file in the future has an extra hour because time passing during the test brings it closer;
    // at exactly 31 days ahead it would drop to 30 whole days.
    const PurgeCase cases[] = {
        {"2001_01_01.log", 30 * day, true},              // exactly 30 days
        {"2001_01_02.log", 30 * day + 23 * 3600, true},  // 30 days 23 hours
        {"2001_01_03.log", 31 * day, false},
        {"2001_01_04.log", 400 * day, false},
        {"2001_01_05.LOG", 40 * day, false},
        {"2099_01_01.log", -31 * day - 3600, false},     // 31 days and an hour ahead
        {"2099_01_02.log", -30 * day, true},
        {"2001_01_06.log", 2 * day, true},
        {"setup.log", 400 * day, true},                  // not one of the log's files
        {"2001_01_07.log.bak", 400 * day, true},
        {"2001_1_8.log", 400 * day, true},
        {".2001_01_09.log", 400 * day, true},            // hidden
    };
    QDir().mkpath(Program + "/Log");
    // Ages are counted on the local wall clock, as the purge counts them.
    const QDateTime now = QDateTime::currentDateTime();
    // The local clock reading is labelled UTC so that adding seconds crosses no clock change. In
    // real local time, stepping 31 days back from winter into summer time would land an hour later
    // on the wall clock, an age of 30 days 23 hours, and the file would be kept.
    const QDateTime wallNow(now.date(), now.time(), Qt::UTC);
    for (const PurgeCase& c : cases) {
        const QDateTime wall = wallNow.addSecs(-c.AgeSeconds);
        Touch(Program + "/Log/" + c.Name, QDateTime(wall.date(), wall.time(), Qt::LocalTime));
    }
    QDir().mkpath(Program + "/Log/2001_02_01.log");   // a folder, not a file
    // Creating the instance is what runs the purge.
    TLogging::Instance();
    for (const PurgeCase& c : cases)
        EXPECT_EQ(QFile::exists(Program + "/Log/" + c.Name), c.Kept) << c.Name;
    EXPECT_TRUE(QFileInfo(Program + "/Log/2001_02_01.log").isDir());
}

TEST_F(Logging, WithoutLogFolderTheProgramFolderKeepsForeignLogFiles)
{
    // A file named "Log" keeps the folder from being created.
    Touch(Program + "/Log", QDateTime::currentDateTime());
    // 60 days is past the limit, so only the form of the name decides which of the three files
    // goes.
    const QDateTime old = QDateTime::currentDateTime().addDays(-60);
    Touch(Program + "/install.log", old);
    Touch(Program + "/Uninstall.log", old);
    Touch(Program + "/2001_01_01.log", old);
    TLogging* log = TLogging::Instance();
    EXPECT_EQ(log->FileName(), Program + "/" + DayFileName());
    EXPECT_TRUE(QFile::exists(Program + "/install.log"));
    EXPECT_TRUE(QFile::exists(Program + "/Uninstall.log"));
    EXPECT_FALSE(QFile::exists(Program + "/2001_01_01.log"));
    TLogging::Release();
    EXPECT_TRUE(QFile::exists(Program + "/" + DayFileName()));
}

TEST_F(Logging, ReadOnlyProgramFolderFallsBackToTheUsersDataFolder)
{
    // A program folder below a plain file can hold nothing, whoever runs the test.
    Touch(Temp.filePath("blocker"), QDateTime::currentDateTime());
    // Overrides the fixture's folders until the end of this test. The log is created and released
    // within that span.
    TScopedProgramFolders readOnly(Temp.filePath("blocker/prog"), User);
    TLogging* log = TLogging::Instance();
    EXPECT_EQ(log->FileName(), User + "/Log/" + DayFileName());
    TLogging::Release();
    EXPECT_EQ(CrlfLines(User + "/Log/" + DayFileName()).size(), 2);
}

TEST_F(Logging, AnUnreadableDayFileIsNotReplaced)
{
    // A day "file" that cannot be read (here a folder of that name) is left alone.
    QDir().mkpath(Program + "/Log/" + DayFileName());
    TLogging* log = TLogging::Instance();
    EXPECT_EQ(log->FileName(), Program + "/" + DayFileName());
    TLogging::Release();
    EXPECT_TRUE(QFileInfo(Program + "/Log/" + DayFileName()).isDir());
    EXPECT_EQ(CrlfLines(Program + "/" + DayFileName()).size(), 2);
}

TEST_F(Logging, FlushWritesWithoutReleasing)
{
    TLogging* log = TLogging::Instance();
    log->Log(nullptr, "start-up failed");
    ASSERT_TRUE(log->Flush());
    // There is no closing line yet, since the log stays open after a flush.
    EXPECT_EQ(Tails(CrlfLines(log->FileName())),
              (QStringList{" {main} - Opening log", " {main} - start-up failed"}));
    EXPECT_EQ(TLogging::Instance(), log);
}

// Two copies of the program on one day: each read the day file when it started, and the one
// that ends last must not write over the lines of the one that ended first.
TEST_F(Logging, TwoCopiesOnOneDayKeepTheLinesOfBoth)
{
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Each process closes the pipe ends it does not use. If the child kept its copy of the write
    // end, its read would wait for ever should the parent end early.
    if (child == 0) {
        // The second copy: starts while the first runs and ends after it.
        ::close(toChild[1]);
        ::close(toParent[0]);
        TLogging::Instance()->Log(nullptr, "second copy");
        char signal = 'c';
        const bool told = ::write(toParent[1], &signal, 1) == 1;
        // Blocks until the parent has released its log. If the parent goes away, read returns 0
        // and the child exits with 1.
        const bool released = told && ::read(toChild[0], &signal, 1) == 1;
        TLogging::Release();
        ::_exit(released ? 0 : 1);
    }
    ::close(toChild[0]);
    ::close(toParent[1]);
    TLogging* log = TLogging::Instance();
    log->Log(nullptr, "first copy");
    const QString file = log->FileName();
    char signal = 0;
    // Both have read the (missing) day file before either writes it.
    ASSERT_EQ(::read(toParent[0], &signal, 1), 1);
    TLogging::Release();
    signal = 'r';
    EXPECT_EQ(::write(toChild[1], &signal, 1), 1);
    ::close(toChild[1]);
    ::close(toParent[0]);
    int status = 0;
    // The file is complete only once the child has ended, so it is read after this wait.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Each copy's lines stay together in the order of release, although both logs were open at
    // once.
    EXPECT_EQ(Tails(CrlfLines(file)), (QStringList{
        " {main} - Opening log", " {main} - first copy", " {main} - Closing log",
        " {main} - Opening log", " {main} - second copy", " {main} - Closing log",
    }));
}

namespace {

// What the process writes to stderr while the object lives.
class TCapturedStderr {
public:
    TCapturedStderr()
    {
        File.open();
        // Text buffered earlier still belongs to the real stderr and must leave before descriptor
        // 2 is switched.
        std::fflush(stderr);
        Saved = ::dup(2);
        ::dup2(File.handle(), 2);
    }
    ~TCapturedStderr() { Restore(); }
    // Ends the capture before reading, so later output goes to the real stderr again.
    QString Text()
    {
        Restore();
        // The duplicated descriptor shares its position with the file, which therefore stands at
        // the end of what was written.
        File.seek(0);
        return QString::fromLocal8Bit(File.readAll());
    }

private:
    void Restore()
    {
        // Makes a second call harmless: after Text(), the destructor finds -1 and does nothing.
        if (Saved < 0)
            return;
        // Must come before descriptor 2 is switched back, or the buffered rest would miss the
        // file.
        std::fflush(stderr);
        ::dup2(Saved, 2);
        ::close(Saved);
        Saved = -1;
    }
    QTemporaryFile File;
    int Saved = -1;
};

class LoggingFullDisk : public Logging, public ::testing::WithParamInterface<TDiskKind> {};

} // namespace

// A full disk at release: the day file keeps the earlier runs' lines (it was once emptied), a
// line on stderr says this run's lines are lost, and the next start's first entry says so too.
TEST_P(LoggingFullDisk, KeepsTheDayFileAndReportsTheLostLinesOnce)
{
    TFullDisk disk(GetParam());
    if (!disk.Ready())
        GTEST_SKIP() << disk.Why().toStdString();
    TScopedProgramFolders folders(disk.Folder(), User, "Brimlet2025");
    TLogging::Instance()->Log(nullptr, "earlier run");
    const QString file = TLogging::Instance()->FileName();
    TLogging::Release();
    const QByteArray earlier = ReadAll(file);
    ASSERT_TRUE(earlier.endsWith(" {main} - Closing log\r\n"));

    TLogging::Instance()->Log(nullptr, "this run");
    ASSERT_TRUE(disk.MakeFull());
    // Starts after the disk is filled, so the text holds only what the release prints.
    TCapturedStderr captured;
    TLogging::Release();
    const QString said = captured.Text();
    EXPECT_TRUE(said.contains("log lines of this run could not be kept")) << said.toStdString();
    EXPECT_TRUE(said.contains("the disk is full")) << said.toStdString();
    EXPECT_EQ(ReadAll(file), earlier);

    disk.MakeRoom();
    TLogging* next = TLogging::Instance();
    const QStringList lines = next->Lines();
    // Three lines of the earlier run, then the report at index 3 and the new opening line at index
    // 4.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(Tail(lines[3]).startsWith(" {main} - ERROR: the log lines of the previous run could not be kept"))
        << lines[3].toStdString();
    if (GetParam() == TDiskKind::Injected) {
        EXPECT_TRUE(lines[3].endsWith(file + ": the disk is full")) << lines[3].toStdString();
    }
    EXPECT_EQ(Tail(lines[4]), " {main} - Opening log");
    {
        TCapturedStderr quiet;   // the small disk is still full
        TLogging::Release();
    }
    if (GetParam() == TDiskKind::Injected) {
        // Said once: the start after that one has nothing to report.
        EXPECT_EQ(TLogging::Instance()->Lines().filter("could not be kept").size(), 1);
        TLogging::Release();
    }
}

INSTANTIATE_TEST_SUITE_P(Disks, LoggingFullDisk, ::testing::Values(TDiskKind::SmallDisk, TDiskKind::Injected),
                         DiskKindName);

// Runs only as the child process of the test below: a start that fails ends the program without
// the shut-down that releases the log.
TEST(LoggingChild, DISABLED_EndsWithoutRelease)
{
    const QString folder = qEnvironmentVariable("BRIMLET_LOG_CHILD_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "only as the child of LoggingAtExit";
    // std::exit does not destroy local objects but does destroy static ones, in reverse order.
    // Being set up before the log's first use, the folders outlast exit work registered later.
    static TScopedProgramFolders folders(folder, folder + "/user", "Brimlet2025");
    TLogging::Instance()->LogText(nullptr, "ERROR", "Could not create main window");
    std::exit(0);
}

TEST(LoggingAtExit, LinesOfAFailedStartReachTheFile)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QProcess child;
    QProcessEnvironment env;
    env.insert("BRIMLET_LOG_CHILD_FOLDER", temp.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    StartChildTest(child, "LoggingChild.DISABLED_EndsWithoutRelease", env);
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    const QStringList lines = CrlfLines(temp.filePath("Log/" + DayFileName()));
    // Tails() cuts the stamp off unseen, so its form is checked separately here.
    const QRegularExpression stamp("^\\d\\d:\\d\\d:\\d\\d \\d\\d\\.\\d\\d\\.\\d{4} \\{main\\} - ");
    for (const QString& line : lines)
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
    EXPECT_EQ(Tails(lines), (QStringList{
        " {main} - Opening log",
        " {main} - ERROR: Could not create main window",
        " {main} - Closing log",
    }));
}
