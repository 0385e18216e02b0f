// The configuration image of the M-Bus gateways, the defaults of a datapoint made from a decoded
// record, and the value texts of the older gateways' value map.

#include "mbus/Mbusconverter.h"
#include "mbus/Mbuslivevalues.h"
#include "mbus/Mbusparser.h"

#include "platform/Lookup.h"
#include "platform/Xmlvalues.h"

#include <QLocale>

#include <numeric>

// ---- M-Bus line speeds -------------------------------------------------------------------------

namespace {

struct TMBusSpeedRow {
    uint8_t Code;
    uint32_t Newer; // bit/s sent to the newer gateways
    uint32_t Older; // 0: the older gateways have no speed for the code
};

constexpr TMBusSpeedRow kMBusSpeeds[] = {
    {0, 300, 300},     {1, 600, 600},     {2, 900, 1200},   {3, 1200, 2400}, {4, 2400, 4800},
    {5, 4800, 9600},   {6, 9600, 19200},  {7, 19200, 0},    {8, 38400, 0},   {9, 57600, 0},
};

} // namespace

int TMBusConverter::MBusCodeOfSpeed(uint32_t speed)
{
    const TMBusSpeedRow* row = FindRow(kMBusSpeeds, speed, &TMBusSpeedRow::Newer);
    return row ? row->Code : -1;
}

uint32_t TMBusConverter::MBusSpeedOfCode(uint8_t code, bool newer)
{
    const TMBusSpeedRow* row = FindRow(kMBusSpeeds, code);
    return row ? (newer ? row->Newer : row->Older) : 0;
}

// ---- Register counts ---------------------------------------------------------------------------

namespace {

int RegistersOf(const TMBusDatapoint& dp)
{
    // Sizes outside what a record can carry are refused before a download; here they only
    // must not make a count negative.
    return std::max(0, TMBusParser::ModbusRegisterCount(dp.MBDatatype, std::max(0, dp.MBUSDataSize)));
}

} // namespace

int TMBusMeters::CountModbusRegisters() const
{
    int n = 0;
    for (const auto& m : *this)
        for (const auto& dp : m->Datapoints)
            n += RegistersOf(*dp);
    return n;
}

// ---- Image words -------------------------------------------------------------------------------

namespace {

using TMeterWord = uint16_t (*)(const TMBusMeter&);
using TPointWord = uint16_t (*)(const TMBusDatapoint&);

// Newer gateways: one 12-word block per meter slot.
constexpr TMeterWord kNewerMeterBlock[] = {
    [](const TMBusMeter& m) { return uint16_t(m.AddressMode == 1 ? 253 : m.PrimaryAddress); },
    [](const TMBusMeter& m) { return uint16_t(m.Datapoints.Count()); },
    [](const TMBusMeter& m) { return uint16_t(m.SecondaryAddress); },
    [](const TMBusMeter& m) { return uint16_t(m.SecondaryAddress >> 16); },
    [](const TMBusMeter& m) { return uint16_t(m.SecondaryAddress >> 32); },
    [](const TMBusMeter& m) { return uint16_t(m.SecondaryAddress >> 48); },
    [](const TMBusMeter& m) { return uint16_t(m.PollPreDelay1); },
    [](const TMBusMeter& m) { return uint16_t(m.PollPreDelay2); },
    [](const TMBusMeter& m) { return uint16_t(m.PollPostDelay1); },
    [](const TMBusMeter& m) { return uint16_t(m.PollPostDelay2); },
    [](const TMBusMeter& m) { return uint16_t(m.PollRepeats1); },
    [](const TMBusMeter& m) { return uint16_t(m.PollRepeats2); },
};

// Newer gateways: one 9-word block per datapoint; the ninth word, the register offset, runs over
// the image and is added by the builder.
constexpr TPointWord kNewerPointBlock[] = {
    [](const TMBusDatapoint& d) { return uint16_t(d.Index); },
    [](const TMBusDatapoint& d) { return uint16_t(d.MBUSDataRecord); },
    [](const TMBusDatapoint& d) { return uint16_t(d.MBUSDataIndex); },
    [](const TMBusDatapoint& d) { return uint16_t(d.MBUSDataSize); },
    [](const TMBusDatapoint& d) { return uint16_t(d.MBUSDatatype); },
    [](const TMBusDatapoint& d) { return uint16_t(int16_t(d.MBUSExponent)); },
    [](const TMBusDatapoint& d) { return uint16_t(d.MBDatatype); },
    [](const TMBusDatapoint& d) { return uint16_t(int16_t(d.Exponent)); },
};
constexpr int kNewerMeterWords = int(std::size(kNewerMeterBlock));

// Older gateways: the four address words after each slot word when secondary addressing is on,
// and the two words of a datapoint.
constexpr TMeterWord kOlderAddressWords[] = {
    [](const TMBusMeter& m) { return uint16_t(m.SecondaryAddress); },
    [](const TMBusMeter& m) { return uint16_t(m.SecondaryAddress >> 16); },
    [](const TMBusMeter& m) { return uint16_t(m.SecondaryAddress >> 32); },
    [](const TMBusMeter& m) { return uint16_t(m.SecondaryAddress >> 48); },
};
constexpr TPointWord kOlderPointWords[] = {
    [](const TMBusDatapoint& d) { return uint16_t(d.Index); },
    [](const TMBusDatapoint& d) { return uint16_t((uint16_t(uint8_t(d.Exponent)) << 8) | (d.Datatype & 7)); },
};

// Older settings word: speed code in bits 0-3, then the line flags.
constexpr uint16_t kTwoStopBitsFlag = 0x10;
constexpr uint16_t kEvenParityFlag = 0x40;
constexpr uint16_t kOddParityFlag = 0x80;
// Firmware from which the older head carries the poll timeout as its fifth word.
constexpr uint16_t kOlderPollTimeoutFirmware = 0x4108;
constexpr uint16_t kSecondarySlotWord = 0xFD00;

} // namespace

