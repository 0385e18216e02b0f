#pragma once

// Pieces the DALI commissioning dialogs share.

#include <QString>

class QPlainTextEdit;

// A log line "HH:mm:ss dd.MM.yyyy:" + text at the top of the memo (newest first).
void PrependDaliLogLine(QPlainTextEdit* memo, const QString& text);

// The maker's help page of a dialog: only an http or https address is handed to the desktop's
// URL opener; anything else opens nothing, so a setting can never start a program.
void OpenDaliHelpPage(const QString& address);

// The hourglass while a long bus step blocks the window.
class TDaliWaitCursor {
public:
    TDaliWaitCursor();
    ~TDaliWaitCursor();
    TDaliWaitCursor(const TDaliWaitCursor&) = delete;
    TDaliWaitCursor& operator=(const TDaliWaitCursor&) = delete;
};
