// The meter library files: reading both files into the tree, storing meters into the user's
// file, and what broken, foreign or unwritable files do.

#include "comm/Logsink.h"
#include "mbus/Mbuslibrary.h"
#include "platform/Messagetext.h"
#include "platform/Programfolder.h"
#include "platform/Xmlreader.h"

#include "support/PlainNode.h"
#include "support/ScarceResources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

enum class TEncoding { Utf16Bom, Utf16NoBom, Utf8 };

QByteArray Encode(const QString& text, TEncoding encoding)
{
    switch (encoding) {
    case TEncoding::Utf16Bom:
        return QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(text);
    case TEncoding::Utf16NoBom:
        return QStringEncoder(QStringConverter::Utf16LE).encode(text);
    case TEncoding::Utf8:
        break;
    }
    return text.toUtf8();
}

QString Declared(TEncoding encoding)
{
    return encoding == TEncoding::Utf8 ? QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
                                       : QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString MeterXml(const QString& caption, int values = 1, const QString& extra = QString())
{
    QString xml = QStringLiteral("<meter primary_adr=\"3\" caption=\"%1\"%2>").arg(caption, extra);
    for (int i = 0; i < values; ++i)
        xml += QStringLiteral("<value index=\"%1\" caption=\"v%1\" exponent=\"-3\" datatype=\"2\"/>").arg(i);
    return xml + QStringLiteral("</meter>");
}

QString LibraryXml(const QString& body, const QString& root = QStringLiteral("<database type=\"MBUS METERS\">"),
                   TEncoding encoding = TEncoding::Utf16Bom)
{
    return Declared(encoding) + root + body + QStringLiteral("</database>");
}

// A meter of a project, as the store command hands it over.
std::unique_ptr<TMBusMeter> ProjectMeter(const QString& caption, int values)
{
    auto meter = std::make_unique<TMBusMeter>();
    meter->Caption = caption;
    meter->PrimaryAddress = 7;
    meter->SecondaryAddress = 0x07012C2D12345678ULL;
    meter->AddressMode = 1;
    meter->Manufacturer = QStringLiteral("KAM");
    for (int i = 0; i < values; ++i) {
        TMBusDatapoint* dp = meter->Datapoints.AddDatapoint(int16_t(i));
        dp->Caption = QStringLiteral("value %1").arg(i);
        dp->MBUSDataRecord = i + 1;
        dp->MBDatatype = 11;
    }
    return meter;
}

class MBusLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        QDir().mkpath(Temp.filePath("prog"));
        Folders = std::make_unique<TScopedProgramFolders>(Temp.filePath("prog"), Temp.filePath("user"), "Brimlet2025");
    }

    // A fresh library of the group, read from the files as they are now.
    TMBusLibrary& Open(const TMBusLibraryFiles& files = OlderLibraryFiles)
    {
        Library.reset();
        Maker = std::make_unique<TPlainNode>("TULK database");
        User = std::make_unique<TPlainNode>("User database");
        Library = std::make_unique<TMBusLibrary>(files);
        Library->Load(*Maker, *User);
        return *Library;
    }
    QString ProgramFile(const char* name) const { return Temp.filePath(QStringLiteral("prog/") + name); }
    QString UserFile(const char* name) const { return Temp.filePath(QStringLiteral("user/") + name); }
    int MetersIn(const QString& path) const { return int(ReadFile(path).count(Encode("<meter ", TEncoding::Utf16NoBom))); }
    // A library in UTF-8 of a manufacturer "Acme" of one meter, then `element` in the root.
    static QByteArray AcmeLibraryWith(const QString& element)
    {
        return Encode(LibraryXml("<manufacturer name=\"Acme\">" + MeterXml("Old") + "</manufacturer>" + element,
                                 QStringLiteral("<database type=\"MBUS METERS\">"), TEncoding::Utf8),
                      TEncoding::Utf8);
    }
    // The user library as `bytes`, read, with a meter "new" stored into its first manufacturer:
    // the store's refusal, or "(stored)". No file but the library is left in its folder.
    QString StoredInto(const QByteArray& bytes)
    {
        WriteFile(UserFile("mbus_meters_user.bxl"), bytes);
        TMBusLibrary& lib = Open();
        EXPECT_TRUE(lib.Problems.isEmpty()) << lib.Problems.join('\n').toStdString();
        lib.StoreMeter(*ProjectMeter("new", 1), *User->Item(0), "new");
        QString refusal = QStringLiteral("(stored)");
        try {
            lib.SaveToFile();
        } catch (const Exception& e) {
            refusal = e.Message();
        }
        EXPECT_EQ(QDir(QFileInfo(lib.UserPath()).absolutePath()).entryList(QDir::Files), QStringList{"mbus_meters_user.bxl"});
        return refusal;
    }
    // Read again: the manufacturer holds the old meter and the new one.
    void ExpectStored()
    {
        Open();
        EXPECT_TRUE(Library->Problems.isEmpty()) << Library->Problems.join('\n').toStdString();
        ASSERT_EQ(User->Count(), 1);
        ASSERT_EQ(User->Item(0)->Count(), 2);
        EXPECT_EQ(User->Item(0)->Item(1)->Text(), "new");
    }

    QTemporaryDir Temp;
    std::unique_ptr<TScopedProgramFolders> Folders;
    std::unique_ptr<TPlainNode> Maker, User; // before the library: its meters go first
    std::unique_ptr<TMBusLibrary> Library;
};

