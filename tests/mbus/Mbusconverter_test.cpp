// The M-Bus gateway's data model: limits, settings setters, meters and datapoints.

#include <gtest/gtest.h>

#include "app/Project.h"
#include "mbus/Mbusconverter.h"
#include "platform/Edition.h"

namespace {

// Gives a test the identification block a device would report.
class TIdentifiedMBusConverter : public TMBusConverter {
public:
    using TMBusConverter::TMBusConverter;
    void Report(uint16_t family, uint16_t variant, uint16_t firmware)
    {
        Identification.Registers[0] = family;
        Identification.Registers[1] = variant;
        Identification.Registers[2] = firmware;
    }
};

} // namespace

TEST(MBusConverter, LimitsPerModel)
{
    struct TRow {
        int Code;
        int Meters, Datapoints, Registers;
    };
    const TRow rows[] = {
        {8, 2, 20, -1},      {61, 2, 20, -1},     {0, 8, 200, -1},      {62, 8, 200, -1},
        {1, 24, 500, -1},    {63, 24, 500, -1},   {9, 48, 600, -1},     {64, 48, 600, -1},
        {117, 2, 20, 40},    {122, 2, 20, 40},    {118, 8, 200, 400},   {123, 8, 200, 400},
        {119, 24, 500, 1000}, {124, 24, 500, 1000}, {120, 48, 600, 1200}, {125, 48, 600, 1200},
        {121, 64, 600, 1200}, {126, 64, 600, 1200}, {5, -1, -1, -1},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Code);
        TMBusConverter c(r.Code);
        EXPECT_EQ(c.MaxMeters(), r.Meters);
        EXPECT_EQ(c.MaxDatapoints(), r.Datapoints);
        EXPECT_EQ(c.MaxModbusRegisters(), r.Registers);
        EXPECT_EQ(c.Meters.Capacity(), r.Meters);
        EXPECT_EQ(int(c.SlaveStates.size()), std::max(0, r.Meters) * 3);
        EXPECT_EQ(c.ModbusBaudrate, TMBusConverter::IsNewerGroup(r.Code) ? 57600u : 1u);
    }
}

// Type 0 maps only 100 values with firmware up to 4.0.5 of family 0, variant 2.
TEST(MBusConverter, Type0DatapointLimitFollowsTheFirmware)
{
    TIdentifiedMBusConverter c(0);
    EXPECT_EQ(c.MaxDatapoints(), 200);
    c.Report(0, 2, 0x4005);
    EXPECT_EQ(c.MaxDatapoints(), 100);
    c.Report(0, 2, 0x0001);
    EXPECT_EQ(c.MaxDatapoints(), 100);
    c.Report(0, 2, 0x4006);
    EXPECT_EQ(c.MaxDatapoints(), 200);
    c.Report(0, 1, 0x4005);
    EXPECT_EQ(c.MaxDatapoints(), 200);
    TIdentifiedMBusConverter other(62);
    other.Report(0, 2, 0x4005);
    EXPECT_EQ(other.MaxDatapoints(), 200);
}

TEST(MBusConverter, SettingSetters)
{
    TMBusConverter c(118);
    for (auto [in, out] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 0}, {255, 0}}) {
        c.SetModbusParity(uint8_t(in));
        EXPECT_EQ(c.ModbusParity, out) << in;
    }
    for (auto [in, out] : {std::pair{1, 1}, {0, 0}, {2, 0}}) {
        c.SetModbusTwoStopBits(uint8_t(in));
        EXPECT_EQ(c.ModbusTwoStopBits, out) << in;
    }
    c.SetMBusBaudIndex(9);
    EXPECT_EQ(c.MBusBaudCode, 9);
    c.SetMBusBaudIndex(10);
    EXPECT_EQ(c.MBusBaudCode, 9);
    c.SetMBusTimeout(0);
    EXPECT_EQ(c.MBusTimeout, 1);
    c.SetMBusTimeout(65535);
    EXPECT_EQ(c.MBusTimeout, 65535);
    c.SetMBusPollTimeout(0);
    EXPECT_EQ(c.MBusPollTimeout, 0);
    EXPECT_TRUE(TMBusConverter::InRange(5, 5, 6));
    EXPECT_FALSE(TMBusConverter::InRange(7, 5, 6));
}

TEST(MBusConverter, OlderBuildRefusesATimeoutOfZero)
{
    TScopedEdition older(Edition2020());
    TMBusConverter c(0);
    c.SetMBusTimeout(300);
    try {
        c.SetMBusTimeout(0);
        ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "M-Bus timeout has to be greater than 0!");
    }
    EXPECT_EQ(c.MBusTimeout, 300);
}

