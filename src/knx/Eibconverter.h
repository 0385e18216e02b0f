#pragma once

#include "comm/Baseconverter.h"
#include "comm/Ownedlist.h"
#include "comm/Projectitem.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class TXmlElement;
class TXmlWriter;

// One row of the EIB gateway's datatype table; a group's Datatype is the row index.
struct TEibDatatype {
    const char* Name;
    uint8_t Registers;     // holding registers per group address
    uint8_t StorageBytes;  // bytes of the gateway's internal storage per group address
    uint8_t ValueType;     // TValueDatatype of the value the gateway presents; 255 none
};

// The names of a group's addresses: `size()` of them, each either given (by the file, an import
// or the page) or the default "Group address <k>". Only the given ones are kept: a group of 256
// addresses read from an element without names holds no name at all, and a default is made when
// it is read. Read like the list of every name.
class TAddressNames {
public:
    int size() const { return Count; }
    // Name k (0..size()-1).
    QString operator[](int k) const;
    QString last() const { return (*this)[Count - 1]; }
    bool contains(const QString& name) const;
    operator QStringList() const;
    friend bool operator==(const TAddressNames& names, const QStringList& list);
    static QString DefaultName(int k) { return QStringLiteral("Group address %1").arg(k + 1); }

    // n names: those from n on are dropped, the new ones read their defaults.
    void Resize(int n);
    // Name k (0..size()-1) given as `name`, an empty one too.
    void Set(int k, const QString& name);
    qint64 HeapBytes() const;

private:
    int Count = 0;
    // Names 0..Given.size()-1 as given; a null string where none is.
    QStringList Given;
};

// A run of consecutive group addresses that share one datatype; every address has a name. Shown
// as a level-2 node of the project tree: the node's object is the group; the group keeps the
// link to its node and clears the node's object when it goes.
class TEibGroup : public TProjectItem {
public:
    static constexpr int MaxAddressCount = 256;

    TEibGroup() = default;

    using TProjectItem::TreeNode;
    QString Caption;
    uint8_t Datatype = 0;        // index into Datatypes(), 0..14
    uint16_t StartAddress = 0;   // first group address
    uint16_t Count = 0;          // number of addresses, 0..256
    TAddressNames AddressNames;  // exactly Count names
    int32_t RegisterOffset = -1; // 0-based holding register of the first value; -1 before allotment
    int32_t StorageOffset = -1;  // byte offset in the gateway's storage; -1 before allotment

    // The 15 rows, index 0 "[empty]".
    static std::span<const TEibDatatype> Datatypes();
    // "main/middle/sub" of (v >> 11) & 15, (v >> 8) & 7, v & 255.
    static QString FormatGroupAddress(uint16_t address);
    // main 0..15, middle 0..7, sub 0..255 separated by "/"; raises otherwise.
    static uint16_t ParseGroupAddress(QStringView text);
    static uint16_t ParseGroupAddress(const QString& text) { return ParseGroupAddress(QStringView(text)); }

    // Also the node's text.
    void SetCaption(const QString& text);
    // 0..256 and within the address range; names are added ("Group address <k>") or dropped at
    // the end. Raises and changes nothing otherwise.
    void SetCount(int n);
    // One more address at the end, with its name: SetCount(Count + 1) and SetAddressName in one
    // step, without the default name made only to be replaced.
    void AddAddress(const QString& name);
    // Index 0..Count-1; raises "!" otherwise.
    void SetAddressName(int index, const QString& text);
    QString GetAddressName(int index) const;
    // Value type of the datatype (255 for "[empty]" and for a datatype outside the table).
    int GetModbusType() const;
    QString GetDatatypeName() const;

    TItemKind Kind() const override { return TItemKind::KnxGroup; }
    QString GetCaption() const override { return Caption; }
    qint64 ModelBytes() const override;
    // A group assigned from this one, without node.
    std::unique_ptr<TProjectItem> Clone() const override;

    // Caption (through SetCaption), datatype, start address, count and names; not the offsets,
    // not the node.
    virtual void Assign(const TEibGroup& source);
    // "caption", "dpt", "address", "count", then one "adr_name" child per address.
    virtual void SaveToXML(TXmlWriter& element) const;
    // Reads them back; refuses missing or out-of-range values (a "dpt" outside 0..14 too).
    virtual void LoadFromXML(const TXmlElement& element);