TEST_F(MBusLibrary, BothFilesFillTheirBranches)
{
    WriteFile(ProgramFile("mbus_meters.bxl"),
              Encode(LibraryXml("<manufacturer name=\"Kamstrup\">" + MeterXml("MC 602", 3) + MeterXml("MC 403") +
                                "<other/></manufacturer><note/><manufacturer name=\"Kamstrup\"/>"),
                     TEncoding::Utf16Bom));
    WriteFile(UserFile("mbus_meters_user.bxl"),
              Encode(LibraryXml("<manufacturer name=\"Mine\">" + MeterXml("Own") + "</manufacturer>"), TEncoding::Utf16Bom));
    TMBusLibrary& lib = Open();
    EXPECT_TRUE(lib.Problems.isEmpty()) << lib.Problems.join('\n').toStdString();
    // Two manufacturer elements of one name are two nodes; other elements are skipped.
    ASSERT_EQ(Maker->Count(), 2);
    EXPECT_EQ(Maker->Item(0)->Text(), "Kamstrup");
    ASSERT_EQ(Maker->Item(0)->Count(), 2);
    auto* meter = NodeObject<TMBusMeter>(Maker->Item(0)->Item(0));
    ASSERT_TRUE(meter);
    EXPECT_EQ(meter->Caption, "MC 602");
    EXPECT_EQ(meter->Datapoints.Count(), 3);
    EXPECT_EQ(meter->Datapoints.GetDatapoint(2)->Exponent, -3);
    EXPECT_EQ(Maker->Item(0)->Item(0)->Kind(), TItemKind::MBusMeter);
    ASSERT_EQ(User->Count(), 1);
    EXPECT_EQ(User->Item(0)->Item(0)->Text(), "Own");
    EXPECT_EQ(lib.LibraryMeters.Count(), 3);
}

TEST_F(MBusLibrary, TheGroupsReadTheirOwnFiles)
{
    WriteFile(ProgramFile("mbus_meters.bxl"), Encode(LibraryXml("<manufacturer name=\"Old\"/>"), TEncoding::Utf16Bom));
    WriteFile(ProgramFile("mbus_meters2020.bxl"), Encode(LibraryXml("<manufacturer name=\"New\"/>"), TEncoding::Utf16Bom));
    Open(Library2020Files);
    ASSERT_EQ(Maker->Count(), 1);
    EXPECT_EQ(Maker->Item(0)->Text(), "New");
    EXPECT_EQ(Library->UserPath(), UserFile("mbus_meters_user2020.bxl"));
}

