#pragma once

#include "dali/ui/Dalidialogparts.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TDaliConverter;
class TRadioGroup;

// Gives the lamps on a gateway's DALI line the short addresses that match their places: the lamp
// at the selected address flickers, and a button moves it to another address (swapping with a
// lamp there) or takes its address away. Works on the line only, not on the project's lamps. The
// gateway is open while the dialog is shown.
class TwinReorderDaliLamps : public TDaliGatewayDialog {
    Q_OBJECT
public:
    explicit TwinReorderDaliLamps(QWidget* parent = nullptr);

    void ReorderClick();
    void Button2Click();
    void Button3Click();
    void Button1Click();
    void Button4Click();
    void Button5Click();
    void Timer1Timer();

    // 0 pulse, 1 reorder, 2 delete the short address: carried out by the next tick.
    uint8_t PendingStep = 0;
    QString HelpAddress; // http or https only; empty: the button opens nothing

    QLabel* Label1 = nullptr;
    QLabel* labStatus = nullptr;
    TRadioGroup* rgShortAdr = nullptr;
    TRadioGroup* rgNewShortAdr = nullptr;
    QPushButton* Reorder = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPlainTextEdit* Log = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void FormActivate() override;
    void FormDeactivate() override;

private:
    void Pulse(int level);
    void StepReorder();
    void StepDelete();
    void LogLine(const QString& text);
    void FillGroups();
};

// The short address pulsed last, for the whole program; -1 at start.
extern int LastPulsedAddress;
