#pragma once

#include "knx/Eibimport.h"

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableWidget;

// The dialog of the group-address import: it walks through the export section by section; the
// user picks a datatype for each and imports it as a group of the gateway or ignores it. Made
// once, the first time an import runs, and reused for every import after it.
class TwinEibImport : public QDialog {
    Q_OBJECT
public:
    explicit TwinEibImport(QWidget* owner = nullptr);
    ~TwinEibImport() override;

    // Loads the file for the converter; raises when it cannot be read (the dialog is then not
    // to be shown).
    void Prepare(const QString& fileName, TEibConverter& converter);
    // Runs the dialog modally: the first section is read once it shows; the file's lines are
    // dropped when it closes. Accepted when the last section was imported or ignored.
    int ShowModal();

    bool ReadNextSection();
    bool OfferDatatypes(const QString& size);
    bool ImportSection();

    // Reads the first section when the dialog opens (once per run).
    void FormActivate();
    void FormClose();
    void btnImportClick();
    void btnIgnoreClick();
    void EibDptListClickCheck(QListWidgetItem* item);

    QLabel* labProject = nullptr;
    QLabel* labGroupName = nullptr;
    QLabel* labDatatype = nullptr;
    QTableWidget* GroupAddressGrid = nullptr;   // a row per address and an empty last row
    QListWidget* EibDptList = nullptr;          // item k is datatype k
    QPushButton* btnImport = nullptr;
    QPushButton* btnIgnore = nullptr;
    QPushButton* btnAbort = nullptr;

    TEibImport Import;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The controls from the import's state.
    void ShowState();
    // A reading or import step; its failure is shown and the dialog stays on what it shows.
    bool Step(const std::function<bool()>& step);

    bool Running = false;
    bool Activated = false;
    bool Showing = false;   // the list's check changes come from ShowState
};

// The one import dialog of the program: made the first time it is asked for during the run (see
// TKeptDialogs) and kept; null outside a run unless a caller set it.
extern TwinEibImport* winEibImport;
TwinEibImport* EibImportWindow();