// Whatever the encoding, the same library comes out; a root that is not exactly "database" of
// type "MBUS METERS" leaves the branch empty and says so.
TEST_F(MBusLibrary, EncodingsAndRoots)
{
    const QString body = "<manufacturer name=\"Zähler &amp; Co\">" + MeterXml("Wärme") + "</manufacturer>";
    struct TCase {
        const char* Name;
        TEncoding Encoding;
        QString Root;
        int Meters;
        int Problems;
    } cases[] = {
        {"utf16 with bom", TEncoding::Utf16Bom, "<database type=\"MBUS METERS\">", 1, 0},
        {"utf16 without bom", TEncoding::Utf16NoBom, "<database type=\"MBUS METERS\">", 1, 0},
        {"utf8", TEncoding::Utf8, "<database type=\"MBUS METERS\">", 1, 0},
        {"root of another case", TEncoding::Utf16Bom, "<Database type=\"MBUS METERS\">", 0, 1},
        {"other type", TEncoding::Utf16Bom, "<database type=\"MBUS meters\">", 0, 1},
        {"no type", TEncoding::Utf16Bom, "<database>", 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QString xml = LibraryXml(body, c.Root, c.Encoding);
        if (c.Root.startsWith("<Database"))
            xml.replace("</database>", "</Database>");
        WriteFile(ProgramFile("mbus_meters.bxl"), Encode(xml, c.Encoding));
        TMBusLibrary& lib = Open();
        EXPECT_EQ(lib.LibraryMeters.Count(), c.Meters);
        EXPECT_EQ(lib.Problems.size(), c.Problems);
        if (c.Meters) {
            EXPECT_EQ(Maker->Item(0)->Text(), "Zähler & Co");
            EXPECT_EQ(lib.LibraryMeters.GetMeter(0)->Caption, "Wärme");
        } else {
            EXPECT_EQ(Maker->Count(), 0);
        }
    }
}

TEST_F(MBusLibrary, MissingFilesLeaveTheBranchesEmptyWithoutAWord)
{
    TMBusLibrary& lib = Open();
    EXPECT_EQ(Maker->Count(), 0);
    EXPECT_EQ(User->Count(), 0);
    EXPECT_TRUE(lib.Problems.isEmpty());
    EXPECT_FALSE(lib.LoadFromFile(ProgramFile("none.bxl"), *Maker));
}

// Each broken part is skipped on its own and named with file and line; everything else loads.
TEST_F(MBusLibrary, BrokenPartsAreSkippedAndNamed)
{
    const QString good = "<manufacturer name=\"Good\">" + MeterXml("A") + MeterXml("B") + "</manufacturer>";
    struct TCase {
        const char* Name;
        QString Xml;
        int Meters;
        const char* Says;
    } cases[] = {
        {"bad secondary address",
         LibraryXml(good + "<manufacturer name=\"M\">" + MeterXml("bad", 1, " secondary_adr=\"12345\"") + MeterXml("C") +
                    "</manufacturer>"),
         3, "meter 1 was skipped: element \"meter\" (line 2, column 296): Secondary address has to be a 16 digit hexadcimal number!"},
        {"value without index",
         LibraryXml(good + "<manufacturer name=\"M\"><meter caption=\"x\"><value caption=\"v\" exponent=\"0\" "
                           "datatype=\"2\"/></meter></manufacturer>"),
         2, "attribute \"index\" is missing"},
        {"missing name", LibraryXml("<manufacturer>" + MeterXml("lost") + "</manufacturer>" + good), 2,
         "a manufacturer without \"name\" was skipped"},
        {"broken xml after the good part", Declared(TEncoding::Utf16Bom) + "<database type=\"MBUS METERS\">" + good +
                                               "<manufacturer name=\"X\"><meter caption=\"y\"></manufacturer></database>",
         2, "the rest of the file was skipped"},
        {"document type declaration",
         Declared(TEncoding::Utf16Bom) + "<!DOCTYPE database [<!ENTITY e \"boom\">]>" +
             "<database type=\"MBUS METERS\">" + good + "</database>",
         0, "document type declarations are not accepted"},
        {"wrong root", LibraryXml(good, "<library type=\"MBUS METERS\">").replace("</database>", "</library>"), 0,
         "not an M-Bus meter library"},
        {"not xml at all", "just some text", 0, "line 1, column"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(ProgramFile("mbus_meters.bxl"), Encode(c.Xml, TEncoding::Utf16Bom));
        TMBusLibrary& lib = Open();
        EXPECT_EQ(lib.LibraryMeters.Count(), c.Meters);
        ASSERT_EQ(lib.Problems.size(), 1) << lib.Problems.join('\n').toStdString();
        EXPECT_TRUE(lib.Problems[0].startsWith(ProgramFile("mbus_meters.bxl"))) << lib.Problems[0].toStdString();
        EXPECT_TRUE(lib.Problems[0].contains(QString::fromUtf8(c.Says))) << lib.Problems[0].toStdString();
        // Every meter that loaded has its node; a skipped one left none behind.
        int nodes = 0;
        for (int i = 0; i < Maker->Count(); ++i)
            nodes += Maker->Item(i)->Count();
        EXPECT_EQ(nodes, c.Meters);
    }
    // A meter problem names the line of its manufacturer.
    WriteFile(ProgramFile("mbus_meters.bxl"),
              Encode(Declared(TEncoding::Utf16Bom) + "<database type=\"MBUS METERS\">\n" + good + "\n<manufacturer name=\"M\">" +
                         MeterXml("bad", 1, " secondary_adr=\"zz\"") + "</manufacturer></database>",
                     TEncoding::Utf16Bom));
    EXPECT_TRUE(Open().Problems.value(0).contains(", line 4: manufacturer \"M\"")) << Library->Problems.value(0).toStdString();
}

// Every way a meter is refused: the library skips it with the very words a project's load raises
// for it, the first refusal in reading order, and goes on with the next meter.
TEST_F(MBusLibrary, ARefusedMeterIsSkippedInTheWordsAProjectLoadRaises)
{
    const struct {
        const char* Meter;
        const char* Says;
    } cases[] = {
        {"<meter primary_adr=\"3\"/>", "element \"meter\" (line 2, column 53): attribute \"caption\" is missing"},
        {"<meter caption=\"m\" primary_adr=\"x\"/>", "element \"meter\" (line 2, column 53): attribute \"primary_adr\" is not a number: \"x\""},
        {"<meter caption=\"m\" primary_adr=\"256\"/>",
         "element \"meter\" (line 2, column 53): attribute \"primary_adr\" is out of range (0 to 255): 256"},
        {"<meter caption=\"m\" secondary_adr=\"12345\"/>",
         "element \"meter\" (line 2, column 53): Secondary address has to be a 16 digit hexadcimal number!"},
        {"<meter caption=\"m\" adr_mode=\"-1\"/>", "element \"meter\" (line 2, column 53): attribute \"adr_mode\" is out of range (0 to 255): -1"},
        {"<meter caption=\"m\" meter_status=\"0x10000\"/>",
         "element \"meter\" (line 2, column 53): attribute \"meter_status\" is out of range (0 to 65535): 65536"},
        {"<meter caption=\"m\" PollRepeats2=\"0123456789012345678901234567890123456789xyz\"/>",
         "element \"meter\" (line 2, column 53): attribute \"PollRepeats2\" is not a number: \"0123456789012345678901234567890123456789\""},
        {"<meter caption=\"m\"><value index=\"0\" exponent=\"0\" datatype=\"2\"/></meter>",
         "element \"value\" (line 2, column 72): attribute \"caption\" is missing"},
        {"<meter caption=\"m\"><value index=\"0\" caption=\"v\" exponent=\"-129\" datatype=\"2\"/></meter>",
         "element \"value\" (line 2, column 72): attribute \"exponent\" is out of range (-128 to 127): -129"},
        {"<meter caption=\"m\"><value index=\"0\" caption=\"v\" exponent=\"0\" datatype=\"2\" MBUSDataSize=\"1e3\"/></meter>",
         "element \"value\" (line 2, column 72): attribute \"MBUSDataSize\" is not a number: \"1e3\""},
        {"<meter adr_mode=\"y\" secondary_adr=\"z\" primary_adr=\"x\"/>",
         "element \"meter\" (line 2, column 53): attribute \"primary_adr\" is not a number: \"x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Meter);
        const QByteArray bytes =
            Encode(LibraryXml("<manufacturer name=\"M\">" + QString::fromUtf8(c.Meter) + MeterXml("good") + "</manufacturer>",
                              QStringLiteral("<database type=\"MBUS METERS\">"), TEncoding::Utf8),
                   TEncoding::Utf8);
        const TXmlDocument document = ParseXml(bytes);
        TMBusMeter meter;
        try {
            meter.LoadFromXML(document.firstChildElement("manufacturer").firstChildElement("meter"));
            ADD_FAILURE() << "loaded";
        } catch (const EXmlError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Says));
        }
        WriteFile(ProgramFile("mbus_meters.bxl"), bytes);
        TMBusLibrary& lib = Open();
        ASSERT_EQ(lib.LibraryMeters.Count(), 1);
        EXPECT_EQ(lib.LibraryMeters.GetMeter(0)->Caption, "good");
        EXPECT_EQ(lib.Problems.Lines(),
                  QStringList{ProgramFile("mbus_meters.bxl") + ", line 2: manufacturer \"M\", meter 1 was skipped: " + QString::fromUtf8(c.Says)});
    }
}

// ---- storing -------------------------------------------------------------------------------------

TEST_F(MBusLibrary, TheFirstStoreWritesExactlyThisFile)
{
    TMBusLibrary& lib = Open();
    auto meter = std::make_unique<TMBusMeter>();
    meter->Caption = "project name";
    TMBusDatapoint* dp = meter->Datapoints.AddDatapoint(4);
    dp->Caption = "Energy";
    dp->Exponent = 3;
    lib.StoreMeter(*meter, *lib.AddManufacturer("Acme"), "Heat");
    lib.SaveToFile();
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
        "<database type=\"MBUS METERS\">\r\n"
        "  <manufacturer name=\"Acme\">\r\n"
        "    <meter primary_adr=\"0\" caption=\"Heat\" secondary_adr=\"0000000000000000\" adr_mode=\"0\" "
        "meter_manufacturer=\"\" meter_status=\"0\" PollPreDelay1=\"65535\" PollPreDelay2=\"65535\" "
        "PollPostDelay1=\"65535\" PollPostDelay2=\"65535\" PollRepeats1=\"65535\" PollRepeats2=\"65535\">\r\n"
        "      <value index=\"4\" caption=\"Energy\" exponent=\"3\" datatype=\"2\" MBDatatype=\"0\" MBUSExponent=\"0\" "
        "MBUSDatatype=\"0\" MBUSDataRecord=\"0\" MBUSDataIndex=\"0\" MBUSDataSize=\"0\"/>\r\n"
        "    </meter>\r\n"
        "  </manufacturer>\r\n"
        "</database>\r\n");
    EXPECT_EQ(ReadFile(lib.UserPath()), Encode(expected, TEncoding::Utf16Bom));
    EXPECT_TRUE(lib.PendingMeters.empty());
    // The maker's file is never written, and nothing goes beside the executable.
    EXPECT_FALSE(QFileInfo::exists(lib.MakerPath()));
    EXPECT_FALSE(QFileInfo::exists(lib.OlderUserPath()));
}

