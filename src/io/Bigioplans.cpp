/*
 * Fills the value rows of BIG IO and SLIM IO DMX modules from fixed read plans, built at compile
 * time as reads followed by steps that hand the fetched entries to successive rows. Position alone
 * ties a plan to its register map, so a read's count must equal the entries its row steps use up.
 * A refresh opens a session, picks the plan by type code or edition, runs it through a row writer
 * and closes. An exception on the way resets the rows, shows one status text and makes the refresh
 * return false.
 */
#include "io/Bigioplans.h"

#include "comm/Baseconverter.h"
#include "comm/Devicesession.h"
#include "io/Bigiomaps.h"
#include "io/_slimioconverter.h"
#include "platform/Edition.h"
#include "platform/Exception.h"

#include <algorithm>
#include <array>
#include <exception>

namespace {

using K = TValueKind;
constexpr TWordOrder Hi = TWordOrder::HighFirst;
constexpr TWordOrder Lo = TWordOrder::LowFirst;

// A read that fails is reported (internally) as the module's or as the converter's; the plans
// keep the module's firmware's own split.
constexpr char ConverterReadFailure[] = "Cannot read data from converter";
// The refreshes catch the exception without looking at its text and show an error text of their
// own, so the two constants differ only inside the program.
constexpr char ModuleReadFailure[] = "Cannot read data from module";
// Tags a single read with the module's text. A read left untagged falls back on the text given to
// RunReadPlan, which both refreshes set to the converter's.
constexpr TPlanStep M(TPlanStep read) { return WithFailure(read, ModuleReadFailure); }

// The FRAM Modbus unit register; the newer modules (family 0x4000) keep it one register up.
constexpr int FramUnitRegister = 65221;
constexpr int FramUnitRegisterLater = 65222;
constexpr uint16_t LaterModuleFamily = 0x4000;

// A plan written step by step at compile time.
template <size_t Capacity>
struct TPlanText {
    std::array<TPlanStep, Capacity> Steps{};
    size_t Size = 0;
    constexpr TPlanText& operator<<(TPlanStep step)
    {
        // The plans are constexpr variables, so a step written past Capacity is no constant
        // expression and stops the build. Raise the template argument when a plan outgrows it.
        Steps[Size++] = step;
        return *this;
    }
    // The span points into this object, so a plan must outlive its views; the plans below have
    // static storage.
    constexpr std::span<const TPlanStep> View() const { return {Steps.data(), Size}; }
};

constexpr TPlanStep W(int count) { return Rows(count, K::Word); }
constexpr TPlanStep Coils(int count) { return Rows(count, K::CoilBit); }
constexpr TPlanStep Skip(int count = 1) { return SkipRows(count); }

// ---- 4LED ----

constexpr auto PlanLED4Older = [] {
    TPlanText<8> p;
    // No row is skipped here: 56 words, 1 word and 4 coils fill 61 consecutive rows.
    p << ReadRegs(0, 56) << W(56) << ReadRegs(2000, 1) << W(1) << ReadCoilRun(0, 4) << Coils(4);
    return p;
}();

constexpr auto PlanLED4 = [] {
    TPlanText<64> p;
    // The 60 registers are used up as 12 + 6 x 4 + 12 + 12. Each of the nine groups is followed by
    // a skipped row, so this read covers 69 rows.
    p << ReadRegs(0, 60) << W(12) << Skip();
    for (int i = 0; i < 6; ++i)
        p << W(4) << Skip();
    p << W(12) << Skip() << W(12) << Skip();
    p << ReadCoilRun(0, 8) << Coils(4) << Skip() << Coils(4) << Skip();
    p << ReadRegs(1000, 24) << W(12) << Skip() << W(12) << Skip();
    p << ReadRegs(10000, 40);
    for (int i = 0; i < 4; ++i)
        p << W(10) << Skip();
    // The first group stands outside the loop so that skips fall between groups and the plan ends
    // on a value: 4 + 3 x 4 = 16 registers.
    p << ReadRegs(11000, 16) << W(4);
    for (int i = 0; i < 3; ++i)
        p << Skip() << W(4);
    return p;
}();

// ---- digital inputs and outputs with counters ----

constexpr auto PlanS16DI8PO = [] {
    TPlanText<128> p;
    p << M(ReadCoilRun(0, 16)) << Coils(16) << Skip();
    p << M(ReadCoilRun(16, 8)) << Coils(8) << Skip();
    p << M(ReadRegs(0, 32)) << W(32) << Skip();
    // Eight 32-bit values take two registers each, hence 16. The read from 220 has the same shape
    // with the low word first.
    p << M(ReadRegs(200, 16)) << Rows(8, K::Unsigned32, Hi) << Skip();
    p << M(ReadRegs(220, 16)) << Rows(8, K::Unsigned32, Lo) << Skip();
    p << M(ReadRegs(9999, 4)) << W(4);
    p << M(ReadRegs(10009, 1)) << W(1) << Skip();
    // Each input's slot of ten registers shows its first six.
    p << M(ReadRegs(20000, 100));
    // Ten slots of 6 + 4 entries use up the 100 registers. The discard takes entries but no rows;
    // without it the next slot's rows would show the last four registers of this one.
    for (int n = 1; n <= 10; ++n)
        p << W(6) << DiscardEntries(4) << Skip();
    // Input 11 starts at 20000 + 10 x 10 = 20100, and the six slots left make 60 registers.
    p << M(ReadRegs(20100, 60));
    for (int n = 11; n <= 16; ++n)
        p << W(6) << DiscardEntries(4) << Skip();
    p << M(ReadRegs(50000, 40));
    for (int i = 0; i < 5; ++i)
        p << W(8) << Skip();
    p << M(ReadRegs(50064, 64)) << Rows(8, K::Unsigned32, Hi) << Skip() << Rows(8, K::Unsigned32, Lo) << Skip()
      << Rows(8, K::Unsigned32, Hi) << Skip() << Rows(8, K::Unsigned32, Lo) << Skip();
    p << M(ReadRegs(51000, 2)) << W(2);
    return p;
}();

constexpr auto PlanS8PO = [] {
    TPlanText<16> p;
    // Coils 16 to 23 and the registers at 200 and 220 are read just as in the plan above, so a
    // change of layout there probably concerns both.
    p << M(ReadCoilRun(16, 8)) << Coils(8) << Skip();
    p << M(ReadRegs(200, 16)) << Rows(8, K::Unsigned32, Hi) << Skip();
    p << M(ReadRegs(220, 16)) << Rows(8, K::Unsigned32, Lo) << Skip();
    p << M(ReadRegs(10002, 1)) << W(1) << M(ReadRegs(10009, 1)) << W(1);
    return p;
}();

constexpr auto PlanDI16RO8 = [] {
    TPlanText<24> p;
    // These reads are untagged, so a failure carries the converter's text. There are no skips
    // either: the values fill 126 rows in one run.
    p << ReadRegs(0, 32) << W(32) << ReadRegs(99, 4) << W(4);
    p << ReadRegs(200, 16) << Rows(8, K::WordPair32, Hi) << ReadRegs(220, 16) << Rows(8, K::WordPair32, Lo);
    p << ReadRegs(20000, 40) << W(40);
    p << ReadRegs(20064, 64) << Rows(8, K::WordPair32, Hi) << Rows(8, K::WordPair32, Lo)
      << Rows(8, K::WordPair32, Hi) << Rows(8, K::WordPair32, Lo);
    p << ReadRegs(21000, 2) << W(2);
    return p;
}();

// The counting inputs: N inputs, W words from 9999, and each input's slot of ten counter
// registers from 20000 (six shown), read in blocks of at most 100.
template <int N, int Words>
constexpr auto CountingPlan()
{
    // The fixed steps number 10, each input adds 3 and each block of 100 registers adds one read.
    // For 64 inputs that is 10 + 192 + 7 = 209 steps, within the capacity of 215.
    TPlanText<16 + 7 + 3 * N> p;
    p << M(ReadCoilRun(0, N)) << Coils(N) << Skip();
    p << M(ReadRegs(0, 2 * N)) << W(2 * N) << Skip();
    p << M(ReadRegs(9999, Words)) << W(Words);
    p << M(ReadRegs(10009, 1)) << W(1);
    for (int first = 0; first < 10 * N; first += 100) {
        // The last block may be shorter. With 14 inputs there are 140 registers: 100 from 20000
        // for ten slots, then 40 from 20100 for four. As 100 is a multiple of ten, no slot is
        // split between two reads.
        const int count = std::min(100, 10 * N - first);
        p << M(ReadRegs(20000 + first, count));
        for (int slot = 0; slot < count / 10; ++slot)
            p << Skip() << W(6) << DiscardEntries(4);
    }
    return p;
}
// The second argument equals two plus one for each started group of 16 inputs: 14 gives 3, 32
// gives 4, 48 gives 5 and 64 gives 6.
constexpr auto PlanRI14 = CountingPlan<14, 3>();
constexpr auto PlanRI48 = CountingPlan<48, 5>();
constexpr auto PlanDI32 = CountingPlan<32, 4>();
constexpr auto PlanDI64 = CountingPlan<64, 6>();

// ---- relay and digital outputs ----

constexpr auto PlanCO8 = [] {
    TPlanText<24> p;
    p << M(ReadCoilRun(0, 8)) << Coils(8) << Skip();
    p << M(ReadRegs(100, 1)) << W(1) << M(ReadRegs(10000, 1)) << W(1) << Skip();
    p << M(ReadRegs(200, 8)) << W(8) << Skip();
    // One read serves both word orders: the first 16 registers hold eight values high word first,
    // the other 16 hold eight values low word first.
    p << M(ReadRegs(300, 32)) << Rows(8, K::Signed32, Hi) << Skip() << Rows(8, K::Signed32, Lo);
    return p;
}();

constexpr auto PlanSSR10 = [] {
    TPlanText<24> p;
    p << M(ReadCoilRun(0, 8)) << Coils(8) << Skip();
    p << M(ReadRegs(0, 1)) << W(1);
    // Register 101 is fetched along with its neighbours but has no row, so its entry is discarded
    // before 102 is shown.
    p << M(ReadRegs(100, 3)) << W(1) << DiscardEntries(1) << W(1) << Skip();
    p << M(ReadRegs(200, 8)) << W(8) << Skip();
    p << M(ReadRegs(300, 32)) << Rows(8, K::Signed32, Hi) << Skip() << Rows(8, K::Signed32, Lo);
    return p;
}();

// D outputs, groups of G coils, H status words per block (a run of `group` words per line).
template <int D, int G, int H, int Group>
constexpr auto DigitalOutputPlan()
{
    // H has to equal 3 x Group + 3, the words the status lines below use up: 9 for groups of 2 and
    // 15 for groups of 4.
    TPlanText<48> p;
    for (int block = 0; block < 3; ++block)
        p << M(ReadCoilRun(block * D, D)) << Coils(D) << Skip();
    // The group coils follow the three blocks of D coils: they start at 90, 94 and 98 for 30
    // outputs, and at 180, 188 and 196 for 60.
    for (int group = 0; group < 3; ++group)
        p << M(ReadCoilRun(3 * D + group * G, G)) << Coils(G) << Skip();
    for (int first : {0, 100})
        p << M(ReadRegs(first, H)) << W(Group) << Skip() << W(Group) << Skip() << W(Group) << Skip() << W(3)
          << Skip();
    p << M(ReadRegs(300, 2 * D)) << Rows(D, K::Unsigned32, Hi) << Skip();
    // The low-word-first values start right behind the others, at 360 for 30 outputs and at 420
    // for 60.
    p << M(ReadRegs(300 + 2 * D, 2 * D)) << Rows(D, K::Unsigned32, Lo);
    return p;
}
constexpr auto PlanDO30 = DigitalOutputPlan<30, 4, 9, 2>();
constexpr auto PlanDO60 = DigitalOutputPlan<60, 8, 15, 4>();

// Differs from PlanDO30 in having two blocks of 30 coils, so the groups start at 60 instead of 90,
// and seven status words per block, split 2 + 2 + 3.
constexpr auto PlanDO30Older = [] {
    TPlanText<48> p;
    p << M(ReadCoilRun(0, 30)) << Coils(30) << Skip() << M(ReadCoilRun(30, 30)) << Coils(30) << Skip();
    for (int first : {60, 64, 68})
        p << M(ReadCoilRun(first, 4)) << Coils(4) << Skip();
    for (int first : {0, 100})
        p << M(ReadRegs(first, 7)) << W(2) << Skip() << W(2) << Skip() << W(3) << Skip();
    p << M(ReadRegs(300, 60)) << Rows(30, K::Unsigned32, Hi) << Skip();
    p << M(ReadRegs(360, 60)) << Rows(30, K::Unsigned32, Lo);
    return p;
}();

// ---- 8RTD ----

constexpr double RtdFactor = 0.00001;

constexpr auto PlanRTD8 = [] {
    TPlanText<128> p;
    p << M(ReadRegs(0, 32)) << Rows(24, K::Temperature);
    // The 24 temperatures and 8 status words account for all 32 registers. The eight bit rows
    // after each status word therefore use no register of their own.
    for (int m = 1; m <= 8; ++m)
        p << Rows(1, K::StatusWord) << Rows(8, K::StatusBit);
    p << Skip(2);
    // Each channel's configuration word with its four fields, zero adjust and interval.
    for (int m = 1; m <= 8; ++m)
        p << ReadRegs(6020 + 20 * (m - 1), 5) << W(1) << Rows(4, K::ConfigField)
          << Rows(1, K::Scaled32, Lo, RtdFactor, 5) << Rows(1, K::Signed32, Lo) << Skip();
    p << Skip(2);
    p << ReadRegs(100, 48) << Rows(24, K::Scaled32, Hi, RtdFactor, 5);
    p << ReadRegs(148, 16) << Rows(8, K::Signed32, Hi) << Skip(2);
    p << ReadRegs(200, 48) << Rows(24, K::Scaled32, Lo, RtdFactor, 5);
    p << ReadRegs(248, 16) << Rows(8, K::Signed32, Lo) << Skip(2);
    p << ReadRegs(300, 48) << Rows(24, K::Float32, Hi, 1.0, 5);
    p << ReadRegs(348, 16) << Rows(8, K::Float32, Hi, 1.0, 5) << Skip(2);
    p << ReadRegs(400, 48) << Rows(24, K::Float32, Lo, 1.0, 5);
    p << ReadRegs(448, 16) << Rows(8, K::Float32, Lo, 1.0, 5) << Skip(2);
    // A double takes four registers, so each read of 32 yields eight values. The four reads give
    // 32 rows, as many as the 24 + 8 of the other formats.
    for (int first : {500, 532, 564, 596})
        p << ReadRegs(first, 32) << Rows(8, K::Double64, Hi, 1.0, 5);
    p << Skip(2);
    for (int first : {700, 732, 764, 796})
        p << ReadRegs(first, 32) << Rows(8, K::Double64, Lo, 1.0, 5);
    return p;
}();

// ---- 12AIU, 12AOU ----

template <bool Outputs>
constexpr auto AnalogPlan()
{
    TPlanText<64> p;
    p << ReadRegs(0, 12) << Rows(12, K::AnalogWord) << Skip();
    for (int first : {100, 200}) {
        // With Outputs a block is twice as long, and its second 12 words get a run of rows of
        // their own below.
        p << ReadRegs(first, Outputs ? 24 : 12) << Rows(12, K::AnalogWord) << Skip();
        if (Outputs)
            p << Rows(12, K::AnalogWord) << Skip();
    }
    p << ReadRegs(300, 24) << Rows(12, K::Scaled32, Hi, 0.0001, 4) << Skip();
    p << ReadRegs(400, 24) << Rows(12, K::Scaled32, Lo, 0.0001, 4) << Skip();
    p << ReadRegs(500, 24) << Rows(12, K::Scaled32, Hi, 0.00001, 5) << Skip();
    p << ReadRegs(600, 24) << Rows(12, K::Scaled32, Lo, 0.00001, 5) << Skip();
    int first = 700;
    for (TWordOrder order : {Hi, Lo, Hi, Lo}) {
        p << ReadRegs(first, 24) << Rows(12, K::Float32, order, 1.0, 5) << Skip();
        first += 100;
    }
    int block = 0;
    for (TWordOrder order : {Hi, Lo, Hi, Lo}) {
        // Twelve doubles of four registers make 48. The blocks start at 1100, 1200, 1300 and 1400,
        // and the skip is left out after the last one so that the plan ends on a value.
        p << ReadRegs(1100 + 100 * block, 48) << Rows(12, K::Double64, order, 1.0, 8);
        if (++block < 4)
            p << Skip();
    }
    return p;
}
constexpr auto PlanAIU12 = AnalogPlan<false>();
constexpr auto PlanAOU12 = AnalogPlan<true>();

// ---- SLIM IO DMX ----

template <bool AnalogControls>
constexpr auto DMXPlanOf()
{
    constexpr K control = AnalogControls ? K::AnalogWord : K::Word;
    TPlanText<24> p;
    // Five reads of 100 and one of 12 give the 512 channels rows 0 to 511; the skip after them
    // leaves row 512 alone.
    for (int first = 0; first < 500; first += 100)
        p << ReadRegs(first, 100) << W(100);
    p << ReadRegs(500, 12) << W(12) << Skip();
    // The four registers go to rows 513, 514, 516 and 518, with skipped rows between. The read
    // from 10010 then fills rows 520 to 522.
    p << ReadRegs(10000, 4) << Rows(2, control) << Skip() << Rows(1, control) << Skip() << Rows(1, control)
      << Skip();
    p << ReadRegs(10010, 3) << Rows(3, control);
    return p;
}
constexpr auto PlanDMX = DMXPlanOf<true>();
constexpr auto PlanDMXOlder = DMXPlanOf<false>();

// The row writer of a refresh: a row at or past the end of the list is a failure.
TRowWriter Writer(const TLiveRows& rows, const std::function<void(int row, const QString& text)>& also = {})
{
    // The list is captured by reference and must outlive the writer, while the extra callback is
    // copied. The row is checked first, so a plan longer than the list throws before either
    // callback sees the bad row.
    return [&rows, also](int row, const QString& text) {
        if (row < 0 || row >= rows.Count())
            throw Exception(QStringLiteral("Row %1 is not in the list").arg(row));
        rows.Set(row, text);
        if (also)
            also(row, text);
    };
}

void FailurePath(TBaseConverter& module, TDeviceSession& session, const TLiveRows& rows, const QString& text)
{
    // The rows are reset first, so no value from the broken tick is still on show when the error
    // text appears.
    rows.ResetToUnread();
    module.DoStatus(text, 1000);
    session.Close();
}

} // namespace

