/*
 * Maps groups of consecutive KNX group addresses onto a gateway's Modbus registers, and configures
 * and reads that gateway. A group holds a start address, a count and a datatype; RecalcOffsets
 * walks the groups in list order and gives each its first register and storage byte, so offsets
 * are out of date after a change until it runs again. BuildImage turns the result into the words
 * that DownloadConfig writes and VerifyConfig compares. ReadValues depends on the same order to
 * cut one block of registers back into one grid cell per address. Refused input and failed
 * transfers raise exceptions, while ReadValues shows question marks instead.
 */
#include "knx/Eibconverter.h"

#include "catalogue/Reconst.h"
#include "comm/Valuegrid.h"
#include "comm/Valuedatatype.h"
#include "knx/Knxconverter.h"
#include "platform/Exception.h"
#include "platform/Lookup.h"
#include "platform/Modelbudget.h"
#include "platform/Stringgrid.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <QLocale>

#include <algorithm>
#include <bit>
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
// Both limits are compared with the running totals after each group is added; a total of exactly
// 32767 still passes.
constexpr int32_t RegisterCapacity = 32767;
constexpr int32_t StorageCapacity = 32767;

// Only the configuration image is sent with this smaller frame limit; the constructor sets the
// larger one for the other transfers.
constexpr int DownloadRegsPerFrame = 64;
constexpr int GatewayRegsPerFrame = 100;
constexpr uint64_t EraseAnswerMs = 10000; // the gateway answers the erase once it is done

// Texts of the current values by value type; the 32-bit ones come low word first.
QString Signed16Text(uint32_t raw) { return QString::number(int16_t(raw)); }
QString Unsigned16Text(uint32_t raw) { return QString::number(uint16_t(raw)); }
QString Signed32Text(uint32_t raw) { return QString::number(int32_t(raw)); }
QString Unsigned32Text(uint32_t raw) { return QString::number(raw); }
QString FloatText(uint32_t raw)
{
    // Two decimals in the user's notation, without digit grouping.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The 32 bits are reinterpreted, not converted: 0x3FC00000 becomes 1.5 and shows with two
    // decimals.
    return locale.toString(double(std::bit_cast<float>(raw)), 'f', 2);
}

// Words has to equal the Registers of the datatype rows with the same value type. ReadValues takes
// Words per address from a block sized by Registers, so a difference would shift every value after
// it.
struct TValueCell {
    uint8_t Code;  // value type
    uint8_t Words; // registers taken
    QString (*Text)(uint32_t raw);
};

// Value type 255 of the "[empty]" datatype has no row here, which ReadValues turns into question
// marks.
constexpr TValueCell ValueCells[] = {
    {0, 1, Signed16Text},
    {1, 2, Signed32Text},
    {2, 2, FloatText},
    {5, 1, Unsigned16Text},
    {6, 2, Unsigned32Text},
};

// Sets a duration of the port's answer time-out and puts the one it found back on every exit.
class TAnswerTimeScope {
public:
    // Saved is filled in the initialiser list, before the body overwrites the duration. The
    // time-out is held by reference and must outlive the scope.
    TAnswerTimeScope(TTimeout& timeout, uint64_t milliseconds) : Timeout(timeout), Saved(timeout.Duration)
    {
        Timeout.SetDuration(milliseconds);
    }
    ~TAnswerTimeScope() { Timeout.SetDuration(Saved); }
    // A copy would put the saved duration back a second time, possibly over a newer setting.
    TAnswerTimeScope(const TAnswerTimeScope&) = delete;
    TAnswerTimeScope& operator=(const TAnswerTimeScope&) = delete;

private:
    TTimeout& Timeout;
    uint64_t Saved;
};

} // namespace

// ---- TAddressNames --------------------------------------------------------------------------

QString TAddressNames::operator[](int k) const
{
    Q_ASSERT(k >= 0 && k < Count);
    // Given may be shorter than Count and may hold null gaps. Both cases fall back to the default
    // name, so a long group with few own names stays small.
    return k < Given.size() && !Given[k].isNull() ? Given[k] : DefaultName(k);
}

