/*
 * Holds an M-Bus gateway's project in memory: a converter owns meters, a meter owns datapoints,
 * and the three levels are copied, measured, saved to XML and loaded from it. Copying and saving
 * run downwards, the converter calling its meters and the meters their datapoints. A load reads
 * the base part and the gateway's settings first, then reads a meter completely before it joins
 * the list under the converter's tree node. Limits come from the model's catalogue row through the
 * type code. The register list for older gateways is derived from the order of meters and
 * datapoints, so reordering or retyping a datapoint moves the registers behind it.
 */
#include "mbus/Mbusconverter.h"

#include <bit>
#include <limits>
#include <optional>
#include <typeinfo>

#include "catalogue/Modelcatalogue.h"
#include "catalogue/Reconst.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Modelbudget.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

namespace {

// The 32-bit bounds are held as 64-bit values, so that a number from the XML is checked against
// them before it is narrowed to int32_t.
constexpr qint64 kInt32Min = std::numeric_limits<int32_t>::min();
constexpr qint64 kInt32Max = std::numeric_limits<int32_t>::max();

// An attribute that may be missing (then the fallback); a present one must be a number in range.
qint64 OptionalInteger(const TXmlElement& e, const char* name, qint64 fallback, qint64 min, qint64 max)
{
    const QLatin1String key(name);
    return e.hasAttribute(key) ? XmlInteger(e, key, min, max) : fallback;
}

qint64 RequiredInteger(const TXmlElement& e, const char* name, qint64 min, qint64 max)
{
    return XmlInteger(e, QLatin1String(name), min, max);
}

// Reports a bad number into faults instead of raising. The callers below store the result without
// testing it, so the object is usable only if faults is still empty at the end.
qint64 OptionalInteger(const TXmlElement& e, const char* name, qint64 fallback, qint64 min, qint64 max, TXmlFaults& faults)
{
    const QLatin1String key(name);
    return e.hasAttribute(key) ? XmlInteger(e, key, min, max, faults) : fallback;
}

// Takes a type code instead of a converter, so that the constructor can size its meter list in the
// initialiser list.
int16_t MaxMetersOf(int typeCode) { return ModelCatalogue::Entry(typeCode).Limits.Meters; }

// The room an owning list of `count` items holds for its pointers, as a load or a copy builds it:
// appended one by one, so the array has doubled up to the next power of two.
qint64 ListRoomBytes(int count)
{
    // Five items count as bit_ceil(5) = 8 pointers, 64 bytes where a pointer has 8, before
    // HeapBlock is applied. An empty list holds no array and counts 0.
    return count > 0 ? HeapBlock(qint64(std::bit_ceil(unsigned(count))) * qint64(sizeof(void*))) : 0;
}

} // namespace

// ---- TMBusDatapoint -------------------------------------------------------------------------------

namespace {

void WriteInt(TXmlWriter& w, const char* name, qint64 value)
{
    w.writeAttribute(QString::fromLatin1(name), QString::number(value));
}

} // namespace

void TMBusDatapoint::SaveToXML(TXmlWriter& w) const
{
    // Written unsigned, since the loader accepts 0 to 65535 and casts back through uint16_t: an
    // Index of -1 is saved as 65535 and comes back as -1.
    WriteInt(w, "index", uint16_t(Index));
    w.writeAttribute(QStringLiteral("caption"), Caption);
    WriteInt(w, "exponent", Exponent);
    WriteInt(w, "datatype", Datatype);
    WriteInt(w, "MBDatatype", MBDatatype);
    WriteInt(w, "MBUSExponent", MBUSExponent);
    WriteInt(w, "MBUSDatatype", MBUSDatatype);
    WriteInt(w, "MBUSDataRecord", MBUSDataRecord);
    WriteInt(w, "MBUSDataIndex", MBUSDataIndex);
    WriteInt(w, "MBUSDataSize", MBUSDataSize);
}

