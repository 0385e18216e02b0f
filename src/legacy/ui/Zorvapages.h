#pragma once

// The older build's pages of the 12-input/8-relay module, reached through the module's
// "Inputs" and "Outputs" nodes: the list of inputs or outputs with their names (and the outputs'
// modes), the module's commands and a row of state lamps under "States".
//
// A typed name belongs to the row and module it was typed for: the edit is bound to them when
// it is filled and the name is taken over there (on ENTER, when the edit is left, and before
// the selection changes or the page is filled again while the edit still holds the focus), never
// to a row or module selected meanwhile, and never to a module that left the project.

#include "comm/ui/Familypage.h"

#include <QStringList>

#include <array>
#include <cstdint>

class QAction;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolBar;
class TLedGroup;
class TZorva12DI8RO;

class TZorvaPage : public TFamilyPage {
    Q_OBJECT
public:
    ~TZorvaPage() override;

    QTableWidget* List() const { return RowList; }
    QLineEdit* NameEdit() const { return txtName; }
    TLedGroup* Leds() const { return LedRow; }
    QToolBar* ToolBar() const { return Bar; }
    QAction* ReadStatesAction() const { return actZorvaReadStates; }

    // The lowest selected row, -1 without one.
    int SelectedRow() const;
    // Every lamp row of the window's module pages from the module's state words (no device
    // access): inputs from word 0, outputs from word 1 with word 3 greying them.
    static void RefreshZorvaLeds(const TZorva12DI8RO& module);
    // "Read states": open, read words 100..103, refresh the lamps.
    void actZorvaReadStatesExecute();

    // How the two pages differ.
    struct TKind;

protected:
    TZorvaPage(TPageHost& host, const TKind& kind, QWidget* parent);

    // The selected converter as a module; "No device selected!" for another one.
    TZorva12DI8RO& SelectedModule();
    // The rows rebuilt from the module (a mode the module cannot name shows "False output mode!"
    // in its row and is reported once, after the list is whole), row 0 selected, lamps grey.
    void ShowRows();
    // Takes the typed name over to the row and module the edit was filled for.
    void CommitName();
    // The row's selection changed: the name edit is filled from (and bound to) the lowest
    // selected row when a row became selected, and bound to none when its row lost the selection.
    virtual void RowSelected(int row, bool selected);
    // The text of the Mode column for a row; only the outputs page has the column.
    QStringList ModeColumnTexts(const TZorva12DI8RO& module, int& falseModes) const;
    // One line of a module command: the command's log line, then the command frame around the
    // steps, which open the module first; the states are read back and shown when they worked.
    void RunModuleSteps(TZorva12DI8RO& module, const QString& logText, int logNumber,
                        const std::function<void(TZorva12DI8RO&)>& operation);

    const TKind& Kind;
    QToolBar* Bar = nullptr;
    QFormLayout* Fields = nullptr;   // the name edit with its label (and the output fields)
    QAction* actZorvaReadStates = nullptr;
    QLineEdit* txtName = nullptr;
    QTableWidget* RowList = nullptr;
    TLedGroup* LedRow = nullptr;

private:
    bool IsInProject(const TZorva12DI8RO* module);

    TZorva12DI8RO* BoundModule = nullptr;   // the module the rows were filled from
    int BoundRow = -1;                      // the row the name edit was filled from, -1: none
    bool Rebuilding = false;
};

// tsZorva12DI8ROInputs: the twelve inputs.
class TZorvaInputsPage : public TZorvaPage {
    Q_OBJECT
public:
    // The page of the module's folder, which the build supplies as its part (Olderbuild).
    static TFamilyPage* Create(TPageHost& host, QWidget* parent);
    TZorvaInputsPage(TPageHost& host, QWidget* parent);
    void Fill() override { tsZorva12DI8ROInputsShow(); }
    void tsZorva12DI8ROInputsShow();
};

// tsZorva12DI8ROOutputs: the eight relay outputs with their modes and commands.
class TZorvaOutputsPage : public TZorvaPage {
    Q_OBJECT
public:
    static TFamilyPage* Create(TPageHost& host, QWidget* parent);
    TZorvaOutputsPage(TPageHost& host, QWidget* parent);
    void Fill() override { tsZorva12DI8ROOutputsShow(); }
    void tsZorva12DI8ROOutputsShow();

    void RefreshZorvaOutputModeColumn();
    // The ten output commands: normal ones for mode 0, jalousie ones for 1, fan-coil ones for 2;
    // all off when enable is false.
    void EnableZorvaOutputActions(uint8_t type, bool enable);
    void cmbOutputTypeClick();

    // Set, reset, pulse; jalousie with the action's tag (0 up, 1 down, 2 stop); fan coil with
    // the tag as the stage value (1 off, 2..4 stage 1..3).
    void actZorvaSetDoExecute();
    void actZorvaResetDoExecute();
    void actZorvaPulseDoExecute();
    void actZorvaJalousieModeExecute(QAction* sender);
    void actZorvaFanCoilModeExecute(QAction* sender);

    QComboBox* cmbOutputType = nullptr;
    QLineEdit* txtOutputDuration = nullptr;
    // The tool bar's second row, right under the first: the fan-coil commands.
    QToolBar* SecondBar = nullptr;
    // Items 2..11 of the tool bar, in its order.
    std::array<QAction*, 10> OutputActions{};

protected:
    void RowSelected(int row, bool selected) override;

private:
    // The duration typed, 1000 ms for a text that is no whole number.
    int Duration() const;
};