TEST_F(MBusLibrary, StoredMetersAppendToTheFirstManufacturerOfTheirName)
{
    WriteFile(UserFile("mbus_meters_user.bxl"),
              Encode(LibraryXml("<!-- kept --><manufacturer name=\"Acme\" extra=\"1\">" + MeterXml("Old") +
                                "</manufacturer><other a=\"b\">text</other><manufacturer name=\"Acme\"/>"),
                     TEncoding::Utf16Bom));
    TMBusLibrary& lib = Open();
    ASSERT_EQ(User->Count(), 2);
    const auto first = ProjectMeter("one", 2);
    const auto second = ProjectMeter("two", 3);
    // Twice into the existing manufacturer, once into a new one named like it (which the file
    // already holds, so it goes into the first of that name too), once into a new name.
    lib.StoreMeter(*first, *User->Item(0), "first");
    lib.StoreMeter(*second, *User->Item(1), "second");
    lib.StoreMeter(*first, *lib.AddManufacturer("Acme"), "third");
    lib.StoreMeter(*second, *lib.AddManufacturer("Beta & <Gamma>"), "fourth \"quoted\"");
    EXPECT_EQ(User->Count(), 4);
    EXPECT_EQ(lib.PendingMeters.size(), 4u);
    lib.SaveToFile();
    EXPECT_TRUE(lib.PendingMeters.empty());
    EXPECT_EQ(MetersIn(lib.UserPath()), 5);
    // A second write with nothing pending adds nothing.
    lib.SaveToFile();
    EXPECT_EQ(MetersIn(lib.UserPath()), 5);

    Open();
    EXPECT_TRUE(Library->Problems.isEmpty()) << Library->Problems.join('\n').toStdString();
    ASSERT_EQ(User->Count(), 3);
    EXPECT_EQ(User->Item(0)->Text(), "Acme");
    QStringList first4;
    for (int i = 0; i < User->Item(0)->Count(); ++i)
        first4 << User->Item(0)->Item(i)->Text();
    EXPECT_EQ(first4, (QStringList{"Old", "first", "second", "third"}));
    EXPECT_EQ(User->Item(1)->Count(), 0);
    EXPECT_EQ(User->Item(2)->Text(), "Beta & <Gamma>");
    ASSERT_EQ(User->Item(2)->Count(), 1);
    const auto* fourth = NodeObject<TMBusMeter>(User->Item(2)->Item(0));
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->Caption, "fourth \"quoted\"");
    EXPECT_EQ(fourth->SecondaryAddress, 0x07012C2D12345678ULL);
    EXPECT_EQ(fourth->Manufacturer, "KAM");
    ASSERT_EQ(fourth->Datapoints.Count(), 3);
    EXPECT_EQ(fourth->Datapoints.GetDatapoint(2)->MBUSDataRecord, 3);
    EXPECT_EQ(fourth->Datapoints.GetDatapoint(2)->MBDatatype, 11);
    // What the file held besides stays, attributes in their order.
    const QByteArray bytes = ReadFile(Library->UserPath());
    EXPECT_TRUE(bytes.contains(Encode("<!-- kept -->", TEncoding::Utf16NoBom)));
    EXPECT_TRUE(bytes.contains(Encode("<manufacturer name=\"Acme\" extra=\"1\">", TEncoding::Utf16NoBom)));
    EXPECT_TRUE(bytes.contains(Encode("<other a=\"b\">text</other>", TEncoding::Utf16NoBom)));
}

// Names of blanks, tabs and line ends, in the meters stored and in what the file held: a store
// that copies the file keeps them as they were, and a store with nothing pending rewrites the
// file byte for byte.
TEST_F(MBusLibrary, TextsOfBlanksTabsAndLineEndsSurviveEveryStore)
{
    WriteFile(UserFile("mbus_meters_user.bxl"),
              Encode(LibraryXml("<manufacturer name=\"a&#9;b\">" + MeterXml("Old&#10;one") +
                                "</manufacturer><note>   </note><note>x&#9;y&#13;</note>"),
                     TEncoding::Utf16Bom));
    TMBusLibrary& lib = Open();
    const QStringList captions = {"   ", "tab\there", "cr\rlf\nboth\r\n"};
    for (const QString& caption : captions) {
        const auto meter = ProjectMeter(caption, 1);
        lib.StoreMeter(*meter, *User->Item(0), caption);
    }
    lib.SaveToFile();
    const QByteArray first = ReadFile(lib.UserPath());
    lib.SaveToFile();
    EXPECT_EQ(ReadFile(lib.UserPath()), first);
    EXPECT_TRUE(first.contains(Encode("<note>   </note>", TEncoding::Utf16NoBom)));
    EXPECT_TRUE(first.contains(Encode("<note>x&#9;y&#13;</note>", TEncoding::Utf16NoBom)));

    Open();
    EXPECT_TRUE(Library->Problems.isEmpty()) << Library->Problems.join('\n').toStdString();
    ASSERT_EQ(User->Count(), 1);
    EXPECT_EQ(User->Item(0)->Text(), "a\tb");
    QStringList read;
    for (int i = 0; i < User->Item(0)->Count(); ++i)
        read << NodeObject<TMBusMeter>(User->Item(0)->Item(i))->Caption;
    EXPECT_EQ(read, QStringList{"Old\none"} + captions);
}

