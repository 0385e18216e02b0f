// The DALI-2 gateway's settings: polling pauses, the watchdog time entry, the action words, the
// single-register writes and the watchdog block, against the fake gateway.
#include <gtest/gtest.h>

#include "comm/Devicesession.h"
#include "dali/Dali2settings.h"
#include "support/FakeClock.h"
#include "Dali2line.h"

#include <QLocale>

namespace {

using TWrite = TFakeDevice::TWrite;
// The failing cases compare this text exactly, paired with progress 1000. A refused entry and a
// refused write end with the same status, so only the registers and fields tell them apart.
const QString CommunicationError = QStringLiteral("Error in communication with DALI gateway");

// The gateway takes no write at these addresses (it does not answer them).
class TRefusingWrites : public TFakeDeviceBehaviour {
public:
    explicit TRefusingWrites(std::vector<int> addresses) : Addresses(std::move(addresses)) {}
    bool Answers(TFakeDevice&, const TFakeRequest& request) override
    {
        // Only the two Modbus write functions, 6 (one register) and 16 (several), can be refused.
        // Reads are still answered, so the gateway can be opened and its registers read before the
        // write fails.
        if (request.Function != 6 && request.Function != 16)
            return true;
        // Only the start address of a request is compared, so a block write that merely runs
        // across a listed address is still answered.
        return std::find(Addresses.begin(), Addresses.end(), request.Address) == Addresses.end();
    }
    std::vector<int> Addresses;
};

// Returns the writes whose start address lies in first to last, both included, in the order the
// gateway got them. Writes that start elsewhere do not disturb the exact comparisons below.
std::vector<TWrite> WritesFrom(TDali2Line& line, int first, int last)
{
    std::vector<TWrite> writes;
    for (const TWrite& w : line.Gateway.Unit().Writes())
        if (w.Address >= first && w.Address <= last)
            writes.push_back(w);
    return writes;
}

} // namespace

