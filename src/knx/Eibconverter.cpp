#include "knx/Eibconverter.h"

#include "catalogue/Reconst.h"
#include "comm/Valuegrid.h"
#include "comm/Valuedatatype.h"
#include "knx/Knxconverter.h"
#include "platform/Exception.h"
#include "platform/Stringgrid.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <typeinfo>

namespace {

// Name, registers and storage bytes per group address, value type. Row 3 takes 2 storage bytes
// although its values are 8 bits wide: the gateway stores it so.
constexpr TEibDatatype DatatypeRows[] = {
    {"[empty]", 0, 0, 255},
    {"DPT 1.x, 2.x, 3.x (1-6 bit)", 1, 1, 5},
    {"DPT 4.x (8 bit Character)", 1, 1, 5},
    {"DPT 5.004, 5.005, 5.010 (8 bit unsigned counter)", 1, 2, 5},
    {"DPT 7.x (16 bit unsigned counter)", 1, 2, 5},
    {"DPT 12.x, 15.x (32 bit unsigned counter)", 2, 4, 6},
    {"DPT 6.x (8 bit signed counter)", 1, 1, 0},
    {"DPT 8.x (16 bit signed counter)", 1, 2, 0},
    {"DPT 13.x (32 bit signed counter)", 2, 4, 1},
    {"DPT 10.x (24 bit time)", 2, 3, 6},
    {"DPT 11.x (24 bit date)", 2, 3, 6},
    {"DPT 9.x (16 bit floating point value)", 2, 2, 2},
    {"DPT 5.001 (8 bit percent)", 2, 1, 2},
    {"DPT 5.003 (8 bit angle)", 2, 1, 2},
    {"DPT 14.x (32 bit IEEE floating point value)", 2, 4, 2},
};

// The value registers start here; the registers below belong to the gateway itself.
constexpr int FirstValueRegister = 200;
constexpr int32_t RegisterCapacity = 32767;
constexpr int32_t StorageCapacity = 32767;

} // namespace

// ---- TEibGroup -----------------------------------------------------------------------------

std::span<const TEibDatatype> TEibGroup::Datatypes()
{
    return DatatypeRows;
}

QString TEibGroup::FormatGroupAddress(uint16_t address)
{
    return QStringLiteral("%1/%2/%3").arg((address >> 11) & 15).arg((address >> 8) & 7).arg(address & 255);
}

uint16_t TEibGroup::ParseGroupAddress(const QString& text)
{
    const auto n = ScanThreeNumbers(text, QLatin1Char('/'));
    if (!n || (*n)[0] < 0 || (*n)[0] > 15 || (*n)[1] < 0 || (*n)[1] > 7 || (*n)[2] < 0 || (*n)[2] > 255)
        throw Exception(QStringLiteral("Invalid group address!\nFromat has to be \"<0...15>.<0...7>.<0...255>\"!"));
    return uint16_t((*n)[0] << 11 | (*n)[1] << 8 | (*n)[2]);
}

std::unique_ptr<TProjectItem> TEibGroup::Clone() const
{
    auto copy = std::make_unique<TEibGroup>();
    copy->Assign(*this);
    return copy;
}

const TEibDatatype& TEibGroup::Row() const
{
    // Only a foreign file could bring a datatype outside the table; the reader refuses it.
    return DatatypeRows[Datatype < std::size(DatatypeRows) ? Datatype : 0];
}

void TEibGroup::SetCaption(const QString& text)
{
    Caption = text;
    ShowCaption();
}

void TEibGroup::SetCount(int n)
{
    if (n < 0 || n > MaxAddressCount)
        throw Exception(QStringLiteral("Max. address count is limited to 256!"));
    if (int(StartAddress) + n - 1 > 65535)
        throw Exception(QStringLiteral("Group address range of 65535 (31.7.255) is exeeded!"));
    Count = uint16_t(n);
    while (AddressNames.size() < n)
        AddressNames << QStringLiteral("Group address %1").arg(AddressNames.size() + 1);
    while (AddressNames.size() > n)
        AddressNames.removeLast();
}

void TEibGroup::SetAddressName(int index, const QString& text)
{
    if (index < 0 || index >= Count)
        throw Exception(QStringLiteral("!"));
    AddressNames[index] = text;
}

QString TEibGroup::GetAddressName(int index) const
{
    if (index < 0 || index >= Count)
        throw Exception(QStringLiteral("!"));
    return AddressNames[index];
}

int TEibGroup::GetModbusType() const
{
    return Row().ValueType;
}

QString TEibGroup::GetDatatypeName() const
{
    return QString::fromLatin1(Row().Name);
}

