/*
 * Builds a modal dialog whose two radio buttons switch between a list of manufacturers and a field
 * for a new name, with a caption field that applies to both. The caller first runs
 * FillManufacturers and sets the caption, then shows the dialog and, once it is accepted, reads
 * the controls directly. The list holds copies of the names, not the tree nodes, so it must be
 * filled again before each showing.
 */
#include "mbus/ui/Chooseman.h"

#include "comm/Projectitem.h"
#include "mbus/ui/Mbusdialogparts.h"
#include "platform/ui/Keptdialogs.h"
#include "platform/ui/Plainlabel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TwinChooseMan* winChooseMan = nullptr;

TwinChooseMan* ChooseManWindow() { return KeptDialog(winChooseMan); }

TwinChooseMan::TwinChooseMan(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("winChooseMan"));
    setWindowTitle(QStringLiteral("Choose manufacturer..."));
    setModal(true);
    resize(563, 210);

    optExisting = new QRadioButton(QStringLiteral("Choose existing manufacturer:"), this);
    optExisting->setObjectName(QStringLiteral("optExisting"));
    cmbChooseExisting = new QComboBox(this);
    cmbChooseExisting->setObjectName(QStringLiteral("cmbChooseExisting"));
    optNew = new QRadioButton(QStringLiteral("Add new manufacturer:"), this);
    optNew->setObjectName(QStringLiteral("optNew"));
    txtEnterNew = new QLineEdit(this);
    txtEnterNew->setObjectName(QStringLiteral("txtEnterNew"));
    auto* captionLabel = new QLabel(QStringLiteral("Meter caption:"), this);
    txtMeterCaption = new QLineEdit(this);
    txtMeterCaption->setObjectName(QStringLiteral("txtMeterCaption"));
    MakeOkCancelButtons(this, btnOk, btnCancel);

    auto* grid = new QGridLayout;
    grid->addWidget(optExisting, 0, 0);
    grid->addWidget(cmbChooseExisting, 0, 1);
    grid->addWidget(optNew, 1, 0);
    grid->addWidget(txtEnterNew, 1, 1);
    grid->addWidget(captionLabel, 2, 0);
    grid->addWidget(txtMeterCaption, 2, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    StackFieldsAndButtons(this, grid, buttons);

    // toggled also fires for the button being switched off; only the one switched on may set the
    // fields.
    connect(optExisting, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optExistingClick();
    });
    connect(optNew, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optNewClick();
    });
    connect(btnOk, &QPushButton::clicked, this, &TwinChooseMan::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    optExisting->setChecked(true);
    optExistingClick();
}

// Clears the global pointer only if it refers to this dialog, so destroying another instance
// leaves it intact.
TwinChooseMan::~TwinChooseMan()
{
    if (winChooseMan == this)
        winChooseMan = nullptr;
}

// Rows must match the root's children one to one: TwinMBusDatabase passes the chosen row number to
// root.Item, so sorting or skipping here would store the meter under another manufacturer.
void TwinChooseMan::FillManufacturers(const TTreeNode& root)
{
    cmbChooseExisting->clear();
    for (int i = 0; i < root.Count(); ++i)
        cmbChooseExisting->addItem(OneLineText(root.Item(i)->Text()));   // a list row: on one line
    // Qt selects the first row added to an empty box; -1 undoes that, so the user has to choose.
    cmbChooseExisting->setCurrentIndex(-1);
    optExisting->setChecked(true);
    optNew->setChecked(false);
    // setChecked emits nothing when the button was already checked, so the fields are set here
    // directly.
    optExistingClick();
}

void TwinChooseMan::optExistingClick()
{
    txtEnterNew->setEnabled(false);
    cmbChooseExisting->setEnabled(true);
}

void TwinChooseMan::optNewClick()
{
    txtEnterNew->setEnabled(true);
    cmbChooseExisting->setEnabled(false);
}

void TwinChooseMan::btnOkClick()
{
    // With an empty library the index stays -1, so only a new name can get past this.
    if (optExisting->isChecked() && cmbChooseExisting->currentIndex() < 0)
        return;
    if (optNew->isChecked() && txtEnterNew->text().isEmpty())
        return;
    if (txtMeterCaption->text().isEmpty())
        return;
    accept();
}
