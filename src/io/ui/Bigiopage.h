#pragma once

#include "comm/ui/Familypage.h"

#include <QBoxLayout>
#include <QList>
#include <array>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QToolBar;
class QTreeView;
class T8RTDConfig;
class TRegisterList;
struct TBigIOFamily;
struct TLedMenu;
struct TLedMenuItem;
struct TLedTimeCommand;
struct TOneWriteCommand;
struct TOutputCommand;

// The BIG IO modules' family page (tsBIGIOs): the FRAM unit address, the command panel of the
// module's family (with the 8RTD channel configuration), and the module's register map with the
// live values of test mode.
//
// The older build's page lacks the later families' controls (pnl60DO, tb4LED2, the BIG IO tool
// bar) and leaves hiding the panels to each family, so a code without a family leaves them as
// they were.
class TBIGIOPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    TBIGIOPage(TPageHost& host, QWidget* parent);

    // A failure of the rebuild reaches the shell's command frame.
    void Fill() override;
    // Rebuilds the page for the selected converter.
    void tsBIGIOsShow();
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void RefreshBIGIOValues();
    // The 12AOU output commands: the action's tag names the output (122 + 3(n - 1)); the menu
    // offers the output in percent (tag + 1) and in volt (tag + 2).
    void ShowAnalogOutputMenu(QAction* action);
    void AnalogOutputCommandClick(int tag);

    TRegisterList& List() const { return *Rows; }
    QTreeView* ListView() const { return View; }

    // The module commands of the family panels and the FRAM group. Each opens the selected module
    // only after its questions and entries are answered, and closes it on every way out.
    void BIGIOSetFRAMMODBUSAddressClick();
    void OneWriteExecute(const TOneWriteCommand& command);
    void OutputMenuExecute(const TOutputCommand& command);
    void OutputItemClick(const TOutputCommand& command, int tag);
    void act16DI8ROSetRelayOutputsExecute();
    void RelayOutputsMenuItemClick(int tag);
    void act16DI8ROConfigureLogicExecute();
    void ConfigureLogicMenuItemClick(int tag);
    void act4LED_ChooseDemoExecute();
    void LED4MenuItemClick(int tag);
    void LedMenuExecute(const TLedMenu& menu);
    void LedMenuItemClick(const TLedMenuItem& item);
    void actSetHSVEFFECTSExecute();
    void LED4HSVEffectMenuItemClick(int tag);
    void LedTimeExecute(const TLedTimeCommand& command);

private:
    QWidget* AddPanel(const char* name, const char* toolBarName, QToolBar** toolBar = nullptr,
                      QBoxLayout::Direction direction = QBoxLayout::LeftToRight);
    void BuildFramGroup();
    void HidePanels();
    void RunPreamble(const TBigIOFamily& family, TBaseConverter& converter);
    void RebuildAnalogToolBar(bool withOutputs);
    // The commands' actions and buttons, connected to their handlers.
    void BuildCommands();
    // Opens the selected module, runs the writes and closes it again, the action flag raised
    // meanwhile; a failed open reaches the command frame and nothing is written.
    void WithSelectedModule(const std::function<void(TBaseConverter&)>& writes);

    TRegisterList* Rows = nullptr;
    QTreeView* View = nullptr;
    QLabel* FramAddress = nullptr;
    QToolBar* AnalogToolBar = nullptr;     // ActionToolBarBIGIOs (current build)
    QList<QAction*> AnalogActions;         // the outputs' commands of the last 12AOU rebuild
    QWidget* LedColours = nullptr;         // tb4LED2 (current build)
    QToolBar* LedToolBar = nullptr;        // tb4LED
    T8RTDConfig* Rtd8 = nullptr;           // pnl8RTD and grp8RTD
    QComboBox* Relays = nullptr;           // cbROs
    std::array<QAction*, 6> RelayActions{};   // act16DI8PO, in their order
    // The panels by family (null: the build has none).
    std::array<QWidget*, 11> Panels{};
};
