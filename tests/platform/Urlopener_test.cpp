// The address opener: what reaches the desktop, and what the user sees when no program on the
// desktop takes the address (no web browser, no mail program, no opener at all): through the
// tests' hook, and through the desktop's own opener (a stand-in xdg-open on PATH) on the
// offscreen platform and on an X server.

#include "platform/ui/Urlopener.h"
#include "support/ChildTest.h"
#include "support/ScriptedDialogs.h"
#include "support/StandInOpener.h"

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

namespace {

// A desktop that answers as scripted and keeps what it was handed.
struct TDesktop {
    explicit TDesktop(bool opens) : Opens(opens) {}
    bool Opens;
    std::vector<QUrl> Handed;
    TScopedUrlOpenHook Hook{[this](const QUrl& url) {
        Handed.push_back(url);
        return Opens;
    }};
};

const QString Web = QStringLiteral("https://help.example.org/wiki/MBUS-MODBUS");
const QString Mail = QStringLiteral("support@tulk.example");

// Web and mail addresses handed to the desktop's opener (the stand-in), on the platform this
// program runs on: the opener's exit status decides, and the Qt box shows the address as
// selectable text; the opener runs with nothing of this program's (null device channels, a
// session of its own).
void CheckWhatTheOpenerAnswers()
{
    enum TOpener { Answers, Crashes, None };
    const struct {
        const char* What;
        bool Mail;
        int Status;
        TOpener Opener;
    } cases[] = {{"browser opens", false, 0, Answers},
                 {"no browser", false, 3, Answers},
                 {"browser failed to start", false, 4, Answers},
                 {"mail program opens", true, 0, Answers},
                 {"no mail program", true, 3, Answers},
                 {"opener killed by a signal, web", false, 0, Crashes},
                 {"opener killed by a signal, mail", true, 0, Crashes},
                 {"no opener, web", false, 0, None},
                 {"no opener, mail", true, 0, None}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TStandInOpener opener(c.Status);
        if (c.Opener == None)
            opener.Missing();
        if (c.Opener == Crashes)
            opener.Crashes();
        TScriptedDialogs dialogs;
        const TMessageBoxHook scripted = SetMessageBoxHook(TMessageBoxHook()); // the Qt box comes up
        bool exposed = false;
        QString text;
        Qt::TextInteractionFlags flags;
        dialogs.RunDialog([&](QDialog& box) {
            box.show();
            exposed = QTest::qWaitForWindowExposed(&box);
            if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                flags = label->textInteractionFlags();
                text = label->text();
            }
            box.hide();
            return int(QMessageBox::Ok);
        });
        if (c.Mail)
            OpenMailAddress(Mail);
        else
            EXPECT_TRUE(OpenWebAddress(Web));
        EXPECT_TRUE(WaitForOpeners());
        SetMessageBoxHook(scripted);
        const QString address = c.Mail ? Mail : Web;
        const std::vector<TOpenerRunNote> runs = opener.Runs();
        if (c.Opener == None) {
            EXPECT_TRUE(runs.empty());
        } else {
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(runs[0].Address, c.Mail ? "mailto:" + Mail : Web);
            for (const QString& channel : {runs[0].Input, runs[0].Output, runs[0].Error})
                EXPECT_EQ(channel, "/dev/null");
            EXPECT_EQ(runs[0].Session, runs[0].Process);
            EXPECT_NE(runs[0].Session, qint64(getsid(0)));
        }
        if (c.Opener == Answers && c.Status == 0) {
            EXPECT_TRUE(dialogs.Dialogs.empty());
            continue;
        }
        ASSERT_EQ(dialogs.Dialogs.size(), 1u);
        EXPECT_TRUE(exposed);
        EXPECT_TRUE(text.contains("\n\n" + address + "\n\n")) << text.toStdString();
        EXPECT_TRUE(text.startsWith(c.Mail ? "No mail program" : "No web browser")) << text.toStdString();
        EXPECT_TRUE(flags.testFlag(Qt::TextSelectableByMouse));
    }
}

} // namespace

TEST(UrlOpener, TheOpenersExitStatusDecidesWhetherTheAddressIsShown)
{
    CheckWhatTheOpenerAnswers();
}

// Runs only as the child of the test below, on an X server.
TEST(UrlOpener, DISABLED_OnAnXServer)
{
    if (qEnvironmentVariableIsEmpty("BRIMLET_OPENER_CHILD"))
        GTEST_SKIP() << "only as the child of UrlOpener.OnAnXServerTheOpenersExitStatusDecidesToo";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    CheckWhatTheOpenerAnswers();
}

