#pragma once

#include "comm/Baseconverter.h"
#include "comm/Ownedlist.h"
#include "comm/Projectitem.h"
#include "dali/Dalideviceops.h"
#include "dali/Dalitable.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TXmlElement;
class TXmlWriter;
struct TDaliLampStateRow;
using TDaliLampStateRows = std::vector<TDaliLampStateRow>;

// A DALI value with the width it was read or is to be written with: 8 (levels 0..254, 255 MASK)
// or 16 (levels 0..65279, 65280..65535 MASK); -1 is no value.
struct DaliValueWidth {
    int32_t Value = -1;
    int32_t Width = 16;
    bool operator==(const DaliValueWidth&) const = default;
};

// The device-type 8 (colour) part of a lamp, from DT8_GearFeatures to the end of the record:
// Assign copies it as a whole. Only the status bytes and the scene colours are saved. The scene
// colours take memory only once one differs from the rest (most lamps have no colour).
struct TDaliLampColour {
    int32_t DT8_GearFeatures = 65535;       // 65535: no value
    int32_t DT8_ColourStatus = 65535;
    int32_t DT8_ColourTypeFeatures = 65535;
    int32_t DT8_RGBWAFControl = 65535;
    int32_t actual_level = -1;              // last QUERY ACTUAL LEVEL; not saved
    // Index k read with selector 224 + k: 0 x, 1 y, 2 Tc (mirek), 3..8 primary 0..5, 9..14 red,
    // green, blue, white, amber, free colour, 15 RGBWAF control, 16 colour type. Not saved.
    std::array<int32_t, 17> DT8_ActualColour;
    int32_t DT8_DataMode = 8;               // width of DT8_ActualColour
    static constexpr int SceneColourCount = 15;
    TDaliTable<int32_t, 16 * SceneColourCount> DT8_Scene{-1};         // [scene * 15 + colour index]
    TDaliTable<uint8_t, 16 * SceneColourCount> DT8_SceneDataMode{8};  // their width tags
    DaliValueWidth DT8_SystemFailure_X, DT8_SystemFailure_Y, DT8_PowerOn_X, DT8_PowerOn_Y;
    DaliValueWidth DT8_TcPhysicalCoolest, DT8_TcPhysicalWarmest, DT8_TcCoolest, DT8_TcWarmest;
    DaliValueWidth DT8_SystemFailure_Tc, DT8_PowerOn_Tc;
    std::array<DaliValueWidth, 6> DT8_SystemFailure_Primary, DT8_PowerOn_Primary;  // width 8
    std::array<DaliValueWidth, 6> DT8_SystemFailure_RGBWAF, DT8_PowerOn_RGBWAF;    // width 8

    TDaliLampColour();
    bool operator==(const TDaliLampColour&) const = default;
};

// A DALI lamp (control gear) of a gateway. Shown as a tree node (image 5) whose object is the
// lamp; the lamp keeps the link and clears the node's object when it goes. Every value is a
// 32-bit number (-1 = never read) with its width tag (8 or 16; any other tag shows "????").
class TDaliLamp : public TDaliLampColour, public TProjectItem {
public:
    // A new lamp; the older build's lamp has every scene deactivated (255).
    TDaliLamp();

