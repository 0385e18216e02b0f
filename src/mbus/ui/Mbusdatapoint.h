#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class TMBusDatapoint;

// A whole number typed into a datapoint editor: 0 for a text that is not a decimal integer.
int64_t DatapointEditNumber(const QString& text);
// A field of a datapoint editor that only takes values of its width: on OK, a number outside
// Minimum..Maximum keeps the dialog open with a message naming the field.
struct TDatapointFieldRange {
    QLineEdit* Edit;
    const char* Name;
    int Minimum;
    int Maximum;
};
// True when every field's number fits; otherwise refuses the first that does not with the entry
// box (comm/ui/Entryfields) and puts the focus on it.
bool CheckDatapointFields(QWidget* dialog, std::initializer_list<TDatapointFieldRange> fields);

// The older gateways' datapoint editor: index, caption, exponent and register datatype. Made
// once, when first needed; the meter page loads a datapoint, runs it modally and stores it after OK.
class TwinMBusDatapoint : public QDialog {
    Q_OBJECT
public:
    explicit TwinMBusDatapoint(QWidget* owner = nullptr);
    ~TwinMBusDatapoint() override;

    void FormCreate();
    void ShowDatapoint(const TMBusDatapoint& datapoint);
    // With no datatype chosen (a loaded datatype outside the list) the datapoint keeps its own.
    void StoreDatapoint(TMBusDatapoint& datapoint) const;
    // OK closes only with an index that fits the datapoint's field.
    void btnOkClick();

    QLineEdit* txtIndex = nullptr;
    QLineEdit* txtCaption = nullptr;
    QComboBox* cmbExponent = nullptr;
    QComboBox* cmbDatatype = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

// The program's one editor: made the first time it is asked for during the run (see
// TKeptDialogs) and kept; null outside a run unless a caller set it.
extern TwinMBusDatapoint* winMBusDatapoint;
TwinMBusDatapoint* MBusDatapointWindow();
