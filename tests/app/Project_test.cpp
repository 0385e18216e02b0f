// The project tree: factory, selection, copy and paste, deletion.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <sys/mman.h>
#include <unistd.h>
#include <set>
#include <typeinfo>

#include "app/Logging.h"
#include "catalogue/Modelcatalogue.h"
#include "app/Project.h"
#include "comm/Baseconverter.h"
#include "dali/Daliconverter.h"
#include "io/Bigioconverter.h"
#include "io/Dmxconverter.h"
#include "io/_1ledconverter.h"
#include "io/_1roconverter.h"
#include "io/_2riconverter.h"
#include "io/_2rtdconverter.h"
#include "io/_4diconverter.h"
#include "io/_slimioconverter.h"
#include "knx/Eibconverter.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"
#include "mbus/Mbusconverter.h"
#include "platform/Edition.h"
#include "platform/ui/Plainlabel.h"

namespace {

// The factory's contract, written out as the model list gives it: class and type codes.
struct TClassRow {
    // Used in the failure message only; the class itself is checked through Is.
    const char* Class;
    // Tests the exact class of a converter, one IsA instance per row.
    std::function<bool(TBaseConverter*)> Is;
    std::vector<std::pair<int, int>> Codes; // inclusive ranges
};

// Compares the dynamic type exactly, where dynamic_cast would also accept a derived class. The
// null check comes first because typeid on a dereferenced null pointer throws.
template <class T> bool IsA(TBaseConverter* c) { return c && typeid(*c) == typeid(T); }

// Written by hand and not read from the catalogue, so that an error in the catalogue shows up as a
// difference. A code that lies in none of the ranges is one the factory has to refuse.
const std::vector<TClassRow>& ClassTable()
{
    // Built at the first call and kept for the whole run, which is why ExpectedClass can return
    // pointers into it.
    static const std::vector<TClassRow> table = {
        {"TMBusConverter", &IsA<TMBusConverter>, {{0, 1}, {8, 9}, {61, 64}, {117, 126}}},
        {"TDaliConverter", &IsA<TDaliConverter>, {{2, 3}, {127, 128}}},
        {"TEibConverter", &IsA<TEibConverter>, {{5, 5}, {11, 11}}},
        {"TDMXConverter", &IsA<TDMXConverter>, {{6, 7}}},
        {"T2RIConverter", &IsA<T2RIConverter>, {{12, 13}, {90, 91}}},
        {"TENOCEANConverter", &IsA<TENOCEANConverter>, {{14, 15}, {67, 67}, {113, 114}}},
        {"TKNXConverter", &IsA<TKNXConverter>, {{16, 17}, {66, 66}, {111, 112}}},
        {"TKNXMBMASTERConverter", &IsA<TKNXMBMASTERConverter>, {{18, 18}}},
        {"T1ROConverter", &IsA<T1ROConverter>, {{21, 22}, {94, 95}}},
        {"T2RTDConverter", &IsA<T2RTDConverter>, {{29, 30}, {71, 71}, {88, 89}}},
        {"T1LEDConverter", &IsA<T1LEDConverter>, {{31, 32}, {106, 107}}},
        {"T4DIConverter", &IsA<T4DIConverter>, {{82, 83}, {92, 93}}},
        {"TSLIMIOConverter", &IsA<TSLIMIOConverter>, {{96, 105}, {109, 110}, {129, 134}}},
        {"TBIGIOConverter", &IsA<TBIGIOConverter>,
         {{37, 45}, {49, 49}, {53, 55}, {57, 58}, {72, 72}, {74, 74}, {84, 84}, {108, 108}, {115, 116},
          {135, 136}, {138, 139}, {141, 142}, {145, 145}, {151, 153}, {176, 178}, {180, 181}, {249, 249},
          {251, 252}}},
    };
    return table;
}

// Searches the ranges with both ends included: 63 falls into {61, 64} and gives the M-Bus row.
// Code 65 lies in no range and gives null, which the factory test reads as "must be refused".
const TClassRow* ExpectedClass(int code)
{
    for (const TClassRow& row : ClassTable())
        for (auto [first, last] : row.Codes)
            if (code >= first && code <= last)
                return &row;
    return nullptr;
}

struct TTransport {
    QString Device, Ip, Port;
};

// Transport defaults by type code; every other model keeps the port's own (COM1, "", "").
TTransport ExpectedTransport(int code)
{
    // The models that come with an address of their own. Being listed here also decides the device
    // and the port below, so a code belongs here only if it has all three defaults.
    static const std::map<int, const char*> ips = {
        {66, "192.168.0.220"}, {112, "192.168.0.220"}, {71, "192.168.0.50"}, {89, "192.168.0.50"},
        {91, "192.168.0.40"},  {93, "192.168.0.41"},   {95, "192.168.0.42"},  {97, "192.168.0.43"},
        {99, "192.168.0.44"},  {101, "192.168.0.51"},  {103, "192.168.0.52"}, {105, "192.168.0.53"},
        {107, "192.168.0.60"}, {110, "192.168.0.190"}, {114, "192.168.0.225"}, {122, "192.168.0.210"},
        {123, "192.168.0.211"}, {124, "192.168.0.212"}, {125, "192.168.0.213"}, {126, "192.168.0.214"},
        {128, "192.168.0.191"}, {130, "192.168.0.20"}, {132, "192.168.0.21"}, {134, "192.168.0.45"},
        {135, "192.168.1.10"}, {136, "192.168.1.11"}, {138, "192.168.1.13"}, {139, "192.168.1.14"},
        {141, "192.168.1.16"}, {142, "192.168.1.17"}, {145, "192.168.1.20"}, {151, "192.168.1.26"},
        {152, "192.168.1.27"}, {153, "192.168.1.28"}, {176, "192.168.1.51"}, {177, "192.168.1.52"},
        {178, "192.168.1.53"}, {180, "192.168.1.55"}, {181, "192.168.1.56"},
    };
    if (auto it = ips.find(code); it != ips.end())
        return {"MB/TCP", it->second, "502"};
    // Ethernet models without a default address: the device is set, but address and port stay
    // empty until the user enters them. They must be tested before the serial fallback.
    if ((code >= 61 && code <= 64) || code == 67)
        return {"MB/TCP", "", ""};
    return {"COM1", "", ""};
}

// Counts by the end of the line, because the time stamp and the device tag stand in front of the
// text. The log is one instance shared by the whole test program, so callers take the count before
// an action and compare the difference, not the total.
int CountLines(const QString& text)
{
    int n = 0;
    for (const QString& line : TLogging::Instance()->Lines())
        n += line.endsWith(text) ? 1 : 0;
    return n;
}

TTreeNode* NodeOf(TBaseConverter* c) { return c->GetTreeNode(); }

} // namespace

