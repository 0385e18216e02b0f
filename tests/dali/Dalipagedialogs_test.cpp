// The DALI gateway page's four commissioning commands: each clears the status bar, hands the
// selected gateway to its dialog (made once with the page) and shows it modally.
#include "Dalicommissioning.h"

#include "dali/ui/Dalipage.h"
#include "dali/ui/Editdaligroups.h"
#include "dali/ui/Initdalilamps.h"
#include "dali/ui/Initdalilamps24.h"
#include "dali/ui/Reorderdalilamps.h"
#include "platform/Edition.h"

#include "support/LocalTcpServer.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QCoreApplication>
#include <QTreeWidget>

#include <functional>

using namespace dalitest;

namespace {

class THost : public TRecordingPageHost {
public:
    void ShowStatus(TBaseConverter* sender, const QString& text, int progress) override
    {
        Status << QStringLiteral("%1|%2|%3").arg(sender ? 1 : 0).arg(text).arg(progress);
    }
    QStringList Status;
};

} // namespace

TEST(DaliPageDialogs, EachCommandShowsItsDialogWithTheSelectedGateway)
{
    TDaliLineFixture line;
    THost host;
    host.Selected = &line.Converter;
    TDaliPage page(host, nullptr);
    struct TCase {
        QAction* TDaliPage::*Action;
        const char* Dialog;
    };
    const TCase cases[] = {
        {&TDaliPage::actDaliLampInitNew, "TwinInitDaliLamp"},
        {&TDaliPage::actDaliLampInit24New, "TwinInitDaliLamp24"},
        {&TDaliPage::acReorderLamps, "TwinReorderDaliLamps"},
        {&TDaliPage::acEditGroups, "TwinEditDaliGroups"},
    };
    std::vector<QDialog*> shown;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Dialog);
        host.Status.clear();
        TDaliConverter* handed = nullptr;
        line.Dialogs.RunDialog([&](QDialog& dialog) {
            shown.push_back(&dialog);
            if (auto* d = qobject_cast<TDaliAddressingDialog*>(&dialog))
                handed = d->Converter;
            else if (auto* r = qobject_cast<TwinReorderDaliLamps*>(&dialog))
                handed = r->Converter;
            else if (auto* g = qobject_cast<TwinEditDaliGroups*>(&dialog))
                handed = g->Converter;
            return int(QDialog::Accepted);
        });
        (page.*c.Action)->trigger();
        ASSERT_FALSE(line.Dialogs.Dialogs.empty());
        EXPECT_EQ(line.Dialogs.Dialogs.back(), QLatin1String(c.Dialog));
        EXPECT_EQ(handed, &line.Converter);
        EXPECT_EQ(host.Status, QStringList{QStringLiteral("0||0")});
    }
    EXPECT_EQ(shown, (std::vector<QDialog*>{page.winInitDaliLamp, page.winInitDaliLamp24, page.winReorderDaliLamps,
                                            page.winEditDaliGroups}));
    // The same dialogs again: made once.
    line.Dialogs.RunDialog([](QDialog&) { return int(QDialog::Rejected); });
    page.acReorderLamps->trigger();
    EXPECT_EQ(line.Dialogs.Dialogs.size(), 5u);
    EXPECT_TRUE(host.Errors.isEmpty());
    EXPECT_FALSE(line.Converter.IsOpen());
}

TEST(DaliPageDialogs, NoGatewaySelectedShowsNoDialog)
{
    TDaliLineFixture line;
    THost host;
    TDaliPage page(host, nullptr);
    page.acEditGroups->trigger();
    EXPECT_TRUE(line.Dialogs.Dialogs.empty());
    EXPECT_EQ(host.Errors, QStringList{QStringLiteral("No device selected!")});
}

