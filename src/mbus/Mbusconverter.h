#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <utility>
#include <cstdint>
#include <memory>
#include <vector>

#include "comm/Baseconverter.h"
#include "comm/Ownedlist.h"
#include "comm/Projectitem.h"
#include "comm/Valuedatatype.h"

struct TVariableDataBlock;

class TXmlElement;
class TXmlFaults;
class TXmlWriter;
class TStringGrid;

// One mapped value of a meter: where it lies in the meter's telegrams, how the meter codes it and
// how the gateway presents it on the Modbus side.
class TMBusDatapoint : public TProjectItem {
public:
    TMBusDatapoint() = default;

    int16_t Index = 0;         // position of the record in the meter's answer
    int8_t Exponent = 0;       // decimal exponent on the Modbus side
    int8_t MBUSExponent = 0;   // decimal exponent in the telegram
    uint8_t Datatype = 0;      // TValueDatatype of the older gateways
    uint8_t MBUSDatatype = 0;  // coding in the telegram
    uint8_t MBDatatype = 0;    // Modbus coding of the newer gateways
    int32_t MBUSDataSize = 0;
    int32_t MBUSDataRecord = 0;
    int32_t MBUSDataIndex = 0;
    QString Caption = QStringLiteral("none");

    TItemKind Kind() const override { return TItemKind::MBusDatapoint; }
    QString GetCaption() const override { return Caption; }
    qint64 ModelBytes() const override;
    // Every field, Index included.
    std::unique_ptr<TProjectItem> Clone() const override;

    // Writes the attributes of the open "value" element.
    virtual void SaveToXML(TXmlWriter& element) const;
    void CopyValues(const TMBusDatapoint& source); // every field but Index
    QString GetListText() const;
    // The text of the older gateways' value type (Datatype 0..4); "" for 5 to 7.
    QString GetDatatypeText() const;
};

// A meter's datapoints, without limit of their own.
class TMBusDatapoints : public TOwnedList<TMBusDatapoint> {
public:
    // Appends a datapoint of the index (value type 32-bit float).
    TMBusDatapoint* AddDatapoint(int16_t index);
    void AddCopies(const TMBusDatapoints& source) { TOwnedList::AddCopies(nullptr, source); }
    TMBusDatapoint* GetDatapoint(int i) const { return At(i); } // raises for an index outside the list
};

// A configured M-Bus slave. Linked both ways with its tree node: the node's object is the meter,
// TreeNode is the node; the meter clears the node's object when it goes.
class TMBusMeter : public TProjectItem {
public:
    TMBusMeter() = default;

    using TProjectItem::TreeNode;
    // The small fields lie together: a library holds millions of meters, most of them nothing but
    // these fields, and padding between them would be a sixth of each.
    TMBusDatapoints Datapoints;
    QString Caption;
    QString Manufacturer;
    uint64_t SecondaryAddress = 0; // id (bits 0-31), manufacturer (32-47), version, medium
    int32_t PollPreDelay1 = 0xFFFF;
    int32_t PollPreDelay2 = 0xFFFF;
    int32_t PollPostDelay1 = 0xFFFF;
    int32_t PollPostDelay2 = 0xFFFF;
    int32_t PollRepeats1 = 0xFFFF;
    int32_t PollRepeats2 = 0xFFFF;
    uint16_t Status = 0;
    uint8_t PrimaryAddress = 0;
    uint8_t AddressMode = 0;       // 0 primary, 1 secondary

    TItemKind Kind() const override { return TItemKind::MBusMeter; }
    QString GetCaption() const override { return Caption; }
    // With its datapoints, which are made with it.
    qint64 ModelBytes() const override;
    // A meter assigned from this one, without node.
    std::unique_ptr<TProjectItem> Clone() const override;

    virtual void Assign(const TMBusMeter& source); // TreeNode is not copied
    // Writes the attributes and "value" children into the open "meter" element.
    virtual void SaveToXML(TXmlWriter& element) const;
    // Reads a "meter" element into a meter just made by TMBusMeters::AddMeter; raises
    // EXmlError for a malformed element (the meter is then partly read).
    virtual void LoadFromXML(const TXmlElement& element);
    // The same, a malformed element reported into faults instead: a library of a million bad
    // meters skips each without an exception.
    void LoadFromXML(const TXmlElement& element, TXmlFaults& faults);

    void SetName(const QString& text);
    void SetSecondaryAddressText(const QString& text);
    QString GetSecondaryAddressText() const;
    QString GetDisplayText() const;
};

