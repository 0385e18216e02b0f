#include "io/ui/Dmxpage.h"

#include "io/Dmxconverter.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace {

TDMXConverter& As(TBaseConverter& converter) { return static_cast<TDMXConverter&>(converter); }

constexpr TModbusSettings kDmxSettings = {
    "DMX", "Changing modbus address", "Changing modbus parity",
    [](TBaseConverter& c, int v) { As(c).ModbusAddress = uint8_t(v); },
    nullptr,
    [](TBaseConverter& c, uint8_t v) { As(c).SetModbusParity(v); },
    [](TBaseConverter& c, uint8_t v) { As(c).SetModbusTwoStopBits(v); },
};

constexpr int DmxRegisters = 512;

} // namespace

TConverterFamilyPage* TDMXPage::Create(TPageHost& host, QWidget* parent) { return new TDMXPage(host, parent); }

TDMXPage::TDMXPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("tsDMX"), &kDmxSettings, parent)
{
    auto* form = new QFormLayout;
    DMXLen = AddCombo(widget(), "DMXLen");
    for (int i = 1; i <= DmxRegisters; ++i)
        DMXLen->addItem(QString::number(i));
    DMXLen->setCurrentIndex(DmxRegisters - 1);
    form->addRow(QStringLiteral("DMX length:"), DMXLen);
    Content()->addLayout(form);
}

void TDMXPage::tsDMXShow() { Host().SetProjectActions(false, true); }
