#pragma once

#include <QString>

#include <functional>

// What long device operations need of the window without knowing it: let pending window
// messages run between bus steps (so the ESC key can raise the abort flag) and show a status
// text that no converter sends. The main window binds both; tests bind their own (for example
// to raise the abort flag at a chosen step). Unbound, both do nothing.
struct TUiPulse {
    std::function<void()> ProcessMessages;
    std::function<void(const QString& text, int progress)> ShowStatus;
};

TUiPulse& UiPulse();
void ProcessPendingMessages();
void ShowStatusText(const QString& text, int progress);