// A gateway that cannot be reached: the error box, the status bar cleared of its connection
// text, and neither dialog that works on the gateway opens.
TEST(DaliPageDialogs, AnUnreachableGatewayOpensNoDialogAndClearsTheStatus)
{
    TDaliLineFixture line;
    line.Converter.SetPort(QString::number(TLocalTcpServer::UnusedPort()));
    THost host;
    host.Selected = &line.Converter;
    TDaliPage page(host, nullptr);
    for (QAction* action : {page.acReorderLamps, page.acEditGroups}) {
        SCOPED_TRACE(action->objectName().toStdString());
        host.Status.clear();
        line.Dialogs.Boxes.clear();
        line.Dialogs.Answer(TMsgResult::Ok);
        action->trigger();
        EXPECT_TRUE(line.Dialogs.Dialogs.empty());
        ASSERT_EQ(line.Dialogs.Boxes.size(), 1u);
        EXPECT_EQ(line.Dialogs.Boxes[0].Caption, QStringLiteral("Error"));
        ASSERT_FALSE(host.Status.isEmpty());
        EXPECT_EQ(host.Status.back(), QStringLiteral("0||0"));
        EXPECT_FALSE(line.Converter.IsOpen());
        EXPECT_FALSE(UserActionActive);
    }
    EXPECT_FALSE(page.winReorderDaliLamps->isVisible());
    EXPECT_FALSE(page.winEditDaliGroups->isVisible());
}

// Both dialogs that hold the gateway close from the mouse (the "Close" button) and from the
// keyboard (its mnemonic; ESC too where ESC stops nothing), and let the gateway go.
TEST(DaliPageDialogs, GatewayDialogsCloseFromMouseAndKeyboard)
{
    TDaliLineFixture line;
    THost host;
    TwinReorderDaliLamps reorder;
    TwinEditDaliGroups groups(host);
    struct TWay {
        const char* Name;
        std::function<void(TDaliGatewayDialog&)> Close;
        bool ReorderOnly;
    };
    const TWay ways[] = {
        {"mouse", [](TDaliGatewayDialog& d) { QTest::mouseClick(d.btnClose, Qt::LeftButton); }, false},
        {"Alt+C", [](TDaliGatewayDialog& d) { QTest::keyClick(&d, Qt::Key_C, Qt::AltModifier); }, false},
        {"Esc", [](TDaliGatewayDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, true},
    };
    for (TDaliGatewayDialog* dialog : std::initializer_list<TDaliGatewayDialog*>{&reorder, &groups})
        for (const TWay& way : ways) {
            if (way.ReorderOnly && dialog != &reorder)
                continue;
            SCOPED_TRACE(dialog->objectName().toStdString() + " " + way.Name);
            dialog->SetConverter(&line.Converter);
            dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            // The keyboard reaches the active window (a display server without a window manager
            // activates none by itself).
            QApplication::setActiveWindow(dialog);
            ASSERT_TRUE(line.Converter.IsOpen());
            way.Close(*dialog);
            // A mnemonic clicks its button the way a mouse click looks (a short press shown).
            EXPECT_TRUE(QTest::qWaitFor([dialog] { return !dialog->isVisible(); }));
            EXPECT_FALSE(line.Converter.IsOpen());
            EXPECT_FALSE(UserActionActive);
        }
}

TEST(DaliPageDialogs, TheOlderBuildCommissionsLampsOnly)
{
    TScopedEdition older(Edition2020());
    TDaliLineFixture line(2);
    THost host;
    host.Selected = &line.Converter;
    TDaliPage page(host, nullptr);
    EXPECT_EQ(page.winInitDaliLamp24, nullptr);
    EXPECT_EQ(page.actDaliLampInit24New, nullptr);
    EXPECT_EQ(page.findChild<QAction*>("actDaliLampInit24New"), nullptr);
    line.Dialogs.RunDialog([](QDialog&) { return int(QDialog::Rejected); });
    page.actDaliLampInitNew->trigger();
    EXPECT_EQ(line.Dialogs.Dialogs.size(), 1u);
}

// Pictures of the four dialogs for a look by eye (under a real display server).
TEST(DaliPageDialogs, Screenshots)
{
    const QByteArray folder = qgetenv("DALI_DIALOG_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP();
    TDaliLineFixture line;
    THost host;
    TwinInitDaliLamp lamps;
    TwinInitDaliLamp24 devices;
    TwinReorderDaliLamps reorder;
    TwinEditDaliGroups groups(host);
    groups.Row(0)->setText(TwinEditDaliGroups::ColumnDesired, QStringLiteral("1,3-5"));
    for (QDialog* dialog : std::initializer_list<QDialog*>{&lamps, &devices, &reorder, &groups}) {
        dialog->show();
        QCoreApplication::processEvents();
        dialog->grab().save(QString::fromLocal8Bit(folder) + "/" + dialog->objectName() + ".png");
        dialog->hide();
    }
}