    using TProjectItem::TreeNode;
    QString caption;
    // DaliLamp below a gateway without DALI-2, Dali10Lamp in a DALI-2 gateway's lamp folder:
    // the list that holds the lamp says which.
    TItemKind LampKind = TItemKind::DaliLamp;
    uint8_t short_address = 0;     // 0..63 (SetShortAddress refuses others)
    uint32_t long_address = 0;
    int32_t physical_min = 0, physical_min_dt = 8;
    int32_t min_value = 0, min_value_dt = 8;
    int32_t max_value = 254, max_value_dt = 8;
    int32_t startup_value = 128, startup_value_dt = 8;
    int32_t bus_fault_value = 192, bus_fault_value_dt = 8;
    int32_t dimming_time = 1, dimming_time_dt = 8;   // FADE TIME code 0..15
    int32_t dimming_rate = 1, dimming_rate_dt = 8;   // FADE RATE code 0..15
    std::array<int32_t, 16> scene{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int32_t, 16> sceneDT{};               // 0 until a scene is read, set or loaded
    uint16_t groups = 0;                             // bit g = member of group g
    int32_t device_type = 0;
    QString serial_number = QStringLiteral("N/A");
    // Device-type 6 answers; not saved, not copied.
    int32_t DT6_GearType = -1, DT6_DimmingCurve = -1, DT6_PossibleOperatingModes = -1,
            DT6_Features = -1, DT6_FailureStatus = -1, DT6_OperatingMode = -1,
            DT6_FastFadeTime = -1, DT6_MinFastFadeTime = -1;

    // Also the node's text when linked.
    void SetCaption(const QString& text);
    // 64 or more raises "Short address must be a value between 0 and 63!" and keeps the address.
    void SetShortAddress(uint8_t value);
    void SetLongAddress(uint32_t value) { long_address = value; }
    void SetDeviceType(int32_t value) { device_type = value; }
    void SetSerialNumber(const QString& value) { serial_number = value; }
    // The older build holds physical min <= min <= max as far as the order of the calls allows
    // (raising the other levels and the scenes to a new physical minimum) and keeps the fade
    // codes' low four bits; the current build stores each value as it is.
    void SetPhysicalMin(int32_t v);
    void SetPhysicalMinDt(int32_t v) { physical_min_dt = v; }
    void SetMinValue(int32_t v);
    void SetMinValueDt(int32_t v) { min_value_dt = v; }
    void SetMaxValue(int32_t v);
    void SetMaxValueDt(int32_t v) { max_value_dt = v; }
    void SetStartupValue(int32_t v) { startup_value = v; }
    void SetStartupValueDt(int32_t v) { startup_value_dt = v; }
    void SetBusFaultValue(int32_t v) { bus_fault_value = v; }
    void SetBusFaultValueDt(int32_t v) { bus_fault_value_dt = v; }
    void SetDimmingTime(int32_t v);
    void SetDimmingTimeDt(int32_t v) { dimming_time_dt = v; }
    void SetDimmingRate(int32_t v);
    void SetDimmingRateDt(int32_t v) { dimming_rate_dt = v; }
    // Scene 0..15, colour index 0..14; others raise "Index out of Range!" (they would lie
    // outside the lamp's record).
    void SetScene(int sceneIndex, int32_t value, int32_t width);
    int32_t GetScene(int sceneIndex) const;
    int32_t GetSceneDt(int sceneIndex) const;
    // A scene's level as a byte (255: deactivated); a scene number outside 0..15 raises "Index
    // out of Range!" and changes nothing.
    uint8_t GetSceneLevel(uint32_t sceneIndex) const;
    void SetSceneLevel(uint32_t sceneIndex, uint8_t level);
    void SetSceneColour(int sceneIndex, int colourIndex, int32_t value, uint8_t width);
    int32_t GetSceneColour(int sceneIndex, int colourIndex) const;
    uint8_t GetSceneColourDt(int sceneIndex, int colourIndex) const;
    // Group 0..15; others raise "Index out of Range!".
    bool InGroup(int group) const;

    void SetGroup(int group, bool member);
    void SetGroups(uint16_t mask) { groups = mask; }

    // Texts of the lamp page, the colour pages and the project report; numbers with a decimal
    // point use the user's decimal separator.
    // Kind 0 a level, 1 a fade time code, 2 a fade rate code (the lamp's own fields are not used).
    static QString ParameterText(int kind, int32_t value, int32_t width);
    // Scene 0..15: long form "127->50.0%", short form "127"; "????" and "MASK" as the values say.
    QString SceneText(int sceneIndex, bool longForm) const;
    // Colour index 0 x, 1 y, 2 Tc (mirek), 3..14 channels; always the long form.
    static QString ColourValueText(int colourIndex, int32_t value, int32_t width);
    // The scene's colour value with its width tag.
    QString SceneColourText(int sceneIndex, int colourIndex, bool longForm) const;

    TItemKind Kind() const override { return LampKind; }
    QString GetCaption() const override { return caption; }
    qint64 ModelBytes() const override;
    // A lamp of the same kind assigned from this one, without node.
    std::unique_ptr<TProjectItem> Clone() const override;

    // Caption (through SetCaption), addresses, device type, serial number, the seven parameters
    // with their widths, the scenes, the groups and the whole colour part; not the node, not the
    // kind and not the device-type 6 values.
    virtual void Assign(const TDaliLamp& source);
    // The 536 attributes of a "dalilamp" element, in their fixed order.
    virtual void SaveToXML(TXmlWriter& element) const;
    // Reads them back; required ones must be present, all must be numbers that fit their field.
    // What the element lacks takes its default.
    virtual void LoadFromXML(const TXmlElement& element);

private:
    // The values a load starts from: what an element without the optional attributes gives.
    void ClearForLoad();
};

// The text of a lamp's device_type ("LED lamp control gear" for 6, "Unknown device" for the codes
// the table lacks).
QString DaliDeviceTypeText(const TDaliLamp& lamp);

// The gateway's lamps; a full list raises SNoMoreDALILampsAllowed. Every lamp it takes becomes
// a lamp of the list's kind.
class TDaliLamps : public TOwnedList<TDaliLamp> {
public:
    explicit TDaliLamps(int capacity, TItemKind lampKind = TItemKind::DaliLamp);

