#pragma once

#include "dali/Daligroupfile.h"

#include "dali/ui/Dalidialogparts.h"
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TDaliConverter;
class TDeviceCommandHost;
class TRadioGroup;

// The DALI group editor: one row per short address 0..63 with the groups read from the lamp
// ("actual") and the groups wanted ("desired"); reads and writes one or all lamps, saves and
// loads the desired groups as a group file, and pulses the level of one group so that its lamps
// can be found. The gateway is open while the dialog is shown; the project is not changed.
class TwinEditDaliGroups : public TDaliGatewayDialog {
    Q_OBJECT
public:
    // Busy mode and the status bar are the main window's.
    explicit TwinEditDaliGroups(TDeviceCommandHost& host, QWidget* parent = nullptr);

    enum TColumn { ColumnAddress, ColumnStatus, ColumnDesired, ColumnActual };

    void DaliLampListClick();
    void ChangeClick();
    void CopyClick();
    void ClearAllDesiredClick();
    void ReadClick();
    void ReadAllClick();
    void WriteClick();
    void WriteAllClick();
    void SaveClick();
    void LoadClick();
    void Button1Click();
    void Timer1Timer();

    QTreeWidgetItem* Row(int shortAddress) const;

    // Raised by releasing ESC; the loop it stops lowers it.
    bool StopRequested = false;
    QString HelpAddress; // http or https only; empty: the button opens nothing

    QTreeWidget* DaliLampList = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lShortAdr = nullptr;
    QGroupBox* gbDesiredGroups = nullptr;
    std::array<QCheckBox*, 16> cbDG{};  // cbDG1 .. cbDG16
    QGroupBox* GroupBox1 = nullptr;
    std::array<QCheckBox*, 16> cbAG{};  // cbAG1 .. cbAG16
    QPushButton* Change = nullptr;
    QPushButton* Read = nullptr;
    QPushButton* ReadAll = nullptr;
    QPushButton* Write = nullptr;
    QPushButton* WriteAll = nullptr;
    QPushButton* Copy = nullptr;
    QPushButton* ClearAllDesired = nullptr;
    QPushButton* Save = nullptr;
    QPushButton* Load = nullptr;
    TRadioGroup* rgTestGroup = nullptr;
    QCheckBox* cbTest = nullptr;
    QPushButton* Button1 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void FormActivate() override;
    void FormDeactivate() override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    TDaliGroupFlags Boxes(const std::array<QCheckBox*, 16>& boxes) const;
    void SetBoxes(const std::array<QCheckBox*, 16>& boxes, const TDaliGroupFlags& flags);
    // The selected rows in list order.
    QList<QTreeWidgetItem*> SelectedRows() const;
    // Reads the groups of one row's address into its status and actual columns.
    void ReadRow(QTreeWidgetItem* row);
    // Shows a row's desired and actual groups in the check boxes.
    void ShowRowBoxes(QTreeWidgetItem* row);
    void ReadAllRows();
    void SetButtonsEnabled(bool enabled);
    // A main-window ESC left over from before must not fail every lamp.
    void ClearAbort();
    // A handler's failure, shown as an unhandled error is.
    void Failed();

    TDeviceCommandHost& Host;
};

// The group test of the last tick: whether it pulsed a group, and which (-1 none).
extern bool GroupTestActive;
extern int LastTestGroup;
