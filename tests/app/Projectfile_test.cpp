// The project file: frame, round trips, very old files and malformed files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <functional>

#include "catalogue/Modelcatalogue.h"
#include "app/Logging.h"
#include "app/Project.h"
#include "comm/Baseconverter.h"
#include "dali/Daliconverter.h"
#include "io/Bigioconverter.h"
#include "io/Dmxconverter.h"
#include "io/Iomodule.h"
#include "io/_2rtdconverter.h"
#include "knx/Eibconverter.h"
#include "knx/Eibimport.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"
#include "mbus/Mbusconverter.h"
#include "mbus/Mbuslibrary.h"
#include "platform/Edition.h"
#include "platform/Xmlreader.h"
#include "platform/Xmlvalues.h"
#include "support/ExceptionOf.h"
#include "support/ScarceResources.h"

namespace {

// Encodes to UTF-16 LE with the mark FF FE in front, so n ASCII characters give 2n + 2 bytes. The
// mark tells a reader the byte order. Expected texts and hand-made files both go through here, so
// a byte-for-byte comparison checks the mark as well.
QByteArray Utf16(const QString& text)
{
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// A file that cannot be opened reads as an empty array, the same as an empty file. Two such
// results compare equal, so a comparison of two reads proves something after both saves were
// asserted.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening for writing truncates, so a test may reuse one name and leave no tail of earlier bytes.
// An ASSERT here ends this helper and not the test that called it, which is also why the function
// has to return void.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A project file as a program of this family writes it: declaration, comment, root.
QByteArray ProjectFile(const QString& inner, const QString& caption = "P")
{
    return Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<!--Brimlet Project-->\r\n<project caption=\""
                 + caption + "\">\r\n" + inner + "</project>\r\n");
}

// One valid M-Bus converter on a single line that ends in CR LF. Tests make their variants by
// replacing exact pieces of this text, and a piece that does not occur is left alone without
// notice, so changing an attribute here means checking the replacements below. The piece "/>\r\n"
// is the one they replace to give the element children.
const char* kMBus63 = "<converter type=\"63\" typename=\"TULK-MBUS2-ETH\" unit=\"1\" device=\"MB/TCP\" "
                      "baudrate=\"19200\" parity=\"0\" stops=\"0\" ip=\"10.0.0.1\" port=\"502\" name=\"A\" "
                      "modbus_adr=\"1\" modbus_br=\"3\" modbus_pa=\"0\" modbus_st=\"0\" mbus_br=\"2\" "
                      "mbus_timeout=\"100\" mbus_poll_timeout=\"200\"/>\r\n";

// Gives each test a folder of its own: googletest builds a fresh fixture for every test and
// QTemporaryDir deletes its folder when destroyed. The same file names can therefore return in
// many tests without meeting each other.
class ProjectFile_ : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Path(const QString& name) const { return Dir.filePath(name); }

    // Saves a tree to a file and loads it into a fresh tree.
    void RoundTrip(TProjectTree& tree, TProjectTree& loaded, const QString& name = "p.bpj")
    {
        // The file stays in the folder afterwards, so callers go on to compare it, by default
        // under "p.bpj". A failed ASSERT leaves only this helper, which is why callers assert the
        // converter count before they touch a loaded converter.
        tree.SetFileName(Path(name));
        ASSERT_TRUE(tree.SaveToFile());
        // HasFile turns true through a successful save as well as through a successful load; the
        // tests of refused files and failed saves check that it stays false there.
        EXPECT_TRUE(tree.HasFile);
        loaded.SetFileName(Path(name));
        ASSERT_TRUE(loaded.LoadFromFile());
        EXPECT_TRUE(loaded.HasFile);
    }
};

} // namespace

// Fixes the smallest file down to the byte: with no converters the root is written as one
// self-closing element, and each line, the last one too, ends in CR LF. Any change to the frame
// shows here first.
TEST_F(ProjectFile_, EmptyProjectByteForByte)
{
    TProjectTree tree;
    tree.SetFileName(Path("empty.bpj"));
    ASSERT_TRUE(tree.SaveToFile());
    // Spelled out in full instead of built with ProjectFile, because that helper writes an open
    // and a closing tag, and an empty project has neither.
    const QByteArray expected = Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
                                      "<!--Brimlet Project-->\r\n"
                                      "<project caption=\"New Project\"/>\r\n");
    // Checks the expectation itself before using it: little endian puts the mark out as FF FE and
    // '<' as 3C 00. Were the helper to encode differently, the comparison below would blame the
    // writer.
    ASSERT_TRUE(expected.startsWith("\xFF\xFE<\0?\0x\0m\0l\0"));
    EXPECT_EQ(ReadAll(Path("empty.bpj")), expected);

    TProjectTree loaded;
    // A new tree is already called "New Project", so without another caption here the checks below
    // would pass even if the load read nothing.
    loaded.SetCaption("Old");
    loaded.SetFileName(Path("empty.bpj"));
    ASSERT_TRUE(loaded.LoadFromFile());
    EXPECT_EQ(loaded.Caption, "New Project");
    // The caption lives in two places, the field and the text of the root node; a load has to set
    // both.
    EXPECT_EQ(loaded.Root()->Text(), "New Project");
    EXPECT_EQ(loaded.GetConverterCount(), 0);
    EXPECT_TRUE(loaded.HasFile);
    EXPECT_TRUE(loaded.Root()->Expanded());
}

// Pins the exact text of a converter with one meter and one datapoint: attribute names, their
// order, and two spaces of indent per level. Most values are left at what a new object holds, so
// the expected text also records those starting values, for example 65535 for the timeouts and the
// poll settings.
TEST_F(ProjectFile_, ConverterElementAttributesInTheirOrder)
{
    TProjectTree tree;
    // Holds the characters that have to be escaped in a quoted attribute: <1> & "2" must come out
    // as &lt;1&gt; &amp; &quot;2&quot;.
    tree.SetCaption("Plant <1> & \"2\"");
    auto* c = dynamic_cast<TMBusConverter*>(tree.AddDevice(122));
    c->SetName("Riser");
    // The 3 is the primary address and returns as primary_adr="3"; the 2 given to AddDatapoint on
    // the next line returns as index="2". The meter's caption "Meter 1" is made by the tree
    // itself.
    TMBusMeter* m = c->Meters.AddMeter(c->GetTreeNode(), 3);
    m->Datapoints.AddDatapoint(2);
    tree.SetFileName(Path("order.bpj"));
    ASSERT_TRUE(tree.SaveToFile());
    const QByteArray bytes = ReadAll(Path("order.bpj"));
    // mid(2) drops the two bytes of the mark, so the text starts at "<?xml".
    const QString text = QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    const QString expected =
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
        "<!--Brimlet Project-->\r\n"
        "<project caption=\"Plant &lt;1&gt; &amp; &quot;2&quot;\">\r\n"
        "  <converter type=\"122\" typename=\"TULK-MBUS2-ETH\" unit=\"255\" device=\"MB/TCP\" "
        "baudrate=\"19200\" parity=\"0\" stops=\"0\" ip=\"192.168.0.210\" port=\"502\" name=\"Riser\" "
        "modbus_adr=\"255\" modbus_br=\"57600\" modbus_pa=\"0\" modbus_st=\"0\" mbus_br=\"0\" "
        "mbus_timeout=\"65535\" mbus_poll_timeout=\"65535\">\r\n"
        "    <meter primary_adr=\"3\" caption=\"Meter 1\" secondary_adr=\"0000000000000000\" adr_mode=\"0\" "
        "meter_manufacturer=\"\" meter_status=\"0\" PollPreDelay1=\"65535\" PollPreDelay2=\"65535\" "
        "PollPostDelay1=\"65535\" PollPostDelay2=\"65535\" PollRepeats1=\"65535\" PollRepeats2=\"65535\">\r\n"
        "      <value index=\"2\" caption=\"none\" exponent=\"0\" datatype=\"2\" MBDatatype=\"0\" "
        "MBUSExponent=\"0\" MBUSDatatype=\"0\" MBUSDataRecord=\"0\" MBUSDataIndex=\"0\" MBUSDataSize=\"0\"/>\r\n"
        "    </meter>\r\n"
        "  </converter>\r\n"
        "</project>\r\n";
    EXPECT_EQ(text, expected);
}

// Every field of an M-Bus converter, its meters and datapoints survives save and load.
TEST_F(ProjectFile_, MBusRoundTripKeepsEveryField)
{
    // The values are chosen to be telling: they differ from those of a new converter where the
    // model allows it, and neighbours differ from one another, so an attribute left out or two of
    // them swapped would show.
    TProjectTree tree;
    tree.SetCaption("Round trip");
    auto* c = dynamic_cast<TMBusConverter*>(tree.AddDevice(9));
    c->SetName("Cellar \"east\"");
    c->SetUnitAddress(42);
    c->SetDevice("COM7");
    c->SetBaudRate(9600);
    c->SetParity(1);
    c->SetStopBits(1);
    c->ModbusAddress = 7;
    c->SetModbusBaudrate(0x1234); // the older group keeps only the code byte
    c->SetModbusParity(2);
    c->SetModbusTwoStopBits(1);
    c->SetMBusBaudIndex(5);
    c->SetMBusTimeout(1234);
    // Zero is a legal poll timeout and has to come back as zero. The other timeout behaves
    // differently: read as 0 in MBusAttributeRulesOnLoad, it ends up as 1.
    c->SetMBusPollTimeout(0);
    TMBusMeter* m = c->Meters.AddMeter(c->GetTreeNode(), 250);
    m->SetName("Heat meter 1");
    // Sixteen hexadecimal digits, read as one 64-bit number: the text must arrive as
    // 0x07012C2D12345678 with its leading zero meaning nothing more than a zero digit. A text of
    // another length is refused, as the case "bad secondary address" shows.
    m->SetSecondaryAddressText("07012C2D12345678");
    m->AddressMode = 1;
    m->Manufacturer = "KAM";
    m->Status = 0x1234;
    // The six poll settings get 1 to 6, so a pair mixed up between writer and reader, such as
    // PollPreDelay2 and PollPostDelay1, could not cancel out unnoticed.
    m->PollPreDelay1 = 1;
    m->PollPreDelay2 = 2;
    m->PollPostDelay1 = 3;
    m->PollPostDelay2 = 4;
    m->PollRepeats1 = 5;
    m->PollRepeats2 = 6;
    // 40000 does not fit a signed 16-bit index and wraps to 40000 - 65536 = -25536. The check
    // after the load uses the same cast, so the index must keep its sixteen bits whichever way the
    // file spells them.
    TMBusDatapoint* dp = m->Datapoints.AddDatapoint(int16_t(40000));
    dp->Exponent = -3;
    dp->MBUSExponent = -12;
    dp->Datatype = 4;
    dp->MBUSDatatype = 9;
    dp->MBDatatype = 7;
    dp->MBUSDataSize = 6;
    dp->MBUSDataRecord = 2;
    dp->MBUSDataIndex = 19;
    dp->Caption = "Energy (kWh)";
    // A second meter, left as created and at address 0, shows that the reader goes on after a
    // meter with children and keeps the order.
    c->Meters.AddMeter(c->GetTreeNode(), 0);

    TProjectTree loaded;
    RoundTrip(tree, loaded);
    EXPECT_EQ(loaded.Caption, "Round trip");
    ASSERT_EQ(loaded.GetConverterCount(), 1);
    auto* l = dynamic_cast<TMBusConverter*>(loaded.GetConverter(0));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetTypeCode(), 9);
    EXPECT_EQ(l->GetName(), "Cellar \"east\"");
    EXPECT_EQ(l->GetUnitAddress(), 42);
    EXPECT_EQ(l->GetDevice(), "COM7");
    EXPECT_EQ(l->GetBaudRate(), 9600);
    EXPECT_EQ(l->GetParity(), 1);
    EXPECT_EQ(l->GetStopBits(), 1);
    EXPECT_EQ(l->ModbusAddress, 7);
    // 0x1234 was given to the setter, and 0x34 is its low byte. The loss happens when the value is
    // set, before the save, so the file carries the short value already.
    EXPECT_EQ(l->ModbusBaudrate, 0x34u);
    EXPECT_EQ(l->ModbusParity, 2);
    EXPECT_EQ(l->ModbusTwoStopBits, 1);
    EXPECT_EQ(l->MBusBaudCode, 5);
    EXPECT_EQ(l->MBusTimeout, 1234);
    EXPECT_EQ(l->MBusPollTimeout, 0);
    ASSERT_EQ(l->Meters.Count(), 2);
    TMBusMeter* lm = l->Meters.GetMeter(0);
    EXPECT_EQ(lm->Caption, "Heat meter 1");
    EXPECT_EQ(lm->PrimaryAddress, 250);
    EXPECT_EQ(lm->SecondaryAddress, 0x07012C2D12345678ull);
    EXPECT_EQ(lm->AddressMode, 1);
    EXPECT_EQ(lm->Manufacturer, "KAM");
    EXPECT_EQ(lm->Status, 0x1234);
    EXPECT_EQ(lm->PollPreDelay1, 1);
    EXPECT_EQ(lm->PollPreDelay2, 2);
    EXPECT_EQ(lm->PollPostDelay1, 3);
    EXPECT_EQ(lm->PollPostDelay2, 4);
    EXPECT_EQ(lm->PollRepeats1, 5);
    EXPECT_EQ(lm->PollRepeats2, 6);
    ASSERT_EQ(lm->Datapoints.Count(), 1);
    TMBusDatapoint* ld = lm->Datapoints.GetDatapoint(0);
    EXPECT_EQ(ld->Index, int16_t(40000));
    EXPECT_EQ(ld->Exponent, -3);
    EXPECT_EQ(ld->MBUSExponent, -12);
    EXPECT_EQ(ld->Datatype, 4);
    EXPECT_EQ(ld->MBUSDatatype, 9);
    EXPECT_EQ(ld->MBDatatype, 7);
    EXPECT_EQ(ld->MBUSDataSize, 6);
    EXPECT_EQ(ld->MBUSDataRecord, 2);
    EXPECT_EQ(ld->MBUSDataIndex, 19);
    EXPECT_EQ(ld->Caption, "Energy (kWh)");
    // The tree shows what was loaded: meter nodes below the converter node.
    TTreeNode* node = l->GetTreeNode();
    ASSERT_EQ(node->Count(), 2);
    // Node and meter refer to each other: the node's Object is the meter seen as a project item,
    // and the meter's TreeNode is that node. The user's clicks in the tree depend on the first,
    // updates of the node's text on the second, so a load must set up both.
    EXPECT_EQ(node->Item(0)->Object(), static_cast<TProjectItem*>(lm));
    EXPECT_EQ(node->Item(0)->Text(), "Heat meter 1");
    EXPECT_EQ(lm->TreeNode, node->Item(0));
}

