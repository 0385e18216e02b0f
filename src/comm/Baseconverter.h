#pragma once

#include "comm/Devicesettings.h"
#include "comm/Modbus.h"
#include "comm/Projectitem.h"
#include "comm/Valuedatatype.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

class TXmlElement;
class TXmlWriter;
class TStringGrid;
class TBaseConverter;

// Progress report of a device operation: sender, text, progress 0..1000. The factory binds it
// to the main window's status bar.
using StatusEvent = std::function<void(TBaseConverter* sender, const QString& text, int progress)>;
using NotifyEvent = std::function<void(TBaseConverter* sender)>;

// The status an open or connect shows while it is under way: a claim of work in progress that
// holds only until the command that opened ends.
inline constexpr char ConnectingStatusText[] = "Connecting to device...";

// Holding registers every converter family shares.
constexpr int IdentificationRegister = 65200;   // 21 registers, 65200..65220
constexpr int IdentificationRegisterCount = 21;
constexpr int RestartRegister = 6000;           // writing 1 restarts the device
constexpr int RestartWaitMs = 2000;             // the device is deaf while it restarts

// The identification registers as read from 65200, copied unchanged.
struct IdentificationBlock {
    std::array<uint16_t, IdentificationRegisterCount> Registers{};

    uint16_t FamilyId() const { return Registers[0]; }        // 65200
    uint16_t VariantId() const { return Registers[1]; }       // 65201
    uint16_t FirmwareVersion() const { return Registers[2]; } // 65202: major 15..12, minor 11..8, build 7..0
    uint16_t StateCode() const { return Registers[20]; }      // 65220: 0..4, see ConverterStateText

    bool operator==(const IdentificationBlock&) const = default;
};

// "major.minor.build" of a firmware word (0x1203 -> "1.2.3", 0xFFFF -> "15.15.255").
QString FirmwareVersionText(uint16_t firmwareWord);
// "no error", "no configuration", "bad configuration", "internal error", "bus fault" for the
// state codes 0..4; "" for any other code.
QString ConverterStateText(int stateCode);

// Base class of every converter. One object per converter node of the project; families
// override the virtual operations and are used only through them. Every operation has a
// default that does nothing (the restart: the one every family shares), so a family overrides
// only what it does.
//
// Every device operation runs Open (or Connect), the family operation and Close in a final step
// (TDeviceSession); a converter never closes its port in its destructor. Failures raise
// Exception (platform/) with an English text naming the step; the TCP transport raises its own
// std::runtime_error.
class TBaseConverter : public TModbus, public TProjectItem {
public:
    explicit TBaseConverter(int16_t typeCode);
    // Drops the tree-node link (firing OnNodeChange when bound); does not close the port.
    ~TBaseConverter() override;

    // ---- virtual operations in slot order (after TSerialPort's Assign, Open, Close) ----

    // Copies identification block, Identified, Version, unit address, name and the port
    // settings of a TBaseConverter source, then TModbus::Assign. Families check that the source
    // is of their own class, copy their own fields, then call this.
    void Assign(const TSerialPort& source) override;
    // Status "Connecting to device...", opens the port (framing from the device text), reads
    // the identification block and checks it against the model. True or raises; the port stays
    // open after a failed identification (the caller closes in its final step). Families call
    // this first, then read their settings unless skipSettings is true.
    bool Open(bool skipSettings = false) override;
    void Close() override;
    // Status "Connecting to device...", opens the port only. True or raises.
    virtual bool Connect();
    // Checks the project's configuration against the model's limits; raises on excess.
    virtual void CheckConfig() {}
    // RestartDevice (register 6000); the EIB gateway uses 46000.
    virtual void Restart() { RestartDevice(); }
    virtual void EraseConfiguration() {}
    virtual void DownloadConfig() {}
    virtual void UploadConfig() {}
    virtual void VerifyConfig() {}
    // Writes the base attributes into the open "converter" element, in their fixed order
    // ("type", "typename", "unit", "device", "baudrate", "parity", "stops", "ip", "port",
    // "name"). Families call this first, then add their attributes and child elements; the
    // caller ends the element.
    virtual void SaveToXML(TXmlWriter& element);
    // Reads the base attributes ("type" and "typename" are the project loader's). A missing or
    // malformed attribute raises, except "parity" and "stops", which default to 0.
    virtual void LoadFromXML(const TXmlElement& element);
    // Empties the list, then adds the settings summary lines of the project report.
    virtual void GetInfoText(QStringList& lines) { lines.clear(); }
    // Columns, header texts and register rows of the test-bench grid.
    virtual void SetupValueGrid(TStringGrid&, bool) {}
    virtual int GetRegisterCount() { return 0; }
    // Live values from the open device into the grid.
    virtual void ReadValues(TStringGrid&) {}
    // Clears the tree-node links of the converter's own items before the tree is cleared.
    virtual void UnlinkTreeNodes() {}

