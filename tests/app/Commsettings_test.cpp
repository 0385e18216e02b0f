/*
 * Checks the communication settings file from both sides: what the getters answer and which bytes
 * land on disk. Each test works in a temporary directory of its own, so no state passes between
 * them. Values are mostly written through one TCommunicationIni and read through a second on the
 * same path, which shows that they came from the file and not from the writer's memory. The last
 * test repeats reading and writing under the 2020 edition.
 */
#include "app/Commsettings.h"

#include "platform/Edition.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Opened without text mode, so the CR LF line ends stay visible to the comparisons. A file that
// cannot be opened gives a marker text, which keeps it distinct from an empty one.
QString FileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(file.readAll());
}

// Finds each rate by its text and sets the flag at the same index as in ScanBaudRateTexts. A rate
// missing from that list sets nothing and raises no error, so a typing mistake here would go
// unnoticed.
std::array<bool, 15> Checked(std::initializer_list<const char*> rates)
{
    std::array<bool, 15> checked{};
    for (const char* rate : rates)
        for (size_t i = 0; i < ScanBaudRateTexts.size(); ++i)
            if (QLatin1String(rate) == QLatin1String(ScanBaudRateTexts[i]))
                checked[i] = true;
    return checked;
}

} // namespace

TEST(CommunicationIni, DefaultsWithoutAFile)
{
    QTemporaryDir dir;
    TCommunicationIni ini(dir.filePath(CommunicationIniName));
    const TCommunicationSettings settings = ini.Read({"COM1", "COM3"});
    EXPECT_EQ(settings.BaudRates, (std::array<bool, 15>{}));
    EXPECT_EQ(settings.Parity, 0);
    EXPECT_EQ(settings.StopBits, 0);
    EXPECT_EQ(settings.SearchStart, 1);
    EXPECT_EQ(settings.SearchEnd, 255);
    // The ports come from the list passed to Read, not from the file; one without a stored entry
    // counts as checked.
    EXPECT_EQ(settings.Ports, (QList<TScanPort>{{"COM1", true}, {"COM3", true}}));
    EXPECT_FALSE(settings.LoadLastProject);
    EXPECT_EQ(settings.ProjectFile, "");
    EXPECT_FALSE(QFile::exists(ini.FileName())) << "reading never creates the file";
}

TEST(CommunicationIni, DefaultPathIsInTheCurrentDirectory)
{
    EXPECT_TRUE(TCommunicationIni::DefaultPath().endsWith("/TULK_COMMUNICATION.ini"));
}

TEST(CommunicationIni, WholeFileIsWrittenInItsOrderAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(CommunicationIniName);
    TCommunicationSettings settings;
    settings.BaudRates = Checked({"9600", "19200"});
    settings.Parity = 2;
    settings.StopBits = 1;
    settings.SearchStart = 3;
    settings.SearchEnd = 15;
    settings.Ports = {{"COM1", true}, {"COM3", false}};
    settings.LoadLastProject = true;
    settings.ProjectFile = "/home/user/projects/hall b.bpj";
    {
        // The writer is gone before the file is read, so the comparison sees its final content.
        TCommunicationIni ini(path);
        ASSERT_TRUE(ini.WriteAll(settings));
    }
    QString expected = "[BAUDRATE]\r\n";
    // Each rate gets a line whether checked or not: BR_9600=1, but BR_300=0.
    for (const char* rate : ScanBaudRateTexts)
        expected += QStringLiteral("BR_%1=%2\r\n").arg(rate).arg(QLatin1String(rate) == "9600" || QLatin1String(rate) == "19200" ? 1 : 0);
    // The order of sections and keys is part of the check, and the blank in the project path is
    // written as it is, without quotes.
    expected += "[SEARCH]\r\nSTART=3\r\nEND=15\r\n[STOPBITS]\r\nSTOPBITS=1\r\n[PARITY]\r\nPARITY=2\r\n"
                "[PORTS]\r\nCOM1=1\r\nCOM3=0\r\n[PROJECT]\r\nLOADLASTPRJ=1\r\nPRJFILE=/home/user/projects/hall b.bpj\r\n";
    EXPECT_EQ(FileText(path), expected);

    TCommunicationIni again(path);
    // COM7 is not in the file and so comes back checked, while COM3 keeps its stored 0.
    const TCommunicationSettings read = again.Read({"COM1", "COM3", "COM7"});
    EXPECT_EQ(read.BaudRates, settings.BaudRates);
    EXPECT_EQ(read.Parity, 2);
    EXPECT_EQ(read.StopBits, 1);
    EXPECT_EQ(read.SearchStart, 3);
    EXPECT_EQ(read.SearchEnd, 15);
    EXPECT_EQ(read.Ports, (QList<TScanPort>{{"COM1", true}, {"COM3", false}, {"COM7", true}}));
    EXPECT_TRUE(read.LoadLastProject);
    EXPECT_EQ(read.ProjectFile, settings.ProjectFile);
}

