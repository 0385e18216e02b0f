/*
 * Maps each item kind to its tree image, main-window page and remove question through one constant
 * table, and keeps the link between an item and its tree node. The table is indexed directly by
 * the kind's numeric value, so its order is checked at compile time. Items hold a plain pointer to
 * a node they do not own; showing sets it, and destruction clears the node's pointer back.
 */
#include "comm/Projectitem.h"

#include "platform/Modelbudget.h"

#include <iterator>

namespace {

struct TItemKindRow {
    TItemKind Kind;
    int Image;
    TMainPage Page;
    TRemoveQuestion Question; // all null: not removed by the item part of the remove command
};

// One row per kind, in the order of the enumeration. A converter's question depends on its
// model, not on its kind; the folders of a DALI-2 gateway show its converter page and stay.
constexpr TItemKindRow kKindRows[] = {
    {TItemKind::None, -1, TMainPage::Project, {}},
    {TItemKind::Converter, ImgConverter, TMainPage::Converter, {}},
    {TItemKind::MBusMeter, ImgMeterOrGroup, TMainPage::MBusMeter,
     {"Do you really want to delete this MBUS meter ?", "REMOVE M-BUS METER", "Removing m-bus meter"}},
    {TItemKind::MBusDatapoint, -1, TMainPage::None, {}},
    {TItemKind::KnxGroup, ImgMeterOrGroup, TMainPage::EibGroup,
     {"Do you really want to delete this EIB/KNX group ?", "REMOVE KNX GROUP", "Removing knx group"}},
    {TItemKind::DaliLamp, ImgDaliLamp, TMainPage::DaliLamp,
     {"Do you really want to delete this DALI lamp ?", "REMOVE DALI LAMP", "Removing dali lamp"}},
    {TItemKind::Dali10Lamp, ImgDaliLamp, TMainPage::DaliLamp,
     {"Do you really want to delete this DALI 1.0 lamp ?", "REMOVE DALI 1.0 LAMP", "Removing dali 1.0 lamp"}},
    {TItemKind::Dali20Device, ImgDaliDevice, TMainPage::DaliDevice,
     {"Do you really want to delete this DALI 2.0 device ?", "REMOVE DALI 2.0 DEVICE", "Removing dali 2.0 device"}},
    {TItemKind::DaliLampsFolder, ImgDaliLampsFolder, TMainPage::Converter, {}},
    {TItemKind::DaliDevicesFolder, ImgDaliDevicesFolder, TMainPage::Converter, {}},
    {TItemKind::ModuleFolder, ImgMeterOrGroup, TMainPage::Converter, {}},
};

// Without the length check a missing last row would pass the loop: ModuleFolder is 10, so exactly
// 11 rows are required.
constexpr bool RowsInKindOrder()
{
    for (size_t i = 0; i < std::size(kKindRows); ++i)
        if (size_t(kKindRows[i].Kind) != i)
            return false;
    return std::size(kKindRows) == size_t(TItemKind::ModuleFolder) + 1;
}
static_assert(RowsInKindOrder(), "one row per kind, in the order of the enumeration");

const TItemKindRow& Row(TItemKind kind)
{
    const size_t index = size_t(kind);
    // A value beyond the table falls back to the None row: image -1, project page, no question.
    return index < std::size(kKindRows) ? kKindRows[index] : kKindRows[0];
}

} // namespace

int ItemKindImage(TItemKind kind) { return Row(kind).Image; }

TMainPage ItemKindPage(TItemKind kind) { return Row(kind).Page; }

const TRemoveQuestion* ItemKindRemoveQuestion(TItemKind kind)
{
    const TItemKindRow& row = Row(kind);
    // The pointer refers into the static table, so callers never free it.
    return row.Question.Question ? &row.Question : nullptr;
}

TProjectItem::~TProjectItem()
{
    // The node can outlive the item, so its object pointer must not dangle. After UnlinkTreeNode
    // this is skipped, as the node may be gone.
    if (TreeNode)
        TreeNode->SetObject(nullptr);
}

void TProjectItem::ShowUnder(TTreeNode& parent)
{
    // AddChild returns null where the node cannot have children; the item then simply stays
    // unshown.
    TreeNode = parent.AddChild(GetCaption(), this, Kind());
    parent.Expand();
}

void TProjectItem::ShowCaption()
{
    if (TreeNode)
        TreeNode->SetText(GetCaption());
}

qint64 TProjectItem::NodeBytes() const
{
    // An item without a node counts 0 bytes here.
    return TreeNode ? kTreeRowBytes + HeapBytes(TreeNode->Text()) : 0;
}
