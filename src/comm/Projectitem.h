#pragma once

// What the project tree shows: converters and their items (meters, lamps, DALI-2 devices,
// groups), each behind one interface, and the node interface through which they keep their
// node. The tree view that owns the nodes implements TTreeNode, so the model needs no widget.

#include "catalogue/Modelcatalogue.h"

#include <QString>

#include <cstdint>
#include <memory>

class TProjectItem;

// What an object or a node of the project is. The kind alone decides a node's image, the remove
// command's question and the page the main window shows for the node.
enum class TItemKind : uint8_t {
    None,              // the project root; also "no item"
    Converter,
    MBusMeter,
    MBusDatapoint,     // part of a meter, never shown as a node
    KnxGroup,          // a group of an EIB gateway
    DaliLamp,          // a lamp directly below a DALI gateway without DALI-2
    Dali10Lamp,        // a lamp in the "DALI 1.0 lamps" folder of a DALI-2 gateway
    Dali20Device,      // a DALI-2 device in the "DALI 2.0 devices" folder
    DaliLampsFolder,
    DaliDevicesFolder,
    ModuleFolder,      // "Inputs" and "Outputs" below a 12-input/8-relay module
};

// Image indices of the project tree's image list (the main window's tree images).
enum TTreeImage : int {
    ImgConverter = 1,
    ImgMeterOrGroup = 2,      // an M-Bus meter, an EIB group, a module's inputs or outputs
    ImgDaliLampsFolder = 3,   // "DALI 1.0 lamps"
    ImgDaliDevicesFolder = 4, // "DALI 2.0 devices"
    ImgDaliLamp = 5,
    ImgDaliDevice = 6,
};

// The page of the main window that shows a node of the kind (a converter shows the converter page
// with its family page; see TPageKind).
enum class TMainPage : uint8_t { None, Project, Converter, MBusMeter, DaliLamp, DaliDevice, EibGroup };

// Image index of the kind's nodes; -1 (the default image) for the root and for kinds without node.
int ItemKindImage(TItemKind kind);
TMainPage ItemKindPage(TItemKind kind);
// The remove command's question for an item of the kind; null for what it does not remove this way.
const TRemoveQuestion* ItemKindRemoveQuestion(TItemKind kind);

// A node of the project tree as the model sees it.
class TTreeNode {
public:
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
    // The object the node shows; null for the root, the folders and a node whose object went.
    virtual TProjectItem* Object() const = 0;
    virtual void SetObject(TProjectItem* object) = 0;
    // What the node stands for, fixed when it was made: its object's kind, a folder's kind, None
    // for the root.
    virtual TItemKind Kind() const { return TItemKind::None; }
    int ImageIndex() const { return ItemKindImage(Kind()); } // also the selected-image index

    // The node's place in the tree, and appending, expanding and deleting nodes. The project
    // tree's nodes implement all of them; the neutral defaults let a node that only shows a
    // caption (a test's) leave them out.
    virtual TTreeNode* Parent() const { return nullptr; } // null for the project root
    virtual int Level() const { return 0; }               // 0 the project root, 1 a converter, ...
    virtual int Index() const { return 0; }               // position among its siblings, from 0
    virtual int Count() const { return 0; }               // number of children
    virtual TTreeNode* Item(int) const { return nullptr; } // child, null outside 0..Count()-1
    // Appends a child node of the kind showing the object (not owned; null for a folder);
    // returns it, null where the node cannot have children. The object is not linked to it.
    virtual TTreeNode* AddChild(const QString&, TProjectItem*, TItemKind) { return nullptr; }
    virtual void Expand() {}
    virtual bool Expanded() const { return false; }
    // Deletes the node with its children; the tree's deletion handler runs for each of them.
    virtual void Delete() {}

protected:
    ~TTreeNode() = default;
};

// A converter or one of its items. The owner (the project tree for converters, the converter's
// lists for items) owns it; its node only points to it. An object that goes while it still has
// a node clears the node's object link.
class TProjectItem {
public:
    TProjectItem(const TProjectItem&) = delete;
    TProjectItem& operator=(const TProjectItem&) = delete;
    virtual ~TProjectItem();

    virtual TItemKind Kind() const = 0;
    // The text its node shows.
    virtual QString GetCaption() const = 0;
    // A copy of the item without a node; none for an object that only its owner's factory can
    // copy (a converter).
    virtual std::unique_ptr<TProjectItem> Clone() const = 0;
    // What the item holds in memory: the object, its texts and tables and its tree row, not the
    // items it keeps (a load counts each of those as it makes it). A load counts it against its
    // budget (platform/Modelbudget.h), so it must not understate what the item takes.
    virtual qint64 ModelBytes() const = 0;
    // The remove command's question, by kind.
    virtual const TRemoveQuestion* RemoveQuestion() const { return ItemKindRemoveQuestion(Kind()); }
    TMainPage Page() const { return ItemKindPage(Kind()); }

    TTreeNode* GetTreeNode() const { return TreeNode; }
    // Appends the item's node as the last child of parent, links the two and expands parent.
    void ShowUnder(TTreeNode& parent);
    // Forgets the node (before the tree drops its nodes); the node is not told.
    void UnlinkTreeNode() { TreeNode = nullptr; }

    // What a tree row of the project takes (the node object with its data of four roles, the
    // view's row), its caption aside.
    static constexpr qint64 kTreeRowBytes = 640;

protected:
    TProjectItem() = default;
    // The item's node, if it has one: a tree row and its caption.
    qint64 NodeBytes() const;
    // The node's text follows the caption.
    void ShowCaption();

    TTreeNode* TreeNode = nullptr; // not owned; null while not shown
};

// The object of a node as the type asked for; null for no node, no object or another type.
template <class T> T* NodeObject(const TTreeNode* node)
{
    return node ? dynamic_cast<T*>(node->Object()) : nullptr;
}

// A copy of an item as its own type (the item's Clone gives the same type).
template <class T> std::unique_ptr<T> CloneOf(const T& item)
{
    return std::unique_ptr<T>(static_cast<T*>(item.Clone().release()));
}
