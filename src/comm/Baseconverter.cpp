/*
 * Carries what the converter families share: opening and identifying a device, writing one typed
 * value, storing the connection attributes and restarting. Open goes through OpenPort, which picks
 * the framing from the device text, then through Identify, and last compares the block read with
 * the catalogue entry of the type code. WriteRegisterValue parses its texts, fills the transmit
 * registers of TModbus and sends them, so that queue has to be empty at the start. The unit
 * address is held both here and in TModbus, and SetUnitAddress keeps the two equal.
 */
#include "comm/Baseconverter.h"

#include "platform/Edition.h"

#include "catalogue/Modelcatalogue.h"
#include "catalogue/Reconst.h"
#include "platform/Exception.h"
#include "platform/Lookup.h"
#include "platform/Modelbudget.h"
#include "platform/Sleep.h"
#include "platform/Xmlvalues.h"

#include "platform/Xmldocument.h"
#include <QLocale>

#include <cmath>
#include <limits>

namespace {

const QString ConnectingText = QLatin1String(ConnectingStatusText);

// Indexed directly by the state code in ConverterStateText, so the order of the entries is the
// meaning of the codes.
constexpr const TResourceString* StateTexts[] = {&SNoError, &SNoConfig, &SBadConfig, &SSysError,
                                                 &SBusFault};

QString Quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// What WriteRegisterValue accepts for each value type; the bit pattern of the value goes on the
// wire in the type's word order.
enum class TValueKind { Integer, Float, None };

// Min and Max are checked for the Integer kind only; a Float value is held against the limits of
// float itself.
struct TValueRule {
    TValueDatatype Type;
    TValueKind Kind;
    qint64 Min;
    qint64 Max;
};

constexpr TValueRule ValueRules[] = {
    {dtSInt16, TValueKind::Integer, -32768, 32767},
    {dtUInt16, TValueKind::Integer, 0, 65535},
    {dtSInt32, TValueKind::Integer, std::numeric_limits<int32_t>::min(),
     std::numeric_limits<int32_t>::max()},
    {dtUInt32, TValueKind::Integer, 0, std::numeric_limits<uint32_t>::max()},
    {dtFloat32, TValueKind::Float, 0, 0},
    {dtInvFloat32, TValueKind::Float, 0, 0},
    {dtDateTime32, TValueKind::None, 0, 0},
};

// A type without a row gets the first row, the signed 16-bit rule, so that row's place in the
// table matters.
const TValueRule& ValueRule(TValueDatatype type)
{
    const TValueRule* rule = FindRow(ValueRules, type, &TValueRule::Type);
    return rule ? *rule : ValueRules[0];
}

// Base 10 is fixed, so "010" is ten and "0x10" raises. Blanks around the number are accepted.
qint64 ParseInteger(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

double ParseFloat(const QString& text)
{
    // The user's decimal separator, but no group separators: "1.5" must not become 15 where
    // the point groups thousands.
    QLocale locale;
    // The option is set on a local copy, so the application's default locale keeps its own.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

// Queues the register values of v for its type; raises when v does not fit the type.
void QueueValue(TValueDatatype type, const QString& v)
{
    const TValueRule& rule = ValueRule(type);
    const TValueDatatypeInfo& info = *ValueDatatypeInfo(type);
    const QString rangeError = Quoted(v) + QStringLiteral(" is out of range for ")
        + ModbusDataTypeText(type) + u'!';
    switch (rule.Kind) {
    case TValueKind::Integer: {
        const qint64 value = ParseInteger(v);
        // Checked in 64 bits before the casts below, which would otherwise wrap silently: 65536
        // cast to 16 bits would be written as 0.
        if (value < rule.Min || value > rule.Max)
            throw Exception(rangeError);
        // Casting to unsigned keeps the bit pattern, so -1 goes out as 0xFFFF in one register. A
        // 32-bit 70000 is 0x00011170, split into the words 0x0001 and 0x1170, and HighWordFirst
        // decides which of them leads.
        if (info.Registers == 1)
            TModbus::PushTxRegister(uint16_t(value));
        else
            TModbus::PushTxLong(uint32_t(value), info.HighWordFirst);
        return;
    }
    case TValueKind::Float: {
        const double value = ParseFloat(v);
        // Tested as a double, before the narrowing: 1e39 is a valid double but lies beyond the
        // float limit of about 3.4e38. Infinity and NaN are refused as well.
        if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max()))
            throw Exception(rangeError);
        TModbus::PushTxFloat(float(value), info.HighWordFirst);
        return;
    }
    case TValueKind::None:
        return;
    }
}

} // namespace

QString FirmwareVersionText(uint16_t firmwareWord)
{
    return QStringLiteral("%1.%2.%3")
        .arg(firmwareWord >> 12)
        .arg((firmwareWord >> 8) & 0x0F)
        .arg(firmwareWord & 0xFF);
}

