#pragma once

// A page host whose selected node is a lamp (level 2, its object the test's), with a real
// page-filling flag; status texts and lowered abort flags are counted, and unhandled errors are
// shown as the shell shows them.

#include "comm/Projectitem.h"
#include "support/RecordingPageHost.h"

#include <QString>

#include <utility>
#include <vector>

// The tree node of the selected lamp.
class TLampNode : public TTreeNode {
public:
    TProjectItem* Item = nullptr;
    QString Text() const override { return QString(); }
    void SetText(const QString&) override {}
    TProjectItem* Object() const override { return Item; }
    void SetObject(TProjectItem* object) override { Item = object; }
    int Level() const override { return 2; }
};

class TLampHost : public TErrorBoxPageHost {
public:
    TLampNode LampNode;
    bool Filling = false;
    int AbortLowered = 0;
    std::vector<std::pair<QString, int>> Status;
    TTreeNode* SelectedNode() override { return &LampNode; }
    bool IsPageFilling() const override { return Filling; }
    void SetPageFilling(bool filling) override { Filling = filling; }
    void ShowStatus(TBaseConverter*, const QString& text, int progress) override { Status.emplace_back(text, progress); }
    void LowerAbortFlag() override { ++AbortLowered; }
};
