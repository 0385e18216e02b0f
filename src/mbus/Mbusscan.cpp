// The search for meters by secondary address: wildcard selections walk the identification
// numbers digit by digit from the most significant one; a collision fixes one more digit, a
// single answer means one meter matches, which is read through address 253 and added.

#include "mbus/Mbusconverter.h"

#include "mbus/Mbusparser.h"
#include "mbus/Mbusrecord.h"
#include "platform/Sleep.h"

namespace {

// States of the search. The usual round is ssWildcards, ssSelect, then ssReadMeter after a single
// answer, ssNextPattern after silence, or ssWildcards again one digit deeper after a collision.
// SecondarySearchStep has no case for ssMeterRead and ssFinished, so it leaves these states as
// they are and moving on from them is up to the caller.
enum TSearchState : int32_t {
    ssStart = 0,
    ssWildcards = 100,
    ssSelect = 101,
    ssNextPattern = 140,
    ssReadMeter = 8000,
    ssMeterRead = 8999,
    ssFinished = 9999,
};

// Matches any digit at its position in a secondary selection. It must stay a single hex digit,
// because PatternText turns each array element into one character.
constexpr uint8_t Wildcard = 0xF;
// Requests per telegram outside the newer group; the count starts again for each telegram of a
// readout.
constexpr int OlderRequestRounds = 5;

} // namespace

// One hex character per digit, most significant first: 1, 2 and six wildcards give "12FFFFFF".
QString TMBusConverter::PatternText(const std::array<uint8_t, 8>& digits)
{
    QString text;
    for (uint8_t d : digits)
        text += QString::number(d, 16).toUpper();
    return text;
}

// Cuts the fields out of the 16-character address text: medium at 0, version at 2, manufacturer
// code at 4, identification number at 8. With "0442AAAA12345678" the last form gives "Meter
// 12345678_AAAA_42_04".
QString TMBusConverter::FoundMeterCaption(const TMBusMeter& meter, bool bySecondary) const
{
    const QString h = meter.GetSecondaryAddressText();
    const QString id = h.mid(8, 8);
    const QString version = h.mid(2, 2);
    const QString medium = h.mid(0, 2);
    if (!bySecondary)
        return QStringLiteral("Meter %1[%2,%3,%4,%5]")
            .arg(meter.PrimaryAddress)
            .arg(meter.Manufacturer, id, version, medium);
    if (IsNewerGroup())
        return QStringLiteral("Meter %1[%2,%3,%4]").arg(id, meter.Manufacturer, version, medium);
    return QStringLiteral("Meter %1_%2_%3_%4").arg(id, h.mid(4, 4), version, medium);
}

// Only resets the state and sends nothing; the bus is first used when SecondarySearchStep runs.
void TMBusConverter::StartSecondarySearch()
{
    SearchState = ssStart;
    SearchDepth = 0;
    SearchDigits.fill(0);
    SearchText = QStringLiteral("Starting search for MBUS serials");
}

// Fixes one more digit, starting at 0: a collision on 3FFFFFFF leads to 30FFFFFF. At depth 7 all
// eight digits are already fixed, so the search goes on with the next pattern instead.
void TMBusConverter::NarrowSearch()
{
    if (SearchDepth <= 6) {
        ++SearchDepth;
        SearchDigits[size_t(SearchDepth)] = 0;
        SearchState = ssWildcards;
    } else {
        SearchState = ssNextPattern;
    }
}

void TMBusConverter::SearchSelectPattern()
{
    if (IsNewerGroup())
        Sleep(100);
    const QString pattern = PatternText(SearchDigits);
    SearchText = QStringLiteral("Searching for serial pattern ") + pattern + QStringLiteral(" (Hit [ESC] to cancel)");
    Trace(SearchText);
    SearchProgress = SearchDigits[0] * 100;
    // Reading the text as hex packs one digit into each nibble, so "12FFFFFF" becomes 0x12FFFFFF.
    const uint32_t value = pattern.toUInt(nullptr, 16);
    struct TTry {
        const char* Trace;
        int PauseMs;
    };
    // An unanswered selection is sent twice more with shorter pauses: slow meters and a busy
    // line lose the first one now and then.
    constexpr TTry tries[] = {{"SCAN METER SERIAL:SECONDARY ADDRESSING #1", 500},
                              {"SCAN METER SERIAL:SECONDARY ADDRESSING #2", 50},
                              {"SCAN METER SERIAL:SECONDARY ADDRESSING #3", 200}};
    int answer = 0;
    for (const TTry& t : tries) {
        Trace(QLatin1String(t.Trace));
        SendSelectWildcard(value);
        Sleep(t.PauseMs);
        answer = CheckAnswer();
        // Any answer, a collision included, ends the retries; only 0 leads to another try.
        if (answer != 0)
            break;
    }
    switch (answer) {
    case 3:
        Trace(QStringLiteral("SCAN METER SERIAL:COLLISION"));
        NarrowSearch();
        break;
    case 2:
        Trace(QStringLiteral("SCAN METER SERIAL:METER FOUND"));
        SearchState = ssReadMeter;
        break;
    case 1:
        Trace(QStringLiteral("SCAN METER SERIAL:METER LONG FRAME"));
        SearchState = ssReadMeter;
        break;
    default:
        Trace(QStringLiteral("SCAN METER SERIAL:NO ANSWER"));
        SearchState = ssNextPattern;
        break;
    }
}