QString ConverterStateText(int stateCode)
{
    if (stateCode < 0 || stateCode >= int(std::size(StateTexts)))
        return QString();
    return LoadResString(*StateTexts[stateCode]);
}

// ---------------------------------------------------------------------------------------------

TBaseConverter::TBaseConverter(int16_t typeCode)
    : TypeCode(typeCode)
{
    SetUnitAddress(255);
    // Set directly and not through SetName, so no caption update runs while the object is still
    // being built.
    Name = ModelCatalogue::ModelName(typeCode);
}

TBaseConverter::~TBaseConverter()
{
    // A bound OnNodeChange handler runs here after the derived part is gone, so it can use the
    // sender only as a TBaseConverter.
    SetTreeNode(nullptr);
}

void TBaseConverter::Assign(const TSerialPort& source)
{
    // A source that is no converter skips this block and only has its TModbus part assigned. The
    // setters are used so that the Modbus unit id and the tree caption follow the copied values.
    if (const auto* converter = dynamic_cast<const TBaseConverter*>(&source)) {
        if (Edition().BaseAssignCopiesIdentification)
            CopyIdentification(*converter);
        SetUnitAddress(converter->UnitAddress);
        SetName(converter->Name);
        SetBaudRate(converter->GetBaudRate());
        SetPort(converter->GetPort());
    }
    TModbus::Assign(source);
}

void TBaseConverter::CopyIdentification(const TBaseConverter& source)
{
    // The three belong together: Identify fills Version from the firmware word of this same block.
    Identification = source.Identification;
    Identified = source.Identified;
    Version = source.Version;
}

bool TBaseConverter::Open(bool skipSettings)
{
    DoStatus(ConnectingText, 0);
    OpenPort();
    // Identify swallows the read error and reports only false, so the message raised here replaces
    // the cause.
    if (!Identify()) {
        LastError = LoadResFormat(SCantConnect, {GetCaption()});
        throw Exception(LastError);
    }
    const ModelCatalogueEntry& model = ModelCatalogue::Entry(TypeCode);
    // The port answered, but as another model. Only the flag is withdrawn; the block and Version
    // keep what the device reported.
    if (Identification.FamilyId() != model.FamilyId || Identification.VariantId() != model.VariantId) {
        Identified = false;
        throw Exception(LoadResString(SWrongConvType));
    }
    return true;
}

void TBaseConverter::Close()
{
    TSerialPort::Close();
}

bool TBaseConverter::Connect()
{
    // Nothing is read from the device here, so Identified and Version keep their earlier values.
    DoStatus(ConnectingText, 0);
    OpenPort();
    return true;
}

void TBaseConverter::SaveToXML(TXmlWriter& element)
{
    // LoadFromXML looks up the attributes from "unit" on by the same names, so a name changed here
    // has to change there too.
    element.writeAttribute(QStringLiteral("type"), QString::number(TypeCode));
    element.writeAttribute(QStringLiteral("typename"), ModelCatalogue::ModelName(TypeCode));
    element.writeAttribute(QStringLiteral("unit"), QString::number(UnitAddress));
    element.writeAttribute(QStringLiteral("device"), GetDevice());
    element.writeAttribute(QStringLiteral("baudrate"), QString::number(GetBaudRate()));
    element.writeAttribute(QStringLiteral("parity"), QString::number(GetParity()));
    element.writeAttribute(QStringLiteral("stops"), QString::number(GetStopBits()));
    element.writeAttribute(QStringLiteral("ip"), GetIp());
    element.writeAttribute(QStringLiteral("port"), GetPort());
    element.writeAttribute(QStringLiteral("name"), Name);
}

void TBaseConverter::LoadFromXML(const TXmlElement& element)
{
    // Each value is stored as soon as it is read, so a raise halfway leaves the earlier fields
    // already changed. The range given to XmlInteger is what makes the narrowing cast lossless.
    SetUnitAddress(uint8_t(XmlInteger(element, QStringLiteral("unit"), 0, 255)));
    SetDevice(XmlText(element, QStringLiteral("device")));
    SetBaudRate(int(XmlInteger(element, QStringLiteral("baudrate"), 0, std::numeric_limits<int>::max())));
    // "parity" and "stops" of older files may be missing or odd: no parity, one stop bit.
    const auto code = [&](const char* name) {
        const int64_t value = XmlIntegerLenient(element, QLatin1String(name), 0);
        // An out-of-range code becomes 0 instead of being cut to a byte, which would turn 300 into
        // 44.
        return uint8_t(value >= 0 && value <= 255 ? value : 0);
    };
    SetParity(code("parity"));
    SetStopBits(code("stops"));
    SetIp(XmlText(element, QStringLiteral("ip")));
    SetPort(XmlText(element, QStringLiteral("port")));
    SetName(XmlText(element, QStringLiteral("name")));
}

