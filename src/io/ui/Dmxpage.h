#pragma once

#include "comm/ui/Familypage.h"

class QComboBox;
class QToolBar;
class QTreeView;
class TDMXConverter;
class TRegisterList;
enum class TDMXGatewayCommand;

// The DMX gateways' family page (tsDMX): the gateway's own Modbus settings (no speed control:
// the gateway keeps a speed code), the DMX length, a tool bar of the six DMX commands and the
// 512 channels with their value and comment texts.
//
// The tool-bar commands talk to the gateway on its ASCII channel and report in the status line
// only; the list's popup commands edit the channels in the project.
class TDMXPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    TDMXPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsDMXShow(); }
    // The settings shown and the list rebuilt from the converter's texts.
    void tsDMXShow();

    void actDMXStartExecute();
    void actDMXStopExecute();
    void actDMXLengthExecute();
    void actGetDMXLengthExecute();
    void actWriteDMXExecute();
    void actReadDMXExecute();
    void NewValue1Click();
    void ChangeComment1Click();
    void SetallValues1Click();

    QComboBox* DMXLen = nullptr;   // "1" .. "512", "512" selected
    TRegisterList& List() const { return *Rows; }
    QTreeView* ListView() const { return DMXUniverse; }
    QToolBar* ToolBar() const { return Bar; }

private:
    void RunCommand(TDMXGatewayCommand command);
    // The popup menu of the list (DMXPopupMenu).
    void DMXPopupMenu();
    TDMXConverter* Gateway();

    TRegisterList* Rows = nullptr;
    QTreeView* DMXUniverse = nullptr;
    QToolBar* Bar = nullptr;
};