TEST(MBusMeters, AddMeterNamesCountsAndLimits)
{
    TProjectTree tree;
    auto* c = dynamic_cast<TMBusConverter*>(tree.AddDevice(61)); // 2 meters
    TTreeNode* node = c->GetTreeNode();
    TMBusMeter* first = c->Meters.AddMeter(node, 3);
    TMBusMeter* second = c->Meters.AddMeter(node, 4);
    EXPECT_EQ(first->Caption, "Meter 1");
    EXPECT_EQ(second->Caption, "Meter 2");
    EXPECT_EQ(second->PrimaryAddress, 4);
    ASSERT_EQ(node->Count(), 2);
    EXPECT_EQ(node->Item(1)->Text(), "Meter 2");
    EXPECT_EQ(node->Item(1)->ImageIndex(), ImgMeterOrGroup);
    EXPECT_EQ(node->Item(1)->Object(), static_cast<TProjectItem*>(second));
    EXPECT_EQ(second->TreeNode, node->Item(1));
    EXPECT_TRUE(node->Expanded());
    try {
        c->Meters.AddMeter(node, 5);
        ADD_FAILURE() << "third meter accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "There are no more meters allowed for this device!");
    }
    EXPECT_EQ(c->Meters.Count(), 2);
    EXPECT_EQ(node->Count(), 2);
    EXPECT_TRUE(c->HasPrimaryAddress(4));
    EXPECT_FALSE(c->HasPrimaryAddress(5));
    // A list without nodes (the library's) names its meters the same way.
    TMBusMeters free(2147483647);
    free.AddMeter(nullptr, 0);
    free.AddMeter(nullptr, 0);
    EXPECT_EQ(free.AddMeter(nullptr, 0)->Caption, "Meter 3");
    EXPECT_EQ(free.GetMeter(2)->TreeNode, nullptr);
    EXPECT_THROW(free.GetMeter(3), Exception);
}

TEST(MBusMeter, SecondaryAddressText)
{
    struct TCase {
        const char* Text;
        bool Accepted;
        uint64_t Value;
    };
    const TCase cases[] = {
        {"  0712345678ABCDEF\t", true, 0x0712345678ABCDEFull},
        {"ffffffffffffffff", true, 0xFFFFFFFFFFFFFFFFull},
        {"0000000000000000", true, 0},
        {"12345", false, 0},
        {"0712345678ABCDEG", false, 0},
        {"0712345678ABCDEF0", false, 0},
        {"+712345678ABCDEF", false, 0},
        {"0x12345678ABCDEF", false, 0},
        {"07123456 8ABCDEF", false, 0},
        {"", false, 0},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Text);
        TMBusMeter m;
        m.SecondaryAddress = 42;
        if (t.Accepted) {
            m.SetSecondaryAddressText(t.Text);
            EXPECT_EQ(m.SecondaryAddress, t.Value);
        } else {
            try {
                m.SetSecondaryAddressText(t.Text);
                ADD_FAILURE() << "accepted";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "Secondary address has to be a 16 digit hexadcimal number!");
            }
            EXPECT_EQ(m.SecondaryAddress, 42u);
        }
    }
}

TEST(MBusMeter, AddressAndDisplayTexts)
{
    TMBusMeter m;
    m.Caption = "Meter 1";
    EXPECT_EQ(m.GetDisplayText(), "Meter 1 [P:0]");
    m.AddressMode = 1;
    EXPECT_EQ(m.GetDisplayText(), "Meter 1 [S:0000000000000000]");
    m.SecondaryAddress = (uint64_t(7) << 56) | (uint64_t(1) << 48) | (uint64_t(0x2C2D) << 32) | 0x12345678u;
    EXPECT_EQ(m.GetSecondaryAddressText(), "07012C2D12345678");
    m.AddressMode = 0;
    m.PrimaryAddress = 250;
    EXPECT_EQ(m.GetDisplayText(), "Meter 1 [P:250]");
    TMBusDatapoint dp;
    dp.Index = 12;
    dp.Caption = "Energy";
    EXPECT_EQ(dp.GetListText(), "Energy - { 12 }");
}

TEST(MBusMeters, UniqueByTheWholeSecondaryAddress)
{
    TMBusMeters list(8);
    TMBusMeter probe;
    probe.SetSecondaryAddressText("07012C2D12345678");
    ASSERT_NE(list.AddUnique(nullptr, probe), nullptr);
    probe.Caption = "other caption";
    EXPECT_EQ(list.AddUnique(nullptr, probe), nullptr);
    probe.SetSecondaryAddressText("04012C2D12345678"); // another medium only
    ASSERT_NE(list.AddUnique(nullptr, probe), nullptr);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.ContainsId(0x12345678));
    EXPECT_FALSE(list.ContainsId(0x12345679));
}