    // Appends a lamp "Lamp <address + 1>" with its node (image 5) under the parent (none: no
    // node) and expands the parent. Address 255 takes the highest address in the list plus one
    // (at most 63; 0 for an empty list).
    TDaliLamp* Add(TTreeNode* parent, uint8_t shortAddress);
    // Raises the list-index error for an index outside the list.
    TDaliLamp* GetLamp(int index) const { return At(index); }

protected:
    void Adopt(TDaliLamp& lamp) override { lamp.LampKind = LampKind; }

private:
    TItemKind LampKind;
};

// A DALI-2 control device of a gateway: its short address, its tree node (image 6) and the last
// image of its device variables, 32 instances and memory banks 0..3. -1 is no value. A table of
// values takes memory only while its values differ: a device that was never read, or has a few
// instances, holds little.
class TDaliDevice : public TProjectItem {
public:
    static constexpr int InstanceCount = 32;
    static constexpr int BankCount = 4;
    static constexpr int BankSize = 256;
    using TInstanceValues = TDaliTable<int32_t, InstanceCount>;
    using TBank = TDaliTable<uint16_t, BankSize>;

    TDaliDevice() = default;

    using TProjectItem::TreeNode;
    QString caption;
    uint8_t short_address = 0;
    int32_t device_capabilities = 0;
    int32_t device_status = 0;
    int32_t nr_of_instance = 0;
    int64_t device_groups = 0;   // bit g = device group g (0..31); -1 = no value
    TInstanceValues instance_type{}, instance_status{}, instance_error{}, instance_resolution{},
        instance_event_priority{}, instance_enabled{}, instance_primary_instance_group{},
        instance_instance_group1{}, instance_instance_group2{}, instance_event_scheme{},
        instance_event_filter{};
    TInstanceValues IT0_deadtime_timer{}, IT0_report_timer{}, IT0_hysteresis{}, IT0_hysteresis_min{};
    TInstanceValues IT1_short_timer{}, IT1_short_timer_min{}, IT1_double_timer{},
        IT1_double_timer_min{}, IT1_repeat_timer{}, IT1_stuck_timer{};
    TInstanceValues IT2_deadtime_timer{}, IT2_report_timer{}, IT2_switch{};
    TInstanceValues IT3_deadtime_timer{}, IT3_hold_timer{}, IT3_report_timer{};
    TInstanceValues IT4_deadtime_timer{}, IT4_report_timer{}, IT4_hysteresis{}, IT4_hysteresis_min{};
    std::array<int32_t, BankCount> MEM_LEN{};
    std::array<TBank, BankCount> memory_bank{};

    void SetCaption(const QString& text);
    // 64 or more raises "Short address must be a value between 0 and 63!".
    void SetShortAddress(uint8_t value);
    TItemKind Kind() const override { return TItemKind::Dali20Device; }
    QString GetCaption() const override { return caption; }
    qint64 ModelBytes() const override;
    // A device assigned from this one (caption and short address), without node.
    std::unique_ptr<TProjectItem> Clone() const override;

    // Caption and short address only.
    virtual void Assign(const TDaliDevice& source);
    // The 2026 attributes of a "dali20device" element.
    virtual void SaveToXML(TXmlWriter& element) const;
    // Reads them back; caption and short address are required, a missing value is -1 (a memory
    // cell 0xFFFF, a bank length 0).
    virtual void LoadFromXML(const TXmlElement& element);
};

// "??:N/A" for an instance beyond 31 or without a type; else the type text ("1:Push button",
// "0x06:Unknown") and, once the status is known, ",Active"/",Inactive" and ",Error"/",No error".
QString DaliInstanceTypeText(const TDaliDevice& device, int instance);
// A timer value in milliseconds: "N/V" for -1, "500ms", "1s 500ms ->1.50s", "1m 30s 500ms ->1.51m".
QString DaliTimerText(uint32_t milliseconds);

// The gateway's DALI-2 devices; a full list raises SNoMoreDALIDevicesAllowed.
class TDaliDevices : public TOwnedList<TDaliDevice> {
public:
    explicit TDaliDevices(int capacity);

