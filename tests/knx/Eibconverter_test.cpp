// EIB gateway: groups with their tree nodes, address texts, register allotment, copies,
// project-file elements, report lines.

#include <gtest/gtest.h>

#include <QDomElement>

#include "app/Project.h"
#include "knx/Eibconverter.h"
#include "platform/Stringgrid.h"
#include "support/Converterxml.h"

namespace {

// Wraps what SaveToXML writes in one "converter" element, so a test can parse back the output of a
// single gateway.
QString Saved(TEibConverter& c)
{
    return WriteElement("converter", [&](TXmlWriter& w) { c.SaveToXML(w); });
}

// Casting to a reference throws std::bad_cast when the code yields another kind of device, so a
// test ends here and does not go on with a wrong one. The tree owns the device, and the reference
// is good while the tree lives.
TEibConverter& AddEib(TProjectTree& tree, int code = 5)
{
    return dynamic_cast<TEibConverter&>(*tree.AddDevice(code));
}

} // namespace

TEST(EibConverter, DefaultsAndDatatypeTable)
{
    TEibConverter c(11);
    EXPECT_EQ(c.ModbusAddress, 255);
    EXPECT_EQ(c.EibPhysicalAddress, 0xFFFF);
    // The 16 bits split into 4, 4 and 8, so 0xFFFF reads as 15, 15 and 255.
    EXPECT_EQ(c.PhysicalAddressToStr(), "15.15.255");
    EXPECT_EQ(c.Groups.Count(), 0);
    EXPECT_EQ(c.Groups.Capacity(), 1024);
    EXPECT_EQ(c.GetMaxRegsPerFrame(), 100);
    QStringList names;
    TEibGroups::FillDatatypeNames(names);
    // The position in this list is the value kept in Datatype, not the DPT number: 11, for
    // example, is DPT 9.x, and the two merely coincide at 14.
    ASSERT_EQ(names.size(), 15);
    EXPECT_EQ(names[0], "[empty]");
    EXPECT_EQ(names[14], "DPT 14.x (32 bit IEEE floating point value)");
}

TEST(EibConverter, AddressTexts)
{
    // The packing is main * 2048 + middle * 256 + sub: 15 * 2048 + 7 * 256 + 255 = 32767, the
    // largest 15-bit value.
    EXPECT_EQ(TEibGroup::ParseGroupAddress("15/7/255"), 0x7FFF);
    // Blanks before a number and text after the last number are passed over, so both spellings
    // give the same address.
    EXPECT_EQ(TEibGroup::ParseGroupAddress("1/ 2/ 3abc"), TEibGroup::ParseGroupAddress("1/2/3"));
    // In order: main group beyond 15, middle group beyond 7, wrong separator, third number
    // missing, nothing at all.
    for (const char* bad : {"16/0/0", "1/8/0", "1.2.3", "1/2", ""})
        EXPECT_THROW(TEibGroup::ParseGroupAddress(bad), Exception) << bad;
    // A try block is needed to compare the message. A call that did not throw would pass silently
    // here, but the loop above has already shown that this text throws.
    try {
        TEibGroup::ParseGroupAddress("16/0/0");
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Invalid group address!\nFromat has to be \"<0...15>.<0...7>.<0...255>\"!");
    }
    // An address has 4 + 3 + 8 = 15 bits. The top bit of 0x8000 lies outside them and is dropped,
    // which leaves zero.
    EXPECT_EQ(TEibGroup::FormatGroupAddress(0x8000), "0/0/0");
    EXPECT_EQ(TEibGroup::FormatGroupAddress(2305), "1/1/1");

    TEibConverter c(5);
    c.ParsePhysicalAddress("1.1.1");
    // Unlike the group address, the first two parts have 4 bits each: 1 * 4096 + 1 * 256 + 1 =
    // 0x1101.
    EXPECT_EQ(c.EibPhysicalAddress, 0x1101);
    EXPECT_THROW(c.ParsePhysicalAddress("16.0.0"), Exception);
    // A refused text must leave the old address standing, so the new value may be stored only
    // after all its parts have been checked.
    EXPECT_EQ(c.EibPhysicalAddress, 0x1101);
}

