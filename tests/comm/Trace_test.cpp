#include "comm/Trace.h"
#include "platform/Clock.h"
#include "support/ChildTest.h"
#include "support/ScarceResources.h"
#include "support/WallClock.h"

// The families declare their trace modules beside their descriptors.
#include "dali/Dalifamily.h"
#include "knx/Knxfamily.h"
#include "mbus/Mbusfamily.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Each test writes into a temp dir of its own as the current directory, under a known locale.
class TraceFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        PreviousDir = QDir::currentPath();
        PreviousLocale = QLocale();
        ASSERT_TRUE(QDir::setCurrent(Dir.path()));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void TearDown() override
    {
        QDir::setCurrent(PreviousDir);
        QLocale::setDefault(PreviousLocale);
    }
    QByteArray Contents(const QString& Name) const
    {
        QFile file(Dir.filePath(Name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir Dir;
    QString PreviousDir;
    QLocale PreviousLocale;
    const QDateTime Afternoon {QDate(2026, 12, 15), QTime(14, 3, 7, 250)};
};

TEST(TraceFileName, ModuleWordAndDate)
{
    struct Case {
        TTraceModule Module;
        const char* Name;
    };
    const Case cases[] = {
        {TTraceModule::BaseConverter, "TULK_BASE_CONVERTER_LOG_15_12_2026.TXT"},
        {MBusTraceModule, "TULK_MBUS_LOG_15_12_2026.TXT"},
        {DaliTraceModule, "TULK_DALI_LOG_15_12_2026.TXT"},
        {EnOceanTraceModule, "TULK_ENOCEAN_LOG_15_12_2026.TXT"},
        {KnxMbMasterTraceModule, "TULK_KNXMBMASTER_LOG_15_12_2026.TXT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TraceFileName(c.Module, QDate(2026, 12, 15)).toStdString(), c.Name);
    EXPECT_EQ(TraceFileName(MBusTraceModule, QDate(2027, 1, 5)).toStdString(), "TULK_MBUS_LOG_05_01_2027.TXT");
}

TEST(HexDumpText, TagThenUpperCaseBytesSeparatedByOneBlank)
{
    const uint8_t frame[] = {0x01, 0x03, 0xFE, 0xB0, 0x00, 0x15, 0xB4, 0x0A};
    EXPECT_EQ(HexDumpText("TX", frame, 8).toStdString(), "TX:01 03 FE B0 00 15 B4 0A");
    EXPECT_EQ(HexDumpText("RX", frame, 1).toStdString(), "RX:01");
    EXPECT_EQ(HexDumpText("RX", frame, 0).toStdString(), "RX:");
}

TEST_F(TraceFiles, LineFieldsWithPointDecimals)
{
    // 46371 days after 30 December 1899, plus 14:03:07.250.
    const QByteArray line = TraceLine(Afternoon, 12345.6789L, "SendFrame:3:65200");
    EXPECT_EQ(line.toStdString(), "15/12/2026 14:03:07:4006504987.250:12345.679:SendFrame:3:65200");
}

TEST_F(TraceFiles, NumbersTakeTheUsersDecimalComma)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray line = TraceLine(Afternoon, 0.5L, "RX:01");
    // No group separators, a comma before the three decimals of both numbers.
    EXPECT_EQ(line.toStdString(), "15.12.26 14:03:07:4006504987,250:0,500:RX:01");
}

TEST_F(TraceFiles, LinesAppendWithCrLfToTheFileOfTheDay)
{
    WriteTraceLineAt(TTraceModule::BaseConverter, "first", Afternoon, 1.0L);
    WriteTraceLineAt(TTraceModule::BaseConverter, "second", Afternoon.addSecs(60), 2.0L);
    const QByteArray text = Contents("TULK_BASE_CONVERTER_LOG_15_12_2026.TXT");
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(":1.000:first\r"));
    EXPECT_TRUE(lines[1].endsWith(":2.000:second\r"));
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST_F(TraceFiles, FirstLineAfterMidnightStartsANewFile)
{
    const QDateTime beforeMidnight(QDate(2026, 12, 15), QTime(23, 59, 59, 999));
    WriteTraceLineAt(MBusTraceModule, "old day", beforeMidnight, 1.0L);
    WriteTraceLineAt(MBusTraceModule, "new day", beforeMidnight.addMSecs(1), 1.001L);
    const QByteArray oldDay = Contents("TULK_MBUS_LOG_15_12_2026.TXT");
    const QByteArray newDay = Contents("TULK_MBUS_LOG_16_12_2026.TXT");
    EXPECT_TRUE(oldDay.endsWith(":old day\r\n"));
    EXPECT_EQ(oldDay.count('\n'), 1);
    EXPECT_TRUE(newDay.endsWith(":new day\r\n"));
    EXPECT_EQ(newDay.count('\n'), 1);
}

TEST_F(TraceFiles, LongHexDumpIsCutToTheLineLimit)
{
    std::vector<uint8_t> bytes(2000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    const QString dump = HexDumpText("RX", bytes.data(), static_cast<int>(bytes.size()));
    WriteTraceLineAt(TTraceModule::BaseConverter, dump, Afternoon, 1.0L);
    const QByteArray text = Contents("TULK_BASE_CONVERTER_LOG_15_12_2026.TXT");
    ASSERT_EQ(text.size(), TraceLineLimit);
    EXPECT_TRUE(text.endsWith("\r\n"));
    EXPECT_EQ(text.count('\n'), 1);
    EXPECT_TRUE(text.contains(":RX:00 01 02"));
}

TEST_F(TraceFiles, LinesAreWrittenInTheWesternCodePage)
{
    // Unit texts such as "m\xB3" and "\xB0C" must reach the file as the single bytes the device
    // tools expect; a character outside the code page becomes "?".
    const QByteArray line = TraceLine(Afternoon, 1.0L, QString::fromUtf8("m\u00B3 \u00B0C \u20AC \u4E2D"));
    EXPECT_TRUE(line.endsWith(":m\xB3 \xB0" "C \x80 ?")) << line.toStdString();

    const QByteArray longLine = TraceLine(Afternoon, 1.0L, QString(6000, QChar(0x00E9)));
    EXPECT_EQ(longLine.size(), TraceLineLimit - 2);
    EXPECT_TRUE(longLine.endsWith("\xE9\xE9"));
}

TEST_F(TraceFiles, UnwritableFileDropsTheLineSilently)
{
    // A directory in the file's place cannot be opened for appending, even by root.
    const QString name = TraceFileName(DaliTraceModule, QDate::currentDate());
    ASSERT_TRUE(QDir(Dir.path()).mkdir(name));
    WriteTraceLine(DaliTraceModule, "lost");
    EXPECT_TRUE(QFileInfo(Dir.filePath(name)).isDir());
}

TEST_F(TraceFiles, WriteTraceLineUsesTodaysFileInTheCurrentDirectory)
{
    const QDate today = QDate::currentDate();
    WriteTraceLine(EnOceanTraceModule, "hello");
    QByteArray text = Contents(TraceFileName(EnOceanTraceModule, today));
    if (text.isEmpty()) // the date changed in between
        text = Contents(TraceFileName(EnOceanTraceModule, QDate::currentDate()));
    EXPECT_TRUE(text.endsWith(":hello\r\n"));
}

TEST_F(TraceFiles, TheClocksDayChangeOpensTheNextFile)
{
    TWallClock clock(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59, 999)));
    TScopedClock installed(clock);
    WriteTraceLine(MBusTraceModule, "old day");
    clock.Advance(1);
    WriteTraceLine(MBusTraceModule, "new day");
    WriteTraceLine(MBusTraceModule, "same day");
    const QByteArray oldDay = Contents("TULK_MBUS_LOG_15_12_2026.TXT");
    const QByteArray newDay = Contents("TULK_MBUS_LOG_16_12_2026.TXT");
    EXPECT_EQ(oldDay.toStdString(), "15/12/2026 23:59:59:4006540799.999:100.000:old day\r\n");
    EXPECT_EQ(newDay.toStdString(), "16/12/2026 00:00:00:4006540800.000:100.000:new day\r\n"
                                    "16/12/2026 00:00:00:4006540800.000:100.000:same day\r\n");
}

TEST_F(TraceFiles, AFileThatIsDeletedOrRenamedIsOpenedAgain)
{
    const QString name = TraceFileName(DaliTraceModule, QDate::currentDate());
    TWallClock clock(QDateTime(QDate::currentDate(), QTime(12, 0)));
    TScopedClock installed(clock);
    WriteTraceLine(DaliTraceModule, "one");
    ASSERT_TRUE(QDir(Dir.path()).rename(name, "renamed.txt"));
    WriteTraceLine(DaliTraceModule, "two");
    EXPECT_TRUE(Contents("renamed.txt").endsWith(":one\r\n"));
    EXPECT_EQ(Contents("renamed.txt").count('\n'), 1);
    EXPECT_TRUE(Contents(name).endsWith(":two\r\n"));
    EXPECT_EQ(Contents(name).count('\n'), 1);

    ASSERT_TRUE(QFile::remove(Dir.filePath(name)));
    WriteTraceLine(DaliTraceModule, "three");
    EXPECT_TRUE(Contents(name).endsWith(":three\r\n"));
    EXPECT_EQ(Contents(name).count('\n'), 1);

    // Another current directory: the file of that name there.
    QTemporaryDir other;
    ASSERT_TRUE(QDir::setCurrent(other.path()));
    WriteTraceLine(DaliTraceModule, "four");
    ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    EXPECT_EQ(Contents(name).count('\n'), 1);
    QFile moved(QDir(other.path()).filePath(name));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(moved.readAll().endsWith(":four\r\n"));
}

// The child of the test below: writes numbered lines until it is killed, telling its parent on
// its standard output after each line has been written.
TEST(TraceKilledWriter, Child)
{
    const QString folder = qEnvironmentVariable("BRIMLET_TRACE_CHILD_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "run by TraceKilledWriter.EveryLineWrittenIsWhole";
    ASSERT_TRUE(QDir::setCurrent(folder));
    const QString padding(400, u'x');
    for (int i = 0; i < 10000000; ++i) {
        WriteTraceLine(TTraceModule::BaseConverter, QStringLiteral("line %1 ").arg(i) + padding);
        char told[32];
        const int n = std::snprintf(told, sizeof told, "wrote %d\n", i);
        if (::write(STDOUT_FILENO, told, size_t(n)) != n)
            break;
    }
}

// A process killed while it traces leaves every line it wrote in the file, whole and in order:
// nothing waits in the program to be written later. Only the line being written when the kill
// came may be cut: the kernel may stop a write to a file between two pages, so one write a line
// does not make the last line whole against SIGKILL; what there is of it is its start.
TEST(TraceKilledWriter, EveryLineWrittenIsWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("BRIMLET_TRACE_CHILD_DIR"), dir.path());
    StartChildTest(child, QStringLiteral("TraceKilledWriter.Child"), environment);
    ASSERT_TRUE(child.waitForStarted());
    QByteArray told;
    auto lastTold = [&] {
        const qsizetype at = told.lastIndexOf("wrote ");
        const qsizetype end = at < 0 ? -1 : told.indexOf('\n', at);
        return end < 0 ? -1 : told.mid(at + 6, end - at - 6).toInt();
    };
    // A child that stops telling ends the wait (after a minute of silence).
    for (int silent = 0; lastTold() < 300 && child.state() == QProcess::Running && silent < 6;) {
        if (!child.waitForReadyRead(10000))
            ++silent;
        told += child.readAllStandardOutput();
    }
    child.kill();   // SIGKILL
    ASSERT_TRUE(child.waitForFinished());
    told += child.readAllStandardOutput();
    const int written = lastTold();
    ASSERT_GE(written, 300);

    QDir folder(dir.path());
    const QStringList files = folder.entryList({QStringLiteral("TULK_BASE_CONVERTER_LOG_*.TXT")}, QDir::Files, QDir::Name);
    QByteArray text;
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        text += file.readAll();
    }
    QList<QByteArray> lines = text.split('\n');
    const QByteArray cut = lines.takeLast(); // empty when the last line is whole
    ASSERT_GE(lines.size(), written + 1) << "a line the child had written is missing or cut";
    const QByteArray padding(400, 'x');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray whole = ":line " + QByteArray::number(i) + ' ' + padding + '\r';
        ASSERT_TRUE(lines[i].endsWith(whole)) << "line " << i;
    }
    // The cut line is the next one's start: its time fields, then its text as far as it got.
    const QByteArray next = "line " + QByteArray::number(lines.size()) + ' ' + padding + "\r";
    const qsizetype textAt = cut.indexOf(":line ");
    EXPECT_FALSE(cut.contains('\r') && !cut.endsWith('\r')) << cut.left(80).toStdString();
    if (textAt >= 0) {
        EXPECT_TRUE(next.startsWith(cut.mid(textAt + 1))) << cut.left(80).toStdString();
    }
}

