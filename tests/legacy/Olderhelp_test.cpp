// The older build's help: the HELP buttons of the pages (log line, tree level, topic by type
// code, address from the "[Help]" settings through the URL opener), the project page's button
// and explanation, the project tool bar's help command with the German rule, and the refusal of
// addresses that are no web addresses. The current build has none of it.

#include "app/Logging.h"
#include "app/Main.h"
#include "app/Project.h"
#include "app/Settings.h"
#include "comm/Baseconverter.h"
#include "dali/Daliconverter.h"
#include "io/_slimioconverter.h"
#include "legacy/Helptopics.h"
#include "mbus/Mbusconverter.h"
#include "platform/Edition.h"
#include "platform/Programfolder.h"
#include "platform/Registry.h"
#include "platform/ui/Urlopener.h"
#include "support/ProgramRun.h"
#include "support/ScriptedDialogs.h"
#include "support/StandInOpener.h"
#include "support/Windowpages.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The trailing slash matters: a topic's page name is appended to this as it stands.
const QString Base = "https://wiki.example.com/help/";

// Every test calls Open with its own ini text, after SetUp has started the program and before it
// uses Window. Addresses the program opens land in Opened by way of Hook, so no browser starts.
class OlderHelp : public TTemporaryProgramRun {
protected:
    void SetUp() override
    {
        // A fatal failure inside StartProgram returns only from that call; the macro makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(StartProgram("Brimlet2020"));
    }
    void Open(const QString& help)
    {
        QFile ini(WritableProgramFolder() + "/Brimlet2020.ini");
        // WriteOnly truncates, so a second Open in the same test replaces the earlier settings
        // whole.
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(help.toUtf8());
        ini.close();
        // The window is built only once the file is closed, so the settings it works with are
        // complete on disk. A test that calls Open again first resets Window and releases
        // TSettings, or the old settings object would live on.
        Window = std::make_unique<TwinMain>(QStringList{});
    }
    void TearDown() override
    {
        // The window goes before StopProgram, while the program it runs in still stands.
        Window.reset();
        StopProgram();
    }
    // The log texts after the stamp and the " {...} - " part, from line `from` on.
    QStringList LogTexts(qsizetype from) const
    {
        QStringList texts;
        const QStringList& lines = TLogging::Instance()->Lines();
        // section(..., 1) keeps everything after the first separator, so a text that contains "} -
        // " itself stays whole. Callers note the line count beforehand and pass it as `from` to
        // see just the lines added since.
        for (qsizetype i = from; i < lines.size(); ++i)
            texts << lines[i].section(QStringLiteral("} - "), 1);
        return texts;
    }
    // The HELP button of a row, looked up on its own page: other pages use some of these names
    // for buttons of their own.
    QPushButton* Button(const char* name) const
    {
        const THelpButtonRow* row = FindHelpButton(QLatin1String(name));
        ReachEveryPage(*Window);
        // An unknown name gives no row and so no page, and the loop below then runs over an empty
        // list. The caller gets null for an unknown name, a missing page and a page without such a
        // button alike.
        QWidget* page = row ? Window->findChild<QWidget*>(QLatin1String(row->Page)) : nullptr;
        for (QPushButton* b : page ? page->findChildren<QPushButton*>(QLatin1String(name)) : QList<QPushButton*>{})
            if (b->text() == "HELP")
                return b;
        return nullptr;
    }
    // Selects the converter (level 1) or its first child (level 2) and clicks the button.
    void ClickFor(TBaseConverter* converter, int level, const char* button)
    {
        TTreeNode* node = converter->GetTreeNode();
        // Level 2 falls back to the converter's own node when it has no children, so a test that
        // needs a child has to add it before calling this.
        Window->ProjectTree->Select(level == 2 && node->Count() ? node->Item(0) : node);
        QPushButton* b = Button(button);
        // Checked before the click, because a null button would crash the run. The assertion
        // returns from this helper only, and the calling test goes on.
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }

    // Set while the fixture is constructed, before SetUp runs, so the program starts as the older
    // edition. A test can lay another TScopedEdition over it.
    TScopedEdition Older{Edition2020()};
    std::unique_ptr<TwinMain> Window;
    std::vector<QUrl> Opened;
    // Declared after Opened, which its callback fills, so the hook is gone before the vector is
    // destroyed.
    TScopedUrlOpenHook Hook{[this](const QUrl& url) { Opened.push_back(url); }};
};

} // namespace