// Every creatable model: saved, loaded and saved again gives the same file, with the same type
// codes in the same order.
TEST_F(ProjectFile_, EveryModelRoundTripsUnchanged)
{
    // Goes through the codes 0 to 281, leaves out those the factory cannot create, and gives each
    // converter a name with its code in it, so "Unit 63" in a differing file tells at once which
    // model is concerned.
    TProjectTree tree;
    std::vector<int> codes;
    for (int code = 0; code <= 281; ++code)
        if (TProjectTree::IsCreatable(code)) {
            tree.AddDevice(code)->SetName(QStringLiteral("Unit %1").arg(code));
            codes.push_back(code);
        }
    TProjectTree loaded;
    RoundTrip(tree, loaded, "all.bpj");
    ASSERT_EQ(loaded.GetConverterCount(), int(codes.size()));
    for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(loaded.GetConverter(int(i))->GetTypeCode(), codes[i]);
        // typeid of a dereferenced pointer gives the class of the object itself, so this compares
        // the classes built by the reader and by AddDevice, not merely the stored codes.
        EXPECT_EQ(typeid(*loaded.GetConverter(int(i))), typeid(*tree.GetConverter(int(i))));
    }
    // The second save is made from loaded objects. An attribute that is written but not read would
    // fall back to its starting value, and this shows wherever the saved value was a different
    // one; EveryFamilysSettingsRoundTrip therefore repeats it with changed settings.
    loaded.SetFileName(Path("again.bpj"));
    ASSERT_TRUE(loaded.SaveToFile());
    EXPECT_EQ(ReadAll(Path("again.bpj")), ReadAll(Path("all.bpj")));
}

// Models 122 and 63 are both called "TULK-MBUS2-ETH", as the saved text of 122 and kMBus63 show.
// The name narrows the choice to these two rows and the number picks one, so both have to come
// back under their own code.
TEST_F(ProjectFile_, TypeNameDecidesTheModel)
{
    TProjectTree tree;
    tree.AddDevice(122);
    tree.AddDevice(63);
    TProjectTree loaded;
    RoundTrip(tree, loaded);
    ASSERT_EQ(loaded.GetConverterCount(), 2);
    EXPECT_EQ(loaded.GetConverter(0)->GetTypeCode(), 122);
    EXPECT_EQ(loaded.GetConverter(1)->GetTypeCode(), 63);

    // A name that occurs twice needs "type" to pick its row.
    WriteAll(Path("edited.bpj"), ProjectFile(QString(kMBus63).replace("type=\"63\"", "type=\"5\"")));
    // Code 5 does exist, as an EIB converter, but it is not a row with this name. Name and number
    // contradict each other, so the load has to raise an error and must not settle for either of
    // them.
    TProjectTree edited;
    edited.SetFileName(Path("edited.bpj"));
    try {
        edited.LoadFromFile();
        // Reached when LoadFromFile returns at all, whether with true or false; for a file like
        // this, nothing but an exception is right.
        ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains("Could not add device!")) << e.Message().toStdString();
    }
}

// Only direct children of the root count as converters. The one inside <notes> must be passed over
// with its parent: it lacks the required attributes, so an attempt to build it would end in an
// error, and counting it would give 3.
TEST_F(ProjectFile_, ForeignElementsBetweenConvertersAreSkipped)
{
    const QString inner = QString("<!-- note -->\r\n") + kMBus63 + "<notes text=\"x\"><converter type=\"0\"/></notes>\r\n" + kMBus63;
    WriteAll(Path("mixed.bpj"), ProjectFile(inner));
    TProjectTree tree;
    tree.SetFileName(Path("mixed.bpj"));
    ASSERT_TRUE(tree.LoadFromFile());
    ASSERT_EQ(tree.GetConverterCount(), 2);
    // Looks at the second converter, the one after the skipped element, because it is right only
    // if the reader came back out of the nested content at the proper depth.
    auto* c = dynamic_cast<TMBusConverter*>(tree.GetConverter(1));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetIp(), "10.0.0.1");
    EXPECT_EQ(c->MBusBaudCode, 2);
    EXPECT_EQ(c->MBusTimeout, 100);
    EXPECT_EQ(c->MBusPollTimeout, 200);
}

// Shows how the reader treats values that are out of the list, zero, or absent. None of these
// makes the file unreadable, in contrast to the values in MalformedFilesAreRefusedCleanly.
TEST_F(ProjectFile_, MBusAttributeRulesOnLoad)
{
    QString element = kMBus63;
    // Four edits on one element: a baud code that does not exist, a timeout of zero, and two
    // places where attributes are taken out together with the blank before them, so the element
    // stays well-formed.
    element.replace("mbus_br=\"2\"", "mbus_br=\"12\"")
        .replace("mbus_timeout=\"100\"", "mbus_timeout=\"0\"")
        .replace(" mbus_poll_timeout=\"200\"", "")
        .replace(" modbus_pa=\"0\" modbus_st=\"0\"", "");
    WriteAll(Path("rules.bpj"), ProjectFile(element));
    TProjectTree tree;
    tree.SetFileName(Path("rules.bpj"));
    ASSERT_TRUE(tree.LoadFromFile());
    auto* c = dynamic_cast<TMBusConverter*>(tree.GetConverter(0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->MBusBaudCode, 0);       // 12 is no code: the constructor's value stays
    EXPECT_EQ(c->MBusTimeout, 1);        // 0 is stored as 1
    // The attribute is absent, and 65535 is also what a new converter holds, so a missing poll
    // timeout leaves the setting as it was created.
    EXPECT_EQ(c->MBusPollTimeout, 65535);
    EXPECT_EQ(c->ModbusParity, 0);
    EXPECT_EQ(c->ModbusTwoStopBits, 0);
}

// A meter needs only its caption, and a datapoint only what the element here gives. The rest takes
// starting values, and an unknown element inside a meter is passed over like one between
// converters.
TEST_F(ProjectFile_, MeterAndValueDefaultsOnLoad)
{
    QString element = kMBus63;
    // Replacing "/>\r\n" turns the self-closing converter into an open one with a meter inside.
    // The value leaves out MBDatatype and the MBUS attributes, so the checks below see what their
    // absence gives.
    element.replace("/>\r\n", ">\r\n<meter caption=\"M\"><value index=\"1\" caption=\"V\" exponent=\"-2\" datatype=\"0\"/>"
                              "<other/></meter></converter>\r\n");
    WriteAll(Path("defaults.bpj"), ProjectFile(element));
    TProjectTree tree;
    tree.SetFileName(Path("defaults.bpj"));
    ASSERT_TRUE(tree.LoadFromFile());
    auto* c = dynamic_cast<TMBusConverter*>(tree.GetConverter(0));
    ASSERT_EQ(c->Meters.Count(), 1);
    TMBusMeter* m = c->Meters.GetMeter(0);
    EXPECT_EQ(m->Caption, "M");
    EXPECT_EQ(m->PrimaryAddress, 0);
    EXPECT_EQ(m->SecondaryAddress, 0u);
    EXPECT_EQ(m->Manufacturer, "");
    // 65535 is what a new meter has in these fields, as the saved text in
    // ConverterElementAttributesInTheirOrder shows; an absent poll setting must not turn into 0,
    // which would be a different setting.
    EXPECT_EQ(m->PollPreDelay1, 65535);
    EXPECT_EQ(m->PollRepeats2, 65535);
    ASSERT_EQ(m->Datapoints.Count(), 1);
    EXPECT_EQ(m->Datapoints.GetDatapoint(0)->MBDatatype, 0);
    EXPECT_EQ(m->Datapoints.GetDatapoint(0)->Exponent, -2);
}

// Files written before model names were stored: the user says which model list the numbers
// mean, once per converter element.
TEST_F(ProjectFile_, VeryOldFilesAskOncePerConverter)
{
    // An element without "typename", which is what marks a file as very old. "%1" takes the model
    // number; the poll timeout and the parity and stop bit attributes are absent too, and the
    // element must load without them.
    const QString oldElement = "<converter type=\"%1\" unit=\"1\" device=\"COM1\" baudrate=\"9600\" "
                               "ip=\"\" port=\"\" name=\"n\" modbus_adr=\"1\" modbus_br=\"1\" mbus_br=\"0\" "
                               "mbus_timeout=\"5\"/>\r\n";
    // One number and one answer of the user, with the code the converter should get. Yes takes the
    // number from the current list, no from the old one.
    struct TCase {
        int Type;
        bool Yes;
        int Expected; // -1: "Could not add device!"
    };
    // In the rows that load, number and code agree, since these low numbers mean the same in both
    // lists; numbers that the old list moved are in VeryOldFilesOfOtherFamilies. The rows with -1
    // cover the ways a number can lead to no model.
    const TCase cases[] = {
        {9, false, 9}, {0, true, 0}, {63, true, 63}, {1, false, 1},
        {21, false, -1},  // old 4AI: no current model
        {57, false, -1},  // past the old list
        {300, true, -1},  // past the current list
        {65, true, -1},   // a current model the factory refuses
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Type);
        // Two equal converters in one file, so a count of 2 tells "once per converter" apart from
        // "once per file".
        WriteAll(Path("old.bpj"), ProjectFile(oldElement.arg(t.Type) + oldElement.arg(t.Type)));
        TProjectTree tree;
        int asked = 0;
        // Stands in for the dialog. It compares the texts word for word, counts the calls and
        // gives the answer of the case; t and asked are captured by reference and outlive the
        // load.
        tree.OnOldProjectFile = [&](const QString& caption, const QString& text) {
            ++asked;
            EXPECT_EQ(caption, "OLD PROJECT FILE");
            EXPECT_EQ(text, "You open a very old project! Choose YES to open the project with the current module "
                            "list, choose no to use the old module list for very old projects ?");
            return t.Yes;
        };
        tree.SetFileName(Path("old.bpj"));
        if (t.Expected < 0) {
            // The first converter already fails, so the second is not asked about: one question,
            // and no converter in the tree.
            EXPECT_THROW(tree.LoadFromFile(), Exception);
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(tree.GetConverterCount(), 0);
            continue;
        }
        ASSERT_TRUE(tree.LoadFromFile());
        EXPECT_EQ(asked, 2);
        ASSERT_EQ(tree.GetConverterCount(), 2);
        EXPECT_EQ(tree.GetConverter(0)->GetTypeCode(), t.Expected);
        EXPECT_EQ(tree.GetConverter(1)->GetTypeCode(), t.Expected);
    }
}