// Leaves the target's Index alone, so a datapoint can take over another's coding and caption and
// keep its own position. A field added to the class has to be added here too, because Clone copies
// through this method.
void TMBusDatapoint::CopyValues(const TMBusDatapoint& s)
{
    Exponent = s.Exponent;
    MBUSExponent = s.MBUSExponent;
    Datatype = s.Datatype;
    MBUSDatatype = s.MBUSDatatype;
    MBDatatype = s.MBDatatype;
    MBUSDataSize = s.MBUSDataSize;
    MBUSDataRecord = s.MBUSDataRecord;
    MBUSDataIndex = s.MBUSDataIndex;
    Caption = s.Caption;
}

QString TMBusDatapoint::GetListText() const
{
    return Caption + QStringLiteral(" - { ") + QString::number(Index) + QStringLiteral(" }");
}

QString TMBusDatapoint::GetDatatypeText() const
{
    static constexpr const TResourceString* texts[] = {&SSInt16, &SSInt32, &SFloat32, &SInvFloat32, &SDateTime32};
    // Only the low three bits select the text: 2 gives the 32-bit float, 9 (binary 1001) gives the
    // same text as 1. The values 5 to 7 lie past the table's five entries and give an empty
    // string.
    const int type = Datatype & 7;
    return type < int(std::size(texts)) ? LoadResString(*texts[type]) : QString();
}

qint64 TMBusDatapoint::ModelBytes() const { return HeapBlock(sizeof(TMBusDatapoint)) + HeapBytes(Caption); }

std::unique_ptr<TProjectItem> TMBusDatapoint::Clone() const
{
    auto copy = std::make_unique<TMBusDatapoint>();
    copy->Index = Index;
    copy->CopyValues(*this);
    return copy;
}

// ---- TMBusDatapoints ------------------------------------------------------------------------------

TMBusDatapoint* TMBusDatapoints::AddDatapoint(int16_t index)
{
    auto dp = std::make_unique<TMBusDatapoint>();
    dp->Index = index;
    dp->Datatype = 2; // dtFloat32
    return Add(std::move(dp));
}

// ---- TMBusMeter -----------------------------------------------------------------------------------

void TMBusMeter::SetName(const QString& text)
{
    Caption = text;
    // A caption written straight to the field skips this step, so code renaming a meter that
    // already has a tree node should come through SetName.
    ShowCaption();
}

qint64 TMBusMeter::ModelBytes() const
{
    // Counts the list's pointer array here and the datapoints in the loop. The sum is walked anew
    // on each call, so its cost grows with the number of datapoints.
    qint64 bytes = HeapBlock(sizeof(TMBusMeter)) + NodeBytes() + HeapBytes(Caption) + HeapBytes(Manufacturer)
                   + ListRoomBytes(Datapoints.Count());
    for (int i = 0; i < Datapoints.Count(); ++i)
        bytes += Datapoints.GetDatapoint(i)->ModelBytes();
    return bytes;
}

std::unique_ptr<TProjectItem> TMBusMeter::Clone() const
{
    auto copy = std::make_unique<TMBusMeter>();
    copy->Assign(*this);
    return copy;
}

void TMBusMeter::Assign(const TMBusMeter& s)
{
    // Without this test a self-assignment would clear the datapoints below before they could be
    // copied.
    if (&s == this)
        return;
    SetName(s.Caption);
    Datapoints.Clear();
    Datapoints.AddCopies(s.Datapoints);
    AddressMode = s.AddressMode;
    SecondaryAddress = s.SecondaryAddress;
    PrimaryAddress = s.PrimaryAddress;
    Manufacturer = s.Manufacturer;
    Status = s.Status;
    PollPreDelay1 = s.PollPreDelay1;
    PollPreDelay2 = s.PollPreDelay2;
    PollPostDelay1 = s.PollPostDelay1;
    PollPostDelay2 = s.PollPostDelay2;
    PollRepeats1 = s.PollRepeats1;
    PollRepeats2 = s.PollRepeats2;
}

namespace {

// Gives nullopt instead of raising, so that the setter can throw while the XML load reports into
// its faults. Surrounding blanks are dropped, then exactly 16 hexadecimal digits must remain. The
// check per character also refuses a 16-character text with a prefix, such as 0x34567890123456.
std::optional<uint64_t> SecondaryAddressOf(QStringView text)
{
    const QStringView digits = text.trimmed();
    bool ok = digits.size() == 16;
    for (QChar c : digits)
        ok = ok && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
    // Sixteen hexadecimal digits are exactly 64 bits, so the conversion cannot overflow.
    const uint64_t value = ok ? digits.toULongLong(&ok, 16) : 0;
    return ok ? std::optional<uint64_t>(value) : std::nullopt;
}

QString SecondaryAddressRefusal() { return QStringLiteral("Secondary address has to be a 16 digit hexadcimal number!"); }

} // namespace

