#include "dali/Daliconverter.h"

#include "catalogue/Modelcatalogue.h"
#include "catalogue/Reconst.h"
#include "comm/Valuegrid.h"
#include "dali/Daliattributes.h"
#include "platform/Clock.h"
#include "platform/Diskfile.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Modelbudget.h"
#include "platform/Programfolder.h"
#include "platform/Stringgrid.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cstring>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

// ---- the DALI-2 device catalogue -----------------------------------------------------------

TDali20DeviceData* TDali20DevicesData::Add(int32_t key, const QString& manufacturer, const QString& productName,
                                           const QString& orderNumber, const QString& orderCode,
                                           const QString& version, const QString& instances, int parameterCount)
{
    if (Full())
        return nullptr;
    auto entry = std::make_unique<TDali20DeviceData>();
    entry->key = key;
    entry->manufacturer = manufacturer;
    entry->productName = productName;
    entry->orderNumber = orderNumber;
    entry->orderCode = orderCode;
    entry->version = version;
    entry->instances = instances;
    entry->parameterCount = parameterCount;
    return Insert(Count(), std::move(entry));
}

bool TDali20DevicesData::SetParameter(TDali20DeviceData* entry, int i, const QString& text)
{
    if (!entry || i < 0 || i >= int(entry->parameters.size()))
        return false;
    entry->parameters[size_t(i)] = text;
    return true;
}

const TDali20DeviceData* TDali20DevicesData::GetItem(int i) const
{
    // Past the end is "no entry" (the slot combos' "Unknown device"), not an error.
    return i >= 0 && i >= Count() ? nullptr : At(i);
}

const TDali20DeviceData* TDali20DevicesData::FindByKey(int32_t key, int* index) const
{
    int i = 0;
    for (const auto& entry : *this) {
        if (entry->key == key) {
            if (index)
                *index = i;
            return entry.get();
        }
        ++i;
    }
    if (index)
        *index = -1;
    return nullptr;
}

QStringList TDali20DevicesData::ComboItems() const
{
    QStringList items;
    for (const auto& e : *this)
        items << e->manufacturer + QLatin1Char('-') + e->productName + QLatin1Char('-') + e->orderNumber
                     + QLatin1Char('-') + e->orderCode + QLatin1Char('-') + e->version + QLatin1Char(':')
                     + e->instances;
    items << QStringLiteral("Unknown device");
    return items;
}

qint64 TDali20DevicesData::HeapBytes() const
{
    // The array of entries grows by doubling up to the capacity: counted at its most.
    qint64 bytes = HeapBlock(sizeof(*this)) + (Count() ? HeapBlock(qint64(sizeof(void*)) * Capacity()) : 0);
    for (const auto& e : *this) {
        bytes += HeapBlock(sizeof(TDali20DeviceData)) + ::HeapBytes(e->manufacturer) + ::HeapBytes(e->productName)
                 + ::HeapBytes(e->orderNumber) + ::HeapBytes(e->orderCode) + ::HeapBytes(e->version)
                 + ::HeapBytes(e->instances);
        for (const QString& p : e->parameters)
            bytes += ::HeapBytes(p);
    }
    return bytes;
}

namespace {

constexpr const char* CatalogueTag = "TULK-DALI20-DEVICES-V100";
constexpr int CatalogueLineSize = 2047;

// The message for a line whose field k (0 key .. 6 instances) is missing or malformed.
constexpr const char* MissingFieldText[] = {
    "Wrong or missing Key", "Wrong or missing Manufacturer", "Wrong or missing product name",
    "Wrong or missing order number", "Wrong or missing order code", "Wrong or missing version",
    "Wrong or missing instances",
};

bool Bracketed(const QString& field)
{
    return field.size() >= 2 && field.startsWith(QLatin1Char('[')) && field.endsWith(QLatin1Char(']'));
}

// The catalogue's lines one at a time: at most 2047 characters each (a longer line is read as
// several), the line end (LF, CR LF or LF CR) removed; the text is the Windows code page of the
// program's home. The search for a line end never looks past the piece it may end, so a file
// without line ends costs one pass like any other, and the reading that stops at a fault splits
// nothing after it.
class TCatalogueLines {
public:
    explicit TCatalogueLines(const QByteArray& bytes) : Bytes(bytes) {}

