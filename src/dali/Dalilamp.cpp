// The lamp and DALI-2 device records of the DALI gateway, their lists and their project-file
// elements.
#include "dali/Daliconverter.h"

#include "catalogue/Reconst.h"
#include "dali/Daliattributes.h"
#include "dali/Daliolderlamp.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Modelbudget.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <algorithm>

namespace {

const QString ShortAddressError = QStringLiteral("Short address must be a value between 0 and 63!");

// A value written as "0x" + 8 hex digits: read back as a 32-bit signed number, decimal or hex,
// so that "0xFFFFFFFF" is -1.
int32_t ReadHex8(const TXmlElement& e, const TDaliAttribute& a)
{
    return int32_t(uint32_t(DaliInteger(e, a, INT32_MIN, UINT32_MAX)));
}

int32_t ReadDecimal(const TXmlElement& e, const TDaliAttribute& a)
{
    return int32_t(DaliInteger(e, a, INT32_MIN, INT32_MAX));
}

void WriteHex8(TXmlWriter& w, const QString& name, int32_t value)
{
    // The unsigned cast keeps a negative value at 8 digits: -1 is written as 0xFFFFFFFF, which
    // ReadHex8 turns back into -1.
    w.writeAttribute(name, HexText(uint32_t(value), 8));
}

// The seven lamp parameters: value (hex8, required) and width (decimal, 8 when missing).
struct TLampParameter {
    const char* Name;
    int32_t TDaliLamp::*Value;
    int32_t TDaliLamp::*Width;
};

// Assign, SaveToXML, ClearForLoad and LampNames all walk this table, so a parameter added here is
// copied, saved, given its default width and read. The row number is also the Row by which
// LoadFromXML finds the field.
constexpr TLampParameter LampParameters[] = {
    {"physical_min", &TDaliLamp::physical_min, &TDaliLamp::physical_min_dt},
    {"min_value", &TDaliLamp::min_value, &TDaliLamp::min_value_dt},
    {"max_value", &TDaliLamp::max_value, &TDaliLamp::max_value_dt},
    {"startup_value", &TDaliLamp::startup_value, &TDaliLamp::startup_value_dt},
    {"bus_fault_value", &TDaliLamp::bus_fault_value, &TDaliLamp::bus_fault_value_dt},
    {"dimming_time", &TDaliLamp::dimming_time, &TDaliLamp::dimming_time_dt},
    {"dimming_rate", &TDaliLamp::dimming_rate, &TDaliLamp::dimming_rate_dt},
};

// The colour status bytes (decimal, 65535 when missing).
struct TLampStatus {
    const char* Name;
    int32_t TDaliLampColour::*Value;
};

constexpr TLampStatus LampColourStatus[] = {
    {"DT8_GearFeatures", &TDaliLampColour::DT8_GearFeatures},
    {"DT8_ColourStatus", &TDaliLampColour::DT8_ColourStatus},
    {"DT8_ColourTypeFeatures", &TDaliLampColour::DT8_ColourTypeFeatures},
    {"DT8_RGBWAFControl", &TDaliLampColour::DT8_RGBWAFControl},
};

} // namespace

// ---- TDaliLamp -----------------------------------------------------------------------------

TDaliLampColour::TDaliLampColour()
{
    // Colour values start at -1 and their widths at 8, the same defaults that ClearForLoad gives
    // the scene colours.
    DT8_ActualColour.fill(-1);
    for (auto* p : {&DT8_SystemFailure_Primary, &DT8_PowerOn_Primary, &DT8_SystemFailure_RGBWAF, &DT8_PowerOn_RGBWAF})
        p->fill(DaliValueWidth{-1, 8});
}

void TDaliLamp::SetCaption(const QString& text)
{
    caption = text;
    ShowCaption();
}

qint64 TDaliLamp::ModelBytes() const
{
    // Counts the heap block of the object and what its strings and the two scene colour tables
    // hold outside it. Members kept inside the object are already in sizeof; a new member with
    // heap memory of its own must be added here.
    return HeapBlock(sizeof(TDaliLamp)) + NodeBytes() + HeapBytes(caption) + HeapBytes(serial_number)
           + DT8_Scene.HeapBytes() + DT8_SceneDataMode.HeapBytes();
}

