// The gateway's conversations with DALI-2 control devices: finding and listing a device, reading
// its whole image, and setting its groups, application controller and instance settings.
#include "dali/Daliconverter.h"

#include "comm/Commflags.h"
#include "comm/Trace.h"
#include "comm/Uipulse.h"
#include "dali/Dalifamily.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Lookup.h"
#include "platform/Sleep.h"

namespace {

using C = TDali2Command;

// One row per command: its opcode, whether it goes to a single instance, and its name for the
// trace. The flag is needed because opcodes overlap: 0x30 is QUERY DEVICE STATUS in a device frame
// but IT0,4:SET REPORT TIMER in an instance frame. Dali2Frame picks the frame form from it, so a
// wrong flag sends a different command.
constexpr TDali2CommandRow CommandRows[] = {
    {C::EnableApplicationController, 0x16, false, "ENABLE APPLICATION CONTROLLER"},
    {C::DisableApplicationController, 0x17, false, "DISABLE APPLICATION CONTROLLER"},
    {C::AddToDeviceGroupsLow, 0x19, false, "ADD TO DEVICE GROUPS 1-16(0-15)"},
    {C::AddToDeviceGroupsHigh, 0x1A, false, "ADD TO DEVICE GROUPS 17-32(16-31)"},
    {C::RemoveFromDeviceGroupsLow, 0x1B, false, "REMOVE FROM DEVICE GROUPS 1-16(0-15)"},
    {C::RemoveFromDeviceGroupsHigh, 0x1C, false, "REMOVE FROM DEVICE GROUPS 17-32(16-31)"},
    {C::StartQuiescenceMode, 0x1D, false, "START QUIESCENCE MODE"},
    {C::StopQuiescenceMode, 0x1E, false, "STOP QUIESCENCE MODE"},
    {C::QueryDeviceStatus, 0x30, false, "QUERY DEVICE STATUS"},
    {C::QueryNumberOfInstances, 0x35, false, "QUERY NUMBER OF INSTANCES"},
    {C::ReadMemoryLocation, 0x3C, false, "READ MEMORY LOCATION"},
    {C::QueryDeviceGroups0, 0x41, false, "QUERY DEVICE GROUPS 1-8(0-7)"},
    {C::QueryDeviceGroups1, 0x42, false, "QUERY DEVICE GROUPS 9-16(8-15)"},
    {C::QueryDeviceGroups2, 0x43, false, "QUERY DEVICE GROUPS 17-24(16-23)"},
    {C::QueryDeviceGroups3, 0x44, false, "QUERY DEVICE GROUPS 25-32(24-31)"},
    {C::QueryDeviceCapabilities, 0x46, false, "QUERY DEVICE CAPABILITIES"},
    {C::SetEventPriority, 0x61, true, "SET EVENT PRIORITY"},
    {C::EnableInstance, 0x62, true, "ENABLE INSTANCE"},
    {C::DisableInstance, 0x63, true, "DISABLE INSTANCE"},
    {C::SetPrimaryInstanceGroup, 0x64, true, "SET PRIMARY INSTANCE GROUP"},
    {C::SetInstanceGroup1, 0x65, true, "SET INSTANCE GROUP 1"},
    {C::SetInstanceGroup2, 0x66, true, "SET INSTANCE GROUP 2"},
    {C::SetEventScheme, 0x67, true, "SET EVENT SCHEME"},
    {C::SetEventFilter, 0x68, true, "SET EVENT FILTER"},
    {C::QueryInstanceType, 0x80, true, "QUERY INSTANCE TYPE"},
    {C::QueryResolution, 0x81, true, "QUERY RESOLUTION"},
    {C::QueryInstanceError, 0x82, true, "QUERY INSTANCE ERROR"},
    {C::QueryInstanceStatus, 0x83, true, "QUERY INSTANCE STATUS"},
    {C::QueryEventPriority, 0x84, true, "QUERY EVENT PRIORITY"},
    {C::QueryInstanceEnabled, 0x86, true, "QUERY INSTANCE ENABLED"},
    {C::QueryPrimaryInstanceGroup, 0x88, true, "QUERY PRIMARY INSTANCE GROUP"},
    {C::QueryInstanceGroup1, 0x89, true, "QUERY INSTANCE GROUP 1"},
    {C::QueryInstanceGroup2, 0x8A, true, "QUERY INSTANCE GROUP 2"},
    {C::QueryEventScheme, 0x8B, true, "QUERY EVENT SCHEME"},
    {C::QueryEventFilter0, 0x90, true, "QUERY EVENT FILTER 1-8(0-7)"},
    {C::QueryEventFilter1, 0x91, true, "QUERY EVENT FILTER 9-16(8-15)"},
    {C::QueryEventFilter2, 0x92, true, "QUERY EVENT FILTER 17-24(16-23)"},
    {C::IT1SetShortTimer, 0x00, true, "IT1:SET SHORT TIMER"},
    {C::IT1SetDoubleTimer, 0x01, true, "IT1:SET DOUBLE TIMER"},
    {C::IT1SetRepeatTimer, 0x02, true, "IT1:SET REPEAT TIMER"},
    {C::IT1SetStuckTimer, 0x03, true, "IT1:SET STUCK TIMER"},
    {C::IT1QueryShortTimer, 0x0A, true, "IT1:QUERY SHORT TIMER"},
    {C::IT1QueryShortTimerMin, 0x0B, true, "IT1:QUERY SHORT TIMER MIN"},
    {C::IT1QueryDoubleTimer, 0x0C, true, "IT1:QUERY DOUBLE TIMER"},
    {C::IT1QueryDoubleTimerMin, 0x0D, true, "IT1:QUERY DOUBLE TIMER MIN"},
    {C::IT1QueryRepeatTimer, 0x0E, true, "IT1:QUERY REPEAT TIMER"},
    {C::IT1QueryStuckTimer, 0x0F, true, "IT1:QUERY STUCK TIMER"},
    {C::IT2SetReportTimer, 0x10, true, "IT2:SET REPORT TIMER"},
    {C::IT2SetDeadtimeTimer, 0x11, true, "IT2:SET DEADTIME TIMER"},
    {C::IT2QueryDeadtimeTimer, 0x1D, true, "IT2:QUERY DEADTIME TIMER"},
    {C::IT2QueryReportTimer, 0x1E, true, "IT2:QUERY REPORT TIMER"},
    {C::IT2QuerySwitch, 0x1F, true, "IT2:QUERY SWITCH"},
    {C::IT3SetHoldTimer, 0x21, true, "IT3:SET HOLD TIMER"},
    {C::IT3SetReportTimer, 0x22, true, "IT3:SET REPORT TIMER"},
    {C::IT3SetDeadtimeTimer, 0x23, true, "IT3:SET DEADTIME TIMER"},
    {C::IT3QueryDeadtimeTimer, 0x2C, true, "IT3:QUERY DEADTIME TIMER"},
    {C::IT3QueryHoldTimer, 0x2D, true, "IT3:QUERY HOLD TIMER"},
    {C::IT3QueryReportTimer, 0x2E, true, "IT3:QUERY REPORT TIMER"},
    {C::IT4SetReportTimer, 0x30, true, "IT0,4:SET REPORT TIMER"},
    {C::IT4SetHysteresis, 0x31, true, "IT0,4:SET HYSTERESIS"},
    {C::IT4SetDeadtimeTimer, 0x32, true, "IT0,4:SET DEADTIME TIMER"},
    {C::IT4SetHysteresisMin, 0x33, true, "IT0,4:SET HYSTERESIS MIN"},
    {C::IT4QueryHysteresisMin, 0x3C, true, "IT0,4:QUERY HYSTERESIS MIN"},
    {C::IT4QueryDeadtimeTimer, 0x3D, true, "IT0,4:QUERY DEADTIME TIMER"},
    {C::IT4QueryReportTimer, 0x3E, true, "IT0,4:QUERY REPORT TIMER"},
    {C::IT4QueryHysteresis, 0x3F, true, "IT0,4:QUERY HYSTERESIS"},
};

using TValues = TDaliDevice::TInstanceValues;

// The queries of every instance, in the order they are sent; a shift above 0 ORs the answer,
// shifted, into the field the row before filled.
struct TInstanceQuery {
    // Looked up in CommandRows when the frame is built, so a command added here needs a row there
    // too.
    TDali2Command Command;
    TValues TDaliDevice::*Field;
    // Counted in bits: the three event filter bytes use 0, 8 and 16.
    int Shift;
};
constexpr TInstanceQuery InstanceQueries[] = {
    {C::QueryInstanceType, &TDaliDevice::instance_type, 0},
    {C::QueryInstanceStatus, &TDaliDevice::instance_status, 0},
    {C::QueryInstanceError, &TDaliDevice::instance_error, 0},
    {C::QueryResolution, &TDaliDevice::instance_resolution, 0},
    {C::QueryEventPriority, &TDaliDevice::instance_event_priority, 0},
    {C::QueryInstanceEnabled, &TDaliDevice::instance_enabled, 0},
    {C::QueryPrimaryInstanceGroup, &TDaliDevice::instance_primary_instance_group, 0},
    {C::QueryInstanceGroup1, &TDaliDevice::instance_instance_group1, 0},
    {C::QueryInstanceGroup2, &TDaliDevice::instance_instance_group2, 0},
    {C::QueryEventFilter0, &TDaliDevice::instance_event_filter, 0},
    {C::QueryEventFilter1, &TDaliDevice::instance_event_filter, 8},
    {C::QueryEventFilter2, &TDaliDevice::instance_event_filter, 16},
    {C::QueryEventScheme, &TDaliDevice::instance_event_scheme, 0},
};

// The timer queries of each instance type, in the order they are sent. Type 0 is asked with
// the light sensor's queries.
struct TTypeQuery {
    // The instance type number as in InstanceTypeNames; a type without rows, such as 5, has no
    // timer queries.
    int Type;
    TDali2Command Command;
    TValues TDaliDevice::*Field;
};
// Types 0 and 4 share the same four IT4 commands but keep their answers in separate IT0 and IT4
// fields, so the Type column decides which fields belong to an instance.
constexpr TTypeQuery TypeQueries[] = {
    {0, C::IT4QueryHysteresisMin, &TDaliDevice::IT0_hysteresis_min},
    {0, C::IT4QueryDeadtimeTimer, &TDaliDevice::IT0_deadtime_timer},
    {0, C::IT4QueryReportTimer, &TDaliDevice::IT0_report_timer},
    {0, C::IT4QueryHysteresis, &TDaliDevice::IT0_hysteresis},
    {1, C::IT1QueryShortTimer, &TDaliDevice::IT1_short_timer},
    {1, C::IT1QueryShortTimerMin, &TDaliDevice::IT1_short_timer_min},
    {1, C::IT1QueryDoubleTimer, &TDaliDevice::IT1_double_timer},
    {1, C::IT1QueryDoubleTimerMin, &TDaliDevice::IT1_double_timer_min},
    {1, C::IT1QueryRepeatTimer, &TDaliDevice::IT1_repeat_timer},
    {1, C::IT1QueryStuckTimer, &TDaliDevice::IT1_stuck_timer},
    {2, C::IT2QueryDeadtimeTimer, &TDaliDevice::IT2_deadtime_timer},
    {2, C::IT2QueryReportTimer, &TDaliDevice::IT2_report_timer},
    {2, C::IT2QuerySwitch, &TDaliDevice::IT2_switch},
    {3, C::IT3QueryDeadtimeTimer, &TDaliDevice::IT3_deadtime_timer},
    {3, C::IT3QueryHoldTimer, &TDaliDevice::IT3_hold_timer},
    {3, C::IT3QueryReportTimer, &TDaliDevice::IT3_report_timer},
    {4, C::IT4QueryHysteresisMin, &TDaliDevice::IT4_hysteresis_min},
    {4, C::IT4QueryDeadtimeTimer, &TDaliDevice::IT4_deadtime_timer},
    {4, C::IT4QueryReportTimer, &TDaliDevice::IT4_report_timer},
    {4, C::IT4QueryHysteresis, &TDaliDevice::IT4_hysteresis},
};

// The timers the set operation writes, per instance type in the order they are sent, each with
// the progress of the status shown after it (0: none).
enum TTimerCode { Deadtime, Hold, Report, Short, Double, Repeat, Stuck, Hysteresis, HysteresisMin, TimerCodeCount };
// A row ties a timer argument of SetDali2InstanceTimers, through Code, to the command that writes
// it and the device field that mirrors it.
struct TTimerSetting {
    int Type;
    // Index into the codes array that SetDali2InstanceTimers fills from its arguments.
    TTimerCode Code;
    TDali2Command Command;
    TValues TDaliDevice::*Field;
    int ProgressAfter;
};
// Row order within a type is the order on the line, and ProgressAfter grows along it up to a final
// 0, since the closing status of 1000 comes from RunDali2Setting. A new row should keep the
// progress from running backwards. Type 0 has no rows here, although TypeQueries reads its timers.
constexpr TTimerSetting TimerSettings[] = {
    {1, Short, C::IT1SetShortTimer, &TDaliDevice::IT1_short_timer, 250},
    {1, Double, C::IT1SetDoubleTimer, &TDaliDevice::IT1_double_timer, 500},
    {1, Repeat, C::IT1SetRepeatTimer, &TDaliDevice::IT1_repeat_timer, 500},
    {1, Stuck, C::IT1SetStuckTimer, &TDaliDevice::IT1_stuck_timer, 0},
    {2, Deadtime, C::IT2SetDeadtimeTimer, &TDaliDevice::IT2_deadtime_timer, 500},
    {2, Report, C::IT2SetReportTimer, &TDaliDevice::IT2_report_timer, 0},
    {3, Deadtime, C::IT3SetDeadtimeTimer, &TDaliDevice::IT3_deadtime_timer, 333},
    {3, Hold, C::IT3SetHoldTimer, &TDaliDevice::IT3_hold_timer, 666},
    {3, Report, C::IT3SetReportTimer, &TDaliDevice::IT3_report_timer, 0},
    {4, Deadtime, C::IT4SetDeadtimeTimer, &TDaliDevice::IT4_deadtime_timer, 250},
    {4, Report, C::IT4SetReportTimer, &TDaliDevice::IT4_report_timer, 500},
    {4, HysteresisMin, C::IT4SetHysteresisMin, &TDaliDevice::IT4_hysteresis_min, 750},
    {4, Hysteresis, C::IT4SetHysteresis, &TDaliDevice::IT4_hysteresis, 0},
};

// The instance-group settings of the globals, in the order they are sent.
struct TGroupSetting {
    TDali2Command Command;
    // Holds the group number as the device knows it, counted from 0, which is one less than the
    // code passed to SetDali2InstanceGlobals.
    TValues TDaliDevice::*Field;
};
// The rows must stay in the order primary, group 1, group 2, because SetDali2InstanceGlobals pairs
// them by index with its own array of codes.
constexpr TGroupSetting GroupSettings[] = {
    {C::SetPrimaryInstanceGroup, &TDaliDevice::instance_primary_instance_group},
    {C::SetInstanceGroup1, &TDaliDevice::instance_instance_group1},
    {C::SetInstanceGroup2, &TDaliDevice::instance_instance_group2},
};

// Names for the device list. The numbers have gaps, so a type such as 6 finds no row and is listed
// by its hex number instead.
constexpr TCodeText InstanceTypeNames[] = {
    {0, "generic"},          {1, "push button"},          {2, "analogue input"},
    {3, "occupancy sensor"}, {4, "light sensor"},         {5, "colour sensor"},
    {7, "relative input device"}, {32, "input control device"}, {33, "manual configuration"},
};

// Pads with zeros to at least the given number of digits and does not cut longer values: Hex(10,
// 2) gives "0A", while Hex(0x123, 2) stays "123". Callers that need a fixed width mask the value
// first.
QString Hex(uint32_t value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// Tests for the no-answer word alone. A collision or a garbled answer still counts as answered, so
// a caller that needs a plain byte must check the range or mask the word itself.
bool Answered(int word) { return word != DaliNoAnswer; }

// Bits count from 0 at the low end: for the word 0x05, bit 0 and bit 2 give YES and bit 1 gives
// NO.
QString YesNo(int word, int bit) { return (word >> bit) & 1 ? QStringLiteral("YES") : QStringLiteral("NO"); }

// Whether ESC was pressed, after the window messages had their turn.
bool AbortAfterMessages()
{
    ProcessPendingMessages();
    return AbortRequested;
}

// Shown by RunDali2Setting in place of the caught exception's own message.
constexpr const char* CommunicationError = "Error in communication with DALI gateway";

// The instance arrays hold instances 0..31; a number outside would write past them.
void RequireInstance(int instance)
{
    // Instances count from 0 in the code but from 1 in the message, so index 0 is the user's
    // instance 1 and index 31 is instance 32. The setters call this before RunDali2Setting, so a
    // bad number reaches their caller as an exception and no frame is sent.
    if (instance < 0 || instance >= TDaliDevice::InstanceCount)
        throw Exception(QStringLiteral("Instance number must be a value between 1 and %1!").arg(TDaliDevice::InstanceCount));
}

} // namespace

// The span points at a constant table with static lifetime, so callers may keep it.
std::span<const TDali2CommandRow> Dali2Commands() { return CommandRows; }

// The result of the lookup is dereferenced without a test, so a command must have a row in
// CommandRows before it is used for a frame or a trace line.
const TDali2CommandRow& Dali2CommandRow(TDali2Command command)
{
    return *FindRow(CommandRows, command, &TDali2CommandRow::Command);
}

// Builds the frame from the command's table row. A negative address means broadcast and is tested
// first, so the instance and the ToInstance flag play no part then; for a device command the
// instance is ignored as well.
uint32_t Dali2Frame(TDali2Command command, int shortAddress, int instance)
{
    const TDali2CommandRow& row = Dali2CommandRow(command);
    if (shortAddress < 0)
        return Dali2BroadcastFrame(row.Opcode);
    return row.ToInstance ? Dali2InstanceFrame(shortAddress, instance, row.Opcode)
                          : Dali2DeviceFrame(shortAddress, row.Opcode);
}

// The mask keeps the 24 bits of a control device frame, so the number always has six digits. Frame
// 0x01FE30 with QueryDeviceStatus reads "DALI24:0x01FE30:QUERY DEVICE STATUS".
QString Dali2TraceText(uint32_t frame, TDali2Command command)
{
    return QStringLiteral("DALI24:0x") + Hex(frame & 0xFFFFFF, 6) + QLatin1Char(':')
           + QLatin1String(Dali2CommandRow(command).Name);
}

void TDaliConverter::Trace(const QString& text)
{
    // The edition decides whether trace lines are written; callers build the text either way, so
    // it must not have side effects they rely on.
    if (Edition().DaliTraceWritten)
        WriteTraceLine(DaliTraceModule, text);
}

void TDaliConverter::StartQuiescenceMode()
{
    // Address -1 makes this a broadcast: the control devices on the line are told to hold back
    // their own event messages, which could otherwise collide with the setting frames.
    WriteCommand(4, 0, Dali2Frame(C::StartQuiescenceMode, -1), 2);
    // Holds the caller back before the first setting frame, so the devices have time to go quiet.
    Sleep(1000);
}

void TDaliConverter::StopQuiescenceMode()
{
    // Also a broadcast, the counterpart of StartQuiescenceMode. Without it the devices would go on
    // holding back their events after the setting is done.
    WriteCommand(4, 0, Dali2Frame(C::StopQuiescenceMode, -1), 2);
}

// ---- finding and reading ---------------------------------------------------------------------

int TDaliConverter::QueryDali2DeviceInfo(int shortAddress, std::vector<TDaliDeviceStateRow>* rows)
{
    // Returns the short address if the device answered at least one of three queries, and -1 if it
    // answered none. After ESC it returns 0, which is also a valid short address, so a caller has
    // to look at AbortRequested to tell the two apart. Without rows it merely probes for presence.
    const int a = shortAddress;
    int answers[3];
    // The order must match the names in the structured binding below: capabilities, status, count.
    const TDali2Command queries[] = {C::QueryDeviceCapabilities, C::QueryDeviceStatus, C::QueryNumberOfInstances};
    for (size_t i = 0; i < std::size(queries); ++i) {
        const uint32_t frame = Dali2Frame(queries[i], a);
        // Traced before the query goes out, so the line is there even if the query throws.
        Trace(Dali2TraceText(frame, queries[i]));
        answers[i] = Dali2Query(frame);
        if (AbortAfterMessages())
            return 0;
    }
    const auto [capabilities, status, count] = answers;
    // One answer is enough to count as present; the values that stayed silent are listed as N/A.
    if (!Answered(capabilities) && !Answered(status) && !Answered(count))
        return -1;
    if (!rows)
        return a;

    // The first column shows the address counted from 1. The reference to SubItems taken next
    // stays valid because no further row is added in this function.
    rows->push_back({QString::number(a + 1), false, {}});
    QStringList& items = rows->back().SubItems;
    const QString na = QStringLiteral("N/A");
    // The sub-items are positional, so a missing answer must still add its columns: two for
    // capabilities, one for the count, seven for status and one for the instance types, eleven
    // together.
    items << (Answered(capabilities) ? YesNo(capabilities, 0) : na) << (Answered(capabilities) ? YesNo(capabilities, 1) : na);
    items << (Answered(count) ? QString::number(count) : na);
    // Bit 0 of the status is the error flag and gets its own wording; bits 1 to 6 follow as YES or
    // NO.
    items << (Answered(status) ? ((status & 1) ? QStringLiteral("ERROR") : QStringLiteral("OK")) : na);
    for (int bit = 1; bit <= 6; ++bit)
        items << (Answered(status) ? YesNo(status, bit) : na);
    // Without a count there is no telling which instances to ask, so the type column is filled
    // with N/A to keep the column count.
    if (!Answered(count)) {
        items << na;
        return a;
    }
    QStringList types;
    // The count comes from the device, so it is capped at InstanceCount. ESC in this loop leaves
    // the row in the list without its type column.
    for (int n = 0; n < count && n < TDaliDevice::InstanceCount; ++n) {
        if (AbortAfterMessages())
            return 0;
        const uint32_t frame = Dali2Frame(C::QueryInstanceType, a, n);
        Trace(Dali2TraceText(frame, C::QueryInstanceType));
        const int type = Dali2Query(frame);
        // Instances are labelled from 0 here, unlike the device number: a device with a push
        // button and an instance of type 6 gives "I0:push button,I1:Unknown:06".
        QString text = QStringLiteral("I%1:").arg(n);
        if (!Answered(type))
            text += na;
        else if (const auto* name = FindRow(InstanceTypeNames, type))
            text += QLatin1String(name->Text);
        else
            text += QStringLiteral("Unknown:") + Hex(type & 0xFF, 2);
        types << text;
    }
    items << types.join(QLatin1Char(','));
    return a;
}

void TDaliConverter::ReadDali2Device(int index)
{
    // The index must name an existing device, as the pointer is dereferenced at once.
    TDaliDevice& d = *devices->GetDevice(index);
    // Checked before anything is reset, so an ESC already pending leaves the earlier image
    // untouched. A later ESC returns with the image partly filled.
    if (AbortAfterMessages())
        return;
    const int a = d.short_address;
    const QString device = QString::number(a + 1);

    // Resetting first lets an unanswered query show as unknown (-1) instead of leaving a value
    // from an earlier read.
    d.device_capabilities = d.device_status = d.nr_of_instance = -1;
    d.device_groups = -1;
    d.MEM_LEN.fill(-1);
    // 0xFFFF lies outside the range of a byte, so an unread location stays distinct from one that
    // really holds 0xFF.
    for (auto& bank : d.memory_bank)
        bank.fill(0xFFFF);
    for (const auto& q : InstanceQueries)
        (d.*q.Field).fill(-1);
    for (const auto& q : TypeQueries)
        (d.*q.Field).fill(-1);

    // Returns the raw word, no-answer included, so each use must test it with Answered. The
    // instance matters just for the rows marked ToInstance.
    auto ask = [&](TDali2Command command, int instance = 0) { return Dali2Query(Dali2Frame(command, a, instance)); };
    struct TDeviceQuery {
        TDali2Command Command;
        int32_t TDaliDevice::*Field;
    };
    for (const TDeviceQuery& q : {TDeviceQuery{C::QueryDeviceCapabilities, &TDaliDevice::device_capabilities},
                                  TDeviceQuery{C::QueryDeviceStatus, &TDaliDevice::device_status},
                                  TDeviceQuery{C::QueryNumberOfInstances, &TDaliDevice::nr_of_instance}})
        if (const int word = ask(q.Command); Answered(word))
            d.*q.Field = word;
    const TDali2Command groupQueries[] = {C::QueryDeviceGroups0, C::QueryDeviceGroups1, C::QueryDeviceGroups2,
                                          C::QueryDeviceGroups3};
    // Each answer carries eight groups, lowest first: 0x01, 0x00, 0x80, 0x00 give 0x00800001,
    // groups 0 and 23. The 64-bit casts keep a full mask of 0xFFFFFFFF apart from -1 for unknown.
    // If the first byte is missing, the value stays -1, because OR-ing into -1 changes nothing.
    for (int k = 0; k < 4; ++k)
        if (const int word = ask(groupQueries[k]); Answered(word))
            d.device_groups = k == 0 ? int64_t(uint32_t(word)) : d.device_groups | int64_t(word) << (8 * k);

    for (int b = 0; b < TDaliDevice::BankCount; ++b) {
        // DTR1 selects the bank and DTR0 the location. Location 0 of a bank holds the address of
        // its last location, which serves as the length.
        Dali2Send(Dali2Dtr1Dtr0Frame(uint8_t(b), 0));
        // A bank ends at location 255: any other word (a collision, a garbled answer) is no
        // length, so the bank is not read rather than read past its end.
        if (const int word = ask(C::ReadMemoryLocation); Answered(word) && word <= 0xFF)
            d.MEM_LEN[size_t(b)] = word;
    }
    // The lengths are known by now; a bank whose length stayed -1 is skipped and keeps its 0xFFFF
    // filling.
    for (int b = 0; b < TDaliDevice::BankCount; ++b) {
        const int length = d.MEM_LEN[size_t(b)];
        if (length == -1)
            continue;
        auto& bank = d.memory_bank[size_t(b)];
        bank[0] = uint16_t(length);
        // The length is the last location and so is included: with 15, locations 1 to 15 are read,
        // location 0 having been stored above. With 0 the loop does not run, which also keeps the
        // division in the progress away from zero.
        for (int i = 1; i <= length; ++i) {
            if (AbortAfterMessages())
                return;
            ShowStatusText(QStringLiteral("Read DALI 2.0 device %1 memory bank %2").arg(device).arg(b), i * 1000 / length + 1);
            // The device moves DTR0 on by itself after every read.
            if (i == 1)
                Dali2Send(Dali2Dtr1Dtr0Frame(uint8_t(b), 1));
            // The location is not named in the query: the device uses DTR1 and DTR0, so no other
            // frame that changes them may be put into this loop.
            const int word = ask(C::ReadMemoryLocation);
            // The mask keeps stored answers within a byte, leaving 0xFFFF to mean no answer.
            bank[size_t(i)] = Answered(word) ? uint16_t(word & 0xFF) : uint16_t(0xFFFF);
        }
        ShowStatusText(QStringLiteral("Finished readout DALI 2.0 device %1 memory bank %2").arg(device).arg(b), 1000);
    }

    if (d.nr_of_instance != -1) {
        const int count = d.nr_of_instance;
        // The unsigned comparison and the InstanceCount limit keep n inside the instance arrays
        // whatever count was reported. A count of 0 skips the loop, so the progress never divides
        // by it; with a count of 4 the progress runs 250, 500, 750, 1000.
        for (int n = 0; uint32_t(n) < uint32_t(count) && n < TDaliDevice::InstanceCount; ++n) {
            if (AbortAfterMessages())
                return;
            ShowStatusText(QStringLiteral("Read DALI 2.0 device %1 instance %2 from %3").arg(device).arg(n + 1).arg(count),
                           (n * 1000 + 1000) / count);
            for (const auto& q : InstanceQueries)
                if (const int word = ask(q.Command, n); Answered(word)) {
                    auto field = (d.*q.Field)[size_t(n)];
                    field = q.Shift == 0 ? word : field | word << q.Shift;
                }
            const int type = d.instance_type[size_t(n)];
            for (const auto& q : TypeQueries)
                if (q.Type == type)
                    if (const int word = ask(q.Command, n); Answered(word))
                        (d.*q.Field)[size_t(n)] = word;
        }
        ShowStatusText(QStringLiteral("Finished readout of all %1 DALI 2.0 instances of DALI 2.0 device %2").arg(count).arg(device),
                       1000);
    }
    ProcessPendingMessages();
}

// ---- settings ----------------------------------------------------------------------------------

void TDaliConverter::RunDali2Setting(const QString& firstText, const QString& successText, const QString& traceText,
                                     const std::function<void()>& steps)
{
    // The frame around each setting: open, quiet the line, run the steps, report. A std::exception
    // from any of these becomes a status text, so the caller is not told by an exception that the
    // setting failed. Steps update the device fields as they go, and fields changed before a
    // failure keep their new values.
    try {
        OpenDali(false, true);
        DoStatus(firstText, 0);
        StartQuiescenceMode();
        steps();
        // Reached after the steps have finished without throwing, so the trace line records a
        // completed setting.
        Trace(traceText);
        DoStatus(successText, 1000);
    } catch (const std::exception&) {
        DoStatus(QLatin1String(CommunicationError), 1000);
    }
    // The line leaves quiescence and the gateway is closed whatever happened; an error of these
    // steps goes to the caller once the close has run.
    try {
        StopQuiescenceMode();
    } catch (...) {
        // Closes before rethrowing, so a failed stop does not leave the gateway open; the bare
        // throw passes on the original exception.
        Close();
        throw;
    }
    Close();
}

void TDaliConverter::SetDali2DeviceGroups(TDaliDevice& device, uint32_t mask)
{
    // The 32 groups are set in two halves of 16. In each half the device is first removed from all
    // 16 groups and then added to those in the mask, because the add command alone would leave old
    // memberships standing.
    const int a = device.short_address;
    const QString busy = QStringLiteral("Setting DALI 2.0 device %1 groups ...").arg(a + 1);
    RunDali2Setting(busy, QStringLiteral("Setting DALI 2.0 device %1 groups was successfull!").arg(a + 1),
                    QStringLiteral("DALI 2.0 set device %1 groups:0x%2").arg(a + 1).arg(Hex(mask, 8)), [&] {
        const uint8_t none = 0xFF;
        // The group commands take their 16-bit mask from DTR2 (high byte) and DTR1 (low byte), so
        // the registers must be loaded before each command. Both at 0xFF select the whole half.
        Dali2Send(Dali2Dtr2Dtr1Frame(none, none));
        Dali2Configure(Dali2Frame(C::RemoveFromDeviceGroupsLow, a));
        DoStatus(busy, 250);
        // Groups 0 to 15. For the mask 0x00010003 this loads DTR2 with 0x00 and DTR1 with 0x03,
        // adding groups 0 and 1.
        Dali2Send(Dali2Dtr2Dtr1Frame(uint8_t(mask >> 8), uint8_t(mask)));
        Dali2Configure(Dali2Frame(C::AddToDeviceGroupsLow, a));
        DoStatus(busy, 500);
        // Loaded again, since the add step before overwrote the registers with its own mask.
        Dali2Send(Dali2Dtr2Dtr1Frame(none, none));
        Dali2Configure(Dali2Frame(C::RemoveFromDeviceGroupsHigh, a));
        DoStatus(busy, 750);
        // Groups 16 to 31 from the upper half of the mask; 0x00010003 gives DTR1 0x01, which is
        // group 16.
        Dali2Send(Dali2Dtr2Dtr1Frame(uint8_t(mask >> 24), uint8_t(mask >> 16)));
        Dali2Configure(Dali2Frame(C::AddToDeviceGroupsHigh, a));
        // Updated after the last command, so an exception on the way leaves the old value here
        // even if the device has already taken part of the change.
        device.device_groups = int64_t(mask);
    });
}

void TDaliConverter::SetApplicationController(TDaliDevice& device, bool enable)
{
    const int a = device.short_address;
    struct TTexts {
        const char *First, *Success, *Trace;
    };
    constexpr TTexts activate{"Activating DALI 2.0 device %1 application controller...",
                              "DALI 2.0 device %1 application controller activated successfully!",
                              "DALI 2.0 Activate application controller:%1"};
    constexpr TTexts deactivate{"Deactivating DALI 2.0 device %1 application controller...",
                                "DALI 2.0 device %1 application controller deactivated successfully!",
                                "DALI 2.0 Deactivate application controller:%1"};
    // Chosen before the gateway is opened; the three texts share one placeholder, the device
    // number counted from 1.
    const TTexts& texts = enable ? activate : deactivate;
    RunDali2Setting(QString::fromLatin1(texts.First).arg(a + 1), QString::fromLatin1(texts.Success).arg(a + 1),
                    QString::fromLatin1(texts.Trace).arg(a + 1), [&] {
        Dali2Configure(Dali2Frame(enable ? C::EnableApplicationController : C::DisableApplicationController, a));
        // A capability that was never read stays unknown.
        if (device.device_capabilities != -1)
            device.device_capabilities = enable ? device.device_capabilities | 1 : device.device_capabilities & ~1;
    });
}

void TDaliConverter::SetDali2InstanceGlobals(TDaliDevice& device, int instance, int scheme, int priority,
                                             int primaryGroup, int group1, int group2, bool enable)
{
    RequireInstance(instance);
    const int a = device.short_address, n = instance;
    const auto i = size_t(n);
    RunDali2Setting(QStringLiteral("Setting DALI 2.0 device %1 instance %2 globals ").arg(a + 1).arg(n + 1),
                    QStringLiteral("Setting of DALI 2.0 device %1 instance %2 globals successful!").arg(a + 1).arg(n + 1),
                    QStringLiteral("DALI 2.0 device %1 set all instance globals for instance %2").arg(a + 1).arg(n + 1), [&] {
        // DTR0 carries the value for the command that follows, so each pair must stay together and
        // in this order. Scheme and priority are sent as passed, without the offset the groups
        // use.
        Dali2Send(Dali2Dtr0Frame(uint8_t(scheme)));
        Dali2Configure(Dali2Frame(C::SetEventScheme, a, n));
        device.instance_event_scheme[i] = scheme;
        Dali2Send(Dali2Dtr0Frame(uint8_t(priority)));
        Dali2Configure(Dali2Frame(C::SetEventPriority, a, n));
        device.instance_event_priority[i] = priority;
        // Group codes are one higher than the group number, which leaves 0 for "do not change".
        // Code 1 sends group 0 and code 32 sends group 31.
        const int codes[] = {primaryGroup, group1, group2};
        for (size_t k = 0; k < std::size(GroupSettings); ++k) {
            if (codes[k] <= 0)
                continue;
            Dali2Send(Dali2Dtr0Frame(uint8_t(codes[k] - 1)));
            Dali2Configure(Dali2Frame(GroupSettings[k].Command, a, n));
            (device.*GroupSettings[k].Field)[i] = codes[k] - 1;
        }
        // Sent after the other globals, so the instance is switched on once its scheme, priority
        // and groups are in place. The choice lies in the command itself, so DTR0 is not loaded.
        Dali2Configure(Dali2Frame(enable ? C::EnableInstance : C::DisableInstance, a, n));
        // Bit 1 of a known status is kept in step with this: enabling turns 0x01 into 0x03, and
        // disabling turns it back into 0x01.
        device.instance_enabled[i] = enable ? 1 : 0;
        // A status that was never read stays unknown.
        if (const int32_t status = device.instance_status[i]; status != -1)
            device.instance_status[i] = enable ? status | 2 : status & ~2;
    });
}

void TDaliConverter::SetDali2InstanceTimers(TDaliDevice& device, int instance, int instanceType, int deadtime, int hold,
                                            int report, int shortTimer, int doubleTimer, int repeat, int stuck,
                                            int hysteresis, int hysteresisMin)
{
    RequireInstance(instance);
    const int a = device.short_address, n = instance;
    const QString busy = QStringLiteral("Setting DALI 2.0 device %1 instance %2 timers ").arg(a + 1).arg(n + 1);
    // Starts uninitialised, so each TTimerCode needs its assignment below; a new enumerator
    // without one would be read as garbage.
    int codes[TimerCodeCount];
    codes[Deadtime] = deadtime;
    codes[Hold] = hold;
    codes[Report] = report;
    codes[Short] = shortTimer;
    codes[Double] = doubleTimer;
    codes[Repeat] = repeat;
    codes[Stuck] = stuck;
    codes[Hysteresis] = hysteresis;
    codes[HysteresisMin] = hysteresisMin;
    RunDali2Setting(busy, QStringLiteral("Setting of DALI 2.0 device %1 instance %2 timers successful!").arg(a + 1).arg(n + 1),
                    QStringLiteral("DALI 2.0 device %1 set all instance timers for instance %2").arg(a + 1).arg(n + 1), [&] {
        // Walks the rows of the given type alone, so arguments for timers of other types are
        // ignored. A type without rows sends no timer.
        for (const TTimerSetting& t : TimerSettings) {
            if (t.Type != instanceType)
                continue;
            // A code is the timer value plus one, and 0 or less leaves the timer as it is. Code 26
            // sends 25 and stores 25. DTR0 holds a byte, so codes up to 256 fit.
            if (const int k = codes[t.Code]; k > 0) {
                Dali2Send(Dali2Dtr0Frame(uint8_t(k - 1)));
                Dali2Configure(Dali2Frame(t.Command, a, n));
                (device.*t.Field)[size_t(n)] = k - 1;
            }
            // Outside the test above, so the progress moves on even when a timer is skipped.
            if (t.ProgressAfter > 0)
                DoStatus(busy, t.ProgressAfter);
        }
    });
}

void TDaliConverter::SetDali2InstanceEvents(TDaliDevice& device, int instance, int /*instanceType*/,
                                            const std::array<bool, 8>& flags)
{
    RequireInstance(instance);
    const int a = device.short_address, n = instance;
    const QString busy = QStringLiteral("Setting DALI 2.0 device %1 instance %2 events ").arg(a + 1).arg(n + 1);
    RunDali2Setting(busy, QStringLiteral("Setting of DALI 2.0 device %1 instance %2 events successful!").arg(a + 1).arg(n + 1),
                    QStringLiteral("DALI 2.0 device %1 set all instance events for instance %2").arg(a + 1).arg(n + 1), [&] {
        DoStatus(busy, 333);
        // Flag k becomes bit k: with flags 0 and 2 set, the filter is 0x05.
        uint8_t filter = 0;
        for (size_t k = 0; k < flags.size(); ++k)
            if (flags[k])
                filter |= uint8_t(1u << k);
        Dali2Send(Dali2Dtr0Frame(filter));
        // The event filter is 24 bits wide and taken from DTR2, DTR1 and DTR0. The upper two bytes
        // are cleared explicitly, as they could still hold values from earlier commands; bits 8 to
        // 23 are therefore switched off.
        Dali2Send(Dali2Dtr1Frame(0));
        Dali2Send(Dali2Dtr2Frame(0));
        DoStatus(busy, 666);
        Dali2Configure(Dali2Frame(C::SetEventFilter, a, n));
        // The eight flags are the whole filter now, which matches the zeros sent for the upper
        // bytes.
        device.instance_event_filter[size_t(n)] = filter;
    });
}
