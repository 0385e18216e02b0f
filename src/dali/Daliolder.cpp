// The older build's DALI lamp levels and scenes, its lamp settings read and write (one query
// after another until the first silent one) and the DALI gateway's value-grid captions. The
// setters of the lamp record dispatch here by the edition's profile.

#include "dali/Daliconverter.h"
#include "dali/Daliattributes.h"
#include "dali/Daliolderlamp.h"
#include "dali/Daligearcommands.h"

#include "catalogue/Reconst.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Stringgrid.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

namespace {

constexpr DaliDestination ShortAddress = 0;
// With this destination the caller passes the complete frame as the command and 0 as the address.
constexpr DaliDestination RawFrame = 3;

// Keeps the low eight bits, so -1 becomes 255 and 256 becomes 0.
constexpr uint8_t Byte(int32_t v) { return uint8_t(v & 0xFF); }

using namespace DaliGear;

// The levels whose answers go straight into their field, in query order.
struct TOlderLevelQuery {
    uint8_t Command;
    int32_t TDaliLamp::*Field;
};
constexpr TOlderLevelQuery OlderLevelQueries[] = {
    {QueryPhysicalMinimum, &TDaliLamp::physical_min}, {QueryMaxLevel, &TDaliLamp::max_value},
    {QueryMinLevel, &TDaliLamp::min_value},           {QueryPowerOnLevel, &TDaliLamp::startup_value},
    {QuerySystemFailureLevel, &TDaliLamp::bus_fault_value},
};

// The levels the older write stores, in store order, with their STORE THE DTR AS ... command.
struct TOlderLevelStore {
    uint8_t Command;
    int32_t TDaliLamp::*Field;
};
constexpr TOlderLevelStore OlderLevelStores[] = {
    {StoreMaxLevel, &TDaliLamp::max_value},           {StoreMinLevel, &TDaliLamp::min_value},
    {StorePowerOnLevel, &TDaliLamp::startup_value},   {StoreSystemFailureLevel, &TDaliLamp::bus_fault_value},
    {StoreFadeTime, &TDaliLamp::dimming_time},        {StoreFadeRate, &TDaliLamp::dimming_rate},
};

// The older element's level attributes, in file order, with the setter that takes each (the
// physical minimum first, so that it bounds what follows).
struct TOlderLevelAttribute {
    const char* Name;
    int32_t TDaliLamp::*Field;
    void (TDaliLamp::*Set)(int32_t);
};
constexpr TOlderLevelAttribute OlderLevelAttributes[] = {
    {"physical_min", &TDaliLamp::physical_min, &TDaliLamp::SetPhysicalMin},
    {"min_value", &TDaliLamp::min_value, &TDaliLamp::SetMinValue},
    {"max_value", &TDaliLamp::max_value, &TDaliLamp::SetMaxValue},
    {"startup_value", &TDaliLamp::startup_value, &TDaliLamp::SetStartupValue},
    {"bus_fault_value", &TDaliLamp::bus_fault_value, &TDaliLamp::SetBusFaultValue},
    {"dimming_time", &TDaliLamp::dimming_time, &TDaliLamp::SetDimmingTime},
    {"dimming_rate", &TDaliLamp::dimming_rate, &TDaliLamp::SetDimmingRate},
};

// Chooses how the lamp setters behave: with byte levels they mask and bound what they are given,
// otherwise the setters for the limits and the dimming values store it unchanged.
bool ByteLevels() { return Edition().DaliLampByteLevels; }

// A scene level of the element. The current build writes a scene it never read as -1, in its
// 32-bit hexadecimal form "0xFFFFFFFF": no level, which a byte level of this build tells as 255.
// Any other value outside 0 to 255 is refused.
uint8_t OlderSceneLevel(const TXmlElement& e, const TDaliAttribute& a)
{
    // Read without a range first, because a range of 0 to 255 would refuse the two forms of -1
    // before they could be recognised.
    const int64_t level = DaliInteger(e, a);
    if (level == -1 || level == int64_t(UINT32_MAX))
        return 255;
    return uint8_t(DaliInteger(e, a, 0, 255));
}

// The older element's attributes in the order they are read, every one required; the setters
// bound each level by those before it.
enum TOlderRule { OlderCaption, OlderShortAddress, OlderLongAddress, OlderLevel, OlderGroups, OlderScene };

const TDaliAttributeNames& OlderLampNames()
{
    // Built on the first call and shared by every later load.
    static const TDaliAttributeNames names = [] {
        using TForm = TDaliAttributeNames::TForm;
        // With seven levels, the caption and the two addresses take positions 0 to 2, the levels 3
        // to 9, the groups 10, and the scenes start at 11. A row added to OlderLevelAttributes
        // moves the groups and scenes along by itself.
        constexpr int Levels = int(std::size(OlderLevelAttributes));
        std::vector<TForm> forms = {
            {.Stem = "caption", .First = 0, .Rule = OlderCaption, .Required = true},
            {.Stem = "short_address", .First = 1, .Rule = OlderShortAddress, .Required = true},
            {.Stem = "long_address", .First = 2, .Rule = OlderLongAddress, .Required = true},
            {.Stem = "groups", .First = 3 + Levels, .Rule = OlderGroups, .Required = true},
            {.Stem = "scene", .Indexes = 1, .Count = 16, .First = 4 + Levels, .Step = 1, .Rule = OlderScene, .Required = true},
        };
        // Row carries the index into OlderLevelAttributes, by which LoadOlderLamp finds the setter
        // again.
        for (int k = 0; k < Levels; ++k)
            forms.push_back({.Stem = OlderLevelAttributes[k].Name, .First = 3 + k, .Rule = OlderLevel, .Row = k, .Required = true});
        return TDaliAttributeNames(std::move(forms));
    }();
    return names;
}

} // namespace

