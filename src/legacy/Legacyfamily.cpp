/*
 * Describes the module to the converter framework as one family record with two functions: one
 * creates the converter for a model class and type code, the other writes the module's registers
 * into a report. The report function asks the module for its group names and then for each group's
 * rows, so the blocks printed follow the modes its outputs are in.
 */
#include "legacy/Legacyfamily.h"

#include "comm/Reportwriter.h"
#include "legacy/Tulkzorva12di8ro.h"

namespace {

constexpr TConverterClass kClasses[] = {
    {TModelClass::Zorva12DI8RO, &CreateConverterOf<TZorva12DI8RO>},
};

TBaseConverter* Create(TModelClass modelClass, int typeCode)
{
    return CreateConverterOfClass(kClasses, modelClass, typeCode);
}

// One block per register group of the module: its name, the column heads and a row per register.
void WriteReportSection(TReportWriter& report, TBaseConverter& converter)
{
    const auto* module = dynamic_cast<const TZorva12DI8RO*>(&converter);
    if (!module)
        return;
    using S = TReportWriter::TStyle;
    QStringList groups;
    // With every output in normal mode this yields just "Inputs" and "Outputs"; one output in
    // jalousie mode adds a third block.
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

const TConverterFamily LegacyFamily{
    .Id = TFamilyId::Legacy,
    .Name = "Older build's I/O module",
    .Create = &Create,
    .ReportSection = &WriteReportSection,
};
