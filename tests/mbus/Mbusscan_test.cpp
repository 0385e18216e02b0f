// The search by secondary address on simulated buses: the patterns it sends, the meters it adds
// and their captions, for both gateway groups.

#include "comm/Uipulse.h"
#include "mbus/Mbusconverter.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/MbusGateway.h"
#include "support/MbusSamples.h"
#include "MbusChannelBench.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace MBusSamples;


// Both ends are inclusive and F is the wildcard digit, so (0, 3) gives 0FFFFFFF, 1FFFFFFF,
// 2FFFFFFF and 3FFFFFFF.
QStringList FirstDigitPatterns(int from, int to)
{
    QStringList p;
    for (int d = from; d <= to; ++d)
        p << QString::number(d) + QStringLiteral("FFFFFFF");
    return p;
}

} // namespace

TEST(MBusSecondarySearch, WalksThePatternsAndAddsEveryMeterItIsolates)
{
    struct TCase {
        int TypeCode;
        std::vector<uint32_t> Ids;
        QStringList Patterns;
        QStringList Captions;
    };
    // Both ids of the two-meter cases begin with 3, so 3FFFFFFF draws two answers at once. The
    // search then goes one digit deeper, 30FFFFFF to 39FFFFFF, where 31 and 32 isolate one meter
    // each, before it goes on with 4FFFFFFF: 4 + 10 + 6 = 20 patterns.
    QStringList narrowed = FirstDigitPatterns(0, 3);
    for (int d = 0; d <= 9; ++d)
        narrowed << QStringLiteral("3%1FFFFFF").arg(d);
    narrowed << FirstDigitPatterns(4, 9);
    const TCase cases[] = {
        {117, {0x12345678}, FirstDigitPatterns(0, 9), {"Meter 12345678[KAM,01,07]"}},
        {0, {0x12345678}, FirstDigitPatterns(0, 9), {"Meter 12345678_2C2D_01_07"}},
        {117, {0x31000001, 0x32000002}, narrowed,
         {"Meter 31000001[KAM,01,07]", "Meter 32000002[KAM,01,07]"}},
        {0, {0x31000001, 0x32000002}, narrowed, {"Meter 31000001_2C2D_01_07", "Meter 32000002_2C2D_01_07"}},
    };
    for (const TCase& c : cases) {
        TChannelBench b(c.TypeCode, 5);
        // The id fills the low 32 bits. The upper half is the same for all meters, so only the id
        // digits can tell them apart.
        for (uint32_t id : c.Ids)
            b.Model->AddMeter(TSimMeter::Make(0, 0x07012C2D00000000ull | id, OneTelegram));
        EXPECT_EQ(b.SearchPatterns(), c.Patterns) << c.TypeCode;
        EXPECT_EQ(b.Converter.GetSearchStatus(), std::make_pair(QStringLiteral("Search for serials finished"), 1000));
        // This must stop the test on a mismatch, because the loop below indexes Captions by meter
        // number.
        ASSERT_EQ(b.Converter.Meters.Count(), int(c.Captions.size()));
        for (int m = 0; m < b.Converter.Meters.Count(); ++m) {
            const TMBusMeter* meter = b.Converter.Meters.GetMeter(m);
            EXPECT_EQ(meter->Caption, c.Captions[m]);
            // 253 is the M-Bus address of whichever meter is currently selected, not one of its
            // own.
            EXPECT_EQ(meter->PrimaryAddress, 253);
            EXPECT_EQ(meter->AddressMode, 1);
            EXPECT_EQ(meter->Datapoints.Count(), 1);
        }
    }
}