void TMBusMeter::SetSecondaryAddressText(const QString& text)
{
    const std::optional<uint64_t> value = SecondaryAddressOf(text);
    if (!value)
        throw Exception(SecondaryAddressRefusal());
    SecondaryAddress = *value;
}

QString TMBusMeter::GetSecondaryAddressText() const
{
    // Padded with zeros to 16 digits, so that the text passes SetSecondaryAddressText and the XML
    // load again: 0x12345678 becomes 0000000012345678.
    return QStringLiteral("%1").arg(qulonglong(SecondaryAddress), 16, 16, QLatin1Char('0')).toUpper();
}

QString TMBusMeter::GetDisplayText() const
{
    // Any mode other than 0 is shown as secondary. "Meter 3" with mode 0 and primary address 5
    // reads "Meter 3 [P:5]".
    const QString address = AddressMode == 0 ? QStringLiteral("P:") + QString::number(PrimaryAddress)
                                             : QStringLiteral("S:") + GetSecondaryAddressText();
    return Caption + QStringLiteral(" [") + address + QStringLiteral("]");
}

namespace {

// The six poll values in file order, with their attribute names.
struct TPollField {
    const char* Name;
    int32_t TMBusMeter::*Field;
};

// Save and load both run over this table, so a new row is written and read without further code.
// Assign copies the poll values one by one and needs its own line for a new field.
constexpr TPollField kPollFields[] = {
    {"PollPreDelay1", &TMBusMeter::PollPreDelay1},   {"PollPreDelay2", &TMBusMeter::PollPreDelay2},
    {"PollPostDelay1", &TMBusMeter::PollPostDelay1}, {"PollPostDelay2", &TMBusMeter::PollPostDelay2},
    {"PollRepeats1", &TMBusMeter::PollRepeats1},     {"PollRepeats2", &TMBusMeter::PollRepeats2},
};

} // namespace

void TMBusMeter::SaveToXML(TXmlWriter& w) const
{
    WriteInt(w, "primary_adr", PrimaryAddress);
    w.writeAttribute(QStringLiteral("caption"), Caption);
    w.writeAttribute(QStringLiteral("secondary_adr"), GetSecondaryAddressText());
    WriteInt(w, "adr_mode", AddressMode);
    w.writeAttribute(QStringLiteral("meter_manufacturer"), Manufacturer);
    WriteInt(w, "meter_status", Status);
    for (const TPollField& f : kPollFields)
        WriteInt(w, f.Name, this->*f.Field);
    for (int i = 0; i < Datapoints.Count(); ++i) {
        w.writeStartElement(QStringLiteral("value"));
        Datapoints.GetDatapoint(i)->SaveToXML(w);
        w.writeEndElement();
    }
}

// Runs the overload below with a fault collector of its own and turns a reported fault into the
// exception. What was read before the fault stays in the meter.
void TMBusMeter::LoadFromXML(const TXmlElement& e)
{
    TXmlFaults faults;
    LoadFromXML(e, faults);
    faults.Raise();
}

