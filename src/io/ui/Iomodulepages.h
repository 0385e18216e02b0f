#pragma once

#include "comm/ui/Familypage.h"

#include "io/Iomodule.h"

#include <functional>
#include <span>

// The "Modbus settings" of an I/O module family (cmb<family>Modbus...): all four, stored in the
// module's own settings.
constexpr TModbusSettings IoModuleSettings(const char* family)
{
    return {
        family, "Changing modbus address", "Changing modbus parity",
        [](TBaseConverter& c, int v) { static_cast<TIOModuleConverter&>(c).ModbusAddress = uint8_t(v); },
        [](TBaseConverter& c, uint32_t v) { static_cast<TIOModuleConverter&>(c).SetModbusBaudrate(v); },
        [](TBaseConverter& c, uint8_t v) { static_cast<TIOModuleConverter&>(c).SetModbusParity(v); },
        [](TBaseConverter& c, uint8_t v) { static_cast<TIOModuleConverter&>(c).SetModbusTwoStopBits(v); },
    };
}

class QToolBar;
class QTreeView;
class TRegisterList;
struct TIOModuleMap;

// The family pages of the small I/O modules: the module's own Modbus settings, its register map
// with the test-mode refresh of the values, and a tool bar of module commands.
class TIOModulePage : public TConverterFamilyPage {
    Q_OBJECT
public:
    TRegisterList& List() const { return *Rows; }
    QTreeView* ListView() const { return View; }
    QToolBar* ToolBar() const { return Bar; }

protected:
    TIOModulePage(TPageHost& host, const char* objectName, const TModbusSettings* settings, const TIOModuleMap& map,
                  const char* listName, int commentWidth, const char* toolBarName, QWidget* parent);
    // The page build: project actions, the four combos from the module's settings (set, not
    // chosen: the change handler does not run), the list rebuilt from the map.
    void ShowPage();
    // The test-mode cycle of the map's plan.
    void RefreshPage();
    // A tool-bar command running handler in the page's command frame.
    QAction* AddToolCommand(const char* name, const QString& caption, const QString& hint,
                            std::function<void()> handler);
    // A one-register command of the older modules: no status text on success.
    void WriteCommandRegister(int reg, int value);

    const TIOModuleMap& Map;

private:
    TRegisterList* Rows;
    QTreeView* View;
    QToolBar* Bar;
};

// The family pages of the small I/O modules: the module's own Modbus settings and the test-mode
// refresh of its register list.

// 2RI modules (ts2RI).
class T2RIPage : public TIOModulePage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    T2RIPage(TPageHost& host, QWidget* parent);
    void Fill() override { ts2RIShow(); }
    void ts2RIShow();
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void Refresh2RIValues();
    void _2RIResetCountersExecute();
};

// 4DI modules (ts4DI).
class T4DIPage : public TIOModulePage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    T4DIPage(TPageHost& host, QWidget* parent);
    void Fill() override { ts4DIShow(); }
    void ts4DIShow();
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void Refresh4DIValues();
    void _4DIResetCountersExecute();
};

// 1RO modules (ts1RO).
class T1ROPage : public TIOModulePage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    T1ROPage(TPageHost& host, QWidget* parent);
    void Fill() override { ts1ROShow(); }
    void ts1ROShow();
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void Refresh1ROValues();
    void act1ROSetROExecute();
    void actResetROExecute();
    void actOffdelayROExecute();
};

// 1LED modules (ts1LED).
class T1LEDPage : public TIOModulePage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    T1LEDPage(TPageHost& host, QWidget* parent);
    void Fill() override { ts1LEDShow(); }
    void ts1LEDShow();
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void Refresh1LEDValues();
    bool Write1LEDRegister(int reg, int value);
    bool Write1LEDRegisters(int first, std::span<const int> values);
    void act1LEDChooseDemoExecute();
    void actSet1LEDModeExecute();
    // n = 1, 2, 3.
    void act1LEDSetChannelExecute(int n);
    void act1LEDSetFadeExecute();
    void act1LEDSetMinTimeExecute();
    void act1LEDSetMaxTimeExecute();

private:
    // Asks for the value of one input and writes it when it lies in range.
    void AskAndWrite(int input);
};
