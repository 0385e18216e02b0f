// The operations of the DALI gateway that talk to one lamp (control gear, IEC 62386-102) and its
// device-type 6 and 8 extensions (IEC 62386-207, -209): identification, settings, groups, scenes
// and colours, built from a few bus steps.
#include "dali/Daliconverter.h"
#include "platform/Edition.h"
#include "dali/Dalilampops.h"
#include "dali/Daligearcommands.h"

#include "comm/Commflags.h"
#include "comm/Uipulse.h"
#include "platform/Lookup.h"

#include <cmath>
#include <tuple>

namespace {

using namespace DaliGear;

// Both type numbers serve twice: compared with a lamp's device_type to choose the extra reads and
// writes, and sent as the data byte of ENABLE DEVICE TYPE before a command of that extension.
constexpr int ColourType = 8;
constexpr int LedType = 6;
// Stands in the device-type 8 status fields for a query without answer. It lies outside 0..255, so
// TColourFeatures turns it into a gear with no known colour ability.
constexpr int32_t NoStatusByte = 65535;
// QUERY COLOUR VALUE selectors: 224 + colour index reports the colour of the state the last
// level query named; 128..131 the colour-temperature limits.
constexpr int ReportColour = 224;
// The order here differs from the DTR2 numbers WriteDt8TcLimits uses (0 coolest, 1 warmest, 2
// physical coolest, 3 physical warmest), so a selector minus 128 is not the number of the limit to
// store.
constexpr int SelectorTcCoolest = 128, SelectorTcPhysicalCoolest = 129, SelectorTcWarmest = 130,
              SelectorTcPhysicalWarmest = 131;
// Added to ReportColour the index gives the selector: the primaries are read with 227..232, the
// channels with 233..238.
constexpr int PrimaryIndex = 3;  // colour indices 3..8
constexpr int ChannelIndex = 9;  // colour indices 9..14: red, green, blue, white, amber, free colour

// The colour type features byte (answer to QUERY COLOUR TYPE FEATURES).
struct TColourFeatures {
    bool Known = false;  // the gear answered
    bool Xy = false, Tc = false;
    int Primaries = 0, Channels = 0;
    bool FourChannels = false;  // bit 7

