/*
 * Turns the value information of an M-Bus record into a quantity name and a unit text.
 * RecordQuantityUnit picks a table by the kind of VIF, and FromTable finds the code's range there
 * and takes the unit from a literal, a resource or one of two text caches. Codes without a row get
 * the table's fallback name and no unit. RecordUnitLine hands the pair to DescribeRecord. The
 * caches are shared by all calls, fill on first use or through MBusUnitTextsInit, and keep their
 * texts until MBusUnitTextsFinal clears them.
 */
#include "mbus/Mbusunits.h"

#include "catalogue/Reconst.h"
#include "mbus/Mbusvif.h"
#include "mbus/Mbusvifrows.h"
#include "platform/Lookup.h"

#include <span>
#include <string>
#include <vector>

namespace {

// Where the unit of a row comes from.
enum class TUnitSource : uint8_t {
    Literal,      // Unit as given ("" for none)
    Resource,     // the resource text UnitText
    TimeUnit,     // TimeUnitTexts entry UnitIndex + (code - First)
    TimePoint,    // TimePointTexts entry UnitIndex + (code - First)
    TariffStart,  // TimePointTexts entry 1 for a 32-bit value (data field 4), else entry 0
};

// One inclusive range of 7-bit codes that share a quantity. Source decides which of the unit
// fields is valid; the others may be null and must not be read, so rows are best built with the
// helpers below.
struct TQuantityRow {
    uint8_t First;
    uint8_t Last;
    const TResourceString* Quantity;
    TUnitSource Source;
    const char* Unit;
    // Cache index that belongs to First; later codes of the range count up from it.
    int8_t UnitIndex;
    const TResourceString* UnitText = nullptr;
};

// Leaving out the unit stores an empty string rather than null, because FromTable assigns the
// pointer to a text.
constexpr TQuantityRow Q(uint8_t first, uint8_t last, const TResourceString& quantity, const char* unit = "")
{
    return {first, last, &quantity, TUnitSource::Literal, unit, 0};
}
constexpr TQuantityRow QRes(uint8_t first, uint8_t last, const TResourceString& quantity, const TResourceString& unit)
{
    return {first, last, &quantity, TUnitSource::Resource, nullptr, 0, &unit};
}
// Each further code moves one unit on: in the range 0x31 to 0x33 starting at minutes, 0x32 gives
// hours and 0x33 days. The range must not run past years, or the unit comes out empty.
constexpr TQuantityRow QTime(uint8_t first, uint8_t last, const TResourceString& quantity, int8_t firstUnit)
{
    return {first, last, &quantity, TUnitSource::TimeUnit, nullptr, firstUnit};
}
// The first code of the range yields the date text and the second the date with time, so a range
// holds at most two codes.
constexpr TQuantityRow QPoint(uint8_t first, uint8_t last, const TResourceString& quantity)
{
    return {first, last, &quantity, TUnitSource::TimePoint, nullptr, 0};
}
// A single code whose unit follows from the size of the value, which is why FromTable needs the
// data field.
constexpr TQuantityRow QTariffStart(uint8_t code, const TResourceString& quantity)
{
    return {code, code, &quantity, TUnitSource::TariffStart, nullptr, 0};
}

// Time unit indices of TimeUnitTexts.
constexpr int8_t Second = 0, Minute = 1, Hour = 2;

// VifKind 0, primary VIF.
constexpr TQuantityRow PrimaryQuantityRows[] = {
    Q(0x00, 0x07, SEnergy, "Wh"),
    Q(0x08, 0x0F, SEnergy, "J"),
    Q(0x10, 0x17, SVolume, "m" MBUS_CUBED),
    Q(0x18, 0x1F, SMass, "kg"),
    QTime(0x20, 0x23, SOnTime, Second),
    QTime(0x24, 0x27, SOpTime, Second),
    Q(0x28, 0x2F, SPower, "W"),
    Q(0x30, 0x37, SPower, "J/h"),
    Q(0x38, 0x3F, SVolumeFlow, "m" MBUS_CUBED "/h"),
    Q(0x40, 0x47, SVolumeFlow, "m" MBUS_CUBED "/min"),
    Q(0x48, 0x4F, SVolumeFlow, "m" MBUS_CUBED "/s"),
    Q(0x50, 0x57, SMassFlow, "kg/h"),
    Q(0x58, 0x5B, SFlowTemp, MBUS_DEGREE "C"),
    Q(0x5C, 0x5F, SReturnTemp, MBUS_DEGREE "C"),
    Q(0x60, 0x63, STempDiff, "K"),
    Q(0x64, 0x67, SExtTemp, MBUS_DEGREE "C"),
    Q(0x68, 0x6B, SPressure, "bar"),
    QPoint(0x6C, 0x6D, STimepoint),
    Q(0x6E, 0x6E, SHCA),
    Q(0x6F, 0x6F, SReserved),
    QTime(0x70, 0x73, SAvgDur, Second),
    QTime(0x74, 0x77, SActDur, Second),
    Q(0x78, 0x78, SFabNr),
    Q(0x79, 0x79, SEnhanced),
    Q(0x7A, 0x7A, SBusaddress),
};

// VifKind 2, extension table after VIF FDh.
constexpr TQuantityRow FdQuantityRows[] = {
    QRes(0x00, 0x03, SCredit, SCurrency),
    QRes(0x04, 0x07, SDebit, SCurrency),
    Q(0x08, 0x08, SAccessNr),
    Q(0x09, 0x09, SMedium),
    Q(0x0A, 0x0A, SMan),
    Q(0x0B, 0x0B, SParamId),
    Q(0x0C, 0x0C, SVersion),
    Q(0x0D, 0x0D, SHwVersion),
    Q(0x0E, 0x0E, SFwVersion),
    Q(0x0F, 0x0F, SSwVersion),
    Q(0x10, 0x10, SCustomerLoc),
    Q(0x11, 0x11, SCustomer),
    Q(0x12, 0x12, SACU),
    Q(0x13, 0x13, SACO),
    Q(0x14, 0x14, SACSO),
    Q(0x15, 0x15, SACD),
    Q(0x16, 0x16, SPassword),
    Q(0x17, 0x17, SErrFlags),
    Q(0x18, 0x18, SErrMask),
    Q(0x1A, 0x1A, SDigOut),
    Q(0x1B, 0x1B, SDigIn),
    Q(0x1C, 0x1C, SBaudrate),
    Q(0x1D, 0x1D, SResDlyTime),
    Q(0x1E, 0x1E, SRetry),
    Q(0x20, 0x20, SFirstStorage),
    Q(0x21, 0x21, SLastStorage),
    Q(0x22, 0x22, SStorageSize),
    QTime(0x24, 0x29, SStorageInterval, Second),
    QTime(0x2C, 0x2F, SDurLastRead, Second),
    QTariffStart(0x30, SStartOfTariff),
    QTime(0x31, 0x33, SDurOfTariff, Minute),
    QTime(0x34, 0x39, SPeriodOfTariff, Second),
    Q(0x40, 0x4F, SVoltage, "V"),
    Q(0x50, 0x5F, SCurrent, "A"),
    Q(0x60, 0x60, SResetCnt),
    Q(0x61, 0x61, SCumulCnt),
    Q(0x62, 0x62, SControlSig),
    Q(0x63, 0x63, SDayOfWeek),
    Q(0x64, 0x64, SWeekNr),
    Q(0x65, 0x65, SDayChange),
    Q(0x66, 0x66, SParamAct),
    Q(0x67, 0x67, SSpecSuppInfo),
    QTime(0x68, 0x6B, SDurLastCumul, Hour),
    QTime(0x6C, 0x6F, SBatOpTime, Hour),
    Q(0x70, 0x70, SBatChange),
};

// VifKind 3, extension table after VIF FBh.
constexpr TQuantityRow FbQuantityRows[] = {
    Q(0x00, 0x01, SEnergy, "MWh"),
    Q(0x08, 0x09, SEnergy, "GJ"),
    Q(0x10, 0x11, SVolume, "m" MBUS_CUBED),
    Q(0x18, 0x19, SMass, "t"),
    Q(0x21, 0x21, SVolume, "ft" MBUS_CUBED),
    Q(0x22, 0x23, SVolume, "gal"),
    Q(0x24, 0x25, SVolumeFlow, "gal/min"),
    Q(0x26, 0x26, SVolumeFlow, "gal/h"),
    Q(0x28, 0x29, SPower, "MW"),
    Q(0x30, 0x31, SPower, "GJ/h"),
    Q(0x58, 0x5B, SFlowTemp, MBUS_DEGREE "F"),
    Q(0x5C, 0x5F, SReturnTemp, MBUS_DEGREE "F"),
    Q(0x60, 0x63, STempDiff, MBUS_DEGREE "F"),
    Q(0x64, 0x67, SExtTemp, MBUS_DEGREE "F"),
    Q(0x70, 0x73, SColdWarmTempLim, MBUS_DEGREE "F"),
    Q(0x74, 0x77, SColdWarmTempLim, MBUS_DEGREE "C"),
    Q(0x78, 0x7F, SCumulMaxPower, "W"),
};

// Only refers to its rows and doesn't own them, so the array behind it must outlive it; the tables
// here are constants that last for the whole program.
struct TQuantityTable {
    std::span<const TQuantityRow> Rows;
    const TResourceString* Fallback;   // quantity of every code without a row; no unit
};
// Codes 0x7B to 0x7F have no row here and are named as not supported, while gaps in the two
// extension tables are named as reserved.
constexpr TQuantityTable PrimaryQuantities{PrimaryQuantityRows, &SNotSupported};
constexpr TQuantityTable FdQuantities{FdQuantityRows, &SReserved};
constexpr TQuantityTable FbQuantities{FbQuantityRows, &SReserved};

// The two text caches.
constexpr const TResourceString* TimeUnitNames[] = {&SSeconds, &SMinutes, &SHours, &SDays, &SMonths, &SYears};
// The order is fixed by the indices FromTable works out: 0x6C gives entry 0, the date, and 0x6D
// entry 1, the date with time.
constexpr const TResourceString* TimePointNames[] = {&SDate, &SDateTime};
std::vector<TMBusText> TimeUnitTexts;
std::vector<TMBusText> TimePointTexts;

// A cache that holds anything counts as loaded, so repeated calls cost nothing and add no
// duplicates.
void LoadCache(std::vector<TMBusText>& cache, std::span<const TResourceString* const> names)
{
    if (!cache.empty())
        return;
    for (const TResourceString* name : names)
        cache.push_back(QStringToWin1252(LoadResString(*name)));
}

// Loads the cache if needed and returns a copy, which stays valid after the cache is cleared. An
// index outside the cache gives an empty text.
TMBusText CacheEntry(std::vector<TMBusText>& cache, std::span<const TResourceString* const> names, int index)
{
    LoadCache(cache, names);
    if (index < 0 || index >= static_cast<int>(cache.size()))
        return {};
    return cache[static_cast<size_t>(index)];
}

// dataField matters only for the start of a tariff; the other sources ignore it.
TRecordQuantityUnit FromTable(const TQuantityTable& table, uint8_t code, uint8_t dataField)
{
    // The ranges have gaps: 0x19 in the FDh table lies between the rows for 0x18 and 0x1A and ends
    // in the fallback.
    const TQuantityRow* row = FindRange(table.Rows, code);
    if (!row)
        return {QStringToWin1252(LoadResString(*table.Fallback)), {}};
    TRecordQuantityUnit result;
    result.Quantity = QStringToWin1252(LoadResString(*row->Quantity));
    // For the storage interval, 0x24 to 0x29 from seconds, code 0x26 gives 0 + 2 = 2, hours, and
    // 0x29 gives 5, years. Only the TimeUnit and TimePoint sources use the index.
    const int index = row->UnitIndex + (code - row->First);
    switch (row->Source) {
    case TUnitSource::Literal: result.Unit = row->Unit; break;
    case TUnitSource::Resource: result.Unit = QStringToWin1252(LoadResString(*row->UnitText)); break;
    case TUnitSource::TimeUnit: result.Unit = TimeUnitText(index); break;
    case TUnitSource::TimePoint: result.Unit = TimePointText(index); break;
    case TUnitSource::TariffStart: result.Unit = TimePointText(dataField == 4 ? 1 : 0); break;
    }
    return result;
}

} // namespace