    bool Next(QString* text)
    {
        const char* const data = Bytes.constData();
        const qsizetype size = Bytes.size();
        if (At >= size)
            return false;
        const qsizetype limit = std::min<qsizetype>(size, At + CatalogueLineSize);
        const auto* lineFeed = static_cast<const char*>(std::memchr(data + At, '\n', size_t(limit - At)));
        const qsizetype end = lineFeed ? lineFeed - data : limit;
        qsizetype next = lineFeed ? end + 1 : limit;
        QByteArray line(data + At, end - At);
        for (int k = 0; k < 2 && !line.isEmpty() && (line.endsWith('\r') || line.endsWith('\n')); ++k)
            line.chop(1);
        // An LF CR line end leaves its CR at the start of the next line.
        if (lineFeed && next < size && data[next] == '\r')
            ++next;
        *text = Decode.isValid() ? Decode.decode(line) : QString::fromLatin1(line);
        At = next;
        return true;
    }

private:
    const QByteArray& Bytes;
    qsizetype At = 0;
    QStringDecoder Decode{"windows-1252"};
};

// What one read of the catalogue file gives every gateway: the list of its device lines in file
// order (at most as many as were asked for; whether there were more) and the fault that ended
// the reading, empty when none did.
struct TCatalogueRead {
    std::shared_ptr<TDali20DevicesData> List;
    bool MoreEntries = false;
    QString Fault;
};

TCatalogueRead ParseCatalogue(const QByteArray& bytes, int keep)
{
    TCatalogueRead read;
    read.List = std::make_shared<TDali20DevicesData>(keep);
    TCatalogueLines lines(bytes);
    QString line;
    if (!lines.Next(&line) || line != QLatin1String(CatalogueTag)) {
        read.Fault = QStringLiteral("Wrong file format of DALI2.0 DEVICE config file!");
        return read;
    }
    lines.Next(&line); // the column titles
    for (int lineNumber = 3; lines.Next(&line); ++lineNumber) {
        auto lineError = [&](const char* what) {
            read.Fault = QStringLiteral("In DALI2.0 DEVICE config file:%1,line %2").arg(QLatin1String(what)).arg(lineNumber);
        };
        qsizetype first = 0;
        while (first < line.size() && (line[first] == QLatin1Char(' ') || line[first] == QLatin1Char('\t')))
            ++first;
        qsizetype last = line.size();
        while (last > first && (line[last - 1] == QLatin1Char(' ') || line[last - 1] == QLatin1Char('\t')))
            --last;
        line = line.mid(first, last - first);
        if (line.isEmpty() || line.startsWith(QLatin1String("//")))
            continue;

        const QStringList fields = line.split(QLatin1Char('|'));
        // The key must read as "0x" and hexadecimal digits; its low 32 bits are kept.
        const QString keyText = fields[0];
        static const QRegularExpression keyForm(QStringLiteral("^0x[0-9A-Fa-f]+$"));
        const bool keyOk = keyForm.match(keyText).hasMatch();
        const uint32_t key = keyOk ? keyText.mid(2).right(8).toUInt(nullptr, 16) : 0;
        if (!keyOk) {
            lineError(MissingFieldText[0]);
            return read;
        }
        if (fields.size() < 8) {
            lineError(MissingFieldText[std::min<qsizetype>(fields.size(), 6)]);
            return read;
        }
        if (!Bracketed(fields[6])) {
            lineError("Wrong instances format missing [ ]");
            return read;
        }
        QStringList parameters;
        for (qsizetype k = 7; k < fields.size(); ++k) {
            if (!Bracketed(fields[k])) {
                lineError("Wrong parameter format missing [ ]");
                return read;
            }
            if (parameters.size() < 32)
                parameters << fields[k].mid(1, fields[k].size() - 2);
        }
        // Lines past what a list can take are still checked: their faults are reported.
        if (read.List->Full()) {
            read.MoreEntries = true;
            continue;
        }
        TDali20DeviceData* entry = read.List->Add(int32_t(key), fields[1], fields[2], fields[3], fields[4], fields[5],
                                                  fields[6].mid(1, fields[6].size() - 2), int(parameters.size()));
        for (qsizetype k = 0; k < parameters.size(); ++k)
            entry->parameters[size_t(k)] = parameters[k];
    }
    return read;
}

// Every gateway a project creates or loads takes the catalogue: the file is read again only
// when it changed, or when it changed so recently that its stamp could still hide a change.
struct TCatalogueCache {
    QString Path;
    TFileStamp Stamp;
    qint64 ReadAtMs = 0;
    std::shared_ptr<const TCatalogueRead> Read;
};

std::mutex CatalogueCacheLock;
TCatalogueCache CatalogueCache;

std::shared_ptr<const TCatalogueRead> ReadCatalogueFile(QFile& file, int keep)
{
    TFileStamp stamp;
    const bool stamped = FileStampOf(file, &stamp);
    if (stamped) {
        const std::lock_guard lock(CatalogueCacheLock);
        const TCatalogueCache& cache = CatalogueCache;
        if (cache.Read && cache.Path == file.fileName() && cache.Stamp == stamp
            && FileStampSettled(stamp, cache.ReadAtMs)
            && (cache.Read->List->Count() >= keep || !cache.Read->MoreEntries))
            return cache.Read;
    }
    const qint64 readAt = ClockWallMilliseconds();
    // A catalogue is a small text file; anything far larger is not one. Only what the file holds
    // is read, never the limit.
    auto read = std::make_shared<const TCatalogueRead>(ParseCatalogue(ReadAtMost(file, 16 * 1024 * 1024), keep));
    if (stamped) {
        const std::lock_guard lock(CatalogueCacheLock);
        CatalogueCache = {file.fileName(), stamp, readAt, read};
    }
    return read;
}

} // namespace

