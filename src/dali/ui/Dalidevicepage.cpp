#include "dali/ui/Dalidevicepage.h"

#include "dali/ui/Dalipage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

TFamilyPage* TDaliDevicePage::Create(TPageHost& host, QWidget* parent) { return new TDaliDevicePage(host, parent); }

TDaliDevicePage::TDaliDevicePage(TPageHost& host, QWidget* parent)
    : TFamilyPage(host, QStringLiteral("tsDaliDevice"), parent)
{
    auto* form = new QFormLayout;
    cmbDALI20ShortAdr = AddCombo(widget(), "cmbDALI20ShortAdr");
    cmbDALI20ShortAdr->addItems(DaliShortAddressItems());
    form->addRow(QStringLiteral("Short address:"), cmbDALI20ShortAdr);
    Content()->addLayout(form);
}

void TDaliDevicePage::tsDaliDeviceShow()
{
    Host().SetProjectActions(false, true);
    ClearDaliDevicePageUpdating();
}

void TDaliDevicePage::ClearDaliDevicePageUpdating()
{
    Host().SetPageFilling(true);
    Host().SetPageFilling(false);
}
