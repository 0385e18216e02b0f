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

protected:
    ~TTreeNode() = default;
};