TEST(Dali2Settings, PollingPauseEntries)
{
    const struct {
        const char* Text;
        // An optional keeps a valid pause of 0 apart from a refused entry. Out-of-range text is
        // refused, not clamped: 65535 passes and 65536 gives nullopt.
        std::optional<uint16_t> Value;
    } cases[] = {{"0", 0}, {"65535", 65535}, {" 250 ", 250}, {"65536", std::nullopt}, {"-1", std::nullopt},
                 {"", std::nullopt}, {"1.5", std::nullopt}, {"abc", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(DaliPollingPause(QString::fromLatin1(c.Text)), c.Value) << c.Text;
}

TEST(Dali2Settings, WatchdogTimeIsRoundedToTenths)
{
    // The decimal sign depends on the locale, but German must take both "0,3" and "0.3" as 3
    // tenths, although the dot is its group separator. The largest entry is 6553.4, giving 65534;
    // 6553.5 would be 65535 and is refused even though it fits 16 bits.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        const QLocale* Locale;
        const char* Text;
        std::optional<uint16_t> Tenths;
    } cases[] = {
        {&english, "0", 0},        {&english, "0.1", 1},      {&english, "0.3", 3},    {&english, "1.5", 15},
        {&english, "6553.4", 65534}, {&english, "6553.5", std::nullopt}, {&english, "-0.1", std::nullopt},
        {&english, "", std::nullopt}, {&english, "ten", std::nullopt},   {&german, "0,3", 3},
        {&german, "0.3", 3},        {&english, "inf", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DaliWatchdogTenths(QString::fromLatin1(c.Text), *c.Locale), c.Tenths) << c.Text;
}

TEST(Dali2Settings, ActionWordsEncodeAndDecode)
{
    // The low byte is the action and the high byte comes from the target: 1 gives 0x00, 2 to 17
    // give 0x40 to 0x4F, 18 to 81 give 0x80 to 0xBF. So target 17 with action 19 is 0x40 + 15 and
    // 0x13, or 0x4F13. The encoder carries on to 0xC0 for target 82, but the decoder answers 0 for
    // that high byte.
    const struct {
        int Target, Action;
        uint16_t Word;
    } words[] = {{1, 3, 0x0003}, {2, 1, 0x4001}, {17, 19, 0x4F13}, {17, 4, 0x4F04}, {18, 2, 0x8002},
                 {81, 4, 0xBF04}, {81, 1, 0xBF01}, {5, 0, 0xFFFF},  {0, 7, 0xFFFF},  {82, 1, 0xC001}};
    for (const auto& w : words)
        EXPECT_EQ(MakeDaliActionWord(w.Target, w.Action), w.Word) << w.Target << "," << w.Action;
    EXPECT_EQ(DaliActionTargetIndex(0xBF04), 81);
    EXPECT_EQ(DaliActionTargetIndex(0x0003), 1);
    EXPECT_EQ(DaliActionTargetIndex(0xC003), 0);
    EXPECT_EQ(DaliActionTargetIndex(0xFFFF), 0);
    EXPECT_EQ(DaliActionTargetIndex(-1), 0);
    EXPECT_EQ(DaliActionCommand(0xFFFF), 0);
    EXPECT_EQ(DaliActionCommand(0x4F13), 19);
    EXPECT_EQ(DaliLevelOrZero(254), 254);
    EXPECT_EQ(DaliLevelOrZero(255), 0);
    EXPECT_EQ(DaliLevelOrZero(-1), 0);
    EXPECT_EQ(DaliBrightnessWord(17), 17);
    for (int target = 0; target <= 81; ++target)
        for (int action = 0; action <= 19; ++action) {
            const uint16_t word = MakeDaliActionWord(target, action);
            // If either half is 0 the whole word becomes 0xFFFF, so the other half is lost as
            // well: target 5 with action 0 decodes to target 0 and action 0.
            const bool none = target == 0 || action == 0;
            EXPECT_EQ(DaliActionTargetIndex(word), none ? 0 : target) << target << "," << action;
            EXPECT_EQ(DaliActionCommand(word), none ? 0 : action) << target << "," << action;
        }
}

TEST(Dali2Settings, SingleRegisterWriteIsCheckedAndClosesTheGateway)
{
    TDali2Line line;
    TFakeClock clock;
    // The test never opens the converter itself: the call opens it, writes and closes it again, on
    // success and on failure.
    EXPECT_TRUE(WriteDaliGatewayRegister(line.Converter, DaliAutoFunctionsRegister, 7));
    EXPECT_EQ(WritesFrom(line, 40080, 40099), (std::vector<TWrite>{{40099, {7}}}));
    EXPECT_FALSE(line.Converter.IsOpen());
    EXPECT_TRUE(line.Progress(CommunicationError).empty());

    // Added only after the first write has passed, and only for the run register, so the second
    // call fails at its write.
    line.Gateway.Unit().AddBehaviour<TRefusingWrites>(std::vector<int>{DaliAutoFunctionsRunRegister});
    EXPECT_FALSE(WriteDaliGatewayRegister(line.Converter, DaliAutoFunctionsRunRegister, 1));
    EXPECT_EQ(line.LastStatus(), std::make_pair(CommunicationError, 1000));
    EXPECT_FALSE(line.Converter.IsOpen());
}

TEST(Dali2Settings, WatchdogBlockIsOneWriteOfNineValuesStoredAfterTheWrite)
{
    TDali2Line line;
    TFakeClock clock;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Each row is target, action and level. The last row has no target, so its word is 0xFFFF, yet
    // its level 3 is still sent. With the time in front, the four word and level pairs make the
    // nine values.
    const TDaliWatchdogActions actions{{{1, 3, 254}, {17, 4, 0}, {81, 1, 127}, {0, 5, 3}}};
    ASSERT_TRUE(WriteDaliWatchdog(line.Converter, QStringLiteral("0.3"), english, actions));
    EXPECT_EQ(WritesFrom(line, 40080, 40099),
              (std::vector<TWrite>{{40080, {3, 0x0003, 254, 0x4F04, 0, 0xBF01, 127, 0xFFFF, 3}}}));
    // The converter's fields hold what went to the registers, tenths and encoded words, not the
    // entered text or the list indexes.
    EXPECT_EQ(line.Converter.WD_time, 3);
    EXPECT_EQ(line.Converter.WD_cmd_1A, 0x0003);
    EXPECT_EQ(line.Converter.WD_cmd_2A, 0x4F04);
    EXPECT_EQ(line.Converter.WD_cmd_3B, 127);
    EXPECT_EQ(line.Converter.WD_cmd_4A, 0xFFFF);
    EXPECT_EQ(line.Converter.GetMaxRegsPerFrame(), 50);
    EXPECT_EQ(line.LastStatus(), std::make_pair(QStringLiteral("Write WATCHDOG timing+commands to DALI gateway was successfull!"), 1000));
    EXPECT_EQ(line.Progress(QStringLiteral("Writing WATCHDOG timing+commands to DALI gateway...")), std::vector<int>{0});
    EXPECT_FALSE(line.Converter.IsOpen());
}

TEST(Dali2Settings, WatchdogListWithoutSelectionKeepsTheField)
{
    TDali2Line line;
    TFakeClock clock;
    // The first register is the time, followed by word and level for each of the four actions, so
    // WD_cmd_1B starts as 2 and WD_cmd_4B as 8. The tenth register is not part of the nine-value
    // block.
    line.Gateway.Unit().SetRegisters(DaliWatchdogRegister, std::vector<uint16_t>{10, 1, 2, 3, 4, 5, 6, 7, 8, 0});
    // A level of -1 stands for a list without a selection. It must not reach the register as
    // 0xFFFF.
    const TDaliWatchdogActions actions{{{1, 1, -1}, {1, 1, 9}, {1, 1, 9}, {1, 1, 9}}};
    ASSERT_TRUE(WriteDaliWatchdog(line.Converter, QStringLiteral("1.5"), QLocale::c(), actions));
    // Level 1 keeps what the opening read back (2).
    EXPECT_EQ(WritesFrom(line, 40080, 40099), (std::vector<TWrite>{{40080, {15, 0x0001, 2, 0x0001, 9, 0x0001, 9, 0x0001, 9}}}));
    EXPECT_EQ(line.Converter.WD_cmd_1B, 2);
}

TEST(Dali2Settings, RefusedWatchdogEntryOrWriteChangesNothing)
{
    for (const char* time : {"6553.5", "-0.1", "x"}) {
        SCOPED_TRACE(time);
        TDali2Line line;
        TFakeClock clock;
        line.Gateway.Unit().SetRegisters(DaliWatchdogRegister, std::vector<uint16_t>{10, 1, 2, 3, 4, 5, 6, 7, 8, 0});
        EXPECT_FALSE(WriteDaliWatchdog(line.Converter, QString::fromLatin1(time), QLocale::c(), {}));
        EXPECT_TRUE(WritesFrom(line, 40080, 40099).empty());
        // The values 10 and 8 come from the gateway's registers, so the opening has read them
        // although the time entry is refused.
        EXPECT_EQ(line.Converter.WD_time, 10);
        EXPECT_EQ(line.Converter.WD_cmd_4B, 8);
        EXPECT_EQ(line.LastStatus(), std::make_pair(CommunicationError, 1000));
        EXPECT_FALSE(line.Converter.IsOpen());
    }

    TDali2Line line;
    TFakeClock clock;
    line.Gateway.Unit().SetRegisters(DaliWatchdogRegister, std::vector<uint16_t>{10, 1, 2, 3, 4, 5, 6, 7, 8, 0});
    line.Gateway.Unit().AddBehaviour<TRefusingWrites>(std::vector<int>{DaliWatchdogRegister});
    // Had they been stored before the write, these entries would leave 20, 0x0003 and 254 in the
    // fields instead of 10, 1 and 2.
    const TDaliWatchdogActions actions{{{1, 3, 254}, {1, 3, 254}, {1, 3, 254}, {1, 3, 254}}};
    EXPECT_FALSE(WriteDaliWatchdog(line.Converter, QStringLiteral("2"), QLocale::c(), actions));
    // The project keeps what the gateway has.
    EXPECT_EQ(line.Converter.WD_time, 10);
    EXPECT_EQ(line.Converter.WD_cmd_1A, 1);
    EXPECT_EQ(line.Converter.WD_cmd_1B, 2);
    // The frame limit must be 50 after a failed write just as after a successful one, since the
    // converter goes on being used with it.
    EXPECT_EQ(line.Converter.GetMaxRegsPerFrame(), 50);
    EXPECT_EQ(line.LastStatus(), std::make_pair(CommunicationError, 1000));
    EXPECT_FALSE(line.Converter.IsOpen());
}
