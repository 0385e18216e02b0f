#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TMBusDatapoint;

// The newer (2020) gateways' datapoint editor: index, place of the value in the meter's telegram
// (record, data index, size), its M-Bus and Modbus codings and exponents. Made once, when first needed.
class TwinMBusDatapoint2020 : public QDialog {
    Q_OBJECT
public:
    explicit TwinMBusDatapoint2020(QWidget* owner = nullptr);
    ~TwinMBusDatapoint2020() override;

    void FormCreate();
    // The user chose an M-Bus type: its size text goes into the size edit (not when the
    // program selects one, so a loaded size shows as stored).
    void cmbMBUSDatatypeChange();
    void ShowDatapoint(const TMBusDatapoint& datapoint);
    void StoreDatapoint(TMBusDatapoint& datapoint) const;
    // OK closes only when every number fits its field of the gateway's image.
    void btnOkClick();

    QLineEdit* txtIndex = nullptr;
    QComboBox* cmbMBUSDatatype = nullptr;
    QComboBox* cmbMODBUSDatatype = nullptr;
    QLineEdit* txtCaption = nullptr;
    QLineEdit* txtMBUSExponent = nullptr;
    QLineEdit* txtMODBUSExponent = nullptr;
    QLineEdit* txtMBUSRECORD = nullptr;
    QLineEdit* txtMBUSDATAINDEX = nullptr;
    QLineEdit* txtMBUSSIZE = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

// The program's one editor: made the first time it is asked for during the run (see
// TKeptDialogs) and kept; null outside a run unless a caller set it. The older build makes none.
extern TwinMBusDatapoint2020* winMBusDatapoint2020;
TwinMBusDatapoint2020* MBusDatapoint2020Window();