// A file that is absent, or that is good XML with another root, is an ordinary outcome:
// LoadFromFile returns false and LoadError says why. Exceptions are for files that claim to be
// projects and are damaged.
TEST_F(ProjectFile_, MissingFileAndWrongRootReturnFalse)
{
    TProjectTree tree;
    // This converter and the caption are the project already open; both have to be there after the
    // two failed loads.
    tree.AddDevice(0);
    tree.SetCaption("Open one");
    tree.SetFileName(Path("nothing.bpj"));
    EXPECT_FALSE(tree.LoadFromFile());
    EXPECT_TRUE(tree.LoadError().contains("nothing.bpj"));
    WriteAll(Path("root.bpj"), Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><database caption=\"x\"/>"));
    tree.SetFileName(Path("root.bpj"));
    EXPECT_FALSE(tree.LoadFromFile());
    EXPECT_TRUE(tree.LoadError().contains("root.bpj"));
    // The message names the root element that was found, here "database", so a user who picked a
    // meter library by mistake can see it.
    EXPECT_TRUE(tree.LoadError().contains("database"));
    EXPECT_EQ(tree.GetConverterCount(), 1);
    EXPECT_EQ(tree.Caption, "Open one");
    // The project was neither saved nor loaded, and SetFileName alone does not count as having a
    // file.
    EXPECT_FALSE(tree.HasFile);
}

// Malformed files: a clear error that names the file and the fault, and the project that was
// open stays as it was (nothing half-loaded).
TEST_F(ProjectFile_, MalformedFilesAreRefusedCleanly)
{
    // The edits below go through QString(good), a copy, because QString::replace changes the
    // object it is called on; editing `good` itself would carry one case's damage into the next.
    const QString good = kMBus63;
    // Two converters, so half of the file ends somewhere after the root has been opened and the
    // reader has begun its work.
    const QByteArray full = ProjectFile(good + good);
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        const char* Fault; // part of the message
    };
    // Each row breaks one thing and names a part of the message that must point to it. "binary"
    // gives its length because a literal that begins with a NUL would otherwise count as empty.
    // The rows without Utf16 or ProjectFile are read as plain 8-bit text, and the last ones
    // concern the XML layer: document types, entities, a second root, and a hundred nested
    // elements.
    const TCase cases[] = {
        {"not XML", "This is not a project file at all", "line 1"},
        {"empty file", "", "no XML document"},
        {"binary", QByteArray("\x00\x01\x02\xFF\xFE\x00", 6), "line"},
        {"truncated", full.left(full.size() / 2), "ends before the document is complete"},
        {"no caption", Utf16("<project>" + good + "</project>"), "\"caption\" is missing"},
        {"unknown model", ProjectFile(QString(good).replace("TULK-MBUS2-ETH", "TULK-NOTHING")), "Could not add device!"},
        {"old-list-only model", ProjectFile(QString(good).replace("TULK-MBUS2-ETH", "TULK-4AI-MODBUS")), "TULK-4AI-MODBUS"},
        {"missing type", ProjectFile(QString(good).replace("type=\"63\" ", "")), "\"type\" is missing"},
        {"non-numeric type", ProjectFile(QString(good).replace("type=\"63\"", "type=\"abc\"")), "\"type\" is not a number"},
        {"non-numeric unit", ProjectFile(QString(good).replace("unit=\"1\"", "unit=\"one\"")), "attribute \"unit\" is not a number: \"one\""},
        {"missing name", ProjectFile(QString(good).replace(" name=\"A\"", "")), "\"name\""},
        {"non-numeric timeout", ProjectFile(QString(good).replace("mbus_timeout=\"100\"", "mbus_timeout=\"x\"")), "mbus_timeout"},
        {"timeout out of range", ProjectFile(QString(good).replace("mbus_timeout=\"100\"", "mbus_timeout=\"70000\"")), "out of range"},
        {"bad secondary address",
         ProjectFile(QString(good).replace("/>\r\n", "><meter caption=\"m\" secondary_adr=\"12345\"/></converter>\r\n")),
         "Secondary address has to be a 16 digit hexadcimal number!"},
        {"value without index",
         ProjectFile(QString(good).replace("/>\r\n", "><meter caption=\"m\"><value caption=\"v\" exponent=\"0\" datatype=\"2\"/></meter></converter>\r\n")),
         "\"index\" is missing"},
        {"too many meters",
         ProjectFile(QString(good).replace("/>\r\n", "><meter caption=\"1\"/><meter caption=\"2\"/><meter caption=\"3\"/>"
                                                      "<meter caption=\"4\"/><meter caption=\"5\"/><meter caption=\"6\"/>"
                                                      "<meter caption=\"7\"/><meter caption=\"8\"/><meter caption=\"9\"/>"
                                                      "<meter caption=\"10\"/><meter caption=\"11\"/><meter caption=\"12\"/>"
                                                      "<meter caption=\"13\"/><meter caption=\"14\"/><meter caption=\"15\"/>"
                                                      "<meter caption=\"16\"/><meter caption=\"17\"/><meter caption=\"18\"/>"
                                                      "<meter caption=\"19\"/><meter caption=\"20\"/><meter caption=\"21\"/>"
                                                      "<meter caption=\"22\"/><meter caption=\"23\"/><meter caption=\"24\"/>"
                                                      "<meter caption=\"25\"/></converter>\r\n")),
         "There are no more meters allowed for this device!"},
        {"entity expansion",
         "<?xml version=\"1.0\"?><!DOCTYPE project [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
         "<project caption=\"&b;\"/>",
         "document type declarations are not accepted"},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE project [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><project caption=\"&x;\"/>",
         "document type declarations are not accepted"},
        {"undeclared entity", "<?xml version=\"1.0\"?><project caption=\"&x;\"/>", "line 1"},
        {"two roots", Utf16("<project caption=\"a\"/><project caption=\"b\"/>"), "line 1"},
        {"deep nesting", QByteArray("<project caption=\"x\">") + QByteArray("<a>").repeated(100) + QByteArray("</a>").repeated(100) + "</project>",
         "nested deeper"},
    };
    int number = 0;
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        // A new name for each case, so the path sought in the message cannot come from the case
        // before.
        const QString path = Path(QStringLiteral("bad%1.bpj").arg(++number));
        WriteAll(path, t.Bytes);
        TProjectTree tree;
        // The open project has a converter with a meter, so the checks afterwards can tell a tree
        // that was left alone from one that was emptied, replaced or partly filled.
        auto* kept = dynamic_cast<TMBusConverter*>(tree.AddDevice(118));
        kept->Meters.AddMeter(kept->GetTreeNode(), 1);
        tree.SetCaption("Open project");
        tree.SetFileName(path);
        try {
            tree.LoadFromFile();
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(t.Fault))) << e.Message().toStdString();
        }
        EXPECT_EQ(tree.Caption, "Open project");
        ASSERT_EQ(tree.GetConverterCount(), 1);
        // Compares the pointer: it must be the very object from before the load, not an equal one
        // built anew. Other parts of a program may hold such pointers.
        EXPECT_EQ(tree.GetConverter(0), kept);
        EXPECT_EQ(kept->Meters.Count(), 1);
        // The node tree is checked next to the meter list, as a reader that attached nodes while
        // it was still parsing would leave extra ones behind.
        EXPECT_EQ(kept->GetTreeNode()->Count(), 1);
        EXPECT_FALSE(tree.HasFile);
    }
}

// 200 MiB is above the reader's limit of 128 MiB. The file holds nothing but zeros, so a message
// about its size, and not about bad XML, shows that the size was looked at first.
TEST_F(ProjectFile_, HugeFileIsRefusedBeforeReading)
{
    const QString path = Path("huge.bpj");
    {
        // The inner block closes the file before the load opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(200LL * 1024 * 1024)); // sparse: costs no disk
    }
    TProjectTree tree;
    tree.SetFileName(path);
    try {
        tree.LoadFromFile();
        ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains("too large")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(path));
    }
}

// Two targets that cannot be written: a path through a folder that does not exist, and a folder
// itself. Both raise an exception instead of returning false, so a caller cannot overlook a
// project that was not saved.
TEST_F(ProjectFile_, FailedSaveRaisesAndKeepsTheState)
{
    TProjectTree tree;
    tree.AddDevice(0);
    tree.SetFileName(Path("no such folder/p.bpj"));
    EXPECT_THROW(tree.SaveToFile(), Exception);
    EXPECT_FALSE(tree.HasFile);
    tree.SetFileName(Dir.path()); // a folder is no file
    EXPECT_THROW(tree.SaveToFile(), Exception);
    // The failed save must not create the missing folder on its way.
    EXPECT_FALSE(QFile::exists(Path("no such folder")));
}

