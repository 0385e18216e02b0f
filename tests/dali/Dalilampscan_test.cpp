// The lamp state query and the lamp search over a simulated DALI line behind the fake gateway:
// rows, log lines, status texts, the quiescence bracket, the search's waits and the lamps it
// takes in (with their nodes), ESC, and the runs in both builds.

#include <gtest/gtest.h>

#include "catalogue/Reconst.h"
#include "comm/Commflags.h"
#include "comm/Devicesession.h"
#include "comm/Projectitem.h"
#include "comm/Uipulse.h"
#include "dali/Daliconverter.h"
#include "dali/Dalilampscan.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "support/DaliAnswerWait.h"
#include "support/DaliBus.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QTemporaryDir>

#include <memory>

namespace {

using TFrames = std::vector<TDaliBus::TFrame>;


// A tree node that keeps its children, as the project tree does.
class TNode : public TTreeNode {
public:
    TNode(TProjectItem* object = nullptr, TNode* parent = nullptr) : NodeObject(object), NodeParent(parent) {}
    QString Text() const override { return QString(); }
    void SetText(const QString&) override {}
    TProjectItem* Object() const override { return NodeObject; }
    void SetObject(TProjectItem* object) override { NodeObject = object; }
    TTreeNode* Parent() const override { return NodeParent; }
    int Count() const override { return int(Children.size()); }
    TTreeNode* Item(int i) const override { return i >= 0 && i < Count() ? Children[size_t(i)].get() : nullptr; }
    TTreeNode* AddChild(const QString&, TProjectItem* object, TItemKind) override
    {
        Children.push_back(std::make_unique<TNode>(object, this));
        return Children.back().get();
    }
    TProjectItem* NodeObject;
    TNode* NodeParent;
    std::vector<std::unique_ptr<TNode>> Children;
};

// The program's clock, skipping every wait as TFakeClock does, noting the waits the test
// thread asks for among the status texts shown.
class TNotingClock : public TFakeClock {
public:
    void Sleep(unsigned milliseconds) override
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            Events << QStringLiteral("sleep %1").arg(milliseconds);
        TFakeClock::Sleep(milliseconds);
    }
    QStringList Events;
};

// What a run reported, and ESC released when a status text shows the chosen address.
struct TReport {
    QStringList Log;
    TDaliLampStateRows Rows;
    std::vector<std::pair<QString, int>> Status;
    QString EscOn;
    QStringList* Events = nullptr;
    TDaliScanReport Sink()
    {
        return {[this](const QString& text) { Log << text; },
                [this](const QString& tag, int n) { Log << tag + ": " + QString::number(n); },
                [this](const TDaliLampStateRow& row) { Rows.push_back(row); }};
    }
    TReport()
    {
        UiPulse().ShowStatus = [this](const QString& text, int progress) {
            Status.emplace_back(text, progress);
            if (Events)
                *Events << text;
            if (!EscOn.isEmpty() && text.startsWith(EscOn))
                AbortRequested = true;
        };
    }
    ~TReport()
    {
        UiPulse() = {};
        AbortRequested = false;
    }
};

const TDaliBus::TFrame QuiescenceOn{24, 0xFFFE1D};
const TDaliBus::TFrame QuiescenceOff{24, 0xFFFE1E};

