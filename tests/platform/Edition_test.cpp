/*
 * Checks the two edition profiles and the two programs built for them. Code asks Edition() for the
 * profile in force, and a TScopedEdition swaps it until the end of its block; the profiles are
 * then compared field by field. The last test starts each program as a process of its own and
 * judges it by its exit code and the line it prints.
 */
#include "platform/Edition.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

TEST(Edition, ScopedEditionSwitchesAndRestores)
{
    const TEditionProfile& before = Edition();
    {
        TScopedEdition older(Edition2020());
        EXPECT_TRUE(IsOlderEdition());
        EXPECT_EQ(Edition().LastTypeCode, 116);
        EXPECT_TRUE(Edition().HasSeparateMBusEthernet);
        EXPECT_FALSE(Edition().HasCommunicationIni);
    }
    // Compares addresses: the very same profile object must be back, not one with equal values.
    EXPECT_EQ(&Edition(), &before);
}

TEST(Edition, ProfilesDifferOnlyWhereTheBuildsDiffer)
{
    const auto& cur = Edition2025();
    const auto& old = Edition2020();
    EXPECT_STREQ(cur.ProgramName, "Brimlet2025");
    EXPECT_STREQ(old.ProgramName, "Brimlet2020");
    EXPECT_TRUE(cur.HasEthRegsSwitch);
    EXPECT_FALSE(old.HasEthRegsSwitch);
    EXPECT_FALSE(old.HasDaliMonitor);
    EXPECT_EQ(cur.LastTypeCode, 280);
}

class ProgramStart : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramStart, ShowsItsWindow)
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The test relies on the program ending by itself after printing its caption; one that stays
    // open fails after 60 seconds.
    env.insert("BRIMLET_SMOKE", "1");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QDir::tempPath());
    p.start(QStringLiteral(BRIMLET_BIN_DIR "/") + GetParam(), {});
    ASSERT_TRUE(p.waitForFinished(60000)) << "program did not end";
    EXPECT_EQ(p.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    // Both programs start through the splash window to the main window, whose caption names the
    // version of the build and the unnamed project.
    EXPECT_EQ(out.trimmed(), QStringLiteral("shown TULK's Brimlet V%1 - [Unnamed]").arg(BRIMLET_VERSION))
        << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramStart, ::testing::Values("Brimlet2025", "Brimlet2020"));
