#pragma once

#include "comm/ui/Familypage.h"

class QAction;
class QLineEdit;
class QTableWidget;

// The EIB gateways' family page (tsEib): the gateway's Modbus address, its physical address,
// the history of the last telegrams and the value grid of test mode.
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

    QLineEdit* txtEibPhysicalAdr = nullptr;
    QTableWidget* EibHistoryGrid = nullptr;   // row 0 holds the column captions
    TfrmTestBench* EibTestBench = nullptr;
    // Import of group addresses; test mode of the M-Bus gateways locks it. Null until built.
    QAction* actEibImport = nullptr;
};

class QComboBox;

// The page of an EIB group (tsEibGroup): its name and datatype.
class TEibGroupPage : public TFamilyPage {
    Q_OBJECT
public:
    static TFamilyPage* Create(TPageHost& host, QWidget* parent);
    TEibGroupPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsEibGroupShow(); }
    void tsEibGroupShow();

    QLineEdit* txtEibGroupName = nullptr;   // renames the group when left
    QComboBox* cmbEibDpt = nullptr;         // the 15 EIB datatype names
};