TEST_F(OlderHelp, EachButtonLogsAndOpensTheTopicOfTheModel)
{
    // Three topics get an entry: one m-bus type and the 2SSR module are sent to other page names,
    // and "none" switches DMX off. Topics without an entry use their own name as the page, as type
    // 0 does with MBUS-MODBUS.
    Open("[Help]\r\nBaseAddress=" + Base + "\r\nMBUS-ETH=MBus_Ethernet\r\n2SSR=Slim_2SSR\r\nDMX=none\r\n");
    struct TCase {
        int TypeCode;
        int Level;
        const char* Button;
        const char* Log;
        const char* Page;   // null: nothing opened
    };
    // Buttons shared by several types show that the type code picks the topic: Button16 gives 64DI
    // for type 74 and S16DI8RO for type 116. Types 101 and 110 open nothing although no entry
    // switches them off, and their log line comes all the same.
    const TCase cases[] = {
        {0, 1, "Button4", "m-bus meter help", "MBUS-MODBUS"},
        {62, 1, "Button4", "m-bus meter help", "MBus_Ethernet"},
        {64, 2, "Button5", "m-bus meter help", "MBUS-MODBUS-METER"},
        {2, 1, "Button6", "DALI help", "DALI"},
        {3, 2, "Button7", "DALI help", "DALI-LAMP"},
        {6, 1, "Button8", "DMX help", nullptr},          // its page name is "none"
        {91, 1, "Button10", "2RI help", "2RI"},
        {112, 1, "Button11", "KNX help", "KNX"},
        {67, 1, "Button11EO", "KNX help", "ENOCEAN"},
        {95, 1, "Button12", "1RO help", "1RO"},
        {107, 1, "Button13", "1LED help", "1LED"},
        {71, 1, "help2RTD", "2RTD help", "2RTD"},
        {74, 1, "Button16", "16DI8RO help", "64DI"},
        {116, 1, "Button16", "16DI8RO help", "S16DI8RO"},
        {18, 1, "Button500", "KNX MB/RTU MASTER help", "KNX-MBMASTER"},
        {93, 1, "Button4DI10", "4DI help", "4DI"},
        {97, 1, "ButtonSLIMIOs12", "SLIMIOs help", "2RO"},
        {98, 1, "ButtonSLIMIOs12", "SLIMIOs help", "Slim_2SSR"},
        {101, 1, "ButtonSLIMIOs12", "SLIMIOs help", nullptr},
        {110, 1, "ButtonSLIMIOs12", "SLIMIOs help", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Button << " type " << c.TypeCode);
        // A new project for each row keeps the devices of earlier rows out of the tree.
        Window->ProjectTree->NewProject();
        TBaseConverter* converter = Window->ProjectTree->AddDevice(c.TypeCode);
        if (c.Level == 2) {
            // Level 2 needs a child node to select: a meter under an m-bus converter, a lamp under
            // a DALI one.
            if (auto* mbus = dynamic_cast<TMBusConverter*>(converter))
                mbus->Meters.AddMeter(converter->GetTreeNode(), 1);
            else if (auto* dali = dynamic_cast<TDaliConverter*>(converter))
                dali->lamps->Add(converter->GetTreeNode(), 0);
        }
        Opened.clear();
        ClickFor(converter, c.Level, c.Button);
        // The mark lies between the two clicks, so the log check sees the second click alone,
        // while Opened was cleared before the first and counts both.
        const qsizetype from = TLogging::Instance()->Lines().size();
        ClickFor(converter, c.Level, c.Button);
        // Comparing the whole list proves that the click wrote exactly one line, not merely that
        // the text occurs.
        EXPECT_EQ(LogTexts(from), QStringList{QLatin1String(c.Log)});
        if (c.Page) {
            ASSERT_EQ(Opened.size(), 2u); // two clicks open the page twice
            EXPECT_EQ(Opened.back().toString(), Base + QLatin1String(c.Page));
        } else {
            // A topic without a page is no error: the click logs its usual line and nothing else.
            EXPECT_TRUE(Opened.empty());
        }
    }
}