// Expects a fresh meter: datapoints are appended without clearing the list, and an absent address
// or address mode leaves the field as it is. Status and the poll values are overwritten even when
// their attributes are missing. After a fault the meter is partly filled and should be discarded.
void TMBusMeter::LoadFromXML(const TXmlElement& e, TXmlFaults& faults)
{
    const auto has = [&](const char* name) { return e.hasAttribute(QLatin1String(name)); };
    const auto number = [&](const char* name, qint64 min, qint64 max) { return XmlInteger(e, QLatin1String(name), min, max, faults); };
    if (has("primary_adr"))
        PrimaryAddress = uint8_t(number("primary_adr", 0, 255));
    // Skipped once a fault is reported, so a bad primary address is not followed by a second
    // report about the secondary one.
    if (const std::optional<QStringView> text = e.findAttribute(u"secondary_adr"); text && !faults) {
        if (const std::optional<uint64_t> address = SecondaryAddressOf(*text))
            SecondaryAddress = *address;
        else
            faults.Report([e] { return QStringLiteral("%1: %2").arg(XmlWhere(e), SecondaryAddressRefusal()); });
    }
    if (has("adr_mode"))
        AddressMode = uint8_t(number("adr_mode", 0, 255));
    const QString caption = XmlText(e, u"caption", faults);
    // Stops before SetName, so that a meter with a bad address, mode or caption gets no new
    // caption and its values are not walked.
    if (faults)
        return;
    SetName(caption);
    Manufacturer = e.attribute(QStringLiteral("meter_manufacturer"));
    Status = uint16_t(OptionalInteger(e, "meter_status", 0, 0, 65535, faults));
    // A missing poll attribute gives 65535, the value a new meter's fields start with, not 0.
    for (const TPollField& f : kPollFields)
        this->*f.Field = int32_t(OptionalInteger(e, f.Name, 0xFFFF, kInt32Min, kInt32Max, faults));
    // The fault test comes before a value is begun, so the datapoint in which a fault occurs is
    // already in the list and the remaining ones are not read.
    for (TXmlElement v = e.firstChildElement(QStringLiteral("value")); !v.isNull() && !faults;
         v = v.nextSiblingElement(QStringLiteral("value"))) {
        const auto required = [&](const char* name, qint64 min, qint64 max) { return XmlInteger(v, QLatin1String(name), min, max, faults); };
        // The telegram fields and MBDatatype become 0 when absent, whereas index, exponent and
        // datatype are read without a fallback.
        const auto optional = [&](const char* name, qint64 min, qint64 max) { return OptionalInteger(v, name, 0, min, max, faults); };
        TMBusDatapoint* dp = Datapoints.AddDatapoint(int16_t(uint16_t(required("index", 0, 65535))));
        dp->Caption = XmlText(v, u"caption", faults);
        dp->Exponent = int8_t(required("exponent", -128, 127));
        dp->Datatype = uint8_t(required("datatype", 0, 255));
        dp->MBDatatype = uint8_t(optional("MBDatatype", 0, 255));
        dp->MBUSDatatype = uint8_t(optional("MBUSDatatype", 0, 255));
        dp->MBUSExponent = int8_t(optional("MBUSExponent", -128, 127));
        dp->MBUSDataRecord = int32_t(optional("MBUSDataRecord", kInt32Min, kInt32Max));
        dp->MBUSDataIndex = int32_t(optional("MBUSDataIndex", kInt32Min, kInt32Max));
        dp->MBUSDataSize = int32_t(optional("MBUSDataSize", kInt32Min, kInt32Max));
    }
}

// ---- TMBusMeters ----------------------------------------------------------------------------------

TMBusMeters::TMBusMeters(int32_t maxCount)
    : TOwnedList(maxCount, [] { return LoadResString(SNoMoreMeterAllowed); })
{
}

TMBusMeter* TMBusMeters::AddMeter(TTreeNode* parent, uint8_t primary)
{
    // Checked first, so a full list raises before a meter is built.
    RequireRoom();
    auto meter = std::make_unique<TMBusMeter>();
    meter->PrimaryAddress = primary;
    // Numbered by the current count, so captions are not unique: with meters 1 to 3 and the first
    // one deleted, the next one is "Meter 3" again.
    meter->Caption = QStringLiteral("Meter %1").arg(Count() + 1);
    return Add(std::move(meter), parent);
}

// Compares the full 64 bits, so two devices with the same identification number but different
// manufacturer, version or medium both get in. Meters left at the default address 0 count as equal
// to one another.
TMBusMeter* TMBusMeters::AddUnique(TTreeNode* parent, const TMBusMeter& meter)
{
    for (const auto& m : *this)
        if (m->SecondaryAddress == meter.SecondaryAddress)
            return nullptr;
    return AddCopy(parent, meter);
}

