#pragma once

// Pieces the DALI commissioning dialogs share.

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class TDaliConverter;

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

// A commissioning dialog that works on the gateway while it is shown: FormActivate on showing,
// FormDeactivate on hiding (not on the window manager's own show and hide events). While it holds
// the gateway, no test-mode refresh may close the gateway under it.
class TDaliGatewayDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // Kept only while the dialog is not shown.
    void SetConverter(TDaliConverter* converter);
    virtual void FormActivate() = 0;
    virtual void FormDeactivate() = 0;

    TDaliConverter* Converter = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Without a gateway false; else the dialog is active and holds the test-mode refreshes off.
    bool HoldGateway();
    // False when the dialog was not active; else all lamps off (a lost gateway still gets
    // closed), the gateway closed and the test-mode refreshes let go again.
    bool ReleaseGateway();

    bool Active = false;

private:
    bool HoldsUserAction = false;
};
