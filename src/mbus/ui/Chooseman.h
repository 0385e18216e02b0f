#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TTreeNode;

// Asks, when a meter goes into the user's meter library, under which manufacturer (one of the
// library's or a new one) and under which caption. Made once at start-up; serves both library
// dialogs, which read its controls after it closed with OK.
class TwinChooseMan : public QDialog {
    Q_OBJECT
public:
    explicit TwinChooseMan(QWidget* owner = nullptr);
    ~TwinChooseMan() override;

    // The manufacturers are the children of the user library's root node, in tree order; none is
    // chosen, and "Choose existing manufacturer:" is checked. The new name keeps its last text.
    void FillManufacturers(const TTreeNode& root);
    void optExistingClick();
    void optNewClick();
    // Closes with OK only when a manufacturer is chosen or named and the caption is not empty;
    // otherwise the dialog stays open without a message.
    void btnOkClick();

    QRadioButton* optExisting = nullptr;
    QComboBox* cmbChooseExisting = nullptr;
    QRadioButton* optNew = nullptr;
    QLineEdit* txtEnterNew = nullptr;
    QLineEdit* txtMeterCaption = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

// The program's one manufacturer dialog: made the first time it is asked for during the run
// (see TKeptDialogs) and kept; null outside a run unless a caller set it.
extern TwinChooseMan* winChooseMan;
TwinChooseMan* ChooseManWindow();