TEST(EibConverter, GroupsWithTheirNodes)
{
    TProjectTree tree;
    TEibConverter& c = AddEib(tree);
    TTreeNode* node = c.GetTreeNode();
    ASSERT_NE(node, nullptr);
    c.Groups.AddGroup(node);
    c.Groups.AddGroup(node);
    TEibGroup* third = c.Groups.AddGroup(node);
    EXPECT_EQ(third->Caption, "Group 3");
    ASSERT_EQ(node->Count(), 3);
    TTreeNode* groupNode = node->Item(2);
    EXPECT_EQ(groupNode->Text(), "Group 3");
    EXPECT_EQ(groupNode->Object(), third);
    EXPECT_EQ(groupNode->ImageIndex(), ImgMeterOrGroup);
    EXPECT_TRUE(node->Expanded());
    // SetCaption carries the text on to the linked node, so the tree shows the new name without a
    // separate update.
    third->SetCaption("Kitchen");
    EXPECT_EQ(groupNode->Text(), "Kitchen");

    third->SetCount(3);
    // New addresses get default names that count from 1, although the name index counts from 0.
    // Shrinking the count, as below, drops names from the end.
    EXPECT_EQ(third->AddressNames, (QStringList{"Group address 1", "Group address 2", "Group address 3"}));
    third->SetCount(1);
    EXPECT_EQ(third->AddressNames, QStringList{"Group address 1"});
    EXPECT_THROW(third->SetCount(257), Exception);
    // With one address left, index 1 is just past the end. It would be valid if the refused count
    // of 257 had been taken over.
    EXPECT_THROW(third->GetAddressName(1), Exception);

    // Deleting an item clears its node's data; the node stays for the caller to delete.
    c.Groups.Delete(2);
    // The list has destroyed the group by now, so a pointer left in the node would dangle. For the
    // same reason the test may not use third any more.
    EXPECT_EQ(groupNode->Object(), nullptr);
    EXPECT_EQ(c.Groups.Count(), 2);
    EXPECT_THROW(c.Groups.Get(2), Exception);

    // Unlinked groups no longer touch their nodes.
    c.UnlinkTreeNodes();
    // Unlinking cuts one side: the group forgets its node, while the node still holds the group as
    // its data, as the next check shows.
    EXPECT_EQ(c.Groups.Get(0)->TreeNode, nullptr);
    EXPECT_EQ(node->Item(0)->Object(), c.Groups.Get(0));
}

TEST(EibConverter, CountNearTheTopOfTheAddressRange)
{
    TEibGroup g;
    g.StartAddress = 0x7FFF;
    g.SetCount(256);
    // 0x7FFF + 255 = 0x80FE. Without the top bit that is 0x00FE, so a group that runs past
    // 15/7/255 goes on at 0/0/0 in its texts.
    EXPECT_EQ(TEibGroup::FormatGroupAddress(uint16_t(g.StartAddress + 255)), "0/0/254");
    TEibGroup top;
    top.StartAddress = 0xFFFF;
    // The limit on the range is 16 bits, not 15: one address from 0xFFFF still fits, while a
    // second would be 0x10000. A refused count leaves the old one in place.
    EXPECT_NO_THROW(top.SetCount(1));
    EXPECT_THROW(top.SetCount(2), Exception);
    EXPECT_EQ(top.Count, 1);
}

TEST(EibConverter, GroupListIsFullAt1024)
{
    TEibGroups groups(1024);
    // A null parent gives groups without tree nodes, which is enough to fill the list.
    for (int i = 0; i < 1024; ++i)
        groups.AddGroup(nullptr);
    try {
        groups.AddGroup(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "There are no more meters allowed for this device!");
    }
    EXPECT_EQ(groups.Count(), 1024);
}