    // As TDaliLamps::Add: "Device <address + 1>", image 6.
    TDaliDevice* Add(TTreeNode* parent, uint8_t shortAddress);
    TDaliDevice* GetDevice(int index) const { return At(index); }
};

// One device type of the DALI-2 device catalogue.
struct TDali20DeviceData {
    int32_t key = 0;
    QString manufacturer, productName, orderNumber, orderCode, version;
    QString instances;          // without its brackets
    int32_t parameterCount = 0; // 1..32 for a catalogue line
    std::array<QString, 32> parameters; // without their brackets

    // The nth (1-based) parameter that reads as "INR<number>:<type> <name> <lowest>...<highest>
    // <unit>", when it is of the instance type: its instance number and range, true. Otherwise 0,
    // 0, 0xFFFF and false. The count runs over every parameter that reads, whatever its type.
    bool FindParameter(int instanceType, int nth, int* number, int* lowest, int* highest) const;
};

// The DALI-2 device catalogue "TULK-DALI20-DEVICES.cfg" of the program's folder. Every gateway
// holds it, read-only: one read of the file is shared by all of them while the file stays as it
// was, rather than copied into each.
class TDali20DevicesData : public TOwnedList<TDali20DeviceData> {
public:
    explicit TDali20DevicesData(int capacity) : TOwnedList(capacity) {}

    // Appends an entry; none (nothing added) when the list is full.
    TDali20DeviceData* Add(int32_t key, const QString& manufacturer, const QString& productName,
                           const QString& orderNumber, const QString& orderCode,
                           const QString& version, const QString& instances, int parameterCount);
    static bool SetParameter(TDali20DeviceData* entry, int i, const QString& text);
    // None when i is not below the count; a negative index raises the list-index error.
    const TDali20DeviceData* GetItem(int i) const;
    // First entry with the key, its index in *index; none and -1 when no entry has it.
    const TDali20DeviceData* FindByKey(int32_t key, int* index) const;
    // One text per entry ("manufacturer-productName-orderNumber-orderCode-version:instances"),
    // then "Unknown device": the items of the slot combos, item i = entry i.
    QStringList ComboItems() const;
    // What the list and its entries hold on the heap.
    qint64 HeapBytes() const;