std::vector<uint16_t> TMBusConverter::ConfigImage()
{
    std::vector<uint16_t> words;
    const int slotCount = std::max<int>(0, MaxMeters());
    if (IsNewerGroup()) {
        for (int slot = 0; slot < slotCount; ++slot) {
            if (slot < Meters.Count())
                for (TMeterWord word : kNewerMeterBlock)
                    words.push_back(word(*Meters.GetMeter(slot)));
            else
                words.insert(words.end(), kNewerMeterWords, 0xFFFF);
        }
        int offset = 0;
        for (const auto& m : Meters)
            for (const auto& dp : m->Datapoints) {
                for (TPointWord word : kNewerPointBlock)
                    words.push_back(word(*dp));
                words.push_back(uint16_t(offset));
                offset += RegistersOf(*dp);
            }
        ImageChecksum = Meters.Count() == 0
            ? 0xFFFFFFFFu
            : std::accumulate(words.begin(), words.end(), uint32_t(0), [](uint32_t sum, uint16_t w) { return sum + w; });
        return words;
    }

    words.push_back(ModbusAddress);
    uint16_t settings = uint16_t(ModbusBaudrate & 0x0F);
    if (ModbusTwoStopBits == 1)
        settings |= kTwoStopBitsFlag;
    if (ModbusParity == 1)
        settings |= kEvenParityFlag;
    else if (ModbusParity == 2)
        settings |= kOddParityFlag;
    words.push_back(settings);
    words.push_back(MBusBaudCode);
    words.push_back(MBusTimeout);
    if (Identification.FirmwareVersion() >= kOlderPollTimeoutFirmware)
        words.push_back(MBusPollTimeout);
    for (int slot = 0; slot < slotCount; ++slot) {
        const TMBusMeter* meter = slot < Meters.Count() ? Meters.GetMeter(slot) : nullptr;
        if (!meter)
            words.push_back(0xFFFF);
        else if (SecondarySupported && meter->AddressMode == 1)
            words.push_back(uint16_t(kSecondarySlotWord | (meter->Datapoints.Count() & 0xFF)));
        else
            words.push_back(uint16_t((meter->PrimaryAddress << 8) | (meter->Datapoints.Count() & 0xFF)));
        if (SecondarySupported)
            for (TMeterWord word : kOlderAddressWords)
                words.push_back(meter ? word(*meter) : uint16_t(0xFFFF));
    }
    ValueTypes.clear();
    for (const auto& m : Meters)
        for (const auto& dp : m->Datapoints) {
            for (TPointWord word : kOlderPointWords)
                words.push_back(word(*dp));
            ValueTypes.push_back(TValueDatatype(dp->Datatype));
        }
    for (int i = 0; i < Meters.Count(); ++i) {
        ValueTypes.push_back(dtSInt16);
        ValueTypes.push_back(dtSInt32);
    }
    ImageChecksum = 0;
    return words;
}

void TMBusConverter::BuildConfigImage()
{
    const std::vector<uint16_t> words = ConfigImage();
    ClearTxRegisters();
    PushTxRegisters(words);
}

// ---- Datapoints from decoded records -----------------------------------------------------------

