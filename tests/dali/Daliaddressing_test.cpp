// The random-address search of commissioning on the simulated line, for control gear (16-bit
// frames) and DALI-2 control devices (24-bit frames): where it ends for every lowest random
// address, how many COMPAREs it takes, and how it copes with several units answering.
#include "Dalicommissioning.h"

#include "dali/Daliaddressing.h"

using namespace dalitest;

namespace {

const char* KindName(TDaliUnitKind kind) { return kind == TDaliUnitKind::Gear ? "gear" : "device"; }

// A line whose units of one kind are in their initialisation state with the random addresses given.
struct TSearchLine : TDaliLineFixture {
    TSearchLine(TDaliUnitKind kind, std::initializer_list<uint32_t> randoms) : Kind(kind)
    {
        for (const uint32_t r : randoms) {
            if (kind == TDaliUnitKind::Gear) {
                auto& gear = Bus.AddGear(255);
                gear.Initialising = true;
                gear.RandomAddress = r;
            } else {
                auto& device = Bus.AddDevice(255);
                device.Initialising = true;
                device.RandomAddress = r;
            }
        }
        EXPECT_TRUE(Converter.OpenDali(false, true));
        Bus.ClearFrames();
        ClearTrace();
    }
    ~TSearchLine() { Converter.Close(); }
    uint32_t UnitSearchAddress(size_t i) const
    {
        return Kind == TDaliUnitKind::Gear ? Bus.Gear(i).SearchAddress : Bus.Device(i).SearchAddress;
    }
    int Compares() const { return Kind == TDaliUnitKind::Gear ? Count(0xA900) : Count(0xC10300, 24); }
    TDaliUnitKind Kind;
};

} // namespace

TEST(DaliSearch, EndsAtTheLowestRandomAddressWhateverItIs)
{
    struct TCase {
        uint32_t Random;
        int GearCompares;    // an odd address keeps the sweep's 26; others take one or two more
        int DeviceCompares;  // 25, or 26 with the check one up
    };
    const TCase cases[] = {
        {0, 27, 26},       {1, 27, 26},        {2, 27, 26},        {4, 27, 26},
        {5, 26, 25},       {0x7FFFFF, 26, 25}, {0x800000, 27, 26}, {0xFFFFFE, 27, 26},
        {0xFFFFFF, 26, 25},
    };
    for (const TDaliUnitKind kind : {TDaliUnitKind::Gear, TDaliUnitKind::Device})
        for (const TCase& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 R 0x%2").arg(QLatin1String(KindName(kind))).arg(c.Random, 0, 16).toStdString());
            TSearchLine line(kind, {c.Random});
            TDaliRandomSearch search(line.Converter, kind);
            EXPECT_EQ(search.FindRandomAddress(), 1);
            EXPECT_EQ(search.Address(), c.Random);
            EXPECT_EQ(line.UnitSearchAddress(0), c.Random);
            EXPECT_EQ(line.Compares(), kind == TDaliUnitKind::Gear ? c.GearCompares : c.DeviceCompares);
            EXPECT_EQ(search.Compares(), line.Compares());
            // The gear traces where the search ended; the devices where the sweep ended, before
            // the check at the next address up: always odd.
            const uint32_t sweepEnd = c.Random & 1 ? c.Random : c.Random == 0 ? 1 : c.Random - 1;
            const uint32_t traced = kind == TDaliUnitKind::Gear ? c.Random : sweepEnd;
            EXPECT_TRUE(TDaliLineFixture::TraceTexts().contains(
                QStringLiteral("Finished:0x") + QString::number(traced, 16).toUpper().rightJustified(6, QLatin1Char('0'))))
                << TDaliLineFixture::TraceTexts().join(QLatin1Char('\n')).toStdString();
        }
}

TEST(DaliSearch, GearAtFiveTakesTheSweepsFramesAndTraces)
{
    TSearchLine line(TDaliUnitKind::Gear, {5});
    TDaliRandomSearch search(line.Converter, TDaliUnitKind::Gear);
    ASSERT_EQ(search.FindRandomAddress(), 1);
    const QStringList trace = TDaliLineFixture::TraceTexts();
    EXPECT_EQ(trace.filter(QStringLiteral("Send COMMAND A900...")).size(), 26);
    EXPECT_TRUE(trace.contains(QStringLiteral("DALI FindRandomAdr startet...")));
    EXPECT_TRUE(trace.contains(QStringLiteral("Search ADR:0xFFFFFF,16777215")));
    EXPECT_TRUE(trace.contains(QStringLiteral("Send ADR H:0xB1FF")));
    EXPECT_TRUE(trace.contains(QStringLiteral("YES:0x00FF")));
    EXPECT_TRUE(trace.contains(QStringLiteral("NO:0x8000")));
    EXPECT_EQ(trace.filter(QStringLiteral("Finished:0x")), QStringList{QStringLiteral("Finished:0x000005")});
    // Only bytes that changed are sent: the first address sends all three, the sweep at most
    // three per comparison.
    EXPECT_EQ(line.Count(0xB1FF) + line.Count(0xB3FF) + line.Count(0xB5FF), 3);
    const int searchFrames = line.CountIf([](const TDaliBus::TFrame& f) { return f.Bits == 16 && (f.Value >> 8) >= 0xB1 && (f.Value >> 8) <= 0xB5; });
    EXPECT_LT(searchFrames, 3 + 25 * 3);
}

