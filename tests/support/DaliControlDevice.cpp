/*
 * Lets simulated control devices act on one 24-bit forward frame and collects the bytes they
 * answer with. ControlDeviceFrame splits the frame into address, instance and opcode byte; the
 * special address bytes act on the whole list of devices, other frames go to the devices Reached
 * selects and on to DeviceCommand or InstanceCommand. Parameters travel ahead of their command: a
 * special command loads DTR0 to DTR2, and a later command takes its value from there, so frame
 * order matters. Configuration needs the twice flag, queries and DTR loads do not. Commissioning
 * runs through the DeviceSpecials table on state kept in each device.
 */
#include "support/DaliControlDevice.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

using TDevice = TDaliBus::TControlDevice;
using TInstance = TDaliBus::TInstance;

constexpr uint8_t Yes = 0xFF;
// In the instance byte this value means the opcode is for the device itself, not for one of its
// instances.
constexpr uint8_t DeviceInstanceByte = 0xFE;

// Special commands: address byte, instance byte; DTR1:DTR0 and DTR2:DTR1 carry two data bytes.
constexpr uint8_t SpecialDtr = 0xC1;
// The instance byte goes to the higher DTR and the opcode byte to the lower one: frame 0xC71234
// sets DTR1 to 0x12 and DTR0 to 0x34.
constexpr uint8_t SpecialDtr1Dtr0 = 0xC7;
constexpr uint8_t SpecialDtr2Dtr1 = 0xC9;

// Device queries that answer one byte field.
constexpr TDaliFieldQuery<TDevice> DeviceByteQueries[] = {
    {0x30, &TDevice::Status}, {0x35, &TDevice::InstanceCount}, {0x36, &TDevice::Dtr0},
    {0x37, &TDevice::Dtr1},   {0x38, &TDevice::Dtr2},          {0x46, &TDevice::Capabilities},
};
constexpr uint8_t QueryDeviceGroupsFirst = 0x41; // 0x41..0x44: groups 0-7 .. 24-31
constexpr uint8_t ReadMemoryLocation = 0x3C;

// Instance queries and configuration commands that read or store DTR0 into one byte field;
// a configuration value outside First..Last (or not Extra) is ignored.
constexpr TDaliFieldQuery<TInstance> InstanceByteQueries[] = {
    {0x80, &TInstance::Type},         {0x81, &TInstance::Resolution}, {0x82, &TInstance::Error},
    {0x83, &TInstance::Status},       {0x84, &TInstance::Priority},   {0x88, &TInstance::PrimaryGroup},
    {0x89, &TInstance::Group1},       {0x8A, &TInstance::Group2},     {0x8B, &TInstance::Scheme},
};
struct TInstanceStore {
    uint8_t Opcode;
    uint8_t TInstance::*Field;
    // Extra is one more accepted value outside the range, such as 0xFF for "no group". Rows
    // without one repeat a value of the range, so that the check stays the same for all rows.
    uint8_t First, Last, Extra;
};
constexpr TInstanceStore InstanceStores[] = {
    {0x61, &TInstance::Priority, 2, 5, 2},         // SET EVENT PRIORITY
    {0x64, &TInstance::PrimaryGroup, 0, 31, 0xFF}, // SET PRIMARY INSTANCE GROUP (MASK: none)
    {0x65, &TInstance::Group1, 0, 31, 0xFF},
    {0x66, &TInstance::Group2, 0, 31, 0xFF},
    {0x67, &TInstance::Scheme, 0, 4, 0},           // SET EVENT SCHEME
};
constexpr uint8_t EnableInstance = 0x62, DisableInstance = 0x63, SetEventFilter = 0x68;
constexpr uint8_t QueryInstanceEnabled = 0x86, QueryEventFilterFirst = 0x90; // 0x90..0x92