class DaliLampScan : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        Previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(Dir.path()));
        Gateway.Unit().SetModelAddressingItself(GetParam(), 0x4000);
        Converter = std::make_unique<TDaliConverter>(GetParam());
        Gateway.Attach(*Converter);
        Gateway.Unit().AddBehaviour<TDaliSkipAnswerWait>(&Clock);
        Converter->ShowUnder(Root);
        Session = std::make_unique<TDeviceSession>(*Converter);
        Converter->TBaseConverter::Open(true);
        for (uint8_t a : {0, 5, 63})
            Bus.AddGear(a).Status = uint8_t(a == 5 ? 0x00 : 0x04);
    }
    void TearDown() override
    {
        Session.reset();
        QDir::setCurrent(Previous);
    }
    // The lamps' addresses in list order, and the lamps their parent's nodes show in node order.
    std::vector<int> ListAddresses() const
    {
        std::vector<int> out;
        for (int i = 0; i < Converter->lamps->Count(); ++i)
            out.push_back(Converter->lamps->GetLamp(i)->short_address);
        return out;
    }
    std::vector<int> NodeAddresses() const
    {
        std::vector<int> out;
        TTreeNode* parent = Converter->LampParentNode();
        for (int i = 0; parent && i < parent->Count(); ++i)
            if (auto* lamp = dynamic_cast<TDaliLamp*>(parent->Item(i)->Object()))
                out.push_back(lamp->short_address);
        return out;
    }
    // Frames that talk to the short address (forward frames with the address in bits 14-9).
    size_t FramesTo(int address) const
    {
        return size_t(std::ranges::count_if(Bus.Frames(), [&](const TDaliBus::TFrame& f) {
            return f.Bits == 16 && (f.Value & 0x8000) == 0 && int((f.Value >> 9) & 0x3F) == address;
        }));
    }

    QTemporaryDir Dir;
    QString Previous;
    TNotingClock Clock;
    TFakeGateway Gateway{TFakeLink::Rtu};
    TDaliBus& Bus = Gateway.Unit().AddBehaviour<TDaliBus>();
    TNode Root;
    std::unique_ptr<TDaliConverter> Converter;
    std::unique_ptr<TDeviceSession> Session;
};

} // namespace

// The older gateway (no lamp folder: its lamps hang below its own node) and the DALI 1.0 + 2.0
// one (below "DALI 1.0 lamps"). A run over all 64 addresses takes a while on the fake line:
// the full runs go on one gateway, the others stop early through ESC.
INSTANTIATE_TEST_SUITE_P(Gateways, DaliLampScan, ::testing::Values(2, 127));

class DaliLampScanFullRun : public DaliLampScan {};
INSTANTIATE_TEST_SUITE_P(Dali2Gateway, DaliLampScanFullRun, ::testing::Values(127));
class DaliLampScanOlderGateway : public DaliLampScan {};
INSTANTIATE_TEST_SUITE_P(OlderGateway, DaliLampScanOlderGateway, ::testing::Values(2));

TEST_P(DaliLampScanFullRun, StateQueryRowsLogAndQuiescence)
{
    Converter->GetTreeNode()->AddChild(QString(), nullptr, TItemKind::None);
    Converter->lamps->Add(Converter->LampParentNode(), 5);
    TReport report;
    const TDaliScanEnd end = QueryDaliLampStates(*Converter, report.Sink());
    EXPECT_FALSE(end.Aborted);

    ASSERT_EQ(report.Rows.size(), 3u);
    const std::pair<const char*, bool> rows[] = {{"1", false}, {"6", true}, {"64", false}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(report.Rows[i].Caption, rows[i].first);
        EXPECT_EQ(report.Rows[i].Checked, rows[i].second);
    }
    // Only the three lamps that answered are logged, the one with status 0 among them.
    EXPECT_EQ(report.Log, (QStringList{"Read lamp state from short address: 1", "Read lamp state from short address: 6",
                                       "Read lamp state from short address: 64"}));
    ASSERT_EQ(report.Status.size(), 65u);
    EXPECT_EQ(report.Status[0], std::make_pair(QStringLiteral("Quering state of Dali lamp with address 1 (hit [ESC] to cancel)..."), 0));
    EXPECT_EQ(report.Status[63].second, 63 * 1000 / 64);
    EXPECT_EQ(report.Status[64], std::make_pair(QStringLiteral("Finished query of Dali lamp states!"), 1000));

    const TFrames frames = Bus.Frames();
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(TFrames(frames.begin(), frames.begin() + 2), (TFrames{QuiescenceOn, QuiescenceOn}));
    EXPECT_EQ(TFrames(frames.end() - 2, frames.end()), (TFrames{QuiescenceOff, QuiescenceOff}));
    EXPECT_EQ(ListAddresses(), (std::vector<int>{5}));
}

