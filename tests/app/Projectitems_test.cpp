// Converters and their items as project items: kind, caption, node, image, page, the remove
// command's question and copies, one row per kind of item as the families create them.

#include <gtest/gtest.h>

#include "app/Project.h"
#include "app/Removequestions.h"
#include "comm/Projectitem.h"
#include "dali/Daliconverter.h"
#include "knx/Eibconverter.h"
#include "mbus/Mbusconverter.h"

#include <functional>

namespace {

// Builds one project item per table row inside a converter added to a fresh project tree, then
// checks that the item, its tree node and the lookups by kind all agree on kind, caption, image,
// page, remove question and copy. Each row's Make goes through the converter's own collections, so
// node nesting and default captions come from the code under test. The later tests cover folder
// nodes, which have a kind but no object, and the item kinds a converter says it keeps. The tests
// share nothing but the constant table.
struct TItemRow {
    const char* Name;
    int TypeCode; // of the converter the item is made in
    std::function<TProjectItem*(TBaseConverter&)> Make;
    TItemKind Kind;
    const char* Caption; // null: the converter's caption
    int Level;           // of its node; 0: no node
    int Image;
    TMainPage Page;
    const char* Question; // null: the item part of the remove command asks nothing
    const char* BoxCaption;
    const char* LogTag;
};

// A reference cast throws std::bad_cast when the row's type code creates another converter class,
// so a wrong code fails the test instead of using a mistyped object.
template <class T> T& As(TBaseConverter& c) { return dynamic_cast<T&>(c); }

const TItemRow ItemRows[] = {
    {"converter", 118, [](TBaseConverter& c) { return static_cast<TProjectItem*>(&c); }, TItemKind::Converter,
     nullptr, 1, ImgConverter, TMainPage::Converter, nullptr, nullptr, nullptr},
    {"meter", 118, [](TBaseConverter& c) -> TProjectItem* { return As<TMBusConverter>(c).Meters.AddMeter(c.GetTreeNode(), 5); },
     TItemKind::MBusMeter, "Meter 1", 2, ImgMeterOrGroup, TMainPage::MBusMeter,
     "Do you really want to delete this MBUS meter ?", "REMOVE M-BUS METER", "Removing m-bus meter"},
    {"datapoint", 0,
     [](TBaseConverter& c) -> TProjectItem* {
         // A datapoint can only be made inside a meter, so a meter is added first. The meter gets
         // the tree node and the datapoint gets none, hence Level 0 in this row.
         return As<TMBusConverter>(c).Meters.AddMeter(c.GetTreeNode(), 1)->Datapoints.AddDatapoint(3);
     },
     TItemKind::MBusDatapoint, "none", 0, -1, TMainPage::None, nullptr, nullptr, nullptr},
    {"lamp of an older gateway", 3,
     [](TBaseConverter& c) -> TProjectItem* { return As<TDaliConverter>(c).lamps->Add(c.GetTreeNode(), 4); },
     TItemKind::DaliLamp, "Lamp 5", 2, ImgDaliLamp, TMainPage::DaliLamp,
     "Do you really want to delete this DALI lamp ?", "REMOVE DALI LAMP", "Removing dali lamp"},
    {"DALI 1.0 lamp", 128,
     [](TBaseConverter& c) -> TProjectItem* {
         auto& dali = As<TDaliConverter>(c);
         // The lamp hangs under a folder node, not under the converter's own: converter at level
         // 1, folder at 2, lamp at 3. The caption does not follow the argument here: 255 is
         // expected to give "Lamp 1", while 4 in the row above gives "Lamp 5".
         return dali.lamps->Add(dali.LampParentNode(), 255);
     },
     TItemKind::Dali10Lamp, "Lamp 1", 3, ImgDaliLamp, TMainPage::DaliLamp,
     "Do you really want to delete this DALI 1.0 lamp ?", "REMOVE DALI 1.0 LAMP", "Removing dali 1.0 lamp"},
    {"DALI 2.0 device", 127,
     [](TBaseConverter& c) -> TProjectItem* {
         auto& dali = As<TDaliConverter>(c);
         // Devices have a folder node of their own, again putting the item at level 3. The caption
         // counts from one, so 9 becomes "Device 10".
         return dali.devices->Add(dali.DeviceParentNode(), 9);
     },
     TItemKind::Dali20Device, "Device 10", 3, ImgDaliDevice, TMainPage::DaliDevice,
     "Do you really want to delete this DALI 2.0 device ?", "REMOVE DALI 2.0 DEVICE", "Removing dali 2.0 device"},
    {"group", 11, [](TBaseConverter& c) -> TProjectItem* { return As<TEibConverter>(c).Groups.AddGroup(c.GetTreeNode()); },
     TItemKind::KnxGroup, "Group 1", 2, ImgMeterOrGroup, TMainPage::EibGroup,
     "Do you really want to delete this EIB/KNX group ?", "REMOVE KNX GROUP", "Removing knx group"},
};

} // namespace

