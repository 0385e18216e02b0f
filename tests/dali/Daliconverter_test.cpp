// DALI gateway: defaults, lamps and DALI-2 devices with their tree nodes, the DALI-2 device
// catalogue, copies, project-file elements, settings block.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <type_traits>

#include "app/Project.h"
#include "comm/Modbus.h"
#include "dali/Daliconverter.h"
#include "dali/Dalimonitorlist.h"
#include "platform/Clock.h"
#include "platform/Diskfile.h"
#include "platform/Programfolder.h"
#include "support/Converterxml.h"
#include "support/ScarceResources.h"
#include "support/WallClock.h"

namespace {

// Wraps the gateway's SaveToXML in an element named "converter". Tests hand the returned text to
// ParseElement, either as it stands or after swapping single attributes by text replacement.
QString Saved(TDaliConverter& c)
{
    return WriteElement("converter", [&](TXmlWriter& w) { c.SaveToXML(w); });
}

// Works for lamps and DALI-2 devices alike, since both offer a SaveToXML that can be called on a
// const object. The caller picks the element name, which LoadFromXML of the item is not shown to
// depend on here.
template <class T> QString SavedItem(const char* name, const T& item)
{
    return WriteElement(name, [&](TXmlWriter& w) { item.SaveToXML(w); });
}

// Goes through the project tree and not a plain constructor, because the tree node and, for codes
// such as 127 and 128, the lamp and device folders come from there. The cast to a reference throws
// when the code yields another class, so a wrong code ends the test at once.
TDaliConverter& AddDali(TProjectTree& tree, int code)
{
    return dynamic_cast<TDaliConverter&>(*tree.AddDevice(code));
}

// A program folder of its own, with a catalogue file when one is given.
class DaliCatalogue_ : public ::testing::Test {
protected:
    // Declared before Folders and therefore destroyed after it: the directory still exists while
    // the program folders point into it.
    QTemporaryDir Dir;
    std::unique_ptr<TScopedProgramFolders> Folders;
    QStringList Messages;

    // Must run before a gateway is built, since the constructor already reads the catalogue from
    // the program folder. The error hook is static, so one handler collects the reports of all
    // gateways in a test, in the order they are built.
    void SetUp() override
    {
        Folders = std::make_unique<TScopedProgramFolders>(Dir.path(), Dir.filePath("user"));
        TDaliConverter::OnCatalogueError = [this](const QString& text) { Messages << text; };
    }
    // The hook captures this fixture. Left in place, it would be called on a destroyed object by
    // the next gateway that has something to report.
    void TearDown() override { TDaliConverter::OnCatalogueError = nullptr; }

