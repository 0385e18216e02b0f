// Model descriptions, command line, version text, the per-user settings store and the watchdog
// item helpers: the shell's data, without a window.

#include "app/Mainflags.h"
#include "app/Modeldescriptions.h"
#include "app/Versioninfo.h"
#include "dali/Dalipagedata.h"
#include "dali/Daliconverter.h"
#include "mbus/Mbusconverter.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// ---- model descriptions -------------------------------------------------------------------------

struct TDescriptionCase {
    // Codes with no description, such as 4, 281 or -1, are paired with an empty text, so the table
    // also pins what an unknown code yields.
    int TypeCode;
    const char* Text;
};

// One row per description family and every irregular text.
const TDescriptionCase kDescriptionCases[] = {
    {2, "Old DALI to MODBUS/RTU converter for 64 DALI lamps"},
    {3, "Old DALI to ASCII converter for 64 DALI lamps"},
    {127, "DALI1.0+2.0 to MODBUS/RTU+ASCII converter for 64 DALI lamps"},
    {128, "DALI1.0+2.0 to MODBUS/TCP Etnernet converter for 64 DALI lamps"},
    {5, "Old KNX to MODBUS/RTU module"},
    {11, "Old KNX to ASCII module"},
    {7, "DMX512 to ASCII module for up to 512 DMX lamps"},
    {110, "DMX512 to MODBUS/TCP Ethernet module for up to 512 DMX lamps"},
    {91, "2RI to MODBUS/TCP Ethernet module with 2 relay inputs"},
    {83, "4DI to ASCII module with 4 digital inputs"},
    {95, "1RO to MODBUS/TCP Ethernet module with 1 relay output"},
    {96, "2RO to MODBUS/RTU+ASCII module with 2 relay outputs"},
    {98, "2SSR to MODBUS/RTU+ASCII module with 2 solid state relay outputs"},
    {99, "2SSR to MODBUS/TCP Ethernet module with 2 Solid state relay outputs"},
    {134, "4DO to MODBUS/TCP Ethernet module with 4 digital outputs"},
    {100, "4AIU to MODBUS/RTU+ASCII module with 4 analog inputs for -10..0..+10V= signals"},
    {103, "4AOU to MODBUS/TCP Ethernet module with 4 analog outputs for -10..0..+10V= signals"},
    {104, "2AIU2AOU to MODBUS/RTU+ASCII module with 2 analog inputs+2 outputs for 0..+10V= signals"},
    {16, "KNX to MODBUS/RTU module"},
    {112, "KNX to MODBUS/TCP Ethernet module"},
    {66, "KNX to MODBUS/TCP Ethernet converter"},
    {18, "KNX to MODBUS/RTU MASTER module"},
    {14, "ENOCEAN to MODBUS/RTU module"},
    {113, "ENOCEAN to MODBUS/RTU+ASCII module"},
    {32, "1LED to ASCII module with 3 PWM LED channels"},
    {178, "4LED to MODBUS/TCP Ethernet module with 12 PWM LED channels organized in 4 LED groups"},
    {249, "4LED to MODBUS/RTU module with 12 PWM LED channels organized in 4 LED groups"},
    {71, "2RTD to MODBUS/TCP Ethernet module for 2 PT or NI temperature sensors"},
    {115, "16DI8PO to MODBUS/RTU module with 16 DIs 12-48Vdc and 8ROs 250Vac, 16A, 200\u00b5F"},
    {116, "8PO to MODBUS/RTU module with 8ROs 250Vac, 16A, 200\u00b5F"},
    {38, "16DI8RO to ASCII module with 16 DIs 12-48Vdc and 8ROs 250Vac, 16A, 200\u00b5F"},
    {135, "14RI to MODBUS/TCP+ASCII module with 14 DIs 12Vac/dc-250Vac/dc"},
    {44, "32DI to MODBUS/RTU+ASCII module with 32 DIs 12-48Vdc"},
    {72, "48RI to MODBUS/RTU+ASCII module with 48 DIs 12Vac/dc-250Vac/dc"},
    {139, "64DI to MODBUS/TCP+ASCII module with 64 DIs 12-48Vdc"},
    {145, "8CO to MODBUS/TCP module with 8 relay outputs 30Vdc,250Vac,8A"},
    {55, "30DO to MODBUS/RTU module with 30 high side outputs <30Vdc"},
    {142, "60DO to MODBUS/TCP module with 60 high side outputs <30Vdc"},
    {252, "8RTD to MODBUS/RTU module with 8 sensor inputs for PT and NI sensors"},
    {108, "10SSR to MODBUS/RTU module with 10 solid state relays outputs"},
    {151, "10SSR to MODBUS/TCP module with 10 solid state relays outputs,1A"},
    {153, "10SSR to MODBUS/TCP module with 10 solid state relays outputs,6A"},
    {176, "12AIU to MODBUS/TCP module with 12 voltage inputs for -10..0..+10V= signals"},
    {49, "12AOU to MODBUS/RTU module with 12 voltage outputs for -10..0..+10V= signals"},
    {129, "1S0 to MODBUS/RTU+ASCII module with 1 S0 counter input"},
    {132, "1S0 to MODBUS/TCP Ethernet module with 2 S0 counter inputs"},
    {4, ""},
    {10, ""},
    {137, ""},
    {250, ""},
    {253, ""},
    {281, ""},
    {1000, ""},
    {-1, ""},
};

