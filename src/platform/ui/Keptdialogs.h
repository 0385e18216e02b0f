#pragma once

#include <QDialog>

#include <memory>
#include <vector>

// Dialogs the program keeps for its whole run once made: each is made the first time it is
// asked for, so start-up does not pay for windows the user may never open, and keeps what the
// user left in it from one use to the next. The program's run holds a TKeptDialogs; outside one
// nothing is made and a dialog asked for is null (unless a caller set it itself).
class TKeptDialogs {
public:
    TKeptDialogs();
    // Frees the dialogs made during the run, the last made first.
    ~TKeptDialogs();
    TKeptDialogs(const TKeptDialogs&) = delete;
    TKeptDialogs& operator=(const TKeptDialogs&) = delete;

    // The run's keeper; null outside a run.
    static TKeptDialogs* Current();
    void Keep(std::unique_ptr<QDialog> dialog);
    // Frees them now (the run's ordered shut-down), the last made first.
    void Close();

private:
    std::vector<std::unique_ptr<QDialog>> Dialogs;
    TKeptDialogs* Outer = nullptr;
};

// The dialog behind `global`: made and kept the first time it is asked for during a run. The
// dialog's own destructor clears `global`.
template <class TDialog>
TDialog* KeptDialog(TDialog*& global)
{
    if (!global)
        if (TKeptDialogs* keeper = TKeptDialogs::Current()) {
            auto dialog = std::make_unique<TDialog>();
            global = dialog.get();
            keeper->Keep(std::move(dialog));
        }
    return global;
}