// ---- the lamp's setters --------------------------------------------------------------------

TDaliLamp::TDaliLamp()
{
    // 255 stands for no level. As the highest byte value it is also never below a physical
    // minimum, so SetPhysicalMin leaves such scenes alone.
    if (ByteLevels())
        for (int s = 0; s < 16; ++s)
            SetScene(s, 255, 8);
}

// With byte levels, a new physical minimum also lifts the levels that lie below it. With a minimum
// of 1 and a maximum of 254, setting 85 here turns the minimum into 85 and leaves the maximum as
// it is.
void TDaliLamp::SetPhysicalMin(int32_t v)
{
    if (!ByteLevels()) {
        physical_min = v;
        return;
    }
    const uint8_t level = Byte(v);
    // Stored before the calls below, because SetMinValue and SetMaxValue read this field as their
    // lower bound.
    physical_min = level;
    if (Byte(min_value) < level)
        SetMinValue(level);
    if (Byte(max_value) < level)
        SetMaxValue(level);
    if (Byte(startup_value) < level)
        SetStartupValue(level);
    if (Byte(bus_fault_value) < level)
        SetBusFaultValue(level);
    for (uint32_t s = 0; s < 16; ++s)
        if (GetSceneLevel(s) < level)
            SetSceneLevel(s, level);
}

// With byte levels, the value is raised to the physical minimum and then cut to the maximum. With
// a physical minimum of 85 and a maximum of 200, 10 becomes 85 and 230 becomes 200. The maximum is
// checked last, so it wins if the two bounds contradict each other.
void TDaliLamp::SetMinValue(int32_t v)
{
    if (!ByteLevels()) {
        min_value = v;
        return;
    }
    uint8_t level = Byte(v);
    if (level < Byte(physical_min))
        level = Byte(physical_min);
    if (level >= Byte(max_value))
        level = Byte(max_value);
    min_value = level;
}

// With byte levels there are two lower bounds and no upper one, so 255 passes. With a physical
// minimum of 85 and a minimum of 100, 50 is raised first to 85 and then to 100.
void TDaliLamp::SetMaxValue(int32_t v)
{
    if (!ByteLevels()) {
        max_value = v;
        return;
    }
    uint8_t level = Byte(v);
    if (level < Byte(physical_min))
        level = Byte(physical_min);
    if (level <= Byte(min_value))
        level = Byte(min_value);
    max_value = level;
}

