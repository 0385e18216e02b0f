// The M-Bus gateway's data model: limits, settings setters, meters and datapoints.

#include <gtest/gtest.h>

#include "app/Project.h"
#include "mbus/Mbusconverter.h"
#include "mbus/Mbusconvertereth.h"
#include "platform/Edition.h"
#include "platform/Modelbudget.h"
#include "platform/Xmldocument.h"
#include "support/ExceptionOf.h"
#include "support/HeapInUse.h"

#include <functional>
#include <pthread.h>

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

// ---- what meters hold --------------------------------------------------------------------------

namespace {

// Runs the action on a thread of its own. A plain thread: std::thread would hand its state from
// this thread's heap cache to the new one, which frees it into the heap's counted free blocks.
void OnThreadOfItsOwn(const std::function<void()>& action)
{
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, nullptr,
                  [](void* what) -> void* {
                      (*static_cast<const std::function<void()>*>(what))();
                      return nullptr;
                  },
                  const_cast<std::function<void()>*>(&action)),
              0);
    pthread_join(thread, nullptr);
}

// What making something took on the heap. glibc counts a block in a thread's cache of freed blocks
// as in use, so a block taken from there, or a passing block freed into it, would be miscounted:
// the thing is made on a thread of its own, which starts with an empty cache and gives it back to
// the heap when it ends. The caller makes one first on such a thread, so that what the process
// sets up once (the thread's stack and heap arena, what a first converter registers) is not
// counted.
int64_t HeapTakenBy(const std::function<void()>& make)
{
    const int64_t before = HeapInUse();
    OnThreadOfItsOwn(make);
    return HeapInUse() - before;
}

// The heap hands out a free block up to 16 bytes larger than asked rather than leave a sliver of
// it: what a few blocks may take beyond what their owners can know.
constexpr int64_t kHeapRounding = 64;
// A thread that finds no free heap arena (another thread of the process holds the one the first
// made) gets a new one, whose header the heap counts as in use: what a measurement may take beyond
// what it made, at random. The things measured are made by the thousand, so that this is a few
// bytes of each.
constexpr int64_t kNewArena = 4096;

// A meter of 16 values as a project file keeps it.
QString SavedMeterXml()
{
    TMBusMeter meter;
    meter.Caption = QStringLiteral("Heat meter cellar");
    meter.Manufacturer = QStringLiteral("KAM");
    for (int v = 0; v < 16; ++v) {
        TMBusDatapoint* dp = meter.Datapoints.AddDatapoint(int16_t(v));
        dp->Caption = QStringLiteral("Value %1 of the meter").arg(v);
        dp->MBDatatype = 11;
    }
    QString xml;
    TXmlWriter w(&xml);
    w.writeStartElement(QStringLiteral("meter"));
    meter.SaveToXML(w);
    w.writeEndElement();
    return xml;
}

// A gateway element of `meters` empty meters, each on a line of its own (line 2 onwards).
QByteArray GatewayXml(int typeCode, int meters)
{
    QString xml = QStringLiteral("<converter type=\"%1\" unit=\"255\" device=\"COM1\" baudrate=\"19200\" parity=\"0\" "
                                 "stops=\"0\" ip=\"\" port=\"\" name=\"gateway\" modbus_adr=\"1\" modbus_br=\"19200\" "
                                 "mbus_br=\"0\" mbus_timeout=\"5\">\n")
                      .arg(typeCode);
    for (int i = 0; i < meters; ++i)
        xml += QStringLiteral("<meter caption=\"\"/>\n");
    return (xml + QStringLiteral("</converter>")).toUtf8();
}

} // namespace

// A meter takes on the heap what it holds and no more: an empty one its object alone, a saved one
// its texts and values besides; and it says so, never less than it took. A thousand of each are
// made, so that a block the heap rounds up now and then (rather than leave a sliver of a free one),
// or a new arena, does not decide.
TEST(MBusMeter, ReadingAMeterTakesWhatItHoldsAndSaysSo)
{
    if (!HeapInUseCounts())
        GTEST_SKIP() << "the allocator's figures are not filled in";
    constexpr int kMeters = 1000;
    const struct {
        const char* Name;
        QString Xml;
        int64_t Most; // each
    } cases[] = {
        // The object with its fields packed: 152 bytes, a 160-byte block.
        {"empty", QStringLiteral("<meter caption=\"\"/>"), 160},
        // The object, its caption and manufacturer, the list of 16 values and each value with its
        // caption (80 + 80 bytes).
        {"16 values", SavedMeterXml(), 160 + 64 + 32 + 144 + 16 * 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TXmlDocument document = ParseXml(c.Xml.toUtf8());
        // Once first, so that what the document makes for its look-ups is not counted.
        OnThreadOfItsOwn([&] { TMBusMeter().LoadFromXML(document.documentElement()); });
        std::vector<std::unique_ptr<TMBusMeter>> meters(kMeters);
        const int64_t took = HeapTakenBy([&] {
            for (std::unique_ptr<TMBusMeter>& meter : meters) {
                meter = std::make_unique<TMBusMeter>();
                meter->LoadFromXML(document.documentElement());
            }
        });
        EXPECT_LE(took, kMeters * c.Most + kHeapRounding + kNewArena);
        EXPECT_GE(kMeters * meters[0]->ModelBytes() + kHeapRounding + kNewArena, took);
    }
}

// A gateway read from its element says what it holds with its meters, never less than it took; it
// makes nothing for a readout that has not happened.
TEST(MBusConverter, ALoadedGatewayAndItsMetersSayWhatTheyTook)
{
    if (!HeapInUseCounts())
        GTEST_SKIP() << "the allocator's figures are not filled in";
    for (const int typeCode : {121, 117, 63}) {
        SCOPED_TRACE(typeCode);
        const TXmlDocument document = ParseXml(GatewayXml(typeCode, TMBusConverter(typeCode).MaxMeters()));
        OnThreadOfItsOwn([&] { TMBusConverter(typeCode).LoadFromXML(document.documentElement()); });
        std::unique_ptr<TMBusConverter> converter;
        const int64_t took = HeapTakenBy([&] {
            converter = typeCode == 63 ? std::make_unique<TMBusConverterETH>(typeCode) : std::make_unique<TMBusConverter>(typeCode);
            converter->LoadFromXML(document.documentElement());
        });
        EXPECT_EQ(converter->ScratchMeter, nullptr);
        int64_t said = converter->ModelBytes();
        for (const auto& meter : converter->Meters)
            said += meter->ModelBytes();
        EXPECT_GE(said + kHeapRounding + kNewArena, took);
    }
}

// Each meter read from a gateway's element is counted against the load's budget as it is made: an
// element of more meters than the budget holds is refused at the meter that passes it.
TEST(MBusConverter, ALoadCountsEachMeterAsItIsMade)
{
    TXmlLimits small = XmlLimits();
    small.ModelBytes = 4096;
    small.ModelFactor = 0;
    const TXmlLimitsScope limits(small);
    const TXmlDocument document = ParseXml(GatewayXml(121, 64));
    TMBusMeter empty;
    empty.LoadFromXML(document.documentElement().firstChildElement(QStringLiteral("meter")));
    const int fitting = int(small.ModelBytes / empty.ModelBytes());

    const TModelBudget budget(0);
    TMBusConverter converter(121);
    const QString refusal = ExceptionOf([&] { converter.LoadFromXML(document.documentElement()); });
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("element \"meter\" (line %1, column 1): what it builds needs more than").arg(fitting + 2)))
        << refusal.toStdString();
    EXPECT_EQ(converter.Meters.Count(), fitting + 1) << "built no further than the meter refused";
}