    // The catalogue the file holds (at most the gateway's 200 entries); faults are reported
    // through the handler (a message for the user: the caption "ERROR" and the text) and reading
    // stops there, keeping the entries read. The file as it was read last gives the same list.
    static std::shared_ptr<const TDali20DevicesData> Read(const QString& path,
                                                          const std::function<void(const QString&)>& report);
    // The empty catalogue (no file, the older build), shared.
    static std::shared_ptr<const TDali20DevicesData> Empty();
};

// An action the gateway carries out by itself (its watchdog's commands): word A holds the target
// kind in bits 15-14 (00 all lamps, 01 group, 10 short address), the group or address in bits
// 13-8 and the action in bits 7-0; word B the brightness level. 0xFFFF (or -1) is "no action".
// The item indexes are those of the gateway page's three lists: target (0 "No action", 1 "All
// lamps", 2..17 groups 1..16, 18..81 addresses 1..64), action (0 "No action", 1 "Set brightness",
// 2 "Recall minimum", 3 "Recall maximum", 4..19 scenes 1..16) and brightness (level n at n).
uint16_t MakeDaliActionWord(int targetIndex, int actionIndex);
// Whether a firmware version text "major.minor.build" is at least the given one, compared as
// numbers ("10.1.0" is above "5.0.0"); a text of another form ("????") is not.
bool FirmwareVersionAtLeast(const QString& version, int major, int minor, int build);
int DaliActionTargetIndex(int32_t actionWord);
int DaliActionCommand(int32_t actionWord);
int DaliLevelOrZero(int32_t levelWord);
inline uint16_t DaliBrightnessWord(int brightnessIndex) { return uint16_t(brightnessIndex); }

// Where a DALI command goes: 0 a short address, 1 a group, 2 broadcast, 3 a raw 16-bit forward
// frame, 4 a raw 24-bit forward frame. No other value is valid.
using DaliDestination = uint8_t;

// The content of an answer register: no backward frame (yet), a collision on the line (counts
// as YES), no valid answer bit length; any other word carries the backward frame in its low byte.
constexpr uint16_t DaliNoAnswer = 0x8000;
constexpr uint16_t DaliCollision = 0x10FF;
constexpr uint16_t DaliBadBitLength = 0x20FF;

// The gateway's command and answer registers.
constexpr int DaliShortCommandRegister = 510;   // +0 level, +1 once, +2 twice; answers alike
constexpr int DaliGroupCommandRegister = 520;
constexpr int DaliBroadcastCommandRegister = 530;
constexpr int DaliFrameRegister = 540;          // raw 16-bit frames; answers of raw 16/24-bit
constexpr int DaliFrame24Register = 10020;      // two registers once, 10022 two registers twice
constexpr int DaliAutoFunctionRegister = 40096; // 4 registers
constexpr int DaliWatchdogRegister = 40080;     // 10 registers
constexpr int DaliMonitorRegister = 20000;      // 7 registers: the oldest frame not yet read
constexpr int DaliNBitRegister = 10094;         // 6 registers: a raw frame of any bit count

class TDaliMonitorList;
struct TMonitorRow;

// The sequence number of the last monitor record seen, whichever gateway it came from: one for
// the whole program, 0xFFFF at start and never reset.
extern uint16_t lastMonitorSequence;

// The DALI gateways: the older ones ("TULK-DALI-MODBUS", "TULK-DALI-ASCII") and the DALI 1.0 +
// 2.0 ones ("TULK-DALI-SIO", "TULK-DALI-ETH"), told apart by their catalogue rows' generation.
//
// The older gateways keep their lamps directly below the gateway's node; the DALI 1.0 + 2.0 ones
// keep them below the first child "DALI 1.0 lamps" and their DALI-2 devices below the second
// child "DALI 2.0 devices" (the factory creates both folders).
class TDaliConverter : public TBaseConverter {
public:
    static constexpr int MaxLampCount = 64;
    static constexpr int MaxDeviceCount = 64;
    static constexpr int CatalogueCapacity = 200;
    static constexpr const char* CatalogueFileName = "TULK-DALI20-DEVICES.cfg";

    // Where a gateway's catalogue faults go (the main window shows a message box); unbound, they
    // are dropped.
    static std::function<void(const QString&)> OnCatalogueError;

    explicit TDaliConverter(int16_t typeCode);
    ~TDaliConverter() override;

    int32_t auto_functions = -1;       // bit 0 lamp level, bit 1 lamp status, bit 2 DALI-2 instances
    int32_t auto_functions_run = -1;
    int32_t DALI10_AF_polling_pause = 0;
    int32_t DALI20_AF_polling_pause = 0;
    int32_t WD_time = -1;              // watchdog time in 0.1 s
    int32_t WD_cmd_1A = -1, WD_cmd_1B = -1, WD_cmd_2A = -1, WD_cmd_2B = -1,
            WD_cmd_3A = -1, WD_cmd_3B = -1, WD_cmd_4A = -1, WD_cmd_4B = -1;
    // DALI-2 device type of table slots 1..8: an index into `catalogue`; -1 empty.
    int32_t D20_device_cfg1 = -1, D20_device_cfg2 = -1, D20_device_cfg3 = -1, D20_device_cfg4 = -1,
            D20_device_cfg5 = -1, D20_device_cfg6 = -1, D20_device_cfg7 = -1, D20_device_cfg8 = -1;
    // The gateway's own Modbus settings under the family's names.
    uint8_t& modbus_adr = DeviceSettings.Address;
    uint32_t& modbus_br = DeviceSettings.BaudRate;
    uint8_t& modbus_pa = DeviceSettings.Parity;     // 0 none, 1 even, 2 odd
    uint8_t& modbus_st = DeviceSettings.StopBits;   // 0 one, 1 two
    std::unique_ptr<TDaliLamps> lamps;
    bool monitorActive = false;
    bool stopDali = false;
    int32_t lastCommand = 0xFFFF;
    int32_t lastFrame = -1;
    int32_t lastInstanceType = 0;
    std::unique_ptr<TDaliDevices> devices;
    std::shared_ptr<const TDali20DevicesData> catalogue;

