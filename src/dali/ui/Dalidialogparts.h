#pragma once

// Pieces the DALI commissioning dialogs share.

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;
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

// A commissioning dialog that works on the gateway while it is shown: the gateway is opened
// before the dialog shows (Activate: FormActivate) and closed when it hides (FormDeactivate; not
// on the window manager's own show and hide events). While it holds the gateway, no test-mode
// refresh may close the gateway under it. The "Close" button and, where ESC has no other use,
// the ESC key close it.
class TDaliGatewayDialog : public QDialog {
    Q_OBJECT
public:
    explicit TDaliGatewayDialog(QWidget* parent = nullptr);

    // Kept only while the dialog is not shown.
    void SetConverter(TDaliConverter* converter);
    // Opens the gateway for the dialog. False when there is no gateway or it could not be
    // reached: the error was shown, the gateway is closed again and the dialog must not open.
    // True at once when the dialog already holds the gateway.
    bool Activate();
    // Lets the gateway go (all lamps off, closed); nothing when the dialog does not hold it.
    void Deactivate();

    TDaliConverter* Converter = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    // The dialog's own steps on the opened-up gateway; a failure raises.
    virtual void FormActivate() = 0;
    // The dialog's own steps before the gateway is let go.
    virtual void FormDeactivate() = 0;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    bool Active = false;

private:
    // False when the dialog was not active; else all lamps off (a lost gateway still gets
    // closed), the gateway closed and the test-mode refreshes let go again.
    bool ReleaseGateway();

    bool HoldsUserAction = false;
};
