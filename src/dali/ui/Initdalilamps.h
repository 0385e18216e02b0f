#pragma once

#include "dali/Daliaddressing.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class TDaliConverter;
class TProjectItem;
class TRadioGroup;

// What differs between commissioning control gear and DALI-2 control devices besides the frames.
struct TAddressingTraits;

// The commissioning dialog: a machine on a 25 ms timer brings the units of one kind into their
// initialisation state, finds one at a time (random-address search, or for gear physical
// selection), gives it a short address, checks it, adds it to the gateway's lists in the project,
// names it and goes on until none is left. The gateway is open from Start to the end of the run.
class TDaliAddressingDialog : public QDialog {
    Q_OBJECT
public:
    // Kept only while the dialog is not shown.
    void SetConverter(TDaliConverter* converter);

    void FormShow();
    void FormActivate();
    void FormClose();
    void InitTargetSelectionClick();
    void btnStartClick();
    void btnStopClick();
    void btnContinueClick();
    void Button1Click();
    void UpdateTimerTimer();
    void AskShortAddress();
    void StopSearch();
    // Whether a run is going on (from Start to its stop).
    bool Running() const { return Run; }

    TDaliConverter* Converter = nullptr;
    int8_t SearchState = 0;
    int NewAddress = -1;
    int InitMode = 0;
    int InitTarget = 2;
    int SpecificAddress = 0;
    // The search of the run; its address bytes sent last.
    std::unique_ptr<TDaliRandomSearch> Search;

    TRadioGroup* InitModeSelection = nullptr;
    TRadioGroup* InitTargetSelection = nullptr;
    QComboBox* cmbShortAddress = nullptr;
    QCheckBox* cbAuto = nullptr;
    QLineEdit* eNames = nullptr;       // eLampNames / eDeviceNames
    QCheckBox* cbSwitchOff = nullptr;  // gear only
    QLabel* labStatus = nullptr;
    QProgressBar* StepProgress = nullptr;
    QListWidget* AvailableAddresses = nullptr;
    QLineEdit* txtName = nullptr;      // txtLampName / txtDeviceName
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnContinue = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* HelpButton = nullptr; // gear only, hidden
    QPlainTextEdit* Log = nullptr;
    QTimer* UpdateTimer = nullptr;
    // The maker's help page (http or https only); empty: the button opens nothing.
    QString HelpAddress;

protected:
    TDaliAddressingDialog(TDaliUnitKind kind, QWidget* parent);
    ~TDaliAddressingDialog() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    using TStep = bool (TDaliAddressingDialog::*)();  // false: the timer stays as the step left it
    struct TStateRow {
        int State;
        TStep Step;
    };
    static const TStateRow StateRows[];

    bool StepStart();
    bool StepRandomise();
    bool StepSearch();
    bool StepPhysicalSelection();
    bool StepWaitForSelection();
    bool StepProgram();
    bool StepShow();
    bool StepAskName();
    bool StepStore();
    bool StepEnd();

    void Status(const QString& text);
    void Trace(const QString& text);
    // The trace line of a frame with its suffix, then the frame.
    int SendTraced(uint32_t frame, bool twice, const char* suffix, bool wantAnswer = false);
    int Send(uint32_t frame, bool twice, bool wantAnswer = false);
    void AddLogLine(const QString& text);
    void Information(const QString& text);
    QString N() const { return QString::number(NewAddress + 1); }
    QStringList FreeAddresses() const;
    // The unit just programmed, added to the gateway's list in the project.
    void AddNewItem();
    void NameAndReadNewItem(const QString& name);
    void HelpClick();

    const TDaliUnitKind Kind;
    const TAddressingTraits& Traits;
    const TDaliCommissioningFrames& Frames;
    TProjectItem* NewItem = nullptr;
    bool Run = false;
    bool HoldsUserAction = false;
};

// Commissioning DALI lamps (control gear).
class TwinInitDaliLamp : public TDaliAddressingDialog {
    Q_OBJECT
public:
    explicit TwinInitDaliLamp(QWidget* parent = nullptr);
};