    // Opening with WriteOnly truncates, so a shorter text leaves no tail of a longer one. The
    // bytes reach the file when f is closed by its destructor, so a gateway must be built after
    // this call returns. A failed ASSERT leaves just this function; the test itself runs on.
    void WriteCatalogue(const QByteArray& bytes)
    {
        QFile f(QDir(Dir.path()).filePath("TULK-DALI20-DEVICES.cfg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

const QByteArray Header = "TULK-DALI20-DEVICES-V100\r\nkey|manufacturer|...\r\n";
// Fields are separated by '|': key, five texts, the instances in brackets, then one bracketed
// field per parameter. The key is written with eight digits so that EntryLines gives back the
// identical text.
const QByteArray SensorLine = "0x00010001|Maker|Sensor|123|ABC|1.0|[3:0,1]|[INR0:4 Lux 0...1000 lx]\r\n";

// What a gateway's catalogue holds, an entry a line in the form of the file's lines: key, the six
// texts and every parameter the entry counts.
QStringList EntryLines(const TDali20DevicesData& catalogue)
{
    QStringList lines;
    // Stopping at Count() matters: GetItem answers an index equal to the count with a null
    // pointer, which the next line would dereference.
    for (int i = 0; i < catalogue.Count(); ++i) {
        const TDali20DeviceData& e = *catalogue.GetItem(i);
        // Rebuilds the key as eight zero-padded hex digits, so 0x10001 becomes 0x00010001. The
        // cast to unsigned keeps a key with its top bit set from being printed with a minus sign.
        // The catalogue holds instances and parameters without their brackets, so they are put
        // back here.
        QStringList fields{QStringLiteral("0x%1").arg(uint32_t(e.key), 8, 16, QLatin1Char('0')), e.manufacturer,
                           e.productName, e.orderNumber, e.orderCode, e.version, '[' + e.instances + ']'};
        // The entry's own count decides, because its parameter storage may have room for more than
        // were read; an empty parameter that was counted appears as [].
        for (int k = 0; k < e.parameterCount; ++k)
            fields << '[' + e.parameters[size_t(k)] + ']';
        lines << fields.join('|');
    }
    return lines;
}

// A device line of the file and its slot combo's text.
struct TCatalogueDevice {
    QByteArray Line; // without its line end
    QString Item;
};

// chopped(2) drops the CR and LF. The combo text joins maker, product, order number, order code
// and version with '-', then adds ':' and the instances, whose own text "3:0,1" contains another
// colon. SensorLine stands above in the same source, so it is initialised first.
const TCatalogueDevice Sensor{SensorLine.chopped(2), "Maker-Sensor-123-ABC-1.0:3:0,1"};
// Has two parameters, which do not show in the combo text, and its line has another length than
// the sensor's.
const TCatalogueDevice Switch{"0x00010002|Maker|Switch|124|ABD|1.1|[1:0]|[INR0:1 Key 0...1 -]|[INR1:1 Key 0...1 -]",
                              "Maker-Switch-124-ABD-1.1:1:0"};

// Gives the expected value for EntryLines. Latin-1 is enough, since the lines used here are plain
// ASCII.
QStringList LinesOf(const std::vector<TCatalogueDevice>& devices)
{
    QStringList lines;
    for (const TCatalogueDevice& d : devices)
        lines << QString::fromLatin1(d.Line);
    return lines;
}

} // namespace

// ---- the gateway ---------------------------------------------------------------------------

TEST(DaliConverter, Defaults)
{
    // Covers types with and without DALI-2 folders: the defaults do not depend on the type code.
    for (int16_t code : {2, 3, 127, 128}) {
        TDaliConverter c(code);
        // -1 is the starting value of the auto functions and watchdog fields and is saved as
        // 0xFFFFFFFF, whereas the two polling pauses start at 0.
        EXPECT_EQ(c.auto_functions, -1);
        EXPECT_EQ(c.auto_functions_run, -1);
        EXPECT_EQ(c.DALI10_AF_polling_pause, 0);
        EXPECT_EQ(c.DALI20_AF_polling_pause, 0);
        EXPECT_EQ(c.WD_time, -1);
        for (int n = 1; n <= 4; ++n) {
            // WatchdogCmd hands out a pointer to the field chosen by number 1 to 4 and letter A or
            // B, which makes eight fields, WD_cmd_1A to WD_cmd_4B.
            EXPECT_EQ(*c.WatchdogCmd(n, 'A'), -1);
            EXPECT_EQ(*c.WatchdogCmd(n, 'B'), -1);
        }
        // Slots count from 1, matching the attribute names D20_device_cfg1 to D20_device_cfg8.
        for (int slot = 1; slot <= 8; ++slot)
            EXPECT_EQ(c.D20DeviceCfg(slot), -1);
        EXPECT_EQ(c.modbus_adr, 255);
        EXPECT_EQ(c.modbus_br, 57600);
        EXPECT_EQ(c.modbus_pa, 0);
        EXPECT_EQ(c.modbus_st, 0);
        EXPECT_EQ(c.lamps->Count(), 0);
        // One place per short address 0 to 63, although the list itself also accepts two lamps
        // with the same address.
        EXPECT_EQ(c.lamps->Capacity(), 64);
        EXPECT_EQ(c.devices->Count(), 0);
        EXPECT_EQ(c.devices->Capacity(), 64);
        // The capacity alone is checked, since how many entries there are depends on the catalogue
        // file in the program folder.
        EXPECT_EQ(c.catalogue->Capacity(), 200);
        EXPECT_FALSE(c.monitorActive);
        EXPECT_EQ(c.lastCommand, 0xFFFF);
        EXPECT_EQ(c.lastFrame, -1);
        EXPECT_EQ(c.lastInstanceType, 0);
        EXPECT_EQ(c.GetRegisterCount(), 0);
    }
}

// The setters shown refuse a value without throwing and keep the old one, so a caller has to read
// the field back to learn whether it was taken.
TEST(DaliConverter, Setters)
{
    TDaliConverter c(128);
    c.SetWatchdogTime(-1);
    EXPECT_EQ(c.WD_time, -1);
    c.SetWatchdogTime(50);
    // 0x10000 is one more than 16 bits can hold. It is ignored, and the 50 set before stays.
    c.SetWatchdogTime(0x10000);
    EXPECT_EQ(c.WD_time, 50);
    c.SetWatchdogCmd(2, 'B', 254);
    // -1 is the default but not an accepted command: the setter ignores it, so a command once set
    // cannot be put back to "not set" this way.
    c.SetWatchdogCmd(2, 'B', -1);
    EXPECT_EQ(c.WD_cmd_2B, 254);
    // Unlike the watchdog fields, this one also takes -1 over from a project file, as
    // GatewayElementOfANewGateway shows.
    c.SetAutoFunctions(-1);
    EXPECT_EQ(c.auto_functions, -1);
    // Parity values 1 and 2 are used elsewhere in these tests; 3 is refused and the default 0
    // stays.
    c.SetModbusParity(3);
    EXPECT_EQ(c.modbus_pa, 0);
    c.SetModbusTwoStopBits(1);
    EXPECT_EQ(c.modbus_st, 1);
}

TEST(DaliConverter, LampsHangBelowTheirFolderOrTheGateway)
{
    TProjectTree tree;
    TDaliConverter& newer = AddDali(tree, 128);
    TDaliConverter& older = AddDali(tree, 2);
    ASSERT_EQ(newer.GetTreeNode()->Count(), 2);
    // The order of the folders is fixed: lamps at index 0, devices at index 1.
    TTreeNode* lampFolder = newer.GetTreeNode()->Item(0);
    EXPECT_EQ(newer.LampParentNode(), lampFolder);
    EXPECT_EQ(newer.DeviceParentNode(), newer.GetTreeNode()->Item(1));
    EXPECT_EQ(older.LampParentNode(), older.GetTreeNode());
    // A type without DALI-2 has no place for devices, so callers must be ready for a null parent
    // node.
    EXPECT_EQ(older.DeviceParentNode(), nullptr);

    // 255 is not an address but asks for the next free one. In an empty list that is 0, and the
    // default caption counts from 1, hence "Lamp 1".
    TDaliLamp* lamp = newer.lamps->Add(newer.LampParentNode(), 255);
    EXPECT_EQ(lamp->short_address, 0);
    EXPECT_EQ(lamp->caption, "Lamp 1");
    ASSERT_EQ(lampFolder->Count(), 1);
    EXPECT_EQ(lampFolder->Item(0)->Object(), lamp);
    EXPECT_EQ(lampFolder->Item(0)->ImageIndex(), ImgDaliLamp);
    // The caption setter also renames the linked tree node; writing the caption field directly
    // would not go through that path.
    lamp->SetCaption("Desk");
    EXPECT_EQ(lampFolder->Item(0)->Text(), "Desk");

    TDaliDevice* device = newer.devices->Add(newer.DeviceParentNode(), 255);
    EXPECT_EQ(device->caption, "Device 1");
    EXPECT_EQ(newer.DeviceParentNode()->Item(0)->ImageIndex(), ImgDaliDevice);

    // Without folders the lamp node is a direct child of the gateway's node, which is why its
    // count goes from 0 to 1.
    older.lamps->Add(older.LampParentNode(), 0);
    EXPECT_EQ(older.GetTreeNode()->Count(), 1);

    // Freeing a linked lamp leaves its node without an object.
    TTreeNode* lampNode = lampFolder->Item(0);
    // Deletes the lamp but not its node, so lampNode may still be read afterwards. The node's
    // object pointer has to be cleared, or the tree would keep pointing at freed memory.
    newer.lamps->Delete(0);
    EXPECT_EQ(lampNode->Object(), nullptr);
    EXPECT_THROW(newer.lamps->GetLamp(0), Exception);

    // Cuts the link from the object's side while the device stays in its list. This is for a tree
    // that goes away before the gateway.
    newer.UnlinkTreeNodes();
    EXPECT_EQ(newer.devices->GetDevice(0)->TreeNode, nullptr);
}

TEST(DaliConverter, NextFreeAddressAndCapacity)
{
    // The lists work without a project tree: with a null parent node no tree node is needed.
    TDaliLamps lamps(64);
    lamps.Add(nullptr, 3);
    lamps.Add(nullptr, 7);
    // The next address is one past the highest in use, not the first gap: with 3 and 7 taken it is
    // 8, giving "Lamp 9", although 0 to 2 are free.
    EXPECT_EQ(lamps.Add(nullptr, 255)->caption, "Lamp 9");
    lamps.Add(nullptr, 63);
    // After 63 there is nothing higher, so the result is held at 63 and two lamps share that
    // address.
    EXPECT_EQ(lamps.Add(nullptr, 255)->short_address, 63);
    // An explicit address beyond 63 is refused before anything is stored. The count stays at five,
    // from the addresses 3, 7, 8, 63 and 63.
    EXPECT_THROW(lamps.Add(nullptr, 64), Exception);
    EXPECT_EQ(lamps.Count(), 5);
    // Fills up with lamps on address 0, which works because the list does not insist on distinct
    // addresses. The next Add therefore fails on capacity and nothing else.
    while (lamps.Count() < 64)
        lamps.Add(nullptr, 0);
    try {
        lamps.Add(nullptr, 0);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "There are no more DALI 1.0 lamps allowed for this device!");
    }

    TDaliDevices devices(64);
    devices.Add(nullptr, 0);
    devices.Add(nullptr, 5);
    // Devices follow the same rule as lamps: the highest address is 5, the new one is 6, and its
    // caption is "Device 7".
    EXPECT_EQ(devices.Add(nullptr, 255)->caption, "Device 7");
    while (devices.Count() < 64)
        devices.Add(nullptr, 1);
    // A full list throws for the automatic address too, and the count shows that nothing was
    // added.
    EXPECT_THROW(devices.Add(nullptr, 255), Exception);
    EXPECT_EQ(devices.Count(), 64);
}

TEST(DaliConverter, FreeAddresses)
{
    TDaliConverter c(127);
    c.lamps->Add(nullptr, 0);
    c.lamps->Add(nullptr, 63);
    QStringList free;
    c.FreeLampAddresses(free);
    // The texts count from 1 while addresses count from 0. Used address 0 removes "1" and used
    // address 63 removes "64", which leaves 62 entries from "2" to "63".
    ASSERT_EQ(free.size(), 62);
    EXPECT_EQ(free.first(), "2");
    EXPECT_EQ(free.last(), "63");
    EXPECT_TRUE(c.LampAddressUsed(63));
    // The list still holds the 62 lamp entries here. A size of 64 afterwards shows that the call
    // replaces the contents and does not append to them.
    c.FreeDeviceAddresses(free);
    EXPECT_EQ(free.size(), 64);
}

TEST(DaliConverter, LampAccessorsAndCopy)
{
    TDaliLamp lamp;
    EXPECT_EQ(lamp.max_value, 254);
    EXPECT_EQ(lamp.startup_value, 128);
    EXPECT_EQ(lamp.bus_fault_value, 192);
    EXPECT_EQ(lamp.dimming_time, 1);
    EXPECT_EQ(lamp.serial_number, "N/A");
    // A new lamp has no scene level (-1) and a scene width of 0, whereas its scene colours start
    // with a width of 8. LoadFromXML uses 8 for both when the width is missing.
    EXPECT_EQ(lamp.GetScene(15), -1);
    EXPECT_EQ(lamp.GetSceneDt(15), 0);
    EXPECT_EQ(lamp.DT8_GearFeatures, 65535);
    EXPECT_EQ(lamp.GetSceneColour(3, 14), -1);
    EXPECT_EQ(lamp.GetSceneColourDt(3, 14), 8);
    // A colour value travels with its width in bits: the X coordinate starts at 16 bits, an RGBWAF
    // channel at 8.
    EXPECT_EQ(lamp.DT8_PowerOn_X, (DaliValueWidth{-1, 16}));
    EXPECT_EQ(lamp.DT8_PowerOn_RGBWAF[5], (DaliValueWidth{-1, 8}));
    // An address out of range throws and leaves the old one untouched, in contrast to the
    // gateway's setters, which ignore a bad value quietly.
    EXPECT_THROW(lamp.SetShortAddress(64), Exception);
    EXPECT_EQ(lamp.short_address, 0);
    // Scene and colour indices outside the record are refused, not read or written blindly.
    EXPECT_THROW(lamp.GetScene(16), Exception);
    EXPECT_THROW(lamp.SetScene(-1, 0, 8), Exception);
    // Scenes run from 0 to 15 but the colour values of a scene from 0 to 14, so colour index 15 is
    // already outside.
    EXPECT_THROW(lamp.SetSceneColour(0, 15, 0, 8), Exception);
    EXPECT_THROW(lamp.SceneText(16, true), Exception);
    // Groups are a bit mask: 5 is binary 101, which puts the lamp in groups 0 and 2 but not in 1.
    lamp.SetGroups(5);
    EXPECT_TRUE(lamp.InGroup(0));
    EXPECT_FALSE(lamp.InGroup(1));
    EXPECT_TRUE(lamp.InGroup(2));
    EXPECT_THROW(lamp.InGroup(16), Exception);
    EXPECT_THROW(lamp.SetGroup(16, true), Exception);
    // Sets bit 15 (0x8000) and keeps the others, so 0x0005 becomes 0x8005.
    lamp.SetGroup(15, true);
    EXPECT_EQ(lamp.groups, 0x8005);

    lamp.SetCaption("Spot");
    lamp.SetShortAddress(9);
    lamp.SetStartupValue(32768);
    lamp.SetStartupValueDt(16);
    lamp.SetScene(4, 100, 8);
    lamp.SetSceneColour(4, 2, 370, 16);
    lamp.DT8_PowerOn_Tc = {300, 16};
    lamp.actual_level = 77;
    lamp.DT6_GearType = 3;
    TDaliLamps lamps(64);
    // The copy takes caption, address, levels with their widths, groups, scenes, colours and the
    // actual level. DT6_GearType is not carried over: the source has 3, the copy -1.
    TDaliLamp* copy = lamps.AddCopy(nullptr, lamp);
    EXPECT_EQ(copy->caption, "Spot");
    EXPECT_EQ(copy->short_address, 9);
    EXPECT_EQ(copy->startup_value, 32768);
    EXPECT_EQ(copy->startup_value_dt, 16);
    EXPECT_EQ(copy->groups, 0x8005);
    EXPECT_EQ(copy->GetScene(4), 100);
    EXPECT_EQ(copy->GetSceneColour(4, 2), 370);
    EXPECT_EQ(copy->GetSceneColourDt(4, 2), 16);
    EXPECT_EQ(copy->DT8_PowerOn_Tc, (DaliValueWidth{300, 16}));
    EXPECT_EQ(copy->actual_level, 77);
    EXPECT_EQ(copy->DT6_GearType, -1);
}

// The device catalogue and the monitor rows answer an index outside them as every owning list
// does; a full catalogue takes no further entry, and past its end is "no entry".
TEST(DaliConverter, CatalogueAndMonitorRowsRaiseTheListIndexError)
{
    // Turns a thrown exception into its text. An empty string means that nothing was thrown, so a
    // missing exception shows up as a plain mismatch of texts.
    const auto error = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    TDali20DevicesData catalogue(2);
    for (int key = 1; key <= 2; ++key)
        ASSERT_NE(catalogue.Add(key, "M", "P", "N", "C", "1.0", "I", 1), nullptr);
    // A full catalogue answers with a null pointer where the lamp and device lists throw, so the
    // result of Add has to be looked at.
    EXPECT_EQ(catalogue.Add(3, "M", "P", "N", "C", "1.0", "I", 1), nullptr);
    EXPECT_EQ(catalogue.Count(), 2);
    EXPECT_EQ(catalogue.GetItem(1)->key, 2);
    // With two entries, index 2 is the first one past the end and gives null, while a negative
    // index throws. Delete is stricter and throws for 2 as well.
    EXPECT_EQ(catalogue.GetItem(2), nullptr);
    EXPECT_EQ(error([&] { catalogue.GetItem(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(error([&] { catalogue.Delete(2); }), "List index out of bounds (2)");
    // The remaining entries move up, so key 2 is now found at index 0. Indexes kept from before a
    // Delete are no longer valid.
    catalogue.Delete(0);
    EXPECT_EQ(catalogue.GetItem(0)->key, 2);
    int index = 0;
    EXPECT_EQ(catalogue.FindByKey(2, &index), catalogue.GetItem(0));
    EXPECT_EQ(index, 0);

    TDaliMonitorList rows;
    rows.InsertTop({});
    EXPECT_EQ(error([&] { rows.Row(1); }), "List index out of bounds (1)");
    EXPECT_EQ(error([&] { rows.Row(-1); }), "List index out of bounds (-1)");
}

TEST(DaliConverter, DeviceCopyTakesCaptionAndAddressOnly)
{
    TDaliDevice device;
    // The highest indexes in use: 32 instances per device and four memory banks of 256 cells.
    EXPECT_EQ(device.instance_type[31], 0);
    EXPECT_EQ(device.memory_bank[3][255], 0);
    device.SetCaption("PIR");
    device.SetShortAddress(12);
    // Values like this one are not part of a copy. The copy starts from a fresh device, so its
    // instance type is 0 and not 3.
    device.instance_type[0] = 3;
    TDaliDevices devices(64);
    TDaliDevice* copy = devices.AddCopy(nullptr, device);
    EXPECT_EQ(copy->caption, "PIR");
    EXPECT_EQ(copy->short_address, 12);
    EXPECT_EQ(copy->instance_type[0], 0);
    EXPECT_THROW(device.SetShortAddress(64), Exception);
    EXPECT_NO_THROW(device.SetShortAddress(63));
}

TEST(DaliConverter, AssignCopiesSettingsAndLampsButNotDevicesOrMonitor)
{
    TProjectTree tree;
    TDaliConverter& source = AddDali(tree, 127);
    source.modbus_adr = 7;
    source.SetModbusBaudrate(9600);
    source.SetModbusParity(1);
    // Set on the source to show that Assign leaves the watchdog time out: the target keeps its own
    // -1.
    source.SetWatchdogTime(30);
    source.lamps->Add(source.LampParentNode(), 4)->SetCaption("Hall");
    source.devices->Add(source.DeviceParentNode(), 1);
    source.monitorActive = true;
    source.lastFrame = 12;
    TDaliConverter& target = AddDali(tree, 127);
    // Takes the Modbus settings and the lamps, whose new nodes appear in the target's own lamp
    // folder. Devices and the active monitor stay behind, yet lastFrame does come across.
    target.Assign(source);
    EXPECT_EQ(target.modbus_adr, 7);
    EXPECT_EQ(target.modbus_br, 9600);
    EXPECT_EQ(target.modbus_pa, 1);
    EXPECT_EQ(target.WD_time, -1);
    ASSERT_EQ(target.lamps->Count(), 1);
    EXPECT_EQ(target.lamps->GetLamp(0)->caption, "Hall");
    EXPECT_EQ(target.LampParentNode()->Item(0)->Text(), "Hall");
    EXPECT_EQ(target.devices->Count(), 0);
    EXPECT_FALSE(target.monitorActive);
    EXPECT_EQ(target.lastFrame, 12);

    TDaliConverter other(2);
    // The index [0] merely dereferences the returned pointer. Assign accepts an object of another
    // device class and then leaves the DALI fields alone, so the Modbus address keeps its default
    // 255.
    other.Assign(tree.AddDevice(16)[0]); // another class: the base part only
    EXPECT_EQ(other.modbus_adr, 255);
}

TEST(DaliConverter, SettingsBlockForms)
{
    TDaliConverter older(2);
    older.modbus_adr = 9;
    older.SetModbusBaudrate(2); // an old code goes as it stands
    older.SetModbusParity(1);
    older.SetModbusTwoStopBits(1);
    // Writes into the transmit buffer of TModbus, which is static and shared by all gateways, so
    // the buffer has to be read before the next FillSettingsBlock overwrites it.
    older.FillSettingsBlock();
    ASSERT_EQ(TModbus::GetTxRegisterCount(), 2);
    EXPECT_EQ(TModbus::TxBuffer()[0], 9);
    // Both expected values fit one layout: baud code in the low bits, 0x10 for two stop bits,
    // parity times 0x40. Here that is 2 + 0x10 + 0x40 = 0x52; further down, code 3 for 115200 with
    // parity 2 and one stop bit gives 3 + 0x80 = 0x83.
    EXPECT_EQ(TModbus::TxBuffer()[1], 0x52);
    older.SetModbusBaudrate(115200);
    older.SetModbusParity(2);
    older.SetModbusTwoStopBits(0);
    older.FillSettingsBlock();
    EXPECT_EQ(TModbus::TxBuffer()[1], 0x83);
    // A newer gateway that was never identified gets the two-register form too.
    TDaliConverter newer(128);
    newer.FillSettingsBlock();
    EXPECT_EQ(TModbus::GetTxRegisterCount(), 2);
}

// ---- the project-file elements -------------------------------------------------------------

TEST(DaliConverter, GatewayElementOfANewGateway)
{
    TDaliConverter c(128);
    const QString text = Saved(c);
    const QStringList names = AttributeNamesInOrder(text);
    // Ten attributes come first, then the four Modbus ones. The other 21 are two for auto
    // functions, two polling pauses, the watchdog time, eight watchdog commands and eight device
    // slots.
    ASSERT_EQ(names.size(), 10 + 4 + 21);
    EXPECT_EQ(names.mid(10, 6), (QStringList{"modbus_adr", "modbus_br", "modbus_pa", "modbus_st",
                                             "auto_functions", "auto_functions_run"}));
    EXPECT_EQ(names.last(), "D20_device_cfg8");
    const TParsedElement e = ParseElement(text);
    // Negative values are written as 32-bit two's complement, so -1 reads 0xFFFFFFFF and must come
    // back as -1 on loading.
    EXPECT_EQ(e.attribute("auto_functions"), "0xFFFFFFFF");
    EXPECT_EQ(e.attribute("DALI10_AF_polling_pause"), "0x00000000");
    EXPECT_EQ(e.attribute("WD_cmd_4B"), "0xFFFFFFFF");
    EXPECT_EQ(e.attribute("D20_device_cfg1"), "0xFFFFFFFF");
    TDaliConverter loaded(128);
    loaded.SetWatchdogTime(5); // -1 in the file leaves a watchdog field as it is
    loaded.SetAutoFunctions(3);
    // The same file value acts differently on the two fields: the watchdog time keeps its 5, while
    // auto_functions drops the 3 and takes -1.
    loaded.LoadFromXML(e);
    EXPECT_EQ(loaded.WD_time, 5);
    EXPECT_EQ(loaded.auto_functions, -1);
    EXPECT_EQ(loaded.D20_device_cfg5, -1);
}

TEST(DaliConverter, OldBaudCodesAndOptionalAttributes)
{
    struct TCase { const char* Baud; int32_t Expected; };
    // Small numbers in the file are old baud codes: 2 stands for 38400 and 0 for 9600, and the
    // unknown code 7 falls back to 9600. A real rate such as 115200 is taken as it is. The setter
    // makes no such translation.
    for (const TCase& t : {TCase{"2", 38400}, TCase{"0", 9600}, TCase{"7", 9600}, TCase{"115200", 115200}}) {
        TDaliConverter c(2);
        QString text = Saved(c);
        // The replacements rely on the exact default text. If a default or its format changes,
        // replace finds nothing and says nothing, so these strings have to follow.
        text.replace("modbus_br=\"57600\"", QString("modbus_br=\"%1\"").arg(t.Baud));
        // Removing an attribute shows its fallback on loading: parity becomes 0 and a device slot
        // -1.
        text.replace("modbus_pa=\"0\"", "");
        text.replace("D20_device_cfg5=\"0xFFFFFFFF\"", "");
        // Numbers may be decimal or hex with 0x: "300" loads as 300, and "0x00000500" as 0x500.
        text.replace("WD_time=\"0xFFFFFFFF\"", "WD_time=\"300\"");
        text.replace("auto_functions=\"0xFFFFFFFF\"", "auto_functions=\"0x00000500\"");
        TDaliConverter loaded(2);
        loaded.LoadFromXML(ParseElement(text));
        EXPECT_EQ(loaded.modbus_br, t.Expected) << t.Baud;
        EXPECT_EQ(loaded.modbus_pa, 0);
        EXPECT_EQ(loaded.D20_device_cfg5, -1);
        EXPECT_EQ(loaded.WD_time, 300);
        EXPECT_EQ(loaded.auto_functions, 0x500);
    }
}

TEST(DaliConverter, LampElementOfANewLamp)
{
    TDaliLamp lamp;
    const QString text = SavedItem("dalilamp", lamp);
    const QStringList names = AttributeNamesInOrder(text);
    // The number follows from the layout: scene pairs fill positions 20 to 51, four DT8 attributes
    // stand at 52 to 55, and 16 scenes with 15 colours and two attributes each add 480, giving 56
    // + 480 = 536.
    ASSERT_EQ(names.size(), 536);
    EXPECT_EQ(names.mid(0, 8), (QStringList{"caption", "short_address", "long_address", "device_type",
                                            "serial_number", "physical_min", "physical_min_dt", "min_value"}));
    EXPECT_EQ(names.mid(18, 4), (QStringList{"dimming_rate_dt", "groups", "scene0", "sceneDT0"}));
    EXPECT_EQ(names[52], "DT8_GearFeatures");
    EXPECT_EQ(names.mid(56, 3), (QStringList{"DT8_Scene_0_0", "DT8_SceneDataMode_0_0", "DT8_Scene_0_1"}));
    EXPECT_EQ(names.last(), "DT8_SceneDataMode_15_14");
    const TParsedElement e = ParseElement(text);
    // Levels and scenes are written as eight hex digits, widths and the DT8 control value in
    // decimal. For example the maximum 254 is 0x000000FE and the startup value 128 is 0x00000080.
    EXPECT_EQ(e.attribute("device_type"), "0x00000000");
    EXPECT_EQ(e.attribute("max_value"), "0x000000FE");
    EXPECT_EQ(e.attribute("startup_value"), "0x00000080");
    EXPECT_EQ(e.attribute("bus_fault_value"), "0x000000C0");
    EXPECT_EQ(e.attribute("scene7"), "0xFFFFFFFF");
    EXPECT_EQ(e.attribute("sceneDT7"), "0");
    EXPECT_EQ(e.attribute("DT8_RGBWAFControl"), "65535");
    EXPECT_EQ(e.attribute("DT8_Scene_15_14"), "0xFFFFFFFF");
    EXPECT_EQ(e.attribute("DT8_SceneDataMode_15_14"), "8");
}

TEST(DaliConverter, LampElementWithOnlyTheRequiredAttributes)
{
    QString text = "<dalilamp caption=\"L\" short_address=\"5\" long_address=\"4000000000\" physical_min=\"1\" "
                   "min_value=\"254\" max_value=\"0x000000FE\" startup_value=\"0x00008000\" "
                   "bus_fault_value=\"0xFFFFFFFF\" dimming_time=\"0\" dimming_rate=\"7\" groups=\"5\"";
    // Gives each scene its own number as level, so a value read into the wrong scene would be
    // noticed.
    for (int s = 0; s < 16; ++s)
        text += QString(" scene%1=\"%2\"").arg(s).arg(s);
    text += "/>";
    TDaliLamp lamp;
    lamp.LoadFromXML(ParseElement(text));
    EXPECT_EQ(lamp.short_address, 5);
    // 4000000000 does not fit a signed 32-bit number, so the long address has to be read and kept
    // as unsigned.
    EXPECT_EQ(lamp.long_address, 4000000000u);
    EXPECT_EQ(lamp.device_type, 0);
    EXPECT_EQ(lamp.serial_number, "N/A");
    EXPECT_EQ(lamp.min_value, 254);
    EXPECT_EQ(lamp.max_value, 254);
    EXPECT_EQ(lamp.bus_fault_value, -1);
    // A missing width loads as 8, also for scenes, where a newly made lamp has 0. Loading a short
    // element is therefore not the same as starting from the defaults.
    EXPECT_EQ(lamp.startup_value_dt, 8);
    EXPECT_EQ(lamp.GetSceneDt(3), 8);
    EXPECT_EQ(lamp.GetScene(3), 3);
    EXPECT_TRUE(lamp.InGroup(2));
    EXPECT_EQ(lamp.DT8_ColourStatus, 65535);
    EXPECT_EQ(lamp.GetSceneColour(0, 0), -1);
    EXPECT_EQ(lamp.GetSceneColourDt(0, 0), 8);
}

TEST(DaliConverter, LampRoundTrip)
{
    TDaliLamp lamp;
    // The quotes would end the attribute early if they were not escaped on saving and restored on
    // loading.
    lamp.SetCaption("Ceiling \"north\"");
    lamp.SetShortAddress(63);
    lamp.SetLongAddress(0xFFFFFF);
    lamp.SetSerialNumber("SN-1");
    lamp.SetDeviceType(-1);
    lamp.SetStartupValue(32768);
    lamp.SetStartupValueDt(16);
    lamp.SetDimmingRate(-1);
    lamp.SetScene(15, 65280, 16);
    lamp.SetGroups(0xFFFF);
    lamp.DT8_ColourTypeFeatures = 12;
    // Two colour cells far apart, with different values and widths, make a mixed-up scene or
    // colour index visible when the whole arrays are compared below.
    lamp.SetSceneColour(7, 9, 254, 8);
    lamp.SetSceneColour(0, 0, 32768, 16);
    const TParsedElement e = ParseElement(SavedItem("dalilamp", lamp));
    EXPECT_EQ(e.attribute("startup_value"), "0x00008000");
    EXPECT_EQ(e.attribute("startup_value_dt"), "16");
    TDaliLamp loaded;
    loaded.LoadFromXML(e);
    EXPECT_EQ(loaded.caption, lamp.caption);
    EXPECT_EQ(loaded.short_address, 63);
    EXPECT_EQ(loaded.long_address, 0xFFFFFFu);
    EXPECT_EQ(loaded.serial_number, "SN-1");
    EXPECT_EQ(loaded.device_type, -1);
    EXPECT_EQ(loaded.startup_value, 32768);
    EXPECT_EQ(loaded.startup_value_dt, 16);
    EXPECT_EQ(loaded.dimming_rate, -1);
    EXPECT_EQ(loaded.scene, lamp.scene);
    EXPECT_EQ(loaded.sceneDT, lamp.sceneDT);
    EXPECT_EQ(loaded.groups, 0xFFFF);
    EXPECT_EQ(loaded.DT8_ColourTypeFeatures, 12);
    EXPECT_EQ(loaded.DT8_Scene, lamp.DT8_Scene);
    EXPECT_EQ(loaded.DT8_SceneDataMode, lamp.DT8_SceneDataMode);
}

TEST(DaliConverter, DeviceElements)
{
    TDaliDevice fresh;
    const QString freshText = SavedItem("dali20device", fresh);
    const QStringList names = AttributeNamesInOrder(freshText);
    // Four memory banks of 256 cells account for 1024 of these, so a change of the bank size or of
    // the instance count moves this number a good deal.
    ASSERT_EQ(names.size(), 2026);
    EXPECT_EQ(names.mid(6, 2), (QStringList{"instance_type_0", "instance_status_0"}));
    // This one name has no underscore before the index, unlike its neighbours such as
    // IT1_double_timer_min_5. The loader expects the same spelling, so tidying it would lose the
    // value from existing project files.
    EXPECT_TRUE(names.contains("IT1_short_timer_min5"));
    EXPECT_FALSE(names.contains("IT1_short_timer_min_5"));
    EXPECT_TRUE(names.contains("IT1_double_timer_min_5"));
    EXPECT_EQ(names.last(), "M_3_255");
    const TParsedElement fe = ParseElement(freshText);
    // The digits follow the size of the field: 16 for the 64-bit groups, 4 for a memory cell, 8
    // for the instance values.
    EXPECT_EQ(fe.attribute("device_groups"), "0x0000000000000000");
    EXPECT_EQ(fe.attribute("M_2_0"), "0x0000");
    EXPECT_EQ(fe.attribute("instance_event_filter_31"), "0x00000000");

    TDaliDevice device;
    device.SetCaption("Button");
    device.SetShortAddress(3);
    device.device_groups = -1;
    device.device_status = -1;
    device.instance_type[4] = 1;
    device.IT1_short_timer_min[5] = 20;
    device.IT4_hysteresis_min[31] = -1;
    device.MEM_LEN[2] = 5;
    // A byte is stored in a wider cell and saved as 0x00A3. That leaves room for 0xFFFF, which is
    // also what a cell holds when its attribute is missing.
    device.memory_bank[2][5] = 0xA3;
    device.memory_bank[3][255] = 0xFFFF;
    const TParsedElement e = ParseElement(SavedItem("dali20device", device));
    EXPECT_EQ(e.attribute("device_groups"), "0xFFFFFFFFFFFFFFFF");
    EXPECT_EQ(e.attribute("M_2_5"), "0x00A3");
    TDaliDevice loaded;
    loaded.LoadFromXML(e);
    EXPECT_EQ(loaded.caption, "Button");
    EXPECT_EQ(loaded.short_address, 3);
    EXPECT_EQ(loaded.device_groups, -1);
    EXPECT_EQ(loaded.device_status, -1);
    EXPECT_EQ(loaded.device_capabilities, 0);
    EXPECT_EQ(loaded.instance_type, device.instance_type);
    EXPECT_EQ(loaded.IT1_short_timer_min[5], 20);
    EXPECT_EQ(loaded.IT4_hysteresis_min[31], -1);
    EXPECT_EQ(loaded.MEM_LEN, device.MEM_LEN);
    EXPECT_EQ(loaded.memory_bank, device.memory_bank);

    TDaliDevice minimal;
    // Missing attributes load as -1 here, not as the 0 of a fresh device, while memory lengths
    // become 0 and memory cells 0xFFFF. The attribute IT1_short_timer_min_5, with its extra
    // underscore, is not recognised, so its 7 is not taken and the field ends at -1.
    minimal.LoadFromXML(ParseElement("<dali20device caption=\"D\" short_address=\"0\" IT1_short_timer_min_5=\"7\" "
                                     "instance_type_2=\"31\"/>"));
    EXPECT_EQ(minimal.device_status, -1);
    EXPECT_EQ(minimal.device_groups, -1);
    EXPECT_EQ(minimal.instance_type[2], 31);
    EXPECT_EQ(minimal.instance_type[3], -1);
    EXPECT_EQ(minimal.IT1_short_timer_min[5], -1);
    EXPECT_EQ(minimal.MEM_LEN[0], 0);
    EXPECT_EQ(minimal.memory_bank[0][0], 0xFFFF);
}

TEST(DaliConverter, GatewayRoundTripWithLampsAndDevicesInTheTree)
{
    TProjectTree tree;
    TDaliConverter& c = AddDali(tree, 128);
    c.modbus_adr = 20;
    c.SetModbusBaudrate(115200);
    c.SetModbusTwoStopBits(1);
    c.SetDali10AfPollingPause(0x500);
    c.SetWatchdogCmd(1, 'A', 0x8000);
    c.SetD20DeviceCfg(3, 2);
    // Deliberately out of order: after loading, the lamps must stand in this order and not sorted
    // by address. Their captions are one higher than the addresses, thus 6, 2 and 10.
    for (uint8_t a : {5, 1, 9})
        c.lamps->Add(c.LampParentNode(), a);
    c.devices->Add(c.DeviceParentNode(), 4)->SetCaption("Sensor");
    const QString text = Saved(c);
    const TParsedElement e = ParseElement(text);
    EXPECT_EQ(e.attribute("DALI10_AF_polling_pause"), "0x00000500");

    TDaliConverter& loaded = AddDali(tree, 128);
    // Loads into a second gateway of the same tree, so the nodes counted below can only come from
    // loading, each gateway having its own folders.
    loaded.LoadFromXML(e);
    EXPECT_EQ(loaded.modbus_adr, 20);
    EXPECT_EQ(loaded.modbus_br, 115200);
    EXPECT_EQ(loaded.modbus_st, 1);
    EXPECT_EQ(loaded.DALI10_AF_polling_pause, 0x500);
    EXPECT_EQ(loaded.WD_cmd_1A, 0x8000);
    EXPECT_EQ(loaded.D20_device_cfg3, 2);
    ASSERT_EQ(loaded.lamps->Count(), 3);
    QStringList captions;
    loaded.lamps->GetCaptions(captions);
    EXPECT_EQ(captions, (QStringList{"Lamp 6", "Lamp 2", "Lamp 10"}));
    EXPECT_EQ(loaded.lamps->GetLamp(2)->short_address, 9);
    ASSERT_EQ(loaded.LampParentNode()->Count(), 3);
    EXPECT_EQ(loaded.LampParentNode()->Item(2)->Text(), "Lamp 10");
    ASSERT_EQ(loaded.devices->Count(), 1);
    EXPECT_EQ(loaded.DeviceParentNode()->Item(0)->Text(), "Sensor");
    EXPECT_EQ(loaded.devices->GetDevice(0)->short_address, 4);
}

TEST(DaliConverter, OlderGatewayLoadsLampsBelowItsOwnNode)
{
    TProjectTree tree;
    TDaliConverter& c = AddDali(tree, 2);
    for (int i = 0; i < 3; ++i)
        c.lamps->Add(c.LampParentNode(), uint8_t(i));
    TDaliConverter& loaded = AddDali(tree, 2);
    loaded.LoadFromXML(ParseElement(Saved(c)));
    EXPECT_EQ(loaded.GetTreeNode()->Count(), 3);
    // Checks the link from node to lamp as well as the number of nodes, since a node without its
    // object would still be counted.
    EXPECT_EQ(loaded.GetTreeNode()->Item(1)->Object(), loaded.lamps->GetLamp(1));
}

TEST(DaliConverter, MalformedElementsAreRefused)
{
    TDaliConverter source(127);
    source.lamps->Add(nullptr, 0);
    const QString good = Saved(source);
    struct TCase { const char* What; const char* From; const char* To; };
    // Each case alters one attribute of an otherwise valid element, so a refusal can be traced to
    // that attribute.
    const TCase cases[] = {
        {"no modbus_adr", "modbus_adr=\"255\"", ""},
        {"modbus_br not a number", "modbus_br=\"57600\"", "modbus_br=\"fast\""},
        {"optional attribute not a number", "WD_time=\"0xFFFFFFFF\"", "WD_time=\"soon\""},
        {"lamp short address 64", "short_address=\"0\"", "short_address=\"64\""},
        {"lamp level not a number", "max_value=\"0x000000FE\"", "max_value=\"full\""},
        {"lamp without a required level", "min_value=\"0x00000000\"", ""},
        {"lamp groups beyond 16 bits", "groups=\"0\"", "groups=\"65536\""},
        {"lamp width not a number", "sceneDT3=\"0\"", "sceneDT3=\"x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QString text = good;
        // Guards the case itself: with no match, indexOf gives -1 and the replacement would not
        // make the intended change.
        ASSERT_TRUE(text.contains(c.From));
        // Replaces the first occurrence alone, since the same text may appear again further on in
        // the element.
        text.replace(text.indexOf(c.From), qsizetype(strlen(c.From)), c.To);
        TDaliConverter target(127);
        // Accepts any exception type, because the cases fail in different places, some on number
        // parsing and some on range checks. Each case uses a new target, as a refused load may
        // leave it partly filled.
        EXPECT_ANY_THROW(target.LoadFromXML(ParseElement(text)));
    }

    // A 65th lamp, and DALI-2 devices in a gateway that has none.
    QString many = good;
    // Cuts out the lamp element from "<dalilamp" up to the next "/>"; the 2 adds the length of
    // that ending. It relies on the lamp being written without child elements.
    const QString lamp = good.mid(good.indexOf("<dalilamp"), good.indexOf("/>", good.indexOf("<dalilamp")) + 2 - good.indexOf("<dalilamp"));
    QString lamps;
    // The 65 lamps share address 0, which the list allows, so what stops the load is the capacity
    // of 64.
    for (int i = 0; i < 65; ++i)
        lamps += lamp;
    many.replace(lamp, lamps);
    TDaliConverter full(127);
    try {
        full.LoadFromXML(ParseElement(many));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "There are no more DALI 1.0 lamps allowed for this device!");
    }
    TDaliConverter older(3);
    QString withDevice = Saved(older);
    // A gateway without lamps is saved as a self-closing element. Its "/>" is opened up here to
    // take a device as child, followed by the closing tag.
    withDevice.replace("/>", "><dali20device caption=\"D\" short_address=\"0\"/></converter>");
    EXPECT_ANY_THROW(TDaliConverter(3).LoadFromXML(ParseElement(withDevice)));
}

TEST(DaliConverter, ReportLines)
{
    TDaliConverter c(3);
    c.lamps->Add(nullptr, 0);
    c.SetModbusParity(2);
    QStringList lines;
    c.GetInfoText(lines);
    // The report translates the stored values: parity 2 is ODD, and modbus_st 0 means one stop
    // bit. The lamp line gives count and capacity; this type gets no line for DALI-2 devices.
    EXPECT_EQ(lines, (QStringList{"Modbus address: 255", "Modbus baudrate: 57600 bps", "Modbus parity: ODD",
                                  "Modbus stop bits: 1 STOPBIT", "Dali lamps: 1 / 64"}));
}

// ---- the DALI-2 device catalogue -----------------------------------------------------------

TEST_F(DaliCatalogue_, MissingFileIsReportedOncePerGateway)
{
    // Code 2 has no device folder but reads the catalogue in its constructor all the same, so both
    // gateways report the missing file.
    TDaliConverter a(127), b(2);
    EXPECT_EQ(Messages, (QStringList{"No config file DALI2.0 DEVICE found!", "No config file DALI2.0 DEVICE found!"}));
    EXPECT_EQ(a.catalogue->Count(), 0);
    // "Unknown device" closes the list even when there are no entries, so the combo is not empty.
    EXPECT_EQ(a.catalogue->ComboItems(), QStringList{"Unknown device"});
}

TEST_F(DaliCatalogue_, DeviceLineIsRead)
{
    // Blank lines and comment lines, even indented ones, are skipped without ending the reading.
    WriteCatalogue(Header + "   // a comment\r\n\r\n" + SensorLine);
    TDaliConverter c(128);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("\n").toStdString();
    ASSERT_EQ(c.catalogue->Count(), 1);
    const TDali20DeviceData* d = c.catalogue->GetItem(0);
    EXPECT_EQ(d->key, 0x10001);
    EXPECT_EQ(d->instances, "3:0,1");
    EXPECT_EQ(d->parameterCount, 1);
    EXPECT_EQ(d->parameters[0], "INR0:4 Lux 0...1000 lx");
    EXPECT_EQ(c.catalogue->ComboItems(), (QStringList{"Maker-Sensor-123-ABC-1.0:3:0,1", "Unknown device"}));
    // Starts at a value no search here would give, so the checks prove that FindByKey writes the
    // index on success (0) and on failure (-1).
    int index = 7;
    EXPECT_EQ(c.catalogue->FindByKey(0x10001, &index), d);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(c.catalogue->FindByKey(5, &index), nullptr);
    EXPECT_EQ(index, -1);
    // Index 1 is the place of "Unknown device" in the combo. As the catalogue answers it with
    // null, a combo index can be looked up directly if the caller checks for null.
    EXPECT_EQ(c.catalogue->GetItem(1), nullptr);
}

TEST_F(DaliCatalogue_, TextIsTheWindowsCodePage)
{
    // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so it tells
    // the two apart. The literal is split after \xE4 because the following d would otherwise count
    // as another hex digit. The line also ends in a bare LF.
    WriteCatalogue(Header + "0x5|M\x80ller|P\xE4" "d|1|C|1.0|[1:0]|[]\n");
    TDaliConverter c(127);
    ASSERT_EQ(c.catalogue->Count(), 1);
    EXPECT_EQ(c.catalogue->GetItem(0)->manufacturer, QString::fromUtf8("M\u20ACller"));
    EXPECT_EQ(c.catalogue->GetItem(0)->productName, QString::fromUtf8("P\u00E4d"));
}

TEST_F(DaliCatalogue_, FaultyLinesStopTheReadingWithTheirMessage)
{
    struct TCase { QByteArray Bytes; const char* Message; int Entries; };
    const TCase cases[] = {
        {"TULK-DALI20-DEVICES-V100 \r\nh\r\n" + SensorLine, "Wrong file format of DALI2.0 DEVICE config file!", 0},
        {Header + "0x1|M|P|1|C|1.0|[1:0]\n", "In DALI2.0 DEVICE config file:Wrong or missing instances,line 3", 0},
        {Header + SensorLine + "0x1|M|P\n", "In DALI2.0 DEVICE config file:Wrong or missing order number,line 4", 1},
        {Header + "0x1|M|P|1|C|1.0|1:0|[x]\n", "In DALI2.0 DEVICE config file:Wrong instances format missing [ ],line 3", 0},
        {Header + "0x1|M|P|1|C|1.0|[1:0]|x\n", "In DALI2.0 DEVICE config file:Wrong parameter format missing [ ],line 3", 0},
        {Header + "x12|M|P|1|C|1.0|[1:0]|[]\n", "In DALI2.0 DEVICE config file:Wrong or missing Key,line 3", 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.Message);
        // The fixture's list gathers over the whole test, so it is emptied to leave just this
        // case's report.
        Messages.clear();
        WriteCatalogue(t.Bytes);
        TDaliConverter c(127);
        EXPECT_EQ(Messages, QStringList{t.Message});
        EXPECT_EQ(c.catalogue->Count(), t.Entries);
    }
}

// A line is read with at most 2047 characters, its line end included: a line of 2046 keeps its LF
// (and the CR after it), one of 2047 leaves its line end to be read as the next, empty line. The
// line numbers of the messages count it.
TEST_F(DaliCatalogue_, LinesEndAtTheLimitOf2047Characters)
{
    struct TCase {
        const char* What;
        int Length;
        QByteArray End;
        int FaultyLine; // the number of the line after it
    };
    const TCase cases[] = {
        {"2046 + LF CR", 2046, "\n\r", 4},
        {"2047 + LF", 2047, "\n", 5},
        {"2047 + CR LF", 2047, "\r\n", 5},
    };
    const QByteArray start = "0x00000007|M|P|1|C|1.0|[1:0]|[";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The padding is the wanted length less the start and the closing bracket, so the line has
        // exactly c.Length characters; the assertion confirms the sum.
        const QByteArray line = start + QByteArray(c.Length - start.size() - 1, 'p') + ']';
        ASSERT_EQ(line.size(), c.Length);
        WriteCatalogue(Header + line + c.End + "0x1|M|P\n");
        Messages.clear();
        TDaliConverter gateway(127);
        // The long line comes back whole, so at 2047 characters nothing of the text itself is
        // lost.
        EXPECT_EQ(EntryLines(*gateway.catalogue), QStringList{QString::fromLatin1(line)});
        const QString message = "In DALI2.0 DEVICE config file:Wrong or missing order number,line %1";
        EXPECT_EQ(Messages, QStringList{message.arg(c.FaultyLine)});
    }
}

TEST_F(DaliCatalogue_, ParameterLimits)
{
    QByteArray line = "0x2|M|P|1|C|1.0|[1:0]";
    // Makes 33 parameters, p0 to p32. The entry keeps 32, so p31 is the last and p32 is dropped
    // without a message.
    for (int i = 0; i < 33; ++i)
        line += "|[p" + QByteArray::number(i) + "]";
    QByteArray lines = Header + "0x3|M|P|1|C|1.0|[1:0]|[]\n" + line + "\n";
    // With the two lines above this makes 202 devices for a capacity of 200. The keys differ, so
    // capacity is the sole reason for leaving out the last two.
    for (int i = 0; i < 200; ++i)
        lines += "0x" + QByteArray::number(100 + i, 16) + "|M|P|1|C|1.0|[1:0]|[]\n";
    WriteCatalogue(lines);
    TDaliConverter c(127);
    EXPECT_TRUE(Messages.isEmpty());
    ASSERT_EQ(c.catalogue->Count(), 200); // the 201st and 202nd device lines are dropped silently
    EXPECT_EQ(c.catalogue->GetItem(0)->parameterCount, 1);
    // An empty pair of brackets still counts as one parameter, with an empty text.
    EXPECT_EQ(c.catalogue->GetItem(0)->parameters[0], "");
    EXPECT_EQ(c.catalogue->GetItem(1)->parameterCount, 32);
    EXPECT_EQ(c.catalogue->GetItem(1)->parameters[31], "p31");
}

// Gateways after each change of the file get the same entries and the same reports, all of them
// one read-only list; a change of the file (a new text of any size, or the same size written at another time)
// reaches the next gateway. The program's wall clock is an hour ahead, so that every catalogue
// written here counts as settled and the later gateways are served from the first one's read.
TEST_F(DaliCatalogue_, EveryGatewayTakesTheCatalogueAsTheFileHoldsIt)
{
    TWallClock ahead(QDateTime::currentDateTime().addSecs(3600));
    // Declared after the clock it installs, so it is taken out again before that clock is
    // destroyed.
    TScopedClock installed(ahead);
    const QByteArray sensorLine = Sensor.Line + "\r\n", switchLine = Switch.Line + "\r\n";
    const QString wrongFormat = "Wrong file format of DALI2.0 DEVICE config file!";
    struct TStep {
        const char* What;
        QByteArray Bytes;                      // empty: no file
        std::vector<TCatalogueDevice> Devices; // what every gateway holds
        QString Message;                       // reported by each gateway
    };
    const TStep steps[] = {
        {"a normal catalogue", Header + sensorLine, {Sensor}, {}},
        {"another text", Header + switchLine + sensorLine, {Switch, Sensor}, {}},
        {"the same size", Header + sensorLine + switchLine, {Sensor, Switch}, {}},
        {"LF CR line ends", QByteArray(Header + sensorLine).replace("\r\n", "\n\r"), {Sensor}, {}},
        {"no line ends", QByteArray(5000, 'x'), {}, wrongFormat},
        {"a faulty line after a good one", Header + sensorLine + "0x1|M|P\n", {Sensor},
         "In DALI2.0 DEVICE config file:Wrong or missing order number,line 4"},
        // Beyond 2047 characters a line goes on as the next one: the rest of a comment is no comment.
        {"an over-long comment", Header + sensorLine + "// " + QByteArray(2100, 'c') + "\r\n" + switchLine, {Sensor},
         "In DALI2.0 DEVICE config file:Wrong or missing Key,line 5"},
        {"a normal catalogue again", Header + sensorLine, {Sensor}, {}},
        {"no file", {}, {}, "No config file DALI2.0 DEVICE found!"},
    };
    const QString path = QDir(Dir.path()).filePath("TULK-DALI20-DEVICES.cfg");
    // Starts ten minutes back and moves on a second per written file, so the steps have different
    // times that all lie in the past.
    QDateTime written = QDateTime::currentDateTime().addSecs(-600);
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        // Removing the file first also serves the last step, whose empty bytes mean that no file
        // is written.
        QFile::remove(path);
        if (!step.Bytes.isEmpty()) {
            WriteCatalogue(step.Bytes);
            // As an editor saving a second later would leave it.
            written = written.addSecs(1);
            // setFileTime needs an open file. ReadWrite is used because it does not truncate the
            // catalogue just written.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
        }
        Messages.clear();
        const QStringList entries = LinesOf(step.Devices);
        QStringList items;
        for (const TCatalogueDevice& d : step.Devices)
            items << d.Item;
        items << "Unknown device";
        TDaliConverter first(128), second(127);
        EXPECT_EQ(EntryLines(*first.catalogue), entries);
        EXPECT_EQ(EntryLines(*second.catalogue), entries);
        EXPECT_EQ(first.catalogue->ComboItems(), items);
        EXPECT_EQ(second.catalogue->ComboItems(), items);
        // Sharing the read does not share the report: the second gateway gives the stored message
        // again, so two are expected.
        const QStringList reports = step.Message.isEmpty() ? QStringList() : QStringList{step.Message, step.Message};
        EXPECT_EQ(Messages, reports);
        // One list for all of them, which no gateway can change for the others.
        static_assert(std::is_const_v<std::remove_reference_t<decltype(*first.catalogue)>>);
        static_assert(std::is_const_v<std::remove_pointer_t<decltype(first.catalogue->GetItem(0))>>);
        // Compares the addresses of the lists, not their contents, which were compared above.
        EXPECT_TRUE(first.catalogue == second.catalogue) << "each gateway holds a copy of the catalogue";
    }
}

// The file's stamp cannot show a change made within one tick of the file system's clock. While
// the last read lies that close to the file's last change, the next gateway reads the file again;
// once a read lies well after it, the read is shared. The change here is written through a mapping
// of the file, which changes no time once its page is writable: the stamp stays as it was.
TEST_F(DaliCatalogue_, AChangeTheStampHidesIsReadAgainWhileTheLastReadWasNotSettled)
{
    const QByteArray sensors = Header + SensorLine;
    QByteArray sonsors = sensors;
    // The replacement has the same length, so the text fits the mapping and the file size in the
    // stamp stays equal.
    sonsors.replace("|Sensor|", "|Sonsor|");
    const QStringList sensorEntries = LinesOf({Sensor});
    const QStringList sonsorEntries{LinesOf({Sensor}).front().replace("|Sensor|", "|Sonsor|")};
    WriteCatalogue(sensors);
    QFile file(QDir(Dir.path()).filePath("TULK-DALI20-DEVICES.cfg"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    uchar* mapped = file.map(0, sensors.size());
    ASSERT_NE(mapped, nullptr);
    // Writes straight into the mapped file, without a write call that would update its times. The
    // text must not be longer than the mapped size.
    const auto write = [&](const QByteArray& text) { std::memcpy(mapped, text.constData(), size_t(text.size())); };
    const auto stampOf = [&] {
        TFileStamp stamp;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // lambda that returns the stamp.
        EXPECT_TRUE(FileStampOf(file, &stamp));
        return stamp;
    };
    write(sensors); // the page turns writable: the file's last change
    // Taken after the write that made the page writable, so it already contains that change and
    // can serve as the reference for the later comparisons.
    const TFileStamp stamp = stampOf();
    // The first read at the moment of that change.
    TWallClock clock(QDateTime::fromMSecsSinceEpoch(std::max(stamp.ModifiedNs, stamp.ChangedNs) / 1000000));
    TScopedClock installed(clock);
    TDaliConverter first(127);
    EXPECT_EQ(EntryLines(*first.catalogue), sensorEntries);

    write(sonsors);
    // A precondition of the test: if the stamp had moved, the next gateway would read again for
    // that reason and the settle rule would not be tested.
    ASSERT_EQ(stampOf(), stamp) << "the change shows in the stamp (the page was written out meanwhile?): this test "
                                   "looks at nothing";
    // Moves the clock an hour on, so the read by the second gateway counts as settled while the
    // first gateway's read does not.
    clock.Advance(3600 * 1000);
    TDaliConverter second(127);
    EXPECT_EQ(EntryLines(*second.catalogue), sonsorEntries)
        << "a read within the settle window of the file's change was shared";

    // That read lies an hour after the file's change: the stamp could no longer hide one made
    // with an ordinary write, and the read is shared.
    write(sensors);
    ASSERT_EQ(stampOf(), stamp) << "the change shows in the stamp (the page was written out meanwhile?): this test "
                                   "looks at nothing";
    TDaliConverter third(127);
    // The file now says Sensor again, yet the entry is still Sonsor. The outdated text is the
    // proof that the third gateway was served from the second one's read.
    EXPECT_EQ(EntryLines(*third.catalogue), sonsorEntries) << "a read well after the file's change was not shared";
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
}

// Every gateway reads the catalogue; each read costs what the file holds, not its 16 MiB limit.
TEST_F(DaliCatalogue_, GatewaysLoadTheCatalogueUnderASmallAddressSpace)
{
    WriteCatalogue(Header + SensorLine);
    // 8 << 20 is 8 MiB, half of the 16 MiB limit, so a buffer of the full limit could not be
    // allocated. The outcome comes back as the function's result, 0 for success, and is checked
    // outside the limited run.
    const int result = RunWithAddressSpaceLimit(8 << 20, [] {
        TDaliConverter a(127), b(128);
        return a.catalogue->Count() == 1 && b.catalogue->Count() == 1 ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}