TEST_F(OlderHelp, AWrongLevelLogsOnceAndOpensNothing)
{
    // Without a [Help] section the built-in defaults apply.
    Open("");
    auto* mbus = dynamic_cast<TMBusConverter*>(Window->ProjectTree->AddDevice(1));
    // The meter gives the converter a child, so the wrong level below comes from the selection and
    // not from an empty device.
    mbus->Meters.AddMeter(mbus->GetTreeNode(), 3);
    Window->ProjectTree->Select(mbus->GetTreeNode());
    const qsizetype from = TLogging::Instance()->Lines().size();
    // The meter page's button asks for a meter node; a converter node is selected.
    Button("Button5")->click();
    EXPECT_EQ(LogTexts(from), QStringList{"m-bus meter help"});
    EXPECT_TRUE(Opened.empty());
    // With the defaults every topic has a placeholder page of its own name.
    Button("Button4")->click();
    ASSERT_EQ(Opened.size(), 1u);
    // Only the end and the scheme are checked, which leaves the default base address free to
    // change.
    EXPECT_TRUE(Opened[0].toString().endsWith("/MBUS-MODBUS"));
    EXPECT_EQ(Opened[0].scheme(), "https");
}

TEST_F(OlderHelp, ProjectPageButtonOpensProjectTopicWithoutLogLine)
{
    Open("[Help]\r\nBaseAddress=" + Base + "\r\n");
    // The root node stands for the project itself and belongs to no converter, so this topic
    // depends on no type code.
    Window->ProjectTree->Select(Window->ProjectTree->Root());
    const qsizetype from = TLogging::Instance()->Lines().size();
    Button("Button9")->click();
    // The converter pages' buttons write a line for each click; this one must stay silent.
    EXPECT_TRUE(LogTexts(from).isEmpty());
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0].toString(), Base + "PROJECT");
    auto* memo = Window->findChild<QPlainTextEdit*>("Memo1");
    ASSERT_NE(memo, nullptr);
    // A block is a paragraph of the document, so the count does not change with the width at which
    // lines wrap.
    EXPECT_EQ(memo->document()->blockCount(), 14);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_FALSE(memo->isEnabled());
}

// Settings are outside input: a file address or a program name is never handed to the desktop.
TEST_F(OlderHelp, AddressesThatAreNoWebAddressesAreRefused)
{
    struct TCase {
        const char* Base;
        const char* Page;
    };
    // Scheme and host both count: file, ftp and javascript fail on the scheme, while "https:" with
    // page "x" gives "https:x", which has the right scheme but names no host.
    const TCase cases[] = {{"file:///usr/bin/", "xterm"}, {"", "calc.exe"}, {"ftp://host/", "x"},
                           {"https:", "x"}, {"javascript:", "alert(1)"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Base);
        // The window is destroyed before the settings and the log it uses are released. Both are
        // created anew by the next Open, so each row reads its own ini and starts a fresh log.
        Window.reset();
        TSettings::Release();
        TLogging::Release();
        Open(QStringLiteral("[Help]\r\nBaseAddress=%1\r\nDALI=%2\r\n").arg(c.Base, c.Page));
        TBaseConverter* dali = Window->ProjectTree->AddDevice(2);
        Opened.clear();
        const qsizetype from = TLogging::Instance()->Lines().size();
        ClickFor(dali, 1, "Button6");
        EXPECT_TRUE(Opened.empty());
        const QStringList texts = LogTexts(from);
        // The usual line is still written first and the refusal follows it; the fixed size also
        // keeps the two index reads below in range.
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(texts[0], "DALI help");
        EXPECT_TRUE(texts[1].startsWith("ERROR: Not a web address: ")) << texts[1].toStdString();
    }
    // The rule is asked directly as well: a mail address is refused, while an upper-case scheme
    // and an escaped blank are accepted.
    EXPECT_FALSE(IsWebAddress("mailto:a@b.c"));
    EXPECT_TRUE(IsWebAddress("HTTP://example.com/a%20b"));
}

