/*
 * Carries out the M-Bus commands on a converter: reading one meter, scanning a range of primary
 * addresses, searching by secondary address, and checking typed range and reset addresses. A
 * readout by secondary address collects its records in the shared GlobalMBusParser, which is
 * cleared before the first telegram and turned into datapoints only after the last. A failed meter
 * readout ends in an exception, while the scan and the search report through their return value
 * whether they were aborted.
 */
#include "mbus/Mbuscommands.h"

#include "catalogue/Reconst.h"
#include "comm/Uipulse.h"
#include "mbus/Mbusconverter.h"
#include "mbus/Mbusparser.h"
#include "mbus/Mbusrecord.h"
#include "platform/Exception.h"
#include "platform/Numbertext.h"
#include "platform/Sleep.h"

#include <algorithm>
#include <utility>

namespace {

const QString MeterKind = QStringLiteral("M-Bus meter");

// An unanswered or colliding selection is sent twice more with shorter pauses: slow meters and a
// busy line lose the first one now and then.
struct TSelectTry {
    const char* Trace;
    // Wait between sending the selection and looking for its answer, so each try has its own
    // answer time.
    int PauseMs;
};
constexpr TSelectTry ReadSelectTries[] = {{"READ DATA:SECONDARY ADDRESSING #1", 500},
                                          {"READ DATA:SECONDARY ADDRESSING #2", 50},
                                          {"READ DATA:SECONDARY ADDRESSING #3", 200}};

// Every record that is a value (data record or manufacturer block) as a datapoint, indices
// from 0 in the order of the telegrams.
void TakeDatapoints(const TMBusConverter& converter, TMBusDatapoints& datapoints)
{
    datapoints.Clear();
    // Counts the datapoints, not the records: with a data record, a record of another kind and a
    // second data record, the datapoints get indices 0 and 1, without a gap.
    int16_t index = 0;
    for (int r = 0; r < GlobalMBusParser.RecordCount(); ++r) {
        const TVariableDataBlock& record = GlobalMBusParser.GetRecord(r);
        if (record.RecordKind == rkDataRecord || record.RecordKind == rkManufacturerBlock)
            converter.FillDatapointFromRecord(*datapoints.AddDatapoint(index++), record);
    }
}

// The selected meter's telegrams through address 253; false when none came, when one that a
// telegram announced did not come, or when the meter never stopped announcing more.
bool ReadSelectedMeter(TMBusConverter& converter)
{
    // Cleared once per readout and not per telegram, so the records of all its telegrams pile up
    // here for TakeDatapoints.
    GlobalMBusParser.ClearRecords();
    converter.LastControlField = 0x40;
    for (int telegrams = 1;; ++telegrams) {
        Sleep(25);
        converter.Trace(QStringLiteral("READ DATA:SCAN NEXT FRAME"));
        if (!converter.RequestUserData(253, 3)) {
            // A missing first telegram is not traced as missing, since no earlier one announced
            // it.
            if (telegrams > 1)
                converter.Trace(QStringLiteral("READ METER:TELEGRAM %1 MISSING-READOUT REFUSED!").arg(telegrams));
            return false;
        }
        const int records = GlobalMBusParser.RecordCount();
        // Zero in the last record means that another telegram follows. An answer without records
        // also ends the readout as a success, and the caller then empties the datapoint list.
        if (records == 0 || GlobalMBusParser.GetRecord(records - 1).LastInTelegram != 0)
            return true;
        // Checked after the telegram was taken: a readout of exactly MaxReadoutTelegrams passes if
        // the last one announces no more.
        if (telegrams >= TMBusConverter::MaxReadoutTelegrams) {
            converter.Trace(QStringLiteral("READ METER:MORE THAN %1 TELEGRAMS-READOUT REFUSED!")
                                .arg(TMBusConverter::MaxReadoutTelegrams));
            return false;
        }
    }
}

void ReadBySecondaryAddress(TMBusConverter& converter, TMBusMeter& meter,
                            const std::function<void(const QString&, int)>& showStatus)
{
    const QString h = meter.GetSecondaryAddressText();
    showStatus(QStringLiteral("Reading data of meter with secondary address ") + h + QStringLiteral("..."), 500);
    int answer = 0;
    for (const TSelectTry& t : ReadSelectTries) {
        converter.Trace(QLatin1String(t.Trace));
        converter.SendSelectWildcard(uint32_t(meter.SecondaryAddress));
        Sleep(t.PauseMs);
        answer = converter.CheckAnswer();
        // Only 0 and 3 are worth another try; any other answer ends the loop at once, and of those
        // only 2 counts as selected.
        if (answer != 0 && answer != 3)
            break;
    }
    if (answer != 2) {
        converter.Trace(QStringLiteral("READ DATA:NO OR WRONG DATA"));
        throw Exception(QStringLiteral("Couldn't address meter with secondary address ") + h);
    }
    converter.Trace(QStringLiteral("READ DATA:VALID DATA FRAME"));
    // A meter that acknowledged but sent nothing keeps the datapoints it has.
    const bool read = ReadSelectedMeter(converter);
    converter.Trace(QStringLiteral("READ DATA:SCAN FINISHED"));
    // Thrown before TakeDatapoints clears the list, so a refused readout leaves the old datapoints
    // whole.
    if (!read)
        throw Exception(QStringLiteral("Couldn't read data from meter with secondary address %1!").arg(h));
    TakeDatapoints(converter, meter.Datapoints);
}

void ReadByPrimaryAddress(TMBusConverter& converter, TMBusMeter& meter,
                          const std::function<void(const QString&, int)>& showStatus)
{
    showStatus(QStringLiteral("Reading data of meter with primary address %1...").arg(meter.PrimaryAddress), 500);
    const TMBusMeter* read = converter.ReadMeter(meter.PrimaryAddress, 3, 10, false);
    if (!read)
        throw Exception(QStringLiteral("Couldn't read data from meter with address %1!").arg(meter.PrimaryAddress));
    // Cleared only once the read has succeeded; a failed one has already thrown and changed
    // nothing in the meter.
    meter.Datapoints.Clear();
    meter.Datapoints.AddCopies(read->Datapoints);
    meter.SecondaryAddress = read->SecondaryAddress;
    // The older gateways' read does not take the header's manufacturer and status.
    if (converter.IsNewerGroup()) {
        meter.Manufacturer = read->Manufacturer;
        meter.Status = read->Status;
    }
}

} // namespace