TEST(EibConverter, RegisterAllotmentGridAndReport)
{
    TEibConverter c(5);
    TEibGroup* g = c.Groups.AddGroup(nullptr);
    g->Datatype = 5;
    g->SetCount(3);
    g->SetAddressName(0, "A");
    c.SetBaudRate(19200);
    c.ParsePhysicalAddress("1.1.1");
    // The result counts addresses, 3 here, not registers. Datatype 5 takes 2 registers and 4
    // storage bytes for each address, hence the totals of 6 and 12 below.
    EXPECT_EQ(c.GetRegisterCount(), 3);
    EXPECT_EQ(g->RegisterOffset, 200);
    EXPECT_EQ(c.Groups.RegisterTotal, 6);
    EXPECT_EQ(c.Groups.StorageTotal, 12);

    TStringGrid grid;
    // One header row and a row for each of the three addresses.
    grid.SetRowCount(4);
    c.SetupValueGrid(grid, true);
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.Cell(0, 0), "Modbus register");
    // Offsets count from 0 and the shown register numbers from 1, so offset 200 reads 201. At 2
    // registers each, the three addresses start at 201, 203 and 205.
    EXPECT_EQ(grid.Cell(0, 1), "4x00201");
    EXPECT_EQ(grid.Cell(0, 3), "4x00205");
    EXPECT_EQ(grid.Cell(1, 2), "32 bit unsigned binary");
    EXPECT_EQ(grid.Cell(2, 1), "A");
    EXPECT_EQ(grid.Cell(3, 2), "0/0/1");

    QStringList regs, names, types;
    c.Groups.GetRegisterMap(0, regs, names, types);
    EXPECT_EQ(names[0], "A - { 0/0/0 }");

    QStringList lines;
    c.GetInfoText(lines);
    EXPECT_EQ(lines, (QStringList{"Modbus address: 255", "Modbus baudrate: 19200 bps", "Eib physical address: 1.1.1",
                                  "Modbus registers: 6 / 32768", "Memory: 12 / 32768 Byte"}));

    // 128 groups of 128 addresses take 32768 registers; with 4 storage bytes an address the
    // storage runs out first (at the 64th group), with 1 byte the registers do.
    struct TCase { uint8_t Datatype; const char* Text; };
    for (const TCase& t : {TCase{12, "Configuration exeeds modbus holding register capacity!"},
                           TCase{5, "Configuration exeeds internal storage capacity!"}}) {
        TEibConverter big(5);
        for (int i = 0; i < 128; ++i) {
            // Building the oversized configuration has to succeed: the capacity limits are checked
            // by GetRegisterCount below, not while groups are added or counts are set.
            TEibGroup* group = big.Groups.AddGroup(nullptr);
            group->Datatype = t.Datatype;
            group->SetCount(128);
        }
        try {
            big.GetRegisterCount();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), t.Text);
        }
    }
}

TEST(EibConverter, ElementRoundTripCreatesGroupsWithNodes)
{
    TProjectTree tree;
    TEibConverter& c = AddEib(tree, 11);
    c.ModbusAddress = 4;
    c.ParsePhysicalAddress("2.3.4");
    TEibGroup* g = c.Groups.AddGroup(c.GetTreeNode());
    // The caption holds characters that XML must escape, so the round trip also covers writing and
    // reading them.
    g->SetCaption("Blinds <east> & \"west\"");
    g->Datatype = 11;
    g->StartAddress = TEibGroup::ParseGroupAddress("1/1/1");
    g->SetCount(2);
    g->SetAddressName(0, "A");
    g->SetAddressName(1, "B");
    c.Groups.AddGroup(c.GetTreeNode()); // an empty group
    const QString text = Saved(c);
    const TParsedElement e = ParseElement(text);
    // The file holds addresses as plain decimal numbers, not in their dotted or slashed form:
    // 0x2304 is written as 8964.
    EXPECT_EQ(e.attribute("eib_phy_adr"), QString::number(0x2304));
    const QDomElement ge = e.firstChildElement("group");
    EXPECT_EQ(ge.attribute("address"), "2305");
    EXPECT_EQ(ge.attribute("dpt"), "11");
    EXPECT_EQ(ge.elementsByTagName("adr_name").size(), 2);

    TEibConverter& loaded = AddEib(tree, 11);
    // Loading creates the groups and also their nodes, below the loading gateway's own node and
    // not below that of the source in the same tree.
    loaded.LoadFromXML(e);
    EXPECT_EQ(loaded.ModbusAddress, 4);
    EXPECT_EQ(loaded.EibPhysicalAddress, 0x2304);
    ASSERT_EQ(loaded.Groups.Count(), 2);
    const TEibGroup* l = loaded.Groups.Get(0);
    EXPECT_EQ(l->Caption, g->Caption);
    EXPECT_EQ(l->Datatype, 11);
    EXPECT_EQ(l->StartAddress, 2305);
    EXPECT_EQ(l->AddressNames, (QStringList{"A", "B"}));
    ASSERT_EQ(loaded.GetTreeNode()->Count(), 2);
    EXPECT_EQ(loaded.GetTreeNode()->Item(0)->Text(), g->Caption);
    EXPECT_EQ(loaded.GetTreeNode()->Item(0)->Object(), l);
    EXPECT_EQ(loaded.Groups.Get(1)->Count, 0);
}