TEST_F(MBusLibrary, NothingPendingStillCreatesTheEmptyFile)
{
    TMBusLibrary& lib = Open();
    lib.SaveToFile();
    EXPECT_EQ(ReadFile(lib.UserPath()),
              Encode("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<database type=\"MBUS METERS\"/>\r\n", TEncoding::Utf16Bom));
}

// An older user file beside the executable is read, and the first write carries its meters into
// the per-user file; the old file is left alone.
TEST_F(MBusLibrary, AnOlderUserFileIsCarriedOver)
{
    const QByteArray older = Encode(LibraryXml("<manufacturer name=\"Acme\">" + MeterXml("Old") + "</manufacturer>"), TEncoding::Utf16Bom);
    WriteFile(ProgramFile("mbus_meters_user.bxl"), older);
    TMBusLibrary& lib = Open();
    ASSERT_EQ(User->Count(), 1);
    const auto meter = ProjectMeter("new", 1);
    lib.StoreMeter(*meter, *User->Item(0), "new");
    lib.SaveToFile();
    EXPECT_EQ(MetersIn(lib.UserPath()), 2);
    EXPECT_EQ(ReadFile(lib.OlderUserPath()), older);
    Open();
    ASSERT_EQ(User->Count(), 1);
    EXPECT_EQ(User->Item(0)->Count(), 2);
}

TEST_F(MBusLibrary, AForeignOrBrokenUserFileIsNeverOverwritten)
{
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        const char* Says;
    } cases[] = {
        {"wrong root", Encode(LibraryXml("", "<Database type=\"MBUS METERS\">").replace("</database>", "</Database>"), TEncoding::Utf16Bom),
         "is not an M-Bus meter library"},
        {"broken", Encode(LibraryXml("<manufacturer name=\"a\">"), TEncoding::Utf16Bom), "cannot be read"},
        // The reader refuses these: a meter stored into one would be gone at the next start.
        {"database of another type", Encode(LibraryXml("", "<database type=\"MBUS meters\">"), TEncoding::Utf16Bom),
         "is not an M-Bus meter library"},
        {"database without type", Encode(LibraryXml("", "<database>"), TEncoding::Utf16Bom), "is not an M-Bus meter library"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(UserFile("mbus_meters_user.bxl"), c.Bytes);
        TMBusLibrary& lib = Open();
        // A root the reader refuses is refused in the reader's words.
        QString words = QStringLiteral("(the reader took it)");
        if (!lib.Problems.isEmpty() && lib.Problems[0].endsWith("; nothing was read"))
            words = lib.Problems[0].mid(lib.UserPath().size() + 2).chopped(int(strlen("; nothing was read")));
        const auto meter = ProjectMeter("m", 1);
        lib.StoreMeter(*meter, *lib.AddManufacturer("Acme"), "m");
        try {
            lib.SaveToFile();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith("\"" + lib.UserPath() + "\"")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(c.Says)) << e.Message().toStdString();
            if (QString::fromUtf8(c.Says).contains("library")) {
                EXPECT_TRUE(e.Message().contains(" is " + words + "; ")) << e.Message().toStdString() << "\n" << words.toStdString();
            }
        }
        EXPECT_EQ(ReadFile(lib.UserPath()), c.Bytes);
        EXPECT_EQ(QDir(QFileInfo(lib.UserPath()).absolutePath()).entryList(QDir::Files), QStringList{"mbus_meters_user.bxl"});
        EXPECT_EQ(lib.PendingMeters.size(), 1u);
    }
}

// A user folder that cannot be made (a file stands in its way): the error names the file, the
// meter stays pending, and the next write that succeeds takes it along.
TEST_F(MBusLibrary, AFailedWriteKeepsTheMeterPending)
{
    WriteFile(Temp.filePath("blocker"), "a file, not a folder");
    Folders.reset();
    Folders = std::make_unique<TScopedProgramFolders>(Temp.filePath("prog"), Temp.filePath("blocker/user"), "Brimlet2025");
    TMBusLibrary& lib = Open();
    const auto meter = ProjectMeter("m", 2);
    lib.StoreMeter(*meter, *lib.AddManufacturer("Acme"), "kept");
    try {
        lib.SaveToFile();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Cannot write \"" + lib.UserPath() + "\"")) << e.Message().toStdString();
    }
    ASSERT_EQ(lib.PendingMeters.size(), 1u);
    EXPECT_EQ(User->Item(0)->Count(), 1);

    ASSERT_TRUE(QFile::remove(Temp.filePath("blocker")));
    lib.StoreMeter(*meter, *User->Item(0), "next");
    lib.SaveToFile();
    EXPECT_TRUE(lib.PendingMeters.empty());
    Open();
    ASSERT_EQ(User->Count(), 1);
    ASSERT_EQ(User->Item(0)->Count(), 2);
    EXPECT_EQ(User->Item(0)->Item(0)->Text(), "kept");
    EXPECT_EQ(User->Item(0)->Item(1)->Text(), "next");
}

} // namespace