    static constexpr int MaxLamps() { return MaxLampCount; }
    static constexpr int MaxDevices() { return MaxDeviceCount; }

    // The DALI 1.0 + 2.0 gateways.
    bool HasDali2() const;
    // The node the lamps hang below: "DALI 1.0 lamps" of a DALI 1.0 + 2.0 gateway, the gateway's
    // own node for an older one.
    TTreeNode* LampParentNode() const;
    // "DALI 2.0 devices"; none for an older gateway.
    TTreeNode* DeviceParentNode() const;

    void SetAutoFunctions(int32_t v) { auto_functions = v; }
    void SetAutoFunctionsRun(int32_t v) { auto_functions_run = v; }
    void SetDali10AfPollingPause(int32_t v) { DALI10_AF_polling_pause = v; }
    void SetDali20AfPollingPause(int32_t v) { DALI20_AF_polling_pause = v; }
    // Slot 1..8.
    int32_t& D20DeviceCfg(int slot);
    void SetD20DeviceCfg(int slot, int32_t v) { D20DeviceCfg(slot) = v; }
    // Only values below 0x10000 taken unsigned; others keep the field.
    void SetWatchdogTime(int32_t v);
    // Command 1..4, word 'A' (action) or 'B' (level); the same rule.
    TDaliConverter* SetWatchdogCmd(int command, char word, int32_t v);
    int32_t* WatchdogCmd(int command, char word);

    bool LampAddressUsed(uint8_t a) const;
    void FreeLampAddresses(QStringList& list) const;
    bool DeviceAddressUsed(uint8_t a) const;
    void FreeDeviceAddresses(QStringList& list) const;

    // ---- opening: the connection, then the gateway's settings read back ----

    // OpenDali(connectOnly, false).
    bool Open(bool connectOnly = false) override;
    // Connects (unless the bus monitor holds the connection) and reads the settings, auto
    // functions, watchdog and DALI-2 device-type table back. False when a register read fails
    // (the later fields keep their values; the connection stays for the caller to close);
    // connection, identification and device-table faults raise.
    bool OpenDali(bool connectOnly, bool stopDali);
    // Keeps the connection while the bus monitor holds it.
    void Close() override;
    // Whether the gateway's firmware (register 65202) is at least major.minor.build.
    bool FirmwareAtLeast(int major, int minor, int build) const;

    // ---- frames through the command and answer registers ----

    // One command: destinations 0..2 take (address << 8) + low byte of value at base + repeat
    // (0 level, 1 once, 2 twice), 3 a raw 16-bit frame at 540 + repeat, 4 a raw 24-bit frame
    // at 10020 (repeat 1) or 10022 (repeat 2; any other count sends nothing). Raises when the
    // write fails or the destination is not one of these.
    void WriteCommand(DaliDestination dest, int address, uint32_t value, int repeat);
    // Polls the answer register of dest + repeat until it holds an answer or the poll time is
    // over (at least one read); the last word read in *answer. True when it is an answer.
    bool ReadAnswer(DaliDestination dest, int repeat, int* answer);
    // A raw 16-bit frame once or twice; with wantAnswer the answer word (DaliNoAnswer when none
    // came), else DaliNoAnswer.
    int DirectCommand(uint16_t frame, bool sendTwice, bool wantAnswer);
    // The same for a raw 24-bit frame; its answer comes in 541/542.
    int DirectCommand24(uint32_t frame, bool sendTwice, bool wantAnswer);
    // A query to a short address: true and the backward frame in *out, or false (*out kept).
    bool QueryValue(int shortAddress, int command, uint8_t* out);
    // The older build's query: the command once to the short address (low bytes sent), the
    // answer polled; its low byte in answer. A lamp that stays silent raises "Lamp did not
    // answer to request!" and answer keeps its value.
    void QueryLampValue(int shortAddress, int command, uint8_t& answer);
    // DTR0 := dtr (twice), then the command twice to the short address (the STORE DTR AS ... form).
    void SendWithDtr0(int shortAddress, int command, uint8_t dtr);
    // The gateway keeps its own DALI master running; these only mark the trace.
    void DisableDaliMaster();
    void EnableDaliMaster();

