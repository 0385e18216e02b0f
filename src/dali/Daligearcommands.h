#pragma once

// The command bytes of DALI control gear and the special frames that the lamp operations of both
// builds send, one table for all of them.

#include <cstdint>

namespace DaliGear {

// Command bytes to a short address and the special frames, by their names in IEC 62386-102/209.
enum DaliGearCommand : uint8_t {
    StoreMaxLevel = 42,
    StoreMinLevel = 43,
    StoreSystemFailureLevel = 44,
    StorePowerOnLevel = 45,
    StoreFadeTime = 46,
    StoreFadeRate = 47,
    StoreScene = 64,            // + scene
    AddToGroup = 96,            // + group
    RemoveFromGroup = 112,      // + group
    QueryStatus = 144,
    QueryContentDtr = 152,
    QueryDeviceType = 153,
    QueryPhysicalMinimum = 154,
    QueryActualLevel = 160,
    QueryMaxLevel = 161,
    QueryMinLevel = 162,
    QueryPowerOnLevel = 163,
    QuerySystemFailureLevel = 164,
    QueryFadeTimeRate = 165,
    QuerySceneLevel = 176,      // + scene
    QueryGroupsLow = 192,
    QueryGroupsHigh = 193,
    ReadMemoryLocation = 197,
    // Device-type commands, valid right after ENABLE DEVICE TYPE.
    SetTemporaryX = 224,
    SetTemporaryY = 225,
    Activate = 226,
    SetTemporaryTc = 231,
    SetTemporaryPrimary = 234,
    SetTemporaryRgb = 235,
    SetTemporaryWaf = 236,
    QueryDt6GearType = 237,
    QueryDt6DimmingCurve = 238,
    QueryDt6PossibleOperatingModes = 239,
    QueryDt6Features = 240,
    QueryDt6FailureStatus = 241,
    StoreTcLimit = 242,
    StoreGearFeatures = 243,    // with the lamp's own type: the gateway's data-mode switch
    QueryDt8GearFeatures = 247,
    QueryDt8ColourStatus = 248,
    QueryColourTypeFeatures = 249,
    QueryColourValue = 250,
    QueryRgbwafControl = 251,
    QueryDt6OperatingMode = 252,
    QueryDt6FastFadeTime = 253,
    QueryDt6MinFastFadeTime = 254,
};

constexpr uint16_t SetDtr0 = 0xA300;
constexpr uint16_t SetDtr1 = 0xC300;
constexpr uint16_t SetDtr2 = 0xC500;
constexpr uint16_t EnableDeviceType = 0xC100;

} // namespace DaliGear