namespace BigIOPlans {
// The header's extern declarations give these constants external linkage, which a const at
// namespace scope would otherwise lack.
const TBigIOPlan LED4Older{PlanLED4Older.View()};
const TBigIOPlan LED4{PlanLED4.View()};
const TBigIOPlan S16DI8PO{PlanS16DI8PO.View()};
const TBigIOPlan S8PO{PlanS8PO.View()};
const TBigIOPlan DI16RO8{PlanDI16RO8.View()};
const TBigIOPlan RI14{PlanRI14.View()};
const TBigIOPlan RI48{PlanRI48.View()};
const TBigIOPlan DI32{PlanDI32.View()};
const TBigIOPlan DI64{PlanDI64.View()};
const TBigIOPlan CO8{PlanCO8.View()};
const TBigIOPlan SSR10{PlanSSR10.View()};
const TBigIOPlan DO30{PlanDO30.View()};
const TBigIOPlan DO60{PlanDO60.View()};
const TBigIOPlan DO30Older{PlanDO30Older.View()};
// Rows 0 and 1 are the blank and the heading above the temperatures.
const TBigIOPlan RTD8{PlanRTD8.View(), 2};
const TBigIOPlan AIU12{PlanAIU12.View()};
const TBigIOPlan AOU12{PlanAOU12.View()};
} // namespace BigIOPlans

