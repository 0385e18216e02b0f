#pragma once

#include "comm/ui/Familypage.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolBar;
class TMBusConverter;
class TMBusMeter;

// The page of an M-Bus meter (tsMBusMeter): its name, addresses, manufacturer, status and poll
// values, and its datapoints with their commands. Every edit goes to the meter at once.
class TMBusMeterPage : public TFamilyPage {
    Q_OBJECT
public:
    static TFamilyPage* Create(TPageHost& host, QWidget* parent);
    TMBusMeterPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsMBusMeterShow(); }
    void tsMBusMeterShow();
    // The list of the meter's datapoints in its group's layout; row i is datapoint i.
    void FillDatapointList(const TMBusMeter& meter);

    void MeterComboChange(QComboBox* sender);
    void grpMBusMeterAdrModeClick();
    // Leaving one of the four secondary-address edits (not Enter): the meter takes the joined
    // text, or keeps its address with an error box when the text is not 16 hex digits.
    void MBusMeterSecAdrExit();
    void MeterDatapointsDblClick();
    void actAddValueExecute();
    void actDeleteValueExecute();
    void actValueFromLibraryExecute();
    void actAddToLibraryExecute();
    // "Read meter data": the meter's datapoints read anew (by its secondary address in
    // secondary addressing mode, else by its primary address).
    void actReadMeterDataExecute();
    // "Change primary address": the meter, selected by its secondary address, takes the
    // primary address the project holds for it.
    void actChangePrimAddressExecute();
    void txtMBusMeterManufacturerTxtExit();
    // The six poll edits: the text as a number, 65535 for one that is none or out of 0..65535.
    void txtMBUSPollPreDelay1Exit();
    void txtMBUSPollPreDelay2Exit();
    void txtMBUSPollPostDelay1Exit();
    void txtMBUSPollPostDelay2Exit();
    void txtMBUSPollRepeats1Exit();
    void txtMBUSPollRepeats2Exit();

    QLineEdit* txtMeterName = nullptr;   // renames the meter when left or on Enter
    QComboBox* cmbMeterAdr = nullptr;    // "0" .. "255"
    QGroupBox* grpMBusMeterAdrMode = nullptr;
    QButtonGroup* MBusMeterAdrModeButtons = nullptr; // id = AddressMode
    QLineEdit* txtMBusMeterMedium = nullptr;
    QLineEdit* txtMBusMeterGeneration = nullptr;
    QLineEdit* txtMBusMeterMan = nullptr;
    QLineEdit* txtMBusMeterIdentNr = nullptr;
    QLineEdit* txtMBusMeterManufacturerTxt = nullptr;
    QLineEdit* txtMBusMeterStatus = nullptr;
    QLabel* txtMBusMeterStatusTxt = nullptr;
    QLineEdit* txtMBUSPollPreDelay1 = nullptr;
    QLineEdit* txtMBUSPollPreDelay2 = nullptr;
    QLineEdit* txtMBUSPollPostDelay1 = nullptr;
    QLineEdit* txtMBUSPollPostDelay2 = nullptr;
    QLineEdit* txtMBUSPollRepeats1 = nullptr;
    QLineEdit* txtMBUSPollRepeats2 = nullptr;
    QToolBar* MBusMeterToolBar = nullptr;
    QAction* actReadMeterData = nullptr;
    QAction* actChangePrimAddress = nullptr;
    QToolBar* MBusDatapointsToolBar = nullptr;
    QAction* actAddValue = nullptr;
    QAction* actDeleteValue = nullptr;
    QAction* actValueFromLibrary = nullptr;
    QAction* actAddToLibrary = nullptr;
    QTableWidget* MeterDatapoints = nullptr;

private:
    // The meter of the selected node and its converter; null when the node shows none.
    TMBusMeter* SelectedMeter();
    TMBusConverter* SelectedMBusConverter();
    bool NewerGroup();
    void ClearStatus();
    void LogLine(const TBaseConverter* converter, const QString& text);
    // Keeps a column inside the width limits of the layout shown.
    void ClampColumn(int column, int width);
    void StorePollValue(QLineEdit* edit, int32_t TMBusMeter::*field, const QString& name);
    bool Newer = false;
};
