#include "mbus/ui/Mbusmeterpage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TFamilyPage* TMBusMeterPage::Create(TPageHost& host, QWidget* parent) { return new TMBusMeterPage(host, parent); }

TMBusMeterPage::TMBusMeterPage(TPageHost& host, QWidget* parent)
    : TFamilyPage(host, QStringLiteral("tsMBusMeter"), parent)
{
    auto* form = new QFormLayout;
    txtMeterName = AddEdit(widget(), "txtMeterName");
    OnExit(txtMeterName, [this] { Host().ChangeNodeNameOnExit(txtMeterName); });
    connect(txtMeterName, &QLineEdit::returnPressed, this, [this] {
        Run([this] { Host().ChangeNodeNameOnExit(txtMeterName); });
        txtMeterName->clearFocus();
    });
    cmbMeterAdr = AddCombo(widget(), "cmbMeterAdr");
    for (int i = 0; i <= 255; ++i)
        cmbMeterAdr->addItem(QString::number(i));
    form->addRow(QStringLiteral("Slave name:"), txtMeterName);
    form->addRow(QStringLiteral("Primary meter address:"), cmbMeterAdr);
    Content()->addLayout(form);
}

void TMBusMeterPage::tsMBusMeterShow() { Host().SetProjectActions(false, true); }
