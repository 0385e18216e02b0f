#pragma once

#include <QStandardItem>
#include <QString>

// A node of the project tree. The tree is a QStandardItemModel (the main window's view shows it),
// so a node is one of its items. A node's data is a plain pointer to the object it shows (a
// converter, meter, lamp, device or group); the node never owns it. The image index stands for
// the node's kind, as the tree's image list does: 1 converter, 2 meter or EIB group, 3 "DALI 1.0
// lamps" folder, 4 "DALI 2.0 devices" folder, 5 DALI lamp, 6 DALI-2 device.
using TTreeNode = QStandardItem;

// Image indices of the project tree's image list.
enum TTreeImage : int {
    ImgConverter = 1,
    ImgMeterOrGroup = 2,       // an M-Bus meter or an EIB group
    ImgDaliLampsFolder = 3,    // "DALI 1.0 lamps"
    ImgDaliDevicesFolder = 4,  // "DALI 2.0 devices"
    ImgDaliLamp = 5,
    ImgDaliDevice = 6,
};

enum TTreeNodeRole : int {
    NodeDataRole = Qt::UserRole + 1, // quintptr of the object shown, 0 for none
    NodeImageRole,                   // image index (also the selected-image index), -1 default
    NodeExpandedRole,                // the node asked to be shown expanded
};

void* NodeData(const TTreeNode* node);
void SetNodeData(TTreeNode* node, void* data);
template <class T> T* NodeObject(const TTreeNode* node) { return static_cast<T*>(NodeData(node)); }

int NodeImage(const TTreeNode* node);
void SetNodeImage(TTreeNode* node, int image);

QString NodeText(const TTreeNode* node);
void SetNodeText(TTreeNode* node, const QString& text);

// Level 0 is the project root (a top-level row of the model), 1 a converter, and so on.
int NodeLevel(const TTreeNode* node);
// Position among its siblings, from 0.
int NodeIndex(const TTreeNode* node);

void ExpandNode(TTreeNode* node);
bool NodeExpanded(const TTreeNode* node);

// Appends a child node with the text, the object (not owned) and the image; returns it.
TTreeNode* AddChildNode(TTreeNode* parent, const QString& text, void* data, int image);