TEST(DaliSearch, DevicesTakeTheLowByteFirst)
{
    TSearchLine line(TDaliUnitKind::Device, {0x123456});
    TDaliRandomSearch search(line.Converter, TDaliUnitKind::Device);
    search.SetSearchAddress(0x123456);
    search.SetSearchAddress(0x123457);
    EXPECT_EQ(line.Bus.Frames(), (TFrames{F(0xC10756, 24), F(0xC10634, 24), F(0xC10512, 24), F(0xC10757, 24)}));
    EXPECT_EQ(TDaliLineFixture::TraceTexts().filter(QStringLiteral("DALI24:")),
              (QStringList{QStringLiteral("DALI24:0xC10756:SEARCHADDRL"), QStringLiteral("DALI24:0xC10634:SEARCHADDRM"),
                           QStringLiteral("DALI24:0xC10512:SEARCHADDRH"), QStringLiteral("DALI24:0xC10757:SEARCHADDRL")}));
}

TEST(DaliSearch, SeveralUnitsAnsweringAtOnce)
{
    struct TCase {
        uint16_t SeveralWord;              // what the gateway reports for simultaneous answers
        std::initializer_list<uint32_t> Randoms;
        int Result;
        uint32_t Address;                  // when found
    };
    const TCase cases[] = {
        // Distinct addresses: the lowest is found whatever the collision looks like.
        {0x10FF, {0x300, 0x10}, 1, 0x10},  {0x20FF, {0x300, 0x10}, 1, 0x10},
        {0x00FE, {0x300, 0x10}, 1, 0x10},  {0x10FF, {0xFFFFFF, 0}, 1, 0},
        // Equal addresses: nobody is found, so the caller randomises again.
        {0x10FF, {0x42, 0x42}, 0, 0},      {0x20FF, {0x42, 0x42}, 0, 0},
        {0x00FE, {0x43, 0x43}, 0, 0},
    };
    for (const TDaliUnitKind kind : {TDaliUnitKind::Gear, TDaliUnitKind::Device})
        for (const TCase& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 word 0x%2 first R 0x%3")
                             .arg(QLatin1String(KindName(kind))).arg(c.SeveralWord, 0, 16).arg(*c.Randoms.begin(), 0, 16)
                             .toStdString());
            TSearchLine line(kind, c.Randoms);
            line.Bus.SetSeveralAnswersWord(c.SeveralWord);
            TDaliRandomSearch search(line.Converter, kind);
            EXPECT_EQ(search.FindRandomAddress(), c.Result);
            if (c.Result == 1) {
                EXPECT_EQ(line.UnitSearchAddress(0), c.Address);
            }
            const QStringList trace = TDaliLineFixture::TraceTexts();
            // Both units below the first half: the sweep meets them answering together.
            if (*std::max_element(c.Randoms.begin(), c.Randoms.end()) < 0x400000) {
                EXPECT_FALSE(trace.filter(QStringLiteral("COLLISION:0x")).isEmpty());
            }
            if (c.Result == 0) {
                EXPECT_FALSE(trace.filter(QStringLiteral("2.COLLISION:0x")).isEmpty());
            }
        }
}

TEST(DaliSearch, EmptyLineAnswersNothing)
{
    for (const TDaliUnitKind kind : {TDaliUnitKind::Gear, TDaliUnitKind::Device}) {
        TSearchLine line(kind, {});
        TDaliRandomSearch search(line.Converter, kind);
        EXPECT_EQ(search.FindRandomAddress(), -1);
        EXPECT_EQ(line.Compares(), 1);
        EXPECT_TRUE(TDaliLineFixture::TraceTexts().contains(kind == TDaliUnitKind::Gear
                                                                ? QStringLiteral("No new lamp on DALI bus")
                                                                : QStringLiteral("No new lampcontrol device on DALI bus")));
    }
}

TEST(DaliSearch, ProgrammingIsConfirmedOnlyByTheUnitItself)
{
    struct TCase {
        TDaliUnitKind Kind;
        int NewAddress;
        int Answer;
        bool Confirmed;
    };
    const TCase cases[] = {
        {TDaliUnitKind::Gear, 4, 0x09, true},     {TDaliUnitKind::Gear, 4, 0x0B, false},
        {TDaliUnitKind::Gear, 4, 0xFF, false},    {TDaliUnitKind::Gear, 4, 0x10FF, false},
        {TDaliUnitKind::Gear, 4, 0x20FF, false},  {TDaliUnitKind::Gear, 4, 0x8000, false},
        {TDaliUnitKind::Device, 4, 0xFF, true},   {TDaliUnitKind::Device, 4, 0x10FF, false},
        {TDaliUnitKind::Device, 4, 0x20FF, false}, {TDaliUnitKind::Device, 4, 0x8000, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ProgramConfirmed(c.Kind, c.NewAddress, c.Answer), c.Confirmed) << KindName(c.Kind) << c.Answer;
}