TEST(ModelDescriptions, FixedTextsByTypeCode)
{
    // The three zeros are the meter, variable and register limits. These texts carry no limits, so
    // zeros must not show in them; the M-Bus codes, whose texts do, have their own test. The micro
    // sign is stored as UTF-8 in the literals, hence fromUtf8.
    for (const TDescriptionCase& c : kDescriptionCases)
        EXPECT_EQ(ModelDescription(c.TypeCode, 0, 0, 0), QString::fromUtf8(c.Text)) << "type " << c.TypeCode;
}

TEST(ModelDescriptions, MBusTextsCarryTheModelLimits)
{
    // The arguments after the code are meters, variables and registers. Codes 9 and 63 print the
    // variables and ignore the last argument, while 120 and 122 print the registers and ignore the
    // third. A caller that swaps the last two would get a 0 in the text.
    EXPECT_EQ(ModelDescription(9, 48, 600, 0), "MBUS to MODBUS/RTU converter for 48 meters (600 variables(old))");
    EXPECT_EQ(ModelDescription(63, 20, 250, 0),
              "MBUS to MODBUS/TCP Ethernet converter for 20 meters (250 variables(old))");
    EXPECT_EQ(ModelDescription(120, 48, 0, 1200), "MBUS to MODBUS/RTU converter for 48 meters (1200 registers)");
    EXPECT_EQ(ModelDescription(122, 2, 0, 40), "MBUS to MODBUS/TCP Ethernet converter for 2 meters (40 registers)");

    // From a converter object: the limits are the model's own.
    TMBusConverter converter(122);
    // The expected text is built from the converter's own limits, so changing those limits needs
    // no change here. Only the wording for code 122 is fixed.
    EXPECT_EQ(ModelDescription(converter),
              QStringLiteral("MBUS to MODBUS/TCP Ethernet converter for %1 meters (%2 registers)")
                  .arg(converter.MaxMeters())
                  .arg(converter.MaxModbusRegisters()));
}

TEST(ModelDescriptions, ExactlyTheListedCodesAreDescribed)
{
    int described = 0;
    // The sweep starts below zero and runs past the highest described code in the table, so both
    // functions are also compared on codes that have no model. Limits of 1 are passed so that no
    // text depends on a zero.
    for (int code = -5; code <= 300; ++code) {
        const bool has = HasModelDescription(code);
        described += has;
        EXPECT_EQ(has, !ModelDescription(code, 1, 1, 1).isEmpty()) << code;
    }
    // Adding or removing a described code changes this count, which must then be updated together
    // with the table above. The loop alone would accept a code dropped from both functions at
    // once.
    EXPECT_EQ(described, 115);
}