std::unique_ptr<TProjectItem> TDaliLamp::Clone() const
{
    auto copy = std::make_unique<TDaliLamp>();
    copy->Assign(*this);
    // LampKind is not among the fields that Assign copies below, so it is carried over separately.
    copy->LampKind = LampKind;
    return copy;
}

void TDaliLamp::SetShortAddress(uint8_t value)
{
    if (value >= 64)
        throw Exception(ShortAddressError);
    short_address = value;
}

// Throws before any cell is touched. The colour tables are flat, so a colour index that is too
// large would otherwise land in the next scene's cells. Calls for plain scenes leave colourIndex
// at 0, which always passes.
static void CheckSceneIndex(int sceneIndex, int colourIndex = 0)
{
    if (sceneIndex < 0 || sceneIndex > 15 || colourIndex < 0 || colourIndex > 14)
        throw Exception(QStringLiteral("Index out of Range!"));
}

void TDaliLamp::SetScene(int sceneIndex, int32_t value, int32_t width)
{
    CheckSceneIndex(sceneIndex);
    scene[size_t(sceneIndex)] = value;
    sceneDT[size_t(sceneIndex)] = width;
}

int32_t TDaliLamp::GetScene(int sceneIndex) const
{
    CheckSceneIndex(sceneIndex);
    return scene[size_t(sceneIndex)];
}

int32_t TDaliLamp::GetSceneDt(int sceneIndex) const
{
    CheckSceneIndex(sceneIndex);
    return sceneDT[size_t(sceneIndex)];
}

void TDaliLamp::SetSceneColour(int sceneIndex, int colourIndex, int32_t value, uint8_t width)
{
    CheckSceneIndex(sceneIndex, colourIndex);
    // Scenes lie one after another: scene 2, colour 3 is cell 2 * SceneColourCount + 3. The
    // getters, and LoadFromXML with n.I and n.J, use the same formula; all must change together.
    const auto cell = size_t(sceneIndex * SceneColourCount + colourIndex);
    DT8_Scene.Set(cell, value);
    DT8_SceneDataMode.Set(cell, width);
}

int32_t TDaliLamp::GetSceneColour(int sceneIndex, int colourIndex) const
{
    CheckSceneIndex(sceneIndex, colourIndex);
    return DT8_Scene.Get(size_t(sceneIndex * SceneColourCount + colourIndex));
}

uint8_t TDaliLamp::GetSceneColourDt(int sceneIndex, int colourIndex) const
{
    CheckSceneIndex(sceneIndex, colourIndex);
    return DT8_SceneDataMode.Get(size_t(sceneIndex * SceneColourCount + colourIndex));
}

bool TDaliLamp::InGroup(int group) const
{
    // Groups count from 0 here and group g is bit g, so group 3 tests 0x0008. The group list text
    // and its GroupMask call bit 0 group 1.
    if (group < 0 || group > 15)
        throw Exception(QStringLiteral("Index out of Range!"));
    return groups & (1u << group);
}

void TDaliLamp::SetGroup(int group, bool member)
{
    // A shift by a number outside 0 to 15 would miss the 16-bit field or be undefined, hence the
    // check first. Removing group 3 from 0x000F leaves 0x0007.
    if (group < 0 || group > 15)
        throw Exception(QStringLiteral("Index out of Range!"));
    if (member)
        groups = uint16_t(groups | (1u << group));
    else
        groups = uint16_t(groups & ~(1u << group));
}

