/*
 * Holds the commissioning frames of both unit kinds and runs the binary search for the lowest
 * random address on the line. FindRandomAddress drives it: SetSearchAddress sends the search
 * address, Decide turns one or two COMPARE answers into a direction, and the address moves by a
 * halving step. The Last bytes remember what was sent, so they must match what the units hold, or
 * a needed byte is skipped. Gear and devices share the algorithm but differ in frame width, byte
 * order and the way the sweep ends.
 */
#include "dali/Daliaddressing.h"

#include "dali/Daliconverter.h"

namespace {

// Filled by position, so the order must follow the fields of TDaliCommissioningFrames. Gear
// addresses sit shifted left with the low bit set, hence the step of 2: programming address 5 is
// 0xB701 + 2 * 5 = 0xB70B. The check frame carries no address, hence its step of 0.
constexpr TDaliCommissioningFrames GearFrames{
    TDaliUnitKind::Gear, "DALI:", 4,
    0xA100, 0xA3FF, 0xFF80,
    0xA500, 0xA5FF, 0xA501, 2,
    0xA700, 0xA900, 0xAB00,
    0xB100, 0xB300, 0xB500,
    0xB701, 2,
    0xBB00, 0,
};

// Device addresses are added unshifted: programming address 5 is 0xC10805 and its check 0xC10905.
constexpr TDaliCommissioningFrames DeviceFrames{
    TDaliUnitKind::Device, "DALI24:", 6,
    0xC10000, 0xC130FF, 0xFFFE14,
    0xC101FF, 0xC1017F, 0xC10100, 1,
    0xC10200, 0xC10300, 0xC10400,
    0xC10500, 0xC10600, 0xC10700,
    0xC10800, 1,
    0xC10900, 1,
};

constexpr int NoAnswer = 0x8000;
constexpr int Yes = 0x00FF;

// Pads with zeros up to the given digits but does not cut a longer value.
QString Hex(uint32_t value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

} // namespace

const TDaliCommissioningFrames& DaliCommissioningFrames(TDaliUnitKind kind)
{
    return kind == TDaliUnitKind::Gear ? GearFrames : DeviceFrames;
}

QString DaliFrameHex(const TDaliCommissioningFrames& frames, uint32_t frame)
{
    return QStringLiteral("0x") + Hex(frame, frames.FrameDigits);
}

int SendCommissioningFrame(TDaliConverter& gateway, TDaliUnitKind kind, uint32_t frame, bool twice, bool wantAnswer)
{
    if (kind == TDaliUnitKind::Gear)
        return gateway.DirectCommand(uint16_t(frame), twice, wantAnswer);
    return gateway.DirectCommand24(frame & 0xFFFFFF, twice, wantAnswer);
}

TCompareAnswer ClassifyCompare(int answer)
{
    if (answer == NoAnswer)
        return TCompareAnswer::No;
    return answer == Yes ? TCompareAnswer::Yes : TCompareAnswer::Collision;
}

bool ProgramConfirmed(TDaliUnitKind kind, int newAddress, int answer)
{
    // For address 5 the gear must return 0x0B, the low byte of its program frame 0xB70B.
    if (kind == TDaliUnitKind::Gear)
        return answer == ((newAddress << 1) | 1);
    return answer == Yes;
}

TDaliRandomSearch::TDaliRandomSearch(TDaliConverter& gateway, TDaliUnitKind kind)
    : Gateway(gateway), Frames(DaliCommissioningFrames(kind))
{
}

void TDaliRandomSearch::Trace(const QString& text)
{
    Gateway.Trace(text);
}

void TDaliRandomSearch::SetSearchAddress(uint32_t address)
{
    // Only 24 bits are kept, so 0x1000000 would become 0; callers stay below that.
    Current = address & 0xFFFFFF;
    Trace(QStringLiteral("Search ADR:0x%1,%2").arg(Hex(Current, 6)).arg(Current));
    struct TByte {
        int* Last;
        int Shift;
        uint32_t Frame;
        const char* Tag;
    };
    const TByte high{&LastH, 16, Frames.SearchH, "H"}, middle{&LastM, 8, Frames.SearchM, "M"},
        low{&LastL, 0, Frames.SearchL, "L"};
    // The devices take the low byte first, the gear the high byte first.
    const TByte order[3] = {Frames.Kind == TDaliUnitKind::Gear ? high : low, middle,
                            Frames.Kind == TDaliUnitKind::Gear ? low : high};
    for (const TByte& b : order) {
        const int value = int((Current >> b.Shift) & 0xFF);
        // Going from 0x800000 to 0x400000 sends the high byte alone.
        if (value == *b.Last)
            continue;
        const uint32_t frame = b.Frame + uint32_t(value);
        if (Frames.Kind == TDaliUnitKind::Gear)
            Trace(QStringLiteral("Send ADR %1:0x%2").arg(QLatin1String(b.Tag), Hex(frame, 4)));
        else
            Trace(QLatin1String(Frames.TracePrefix) + DaliFrameHex(Frames, frame) + QStringLiteral(":SEARCHADDR")
                  + QLatin1String(b.Tag));
        // The byte is remembered only after the send returns, so an exception here leaves it due
        // for sending again.
        SendCommissioningFrame(Gateway, Frames.Kind, frame, false);
        *b.Last = value;
    }
}

int TDaliRandomSearch::Compare()
{
    if (Frames.Kind == TDaliUnitKind::Gear)
        Trace(QStringLiteral("Send COMMAND A900..."));
    else
        Trace(QLatin1String(Frames.TracePrefix) + DaliFrameHex(Frames, Frames.Compare) + QStringLiteral(":COMPARE"));
    // Counts the repeat after a collision too; FindRandomAddress resets the count for each search.
    ++CompareCount;
    const int answer = SendCommissioningFrame(Gateway, Frames.Kind, Frames.Compare, false, true);
    Trace(QStringLiteral("Result:0x") + Hex(uint32_t(answer), 4));
    return answer;
}

TCompareAnswer TDaliRandomSearch::Decide(const QString& yesTag, const QString& noTag)
{
    const int r = Compare();
    switch (ClassifyCompare(r)) {
    case TCompareAnswer::Yes:
        Trace(yesTag + QStringLiteral(":0x") + Hex(uint32_t(r), 4));
        return TCompareAnswer::Yes;
    case TCompareAnswer::No:
        Trace(noTag + QStringLiteral(":0x") + Hex(uint32_t(r), 4));
        return TCompareAnswer::No;
    case TCompareAnswer::Collision:
        break;
    }
    // Several units answered at once, or the line garbled a single YES: a second COMPARE tells.
    Trace(QStringLiteral("COLLISION:0x") + Hex(uint32_t(r), 4));
    // The second answer is final, even if it is another collision.
    const int r2 = Compare();
    const TCompareAnswer second = ClassifyCompare(r2);
    const char* tag = second == TCompareAnswer::Yes ? "2.YES:0x" : second == TCompareAnswer::No ? "2.NO:0x" : "2.COLLISION:0x";
    Trace(QLatin1String(tag) + Hex(uint32_t(r2), 4));
    return second;
}

int TDaliRandomSearch::FindRandomAddress()
{
    CompareCount = 0;
    const bool gear = Frames.Kind == TDaliUnitKind::Gear;
    if (gear)
        Trace(QStringLiteral("DALI FindRandomAdr startet..."));
    // Zero differs from 0xFF, so all three bytes of 0xFFFFFF go out.
    LastH = LastM = LastL = 0;
    SetSearchAddress(0xFFFFFF);
    // Every random address is at or below 0xFFFFFF, so silence here means no unit takes part. A
    // collision counts as an answer and the search goes on.
    if (Compare() == NoAnswer) {
        Trace(gear ? QStringLiteral("No new lamp on DALI bus") : QStringLiteral("No new lampcontrol device on DALI bus"));
        return -1;
    }
    // No byte equals -1, so the first address of the sweep is sent in full.
    LastH = LastM = LastL = -1;
    uint32_t a = 0x800000;
    TCompareAnswer last = TCompareAnswer::No;
    // The sweep halves the step down to 1; a YES (or a collision confirmed by the second COMPARE)
    // moves down, a NO up. The gear's sweep compares twice more at the end address, the devices'
    // sweep ends after the step of 1.
    uint32_t step = 0x400000;
    const int extraCompares = gear ? 2 : 0;
    // For a lowest address of 5 the sweep ends with 8 YES, 4 NO, 6 YES and arrives at 5. Once the
    // step is 0, n counts the gear's extra passes, which leave the address unchanged and only
    // renew the answer in last.
    for (int n = 0; step > 0 || n < extraCompares; step /= 2) {
        if (step == 0)
            ++n;
        SetSearchAddress(a);
        last = Decide(QStringLiteral("YES"), QStringLiteral("NO"));
        if (last == TCompareAnswer::No)
            a += step;
        else
            a -= step;
    }
    if (!gear) {
        Trace(QStringLiteral("Finished:0x") + Hex(a, 6));
        SetSearchAddress(a);
        last = Decide(QStringLiteral("YES1"), QStringLiteral("NO1"));
    }
    // Every end address of the sweep is odd: a lowest random address R that is even leaves it at
    // R - 1 with a NO, so R is one up; R = 0 leaves it at 1 with a YES, so 0 is one down.
    if (last == TCompareAnswer::No && a < 0xFFFFFF) {
        // For a lowest address of 4 the sweep ends at 3 with a NO, and 4 then answers YES. The
        // check against 0xFFFFFF above keeps the sum within 24 bits.
        SetSearchAddress(a + 1);
        last = Decide(QStringLiteral("YES"), QStringLiteral("NO"));
        if (last == TCompareAnswer::Yes)
            ++a;
    } else if (last == TCompareAnswer::Yes && a == 1) {
        SetSearchAddress(0);
        // Without a YES at 0 the units are set back to 1, where the earlier YES still holds.
        if (Decide(QStringLiteral("YES"), QStringLiteral("NO")) == TCompareAnswer::Yes)
            a = 0;
        else
            SetSearchAddress(1);
    }
    if (gear)
        Trace(QStringLiteral("Finished:0x") + Hex(a, 6));
    Current = a;
    // A collision that remains at the end address also gives 0, as with units sharing one random
    // address.
    return last == TCompareAnswer::Yes ? 1 : 0;
}