TEST(ModelDescriptions, Dali2SettingsShowFromVersion5InOrdinalOrder)
{
    EXPECT_TRUE(ShowsDali2Settings("5.0.0"));
    EXPECT_TRUE(ShowsDali2Settings("5.1.3"));
    EXPECT_TRUE(ShowsDali2Settings("9.0.0"));
    EXPECT_FALSE(ShowsDali2Settings("4.9.1"));
    EXPECT_TRUE(ShowsDali2Settings("10.1.0"));    // compared as numbers
    EXPECT_FALSE(ShowsDali2Settings("????"));
}

TEST(ModelDescriptions, WatchdogLists)
{
    // The level texts expected below have a point as decimal separator, so the default locale is
    // pinned first. It is process-wide and stays in force for tests that run later in the same
    // process.
    QLocale::setDefault(QLocale::c());
    const QStringList targets = WatchdogTargetItems();
    // 82 is "No action", "All lamps", 16 groups and 64 addresses. Group n as displayed sits at
    // index n + 1 and address n at 17 + n, so address 64 is at 81. DaliActionTargetIndex returns
    // positions in this same order, so the two must change together.
    ASSERT_EQ(targets.size(), 82);
    EXPECT_EQ(targets.at(0), "No action");
    EXPECT_EQ(targets.at(1), "All lamps");
    EXPECT_EQ(targets.at(4), "Lamp group 3");
    EXPECT_EQ(targets.at(17), "Lamp group 16");
    EXPECT_EQ(targets.at(18), "Lamp address 1");
    EXPECT_EQ(targets.at(81), "Lamp address 64");
    const QStringList commands = WatchdogCommandItems();
    ASSERT_EQ(commands.size(), 20);
    EXPECT_EQ(commands.at(3), "Recall maximum");
    EXPECT_EQ(commands.at(19), "Activate scene 16");
    const QStringList levels = WatchdogLevelItems();
    // Levels run from 0 to 254, with the index equal to the level, and the percentage is taken of
    // 254: 127 / 254 gives 50.00%. Level 255 has no item, which is why DaliLevelOrZero turns it
    // into 0.
    ASSERT_EQ(levels.size(), 255);
    EXPECT_EQ(levels.at(0), "0.00% -> 0,0x00");
    EXPECT_EQ(levels.at(127), "50.00% -> 127,0x7F");
    EXPECT_EQ(levels.at(254), "100.00% -> 254,0xFE");
}

TEST(DaliPageData, ActionWordsToItemIndices)
{
    // The high byte of an action word selects the target. 0x42 is group 2, counted from zero, so
    // the index is 2 + 2 = 4. 0xBF holds short address 0x3F = 63, giving 18 + 63 = 81. Both -1 and
    // 65535 mean no action is set and select item 0.
    EXPECT_EQ(DaliActionTargetIndex(-1), 0);
    EXPECT_EQ(DaliActionTargetIndex(65535), 0);
    EXPECT_EQ(DaliActionTargetIndex(0x0005), 1);            // all lamps
    EXPECT_EQ(DaliActionTargetIndex(0x4203), 4);            // group 2 -> "Lamp group 3"
    EXPECT_EQ(DaliActionTargetIndex(0x4F00), 17);           // group 15
    EXPECT_EQ(DaliActionTargetIndex(0x8000), 18);           // short address 0
    EXPECT_EQ(DaliActionTargetIndex(0xBF01), 81);           // short address 63
    EXPECT_EQ(DaliActionTargetIndex(0xC100), 0);            // no target
    // The command is the low byte, 3 here, and serves as an index into the command items. 65535
    // has to be caught before the split, since its low byte would give 255, far past the 20 items.
    EXPECT_EQ(DaliActionCommand(0x4203), 3);
    EXPECT_EQ(DaliActionCommand(-1), 0);
    EXPECT_EQ(DaliActionCommand(65535), 0);
    EXPECT_EQ(DaliLevelOrZero(127), 127);
    EXPECT_EQ(DaliLevelOrZero(254), 254);
    EXPECT_EQ(DaliLevelOrZero(255), 0);
    EXPECT_EQ(DaliLevelOrZero(-1), 0);
}