TEST_P(DaliLampScan, EscStopsTheStateQueryAtTheAddress)
{
    TReport report;
    report.EscOn = QStringLiteral("Quering state of Dali lamp with address 7 ");
    const TDaliScanEnd end = QueryDaliLampStates(*Converter, report.Sink());
    EXPECT_TRUE(end.Aborted);
    EXPECT_EQ(end.Address, 6);
    // Address 7 was cut short: no row, no log line for it.
    EXPECT_EQ(report.Rows.size(), 2u);
    EXPECT_EQ(report.Log, (QStringList{"Read lamp state from short address: 1", "Read lamp state from short address: 6",
                                       "Aborted query at address 7"}));
    EXPECT_EQ(report.Status.back(), std::make_pair(QStringLiteral("Aborted query at address 7"), 0));
    EXPECT_FALSE(AbortRequested);
    EXPECT_EQ(Bus.Frames().back(), QuiescenceOff);
}

TEST_P(DaliLampScanFullRun, SearchTakesInTheLampsTheProjectLacks)
{
    Converter->GetTreeNode()->AddChild(QString(), nullptr, TItemKind::None);
    Converter->lamps->Add(Converter->LampParentNode(), 5);
    TReport report;
    report.Events = &Clock.Events;
    const TDaliScanEnd end = SearchDaliLamps(*Converter, report.Sink());
    EXPECT_FALSE(end.Aborted);

    EXPECT_EQ(ListAddresses(), (std::vector<int>{5, 0, 63}));
    EXPECT_EQ(NodeAddresses(), ListAddresses());
    EXPECT_EQ(report.Log, (QStringList{"Found lamp with short address: 1", "Found lamp with short address: 64"}));
    EXPECT_EQ(Converter->lamps->GetLamp(1)->GetCaption(), "Lamp 1");
    // The new lamps' settings were read.
    EXPECT_EQ(Converter->lamps->GetLamp(2)->max_value, 254);
    EXPECT_EQ(Converter->lamps->GetLamp(2)->physical_min, 1);

    // The project's lamp was not asked, and cost no wait; an address nobody answers is followed
    // by the pause.
    EXPECT_EQ(FramesTo(5), 0u);
    auto between = [&](int from, int to) {
        const QStringList& e = Clock.Events;
        const qsizetype a = e.indexOf(LoadResFormat(SQuerySlave, {"Dali lamp", QString::number(from)}));
        const qsizetype b = e.indexOf(LoadResFormat(SQuerySlave, {"Dali lamp", QString::number(to)}));
        EXPECT_TRUE(a >= 0 && b > a) << from;
        return e.mid(a + 1, b - a - 1).count(QStringLiteral("sleep %1").arg(DaliSearchPauseMs));
    };
    EXPECT_EQ(between(6, 7), 0);
    EXPECT_EQ(between(7, 8), 1);

    EXPECT_EQ(report.Status.front().first, LoadResFormat(SQuerySlave, {"Dali lamp", "1"}));
    EXPECT_EQ(std::ranges::count(report.Status,
                                 std::make_pair(QStringLiteral("Reading setting of Dali lamp with short address 64 (hit [Esc] to cancel)..."),
                                                63 * 1000 / 64)),
              1);
    EXPECT_EQ(report.Status.back(), std::make_pair(QStringLiteral("finished Dali lamp search."), 1000));
    const TFrames frames = Bus.Frames();
    EXPECT_EQ(frames.front(), QuiescenceOn);
    EXPECT_EQ(frames.back(), QuiescenceOff);
}

TEST_P(DaliLampScan, SearchAddsBelowTheLampParentAndStopsOnEsc)
{
    // A lamp of the project at 63; gear at 0, 5 and 6. The older gateway's lamps go below its own
    // node, the newer one's below the folder; either way node order is list order.
    if (GetParam() == 127)
        Converter->GetTreeNode()->AddChild(QString(), nullptr, TItemKind::None);
    Converter->lamps->Add(Converter->LampParentNode(), 63);
    Bus.AddGear(6);
    TReport report;
    report.EscOn = LoadResFormat(SQuerySlave, {"Dali lamp", "7"});
    const TDaliScanEnd end = SearchDaliLamps(*Converter, report.Sink());
    EXPECT_TRUE(end.Aborted);
    EXPECT_EQ(end.Address, 6);
    // The lamp at 6 was cut short by ESC: not taken in.
    EXPECT_EQ(ListAddresses(), (std::vector<int>{63, 0, 5}));
    EXPECT_EQ(NodeAddresses(), ListAddresses());
    const QString aborted = LoadResFormat(SQueryAborted, {"Dali lamp", "7"});
    EXPECT_EQ(aborted, "Aborted search at Dali lamp address 7.");
    EXPECT_EQ(report.Status.back(), std::make_pair(aborted, 0));
    EXPECT_EQ(report.Log, (QStringList{"Found lamp with short address: 1", "Found lamp with short address: 6", aborted}));
    EXPECT_FALSE(AbortRequested);
    EXPECT_EQ(Bus.Frames().back(), QuiescenceOff);
}