// The read is sized by the file, not by the 128 MiB limit: a small project loads where little
// memory is left (it once reserved the whole limit before reading a byte).
TEST_F(ProjectFile_, SmallProjectLoadsUnderASmallAddressSpace)
{
    WriteAll(Path("small.bpj"), ProjectFile(QString::fromLatin1(kMBus63)));
    // The path is worked out before the limit applies, so the lambda, which holds it by reference,
    // has little left to do but the load itself.
    const QString path = Path("small.bpj");
    // 32 << 20 is 33,554,432 bytes, 32 MiB: a quarter of the 128 MiB limit, so reserving the whole
    // limit would have to fail here.
    const int result = RunWithAddressSpaceLimit(32 << 20, [&path] {
        TProjectTree tree;
        tree.SetFileName(path);
        // The result is one number: 0 when the file loaded and holds its one converter, otherwise
        // 1. The && binds before the ?:, so both conditions count.
        return tree.LoadFromFile() && tree.GetConverterCount() == 1 ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

// A save replaces the file as a whole: the old content is never mixed with the new.
TEST_F(ProjectFile_, SaveReplacesTheWholeFile)
{
    const QString path = Path("replace.bpj");
    // 100,000 bytes of 'x' stand for a longer, older file. Written over in place, they would leave
    // a tail after </project> that makes the load fail.
    WriteAll(path, QByteArray(100000, 'x'));
    TProjectTree tree;
    tree.SetFileName(path);
    ASSERT_TRUE(tree.SaveToFile());
    TProjectTree loaded;
    loaded.SetFileName(path);
    EXPECT_TRUE(loaded.LoadFromFile());
    // An empty project has 99 characters, which is 2 * 99 + 2 = 200 bytes in UTF-16 with its mark;
    // a size near 100,000 would mean the old bytes are still there.
    EXPECT_LT(QFile(path).size(), 1000);
}

namespace {

// The file text of a project holding one new converter of the type code.
QString SavedText(const QString& path, int typeCode)
{
    // Lets the program write the element, so the tests below edit real attributes and need no list
    // of them for each family. The mark is cut off here and put back by Reencoded.
    TProjectTree tree;
    tree.AddDevice(typeCode);
    tree.SetFileName(path);
    tree.SaveToFile();
    return QStringDecoder(QStringConverter::Utf16LE).decode(ReadAll(path).mid(2));
}

// The way back from SavedText: edited text becomes a file again, with its mark.
QByteArray Reencoded(const QString& text) { return Utf16(text); }

} // namespace

// The name decides between models 112 and 66, which differ only in the ending " old", and it wins
// over the number: type 112 with the name "TULK-KNX-ETH old" loads as 66. Models 249 and 39 share
// one name in full, so there the number has to decide.
TEST_F(ProjectFile_, ModelNamesWithSuffixesAndTwins)
{
    struct TCase {
        int SavedAs;
        const char* From; // attribute text to replace
        const char* To;
        int Expected;
    };
    // Empty texts mean that the file is loaded as it was saved.
    const TCase cases[] = {
        {112, "type=\"112\" typename=\"TULK-KNX-ETH\"", "type=\"112\" typename=\"TULK-KNX-ETH old\"", 66},
        {66, "type=\"66\" typename=\"TULK-KNX-ETH old\"", "type=\"66\" typename=\"TULK-KNX-ETH\"", 112},
        {249, "", "", 249},
        {39, "", "", 39},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.SavedAs);
        QString text = SavedText(Path("named.bpj"), t.SavedAs);
        // Tests the first character, so an empty text skips the edit; searching for an empty text
        // would match everywhere.
        if (*t.From) {
            // Makes sure the edit will take hold. Without it a changed attribute order would leave
            // the text as it was, and the case would test nothing.
            ASSERT_TRUE(text.contains(t.From));
            text.replace(t.From, t.To);
        }
        WriteAll(Path("named.bpj"), Reencoded(text));
        TProjectTree tree;
        tree.SetFileName(Path("named.bpj"));
        ASSERT_TRUE(tree.LoadFromFile());
        ASSERT_EQ(tree.GetConverterCount(), 1);
        EXPECT_EQ(tree.GetConverter(0)->GetTypeCode(), t.Expected);
    }
}

// Files of other families without "typename": the old list moved some numbers, and the current
// list names some models twice (the lower row wins).
TEST_F(ProjectFile_, VeryOldFilesOfOtherFamilies)
{
    // SavedAs provides an element with the right attributes for the family, OldType is the number
    // put into it, and Expected is the model the number must lead to. SavedAs and Expected differ
    // only where two rows share a name.
    struct TCase {
        int SavedAs;
        int OldType;
        bool Yes;
        int Expected;
    };
    // The first row traced: model 11 is saved, its "typename" removed and its type changed to 10;
    // the answer no looks up 10 in the old list and the converter loads as 11. In the row with 249
    // the answer yes finds a name in the current list, and that name leads to 39.
    const TCase cases[] = {
        {11, 10, false, 11},   // old 10 is "xTULK-KNX-ASCII", an EIB gateway
        {12, 11, false, 12},   // old 11 is the 2RI
        {21, 19, false, 21},   // old 19 is the 1RO
        {38, 34, false, 38},   // old 34, an ASCII module, is current 38
        {249, 249, true, 39},  // the lower row of "TULK-4LED-SIO"
        {2, 2, true, 2},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.OldType);
        QString text = SavedText(Path("veryold.bpj"), t.SavedAs);
        // The name comes from the catalogue and the blank before the attribute goes with it.
        // Taking the attribute out is what makes the reader treat the file as very old.
        const QString typeName = QStringLiteral(" typename=\"%1\"").arg(ModelCatalogue::ModelName(t.SavedAs));
        ASSERT_TRUE(text.contains(typeName));
        text.replace(typeName, "");
        // Runs after the name is gone and matches the number with its quotes, so type="2" cannot
        // match inside type="21".
        text.replace(QStringLiteral("type=\"%1\"").arg(t.SavedAs), QStringLiteral("type=\"%1\"").arg(t.OldType));
        WriteAll(Path("veryold.bpj"), Reencoded(text));
        TProjectTree tree;
        int asked = 0;
        tree.OnOldProjectFile = [&](const QString&, const QString&) {
            ++asked;
            return t.Yes;
        };
        tree.SetFileName(Path("veryold.bpj"));
        ASSERT_TRUE(tree.LoadFromFile());
        // One converter, so one question, whichever answer the case gives.
        EXPECT_EQ(asked, 1);
        ASSERT_EQ(tree.GetConverterCount(), 1);
        EXPECT_EQ(tree.GetConverter(0)->GetTypeCode(), t.Expected);
    }
}

// Texts keep line breaks, tabs, markup characters and characters outside Latin-1.
TEST_F(ProjectFile_, TextsSurviveTheRoundTrip)
{
    // An XML parser turns plain line breaks and tabs in an attribute value into blanks. They
    // survive only if the writer puts them out as character references, and this name would show
    // it if one kind were forgotten.
    const QString name = QString::fromUtf8("Zähler € 1\nline two\tTab\r\nend <&>\"'");
    TProjectTree tree;
    tree.SetCaption(name);
    // The same text goes through three writers: the project's caption, the converter's name and a
    // meter's caption.
    auto* c = dynamic_cast<TMBusConverter*>(tree.AddDevice(0));
    c->SetName(name);
    c->Meters.AddMeter(c->GetTreeNode(), 1)->SetName(name);
    TProjectTree loaded;
    RoundTrip(tree, loaded);
    EXPECT_EQ(loaded.Caption, name);
    EXPECT_EQ(loaded.GetConverter(0)->GetName(), name);
    EXPECT_EQ(dynamic_cast<TMBusConverter*>(loaded.GetConverter(0))->Meters.GetMeter(0)->Caption, name);
}

// Names of blanks only, with tabs and with line ends of every kind, in every family's texts:
// each comes back as it was, and the file read back is written again byte for byte.
TEST_F(ProjectFile_, NamesOfBlanksTabsAndLineEndsComeBackAsTheyWere)
{
    // Nine names. Some consist of nothing but white space, which trimming would empty, and CR, LF
    // and CR LF each occur, which a reader that unifies line ends would merge. The empty name must
    // come back empty and not as a default text.
    const QStringList names = {"   ", "a\tb", "line\r\nend", "\n", "\r", "\t", " lead and trail ", "cr\rlf\n", ""};
    TProjectTree tree;
    auto* mbus = dynamic_cast<TMBusConverter*>(tree.AddDevice(0));
    auto* eib = dynamic_cast<TEibConverter*>(tree.AddDevice(5));
    auto* dali = dynamic_cast<TDaliConverter*>(tree.AddDevice(128));
    auto* knx = dynamic_cast<TKNXConverter*>(tree.AddDevice(112));
    ASSERT_TRUE(mbus && eib && dali && knx);
    TEibGroup* group = eib->Groups.AddGroup(eib->GetTreeNode());
    // The group has to have its nine addresses before the loop gives them names by index.
    group->SetCount(int(names.size()));
    knx->EntryCount = 1;
    TMBusMeter* meter = mbus->Meters.AddMeter(mbus->GetTreeNode(), 1);
    meter->SetName("\t \r\n");
    for (int i = 0; i < names.size(); ++i) {
        meter->Datapoints.AddDatapoint(int16_t(i))->Caption = names[i];
        group->SetAddressName(i, names[i]);
        // In this model the lamps hang under the first child node of the converter and the control
        // devices under the second; the loop index serves as their short address, 0 to 8.
        dali->lamps->Add(dali->GetTreeNode()->Item(0), uint8_t(i))->SetCaption(names[i]);
        dali->devices->Add(dali->GetTreeNode()->Item(1), uint8_t(i))->SetCaption(names[i]);
    }
    group->SetCaption("\t \r\n");
    knx->Entries[0].Comment = "\r\n\t";
    TProjectTree loaded;
    RoundTrip(tree, loaded);
    ASSERT_EQ(loaded.GetConverterCount(), 4);
    // The index of a converter is the order in which the devices were added: M-Bus, EIB, DALI,
    // KNX.
    auto* mbusRead = dynamic_cast<TMBusConverter*>(loaded.GetConverter(0));
    auto* eibRead = dynamic_cast<TEibConverter*>(loaded.GetConverter(1));
    auto* daliRead = dynamic_cast<TDaliConverter*>(loaded.GetConverter(2));
    auto* knxRead = dynamic_cast<TKNXConverter*>(loaded.GetConverter(3));
    ASSERT_TRUE(mbusRead && eibRead && daliRead && knxRead);
    ASSERT_EQ(eibRead->Groups.Count(), 1);
    const TEibGroup* groupRead = eibRead->Groups.Get(0);
    EXPECT_EQ(groupRead->Caption, group->Caption);
    EXPECT_EQ(mbusRead->Meters.GetMeter(0)->Caption, meter->Caption);
    EXPECT_EQ(knxRead->Entries[0].Comment, knx->Entries[0].Comment);
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(mbusRead->Meters.GetMeter(0)->Datapoints.GetDatapoint(i)->Caption, names[i]);
        EXPECT_EQ(groupRead->GetAddressName(i), names[i]);
        EXPECT_EQ(daliRead->lamps->GetLamp(i)->GetCaption(), names[i]);
        EXPECT_EQ(daliRead->devices->GetDevice(i)->GetCaption(), names[i]);
    }
    // The comparison by file covers what the checks above do not name, such as the node texts'
    // effect on nothing and the attributes next to the names.
    loaded.SetFileName(Path("again.bpj"));
    ASSERT_TRUE(loaded.SaveToFile());
    EXPECT_EQ(ReadAll(Path("again.bpj")), ReadAll(Path("p.bpj")));
}

