#include "legacy/Tulkzorva12di8ro.h"

#include "catalogue/Reconst.h"
#include "comm/Ownedlist.h"
#include "comm/Valuegrid.h"
#include "platform/Exception.h"
#include "platform/Lookup.h"
#include "platform/Modelbudget.h"
#include "platform/Stringgrid.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <algorithm>
#include <limits>
#include <span>

namespace {

constexpr TCodeText kModeTexts[] = {
    {TZorva12DI8RO::NormalMode, "Normal mode"},
    {TZorva12DI8RO::JalousieMode, "Jalousie mode"},
    {TZorva12DI8RO::FanCoilMode, "Fan coil mode"},
};

// ---- the register map ----

// Over what a block of rows repeats: once, or once for each input, each output in normal mode,
// each jalousie pair or each fan-coil group (a pair or group counts when its first output is
// in the mode).
enum class TRepeat { Once, EachInput, EachNormalOutput, EachJalousiePair, EachFanCoilGroup };

// One row: its reference for the first member (1-based register number), the step to the next
// member, and its content. A repeated row's content is the member's name followed by the text,
// whose %1.. are the member's input or output numbers; a row printed once has the text alone.
struct TMapRow {
    int Reference;
    int Step;
    const char* Text;
};

struct TMapBlock {
    TRepeat Repeat;
    std::span<const TMapRow> Rows;
};

struct TMapGroup {
    const char* Name;
    std::span<const TMapBlock> Blocks;
};

constexpr TMapRow kInputRows[] = {{1, 1, " - { Di%1 }"}};
constexpr TMapRow kInputStateRow[] = {{101, 0, "State of all 12 inputs"}};
constexpr TMapRow kOutputRows[] = {{13, 1, " - { Do%1 }"}};
constexpr TMapRow kOutputStateRow[] = {{102, 0, "State of all 8 outputs"}};
constexpr TMapRow kPulseRows[] = {{201, 1, " [pulsed] - { Do%1 }"}};
// Each pair's status row follows its own stop row, so the references do not ascend.
constexpr TMapRow kJalousieRows[] = {
    {301, 3, " [up] - { Do%1, Do%2 }"},
    {302, 3, " [down] - { Do%1, Do%2 }"},
    {303, 3, " [stop] - { Do%1, Do%2 }"},
    {313, 1, " [status] - { Do%1, Do%2 }"},
};
constexpr TMapRow kFanCoilRows[] = {{401, 1, " [mode] - { Do%1, Do%2, Do%3 }"}};

constexpr TMapBlock kInputBlocks[] = {{TRepeat::EachInput, kInputRows}, {TRepeat::Once, kInputStateRow}};
constexpr TMapBlock kOutputBlocks[] = {
    {TRepeat::EachNormalOutput, kOutputRows},
    {TRepeat::Once, kOutputStateRow},
    {TRepeat::EachNormalOutput, kPulseRows},
};
constexpr TMapBlock kJalousieBlocks[] = {{TRepeat::EachJalousiePair, kJalousieRows}};
constexpr TMapBlock kFanCoilBlocks[] = {{TRepeat::EachFanCoilGroup, kFanCoilRows}};

constexpr TMapGroup kMapGroups[] = {
    {"Inputs", kInputBlocks},
    {"Outputs", kOutputBlocks},
    {"Jalousies", kJalousieBlocks},
    {"Fan coils", kFanCoilBlocks},
};

constexpr char kDatatype[] = "16 bit unsigned binary";

// A member of a repeated block: its place among its kind, its name and its numbers for the user.
struct TMember {
    int Index;
    QString Name;
    QList<int> Numbers;
};

// ---- the commands ----

constexpr int InputStateRegister = 100;   // 100..103: inputs, outputs, (unused), greyed outputs
constexpr int StateWordCount = 4;
constexpr int DurationStepMs = 50;

constexpr char kWrongOperation[] = "Wrong operation for output!";

void CheckIndex(int index, int count)
{
    if (index < 0 || index >= count)
        ThrowListIndexError(index);
}

// The content of an "input" or "output" element: no child, or one text.
QString ElementText(const TXmlElement& element)
{
    const TXmlElement child = element.firstChild();
    if (child.isNull())
        return QString();
    if (child.isText() && child.nextSibling().isNull())
        return child.text();
    throw EXmlError(QStringLiteral("%1: the content is not a single text").arg(XmlWhere(element)));
}

int32_t ElementInteger(const TXmlElement& element, const QString& name)
{
    return int32_t(XmlInteger(element, name, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The "index" of an element addressing one of `count` names; the list's own error, named by the
// element, for one outside.
int ElementIndex(const TXmlElement& element, int count)
{
    const int32_t index = ElementInteger(element, QStringLiteral("index"));
    if (index < 0 || index >= count)
        throw EXmlError(QStringLiteral("%1: List index out of bounds (%2)").arg(XmlWhere(element)).arg(index));
    return index;
}

} // namespace

void CheckZorvaDuration(int durationMs)
{
    if (durationMs < 0 || durationMs > TZorva12DI8RO::MaxDurationMs)
        throw Exception(QStringLiteral("Duration has to be between 0 and %1 ms!").arg(TZorva12DI8RO::MaxDurationMs));
}

TZorva12DI8RO::TZorva12DI8RO(int16_t typeCode) : TBaseConverter(typeCode)
{
    for (int i = 0; i < InputCount; ++i)
        Inputs[size_t(i)] = QStringLiteral("Digital input %1").arg(i + 1);
    for (int o = 0; o < OutputCount; ++o)
        Outputs[size_t(o)].Name = QStringLiteral("Relay output %1").arg(o + 1);
    // The module's two nodes appear under its own once the factory links it. The handler reads
    // the sender only: it fires once more from the base destructor, with no node.
    OnNodeChange = [](TBaseConverter* sender) {
        TTreeNode* node = sender->GetTreeNode();
        if (!node)
            return;
        node->AddChild(QStringLiteral("Inputs"), nullptr, TItemKind::ModuleFolder);
        node->AddChild(QStringLiteral("Outputs"), nullptr, TItemKind::ModuleFolder);
        node->Expand();
    };
}

qint64 TZorva12DI8RO::ModelBytes() const
{
    qint64 bytes = ConverterBytes(sizeof(*this)) + (GetTreeNode() ? 2 * kTreeRowBytes : 0);
    for (const QString& name : Inputs)
        bytes += HeapBytes(name);
    for (const TOutput& output : Outputs)
        bytes += HeapBytes(output.Name);
    return bytes;
}

void TZorva12DI8RO::Assign(const TSerialPort& source)
{
    if (const auto* module = dynamic_cast<const TZorva12DI8RO*>(&source)) {
        Inputs = module->Inputs;
        Outputs = module->Outputs;
    }
    TBaseConverter::Assign(source);
}

// ---- names and modes ----

QString TZorva12DI8RO::GetInputName(int index) const
{
    CheckIndex(index, InputCount);
    return Inputs[size_t(index)];
}

void TZorva12DI8RO::SetInputName(int index, const QString& name)
{
    CheckIndex(index, InputCount);
    Inputs[size_t(index)] = name;
}

QString TZorva12DI8RO::GetOutputName(int index) const
{
    CheckIndex(index, OutputCount);
    return Outputs[size_t(index)].Name;
}

void TZorva12DI8RO::SetOutputName(int index, const QString& name)
{
    CheckIndex(index, OutputCount);
    Outputs[size_t(index)].Name = name;
}

uint8_t TZorva12DI8RO::GetOutputType(int output) const
{
    CheckIndex(output, OutputCount);
    return Outputs[size_t(output)].Type.Mode;
}

// The outputs that follow a leading one change with it: outputs 0 and 4 lead a fan-coil group
// (and its fourth output leaves any pair), even outputs lead a jalousie pair. Each change of a
// follower is a call of its own, in this order, so that a follower leading a pair of its own
// (output 2 or 6) dissolves that pair too.
void TZorva12DI8RO::SetOutputType(int output, uint8_t type)
{
    CheckIndex(output, OutputCount);
    const uint8_t current = Outputs[size_t(output)].Type.Mode;
    if (output % 4 == 0) {
        if (type == FanCoilMode) {
            SetOutputType(output + 1, FanCoilMode);
            SetOutputType(output + 2, FanCoilMode);
            SetOutputType(output + 3, NormalMode);
        } else if (type == JalousieMode && current == FanCoilMode) {
            SetOutputType(output + 2, NormalMode);
        } else if (type == NormalMode && current == FanCoilMode) {
            SetOutputType(output + 1, NormalMode);
            SetOutputType(output + 2, NormalMode);
        }
    }
    if (output % 2 == 0) {
        if (type == JalousieMode)
            SetOutputType(output + 1, JalousieMode);
        else if (type == NormalMode && current == JalousieMode)
            SetOutputType(output + 1, NormalMode);
    }
    Outputs[size_t(output)].Type.Mode = type;
}

QString TZorva12DI8RO::GetOutputTypeText(int output) const
{
    const char* text = CodeText(kModeTexts, GetOutputType(output), nullptr);
    if (!text)
        throw Exception(QStringLiteral("False output mode!"));
    return QString::fromLatin1(text);
}

void TZorva12DI8RO::ListOutputTypes(uint8_t output, QStringList& list)
{
    list.clear();
    list << QString::fromLatin1(kModeTexts[NormalMode].Text);
    if (output % 2 == 0)
        list << QString::fromLatin1(kModeTexts[JalousieMode].Text);
    if (output % 4 == 0)
        list << QString::fromLatin1(kModeTexts[FanCoilMode].Text);
}

bool TZorva12DI8RO::IsOutputTypeEditable(int output) const
{
    const uint8_t mode = GetOutputType(output);
    if (output % 2 == 1)
        return mode == NormalMode;
    if (output % 4 == 2)
        return mode != FanCoilMode;
    return true;
}

// ---- commands ----

void TZorva12DI8RO::RequireMode(int output, uint8_t mode) const
{
    if (GetOutputType(output) != mode)
        throw Exception(QString::fromLatin1(kWrongOperation));
}

void TZorva12DI8RO::WriteCommandRegister(int reg, uint16_t value, const char* failureText)
{
    ClearTxRegisters();
    PushTxRegister(value);
    if (!WriteRegisters(reg))
        throw Exception(QString::fromLatin1(failureText));
}

void TZorva12DI8RO::ReadStates()
{
    const std::vector<uint16_t> words =
        ReadRegisters(InputStateRegister, StateWordCount, QStringLiteral("Couldn't read current states!"));
    for (int w = 0; w < StateWordCount; ++w)
        StateWords[size_t(w)] = words[size_t(w)];
}

void TZorva12DI8RO::SetOutput(int output, bool on)
{
    RequireMode(output, NormalMode);
    WriteCommandRegister(12 + output, on ? 1 : 0, "Couldn't change output state!");
}

void TZorva12DI8RO::PulseOutput(int output, int durationMs)
{
    RequireMode(output, NormalMode);
    CheckZorvaDuration(durationMs);
    WriteCommandRegister(200 + output, uint16_t(durationMs / DurationStepMs), "Couldn't pulse output!");
}

void TZorva12DI8RO::SetJalousie(int output, int8_t command, int durationMs)
{
    constexpr int8_t Stop = 2;
    RequireMode(output, JalousieMode);
    // A stop must always reach the module, whatever the duration field holds.
    if (command != Stop)
        CheckZorvaDuration(durationMs);
    const uint16_t value = command == Stop ? 1 : uint16_t(durationMs / DurationStepMs);
    WriteCommandRegister(300 + 3 * (output >> 1) + command, value, "Couldn't change jalousie function!");
}

void TZorva12DI8RO::SetFanCoil(int output, int8_t fanMode)
{
    RequireMode(output, FanCoilMode);
    WriteCommandRegister(400 + (output >> 2), uint16_t(int16_t(fanMode)), "Couldn't change fan coil function!");
}

// ---- project file ----

void TZorva12DI8RO::SaveToXML(TXmlWriter& element)
{
    TBaseConverter::SaveToXML(element);
    auto writeName = [&](const QString& name) {
        if (!name.isEmpty())
            WriteXmlText(element, name);
        element.writeEndElement();
    };
    for (int i = 0; i < InputCount; ++i) {
        element.writeStartElement(QStringLiteral("input"));
        element.writeAttribute(QStringLiteral("index"), QString::number(i));
        writeName(Inputs[size_t(i)]);
    }
    for (int o = 0; o < OutputCount; ++o) {
        element.writeStartElement(QStringLiteral("output"));
        element.writeAttribute(QStringLiteral("index"), QString::number(o));
        element.writeAttribute(QStringLiteral("type"), QString::number(int8_t(Outputs[size_t(o)].Type.Mode)));
        writeName(Outputs[size_t(o)].Name);
    }
}

// Children in document order through the setters, so each output's mode applies its pair and
// group rules where it stands; the first bad child ends the load with what came before it kept.
void TZorva12DI8RO::LoadFromXML(const TXmlElement& element)
{
    TBaseConverter::LoadFromXML(element);
    for (TXmlElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QStringView tag = child.tagName();
        if (tag == QLatin1String("input")) {
            const QString name = ElementText(child);
            SetInputName(ElementIndex(child, InputCount), name);
        } else if (tag == QLatin1String("output")) {
            const QString name = ElementText(child);
            const int index = ElementIndex(child, OutputCount);
            SetOutputName(index, name);
            SetOutputType(index, uint8_t(ElementInteger(child, QStringLiteral("type"))));
        }
    }
}

// ---- info text, test bench ----

void TZorva12DI8RO::GetInfoText(QStringList& lines)
{
    lines.clear();
    lines << QStringLiteral("Modbus address: %1").arg(UnitAddress)
          << QStringLiteral("Modbus baudrate: %1 bps").arg(GetBaudRate());
}

// The module has no value rows: the register, type and content columns stay empty under their
// captions; the data-source column is not the module's to touch.
void TZorva12DI8RO::SetupValueGrid(TStringGrid& grid, bool header)
{
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < 3; ++col)
            grid.SetCell(col, row, QString());
    if (header) {
        grid.SetCell(0, 0, LoadResString(SModbusRegister));
        grid.SetCell(1, 0, LoadResString(SDatatype));
        grid.SetCell(2, 0, LoadResString(SContent));
    }
}

void TZorva12DI8RO::ReadValues(TStringGrid& grid) { ShowCurrentValueColumn(grid); }

// ---- register map and report ----

void TZorva12DI8RO::ListRegisters(const QString& group, QStringList& registers, QStringList& datatypes,
                                  QStringList& contents) const
{
    registers.clear();
    datatypes.clear();
    contents.clear();
    const TMapGroup* found = FindRowIf(kMapGroups, [&](const TMapGroup& g) { return group == QLatin1String(g.Name); });
    if (!found)
        return;

    auto membersOf = [this](TRepeat repeat) {
        QList<TMember> members;
        auto outputName = [this](int o) { return Outputs[size_t(o)].Name; };
        auto mode = [this](int o) { return Outputs[size_t(o)].Type.Mode; };
        switch (repeat) {
        case TRepeat::Once:
            members.append({0, QString(), {}});
            break;
        case TRepeat::EachInput:
            for (int i = 0; i < InputCount; ++i)
                members.append({i, Inputs[size_t(i)], {i + 1}});
            break;
        case TRepeat::EachNormalOutput:
            for (int o = 0; o < OutputCount; ++o)
                if (mode(o) == NormalMode)
                    members.append({o, outputName(o), {o + 1}});
            break;
        case TRepeat::EachJalousiePair:
            for (int p = 0; p < OutputCount / 2; ++p)
                if (mode(2 * p) == JalousieMode)
                    members.append({p, outputName(2 * p), {2 * p + 1, 2 * p + 2}});
            break;
        case TRepeat::EachFanCoilGroup:
            for (int g = 0; g < OutputCount / 4; ++g)
                if (mode(4 * g) == FanCoilMode)
                    members.append({g, outputName(4 * g), {4 * g + 1, 4 * g + 2, 4 * g + 3}});
            break;
        }
        return members;
    };

    for (const TMapBlock& block : found->Blocks)
        for (const TMember& member : membersOf(block.Repeat))
            for (const TMapRow& row : block.Rows) {
                // The name goes in front of the formatted numbers: a "%" in it is never read as a
                // place for one.
                QString text = QString::fromLatin1(row.Text);
                for (int number : member.Numbers)
                    text = text.arg(number);
                registers << QStringLiteral("4x%1").arg(row.Reference + row.Step * member.Index, 5, 10, QLatin1Char('0'));
                datatypes << QString::fromLatin1(kDatatype);
                contents << member.Name + text;
            }
}

void TZorva12DI8RO::ReportLines(QStringList& lines) const
{
    lines.clear();
    lines << QStringLiteral("Inputs") << QStringLiteral("Outputs");
    auto anyInMode = [this](uint8_t mode) {
        return std::any_of(Outputs.begin(), Outputs.end(), [mode](const TOutput& o) { return o.Type.Mode == mode; });
    };
    if (anyInMode(JalousieMode))
        lines << QStringLiteral("Jalousies");
    if (anyInMode(FanCoilMode))
        lines << QStringLiteral("Fan coils");
}
