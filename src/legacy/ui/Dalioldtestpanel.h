#pragma once

// The older build's test panel at the foot of the DALI gateway page: one arc power level or one
// DALI command to a lamp, a group or all lamps, or a raw 16-bit forward frame whose answer is
// shown. It only talks to the selected gateway; it changes nothing in the project.

#include <QWidget>

#include <array>
#include <cstdint>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TPageHost;

// Item position of the command list to its code: DALI commands 0..8 and GO TO SCENE 16..31;
// 255 and 254 are no DALI codes and send the value as a raw frame, once or twice.
struct TDaliTestCommand {
    const char* Text;
    uint8_t Code;
};
extern const std::array<TDaliTestCommand, 27> DaliTestCommandCodes;
constexpr uint8_t DaliTestRawOnce = 255;
constexpr uint8_t DaliTestRawTwice = 254;

class TDaliOldTestPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int CaptionHeight = 24;
    static constexpr int PanelHeight = 145;

    TDaliOldTestPanel(TPageHost& host, QWidget* parent);

    // The gateway page's show resets the panel (each radio group's click rule runs with it).
    void Reset();
    void grpDaliDestinationClick();
    void grpDaliFunctionClick();
    void btnDaliExectueTestClick();

    // A radio group's chosen item (-1: none) and its choice from code, which runs its click rule.
    int DestinationIndex() const;
    int FunctionIndex() const;
    void SetDestinationIndex(int index);
    void SetFunctionIndex(int index);

    // How much wider than its pixel layout the panel is drawn: 1 unless the font needs more room
    // for a caption.
    double Scale = 1.0;

    QLabel* DaliTestCaption = nullptr;
    QWidget* DaliTestPanel = nullptr;
    QGroupBox* grpDaliDestination = nullptr;
    std::array<QRadioButton*, 3> DestinationItems{};
    QPushButton* btnDaliExectueTest = nullptr;
    QComboBox* cmbDaliGroupAdr = nullptr;
    QComboBox* cmbDaliLampAdr = nullptr;
    QGroupBox* grpDaliFunction = nullptr;
    std::array<QRadioButton*, 5> FunctionItems{};
    QLineEdit* txtDaliBrightness = nullptr;
    QComboBox* cmbDaliCommand = nullptr;
    QLineEdit* DALICmdValue = nullptr;
    QLineEdit* DALIResult = nullptr;

private:
    TPageHost& Host;
    QButtonGroup* Destinations = nullptr;
    QButtonGroup* Functions = nullptr;
};
