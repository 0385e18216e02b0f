// The older build's M-Bus gateways in the project: the Ethernet gateways' own class (factory,
// meter paste between classes, converter paste, project file, report) and the query-timeout
// edit that refuses 0. Every case runs in both editions where the builds differ.

#include "app/Project.h"
#include "app/Projectreport.h"
#include "comm/ui/Familypage.h"
#include "mbus/Mbusconverter.h"
#include "mbus/Mbusconvertereth.h"
#include "mbus/ui/Mbuspage.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "support/RecordingPageHost.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <typeinfo>

namespace {

bool IsEthernetClass(const TBaseConverter* c) { return c && typeid(*c) == typeid(TMBusConverterETH); }
bool IsPlainMBus(const TBaseConverter* c) { return c && typeid(*c) == typeid(TMBusConverter); }

TMBusConverter& MBus(TBaseConverter* c) { return dynamic_cast<TMBusConverter&>(*c); }

class OlderMBus : public ::testing::TestWithParam<bool> {
protected:
    bool Older() const { return GetParam(); }
    TScopedEdition Scope{GetParam() ? Edition2020() : Edition2025()};
};

std::string EditionName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Older" : "Current"; }

} // namespace

TEST_P(OlderMBus, EthernetGatewaysGetTheirOwnClassOnlyInTheOlderBuild)
{
    TProjectTree tree;
    for (int code : {0, 1, 8, 9})
        EXPECT_TRUE(IsPlainMBus(tree.AddDevice(code))) << code;
    for (int code : {61, 62, 63, 64}) {
        TBaseConverter* c = tree.AddDevice(code);
        EXPECT_EQ(IsEthernetClass(c), Older()) << code;
        EXPECT_EQ(IsPlainMBus(c), !Older()) << code;
        EXPECT_EQ(c->GetDevice(), "MB/TCP");
    }
    EXPECT_EQ(MBus(tree.GetConverter(4)).MaxMeters(), 2);
    EXPECT_EQ(MBus(tree.GetConverter(7)).MaxMeters(), 48);
    const int before = tree.GetConverterCount();
    EXPECT_THROW(tree.AddDevice(65), Exception);
    EXPECT_EQ(tree.GetConverterCount(), before);
}

// A meter goes only between converters of one class: the older build keeps the Ethernet and the
// serial gateways' meters apart, the current build lets them cross.
TEST_P(OlderMBus, MetersPasteOnlyBetweenGatewaysOfOneClass)
{
    struct TCase {
        int From, To;
        bool OlderPastes;
    };
    const TCase cases[] = {{0, 61, false}, {61, 0, false}, {61, 64, true}, {9, 1, true}, {64, 8, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " -> " << c.To);
        TProjectTree tree;
        auto& from = MBus(tree.AddDevice(c.From));
        auto& to = MBus(tree.AddDevice(c.To));
        TMBusMeter* meter = from.Meters.AddMeter(from.GetTreeNode(), 12);
        tree.Select(meter->TreeNode);
        ASSERT_TRUE(tree.Copy());
        tree.Select(to.GetTreeNode());
        const bool pastes = Older() ? c.OlderPastes : true;
        EXPECT_EQ(tree.CanPaste(), pastes);
        tree.Paste();
        ASSERT_EQ(to.Meters.Count(), pastes ? 1 : 0);
        if (pastes) {
            EXPECT_EQ(to.Meters.GetMeter(0)->PrimaryAddress, 12);
        }
    }
}

TEST_P(OlderMBus, PastedEthernetGatewayKeepsClassSettingsAndMeters)
{
    TProjectTree tree;
    auto& source = MBus(tree.AddDevice(62));
    source.SetMBusTimeout(700);
    source.SetMBusPollTimeout(0);
    source.SetMBusBaudIndex(3);
    source.Meters.AddMeter(source.GetTreeNode(), 4)->SetName("Water");
    source.Meters.AddMeter(source.GetTreeNode(), 5)->SetName("Heat");
    tree.Select(source.GetTreeNode());
    ASSERT_TRUE(tree.Copy());
    tree.Select(tree.Root());
    tree.Paste();
    ASSERT_EQ(tree.GetConverterCount(), 2);
    TBaseConverter* copy = tree.GetConverter(1);
    EXPECT_EQ(IsEthernetClass(copy), Older());
    auto& pasted = MBus(copy);
    EXPECT_EQ(pasted.GetTypeCode(), 62);
    EXPECT_EQ(pasted.MBusTimeout, 700);
    EXPECT_EQ(pasted.MBusPollTimeout, 0);
    EXPECT_EQ(pasted.MBusBaudCode, 3);
    ASSERT_EQ(pasted.Meters.Count(), 2);
    EXPECT_EQ(pasted.Meters.GetMeter(1)->Caption, "Heat");
    EXPECT_EQ(pasted.GetTreeNode()->Count(), 2);
}

TEST_P(OlderMBus, SavedEthernetGatewaysOpenAgainInTheirClass)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("project.bpj");
    {
        TProjectTree tree;
        for (int code : {61, 62, 63, 64, 8})
            MBus(tree.AddDevice(code)).Meters.AddMeter(nullptr, uint8_t(code));
        tree.SetFileName(file);
        ASSERT_TRUE(tree.SaveToFile());
    }
    TProjectTree tree;
    tree.SetFileName(file);
    ASSERT_TRUE(tree.LoadFromFile()) << tree.LoadError().toStdString();
    ASSERT_EQ(tree.GetConverterCount(), 5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(IsEthernetClass(tree.GetConverter(i)), Older()) << i;
        EXPECT_EQ(MBus(tree.GetConverter(i)).Meters.Count(), 1) << i;
    }
    EXPECT_TRUE(IsPlainMBus(tree.GetConverter(4)));
}

