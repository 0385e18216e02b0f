// Test mode of the main window on the M-Bus gateways of both groups, against the gateway model:
// entering verifies the downloaded configuration and polls at once, the grid shows the live
// values row by row, and a read that fails shows question marks and keeps polling.

#include "app/Main.h"
#include "app/Project.h"
#include "comm/ui/Familypage.h"
#include "comm/ui/Frametestbench.h"
#include "mbus/Mbusconverter.h"
#include "mbus/Mbusrecord.h"
#include "platform/Edition.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/MbusGateway.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// One case: a model of the group, the registers the gateway shows and the rows expected.
struct TLiveRow {
    int Row;
    int Col;
    const char* Text;
};

struct TTestModeCase {
    int TypeCode;
    bool OlderBuild;
    int LiveColumn;             // the column a failed read fills with question marks
    const char* Unknown;
    std::vector<std::pair<int, std::vector<uint16_t>>> Registers;
    std::vector<TLiveRow> Rows; // after the first poll
};

const TTestModeCase kCases[] = {
    {121, false, 6, "???",
     {{0, {0xFFFF, 0x0000, 0x0010}}, {9000, {3, 0x5678, 0x1234}}},
     {{1, 0, "4x00001"}, {1, 3, "Flow->*10^-2"}, {1, 5, "WORD:FFFF"}, {1, 6, "-1,0xFFFF"},
      {2, 0, "4x00002"}, {2, 6, "16,0x00000010"}, {4, 6, "3,0x0003 -> Values are valid!"},
      {5, 6, "305419896,0x12345678"}}},
    {9, false, 4, "????",
     {{0, {0xFFFF, 0x0000, 0x3FC0}}, {2000, {3, 0xFFFE, 0xFFFF}}},
     {{1, 0, "4x00001"}, {1, 4, "65535"}, {2, 0, "4x00002"}, {2, 4, "1.50"},
      {3, 0, "4x02001"}, {3, 4, "3  =>  \"Values are valid!\""}, {4, 4, "-2"}}},
    // The older build has only the older group; its test mode is the same.
    {9, true, 4, "????",
     {{0, {0xFFFF, 0x0000, 0x3FC0}}, {2000, {3, 0xFFFE, 0xFFFF}}},
     {{1, 4, "65535"}, {2, 4, "1.50"}, {4, 4, "-2"}}},
};

class MBusTestMode : public ::testing::TestWithParam<TTestModeCase> {
protected:
    void SetUp() override
    {
        const TTestModeCase& c = GetParam();
        if (c.OlderBuild)
            Older.emplace(Edition2020());
        ASSERT_TRUE(Dir.isValid());
        QDir::setCurrent(Dir.path());
        Window = std::make_unique<TwinMain>(QStringList{});
        Converter = static_cast<TMBusConverter*>(Window->ProjectTree->AddDevice(c.TypeCode));
        Gateway.Unit().SetModel(c.TypeCode, 0x4108);
        Gateway.Unit().AddBehaviour<TMBusGatewayModel>(Converter->IsNewerGroup(), Converter->MaxMeters());
        Gateway.Attach(*Converter);

        TMBusMeter* meter = Converter->Meters.AddMeter(Converter->GetTreeNode(), 5);
        TMBusDatapoint* a = meter->Datapoints.AddDatapoint(0);
        a->Caption = QStringLiteral("Flow");
        a->Exponent = -2;
        a->MBDatatype = mdtSInt16;
        a->Datatype = dtSInt16;
        TMBusDatapoint* b = meter->Datapoints.AddDatapoint(1);
        b->MBDatatype = mdtUInt32;
        b->Datatype = dtFloat32;
        // The gateway holds the project's configuration, as after a download.
        Converter->Open(true);
        Converter->DownloadConfig();
        Converter->Close();
        for (const auto& [address, values] : c.Registers)
            Gateway.Unit().SetRegisters(address, values);
        Window->ProjectTree->Select(Converter->GetTreeNode());
    }
    void TearDown() override
    {
        Window.reset();
        QDir::setCurrent(QDir::tempPath());
    }
    TfrmTestBench* Bench() const { return Window->FamilyPage(TPageKind::MBus)->TestBench(); }

    std::optional<TScopedEdition> Older;
    TFakeClock Clock;
    TScriptedDialogs Dialogs;
    QTemporaryDir Dir;
    TFakeGateway Gateway{TFakeLink::ModbusTcp};
    std::unique_ptr<TwinMain> Window;
    TMBusConverter* Converter = nullptr; // owned by the project tree
};

TEST_P(MBusTestMode, LiveRowsThenAFailedReadKeepsPolling)
{
    const TTestModeCase& c = GetParam();
    ASSERT_EQ(Window->CurrentTestBench, Bench());
    const TStringGrid& grid = Bench()->Grid();
    ASSERT_EQ(grid.RowCount(), Converter->GetRegisterCount() + (c.OlderBuild ? 2 : 1));

    Window->actConverterTest->trigger();
    ASSERT_TRUE(Dialogs.Boxes.empty()) << Dialogs.Boxes.front().Text.toStdString();
    ASSERT_TRUE(Window->actConverterTest->isChecked());
    EXPECT_TRUE(Window->TestBenchTimer->isActive());
    EXPECT_TRUE(Converter->IsOpen());
    for (const TLiveRow& r : c.Rows)
        EXPECT_EQ(grid.Cell(r.Col, r.Row).toStdString(), r.Text) << "row " << r.Row << " col " << r.Col;
    // The view shows the grid's texts (its header row as the column captions).
    const TLiveRow& first = c.Rows.front();
    EXPECT_EQ(Bench()->ValueGrid->item(first.Row - 1, first.Col)->text().toStdString(), first.Text);

    // The gateway stops answering: every live cell shows question marks, no box, the poll goes on.
    Gateway.Unit().SetSilent(true);
    Window->TestBenchTimerTimer();
    EXPECT_TRUE(Dialogs.Boxes.empty());
    for (int row = 1; row <= Converter->GetRegisterCount(); ++row)
        EXPECT_EQ(grid.Cell(c.LiveColumn, row), QLatin1String(c.Unknown)) << row;
    EXPECT_EQ(grid.Cell(0, 1), QStringLiteral("4x00001"));
    EXPECT_TRUE(Window->TestBenchTimer->isActive());
    EXPECT_TRUE(Window->actConverterTest->isChecked());

    // Back again: the next tick reads the values anew.
    Gateway.Unit().SetSilent(false);
    Window->TestBenchTimerTimer();
    EXPECT_EQ(grid.Cell(first.Col, first.Row).toStdString(), first.Text);

    Window->actConverterTest->trigger();
    EXPECT_FALSE(Window->actConverterTest->isChecked());
    EXPECT_FALSE(Converter->IsOpen());
    EXPECT_FALSE(Window->TestBenchTimer->isActive());
}

INSTANTIATE_TEST_SUITE_P(Groups, MBusTestMode, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TTestModeCase>& info) {
                             return std::string(info.param.TypeCode > 100 ? "Newer" : "Older")
                                    + (info.param.OlderBuild ? "OlderBuild" : "");
                         });

} // namespace