TEST_P(DaliLampScanOlderGateway, SearchWithoutLamps)
{
    // The gateway has no lamp folder and no lamp: the first lamp found is its node's first child.
    TReport report;
    report.EscOn = LoadResFormat(SQuerySlave, {"Dali lamp", "2"});
    SearchDaliLamps(*Converter, report.Sink());
    EXPECT_EQ(ListAddresses(), (std::vector<int>{0}));
    ASSERT_EQ(Converter->GetTreeNode()->Count(), 1);
    EXPECT_EQ(Converter->GetTreeNode()->Item(0)->Object(), Converter->lamps->GetLamp(0));
}

TEST_P(DaliLampScan, AFullLampListEndsTheSearchKeepingTheLampsFound)
{
    // 63 project lamps, two of them at address 5: 0 and 63 are free, and the list takes one more.
    if (GetParam() == 127)
        Converter->GetTreeNode()->AddChild(QString(), nullptr, TItemKind::None);
    for (int a = 1; a <= 62; ++a)
        Converter->lamps->Add(Converter->LampParentNode(), uint8_t(a));
    Converter->lamps->GetLamp(0)->SetShortAddress(5);
    Converter->lamps->Add(Converter->LampParentNode(), 5);
    ASSERT_EQ(Converter->lamps->Count(), 63);
    TReport report;
    try {
        SearchDaliLamps(*Converter, report.Sink());
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), LoadResString(SNoMoreDALILampsAllowed));
    }
    EXPECT_EQ(Converter->lamps->Count(), 64);
    EXPECT_EQ(Converter->lamps->GetLamp(63)->short_address, 0);
    EXPECT_EQ(NodeAddresses(), ListAddresses());
    EXPECT_EQ(Bus.Frames().back(), QuiescenceOff);
}

TEST_P(DaliLampScan, BothRunsInTheOlderBuildWithoutQuiescence)
{
    // The older build has no DALI-2 control devices to quiet, nor the 24-bit frames to do it.
    TScopedEdition older(Edition2020());
    TReport report;
    report.EscOn = QStringLiteral("Quering state of Dali lamp with address 7 ");
    EXPECT_TRUE(QueryDaliLampStates(*Converter, report.Sink()).Aborted);
    EXPECT_EQ(report.Rows.size(), 2u);
    report.EscOn = LoadResFormat(SQuerySlave, {"Dali lamp", "7"});
    EXPECT_TRUE(SearchDaliLamps(*Converter, report.Sink()).Aborted);
    EXPECT_EQ(ListAddresses(), (std::vector<int>{0, 5}));
    EXPECT_TRUE(std::ranges::none_of(Bus.Frames(), [](const TDaliBus::TFrame& f) { return f.Bits == 24; }));
}

TEST_P(DaliLampScan, AFailedTransferReachesTheCaller)
{
    // The gateway stops answering in the middle of the run; the error reaches the caller.
    struct TStopAfter : TFakeDeviceBehaviour {
        int Left;
        explicit TStopAfter(int n) : Left(n) {}
        bool Answers(TFakeDevice&, const TFakeRequest&) override { return --Left >= 0; }
    };
    Gateway.Unit().AddBehaviour<TStopAfter>(40);
    Converter->SetFrameTimeout(50);
    Converter->WriteRetries = 1;
    Converter->ReadRetries = 1;
    TReport report;
    EXPECT_THROW(QueryDaliLampStates(*Converter, report.Sink()), Exception);
    EXPECT_FALSE(AbortRequested);
}