TEST_F(OlderHelp, HelpCommandFollowsTheUserLanguage)
{
    struct TCase {
        QLocale::Language Language;
        QString Expected;
    };
    // German users get the base address without its trailing slash, and the others get OwnHelp.
    // French is there to show that the rule asks for German or not, rather than for English.
    const TCase cases[] = {{QLocale::German, "https://wiki.example.com/help"},
                           {QLocale::English, "https://example.com/brimlet.html"},
                           {QLocale::French, "https://example.com/brimlet.html"}};
    for (const TCase& c : cases) {
        Window.reset();
        TSettings::Release();
        // In force before the window is built and still in force when the command is triggered, so
        // it holds whichever moment the language is read at.
        TScopedUserLanguage language(c.Language);
        Open("[Help]\r\nBaseAddress=" + Base + "\r\nOwnHelp=https://example.com/brimlet.html\r\n");
        auto* action = Window->findChild<QAction*>("actShowHelp");
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isEnabled());
        const QList<QAction*> tools = Window->ProjectToolBar->actions();
        const qsizetype at = tools.indexOf(action);
        // Guards the reads at at - 1 and at - 2, and also catches the -1 that indexOf returns for
        // an action missing from the bar.
        ASSERT_GE(at, 2);
        EXPECT_TRUE(tools[at - 1]->isSeparator());
        EXPECT_EQ(tools[at - 2]->objectName(), "actPrintProjectReport");
        // The help command is last but one, with support after it; the exact size makes the read
        // at at + 1 valid.
        ASSERT_EQ(tools.size(), at + 2);
        EXPECT_EQ(tools[at + 1], Window->actSupport);
        Opened.clear();
        const qsizetype from = TLogging::Instance()->Lines().size();
        action->trigger();
        ASSERT_EQ(Opened.size(), 1u);
        EXPECT_EQ(Opened[0].toString(), c.Expected);
        EXPECT_TRUE(LogTexts(from).isEmpty());
    }
    // No own help address: the command is disabled.
    Window.reset();
    TSettings::Release();
    TScopedUserLanguage english(QLocale::English);
    Open("[Help]\r\nOwnHelp=\r\n");
    // The command exists and is merely disabled, unlike in the current build, where it cannot be
    // found at all.
    EXPECT_FALSE(Window->findChild<QAction*>("actShowHelp")->isEnabled());
}

// On the desktop: a HELP button and the tool bar's help hand their address to the desktop's
// opener (a stand-in); where no browser takes it (xdg-open ends with 3), the box shows the
// address to copy, and the support command beside them does the same for its mail address.
TEST_F(OlderHelp, OnTheDesktopAnAddressNoBrowserTookIsShown)
{
    // English makes the tool bar's command use OwnHelp, the address the second row expects.
    TScopedUserLanguage english(QLocale::English);
    Open("[Help]\r\nBaseAddress=" + Base + "\r\nOwnHelp=https://example.com/brimlet.html\r\n");
    // An empty hook takes the place of the fixture's recording one for this test, so addresses
    // travel the real way to the desktop's opener. That is why Opened must still be empty at the
    // end.
    TScopedUrlOpenHook desktop{TUrlOpenHook()};
    TBaseConverter* mbus = Window->ProjectTree->AddDevice(0);
    const struct {
        const char* What;
        std::function<void()> Run;
        QString Address;
        const char* Box;
    } commands[] = {
        {"HELP button", [&] { ClickFor(mbus, 1, "Button4"); }, Base + "MBUS-MODBUS", "No web browser"},
        {"tool bar help", [&] { Window->findChild<QAction*>("actShowHelp")->trigger(); },
         "https://example.com/brimlet.html", "No web browser"},
        {"support", [&] { Window->actSupport->trigger(); }, "mailto:" + TwinMain::SupportMailAddress(),
         "No mail program"},
    };
    for (const auto& command : commands) {
        for (const int status : {0, 3}) {
            SCOPED_TRACE(testing::Message() << command.What << ", opener ends with " << status);
            TStandInOpener opener(status);
            // Has to exist before the command runs, since it answers the box that would otherwise
            // wait for a user.
            TScriptedDialogs dialogs;
            command.Run();
            // The opener is a process of its own and its exit status arrives later; looking for
            // the box before it has ended would find none in either case.
            ASSERT_TRUE(WaitForOpeners());
            ASSERT_EQ(opener.Runs().size(), 1u);
            EXPECT_EQ(opener.Runs()[0].Address, command.Address);
            if (status == 0) {
                EXPECT_TRUE(dialogs.Boxes.empty());
                continue;
            }
            ASSERT_EQ(dialogs.Boxes.size(), 1u);
            const TMessageBoxRequest& box = dialogs.Boxes[0];
            EXPECT_TRUE(box.SelectableText);
            EXPECT_TRUE(box.Text.startsWith(QLatin1String(command.Box))) << box.Text.toStdString();
            // "mailto:" is 7 characters long, so mid(7) leaves the bare mail address. That is the
            // form the box shows, while the opener gets the full one.
            const QString shown = command.Address.startsWith("mailto:") ? command.Address.mid(7) : command.Address;
            // The blank lines around it set the address apart as a paragraph of its own.
            EXPECT_TRUE(box.Text.contains("\n\n" + shown + "\n\n")) << box.Text.toStdString();
        }
    }
    EXPECT_TRUE(Opened.empty());
}