bool TMBusMeters::ContainsId(uint32_t identification) const
{
    // The cast keeps bits 0 to 31, the identification number: 0x1122334412345678 matches
    // 0x12345678 whatever its upper half holds.
    for (const auto& m : *this)
        if (uint32_t(m->SecondaryAddress) == identification)
            return true;
    return false;
}

int TMBusMeters::CountDatapoints() const
{
    int n = 0;
    for (const auto& m : *this)
        n += m->Datapoints.Count();
    return n;
}

int TMBusMeters::CountDatapointsChecked() const
{
    int n = 0;
    for (const auto& m : *this) {
        // 255 datapoints pass, 256 raise. The message names the first such meter in list order,
        // and no count is returned then.
        if (m->Datapoints.Count() >= 256)
            throw Exception(m->Caption + QStringLiteral(" has more than 255 datapoints configured!"));
        n += m->Datapoints.Count();
    }
    return n;
}

// ---- TMBusConverter -------------------------------------------------------------------------------

TMBusConverter::TMBusConverter(int typeCode)
    : TBaseConverter(typeCode), Meters(MaxMetersOf(typeCode))
{
    // Three words per meter slot, so 20 meters take 60. The lower bound of 0 matters because a
    // negative limit converted to size_t would ask for an enormous array.
    SlaveStates.assign(size_t(std::max<int>(0, MaxMetersOf(typeCode)) * 3), 0);
    // Writes through the reference into DeviceSettings.BaudRate. The unit depends on the group:
    // bit/s for the newer one, a line-speed code for the older one.
    ModbusBaudrate = IsNewerGroup(typeCode) ? 57600 : 1;
    // ScratchMeter is made by the first readout: a project of many gateways reads none.
}

TMBusConverter::~TMBusConverter()
{
    // The one family that closes its port when it goes (the gateway may be in a transparent
    // mode); then the meters.
    try {
        // Exceptions are swallowed because one that leaves a destructor ends the process.
        Close();
    } catch (...) {
    }
    ScratchMeter.reset();
    Meters.Clear();
}

int16_t TMBusConverter::MaxMeters() const { return MaxMetersOf(TypeCode); }

bool TMBusConverter::IsNewerGroup(int typeCode) { return ModelCatalogue::Entry(typeCode).IsNewerMBus(); }

// Worked out on each call, since the result depends on the identification as well as the model.
// For the gateway singled out below, version 0x4005 gives 100 and 0x4006 the catalogue's limit;
// version 0 fails the lower bound and keeps the catalogue's limit too. A negative catalogue limit
// is passed on before the firmware is looked at.
int16_t TMBusConverter::MaxDatapoints() const
{
    const int16_t datapoints = ModelCatalogue::Entry(TypeCode).Limits.Datapoints;
    if (datapoints < 0)
        return datapoints;
    // Type 0 firmware up to 4.0.5 (family 0, variant 2) maps only 100 values.
    if (TypeCode == 0 && Identification.FamilyId() == 0 && Identification.VariantId() == 2
        && Identification.FirmwareVersion() >= 1 && Identification.FirmwareVersion() <= 0x4005)
        return 100;
    return datapoints;
}

int16_t TMBusConverter::MaxModbusRegisters() const { return ModelCatalogue::Entry(TypeCode).Limits.Registers; }

void TMBusConverter::SetMBusBaudIndex(uint8_t value)
{
    // A code of 10 or more is dropped without an error and the old one stays. A project file with
    // mbus_br="12" therefore loads and keeps the code the converter had.
    if (value < 10)
        MBusBaudCode = value;
}

void TMBusConverter::SetMBusTimeout(uint16_t value)
{
    // The edition decides what zero means: either it is refused or it is stored as 1. In both
    // cases this setter does not store 0.
    if (value == 0 && Edition().MBusTimeoutZeroRefused)
        throw Exception(QStringLiteral("M-Bus timeout has to be greater than 0!"));
    MBusTimeout = value == 0 ? 1 : value;
}

void TMBusConverter::SetMBusPollTimeout(uint16_t value) { MBusPollTimeout = value; }

bool TMBusConverter::HasPrimaryAddress(uint8_t address) const
{
    // The address mode is not looked at, so a meter read by its secondary address still occupies
    // its primary address here.
    for (int i = 0; i < Meters.Count(); ++i)
        if (Meters.GetMeter(i)->PrimaryAddress == address)
            return true;
    return false;
}

