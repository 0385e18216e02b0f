// The DALI gateway page's four commissioning commands: each clears the status bar, hands the
// selected gateway to its dialog (made once with the page) and shows it modally.
#include "Dalicommissioning.h"

#include "dali/ui/Dalipage.h"
#include "dali/ui/Editdaligroups.h"
#include "dali/ui/Initdalilamps.h"
#include "dali/ui/Initdalilamps24.h"
#include "dali/ui/Reorderdalilamps.h"
#include "platform/Edition.h"

#include <QAction>
#include <QCoreApplication>
#include <QTreeWidget>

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