std::shared_ptr<const TDali20DevicesData> TDali20DevicesData::Read(const QString& path,
                                                                   const std::function<void(const QString&)>& report)
{
    auto fail = [&](const QString& text) {
        if (report)
            report(text);
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("No config file DALI2.0 DEVICE found!"));
        return Empty();
    }
    const auto read = ReadCatalogueFile(file, TDaliConverter::CatalogueCapacity);
    if (!read->Fault.isEmpty())
        fail(read->Fault);
    // The list lives as long as the read that holds it.
    return std::shared_ptr<const TDali20DevicesData>(read, read->List.get());
}

std::shared_ptr<const TDali20DevicesData> TDali20DevicesData::Empty()
{
    static const auto empty = std::make_shared<const TDali20DevicesData>(TDaliConverter::CatalogueCapacity);
    return empty;
}

// ---- the gateway ---------------------------------------------------------------------------

std::function<void(const QString&)> TDaliConverter::OnCatalogueError;

TDaliConverter::TDaliConverter(int16_t typeCode)
    : TBaseConverter(typeCode),
      devices(std::make_unique<TDaliDevices>(MaxDeviceCount)),
      catalogue(TDali20DevicesData::Empty())
{
    // The older build has no DALI-2 side and reads no catalogue.
    if (Edition().HasDali2Devices)
        LoadDeviceCatalogue();
    lamps = std::make_unique<TDaliLamps>(MaxLampCount, HasDali2() ? TItemKind::Dali10Lamp : TItemKind::DaliLamp);
}

TDaliConverter::~TDaliConverter()
{
    // The lamps go first, as the gateway's items; the catalogue last.
    lamps.reset();
    devices.reset();
    catalogue.reset();
}

void TDaliConverter::LoadDeviceCatalogue()
{
    catalogue = TDali20DevicesData::Read(QDir(ProgramFolder()).filePath(QLatin1String(CatalogueFileName)), OnCatalogueError);
}

bool TDaliConverter::HasDali2() const { return ModelCatalogue::Entry(TypeCode).IsDali2(); }

TTreeNode* TDaliConverter::LampParentNode() const
{
    if (!TreeNode)
        return nullptr;
    return HasDali2() ? TreeNode->Item(0) : TreeNode;
}

TTreeNode* TDaliConverter::DeviceParentNode() const
{
    return TreeNode && HasDali2() ? TreeNode->Item(1) : nullptr;
}

int32_t& TDaliConverter::D20DeviceCfg(int slot)
{
    int32_t* const slotFields[] = {&D20_device_cfg1, &D20_device_cfg2, &D20_device_cfg3, &D20_device_cfg4,
                        &D20_device_cfg5, &D20_device_cfg6, &D20_device_cfg7, &D20_device_cfg8};
    if (slot < 1 || slot > 8)
        throw Exception(QStringLiteral("Index out of Range!"));
    return *slotFields[slot - 1];
}

int32_t* TDaliConverter::WatchdogCmd(int command, char word)
{
    int32_t* words[] = {&WD_cmd_1A, &WD_cmd_1B, &WD_cmd_2A, &WD_cmd_2B,
                        &WD_cmd_3A, &WD_cmd_3B, &WD_cmd_4A, &WD_cmd_4B};
    if (command < 1 || command > 4 || (word != 'A' && word != 'B'))
        throw Exception(QStringLiteral("Index out of Range!"));
    return words[(command - 1) * 2 + (word == 'B')];
}