namespace {

// Settings away from the defaults, and items, for one converter of each family.
struct TFamilyCase {
    // The model to create, and with it the function that changes it; the function must suit the
    // class that AddDevice builds for this code.
    int TypeCode;
    std::function<void(TBaseConverter*)> Change;
};

// Wraps a function written for one converter class so that it takes the base class, which lets the
// cases of different families stand in one list. The cast checks the class at run time: if a code
// belongs to another family, the failure is recorded and f is not called. The function object is
// copied into the wrapper, so temporary lambdas are fine.
template <class T, class F> std::function<void(TBaseConverter*)> As(F f)
{
    return [f](TBaseConverter* c) {
        T* t = dynamic_cast<T*>(c);
        ASSERT_NE(t, nullptr);
        f(*t);
    };
}

// The list is built at the first call and kept for the rest of the run, so the reference that is
// returned stays valid. A new family needs a row here to be covered by
// EveryFamilysSettingsRoundTrip.
const std::vector<TFamilyCase>& FamilyCases()
{
    static const std::vector<TFamilyCase> cases = {
        {121, As<TMBusConverter>([](TMBusConverter& c) {
             c.ModbusAddress = 9;
             c.SetModbusBaudrate(9600);
             c.SetModbusParity(1);
             c.SetMBusBaudIndex(8);
             // Sets an item inside an item in one expression, so the nested elements of this
             // family are written too.
             c.Meters.AddMeter(c.GetTreeNode(), 7)->Datapoints.AddDatapoint(3)->Caption = "Flow";
         })},
        {128, As<TDaliConverter>([](TDaliConverter& c) {
             c.modbus_adr = 7;
             c.modbus_br = 9600;
             c.modbus_pa = 1;
             c.modbus_st = 1;
             c.WD_time = 50;
             c.auto_functions = 5;
             c.lamps->Add(c.GetTreeNode()->Item(0), 3);
             // 255 is the largest value an 8-bit address can have; next to 3 it shows that the
             // address is kept over its full range.
             c.lamps->Add(c.GetTreeNode()->Item(0), 255);
             c.devices->Add(c.GetTreeNode()->Item(1), 4);
         })},
        {2, As<TDaliConverter>([](TDaliConverter& c) {
             c.modbus_adr = 12;
             // Here the lamp is added directly under the converter's node, while model 128 above
             // uses the child nodes Item(0) and Item(1). The node comparison in the test depends
             // on this difference being restored.
             c.lamps->Add(c.GetTreeNode(), 5);
         })},
        {5, As<TEibConverter>([](TEibConverter& c) {
             c.ModbusAddress = 3;
             c.EibPhysicalAddress = 0x1203;
             TEibGroup* g = c.Groups.AddGroup(c.GetTreeNode());
             g->SetCaption("Hall");
             g->Datatype = 2;
             g->StartAddress = 0x0801;
             // Two addresses, of which only the one at index 1 gets a name, so a name that slipped
             // to index 0 would show.
             g->SetCount(2);
             g->SetAddressName(1, "Light");
         })},
        {6, As<TDMXConverter>([](TDMXConverter& c) {
             c.ModbusAddress = 4;
             c.SetModbusBaudIndex(3);
         })},
        {91, As<TIOModuleConverter>([](TIOModuleConverter& c) {
             c.ModbusAddress = 5;
             c.SetModbusBaudrate(9600);
             c.SetModbusParity(2);
             c.SetModbusTwoStopBits(1);
         })},
        {22, As<TIOModuleConverter>([](TIOModuleConverter& c) { c.ModbusAddress = 6; })},
        {107, As<TIOModuleConverter>([](TIOModuleConverter& c) { c.SetModbusParity(1); })},
        {83, As<TIOModuleConverter>([](TIOModuleConverter& c) { c.SetModbusBaudrate(38400); })},
        {105, As<TIOModuleConverter>([](TIOModuleConverter& c) { c.ModbusAddress = 44; })},
        {110, As<TIOModuleConverter>([](TIOModuleConverter& c) { c.SetModbusTwoStopBits(1); })},
        {89, As<T2RTDConverter>([](T2RTDConverter& c) {
             c.ModbusAddress = 8;
             c.SensorType[0] = 1;
             // 0.5 has an exact binary form, as do -1.25 and 1.5 further down, so writing and
             // reading them as text involves no rounding that could blur the comparison.
             c.ZeroOffset[1] = 0.5;
             c.AvgInterval[0] = 20;
         })},
        {180, As<TBIGIOConverter>([](TBIGIOConverter& c) {
             c.ModbusAddress = 6;
             c.SetModbusBaudIndex(2);
             // The settings sit at channels 3 and 2 and not at 0, so an index that is lost on the
             // way would move them.
             c.Rtd().SensorType[3] = 2;
             c.Rtd().ZeroOffset[2] = -1.25;
         })},
        {112, As<TKNXConverter>([](TKNXConverter& c) {
             c.ModbusAddress = 8;
             c.SetModbusBaudrate(19200);
             c.KnxPhysicalAddress = 0x1105;
             // The count comes with the entry: the test has to set it itself, because filling
             // Entries[0] does not raise it.
             c.EntryCount = 1;
             c.Entries[0].MODBUSRegister = 10;
             c.Entries[0].MODBUSDatatype = 1;
             c.Entries[0].KNXGroup = 0x0801;
             c.Entries[0].KNXDatatype = 1;
             c.Entries[0].KNXDirection = 1;
             c.Entries[0].Factor = 0.5;
             c.Entries[0].Comment = "Temperature";
         })},
        {114, As<TENOCEANConverter>([](TENOCEANConverter& c) {
             c.ModbusAddress = 2;
             c.EntryCount = 1;
             // The top bit is set, so the value exceeds what a signed 32-bit number can hold; the
             // file has to carry it as unsigned.
             c.Entries[0].ENOCEANID = 0xFF001122;
             c.Entries[0].ENOCEANDirection = 1;
             c.Entries[0].ENOCEANDataType = 1;
             c.Entries[0].MODBUSFactor = 1.5;
             c.Entries[0].Comment = "Window";
         })},
        {18, As<TKNXMBMASTERConverter>([](TKNXMBMASTERConverter& c) {
             c.SetModbusBaudCode(3);
             c.KnxPhysicalAddress = 0x2301;
             // This family has two tables with separate counts, KnxEntries and PollEntries, and
             // both get one entry.
             c.KnxEntryCount = 1;
             c.KnxEntries[0].MODBUSUnitID = 3;
             c.KnxEntries[0].MODBUSRegister = 100;
             c.KnxEntries[0].KNXGroup = 0x0802;
             c.KnxEntries[0].KNXDirection = 2;
             c.KnxEntries[0].Comment = "Setpoint";
             c.PollEntryCount = 1;
             c.PollEntries[0].UnitID = 3;
             c.PollEntries[0].Start = 100;
             c.PollEntries[0].Length = 2;
             c.PollEntries[0].Timeout = 500;
         })},
    };
    return cases;
}

} // namespace

// Each family with changed settings and items: the file read back and written again is the same
// file, so every attribute written is read; and it differs from the defaults' file, so the
// changes were written at all.
TEST_F(ProjectFile_, EveryFamilysSettingsRoundTrip)
{
    for (const TFamilyCase& t : FamilyCases()) {
        SCOPED_TRACE(t.TypeCode);
        // A second project with the same model and nothing changed; its file is what the changed
        // one is compared with at the end.
        TProjectTree defaults;
        defaults.AddDevice(t.TypeCode);
        defaults.SetFileName(Path("defaults.bpj"));
        ASSERT_TRUE(defaults.SaveToFile());

        TProjectTree tree;
        TBaseConverter* c = tree.AddDevice(t.TypeCode);
        c->SetName("Changed");
        // Runs on the base pointer; the wrapper made by As finds the class again.
        t.Change(c);
        TProjectTree loaded;
        RoundTrip(tree, loaded, "changed.bpj");
        ASSERT_EQ(loaded.GetConverterCount(), 1);
        // Three steps lie behind the comparison: save, load, save. The second file comes from the
        // loaded objects, so a setting the reader dropped would appear in it with its starting
        // value.
        loaded.SetFileName(Path("again.bpj"));
        ASSERT_TRUE(loaded.SaveToFile());
        const QByteArray first = ReadAll(Path("changed.bpj"));
        EXPECT_EQ(ReadAll(Path("again.bpj")), first);
        EXPECT_NE(first, ReadAll(Path("defaults.bpj")));
        // The loaded converter's nodes mirror the saved one's.
        TTreeNode* saved = c->GetTreeNode();
        TTreeNode* read = loaded.GetConverter(0)->GetTreeNode();
        ASSERT_EQ(read->Count(), saved->Count());
        for (int i = 0; i < saved->Count(); ++i) {
            EXPECT_EQ(read->Item(i)->Text(), saved->Item(i)->Text());
            // The picture of a node is compared with its text, since a user tells the kinds of
            // item apart by it.
            EXPECT_EQ(read->Item(i)->ImageIndex(), saved->Item(i)->ImageIndex());
            ASSERT_EQ(read->Item(i)->Count(), saved->Item(i)->Count());
            for (int k = 0; k < saved->Item(i)->Count(); ++k) {
                EXPECT_EQ(read->Item(i)->Item(k)->Text(), saved->Item(i)->Item(k)->Text());
                // Nodes of the second level must lead to an item; one with a text alone would look
                // right and do nothing.
                EXPECT_NE(read->Item(i)->Item(k)->Object(), nullptr);
            }
        }
    }
}

// The older build never holds an M-Bus timeout of 0: such a file stops at that converter.
TEST_F(ProjectFile_, OlderBuildRefusesAnMBusTimeoutOfZero)
{
    // Lives to the end of the test, so the load below runs as the older edition. In the current
    // one the same zero is stored as 1 and the file loads.
    TScopedEdition older(Edition2020());
    WriteAll(Path("zero.bpj"), ProjectFile(QString(kMBus63) + QString(kMBus63).replace("mbus_timeout=\"100\"", "mbus_timeout=\"0\"")));
    TProjectTree tree;
    tree.SetFileName(Path("zero.bpj"));
    try {
        tree.LoadFromFile();
        ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains("M-Bus timeout has to be greater than 0!")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("line 5")) << e.Message().toStdString();
    }
    // The first converter was faultless and still must not appear: a file is taken over whole or
    // not at all.
    EXPECT_EQ(tree.GetConverterCount(), 0);
}

// Loaded converters report their progress to the tree they ended up in.
TEST_F(ProjectFile_, LoadedConvertersReportToTheirTree)
{
    TProjectTree tree;
    tree.AddDevice(118);
    TProjectTree loaded;
    RoundTrip(tree, loaded);
    QString seen;
    // The handler is set after the load, so the converter has to reach the tree's present handler
    // through the tree it belongs to, not one it was given while the file was being read.
    loaded.OnConverterStatus = [&](TBaseConverter*, const QString& text, int) { seen = text; };
    loaded.GetConverter(0)->DoStatus("Reading", 10);
    EXPECT_EQ(seen, "Reading");
}

// ---- Characters that XML 1.0 cannot carry ----------------------------------------------------------

namespace {

// The file's text, which must be UTF-16 and XML 1.0 throughout.
QString CheckedFileText(const QByteArray& bytes)
{
    // The decoder keeps its state, so hasError can be asked after the decoding and reports units
    // that form no valid UTF-16. FindNonXmlCharacter gives the position of the first unfit
    // character, or -1 if there is none.
    QStringDecoder decoder(QStringConverter::Utf16LE);
    const QString text = decoder.decode(bytes.mid(2));
    EXPECT_FALSE(decoder.hasError());
    EXPECT_EQ(FindNonXmlCharacter(text), -1);
    return text;
}

QStringList LogLinesFrom(qsizetype first)
{
    // The log is shared by the whole program run, so tests note its length first and look only at
    // the lines that were added since.
    return TLogging::Instance()->Lines().mid(first);
}

} // namespace

