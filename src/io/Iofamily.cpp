#include "io/Iofamily.h"

#include "comm/Reportwriter.h"
#include "io/Bigioconverter.h"
#include "io/Dmxconverter.h"
#include "io/_1ledconverter.h"
#include "io/_1roconverter.h"
#include "io/_2riconverter.h"
#include "io/_2rtdconverter.h"
#include "io/_4diconverter.h"
#include "io/_slimioconverter.h"
#include "io/Zorvamodule.h"

namespace {

// The DMX gateways built as SLIM IO modules are SLIM IO converters that know their model.
constexpr TConverterClass kClasses[] = {
    {TModelClass::Dmx, &CreateConverterOf<TDMXConverter>},
    {TModelClass::TwoRI, &CreateConverterOf<T2RIConverter>},
    {TModelClass::FourDI, &CreateConverterOf<T4DIConverter>},
    {TModelClass::OneRO, &CreateConverterOf<T1ROConverter>},
    {TModelClass::TwoRTD, &CreateConverterOf<T2RTDConverter>},
    {TModelClass::OneLED, &CreateConverterOf<T1LEDConverter>},
    {TModelClass::SlimIO, &CreateConverterOf<TSLIMIOConverter>},
    {TModelClass::SlimIODmx, &CreateConverterOf<TSLIMIOConverter>},
    {TModelClass::BigIO, &CreateConverterOf<TBIGIOConverter>},
};

TBaseConverter* Create(TModelClass modelClass, int typeCode)
{
    return CreateConverterOfClass(kClasses, modelClass, typeCode);
}

constexpr TConverterClass kLegacyClasses[] = {
    {TModelClass::Zorva12DI8RO, &CreateConverterOf<TZorva12DI8RO>},
};

TBaseConverter* CreateLegacy(TModelClass modelClass, int typeCode)
{
    return CreateConverterOfClass(kLegacyClasses, modelClass, typeCode);
}

// One block per register group of the module: its name, the column heads and a row per register.
void WriteLegacyReportSection(TReportWriter& report, TBaseConverter& converter)
{
    const auto* module = dynamic_cast<const TZorva12DI8RO*>(&converter);
    if (!module)
        return;
    using S = TReportWriter::TStyle;
    QStringList groups;
    module->ReportLines(groups);
    for (const QString& group : groups) {
        report.NewBand(72);
        report.AddLine(8, 0, 713);
        report.AddText(8, 8, group, S::ItemCaption);
        report.AddText(16, 32, QStringLiteral("Modbus register"), S::Bold, 57);
        report.AddText(88, 48, QStringLiteral("Datatype"), S::Bold);
        report.AddText(288, 48, QStringLiteral("Content"), S::Bold);
        report.AddLine(16, 64, 705);
        QStringList references, types, texts;
        module->ListRegisters(group, references, types, texts);
        report.AddRegisterRows(references, types, texts);
    }
}

} // namespace

const TConverterFamily LegacyIoFamily{
    .Id = TFamilyId::Legacy,
    .Name = "Older build's I/O module",
    .Create = &CreateLegacy,
    .ReportSection = &WriteLegacyReportSection,
};

const TConverterFamily IoFamily{
    .Id = TFamilyId::Io,
    .Name = "I/O modules",
    .Create = &Create,
};
