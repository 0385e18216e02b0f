// The owning list every converter keeps its items in: bounds, ownership, capacity and copies.

#include "comm/Ownedlist.h"
#include "support/PlainNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// An item that counts how many of its kind live and how many copies were made.
class TCountedItem : public TProjectItem {
public:
    // The count rises here and falls in the destructor, and Clone also comes through this
    // constructor, so copies count in Alive just like items made directly.
    explicit TCountedItem(QString caption = QString()) : Caption(std::move(caption)) { ++Alive; }
    ~TCountedItem() override { --Alive; }

    TItemKind Kind() const override { return TItemKind::MBusMeter; }
    QString GetCaption() const override { return Caption; }
    qint64 ModelBytes() const override { return qint64(sizeof(*this)); }
    // Passes on the caption and nothing else, so a copy does not inherit the source's TreeNode.
    // CopiesAreClonesWithNodesOfTheirOwn relies on that when it compares the nodes of both lists.
    std::unique_ptr<TProjectItem> Clone() const override
    {
        ++Clones;
        return std::make_unique<TCountedItem>(Caption);
    }
    using TProjectItem::TreeNode;

    QString Caption;
    // Shared by all tests of the program run, which is why SetUp sets both counters back to zero.
    static inline int Alive = 0;
    static inline int Clones = 0;
};

// A node that keeps its children, enough for the list's node handling.
using TListNode = TPlainNode;

using TList = TOwnedList<TCountedItem>;

QString FullText() { return QStringLiteral("No more counted items!"); }

// Turns a raised Exception into its text. When nothing is raised the marker text comes back, so a
// missing error shows up as a failed comparison with a readable value. Exceptions of other types
// pass through.
QString ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

class OwnedList : public ::testing::Test {
protected:
    void SetUp() override
    {
        TCountedItem::Alive = 0;
        TCountedItem::Clones = 0;
    }
    // Runs after the locals of the test body are gone, so lists and stack items have been
    // destroyed by then. A positive count means a leak, a negative one an item destroyed more
    // often than it was built.
    void TearDown() override { EXPECT_EQ(TCountedItem::Alive, 0) << "an item outlived its list"; }
};

} // namespace

TEST_F(OwnedList, AnIndexOutsideTheListRaisesTheOneListIndexText)
{
    TList list;
    for (const char* caption : {"a", "b", "c"})
        list.Add(std::make_unique<TCountedItem>(caption));
    struct TCase {
        const char* Operation;
        std::function<void()> Action;
        const char* Text;
    };
    // The two limits differ by one: with three items, At and Delete accept 0 to 2, while Insert
    // also accepts 3, which appends. So 3 is already refused for At and Delete, but 4 is the first
    // index too high for Insert.
    const TCase cases[] = {
        {"At(-1)", [&] { list.At(-1); }, "List index out of bounds (-1)"},
        {"At(3)", [&] { list.At(3); }, "List index out of bounds (3)"},
        {"Delete(3)", [&] { list.Delete(3); }, "List index out of bounds (3)"},
        {"Delete(-2)", [&] { list.Delete(-2); }, "List index out of bounds (-2)"},
        {"Insert(4)", [&] { list.Insert(4, std::make_unique<TCountedItem>("x")); }, "List index out of bounds (4)"},
        {"Insert(-1)", [&] { list.Insert(-1, std::make_unique<TCountedItem>("x")); }, "List index out of bounds (-1)"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ErrorOf(c.Action), c.Text) << c.Operation;
        EXPECT_EQ(list.Count(), 3) << c.Operation;
    }
    // The two refused inserts each built an "x" and handed over its ownership. Had either been
    // kept or leaked, the count would be 4 or 5.
    EXPECT_EQ(TCountedItem::Alive, 3) << "refused inserts free what they were given";
    EXPECT_EQ(list.At(2)->Caption, "c");
}