// An export whose quoted names hold NUL, 0x01 and 0x07 imports them as marks; the project keeps
// every name through save, load and save, byte for byte, and the writer has nothing to report.
TEST_F(ProjectFile_, ImportedNamesWithControlCharactersKeepEveryByte)
{
    // The calls follow the import's own order: Prepare with the file and the converter,
    // ReadNextSection, a click that selects, ImportSection, and ReadNextSection again until it
    // returns false. The replacement by marks happens in the import, before the project is saved.
    TProjectTree tree;
    auto* eib = dynamic_cast<TEibConverter*>(tree.AddDevice(5));
    ASSERT_NE(eib, nullptr);
    TEibImport import;
    QStringList reports;
    import.Prompts.Report = [&](const QString& text) { reports << text; };
    import.Prepare(QStringLiteral(BRIMLET_FIXTURES_DIR "/eib/control-names.csv"), *eib);
    ASSERT_TRUE(import.ReadNextSection());
    import.ClickCheck(1, true);
    ASSERT_TRUE(import.ImportSection());
    EXPECT_FALSE(import.ReadNextSection());
    ASSERT_EQ(reports.size(), 1);
    for (const char* line : {"line 1: ", "line 3: ", "line 4: "})
        EXPECT_TRUE(reports[0].contains(QLatin1String(line))) << line;
    EXPECT_FALSE(reports[0].contains(QLatin1String("line 2: ")));
    // Taken after the import, so these names hold the marks already, and the saved file has to
    // return exactly them.
    const QStringList names = eib->Groups.Get(0)->AddressNames;

    // Remembered before the save, so the loop at the end sees what the two saves and the load
    // logged and nothing from the import.
    const qsizetype logged = TLogging::Instance()->Lines().size();
    TProjectTree loaded;
    RoundTrip(tree, loaded);
    const QByteArray first = ReadAll(Path("p.bpj"));
    CheckedFileText(first);
    auto* eibRead = dynamic_cast<TEibConverter*>(loaded.GetConverter(0));
    ASSERT_TRUE(eibRead && eibRead->Groups.Count() == 1);
    EXPECT_EQ(eibRead->Groups.Get(0)->AddressNames, names);
    loaded.SetFileName(Path("again.bpj"));
    ASSERT_TRUE(loaded.SaveToFile());
    EXPECT_EQ(ReadAll(Path("again.bpj")), first);
    for (const QString& line : LogLinesFrom(logged))
        EXPECT_FALSE(line.contains(QLatin1String("cannot carry"))) << line.toStdString();
}

// Should such characters reach the writer all the same, the file stays valid UTF-16 and XML with
// the mark in place of each (a lone surrogate and a control character alike, none left out) and
// the log names every converter that held one, also after the first.
TEST_F(ProjectFile_, TheWriterLogsEveryConverterWhoseTextsItCouldNotCarry)
{
    // The character the writer puts in place of one that XML has no room for; the expected texts
    // are built with it and so follow the constant.
    const QString mark = QChar(NonXmlMark);
    TProjectTree tree;
    tree.SetCaption(QStringLiteral("Plant") + QChar(2));
    // The first name holds a control character and half of a surrogate pair, and must become a,
    // mark, b, mark, c. The second has nothing to replace and the third follows it, so a writer
    // that stopped reporting after one converter would be caught.
    const QString names[] = {QStringLiteral("a") + QChar(1) + QStringLiteral("b") + QChar(0xD800) + QStringLiteral("c"),
                             QStringLiteral("clean"), QStringLiteral("bell") + QChar(7)};
    for (const QString& name : names)
        tree.AddDevice(5)->SetName(name);
    const qsizetype logged = TLogging::Instance()->Lines().size();
    tree.SetFileName(Path("unfit.bpj"));
    ASSERT_TRUE(tree.SaveToFile());
    const QString text = CheckedFileText(ReadAll(Path("unfit.bpj")));
    EXPECT_TRUE(text.contains("<project caption=\"Plant" + mark + "\">"));
    EXPECT_TRUE(text.contains("name=\"a" + mark + "b" + mark + "c\""));
    EXPECT_TRUE(text.contains("name=\"bell" + mark + "\""));

    const QString note =
        QStringLiteral("holds characters that an XML file cannot carry; the file has \"%1\" in their place").arg(mark);
    QStringList unfit;
    // Picks the lines of interest and cuts off what the log puts before " {", so only the place
    // and the message are compared.
    for (const QString& line : LogLinesFrom(logged))
        if (line.contains(QLatin1String("cannot carry")))
            unfit << line.mid(line.indexOf(QLatin1String(" {")));
    // The list is compared as a whole: the caption first, then devices 0 and 2 in their order.
    // Device 1 is missing because its name needed no mark, and a converter with two marks still
    // gets one line.
    EXPECT_EQ(unfit, QStringList({" {main} - Saving project: the project caption " + note,
                                  " {device 0} - Saving project: device \"a" + mark + "b" + mark + "c\" " + note,
                                  " {device 2} - Saving project: device \"bell" + mark + "\" " + note}));
}

// The size limit counts characters: a project read in UTF-8 is saved in UTF-16, twice its bytes,
// and opens again. A save that would pass what the reader takes is refused in plain words, and
// the file on disk stays as it was.
TEST_F(ProjectFile_, AProjectThatLoadsSavesToAFileThatLoads)
{
    // Lowers the limits for this test: 16,384 characters for a file, and 1 MiB as the second
    // limit. The scope object restores the usual ones when the test ends.
    const TXmlLimitsScope limits(TXmlLimits{16 * 1024, 1024 * 1024});
    QString converters;
    int count = 0;
    // An element takes about 260 characters, so the loop passes 12,288 with 48 converters, "A0" to
    // "A47". That is below the limit of 16,384 and near enough for a few more to exceed it.
    for (; converters.size() < 12 * 1024; ++count)
        converters += QString::fromLatin1(kMBus63).replace("name=\"A\"", QStringLiteral("name=\"A%1\"").arg(count));
    const QByteArray utf8 =
        ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project caption=\"P\">\n" + converters + "</project>\n").toUtf8();
    ASSERT_LT(utf8.size(), 16 * 1024);
    const QString path = Path("utf8.bpj");
    WriteAll(path, utf8);
    TProjectTree tree;
    tree.SetFileName(path);
    ASSERT_TRUE(tree.LoadFromFile());
    ASSERT_EQ(tree.GetConverterCount(), count);
    ASSERT_TRUE(tree.SaveToFile());
    const QByteArray saved = ReadAll(path);
    // More than 25,000 bytes, above 16,384: had the reader counted bytes, the program could not
    // open the file it has just written.
    EXPECT_GT(saved.size(), utf8.size() * 2);
    TProjectTree again;
    again.SetFileName(path);
    ASSERT_TRUE(again.LoadFromFile());
    EXPECT_EQ(again.GetConverterCount(), count);
    EXPECT_EQ(again.GetConverter(count - 1)->GetName(), QStringLiteral("A%1").arg(count - 1));

    // One converter more than fits: refused, and the file is the one saved before.
    for (int i = 0; i < 20; ++i)
        again.AddDevice(63);
    try {
        again.SaveToFile();
        ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("the largest file the program opens")) << e.Message().toStdString();
    }
    // The refusal must come before the old file is touched, since this is the user's only copy.
    EXPECT_EQ(ReadAll(path), saved);
    // No temporary file may be left next to the project either.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"utf8.bpj"});
}

// Only converters are built: a foreign element of millions of tiny nodes costs no memory, while
// the same inside a converter is refused at the node that would pass the reader's bound, with the
// file, the place and the converter named, and the open project stays.
TEST_F(ProjectFile_, AnElementOfTinyNodesIsPassedOverOrRefusedAtItsPlace)
{
    // Keeps the usual limit for the length of a file and lowers the one for memory to 512 KiB, so
    // a small file is enough to reach it.
    const TXmlLimitsScope limits(TXmlLimits{XmlLimits().FileUnits, 512 * 1024});
    // Five characters give two nodes, a text and an element: 100,000 characters make 40,000 nodes.
    // As built nodes they need far more memory than as text.
    const QString tiny = QStringLiteral("a<x/>").repeated(20000);
    const QString good = QString::fromLatin1(kMBus63);
    const QString path = Path("tiny.bpj");
    WriteAll(path, ("<project caption=\"P\">\n" + good + "<c>" + tiny + "</c>\n" + good + "</project>").toUtf8());
    TProjectTree tree;
    tree.SetFileName(path);
    ASSERT_TRUE(tree.LoadFromFile());
    // Two converters, one before and one after the skipped element, so the reader went through all
    // of it and carried on.
    EXPECT_EQ(tree.GetConverterCount(), 2);

    QString inside = good;
    inside.replace("/>\r\n", ">" + tiny + "</converter>");
    WriteAll(path, ("<project caption=\"P\">\n" + good + inside + "</project>").toUtf8());
    tree.SetCaption("Open project");
    try {
        tree.LoadFromFile();
        ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
        // The converter's place is exact. The column where the bound was reached is left open,
        // because it depends on what a node costs in memory.
        EXPECT_TRUE(e.Message().contains(QRegularExpression("line 3, column [0-9]+: element \"converter\" \\(line 3, column 1\\) holds more than")))
            << e.Message().toStdString();
    }
    EXPECT_EQ(tree.Caption, "Open project");
    // The two converters come from the first load, whose project is still the open one.
    EXPECT_EQ(tree.GetConverterCount(), 2);
}

namespace {

// A project file and a meter library file in an encoding, with the declaration naming it (or
// another one, or none) and a byte order mark or not; then damaged where the case says.
struct TEncodedFile {
    const char* Encoding;  // what the text is encoded with
    const char* Declared;  // the declaration's encoding; nullptr: no declaration
    bool Mark;             // a byte order mark first
    QString Text = {};     // the project's caption, the library's manufacturer
    QByteArray From = {};  // bytes replaced after encoding
    QByteArray To = {};
    int Cut = 0;           // bytes taken from the end