uint16_t TMBusConverter::GetMeterState(int slot) const
{
    // An unknown slot gives 0, which a caller cannot tell from a stored state of 0. The size test
    // is needed besides the model's limit because SlaveStates is a public vector whose length may
    // differ from it.
    if (slot < 0 || slot >= MaxMeters() || size_t(slot) * 3 >= SlaveStates.size())
        return 0;
    // The state is the first of a slot's three words, so slot 2 is read from word 6.
    return SlaveStates[size_t(slot) * 3];
}

void TMBusConverter::Assign(const TSerialPort& source)
{
    // Another kind of port skips this block and hands over only what the steps below copy.
    // Excluding the converter itself matters because its meters are deleted before the source's
    // are copied.
    if (const auto* s = dynamic_cast<const TMBusConverter*>(&source); s && s != this) {
        DeviceSettings.Assign(s->DeviceSettings);
        SetMBusBaudIndex(s->MBusBaudCode);
        SetMBusTimeout(s->MBusTimeout);
        SetMBusPollTimeout(s->MBusPollTimeout);
        // The meter nodes go with the meters, so that node i keeps showing meter i.
        for (int i = Meters.Count() - 1; i >= 0; --i) {
            // The node pointer is fetched before Delete destroys the meter that holds it. The node
            // goes second, when the meter has already cleared its link to itself. Running from the
            // end keeps the remaining indexes valid.
            TTreeNode* node = Meters.GetMeter(i)->TreeNode;
            Meters.Delete(i);
            if (node)
                node->Delete();
        }
        Meters.AddCopies(TreeNode, s->Meters);
    }
    // The older build's base part leaves the identification alone; its M-Bus gateways copy it.
    if (const auto* converter = dynamic_cast<const TBaseConverter*>(&source);
        converter && converter != this && !Edition().BaseAssignCopiesIdentification)
        CopyIdentification(*converter);
    TBaseConverter::Assign(source);
}

void TMBusConverter::SaveToXML(TXmlWriter& w)
{
    TBaseConverter::SaveToXML(w);
    WriteInt(w, "modbus_adr", ModbusAddress);
    // An older gateway's line-speed code is written as one byte, while a speed such as 57600 needs
    // more than 8 bits and is written whole.
    WriteInt(w, "modbus_br", IsNewerGroup() ? qint64(ModbusBaudrate) : qint64(ModbusBaudrate & 0xFF));
    WriteInt(w, "modbus_pa", ModbusParity);
    WriteInt(w, "modbus_st", ModbusTwoStopBits);
    WriteInt(w, "mbus_br", MBusBaudCode);
    WriteInt(w, "mbus_timeout", MBusTimeout);
    WriteInt(w, "mbus_poll_timeout", MBusPollTimeout);
    for (int i = 0; i < Meters.Count(); ++i) {
        w.writeStartElement(QStringLiteral("meter"));
        Meters.GetMeter(i)->SaveToXML(w);
        w.writeEndElement();
    }
}

