// The address opener: what reaches the desktop, and what the user sees when no program on the
// desktop takes the address (no web browser, no mail program).

#include "platform/ui/Urlopener.h"
#include "support/ScriptedDialogs.h"

#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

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

} // namespace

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