// What a row shows of a name (the tree, every list and grid): each line break and every other
// control character but the tab is one blank, everything else stays; the length does not change.
TEST(OneLineText, EveryLineBreakAndControlButTheTabIsOneBlank)
{
    // A replacement is made character by character, so CR LF gives two blanks and not one. The
    // no-break space lies directly behind the last C1 control and must stay as it is.
    const struct {
        const char* What;
        QString Name;
        QString Shown;
    } cases[] = {
        {"plain", "Hall B", "Hall B"},
        {"LF", "Hall\nB", "Hall B"},
        {"CR LF", "Hall\r\nB", "Hall  B"},
        {"line and paragraph separator", QStringLiteral("A\u2028B\u2029C"), "A B C"},
        {"NEL (C1)", QStringLiteral("A\u0085B"), "A B"},
        {"first and last C1", QStringLiteral("\u0080A\u009F"), " A "},
        {"C0 and DEL", QString("A") + QChar(1) + "B" + QChar(0x1F) + "C" + QChar(0x7F), "A B C "},
        {"tab kept", "A\tB", "A\tB"},
        {"no control: NBSP, U+00A0 and later", QStringLiteral("A\u00A0B\u00E4"), QStringLiteral("A\u00A0B\u00E4")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(OneLineText(c.Name), c.Shown);
        // An equal length means that a position in the shown text is the same position in the
        // name.
        EXPECT_EQ(OneLineText(c.Name).size(), c.Name.size());
    }
    // Goes through the first 256 codes one by one, which fixes the borders: 0x1F and 0x7F break a
    // line, 0x20, 0x7E and 0xA0 do not. The separators U+2028 and U+2029 lie above this range and
    // are covered by the cases before.
    for (char16_t code = 0; code < 0x100; ++code) {
        const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
        // The tab is the one control that is taken out of the rule.
        EXPECT_EQ(BreaksNameLine(QChar(code)), control && code != u'\t') << int(code);
    }
}

namespace {

// A text of `claimed` characters of which only the first page can be read: the rest of its
// address space is reserved without access, so that reading past the first page ends the test
// program with a segmentation fault. No memory is taken for what cannot be read.
class TTextReadableAtTheStart {
public:
    // The size is given in UTF-16 units of two bytes, so 64 M characters reserve 128 MB of address
    // space.
    explicit TTextReadableAtTheStart(qsizetype claimed) : Bytes(size_t(claimed) * sizeof(char16_t))
    {
        // Asked at run time, since the page size differs between systems and mprotect works on
        // whole pages.
        Page = size_t(sysconf(_SC_PAGESIZE));
        // Reserves the range with no access rights at all. Touching any part that is not opened
        // afterwards raises a segmentation fault, which is how the test notices a read too far.
        Base = mmap(nullptr, Bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        // Opens the first page alone for reading and writing. If either step fails, Base becomes
        // null and Ready() reports it.
        if (Base == MAP_FAILED || mprotect(Base, Page, PROT_READ | PROT_WRITE) != 0)
            Base = nullptr;
    }
    ~TTextReadableAtTheStart()
    {
        if (Base)
            munmap(Base, Bytes);
    }
    // A copy would hold the same address and unmap the range a second time.
    TTextReadableAtTheStart(const TTextReadableAtTheStart&) = delete;
    TTextReadableAtTheStart& operator=(const TTextReadableAtTheStart&) = delete;

    // Has to be checked before Start() or Text() is used, because both hand out Base as it is.
    bool Ready() const { return Base != nullptr; }
    // In characters, not bytes: a page of 4096 bytes holds 2048 of them.
    qsizetype Readable() const { return qsizetype(Page / sizeof(char16_t)); }
    char16_t* Start() { return static_cast<char16_t*>(Base); }
    // The whole text, without a copy.
    QString Text() const
    {
        // fromRawData keeps pointing at the mapped memory, so the string must not outlive this
        // object. An ordinary QString would copy the whole range and fault on the second page.
        return QString::fromRawData(static_cast<const QChar*>(Base), qsizetype(Bytes / sizeof(char16_t)));
    }

private:
    // Length of the whole reservation; munmap needs it to release the unreadable part too.
    size_t Bytes;
    size_t Page = 0;
    void* Base = nullptr;
};

} // namespace

// A text longer than a row shows is cut after ShownTextLength characters with an ellipsis; a
// character outside the Basic Multilingual Plane at the cut goes whole or not at all; every line
// break and control in what is shown is a blank.
TEST(OneLineText, ALongTextShowsItsStartAndAnEllipsis)
{
    const QString ellipsis(QChar(0x2026));
    // "Hall\nB" has 6 characters, so with the padding the text is exactly ShownTextLength long,
    // the longest one shown without an ellipsis.
    const QString start = QStringLiteral("Hall\nB") + QString(ShownTextLength - 6, u'x');
    const QString face = QStringLiteral("\U0001F600");   // two UTF-16 code units
    // The last two cases set the pair around the cut. After ShownTextLength - 1 letters only its
    // first half would fit, so the whole pair is dropped and the text is one character shorter;
    // after ShownTextLength - 2 letters it fits exactly and stays.
    const struct {
        const char* What;
        QString Name;
        QString Shown;
    } cases[] = {
        {"as long as a row shows", start, QStringLiteral("Hall B") + QString(ShownTextLength - 6, u'x')},
        {"one character longer", start + u'y', QStringLiteral("Hall B") + QString(ShownTextLength - 6, u'x') + ellipsis},
        {"a control after the cut", start + u'\n' + u'z', QStringLiteral("Hall B") + QString(ShownTextLength - 6, u'x') + ellipsis},
        {"a pair across the cut", QString(ShownTextLength - 1, u'a') + face + u'b', QString(ShownTextLength - 1, u'a') + ellipsis},
        {"a pair before the cut", QString(ShownTextLength - 2, u'a') + face + u'b', QString(ShownTextLength - 2, u'a') + face + ellipsis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(OneLineText(c.Name), c.Shown);
    }
}

// However long the text, the row's text is read and copied only as far as it shows it: a text of
// 64 M characters whose first page alone can be read gives its start and the ellipsis (a look at
// any character further on would end the program), with and without line breaks to make blanks.
TEST(OneLineText, AVeryLongTextIsReadOnlyAsFarAsARowShowsIt)
{
    // Both passes are needed because text with a line break has to be changed while plain letters
    // could be passed on as they are, and either way must stop in time.
    for (const bool breaks : {false, true}) {
        SCOPED_TRACE(breaks ? "with line breaks" : "letters only");
        // 64 shifted left by 20 is 67108864 characters, all claimed by the string's size but
        // readable only in the first page.
        TTextReadableAtTheStart text(qsizetype(64) << 20);
        ASSERT_TRUE(text.Ready());
        // The readable part must be longer than what a row shows; otherwise correct code would
        // fault as well and the test would prove nothing.
        ASSERT_GT(text.Readable(), ShownTextLength);
        QString expected;
        for (qsizetype i = 0; i < text.Readable(); ++i) {
            // The letters run from A to Z and start again, so a shifted or repeated piece would
            // show. In the second pass the characters at 49, 99, 149 and so on are line feeds.
            const char16_t c = breaks && i % 50 == 49 ? u'\n' : char16_t(u'A' + i % 26);
            text.Start()[i] = c;
            // The whole page is filled, but only the part a row shows goes into the expected text,
            // with its line feeds already turned into blanks.
            if (i < ShownTextLength)
                expected += c == u'\n' ? u' ' : c;
        }
        const QString shown = OneLineText(text.Text());
        // The shown characters and one more for the ellipsis.
        EXPECT_EQ(shown.size(), ShownTextLength + 1);
        EXPECT_EQ(shown, expected + QChar(0x2026));
    }
}

TEST(ProjectTree, StartsWithOnlyTheRoot)
{
    TProjectTree tree;
    ASSERT_EQ(tree.rowCount(), 1);
    EXPECT_EQ(tree.Root()->Text(), "New Project");
    EXPECT_EQ(tree.Caption, "New Project");
    EXPECT_EQ(tree.FileName, "");
    EXPECT_FALSE(tree.HasFile);
    EXPECT_EQ(tree.ClipboardNode, nullptr);
    EXPECT_EQ(tree.GetConverterCount(), 0);
    // A position without a converter gives null and does not throw. Callers can use that to detect
    // the end of the list.
    EXPECT_EQ(tree.GetConverter(0), nullptr);
    // The root counts as selected from the start, so Copy, Paste and the selection queries have a
    // node to look at in an empty project.
    EXPECT_EQ(tree.Selected(), tree.Root());
}

// Every type code from -5 to 300: the class of the table with the catalogue's name and the
// transport defaults, or "Could not add device!" with the tree unchanged.
TEST(ProjectTree, FactoryCreatesExactlyTheTableOfModels)
{
    // One tree takes all models in turn, so the position of each new converter and the unchanged
    // count after a refusal are tested in a filled tree as well.
    TProjectTree tree;
    int created = 0;
    int expectedCount = 0;
    // Starts below zero and ends above the highest code of the table, 252, so both outer sides are
    // tried along with the gaps between the ranges.
    for (int code = -5; code <= 300; ++code) {
        SCOPED_TRACE(code);
        const TClassRow* expected = ExpectedClass(code);
        const int before = tree.GetConverterCount();
        if (!expected) {
            // Written as try and catch because the text of the exception is part of the contract;
            // EXPECT_THROW would check its type alone.
            try {
                tree.AddDevice(code);
                ADD_FAILURE() << "created";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "Could not add device!");
            }
            // A refusal must leave no half-added converter behind, and the next code relies on the
            // count being right.
            EXPECT_EQ(tree.GetConverterCount(), before);
            EXPECT_FALSE(TProjectTree::IsCreatable(code));
            continue;
        }
        ++expectedCount;
        TBaseConverter* c = tree.AddDevice(code);
        ++created;
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(expected->Is(c)) << "not a " << expected->Class;
        EXPECT_EQ(c->GetTypeCode(), code);
        // A new converter takes its model's name until the user renames it.
        EXPECT_EQ(c->GetName(), ModelCatalogue::ModelName(code));
        EXPECT_EQ(c->GetUnitAddress(), 255);
        const TTransport t = ExpectedTransport(code);
        EXPECT_EQ(c->GetDevice(), t.Device);
        EXPECT_EQ(c->GetIp(), t.Ip);
        EXPECT_EQ(c->GetPort(), t.Port);
        ASSERT_EQ(tree.GetConverterCount(), before + 1);
        // New converters go to the end, so the count before the call is the index of the new one.
        EXPECT_EQ(tree.GetConverter(before), c);
        TTreeNode* node = NodeOf(c);
        ASSERT_NE(node, nullptr);
        // The node stores the item as a TProjectItem pointer, so the converter is converted to the
        // same base before the addresses are compared.
        EXPECT_EQ(node->Object(), static_cast<TProjectItem*>(c));
        EXPECT_EQ(node->Text(), c->GetCaption());
        EXPECT_EQ(node->ImageIndex(), ImgConverter);
        // The root is level 0 and converters sit on level 1. The rules for selecting and pasting
        // depend on this.
        EXPECT_EQ(node->Level(), 1);
        EXPECT_TRUE(tree.Root()->Expanded());
        // The tree must have connected its own handler, or the converter's status texts would not
        // get any further.
        EXPECT_TRUE(c->OnStatus != nullptr);
    }
    // The number of codes in the class table, counted by the loop. It fails when a range in the
    // table is changed by mistake, even if the factory was changed in the same way.
    EXPECT_EQ(expectedCount, 115);
    EXPECT_EQ(created, expectedCount);
}

TEST(ProjectTree, NewMBusConverterDefaults)
{
    TProjectTree tree;
    auto* c = dynamic_cast<TMBusConverter*>(tree.AddDevice(118));
    ASSERT_NE(c, nullptr);
    // Code 118 is an 8-meter model, and the capacity has to come from its type code, as nothing
    // else was set.
    EXPECT_EQ(c->Meters.Capacity(), 8);
    EXPECT_EQ(c->SlaveStates.size(), 24u);
    EXPECT_EQ(c->ModbusAddress, 255);
    EXPECT_EQ(c->ModbusBaudrate, 57600u);
    EXPECT_EQ(c->ModbusParity, 0);
    EXPECT_EQ(c->ModbusTwoStopBits, 0);
    EXPECT_EQ(c->MBusBaudCode, 0);
    EXPECT_EQ(c->MBusTimeout, 65535);
    EXPECT_EQ(c->MBusPollTimeout, 65535);
    auto* older = dynamic_cast<TMBusConverter*>(tree.AddDevice(0));
    ASSERT_NE(older, nullptr);
    // The starting value depends on the model: code 0 holds 1 in the field where code 118 holds
    // 57600. Code that reads the field has to take the model into account.
    EXPECT_EQ(older->ModbusBaudrate, 1u);
}

TEST(ProjectTree, StatusOfEveryConverterReachesTheTreesHandler)
{
    TProjectTree tree;
    QString seen;
    TBaseConverter* from = nullptr;
    // Connected before the converter is added. The tree's handler passes on the sender with the
    // text, so one function can serve all converters.
    tree.OnConverterStatus = [&](TBaseConverter* sender, const QString& text, int) {
        from = sender;
        seen = text;
    };
    TBaseConverter* c = tree.AddDevice(9);
    c->DoStatus("Working", 500);
    EXPECT_EQ(seen, "Working");
    EXPECT_EQ(from, c);
}

// The older build knows type codes up to 116 only.
TEST(ProjectTree, OlderBuildRefusesTheNewerModels)
{
    TScopedEdition older(Edition2020());
    TProjectTree tree;
    // 117 is the first code above the older build's limit and 252 the highest one in the table.
    // The ones between them belong to M-Bus, DALI, SLIM IO and BIG IO models that the current
    // build does create.
    for (int code : {117, 121, 126, 127, 128, 129, 135, 181, 249, 252}) {
        SCOPED_TRACE(code);
        EXPECT_THROW(tree.AddDevice(code), Exception);
        EXPECT_FALSE(TProjectTree::IsCreatable(code));
    }
    EXPECT_EQ(tree.GetConverterCount(), 0);
    // An Ethernet gateway from below the limit still gets its transport device there, with no
    // address preset.
    TBaseConverter* eth = tree.AddDevice(61);
    EXPECT_EQ(eth->GetDevice(), "MB/TCP");
    EXPECT_EQ(eth->GetIp(), "");
    EXPECT_NE(tree.AddDevice(9), nullptr);
}

TEST(ProjectTree, SelectedConverterWalksUpToLevelOne)
{
    TProjectTree tree;
    // The root is selected here, and there is no converter above it to find. Code that only wants
    // to know should ask IsConverterSelected, which answers false without throwing.
    try {
        tree.GetSelectedConverter();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "No device selected!");
    }
    EXPECT_FALSE(tree.IsConverterSelected());
    auto* first = dynamic_cast<TMBusConverter*>(tree.AddDevice(1));
    auto* second = dynamic_cast<TMBusConverter*>(tree.AddDevice(119));
    // The meter's node is on level 2, so the search has to climb one step to reach its converter.
    TMBusMeter* meter = second->Meters.AddMeter(NodeOf(second), 5);
    tree.Select(meter->TreeNode);
    EXPECT_EQ(tree.GetSelectedConverter(), second);
    EXPECT_TRUE(tree.IsConverterSelected());
    tree.Select(NodeOf(first));
    EXPECT_EQ(tree.GetSelectedConverter(), first);
    EXPECT_EQ(tree.GetConverter(1), second);
    // An index behind the last converter and a negative one both give null.
    EXPECT_EQ(tree.GetConverter(2), nullptr);
    EXPECT_EQ(tree.GetConverter(-1), nullptr);
    // The entry put in beforehand must be gone afterwards: the list is replaced, not appended to.
    QStringList captions{"stale"};
    second->SetName("Boiler room");
    tree.GetConverterCaptions(captions);
    // A caption is the name followed by the model in brackets. The first converter was not
    // renamed, so its model name stands there twice.
    EXPECT_EQ(captions, QStringList({"TULK-MBUS2-MODBUS - [TULK-MBUS2-MODBUS]", "Boiler room - [TULK-MBUS24-SIO]"}));
    // Renaming also has to reach the node's text, although nothing here asks the tree to refresh
    // it.
    EXPECT_EQ(NodeOf(second)->Text(), "Boiler room - [TULK-MBUS24-SIO]");
}

TEST(ProjectTree, CopyWithTheRootSelectedEmptiesTheClipboard)
{
    TProjectTree tree;
    TBaseConverter* c = tree.AddDevice(8);
    tree.Select(NodeOf(c));
    ASSERT_TRUE(tree.Copy());
    EXPECT_EQ(tree.ClipboardNode, NodeOf(c));
    tree.Select(tree.Root());
    // The clipboard still holds the converter at this point, so pasting at the root is allowed
    // until Copy is called there.
    EXPECT_TRUE(tree.CanPaste());
    // The root itself cannot be copied. Copy reports that with false and also drops what was held
    // before, so an older copy is not pasted by surprise.
    EXPECT_FALSE(tree.Copy());
    EXPECT_EQ(tree.ClipboardNode, nullptr);
    EXPECT_FALSE(tree.CanPaste());
    // With an empty clipboard Paste does nothing and raises nothing; the count below shows that no
    // converter was added.
    tree.Paste();
    EXPECT_EQ(tree.GetConverterCount(), 1);
}

// A converter is pasted with the root selected: a new converter of its type code that takes
// the copied one's state at the time of pasting, meters and datapoints included.
TEST(ProjectTree, PastedConverterCopiesSettingsAndMeters)
{
    TProjectTree tree;
    auto* source = dynamic_cast<TMBusConverter*>(tree.AddDevice(124));
    source->SetName("Heating");
    source->SetUnitAddress(17);
    tree.Select(NodeOf(source));
    // The clipboard keeps the node of the source, not a snapshot of its settings.
    ASSERT_TRUE(tree.Copy());
    // Changed after the copy: the paste takes the state of the moment.
    source->ModbusAddress = 3;
    source->SetModbusParity(2);
    source->SetMBusBaudIndex(6);
    source->SetMBusTimeout(500);
    TMBusMeter* m = source->Meters.AddMeter(NodeOf(source), 4);
    m->SetName("Water");
    // The datapoint lies two levels below the converter, so it arrives only if the copy goes down
    // through the meters.
    m->Datapoints.AddDatapoint(7)->Caption = "Volume";
    tree.Select(tree.Root());
    ASSERT_TRUE(tree.CanPaste());
    tree.Paste();
    ASSERT_EQ(tree.GetConverterCount(), 2);
    // The copy is added behind the source, at index 1.
    auto* copy = dynamic_cast<TMBusConverter*>(tree.GetConverter(1));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->GetTypeCode(), 124);
    EXPECT_EQ(copy->GetName(), "Heating");
    EXPECT_EQ(copy->GetUnitAddress(), 17);
    EXPECT_EQ(copy->ModbusAddress, 3);
    EXPECT_EQ(copy->ModbusParity, 2);
    EXPECT_EQ(copy->MBusBaudCode, 6);
    EXPECT_EQ(copy->MBusTimeout, 500);
    ASSERT_EQ(copy->Meters.Count(), 1);
    TMBusMeter* pasted = copy->Meters.GetMeter(0);
    // The meter must be a new object. If both converters shared it, a change in one would show in
    // the other.
    EXPECT_NE(pasted, m);
    EXPECT_EQ(pasted->Caption, "Water");
    EXPECT_EQ(pasted->PrimaryAddress, 4);
    ASSERT_EQ(pasted->Datapoints.Count(), 1);
    EXPECT_EQ(pasted->Datapoints.GetDatapoint(0)->Caption, "Volume");
    EXPECT_EQ(pasted->Datapoints.GetDatapoint(0)->Index, 7);
    // The copy's meter hangs below the copy's node and points at the copy's meter.
    TTreeNode* copyNode = NodeOf(copy);
    // Exactly one node: the meter must not be shown a second time by the paste.
    ASSERT_EQ(copyNode->Count(), 1);
    EXPECT_EQ(copyNode->Item(0)->Object(), static_cast<TProjectItem*>(pasted));
    EXPECT_EQ(pasted->TreeNode, copyNode->Item(0));
    EXPECT_EQ(copyNode->Item(0)->Text(), "Water");
}

