#pragma once

#include "comm/ui/Familypage.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolBar;
class TEibConverter;
class TEibGroup;

// The EIB gateways' family page (tsEib): the gateway's Modbus address, its physical address,
// the import of group addresses from the project tool's export, the value grid of test mode and
// the history of the last telegrams.
class TEibPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    TEibPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsEibShow(); }
    void tsEibShow();
    TfrmTestBench* TestBench() const override { return EibTestBench; }
    // Empties columns 1 and 2 of every data row of the history grid.
    void ClearEibHistoryGrid();
    // The test-mode poll's history: the gateway's entries into columns 1 and 2; empty entries
    // leave their rows. Raises "Couldn't read History!" (the poll ends with it).
    void ReadEibHistory(TBaseConverter& converter);
    // Leaving txtEibPhysicalAdr while the converter's node is selected: a text the gateway
    // cannot take is shown in the "Error" box, logged, and the edit shows the stored address.
    void ConverterChangeOnExit(QLineEdit* sender);
    // Picks an export file and runs the import dialog on it for the selected gateway; the value
    // grid shows the groups afterwards, whatever the dialog's result.
    void actEibImportExecute();

    QToolBar* EibConverterToolBar = nullptr;
    QAction* actEibImport = nullptr;
    QLineEdit* txtEibPhysicalAdr = nullptr;
    TfrmTestBench* EibTestBench = nullptr;
    QLabel* EibHistoryCaption = nullptr;
    QTableWidget* EibHistoryGrid = nullptr;   // row 0 holds the column captions

private:
    TEibConverter* SelectedGateway();
};

// The page of an EIB group (tsEibGroup): its name, datatype, start address and count, and the
// names of its addresses.
class TEibGroupPage : public TFamilyPage {
    Q_OBJECT
public:
    static TFamilyPage* Create(TPageHost& host, QWidget* parent);
    TEibGroupPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsEibGroupShow(); }
    void tsEibGroupShow();
    // The controls from the selected group; the first address row is selected.
    void FillEibGroupPage();
    void cmbEibDptChange(QComboBox* sender);
    // Leaving the start, count or address-name edit: the trimmed text goes to the group; a
    // value it refuses is logged (no box) and the page shows the group as it is.
    void ChangeEibGroupParamOnExit(QLineEdit* sender);
    // An address row became selected: its name into the name edit.
    void EibGroupAdrListSelectItem(int row, bool selected);

    QLabel* Panel16 = nullptr;
    QLineEdit* txtEibGroupName = nullptr;   // renames the group when left
    QComboBox* cmbEibDpt = nullptr;         // the 15 EIB datatype names
    QLineEdit* txtEibGroupAddress = nullptr;
    QLineEdit* txtEibGroupAdrCount = nullptr;
    QLabel* Panel18 = nullptr;
    QLineEdit* txtEibGroupAdrName = nullptr;
    QTableWidget* EibGroupAdrList = nullptr;   // address and name of every address of the group

private:
    TEibGroup* SelectedGroup();
};