    // The order of the steps matters: the text takes the place of "@", the declaration goes in
    // front, then comes the encoding, and the damage is done last, on bytes, since no encoder
    // would produce it. A text may contain "@" itself, because the replacement does not look at
    // what it inserted; the EUC-JP case uses this to mark the spot for its bad bytes.
    QByteArray Bytes(const QString& root) const
    {
        QString text = QString(root).replace(QLatin1String("@"), Text);
        if (Declared)
            text.prepend(QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\r\n").arg(QLatin1String(Declared)));
        QStringEncoder encoder(Encoding, Mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        QByteArray bytes = encoder.encode(text);
        // Guards the test data: a character that the encoding lacks would otherwise be replaced
        // silently, and the test would compare the wrong text.
        EXPECT_TRUE(encoder.isValid() && !encoder.hasError()) << Encoding;
        if (!From.isEmpty())
            bytes.replace(From, To);
        bytes.chop(Cut);
        return bytes;
    }
    QByteArray Project() const { return Bytes(QStringLiteral("<project caption=\"@\">\r\n</project>\r\n")); }
    QByteArray Library() const
    {
        return Bytes(QStringLiteral("<database type=\"MBUS METERS\"><manufacturer name=\"@\"/></database>\r\n"));
    }
};

// The project's caption as Qt's own reader (the reader before expat) reads the file, or its error.
QString CaptionByQt(const QByteArray& bytes)
{
    // Reads on to the end of the file even when the caption is known, because a fault further down
    // counts as an error as well.
    QXmlStreamReader r(bytes);
    QString caption;
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("project"))
            caption = r.attributes().value(QLatin1String("caption")).toString();
    return r.hasError() ? QStringLiteral("error: ") + r.errorString() : caption;
}

} // namespace

// Every encoding a project or meter library may come in reads as Qt's own reader read it: the
// encodings expat knows, those it is handed as Qt decodes them (every character, multi-byte
// sequences of any length, beyond the BMP), and a byte order mark or first bytes that the
// declaration contradicts, which Qt refused too. A file cut inside its last character is refused
// whatever its encoding, as is a sequence the declared encoding does not have: Qt read both,
// dropping the cut bytes or putting U+FFFD in their place, and a save would have lost them.
TEST_F(ProjectFile_, EveryEncodingReadsAsQtsReaderReadIt)
{
    // Covers characters of one to four bytes in UTF-8. The last lies beyond the BMP and takes two
    // units in UTF-16, so counting units as characters would show.
    const QString wide = QStringLiteral("Z\u00e4hler \u00fc\u00df \u20ac \u4e2d \U0001F600");
    struct TCase {
        const char* Name;
        TEncodedFile File;
        const char* Refusal; // nullptr: the file loads with the text
        bool QtReads;        // Qt's reader read the file (with the text, where it loads)
        bool Library;        // read as a meter library too
    } cases[] = {
        {"UTF-8", {"UTF-8", "UTF-8", false, wide}, nullptr, true, false},
        {"UTF-8 with a byte order mark", {"UTF-8", nullptr, true, wide}, nullptr, true, false},
        {"UTF-8 with a byte order mark declared utf8", {"UTF-8", "utf8", true, wide}, nullptr, true, false},
        {"UTF-16 LE", {"UTF-16LE", "UTF-16", true, wide}, nullptr, true, false},
        {"UTF-16 BE declared with its order", {"UTF-16BE", "UTF-16BE", true, wide}, nullptr, true, false},
        {"UTF-16 LE without a byte order mark", {"UTF-16LE", "UTF-16", false, wide}, nullptr, true, false},
        {"UTF-32 LE", {"UTF-32LE", "UTF-32", true, wide}, nullptr, true, true},
        {"UTF-32 BE", {"UTF-32BE", "UTF-32", true, wide}, nullptr, true, false},
        {"ISO-8859-1", {"ISO-8859-1", "ISO-8859-1", false, QStringLiteral("Z\u00e4hler \u00fc\u00df")}, nullptr, true, false},
        {"windows-1252", {"windows-1252", "windows-1252", false, QStringLiteral("Z\u00e4hler \u20ac \u2013 \u201cq\u201d")}, nullptr, true, false},
        {"GB18030", {"GB18030", "GB18030", false, wide}, nullptr, true, true},
        {"EUC-JP", {"EUC-JP", "EUC-JP", false, QStringLiteral("Z\u00e4hler \u65e5\u672c \u30c6\u30b9\u30c8")}, nullptr, true, false},
        {"Shift_JIS", {"Shift_JIS", "Shift_JIS", false, QStringLiteral("\u65e5\u672c \u30c6\u30b9\u30c8 \uff76")}, nullptr, true, false},
        {"Big5", {"Big5", "Big5", false, QStringLiteral("\u4e2d\u6587 \u8a08\u91cf")}, nullptr, true, false},
        {"KOI8-R", {"KOI8-R", "KOI8-R", false, QStringLiteral("\u0421\u0447\u0451\u0442\u0447\u0438\u043a")}, nullptr, true, false},
        {"an encoding nobody knows", {"UTF-8", "x-no-such-thing", false, QStringLiteral("P")},
         "line 1, column 31: unknown encoding \"x-no-such-thing\"", false, false},
        {"UTF-32 declared UTF-8", {"UTF-32LE", "UTF-8", true, wide},
         "line 1, column 31: the declared encoding \"UTF-8\" is not that of the file, which begins with UTF-32", false, false},
        {"UTF-32 BE declared ISO-8859-1", {"UTF-32BE", "ISO-8859-1", true, QStringLiteral("Z\u00e4hler")},
         "line 1, column 31: the declared encoding \"ISO-8859-1\" is not that of the file, which begins with UTF-32", false, false},
        {"UTF-32 LE declared with the other order", {"UTF-32LE", "UTF-32BE", true, wide},
         "line 1, column 31: the declared encoding \"UTF-32BE\"", false, false},
        {"a UTF-8 byte order mark declared ISO-8859-1", {"UTF-8", "ISO-8859-1", true, QStringLiteral("Z\u00e4hler")},
         "line 1, column 31: the declared encoding \"ISO-8859-1\" is not that of the file, which begins with the byte order mark of UTF-8",
         false, true},
        {"a UTF-8 byte order mark declared windows-1252", {"UTF-8", "windows-1252", true, QStringLiteral("Z\u00e4hler")},
         "line 1, column 31: the declared encoding \"windows-1252\"", false, false},
        {"UTF-16 declared Shift_JIS", {"UTF-16LE", "Shift_JIS", true, QStringLiteral("P")},
         "line 1, column 31: the declared encoding \"Shift_JIS\" is not that of the file, which begins with UTF-16", false, false},
        {"UTF-16 cut in its last unit", {"UTF-16LE", "UTF-16", true, wide, {}, {}, 1},
         "line 4, column 1: the file ends before the document is complete", true, false},
        {"UTF-32 cut in its last unit", {"UTF-32LE", "UTF-32", true, wide, {}, {}, 1},
         "line 4, column 1: the file ends before the document is complete", true, false},
        {"UTF-32 cut in its last unit by three bytes", {"UTF-32BE", "UTF-32", true, wide, {}, {}, 3},
         "line 4, column 1: the file ends before the document is complete", true, false},
        {"UTF-32 cut in its last unit by two bytes", {"UTF-32LE", "UTF-32", true, wide, {}, {}, 2},
         "line 4, column 1: the file ends before the document is complete", true, false},
        {"UTF-32 BE cut in its last unit by two bytes", {"UTF-32BE", "UTF-32", true, wide, {}, {}, 2},
         "line 4, column 1: the file ends before the document is complete", true, false},
        {"GB18030 cut inside its last character", {"GB18030", "GB18030", false, wide, "\r\n</project>\r\n", "\r\n</project>\x81\x30"},
         "line 3, column 11: the file ends before the document is complete", true, false},
        {"EUC-JP with a sequence it does not have", {"EUC-JP", "EUC-JP", false, QStringLiteral("Z\u00e4hler @"), "@", "\x8F\xA1\xA1"},
         "line 2, column 26: bytes that are not EUC-JP", true, false},
    };
    int number = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray project = c.File.Project();
        const QString qt = CaptionByQt(project);
        // Three outcomes are possible. Where both readers accept the file, Qt's caption has to be
        // the text. Otherwise the row states whether Qt raised an error, and a row with a refusal
        // that Qt still read marks a file that was once accepted with something lost.
        if (c.QtReads && !c.Refusal)
            EXPECT_EQ(qt, c.File.Text);
        else
            EXPECT_EQ(qt.startsWith(QLatin1String("error: ")), !c.QtReads) << qt.toStdString();

        const QString path = Path(QStringLiteral("encoded%1.bpj").arg(++number));
        WriteAll(path, project);
        TProjectTree tree;
        tree.SetCaption("Open project");
        tree.SetFileName(path);
        // ExceptionOf gives the message of the exception, or "(nothing raised)"; a load that
        // returns false fails through the check inside.
        const QString refusal = ExceptionOf([&] { EXPECT_TRUE(tree.LoadFromFile()); });
        if (c.Refusal) {
            EXPECT_TRUE(refusal.startsWith(path + ": " + c.Refusal)) << refusal.toStdString();
            EXPECT_EQ(tree.Caption, "Open project");
        } else {
            EXPECT_EQ(refusal, "(nothing raised)");
            EXPECT_EQ(tree.Caption, c.File.Text);
            // Saved in UTF-16, it reads back the same.
            tree.SetFileName(path + ".saved");
            EXPECT_TRUE(tree.SaveToFile());
            TProjectTree again;
            again.SetFileName(path + ".saved");
            EXPECT_EQ(ExceptionOf([&] { EXPECT_TRUE(again.LoadFromFile()); }), "(nothing raised)");
            EXPECT_EQ(again.Caption, c.File.Text);
        }
        if (!c.Library)
            continue;
        const QString library = Path(QStringLiteral("encoded%1.bxl").arg(number));
        WriteAll(library, c.File.Library());
        // The library reader does not raise an exception: it returns its faults in Problems,
        // beginning with the path and the place just as the project's messages do, and leaves
        // Maker empty.
        const TMBusLibraryContent content = TMBusLibrary::Read(library, QString());
        if (c.Refusal) {
            EXPECT_TRUE(content.Maker.empty());
            EXPECT_TRUE(content.Problems.join('\n').startsWith(library + ": " + c.Refusal)) << content.Problems.join('\n').toStdString();
        } else {
            EXPECT_TRUE(content.Problems.isEmpty()) << content.Problems.join('\n').toStdString();
            // "(none)" takes the place of a missing manufacturer, so the test fails with a
            // readable text and does not reach into an empty list.
            EXPECT_EQ(content.Maker.empty() ? QStringLiteral("(none)") : content.Maker[0].Name, c.File.Text);
        }
    }
}

// A refused file is named with the line and column of the fault itself and the name at fault:
// inside a start tag (a reference in an attribute value, a prefix, an attribute whose prefix
// makes it a second one), on the first line after a byte order mark of any encoding, after
// characters of several bytes or units, and in a file that ends inside its first tags.
TEST_F(ProjectFile_, RefusalsPointAtTheFaultAndNameIt)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<project caption=\"P\">\r\n";
    // The converter's start tag without its end, 255 characters long, to which the cases add
    // attributes of their own.
    const QByteArray converter = QByteArray(kMBus63).replace("/>\r\n", "");
    // The fault is the name in the end tag: the root takes columns 1 to 21, <a> 22 to 24 and "</"
    // 25 and 26, so "b" stands at column 27. In the cases with a mark the number is the same,
    // since the mark takes no column.
    const QString mismatch = QStringLiteral("<project caption=\"P\"><a></b></project>");
    const auto encoded = [](const QString& text, const char* encoding, bool mark) {
        QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encoder.encode(text));
    };
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        int Line;
        int Column;
        const char* Says;
    } cases[] = {
        {"an undefined entity in a long attribute value",
         head + converter + " x=\"" + QByteArray(300, 'v') + "&nbsp;\"/>\r\n</project>", 3, 560, "undefined entity \"nbsp\""},
        {"an undefined entity in a value over two lines", head + "<c a=\"1\"\r\n   b=\"x\r\n\xC3\xA4\xE2\x82\xAC&amp;&#65;&e;\"/></project>",
         5, 13, "undefined entity \"e\""},
        {"an undefined entity in a text", head + "<c>t\xC3\xA4&e;</c></project>", 3, 6, "undefined entity \"e\""},
        {"an attribute's prefix that no declaration binds", head + converter + "\r\n  x:caption=\"1\"/></project>", 4, 3,
         "unbound prefix \"x\" of attribute \"x:caption\""},
        {"a prefix bound only inside an earlier element",
         head + "<a xmlns:x=\"urn:x\" x:b=\"1\"/><c\r\n  d=\"1\" x:b=\"1\"/></project>", 4, 9, "unbound prefix \"x\" of attribute \"x:b\""},
        {"an element's prefix that no declaration binds", head + "  <x:converter a=\"1\"/></project>", 3, 3,
         "unbound prefix \"x\" of element \"x:converter\""},
        {"one attribute through two prefixes of one namespace",
         head + "<c xmlns:p=\"urn:n\">\r\n  <d xmlns:q=\"urn:n\" p:a=\"1\" q:a=\"2\"/></c></project>", 4, 30,
         "duplicate attribute \"q:a\" (the same namespace and name as \"p:a\")"},
        {"an attribute written twice", "<project caption=\"a\" name=\"n\"\r\n caption=\"b\"/>", 2, 2, "duplicate attribute \"caption\""},
        {"a prefix declared empty", head + "<c\r\n xmlns:p=\"\"/></project>", 4, 2, "must not undeclare prefix (\"xmlns:p\")"},
        {"a mismatched end tag", head + "<c>\r\n</d></project>", 4, 3, "mismatched tag \"d\""},
        {"line 1 without a byte order mark", mismatch.toUtf8(), 1, 27, "mismatched tag \"b\""},
        {"line 1 after a UTF-8 byte order mark", encoded(mismatch, "UTF-8", true), 1, 27, "mismatched tag \"b\""},
        {"line 1 after a UTF-16 LE byte order mark", encoded(mismatch, "UTF-16LE", true), 1, 27, "mismatched tag \"b\""},
        {"line 1 after a UTF-16 BE byte order mark", encoded(mismatch, "UTF-16BE", true), 1, 27, "mismatched tag \"b\""},
        {"line 1 after a UTF-32 LE byte order mark", encoded(mismatch, "UTF-32LE", true), 1, 27, "mismatched tag \"b\""},
        {"line 1 after a UTF-32 BE byte order mark", encoded(mismatch, "UTF-32BE", true), 1, 27, "mismatched tag \"b\""},
        {"after characters of GB18030 beyond the BMP",
         encoded(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB18030\"?>\n<project caption=\"\u00e4\u4e2d\U0001F600\" x:a=\"1\"/>"), "GB18030", false),
         2, 24, "unbound prefix \"x\" of attribute \"x:a\""},
        {"a file that ends inside its first tag", "<?xml version=\"1.0\"?>\r\n<project capt", 2, 1,
         "the file ends before the document is complete"},
        {"a file that ends after its declaration", "<?xml version=\"1.0\"?>\r\n", 2, 1, "no XML document (no root element)"},
        {"an empty file", "", 1, 1, "no XML document (no root element)"},
    };
    int number = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = Path(QStringLiteral("refused%1.bpj").arg(++number));
        WriteAll(path, c.Bytes);
        TProjectTree tree;
        tree.SetFileName(path);
        const QString refusal = ExceptionOf([&] { tree.LoadFromFile(); });
        // Compared from the start of the message, so path, line, column and wording have to come
        // in this order; what follows after them is left open.
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("%1: line %2, column %3: %4").arg(path).arg(c.Line).arg(c.Column).arg(c.Says)))
            << refusal.toStdString();
    }
}

