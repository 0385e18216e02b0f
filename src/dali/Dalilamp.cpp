// The lamp and DALI-2 device records of the DALI gateway, their lists and their project-file
// elements.
#include "dali/Daliconverter.h"

#include "catalogue/Reconst.h"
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
int32_t ReadHex8(const TXmlElement& e, const QString& name)
{
    return int32_t(uint32_t(XmlInteger(e, name, INT32_MIN, UINT32_MAX)));
}

int32_t ReadHex8Or(const TXmlElement& e, const QString& name, int32_t fallback)
{
    return e.hasAttribute(name) ? ReadHex8(e, name) : fallback;
}

int32_t ReadDecimalOr(const TXmlElement& e, const QString& name, int32_t fallback)
{
    return e.hasAttribute(name) ? int32_t(XmlInteger(e, name, INT32_MIN, INT32_MAX)) : fallback;
}

void WriteHex8(TXmlWriter& w, const QString& name, int32_t value)
{
    w.writeAttribute(name, HexText(uint32_t(value), 8));
}

// The seven lamp parameters: value (hex8, required) and width (decimal, 8 when missing).
struct TLampParameter {
    const char* Name;
    int32_t TDaliLamp::*Value;
    int32_t TDaliLamp::*Width;
};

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
    DT8_ActualColour.fill(-1);
    for (auto& s : DT8_Scene)
        s.fill(-1);
    for (auto& s : DT8_SceneDataMode)
        s.fill(8);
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
    return HeapBlock(sizeof(TDaliLamp)) + NodeBytes() + HeapBytes(caption) + HeapBytes(serial_number);
}

std::unique_ptr<TProjectItem> TDaliLamp::Clone() const
{
    auto copy = std::make_unique<TDaliLamp>();
    copy->Assign(*this);
    copy->LampKind = LampKind;
    return copy;
}

void TDaliLamp::SetShortAddress(uint8_t value)
{
    if (value >= 64)
        throw Exception(ShortAddressError);
    short_address = value;
}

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
    DT8_Scene[size_t(sceneIndex)][size_t(colourIndex)] = value;
    DT8_SceneDataMode[size_t(sceneIndex)][size_t(colourIndex)] = width;
}

int32_t TDaliLamp::GetSceneColour(int sceneIndex, int colourIndex) const
{
    CheckSceneIndex(sceneIndex, colourIndex);
    return DT8_Scene[size_t(sceneIndex)][size_t(colourIndex)];
}

uint8_t TDaliLamp::GetSceneColourDt(int sceneIndex, int colourIndex) const
{
    CheckSceneIndex(sceneIndex, colourIndex);
    return DT8_SceneDataMode[size_t(sceneIndex)][size_t(colourIndex)];
}

bool TDaliLamp::InGroup(int group) const
{
    if (group < 0 || group > 15)
        throw Exception(QStringLiteral("Index out of Range!"));
    return groups & (1u << group);
}

void TDaliLamp::SetGroup(int group, bool member)
{
    if (group < 0 || group > 15)
        throw Exception(QStringLiteral("Index out of Range!"));
    if (member)
        groups = uint16_t(groups | (1u << group));
    else
        groups = uint16_t(groups & ~(1u << group));
}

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
        for (int c = 0; c < 15; ++c) {
            WriteHex8(w, QStringLiteral("DT8_Scene_%1_%2").arg(s).arg(c), DT8_Scene[size_t(s)][size_t(c)]);
            w.writeAttribute(QStringLiteral("DT8_SceneDataMode_%1_%2").arg(s).arg(c),
                             QString::number(DT8_SceneDataMode[size_t(s)][size_t(c)]));
        }
}

void TDaliLamp::LoadFromXML(const TXmlElement& e)
{
    if (Edition().DaliLampByteLevels)
        return LoadOlderLamp(*this, e);
    SetCaption(XmlText(e, QStringLiteral("caption")));
    SetShortAddress(uint8_t(XmlInteger(e, QStringLiteral("short_address"), 0, 255)));
    SetLongAddress(uint32_t(XmlInteger(e, QStringLiteral("long_address"), 0, UINT32_MAX)));
    SetDeviceType(ReadHex8Or(e, QStringLiteral("device_type"), 0));
    SetSerialNumber(e.hasAttribute(QStringLiteral("serial_number")) ? e.attribute(QStringLiteral("serial_number"))
                                                                     : QStringLiteral("N/A"));
    for (const auto& p : LampParameters) {
        const QString name = QLatin1String(p.Name);
        this->*p.Value = ReadHex8(e, name);
        this->*p.Width = ReadDecimalOr(e, name + QStringLiteral("_dt"), 8);
    }
    SetGroups(uint16_t(XmlInteger(e, QStringLiteral("groups"), 0, 0xFFFF)));
    for (int s = 0; s < 16; ++s)
        SetScene(s, ReadHex8(e, QStringLiteral("scene%1").arg(s)),
                 ReadDecimalOr(e, QStringLiteral("sceneDT%1").arg(s), 8));
    for (const auto& status : LampColourStatus)
        this->*status.Value = ReadDecimalOr(e, QLatin1String(status.Name), 65535);
    for (int s = 0; s < 16; ++s)
        for (int c = 0; c < 15; ++c) {
            const QString mode = QStringLiteral("DT8_SceneDataMode_%1_%2").arg(s).arg(c);
            SetSceneColour(s, c, ReadHex8Or(e, QStringLiteral("DT8_Scene_%1_%2").arg(s).arg(c), -1),
                           uint8_t(e.hasAttribute(mode) ? XmlInteger(e, mode, 0, 255) : 8));
        }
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
    if (shortAddress != 255)
        return shortAddress;
    int highest = -1;
    for (const auto& item : list)
        highest = std::max(highest, int(item->short_address));
    return uint8_t(std::min(highest + 1, 63));
}

} // namespace