    // ---- lamp operations (control gear) ----
    //
    // They talk to the lamp at lamps index (a bad index raises the list's index error before any
    // frame) on a gateway the caller has opened and closes; they never open or close it. Between
    // bus steps they let window messages run and stop when AbortRequested is raised; progress
    // and texts go to the status seam. A missing answer is no value (-1, 65535 for the colour
    // status bytes), never an error; a failed register transfer raises and keeps what was read.

    // Status, level, type and memory banks 0 and 1 of one short address; when the status query
    // was answered and rows are given, one row more. The status answer word (0x8000 for no
    // answer), 0 when the user stopped it.
    int32_t ReadLampIdentification(int shortAddress, TDaliLampStateRows* rows);
    // True when both group bytes were answered and the user did not stop it.
    bool QueryGroups(int shortAddress, int32_t* mask);
    bool WriteGroups(int shortAddress, uint16_t mask);
    void ReadLampSettings(int lampIndex);
    void WriteLampSettings(int lampIndex);
    void ReadScenes(int lampIndex, bool wide);
    void WriteScenes(int lampIndex, bool wide);

    // Device-type 8 colour: `wide` chooses the gear's 16-bit data mode, else 8-bit.
    void ReadDt8Settings(int lampIndex, bool wide);
    void ReadDt8SceneColours(int lampIndex, bool wide);
    void WriteDt8SceneColours(int lampIndex, bool wide);
    void ReadDt8InitColours1(int lampIndex, bool wide);
    void ReadDt8InitColours2(int lampIndex, bool wide);
    void ReadDt8InitColours3(int lampIndex, bool wide);
    void ReadDt8InitColours4(int lampIndex, bool wide);
    void WriteDt8TcLimits(int lampIndex, bool wide);
    void SetDt8ColourTemperature(int lampIndex, double kelvin, bool wide);
    void SetDt8Rgb(int lampIndex, uint8_t red, uint8_t green, uint8_t blue, bool wide);
    void SetDt8Waf(int lampIndex, uint8_t white, uint8_t amber, uint8_t freeColour, bool wide);
    void SetDt8Rgbwaf(int lampIndex, uint8_t red, uint8_t green, uint8_t blue, uint8_t white, uint8_t amber,
                      uint8_t freeColour, bool wide);
    void SetDt8PrimaryDimLevel(int lampIndex, uint8_t primary, uint16_t level, bool wide);
    void SetDt8Xy(int lampIndex, uint16_t x, uint16_t y, bool wide);

    // Takes the catalogue file of the program's folder as `catalogue`.
    void LoadDeviceCatalogue();

    // ---- DALI-2 control devices (the caller of the first two has opened the gateway and started
    // quiescence; the set operations open, quiesce, stop and close by themselves) ----

    // -1 when no device answers at the address, 0 when ESC stopped it, else the address. With
    // rows, appends the device's row of the state list.
    int QueryDali2DeviceInfo(int shortAddress, std::vector<TDaliDeviceStateRow>* rows);
    // Reads the whole image of device `index` of `devices` into its record, with status texts.
    void ReadDali2Device(int index);
    // One line of the DALI trace file.
    void Trace(const QString& text);
    // Broadcast START QUIESCENCE MODE twice, then the 1000 ms the devices need to fall silent.
    void StartQuiescenceMode();
    void StopQuiescenceMode();
    // Bit g of the mask = device group g.
    void SetDali2DeviceGroups(TDaliDevice& device, uint32_t mask);
    void SetApplicationController(TDaliDevice& device, bool enable);
    // Group codes: 0 leaves the group, k > 0 sets group k - 1.
    void SetDali2InstanceGlobals(TDaliDevice& device, int instance, int scheme, int priority, int primaryGroup,
                                 int group1, int group2, bool enable);
    // Timer codes: 0 or less leaves the timer, k > 0 writes k - 1; the instance type picks them.
    void SetDali2InstanceTimers(TDaliDevice& device, int instance, int instanceType, int deadtime, int hold,
                                int report, int shortTimer, int doubleTimer, int repeat, int stuck,
                                int hysteresis, int hysteresisMin);
    // Flag k = event-filter bit k.
    void SetDali2InstanceEvents(TDaliDevice& device, int instance, int instanceType, const std::array<bool, 8>& flags);