TEST(CommunicationIni, SingleWritesReachTheFileAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(CommunicationIniName);
    TCommunicationIni ini(path);
    ASSERT_TRUE(ini.WriteBaudRates(Checked({"9600", "19200", "38400", "57600"})));
    // Text that is not a whole number is replaced by the default before it is stored: "abc" gives
    // START=1, and "12x" gives END=255, not 12.
    ASSERT_TRUE(ini.WriteSearchStart("abc"));
    ASSERT_TRUE(ini.WriteSearchEnd("12x"));
    ASSERT_TRUE(ini.WritePorts({{"COM3", false}}));
    {
        // Opened while the writer still exists, so the values must already be in the file without
        // waiting for its destructor.
        TCommunicationIni reader(path);
        for (size_t i = 0; i < ScanBaudRateTexts.size(); ++i) {
            const QLatin1String rate(ScanBaudRateTexts[i]);
            const bool slim = rate == "9600" || rate == "19200" || rate == "38400" || rate == "57600";
            EXPECT_EQ(reader.BaudRateChecked(int(i)), slim) << ScanBaudRateTexts[i];
        }
        EXPECT_EQ(reader.SearchStart(), 1);
        EXPECT_EQ(reader.SearchEnd(), 255);
        EXPECT_FALSE(reader.PortChecked("COM3"));
        // COM4 was never written; only a stored 0 unchecks a port.
        EXPECT_TRUE(reader.PortChecked("COM4"));
    }
    EXPECT_TRUE(FileText(path).contains("BR_300=0\r\n"));
    EXPECT_TRUE(FileText(path).contains("BR_57600=1\r\n"));
    EXPECT_TRUE(FileText(path).contains("START=1\r\n"));
    EXPECT_TRUE(FileText(path).contains("END=255\r\n"));
    ASSERT_TRUE(ini.WriteParity(1));
    ASSERT_TRUE(ini.WriteStopBits(1));
    ASSERT_TRUE(ini.WriteLoadLastProject(true));
    ASSERT_TRUE(ini.WriteProjectFile("p.bpj"));
    // A new reader, made after the later writes, so that it sees them.
    TCommunicationIni reader(path);
    EXPECT_EQ(reader.Parity(), 1);
    EXPECT_EQ(reader.StopBits(), 1);
    EXPECT_TRUE(reader.LoadLastProject());
    EXPECT_EQ(reader.ProjectFile(), "p.bpj");
}

TEST(CommunicationIni, HandEditedFileKeepsItsOtherLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(CommunicationIniName);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A comment, a section and key in lower case and a foreign section: things the program
        // does not write itself but must leave alone.
        file.write("; scan settings\r\n[ports]\r\ncom3=0\r\n[Other]\r\nX=1\r\n");
    }
    TCommunicationIni ini(path);
    EXPECT_FALSE(ini.PortChecked("COM3")) << "keys are found case-insensitively";
    ASSERT_TRUE(ini.WriteParity(2));
    const QString text = FileText(path);
    // The earlier content must survive byte for byte at the start, so a new section goes after it.
    EXPECT_TRUE(text.startsWith("; scan settings\r\n[ports]\r\ncom3=0\r\n[Other]\r\nX=1\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("[PARITY]\r\nPARITY=2\r\n"));
}

TEST(CommunicationIni, OlderBuildNeitherReadsNorWritesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(CommunicationIniName);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // These values differ from the defaults, so an answer of 1 and false below proves that the
        // file was not read.
        file.write("[SEARCH]\r\nSTART=7\r\n[PROJECT]\r\nLOADLASTPRJ=1\r\nPRJFILE=a.bpj\r\n");
    }
    TScopedEdition older(Edition2020());
    TCommunicationIni ini(path);
    EXPECT_FALSE(ini.Enabled());
    EXPECT_EQ(ini.SearchStart(), 1);
    EXPECT_FALSE(ini.LoadLastProject());
    // The write reports success although it leaves the file untouched, so callers have no failure
    // to handle in this edition.
    EXPECT_TRUE(ini.WriteParity(2));
    EXPECT_FALSE(FileText(path).contains("PARITY"));
}
