#include "dali/ui/Dalilamppage.h"

#include "dali/ui/Dalipage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

TFamilyPage* TDaliLampPage::Create(TPageHost& host, QWidget* parent) { return new TDaliLampPage(host, parent); }

TDaliLampPage::TDaliLampPage(TPageHost& host, QWidget* parent)
    : TFamilyPage(host, QStringLiteral("tsDaliLamp"), parent)
{
    auto* form = new QFormLayout;
    txtDaliLampName = AddEdit(widget(), "txtDaliLampName");
    OnExit(txtDaliLampName, [this] { Host().ChangeNodeNameOnExit(txtDaliLampName); });
    cmbDaliLampAdr = AddCombo(widget(), "cmbDaliLampAdr");
    cmbDaliLampAdr->addItems(DaliShortAddressItems());
    form->addRow(QStringLiteral("Lamp name:"), txtDaliLampName);
    form->addRow(QStringLiteral("Short address:"), cmbDaliLampAdr);
    auto* groups = new QGroupBox(QStringLiteral("Groups"), widget());
    auto* grid = new QGridLayout(groups);
    for (int g = 0; g < 16; ++g) {
        auto* check = new QCheckBox(QString::number(g), groups);
        check->setObjectName(QStringLiteral("chkDaliGroup%1").arg(g));
        DaliGroupChecks[size_t(g)] = check;
        connect(check, &QCheckBox::clicked, this, [this, check] { Run([this, check] { DaliGroupClick(check); }); });
        grid->addWidget(check, g / 8, g % 8);
    }
    Content()->addLayout(form);
    Content()->addWidget(groups);
}

void TDaliLampPage::tsDaliLampShow() { Host().SetProjectActions(false, true); }

void TDaliLampPage::DaliGroupClick(QCheckBox*)
{
    if (Host().IsPageFilling())
        return;
}