// Reads all telegrams of the selected meter through address 253 and adds the meter only when the
// readout is complete. Failed readouts go to NarrowSearch, so the patterns below the current one
// are still tried.
void TMBusConverter::SearchReadMeter()
{
    Trace(QStringLiteral("SCAN METER SERIAL:READ OUT METER DATA"));
    // Decoding appends to the record list, so it is cleared once before the loop and the telegrams
    // of one readout collect in it.
    GlobalMBusParser.ClearRecords();
    LastControlField = 0x40;
    int telegrams = 0;
    for (;;) {
        bool answered = false;
        if (IsNewerGroup()) {
            Sleep(25);
            Trace(QStringLiteral("SCAN METER SERIAL:READ DATA:SCAN NEXT FRAME"));
            answered = RequestUserData(253, 3);
            if (!answered)
                Trace(QStringLiteral("SCAN METER SERIAL:NO METER DATA RECEIVED!"));
        } else {
            Trace(QStringLiteral("SCAN METER SERIAL:READ DATA:SCAN NEXT FRAME"));
            for (int round = 0; round < OlderRequestRounds && !answered; ++round) {
                answered = RequestUserData(253, 3);
                if (!answered)
                    Trace(QStringLiteral("SCAN METER SERIAL:NO METER DATA RECEIVED!"));
            }
            if (!answered)
                Trace(QStringLiteral("SCAN METER SERIAL:5xTRIED-NO ASNWER FROM METER!"));
        }
        if (!answered) {
            NarrowSearch();
            return;
        }
        ++telegrams;
        // The identification number alone decides here, and a known meter is left without
        // requesting its remaining telegrams.
        if (IsNewerGroup() && Meters.ContainsId(GlobalMBusParser.Id)) {
            Trace(QStringLiteral("SCAN METER SERIAL:METER ALREADY ADDED-IGNORED!"));
            SearchState = ssMeterRead;
            return;
        }
        const int records = GlobalMBusParser.RecordCount();
        // The test for zero records must come first, since the index would otherwise be -1. A last
        // record with LastInTelegram 0 announces another telegram.
        if (records == 0 || GlobalMBusParser.GetRecord(records - 1).LastInTelegram != 0)
            break;
        // A meter that always announces more is no meter to add; it is handled like one whose
        // data never came.
        if (telegrams >= MaxReadoutTelegrams) {
            Trace(QStringLiteral("READ METER:MORE THAN %1 TELEGRAMS-READOUT REFUSED!").arg(MaxReadoutTelegrams));
            NarrowSearch();
            return;
        }
    }
    Trace(QStringLiteral("SCAN METER SERIAL:METER DATA RECEIVED SUCESSFULLY!"));
    TMBusMeter found;
    found.PrimaryAddress = 253;
    // The identity fields come from the header the shared parser decoded last, so they must be
    // copied before it handles another meter.
    found.SecondaryAddress = GlobalMBusParser.GetSecondaryAddress();
    found.AddressMode = 1;
    found.Manufacturer = QString::fromLatin1(GlobalMBusParser.ManufacturerText);
    found.Status = GlobalMBusParser.Status;
    found.Caption = FoundMeterCaption(found, true);
    int16_t index = 0;
    for (int r = 0; r < GlobalMBusParser.RecordCount(); ++r) {
        const TVariableDataBlock& record = GlobalMBusParser.GetRecord(r);
        // Fillers, end marks and the other special records get no datapoint. The index advances
        // only for kept records, so datapoint numbers have no gaps.
        if (record.RecordKind == rkDataRecord || record.RecordKind == rkManufacturerBlock)
            FillDatapointFromRecord(*found.Datapoints.AddDatapoint(index++), record);
    }
    // The state moves on first: a full meter list raises here and the search must not repeat
    // the meter.
    SearchState = ssMeterRead;
    Meters.AddUnique(GetTreeNode(), found);
}

// Performs one state per call and returns the state reached, so the caller drives the search by
// calling repeatedly.
int32_t TMBusConverter::SecondarySearchStep()
{
    Trace(QStringLiteral("STATE:%1").arg(SearchState));
    switch (SearchState) {
    case ssStart:
        SearchDepth = 0;
        SearchDigits[0] = 0;
        SearchState = ssWildcards;
        if (!IsNewerGroup()) {
            SendSlaveInit(254, 1);
            Sleep(500);
        }
        break;
    case ssWildcards:
        // Needed after every change of depth, because NarrowSearch and the carry below set just
        // one digit and leave old values behind it. Depth 1 with digits 1 and 2 gives 12FFFFFF.
        for (size_t d = size_t(SearchDepth) + 1; d < SearchDigits.size(); ++d)
            SearchDigits[d] = Wildcard;
        SearchState = ssSelect;
        break;
    case ssSelect:
        SearchSelectPattern();
        break;
    case ssNextPattern:
        // Counts up the digit at the current depth. Past 9 it carries: 39FFFFFF returns to depth
        // 0, the 3 becomes 4, and ssWildcards rebuilds 4FFFFFFF. Without a carry the digits behind
        // are still wildcards, so selection follows directly. A carry at depth 0 ends the search.
        if (++SearchDigits[size_t(SearchDepth)] > 9) {
            if (SearchDepth == 0) {
                SearchText = QStringLiteral("Search for serials finished");
                SearchProgress = 1000;
                SearchState = ssFinished;
            } else {
                --SearchDepth;
                ++SearchDigits[size_t(SearchDepth)];
                SearchState = ssWildcards;
            }
        } else {
            SearchState = ssSelect;
        }
        break;
    case ssReadMeter:
        SearchReadMeter();
        break;
    default:
        break;
    }
    return SearchState;
}
