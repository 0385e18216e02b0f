// The control gear of the simulated DALI line: what one addressed command or level does to a
// gear (IEC 62386-102, device types 6 and 8 from IEC 62386-207 and -209), and the gateway's data
// mode switch that the gear follows.
#include "support/DaliBus.h"

#include <algorithm>

namespace {

using TGear = TDaliBus::TGear;
// Pushed as the backward frame of a query answered with yes; a gear whose answer is no pushes
// nothing, so silence carries the meaning.
constexpr uint8_t Yes = 0xFF;
// Marks a colour value that names nothing. ACTIVATE skips such entries, and an 8-bit 0xFF widens
// to this value.
constexpr uint16_t Mask = 0xFFFF;

// Queries that answer one field.
constexpr TDaliFieldQuery<TGear> GearQueries[] = {
    {144, &TGear::Status},       {152, &TGear::Dtr0},         {153, &TGear::DeviceType},
    {154, &TGear::PhysicalMin},  {156, &TGear::Dtr1},         {157, &TGear::Dtr2},
    {160, &TGear::ActualLevel},  {161, &TGear::MaxLevel},     {162, &TGear::MinLevel},
    {163, &TGear::PowerOnLevel}, {164, &TGear::SystemFailureLevel},
};

// Configuration commands that store DTR0 (in 16-bit data mode a level takes DTR1:DTR0) into one
// field; the query that answers the field; like all of 32..129 they act only when sent twice.
struct TGearStore {
    uint8_t Opcode;
    uint8_t TGear::*Field;
    uint8_t Query;
};
constexpr TGearStore GearStores[] = {
    {42, &TGear::MaxLevel, 161},           {43, &TGear::MinLevel, 162},
    {44, &TGear::SystemFailureLevel, 164}, {45, &TGear::PowerOnLevel, 163},
    {46, &TGear::FadeTime, 0},             {47, &TGear::FadeRate, 0},
};

// Commands in this range change what the gear stores, so GearCommand drops a single frame of them.
// The type-specific 242 and 243 lie outside the range and test `twice` themselves.
bool IsConfigurationCommand(uint8_t opcode) { return opcode >= 32 && opcode <= 129; }

// Which colour the report selectors give after a level query.
constexpr int ReportActual = -1, ReportPowerOn = 16, ReportFailure = 17;

// Follows ReportState, which the latest level query left behind: 0..15 picks that scene's colour,
// 16 power-on, 17 failure, and -1 the actual colour. A colour selector from 224 up therefore
// depends on which level was asked for before it.
TGear::TColour& ReportedColour(TGear& gear)
{
    if (gear.ReportState >= 0 && gear.ReportState < 16)
        return gear.SceneColour[size_t(gear.ReportState)];
    if (gear.ReportState == ReportPowerOn)
        return gear.PowerOnColour;
    if (gear.ReportState == ReportFailure)
        return gear.FailureColour;
    return gear.ActualColour;
}

// A stored level takes the temporary colour along (IEC 62386-209 colour scenes); the temporary
// colour is used up.
void StoreColour(TGear& gear, TGear::TColour& target)
{
    // For another device type the temporary colour is left as it is.
    if (gear.DeviceType != 8)
        return;
    target = gear.TemporaryColour;
    gear.TemporaryColour = TGear::MaskColour();
}

// DTR1 is the high byte: 0x12 in DTR1 and 0x34 in DTR0 give 0x1234.
uint16_t Dtr10(const TGear& gear) { return uint16_t(gear.Dtr1 << 8 | gear.Dtr0); }

// An 8-bit RGBWAF level held as the high byte of its colour value.
uint16_t ChannelValue(uint8_t level) { return level == 0xFF ? Mask : uint16_t(level << 8); }

// A level answered in the gear's data mode: 16-bit answers the high byte and leaves the low
// byte in DTR0.
void AnswerLevel(TGear& gear, uint8_t query, uint8_t level8, std::vector<uint8_t>& answers)
{
    if (!gear.Wide) {
        answers.push_back(level8);
        return;
    }
    // A level that was stored in 8-bit mode has no wide entry, so it is widened here: 254 becomes
    // 0xFE00, and 0xFF becomes the mask 0xFFFF.
    const auto stored = gear.WideLevels.find(query);
    const uint16_t wide = stored != gear.WideLevels.end() ? stored->second : level8 == 0xFF ? Mask : uint16_t(level8 << 8);
    answers.push_back(uint8_t(wide >> 8));
    // This overwrites DTR0, so whoever needs its old content must read it before asking for a
    // level in 16-bit mode.
    gear.Dtr0 = uint8_t(wide & 0xFF);
}

// `query` is the opcode that later asks for this level and serves as the key in WideLevels;
// AnswerLevel must be given the same one to find the full 16 bits again.
void StoreLevel(TGear& gear, uint8_t query, uint8_t& level8)
{
    if (!gear.Wide) {
        level8 = gear.Dtr0;
        // Without the erase, a later query in 16-bit mode would answer the previous wide level
        // instead of the one just stored.
        gear.WideLevels.erase(query);
        return;
    }
    const uint16_t wide = Dtr10(gear);
    gear.WideLevels[query] = wide;
    // The 8-bit field follows the wide level. 0x80C0 stores 0x80 here, while a 16-bit query still
    // answers 0x80 and leaves 0xC0 in DTR0.
    level8 = wide >= 0xFF00 ? 0xFF : uint8_t(wide >> 8);
}

// Device type 6 queries.
constexpr uint8_t Dt6Queries[] = {237, 238, 239, 240, 241, 252, 253, 254};

// Works in two stages: the set commands collect values in the temporary colour, and then either
// ACTIVATE copies them to the actual colour or a level store in GearCommand moves them to a scene,
// power-on or failure colour.
void ColourCommand(TGear& gear, uint8_t data, bool twice, std::vector<uint8_t>& answers)
{
    TGear::TColour& temporary = gear.TemporaryColour;
    switch (data) {
    case 224: temporary[0] = Dtr10(gear); break;
    case 225: temporary[1] = Dtr10(gear); break;
    case 231: temporary[2] = Dtr10(gear); break;
    case 234:
        // DTR2 values 0..5 fill entries 3..8, so 2 writes entry 5. The bound keeps a larger DTR2
        // from reaching the entries that 235 and 236 fill.
        if (gear.Dtr2 < 6)
            temporary[size_t(3 + gear.Dtr2)] = Dtr10(gear);
        break;
    case 235:
    case 236: {
        // 235 fills entries 9..11 and 236 entries 12..14, from DTR0, DTR1 and DTR2 in that order.
        const size_t first = data == 235 ? 9 : 12;
        temporary[first] = ChannelValue(gear.Dtr0);
        temporary[first + 1] = ChannelValue(gear.Dtr1);
        temporary[first + 2] = ChannelValue(gear.Dtr2);
        break;
    }
    case 226: // ACTIVATE: what the temporary colour names becomes the actual colour
        // Entries still at the mask leave the actual colour alone, so a caller can change one
        // value and keep the rest.
        for (size_t k = 0; k < temporary.size(); ++k)
            if (temporary[k] != Mask)
                gear.ActualColour[k] = temporary[k];
        temporary = TGear::MaskColour();
        break;
    case 242: { // STORE COLOUR TEMPERATURE TC LIMIT, DTR2 names the limit
        // Indexed by DTR2, 0..3. The order differs from the query selectors 128..131, which put
        // the physical coolest limit second and the warmest third.
        uint16_t* limits[] = {&gear.TcCoolest, &gear.TcWarmest, &gear.TcPhysicalCoolest, &gear.TcPhysicalWarmest};
        if (twice && gear.Dtr2 < 4)
            *limits[gear.Dtr2] = Dtr10(gear);
        break;
    }
    case 247: answers.push_back(gear.GearFeatures); break;
    case 248: answers.push_back(gear.ColourStatus); break;
    case 249: answers.push_back(gear.ColourTypeFeatures); break;
    case 251: answers.push_back(gear.RgbwafControl); break;
    case 250: { // QUERY COLOUR VALUE: selector in DTR0; high byte answered, low byte to DTR0
        // Copied first because DTR0 is overwritten with the low byte of the answer. For a value of
        // 0x1234 the gear answers 0x12 and DTR0 ends as 0x34. A selector outside the three ranges
        // leaves the switch with no answer and DTR0 unchanged.
        const uint8_t selector = gear.Dtr0;
        uint16_t value;
        if (selector <= 16)
            value = gear.ActualColour[selector];
        else if (selector >= 224 && selector <= 240)
            value = ReportedColour(gear)[size_t(selector - 224)];
        else if (selector >= 128 && selector <= 131)
            value = *std::array{&gear.TcCoolest, &gear.TcPhysicalCoolest, &gear.TcWarmest,
                                &gear.TcPhysicalWarmest}[size_t(selector - 128)];
        else
            break;
        answers.push_back(uint8_t(value >> 8));
        gear.Dtr0 = uint8_t(value & 0xFF);
        break;
    }
    default: break;
    }
}

} // namespace

