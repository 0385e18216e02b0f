/*
 * Runs TSettings against a real ini file in a temporary folder and follows values from the file
 * into memory and back. The fixture points the program folder at that directory; a test puts an
 * ini in place, calls TSettings::Instance(), reads or changes values, calls TSettings::Release()
 * and compares the file byte by byte. The instance is shared by the whole process, so a test
 * writes its ini before the first Instance() after a Release(). The last two tests follow the
 * [SerialPorts] section into the COM port lookup, which TearDown resets.
 */
#include "app/Settings.h"
#include "comm/Serialport.h"
#include "platform/Programfolder.h"
#include "platform/SerialLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

QByteArray ReadAll(const QString& path)
{
    // A file that cannot be opened reads as "<missing>", so a comparison tells an absent file from
    // an empty one.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT leaves only this helper: the test is marked as failed, but its body goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops an instance left from before, so that the next Instance() reads from this test's
        // folder.
        TSettings::Release();
        ASSERT_TRUE(Temp.isValid());
        Program = Temp.filePath("prog");
        User = Temp.filePath("user");
        QDir().mkpath(Program);
        Folders = std::make_unique<TScopedProgramFolders>(Program, User, "Brimlet2025");
        Ini = Program + "/Brimlet2025.ini";
    }
    void TearDown() override
    {
        // Releasing may write the ini, so it has to happen while the test's folders are still in
        // force; Folders.reset() comes last.
        TSettings::Release();
        SetSerialLineOverrides(nullptr);
        Folders.reset();
    }

    // Declared first and therefore destroyed last, after the folder override that refers to paths
    // inside it.
    QTemporaryDir Temp;
    QString Program, User, Ini;
    std::unique_ptr<TScopedProgramFolders> Folders;
};

const QDateTime kServerDate(QDate(2026, 3, 7), QTime(14, 5, 9), Qt::UTC);

} // namespace

TEST_F(Settings, FirstStartReadsDefaultsAndShutDownCreatesTheFile)
{
    TSettings* settings = TSettings::Instance();
    EXPECT_EQ(TSettings::Instance(), settings);
    EXPECT_EQ(settings->FileName(), Ini);
    EXPECT_FALSE(settings->GetLastUpdate().isValid());
    EXPECT_EQ(settings->GetWindowState(), 0);

    settings->SetLastUpdate(kServerDate);
    settings->SetWindowState(2);
    EXPECT_FALSE(QFile::exists(Ini));   // memory only until release
    TSettings::Release();
    // The exact bytes fix the CR LF line ends, the order of the sections and the UTC time with its
    // closing Z.
    EXPECT_EQ(ReadAll(Ini), QByteArray("[Update]\r\nLast-Update=2026-03-07T14:05:09Z\r\n"
                                       "[MainWindow]\r\nWindowState=2\r\n"));

    settings = TSettings::Instance();
    EXPECT_EQ(settings->GetLastUpdate(), kServerDate);
    EXPECT_EQ(settings->GetWindowState(), 2);   // closed maximised, starts maximised
}

TEST_F(Settings, LocalTimesReadBackUnchanged)
{
    // Two seconds before the new year: a shift to a later hour in storing or reading would change
    // the day, month and year at once.
    const QDateTime local(QDate(2025, 12, 31), QTime(23, 59, 58));
    TSettings::Instance()->SetLastUpdate(local);
    TSettings::Release();
    EXPECT_EQ(TSettings::Instance()->GetLastUpdate(), local);
}

struct BadValueCase {
    const char* File;
    bool LastUpdateValid;
    int WindowState;
};

TEST_F(Settings, UnreadableValuesGiveTheDefaults)
{
    // The third case shows that section and key names match in any case and that a dotted date is
    // accepted; only its validity is checked, not which day it gives. WindowState=7 is a number
    // but still falls back to 0.
    const BadValueCase cases[] = {
        {"[Update]\r\nLast-Update=yesterday\r\n[MainWindow]\r\nWindowState=max\r\n", false, 0},
        {"[Update]\r\nLast-Update=0\r\n[MainWindow]\r\nWindowState=\r\n", false, 0},
        {"[update]\r\nlast-update=07.03.2026 14:05:09\r\n[mainwindow]\r\nwindowstate=1\r\n", true, 1},
        {"[MainWindow]\r\nWindowState=7\r\n", false, 0},
        {"\xFF\xFE garbage without sections", false, 0},
    };
    for (const BadValueCase& c : cases) {
        SCOPED_TRACE(c.File);
        WriteFile(Ini, c.File);
        TSettings* settings = TSettings::Instance();
        EXPECT_EQ(settings->GetLastUpdate().isValid(), c.LastUpdateValid);
        EXPECT_EQ(settings->GetWindowState(), c.WindowState);
        TSettings::Release();
    }
}