TEST_F(OlderHelp, CurrentBuildHasNoButtonsNoCommandAndNoPanel)
{
    // Laid over the fixture's older edition before Open, because the edition decides what the
    // window is built with.
    TScopedEdition current(Edition2025());
    Open("[Help]\r\nBaseAddress=" + Base + "\r\n");
    for (const THelpButtonRow& row : HelpButtonRows())
        EXPECT_EQ(Button(row.Button), nullptr) << row.Button;
    EXPECT_EQ(Window->findChild<QAction*>("actShowHelp"), nullptr);
    EXPECT_EQ(Window->findChild<QWidget*>("DaliOldTestPanel"), nullptr);
    EXPECT_EQ(Window->findChild<QWidget*>("Memo1"), nullptr);
    EXPECT_EQ(Window->findChild<QWidget*>("PortScanContainer"), nullptr);
    // The table of buttons does not depend on the edition; only the controls do. The null results
    // above therefore come from missing buttons and not from missing rows.
    for (const THelpButtonRow& row : HelpButtonRows())
        EXPECT_NE(FindHelpButton(QLatin1String(row.Button)), nullptr);
    // The std::string makes this a comparison of text instead of pointers. Type 65 has no topic on
    // Button4, and the answer for that is null.
    EXPECT_EQ(HelpTopicOf(*FindHelpButton("Button4DI10"), 92), std::string("4DI"));
    EXPECT_EQ(HelpTopicOf(*FindHelpButton("Button4"), 65), nullptr);
}

// The DALI gateway page of the older build carries its HELP button and, at its foot, the test
// panel. BRIMLET_SCREENSHOT_DIR=<folder> keeps pictures of the page and of a module page (to look
// at them under a real X server).
TEST_F(OlderHelp, DaliPageCarriesButtonAndTestPanel)
{
    Open("");
    Window->resize(1100, 900);
    Window->show();
    TBaseConverter* dali = Window->ProjectTree->AddDevice(2);
    Window->ProjectTree->Select(dali->GetTreeNode());
    // Lets the pending show and layout events run, so the page is laid out before it is examined
    // or photographed.
    QApplication::processEvents();
    QWidget* page = Window->findChild<QWidget*>("tsDali");
    ASSERT_NE(page, nullptr);
    QWidget* panel = page->findChild<QWidget*>("DaliOldTestPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(Button("Button6"), nullptr);
    // The height is that of the inner panel, the same 145 the panel's own test expects.
    EXPECT_EQ(panel->findChild<QWidget*>("DaliTestPanel")->height(), 145);
    // The checks end here in an ordinary run; the rest only takes pictures.
    const QString keep = qEnvironmentVariable("BRIMLET_SCREENSHOT_DIR");
    if (!keep.isEmpty()) {
        Window->grab().save(keep + "/older_dali_page.png");
        panel->grab().save(keep + "/older_dali_panel.png");
        // Takes the button's parent, so the picture shows the button in its surroundings.
        Button("Button6")->parentWidget()->grab().save(keep + "/older_dali_help.png");
        // Another page comes up once a device of its kind is added and selected, and the events
        // must run again before the grab, or the picture could still show the page before.
        TBaseConverter* slim = Window->ProjectTree->AddDevice(97);
        Window->ProjectTree->Select(slim->GetTreeNode());
        QApplication::processEvents();
        Window->grab().save(keep + "/older_slimio_page.png");
        TBaseConverter* mbus = Window->ProjectTree->AddDevice(61);
        Window->ProjectTree->Select(mbus->GetTreeNode());
        QApplication::processEvents();
        Window->grab().save(keep + "/older_mbus_page.png");
        Window->ProjectTree->Select(Window->ProjectTree->Root());
        QApplication::processEvents();
        Window->grab().save(keep + "/older_project_page.png");
    }
}