// Compares the names as they are shown, so a default name that was never stored is found too.
bool TAddressNames::contains(const QString& name) const
{
    for (int k = 0; k < Count; ++k)
        if ((*this)[k] == name)
            return true;
    return false;
}

// The result has Count entries with the defaults written out; which names were given can no longer
// be told from it.
TAddressNames::operator QStringList() const
{
    QStringList names;
    names.reserve(Count);
    for (int k = 0; k < Count; ++k)
        names << (*this)[k];
    return names;
}

// Equality goes by the visible names: a default name equals the same text spelled out in the list.
bool operator==(const TAddressNames& names, const QStringList& list)
{
    if (names.size() != list.size())
        return false;
    for (int k = 0; k < names.size(); ++k)
        if (names[k] != list[k])
            return false;
    return true;
}

// Growing stores nothing, as the new positions read as default names. Shrinking drops the names
// past the end for good, and growing again brings back defaults.
void TAddressNames::Resize(int n)
{
    Count = n;
    if (Given.size() > n)
        Given.resize(n);
    // Trailing nulls say no more than a shorter list. For A, null, B and n = 2, the cut leaves A,
    // null, and this loop leaves just A.
    while (!Given.isEmpty() && Given.last().isNull())
        Given.removeLast();
}

void TAddressNames::Set(int k, const QString& name)
{
    Q_ASSERT(k >= 0 && k < Count);
    // The list grows only as far as k. Setting position 3 in an empty list makes four entries, the
    // first three null and so still default names.
    if (Given.size() <= k)
        Given.resize(k + 1);
    // A null text stands for "not given": an empty name is kept as the empty text it is.
    Given[k] = name.isNull() ? QStringLiteral("") : name;
}

// The leading :: is needed, since the plain name would find this member function and hide the free
// one.
qint64 TAddressNames::HeapBytes() const { return ::HeapBytes(Given); }

// ---- TEibGroup -----------------------------------------------------------------------------

std::span<const TEibDatatype> TEibGroup::Datatypes()
{
    // A row's position is the datatype number that groups keep, the project file stores as "dpt"
    // and the image carries. Moving or inserting a row changes the meaning of existing projects.
    return DatatypeRows;
}

QString TEibGroup::FormatGroupAddress(uint16_t address)
{
    // Once per row of an import's address grid: written straight, without arg()'s temporaries.
    char16_t text[10];
    int length = 0;
    // Skips leading zeros but keeps inner ones: 105 gives 1, 0, 5 and 7 gives a single digit. The
    // longest address, 15/7/255, takes 8 of the 10 places.
    const auto put = [&](unsigned value) {
        if (value >= 100)
            text[length++] = char16_t(u'0' + value / 100);
        if (value >= 10)
            text[length++] = char16_t(u'0' + value / 10 % 10);
        text[length++] = char16_t(u'0' + value % 10);
    };
    // The mask drops the top bit, so 0x8000 reads as 0/0/0, which ReadHistory relies on. As a full
    // example, 2563 splits into 1, 2 and 3.
    put((address >> 11) & 15u);
    text[length++] = u'/';
    put((address >> 8) & 7u);
    text[length++] = u'/';
    put(address & 255u);
    return QString(reinterpret_cast<const QChar*>(text), length);
}