// Copies the lamp's data field by field, without LampKind. A field added to TDaliLamp itself must
// be added here too; one added to TDaliLampColour comes along with the copy of the base part at
// the end.
void TDaliLamp::Assign(const TDaliLamp& source)
{
    if (Edition().DaliLampByteLevels)
        return AssignOlderLamp(*this, source);
    SetCaption(source.caption);
    SetShortAddress(source.short_address);
    SetLongAddress(source.long_address);
    SetDeviceType(source.device_type);
    SetSerialNumber(source.serial_number);
    for (const auto& p : LampParameters) {
        this->*p.Value = source.*p.Value;
        this->*p.Width = source.*p.Width;
    }
    scene = source.scene;
    sceneDT = source.sceneDT;
    SetGroups(source.groups);
    static_cast<TDaliLampColour&>(*this) = source;
}

// Every attribute is written, those at their default too. The names must match the stems in
// LampNames, or a value is not found again on loading.
void TDaliLamp::SaveToXML(TXmlWriter& w) const
{
    if (Edition().DaliLampByteLevels)
        return SaveOlderLamp(*this, w);
    w.writeAttribute(QStringLiteral("caption"), caption);
    w.writeAttribute(QStringLiteral("short_address"), QString::number(short_address));
    w.writeAttribute(QStringLiteral("long_address"), QString::number(long_address));
    WriteHex8(w, QStringLiteral("device_type"), device_type);
    w.writeAttribute(QStringLiteral("serial_number"), serial_number);
    for (const auto& p : LampParameters) {
        const QString name = QLatin1String(p.Name);
        WriteHex8(w, name, this->*p.Value);
        w.writeAttribute(name + QStringLiteral("_dt"), QString::number(this->*p.Width));
    }
    w.writeAttribute(QStringLiteral("groups"), QString::number(groups));
    for (int s = 0; s < 16; ++s) {
        WriteHex8(w, QStringLiteral("scene%1").arg(s), scene[size_t(s)]);
        w.writeAttribute(QStringLiteral("sceneDT%1").arg(s), QString::number(sceneDT[size_t(s)]));
    }
    for (const auto& status : LampColourStatus)
        w.writeAttribute(QLatin1String(status.Name), QString::number(this->*status.Value));
    for (int s = 0; s < 16; ++s)
        for (int c = 0; c < SceneColourCount; ++c) {
            WriteHex8(w, QStringLiteral("DT8_Scene_%1_%2").arg(s).arg(c), GetSceneColour(s, c));
            w.writeAttribute(QStringLiteral("DT8_SceneDataMode_%1_%2").arg(s).arg(c),
                             QString::number(GetSceneColourDt(s, c)));
        }
}