// The variables of the instance types: set from DTR0 (0xFF: no set command) and queried.
struct TTypeVariable {
    // A row counts only for instances of this type. Several types share a field under different
    // opcodes: ReportTimer is read with 0x1E, 0x2E or 0x3E for types 2, 3 and 4.
    uint8_t Type;
    uint8_t SetOpcode;
    uint8_t QueryOpcode;
    uint8_t TInstance::*Field;
};
constexpr uint8_t NoSet = 0xFF;
constexpr TTypeVariable TypeVariables[] = {
    {1, 0x00, 0x0A, &TInstance::ShortTimer},    {1, NoSet, 0x0B, &TInstance::ShortTimerMin},
    {1, 0x01, 0x0C, &TInstance::DoubleTimer},   {1, NoSet, 0x0D, &TInstance::DoubleTimerMin},
    {1, 0x02, 0x0E, &TInstance::RepeatTimer},   {1, 0x03, 0x0F, &TInstance::StuckTimer},
    {2, 0x10, 0x1E, &TInstance::ReportTimer},   {2, 0x11, 0x1D, &TInstance::DeadtimeTimer},
    {2, NoSet, 0x1F, &TInstance::Switch},
    {3, 0x21, 0x2D, &TInstance::HoldTimer},     {3, 0x22, 0x2E, &TInstance::ReportTimer},
    {3, 0x23, 0x2C, &TInstance::DeadtimeTimer},
    {4, 0x30, 0x3E, &TInstance::ReportTimer},   {4, 0x31, 0x3F, &TInstance::Hysteresis},
    {4, 0x32, 0x3D, &TInstance::DeadtimeTimer}, {4, 0x33, 0x3C, &TInstance::HysteresisMin},
};

// Configuration commands act only when received twice: the device ones of 0x00..0x2F and the
// instance ones of 0x61..0x6F and the instance types' set commands.
bool IsDeviceConfiguration(uint8_t opcode) { return opcode <= 0x2F; }
bool IsInstanceConfiguration(uint8_t opcode)
{
    // The instance's type is not known here, so a set opcode of any type needs the repeat. That
    // costs nothing, as InstanceCommand ignores opcodes of a foreign type, and no query opcode in
    // the table equals a set opcode.
    return (opcode >= 0x61 && opcode <= 0x6F)
           || std::ranges::any_of(TypeVariables, [&](const TTypeVariable& v) { return v.SetOpcode == opcode; });
}

bool Reached(const TDevice& device, uint8_t addressByte)
{
    if (addressByte == 0xFF)
        return true;
    // Broadcast to the devices that have no short address yet.
    if (addressByte == 0xFD)
        return device.ShortAddress == 255;
    // Short address form 0AAAAAA1: address 5 arrives as 0x0B, and 0x0B >> 1 gives 5. The result is
    // at most 63, so a device holding 255 cannot match.
    if ((addressByte & 0x81) == 0x01)
        return (addressByte >> 1) == device.ShortAddress;
    // Group form 10GGGGG1: group 3 arrives as 0x87, and (0x87 >> 1) & 0x1F gives 3, the bit tested
    // in Groups.
    if ((addressByte & 0xC1) == 0x81)
        return (device.Groups >> ((addressByte >> 1) & 0x1F)) & 1;
    return false;
}

// Commissioning special commands (address byte 0xC1, instance byte 0x00..0x0A): what each does
// to one device, and its answer.
bool Found(const TDevice& d) { return d.Initialising && d.RandomAddress == d.SearchAddress; }