TDaliLamp* TDaliLamps::Add(TTreeNode* parent, uint8_t shortAddress)
{
    RequireRoom();
    auto lamp = std::make_unique<TDaliLamp>();
    lamp->SetShortAddress(NextShortAddress(*this, shortAddress)); // refuses 64..254 before anything is added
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

// A device value as the files carry it: a 64-bit integer, decimal or hex (all 16 hex digits
// accepted), of which the field keeps its low bits.
int64_t ReadDeviceValue(const TXmlElement& e, const QString& name, int64_t fallback)
{
    return XmlIntegerOr(e, name, fallback);
}

} // namespace

void TDaliDevice::SetCaption(const QString& text)
{
    caption = text;
    ShowCaption();
}

qint64 TDaliDevice::ModelBytes() const { return HeapBlock(sizeof(TDaliDevice)) + NodeBytes() + HeapBytes(caption); }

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
    w.writeAttribute(QStringLiteral("device_groups"), HexText(uint64_t(device_groups), 16));
    for (const auto& block : InstanceBlocks)
        for (int n = 0; n < InstanceCount; ++n)
            for (const auto& f : block)
                WriteHex8(w, QLatin1String(f.Prefix) + QString::number(n), (this->*f.Values)[size_t(n)]);
    for (int b = 0; b < BankCount; ++b) {
        WriteHex8(w, QStringLiteral("MEM_LEN_%1").arg(b), MEM_LEN[size_t(b)]);
        for (int i = 0; i < BankSize; ++i)
            w.writeAttribute(QStringLiteral("M_%1_%2").arg(b).arg(i), HexText(memory_bank[size_t(b)][size_t(i)], 4));
    }
}

void TDaliDevice::LoadFromXML(const TXmlElement& e)
{
    SetCaption(XmlText(e, QStringLiteral("caption")));
    SetShortAddress(uint8_t(XmlInteger(e, QStringLiteral("short_address"), 0, 255)));
    for (const auto& f : DeviceFields)
        this->*f.Value = int32_t(ReadDeviceValue(e, QLatin1String(f.Name), -1));
    device_groups = ReadDeviceValue(e, QStringLiteral("device_groups"), -1);
    for (const auto& block : InstanceBlocks)
        for (int n = 0; n < InstanceCount; ++n)
            for (const auto& f : block)
                (this->*f.Values)[size_t(n)] = int32_t(ReadDeviceValue(e, QLatin1String(f.Prefix) + QString::number(n), -1));
    for (int b = 0; b < BankCount; ++b) {
        // A bank ends at location 255; files of older versions may hold an answer word such as
        // 4351 (a collision), which must not make the bank reach past its cells.
        const auto length = int32_t(ReadDeviceValue(e, QStringLiteral("MEM_LEN_%1").arg(b), 0));
        MEM_LEN[size_t(b)] = std::clamp(length, -1, 255);
        for (int i = 0; i < BankSize; ++i)
            memory_bank[size_t(b)][size_t(i)] = uint16_t(ReadDeviceValue(e, QStringLiteral("M_%1_%2").arg(b).arg(i), 0xFFFF));
    }
}

// ---- TDaliDevices --------------------------------------------------------------------------

TDaliDevices::TDaliDevices(int capacity)
    : TOwnedList(capacity, [] { return LoadResString(SNoMoreDALIDevicesAllowed); })
{
}

TDaliDevice* TDaliDevices::Add(TTreeNode* parent, uint8_t shortAddress)
{
    RequireRoom();
    auto device = std::make_unique<TDaliDevice>();
    device->SetShortAddress(NextShortAddress(*this, shortAddress));
    device->SetCaption(QStringLiteral("Device %1").arg(device->short_address + 1));
    return TOwnedList::Add(std::move(device), parent);
}
