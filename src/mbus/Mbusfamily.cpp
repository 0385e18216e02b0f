/*
 * Describes the M-Bus gateways to generic code through one constant record, MBusFamily, which
 * holds a creating function, the item kinds, a report function and the trace modules. Creation
 * picks the converter class from the model class, the edition and the catalogue entry. The report
 * function receives any converter and prints only what it recognises as an older M-Bus gateway.
 */
#include "mbus/Mbusfamily.h"

#include "comm/Reportwriter.h"
#include "mbus/Mbusconverter.h"
#include "mbus/Mbusconvertereth.h"
#include "platform/Edition.h"

namespace {

constexpr TConverterClass kClasses[] = {
    {TModelClass::MBus, &CreateConverterOf<TMBusConverter>},
};

constexpr TItemKind kItemKinds[] = {TItemKind::MBusMeter};
constexpr TTraceModule kTraceModules[] = {MBusTraceModule};

TBaseConverter* Create(TModelClass modelClass, int typeCode)
{
    // The catalogue is asked about typeCode only when the first two tests hold; every other case
    // falls through to the class table. The result comes from a plain new, so the caller has to
    // take ownership.
    if (modelClass == TModelClass::MBus && Edition().HasSeparateMBusEthernet &&
        ModelCatalogue::Entry(typeCode).IsOlderEthernetMBus())
        return new TMBusConverterETH(typeCode);
    return CreateConverterOfClass(kClasses, modelClass, typeCode);
}

// The older gateways print each meter with its address and register map; the 2020 gateways'
// meters are not in the report.
void WriteReportSection(TReportWriter& report, TBaseConverter& converter)
{
    auto* mbus = dynamic_cast<TMBusConverter*>(&converter);
    if (!mbus || mbus->IsNewerGroup())
        return;
    using S = TReportWriter::TStyle;
    QStringList meters;
    mbus->Meters.GetCaptions(meters);
    // The index m serves the caption list, GetMeter and GetRegisterList alike, so all three must
    // keep the same meter order.
    for (int m = 0; m < meters.size(); ++m) {
        const TMBusMeter& meter = *mbus->Meters.GetMeter(m);
        report.NewBand(96);
        report.AddLine(8, 0, 713);
        report.AddText(8, 8, meters[m], S::ItemCaption);
        const bool secondary = meter.AddressMode != 0;
        report.AddText(16, 32, secondary ? QStringLiteral("Secondary address:") : QStringLiteral("Primary address:"),
                       S::Bold);
        report.AddText(152, 32, secondary ? meter.GetSecondaryAddressText() : QString::number(meter.PrimaryAddress));
        report.AddRegisterHeads();
        QStringList references, types, texts;
        mbus->Meters.GetRegisterList(m, references, types, texts);
        report.AddRegisterRows(references, types, texts);
    }
}

} // namespace

const TConverterFamily MBusFamily{
    .Id = TFamilyId::MBus,
    .Name = "M-Bus",
    .Create = &Create,
    .ItemKinds = kItemKinds,
    .ReportSection = &WriteReportSection,
    .TraceModules = kTraceModules,
};
