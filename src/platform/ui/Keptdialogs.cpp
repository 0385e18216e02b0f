#include "platform/ui/Keptdialogs.h"

namespace {
TKeptDialogs* CurrentKeeper = nullptr;
}

TKeptDialogs::TKeptDialogs() : Outer(CurrentKeeper) { CurrentKeeper = this; }

TKeptDialogs::~TKeptDialogs()
{
    Close();
    CurrentKeeper = Outer;
}

TKeptDialogs* TKeptDialogs::Current() { return CurrentKeeper; }

void TKeptDialogs::Keep(std::unique_ptr<QDialog> dialog) { Dialogs.push_back(std::move(dialog)); }

void TKeptDialogs::Close()
{
    // One at a time from the back: a dialog's destructor may still ask for another one.
    while (!Dialogs.empty()) {
        std::unique_ptr<QDialog> last = std::move(Dialogs.back());
        Dialogs.pop_back();
        last.reset();
    }
}
