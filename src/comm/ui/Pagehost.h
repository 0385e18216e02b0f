#pragma once

#include "comm/ui/Devicecommand.h"

#include <functional>

class QAction;
class QLineEdit;
class TConverterFamilyPage;
class TTreeNode;
class TfrmTestBench;

// The shell as a family page sees it. A page fills itself from the selected converter or node,
// writes changes back to the model and runs its device commands through RunDeviceCommand with
// this host; it never reaches the main window itself.
//
// From the device-command host: busy mode, status bar with progress, the selected converter,
// the converter information part, the unit selection, the dialog parent and the log.
class TPageHost : public TDeviceCommandHost {
public:
    virtual bool IsBusy() const = 0;
    // The selected node of the project tree (the project root when nothing else is).
    virtual TTreeNode* SelectedNode() = 0;
    // The family page that shows the converter's model; null for a model without one.
    virtual TConverterFamilyPage* FamilyPageOf(const TBaseConverter& converter) = 0;
    // The project tool bar's Add and Remove, as the page allows them.
    virtual void SetProjectActions(bool addEnabled, bool removeEnabled) = 0;
    // Binds a page's test-bench frame to the selected converter and lays out its grid.
    virtual void BindTestBench(TfrmTestBench* frame) = 0;
    // Runs a handler of the page: an exception is shown as the platform shows an unhandled
    // error and never reaches the event loop.
    virtual void RunCommand(const std::function<void()>& command) = 0;
    // A command of the page joins the window's commands: busy mode disables it with them, and
    // triggering it first takes over the field being typed in, as leaving the field would. The
    // page registers the action before it connects its handler, so that this step runs first.
    virtual void RegisterCommand(QAction* action) = 0;
    // Renames the selected tree item from a name edit of a page (empty texts are ignored).
    virtual void ChangeNodeNameOnExit(QLineEdit* sender) = 0;
    // The ESC abort flag: an abortable operation lowers it when it starts and polls it after
    // each status update or message pump.
    virtual bool IsAbortRequested() const = 0;
    virtual void LowerAbortFlag() = 0;
    // Raised while a page's filler sets its controls: handlers that must not react to the
    // filler's changes test it.
    virtual bool IsPageFilling() const = 0;
    virtual void SetPageFilling(bool filling) = 0;
    // Test mode runs (the Test command is checked): list pages then write values instead of
    // editing entries.
    virtual bool IsTestModeOn() const { return false; }

protected:
    ~TPageHost() = default;
};