    // Settings and copies of the lamps (below the lamp parent node) of a TDaliConverter source,
    // and the monitor context; then the base part. Auto functions, watchdog, device types and
    // DALI-2 devices are not copied.
    void Assign(const TSerialPort& source) override;
    void DownloadConfig() override;
    void VerifyConfig() override;
    // Base attributes, the settings attributes, then one "dalilamp" child per lamp and one
    // "dali20device" child per DALI-2 device.
    void SaveToXML(TXmlWriter& element) override;
    void LoadFromXML(const TXmlElement& element) override;
    // The gateway with its lists' room for items (the items count for themselves) and its share
    // of the catalogue it holds with other gateways.
    qint64 ModelBytes() const override;
    void GetInfoText(QStringList& lines) override;
    void ReadValues(TStringGrid& grid) override;
    // The older build empties the four description columns and writes their captions (header);
    // the current build leaves the grid alone.
    void SetupValueGrid(TStringGrid& grid, bool header) override;
    void UnlinkTreeNodes() override;
    // The older gateways keep lamps below the gateway's node, the DALI 1.0 + 2.0 ones DALI 1.0
    // lamps and DALI-2 devices in their folders.
    bool KeepsItems(TItemKind kind) const override;
    TProjectItem* AddItemCopy(const TProjectItem& source) override;
    bool DeleteItem(const TProjectItem& item) override;

    // Empties the transmit queue and queues the settings block of the gateway's type: five
    // registers for an identified DALI 1.0 + 2.0 gateway, else the address and the code word.
    void FillSettingsBlock();

    // Bus monitor decoders: the text of one part of an observed frame. Every value gives a text,
    // an "Unknown", "Reserved" or "OpCode unknown" form with the raw numbers where there is no
    // name (DeviceCommandText24 gives an empty one for a command that the addressed kind of
    // instance byte lacks). The static ones are functions of their arguments; the others read
    // or write the decoder context (lastCommand, lastFrame, lastInstanceType) that one frame
    // leaves for the next.
    QString SpecialCommandText(uint32_t address, uint32_t data);
    static QString SpecialCommandText24(uint32_t frame);
    static QString InstanceByteText(uint32_t instance);
    QString CommandText16(uint32_t command, int selector);
    static QString DeviceCommandText24(uint32_t instance, uint32_t opcode);
    QString EventText(uint32_t event) const;
    static QString ClassCommandText(uint32_t deviceClass, uint32_t address, uint32_t data);
    QString ExtendedCommandText(uint32_t deviceClass, uint32_t command, uint32_t selector);

    // ---- bus monitor (current build only) ----

    // Reads the gateway's monitor records that arrived since the last call (at most 100) and
    // puts one row per frame at the top of the list, keeping it near 5000 rows. The converter
    // must be open; a failed read ends the call quietly with the rows kept.
    void PollMonitor(TDaliMonitorList& list);
    // TYPE, DATA, ADDRESS and DESCRIPTION of one observed frame; updates the decoder context.
    TMonitorRow DecodeMonitorFrame(uint16_t direction, uint16_t kind, uint32_t value);
    // Puts one raw frame of `bits` bits (value = high:low) on the line, once or twice. The
    // converter must be open; raises "Couldn't execute NBIT command!" when the write fails.
    void SendNBitCommand(int bits, uint32_t low, uint32_t high, bool twice);

private:
    // The older build's lamp settings read and write (byte levels, first silent query ends it).
    void ReadOlderLampSettings(TDaliLamp& lamp);
    void WriteOlderLampSettings(const TDaliLamp& lamp);
    // The older gateways' settings code word, written and read back.
    uint16_t OldSettingsCodeWord() const;
    void ReadOldSettings(uint16_t address, uint16_t codeWord);
    // Slots 1..8 to -1, then (when the gateway has the table) each slot asked for over the
    // ASCII channel; raises on a missing or malformed answer.
    void ReadDeviceTypeTable(bool gatewayHasTable);
    // The frame of the DALI-2 set operations: open, first status, quiescence, the steps, trace
    // and success text; a failure becomes the communication-error status; then always stop
    // quiescence and close.
    void RunDali2Setting(const QString& firstText, const QString& successText, const QString& traceText,
                         const std::function<void()>& steps);
    // A query once and its answer word; a DTR write once; a configuration command twice.
    int Dali2Query(uint32_t frame) { return DirectCommand24(frame, false, true); }
    void Dali2Send(uint32_t frame) { DirectCommand24(frame, false, false); }
    void Dali2Configure(uint32_t frame) { DirectCommand24(frame, true, false); }
};