const TBigIOPlan* BigIOPlanOf(int typeCode)
{
    const TBigIOFamily* family = BigIOFamilyOf(typeCode);
    // Null stands both for a type code without a family and for a family without a plan.
    return family ? family->Plan : nullptr;
}

std::span<const TPlanStep> DMXPlan()
{
    return Edition().HasLaterSlimBigIO ? PlanDMX.View() : PlanDMXOlder.View();
}

QString BigIORefreshErrorText(const TBaseConverter& module)
{
    // The older generation's text, misspelling included, names the converter.
    return Edition().HasLaterSlimBigIO ? QStringLiteral("Error in communication with converter")
                                       : QStringLiteral("Error in communcation with %1 converter").arg(module.GetName());
}

QString DMXRefreshErrorText()
{
    return Edition().HasLaterSlimBigIO ? QStringLiteral("Error in communication with DMX converter")
                                       : QStringLiteral("Error in communcation with DMX converter");
}

bool RefreshBigIOModule(TBaseConverter& module, const TLiveRows& rows,
                        const std::function<void(const QString&)>& showFram)
{
    TDeviceSession session(module);
    try {
        session.Open(false);
        // The lookup follows the open, which identifies the module. Without a plan nothing is
        // read, showFram is not called and the tick still counts as a success.
        if (const TBigIOPlan* plan = BigIOPlanOf(module.GetTypeCode())) {
            const QString failure = QString::fromLatin1(ConverterReadFailure);
            RunReadPlan(module, plan->Steps, plan->FirstRow, Writer(rows), failure);
            const bool later =
                Edition().HasLaterSlimBigIO && module.GetIdentification().FamilyId() == LaterModuleFamily;
            // The register one up applies only when the edition and the module's family both call
            // for it; a 0x4000 module in the other edition is read at 65221.
            if (!module.ReadHoldingRegisters(later ? FramUnitRegisterLater : FramUnitRegister, 1))
                throw Exception(failure);
            showFram(QString::number(module.PopRxRegister()));
        }
    } catch (const std::exception&) {
        FailurePath(module, session, rows, BigIORefreshErrorText(module));
        return false;
    }
    session.Close();
    return true;
}

bool RefreshDMXModule(TSLIMIOConverter& module, const TLiveRows& rows)
{
    TDeviceSession session(module);
    try {
        // A failed read of the settings block on open does not stop the tick: the channel reads
        // decide.
        session.Open(false);
        // The writer passes each text to the list first and then to this table, so a row the list
        // refuses does not reach the table.
        TRowTexts& values = module.DMXRegisterValues;
        RunReadPlan(module, DMXPlan(), 0,
                    Writer(rows, [&values](int row, const QString& text) { values.SetText(row, text); }),
                    QString::fromLatin1(ConverterReadFailure));
    } catch (const std::exception&) {
        FailurePath(module, session, rows, DMXRefreshErrorText());
        return false;
    }
    session.Close();
    return true;
}