// A stored text that an XML file cannot carry does not leave the file without a word: the
// manufacturer and the meter go in with the mark, and the log names both.
TEST_F(MBusLibrary, TextsThatXmlCannotCarryAreNamedInTheLog)
{
    struct TLog : TLogSink {
        void Log(const TBaseConverter*, const QString& text) override { Lines << text; }
        QStringList Lines;
    } log;
    TLogSink* const previous = ApplicationLog();
    SetApplicationLog(&log);
    TMBusLibrary& lib = Open();
    lib.StoreMeter(*ProjectMeter(QStringLiteral("clean"), 1), *lib.AddManufacturer(QStringLiteral("Kam\x01strup")),
                   QStringLiteral("Bell\x07"));
    lib.StoreMeter(*ProjectMeter(QStringLiteral("clean"), 1), *lib.AddManufacturer(QStringLiteral("Acme")),
                   QStringLiteral("Heat"));
    lib.SaveToFile();
    SetApplicationLog(previous);
    const QString note =
        QStringLiteral("holds characters that an XML file cannot carry; the file has \"\uFFFD\" in their place");
    EXPECT_EQ(log.Lines, QStringList({"Saving the meter library: manufacturer \"Kam\uFFFDstrup\" " + note,
                                      "Saving the meter library: meter \"Bell\uFFFD\" " + note}));
    const QByteArray bytes = ReadFile(lib.UserPath());
    EXPECT_TRUE(bytes.contains(Encode(QStringLiteral("<manufacturer name=\"Kam\uFFFDstrup\">"), TEncoding::Utf16NoBom)));
    EXPECT_TRUE(bytes.contains(Encode(QStringLiteral("caption=\"Bell\uFFFD\""), TEncoding::Utf16NoBom)));
}

// ---- bounds ----------------------------------------------------------------------------------------

// A library read in UTF-8 is written back in UTF-16, twice its bytes: the size limit counts
// characters, so a library that reads still reads once a meter is stored into it. A store that
// would take the file past what the reader takes is refused in plain words, and the file and all
// its meters stay.
TEST_F(MBusLibrary, AStoreNeverWritesAFileTheReaderWouldRefuse)
{
    const TXmlLimitsScope limits(TXmlLimits{16 * 1024, 1024 * 1024});
    QString meters;
    for (int i = 0; meters.size() < 12 * 1024; ++i)
        meters += MeterXml(QStringLiteral("m%1").arg(i));
    const QByteArray utf8 = Encode(LibraryXml("<manufacturer name=\"Acme\">" + meters + "</manufacturer>",
                                              QStringLiteral("<database type=\"MBUS METERS\">"), TEncoding::Utf8),
                                   TEncoding::Utf8);
    ASSERT_LT(utf8.size(), 16 * 1024);
    WriteFile(UserFile("mbus_meters_user.bxl"), utf8);
    TMBusLibrary& lib = Open();
    ASSERT_TRUE(lib.Problems.isEmpty()) << lib.Problems.join('\n').toStdString();
    const int before = User->Item(0)->Count();
    ASSERT_GT(before, 20);

    const auto meter = ProjectMeter("stored", 1);
    lib.StoreMeter(*meter, *User->Item(0), "stored");
    lib.SaveToFile();
    const QByteArray saved = ReadFile(lib.UserPath());
    EXPECT_GT(saved.size(), utf8.size() * 2);
    Open();
    EXPECT_TRUE(Library->Problems.isEmpty()) << Library->Problems.join('\n').toStdString();
    ASSERT_EQ(User->Count(), 1);
    EXPECT_EQ(User->Item(0)->Count(), before + 1);

    // Enough stores to pass the limit: the save is refused and nothing of the file is lost.
    for (int i = 0; i < 40; ++i)
        Library->StoreMeter(*meter, *User->Item(0), QStringLiteral("more %1").arg(i));
    try {
        Library->SaveToFile();
        ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(Library->UserPath())) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("the largest file the program opens")) << e.Message().toStdString();
    }
    EXPECT_EQ(ReadFile(Library->UserPath()), saved);
    EXPECT_EQ(QDir(QFileInfo(Library->UserPath()).absolutePath()).entryList(QDir::Files), QStringList{"mbus_meters_user.bxl"});
    Open();
    EXPECT_TRUE(Library->Problems.isEmpty()) << Library->Problems.join('\n').toStdString();
    EXPECT_EQ(User->Item(0)->Count(), before + 1);
}

// A library builds its meters against a budget in proportion to its file: one of thousands of
// empty meters, each many times its few bytes, is refused at the meter that passes the budget (file,
// line, column), nothing of that file is kept, and the other file reads as before. Reading in the
// background at start-up and in the dialog alike.
TEST_F(MBusLibrary, AFileOfEmptyMetersIsRefusedAtTheMeterPastItsBudget)
{
    QString empty = QStringLiteral("<manufacturer name=\"Empty\">\n");
    for (int i = 0; i < 2000; ++i)
        empty += QStringLiteral("<meter caption=\"\"/>\n");
    WriteFile(ProgramFile("mbus_meters.bxl"), Encode(LibraryXml(empty + "</manufacturer>"), TEncoding::Utf16Bom));
    WriteFile(UserFile("mbus_meters_user.bxl"), Encode(LibraryXml("<manufacturer name=\"Acme\">" + MeterXml("mine") + "</manufacturer>"), TEncoding::Utf16Bom));
    TXmlLimits small = XmlLimits();
    small.ModelBytes = 64 * 1024;
    small.ModelFactor = 1;
    const TXmlLimitsScope limits(small);

    const TMBusLibraryContent read = TMBusLibrary::Read(ProgramFile("mbus_meters.bxl"), UserFile("mbus_meters_user.bxl"));
    TMBusLibrary& lib = Open();
    for (const QStringList& problems : {read.Problems.Lines(), lib.Problems.Lines()}) {
        ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
        const QRegularExpressionMatch refusal =
            QRegularExpression(QRegularExpression::escape(ProgramFile("mbus_meters.bxl"))
                               + ": element \"meter\" \\(line (\\d+), column 1\\): what it builds needs more than a load takes "
                                 "in memory for a file of \\d+ bytes \\([^)]*\\); nothing of it was kept$")
                .match(problems[0]);
        ASSERT_TRUE(refusal.hasMatch()) << problems[0].toStdString();
        // Lines 3 to 2002 hold the meters: refused well before the last.
        EXPECT_GT(refusal.captured(1).toInt(), 3);
        EXPECT_LT(refusal.captured(1).toInt(), 1000);
    }
    EXPECT_TRUE(read.Maker.empty());
    ASSERT_EQ(read.User.size(), 1u);
    EXPECT_EQ(read.User[0].Meters.size(), 1u);
    EXPECT_EQ(Maker->Count(), 0);
    ASSERT_EQ(lib.LibraryMeters.Count(), 1);
    EXPECT_EQ(lib.LibraryMeters.GetMeter(0)->Caption, "mine");
}