namespace {

// A lamp's attributes in the order they have always been read: the width of a scene before its
// level, the width tag of a scene colour before its value.
enum TLampRule {
    LampCaption, LampShortAddress, LampLongAddress, LampDeviceType, LampSerialNumber, LampParameterValue,
    LampParameterWidth, LampGroups, LampSceneWidth, LampScene, LampStatus, LampSceneColourWidth,
    LampSceneColour
};

constexpr int LampParameterCount = int(std::size(LampParameters));
// Places 0 to 4 go to the five single attributes, 5 to 18 to the seven value and width pairs and
// 19 to groups, so the scenes start at 5 + 14 + 1 = 20.
constexpr int LampScenesAt = 5 + 2 * LampParameterCount + 1;
// Sixteen scenes with two places each take 20 to 51, so the status values start at 52 and, being
// four, leave the scene colours to start at 56.
constexpr int LampStatusAt = LampScenesAt + 2 * 16;
constexpr int LampColoursAt = LampStatusAt + int(std::size(LampColourStatus));

// Built at the first call and shared by all lamps after that. Each form describes one name or one
// numbered family: First is the place of its first name, Step the distance per first number and
// Step2 per second number. sceneDT3 thus has place 20 + 3 * 2 = 26 and scene3 has 27. The places
// run without gap or overlap, and a new form must keep it so.
const TDaliAttributeNames& LampNames()
{
    static const TDaliAttributeNames names = [] {
        using TForm = TDaliAttributeNames::TForm;
        // Width tag and value of one colour stand side by side, hence the steps of 2, and a scene
        // covers 2 * Colours places.
        constexpr int Colours = TDaliLampColour::SceneColourCount;
        std::vector<TForm> forms = {
            {.Stem = "caption", .First = 0, .Rule = LampCaption, .Required = true},
            {.Stem = "short_address", .First = 1, .Rule = LampShortAddress, .Required = true},
            {.Stem = "long_address", .First = 2, .Rule = LampLongAddress, .Required = true},
            {.Stem = "device_type", .First = 3, .Rule = LampDeviceType},
            {.Stem = "serial_number", .First = 4, .Rule = LampSerialNumber},
            {.Stem = "groups", .First = LampScenesAt - 1, .Rule = LampGroups, .Required = true},
            {.Stem = "sceneDT", .Indexes = 1, .Count = 16, .First = LampScenesAt, .Step = 2, .Rule = LampSceneWidth},
            {.Stem = "scene", .Indexes = 1, .Count = 16, .First = LampScenesAt + 1, .Step = 2, .Rule = LampScene, .Required = true},
            {.Stem = "DT8_SceneDataMode_", .Indexes = 2, .Count = 16, .Count2 = Colours, .First = LampColoursAt,
             .Step = 2 * Colours, .Step2 = 2, .Rule = LampSceneColourWidth},
            {.Stem = "DT8_Scene_", .Indexes = 2, .Count = 16, .Count2 = Colours, .First = LampColoursAt + 1,
             .Step = 2 * Colours, .Step2 = 2, .Rule = LampSceneColour},
        };
        // constData() below hands out pointers into these strings, and static storage keeps them
        // valid for as long as the names are used. The vector must not be changed after that.
        static const std::vector<QByteArray> widthNames = [] {
            std::vector<QByteArray> widths;
            for (const auto& p : LampParameters)
                widths.push_back(QByteArray(p.Name) + "_dt");
            return widths;
        }();
        // Parameter k has its value at 5 + 2k and its width right behind it: physical_min at 5 and
        // 6, dimming_rate (k = 6) at 17 and 18.
        for (int k = 0; k < LampParameterCount; ++k) {
            forms.push_back({.Stem = LampParameters[k].Name, .First = 5 + 2 * k, .Rule = LampParameterValue, .Row = k,
                             .Required = true});
            forms.push_back({.Stem = widthNames[size_t(k)].constData(), .First = 6 + 2 * k, .Rule = LampParameterWidth,
                             .Row = k});
        }
        for (int k = 0; k < int(std::size(LampColourStatus)); ++k)
            forms.push_back({.Stem = LampColourStatus[k].Name, .First = LampStatusAt + k, .Rule = LampStatus, .Row = k});
        return TDaliAttributeNames(std::move(forms));
    }();
    return names;
}

} // namespace

// Sets the defaults of the attributes that a file may leave out. Caption, addresses, groups,
// parameter values and scene levels are marked Required in LampNames and are not reset here. An
// attribute that loses its Required mark needs a default here, or the lamp would keep its former
// value.
void TDaliLamp::ClearForLoad()
{
    SetDeviceType(0);
    SetSerialNumber(QStringLiteral("N/A"));
    for (const auto& p : LampParameters)
        this->*p.Width = 8;
    sceneDT.fill(8);
    for (const auto& status : LampColourStatus)
        this->*status.Value = 65535;
    DT8_Scene.fill(-1);
    DT8_SceneDataMode.fill(8);
}