TEST_F(OwnedList, InsertAndIndexKeepTheOrder)
{
    TList list;
    // The returned pointers are borrowed: the list owns the items, and the pointers serve here to
    // look the items up again.
    TCountedItem* b = list.Add(std::make_unique<TCountedItem>("b"));
    TCountedItem* a = list.Insert(0, std::make_unique<TCountedItem>("a"));
    // Index 2 equals the count at this moment, so this insert appends.
    TCountedItem* c = list.Insert(2, std::make_unique<TCountedItem>("c"));
    QStringList captions;
    list.GetCaptions(captions);
    EXPECT_EQ(captions, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(list.IndexOf(a), 0);
    EXPECT_EQ(list.IndexOf(b), 1);
    EXPECT_EQ(list.IndexOf(c), 2);
    // Lives on the stack and never enters the list, so IndexOf has to answer -1 for it.
    TCountedItem stranger;
    EXPECT_EQ(list.IndexOf(&stranger), -1);
    EXPECT_EQ(list.IndexOf(nullptr), -1);
}

TEST_F(OwnedList, TheListOwnsItsItemsAndAGoneItemLeavesItsNodeEmpty)
{
    // Declared outside the inner block so that it outlives the list, and its nodes can still be
    // examined after the list is destroyed.
    TListNode parent(QStringLiteral("converter"), nullptr, TItemKind::Converter);
    {
        TList list;
        list.Add(std::make_unique<TCountedItem>("one"), &parent);
        list.Add(std::make_unique<TCountedItem>("two"), &parent);
        list.Add(std::make_unique<TCountedItem>("three"), &parent);
        ASSERT_EQ(parent.Count(), 3);
        EXPECT_EQ(TCountedItem::Alive, 3);
        EXPECT_EQ(parent.Item(1)->Text(), "two");
        EXPECT_EQ(parent.Item(1)->Kind(), TItemKind::MBusMeter);
        EXPECT_EQ(parent.Item(1)->Object(), static_cast<TProjectItem*>(list.At(1)));
        EXPECT_EQ(list.At(1)->TreeNode, parent.Item(1));
        EXPECT_TRUE(parent.Expanded());

        // Frees the item but leaves its node in the parent. From here on the list and the node
        // indexes differ: "three" moves to list index 1, while its node stays at index 2.
        list.Delete(1);
        EXPECT_EQ(TCountedItem::Alive, 2);
        EXPECT_EQ(parent.Item(1)->Object(), nullptr) << "the freed item cleared its node";
        EXPECT_EQ(list.At(1)->Caption, "three");

        // Unlinked items leave their nodes alone when they go.
        list.UnlinkTreeNodes();
        list.Clear();
        EXPECT_EQ(TCountedItem::Alive, 0);
        EXPECT_EQ(list.Count(), 0);
        // The node still holds the address of an item that is freed by now. It may be compared but
        // not followed.
        EXPECT_NE(parent.Item(0)->Object(), nullptr);
        // Clears the stale addresses by hand. Node 1 needs no such step, because Delete emptied it
        // while its item was still linked.
        parent.Item(0)->SetObject(nullptr);
        parent.Item(2)->SetObject(nullptr);

        // The three old nodes are still there, so the node of this item gets index 3. It stays
        // linked, and the end of the block must therefore empty it.
        list.Add(std::make_unique<TCountedItem>("last"), &parent);
    }
    EXPECT_EQ(TCountedItem::Alive, 0) << "the list frees what it still holds";
    EXPECT_EQ(parent.Item(3)->Object(), nullptr);
}

TEST_F(OwnedList, AFullListRaisesItsOwnTextBeforeAnythingIsCopied)
{
    // A capacity of two, with the function that supplies the text raised when a third item comes.
    TList list(2, &FullText);
    list.Add(std::make_unique<TCountedItem>("a"));
    const TCountedItem source("outside");
    list.AddCopy(nullptr, source);
    EXPECT_TRUE(list.Full());
    EXPECT_EQ(list.Capacity(), 2);
    // Taken after the first AddCopy, which cloned once, so a later difference can come only from
    // the refused calls.
    const int clones = TCountedItem::Clones;
    EXPECT_EQ(ErrorOf([&] { list.AddCopy(nullptr, source); }), "No more counted items!");
    // The refused item has already been handed over, so the list must free it; TearDown would
    // count it otherwise.
    EXPECT_EQ(ErrorOf([&] { list.Add(std::make_unique<TCountedItem>("b")); }), "No more counted items!");
    EXPECT_EQ(ErrorOf([&] { list.Insert(0, std::make_unique<TCountedItem>("c")); }), "No more counted items!");
    EXPECT_EQ(TCountedItem::Clones, clones) << "a full list copies nothing";
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(OwnedList, CopiesAreClonesWithNodesOfTheirOwn)
{
    TListNode from(QStringLiteral("from"), nullptr, TItemKind::Converter);
    TListNode to(QStringLiteral("to"), nullptr, TItemKind::Converter);
    TList source;
    source.Add(std::make_unique<TCountedItem>("a"), &from);
    source.Add(std::make_unique<TCountedItem>("b"), &from);
    TList target;
    target.AddCopies(&to, source);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(TCountedItem::Clones, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(target.At(i), source.At(i));
        EXPECT_EQ(target.At(i)->Caption, source.At(i)->Caption);
        EXPECT_EQ(target.At(i)->TreeNode, to.Item(i));
        EXPECT_EQ(to.Item(i)->Object(), static_cast<TProjectItem*>(target.At(i)));
        EXPECT_EQ(source.At(i)->TreeNode, from.Item(i)) << "the source keeps its own node";
    }
    // Changing the copy must not reach the source, which shows that the two items share no
    // caption.
    target.At(0)->Caption = QStringLiteral("changed");
    EXPECT_EQ(source.At(0)->Caption, "a");

    // A list copied into itself stops at the items it had.
    target.AddCopies(&to, target);
    QStringList captions;
    target.GetCaptions(captions);
    // Two items became four. Had the loop followed the growing count, it would have gone on
    // copying its own copies.
    EXPECT_EQ(captions, (QStringList{"changed", "b", "changed", "b"}));
    EXPECT_EQ(to.Count(), 4);
}

TEST_F(OwnedList, EveryItemTakenPassesThroughTheListsAdoption)
{
    // What the DALI lamp list does: every lamp it takes becomes a lamp of its own kind.
    class TRenamingList : public TList {
    protected:
        // Appends rather than assigns, so an item adopted twice would read "(mine) (mine)" and
        // fail the comparison below.
        void Adopt(TCountedItem& item) override { item.Caption += QStringLiteral(" (mine)"); }
    };
    TRenamingList list;
    list.Add(std::make_unique<TCountedItem>("added"));
    list.Insert(0, std::make_unique<TCountedItem>("inserted"));
    const TCountedItem source("copied");
    list.AddCopy(nullptr, source);
    QStringList captions;
    list.GetCaptions(captions);
    EXPECT_EQ(captions, (QStringList{"inserted (mine)", "added (mine)", "copied (mine)"}));
    // Adoption works on the clone, so the item handed to AddCopy keeps its caption.
    EXPECT_EQ(source.Caption, "copied");
}