// Only manufacturers are built: a foreign element of tiny nodes passes without memory, while the
// same inside a manufacturer is refused at the node that would pass the reader's bound, naming the
// file and the place; the manufacturers before it are read.
TEST_F(MBusLibrary, AnElementOfTinyNodesIsPassedOverOrRefusedAtItsPlace)
{
    const TXmlLimitsScope limits(TXmlLimits{XmlLimits().FileUnits, 512 * 1024});
    const QString tiny = QStringLiteral("a<x/>").repeated(20000);
    WriteFile(UserFile("mbus_meters_user.bxl"),
              Encode(LibraryXml("<manufacturer name=\"A\">" + MeterXml("one") + "</manufacturer>\n<other>" + tiny +
                                    "</other>\n<manufacturer name=\"B\">" + MeterXml("two") + "</manufacturer>",
                                QStringLiteral("<database type=\"MBUS METERS\">"), TEncoding::Utf8),
                     TEncoding::Utf8));
    Open();
    EXPECT_TRUE(Library->Problems.isEmpty()) << Library->Problems.join('\n').toStdString();
    ASSERT_EQ(User->Count(), 2);
    EXPECT_EQ(User->Item(1)->Item(0)->Text(), "two");

    WriteFile(UserFile("mbus_meters_user.bxl"),
              Encode(LibraryXml("<manufacturer name=\"A\">" + MeterXml("one") + "</manufacturer>\n<manufacturer name=\"B\">" +
                                    tiny + "</manufacturer>",
                                QStringLiteral("<database type=\"MBUS METERS\">"), TEncoding::Utf8),
                     TEncoding::Utf8));
    Open();
    ASSERT_EQ(Library->Problems.size(), 1);
    const QString problem = Library->Problems.value(0);
    EXPECT_TRUE(problem.contains(Library->UserPath())) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QRegularExpression("line 3, column [0-9]+: element \"manufacturer\" \\(line 3, column 1\\) holds more than")))
        << problem.toStdString();
    ASSERT_EQ(User->Count(), 1);
    EXPECT_EQ(User->Item(0)->Item(0)->Text(), "one");
}

// A name of thousands of characters in thousands of bad meters: the problems read start with a
// hundred lines, each quoting the name cut short, and go on with one line per kind that counts the
// rest, over both files and over every later file read into the library.
TEST_F(MBusLibrary, ManyProblemsMakeAHundredLinesAndACountPerKind)
{
    const QString longName = QString(10000, u'N');
    const auto shelf = [&](int badMeters) {
        return "<manufacturer name=\"" + longName + "\">" + QStringLiteral("<meter/>").repeated(badMeters) + MeterXml("good") +
               "</manufacturer>";
    };
    const QString nameless = QStringLiteral("<manufacturer>") + MeterXml("lost") + "</manufacturer>";
    const auto more = [](int count, const char* what) {
        return QStringLiteral("… and %1 more %2").arg(QLocale().toString(count), QString::fromUtf8(what));
    };
    struct TCase {
        const char* Name;
        QString Maker, User;
        int ReadAgain;   // times the maker's file is read into the library once more
        QStringList Counted;
    } cases[] = {
        {"one file", shelf(300), QString(), 0, {more(200, "meters skipped")}},
        {"both files", shelf(70), shelf(70), 0, {more(40, "meters skipped")}},
        {"kinds counted apart", shelf(120) + nameless.repeated(30), shelf(1), 0,
         {more(21, "meters skipped"), more(30, "manufacturers skipped with their meters")}},
        {"read again", shelf(70), QString(), 2, {more(110, "meters skipped")}},
        {"one past the hundred", shelf(101), QString(), 0, {more(1, "meter skipped")}},
    };
    const QString cut = "manufacturer \"" + longName.left(QuotedNameMaxChars) + "…\", meter ";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(ProgramFile("mbus_meters.bxl"), Encode(LibraryXml(c.Maker), TEncoding::Utf16Bom));
        QFile::remove(UserFile("mbus_meters_user.bxl"));
        if (!c.User.isEmpty())
            WriteFile(UserFile("mbus_meters_user.bxl"), Encode(LibraryXml(c.User), TEncoding::Utf16Bom));
        TMBusLibrary& lib = Open();
        for (int i = 0; i < c.ReadAgain; ++i)
            EXPECT_TRUE(lib.LoadFromFile(ProgramFile("mbus_meters.bxl"), *Maker));
        const QStringList& lines = lib.Problems.Lines();
        ASSERT_EQ(lines.size(), TProblemList::MaxLines + c.Counted.size()) << lines.mid(TProblemList::MaxLines).join('\n').toStdString();
        EXPECT_EQ(lines.mid(TProblemList::MaxLines), c.Counted);
        for (int i = 0; i < TProblemList::MaxLines; ++i) {
            EXPECT_LT(lines[i].size(), 400) << i;
            if (lines[i].contains("meter ")) {
                EXPECT_TRUE(lines[i].contains(cut)) << lines[i].left(200).toStdString();
            }
        }
        // The good meters load all the same.
        EXPECT_EQ(lib.LibraryMeters.Count(), (1 + c.ReadAgain) * int(c.Maker.count("good")) + int(c.User.count("good")));
    }
}