void TDaliBus::GearFrame(TGear& gear, uint8_t addressByte, uint8_t data, bool twice, std::vector<uint8_t>& answers)
{
    // Remembers how many answers earlier gears gave, so that silencing this one removes its own
    // answer and leaves theirs.
    const size_t before = answers.size();
    GearCommand(gear, addressByte, data, twice, answers);
    // The command has already run, so its side effects stay even when the answer is dropped; a
    // silenced memory read still advances DTR0.
    if ((addressByte & 1) && std::ranges::find(gear.Unanswered, data) != gear.Unanswered.end())
        answers.resize(before);
}

void TDaliBus::GearCommand(TGear& gear, uint8_t addressByte, uint8_t data, bool twice, std::vector<uint8_t>& answers)
{
    // A clear low bit in the address byte makes `data` a direct level rather than a command; 0xFF
    // there means no change.
    if ((addressByte & 1) == 0) {
        if (data != 0xFF)
            gear.ActualLevel = data;
        return;
    }
    if (IsConfigurationCommand(data) && !twice)
        return;
    if (data >= 224) {
        // Opcodes from 224 up mean different things to different device types, so a gear acts on
        // them just while the enabled type is its own.
        if (gear.EnabledType != gear.DeviceType)
            return;
        // Tested before the device types part, so types 6 and 8 share it. DTR0 = 0 turns 16-bit
        // mode on, 1 turns it off, and other values are ignored.
        if (data == 243) { // the gateway's data-mode switch
            if (twice && gear.Dtr0 <= 1)
                gear.Wide = gear.Dtr0 == 0;
            return;
        }
        if (gear.DeviceType == 6) {
            // The position in Dt6Queries is also the position in gear.Dt6: 240 stands at index 3
            // and answers Dt6[3]. The two must keep the same order.
            for (size_t i = 0; i < std::size(Dt6Queries); ++i)
                if (Dt6Queries[i] == data)
                    answers.push_back(gear.Dt6[i]);
        } else if (gear.DeviceType == 8) {
            ColourCommand(gear, data, twice, answers);
        }
        return;
    }
    if (data == 0) {
        gear.ActualLevel = 0;
    } else if (data == 5) {
        gear.ActualLevel = gear.MaxLevel;
    } else if (data == 6) {
        gear.ActualLevel = gear.MinLevel;
    } else if (data >= 16 && data <= 31) {
        // 255 marks a gear that is not in the scene; it keeps its level.
        if (gear.Scene[data - 16] != 255)
            gear.ActualLevel = gear.Scene[data - 16];
    } else if (data >= 64 && data <= 79) {
        // Keyed by the scene's query opcode: command 66 stores scene 2 under 178, the opcode
        // AnswerLevel looks up.
        StoreLevel(gear, uint8_t(176 + data - 64), gear.Scene[data - 64]);
        StoreColour(gear, gear.SceneColour[size_t(data - 64)]);
    } else if (data >= 80 && data <= 95) {
        gear.Scene[data - 80] = 255;
        // The wide level must go as well, or a query in 16-bit mode would still report the removed
        // scene's old level.
        gear.WideLevels.erase(uint8_t(176 + data - 80));
    } else if (data >= 96 && data <= 111) {
        // The opcode's offset is the group number: 99 sets bit 3, and 115 clears it again below.
        gear.Groups |= uint16_t(1u << (data - 96));
    } else if (data >= 112 && data <= 127) {
        gear.Groups &= uint16_t(~(1u << (data - 112)));
    } else if (data == 128) {
        // DTR0 holds the address shifted left by one with the low bit set, so 0x0B gives address
        // 5. 0xFF removes the address, which is kept as 255.
        gear.ShortAddress = gear.Dtr0 == 0xFF ? 255 : uint8_t((gear.Dtr0 >> 1) & 0x3F);
    } else if (data == 145) {
        answers.push_back(Yes);
    } else if (data == 165) {
        // Fade time goes to the high four bits and fade rate to the low four: time 3 and rate 7
        // answer 0x37.
        answers.push_back(uint8_t(gear.FadeTime << 4 | (gear.FadeRate & 0x0F)));
    } else if (data >= 176 && data <= 191) {
        // Lets a following colour query with a selector from 224 up report this scene's colour.
        gear.ReportState = data - 176;
        AnswerLevel(gear, data, gear.Scene[data - 176], answers);
    } else if (data == 192 || data == 193) {
        answers.push_back(uint8_t(gear.Groups >> (data == 192 ? 0 : 8)));
    } else if (data == 197) {
        if (gear.Dtr1 >= gear.Banks.size() || gear.Banks[gear.Dtr1].empty())
            return; // no such bank: no answer, DTR0 stays
        const std::vector<int>& bank = gear.Banks[gear.Dtr1];
        // A negative entry marks a location that gives no answer. DTR0 still advances below, so a
        // sequential read gets past the gap; it stops at 0xFF instead of wrapping to 0.
        if (gear.Dtr0 < bank.size() && bank[gear.Dtr0] >= 0)
            answers.push_back(uint8_t(bank[gear.Dtr0]));
        if (gear.Dtr0 < 0xFF)
            ++gear.Dtr0;
    } else if (data >= 161 && data <= 164) {
        // Power-on and failure levels have a colour of their own to report; the maximum and
        // minimum level queries leave ReportState as it was.
        if (data >= 163)
            gear.ReportState = data == 163 ? ReportPowerOn : ReportFailure;
        for (const auto& query : GearQueries)
            if (query.Opcode == data)
                AnswerLevel(gear, data, gear.*query.Field, answers);
    } else {
        if (data == 160)
            gear.ReportState = ReportActual;
        for (const auto& store : GearStores)
            if (store.Opcode == data) {
                // The fade settings have no level query (Query 0), so they take plain DTR0 in
                // either data mode.
                if (store.Query != 0)
                    StoreLevel(gear, store.Query, gear.*store.Field);
                else
                    gear.*store.Field = gear.Dtr0;
                if (data == 44)
                    StoreColour(gear, gear.FailureColour);
                else if (data == 45)
                    StoreColour(gear, gear.PowerOnColour);
            }
        for (const auto& query : GearQueries)
            if (query.Opcode == data)
                answers.push_back(gear.*query.Field);
    }
}