TEST(DaliPageData, CommandItemTexts)
{
    // The entries are filled by position, so reordering the fields of DaliCommandEntry would
    // silently change these cases. A first value of 0 or 1 prints the command with two hex digits,
    // 2 or 3 with four: 0xC1 becomes "E3"-style short text only for the former and "00C1" for the
    // latter. The seventh value supplies the DT number.
    const DaliCommandEntry recall{0, 5, 0, 0, 0, 0, 0, 0, "RECALL MAX LEVEL"};
    const DaliCommandEntry terminate{2, 0xA100, 0, 0, 0, 0, 0, 0, "TERMINATE"};
    const DaliCommandEntry curve{1, 0xE3, 1, 0, 0, 0, 6, 0, "SELECT DIMMING CURVE"};
    const DaliCommandEntry all{3, 0xC1, 1, 1, 1, 1, 8, 1, "X"};
    EXPECT_EQ(DaliCommandItemText(recall), "05:RECALL MAX LEVEL");
    EXPECT_EQ(DaliCommandItemText(terminate), "A100:TERMINATE");
    EXPECT_EQ(DaliCommandItemText(curve), "E3:SELECT DIMMING CURVE[DT6,DTR,REPEAT]");
    EXPECT_EQ(DaliCommandItemText(all), "00C1:X[DT8,DTR,DTR1,DTR2,Answer,REPEAT]");
    // Calling back() on an empty table is undefined, so this check has to stop the test first.
    ASSERT_FALSE(DaliCommandTable().empty());
    // The table ends with a row whose command is -1, which is not a command to send. New commands
    // go before that row.
    EXPECT_EQ(DaliCommandTable().back().command, -1);
}

// ---- command line -----------------------------------------------------------------------------

struct TCommandLineCase {
    QStringList Arguments;
    // 5000 is the value without a switch and 1000 the value with FAST, which is matched in any
    // letter case.
    int Interval;
    // 64 stands whenever ETH_REGS is absent or its value is missing, not a number or outside 1 to
    // 125.
    int EthRegs;
};

TEST(CommandLine, SwitchesOfTheCurrentBuild)
{
    const TCommandLineCase cases[] = {
        {{}, 5000, 64},
        {{"FAST"}, 1000, 64},
        {{"eth_regs", "32", "fast"}, 1000, 32},
        {{"ETH_REGS"}, 5000, 64},                 // value missing
        {{"ETH_REGS", "abc"}, 5000, 64},
        {{"ETH_REGS", "0"}, 5000, 64},            // no request carries 0 registers
        {{"ETH_REGS", "-5"}, 5000, 64},
        {{"ETH_REGS", "126"}, 5000, 64},          // more than a read request carries
        {{"ETH_REGS", "125"}, 5000, 125},
        {{"ETH_REGS", "1"}, 5000, 1},
        {{"ETH_REGS", "FAST"}, 5000, 64},         // the value is skipped, even when it is a switch
        {{"ETH_REGS", "32", "ETH_REGS", "16"}, 5000, 16},
        {{"project.bpj", "-x", "Fast"}, 1000, 64},
    };
    for (const TCommandLineCase& c : cases) {
        // The second argument enables ETH_REGS. The switch consumes the word after it even if that
        // word is invalid, so "ETH_REGS FAST" leaves both defaults. Unknown words are passed over,
        // and when the switch is repeated the last value wins.
        const TCommandLine line = ParseCommandLine(c.Arguments, true);
        EXPECT_EQ(line.TestBenchInterval, c.Interval) << c.Arguments.join(' ').toStdString();
        EXPECT_EQ(line.EthRegs, c.EthRegs) << c.Arguments.join(' ').toStdString();
    }
}

TEST(CommandLine, OlderBuildHasNoEthRegsSwitch)
{
    const TCommandLine line = ParseCommandLine({"ETH_REGS", "32", "FAST"}, false);
    EXPECT_EQ(line.EthRegs, 64);
    EXPECT_EQ(line.TestBenchInterval, 1000);
    // With the switch disabled, ETH_REGS is just an unknown word and takes no value, so the FAST
    // behind it counts. The same arguments give 5000 when the switch is enabled.
    const TCommandLine skipped = ParseCommandLine({"ETH_REGS", "FAST"}, false);
    EXPECT_EQ(skipped.TestBenchInterval, 1000);
}

