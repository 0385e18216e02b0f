#pragma once

// The DALI-2 gateway's table of eight device-type slots, written and read over its ASCII
// command channel: each slot holds a catalogue key and up to four value ranges of the device's
// instances.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

class TDaliConverter;
struct TDali20DeviceData;

constexpr int Dali2SlotCount = 8;
// Item index per slot: a catalogue index, the catalogue's count for "Unknown device", -1 for a
// list without a selection.
using TDali2SlotIndexes = std::array<int, Dali2SlotCount>;

// What follows "AD20D:" for a slot: the entry's key and the (minimum, maximum) pairs of its
// parameter indexes 0..3 as eight-digit 32-bit hex fields; for no entry the empty-slot pair.
QString Dali2SlotArgument(const TDali20DeviceData* entry);

// One answer to "RD20D:<slot>".
struct TDali2SlotReply {
    enum TKind { NoDeviceData, Key, WrongAnswer, BadKey, BadValue } Kind = WrongAnswer;
    uint32_t KeyValue = 0;
};
TDali2SlotReply ParseDali2SlotReply(const QByteArray& answer, int unit, int slot);

// "#<unit>,D20DEVICE:I:<slot>=": the head a slot's answer must carry.
QByteArray Dali2SlotReplyHead(int unit, int slot);

// Clears the gateway's table and writes the eight slots from the catalogue entries at the
// indexes; statuses as it goes. Any failure (a refused send, no answer, an answer other than the
// one required, a list without a selection, a connection fault) stops at once with the
// communication-error status. Opens and closes the gateway.
void WriteDali2Slots(TDaliConverter& gateway, const TDali2SlotIndexes& indexes);

// Reads the eight slots back as catalogue indexes ("Unknown device" for an empty slot or a key
// the catalogue lacks). On any failure the communication-error status and every slot "Unknown
// device". Opens and closes the gateway.
TDali2SlotIndexes ReadDali2Slots(TDaliConverter& gateway);