// A store copies the file in pieces and counts what it writes as it goes: a text or a value that
// the writer's escaping would take past the limit is refused with the file as it was and no
// temporary file left; one just under the limit is stored and reads back whole.
TEST_F(MBusLibrary, AStoreOverALongTextOrValueStaysWithinTheLimit)
{
    const TXmlLimitsScope limits(TXmlLimits{32 * 1024, 1024 * 1024});   // 64 KB written at the most
    struct TCase {
        const char* Name;
        QString Element;   // as the file holds it (UTF-8): quotes and ">" one byte each
        QString Written;   // as the store writes it, for one that is stored
    } cases[] = {
        {"text of quotes", "<note>" + QString(6000, u'"') + "</note>", QString()},
        {"text of greater-than signs", "<note>" + QString(9000, u'>') + "</note>", QString()},
        {"value of quotes", "<note v='" + QString(6000, u'"') + "'/>", QString()},
        {"value of a manufacturer", "<manufacturer name='" + QString(6000, u'"') + "'/>", QString()},
        {"text just under", "<note>" + QString(2000, u'"') + "</note>",
         "<note>" + QStringLiteral("&quot;").repeated(2000) + "</note>"},
        {"value just under", "<note v='" + QString(2000, u'"') + "'/>",
         "<note v=\"" + QStringLiteral("&quot;").repeated(2000) + "\"/>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray before = AcmeLibraryWith(c.Element);
        const QString refusal = StoredInto(before);
        TMBusLibrary& lib = *Library;
        if (c.Written.isEmpty()) {
            EXPECT_TRUE(refusal.startsWith("Cannot write \"" + lib.UserPath() + "\": it would be larger than 65536 bytes"))
                << refusal.left(300).toStdString();
            EXPECT_TRUE(refusal.endsWith("what the file held before is still there")) << refusal.right(300).toStdString();
            EXPECT_EQ(ReadFile(lib.UserPath()), before);
            EXPECT_EQ(lib.PendingMeters.size(), 1u);
            continue;
        }
        EXPECT_EQ(refusal, "(stored)");
        EXPECT_TRUE(ReadFile(lib.UserPath()).contains(Encode(c.Written, TEncoding::Utf16NoBom)));
        ExpectStored();
    }
}

// The store escapes a long text a piece at a time: half a million quotes, six characters each once
// escaped, are stored where the address space has room for the text but not for its escaped whole.
TEST_F(MBusLibrary, AStoreOverALongTextTakesNoMemoryInProportionToIt)
{
#if defined(BRIMLET_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizer maps every escaped piece on its own and keeps it after it is freed: "
                    "the address space measures the sanitizer, not the store";
#endif
    // The read's budget has room for the text and a few escaped pieces of it, as the address
    // space has.
    const TXmlLimitsScope limits(TXmlLimits{8 * 1024 * 1024, 4 * 1024 * 1024});
    const int quotes = 500 * 1000;
    WriteFile(UserFile("mbus_meters_user.bxl"),
              Encode(LibraryXml("<manufacturer name=\"Acme\">" + MeterXml("Old") + "</manufacturer><note>" + QString(quotes, u'"') +
                                    "</note>",
                                QStringLiteral("<database type=\"MBUS METERS\">"), TEncoding::Utf8),
                     TEncoding::Utf8));
    TMBusLibrary& lib = Open();
    lib.StoreMeter(*ProjectMeter("new", 1), *User->Item(0), "new");
    const int result = RunWithAddressSpaceLimit(12 << 20, [&lib] {
        lib.SaveToFile();
        return 0;
    });
    ASSERT_EQ(result, 0);
    EXPECT_GT(QFileInfo(lib.UserPath()).size(), 2 * 6 * qint64(quotes));
    ExpectStored();
}

// The library's read and its store are held to the read's budget (four times the file and a
// small constant here): a shape that makes the parser's memory or the store's escaped copy large
// is refused at its place, the store leaving the file byte for byte as it was; an honest file of
// the same budget reads and stores whole.
TEST_F(MBusLibrary, ReadsAndStoresAreHeldToTheReadsBudget)
{
    const TXmlLimitsScope limits(TXmlLimits{64 * 1024 * 1024, 4 * 1024 * 1024, 4});
    // expat keeps each distinct name, about a hundred bytes, ten times what the file spends on it.
    QString names;
    for (int i = 0; i < 100000; ++i)
        names += QStringLiteral("<n%1/>").arg(i);
    struct TCase {
        const char* Name;
        QString Element; // after a manufacturer "Acme" of one meter, in the root
        const char* ReadRefusal; // a pattern of the problem line; nullptr: read whole
        bool Stored;
    } cases[] = {
        {"distinct names in a skipped child", "<note>" + names + "</note>", "line 3, column [0-9]+: reading the file needs more than the reader takes in memory", false},
        // Escaped, the value is six times its characters, held twice while it is written: more
        // than four times the file.
        {"a value of quotes that the store escapes", "<note v='" + QString(200000, u'"') + "'/>", nullptr, false},
        {"a value of letters", "<note v='" + QString(200000, u'x') + "'/>", nullptr, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray before = AcmeLibraryWith("\n" + c.Element);
        if (c.ReadRefusal) {
            WriteFile(UserFile("mbus_meters_user.bxl"), before);
            TMBusLibrary& lib = Open();
            ASSERT_EQ(lib.Problems.size(), 1);
            EXPECT_TRUE(lib.Problems[0].contains(QRegularExpression(c.ReadRefusal))) << lib.Problems[0].toStdString();
            continue;
        }
        const QString refusal = StoredInto(before);
        TMBusLibrary& lib = *Library;
        if (!c.Stored) {
            EXPECT_TRUE(refusal.contains(QRegularExpression("^Cannot write \".*\": line 3, column [0-9]+: reading the file needs more than "
                                                            "the reader takes in memory")))
                << refusal.left(300).toStdString();
            EXPECT_EQ(ReadFile(lib.UserPath()), before);
            continue;
        }
        EXPECT_EQ(refusal, "(stored)");
        ExpectStored();
    }
}