// On a full disk a trace line is written whole or not at all: a cut line would leave no line
// end and the next line would be glued to it.
class TraceFullDisk : public ::testing::TestWithParam<TDiskKind> {};

TEST_P(TraceFullDisk, TheFileHoldsWholeLinesOnly)
{
    TFullDisk disk(GetParam());
    if (!disk.Ready())
        GTEST_SKIP() << disk.Why().toStdString();
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(disk.Folder()));
    const QDateTime when(QDate(2026, 12, 15), QTime(14, 3, 7));
    WriteTraceLineAt(TTraceModule::BaseConverter, "before", when, 1.0L);
    ASSERT_TRUE(disk.MakeFull(10));
    std::vector<uint8_t> frame(1600, 0x5A);   // a dump of 4800 bytes: more than the last page holds
    WriteTraceLineAt(TTraceModule::BaseConverter, HexDumpText("RX", frame.data(), int(frame.size())), when, 2.0L);
    disk.MakeRoom();
    WriteTraceLineAt(TTraceModule::BaseConverter, "after", when, 3.0L);
    QDir::setCurrent(previous);

    QFile file(disk.Folder() + "/" + TraceFileName(TTraceModule::BaseConverter, when.date()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    ASSERT_TRUE(text.endsWith("\r\n")) << text.right(40).toStdString();
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.size(), 3) << text.left(200).toStdString();
    EXPECT_TRUE(lines[0].endsWith(":1.000:before\r"));
    EXPECT_TRUE(lines[1].endsWith(":3.000:after\r")) << lines[1].left(200).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Disks, TraceFullDisk, ::testing::Values(TDiskKind::SmallDisk, TDiskKind::Injected),
                         DiskKindName);

} // namespace