// Time and rate are four-bit values in the byte form; higher bits are dropped, so 20 becomes 4.
void TDaliLamp::SetDimmingTime(int32_t v) { dimming_time = ByteLevels() ? (v & 0x0F) : v; }
void TDaliLamp::SetDimmingRate(int32_t v) { dimming_rate = ByteLevels() ? (v & 0x0F) : v; }

uint8_t TDaliLamp::GetSceneLevel(uint32_t sceneIndex) const
{
    // The index is unsigned, so a negative number converted by the caller arrives as a huge one
    // and is refused here too.
    if (sceneIndex >= 16)
        throw Exception(QStringLiteral("Index out of Range!"));
    return Byte(scene[sceneIndex]);
}

void TDaliLamp::SetSceneLevel(uint32_t sceneIndex, uint8_t level)
{
    if (sceneIndex >= 16)
        throw Exception(QStringLiteral("Index out of Range!"));
    SetScene(int(sceneIndex), level, 8);
}

// ---- copy and project file -----------------------------------------------------------------

void AssignOlderLamp(TDaliLamp& lamp, const TDaliLamp& source)
{
    lamp.SetCaption(source.caption);
    lamp.SetShortAddress(source.short_address);
    lamp.SetLongAddress(source.long_address);
    for (const TOlderLevelAttribute& a : OlderLevelAttributes)
        (lamp.*a.Set)(Byte(source.*a.Field));
    // The scenes follow the levels because SetPhysicalMin may lift scene levels; in this order it
    // can only touch the target's old scenes, which are overwritten here.
    for (uint32_t s = 0; s < 16; ++s)
        lamp.SetSceneLevel(s, source.GetSceneLevel(s));
    lamp.SetGroups(source.groups);
}

void SaveOlderLamp(const TDaliLamp& lamp, TXmlWriter& w)
{
    w.writeAttribute(QStringLiteral("caption"), lamp.caption);
    w.writeAttribute(QStringLiteral("short_address"), QString::number(lamp.short_address));
    w.writeAttribute(QStringLiteral("long_address"), QString::number(lamp.long_address));
    // Narrowing to a byte keeps the written number within the 0 to 255 that LoadOlderLamp accepts;
    // a field holding -1 is written as 255.
    for (const TOlderLevelAttribute& a : OlderLevelAttributes)
        w.writeAttribute(QLatin1String(a.Name), QString::number(Byte(lamp.*a.Field)));
    w.writeAttribute(QStringLiteral("groups"), QString::number(lamp.groups));
    for (uint32_t s = 0; s < 16; ++s)
        w.writeAttribute(QStringLiteral("scene%1").arg(s), QString::number(lamp.GetSceneLevel(s)));
}

void LoadOlderLamp(TDaliLamp& lamp, const TXmlElement& e)
{
    // The range checks run inside this callback, one attribute at a time, so when a value is
    // refused the lamp already holds the attributes applied before it.
    ReadDaliAttributes(e, OlderLampNames(), [&](const TDaliAttribute& a) {
        switch (a.Name.Rule) {
        case OlderCaption:
            lamp.SetCaption(a.Text.toString());
            break;
        case OlderShortAddress:
            lamp.SetShortAddress(uint8_t(DaliInteger(e, a, 0, 255)));
            break;
        case OlderLongAddress:
            lamp.SetLongAddress(uint32_t(DaliInteger(e, a, 0, UINT32_MAX)));
            break;
        case OlderLevel:
            (lamp.*OlderLevelAttributes[a.Name.Row].Set)(int32_t(DaliInteger(e, a, 0, 255)));
            break;
        case OlderGroups:
            lamp.SetGroups(uint16_t(DaliInteger(e, a, 0, 0xFFFF)));
            break;
        case OlderScene:
            lamp.SetSceneLevel(uint32_t(a.Name.I), OlderSceneLevel(e, a));
            break;
        }
    });
}

// ---- the gateway's lamp operations ---------------------------------------------------------

void TDaliConverter::QueryLampValue(int shortAddress, int command, uint8_t& answer)
{
    // Each query waits for its own answer before the caller can send the next one. On silence the
    // exception leaves the caller's answer variable unchanged and ends the whole read.
    WriteCommand(ShortAddress, shortAddress & 0xFF, uint32_t(command & 0xFF), 1);
    int word = DaliNoAnswer;
    if (!ReadAnswer(ShortAddress, 1, &word))
        throw Exception(QStringLiteral("Lamp did not answer to request!"));
    answer = Byte(word);
}