TEST(ProjectTree, MeterPastesIntoAnotherMBusConverterOnly)
{
    TProjectTree tree;
    auto* from = dynamic_cast<TMBusConverter*>(tree.AddDevice(118));
    auto* to = dynamic_cast<TMBusConverter*>(tree.AddDevice(126));
    TMBusMeter* m = from->Meters.AddMeter(NodeOf(from), 12);
    m->SetSecondaryAddressText("07012C2D12345678");
    tree.Select(m->TreeNode);
    ASSERT_TRUE(tree.Copy());
    // Level rule: a meter needs a converter selected.
    tree.Select(tree.Root());
    EXPECT_FALSE(tree.CanPaste());
    // The copied meter's own node is no valid target: here the meter needs the converter itself
    // selected.
    tree.Select(m->TreeNode);
    EXPECT_FALSE(tree.CanPaste());
    // The models differ, 118 and 126, but both are the same M-Bus converter class, which is what
    // allows the paste.
    tree.Select(NodeOf(to));
    ASSERT_TRUE(tree.CanPaste());
    tree.Paste();
    ASSERT_EQ(to->Meters.Count(), 1);
    EXPECT_EQ(to->Meters.GetMeter(0)->PrimaryAddress, 12);
    EXPECT_EQ(to->Meters.GetMeter(0)->GetSecondaryAddressText(), "07012C2D12345678");
    EXPECT_EQ(to->Meters.GetMeter(0)->Caption, "Meter 1");
    EXPECT_EQ(NodeOf(to)->Item(0)->Object(), static_cast<TProjectItem*>(to->Meters.GetMeter(0)));
    // The source keeps its meter, so this is a copy and not a move.
    EXPECT_EQ(from->Meters.Count(), 1);
}

