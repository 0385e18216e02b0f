#pragma once

// Commissioning on a DALI line: the frames of the initialisation state for control gear
// (IEC 62386-102, 16-bit frames) and control devices (IEC 62386-103, 24-bit frames), and the
// binary random-address search that finds one unit at a time.

#include <QString>
#include <cstdint>

class TDaliConverter;

// Which units are commissioned: the gear with 16-bit frames or the DALI-2 control devices with
// 24-bit frames.
enum class TDaliUnitKind { Gear, Device };

// The special commands of one kind of unit. A frame with an address in it is Base + Step * a.
struct TDaliCommissioningFrames {
    TDaliUnitKind Kind;
    const char* TracePrefix;        // the trace line of a frame: prefix + hex frame + suffix
    int FrameDigits;                // hex digits of a frame in the trace
    uint32_t Terminate;
    uint32_t Dtr0Mask;              // DTR0 := 0xFF
    uint32_t StoreShortAddressAll;  // broadcast: short address := DTR0
    uint32_t InitialiseAll, InitialiseUnaddressed, InitialiseOne, InitialiseOneStep;
    uint32_t Randomise, Compare, Withdraw;
    uint32_t SearchH, SearchM, SearchL;
    uint32_t Program, ProgramStep;
    uint32_t Check, CheckStep;      // QUERY SHORT ADDRESS (gear) or VERIFY SHORT ADDRESS (device)
};

const TDaliCommissioningFrames& DaliCommissioningFrames(TDaliUnitKind kind);

// "0x" + the frame in upper-case hex with the kind's digits.
QString DaliFrameHex(const TDaliCommissioningFrames& frames, uint32_t frame);

// Sends one frame of the kind (16-bit or 24-bit raw frame) once or twice; with wantAnswer the
// answer word (0x8000 none).
int SendCommissioningFrame(TDaliConverter& gateway, TDaliUnitKind kind, uint32_t frame, bool twice,
                           bool wantAnswer = false);

// The answer words of a COMPARE: 0x8000 is NO, a backward frame 0xFF is YES, anything else
// (several units answering, a garbled frame) is a collision.
enum class TCompareAnswer { No, Yes, Collision };
TCompareAnswer ClassifyCompare(int answer);

// Whether the check after PROGRAM SHORT ADDRESS confirms the address: the gear must answer
// QUERY SHORT ADDRESS with the address byte it was given, a device VERIFY SHORT ADDRESS with YES.
// A collision or another byte means more or other units answered, never success.
bool ProgramConfirmed(TDaliUnitKind kind, int newAddress, int answer);

// The random-address search: the search address is sent byte by byte, only the bytes that
// changed; COMPARE once per comparison (once more after a collision). Every step leaves a line in
// the DALI trace file.
class TDaliRandomSearch {
public:
    TDaliRandomSearch(TDaliConverter& gateway, TDaliUnitKind kind);

    // Sends the bytes of the 24-bit address that differ from the ones sent last.
    void SetSearchAddress(uint32_t address);
    // One COMPARE with its answer word.
    int Compare();
    // -1 when no unit answers at all, 1 when the units' search address now equals the lowest
    // random address on the line (whatever that address is, 0 and 0xFFFFFF included), 0 when
    // the search ended without a single unit there (units with equal random addresses).
    int FindRandomAddress();
    // The search address the last search ended at.
    uint32_t Address() const { return Current; }
    int Compares() const { return CompareCount; }

private:
    // The comparison of the sweep: the collision rule (a second COMPARE), then the direction.
    TCompareAnswer Decide(const QString& yesTag, const QString& noTag);
    void Trace(const QString& text);

    TDaliConverter& Gateway;
    const TDaliCommissioningFrames& Frames;
    int LastH = -1, LastM = -1, LastL = -1;
    uint32_t Current = 0xFFFFFF;
    int CompareCount = 0;
};