// The older build reads its own form and returns early. Otherwise the defaults are set first and
// each attribute found then overwrites its own; ReadDaliAttributes hands over each one with the
// rule, row and numbers of its name.
void TDaliLamp::LoadFromXML(const TXmlElement& e)
{
    if (Edition().DaliLampByteLevels)
        return LoadOlderLamp(*this, e);
    ClearForLoad();
    ReadDaliAttributes(e, LampNames(), [&](const TDaliAttribute& a) {
        const TDaliAttributeNames::TName& n = a.Name;
        switch (n.Rule) {
        case LampCaption:
            SetCaption(a.Text.toString());
            break;
        case LampShortAddress:
            // 0 to 255 is the range that survives the cast to uint8_t; SetShortAddress then
            // refuses 64 and above with its own message.
            SetShortAddress(uint8_t(DaliInteger(e, a, 0, 255)));
            break;
        case LampLongAddress:
            SetLongAddress(uint32_t(DaliInteger(e, a, 0, UINT32_MAX)));
            break;
        case LampDeviceType:
            SetDeviceType(ReadHex8(e, a));
            break;
        case LampSerialNumber:
            SetSerialNumber(a.Text.toString());
            break;
        case LampParameterValue:
            this->*LampParameters[n.Row].Value = ReadHex8(e, a);
            break;
        case LampParameterWidth:
            this->*LampParameters[n.Row].Width = ReadDecimal(e, a);
            break;
        case LampGroups:
            SetGroups(uint16_t(DaliInteger(e, a, 0, 0xFFFF)));
            break;
        case LampSceneWidth:
            sceneDT[size_t(n.I)] = ReadDecimal(e, a);
            break;
        case LampScene:
            scene[size_t(n.I)] = ReadHex8(e, a);
            break;
        case LampStatus:
            this->*LampColourStatus[n.Row].Value = ReadDecimal(e, a);
            break;
        case LampSceneColourWidth:
            DT8_SceneDataMode.Set(size_t(n.I * SceneColourCount + n.J), uint8_t(DaliInteger(e, a, 0, 255)));
            break;
        case LampSceneColour:
            DT8_Scene.Set(size_t(n.I * SceneColourCount + n.J), ReadHex8(e, a));
            break;
        }
    });
    // SaveToXML writes every cell, so loading a saved lamp sets them all one by one, even where
    // they are equal. Compacting therefore comes after the last Set.
    DT8_Scene.Compact();
    DT8_SceneDataMode.Compact();
}

// ---- TDaliLamps ----------------------------------------------------------------------------

TDaliLamps::TDaliLamps(int capacity, TItemKind lampKind)
    : TOwnedList(capacity, [] { return LoadResString(SNoMoreDALILampsAllowed); }), LampKind(lampKind)
{
}

namespace {

// The address a new lamp or device asks for; 255 takes the highest address in the list plus one
// (at most 63; 0 for an empty list).
template <class TList> uint8_t NextShortAddress(const TList& list, uint8_t shortAddress)
{
    // Any address but 255 is passed on unchecked; SetShortAddress in the callers refuses what is
    // out of range.
    if (shortAddress != 255)
        return shortAddress;
    int highest = -1;
    for (const auto& item : list)
        highest = std::max(highest, int(item->short_address));
    // Addresses 0 and 5 give 6: gaps are not filled. Once 63 is taken the result is 63 again, so a
    // list can hold an address twice.
    return uint8_t(std::min(highest + 1, 63));
}

} // namespace

TDaliLamp* TDaliLamps::Add(TTreeNode* parent, uint8_t shortAddress)
{
    RequireRoom();
    auto lamp = std::make_unique<TDaliLamp>();
    lamp->SetShortAddress(NextShortAddress(*this, shortAddress)); // refuses 64..254 before anything is added
    // Captions count from 1: short address 0 becomes "Lamp 1".
    lamp->SetCaption(QStringLiteral("Lamp %1").arg(lamp->short_address + 1));
    return TOwnedList::Add(std::move(lamp), parent);
}

// ---- TDaliDevice ---------------------------------------------------------------------------