void TDaliConverter::SetWatchdogTime(int32_t v)
{
    if (uint32_t(v) < 0x10000)
        WD_time = v;
}

TDaliConverter* TDaliConverter::SetWatchdogCmd(int command, char word, int32_t v)
{
    if (uint32_t(v) < 0x10000)
        *WatchdogCmd(command, word) = v;
    return this;
}

bool TDaliConverter::LampAddressUsed(uint8_t a) const
{
    for (int i = 0; i < lamps->Count(); ++i)
        if (lamps->GetLamp(i)->short_address == a)
            return true;
    return false;
}

void TDaliConverter::FreeLampAddresses(QStringList& list) const
{
    list.clear();
    for (int a = 0; a < MaxLamps(); ++a)
        if (!LampAddressUsed(uint8_t(a)))
            list << QString::number(a + 1);
}

bool TDaliConverter::DeviceAddressUsed(uint8_t a) const
{
    for (int i = 0; i < devices->Count(); ++i)
        if (devices->GetDevice(i)->short_address == a)
            return true;
    return false;
}

void TDaliConverter::FreeDeviceAddresses(QStringList& list) const
{
    list.clear();
    for (int a = 0; a < MaxDevices(); ++a)
        if (!DeviceAddressUsed(uint8_t(a)))
            list << QString::number(a + 1);
}

void TDaliConverter::Assign(const TSerialPort& source)
{
    if (typeid(source) == typeid(*this)) {
        const auto& gateway = static_cast<const TDaliConverter&>(source);
        DeviceSettings.Assign(gateway.DeviceSettings);
        lamps->AddCopies(LampParentNode(), *gateway.lamps);
        lastCommand = gateway.lastCommand;
        lastFrame = gateway.lastFrame;
        // monitorActive stays: the bus monitor holds the source's connection, not this one's.
    }
    TBaseConverter::Assign(source);
}

void TDaliConverter::FillSettingsBlock()
{
    ClearTxRegisters();
    if (Identified && HasDali2()) {
        DoStatus(LoadResString(SDownloading), 800);
        PushTxRegisters(DeviceSettings.ToRegisters());
        return;
    }
    PushTxRegister(modbus_adr);
    PushTxRegister(OldSettingsCodeWord());
}

void TDaliConverter::DownloadConfig()
{
    DoStatus(LoadResString(SCheckingConfig), 333);
    CheckConfig();
    DoStatus(LoadResString(SDownloading), 667);
    FillSettingsBlock();
    SetMaxRegsPerFrame(32);
    if (!WriteRegisters(CommSettingsRegister))
        throw Exception(LoadResString(SDownloadFailed));
    SetMaxRegsPerFrame(50);
    Restart();
    DoStatus(LoadResString(SDownloadingDone), 1000);
}

void TDaliConverter::VerifyConfig()
{
    // All five registers of the newer gateways: address and baud high word alone let another
    // low word, parity or stop bits pass as up to date.
    const int count = Identified && HasDali2() ? CommSettingsRegisterCount : 2;
    const std::vector<uint16_t> read = ReadRegisters(CommSettingsRegister, count, LoadResString(SConfigDifferent));
    FillSettingsBlock();
    for (int i = 0; i < count; ++i)
        if (read[size_t(i)] != TxBuffer()[i])
            throw Exception(LoadResString(SConfigDifferent));
}