TEST(EibConverter, MissingNamesKeepTheirDefaults)
{
    TEibConverter c(5);
    // The count of 3 comes with a single name. It replaces the first default, and the other two
    // stay. The unknown element after the group is passed over.
    c.LoadFromXML(ParseElement(
        "<converter type=\"5\" typename=\"xTULK-KNX-MODBUS\" unit=\"1\" device=\"COM1\" baudrate=\"9600\" "
        "ip=\"\" port=\"\" name=\"E\" modbus_adr=\"1\" eib_phy_adr=\"4353\">"
        "<group caption=\"G\" dpt=\"1\" address=\"0\" count=\"3\"><adr_name>A</adr_name></group>"
        "<other/></converter>"));
    ASSERT_EQ(c.Groups.Count(), 1);
    EXPECT_EQ(c.Groups.Get(0)->AddressNames, (QStringList{"A", "Group address 2", "Group address 3"}));
}

TEST(EibConverter, AssignAppendsCopiesOfTheGroups)
{
    TProjectTree tree;
    TEibConverter& source = AddEib(tree);
    source.ModbusAddress = 6;
    source.ParsePhysicalAddress("1.2.3");
    TEibGroup* g = source.Groups.AddGroup(source.GetTreeNode());
    g->SetCaption("Heating");
    g->SetCount(2);
    TEibConverter& target = AddEib(tree);
    // The target starts with a group of its own, so the test can tell appending from replacing:
    // the copy must land at index 1, while the scalar settings are overwritten.
    target.Groups.AddGroup(target.GetTreeNode());
    target.Assign(source);
    EXPECT_EQ(target.ModbusAddress, 6);
    EXPECT_EQ(target.PhysicalAddressToStr(), "1.2.3");
    ASSERT_EQ(target.Groups.Count(), 2);
    EXPECT_EQ(target.Groups.Get(1)->Caption, "Heating");
    EXPECT_EQ(target.Groups.Get(1)->AddressNames.size(), 2);
    EXPECT_EQ(target.GetTreeNode()->Item(1)->Text(), "Heating");
}

TEST(EibConverter, MalformedElementsAreRefused)
{
    const QString head = "<converter type=\"5\" typename=\"xTULK-KNX-MODBUS\" unit=\"1\" device=\"COM1\" "
                         "baudrate=\"9600\" ip=\"\" port=\"\" name=\"E\" ";
    // Each tail completes the head above and has one fault. Those without a note are: datatype 15
    // beyond 14, 257 addresses, a range past 65535, a group without a caption, and two names for
    // one address.
    const char* cases[] = {
        "eib_phy_adr=\"1\"/>",                                              // no modbus_adr
        "modbus_adr=\"1\" eib_phy_adr=\"65536\"/>",                         // beyond 16 bits
        "modbus_adr=\"1\" eib_phy_adr=\"1\"><group caption=\"G\" dpt=\"15\" address=\"0\" count=\"1\"/></converter>",
        "modbus_adr=\"1\" eib_phy_adr=\"1\"><group caption=\"G\" dpt=\"1\" address=\"0\" count=\"257\"/></converter>",
        "modbus_adr=\"1\" eib_phy_adr=\"1\"><group caption=\"G\" dpt=\"1\" address=\"65535\" count=\"2\"/></converter>",
        "modbus_adr=\"1\" eib_phy_adr=\"1\"><group dpt=\"1\" address=\"0\" count=\"1\"/></converter>",
        "modbus_adr=\"1\" eib_phy_adr=\"1\"><group caption=\"G\" dpt=\"1\" address=\"0\" count=\"1\">"
        "<adr_name>A</adr_name><adr_name>B</adr_name></group></converter>",
    };
    for (const char* tail : cases) {
        SCOPED_TRACE(tail);
        TEibConverter c(5);
        // The parse stands inside the expectation too, so a new tail should be well-formed XML if
        // its case is to exercise the loading.
        EXPECT_ANY_THROW(c.LoadFromXML(ParseElement(head + tail)));
    }
}