namespace {

struct TInstanceField {
    const char* Prefix; // the attribute name without the instance number
    TDaliDevice::TInstanceValues TDaliDevice::*Values;
};

// The blocks of per-instance attributes in file order; within a block, all fields of instance n
// come before those of instance n + 1. "IT1_short_timer_min" has no "_" before the number: the
// files have always spelled it so.
constexpr TInstanceField InstanceBlock[] = {
    {"instance_type_", &TDaliDevice::instance_type},
    {"instance_status_", &TDaliDevice::instance_status},
    {"instance_error_", &TDaliDevice::instance_error},
    {"instance_resolution_", &TDaliDevice::instance_resolution},
    {"instance_event_priority_", &TDaliDevice::instance_event_priority},
    {"instance_enabled_", &TDaliDevice::instance_enabled},
    {"instance_primary_instance_group_", &TDaliDevice::instance_primary_instance_group},
    {"instance_instance_group1_", &TDaliDevice::instance_instance_group1},
    {"instance_instance_group2_", &TDaliDevice::instance_instance_group2},
    {"instance_event_scheme_", &TDaliDevice::instance_event_scheme},
    {"instance_event_filter_", &TDaliDevice::instance_event_filter},
};
constexpr TInstanceField IT0Block[] = {
    {"IT0_deadtime_timer_", &TDaliDevice::IT0_deadtime_timer},
    {"IT0_report_timer_", &TDaliDevice::IT0_report_timer},
    {"IT0_hysteresis_", &TDaliDevice::IT0_hysteresis},
    {"IT0_hysteresis_min_", &TDaliDevice::IT0_hysteresis_min},
};
constexpr TInstanceField IT1Block[] = {
    {"IT1_short_timer_", &TDaliDevice::IT1_short_timer},
    {"IT1_short_timer_min", &TDaliDevice::IT1_short_timer_min},
    {"IT1_double_timer_", &TDaliDevice::IT1_double_timer},
    {"IT1_double_timer_min_", &TDaliDevice::IT1_double_timer_min},
    {"IT1_repeat_timer_", &TDaliDevice::IT1_repeat_timer},
    {"IT1_stuck_timer_", &TDaliDevice::IT1_stuck_timer},
};
constexpr TInstanceField IT2Block[] = {
    {"IT2_deadtime_timer_", &TDaliDevice::IT2_deadtime_timer},
    {"IT2_report_timer_", &TDaliDevice::IT2_report_timer},
    {"IT2_switch_", &TDaliDevice::IT2_switch},
};
constexpr TInstanceField IT3Block[] = {
    {"IT3_deadtime_timer_", &TDaliDevice::IT3_deadtime_timer},
    {"IT3_hold_timer_", &TDaliDevice::IT3_hold_timer},
    {"IT3_report_timer_", &TDaliDevice::IT3_report_timer},
};
constexpr TInstanceField IT4Block[] = {
    {"IT4_deadtime_timer_", &TDaliDevice::IT4_deadtime_timer},
    {"IT4_report_timer_", &TDaliDevice::IT4_report_timer},
    {"IT4_hysteresis_", &TDaliDevice::IT4_hysteresis},
    {"IT4_hysteresis_min_", &TDaliDevice::IT4_hysteresis_min},
};
// InstanceTables, DeviceNames and SaveToXML all walk these blocks in this order, which gives every
// row a table number: instance_type is 0, instance_event_filter 10, IT0_deadtime_timer 11,
// IT1_short_timer 15. A new block has to be listed here to be saved, loaded and counted in
// ModelBytes.
constexpr std::span<const TInstanceField> InstanceBlocks[] = {InstanceBlock, IT0Block, IT1Block,
                                                              IT2Block, IT3Block, IT4Block};

struct TDeviceField {
    const char* Name;
    int32_t TDaliDevice::*Value;
};
constexpr TDeviceField DeviceFields[] = {
    {"device_capabilities", &TDaliDevice::device_capabilities},
    {"device_status", &TDaliDevice::device_status},
    {"nr_of_instance", &TDaliDevice::nr_of_instance},
};

// Every table of instance values, in file order of their blocks.
const std::vector<TDaliDevice::TInstanceValues TDaliDevice::*>& InstanceTables()
{
    // Filled once. Position k is the Row that DeviceNames gives to the k-th prefix; LoadFromXML
    // depends on the two being equal.
    static const auto tables = [] {
        std::vector<TDaliDevice::TInstanceValues TDaliDevice::*> all;
        for (const auto& block : InstanceBlocks)
            for (const auto& f : block)
                all.push_back(f.Values);
        return all;
    }();
    return tables;
}

// A device's attributes in the order they have always been read. A value is a 64-bit integer as
// the files carry it, decimal or hex (all 16 hex digits accepted), of which the field keeps its
// low bits.
enum TDeviceRule { DeviceCaption, DeviceShortAddress, DeviceValue, DeviceGroups, InstanceValue, BankLength, BankCell };

const TDaliAttributeNames& DeviceNames()
{
    static const TDaliAttributeNames names = [] {
        using TForm = TDaliAttributeNames::TForm;
        std::vector<TForm> forms = {
            {.Stem = "caption", .First = 0, .Rule = DeviceCaption, .Required = true},
            {.Stem = "short_address", .First = 1, .Rule = DeviceShortAddress, .Required = true},
        };
        // Counts the places upwards: 2 to 4 for the three device fields and 5 for device_groups,
        // so the instance values start at 6.
        int place = 2;
        for (int k = 0; k < int(std::size(DeviceFields)); ++k)
            forms.push_back({.Stem = DeviceFields[k].Name, .First = place++, .Rule = DeviceValue, .Row = k});
        forms.push_back({.Stem = "device_groups", .First = place++, .Rule = DeviceGroups});
        int table = 0;
        for (const auto& block : InstanceBlocks) {
            const int size = int(block.size());
            // Field f of instance n lies at place + f + n * size, which keeps an instance's fields
            // together. With the 11 rows of InstanceBlock, instance_status_2 has place 6 + 1 + 2 *
            // 11 = 29.
            for (int f = 0; f < size; ++f)
                forms.push_back({.Stem = block[size_t(f)].Prefix, .Indexes = 1, .Count = TDaliDevice::InstanceCount,
                                 .First = place + f, .Step = size, .Rule = InstanceValue, .Row = table++});
            place += size * TDaliDevice::InstanceCount;
        }
        // Each bank's length before its cells.
        constexpr int BankStep = 1 + TDaliDevice::BankSize;
        // Bank b has its length at place + b * BankStep and its cell i at 1 + i behind that, so
        // that MEM_LEN_1 follows the last cell of bank 0.
        forms.push_back({.Stem = "MEM_LEN_", .Indexes = 1, .Count = TDaliDevice::BankCount, .First = place,
                         .Step = BankStep, .Rule = BankLength});
        forms.push_back({.Stem = "M_", .Indexes = 2, .Count = TDaliDevice::BankCount, .Count2 = TDaliDevice::BankSize,
                         .First = place + 1, .Step = BankStep, .Step2 = 1, .Rule = BankCell});
        return TDaliAttributeNames(std::move(forms));
    }();
    return names;
}

} // namespace