void TEibGroup::Assign(const TEibGroup& source)
{
    SetCaption(source.Caption);
    Datatype = source.Datatype;
    StartAddress = source.StartAddress;
    SetCount(source.Count);
    AddressNames = source.AddressNames;
}

void TEibGroup::SaveToXML(QXmlStreamWriter& element) const
{
    element.writeAttribute(QStringLiteral("caption"), Caption);
    element.writeAttribute(QStringLiteral("dpt"), QString::number(Datatype));
    element.writeAttribute(QStringLiteral("address"), QString::number(StartAddress));
    element.writeAttribute(QStringLiteral("count"), QString::number(Count));
    for (int k = 0; k < Count; ++k)
        element.writeTextElement(QStringLiteral("adr_name"), AddressNames[k]);
}

void TEibGroup::LoadFromXML(const QDomElement& element)
{
    SetCaption(XmlText(element, QStringLiteral("caption")));
    Datatype = uint8_t(XmlInteger(element, QStringLiteral("dpt"), 0, int64_t(std::size(DatatypeRows)) - 1));
    StartAddress = uint16_t(XmlInteger(element, QStringLiteral("address"), 0, 0xFFFF));
    SetCount(int(XmlInteger(element, QStringLiteral("count"), 0, MaxAddressCount)));
    // Positions count over all child nodes of the group element, as the names were written.
    const QDomNodeList children = element.childNodes();
    for (int i = 0; i < children.size(); ++i) {
        const QDomElement child = children.at(i).toElement();
        if (!child.isNull() && child.tagName() == QLatin1String("adr_name")) {
            if (i >= Count)
                throw EXmlError(QStringLiteral("%1: more \"adr_name\" elements than its count %2")
                                    .arg(XmlWhere(element)).arg(Count));
            SetAddressName(i, child.text());
        }
    }
}

void TEibGroup::AssignOffsets(int32_t& registers, int32_t& storage)
{
    RegisterOffset = FirstValueRegister + registers;
    StorageOffset = storage;
    registers += Count * Row().Registers;
    storage += Count * Row().StorageBytes;
    if (registers > RegisterCapacity)
        throw Exception(QStringLiteral("Configuration exeeds modbus holding register capacity!"));
    if (storage > StorageCapacity)
        throw Exception(QStringLiteral("Configuration exeeds internal storage capacity!"));
}

void TEibGroup::FillRegisterRows(QStringList& registers, QStringList& types, QStringList* addresses,
                                 QStringList& names) const
{
    for (int k = 0; k < Count; ++k) {
        registers << QStringLiteral("4x%1").arg(RegisterOffset + 1 + k * Row().Registers, 5, 10, QLatin1Char('0'));
        types << ModbusDataTypeText(Row().ValueType);
        const QString address = FormatGroupAddress(uint16_t(StartAddress + k));
        if (addresses) {
            names << GetAddressName(k);
            *addresses << address;
        } else {
            names << GetAddressName(k) + QStringLiteral(" - { ") + address + QStringLiteral(" }");
        }
    }
}

// ---- TEibGroups ----------------------------------------------------------------------------

void TEibGroups::FillDatatypeNames(QStringList& list)
{
    list.clear();
    for (const auto& row : DatatypeRows)
        list << QString::fromLatin1(row.Name);
}

TEibGroups::TEibGroups(int maxCount)
    : TOwnedList(maxCount, [] { return LoadResString(SNoMoreMeterAllowed); })
{
}

TEibGroup* TEibGroups::AddGroup(TTreeNode* parent)
{
    RequireRoom();
    auto group = std::make_unique<TEibGroup>();
    group->Caption = QStringLiteral("Group %1").arg(Count() + 1);
    return Add(std::move(group), parent);
}

void TEibGroups::GetRegisterMap(int index, QStringList& registers, QStringList& names, QStringList& types) const
{
    registers.clear();
    names.clear();
    types.clear();
    Get(index)->FillRegisterRows(registers, types, nullptr, names);
}

void TEibGroups::RecalcOffsets()
{
    RegisterTotal = 0;
    StorageTotal = 0;
    AddressTotal = 0;
    for (const auto& group : *this) {
        group->AssignOffsets(RegisterTotal, StorageTotal);
        AddressTotal += group->Count;
    }
}

// ---- TEibConverter -------------------------------------------------------------------------

TEibConverter::TEibConverter(int16_t typeCode) : TBaseConverter(typeCode)
{
    SetMaxRegsPerFrame(100);
}

TEibConverter::~TEibConverter()
{
    Close();
}