TEST(MBusMeters, DatapointCountsAndThePerMeterLimit)
{
    TMBusMeters list(8);
    TMBusMeter* a = list.AddMeter(nullptr, 1);
    for (int i = 0; i < 255; ++i)
        a->Datapoints.AddDatapoint(int16_t(i));
    TMBusMeter* b = list.AddMeter(nullptr, 2);
    b->Datapoints.AddDatapoint(0);
    EXPECT_EQ(list.CountDatapoints(), 256);
    EXPECT_EQ(list.CountDatapointsChecked(), 256);
    a->Datapoints.AddDatapoint(255);
    try {
        list.CountDatapointsChecked();
        ADD_FAILURE() << "256 datapoints accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Meter 1 has more than 255 datapoints configured!");
    }
    TMBusDatapoint* dp = b->Datapoints.GetDatapoint(0);
    EXPECT_EQ(dp->Datatype, 2);
    EXPECT_EQ(dp->Caption, "none");
    EXPECT_EQ(dp->MBDatatype, 0);
    QStringList captions;
    list.GetCaptions(captions);
    EXPECT_EQ(captions, QStringList({"Meter 1", "Meter 2"}));
}

// Assign copies everything but the node link; the copies of a list may come from the list itself.
TEST(MBusMeter, AssignCopiesEverythingButTheNode)
{
    TProjectTree tree;
    auto* c = dynamic_cast<TMBusConverter*>(tree.AddDevice(126));
    TMBusMeter* source = c->Meters.AddMeter(c->GetTreeNode(), 9);
    source->SetName("Gas");
    source->AddressMode = 1;
    source->SecondaryAddress = 0x0301123412345678ull;
    source->Manufacturer = "ELS";
    source->Status = 4;
    source->PollRepeats2 = 3;
    source->Datapoints.AddDatapoint(4)->Caption = "Volume";
    TMBusMeter copy;
    copy.Assign(*source);
    EXPECT_EQ(copy.Caption, "Gas");
    EXPECT_EQ(copy.TreeNode, nullptr);
    EXPECT_EQ(copy.PrimaryAddress, 9);
    EXPECT_EQ(copy.AddressMode, 1);
    EXPECT_EQ(copy.SecondaryAddress, 0x0301123412345678ull);
    EXPECT_EQ(copy.Manufacturer, "ELS");
    EXPECT_EQ(copy.Status, 4);
    EXPECT_EQ(copy.PollRepeats2, 3);
    ASSERT_EQ(copy.Datapoints.Count(), 1);
    EXPECT_EQ(copy.Datapoints.GetDatapoint(0)->Index, 4);
    EXPECT_EQ(copy.Datapoints.GetDatapoint(0)->Caption, "Volume");
    c->Meters.AddCopies(c->GetTreeNode(), c->Meters);
    EXPECT_EQ(c->Meters.Count(), 2);
    EXPECT_EQ(c->Meters.GetMeter(1)->Caption, "Gas");
    EXPECT_EQ(c->GetTreeNode()->Item(1)->Text(), "Gas");
}

// Assigning a converter replaces its meters and their nodes: node i keeps showing meter i.
TEST(MBusConverter, AssignReplacesMetersUnderItsOwnNode)
{
    TProjectTree tree;
    auto* source = dynamic_cast<TMBusConverter*>(tree.AddDevice(120));
    auto* target = dynamic_cast<TMBusConverter*>(tree.AddDevice(125));
    source->Meters.AddMeter(source->GetTreeNode(), 1)->SetName("Only");
    target->Meters.AddMeter(target->GetTreeNode(), 2);
    target->Meters.AddMeter(target->GetTreeNode(), 3);
    source->SetMBusTimeout(77);
    target->Assign(*source);
    EXPECT_EQ(target->MBusTimeout, 77);
    ASSERT_EQ(target->Meters.Count(), 1);
    ASSERT_EQ(target->GetTreeNode()->Count(), 1);
    EXPECT_EQ(target->GetTreeNode()->Item(0)->Object(), static_cast<TProjectItem*>(target->Meters.GetMeter(0)));
    EXPECT_EQ(target->GetTreeNode()->Item(0)->Text(), "Only");
    EXPECT_EQ(source->Meters.Count(), 1);
    // A converter of another class passes only the base part.
    TProjectTree other;
    TBaseConverter* dali = other.AddDevice(2);
    dali->SetName("Lights");
    target->Assign(*dali);
    EXPECT_EQ(target->GetName(), "Lights");
    EXPECT_EQ(target->Meters.Count(), 1);
}
