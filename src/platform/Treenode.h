#pragma once

#include <QString>

// A node of the project tree as the model classes see it: converters, meters, lamps and groups
// keep a link to their node (not owned) to show their caption there and to clear the node's
// object link when they go. The tree view that owns the nodes implements this interface, so the
// model code needs no widget.
class TTreeNode {
public:
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
    // The model object the node shows (a converter, meter, lamp ...), or null.
    virtual void* Data() const = 0;
    virtual void SetData(void* data) = 0;

    // What the item lists and the project tree need besides: the node's place in the tree, its
    // image (which tells its kind, TTreeImage), and appending, expanding and deleting nodes. The
    // project tree's nodes implement all of them; the neutral defaults let a node that only
    // shows a caption (a test's) leave them out.
    virtual int ImageIndex() const { return -1; }   // also the selected-image index; -1 the default
    virtual TTreeNode* Parent() const { return nullptr; } // null for the project root
    virtual int Level() const { return 0; }          // 0 the project root, 1 a converter, ...
    virtual int Index() const { return 0; }          // position among its siblings, from 0
    virtual int Count() const { return 0; }          // number of children
    virtual TTreeNode* Item(int) const { return nullptr; } // child, null outside 0..Count()-1
    // Appends a child node showing the object (not owned) with the image; returns it (null
    // where the node cannot have children).
    virtual TTreeNode* AddChild(const QString&, void*, int) { return nullptr; }
    virtual void Expand() {}
    virtual bool Expanded() const { return false; }
    // Deletes the node with its children; the tree's deletion handler runs for each of them.
    virtual void Delete() {}

protected:
    ~TTreeNode() = default;
};

// Image indices of the project tree's image list; the image also tells a node's kind.
enum TTreeImage : int {
    ImgConverter = 1,
    ImgMeterOrGroup = 2,      // an M-Bus meter or an EIB group
    ImgDaliLampsFolder = 3,   // "DALI 1.0 lamps"
    ImgDaliDevicesFolder = 4, // "DALI 2.0 devices"
    ImgDaliLamp = 5,
    ImgDaliDevice = 6,
};

template <class T> T* NodeObject(const TTreeNode* node) { return node ? static_cast<T*>(node->Data()) : nullptr; }