TEST(ProjectTree, PasteIntoAFullMeterListRaisesAndAddsNothing)
{
    TProjectTree tree;
    auto* from = dynamic_cast<TMBusConverter*>(tree.AddDevice(8));
    auto* to = dynamic_cast<TMBusConverter*>(tree.AddDevice(61)); // 2 meters
    TMBusMeter* m = from->Meters.AddMeter(NodeOf(from), 1);
    // Fills both places of the target, so the paste is the third meter and has to be refused.
    to->Meters.AddMeter(NodeOf(to), 1);
    to->Meters.AddMeter(NodeOf(to), 2);
    tree.Select(m->TreeNode);
    tree.Copy();
    tree.Select(NodeOf(to));
    // Paste passes the meter list's exception on to the caller, and its text is what gets checked.
    try {
        tree.Paste();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "There are no more meters allowed for this device!");
    }
    EXPECT_EQ(to->Meters.Count(), 2);
    // The node count is checked along with the meters: a node added before the list refused would
    // be left without an item.
    EXPECT_EQ(NodeOf(to)->Count(), 2);
}

TEST(ProjectTree, DeletingAConverterNodeDestroysItOnceAndEmptiesTheClipboard)
{
    TProjectTree tree;
    TBaseConverter* rtd = tree.AddDevice(89);
    auto* c = dynamic_cast<TMBusConverter*>(tree.AddDevice(9));
    TMBusMeter* m = c->Meters.AddMeter(NodeOf(c), 1);
    // Puts a meter of the second converter on the clipboard, so that deleting its converter later
    // removes the copied node from above.
    tree.Select(m->TreeNode);
    ASSERT_TRUE(tree.Copy());
    // The difference of one line per deletion is how the test sees that the converter was
    // destroyed once and not twice.
    int before = CountLines("Deleting device");
    tree.DeleteNode(NodeOf(rtd));
    EXPECT_EQ(CountLines("Deleting device"), before + 1);
    // The later converter moves up, so index 0 now names the other one.
    EXPECT_EQ(tree.GetConverter(0), c);
    // Deleting a converter that has nothing to do with the copied node leaves the clipboard as it
    // was.
    EXPECT_EQ(tree.ClipboardNode, m->TreeNode);
    before = CountLines("Deleting device");
    tree.DeleteNode(NodeOf(c));
    EXPECT_EQ(CountLines("Deleting device"), before + 1);
    EXPECT_EQ(tree.GetConverterCount(), 0);
    // The copied meter went with its converter. A clipboard still pointing there would let the
    // next Paste read a destroyed node.
    EXPECT_EQ(tree.ClipboardNode, nullptr);
    tree.Select(tree.Root());
    EXPECT_FALSE(tree.CanPaste());
    tree.Paste();
    EXPECT_EQ(tree.GetConverterCount(), 0);
}