void TMBusConverter::LoadFromXML(const TXmlElement& e)
{
    TBaseConverter::LoadFromXML(e);
    const auto number = [&](const char* name, qint64 min, qint64 max) { return RequiredInteger(e, name, min, max); };
    // A setter's refusal names the element, like a malformed attribute does.
    const auto guarded = [&](const TXmlElement& where, auto&& step) {
        try {
            step();
        } catch (const EXmlError&) {
            // Passed on unchanged, as it names its element already; the handler below would put
            // the location in front a second time.
            throw;
        } catch (const Exception& x) {
            throw EXmlError(QStringLiteral("%1: %2").arg(XmlWhere(where), x.Message()));
        }
    };
    ModbusAddress = uint8_t(number("modbus_adr", 0, 255));
    SetModbusBaudrate(uint32_t(number("modbus_br", 0, 0xFFFFFFFFLL)));
    SetModbusParity(uint8_t(OptionalInteger(e, "modbus_pa", 0, 0, 255)));
    SetModbusTwoStopBits(uint8_t(OptionalInteger(e, "modbus_st", 0, 0, 255)));
    SetMBusBaudIndex(uint8_t(number("mbus_br", 0, 255)));
    guarded(e, [&] { SetMBusTimeout(uint16_t(number("mbus_timeout", 0, 65535))); });
    SetMBusPollTimeout(uint16_t(OptionalInteger(e, "mbus_poll_timeout", 65535, 0, 65535)));
    // Each meter is read before it joins the list, so that its node is made once with the caption
    // read; then it is counted against the load's budget, so that an element of a million meters
    // is refused at the meter that passes it.
    for (TXmlElement m = e.firstChildElement(QStringLiteral("meter")); !m.isNull();
         m = m.nextSiblingElement(QStringLiteral("meter"))) {
        // Tested before the element is read, and inside guarded, so that a full list is reported
        // with the place of the first surplus meter.
        guarded(m, [&] { Meters.RequireRoom(); });
        auto meter = std::make_unique<TMBusMeter>();
        meter->LoadFromXML(m);
        // Add runs before the charge, so the meter that exceeds the budget is already in the list
        // when the load is refused.
        ChargeModel(m, Meters.Add(std::move(meter), TreeNode)->ModelBytes());
    }
}

qint64 TMBusConverter::TableBytes() const
{
    // Vectors are counted by capacity, the room they occupy, not by size. The meter list adds just
    // its pointer array, but ScratchMeter counts in full because it belongs to no list.
    return ListRoomBytes(Meters.Count()) + HeapBlock(qint64(SlaveStates.capacity() * sizeof(uint16_t)))
           + HeapBlock(qint64(ValueTypes.capacity() * sizeof(TValueDatatype))) + HeapBytes(SearchText)
           + (ScratchMeter ? ScratchMeter->ModelBytes() : 0);
}

TProjectItem* TMBusConverter::AddItemCopy(const TProjectItem& source)
{
    const auto* meter = dynamic_cast<const TMBusMeter*>(&source);
    // Null tells the caller that the item is not a meter and nothing was added.
    return meter ? Meters.AddCopy(TreeNode, *meter) : nullptr;
}

bool TMBusConverter::DeleteItem(const TProjectItem& item)
{
    // Finds the meter by the object's address, not by its content, so a copy of a meter is not
    // found. After a true result the caller's reference is dangling. The tree node is not removed
    // here; Assign shows the order for deleting both.
    const int index = Meters.IndexOf(&item);
    if (index < 0)
        return false;
    Meters.Delete(index);
    return true;
}

void TMBusMeters::GetRegisterList(int index, QStringList& references, QStringList& types, QStringList& texts) const
{
    references.clear();
    types.clear();
    texts.clear();
    auto registersOf = [](const TMBusDatapoint& dp) { return dp.Datatype == 0 ? 1 : 2; };
    // References count from 1, so the first holding register is 4x00001. If meter 0 has a 16-bit
    // value and a float, they take 1 and 2 to 3, and meter 1 starts at 4x00004.
    int reference = 1;
    for (int m = 0; m < index && m < Count(); ++m)
        for (const auto& dp : At(m)->Datapoints)
            reference += registersOf(*dp);
    // Raises for an index outside the list. The three lists are empty by then, so a caller that
    // catches this sees no stale lines.
    const TMBusMeter& meter = *GetMeter(index);
    for (int d = 0; d < meter.Datapoints.Count(); ++d) {
        const TMBusDatapoint& dp = *meter.Datapoints.GetDatapoint(d);
        references << QStringLiteral("4x%1").arg(reference, 5, 10, QLatin1Char('0'));
        types << dp.GetDatatypeText();
        texts << dp.GetListText();
        reference += registersOf(dp);
    }
    // The gateway's slave-state block: state, then the identification number (two registers).
    reference = 2001 + 3 * index;
    references << QStringLiteral("4x%1").arg(reference, 5, 10, QLatin1Char('0'))
               << QStringLiteral("4x%1").arg(reference + 1, 5, 10, QLatin1Char('0'));
    types << LoadResString(SSInt16) << LoadResString(SSInt32);
    texts << QStringLiteral("State of meter") << QStringLiteral("Identification number of meter");
}