namespace {

// The gateway's optional settings attributes in file order, written as "0x" + 8 hex digits.
struct TGatewayField {
    const char* Name;
    int32_t TDaliConverter::*Field;
    bool Watchdog; // values of 0x10000 and above (taken unsigned) leave the field as it is
};

constexpr TGatewayField GatewayFields[] = {
    {"auto_functions", &TDaliConverter::auto_functions, false},
    {"auto_functions_run", &TDaliConverter::auto_functions_run, false},
    {"DALI10_AF_polling_pause", &TDaliConverter::DALI10_AF_polling_pause, false},
    {"DALI20_AF_polling_pause", &TDaliConverter::DALI20_AF_polling_pause, false},
    {"WD_time", &TDaliConverter::WD_time, true},
    {"WD_cmd_1A", &TDaliConverter::WD_cmd_1A, true},
    {"WD_cmd_1B", &TDaliConverter::WD_cmd_1B, true},
    {"WD_cmd_2A", &TDaliConverter::WD_cmd_2A, true},
    {"WD_cmd_2B", &TDaliConverter::WD_cmd_2B, true},
    {"WD_cmd_3A", &TDaliConverter::WD_cmd_3A, true},
    {"WD_cmd_3B", &TDaliConverter::WD_cmd_3B, true},
    {"WD_cmd_4A", &TDaliConverter::WD_cmd_4A, true},
    {"WD_cmd_4B", &TDaliConverter::WD_cmd_4B, true},
    {"D20_device_cfg1", &TDaliConverter::D20_device_cfg1, false},
    {"D20_device_cfg2", &TDaliConverter::D20_device_cfg2, false},
    {"D20_device_cfg3", &TDaliConverter::D20_device_cfg3, false},
    {"D20_device_cfg4", &TDaliConverter::D20_device_cfg4, false},
    {"D20_device_cfg5", &TDaliConverter::D20_device_cfg5, false},
    {"D20_device_cfg6", &TDaliConverter::D20_device_cfg6, false},
    {"D20_device_cfg7", &TDaliConverter::D20_device_cfg7, false},
    {"D20_device_cfg8", &TDaliConverter::D20_device_cfg8, false},
};

// Baud rates of the older gateways' codes, as old project files carry them.
uint32_t BaudOfOldCode(uint32_t code)
{
    return code == 1 ? 19200 : code == 2 ? 38400 : code == 3 ? 57600 : 9600;
}

// The gateway's own attributes in the order they are read; the base part's are read before.
enum TGatewayRule { ModbusAddress, ModbusBaudRate, ModbusParity, ModbusStopBits, GatewayField };

const TDaliAttributeNames& GatewayNames()
{
    static const TDaliAttributeNames names = [] {
        using TForm = TDaliAttributeNames::TForm;
        std::vector<TForm> forms = {
            {.Stem = "modbus_adr", .First = 0, .Rule = ModbusAddress, .Required = true},
            {.Stem = "modbus_br", .First = 1, .Rule = ModbusBaudRate, .Required = true},
            {.Stem = "modbus_pa", .First = 2, .Rule = ModbusParity},
            {.Stem = "modbus_st", .First = 3, .Rule = ModbusStopBits},
        };
        for (int k = 0; k < int(std::size(GatewayFields)); ++k)
            forms.push_back({.Stem = GatewayFields[k].Name, .First = 4 + k, .Rule = GatewayField, .Row = k});
        return TDaliAttributeNames(std::move(forms));
    }();
    return names;
}

// "modbus_pa" and "modbus_st" of older files may be missing or odd: no parity, one stop bit.
uint8_t LenientCode(const TDaliAttribute& a) { return uint8_t(ParseIntegerText(a.Text).value_or(0)); }

} // namespace

void TDaliConverter::SaveToXML(TXmlWriter& element)
{
    TBaseConverter::SaveToXML(element);
    element.writeAttribute(QStringLiteral("modbus_adr"), QString::number(modbus_adr));
    element.writeAttribute(QStringLiteral("modbus_br"), QString::number(modbus_br));
    element.writeAttribute(QStringLiteral("modbus_pa"), QString::number(modbus_pa));
    element.writeAttribute(QStringLiteral("modbus_st"), QString::number(modbus_st));
    for (const auto& f : GatewayFields)
        element.writeAttribute(QLatin1String(f.Name), HexText(uint32_t(this->*f.Field), 8));
    for (int i = 0; i < lamps->Count(); ++i) {
        element.writeStartElement(QStringLiteral("dalilamp"));
        lamps->GetLamp(i)->SaveToXML(element);
        element.writeEndElement();
    }
    for (int i = 0; i < devices->Count(); ++i) {
        element.writeStartElement(QStringLiteral("dali20device"));
        devices->GetDevice(i)->SaveToXML(element);
        element.writeEndElement();
    }
}