void TEibConverter::ParsePhysicalAddress(const QString& text)
{
    const auto n = ScanThreeNumbers(text, QLatin1Char('.'));
    if (!n || (*n)[0] < 0 || (*n)[0] > 15 || (*n)[1] < 0 || (*n)[1] > 15 || (*n)[2] < 0 || (*n)[2] > 255)
        throw Exception(QStringLiteral("Invalid physical address!\nFromat has to be \"<0...15>.<0...15>.<0...255>\"!"));
    EibPhysicalAddress = uint16_t((*n)[0] << 12 | (*n)[1] << 8 | (*n)[2]);
}

QString TEibConverter::PhysicalAddressToStr() const
{
    return QStringLiteral("%1.%2.%3").arg(EibPhysicalAddress >> 12).arg((EibPhysicalAddress >> 8) & 15).arg(EibPhysicalAddress & 255);
}

void TEibConverter::Assign(const TSerialPort& source)
{
    if (typeid(source) == typeid(*this)) {
        const auto& gateway = static_cast<const TEibConverter&>(source);
        DeviceSettings.Assign(gateway.DeviceSettings);
        EibPhysicalAddress = gateway.EibPhysicalAddress;
        Groups.AddCopies(TreeNode, gateway.Groups);
    }
    TBaseConverter::Assign(source);
}

void TEibConverter::DownloadConfig()
{
    ThrowNotInThisVersion("Downloading", GetCaption());
}

void TEibConverter::VerifyConfig()
{
    ThrowNotInThisVersion("Verifying", GetCaption());
}

void TEibConverter::SaveToXML(QXmlStreamWriter& element)
{
    TBaseConverter::SaveToXML(element);
    element.writeAttribute(QStringLiteral("modbus_adr"), QString::number(ModbusAddress));
    element.writeAttribute(QStringLiteral("eib_phy_adr"), QString::number(EibPhysicalAddress));
    for (int i = 0; i < Groups.Count(); ++i) {
        element.writeStartElement(QStringLiteral("group"));
        Groups.Get(i)->SaveToXML(element);
        element.writeEndElement();
    }
}

void TEibConverter::LoadFromXML(const QDomElement& element)
{
    TBaseConverter::LoadFromXML(element);
    ModbusAddress = uint8_t(XmlInteger(element, QStringLiteral("modbus_adr"), 0, 255));
    EibPhysicalAddress = uint16_t(XmlInteger(element, QStringLiteral("eib_phy_adr"), 0, 0xFFFF));
    ForEachChildElement(element, [&](const QDomElement& child) {
        if (child.tagName() == QLatin1String("group"))
            Groups.AddGroup(TreeNode)->LoadFromXML(child);
    });
}

void TEibConverter::GetInfoText(QStringList& lines)
{
    Groups.RecalcOffsets();
    lines.clear();
    lines << QStringLiteral("Modbus address: %1").arg(ModbusAddress)
          << QStringLiteral("Modbus baudrate: %1 bps").arg(GetBaudRate())
          << QStringLiteral("Eib physical address: ") + PhysicalAddressToStr()
          << QStringLiteral("Modbus registers: %1 / 32768").arg(Groups.RegisterTotal)
          << QStringLiteral("Memory: %1 / 32768 Byte").arg(Groups.StorageTotal);
}

void TEibConverter::SetupValueGrid(TStringGrid& grid, bool header)
{
    SetupValueGridColumns(grid, 5, header);
    Groups.RecalcOffsets();
    QStringList registers, types, addresses, names;
    for (int i = 0; i < Groups.Count(); ++i)
        Groups.Get(i)->FillRegisterRows(registers, types, &addresses, names);
    for (int r = 0; r < registers.size(); ++r) {
        grid.SetCell(0, r + 1, registers[r]);
        grid.SetCell(1, r + 1, types[r]);
        grid.SetCell(2, r + 1, names[r]);
        grid.SetCell(3, r + 1, addresses[r]);
    }
}

int TEibConverter::GetRegisterCount()
{
    Groups.RecalcOffsets();
    return Groups.AddressTotal;
}

void TEibConverter::ReadValues(TStringGrid& grid)
{
    // Only the column header for now: the group values come with the gateway's register
    // protocol (values from register 200).
    ShowCurrentValueColumn(grid);
}

TProjectItem* TEibConverter::AddItemCopy(const TProjectItem& source)
{
    const auto* group = dynamic_cast<const TEibGroup*>(&source);
    return group ? Groups.AddCopy(TreeNode, *group) : nullptr;
}

bool TEibConverter::DeleteItem(const TProjectItem& item)
{
    const int index = Groups.IndexOf(&item);
    if (index < 0)
        return false;
    Groups.Delete(index);
    return true;
}