// firstVife is used only for manufacturer-specific VIFs and plainTextVif only for plain-text ones.
// An unknown kind is reported as not supported instead of failing.
TRecordQuantityUnit RecordQuantityUnit(uint8_t vifKind, uint8_t vif, uint8_t firstVife,
                                       uint8_t dataField, std::string_view plainTextVif)
{
    // Bit 7 only says that an extension byte follows, so it is removed before the lookup: 0x93
    // becomes 0x13, a volume in cubic metres.
    const uint8_t code = vif & 0x7F;
    switch (vifKind) {
    case vkPrimary: return FromTable(PrimaryQuantities, code, dataField);
    case vkExtensionFD: return FromTable(FdQuantities, code, dataField);
    case vkExtensionFB: return FromTable(FbQuantities, code, dataField);
    case vkPlainText: return {TMBusText(plainTextVif), {}};
    case vkManufacturerVif:
        // Shows the extension byte twice, through MBusHex2 and in decimal, so 0x10 ends in ",16".
        // The question marks stand in for a unit that can't be known here.
        return {"Manufacturer specific:0x" + MBusHex2(firstVife) + "," + std::to_string(firstVife), "????"};
    default: return {QStringToWin1252(LoadResString(SNotSupported)), {}};
    }
}

// Passes the whole record along as well, since the quantity and unit alone don't carry its value.
TMBusText RecordUnitLine(const TVariableDataBlock& record)
{
    const TRecordQuantityUnit q = RecordQuantityUnit(record.VifKind, record.VIF, record.VIFE[0],
                                                     record.DataField, record.PlainTextVif);
    return DescribeRecord(record, q.Quantity, q.Unit);
}

// Index 0 is seconds and 5 is years; anything outside gives an empty text. It works without a
// prior MBusUnitTextsInit.
TMBusText TimeUnitText(int index)
{
    return CacheEntry(TimeUnitTexts, TimeUnitNames, index);
}

TMBusText TimePointText(int index)
{
    return CacheEntry(TimePointTexts, TimePointNames, index);
}

// Loads both caches up front. Calling it is optional and harmless when repeated, but texts already
// loaded are not refreshed.
void MBusUnitTextsInit()
{
    LoadCache(TimeUnitTexts, TimeUnitNames);
    LoadCache(TimePointTexts, TimePointNames);
}

// After this the next lookup loads the texts from the resources again, so clearing is also the way
// to pick up changed resource texts.
void MBusUnitTextsFinal()
{
    TimeUnitTexts.clear();
    TimePointTexts.clear();
}