    // ---- the converter's own items (meters, lamps, DALI-2 devices, groups) ----

    // Whether it keeps items of the kind, so that a copy of one can be pasted into it.
    virtual bool KeepsItems(TItemKind) const { return false; }
    // Appends a copy of an item of a kind it keeps, with its node at the item kind's place below
    // this converter's node; none (nothing added) for other items. A full list raises its message.
    virtual TProjectItem* AddItemCopy(const TProjectItem&) { return nullptr; }
    // Frees one of its items (the item's node stays, without object, for the caller to delete);
    // false for an item that is not its own.
    virtual bool DeleteItem(const TProjectItem&) { return false; }

    // ---- the project item ----

    TItemKind Kind() const override { return TItemKind::Converter; }
    // Name + " - [" + model name + "]".
    QString GetCaption() const override;
    // None: a converter is copied by creating one of its type code and assigning this one.
    std::unique_ptr<TProjectItem> Clone() const override { return nullptr; }
    // The converter with its texts and node; a family with tables of its own adds them.
    qint64 ModelBytes() const override { return ConverterBytes(sizeof(TBaseConverter)); }

    // ---- plain operations ----

    // Reads the identification block (65200, 21 registers). On success copies it, sets Version
    // and Identified; on failure clears Identified and keeps block and Version. Returns
    // Identified.
    bool Identify();
    // Writes one value typed by the user: type text (ModbusDataTypeText), reference text
    // ("4x00010", "4x00001-2") and value text. Raises on an unknown type, a bad or out-of-range
    // reference, a value outside the type's range, a function other than 4 or a failed write.
    void WriteRegisterValue(const QString& typeText, const QString& reference, const QString& value);

    // Calls OnStatus when bound.
    void DoStatus(const QString& text, int progress);

    void SetMasterAddress(uint8_t value) { MasterAddress = value; }
    void SetVersionText(const QString& value) { Version = value; }
    // Also sets the Modbus unit id.
    void SetUnitAddress(uint8_t value);
    // Also updates the tree node's text to the new caption.
    void SetName(const QString& value);
    // Fires OnNodeChange when bound.
    void SetTreeNode(TTreeNode* node);

    uint8_t GetMasterAddress() const { return MasterAddress; }
    uint8_t GetUnitAddress() const { return UnitAddress; }
    int16_t GetTypeCode() const { return TypeCode; }
    const QString& GetName() const { return Name; }
    const QString& GetLastError() const { return LastError; }
    const QString& GetVersion() const { return Version; }
    bool IsIdentified() const { return Identified; }
    const IdentificationBlock& GetIdentification() const { return Identification; }
    // The source's identification block, identified flag and version.
    void CopyIdentification(const TBaseConverter& source);

    // The device's own Modbus settings (what a download writes into it), apart from the
    // connection settings of the port. Each family keeps the parts its devices have, under the
    // names and project-file attributes of the family; the setters below are the ones all
    // families share.
    TCommSettings DeviceSettings;
    void SetModbusBaudrate(uint32_t value) { DeviceSettings.SetBaudRate(value); }
    void SetModbusBaudIndex(uint8_t code) { DeviceSettings.SetBaudCode(code); }
    void SetModbusParity(uint8_t value) { DeviceSettings.SetParity(value); }
    void SetModbusTwoStopBits(uint8_t value) { DeviceSettings.SetTwoStopBits(value); }

    StatusEvent OnStatus;
    NotifyEvent OnNodeChange;

protected:
    // A converter object of `objectSize` bytes with its texts and node.
    qint64 ConverterBytes(size_t objectSize) const;
    // Sets the framing from the device text (Modbus TCP for "MB/TCP", RTU for anything else) and
    // opens the port; on false LastError := "Could not open <device>!" and raises it.
    void OpenPort();
    // The restart every family shares: 1 to the register with function 6, no answer read, then
    // the device's restart time in 100 ms sleeps.
    void RestartDevice(int restartRegister = RestartRegister);

    uint8_t MasterAddress = 255;
    uint8_t UnitAddress = 255;
    int16_t TypeCode;
    QString Name;
    QString LastError;
    QString Version = QStringLiteral("????");
    bool Identified = false;
    IdentificationBlock Identification;
};

// Converter without a model (type code 281, "TULK-GENERIC"): the device scan's probe. It opens
// its port and identifies whatever answers, and does nothing else.
class TGenericConverter : public TBaseConverter {
public:
    TGenericConverter();

    // Opens the port only (no identification); raises "Could not open <device>!".
    bool Open(bool skipSettings = false) override;
    // The probe never restarts what answers it.
    void Restart() override {}
};

// The catalogue model of the converter's identification block (first matching row wins); sets
// the converter's name to that model's name and returns its type code, or names it
// "TULK-GENERIC" and returns the generic type code when nothing matches.
int IdentifyModel(TBaseConverter& converter);