// Accepts the limits in either order and outside the range: 300 and -5 become 255 and 0, then are
// swapped to 0..255.
TMBusScanRange ClampScanRange(int start, int end)
{
    TMBusScanRange range{std::clamp(start, 0, 255), std::clamp(end, 0, 255)};
    if (range.End < range.Start)
        std::swap(range.Start, range.End);
    return range;
}

// Returns the address at which the user aborted, or nothing when the range was run through. The
// abort is looked at after an address is finished, so the returned address has been handled
// already.
std::optional<int> ScanPrimaryAddresses(TMBusConverter& converter, const TMBusScanRange& range,
                                        const TMBusScanFeedback& feedback)
{
    feedback.LowerAbortFlag();
    converter.Trace(QStringLiteral("START SCAN METER"));
    std::optional<int> abortedAt;
    // 255 is the broadcast address: every meter would answer it at once.
    for (int a = range.Start; a <= range.End && a < 255; ++a) {
        converter.Trace(QStringLiteral("SCAN METER:%1").arg(a));
        // Progress in thousandths of the end address, not of the range: for 100..199 it starts at
        // 100 * 1000 / 200 = 500. The + 1 also keeps the divisor from being zero when the range
        // ends at 0.
        feedback.ShowStatus(LoadResFormat(SQuerySlave, {MeterKind, QString::number(a)}), a * 1000 / (range.End + 1));
        if (converter.HasPrimaryAddress(uint8_t(a))) {
            converter.Trace(QStringLiteral("SCAN METER:METER %1 EXISTS").arg(a));
        } else {
            converter.Trace(QStringLiteral("SCAN METER:TRY TO ADD METER %1").arg(a));
            if (TMBusMeter* found = converter.ReadMeter(uint8_t(a), 3, 10, true)) {
                // Named before it is added, because the converter's list takes a copy.
                found->SetName(converter.FoundMeterCaption(*found, false));
                converter.Meters.AddCopy(converter.GetTreeNode(), *found);
                converter.Trace(QStringLiteral("SCAN METER:METER %1 ADDED").arg(a));
            }
        }
        if (feedback.AbortRequested()) {
            feedback.LowerAbortFlag();
            abortedAt = a;
            break;
        }
    }
    converter.Trace(QStringLiteral("END SCAN METER"));
    return abortedAt;
}

// Returns true when the user aborted. An abort wins even if the search reached its end in the same
// pass, and the flag stays raised until the next run lowers it.
bool RunSecondarySearch(TMBusConverter& converter, const TMBusScanFeedback& feedback)
{
    feedback.LowerAbortFlag();
    converter.StartSecondarySearch();
    int32_t state = 0;
    do {
        state = converter.SecondarySearchStep();
        const auto [text, progress] = converter.GetSearchStatus();
        feedback.ShowStatus(text, progress);
        ProcessPendingMessages();
        if (state == 8999)
            converter.ContinueSecondarySearch();
        ProcessPendingMessages();
    } while (state != 9999 && !feedback.AbortRequested());
    if (!feedback.AbortRequested())
        return false;
    feedback.ShowStatus(QStringLiteral("Search for MBUS serials aborted by user!"), 1000);
    return true;
}

void ReadMeterData(TMBusConverter& converter, int meterIndex,
                   const std::function<void(const QString& text, int progress)>& showStatus)
{
    // The index must belong to an existing meter: the result is dereferenced unchecked.
    TMBusMeter& meter = *converter.Meters.GetMeter(meterIndex);
    if (meter.AddressMode != 0)
        ReadBySecondaryAddress(converter, meter, showStatus);
    else
        ReadByPrimaryAddress(converter, meter, showStatus);
    showStatus(QStringLiteral("Data of meter read successfully!"), 1000);
}

std::optional<uint8_t> ApplicationResetAddress(const QString& text)
{
    // A text that is no number gives 254, whereas a number out of range, such as 300, gives no
    // address at all.
    const int32_t address = StrToIntDef(text, 254);
    if (address < 0 || address > 255)
        return std::nullopt;
    return uint8_t(address);
}

TNumberField PollField(const QString& name) { return {name, 0, 65535, 65535, true}; }