// An item that goes clears its node's data; the remove command then deletes the node, and
// node i keeps showing item i.
TEST(ProjectTree, DeletingAMeterClearsItsNodeData)
{
    TProjectTree tree;
    auto* c = dynamic_cast<TMBusConverter*>(tree.AddDevice(63));
    c->Meters.AddMeter(NodeOf(c), 1);
    TMBusMeter* second = c->Meters.AddMeter(NodeOf(c), 2);
    c->Meters.AddMeter(NodeOf(c), 3);
    // Taken before the deletion, because afterwards the meter is gone and its TreeNode can no
    // longer be read.
    TTreeNode* node = second->TreeNode;
    c->Meters.Delete(1);
    // The node outlives its item for a moment, so anything that reads a node's object must be
    // ready for null.
    EXPECT_EQ(node->Object(), nullptr);
    tree.DeleteNode(node);
    // The first and the third meter are left. The loop then checks that the nodes and the list
    // closed the gap in the same way.
    ASSERT_EQ(NodeOf(c)->Count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(NodeOf(c)->Item(i)->Object(), static_cast<TProjectItem*>(c->Meters.GetMeter(i)));
    EXPECT_EQ(tree.GetConverterCount(), 1);
}

TEST(ProjectTree, NewProjectUnlinksItemsAndLeavesOnlyTheRoot)
{
    TProjectTree tree;
    auto* c = dynamic_cast<TMBusConverter*>(tree.AddDevice(0));
    TMBusMeter* m = c->Meters.AddMeter(NodeOf(c), 1);
    TTreeNode* meterNode = m->TreeNode;
    // Cuts the link on both sides, the node's object and the meter's TreeNode, while the meter
    // itself stays alive and can still be read here.
    tree.ClearConverterNode(NodeOf(c));
    EXPECT_EQ(meterNode->Object(), nullptr);
    EXPECT_EQ(m->TreeNode, nullptr);
    // Caption, file name and file flag are set to values other than the defaults, so that the
    // checks at the end show a real reset.
    tree.SetCaption("Plant");
    tree.FileName = "x.bpj";
    tree.HasFile = true;
    tree.AddDevice(1);
    const int before = CountLines("Deleting device");
    tree.NewProject();
    // Two converters were in the tree, so two deletions must be logged.
    EXPECT_EQ(CountLines("Deleting device"), before + 2);
    ASSERT_EQ(tree.rowCount(), 1);
    EXPECT_EQ(tree.Root()->Count(), 0);
    EXPECT_EQ(tree.Root()->Text(), "New Project");
    EXPECT_EQ(tree.Caption, "New Project");
    EXPECT_EQ(tree.FileName, "");
    EXPECT_FALSE(tree.HasFile);
}

TEST(ProjectTree, SetCaptionRenamesTheRoot)
{
    TProjectTree tree;
    tree.SetCaption("Building A");
    EXPECT_EQ(tree.Root()->Text(), "Building A");
    EXPECT_EQ(tree.Caption, "Building A");
}

TEST(ProjectTree, NewerDaliGatewaysGetTheirTwoFolders)
{
    TProjectTree tree;
    TBaseConverter* eth = tree.AddDevice(128);
    TTreeNode* node = NodeOf(eth);
    ASSERT_EQ(node->Count(), 2);
    EXPECT_EQ(node->Item(0)->Text(), "DALI 1.0 lamps");
    EXPECT_EQ(node->Item(0)->ImageIndex(), ImgDaliLampsFolder);
    // A folder is a node without an item, so null is its normal state. Code that walks the tree
    // cannot take each node on this level for an item.
    EXPECT_EQ(node->Item(0)->Object(), nullptr);
    EXPECT_EQ(node->Item(1)->Text(), "DALI 2.0 devices");
    EXPECT_EQ(node->Item(1)->ImageIndex(), ImgDaliDevicesFolder);
    EXPECT_EQ(node->Item(1)->Object(), nullptr);
    EXPECT_TRUE(node->Expanded());
    EXPECT_EQ(NodeOf(tree.AddDevice(127))->Count(), 2);
    // Codes 2 and 3 are the older DALI gateways. They get no folders, and their lamps hang
    // directly below the gateway.
    EXPECT_EQ(NodeOf(tree.AddDevice(2))->Count(), 0);
    EXPECT_EQ(NodeOf(tree.AddDevice(3))->Count(), 0);
    // A folder belongs to its gateway.
    tree.Select(node->Item(1));
    EXPECT_EQ(tree.GetSelectedConverter(), eth);
}

// A DALI 1.0 lamp copied from a type-127 gateway lands in the lamps folder of a type-128
// gateway whatever level-2 node of it is selected; a DALI-2 device in the devices folder.
TEST(ProjectTree, DaliItemsPasteIntoTheirFolder)
{
    TProjectTree tree;
    auto* from = dynamic_cast<TDaliConverter*>(tree.AddDevice(127));
    auto* to = dynamic_cast<TDaliConverter*>(tree.AddDevice(128));
    auto* mbus = dynamic_cast<TMBusConverter*>(tree.AddDevice(0));
    TMBusMeter* meter = mbus->Meters.AddMeter(NodeOf(mbus), 1);
    // Both items are put below the folder nodes by hand: item 0 is the lamps folder and item 1 the
    // devices folder.
    TDaliLamp* lamp = from->lamps->Add(NodeOf(from)->Item(0), 9);
    TDaliDevice* device = from->devices->Add(NodeOf(from)->Item(1), 4);

    ASSERT_EQ(lamp->TreeNode, NodeOf(from)->Item(0)->Item(0));
    tree.Select(lamp->TreeNode);
    ASSERT_TRUE(tree.Copy());
    tree.Select(NodeOf(to)->Item(1)); // the devices folder: the lamp still goes to the lamps
    ASSERT_TRUE(tree.CanPaste());
    // The log line is counted to show that the paste went through the lamp's own branch.
    const int before = CountLines("Pasting new dali lamp");
    tree.Paste();
    EXPECT_EQ(CountLines("Pasting new dali lamp"), before + 1);
    ASSERT_EQ(to->lamps->Count(), 1);
    EXPECT_EQ(to->lamps->GetLamp(0)->short_address, 9);
    EXPECT_EQ(NodeOf(to)->Item(0)->Count(), 1);
    // The folder that was selected stays empty; the kind of the copied item decides where it goes,
    // not the selection.
    EXPECT_EQ(NodeOf(to)->Item(1)->Count(), 0);
    EXPECT_EQ(to->devices->Count(), 0);

    tree.Select(NodeOf(from)->Item(1)->Item(0));
    EXPECT_EQ(NodeOf(from)->Item(1)->Item(0)->Object(), static_cast<TProjectItem*>(device));
    ASSERT_TRUE(tree.Copy());
    // The same test the other way round: a device is pasted while the lamps folder is selected.
    tree.Select(NodeOf(to)->Item(0));
    tree.Paste();
    ASSERT_EQ(to->devices->Count(), 1);
    EXPECT_EQ(NodeOf(to)->Item(1)->Count(), 1);
    EXPECT_EQ(to->devices->GetDevice(0)->short_address, 4);
    EXPECT_EQ(NodeOf(to)->Item(1)->Item(0)->Object(), static_cast<TProjectItem*>(to->devices->GetDevice(0)));

    // With a meter node of an M-Bus converter selected the level rule holds, but nothing lands.
    tree.Select(meter->TreeNode);
    EXPECT_TRUE(tree.CanPaste());
    // Counts lines that end in "Paste". The line "Pasting new dali lamp" ends differently and is
    // not counted, so the difference stays one.
    const int pastes = CountLines("Paste");
    tree.Paste();
    EXPECT_EQ(CountLines("Paste"), pastes + 1);
    // The device on the clipboard found no place in an M-Bus converter, so neither the meter list
    // nor the meter's node may have grown.
    EXPECT_EQ(mbus->Meters.Count(), 1);
    EXPECT_EQ(meter->TreeNode->Count(), 0);
}

// Level 2: a meter does not go into a DALI gateway, a lamp of an older DALI gateway goes into
// another one, and an EIB group into another EIB gateway.
TEST(ProjectTree, ItemPasteNeedsTheSameConverterClass)
{
    TProjectTree tree;
    auto* mbus = dynamic_cast<TMBusConverter*>(tree.AddDevice(118));
    // The variables here are named after type codes: dali2 is code 2 and dali3 is code 3, both
    // older gateways without folders.
    auto* dali2 = dynamic_cast<TDaliConverter*>(tree.AddDevice(2));
    auto* dali3 = dynamic_cast<TDaliConverter*>(tree.AddDevice(3));
    auto* eib5 = dynamic_cast<TEibConverter*>(tree.AddDevice(5));
    auto* eib11 = dynamic_cast<TEibConverter*>(tree.AddDevice(11));
    TMBusMeter* meter = mbus->Meters.AddMeter(NodeOf(mbus), 1);
    TDaliLamp* lamp = dali2->lamps->Add(NodeOf(dali2), 17);
    TEibGroup* group = eib5->Groups.AddGroup(NodeOf(eib5));
    (void)lamp;
    (void)group;

    tree.Select(meter->TreeNode);
    tree.Copy();
    tree.Select(NodeOf(dali3));
    EXPECT_FALSE(tree.CanPaste());
    // Calling Paste although CanPaste said no must be harmless, since the target's class is
    // checked again there.
    tree.Paste();
    EXPECT_EQ(dali3->lamps->Count(), 0);

    // With no folders in this model, the lamp is the first node below the gateway itself.
    tree.Select(NodeOf(dali2)->Item(0));
    tree.Copy();
    tree.Select(NodeOf(dali3));
    ASSERT_TRUE(tree.CanPaste());
    tree.Paste();
    ASSERT_EQ(dali3->lamps->Count(), 1);
    EXPECT_EQ(dali3->lamps->GetLamp(0)->short_address, 17);
    EXPECT_EQ(NodeOf(dali3)->Item(0)->ImageIndex(), ImgDaliLamp);

    tree.Select(NodeOf(eib5)->Item(0));
    tree.Copy();
    tree.Select(NodeOf(mbus));
    // The M-Bus converter is on the right level, so it is the differing class that forbids the
    // paste.
    EXPECT_FALSE(tree.CanPaste());
    tree.Select(NodeOf(eib11));
    // Codes 5 and 11 are different models of one class, and that is enough.
    ASSERT_TRUE(tree.CanPaste());
    tree.Paste();
    EXPECT_EQ(eib11->Groups.Count(), 1);
    EXPECT_EQ(NodeOf(eib11)->Item(0)->ImageIndex(), ImgMeterOrGroup);
}

TEST(ProjectTree, LogLinesNameAConverterByItsPosition)
{
    TProjectTree tree;
    tree.AddDevice(0);
    TBaseConverter* second = tree.AddDevice(1);
    // The converter is passed to the log as a pointer, and its position in the tree is turned into
    // the number of the device tag.
    TLogging::Instance()->Log(second, "Checking");
    EXPECT_TRUE(TLogging::Instance()->Lines().last().endsWith(" {device 1} - Checking"))
        << TLogging::Instance()->Lines().last().toStdString();
    // Removing the first converter moves the second from position 1 to 0. The next line logged for
    // it must say device 0, so the number is looked up at the time of logging and does not
    // identify a converter for good.
    tree.DeleteNode(tree.GetConverter(0)->GetTreeNode());
    TLogging::Instance()->Log(second, "Checking");
    EXPECT_TRUE(TLogging::Instance()->Lines().last().endsWith(" {device 0} - Checking"));
}