namespace {

// Older gateways: value type by the primary VIF (without extension bit); VIFs not listed keep
// the type of the data field's size.
struct TVifTypeRow {
    uint8_t First;
    uint8_t Last;
    uint8_t Type;
};

constexpr TVifTypeRow kPrimaryVifTypes[] = {
    {0x00, 0x1F, dtFloat32},    // energy, volume, mass
    {0x20, 0x27, dtSInt32},     // on time, operating time
    {0x28, 0x6B, dtFloat32},    // power, flows, temperatures, pressure
    {0x6C, 0x6D, dtDateTime32}, // time point
    {0x6E, 0x6F, dtSInt32},
    {0x70, 0x77, dtSInt32},     // averaging and actuality duration
    {0x78, 0x78, dtSInt32},     // fabrication number
    {0x7A, 0x7A, dtSInt16},     // bus address
};

// Extension table after 0xFD: credit, debit, voltage and current are always float.
constexpr TVifTypeRow kFdFloatVifs[] = {{0x00, 0x07, dtFloat32}, {0x40, 0x5F, dtFloat32}};

bool HasMultiplierVife(const TVariableDataBlock& r)
{
    for (int i = 0; i < MBusMaxExtensions && r.VIFE[i] != 0; ++i)
        if ((r.VIFE[i] & 0x78) == 0x70 || (r.VIFE[i] & 0x7F) == 0x7D)
            return true;
    return false;
}

QString FromMeterText(const TMBusText& text)
{
    // Windows-1252 texts of the codec; Latin-1 covers what they use (degree sign, superscripts).
    // A plain-text unit holds whatever bytes the meter sends, and the caption goes to the project file.
    QString caption = QString::fromLatin1(text.data(), qsizetype(text.size()));
    ReplaceNonXmlCharacters(caption);
    return caption;
}

} // namespace

void TMBusConverter::FillDatapointFromRecord(TMBusDatapoint& d, const TVariableDataBlock& r) const
{
    if (IsNewerGroup()) {
        if (r.VifKind == vkAnyVif || r.VifKind >= vkUnknown)
            return;
        d.MBDatatype = TMBusParser::DefaultModbusDataType(r.MBusDataType, r.VifText);
        d.MBUSDatatype = r.MBusDataType;
        d.MBUSDataSize = r.DataLength;
        d.MBUSDataRecord = r.DataBlock;
        d.MBUSDataIndex = r.DataOffset;
        d.MBUSExponent = int8_t(uint8_t(r.Exponent));
        d.Exponent = 0;
        d.Caption = FromMeterText(r.VifText);
        if (r.SubUnit != 0 || r.Tariff != 0 || r.StorageNumber != 0)
            d.Caption += QStringLiteral("[U:%1,T:%2,S:%3]")
                             .arg(uint(r.SubUnit))
                             .arg(uint(r.Tariff))
                             .arg(qulonglong(r.StorageNumber));
        return;
    }
    uint8_t type = uint8_t(TMBusParser::MBusDataSizeClass(r.DataField));
    const uint8_t v = r.VIF & 0x7F;
    switch (r.VifKind) {
    case vkPrimary:
        if (const TVifTypeRow* row = FindRange(kPrimaryVifTypes, v))
            type = row->Type;
        break;
    case vkExtensionFB:
        type = dtFloat32;
        break;
    case vkExtensionFD:
        if (FindRange(kFdFloatVifs, v) || HasMultiplierVife(r))
            type = dtFloat32;
        break;
    case vkPlainText:
        if (HasMultiplierVife(r))
            type = dtFloat32;
        break;
    default:
        break;
    }
    d.Datatype = type;
    d.Exponent = 0;
    d.Caption = FromMeterText(GlobalMBusParser.RecordUnitText(r));
}

// ---- Value texts of the older gateways ---------------------------------------------------------


QString TMBusConverter::FormatValue(uint8_t valueType)
{
    switch (valueType) {
    case dtSInt16:
        return QString::number(PopRxRegister());
    case dtSInt32:
        return QString::number(int32_t(PopRxLong(false)));
    case dtFloat32:
    case dtInvFloat32:
        return WithUserDecimalPoint(QString::number(double(PopRxFloat(valueType == dtInvFloat32)), 'f', 2));
    case dtDateTime32: {
        const uint32_t v = PopRxLong(false);
        return QStringLiteral("0x%1  =>  \"%2.%3.%4 %5:%6\"")
            .arg(v, 8, 16, QLatin1Char('0'))
            .arg((v >> 16) & 0x1F, 2, 10, QLatin1Char('0'))
            .arg((v >> 21) & 0x0F, 2, 10, QLatin1Char('0'))
            .arg((v >> 25) & 0x7F, 2, 10, QLatin1Char('0'))
            .arg((v >> 8) & 0xFF, 2, 10, QLatin1Char('0'))
            .arg(v & 0xFF, 2, 10, QLatin1Char('0'));
    }
    default:
        return QString();
    }
}