void TDaliDevice::SetCaption(const QString& text)
{
    caption = text;
    ShowCaption();
}

qint64 TDaliDevice::ModelBytes() const
{
    // sizeof covers the table objects themselves; what each of them and each memory bank has
    // allocated is added below.
    qint64 bytes = HeapBlock(sizeof(TDaliDevice)) + NodeBytes() + HeapBytes(caption);
    for (const auto table : InstanceTables())
        bytes += (this->*table).HeapBytes();
    for (const TBank& bank : memory_bank)
        bytes += bank.HeapBytes();
    return bytes;
}

std::unique_ptr<TProjectItem> TDaliDevice::Clone() const
{
    auto copy = std::make_unique<TDaliDevice>();
    copy->Assign(*this);
    return copy;
}

void TDaliDevice::SetShortAddress(uint8_t value)
{
    if (value >= 64)
        throw Exception(ShortAddressError);
    short_address = value;
}

void TDaliDevice::Assign(const TDaliDevice& source)
{
    SetCaption(source.caption);
    SetShortAddress(source.short_address);
}

void TDaliDevice::SaveToXML(TXmlWriter& w) const
{
    w.writeAttribute(QStringLiteral("caption"), caption);
    w.writeAttribute(QStringLiteral("short_address"), QString::number(short_address));
    for (const auto& f : DeviceFields)
        WriteHex8(w, QLatin1String(f.Name), this->*f.Value);
    // A 64-bit value needs 16 digits; WriteHex8 would lose the upper half.
    w.writeAttribute(QStringLiteral("device_groups"), HexText(uint64_t(device_groups), 16));
    // Instances outside, fields inside: this gives the file order that the places in DeviceNames
    // describe.
    for (const auto& block : InstanceBlocks)
        for (int n = 0; n < InstanceCount; ++n)
            for (const auto& f : block)
                WriteHex8(w, QLatin1String(f.Prefix) + QString::number(n), (this->*f.Values)[size_t(n)]);
    for (int b = 0; b < BankCount; ++b) {
        WriteHex8(w, QStringLiteral("MEM_LEN_%1").arg(b), MEM_LEN[size_t(b)]);
        // Four digits, since a cell is a 16-bit word and not a byte: 0xFFFF is what LoadFromXML
        // puts in for a missing cell.
        for (int i = 0; i < BankSize; ++i)
            w.writeAttribute(QStringLiteral("M_%1_%2").arg(b).arg(i), HexText(memory_bank[size_t(b)][size_t(i)], 4));
    }
}

