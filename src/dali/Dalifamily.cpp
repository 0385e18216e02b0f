/*
 * Puts the DALI gateways into the shape the rest of the program uses for a converter family: one
 * constant record holding an id, a name, tables and two functions. Creation goes through a table
 * that pairs a model class with a factory. The report function takes a general converter, narrows
 * it to the DALI class and then draws one band per lamp at fixed coordinates: parameters on top,
 * scenes below them, groups last.
 */
#include "dali/Dalifamily.h"

#include "comm/Reportwriter.h"
#include "dali/Daliconverter.h"
#include "platform/Edition.h"

namespace {

constexpr TConverterClass kClasses[] = {
    {TModelClass::Dali, &CreateConverterOf<TDaliConverter>},
};

constexpr TItemKind kItemKinds[] = {TItemKind::DaliLamp, TItemKind::Dali10Lamp, TItemKind::Dali20Device};
constexpr TTraceModule kTraceModules[] = {DaliTraceModule};

// The type code is passed on unchanged; the class is chosen from kClasses, so another model class
// needs its row there.
TBaseConverter* Create(TModelClass modelClass, int typeCode)
{
    return CreateConverterOfClass(kClasses, modelClass, typeCode);
}

// A level as the older build's lamp band prints it: the number, and "---" for the mask 255,
// with which the lamp takes no part in a scene.
QString LevelCaption(int32_t level)
{
    return level == 255 ? QStringLiteral("---") : QString::number(level);
}

// Every lamp with its parameters, scenes and groups.
void WriteReportSection(TReportWriter& report, TBaseConverter& converter)
{
    auto* dali = dynamic_cast<TDaliConverter*>(&converter);
    // A converter of another class adds nothing to the report.
    if (!dali)
        return;
    using S = TReportWriter::TStyle;
    QStringList lamps;
    dali->lamps->GetCaptions(lamps);
    // The caption index doubles as the lamp index, so the captions must stand in the order of the
    // lamp list, one for each lamp.
    for (int l = 0; l < lamps.size(); ++l) {
        const TDaliLamp& lamp = *dali->lamps->GetLamp(l);
        // Forms of the lamp's parameter texts.
        constexpr int Level = 0, FadeTime = 1, FadeRate = 2;
        report.NewBand(252);
        report.AddLine(0, 0, TReportWriter::BandWidth);
        report.AddText(8, 8, lamps[l], S::ItemCaption);
        // In plain mode the width tag is ignored and a parameter of 255 prints as "255", while a
        // scene level of 255 prints as "---". Fade time and fade rate keep their parameter text in
        // both modes.
        const bool plain = Edition().DaliReportPlainLevels;
        auto level = [plain](int32_t value, int32_t width) {
            return plain ? QString::number(value) : TDaliLamp::ParameterText(Level, value, width);
        };
        const struct {
            qreal X, Y;
            const char* Label;
            QString Value;
        } pairs[] = {
            {16, 32, "Short address:", QString::number(lamp.short_address)},
            {344, 32, "Physical minimum:", level(lamp.physical_min, lamp.physical_min_dt)},
            {16, 56, "Minimum value:", level(lamp.min_value, lamp.min_value_dt)},
            {344, 56, "Maximum value:", level(lamp.max_value, lamp.max_value_dt)},
            {16, 80, "Power up value:", level(lamp.startup_value, lamp.startup_value_dt)},
            {344, 80, "Bus fault value:", level(lamp.bus_fault_value, lamp.bus_fault_value_dt)},
            {16, 104, "Fade time [s]:", TDaliLamp::ParameterText(FadeTime, lamp.dimming_time, lamp.dimming_time_dt)},
            {344, 104, "Fade rate [steps/s]:", TDaliLamp::ParameterText(FadeRate, lamp.dimming_rate, lamp.dimming_rate_dt)},
        };
        for (const auto& pair : pairs) {
            report.AddText(pair.X, pair.Y, QLatin1String(pair.Label), S::Bold);
            report.AddText(pair.X + 128, pair.Y, pair.Value);
        }
        report.AddText(16, 128, QStringLiteral("Scenes:"), S::BoldUnderline);
        for (int s = 0; s < 16; ++s) {
            // Two rows of eight: scene 10 falls in column 2 of the second row, at x = 16 + 72 * 2
            // = 160 and y = 176.
            const qreal x = 16 + 72 * (s % 8);
            const qreal y = s < 8 ? 152 : 176;
            report.AddText(x, y, QString::number(s) + QLatin1Char(':'), S::Bold);
            report.AddText(x + 24, y, plain ? LevelCaption(lamp.GetScene(s)) : lamp.SceneText(s, false));
        }
        report.AddText(16, 200, QStringLiteral("Groups:"), S::BoldUnderline);
        for (int g = 0; g < 16; ++g) {
            // All sixteen groups share one row; group 15 starts at x = 616.
            const qreal x = 16 + 40 * g;
            report.AddText(x, 224, TReportWriter::GroupMark(lamp.InGroup(g)), S::Mark);
            report.AddText(x + 16, 224, QString::number(g), S::Bold);
        }
    }
}

} // namespace

// A namespace-level const is local to its source unless declared extern first, so the header's
// declaration is what lets other sources link to this record.
const TConverterFamily DaliFamily{
    .Id = TFamilyId::Dali,
    .Name = "DALI",
    .Create = &Create,
    .ItemKinds = kItemKinds,
    .ReportSection = &WriteReportSection,
    .TraceModules = kTraceModules,
};