void TDaliConverter::ReadOlderLampSettings(TDaliLamp& lamp)
{
    // Opens the limits before anything is read. The physical minimum goes first, since with byte
    // levels SetMinValue would otherwise raise the 0 to the old one. If a later query stays
    // silent, the lamp keeps these values for whatever was not read yet.
    lamp.SetPhysicalMin(0);
    lamp.SetMinValue(0);
    lamp.SetMaxValue(254);
    const int address = lamp.short_address;
    uint8_t answer = 0;
    for (const TOlderLevelQuery& q : OlderLevelQueries) {
        QueryLampValue(address, q.Command, answer);
        // Bypasses the setters on purpose of the query order: the maximum arrives before the
        // minimum, and the setters would bound the gear's own values by each other.
        lamp.*q.Field = answer;
    }
    QueryLampValue(address, QueryFadeTimeRate, answer);
    // One answer carries both values: 0x47 gives fade time 4 and fade rate 7.
    lamp.SetDimmingTime(answer >> 4);
    lamp.SetDimmingRate(answer & 0x0F);
    for (uint32_t s = 0; s < 16; ++s) {
        // The sixteen scene queries are consecutive command codes, so the scene number is simply
        // added.
        QueryLampValue(address, int(QuerySceneLevel + s), answer);
        lamp.SetSceneLevel(s, answer);
    }
    uint8_t low = 0, high = 0;
    QueryLampValue(address, QueryGroupsLow, low);
    QueryLampValue(address, QueryGroupsHigh, high);
    // Bit g stands for group g: a high byte of 0x01 and a low byte of 0x04 give 0x0104, groups 2
    // and 8.
    lamp.SetGroups(uint16_t(high << 8 | low));
}

void TDaliConverter::WriteOlderLampSettings(const TDaliLamp& lamp)
{
    const int address = lamp.short_address;
    // The value must be in DTR0 before the store command, because that command carries no value
    // itself and the gear takes it from the register. Swapping the two frames would store whatever
    // the register held before.
    auto store = [&](uint8_t command, uint8_t value) {
        WriteCommand(RawFrame, 0, SetDtr0 + value, 2);
        WriteCommand(ShortAddress, address, command, 2);
    };
    for (const TOlderLevelStore& s : OlderLevelStores)
        store(s.Command, Byte(lamp.*s.Field));
    // Scenes without a level are written as well, with 255, so that an old level in the gear does
    // not survive.
    for (uint32_t s = 0; s < 16; ++s)
        store(uint8_t(StoreScene + s), lamp.GetSceneLevel(s));
    // Sends a command for each group, member or not, so the gear's old memberships are cleared
    // too. Groups 0x0104 send AddToGroup for 2 and 8 and RemoveFromGroup for the other fourteen.
    for (int g = 0; g < 16; ++g)
        WriteCommand(ShortAddress, address, uint32_t(((lamp.groups >> g) & 1 ? AddToGroup : RemoveFromGroup) + g), 2);
}

// ---- value grid ----------------------------------------------------------------------------

void TDaliConverter::SetupValueGrid(TStringGrid& grid, bool header)
{
    if (!Edition().DaliGridColumnCaptions)
        return;
    // The first four columns are blanked in every row, including row 0, even when no header is
    // wanted.
    for (int col = 0; col < 4 && col < grid.ColCount(); ++col)
        for (int row = 0; row < grid.RowCount(); ++row)
            grid.SetCell(col, row, QString());
    // Captions need all four columns; a narrower grid has been blanked but gets none.
    if (!header || grid.RowCount() < 1 || grid.ColCount() < 4)
        return;
    grid.SetCell(0, 0, LoadResString(SModbusRegister));
    grid.SetCell(1, 0, LoadResString(SDatatype));
    grid.SetCell(2, 0, LoadResString(SContent));
    grid.SetCell(3, 0, LoadResString(SDataSource));
}