using TDeviceSpecialHandler = std::optional<uint8_t> (*)(TDevice& d, uint8_t data, bool twice);
// The position in the table is the instance byte of the command, so entries must stay in order
// without gaps; ControlDeviceFrame checks the index against the table's size. Entries 5 to 7 set
// the high, middle and low byte of the search address.
constexpr TDeviceSpecialHandler DeviceSpecials[] = {
    [](TDevice& d, uint8_t, bool) -> std::optional<uint8_t> { // 0x00 TERMINATE
        d.Initialising = d.Withdrawn = false;
        return std::nullopt;
    },
    [](TDevice& d, uint8_t data, bool twice) -> std::optional<uint8_t> { // 0x01 INITIALISE
        // 0xFF takes in all devices, 0x7F those without a short address, and another value the
        // device with that plain address, not shifted as in an address byte.
        const bool reached = data == 0xFF || (data == 0x7F && d.ShortAddress == 255) || data == d.ShortAddress;
        if (twice && reached) {
            d.Initialising = true;
            // A new INITIALISE brings withdrawn devices back into the search; the random and
            // search addresses stay as they were.
            d.Withdrawn = false;
        }
        return std::nullopt;
    },
    [](TDevice& d, uint8_t, bool twice) -> std::optional<uint8_t> { // 0x02 RANDOMISE
        if (twice && d.Initialising)
            d.RandomAddress = NextRandomAddress(d.NextRandom, d.RandomAddress);
        return std::nullopt;
    },
    [](TDevice& d, uint8_t, bool) -> std::optional<uint8_t> { // 0x03 COMPARE
        // The "less or equal" lets a master close in on the lowest random address by halving: with
        // 0x001234 the device is silent at search address 0x001233 and says YES from 0x001234 up.
        if (d.Initialising && !d.Withdrawn && d.RandomAddress <= d.SearchAddress)
            return Yes;
        return std::nullopt;
    },
    [](TDevice& d, uint8_t, bool) -> std::optional<uint8_t> { // 0x04 WITHDRAW
        // Needs an exact match, so devices with higher random addresses stay in the search and
        // answer the next COMPARE.
        if (Found(d))
            d.Withdrawn = true;
        return std::nullopt;
    },
    [](TDevice& d, uint8_t data, bool) -> std::optional<uint8_t> { SetSearchByte(d, 16, data); return std::nullopt; },
    [](TDevice& d, uint8_t data, bool) -> std::optional<uint8_t> { SetSearchByte(d, 8, data); return std::nullopt; },
    [](TDevice& d, uint8_t data, bool) -> std::optional<uint8_t> { SetSearchByte(d, 0, data); return std::nullopt; },
    [](TDevice& d, uint8_t data, bool) -> std::optional<uint8_t> { // 0x08 PROGRAM SHORT ADDRESS
        // Withdrawal plays no part in Found, so programming works before or after WITHDRAW while
        // the search address still matches. Values 64 to 254 leave the address unchanged.
        if (Found(d) && (data < 64 || data == 0xFF))
            d.ShortAddress = data;
        return std::nullopt;
    },
    [](TDevice& d, uint8_t data, bool) -> std::optional<uint8_t> { // 0x09 VERIFY SHORT ADDRESS
        if (d.Initialising && data == d.ShortAddress)
            return Yes;
        return std::nullopt;
    },
    [](TDevice& d, uint8_t, bool) -> std::optional<uint8_t> { // 0x0A QUERY SHORT ADDRESS
        // A device without a short address answers 255 here, which differs from giving no answer.
        if (Found(d))
            return d.ShortAddress;
        return std::nullopt;
    },
};
constexpr uint8_t SetShortAddress = 0x14;

