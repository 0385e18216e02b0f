/*
 * Keeps a tree in memory in which a parent owns its children and a child points back without
 * owning. AddChild ties both directions together; the depth comes from the parent links, the
 * lookups by index from the child list. Project objects are only pointed to, so they must outlive
 * their use through a node.
 */
#pragma once

// A plain node tree for model tests: enough of the project tree's node interface (texts,
// objects, kinds, parents, appending, expanding) without a view.

#include "comm/Projectitem.h"

#include <memory>
#include <vector>

class TPlainNode final : public TTreeNode {
public:
    // Giving a parent here sets the upward link alone; the parent's Children are left as they are.
    TPlainNode(QString text, TProjectItem* object = nullptr, TItemKind kind = TItemKind::None, TPlainNode* parent = nullptr)
        : NodeText(std::move(text)), NodeObject(object), NodeKind(kind), ParentNode(parent)
    {
    }
    QString Text() const override { return NodeText; }
    void SetText(const QString& text) override { NodeText = text; }
    TProjectItem* Object() const override { return NodeObject; }
    void SetObject(TProjectItem* object) override { NodeObject = object; }
    TItemKind Kind() const override { return NodeKind; }
    TTreeNode* Parent() const override { return ParentNode; }
    int Level() const override { return ParentNode ? ParentNode->Level() + 1 : 0; }
    int Count() const override { return int(Children.size()); }
    TTreeNode* Item(int i) const override { return i >= 0 && i < Count() ? Children[size_t(i)].get() : nullptr; }
    TTreeNode* AddChild(const QString& text, TProjectItem* object, TItemKind kind) override
    {
        // The node sits behind a unique_ptr, so the pointer returned stays good when the vector
        // grows.
        Children.push_back(std::make_unique<TPlainNode>(text, object, kind, this));
        return Children.back().get();
    }
    void Expand() override { IsExpanded = true; }
    bool Expanded() const override { return IsExpanded; }

    QString NodeText;
    TProjectItem* NodeObject;
    TItemKind NodeKind;
    TPlainNode* ParentNode;
    bool IsExpanded = false;
    std::vector<std::unique_ptr<TPlainNode>> Children;
};
