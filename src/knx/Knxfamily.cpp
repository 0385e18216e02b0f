/*
 * Presents the KNX, EIB and EnOcean gateways as one family record: Create picks the converter
 * class from kClasses, and the report hook adds a section for each EIB group and leaves the report
 * untouched for a converter that is not a TEibConverter.
 */
#include "knx/Knxfamily.h"

#include "comm/Reportwriter.h"
#include "knx/Eibconverter.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"

namespace {

constexpr TConverterClass kClasses[] = {
    {TModelClass::Eib, &CreateConverterOf<TEibConverter>},
    {TModelClass::Knx, &CreateConverterOf<TKNXConverter>},
    {TModelClass::KnxMbMaster, &CreateConverterOf<TKNXMBMASTERConverter>},
    {TModelClass::Enocean, &CreateConverterOf<TENOCEANConverter>},
};

constexpr TItemKind kItemKinds[] = {TItemKind::KnxGroup};
constexpr TTraceModule kTraceModules[] = {EnOceanTraceModule, KnxMbMasterTraceModule};

TBaseConverter* Create(TModelClass modelClass, int typeCode)
{
    return CreateConverterOfClass(kClasses, modelClass, typeCode);
}

// The EIB gateway's groups, each with its datapoint type and register map.
void WriteReportSection(TReportWriter& report, TBaseConverter& converter)
{
    auto* eib = dynamic_cast<TEibConverter*>(&converter);
    if (!eib)
        return;
    using S = TReportWriter::TStyle;
    eib->Groups.RecalcOffsets();
    QStringList groups;
    eib->Groups.GetCaptions(groups);
    // The index g ties a caption to Get(g) and GetRegisterMap(g), so the captions must come in
    // group order.
    for (int g = 0; g < groups.size(); ++g) {
        report.NewBand(96);
        report.AddLine(0, 0, TReportWriter::BandWidth);
        report.AddText(8, 8, groups[g], S::ItemCaption);
        report.AddText(16, 32, QStringLiteral("Datapoint type:"), S::Bold);
        report.AddText(128, 32, eib->Groups.Get(g)->GetDatatypeName());
        report.AddRegisterHeads();
        QStringList references, names, types;
        eib->Groups.GetRegisterMap(g, references, names, types);
        // Types go before names here, the reverse of GetRegisterMap; all three are QStringList, so
        // a mix-up would still compile.
        report.AddRegisterRows(references, types, names);
    }
}

} // namespace

const TConverterFamily KnxFamily{
    .Id = TFamilyId::Knx,
    .Name = "KNX",
    .Create = &Create,
    .ItemKinds = kItemKinds,
    .ReportSection = &WriteReportSection,
    .TraceModules = kTraceModules,
};