void TDaliConverter::LoadFromXML(const TXmlElement& element)
{
    TBaseConverter::LoadFromXML(element);
    // What the element lacks: no parity, one stop bit, the settings fields no value (-1); a
    // watchdog field keeps what it holds.
    SetModbusParity(0);
    SetModbusTwoStopBits(0);
    for (const auto& f : GatewayFields)
        if (!f.Watchdog)
            this->*f.Field = -1;
    ReadDaliAttributes(element, GatewayNames(), [&](const TDaliAttribute& a) {
        switch (a.Name.Rule) {
        case ModbusAddress:
            modbus_adr = uint8_t(DaliInteger(element, a, 0, 255));
            break;
        case ModbusBaudRate: {
            const auto baud = uint32_t(DaliInteger(element, a, 0, UINT32_MAX));
            SetModbusBaudrate(baud < 10 ? BaudOfOldCode(baud) : baud);
            break;
        }
        case ModbusParity:
            SetModbusParity(LenientCode(a));
            break;
        case ModbusStopBits:
            SetModbusTwoStopBits(LenientCode(a));
            break;
        case GatewayField: {
            const TGatewayField& f = GatewayFields[a.Name.Row];
            const auto value = int32_t(uint32_t(DaliInteger(element, a)));
            if (!f.Watchdog || uint32_t(value) < 0x10000)
                this->*f.Field = value;
            break;
        }
        }
    });
    // Each lamp and device counts against the load's budget as it is made, so that an element of
    // very many is refused at the one that passes it.
    ForEachChildElement(element, [&](const TXmlElement& child) {
        if (child.tagName() == QLatin1String("dalilamp")) {
            TDaliLamp* lamp = lamps->Add(LampParentNode(), 0);
            lamp->LoadFromXML(child);
            ChargeModel(child, lamp->ModelBytes());
        } else if (child.tagName() == QLatin1String("dali20device")) {
            if (!HasDali2())
                throw EXmlError(QStringLiteral("%1: a %2 gateway has no DALI 2.0 devices")
                                    .arg(XmlWhere(child), GetCaption()));
            TDaliDevice* device = devices->Add(DeviceParentNode(), 0);
            device->LoadFromXML(child);
            ChargeModel(child, device->ModelBytes());
        }
    });
}

qint64 TDaliConverter::ModelBytes() const
{
    // A list's array of items grows by doubling up to the list's capacity: counted at its most.
    const auto listBytes = [](const auto& list) {
        return HeapBlock(qint64(sizeof(list))) + HeapBlock(qint64(sizeof(void*)) * list.Capacity());
    };
    // The catalogue is shared by the gateways (and the program's last read of the file): each
    // counts its share.
    const long holders = std::max(1L, catalogue.use_count());
    return ConverterBytes(sizeof(*this)) + listBytes(*lamps) + listBytes(*devices) + catalogue->HeapBytes() / holders;
}

void TDaliConverter::GetInfoText(QStringList& lines)
{
    lines.clear();
    lines << QStringLiteral("Modbus address: %1").arg(modbus_adr)
          // The report has always read the rate as a signed number.
          << QStringLiteral("Modbus baudrate: %1 bps").arg(int32_t(modbus_br))
          << QStringLiteral("Modbus parity: ") + DeviceSettings.ParityText()
          << QStringLiteral("Modbus stop bits: ") + (modbus_st == 1 ? "2 STOPBITS" : "1 STOPBIT")
          << QStringLiteral("Dali lamps: %1 / %2").arg(lamps->Count()).arg(MaxLampCount);
}

void TDaliConverter::ReadValues(TStringGrid& grid)
{
    ShowCurrentValueColumn(grid);
}

void TDaliConverter::UnlinkTreeNodes()
{
    lamps->UnlinkTreeNodes();
    devices->UnlinkTreeNodes();
}

bool TDaliConverter::KeepsItems(TItemKind kind) const
{
    if (HasDali2())
        return kind == TItemKind::Dali10Lamp || kind == TItemKind::Dali20Device;
    return kind == TItemKind::DaliLamp;
}

TProjectItem* TDaliConverter::AddItemCopy(const TProjectItem& source)
{
    if (!KeepsItems(source.Kind()))
        return nullptr;
    // A DALI-2 gateway's items go into its folders; without them there is no place for a copy.
    if (HasDali2() && (!TreeNode || TreeNode->Count() < 2))
        return nullptr;
    if (const auto* lamp = dynamic_cast<const TDaliLamp*>(&source))
        return lamps->AddCopy(LampParentNode(), *lamp);
    if (const auto* device = dynamic_cast<const TDaliDevice*>(&source))
        return devices->AddCopy(DeviceParentNode(), *device);
    return nullptr;
}

bool TDaliConverter::DeleteItem(const TProjectItem& item)
{
    if (const int index = lamps->IndexOf(&item); index >= 0) {
        lamps->Delete(index);
        return true;
    }
    if (const int index = devices->IndexOf(&item); index >= 0) {
        devices->Delete(index);
        return true;
    }
    return false;
}