TEST(ProjectItems, EveryKindOfItemAnswersFromItsRow)
{
    for (const TItemRow& row : ItemRows) {
        SCOPED_TRACE(row.Name);
        // A new tree for each row keeps the default numbering at its start, which "Meter 1" and
        // "Group 1" rely on.
        TProjectTree tree;
        TBaseConverter* converter = tree.AddDevice(row.TypeCode);
        TProjectItem* item = row.Make(*converter);
        // A failed ASSERT leaves the whole test, so the rows after it do not run; a failed EXPECT
        // lets the row go on.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Kind(), row.Kind);
        EXPECT_EQ(item->GetCaption(), row.Caption ? QString::fromLatin1(row.Caption) : converter->GetCaption());
        EXPECT_EQ(item->Page(), row.Page);
        // Looked up from the kind alone, so it also covers the datapoint, which has no node to
        // show an image and expects -1.
        EXPECT_EQ(ItemKindImage(row.Kind), row.Image);

        TTreeNode* node = item->GetTreeNode();
        if (row.Level == 0) {
            EXPECT_EQ(node, nullptr);
        } else {
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->Object(), item);
            EXPECT_EQ(node->Kind(), row.Kind);
            EXPECT_EQ(node->Text(), item->GetCaption());
            EXPECT_EQ(node->ImageIndex(), row.Image);
            EXPECT_EQ(node->Level(), row.Level);
            EXPECT_EQ(NodeObject<TProjectItem>(node), item);
            // The typed lookup must give null for a node whose object is not of the asked type: a
            // meter's node yields a TProjectItem but no TBaseConverter.
            EXPECT_EQ(NodeObject<TBaseConverter>(node) != nullptr, row.Kind == TItemKind::Converter);
        }

        const TRemoveQuestion* question = item->RemoveQuestion();
        if (!row.Question) {
            EXPECT_EQ(question, nullptr);
        } else {
            ASSERT_NE(question, nullptr);
            EXPECT_STREQ(question->Question, row.Question);
            EXPECT_STREQ(question->Caption, row.BoxCaption);
            EXPECT_STREQ(question->LogTag, row.LogTag);
            // The item answers as the remove command's rule for its place in the tree does.
            const TTreeNode* parent = node->Parent();
            // Uses the node without a check of its own, so a row with a question needs a Level
            // above 0. The parent's image tells lamps from devices, which both sit at level 3 of
            // the same gateway.
            EXPECT_EQ(RemovableItemOf(row.TypeCode, node->Level(), parent ? parent->ImageIndex() : -1), row.Kind);
            // Compares pointers, not texts: both ways must lead to the same question entry.
            EXPECT_EQ(ItemRemoveQuestion(row.Kind), question);
        }

        const std::unique_ptr<TProjectItem> copy = item->Clone();
        if (row.Kind == TItemKind::Converter) {
            EXPECT_EQ(copy, nullptr) << "converters are copied through the factory";
            continue;
        }
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy.get(), item);
        EXPECT_EQ(copy->Kind(), row.Kind);
        EXPECT_EQ(copy->GetCaption(), item->GetCaption());
        // A copy belongs to no place in the tree yet, so it must not point at the original's node.
        EXPECT_EQ(copy->GetTreeNode(), nullptr);
    }
}

TEST(ProjectItems, FoldersAreNodeKindsWithoutObject)
{
    TProjectTree tree;
    TBaseConverter* converter = tree.AddDevice(127);
    TTreeNode* node = converter->GetTreeNode();
    // The two folders exist as soon as the gateway is added, before it holds a lamp or a device;
    // the loop below also relies on lamps coming first.
    ASSERT_EQ(node->Count(), 2);
    const struct {
        TItemKind Kind;
        int Image;
    } folders[] = {{TItemKind::DaliLampsFolder, ImgDaliLampsFolder}, {TItemKind::DaliDevicesFolder, ImgDaliDevicesFolder}};
    for (int i = 0; i < 2; ++i) {
        const TTreeNode* folder = node->Item(i);
        EXPECT_EQ(folder->Kind(), folders[i].Kind);
        EXPECT_EQ(folder->ImageIndex(), folders[i].Image);
        EXPECT_EQ(folder->Object(), nullptr);
        EXPECT_EQ(ItemKindPage(folder->Kind()), TMainPage::Converter);
        EXPECT_EQ(ItemKindRemoveQuestion(folder->Kind()), nullptr);
    }
    EXPECT_EQ(tree.Root()->Kind(), TItemKind::None);
    EXPECT_EQ(tree.Root()->ImageIndex(), -1);
    EXPECT_EQ(ItemKindPage(TItemKind::None), TMainPage::Project);
}

TEST(ProjectItems, ConvertersKeepTheirOwnKindsOfItem)
{
    struct TCase {
        int TypeCode;
        // Two slots, as no model here keeps more than two kinds. A single kind is written twice,
        // and None stands for a model that keeps nothing, since None is not among the kinds asked
        // below.
        TItemKind Kept[2];
    };
    const TCase cases[] = {
        {118, {TItemKind::MBusMeter, TItemKind::MBusMeter}},
        {2, {TItemKind::DaliLamp, TItemKind::DaliLamp}},
        {128, {TItemKind::Dali10Lamp, TItemKind::Dali20Device}},
        {5, {TItemKind::KnxGroup, TItemKind::KnxGroup}},
        {16, {TItemKind::None, TItemKind::None}},
        {89, {TItemKind::None, TItemKind::None}},
    };
    // MBusDatapoint is in no row's Kept, so every converter must refuse it, M-Bus included:
    // datapoints belong to a meter. For 128 only Dali10Lamp and Dali20Device give true, and the
    // older DaliLamp gives false.
    const TItemKind itemKinds[] = {TItemKind::MBusMeter, TItemKind::MBusDatapoint, TItemKind::KnxGroup,
                                   TItemKind::DaliLamp, TItemKind::Dali10Lamp, TItemKind::Dali20Device};
    for (const TCase& c : cases) {
        TProjectTree tree;
        const TBaseConverter* converter = tree.AddDevice(c.TypeCode);
        for (TItemKind kind : itemKinds)
            EXPECT_EQ(converter->KeepsItems(kind), kind == c.Kept[0] || kind == c.Kept[1])
                << c.TypeCode << " kind " << int(kind);
    }
}