uint16_t TEibGroup::ParseGroupAddress(QStringView text)
{
    const auto n = ScanThreeNumbers(text, QLatin1Char('/'));
    if (!n || (*n)[0] < 0 || (*n)[0] > 15 || (*n)[1] < 0 || (*n)[1] > 7 || (*n)[2] < 0 || (*n)[2] > 255)
        throw Exception(QStringLiteral("Invalid group address!\nFromat has to be \"<0...15>.<0...7>.<0...255>\"!"));
    // The range checks above keep the three fields from running into each other: 1/2/3 becomes
    // 2048 + 512 + 3 = 2563.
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

qint64 TEibGroup::ModelBytes() const
{
    return HeapBlock(sizeof(TEibGroup)) + NodeBytes() + HeapBytes(Caption) + AddressNames.HeapBytes();
}

// AddGroup writes Caption directly instead, as its new group is not in the list yet.
void TEibGroup::SetCaption(const QString& text)
{
    Caption = text;
    ShowCaption();
}

// AddAddress and SetCount call this before changing anything, so a refused count leaves the group
// as it was.
void TEibGroup::CheckCount(int n) const
{
    if (n < 0 || n > MaxAddressCount)
        throw Exception(QStringLiteral("Max. address count is limited to 256!"));
    // The last address of the group must still fit 16 bits: from start 65530, six addresses end at
    // 65535 and pass, a seventh is refused.
    if (int(StartAddress) + n - 1 > 65535)
        throw Exception(QStringLiteral("Group address range of 65535 (31.7.255) is exeeded!"));
}

void TEibGroup::AddAddress(const QString& name)
{
    CheckCount(Count + 1);
    // The names must grow before Set, which asserts that the position is below their count. Count
    // follows last and then agrees with them.
    AddressNames.Resize(Count + 1);
    AddressNames.Set(Count, name);
    ++Count;
}

void TEibGroup::SetCount(int n)
{
    CheckCount(n);
    Count = uint16_t(n);
    AddressNames.Resize(n);
}

void TEibGroup::SetAddressName(int index, const QString& text)
{
    // This check throws in every build, while the one in AddressNames is an assertion that release
    // builds leave out.
    if (index < 0 || index >= Count)
        throw Exception(QStringLiteral("!"));
    AddressNames.Set(index, text);
}

QString TEibGroup::GetAddressName(int index) const
{
    if (index < 0 || index >= Count)
        throw Exception(QStringLiteral("!"));
    return AddressNames[index];
}

// ReadValues looks this value up in ValueCells to choose how a register is shown.
int TEibGroup::GetModbusType() const
{
    return Row().ValueType;
}

QString TEibGroup::GetDatatypeName() const
{
    return QString::fromLatin1(Row().Name);
}

// The register and storage offsets are not copied: they depend on the group's place in its list
// and come from the next RecalcOffsets.
void TEibGroup::Assign(const TEibGroup& source)
{
    SetCaption(source.Caption);
    Datatype = source.Datatype;
    // Must be set before CheckCount, which works out the last address from it.
    StartAddress = source.StartAddress;
    // The names come whole from the source: no default names made only to be replaced.
    CheckCount(source.Count);
    Count = source.Count;
    AddressNames = source.AddressNames;
}

void TEibGroup::SaveToXML(TXmlWriter& element) const
{
    element.writeAttribute(QStringLiteral("caption"), Caption);
    element.writeAttribute(QStringLiteral("dpt"), QString::number(Datatype));
    element.writeAttribute(QStringLiteral("address"), QString::number(StartAddress));
    element.writeAttribute(QStringLiteral("count"), QString::number(Count));
    // Default names are written as well, because the reader finds a name's address by its
    // position. After loading they count as given names.
    for (int k = 0; k < Count; ++k) {
        element.writeStartElement(QStringLiteral("adr_name"));
        WriteXmlText(element, AddressNames[k]);
        element.writeEndElement();
    }
}

void TEibGroup::LoadFromXML(const TXmlElement& element)
{
    SetCaption(XmlText(element, QStringLiteral("caption")));
    Datatype = uint8_t(XmlInteger(element, QStringLiteral("dpt"), 0, int64_t(std::size(DatatypeRows)) - 1));
    // The address has to be read before the count, as SetCount checks the end of the range against
    // it.
    StartAddress = uint16_t(XmlInteger(element, QStringLiteral("address"), 0, 0xFFFF));
    SetCount(int(XmlInteger(element, QStringLiteral("count"), 0, MaxAddressCount)));
    // Positions count over all child nodes of the group element, as the names were written.
    int i = 0;
    for (TXmlElement child = element.firstChild(); !child.isNull(); child = child.nextSibling(), ++i) {
        if (child.isElement() && child.tagName() == QLatin1String("adr_name")) {
            // Fewer names than the count are accepted, and the remaining addresses keep their
            // defaults. Too many are reported with their place in the file.
            if (i >= Count)
                throw EXmlError(QStringLiteral("%1: more \"adr_name\" elements than its count %2")
                                    .arg(XmlWhere(element)).arg(Count));
            SetAddressName(i, child.text());
        }
    }
}

// Takes the running totals and moves them past this group. With totals of 0, three addresses of
// DPT 9.x get register offset 200 and storage offset 0 and leave both totals at 6, so the next
// group starts at register 206.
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

// Rows are appended, so SetupValueGrid can collect several groups in the same lists. The offsets
// must be up to date, as they are used as they stand.
void TEibGroup::FillRegisterRows(QStringList& registers, QStringList& types, QStringList* addresses,
                                 QStringList& names) const
{
    for (int k = 0; k < Count; ++k) {
        // The shown number counts from 1: offset 200 gives 4x00201, and the second address of a
        // two-register datatype gives 4x00203.
        registers << QStringLiteral("4x%1").arg(RegisterOffset + 1 + k * Row().Registers, 5, 10, QLatin1Char('0'));
        types << ModbusDataTypeText(Row().ValueType);
        const QString address = FormatGroupAddress(uint16_t(StartAddress + k));
        // Without a list for the addresses, the address is put in braces behind the name.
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
    // The order of the table is kept, so an index into this list is also the datatype number.
    for (const auto& row : DatatypeRows)
        list << QString::fromLatin1(row.Name);
}

TEibGroups::TEibGroups(int maxCount)
    : TOwnedList(maxCount, [] { return LoadResString(SNoMoreMeterAllowed); })
{
}

TEibGroup* TEibGroups::AddGroup(TTreeNode* parent)
{
    // Checked before the group is built, so a full list refuses without side effects.
    RequireRoom();
    auto group = std::make_unique<TEibGroup>();
    // The number comes from the current count, so it can repeat a caption after a group was
    // deleted.
    group->Caption = QStringLiteral("Group %1").arg(Count() + 1);
    return Add(std::move(group), parent);
}

// Does not recalculate: RecalcOffsets must have run since the last change to the groups, or the
// register numbers are old ones.
void TEibGroups::GetRegisterMap(int index, QStringList& registers, QStringList& names, QStringList& types) const
{
    registers.clear();
    names.clear();
    types.clear();
    Get(index)->FillRegisterRows(registers, types, nullptr, names);
}

// Runs from zero each time, since a change in one group moves all groups behind it. If a capacity
// is exceeded, the exception leaves the later groups with their earlier offsets and the totals
// incomplete.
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
    SetMaxRegsPerFrame(GatewayRegsPerFrame);
}

TEibConverter::~TEibConverter()
{
    // Closed here, while the members of this class still exist.
    Close();
}

void TEibConverter::ParsePhysicalAddress(const QString& text)
{
    const auto n = ScanThreeNumbers(text, QLatin1Char('.'));
    if (!n || (*n)[0] < 0 || (*n)[0] > 15 || (*n)[1] < 0 || (*n)[1] > 15 || (*n)[2] < 0 || (*n)[2] > 255)
        throw Exception(QStringLiteral("Invalid physical address!\nFromat has to be \"<0...15>.<0...15>.<0...255>\"!"));
    // The middle field has 4 bits here, against 3 in a group address: 1.2.3 becomes 4096 + 512 + 3
    // = 4611. Refused text leaves the old address in place.
    EibPhysicalAddress = uint16_t((*n)[0] << 12 | (*n)[1] << 8 | (*n)[2]);
}

QString TEibConverter::PhysicalAddressToStr() const
{
    return QStringLiteral("%1.%2.%3").arg(EibPhysicalAddress >> 12).arg((EibPhysicalAddress >> 8) & 15).arg(EibPhysicalAddress & 255);
}

void TEibConverter::Assign(const TSerialPort& source)
{
    // Only a source of exactly the same class hands over gateway data; the base part is assigned
    // for any source.
    if (typeid(source) == typeid(*this)) {
        const auto& gateway = static_cast<const TEibConverter&>(source);
        DeviceSettings.Assign(gateway.DeviceSettings);
        EibPhysicalAddress = gateway.EibPhysicalAddress;
        Groups.AddCopies(TreeNode, gateway.Groups);
    }
    TBaseConverter::Assign(source);
}

void TEibConverter::SetMode(int8_t mode)
{
    // The text is kept in LastError as well as thrown. All failures here, a wrong mode value
    // included, give the same message.
    const auto fail = [this] {
        LastError = LoadResFormat(SConverterBusy, {Name});
        throw Exception(LastError);
    };
    if (mode != 0 && mode != 1)
        fail();
    // The transmit list is emptied first so that the write carries the mode word alone.
    ClearTxRegisters();
    PushTxRegister(uint16_t(mode));
    if (!WriteRegisters(ModeRegister))
        fail();
    TTimeout wait;
    // A negative setting would turn into a huge wait when cast to unsigned, so it is raised to 0.
    wait.SetDuration(uint64_t(std::max(ModeWaitMs, 0)));
    wait.Start();
    for (;;) {
        // The gateway takes a while to switch; it is asked again at once until it reports it.
        if (!ReadHoldingRegisters(ModeRegister, 1) || GetRxRegisterCount() < 1)
            fail();
        if (RxBuffer()[0] == uint16_t(mode))
            return;
        // Tested only after a read, so the gateway is asked at least once even with a wait of 0.
        if (wait.Expired())
            fail();
    }
}

void TEibConverter::EraseConfig()
{
    ClearTxRegisters();
    PushTxRegister(1);
    bool erased;
    {
        // The gateway answers the erase only once its storage is wiped.
        TAnswerTimeScope answerTime(FrameTimeout, EraseAnswerMs);
        erased = WriteRegisters(EraseRegister);
    }
    // Judged outside the block, when the usual answer time-out is already back in force.
    if (!erased)
        throw Exception(LoadResString(SEraseFailed));
}

// Reads the whole image area, not just the part the project will use, and wants 0xFFFF in every
// word. A failed read gives the same message as a word that is not blank.
void TEibConverter::BlankCheck()
{
    const QString failure = LoadResString(SBlankCheckFailed);
    const std::vector<uint16_t> image = ReadRegisters(ImageRegister, ImageCapacity, failure);
    if (std::ranges::find_if(image, [](uint16_t word) { return word != 0xFFFF; }) != image.end())
        throw Exception(failure);
}

// Leaves the image in the transmit list: two words for the gateway, then five per group, so two
// groups make 12 words. VerifyConfig counts on this layout, and nothing may refill the list before
// it is used.
void TEibConverter::BuildImage()
{
    Groups.RecalcOffsets();
    ClearTxRegisters();
    PushTxRegister(ModbusAddress);
    PushTxRegister(EibPhysicalAddress);
    for (const auto& group : Groups) {
        PushTxRegister(group->StartAddress);
        PushTxRegister(group->Count);
        PushTxRegister(group->Datatype);
        // The cast loses nothing: the capacity check keeps the offset at 200 + 32767 or less.
        PushTxRegister(uint16_t(group->RegisterOffset));
        PushTxRegister(uint16_t(group->StorageOffset));
    }
}

void TEibConverter::DownloadConfig()
{
    // The capacity check comes first: a project the gateway cannot hold must not leave it
    // erased and in configuration mode.
    Groups.RecalcOffsets();
    DoStatus(LoadResString(SActivateConfigMode), 250);
    SetMode(1);
    DoStatus(LoadResString(SErasingConfig), 500);
    EraseConfig();
    BlankCheck();
    DoStatus(LoadResString(SDownloading), 750);
    // Has to come after SetMode and EraseConfig, since both use the same transmit list for their
    // own words.
    BuildImage();
    SetMaxRegsPerFrame(DownloadRegsPerFrame);
    if (!WriteRegisters(ImageRegister))
        throw Exception(LoadResString(SDownloadFailed));
    SetMaxRegsPerFrame(GatewayRegsPerFrame);
    Restart();
    DoStatus(LoadResString(SDownloadingDone), 1000);
}

void TEibConverter::VerifyConfig()
{
    const QString failure = LoadResString(SConfigDifferent);
    // Has to match what BuildImage pushes: two leading words and five per group.
    const int words = 5 * Groups.Count() + 2;
    const std::vector<uint16_t> device = ReadRegisters(ImageRegister, words, failure);
    BuildImage();
    // The lengths are compared first because std::equal reads as many words from the transmit
    // buffer as the device list holds.
    if (GetTxRegisterCount() != words || !std::equal(device.begin(), device.end(), TxBuffer()))
        throw Exception(failure);
}

void TEibConverter::ReadHistory(QStringList& addresses, QStringList& values)
{
    // An entry is three words: address, low word, high word. The words 0x0A03, 0x5678, 0x1234 show
    // as 1/2/3 and 0x12345678.
    const std::vector<uint16_t> history =
        ReadRegisters(HistoryRegister, 3 * HistoryEntries, QStringLiteral("Couldn't read History!"));
    for (int e = 0; e < HistoryEntries; ++e) {
        const uint16_t address = history[size_t(3 * e)];
        // Above 0x8000 the entry is empty; 0x8000 itself is the address 0/0/0 as the gateway
        // keeps it.
        if (address > 0x8000)
            continue;
        const uint32_t value = uint32_t(history[size_t(3 * e + 2)]) << 16 | history[size_t(3 * e + 1)];
        // Entry e goes to position e + 1, leaving position 0 to the caller. The lists are only
        // lengthened, never cleared, so a skipped entry keeps whatever text was there.
        while (addresses.size() <= e + 1)
            addresses << QString();
        while (values.size() <= e + 1)
            values << QString();
        addresses[e + 1] = TEibGroup::FormatGroupAddress(address);
        values[e + 1] = QStringLiteral("0x") + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
    }
}

void TEibConverter::SaveToXML(TXmlWriter& element)
{
    TBaseConverter::SaveToXML(element);
    element.writeAttribute(QStringLiteral("modbus_adr"), QString::number(ModbusAddress));
    element.writeAttribute(QStringLiteral("eib_phy_adr"), QString::number(EibPhysicalAddress));
    // The order of the groups is part of the data, as the register offsets follow from it.
    for (int i = 0; i < Groups.Count(); ++i) {
        element.writeStartElement(QStringLiteral("group"));
        Groups.Get(i)->SaveToXML(element);
        element.writeEndElement();
    }
}

void TEibConverter::LoadFromXML(const TXmlElement& element)
{
    TBaseConverter::LoadFromXML(element);
    ModbusAddress = uint8_t(XmlInteger(element, QStringLiteral("modbus_adr"), 0, 255));
    EibPhysicalAddress = uint16_t(XmlInteger(element, QStringLiteral("eib_phy_adr"), 0, 0xFFFF));
    ForEachChildElement(element, [&](const TXmlElement& child) {
        if (child.tagName() == QLatin1String("group")) {
            // Added before it is filled, so a file with too many groups is refused at the first
            // one beyond the limit.
            TEibGroup* group = Groups.AddGroup(TreeNode);
            group->LoadFromXML(child);
            // Charged after loading, when the size of the caption and names is known.
            ChargeModel(child, group->ModelBytes());
        }
    });
}

void TEibConverter::GetInfoText(QStringList& lines)
{
    // Brings the totals up to date. Groups beyond the capacity raise here, before the caller's
    // lines are cleared.
    Groups.RecalcOffsets();
    lines.clear();
    lines << QStringLiteral("Modbus address: %1").arg(ModbusAddress)
          << QStringLiteral("Modbus baudrate: %1 bps").arg(GetBaudRate())
          << QStringLiteral("Eib physical address: ") + PhysicalAddressToStr()
          << QStringLiteral("Modbus registers: %1 / 32768").arg(Groups.RegisterTotal)
          << QStringLiteral("Memory: %1 / 32768 Byte").arg(Groups.StorageTotal);
}

qint64 TEibConverter::ModelBytes() const
{
    // Counts one pointer per place in the group list; LoadFromXML charges the groups themselves
    // one by one.
    return ConverterBytes(sizeof(*this)) + HeapBlock(qint64(Groups.Room() * sizeof(void*)));
}

void TEibConverter::SetupValueGrid(TStringGrid& grid, bool header)
{
    SetupValueGridColumns(grid, 5, header);
    Groups.RecalcOffsets();
    QStringList registers, types, addresses, names;
    for (int i = 0; i < Groups.Count(); ++i)
        Groups.Get(i)->FillRegisterRows(registers, types, &addresses, names);
    // Row 0 is left to the header, and column 4 to ReadValues.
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
    // This is the number of group addresses, one grid row each, not of Modbus registers: three DPT
    // 9.x addresses give 3 although they take 6 registers.
    return Groups.AddressTotal;
}

void TEibConverter::ReadValues(TStringGrid& grid)
{
    const int valueRows = std::max(grid.RowCount() - 1, 0);
    try {
        // The groups may have changed since the grid was set up: the allotment of now decides
        // what is read, and a grid whose rows no longer match the addresses gets no values.
        Groups.RecalcOffsets();
        // With no registers allotted, as with no groups or only "[empty]" ones, the grid is left
        // untouched.
        if (Groups.RegisterTotal == 0)
            return;
        if (Groups.AddressTotal != valueRows)
            throw Exception(QStringLiteral("The value grid does not match the groups"));
        if (!Identify())
            throw Exception(QStringLiteral("Couldn't read error state!"));
        ReadRegisters(FirstValueRegister, Groups.RegisterTotal, QStringLiteral("Couldn't read datapoints!"));
        // All texts are collected before the grid is touched, so a failure halfway cannot mix new
        // values with old ones.
        QStringList cells;
        for (const auto& group : Groups) {
            const TValueCell* cell = FindRow(ValueCells, group->GetModbusType());
            for (int k = 0; k < group->Count; ++k) {
                // Nothing is taken from the received registers here. An "[empty]" group was
                // allotted none, so the groups behind it stay aligned.
                if (!cell)
                    cells << QStringLiteral("?????");
                else if (cell->Words == 1)
                    cells << cell->Text(PopRxRegister());
                else
                    cells << cell->Text(PopRxLong(false));
            }
        }
        ShowCurrentValueColumn(grid);
        for (int row = 0; row < cells.size(); ++row)
            grid.SetCell(4, row + 1, cells[row]);
    } catch (...) {
        // The live column never raises: whatever went wrong shows as unknown values.
        ShowCurrentValueColumn(grid);
        for (int row = 1; row <= valueRows; ++row)
            grid.SetCell(4, row, QStringLiteral("????"));
    }
}

// Takes copies of groups only; any other kind of item gives null.
TProjectItem* TEibConverter::AddItemCopy(const TProjectItem& source)
{
    const auto* group = dynamic_cast<const TEibGroup*>(&source);
    return group ? Groups.AddCopy(TreeNode, *group) : nullptr;
}

bool TEibConverter::DeleteItem(const TProjectItem& item)
{
    // The item is searched by identity, so an equal copy from elsewhere is not deleted. The
    // offsets of the groups behind it change with the next RecalcOffsets.
    const int index = Groups.IndexOf(&item);
    if (index < 0)
        return false;
    Groups.Delete(index);
    return true;
}