namespace {

// Whether the gear takes part in the addressing commands that pick one gear: physically
// selected in physical selection mode, else the one whose random address is the search address.
bool Picked(const TGear& gear)
{
    // Withdrawn is not tested, so a gear that has been withdrawn can still be given a short
    // address or asked for it.
    return gear.Initialising && (gear.PhysicalSelection ? gear.Selected : gear.RandomAddress == gear.SearchAddress);
}

using TSpecialHandler = void (*)(TGear& gear, uint8_t data, bool twice, std::vector<uint8_t>& answers);

struct TGearSpecial {
    uint8_t AddressByte;
    TSpecialHandler Handler;
};

// One row per address byte. The lambdas capture nothing, which lets them convert to plain function
// pointers in a constexpr table.
constexpr TGearSpecial GearSpecials[] = {
    {0xA1, [](TGear& g, uint8_t, bool, std::vector<uint8_t>&) { // TERMINATE
         g.Initialising = g.Withdrawn = g.PhysicalSelection = false;
     }},
    {0xA5, [](TGear& g, uint8_t data, bool twice, std::vector<uint8_t>&) { // INITIALISE
         // 0x00 reaches every gear, 0xFF those without a short address, and an odd byte up to 0x7F
         // one address: 0x0B reaches address 5.
         const bool reached = data == 0x00 || (data == 0xFF && g.ShortAddress == 255)
                              || ((data & 0x81) == 0x01 && (data >> 1) == g.ShortAddress);
         if (twice && reached) {
             g.Initialising = true;
             // A new INITIALISE brings withdrawn gears back into the search.
             g.Withdrawn = g.PhysicalSelection = false;
         }
     }},
    {0xA7, [](TGear& g, uint8_t, bool twice, std::vector<uint8_t>&) { // RANDOMISE
         if (twice && g.Initialising)
             g.RandomAddress = NextRandomAddress(g.NextRandom, g.RandomAddress);
     }},
    {0xA9, [](TGear& g, uint8_t, bool, std::vector<uint8_t>& answers) { // COMPARE
         // Answering for "less than or equal" lets the caller halve the search range until it
         // closes on the lowest random address. Each matching gear pushes its own answer.
         if (g.Initialising && !g.Withdrawn && !g.PhysicalSelection && g.RandomAddress <= g.SearchAddress)
             answers.push_back(Yes);
     }},
    {0xAB, [](TGear& g, uint8_t, bool, std::vector<uint8_t>&) { // WITHDRAW
         // The gear stays initialised but drops out of COMPARE, so the next search finds the next
         // higher random address.
         if (g.Initialising && g.RandomAddress == g.SearchAddress)
             g.Withdrawn = true;
     }},
    {0xB1, [](TGear& g, uint8_t data, bool, std::vector<uint8_t>&) { SetSearchByte(g, 16, data); }},
    {0xB3, [](TGear& g, uint8_t data, bool, std::vector<uint8_t>&) { SetSearchByte(g, 8, data); }},
    {0xB5, [](TGear& g, uint8_t data, bool, std::vector<uint8_t>&) { SetSearchByte(g, 0, data); }},
    {0xB7, [](TGear& g, uint8_t data, bool, std::vector<uint8_t>&) { // PROGRAM SHORT ADDRESS
         if (Picked(g) && (data == 0xFF || (data & 0x81) == 0x01))
             g.ShortAddress = data == 0xFF ? 255 : uint8_t(data >> 1);
     }},
    {0xB9, [](TGear& g, uint8_t data, bool, std::vector<uint8_t>& answers) { // VERIFY SHORT ADDRESS
         // Compares the short address alone, so it works whichever gear the search address names.
         if (g.Initialising && (data & 0x81) == 0x01 && (data >> 1) == g.ShortAddress)
             answers.push_back(Yes);
     }},
    {0xBB, [](TGear& g, uint8_t, bool, std::vector<uint8_t>& answers) { // QUERY SHORT ADDRESS
         if (Picked(g))
             answers.push_back(g.ShortAddress == 255 ? 0xFF : uint8_t(g.ShortAddress << 1 | 1));
     }},
    {0xBD, [](TGear& g, uint8_t, bool, std::vector<uint8_t>&) { // PHYSICAL SELECTION
         if (g.Initialising) {
             // From here on Picked goes by Selected instead of the random address, and COMPARE
             // stays silent.
             g.PhysicalSelection = true;
             g.Selected = false;
         }
     }},
};

} // namespace

// Runs the matching handler on every gear; which of them act is decided inside the handler. A
// false return tells the caller that the address byte is not in the table and nothing was done.
bool TDaliBus::GearSpecial(uint8_t addressByte, uint8_t data, bool twice, std::vector<uint8_t>& answers)
{
    for (const TGearSpecial& special : GearSpecials)
        if (special.AddressByte == addressByte) {
            for (TGear& gear : Gears)
                special.Handler(gear, data, twice, answers);
            return true;
        }
    return false;
}