// The converter's meters, at most the model's limit; a full list raises SNoMoreMeterAllowed.
class TMBusMeters : public TOwnedList<TMBusMeter> {
public:
    explicit TMBusMeters(int32_t maxCount);

    // A meter "Meter <n>" of the primary address. With a parent node the meter gets its node
    // (image 2) as the parent's last child.
    TMBusMeter* AddMeter(TTreeNode* parent, uint8_t primary);
    TMBusMeter* AddUnique(TTreeNode* parent, const TMBusMeter& meter); // null for a known address
    bool ContainsId(uint32_t identification) const;
    TMBusMeter* GetMeter(int i) const { return At(i); } // raises for an index outside the list
    int CountDatapoints() const;
    int CountDatapointsChecked() const;
    // Size of the newer gateways' value map: the registers of every datapoint's Modbus coding.
    int CountModbusRegisters() const;
    // The register map of meter index on an older gateway: every datapoint of every meter maps
    // to consecutive holding registers from the first (one for Datatype 0, two otherwise), then
    // the meter's state and identification number from 2000 + 3 x index. One entry per register
    // line in each list (the lists are cleared first).
    void GetRegisterList(int index, QStringList& references, QStringList& types, QStringList& texts) const;
};

// The converter of every M-Bus gateway model: the older group and the newer (2020) group, told
// apart by the generation of the model's catalogue row, which also holds each model's limits.
class TMBusConverter : public TBaseConverter {
public:
    explicit TMBusConverter(int typeCode);
    ~TMBusConverter() override;

    std::vector<uint16_t> SlaveStates; // MaxMeters() x 3
    // The gateway's own Modbus settings under the family's names.
    uint8_t& ModbusAddress = DeviceSettings.Address;
    uint32_t& ModbusBaudrate = DeviceSettings.BaudRate; // newer group bit/s; older group a line-speed code
    uint8_t& ModbusParity = DeviceSettings.Parity;
    uint8_t& ModbusTwoStopBits = DeviceSettings.StopBits;
    uint8_t MBusBaudCode = 0;
    uint16_t MBusTimeout = 65535;
    uint16_t MBusPollTimeout = 65535;
    TMBusMeters Meters;
    std::unique_ptr<TMBusMeter> ScratchMeter;
    int32_t SearchState = 0;
    bool SecondarySupported = false;
    QString SearchText;
    int32_t SearchProgress = 0;
    uint32_t ImageChecksum = 0;
    uint8_t LastControlField = 0;

    bool IsNewerGroup() const { return IsNewerGroup(TypeCode); }
    static bool IsNewerGroup(int typeCode);

    int16_t MaxMeters() const;
    int16_t MaxDatapoints() const;
    int16_t MaxModbusRegisters() const;

    void SetMBusBaudIndex(uint8_t value);
    void SetMBusTimeout(uint16_t value);
    void SetMBusPollTimeout(uint16_t value);
    static bool InRange(int value, int low, int high) { return low <= value && value <= high; }

    bool HasPrimaryAddress(uint8_t address) const;
    uint16_t GetMeterState(int slot) const;

    // Settings and meters of another M-Bus converter (meters rebuilt under this converter's
    // node), then the base part.
    void Assign(const TSerialPort& source) override;
    void SaveToXML(TXmlWriter& element) override;
    void LoadFromXML(const TXmlElement& element) override;
    // With its own tables (the meters' list, slave states, value types), not the meters.
    qint64 ModelBytes() const override { return ConverterBytes(sizeof(*this)) + TableBytes(); }
    void UnlinkTreeNodes() override { Meters.UnlinkTreeNodes(); }
    // Meters, below the converter's node.
    bool KeepsItems(TItemKind kind) const override { return kind == TItemKind::MBusMeter; }
    TProjectItem* AddItemCopy(const TProjectItem& source) override;
    bool DeleteItem(const TProjectItem& item) override;

    std::vector<TValueDatatype> ValueTypes; // older group: type of every value of the map, in map order

    // Base port and identification; then (unless skipped) the gateway's settings into the
    // project's fields. False when the settings could not be read: the project's values stay.
    bool Open(bool skipSettings = false) override;
    void CheckConfig() override;
    void EraseConfiguration() override;
    void DownloadConfig() override;
    void UploadConfig() override {}
    void VerifyConfig() override;
    void GetInfoText(QStringList& lines) override;
    void SetupValueGrid(TStringGrid& grid, bool header) override;
    int GetRegisterCount() override;
    // Never raises for a failed read (the live cells show question marks), except the older
    // group's meter with more than 255 datapoints.
    void ReadValues(TStringGrid& grid) override;