// The answer of a device command, if any.
std::optional<uint8_t> DeviceCommand(TDevice& device, uint8_t opcode)
{
    // Sixteen group bits, DTR2 high and DTR1 low. With DTR2 = 0x01 and DTR1 = 0x04 the pair is
    // 0x0104: 0x19 adds groups 2 and 8, 0x1A adds groups 18 and 24, and 0x1B and 0x1C remove the
    // same ones.
    const uint32_t pair = uint32_t(device.Dtr2) << 8 | device.Dtr1;
    switch (opcode) {
    case 0x00: // IDENTIFY DEVICE
        ++device.Identifies;
        return std::nullopt;
    case SetShortAddress: // SET SHORT ADDRESS (DTR0): 0..63, or MASK to remove it
        if (device.Dtr0 < 64 || device.Dtr0 == 0xFF)
            device.ShortAddress = device.Dtr0;
        return std::nullopt;
    case 0x16: // ENABLE APPLICATION CONTROLLER: application active, when there is a controller
        if (device.Capabilities & 1)
            device.Status |= 0x08;
        return std::nullopt;
    case 0x17:
        device.Status &= uint8_t(~0x08);
        return std::nullopt;
    case 0x19: device.Groups |= pair; return std::nullopt;
    case 0x1A: device.Groups |= pair << 16; return std::nullopt;
    case 0x1B: device.Groups &= ~pair; return std::nullopt;
    case 0x1C: device.Groups &= ~(pair << 16); return std::nullopt;
    case 0x1D: device.Status |= 0x02; return std::nullopt;          // START QUIESCENT MODE
    case 0x1E: device.Status &= uint8_t(~0x02); return std::nullopt; // STOP QUIESCENT MODE
    case ReadMemoryLocation: {
        // Bank DTR1, location DTR0; DTR0 then points at the next location, answered or not. A
        // bank the device lacks leaves everything as it is.
        const auto bank = device.Banks.find(device.Dtr1);
        if (bank == device.Banks.end())
            return std::nullopt;
        const uint8_t location = device.Dtr0;
        // The pointer stops at 0xFF instead of wrapping to location 0. The location was saved
        // before the step, so the answer is for the old one.
        if (device.Dtr0 < 0xFF)
            ++device.Dtr0;
        if (location < bank->second.size())
            return bank->second[location];
        return std::nullopt;
    }
    default:
        break;
    }
    // Opcode 0x43 shifts by 16 and so answers groups 16 to 23.
    if (opcode >= QueryDeviceGroupsFirst && opcode < QueryDeviceGroupsFirst + 4)
        return uint8_t(device.Groups >> (8 * (opcode - QueryDeviceGroupsFirst)));
    for (const auto& query : DeviceByteQueries)
        if (query.Opcode == opcode)
            return device.*query.Field;
    return std::nullopt;
}

std::optional<uint8_t> InstanceCommand(TDevice& device, TInstance& instance, uint8_t opcode)
{
    // Opcodes below 0x40 belong to the instance types. Since NoSet is 0xFF, it cannot match in
    // this branch, and read-only variables stay unchanged.
    if (opcode < 0x40) {
        for (const auto& v : TypeVariables) {
            if (v.Type != instance.Type)
                continue;
            if (v.SetOpcode == opcode) {
                // The raw DTR0 byte is stored with no range check, unlike the InstanceStores
                // below.
                instance.*v.Field = device.Dtr0;
                return std::nullopt;
            }
            if (v.QueryOpcode == opcode)
                return instance.*v.Field;
        }
        return std::nullopt;
    }
    switch (opcode) {
    case EnableInstance: instance.Enabled = true; return std::nullopt;
    case DisableInstance: instance.Enabled = false; return std::nullopt;
    case SetEventFilter:
        instance.Filter = uint32_t(device.Dtr2) << 16 | uint32_t(device.Dtr1) << 8 | device.Dtr0;
        return std::nullopt;
    case QueryInstanceEnabled: // YES, or NO (no backward frame)
        return instance.Enabled ? std::optional<uint8_t>(Yes) : std::nullopt;
    default:
        break;
    }
    // The lowest filter byte comes first: 0x90 answers bits 0 to 7, 0x92 bits 16 to 23.
    if (opcode >= QueryEventFilterFirst && opcode < QueryEventFilterFirst + 3)
        return uint8_t(instance.Filter >> (8 * (opcode - QueryEventFilterFirst)));
    for (const auto& store : InstanceStores)
        if (store.Opcode == opcode) {
            // For PrimaryGroup, DTR0 = 31 or 0xFF is stored, while 40 keeps the old group.
            if ((device.Dtr0 >= store.First && device.Dtr0 <= store.Last) || device.Dtr0 == store.Extra)
                instance.*store.Field = device.Dtr0;
            return std::nullopt;
        }
    for (const auto& query : InstanceByteQueries)
        if (query.Opcode == opcode)
            return instance.*query.Field;
    return std::nullopt;
}

} // namespace