bool TBaseConverter::Identify()
{
    try {
        // The registers land in a local vector first, so a read that raises leaves the old block
        // and Version in place. The copy has no bounds check of its own: the block holds exactly
        // the number of registers requested here.
        const std::vector<uint16_t> values = ReadRegisters(IdentificationRegister, IdentificationRegisterCount);
        std::copy(values.begin(), values.end(), Identification.Registers.begin());
        Version = FirmwareVersionText(Identification.FirmwareVersion());
        Identified = true;
    } catch (const Exception&) {
        Identified = false;
    }
    return Identified;
}

// The reference splits into a function digit and a 1-based number: "4x00010" gives 4 and 10, and
// the write starts at register 9.
void TBaseConverter::WriteRegisterValue(const QString& typeText, const QString& reference,
                                        const QString& value)
{
    const TValueDatatype type = ModbusDataTypeFromText(typeText);
    qint64 prefix = 0, number = 0;
    if (!ScanModbusReference(reference, prefix, number))
        throw Exception(Quoted(reference) + QStringLiteral(" is an illigal register address!"));
    // Reference numbers are 1-based: 0 would address register 0xFFFF.
    if (number < 1 || number > 32767)
        throw Exception(Quoted(reference) + QStringLiteral(" is out of range!"));
    // Registers left from an earlier request would be sent along with this value, and would also
    // hide an empty queue from the count test below.
    ClearTxRegisters();
    QueueValue(type, value);
    // Tested after the value has been parsed, so a bad value is reported before a wrong function.
    if (prefix != 4)
        throw Exception(QStringLiteral("Unkown modbus function (%1) in register address %2!")
                            .arg(prefix)
                            .arg(Quoted(reference)));
    // A date-and-time value has no write form: nothing is queued and the write fails.
    if (GetTxRegisterCount() == 0 || !WriteRegisters(int(number - 1)))
        throw Exception(QStringLiteral("Could not write value %1 to register %2!").arg(value, reference));
}

QString TBaseConverter::GetCaption() const
{
    return Name + QStringLiteral(" - [") + ModelCatalogue::ModelName(TypeCode) + u']';
}

void TBaseConverter::DoStatus(const QString& text, int progress)
{
    if (OnStatus)
        OnStatus(this, text, progress);
}

void TBaseConverter::SetUnitAddress(uint8_t value)
{
    UnitAddress = value;
    SetUnitId(value);
}

void TBaseConverter::SetName(const QString& value)
{
    Name = value;
    ShowCaption();
}

void TBaseConverter::SetTreeNode(TTreeNode* node)
{
    // Stored before the event fires, so a handler already sees the new node.
    TreeNode = node;
    if (OnNodeChange)
        OnNodeChange(this);
}

void TBaseConverter::OpenPort()
{
    // The framing follows the device text on every open, whichever page or command set the
    // device: an "MB/TCP" device must never get RTU frames.
    if (GetDeviceAddress().IsModbusTcp())
        EnableModbusTcp();
    else
        DisableModbusTcp();
    // The call names TSerialPort because a plain Open is virtual and would lead back into
    // TBaseConverter::Open, which calls this method.
    if (!TSerialPort::Open(false)) {
        LastError = LoadResFormat(SCantOpenPort, {GetDevice()});
        throw Exception(LastError);
    }
}

void TBaseConverter::RestartDevice(int restartRegister)
{
    ClearTxRegisters();
    PushTxRegister(1);
    // The device restarts at once and never answers this request.
    SendFrame(6, restartRegister);
    // The wait runs its full time, about 20 sleeps for 2000 ms, and does not check whether the
    // device is back.
    TTimeout wait;
    wait.SetDuration(RestartWaitMs);
    wait.Start();
    while (!wait.Expired())
        Sleep(100);
}

// ---------------------------------------------------------------------------------------------

TGenericConverter::TGenericConverter()
    : TBaseConverter(int16_t(ModelCatalogue::GenericTypeCode()))
{
}

bool TGenericConverter::Open(bool)
{
    // The base Open would raise for a device whose ids differ from this type's catalogue entry. A
    // scan has to accept any model, so identifying is left to the caller.
    OpenPort();
    return true;
}

int IdentifyModel(TBaseConverter& converter)
{
    // Uses the block as it stands, so Identify must have succeeded first. The converter's own type
    // code is not changed; the caller gets the one found as the result.
    const IdentificationBlock& block = converter.GetIdentification();
    const int typeCode = ModelCatalogue::FindByIdentification(block.FamilyId(), block.VariantId());
    converter.SetName(ModelCatalogue::ModelName(typeCode));
    return typeCode;
}

qint64 TBaseConverter::ConverterBytes(size_t objectSize) const
{
    // The size comes from the caller because sizeof here would miss the fields of a derived class.
    // Text held on the heap is not part of it, so a new QString member needs its own HeapBytes
    // term.
    return HeapBlock(qint64(objectSize)) + NodeBytes() + HeapBytes(Name) + HeapBytes(LastError) + HeapBytes(Version)
           + HeapBytes(Device) + HeapBytes(Ip) + HeapBytes(Port);
}