    // The allotment of one group: its offsets from the running counters, which it advances.
    // Raises when the registers or the storage pass 32767.
    void AssignOffsets(int32_t& registers, int32_t& storage);
    // One row per address: "4x%05d" register text, value-type text, and either the address
    // text and the name (with an address list) or "name - { address }" (without one).
    void FillRegisterRows(QStringList& registers, QStringList& types, QStringList* addresses,
                          QStringList& names) const;

private:
    const TEibDatatype& Row() const;
    void CheckCount(int n) const;
};

// The converter's groups; a full list raises SNoMoreMeterAllowed.
class TEibGroups : public TOwnedList<TEibGroup> {
public:
    explicit TEibGroups(int maxCount);

    int32_t RegisterTotal = 0;
    int32_t StorageTotal = 0;
    int32_t AddressTotal = 0;

    static void FillDatatypeNames(QStringList& list);

    // Appends a group "Group <n>" with its node (image 2) under the parent (none: no node).
    TEibGroup* AddGroup(TTreeNode* parent);
    // Raises the list-index error for an index outside the list.
    TEibGroup* Get(int index) const { return At(index); }
    void GetRegisterMap(int index, QStringList& registers, QStringList& names, QStringList& types) const;
    // Allots registers from 200 and storage from 0 to the groups in list order.
    void RecalcOffsets();
};

// The EIB gateway: "xTULK-KNX-MODBUS" and "xTULK-KNX-ASCII".
class TEibConverter : public TBaseConverter {
public:
    static constexpr int MaxGroups = 1024;

    explicit TEibConverter(int16_t typeCode);
    ~TEibConverter() override;

    uint8_t& ModbusAddress = DeviceSettings.Address; // the gateway's own Modbus address
    uint16_t EibPhysicalAddress = 0xFFFF;
    TEibGroups Groups{MaxGroups};

    // area 0..15, line 0..15, device 0..255 separated by "."; raises and keeps the address
    // otherwise.
    void ParsePhysicalAddress(const QString& text);
    QString PhysicalAddressToStr() const;

    // Address, physical address and copies of the source's groups (appended under this
    // converter's node) from a TEibConverter source, then the base part.
    void Assign(const TSerialPort& source) override;
    // Gateway registers.
    static constexpr int HistoryRegister = 0;      // 16 entries: address word, value low, high
    static constexpr int HistoryEntries = 16;
    static constexpr int ImageRegister = 40000;    // configuration image; 0xFFFF when erased
    static constexpr int ImageCapacity = 5122;     // 2 + 5 x MaxGroups words
    static constexpr int GatewayRestartRegister = 46000;
    static constexpr int ModeRegister = 46001;     // 1: configuration mode
    static constexpr int EraseRegister = 46002;

    // How long SetMode waits for the gateway to report the mode; tests shorten it.
    int ModeWaitMs = 10000;

    // The EIB gateway restarts through register 46000.
    void Restart() override { RestartDevice(GatewayRestartRegister); }
    // 0 operation, 1 configuration; waits until the gateway reports it. Every failure sets
    // LastError to "<Name> could not process query. Please retry." and raises it.
    void SetMode(int8_t mode);
    void EraseConfig();
    // Every image register reads 0xFFFF, or raises.
    void BlankCheck();
    // Allots the groups (capacity errors pass through), then queues the image for sending.
    void BuildImage();
    // Mode, erase, blank check, image, restart. The allotment runs before the gateway is
    // touched, so a project beyond the capacity leaves the gateway as it was.
    void DownloadConfig() override;
    void VerifyConfig() override;
    // One row per history entry that holds an address (rows 1..16); others stay as they are.
    // Raises "Couldn't read History!".
    void ReadHistory(QStringList& addresses, QStringList& values);
    // Base attributes, "modbus_adr", "eib_phy_adr", one "group" child per group.
    void SaveToXML(TXmlWriter& element) override;
    // Creates each group with its node under this converter's node.
    void LoadFromXML(const TXmlElement& element) override;
    void GetInfoText(QStringList& lines) override;
    // The converter with its list of groups, not the groups (each says what it holds).
    qint64 ModelBytes() const override;
    void SetupValueGrid(TStringGrid& grid, bool header) override;
    int GetRegisterCount() override;
    void ReadValues(TStringGrid& grid) override;
    void UnlinkTreeNodes() override { Groups.UnlinkTreeNodes(); }
    // Groups, below the converter's node.
    bool KeepsItems(TItemKind kind) const override { return kind == TItemKind::KnxGroup; }
    TProjectItem* AddItemCopy(const TProjectItem& source) override;
    bool DeleteItem(const TProjectItem& item) override;
};
