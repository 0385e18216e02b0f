#pragma once

// What the gateway sends to DALI-2 control devices (IEC 62386-103): the 24-bit forward frames,
// the commands with the names the traces give them, and the row of the device-state list.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

// Bits 23-16 address byte, 15-8 instance byte, 7-0 opcode or data.
constexpr uint8_t Dali2DeviceInstanceByte = 0xFE;
constexpr uint32_t Dali2DeviceFrame(int shortAddress, uint8_t opcode)
{
    return uint32_t(shortAddress & 0x3F) << 17 | 0x1FE00u | opcode;
}
constexpr uint32_t Dali2InstanceFrame(int shortAddress, int instance, uint8_t opcode)
{
    return uint32_t(shortAddress & 0x3F) << 17 | 0x10000u | uint32_t(instance & 0x1F) << 8 | opcode;
}
constexpr uint32_t Dali2BroadcastFrame(uint8_t opcode) { return 0xFFFE00u | opcode; }
constexpr uint32_t Dali2Dtr0Frame(uint8_t data) { return 0xC13000u + data; }
constexpr uint32_t Dali2Dtr1Frame(uint8_t data) { return 0xC13100u + data; }
constexpr uint32_t Dali2Dtr2Frame(uint8_t data) { return 0xC13200u + data; }
constexpr uint32_t Dali2Dtr1Dtr0Frame(uint8_t dtr1, uint8_t dtr0) { return 0xC70000u + dtr1 * 256u + dtr0; }
constexpr uint32_t Dali2Dtr2Dtr1Frame(uint8_t dtr2, uint8_t dtr1) { return 0xC90000u + dtr2 * 256u + dtr1; }

// The commands the device operations send. Instance-type commands carry their type in the name
// ("IT1:" push button, "IT2:" analogue input, "IT3:" occupancy sensor, "IT0,4:" types 0 and 4).
enum class TDali2Command : uint8_t {
    EnableApplicationController, DisableApplicationController,
    AddToDeviceGroupsLow, AddToDeviceGroupsHigh, RemoveFromDeviceGroupsLow, RemoveFromDeviceGroupsHigh,
    StartQuiescenceMode, StopQuiescenceMode,
    QueryDeviceStatus, QueryNumberOfInstances, ReadMemoryLocation,
    QueryDeviceGroups0, QueryDeviceGroups1, QueryDeviceGroups2, QueryDeviceGroups3,
    QueryDeviceCapabilities,
    SetEventPriority, EnableInstance, DisableInstance, SetPrimaryInstanceGroup, SetInstanceGroup1,
    SetInstanceGroup2, SetEventScheme, SetEventFilter,
    QueryInstanceType, QueryResolution, QueryInstanceError, QueryInstanceStatus, QueryEventPriority,
    QueryInstanceEnabled, QueryPrimaryInstanceGroup, QueryInstanceGroup1, QueryInstanceGroup2,
    QueryEventScheme, QueryEventFilter0, QueryEventFilter1, QueryEventFilter2,
    IT1SetShortTimer, IT1SetDoubleTimer, IT1SetRepeatTimer, IT1SetStuckTimer,
    IT1QueryShortTimer, IT1QueryShortTimerMin, IT1QueryDoubleTimer, IT1QueryDoubleTimerMin,
    IT1QueryRepeatTimer, IT1QueryStuckTimer,
    IT2SetReportTimer, IT2SetDeadtimeTimer, IT2QueryDeadtimeTimer, IT2QueryReportTimer, IT2QuerySwitch,
    IT3SetHoldTimer, IT3SetReportTimer, IT3SetDeadtimeTimer,
    IT3QueryDeadtimeTimer, IT3QueryHoldTimer, IT3QueryReportTimer,
    IT4SetReportTimer, IT4SetHysteresis, IT4SetDeadtimeTimer, IT4SetHysteresisMin,
    IT4QueryHysteresisMin, IT4QueryDeadtimeTimer, IT4QueryReportTimer, IT4QueryHysteresis,
};

struct TDali2CommandRow {
    TDali2Command Command;
    uint8_t Opcode;
    bool ToInstance; // instance byte n, else 0xFE (the device)
    const char* Name;
};

std::span<const TDali2CommandRow> Dali2Commands();
const TDali2CommandRow& Dali2CommandRow(TDali2Command command);
// The command to short address A (and instance n for an instance command); broadcast for the
// address -1.
uint32_t Dali2Frame(TDali2Command command, int shortAddress, int instance = 0);
// "DALI24:0x" + the frame's six hex digits + ":" + the command's name.
QString Dali2TraceText(uint32_t frame, TDali2Command command);

// One row of the device-state list: the caption (short address + 1), its check mark and the
// texts of the other columns.
struct TDaliDeviceStateRow {
    QString Caption;
    bool Checked = false;
    QStringList SubItems;
};