TEST_P(OlderMBus, ReportPrintsTheMetersOfAnEthernetGateway)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    TProjectTree tree;
    auto& eth = MBus(tree.AddDevice(63));
    eth.SetName("Basement");
    eth.Meters.AddMeter(eth.GetTreeNode(), 21)->SetName("Cold water");
    TProjectReport report;
    report.Build(tree, QStringLiteral("Brimlet"));
    const QString pdf = dir.filePath("report.pdf");
    ASSERT_TRUE(report.PrintToPdf(pdf));
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Cold water")) << text.toStdString();
    EXPECT_TRUE(text.contains("Primary address:")) << text.toStdString();
}

// Leaving the query-timeout edit: a text that is no number stands for 65535; a number the 16 bits
// cannot hold is refused with the "Error" box naming the field and its range, and the old value
// comes back into the edit; whatever was typed, the edit then shows the value stored. The older build reads "$10" as hexadecimal and refuses 0 with its own
// box and an "ERROR" line; the current build reads decimal numbers only and stores 0 as 1.
TEST_P(OlderMBus, TimeoutEditRefusesWhatItCannotHold)
{
    constexpr int Range = -1;   // refused: out of range
    constexpr int Zero = -2;    // refused by the older build's rule for 0 (the current build stores 1)
    struct TCase {
        const char* Text;
        int Current;
        int Older;
    };
    const TCase cases[] = {{"0", 1, Zero},          {"65536", Range, Range},       {"70000", Range, Range},
                           {"-1", Range, Range},    {"99999999999", Range, Range}, {"", 65535, 65535},
                           {"x", 65535, 65535},     {"$10", 65535, 16},            {"0x10", 65535, 16},
                           {"1", 1, 1},             {" 12", 12, 12},               {"65535", 65535, 65535}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TProjectTree tree;
        auto& mbus = MBus(tree.AddDevice(61));
        mbus.SetMBusTimeout(300);
        TRecordingPageHost host;
        host.Selected = &mbus;
        TMBusPage page(host, nullptr);
        host.Shown = &page;
        page.txtMBusTimeout->setText(QString::fromLatin1(c.Text));
        TScriptedDialogs dialogs;
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(page.txtMBusTimeout, &out);

        const int expected = Older() ? c.Older : c.Current;
        EXPECT_EQ(mbus.MBusTimeout, expected < 0 ? 300 : expected);
        ASSERT_FALSE(host.Lines.Lines.isEmpty());
        EXPECT_EQ(host.Lines.Lines.first(), "changing m-bus timeout: 300");
        EXPECT_TRUE(host.Errors.isEmpty());
        if (expected < 0) {
            ASSERT_EQ(dialogs.Boxes.size(), 1u);
            EXPECT_EQ(dialogs.Boxes[0].Caption, "Error");
            EXPECT_EQ(dialogs.Boxes[0].Icon, TMsgIcon::Error);
            EXPECT_EQ(page.txtMBusTimeout->text(), "300");
        }
        if (expected == Zero) {
            EXPECT_EQ(dialogs.Boxes[0].Text, "M-Bus timeout has to be greater than 0!");
            EXPECT_EQ(host.Lines.Lines, QStringList({"changing m-bus timeout: 300",
                                                     "ERROR: M-Bus timeout has to be greater than 0!"}));
        } else if (expected == Range) {
            // The older build names the range it takes: 0 is not in it.
            EXPECT_EQ(dialogs.Boxes[0].Text,
                      QStringLiteral("M-Bus timeout: '%1' does not fit. Enter a whole number from %2 to 65535.")
                          .arg(QString::fromLatin1(c.Text).trimmed())
                          .arg(Older() ? 1 : 0));
            EXPECT_EQ(host.Lines.Lines.size(), 1);
        } else {
            EXPECT_TRUE(dialogs.Boxes.empty());
            EXPECT_EQ(host.Lines.Lines.size(), 1);
            // The edit shows the timeout stored, not the text typed.
            EXPECT_EQ(page.txtMBusTimeout->text(), QString::number(expected));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, OlderMBus, ::testing::Bool(), EditionName);

#include "comm/ui/Frametestbench.h"

#include <QTableWidget>

// The older build's test bench: its own column widths, and the value column's header right-aligned
// like the values below it (the view's item margin keeps the text off the cell's right edge).
TEST_P(OlderMBus, TestBenchColumnsAndValueHeader)
{
    TMBusConverter mbus(0);
    mbus.Meters.AddMeter(nullptr, 1)->Datapoints.AddDatapoint(0);
    TfrmTestBench bench;
    bench.SetConverter(&mbus);
    bench.SetupValueGrid();
    const std::array<int, 5> older{100, 150, 200, 200, 200};
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ(bench.Grid().ColWidth(col), Older() ? older[size_t(col)] : 200) << col;
    const Qt::Alignment expected = Older() ? Qt::AlignRight : Qt::AlignLeft;
    ASSERT_NE(bench.ValueGrid->horizontalHeaderItem(4), nullptr);
    EXPECT_EQ(Qt::Alignment(bench.ValueGrid->horizontalHeaderItem(4)->textAlignment()) & Qt::AlignHorizontal_Mask,
              expected);
    EXPECT_EQ(bench.ValueGrid->horizontalHeaderItem(4)->text(), "Current value");
    EXPECT_EQ(Qt::Alignment(bench.ValueGrid->horizontalHeaderItem(0)->textAlignment()) & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    // Twice: the same layout.
    bench.SetupValueGrid();
    EXPECT_EQ(bench.Grid().ColWidth(1), Older() ? 150 : 200);
}