void TDaliDevice::LoadFromXML(const TXmlElement& e)
{
    // Apart from caption and short address nothing is Required, so everything else gets its
    // default first. Otherwise a file without some attributes would leave the values the device
    // held before. A missing bank has length 0 and cells of 0xFFFF.
    for (const auto& f : DeviceFields)
        this->*f.Value = -1;
    device_groups = -1;
    for (const auto table : InstanceTables())
        (this->*table).fill(-1);
    MEM_LEN.fill(0);
    for (TBank& bank : memory_bank)
        bank.fill(0xFFFF);
    ReadDaliAttributes(e, DeviceNames(), [&](const TDaliAttribute& a) {
        const TDaliAttributeNames::TName& n = a.Name;
        switch (n.Rule) {
        case DeviceCaption:
            SetCaption(a.Text.toString());
            break;
        case DeviceShortAddress:
            SetShortAddress(uint8_t(DaliInteger(e, a, 0, 255)));
            break;
        case DeviceValue:
            // The 64-bit number is cut to its low 32 bits, so "0xFFFFFFFF" from SaveToXML, read as
            // 4294967295, becomes -1 again.
            this->*DeviceFields[n.Row].Value = int32_t(DaliInteger(e, a));
            break;
        case DeviceGroups:
            device_groups = DaliInteger(e, a);
            break;
        case InstanceValue:
            (this->*InstanceTables()[size_t(n.Row)]).Set(size_t(n.I), int32_t(DaliInteger(e, a)));
            break;
        case BankLength:
            // A bank ends at location 255; files of older versions may hold an answer word such
            // as 4351 (a collision), which must not make the bank reach past its cells.
            MEM_LEN[size_t(n.I)] = std::clamp(int32_t(DaliInteger(e, a)), -1, 255);
            break;
        case BankCell:
            // Keeps the low 16 bits: 0x1FFFF is stored as 0xFFFF.
            memory_bank[size_t(n.I)].Set(size_t(n.J), uint16_t(DaliInteger(e, a)));
            break;
        }
    });
    // A saved device holds every value; most tables hold one value throughout.
    for (const auto table : InstanceTables())
        (this->*table).Compact();
    for (TBank& bank : memory_bank)
        bank.Compact();
}

// ---- TDaliDevices --------------------------------------------------------------------------

TDaliDevices::TDaliDevices(int capacity)
    : TOwnedList(capacity, [] { return LoadResString(SNoMoreDALIDevicesAllowed); })
{
}

TDaliDevice* TDaliDevices::Add(TTreeNode* parent, uint8_t shortAddress)
{
    // Room is checked before anything is made, and SetShortAddress may throw before the list is
    // touched, so a refused device leaves the list as it was.
    RequireRoom();
    auto device = std::make_unique<TDaliDevice>();
    device->SetShortAddress(NextShortAddress(*this, shortAddress));
    device->SetCaption(QStringLiteral("Device %1").arg(device->short_address + 1));
    return TOwnedList::Add(std::move(device), parent);
}
