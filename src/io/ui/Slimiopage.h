#pragma once

#include "comm/ui/Familypage.h"

class QAction;
class QToolBar;
class QTreeView;
class TRegisterList;

// The SLIM IO modules' family page (tsSLIMIOs): the module's own Modbus settings, the register
// map of the module's family with the live values of test mode, and a tool bar with one button
// per output, channel or function of the module; the SLIM IO DMX models add their 512 DMX
// registers with the texts the converter keeps for them.
class TSLIMIOPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    TSLIMIOPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsSLIMIOsShow(); }
    // The settings shown, then the tool bar and the list rebuilt for the module's family (a model
    // of no SLIM IO family leaves the list empty and the tool bar as it was).
    void tsSLIMIOsShow();
    // The analogue modules show the settings they keep.
    void ShowDeviceSettings(TBaseConverter& converter) override;
    // The register rows; the DMX models then their DMX registers.
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    // One test-mode cycle of the family's read plan; a failure sets every value back to unread.
    void RefreshSLIMIOValues();
    void RefreshDMXValues();
    // The command of a tool-bar button, chosen by the button's tag: the menu of its output or
    // channel, or on the DMX models the DMX command at once.
    void SLIMIOActionExecute(int tag);
    // A chosen menu item (its command code): the SLIM IO commands and the DMX list's menu.
    void SLIMIOCommandClick(int code);
    // Right click and double click on the list of a DMX model: the command of a lone control
    // row, else the list menu of the DMX rows.
    void _SLIMIOsListContextPopup();
    void _SLIMIOsListDblClick() { _SLIMIOsListContextPopup(); }

    TRegisterList& List() const { return *Rows; }
    QTreeView* ListView() const { return View; }
    QToolBar* ToolBar() const { return Bar; }

private:
    void DMXToolBarCommand(TBaseConverter& converter, int tag);
    void DMXControlCommand(TBaseConverter& converter, int row);

    TRegisterList* Rows;
    QTreeView* View;
    QToolBar* Bar;
    QList<QAction*> BarActions;
};