// ---- version information ----------------------------------------------------------------------

TEST(VersionInfo, BuildVersionAsFourParts)
{
    // The text is expanded to four parts, so this equality also requires BRIMLET_VERSION to be
    // written with all four.
    EXPECT_EQ(VersionInfo().GetFileVersionText(), QString::fromLatin1(BRIMLET_VERSION));
    EXPECT_TRUE(VersionInfo().Valid);
    const TVersionInfo info("2.5.0.114");
    // Two 16-bit parts are packed into each word, the earlier one in the upper half: 2 and 5 give
    // 0x00020005, 0 and 114 give 0x00000072.
    EXPECT_EQ(info.FileVersionMS, 0x00020005u);
    EXPECT_EQ(info.FileVersionLS, 0x00000072u);
    EXPECT_EQ(info.GetFileVersionText(), "2.5.0.114");
    EXPECT_EQ(TVersionInfo("3.1").GetFileVersionText(), "3.1.0.0");
}

TEST(VersionInfo, NoVersionInformationShowsZeros)
{
    // Braces are needed here: with parentheses the line would declare a function instead of an
    // object.
    const TVersionInfo none{QString()};
    EXPECT_FALSE(none.Valid);
    EXPECT_EQ(none.GetFileVersionText(), "0.0.0.0");
    // In order: too many parts, a part that is not a number, a part above the 65535 that fits in
    // 16 bits, and an empty part. Unlike a missing version, these raise instead of showing zeros.
    for (const char* bad : {"1.2.3.4.5", "1.x", "1.70000", "1..2"})
        EXPECT_THROW(TVersionInfo{QString::fromLatin1(bad)}, Exception) << bad;
}

// ---- per-user settings store ------------------------------------------------------------------

TEST(Registry, ValuesOfAKeySurviveClosingAndReopening)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString file = temp.filePath("registry.conf");
    // The store must be set before a TRegistry is used, so that values go to the temporary file.
    // It is declared after the directory and is therefore destroyed before the directory is
    // removed.
    TScopedRegistryStore store(file);
    const QString key = "\\SOFTWARE\\TULK\\Brimlet\\1.0";
    {
        TRegistry registry;
        // The second argument asks for the key to be created. Without it, opening a key that does
        // not exist returns false.
        EXPECT_FALSE(registry.OpenKey(key, false));   // not there yet
        ASSERT_TRUE(registry.OpenKey(key, true));
        registry.WriteInteger("Unit", 0);
        registry.WriteString("Device", "MB/TCP");
        registry.WriteString("IPAddress", "192.168.0.220");
        registry.CloseKey();
    }
    EXPECT_TRUE(QFile::exists(file));
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(key, false));
    // The default of 7 differs from the stored 0, so a value that was lost cannot pass for one
    // that was read back.
    EXPECT_EQ(registry.ReadInteger("Unit", 7), 0);
    EXPECT_EQ(registry.ReadString("Device"), "MB/TCP");
    EXPECT_EQ(registry.ReadString("IPAddress"), "192.168.0.220");
    EXPECT_EQ(registry.ReadString("Missing", "x"), "x");
    EXPECT_FALSE(registry.ValueExists("Stops"));
}

TEST(Registry, UnwritableStoreRaises)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // A directory where the store's file should be: the write cannot succeed.
    const QString file = temp.filePath("store.conf");
    ASSERT_TRUE(QDir().mkpath(file));
    TScopedRegistryStore store(file);
    TRegistry registry;
    // Opening succeeds although the store cannot be written; the failure surfaces only in
    // CloseKey. Code that must know whether its values were saved has to call CloseKey and handle
    // the exception.
    ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\TULK\\Brimlet\\1.0", true));
    registry.WriteString("Device", "COM1");
    EXPECT_THROW(registry.CloseKey(), Exception);
}