TEST(UrlOpener, OnAnXServerTheOpenersExitStatusDecidesToo)
{
    QProcess child;
    QProcessEnvironment extra;
    extra.insert("BRIMLET_OPENER_CHILD", "1");
    ASSERT_TRUE(StartChildTestOnAnXServer(child, "UrlOpener.DISABLED_OnAnXServer", extra))
        << "xvfb-run is not installed (scripts/setup.sh installs xvfb and xauth): the X server check cannot run";
    ASSERT_TRUE(child.waitForFinished(180000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test.")) << out.toStdString() << err.toStdString();
}

// Runs only as the child of the test below: opens a web address with an opener that waits for
// the browser it started, and ends while the opener still runs. That opener never ends by itself
// while the test lasts: the address is handed on without waiting for it, or never returns (the
// parent's bound on the child's run then says so).
TEST(UrlOpener, DISABLED_EndsWhileTheOpenerRuns)
{
    const QString folder = qEnvironmentVariable("BRIMLET_OPENER_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "only as the child of UrlOpener.TheBrowserOutlivesTheProgram";
    EXPECT_TRUE(OpenWebAddress(Web));
    EXPECT_EQ(OpenersRunning(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder + "/browser"); }, 20000))
        << "the opener never started its browser";
    // The opener still runs, waiting for its browser: the program went on without it.
    EXPECT_EQ(OpenersRunning(), 1);
}

// The program never waits for the opener, and a browser the opener started stays when the
// program ends: it holds no pipe of the program's and is in no session of it.
TEST(UrlOpener, TheBrowserOutlivesTheProgram)
{
    TStandInOpener opener(0); // ends the browser on every way out of the test
    opener.StartsABrowser();
    QProcess child;
    QProcessEnvironment extra;
    extra.insert("BRIMLET_OPENER_FOLDER", opener.Folder());
    extra.insert("QT_QPA_PLATFORM", "offscreen");
    StartChildTest(child, "UrlOpener.DISABLED_EndsWhileTheOpenerRuns", extra);
    ASSERT_TRUE(child.waitForFinished(60000))
        << "the program did not end: it waits for an opener that waits for its browser";
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << child.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test.")) << out.toStdString();
    const qint64 browser = opener.Browser();
    ASSERT_GT(browser, 0);
    const char state = ProcessState(browser);
    EXPECT_TRUE(state != 0 && state != 'Z') << "the browser ended with the program";
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_EQ(DescriptorTarget(browser, channel), "/dev/null") << channel;
    EXPECT_NE(ProcessSession(browser), qint64(getsid(0)));
    // The opener the program started was stopped as the program ended.
    const std::vector<TOpenerRunNote> runs = opener.Runs();
    ASSERT_EQ(runs.size(), 1u);
    const char openerState = ProcessState(runs[0].Process);
    EXPECT_TRUE(openerState == 0 || openerState == 'Z') << openerState;
}

TEST(UrlOpener, AnAddressNoProgramTakesIsShownToCopy)
{
    const QString web = QStringLiteral("https://help.example.org/wiki/MBUS-MODBUS");
    const QString mail = QStringLiteral("support@tulk.example");
    const struct {
        const char* What;
        bool Opens;
        bool Mail;
    } cases[] = {{"browser opens", true, false}, {"no browser", false, false},
                 {"mail program opens", true, true}, {"no mail program", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TScriptedDialogs dialogs;
        TDesktop desktop(c.Opens);
        QString error;
        if (c.Mail)
            OpenMailAddress(mail);
        else
            EXPECT_TRUE(OpenWebAddress(web, &error));
        EXPECT_TRUE(error.isEmpty());
        ASSERT_EQ(desktop.Handed.size(), 1u);
        EXPECT_EQ(desktop.Handed[0].toString(), c.Mail ? "mailto:" + mail : web);
        if (c.Opens) {
            EXPECT_TRUE(dialogs.Boxes.empty());
            continue;
        }
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        const TMessageBoxRequest& box = dialogs.Boxes[0];
        EXPECT_EQ(box.Icon, TMsgIcon::Warning);
        EXPECT_TRUE(box.SelectableText);
        // The address as the user copies it: the mail address without its scheme.
        EXPECT_TRUE(box.Text.contains("\n\n" + (c.Mail ? mail : web) + "\n\n")) << box.Text.toStdString();
        EXPECT_TRUE(box.Text.startsWith(c.Mail ? "No mail program" : "No web browser")) << box.Text.toStdString();
    }
}

TEST(UrlOpener, WhatIsNoWebAddressNeverReachesTheDesktop)
{
    TScriptedDialogs dialogs;
    TDesktop desktop(false);
    QString error;
    EXPECT_FALSE(OpenWebAddress(QStringLiteral("C:/Windows/notepad.exe"), &error));
    EXPECT_EQ(error, "Not a web address: C:/Windows/notepad.exe");
    EXPECT_TRUE(desktop.Handed.empty());
    EXPECT_TRUE(dialogs.Boxes.empty());
}

// The box the user gets lets him select the address and copy it.
TEST(UrlOpener, TheBoxTextCanBeSelected)
{
    TScriptedDialogs dialogs;
    const TMessageBoxHook scripted = SetMessageBoxHook(TMessageBoxHook());   // the Qt box comes up
    Qt::TextInteractionFlags flags;
    QString text;
    dialogs.RunDialog([&](QDialog& dialog) {
        if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            flags = label->textInteractionFlags();
            text = label->text();
        }
        return int(QMessageBox::Ok);
    });
    TDesktop desktop(false);
    OpenWebAddress(QStringLiteral("https://help.example.org/"));
    SetMessageBoxHook(scripted);
    EXPECT_TRUE(text.contains("https://help.example.org/")) << text.toStdString();
    EXPECT_TRUE(flags.testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(dialogs.Boxes.empty()) << "the Qt box came up, not the scripted answer";
}