    // Mode register 6001 (0 normal, 1 configuration, 2 transparent, 3 LEVEL converter on the
    // newer group); waits up to 60 s for the gateway to confirm. Raises SConverterBusy.
    virtual void SetMode(uint8_t mode);
    virtual void SendEraseCommand();
    virtual void BlankCheck();
    // Sets SecondarySupported and MaxRegsPerFrame by model and firmware; raises when a meter
    // needs secondary addressing the gateway lacks.
    void CheckSecondaryAddressing();
    void ReadSlaveStates();

    // The configuration image of the converter's group, word by word; also sets ImageChecksum
    // and (older group) ValueTypes.
    std::vector<uint16_t> ConfigImage();
    // The same into the transmit queue, as the download writes it.
    void BuildConfigImage();
    // Defaults of a datapoint just created for a decoded record.
    void FillDatapointFromRecord(TMBusDatapoint& datapoint, const TVariableDataBlock& record) const;
    // Text of the next value of an older value type from the receive queue.
    QString FormatValue(uint8_t valueType);
    // --- The transparent M-Bus channel (mode 2, set by the caller on an open gateway): one link
    // frame through registers 7000..7001+n, the meter's answer read back from 7001/7002.
    static constexpr int MaxReadoutTelegrams = 255; // a meter announcing more beyond this is refused
    bool TransferDone();
    bool ProcessAnswer();
    // 0 nothing, 1 a long frame parsed, 2 one acknowledge, 3 a collision or garbled answer.
    int CheckAnswer();
    bool SendSlaveInit(uint8_t address, int tries);
    bool RequestUserData(uint8_t address, int tries);
    bool SelectSecondary(uint32_t identification, uint32_t high, int tries);
    bool SendSelectWildcard(uint32_t pattern);
    void SendApplicationReset(uint8_t address);
    // Raises "Couldn't change address of meter with secondary address ..." on failure.
    void ChangePrimaryAddress(int meterIndex);
    // Every telegram of the meter at the address into ScratchMeter; null when no telegram was
    // accepted, a configured meter is refused, the readout never ends or ESC stopped it.
    TMBusMeter* ReadMeter(uint8_t address, int resetTries, int requestTries, bool refuseConfigured);
    void Trace(const QString& text);

    // --- The search by secondary address: a state machine the caller steps until 9999 (8999: a
    // meter was read; ContinueSecondarySearch goes on with the next pattern).
    void StartSecondarySearch();
    int32_t SecondarySearchStep();
    void ContinueSecondarySearch() { SearchState = 140; }
    std::pair<QString, int32_t> GetSearchStatus() const { return {SearchText, SearchProgress}; }
    static QString PatternText(const std::array<uint8_t, 8>& digits);
    // The caption a meter found by a scan gets (the older group names the manufacturer's code).
    QString FoundMeterCaption(const TMBusMeter& meter, bool bySecondary) const;

    // M-Bus line speed in bit/s of a code (newer or older column), 0 for none.
    static uint32_t MBusSpeedOfCode(uint8_t code, bool newer);
    // Code of a speed in bit/s by the newer column, -1 for a speed not in the table.
    static int MBusCodeOfSpeed(uint32_t speed);

protected:
    // What the converter's tables hold on the heap.
    qint64 TableBytes() const;

private:
    enum class TChannelFrame { Short, ApplicationReset, Selection, AddressChange };
    enum class TChannelWrite { Done, LengthFailed, TriggerFailed };
    template <typename Build>
    TChannelWrite SendChannelFrame(TChannelFrame kind, Build build);
    void WaitForTransfer(int milliseconds);
    // The answer bytes as received; false when there is none.
    bool ReadChannelAnswer(std::vector<uint8_t>& bytes);
    // A long frame from the meter last addressed (or, after a selection, the selected one).
    bool FromAddressedMeter(const std::vector<uint8_t>& bytes);
    uint8_t RequestAddress = 0;   // address of the REQ_UD2 in progress
    uint32_t SelectedPattern = 0; // identification digits of the last selection (F: any)

    void NarrowSearch();
    void SearchSelectPattern();
    void SearchReadMeter();
    std::array<uint8_t, 8> SearchDigits{};
    int SearchDepth = 0;

    // Registers from 3000 that the largest older image of the model can occupy.
    int OlderImageCapacity() const;
    // Check, configuration mode, erase and blank check (progress 200 to 600).
    void RunEraseSteps();
    // The newer gateways' settings blocks at 65221 and 65230 from the project's fields.
    void WriteNewerSettings();
};