// The reference points into the Instances vector, so adding another instance may invalidate it;
// finish setting up one instance before adding the next. The count is set from the vector's size,
// which replaces the default of 1 rather than adding to it.
TDaliBus::TInstance& TDaliBus::TControlDevice::AddInstance(uint8_t type)
{
    Instances.emplace_back();
    Instances.back().Type = type;
    InstanceCount = uint8_t(Instances.size());
    return Instances.back();
}

void TDaliBus::TControlDevice::SetBank(uint8_t bank, uint8_t last, uint8_t first)
{
    // Widened before the addition so that last = 255 gives 256 locations, not 0. With last = 3 and
    // first = 0x10 the bank holds 3, 0x10, 0x11, 0x12; an existing bank of that number is
    // replaced.
    std::vector<uint8_t> content(size_t(last) + 1);
    content[0] = last;
    for (size_t i = 1; i < content.size(); ++i)
        content[i] = uint8_t(first + i - 1);
    Banks[bank] = content;
}

// Returns one byte per answering unit in list order, so an empty result means silence and several
// bytes mean a collision for the caller to present. A configuration command takes effect once per
// call with twice set.
std::vector<uint8_t> ControlDeviceFrame(std::deque<TDaliBus::TControlDevice>& devices, uint32_t frame, bool twice)
{
    const uint8_t addressByte = uint8_t(frame >> 16), instanceByte = uint8_t(frame >> 8), opcode = uint8_t(frame);
    std::vector<uint8_t> answers;
    // Commissioning answers go straight into the result; the Answers filter of a device applies to
    // addressed frames only.
    if (addressByte == SpecialDtr && instanceByte < std::size(DeviceSpecials)) {
        for (TDevice& device : devices)
            if (const auto answer = DeviceSpecials[instanceByte](device, opcode, twice))
                answers.push_back(*answer);
        return answers;
    }
    // The DTR loads carry no address, so all devices receive the value and the next addressed
    // command decides who uses it. Other instance bytes change nothing.
    if (addressByte == SpecialDtr) {
        for (TDevice& device : devices) {
            if (instanceByte == 0x30)
                device.Dtr0 = opcode;
            else if (instanceByte == 0x31)
                device.Dtr1 = opcode;
            else if (instanceByte == 0x32)
                device.Dtr2 = opcode;
        }
        return answers;
    }
    if (addressByte == SpecialDtr1Dtr0 || addressByte == SpecialDtr2Dtr1) {
        for (TDevice& device : devices) {
            if (addressByte == SpecialDtr1Dtr0) {
                device.Dtr1 = instanceByte;
                device.Dtr0 = opcode;
            } else {
                device.Dtr2 = instanceByte;
                device.Dtr1 = opcode;
            }
        }
        return answers;
    }
    for (TDevice& device : devices) {
        if (!Reached(device, addressByte))
            continue;
        std::optional<uint8_t> answer;
        if (instanceByte == DeviceInstanceByte) {
            // A configuration command sent once is dropped before it can change state.
            if (IsDeviceConfiguration(opcode) && !twice)
                continue;
            // Bounded by the instances present, not by InstanceCount, which is merely the answer
            // to a query and may differ.
            answer = DeviceCommand(device, opcode);
        } else if (instanceByte < 32 && instanceByte < device.Instances.size()) {
            if (IsInstanceConfiguration(opcode) && !twice)
                continue;
            answer = InstanceCommand(device, device.Instances[instanceByte], opcode);
        }
        // Checked after the command has run: a suppressed READ MEMORY LOCATION still moves DTR0
        // on. An unset Answers lets the answer through.
        if (answer && (!device.Answers || device.Answers(instanceByte, opcode)))
            answers.push_back(*answer);
    }
    return answers;
}