    // Example: 0x92 gives Tc, four primaries (0x92 >> 2 is 36, its low three bits are 4), four
    // channels (0x92 >> 5 is 4) and FourChannels. Bit 7 is also the top bit of the channel count,
    // so FourChannels holds exactly when Channels is 4 or more.
    explicit TColourFeatures(int32_t byte)
    {
        // Takes in both forms of a missing answer, -1 from Query and NoStatusByte from the lamp's
        // field. The counts then stay 0 and the flags false, so code that looks only at Xy, Tc or
        // a count does nothing either.
        if (byte < 0 || byte > 255)
            return;
        Known = true;
        Xy = byte & 0x01;
        Tc = byte & 0x02;
        Primaries = (byte >> 2) & 7;
        Channels = (byte >> 5) & 7;
        FourChannels = byte & 0x80;
    }
    // Whether colour index k (0 x, 1 y, 2 Tc, 3.. primaries, 9.. channels) exists on the gear.
    bool Supports(int k) const
    {
        if (!Known)
            return false;
        if (k == 0 || k == 1)
            return Xy;
        if (k == 2)
            return Tc;
        // The counts come from three bits and can reach 7, so the fixed bound of six keeps a
        // primary index from running into the channel indices. With four primaries, 3..6 are
        // supported, 7 and 8 are not.
        if (k >= PrimaryIndex && k < PrimaryIndex + 6)
            return k < PrimaryIndex + Primaries;
        if (k >= ChannelIndex && k < ChannelIndex + 6)
            return k < ChannelIndex + Channels;
        return false;
    }
};

// QUERY STATUS bits 0..7: the word for a set bit, then for a clear one.
constexpr TCodeTextRow<int, std::pair<const char*, const char*>> StatusBitTexts[] = {
    {0, {"Error", "OK"}},         {1, {"Yes", "No"}}, {2, {"On", "Off"}}, {3, {"Yes", "No"}},
    {4, {"in progress", "finished"}}, {5, {"Yes", "No"}}, {6, {"Yes", "No"}}, {7, {"Yes", "No"}},
};

const QString InitColoursText = QStringLiteral("Read DALI DT8 init colours");
const QString InitColoursDoneText = QStringLiteral("Finished readout of DALI DT8 init colours");

// Two digits, upper case: 10 becomes "0A". The mask would turn -1 into "FF", which looks like a
// real byte, so callers test for missing answers first.
QString HexByte(int value)
{
    return QString::number(value & 0xFF, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// A level or colour value as the gear takes it in DTR1:DTR0: an 8-bit value stands for its
// high byte, and no value is MASK.
uint16_t Wide(const DaliValueWidth& v)
{
    // An 8-bit 200 becomes 51200 (0xC800), and an 8-bit tag on a larger number is first cut to
    // 0xFF. A negative value, the mark for "never answered", becomes 0xFFFF.
    if (v.Value < 0 || v.Value > 0xFFFF)
        return 0xFFFF;
    return v.Width == 8 ? uint16_t(std::min(v.Value, 0xFF) << 8) : uint16_t(v.Value);
}

// An RGBWAF level as the gear takes it in one DTR: 8-bit in both modes, so a 16-bit stored value
// goes as its high byte; no value is MASK.
uint8_t ChannelByte(const DaliValueWidth& v)
{
    // A 16-bit 0xC8FF goes out as 0xC8. The range test comes first because shifting or cutting -1
    // would hide that there is no value.
    if (v.Value < 0 || v.Value > 0xFFFF)
        return 0xFF;
    return v.Width == 16 ? uint8_t(v.Value >> 8) : uint8_t(v.Value);
}

// The bus steps every lamp operation is built from, for one short address.
class TLampSteps {
public:
    // Keeps a reference to the gateway, so the object must not outlive it; the operations build
    // one on the stack per call. The address is the lamp's short address on the bus, not its index
    // in the lamp list.
    TLampSteps(TDaliConverter& gateway, int shortAddress) : Gateway(gateway), Address(shortAddress) {}

    // A raw forward frame once.
    void Send(uint16_t frame) { Gateway.WriteCommand(3, 0, frame, 1); }
    // The cast to a byte keeps the operand out of the upper half of the frame, where a negative or
    // large number would change which special command is sent.
    void Dtr0(int v) { Send(uint16_t(SetDtr0 | uint8_t(v))); }
    void Dtr1(int v) { Send(uint16_t(SetDtr1 | uint8_t(v))); }
    void Dtr2(int v) { Send(uint16_t(SetDtr2 | uint8_t(v))); }
    // A type the lamp never answered (-1) must not turn into another special command.
    void Enable(int type) { Send(uint16_t(EnableDeviceType | uint8_t(type))); }
    // Gear heeds ENABLE DEVICE TYPE for the next command only, so this has to come directly before
    // each query of an extension and again before the following one.
    void EnableDirect(int type) { Gateway.DirectCommand(uint16_t(EnableDeviceType | uint8_t(type)), false, false); }
    // Gear carries out a configuration command (store, add to group, remove from group) only when
    // it receives it twice in quick succession; those callers pass true, while queries and colour
    // commands go once.
    void Command(int k, bool twice = false) { Gateway.WriteCommand(0, Address, uint32_t(k), twice ? 2 : 1); }
    // The answer byte, -1 without answer.
    int Query(int k)
    {
        // The result is an int so that -1 stays apart from the byte 255, which is a valid answer
        // (MASK).
        uint8_t answer = 0;
        return Gateway.QueryValue(Address, k, &answer) ? answer : -1;
    }
    // High byte from k, low byte from QUERY CONTENT DTR; -1 when either is missing.
    int Query16(int k)
    {
        // Relies on the gear being in 16-bit data mode, where the low byte is left in DTR0 by the
        // first query. Nothing may write DTR0 between the two queries. Answers 0x12 and 0x34 give
        // 0x12 * 256 + 0x34 = 4660.
        const int high = Query(k);
        if (high < 0)
            return -1;
        const int low = Query(QueryContentDtr);
        return low < 0 ? -1 : high * 256 + low;
    }
    int QueryWidth(int k, int width) { return width == 16 ? Query16(k) : Query(k); }
    // The answer word of a query (DaliNoAnswer when none came) and whether it answered.
    bool QueryWord(int k, int* word)
    {
        // The word is preset before the answer is read, so that no value from an earlier query can
        // remain in it.
        Command(k);
        *word = DaliNoAnswer;
        return Gateway.ReadAnswer(0, 1, word);
    }
    // The cast makes 255, MASK, out of -1; the callers therefore drop negative values before they
    // get here.
    void StoreWithDtr(int k, int byte) { Gateway.SendWithDtr0(Address, k, uint8_t(byte)); }
    // The gateway's data mode of the gear: DTR0 0 for 16-bit, 1 for 8-bit, then 243 twice.
    void DataMode(int width, int type)
    {
        // DTR0 is loaded before the enable, because the enable must be the last frame ahead of the
        // extension command. Widths other than 16 select 8-bit mode.
        Dtr0(width == 16 ? 0 : 1);
        Enable(type);
        Command(StoreGearFeatures, true);
    }
    // Records the width in the lamp along with sending it. The mode stays in force on the gear
    // after the operation, so a later access in the other width has to set it again.
    void Dt8DataMode(TDaliLamp& lamp, int width)
    {
        lamp.DT8_DataMode = width;
        DataMode(width, ColourType);
    }
    // The scene width of the lamp; gear of type 0 has no data mode to set.
    void SceneDataMode(TDaliLamp& lamp, int width)
    {
        // The width is noted in the lamp even for type 0, where no frame is sent.
        lamp.DT8_DataMode = width;
        if (lamp.device_type != 0)
            DataMode(width, lamp.device_type);
    }
    // A level in DTR: 16-bit as DTR1 (high) then DTR0 (low), 8-bit in DTR0 alone.
    void Level(int value, bool wide)
    {
        // A 16-bit 0x1234 puts 0x12 in DTR1 and 0x34 in DTR0. The gear reads the registers
        // according to its data mode, so the flag must agree with the mode set before.
        if (wide) {
            Dtr1(value >> 8);
            Dtr0(value & 0xFF);
        } else {
            Dtr0(value);
        }
    }
    // A scene's level in the width, stored (sent twice).
    void StoreSceneLevel(int scene, int value, bool wide)
    {
        // Scene counts from 0, as it is added to the command number of the first scene. The data
        // mode must already fit the width; this step does not set it.
        Level(value, wide);
        Command(StoreScene + scene, true);
    }
    // A 16-bit temporary colour value (low byte first) sent with colour command K.
    void TemporaryColour(int value, int k)
    {
        Dtr0(value & 0xFF);
        Dtr1(value >> 8);
        ColourCommand(k);
    }
    // A 16-bit level stored in 16-bit data mode, then back to 8-bit.
    void Store16(int k, int32_t value, int type)
    {
        // Returning to 8-bit mode at the end is what lets WriteLampSettings mix widths freely: an
        // 8-bit store that follows would otherwise be taken as half of a 16-bit value. The lamp's
        // DT8_DataMode is not touched here.
        DataMode(16, type);
        Dtr0(value & 0xFF);
        Dtr1((value >> 8) & 0xFF);
        Command(k, true);
        DataMode(8, type);
    }
    // The colour value of selector S: 8-bit the answer, 16-bit with QUERY CONTENT DTR.
    int ColourValue(int selector, int width)
    {
        // The selector has to be written anew for each value, since in 16-bit mode the gear
        // replaces DTR0 with the low byte of its answer. For the selectors from 224 on, the result
        // belongs to whichever state the last level query named.
        Dtr0(selector);
        Enable(ColourType);
        return QueryWidth(QueryColourValue, width);
    }
    // Actual level, then the colour type features.
    void Preamble(TDaliLamp& lamp)
    {
        // This level query also names the actual state, so callers that want a scene's, the
        // power-on or the failure colour must send their own level query afterwards. The features
        // are refreshed here because the callers decide by them which colours to access.
        lamp.actual_level = Query(QueryActualLevel);
        EnableDirect(ColourType);
        const int features = Query(QueryColourTypeFeatures);
        lamp.DT8_ColourTypeFeatures = features < 0 ? NoStatusByte : features;
    }
    // The preamble, then 16-bit data mode; false (after the preamble) for an 8-bit call of an
    // operation that exists in 16 bits only.
    bool WideOnlyStart(TDaliLamp& lamp, bool wide)
    {
        // Even when the call is refused for its width, the lamp has a fresh actual level and fresh
        // features.
        Preamble(lamp);
        if (!wide)
            return false;
        Dt8DataMode(lamp, 16);
        return true;
    }
    // Colour command K, after ENABLE DEVICE TYPE 8.
    void ColourCommand(int k)
    {
        Enable(ColourType);
        Command(k);
    }
    // DTR0, DTR1, DTR2, then colour command K.
    void ColourCommand(int k, int dtr0, int dtr1, int dtr2)
    {
        // The three registers are filled before the enable, which must stand directly before the
        // colour command. What they mean depends on the command: low byte, high byte and index for
        // a primary, three levels for RGB and WAF.
        Dtr0(dtr0);
        Dtr1(dtr1);
        Dtr2(dtr2);
        ColourCommand(k);
    }
    // The level queries that name the state whose colour the report selectors give next.
    void SystemFailureLevel(TDaliLamp& lamp)
    {
        // One answer byte is kept and tagged as 8-bit, even when the colours around it are read in
        // 16 bits. The colour reads for this state must follow before another level query, which
        // would switch the reported state.
        lamp.bus_fault_value = Query(QuerySystemFailureLevel);
        lamp.bus_fault_value_dt = 8;
    }
    void PowerOnLevel(TDaliLamp& lamp)
    {
        lamp.startup_value = Query(QueryPowerOnLevel);
        lamp.startup_value_dt = 8;
    }

private:
    TDaliConverter& Gateway;
    int Address;
};

// Lets the window run (the ESC key reaches it), then tells whether the user asked to stop.
bool AbortCheck()
{
    // The flag is only read here, not cleared. Once the user has stopped, each later check also
    // returns true, which lets a break out of an inner loop end the outer loop at its next check.
    // Handlers run inside this call, so other code may act between two bus steps.
    ProcessPendingMessages();
    return AbortRequested;
}

// Progress runs from 0 to 1000, not to 100.
void Status(const QString& text, int progress)
{
    ShowStatusText(text, progress);
}

// Messages are handled before the flag is reset, so an ESC still waiting in the queue is used up
// and does not stop the operation about to start.
void ClearAbort()
{
    ProcessPendingMessages();
    AbortRequested = false;
}

// The percentage is the plain share of 254, without a dimming curve: 127 gives 50 percent, 254
// gives 100. 255 is no level but MASK and gets no percentage.
QString LevelText(int level)
{
    if (level == 255)
        return QStringLiteral("255 -> MASK");
    return QString::number(level) + QStringLiteral(" -> ") + DaliFixText(level * 100.0 / 254.0, 1) + QLatin1Char('%');
}

// The colour abilities appended to a colour gear's type text.
QString ColourFeaturesText(int answer)
{
    // A features byte of 0x92 gives ":Tc:N=4CH:4CH->RGBW"; the channel letters are cut to the
    // count. A byte of 0 gives an empty text, which differs from ":N/A" for gear that did not
    // answer.
    if (answer < 0)
        return QStringLiteral(":N/A");
    const TColourFeatures f(answer);
    QString text;
    if (f.Xy)
        text += QStringLiteral(":XY");
    if (f.Tc)
        text += QStringLiteral(":Tc");
    if (f.Primaries != 0)
        text += QStringLiteral(":N=%1CH").arg(f.Primaries);
    if (f.Channels != 0)
        text += QStringLiteral(":%1CH->").arg(f.Channels) + QStringLiteral("RGBWAF67").left(f.Channels);
    return text;
}

// Bytes of a memory bank as hex digits, -1 standing for an unanswered location.
QString HexRun(const std::vector<int>& bank, int first, int last)
{
    // Both ends are included. Use it only on a range AllAnswered has accepted, since -1 would be
    // printed as "FF".
    QString text;
    for (int i = first; i <= last; ++i)
        text += HexByte(bank[size_t(i)]);
    return text;
}

bool AllAnswered(const std::vector<int>& bank, int first, int last)
{
    for (int i = first; i <= last; ++i)
        if (bank[size_t(i)] < 0)
            return false;
    return true;
}

// The init-colour values of one state (power on or system failure) for primaries or channels.
using TSixValues = std::array<DaliValueWidth, 6>;

} // namespace

// ---- identification, groups ------------------------------------------------------------------

int32_t TDaliConverter::ReadLampIdentification(int shortAddress, TDaliLampStateRows* rows)
{
    // Returns the status word, or 0 when the user stops. The row is put together only after the
    // memory banks are read, so a stop up to then adds nothing to the list.
    TLampSteps step(*this, shortAddress);
    int32_t status = -1;
    int level = 0, type = 0;
    const bool statusAnswered = step.QueryWord(QueryStatus, &status);
    if (AbortCheck())
        return 0;
    const bool levelAnswered = step.QueryWord(QueryActualLevel, &level);
    if (AbortCheck())
        return 0;
    const bool typeAnswered = step.QueryWord(QueryDeviceType, &type);
    if (AbortCheck())
        return 0;

    // Bank in DTR1, location in DTR0; the gear moves DTR0 on after each read.
    auto readBank = [&](int bank, int count, std::vector<int>& out) {
        // The location is set once to 0 and then counts on in the gear, so nothing in the loop may
        // write DTR0. A location without answer keeps its -1 and its place in the list. The result
        // is false only for a stop by the user, not for missing bytes.
        step.Command(QueryStatus);
        DirectCommand(uint16_t(SetDtr1 | bank), false, false);
        DirectCommand(SetDtr0, false, false);
        out.assign(size_t(count), -1);
        for (int i = 0; i < count; ++i) {
            int word = DaliNoAnswer;
            step.Command(ReadMemoryLocation);
            if (ReadAnswer(0, 1, &word))
                out[size_t(i)] = word & 0xFF;
            if (AbortCheck())
                return false;
        }
        return true;
    };
    std::vector<int> bank0, bank1;
    if (!readBank(0, 16, bank0) || !readBank(1, 17, bank1))
        return 0;

    // Reading starts at location 0 so that list index and memory location agree. Locations 3..8
    // and 11..14 are shown as hexadecimal, 9 and 10 as decimal "major.minor". A single missing
    // byte from 3 to 15 turns the whole text into "N/A".
    const QString bank0Text = AllAnswered(bank0, 3, 15)
                                  ? QStringLiteral("GTIN:") + HexRun(bank0, 3, 8) + QStringLiteral(",SN:")
                                        + HexRun(bank0, 11, 14) + QStringLiteral(",FW:")
                                        + QString::number(bank0[9]) + QLatin1Char('.') + QString::number(bank0[10])
                                  : QStringLiteral("N/A");
    // The same rule for bank 1 over locations 3..16: 13 is shown as a decimal number, and 16 has
    // to be answered although it is not shown.
    const QString bank1Text = AllAnswered(bank1, 3, 16)
                                  ? QStringLiteral("GTIN:") + HexRun(bank1, 3, 8) + QStringLiteral(",ID:")
                                        + HexRun(bank1, 9, 12) + QStringLiteral(",ID:") + QString::number(bank1[13])
                                        + QStringLiteral(",TYP:") + HexRun(bank1, 14, 15)
                                  : QStringLiteral("N/A");

    // A lamp without a status answer gets no row, even if other queries were answered. The row has
    // eleven sub-items in fixed order: eight status bits, level, device type, memory banks; a
    // missing answer is filled with "N/A" so the columns do not shift.
    if (statusAnswered && rows) {
        TDaliLampStateRow row;
        row.Caption = QString::number(shortAddress + 1);
        row.Checked = LampAddressUsed(uint8_t(shortAddress));
        for (const auto& bit : StatusBitTexts)
            row.SubItems << QLatin1String((status >> bit.Code) & 1 ? bit.Text.first : bit.Text.second);
        row.SubItems << (levelAnswered ? LevelText(level & 0xFF) : QStringLiteral("N/A"));
        if (!typeAnswered) {
            row.SubItems << QStringLiteral("N/A");
        } else {
            const int code = type & 0xFF;
            QString text;
            if (code == ColourType) {
                step.EnableDirect(ColourType);
                text = QStringLiteral("Colour lamp control gear") + ColourFeaturesText(step.Query(QueryColourTypeFeatures));
            } else {
                // A throwaway lamp carrying just the type code, because DaliDeviceTypeText takes a
                // lamp and not a number.
                TDaliLamp probe;
                probe.device_type = code;
                text = DaliDeviceTypeText(probe);
            }
            row.SubItems << QString::number(code) + QStringLiteral(" -> ") + text;
        }
        row.SubItems << bank0Text + QLatin1Char(' ') + bank1Text;
        rows->push_back(row);
    }
    return status;
}

// Bit g of the mask stands for group g, counted from 0: low byte 0x05 and high byte 0x01 give
// 0x0105, groups 0, 2 and 8. A missing half counts as 0 in the mask, so the mask is complete only
// when the result is true. A stop before the first query leaves it untouched.
bool TDaliConverter::QueryGroups(int shortAddress, int32_t* mask)
{
    if (AbortCheck())
        return false;
    TLampSteps step(*this, shortAddress);
    const int low = step.Query(QueryGroupsLow);
    const int high = step.Query(QueryGroupsHigh);
    *mask = std::max(high, 0) * 256 + std::max(low, 0);
    if (AbortCheck())
        return false;
    return low >= 0 && high >= 0;
}

// Replaces the membership completely: each of the 16 groups gets either an add or a remove, so no
// earlier group survives. There is no stop between the groups, and true means the commands were
// sent, not that the lamp confirmed them.
bool TDaliConverter::WriteGroups(int shortAddress, uint16_t mask)
{
    TLampSteps step(*this, shortAddress);
    for (int g = 0; g < 16; ++g)
        step.Command(((mask >> g) & 1 ? AddToGroup : RemoveFromGroup) + g, true);
    return true;
}

// ---- settings ----------------------------------------------------------------------------------

void TDaliConverter::ReadLampSettings(int lampIndex)
{
    // lampIndex must name a lamp in the list, as the pointer is used at once. The values go
    // straight into the lamp while they are read, so a stop keeps what has arrived so far.
    TDaliLamp& lamp = *lamps->GetLamp(lampIndex);
    if (Edition().DaliLampByteLevels)
        return ReadOlderLampSettings(lamp);
    if (lamp.device_type == 65535 || AbortCheck())
        return;
    TLampSteps step(*this, lamp.short_address);
    // These defaults matter when the user stops early: minimum and maximum then stay at 0 and 254
    // until their queries are reached. An unanswered query overwrites them with -1.
    lamp.physical_min = 0;
    lamp.min_value = 0;
    lamp.max_value = 254;
    // The queries below deliver one byte each, and the tags have to say so: WriteLampSettings
    // chooses between the 8-bit and the 16-bit store by them.
    for (int32_t TDaliLamp::*width : {&TDaliLamp::physical_min_dt, &TDaliLamp::min_value_dt, &TDaliLamp::max_value_dt,
                                      &TDaliLamp::startup_value_dt, &TDaliLamp::bus_fault_value_dt,
                                      &TDaliLamp::dimming_time_dt, &TDaliLamp::dimming_rate_dt})
        lamp.*width = 8;

    lamp.actual_level = step.Query(QueryActualLevel);
    lamp.device_type = step.Query(QueryDeviceType);
    lamp.physical_min = step.Query(QueryPhysicalMinimum);
    if (AbortCheck())
        return;
    lamp.max_value = step.Query(QueryMaxLevel);
    lamp.min_value = step.Query(QueryMinLevel);
    lamp.startup_value = step.Query(QueryPowerOnLevel);
    if (AbortCheck())
        return;
    lamp.bus_fault_value = step.Query(QuerySystemFailureLevel);
    // One answer holds both codes, the time in the upper four bits and the rate in the lower four:
    // 0x47 is fade time 4 and fade rate 7. Without an answer both become -1, which the writer
    // skips.
    const int fade = step.Query(QueryFadeTimeRate);
    lamp.dimming_time = fade < 0 ? -1 : fade >> 4;
    lamp.dimming_rate = fade < 0 ? -1 : fade & 0x0F;
    if (AbortCheck())
        return;
    for (int s = 0; s < 16; ++s) {
        if (AbortCheck())
            return;
        // An unanswered scene is stored as -1, and the scene writers leave such a scene alone in
        // the gear.
        lamp.SetScene(s, step.Query(QuerySceneLevel + s), 8);
    }
    const int low = step.Query(QueryGroupsLow);
    const int high = step.Query(QueryGroupsHigh);
    if (AbortCheck())
        return;
    // The old groups are kept unless both halves answered; half a mask would make a later write
    // remove the lamp from eight groups.
    if (low >= 0 && high >= 0)
        lamp.groups = uint16_t(high * 256 + low);

    if (lamp.device_type == LedType) {
        struct TDt6Query {
            uint8_t Command;
            int32_t TDaliLamp::*Field;
        };
        static constexpr TDt6Query Dt6Queries[2][4] = {
            {{QueryDt6GearType, &TDaliLamp::DT6_GearType},
             {QueryDt6DimmingCurve, &TDaliLamp::DT6_DimmingCurve},
             {QueryDt6PossibleOperatingModes, &TDaliLamp::DT6_PossibleOperatingModes},
             {QueryDt6Features, &TDaliLamp::DT6_Features}},
            {{QueryDt6FailureStatus, &TDaliLamp::DT6_FailureStatus},
             {QueryDt6OperatingMode, &TDaliLamp::DT6_OperatingMode},
             {QueryDt6FastFadeTime, &TDaliLamp::DT6_FastFadeTime},
             {QueryDt6MinFastFadeTime, &TDaliLamp::DT6_MinFastFadeTime}},
        };
        // The tables pair each query with the field it fills. The enable is repeated for each one
        // because it covers a single command, and the user can stop after each four.
        for (const auto& group : Dt6Queries) {
            for (const TDt6Query& q : group) {
                step.EnableDirect(LedType);
                lamp.*q.Field = step.Query(q.Command);
            }
            if (AbortCheck())
                return;
        }
    }
    if (lamp.device_type != ColourType)
        return;
    struct TDt8Query {
        uint8_t Command;
        int32_t TDaliLampColour::*Field;
    };
    static constexpr TDt8Query Dt8Queries[] = {
        {QueryDt8GearFeatures, &TDaliLampColour::DT8_GearFeatures},
        {QueryDt8ColourStatus, &TDaliLampColour::DT8_ColourStatus},
        {QueryColourTypeFeatures, &TDaliLampColour::DT8_ColourTypeFeatures},
        {QueryRgbwafControl, &TDaliLampColour::DT8_RGBWAFControl},
    };
    // Unlike the device-type 6 fields, a missing answer is stored here as 65535 and not -1;
    // WriteLampSettings tests the features field for just that value.
    for (const TDt8Query& q : Dt8Queries) {
        step.EnableDirect(ColourType);
        const int answer = step.Query(q.Command);
        lamp.*q.Field = answer < 0 ? NoStatusByte : answer;
    }
    const TColourFeatures features(lamp.DT8_ColourTypeFeatures);
    if (!features.Known)
        return;
    struct TInitRead {
        bool Applies;
        void (TDaliConverter::*Read)(int, bool);
        bool Wide;
    };
    // The xy and Tc reads exist in 16 bits only and would return early with false. They stand
    // before the 8-bit reads, so a lamp that also has primaries or channels is switched back to
    // 8-bit mode by those.
    const TInitRead reads[] = {
        {features.Xy, &TDaliConverter::ReadDt8InitColours1, true},
        {features.Tc, &TDaliConverter::ReadDt8InitColours2, true},
        {features.Primaries > 0, &TDaliConverter::ReadDt8InitColours3, false},
        {features.Channels > 0, &TDaliConverter::ReadDt8InitColours4, false},
    };
    // Holds the width of the last read that ran. With xy and channels it ends false and no extra
    // mode change is sent; with xy alone it ends true.
    bool leftWide = false;
    for (const TInitRead& r : reads) {
        if (!r.Applies)
            continue;
        if (AbortCheck())
            return;
        (this->*r.Read)(lampIndex, r.Wide);
        leftWide = r.Wide;
    }
    // An xy-only or Tc-only lamp would stay in 16-bit mode, and later 8-bit writes would store
    // wrong values.
    if (leftWide)
        step.Dt8DataMode(lamp, 8);
}

namespace {

// The power-on or system-failure colour of a colour lamp as the gear's temporary colour, which
// the level store that follows takes along. False when the user stopped it.
bool SetTemporaryColour(TLampSteps& step, const TColourFeatures& f, const DaliValueWidth& x, const DaliValueWidth& y,
                        const DaliValueWidth& tc, const TSixValues& primaries, const TSixValues& channels)
{
    // A false result makes WriteLampSettings return before the level store, so a half-set
    // temporary colour is not stored with the level. Values the lamp does not have go out as MASK
    // through Wide and ChannelByte.
    if (AbortCheck())
        return false;
    if (f.Xy) {
        for (const auto& [value, command] : {std::pair{Wide(x), SetTemporaryX}, std::pair{Wide(y), SetTemporaryY}}) {
            step.TemporaryColour(value, command);
        }
    }
    if (AbortCheck())
        return false;
    if (f.Tc) {
        step.Level(Wide(tc), true);
        step.ColourCommand(SetTemporaryTc);
    }
    if (AbortCheck())
        return false;
    // The count can be 7 while the array holds six, hence the limit. DTR2 carries the primary's
    // number from 0, and a value 0x1234 goes as 0x34 in DTR0 and 0x12 in DTR1.
    for (int n = 0; n < std::min(f.Primaries, 6); ++n) {
        const uint16_t value = Wide(primaries[size_t(n)]);
        step.ColourCommand(SetTemporaryPrimary, value & 0xFF, value >> 8, n);
    }
    // RGB from one channel on, WAF from three.
    for (const auto& [first, present, command] :
         {std::tuple{0, f.Channels >= 1, SetTemporaryRgb}, std::tuple{3, f.Channels >= 3, SetTemporaryWaf}}) {
        if (AbortCheck())
            return false;
        if (present)
            step.ColourCommand(command, ChannelByte(channels[size_t(first)]), ChannelByte(channels[size_t(first + 1)]),
                               ChannelByte(channels[size_t(first + 2)]));
    }
    return true;
}

// A level of the lamp stored in its own width (any tag but 8 goes the 16-bit way); a level the
// lamp never answered is not sent (it would arrive as MASK).
void StoreLevel(TLampSteps& step, int command, int32_t value, int32_t width, int type)
{
    if (value < 0)
        return;
    if (width == 8)
        step.StoreWithDtr(command, value & 0xFF);
    else
        step.Store16(command, value, type);
}

} // namespace

// Power on and system failure follow the same pattern: first the temporary colour, then at once
// the level store that takes it along. The two pairs must not be interleaved, or one state would
// get the other's colour.
void TDaliConverter::WriteLampSettings(int lampIndex)
{
    TDaliLamp& lamp = *lamps->GetLamp(lampIndex);
    if (Edition().DaliLampByteLevels)
        return WriteOlderLampSettings(lamp);
    TLampSteps step(*this, lamp.short_address);
    const int type = lamp.device_type;
    if (AbortCheck())
        return;
    StoreLevel(step, StoreMaxLevel, lamp.max_value, lamp.max_value_dt, type);
    StoreLevel(step, StoreMinLevel, lamp.min_value, lamp.min_value_dt, type);

    // Without a features answer the levels are still written, but no colour command is sent.
    const bool colour = type == ColourType && lamp.DT8_ColourTypeFeatures != NoStatusByte;
    const TColourFeatures features(lamp.DT8_ColourTypeFeatures);
    if (colour && !SetTemporaryColour(step, features, lamp.DT8_PowerOn_X, lamp.DT8_PowerOn_Y, lamp.DT8_PowerOn_Tc,
                                      lamp.DT8_PowerOn_Primary, lamp.DT8_PowerOn_RGBWAF))
        return;
    StoreLevel(step, StorePowerOnLevel, lamp.startup_value, lamp.startup_value_dt, type);
    if (colour && !SetTemporaryColour(step, features, lamp.DT8_SystemFailure_X, lamp.DT8_SystemFailure_Y,
                                      lamp.DT8_SystemFailure_Tc, lamp.DT8_SystemFailure_Primary,
                                      lamp.DT8_SystemFailure_RGBWAF))
        return;
    StoreLevel(step, StoreSystemFailureLevel, lamp.bus_fault_value, lamp.bus_fault_value_dt, type);

    if (AbortCheck())
        return;
    // A fade code 0..15 is the same number in either width.
    auto storeFade = [&](int command, int32_t code, int32_t width) {
        // Negative codes are not sent. Code 4 goes out under either tag; a code above 15, such as
        // 20, only with the 8-bit tag.
        if ((code >= 0 && code <= 15) || (width == 8 && code >= 0))
            step.StoreWithDtr(command, code & 0xFF);
    };
    storeFade(StoreFadeTime, lamp.dimming_time, lamp.dimming_time_dt);
    storeFade(StoreFadeRate, lamp.dimming_rate, lamp.dimming_rate_dt);
    if (AbortCheck())
        return;

    for (int s = 0; s < 16; ++s) {
        if (AbortCheck())
            return;
        // A scene without a level is skipped and keeps what the gear has stored, rather than being
        // overwritten with MASK.
        const int32_t level = lamp.GetScene(s);
        if (level < 0)
            continue;
        if (lamp.GetSceneDt(s) == 8) {
            step.StoreWithDtr(StoreScene + s, level & 0xFF);
        } else if (lamp.GetSceneDt(s) == 16 && level <= 0xFFFF) {
            // The mode is switched for this one scene and back again, because the next scene may
            // carry the 8-bit tag. Gear of type 0 gets the 16-bit level without a mode change.
            if (type != 0)
                step.DataMode(16, type);
            step.StoreSceneLevel(s, level, true);
            if (type != 0)
                step.DataMode(8, type);
        }
    }
    // Groups the lamp is not in are removed explicitly, so the gear ends with exactly the lamp's
    // own list unless the user stops in between.
    for (int g = 0; g < 16; ++g) {
        if (AbortCheck())
            return;
        step.Command((lamp.InGroup(g) ? AddToGroup : RemoveFromGroup) + g, true);
    }
}

// ---- scenes ------------------------------------------------------------------------------------

void TDaliConverter::ReadScenes(int lampIndex, bool wide)
{
    TDaliLamp& lamp = *lamps->GetLamp(lampIndex);
    TLampSteps step(*this, lamp.short_address);
    const int width = wide ? 16 : 8;
    lamp.actual_level = step.Query(QueryActualLevel);
    step.SceneDataMode(lamp, width);
    // Comes after the data mode so that only a stop requested during the scene loop counts; an
    // earlier request is dropped.
    ClearAbort();
    for (int s = 0; s < 16; ++s) {
        // Leaves by break, so the closing status text still appears and brings the progress to
        // 1000 after a stop.
        if (AbortCheck())
            break;
        Status(QStringLiteral("Read DALI scene level for scene %1").arg(s + 1), s * 1000 / 15);
        // The width is stored with the level; WriteScenes later accepts only scenes whose tag
        // equals the width it is called with.
        lamp.SetScene(s, step.QueryWidth(QuerySceneLevel + s, width), width);
    }
    Status(QStringLiteral("Finished readout of DALI scene for scenes 1-16"), 1000);
}

// After an 8-bit read, a 16-bit call writes no scene at all, since the tags do not match; levels
// are not converted between widths.
void TDaliConverter::WriteScenes(int lampIndex, bool wide)
{
    TDaliLamp& lamp = *lamps->GetLamp(lampIndex);
    TLampSteps step(*this, lamp.short_address);
    const int width = wide ? 16 : 8;
    lamp.actual_level = step.Query(QueryActualLevel);
    step.SceneDataMode(lamp, width);
    ClearAbort();
    for (int s = 0; s < 16; ++s) {
        if (AbortCheck())
            break;
        const int32_t level = lamp.GetScene(s);
        // A scene never read (-1) would be stored as MASK and take the lamp out of the scene.
        if (lamp.GetSceneDt(s) != width || level < 0 || level > (wide ? 0xFFFF : 0xFF))
            continue;
        Status(QStringLiteral("Write DALI scene level for scene %1").arg(s + 1), s * 1000 / 15);
        step.StoreSceneLevel(s, level, wide);
    }
    Status(QStringLiteral("Finished writing of DALI scene for scenes 1-16"), 1000);
}

// ---- device type 8 colours ---------------------------------------------------------------------

void TDaliConverter::ReadDt8Settings(int lampIndex, bool wide)
{
    TDaliLamp& lamp = *lamps->GetLamp(lampIndex);
    TLampSteps step(*this, lamp.short_address);
    const int width = wide ? 16 : 8;
    // Needed for more than the level: it names the actual state, so that the selectors from 224 on
    // report the present colour. The data mode sent next is no level query and leaves that choice
    // alone.
    lamp.actual_level = step.Query(QueryActualLevel);
    step.Dt8DataMode(lamp, width);
    for (int k = 0; k < int(lamp.DT8_ActualColour.size()); ++k) {
        if (AbortCheck())
            return;
        lamp.DT8_ActualColour[size_t(k)] = step.ColourValue(ReportColour + k, width);
    }
}

void TDaliConverter::ReadDt8SceneColours(int lampIndex, bool wide)
{
    TDaliLamp& lamp = *lamps->GetLamp(lampIndex);
    TLampSteps step(*this, lamp.short_address);
    const int width = wide ? 16 : 8;
    step.Preamble(lamp);
    step.Dt8DataMode(lamp, width);
    ClearAbort();
    const TColourFeatures features(lamp.DT8_ColourTypeFeatures);
    for (int s = 0; s < 16; ++s) {
        if (AbortCheck())
            break;
        // The level query also names the scene whose colour the report selectors give.
        lamp.SetScene(s, step.QueryWidth(QuerySceneLevel + s, width), width);
        Status(QStringLiteral("Read DALI DT8 scene colours for scene %1").arg(s + 1), s * 1000 / 15);
        for (int k = 0; k < 15; ++k) {
            if (AbortCheck())
                break;
            // An unsupported index is recorded as -1 without bus traffic. With 15 indices and 16
            // scenes this saves a great part of the run on lamps with few colour abilities.
            const int value = features.Supports(k) ? step.ColourValue(ReportColour + k, width) : -1;
            lamp.SetSceneColour(s, k, value, uint8_t(width));
        }
    }
    Status(QStringLiteral("Finished readout of DALI DT8 scene colours for scenes 1-16"), 1000);
}

// Per scene, the colours are collected as the gear's temporary colour and then stored together
// with the scene level. Only values tagged with the width of the call are used. A stop returns at
// once, without the closing status text.
void TDaliConverter::WriteDt8SceneColours(int lampIndex, bool wide)
{
    TDaliLamp& lamp = *lamps->GetLamp(lampIndex);
    TLampSteps step(*this, lamp.short_address);
    const int width = wide ? 16 : 8;
    const int32_t largest = wide ? 0xFFFF : 0xFF;
    step.Preamble(lamp);
    step.SceneDataMode(lamp, width);
    const TColourFeatures f(lamp.DT8_ColourTypeFeatures);

    for (int s = 0; s < 16; ++s) {
        if (AbortCheck())
            return;
        Status(QStringLiteral("Write DALI DT8 scene colours for scene %1").arg(s + 1), s * 1000 / 15);
        auto hasWidth = [&](int k) { return lamp.GetSceneColourDt(s, k) == width; };
        auto usable = [&](int k) {
            const int32_t v = lamp.GetSceneColour(s, k);
            return hasWidth(k) && v >= 0 && v <= largest;
        };
        // 16-bit: low byte in DTR0 and high byte in DTR1; 8-bit: the value is the high byte.
        auto wideValue = [&](int k) {
            // An 8-bit 0x80 is sent as DTR1 0x80 and DTR0 0, that is 0x8000, matching what Wide
            // does for the init colours.
            const int32_t v = lamp.GetSceneColour(s, k);
            step.Dtr0(wide ? v & 0xFF : 0);
            step.Dtr1(wide ? v >> 8 : v);
        };
        // Only 16-bit calls can be stopped inside a scene. Returning there is before the scene
        // store, so the scene in the gear is not rewritten with half its colours.
        auto partAborted = [&] { return wide && AbortCheck(); };
        // Set once a colour part has been sent; a scene without a usable colour is not stored by
        // this operation, even if its level is known.
        bool changed = false;

        // The two coordinates go as a pair: if one is missing or has the other width, neither is
        // sent.
        if (f.Xy && usable(0) && usable(1)) {
            if (partAborted())
                return;
            wideValue(0);
            step.ColourCommand(SetTemporaryX);
            wideValue(1);
            step.ColourCommand(SetTemporaryY);
            changed = true;
        }
        if (f.Tc && usable(2)) {
            if (partAborted())
                return;
            wideValue(2);
            step.ColourCommand(SetTemporaryTc);
            changed = true;
        }
        for (int n = 0; n < std::min(f.Primaries, 6); ++n) {
            if (!usable(PrimaryIndex + n))
                continue;
            if (partAborted())
                return;
            wideValue(PrimaryIndex + n);
            step.Dtr2(n);
            step.ColourCommand(SetTemporaryPrimary);
            changed = true;
        }
        struct TChannelGroup {
            int First;
            bool Present;
            uint8_t Command;
        };
        const TChannelGroup groups[] = {
            {ChannelIndex, f.Channels >= 1, SetTemporaryRgb},
            {ChannelIndex + 3, f.FourChannels, SetTemporaryWaf},
        };
        for (const TChannelGroup& g : groups) {
            // One command carries three channels, so a single tag of the other width drops the
            // whole group.
            if (!g.Present || !hasWidth(g.First) || !hasWidth(g.First + 1) || !hasWidth(g.First + 2))
                continue;
            std::array<int32_t, 3> v{};
            for (int i = 0; i < 3; ++i) {
                v[size_t(i)] = lamp.GetSceneColour(s, g.First + i);
                // A channel without value still needs a byte in its register, and MASK fills it:
                // 0xFFFF in 16 bits, of which dtr sends the high byte 0xFF, or 0xFF directly.
                // Other negative or too large values drop the group in the test below.
                if (v[size_t(i)] == -1)
                    v[size_t(i)] = largest;
            }
            if (std::ranges::any_of(v, [&](int32_t x) { return x < 0 || x > largest; }))
                continue;
            if (partAborted())
                return;
            auto dtr = [&](size_t i) { return wide ? v[i] >> 8 : v[i]; };
            step.ColourCommand(g.Command, dtr(0), dtr(1), dtr(2));
            changed = true;
        }
        // The store takes the temporary colour along, so it must follow the colour commands. It
        // needs a level of the same width; a level of -1 would otherwise be stored as MASK.
        const int32_t level = lamp.GetScene(s);
        if (changed && lamp.GetSceneDt(s) == width && level >= 0 && level <= largest) {
            step.StoreSceneLevel(s, level, wide);
        }
    }
    Status(QStringLiteral("Finished writing of DALI DT8 scene colours for scenes 1-16"), 1000);
}

void TDaliConverter::ReadDt8InitColours1(int lampIndex, bool wide)
{
    TDaliLamp& lamp = *lamps->GetLamp(lampIndex);
    TLampSteps step(*this, lamp.short_address);
    if (!step.WideOnlyStart(lamp, wide))
        return;
    const TColourFeatures f(lamp.DT8_ColourTypeFeatures);
    // Without xy support both coordinates become -1, still tagged 16, and nothing is asked on the
    // bus. The colours belong to the level query sent just before the call, hence the fixed pairs
    // of level query and point below.
    auto point = [&](DaliValueWidth& x, DaliValueWidth& y) {
        x = {f.Xy ? step.ColourValue(ReportColour + 0, 16) : -1, 16};
        y = {f.Xy ? step.ColourValue(ReportColour + 1, 16) : -1, 16};
    };
    Status(InitColoursText, 333);
    step.SystemFailureLevel(lamp);
    point(lamp.DT8_SystemFailure_X, lamp.DT8_SystemFailure_Y);
    Status(InitColoursText, 666);
    step.PowerOnLevel(lamp);
    point(lamp.DT8_PowerOn_X, lamp.DT8_PowerOn_Y);
    Status(InitColoursDoneText, 1000);
}

void TDaliConverter::ReadDt8InitColours2(int lampIndex, bool wide)
{
    TDaliLamp& lamp = *lamps->GetLamp(lampIndex);
    TLampSteps step(*this, lamp.short_address);
    if (!step.WideOnlyStart(lamp, wide))
        return;
    const TColourFeatures f(lamp.DT8_ColourTypeFeatures);
    // For selector 226 the result depends on the preceding level query; the four limit selectors
    // 128..131 do not name a state, so they can be read in any order after the two colours.
    auto tc = [&](int selector) { return DaliValueWidth{f.Tc ? step.ColourValue(selector, 16) : -1, 16}; };
    Status(InitColoursText, 0);
    step.SystemFailureLevel(lamp);
    lamp.DT8_SystemFailure_Tc = tc(ReportColour + 2);
    Status(InitColoursText, 166);
    step.PowerOnLevel(lamp);
    lamp.DT8_PowerOn_Tc = tc(ReportColour + 2);
    Status(InitColoursText, 333);
    lamp.DT8_TcPhysicalCoolest = tc(SelectorTcPhysicalCoolest);
    Status(InitColoursText, 500);
    lamp.DT8_TcCoolest = tc(SelectorTcCoolest);
    Status(InitColoursText, 666);
    lamp.DT8_TcWarmest = tc(SelectorTcWarmest);
    Status(InitColoursText, 833);
    lamp.DT8_TcPhysicalWarmest = tc(SelectorTcPhysicalWarmest);
    Status(InitColoursDoneText, 1000);
}

namespace {

// Primaries (first colour index 3) or RGBWAF channels (9) of the system-failure and power-on
// states.
void ReadInitSix(TDaliLamp& lamp, TLampSteps& step, bool wide, int firstIndex, int TColourFeatures::*present,
                 TSixValues& failure, TSixValues& powerOn)
{
    // The member pointer picks which count decides, primaries or channels. The count is only
    // tested for being above 0: then all six values are asked for, and one without an answer
    // becomes -1.
    const int width = wide ? 16 : 8;
    step.Preamble(lamp);
    step.Dt8DataMode(lamp, width);
    const int count = TColourFeatures(lamp.DT8_ColourTypeFeatures).*present;
    constexpr int FailureProgress[] = {83, 166, 250, 333, 416, 500};
    constexpr int PowerOnProgress[] = {583, 666, 750, 833, 916};
    auto six = [&](TSixValues& values, const int* progress, int progressCount) {
        // With nothing present the six values are set to -1 without bus traffic or progress steps.
        // The sixth failure step is shown by the caller just before the power-on level is read.
        for (int i = 0; i < 6; ++i) {
            values[size_t(i)] = {count > 0 ? step.ColourValue(ReportColour + firstIndex + i, width) : -1, width};
            if (count > 0 && i < progressCount)
                Status(InitColoursText, progress[i]);
        }
    };
    Status(InitColoursText, 0);
    step.SystemFailureLevel(lamp);
    six(failure, FailureProgress, 5);
    Status(InitColoursText, FailureProgress[5]);
    step.PowerOnLevel(lamp);
    six(powerOn, PowerOnProgress, 5);
    Status(InitColoursDoneText, 1000);
}

} // namespace

void TDaliConverter::ReadDt8InitColours3(int lampIndex, bool wide)
{
    TDaliLamp& lamp = *lamps->GetLamp(lampIndex);
    TLampSteps step(*this, lamp.short_address);
    ReadInitSix(lamp, step, wide, PrimaryIndex, &TColourFeatures::Primaries, lamp.DT8_SystemFailure_Primary,
                lamp.DT8_PowerOn_Primary);
}

void TDaliConverter::ReadDt8InitColours4(int lampIndex, bool wide)
{
    TDaliLamp& lamp = *lamps->GetLamp(lampIndex);
    TLampSteps step(*this, lamp.short_address);
    ReadInitSix(lamp, step, wide, ChannelIndex, &TColourFeatures::Channels, lamp.DT8_SystemFailure_RGBWAF,
                lamp.DT8_PowerOn_RGBWAF);
}

// Sends only limits that hold a 16-bit value; others keep what the gear has. The lamp is left in
// 16-bit data mode afterwards.
void TDaliConverter::WriteDt8TcLimits(int lampIndex, bool wide)
{
    TDaliLamp& lamp = *lamps->GetLamp(lampIndex);
    TLampSteps step(*this, lamp.short_address);
    if (!step.WideOnlyStart(lamp, wide))
        return;
    if (!TColourFeatures(lamp.DT8_ColourTypeFeatures).Tc)
        return;
    // DTR2 names the limit.
    const DaliValueWidth* limits[] = {&lamp.DT8_TcCoolest, &lamp.DT8_TcWarmest, &lamp.DT8_TcPhysicalCoolest,
                                      &lamp.DT8_TcPhysicalWarmest};
    // The position in the list is the number sent in DTR2, so the order of the pointers must not
    // change. A limit of 250 goes as DTR1 0 and DTR0 250, followed by the enable and the store
    // command twice.
    for (int which = 0; which < 4; ++which) {
        const DaliValueWidth& limit = *limits[which];
        if (limit.Value == -1 || limit.Width != 16)
            continue;
        step.Dtr2(which);
        step.Dtr1((limit.Value >> 8) & 0xFF);
        step.Dtr0(limit.Value & 0xFF);
        step.Enable(ColourType);
        step.Command(StoreTcLimit, true);
    }
}

// ---- set and activate ----------------------------------------------------------------------------

namespace {

// The steps of a colour set on the lamp: data mode in the call's width first.
TLampSteps Dt8SetSteps(TDaliConverter& gateway, TDaliLamp& lamp, bool wide)
{
    // The mode frames are already sent when the object is returned, so callers can start with the
    // colour itself. The lamp keeps the chosen width in DT8_DataMode.
    TLampSteps step(gateway, lamp.short_address);
    step.Dt8DataMode(lamp, wide ? 16 : 8);
    return step;
}

} // namespace

void TDaliConverter::SetDt8ColourTemperature(int lampIndex, double kelvin, bool wide)
{
    TLampSteps step = Dt8SetSteps(*this, *lamps->GetLamp(lampIndex), wide);
    constexpr double Warmest = 65534;
    if (wide) {
        // The gear takes the temperature as mirek, a million divided by kelvin: 4000 K gives 250.
        // The result is held to 1..65534, which keeps it off 65535, MASK. 0 K is replaced by 1 K
        // and ends at 65534; a negative or undefined input ends at 1, which is why the test is
        // written as "not at least 1".
        const double mirek = 1000000.0 / (kelvin == 0 ? 1.0 : kelvin);
        step.Level(mirek > Warmest ? 65534 : !(mirek >= 1) ? 1 : int(mirek), true);
    } else {
        const double mirek = kelvin == 0 ? INFINITY : 1000000.0 / kelvin;
        const int value = mirek > Warmest ? 254 : !(mirek >= 1) ? 1 : int(mirek) / 256;
        step.Dtr0(value);
    }
    step.ColourCommand(SetTemporaryTc);
    step.ColourCommand(Activate);
}

// The levels are single bytes in either mode; the flag only chooses the data mode set beforehand.
// The temporary colour takes effect with Activate, which needs its own enable.
void TDaliConverter::SetDt8Rgb(int lampIndex, uint8_t red, uint8_t green, uint8_t blue, bool wide)
{
    TLampSteps step = Dt8SetSteps(*this, *lamps->GetLamp(lampIndex), wide);
    step.ColourCommand(SetTemporaryRgb, red, green, blue);
    step.ColourCommand(Activate);
}

void TDaliConverter::SetDt8Waf(int lampIndex, uint8_t white, uint8_t amber, uint8_t freeColour, bool wide)
{
    TLampSteps step = Dt8SetSteps(*this, *lamps->GetLamp(lampIndex), wide);
    step.ColourCommand(SetTemporaryWaf, white, amber, freeColour);
    step.ColourCommand(Activate);
}

void TDaliConverter::SetDt8Rgbwaf(int lampIndex, uint8_t red, uint8_t green, uint8_t blue, uint8_t white,
                                  uint8_t amber, uint8_t freeColour, bool wide)
{
    TLampSteps step = Dt8SetSteps(*this, *lamps->GetLamp(lampIndex), wide);
    // Both groups are loaded before the single Activate, so the six channels change together and
    // not in two visible steps.
    step.ColourCommand(SetTemporaryRgb, red, green, blue);
    step.ColourCommand(SetTemporaryWaf, white, amber, freeColour);
    step.ColourCommand(Activate);
}

void TDaliConverter::SetDt8PrimaryDimLevel(int lampIndex, uint8_t primary, uint16_t level, bool wide)
{
    TLampSteps step = Dt8SetSteps(*this, *lamps->GetLamp(lampIndex), wide);
    // The level is sent with both bytes whatever the flag says: 0x1234 goes as 0x34 in DTR0 and
    // 0x12 in DTR1. The primary goes in DTR2 as given, counted from 0 as in the scene writer.
    step.ColourCommand(SetTemporaryPrimary, level & 0xFF, level >> 8, primary);
    step.ColourCommand(Activate);
}

void TDaliConverter::SetDt8Xy(int lampIndex, uint16_t x, uint16_t y, bool wide)
{
    TLampSteps step = Dt8SetSteps(*this, *lamps->GetLamp(lampIndex), wide);
    // Each coordinate uses the same two registers, so x must be taken over by its own command
    // before y is loaded. One Activate then applies the pair.
    step.TemporaryColour(x, SetTemporaryX);
    step.TemporaryColour(y, SetTemporaryY);
    step.ColourCommand(Activate);
}
