#include "io/ui/Slimiopage.h"

#include "io/_slimioconverter.h"
#include "io/ui/Iomodulepages.h"

namespace {

constexpr TModbusSettings kSlimIoSettings = IoModuleSettings("SLIMIOs");

// The analogue modules ("4AIU", "4AOU", "2AIU2AOU"), whose settings the page shows as read.
bool IsAnalogueModule(int typeCode) { return typeCode >= 100 && typeCode <= 105; }

} // namespace

TConverterFamilyPage* TSLIMIOPage::Create(TPageHost& host, QWidget* parent) { return new TSLIMIOPage(host, parent); }

TSLIMIOPage::TSLIMIOPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("tsSLIMIOs"), &kSlimIoSettings, parent)
{
}

void TSLIMIOPage::tsSLIMIOsShow() { Host().SetProjectActions(false, true); }

void TSLIMIOPage::ShowDeviceSettings(TBaseConverter& converter)
{
    if (!IsAnalogueModule(converter.GetTypeCode()))
        return;
    auto& io = static_cast<TIOModuleConverter&>(converter);
    ShowModbusSettings(io.ModbusAddress, io.BaudRate, io.Parity, io.StopBits);
}

QList<TConverterFamilyPage::TRefreshStep> TSLIMIOPage::RefreshSteps(const TBaseConverter& converter)
{
    QList<TRefreshStep> steps{{"RefreshSLIMIOValues", [this] { RefreshSLIMIOValues(); }}};
    if (TSLIMIOConverter::IsDMXType(converter.GetTypeCode()))
        steps.append({"RefreshDMXValues", [this] { RefreshDMXValues(); }});
    return steps;
}

// The register rows' live values: its unit fills it.
void TSLIMIOPage::RefreshSLIMIOValues() {}

// The DMX registers of the SLIM IO DMX models: its unit fills it.
void TSLIMIOPage::RefreshDMXValues() {}
