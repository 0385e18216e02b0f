#pragma once

// What the DALI-2 device page asks of the line: finding devices address by address, letting a
// device identify itself, and giving a device a new short address (swapping with the device
// that holds it). The caller opens and closes the gateway and, for the search, starts quiescence;
// every caller of the search and of the address change stops quiescence in the end. These raise
// on a failed transfer.

#include <QString>

#include <functional>

class TDaliConverter;
class TDaliDevice;

// The frames of these commands (IEC 62386-103): device commands to a short address.
constexpr uint8_t Dali2IdentifyDevice = 0x00;
constexpr uint8_t Dali2SetShortAddress = 0x14;      // from DTR0
constexpr uint8_t Dali2QueryNumberOfInstances = 0x35;

struct TDali2SearchEnd {
    bool Aborted = false;
    int ShortAddress = 0;   // where the search was stopped
};

// Asks short addresses 0..63 in turn, skipping those a device of the gateway already holds
// (no query, no wait); a device that answers is added under the gateway's DALI-2 folder and read.
// `found` hears of it first (the page logs it). ESC stops the search at the current address.
// Statuses as it goes; the closing status is the search's own.
TDali2SearchEnd SearchDali2Devices(TDaliConverter& gateway, const std::function<void(int shortAddress)>& found);

// IDENTIFY DEVICE to the short address, sent twice, with its statuses.
void IdentifyDali2Device(TDaliConverter& gateway, int shortAddress);

enum class TDali2AddressChange { Moved, Swapped, NoSpare };
// Gives the device the new short address (0..63, not its own); starts quiescence after its first
// status. A free address is set through
// DTR0; a taken one is swapped with its holder through a spare of 63, 62 or 61; with none free
// nothing changes. The project's devices follow the line's.
TDali2AddressChange ChangeDali2ShortAddress(TDaliConverter& gateway, TDaliDevice& device, int newAddress);
