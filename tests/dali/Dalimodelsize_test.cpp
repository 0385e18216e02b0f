// What the DALI models hold and what reading their elements costs: each record holds what its
// element holds (a table of values takes memory only where its values differ), says so honestly
// (ModelBytes), and its read asks for no name the element does not have. Round trips of full
// records give the bytes the program has always written (tests/fixtures/dali), and refusals keep
// their words.

#include <gtest/gtest.h>

#include "dali/Daliconverter.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Modelbudget.h"
#include "platform/Programfolder.h"
#include "platform/Xmlreader.h"
#include "support/Converterxml.h"
#include "support/HeapInUse.h"
#include "support/WallClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace {

QString Fixture(const char* name)
{
    QFile file(QStringLiteral(BRIMLET_FIXTURES_DIR "/dali/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

template <class T> QString Saved(const char* tag, T& item)
{
    return WriteElement(tag, [&](TXmlWriter& w) { item.SaveToXML(w); });
}

// Where two texts part (a whole saved device is 50 kB), or nothing when they are the same.
QString FirstDifference(const QString& a, const QString& b)
{
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    if (at == a.size() && at == b.size())
        return {};
    return QStringLiteral("at %1: \"%2\" against \"%3\"").arg(at).arg(a.mid(at, 60), b.mid(at, 60));
}

// A lamp element with only the attributes the reader requires.
QString MinimalLamp()
{
    QString text = "<dalilamp caption=\"L\" short_address=\"5\" long_address=\"4000000000\" physical_min=\"1\" "
                   "min_value=\"254\" max_value=\"0x000000FE\" startup_value=\"0x00008000\" "
                   "bus_fault_value=\"0xFFFFFFFF\" dimming_time=\"0\" dimming_rate=\"7\" groups=\"5\"";
    for (int s = 0; s < 16; ++s)
        text += QString(" scene%1=\"%2\"").arg(s).arg(s);
    return text + "/>";
}

const QString MinimalDevice = "<dali20device caption=\"D\" short_address=\"3\"/>";
const QString MinimalGateway = "<converter unit=\"1\" device=\"COM1\" baudrate=\"9600\" ip=\"\" port=\"\" name=\"G\" "
                               "modbus_adr=\"1\" modbus_br=\"9600\"/>";

// The program folder of the tests below, with a DALI-2 device catalogue of some entries: each
// gateway holds it. The program's wall clock is an hour ahead, so that the file counts as one
// that no longer changes, as a catalogue beside the program is.
class DaliModels : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TScopedProgramFolders> Folders;
    TWallClock Ahead{QDateTime::currentDateTime().addSecs(3600)};
    TScopedClock Installed{Ahead};

    void SetUp() override
    {
        Folders = std::make_unique<TScopedProgramFolders>(Dir.path(), Dir.filePath("user"));
        QByteArray catalogue = "TULK-DALI20-DEVICES-V100\r\nkey|manufacturer|...\r\n";
        for (int k = 0; k < 8; ++k)
            catalogue += "0x0001000" + QByteArray::number(k) + "|Maker|Sensor " + QByteArray::number(k)
                         + "|123|ABC|1.0|[3:0,1]|[INR0:4 Lux 0...1000 lx]|[INR1:0 Level 0...254 %]\r\n";
        QFile file(QDir(Dir.path()).filePath("TULK-DALI20-DEVICES.cfg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(catalogue);
        file.close();
        TDaliConverter::OnCatalogueError = nullptr;
    }
};

// What one model made from an element takes: the heap of one of many made in a row (glibc keeps
// a few freed blocks of each size ready for the next request and counts them as in use, which
// only many objects average away), its own account, the look-ups of one read.
struct TModelSizes {
    int64_t Heap = 0;
    qint64 Model = 0;
    qint64 Lookups = 0;
};

TModelSizes Measure(const TXmlElement& element, const std::function<std::unique_ptr<TProjectItem>()>& make)
{
    constexpr int Count = 128;
    const auto load = [&](TProjectItem& item) {
        if (auto* lamp = dynamic_cast<TDaliLamp*>(&item))
            lamp->LoadFromXML(element);
        else if (auto* device = dynamic_cast<TDaliDevice*>(&item))
            device->LoadFromXML(element);
        else
            dynamic_cast<TDaliConverter&>(item).LoadFromXML(element);
    };
    // What a first read sets up once for all (its tables of names) is not the model's.
    load(*make());
    std::vector<std::unique_ptr<TProjectItem>> items;
    items.reserve(Count);
    TModelSizes sizes;
    const int64_t before = HeapInUse();
    for (int i = 0; i < Count; ++i) {
        items.push_back(make());
        const qint64 lookups = XmlAttributeLookups();
        load(*items.back());
        sizes.Lookups = std::max(sizes.Lookups, XmlAttributeLookups() - lookups);
    }
    sizes.Heap = (HeapInUse() - before) / Count;
    sizes.Model = items.front()->ModelBytes();
    return sizes;
}

} // namespace

// Each item and gateway made from the smallest element its reader takes and from the element as
// the program saves it: the heap it takes stays below what the full tables took (a DALI-2 device
// about 6 kB, a lamp 1.9 kB, a gateway its copy of the catalogue), ModelBytes never says less,
// and the read asks for no more names than the element has, and a few. The full records of the
// fixtures hold every table: only the account and the look-ups are checked.
TEST_F(DaliModels, HoldWhatTheirElementsHold)
{
    if (!HeapInUseCounts())
        GTEST_SKIP() << "the heap is not counted under a sanitizer";
    using TMake = std::function<std::unique_ptr<TProjectItem>()>;
    const TMake device = [] { return std::make_unique<TDaliDevice>(); };
    const TMake lamp = [] { return std::make_unique<TDaliLamp>(); };
    const TMake gateway = [] { return std::make_unique<TDaliConverter>(128); };
    const TMake olderGateway = [] { return std::make_unique<TDaliConverter>(2); };
    const auto saved = [](const char* tag, const TMake& make) {
        return [tag, make] {
            auto item = make();
            if (auto* l = dynamic_cast<TDaliLamp*>(item.get()))
                return Saved(tag, *l);
            if (auto* d = dynamic_cast<TDaliDevice*>(item.get()))
                return Saved(tag, *d);
            return Saved(tag, dynamic_cast<TDaliConverter&>(*item));
        };
    };
    struct TCase {
        const char* What;
        bool Older;
        std::function<QString()> Element;
        TMake Make;
        int64_t MostHeap; // 0: no bound
    };
    const TCase cases[] = {
        {"a device of two attributes", false, [] { return MinimalDevice; }, device, 1024},
        {"a new device as saved", false, saved("dali20device", device), device, 1024},
        {"a device that was read, as saved", false, [] { return Fixture("device-full.xml"); }, device, 0},
        {"a lamp of the required attributes", false, [] { return MinimalLamp(); }, lamp, 1024},
        {"a new lamp as saved", false, saved("dalilamp", lamp), lamp, 1024},
        {"a lamp with scene colours, as saved", false, [] { return Fixture("lamp-full.xml"); }, lamp, 0},
        {"an older build's new lamp as saved", true, saved("dalilamp", lamp), lamp, 1024},
        {"an older build's lamp as saved", true, [] { return Fixture("older-lamp-full.xml"); }, lamp, 1024},
        {"a gateway of the required attributes", false, [] { return MinimalGateway; }, gateway, 2048},
        {"a new gateway as saved", false, saved("converter", gateway), gateway, 2048},
        {"an older gateway as saved", false, saved("converter", olderGateway), olderGateway, 2048},
        {"an older build's gateway as saved", true, saved("converter", olderGateway), olderGateway, 2048},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TScopedEdition edition(c.Older ? Edition2020() : Edition2025());
        const TParsedElement element = ParseElement(c.Element());
        const TXmlElement& e = element;
        const TModelSizes sizes = Measure(e, c.Make);
        if (c.MostHeap > 0) {
            EXPECT_LE(sizes.Heap, c.MostHeap);
        }
        EXPECT_GE(sizes.Model, sizes.Heap);
        EXPECT_LE(sizes.Lookups, e.attributeCount() + 2);
    }
}

// A record read through a writable reference (as the pages hold it) keeps holding nothing: only
// a value other than the one a whole table holds takes memory, and the tables that hold one value
// after a read give theirs back.
TEST(DaliTable, OnlyADifferentValueTakesMemory)
{
    TDaliDevice device;
    const qint64 fresh = device.ModelBytes();
    int64_t sum = 0;
    for (int n = 0; n < TDaliDevice::InstanceCount; ++n)
        sum += device.instance_type[size_t(n)] + device.IT4_hysteresis_min[size_t(n)];
    for (auto& bank : device.memory_bank)
        for (int i = 0; i < TDaliDevice::BankSize; ++i)
            sum += bank[size_t(i)];
    device.instance_status[4] = 0; // the value every cell holds
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(device.ModelBytes(), fresh);

    device.instance_status[4] = 3;
    EXPECT_TRUE(device.instance_status.Allocated());
    EXPECT_EQ(device.instance_status[4], 3);
    EXPECT_EQ(device.instance_status[5], 0);
    EXPECT_GT(device.ModelBytes(), fresh);
    device.instance_status.fill(-1);
    EXPECT_FALSE(device.instance_status.Allocated());
    EXPECT_EQ(device.instance_status[4], -1);

    TDaliLamp lamp;
    lamp.SetSceneColour(3, 14, 77, 16);
    TDaliLamp copy;
    copy.Assign(lamp);
    lamp.SetSceneColour(3, 14, 78, 8);
    EXPECT_EQ(copy.GetSceneColour(3, 14), 77) << "a copy holds its own table";
    EXPECT_EQ(copy.GetSceneColourDt(3, 14), 16);
    EXPECT_EQ(copy.GetSceneColour(3, 13), -1);

    // A device saved with 0x10FF in every cell of a table reads back holding one value there.
    TDaliDevice uniform;
    uniform.IT3_hold_timer.fill(0x10FF);
    uniform.instance_type[2] = 7;
    TDaliDevice loaded;
    loaded.LoadFromXML(ParseElement(Saved("dali20device", uniform)));
    EXPECT_FALSE(loaded.IT3_hold_timer.Allocated());
    EXPECT_EQ(loaded.IT3_hold_timer[31], 0x10FF);
    EXPECT_TRUE(loaded.instance_type.Allocated());
    EXPECT_EQ(loaded.instance_type, uniform.instance_type);
}

// Full records read from what the program wrote before and saved again give the same bytes.
TEST(DaliRecords, FullRecordsRoundTripToTheirOwnBytes)
{
    struct TCase {
        const char* Fixture;
        bool Older;
        bool Device;
    };
    for (const TCase& c : {TCase{"device-full.xml", false, true}, TCase{"lamp-full.xml", false, false},
                           TCase{"older-lamp-full.xml", true, false}}) {
        SCOPED_TRACE(c.Fixture);
        const TScopedEdition edition(c.Older ? Edition2020() : Edition2025());
        const QString text = Fixture(c.Fixture);
        ASSERT_FALSE(text.isEmpty());
        if (c.Device) {
            TDaliDevice device;
            device.LoadFromXML(ParseElement(text));
            EXPECT_EQ(FirstDifference(Saved("dali20device", device), text), QString());
        } else {
            TDaliLamp lamp;
            lamp.LoadFromXML(ParseElement(text));
            EXPECT_EQ(FirstDifference(Saved("dalilamp", lamp), text), QString());
        }
    }
}

// An element with faults is refused for the first of them in the order the records are read,
// in the words of the XML readers.
TEST(DaliRecords, RefusalsKeepTheirOrderAndWords)
{
    const auto refusal = [](const std::function<void()>& load) {
        try {
            load();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("no refusal");
    };
    const QString at = "element \"dali20device\" (line 1, column 1): attribute ";
    struct TDeviceCase {
        const char* Attributes;
        QString Refusal;
    };
    const TDeviceCase devices[] = {
        {"short_address=\"99\"", at + "\"caption\" is missing"},
        {"caption=\"D\"", at + "\"short_address\" is missing"},
        {"caption=\"D\" short_address=\"x\"", at + "\"short_address\" is not a number: \"x\""},
        {"caption=\"D\" short_address=\"256\"", at + "\"short_address\" is out of range (0 to 255): 256"},
        {"caption=\"D\" short_address=\"64\"", "Short address must be a value between 0 and 63!"},
        {"caption=\"D\" short_address=\"1\" M_0_0=\"y\" instance_type_5=\"x\"", at + "\"instance_type_5\" is not a number: \"x\""},
        {"caption=\"D\" short_address=\"1\" M_2_7=\"zz\"", at + "\"M_2_7\" is not a number: \"zz\""},
        {"caption=\"D\" short_address=\"1\" MEM_LEN_1=\"q\" M_0_3=\"r\"", at + "\"M_0_3\" is not a number: \"r\""},
        {"caption=\"D\" short_address=\"1\" device_groups=\"x\" nr_of_instance=\"y\"", at + "\"nr_of_instance\" is not a number: \"y\""},
        {"caption=\"D\" short_address=\"1\" IT1_short_timer_min3=\"0x1FFFFFFFFFFFFFFFF\"",
         at + "\"IT1_short_timer_min3\" is not a number: \"0x1FFFFFFFFFFFFFFFF\""},
        {"caption=\"D\" short_address=\"1\" instance_event_filter_0=\"1\" IT0_deadtime_timer_0=\"x\" instance_type_31=\"y\"",
         at + "\"instance_type_31\" is not a number: \"y\""},
        // Names of no form are passed over, whatever they hold.
        {"caption=\"D\" short_address=\"1\" IT1_short_timer_min_31=\"-\" instance_type_07=\"x\" M_4_0=\"x\" M_0_256=\"x\"",
         "no refusal"},
    };
    for (const TDeviceCase& c : devices) {
        SCOPED_TRACE(c.Attributes);
        TDaliDevice device;
        EXPECT_EQ(refusal([&] { device.LoadFromXML(ParseElement(QString("<dali20device %1/>").arg(c.Attributes))); }),
                  c.Refusal);
    }

    // A case edits a good element, `Find` made `Replace`, and reads it as `load` does.
    struct TEditCase {
        const char* Find;
        const char* Replace;
        QString Refusal;
    };
    const auto check = [&refusal](const QString& good, std::span<const TEditCase> cases, const std::function<void(const TXmlElement&)>& load) {
        for (const TEditCase& c : cases) {
            SCOPED_TRACE(c.Replace);
            QString text = good;
            ASSERT_TRUE(text.contains(c.Find));
            text.replace(text.indexOf(c.Find), qsizetype(strlen(c.Find)), c.Replace);
            EXPECT_EQ(refusal([&] { load(ParseElement(text)); }), c.Refusal);
        }
    };
    const auto loadLamp = [](const TXmlElement& e) { TDaliLamp().LoadFromXML(e); };

    const QString lampAt = "element \"dalilamp\" (line 1, column 1): attribute ";
    const TEditCase lamps[] = {
        {"caption=\"L\" ", "", lampAt + "\"caption\" is missing"},
        {" scene7=\"7\"", "", lampAt + "\"scene7\" is missing"},
        {" groups=\"5\"", "", lampAt + "\"groups\" is missing"},
        {" groups=\"5\"", " groups=\"65536\"", lampAt + "\"groups\" is out of range (0 to 65535): 65536"},
        {"long_address=\"4000000000\"", "long_address=\"-1\"", lampAt + "\"long_address\" is out of range (0 to 4294967295): -1"},
        {"short_address=\"5\"", "short_address=\"64\"", "Short address must be a value between 0 and 63!"},
        {"max_value=\"0x000000FE\"", "max_value=\"full\"", lampAt + "\"max_value\" is not a number: \"full\""},
        {" physical_min=\"1\"", " physical_min=\"y\" physical_min_dt=\"x\"", lampAt + "\"physical_min\" is not a number: \"y\""},
        {"/>", " physical_min_dt=\"99999999999\"/>",
         lampAt + "\"physical_min_dt\" is out of range (-2147483648 to 2147483647): 99999999999"},
        {"/>", " device_type=\"0x1FFFFFFFF\"/>",
         lampAt + "\"device_type\" is out of range (-2147483648 to 4294967295): 8589934591"},
        // A scene's width is read before its level, a colour's width tag before its value.
        {" scene3=\"3\"", " scene3=\"y\" sceneDT3=\"x\"", lampAt + "\"sceneDT3\" is not a number: \"x\""},
        {" scene3=\"3\"", " sceneDT3=\"x\"", lampAt + "\"sceneDT3\" is not a number: \"x\""},
        {" scene3=\"3\"", " scene3=\"y\" sceneDT2=\"x\"", lampAt + "\"sceneDT2\" is not a number: \"x\""},
        {"/>", " sceneDT15=\"x\" DT8_ColourStatus=\"y\"/>", lampAt + "\"sceneDT15\" is not a number: \"x\""},
        {"/>", " DT8_GearFeatures=\"x\"/>", lampAt + "\"DT8_GearFeatures\" is not a number: \"x\""},
        {"/>", " DT8_Scene_2_3=\"x\" DT8_SceneDataMode_2_3=\"y\"/>", lampAt + "\"DT8_SceneDataMode_2_3\" is not a number: \"y\""},
        {"/>", " DT8_SceneDataMode_0_0=\"300\"/>", lampAt + "\"DT8_SceneDataMode_0_0\" is out of range (0 to 255): 300"},
        {"/>", " DT8_Scene_15_14=\"0x100000000\"/>",
         lampAt + "\"DT8_Scene_15_14\" is out of range (-2147483648 to 4294967295): 4294967296"},
        {"/>", " DT8_Scene_15_14=\"1\" DT8_SceneDataMode_15_14=\"9\" DT8_Scene_0_1=\"k\"/>",
         lampAt + "\"DT8_Scene_0_1\" is not a number: \"k\""},
        {"/>", " serial_number=\"\" caption2=\"y\" scene16=\"x\" DT8_Scene_16_0=\"x\" DT8_Scene_0_15=\"x\"/>", "no refusal"},
    };
    check(MinimalLamp(), lamps, loadLamp);

    const QString gatewayAt = "element \"converter\" (line 1, column 1): attribute ";
    const TEditCase gateways[] = {
        {" modbus_adr=\"1\"", "", gatewayAt + "\"modbus_adr\" is missing"},
        {" modbus_adr=\"1\"", " modbus_adr=\"256\"", gatewayAt + "\"modbus_adr\" is out of range (0 to 255): 256"},
        {" modbus_br=\"9600\"", " modbus_br=\"fast\"", gatewayAt + "\"modbus_br\" is not a number: \"fast\""},
        {"/>", " WD_time=\"soon\" auto_functions=\"x\"/>", gatewayAt + "\"auto_functions\" is not a number: \"x\""},
        {"/>", " D20_device_cfg8=\"x\" WD_cmd_4B=\"y\"/>", gatewayAt + "\"WD_cmd_4B\" is not a number: \"y\""},
        {"/>", " modbus_pa=\"odd\" modbus_st=\"x\" D20_device_cfg9=\"x\" D20_device_cfg01=\"x\"/>", "no refusal"},
    };
    check(MinimalGateway, gateways, [](const TXmlElement& e) { TDaliConverter(128).LoadFromXML(e); });

    const TScopedEdition older(Edition2020());
    TDaliLamp olderLamp;
    const QString good = Saved("dalilamp", olderLamp);
    const QString olderAt = "element \"dalilamp\" (line 2, column 1): attribute ";
    const TEditCase olderLamps[] = {
        {"scene15=\"255\"", "", olderAt + "\"scene15\" is missing"},
        {"scene3=\"255\"", "scene3=\"300\"", olderAt + "\"scene3\" is out of range (0 to 255): 300"},
        {"scene3=\"255\"", "scene3=\"x\"", olderAt + "\"scene3\" is not a number: \"x\""},
        {"scene3=\"255\"", "scene3=\"-2\"", olderAt + "\"scene3\" is out of range (0 to 255): -2"},
        {"physical_min=\"0\"", "physical_min=\"256\"", olderAt + "\"physical_min\" is out of range (0 to 255): 256"},
        {"groups=\"0\"", "", olderAt + "\"groups\" is missing"},
        {"caption=\"\"", "", olderAt + "\"caption\" is missing"},
        {"max_value=\"254\"", "max_value=\"x\"", olderAt + "\"max_value\" is not a number: \"x\""},
        {"scene3=\"255\"", "scene3=\"0xFFFFFFFF\"", "no refusal"},
    };
    check(good, olderLamps, loadLamp);
}

// A gateway element of many DALI-2 devices and lamps is refused at the first one that takes the
// load past its budget, not once all of them are built.
TEST(DaliRecords, EachItemCountsAgainstTheLoadAsItIsMade)
{
    struct TCase {
        const char* Tag;
        QString Child;
    };
    for (const TCase& c : {TCase{"dali20device", MinimalDevice}, TCase{"dalilamp", MinimalLamp()}}) {
        SCOPED_TRACE(c.Tag);
        TDaliConverter source(128);
        QString text = Saved("converter", source);
        QString children;
        for (int i = 0; i < 10; ++i)
            children += "\n" + c.Child;
        text.replace("/>", ">" + children + "\n</converter>");
        TDaliConverter probe(128);
        probe.LoadFromXML(ParseElement(QString(text).replace(children, "\n" + c.Child)));
        const qint64 item = c.Tag == QLatin1String("dalilamp") ? probe.lamps->GetLamp(0)->ModelBytes()
                                                               : probe.devices->GetDevice(0)->ModelBytes();
        TXmlLimits limits;
        limits.ModelBytes = 0;
        limits.ModelFactor = 1;
        const TXmlLimitsScope scope(limits);
        const TModelBudget budget(3 * item + item / 2);
        TDaliConverter target(128);
        try {
            target.LoadFromXML(ParseElement(text));
            ADD_FAILURE() << "no refusal";
        } catch (const EXmlError& e) {
            // The fourth child stands on line 6 (the declaration, the gateway, three children).
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("element \"%1\" (line 6,").arg(c.Tag))) << e.Message().toStdString();
        }
        EXPECT_EQ(target.lamps->Count() + target.devices->Count(), 4);
    }
}