TEST_F(Settings, UpdateSizeLimitIsAPositiveNumberOrNone)
{
    // 4294967296 is 2^32, so the value must not pass through 32 bits, and the blanks around it are
    // ignored. "256MiB" gives 0, not 256: digits followed by other text do not count as a number.
    const struct { const char* Value; qint64 Bytes; } cases[] = {
        {"1048576", 1048576}, {" 4294967296 ", 4294967296LL}, {"0", 0}, {"-5", 0}, {"256MiB", 0}, {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        WriteFile(Ini, QByteArray("[Update]\r\nMaxFileBytes=") + c.Value + "\r\n");
        EXPECT_EQ(TSettings::Instance()->GetUpdateMaxFileBytes(), c.Bytes);
        TSettings::Release();
    }
    WriteFile(Ini, "[Update]\r\n");
    EXPECT_EQ(TSettings::Instance()->GetUpdateMaxFileBytes(), 0);
}

TEST_F(Settings, KeepsWhatElseTheFileHolds)
{
    // The input has bare LF line ends and the output CR LF. Comment, blank line, unknown keys and
    // the semicolon inside a value survive; only the WindowState line changes.
    WriteFile(Ini, "; written by hand\n[MainWindow]\nWindowState=0\nLeft=10\n\n[Other]\nPath=C:\\Program Files\\x;y\n");
    TSettings::Instance()->SetWindowState(1);
    TSettings::Release();
    EXPECT_EQ(ReadAll(Ini), QByteArray("; written by hand\r\n[MainWindow]\r\nWindowState=1\r\nLeft=10\r\n\r\n"
                                       "[Other]\r\nPath=C:\\Program Files\\x;y\r\n"));
}

TEST_F(Settings, AProgramEndedWithoutShutDownLeavesTheFileUnchanged)
{
    const QByteArray before = "[MainWindow]\r\nWindowState=1\r\n";
    WriteFile(Ini, before);
    TSettings::Instance()->SetWindowState(2);
    TSettings::Instance()->SetLastUpdate(kServerDate);
    // Compared before TearDown, whose Release() would write the changes.
    EXPECT_EQ(ReadAll(Ini), before);
}

TEST_F(Settings, ReadOnlyProgramFolderFallsBackToTheUsersDataFolder)
{
    // A plain file stands where a parent folder is needed, so "blocker/prog" cannot be created,
    // whatever rights the user running the test has.
    WriteFile(Temp.filePath("blocker"), "");
    // Overrides the fixture's folders until the test body ends, which is before TearDown runs.
    TScopedProgramFolders readOnly(Temp.filePath("blocker/prog"), User);
    TSettings::Instance()->SetWindowState(2);
    EXPECT_EQ(TSettings::Instance()->FileName(), User + "/Brimlet2025.ini");
    TSettings::Release();
    EXPECT_EQ(ReadAll(User + "/Brimlet2025.ini"), QByteArray("[MainWindow]\r\nWindowState=2\r\n"));
}

TEST_F(Settings, SerialPortsSectionLeadsSingleComPortsElsewhere)
{
    WriteFile(Ini, "[SerialPorts]\r\nCOM3=/dev/ttyUSB0\r\ncom12 = /dev/serial/by-id/usb-x\r\nCOM4=\r\n");
    // Called for its side effect: creating the instance hands the section to the serial line
    // lookup. Without an entry COMn leads to /dev/ttyS(n-1), so COM4 gives /dev/ttyS3.
    TSettings::Instance();
    EXPECT_EQ(SerialLinePathForCom(3), "/dev/ttyUSB0");
    EXPECT_EQ(SerialLinePathForCom(12), "/dev/serial/by-id/usb-x") << "keys are found in any case";
    EXPECT_EQ(SerialLinePathForCom(4), "/dev/ttyS3") << "an empty value keeps the default";
    EXPECT_EQ(SerialLinePathForCom(1), "/dev/ttyS0");
    // The port list names the adapter by the COM name that leads to it.
    EXPECT_EQ(TSerialPort::ComPortNames({"/dev/ttyUSB0", "/dev/ttyS0", "/dev/ttyACM0"}),
              (QStringList{"/dev/ttyACM0", "COM1", "COM3"}));

    // The section is only read: shut-down writes the file back as it was.
    TSettings::Release();
    EXPECT_EQ(ReadAll(Ini), QByteArray("[SerialPorts]\r\nCOM3=/dev/ttyUSB0\r\ncom12 = /dev/serial/by-id/usb-x\r\nCOM4=\r\n"));
}

// Where each COM port leads after the start, for sections as users leave them: the first of a key
// written twice in any case, the first of a section written twice, blanks around names.
TEST_F(Settings, SerialPortsAreReadAsTheIniFileReadsThem)
{
    // In "a section twice" COM3 stands only in the second section and still leads to /dev/ttyS2:
    // repeated sections are not merged.
    const struct {
        const char* What;
        QByteArray Text;
        QStringList Paths;   // COM1 .. COM4
    } cases[] = {
        {"no section", "[Other]\r\nCOM1=/dev/x\r\n", {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"}},
        {"a key twice", "[SerialPorts]\r\ncom2=/dev/first\r\nCOM2=/dev/second\r\n",
         {"/dev/ttyS0", "/dev/first", "/dev/ttyS2", "/dev/ttyS3"}},
        {"a section twice", "[serialports]\r\nCOM1=/dev/a\r\n[SERIALPORTS]\r\nCOM1=/dev/b\r\nCOM3=/dev/c\r\n",
         {"/dev/a", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"}},
        {"blanks and comments", " [ SerialPorts ] \r\n; COM1=/dev/no\r\n  Com4 =  /dev/ttyUSB1  \r\n\r\n",
         {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyUSB1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        WriteFile(Ini, c.Text);
        TSettings::Instance();
        QStringList paths;
        for (int com = 1; com <= 4; ++com)
            paths << SerialLinePathForCom(com);
        EXPECT_EQ(paths, c.Paths);
        TSettings::Release();
        EXPECT_EQ(ReadAll(Ini), c.Text) << "the file goes back as it was";
    }
}
