#pragma once

#include "platform/Numbertext.h"

// The meter scans and meter commands of an M-Bus gateway, on a gateway the caller has opened and
// put into transparent mode: the primary scan over an address range, the stepping of the
// secondary search, and the read of one configured meter's data. They report through a feedback
// the window binds (status bar with message pump, the ESC flag); the device frame around them
// (busy mode, open, restart, close) is the caller's.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class TMBusConverter;

struct TMBusScanFeedback {
    std::function<void(const QString& text, int progress)> ShowStatus; // repaints and pumps
    std::function<bool()> AbortRequested;
    std::function<void()> LowerAbortFlag;
};

// The primary range as the scan takes it: both ends clamped to 0..255, swapped when the end lies
// below the start.
struct TMBusScanRange {
    int Start = 1;
    int End = 251;
};
TMBusScanRange ClampScanRange(int start, int end);

// Tries every address of the range but 255: a configured address is skipped, a meter that
// answers is added with its datapoints (a meter whose identification number is configured is
// refused on the newer group). Returns the address at which ESC stopped the scan (the flag
// lowered), nullopt for a completed range. A full meter list raises; meters added stay.
std::optional<int> ScanPrimaryAddresses(TMBusConverter& converter, const TMBusScanRange& range,
                                        const TMBusScanFeedback& feedback);

// Steps the secondary search from its start until it ends or ESC is raised (the flag stays set).
// True when ESC stopped it.
bool RunSecondarySearch(TMBusConverter& converter, const TMBusScanFeedback& feedback);

// Reads the configured meter anew (by secondary address when it is in secondary addressing
// mode, else by its primary address) and replaces its datapoints; the meter keeps its caption,
// addresses and poll values. Raises the command's failure text when the meter cannot be
// addressed or sends no complete readout; the meter is unchanged then.
void ReadMeterData(TMBusConverter& converter, int meterIndex,
                   const std::function<void(const QString& text, int progress)>& showStatus);

// The target of the application reset from the start field: 254 for a text that is no number,
// nullopt for a number outside 0..255 (the telegram carries one byte).
std::optional<uint8_t> ApplicationResetAddress(const QString& text);

// A poll delay or repeat count of the meter page (named as its label): 16 bits, a text that is no
// number standing for 65535, the unset value.
TNumberField PollField(const QString& name);
