/*
 * Keeps a node's object pointer, image index and expanded flag as item data under separate roles.
 * The getters answer a null node with a neutral value and the setters ignore it, but AddChildNode
 * needs a real parent.
 */
#include "platform/Treenode.h"

void* NodeData(const TTreeNode* node)
{
    if (!node)
        return nullptr;
    return reinterpret_cast<void*>(node->data(NodeDataRole).value<quintptr>());
}

void SetNodeData(TTreeNode* node, void* data)
{
    if (node)
        node->setData(QVariant::fromValue(reinterpret_cast<quintptr>(data)), NodeDataRole);
}

int NodeImage(const TTreeNode* node)
{
    const QVariant v = node ? node->data(NodeImageRole) : QVariant();
    // An unset role would convert to 0, a possible image index, so it is told apart as -1.
    return v.isValid() ? v.toInt() : -1;
}

void SetNodeImage(TTreeNode* node, int image)
{
    if (node)
        node->setData(image, NodeImageRole);
}

QString NodeText(const TTreeNode* node) { return node ? node->text() : QString(); }

void SetNodeText(TTreeNode* node, const QString& text)
{
    if (node)
        node->setText(text);
}

int NodeLevel(const TTreeNode* node)
{
    int level = 0;
    // Counts ancestors: a node without a parent gives 0, its grandchild 2.
    for (const TTreeNode* p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

int NodeIndex(const TTreeNode* node) { return node ? node->row() : -1; }

void ExpandNode(TTreeNode* node)
{
    if (node)
        node->setData(true, NodeExpandedRole);
}

bool NodeExpanded(const TTreeNode* node) { return node && node->data(NodeExpandedRole).toBool(); }

TTreeNode* AddChildNode(TTreeNode* parent, const QString& text, void* data, int image)
{
    auto* node = new TTreeNode(text);
    node->setEditable(false);
    // Object and image are set before appendRow, so code reacting to the insertion finds them in
    // place.
    SetNodeData(node, data);
    SetNodeImage(node, image);
    parent->appendRow(node);
    return node;
}