// A bad value deep inside a converter names the element that holds it at its own place, not only
// the converter's.
TEST_F(ProjectFile_, ABadValueInsideAConverterNamesItsOwnElementsPlace)
{
    const QString mbus = QString::fromLatin1(kMBus63).replace(
        "/>\r\n", ">\r\n  <meter caption=\"m\"/>\r\n  <meter caption=\"n\" secondary_adr=\"12345\"/>\r\n</converter>\r\n");
    const QString dali = QStringLiteral(
        "<converter type=\"128\" typename=\"TULK-DALI-ETH\" unit=\"1\" device=\"MB/TCP\" baudrate=\"19200\" parity=\"0\" "
        "stops=\"0\" ip=\"10.0.0.2\" port=\"502\" name=\"D\" modbus_adr=\"1\" modbus_br=\"57600\" modbus_pa=\"0\" "
        "modbus_st=\"0\" auto_functions=\"0xFFFFFFFF\" auto_functions_run=\"0xFFFFFFFF\" DALI10_AF_polling_pause=\"0x00000000\" "
        "DALI20_AF_polling_pause=\"0x00000000\" WD_time=\"0xFFFFFFFF\" WD_cmd_1A=\"0xFFFFFFFF\" WD_cmd_1B=\"0xFFFFFFFF\" "
        "WD_cmd_2A=\"0xFFFFFFFF\" WD_cmd_2B=\"0xFFFFFFFF\" WD_cmd_3A=\"0xFFFFFFFF\" WD_cmd_3B=\"0xFFFFFFFF\" "
        "WD_cmd_4A=\"0xFFFFFFFF\" WD_cmd_4B=\"0xFFFFFFFF\" D20_device_cfg1=\"0xFFFFFFFF\" D20_device_cfg2=\"0xFFFFFFFF\" "
        "D20_device_cfg3=\"0xFFFFFFFF\" D20_device_cfg4=\"0xFFFFFFFF\" D20_device_cfg5=\"0xFFFFFFFF\" "
        "D20_device_cfg6=\"0xFFFFFFFF\" D20_device_cfg7=\"0xFFFFFFFF\" D20_device_cfg8=\"0xFFFFFFFF\">\r\n"
        "  <dali20device short_address=\"x\"/>\r\n</converter>\r\n");
    const struct {
        QString Inner;
        const char* Place;
    } cases[] = {
        {mbus, "element \"meter\" (line 6, column 3)"},
        {dali, "element \"dali20device\" (line 5, column 3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Place);
        const QString path = Path("value.bpj");
        WriteAll(path, ProjectFile(c.Inner));
        TProjectTree tree;
        tree.SetFileName(path);
        const QString refusal = ExceptionOf([&] { tree.LoadFromFile(); });
        EXPECT_TRUE(refusal.startsWith(path)) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QString::fromLatin1(c.Place))) << refusal.toStdString();
        EXPECT_EQ(tree.GetConverterCount(), 0);
    }
}

namespace {

// A project whose third line is `inside` between two honest converters, and what its load must
// come to: read whole, or refused with a message that matches.
struct TBudgetShape {
    // Appears in the trace of a failing case.
    const char* What;
    QByteArray Bytes;
    // The limits differ from shape to shape: the length of a file in units, then the constant and
    // the factor of the memory budget.
    TXmlLimits Limits;
    const char* Refusal = nullptr; // a pattern; nullptr: the file reads whole
};

QByteArray ShapedProject(const QByteArray& inside, const QByteArray& head = "<project caption=\"P\">\n")
{
    return head + kMBus63 + inside + "\n" + kMBus63 + "</project>\n";
}

// Calls `piece` with 0 to count - 1 and joins the results, which gives names that differ, such as
// <n0/>, <n1/> and so on; QByteArray::repeated could only repeat one name.
QByteArray Repeated(int count, const std::function<QByteArray(int)>& piece)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += piece(i);
    return bytes;
}

} // namespace

// Every structure a read fills has a shape that makes it large: each is charged to the read's
// budget (four times the file plus a constant, small here), so the file is read whole or refused
// at the place where the budget ran out, and the open project stays as it was.
TEST_F(ProjectFile_, EveryShapeOfAFileReadsWithinTheBudgetOrIsRefusedAtItsPlace)
{
    const qint64 units = 8 * 1024 * 1024;
    // 256 KiB plus four times the file. The shape with 30,000 element names is about 259,000 bytes
    // long, so its budget is about 1.3 million, some 43 for each name, and the table of distinct
    // names uses that up.
    const TXmlLimits small{units, 256 * 1024, 4};
    // A converter's name of 50,000 characters beyond the BMP: SCSU writes one byte for each, which
    // decodes to two UTF-16 units.
    const QString wide = QString::fromUcs4(std::u32string(50000, U'\U0001F600').data(), 50000);
    // 50,000 characters become 50,000 bytes in the file and 100,000 units in memory. A limit of
    // 80,000 units therefore refuses the file though its bytes are fewer, and one of 120,000 takes
    // it.
    const QByteArray scsu = QByteArray("<?xml version=\"1.0\" encoding=\"SCSU\"?>\n<project caption=\"P\">\n")
                            + QStringEncoder("SCSU").encode(QString::fromLatin1(kMBus63).replace("name=\"A\"", "name=\"" + wide + "\""))
                            + "</project>\n";
    // The shapes come in pairs of a kind: a long comment, value or text in a skipped child is
    // dropped as it is read and passes, while the same length inside a converter has to be kept
    // and is refused. Distinct names are refused even in a skipped child, because they fill the
    // reader's tables either way.
    const TBudgetShape shapes[] = {
        {"distinct element names in a skipped child", ShapedProject("<c>" + Repeated(30000, [](int i) { return "<n" + QByteArray::number(i) + "/>"; }) + "</c>"),
         small, "^.*: line 3, column [0-9]+: reading the file needs more than the reader takes in memory for a file of [0-9]+ bytes"},
        {"distinct attributes in a skipped child", ShapedProject("<c" + Repeated(30000, [](int i) { return " a" + QByteArray::number(i) + "=\"\""; }) + "/>"),
         small, "^.*: line 3, column 1: reading the file needs more than the reader takes in memory"},
        {"distinct attributes on a converter",
         ShapedProject(QByteArray(kMBus63).replace("/>", Repeated(30000, [](int i) { return " a" + QByteArray::number(i) + "=\"\""; }) + "/>").trimmed()),
         small, "^.*: line 3, column 1: reading the file needs more than the reader takes in memory"},
        {"an encoding that decodes to more units than it has bytes", scsu, TXmlLimits{80000, 256 * 1024, 4},
         "^.*: the file is too large \\(it decodes to more than 80000 characters\\)"},
        {"the same file within the limit of units", scsu, TXmlLimits{120000, 2 * 1024 * 1024, 4}},
        {"one long comment in a skipped child", ShapedProject("<c><!--" + QByteArray(400000, 'x') + "--></c>"), small},
        {"one long value in a skipped child", ShapedProject("<c a=\"" + QByteArray("&quot;").repeated(60000) + "\"/>"), small},
        {"one long text in a skipped child", ShapedProject("<c>" + QByteArray(400000, 'x') + "</c>"), small},
        // The text stands twice in memory as it is built (the parser's and the element's copy,
        // two bytes a character each): the parser's fits in the budget, both do not.
        {"one long text in a converter",
         ShapedProject(QByteArray(kMBus63).replace("/>", ">" + QByteArray(400000, 'x') + "</converter>").trimmed()), TXmlLimits{units, 192 * 1024, 4},
         "^.*: line 3, column [0-9]+: element \"converter\" \\(line 3, column 1\\) holds more than the reader takes in memory"},
        {"one long value in a converter",
         ShapedProject(QByteArray(kMBus63).replace("name=\"A\"", "name=\"" + QByteArray(400000, 'x') + "\"").trimmed()), TXmlLimits{units, 0, 4},
         "^.*: line 3, column 1: .*more than the reader takes in memory"},
    };
    for (const TBudgetShape& shape : shapes) {
        SCOPED_TRACE(shape.What);
        // Set anew for each shape and undone at the end of the round, so one shape's limits do not
        // reach the next.
        const TXmlLimitsScope limits(shape.Limits);
        const QString path = Path("shape.bpj");
        WriteAll(path, shape.Bytes);
        TProjectTree tree;
        tree.SetCaption("Open project");
        tree.SetFileName(path);
        if (!shape.Refusal) {
            ASSERT_TRUE(tree.LoadFromFile());
            // The expected number is counted in the bytes themselves; the tag is plain ASCII and
            // looks the same in SCSU.
            EXPECT_EQ(tree.GetConverterCount(), shape.Bytes.count("<converter"));
            // Of the shapes that load, the SCSU file alone begins with a declaration, so this
            // picks out the one whose long name has to come back complete.
            if (shape.Bytes.startsWith("<?xml")) {
                EXPECT_EQ(tree.GetConverter(0)->GetName(), wide);
            }
            continue;
        }
        const QString refused = ExceptionOf([&] { tree.LoadFromFile(); });
        EXPECT_TRUE(refused.contains(QRegularExpression(shape.Refusal))) << refused.toStdString();
        EXPECT_TRUE(refused.startsWith(path)) << refused.toStdString();
        EXPECT_EQ(tree.Caption, "Open project");
        // The tree was empty before the load, so any converter here would be a remainder of the
        // refused file; the first one in it was good and had been read by then.
        EXPECT_EQ(tree.GetConverterCount(), 0);
    }
}
