// The DALI-2 device page on a recording host: what it shows of a device record, the instance tab,
// and its commands against the simulated line.
#include <gtest/gtest.h>

#include "comm/Commflags.h"
#include "dali/ui/Dalidevicepage.h"
#include "platform/ui/Dialogs.h"
#include "support/FakeClock.h"
#include "support/RecordingPageHost.h"
#include "support/ScriptedDialogs.h"
#include "Dali2line.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QtTest/QTest>

#include <memory>

namespace {

// Stands in for the gateway's DALI-2 device folder. The device node returns it as its parent, and
// the page's commands depend on that: with the parent set to null they do nothing, as the last
// test shows.
class TFolderNode : public TConverterNode {
public:
    TItemKind Kind() const override { return TItemKind::DaliDevicesFolder; }
    int Level() const override { return 2; }
};

// The node of device `Position` in the gateway's DALI-2 folder.
class TDeviceNode : public TConverterNode {
public:
    // The page reaches the record through this pointer, which Show sets. The node does not own the
    // record; it belongs to the converter's device list.
    TProjectItem* Object() const override { return Device; }
    TItemKind Kind() const override { return TItemKind::Dali20Device; }
    int Level() const override { return 3; }
    int Index() const override { return Position; }
    TTreeNode* Parent() const override { return Folder; }
    TDaliDevice* Device = nullptr;
    int Position = 0;
    TTreeNode* Folder = nullptr;
};

// The host hands the page the same node on each call, so a test changes the selection by changing
// DeviceNode's fields. The filling flag is really stored, so the page reads back what it set while
// it fills its controls.
class TDeviceHost : public TErrorBoxPageHost {
public:
    TTreeNode* SelectedNode() override { return &DeviceNode; }
    bool IsPageFilling() const override { return Filling; }
    void SetPageFilling(bool filling) override { Filling = filling; }
    TFolderNode Folder;
    TDeviceNode DeviceNode;
    bool Filling = false;
};

// A device record as never read.
void Unread(TDaliDevice& d)
{
    // Minus one marks a value that was not read. Zero would not do, because a status byte, a group
    // mask or an instance count of 0 is a valid answer.
    d.device_capabilities = d.device_status = d.nr_of_instance = -1;
    d.device_groups = -1;
    d.MEM_LEN.fill(-1);
    // Memory cells are 16 bits wide although they hold bytes, so 0xFFFF cannot be mistaken for a
    // read value of 0 to 255. The page prints such a cell as NO.
    for (auto& bank : d.memory_bank)
        bank.fill(0xFFFF);
    // The loop runs over pointers to members, so one statement resets the whole array of each
    // per-instance field. A new per-instance field has to be added to this list, or its cells keep
    // whatever the new record was created with.
    for (auto field : {&TDaliDevice::instance_type, &TDaliDevice::instance_status, &TDaliDevice::instance_resolution,
                        &TDaliDevice::instance_event_priority, &TDaliDevice::instance_primary_instance_group,
                        &TDaliDevice::instance_instance_group1, &TDaliDevice::instance_instance_group2,
                        &TDaliDevice::instance_event_scheme, &TDaliDevice::instance_event_filter,
                        &TDaliDevice::IT1_short_timer, &TDaliDevice::IT1_short_timer_min, &TDaliDevice::IT1_double_timer,
                        &TDaliDevice::IT1_double_timer_min, &TDaliDevice::IT1_repeat_timer, &TDaliDevice::IT1_stuck_timer,
                        &TDaliDevice::IT2_deadtime_timer, &TDaliDevice::IT2_report_timer, &TDaliDevice::IT3_deadtime_timer,
                        &TDaliDevice::IT3_hold_timer, &TDaliDevice::IT3_report_timer, &TDaliDevice::IT4_deadtime_timer,
                        &TDaliDevice::IT4_report_timer, &TDaliDevice::IT4_hysteresis, &TDaliDevice::IT4_hysteresis_min})
        (d.*field).fill(-1);
}

class Dali2DevicePage : public ::testing::Test {
protected:
    // The selection and the folder are set before the page is built, so the page finds a complete
    // host from its first call. The device itself follows later, through Show.
    Dali2DevicePage()
    {
        Host.Selected = &Line.Converter;
        Host.DeviceNode.Folder = &Host.Folder;
        Page = std::make_unique<TDaliDevicePage>(Host, nullptr);
    }
    // AbortRequested is a global flag shared by all tests of the program. Clearing it here keeps
    // an abort left by one test from stopping the commands of the next.
    ~Dali2DevicePage() override { AbortRequested = false; }
    // Device `position` of the gateway, selected and shown.
    TDaliDevice& Show(int position = 0)
    {
        // Position counts within the converter's list and is not the short address: a lone device
        // with address 4 sits at position 0. The returned reference is the page's own record, so a
        // test can check it after a command.
        TDaliDevice* d = Line.Converter.devices->GetDevice(position);
        Host.DeviceNode.Device = d;
        Host.DeviceNode.Position = position;
        Page->show();
        Page->Fill();
        return *d;
    }
    // The address is the zero-based one of the line, so AddDevice(4) gives the device the page
    // calls "Device 5". The reference points into the converter's device list.
    TDaliDevice& AddDevice(uint8_t address)
    {
        TDaliDevice* d = Line.Converter.devices->Add(nullptr, address);
        Unread(*d);
        return *d;
    }
    // Looks the control up by its object name, for controls the tests do not reach as page
    // members. A misspelt name or a wrong type gives a null pointer, which callers such as Text
    // use without a check.
    template <typename T>
    T* Find(const char* name) const
    {
        return Page->findChild<T*>(QLatin1String(name));
    }
    QString Text(const char* label) const { return Find<QLabel>(label)->text(); }
    // Takes the rows of the memory list in display order, blank separator rows included, so a test
    // can compare the complete dump.
    QStringList Memory() const
    {
        QStringList lines;
        for (int i = 0; i < Page->lbDALI20MEMORY->count(); ++i)
            lines << Page->lbDALI20MEMORY->item(i)->text();
        return lines;
    }

    // The order of these members matters. The page keeps a reference to the host, and the host
    // points to the line's converter; members are destroyed in reverse order, so the page goes
    // first while both still exist.
    TDali2Line Line;
    TFakeClock Clock;
    TDeviceHost Host;
    std::unique_ptr<TDaliDevicePage> Page;
};

} // namespace

TEST_F(Dali2DevicePage, ANeverReadDeviceShowsNotAvailable)
{
    AddDevice(4);
    Show();
    EXPECT_EQ(Page->txtDALI20DeviceName->text(), "Device 5");
    EXPECT_EQ(Page->cmbDALI20ShortAdr->currentIndex(), 4);
    EXPECT_EQ(Text("lDeviceCapabilities"), "N/A");
    EXPECT_EQ(Text("lDeviceStatus"), "N/A");
    for (const char* label : {"lDALI20FW", "lDALI20GTIN", "lDALI20SN", "lDALI20Type"})
        EXPECT_EQ(Text(label), "N/A") << label;
    EXPECT_EQ(Text("lNrOfInstances"), "Total instances:N/A");
    EXPECT_EQ(Text("lInstance0"), "I1:N/A");
    EXPECT_EQ(Text("lInstance31"), "I32:N/A");
    // The pattern takes in the capability, status and group boxes by their name prefixes. An
    // unread value of -1 has all its bits set, so testing its bits without checking for -1 first
    // would tick all of these boxes.
    for (QCheckBox* box : Page->findChildren<QCheckBox*>(QRegularExpression("^cb(DC|DS|D20Grp)")))
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_EQ(Page->tabInstances->count(), 0);
    EXPECT_TRUE(Memory().isEmpty());
    // No instance: the instance controls are empty and disabled, and their commands send nothing.
    EXPECT_FALSE(Page->bD20SetInstanceGlobal->isEnabled());
    EXPECT_EQ(Page->ddIxEventScheme->currentIndex(), -1);
    Line.Bus.ClearFrames();
    // The handlers are called directly because a mouse click on a disabled button would not reach
    // them. This proves that they check for a missing instance themselves and do not rely on the
    // disabled button.
    Page->bD20SetInstanceGlobalClick();
    Page->bITSetTimerClick(1);
    Page->bITSetEventsClick(1);
    EXPECT_TRUE(Line.Bus.Frames().empty());
}

TEST_F(Dali2DevicePage, BytesGroupsIdentificationAndMemory)
{
    TDaliDevice& d = AddDevice(0);
    d.device_capabilities = 3;
    d.device_status = 0x45;
    // Bits 0 and 31 are the first and last of the 32 groups. Bit 40 lies outside them and must be
    // ignored; if the mask were folded to 32 bits, 40 would become 8 and tick group box 8, which
    // is checked below.
    d.device_groups = int64_t(0x80000001) | int64_t(1) << 40;
    d.nr_of_instance = 3;
    d.instance_type[0] = 1;
    d.instance_type[1] = 4;
    d.instance_type[2] = 5;
    d.MEM_LEN[0] = 26;
    // MEM_LEN holds the index of the last cell, not a count, so 26 means 27 cells and the loop
    // includes its upper bound. Each cell holds its own index, which makes it visible which cells
    // a label was built from.
    for (int k = 0; k <= 26; ++k)
        d.memory_bank[0][size_t(k)] = uint16_t(k);
    d.memory_bank[0][20] = 0xFFFF;
    d.memory_bank[0][24] = 2;   // two control device units, this one index 26
    d.memory_bank[0][3] = 0x01;
    Show();
    EXPECT_EQ(Text("lDeviceCapabilities"), "0x03,3");
    EXPECT_TRUE(Page->cbDCApplicationController->isChecked());
    EXPECT_TRUE(Page->cbDCNrOfInstances->isChecked());
    EXPECT_EQ(Text("lDeviceStatus"), "0x45,69");
    // 0x45 is 0100 0101 in binary, so bits 0, 2 and 6 are set. The array lists them from the
    // lowest bit upwards.
    const bool statusBits[] = {true, false, true, false, false, false, true};
    for (size_t bit = 0; bit < 7; ++bit)
        EXPECT_EQ(Page->cbDS[bit]->isChecked(), statusBits[bit]) << bit;
    EXPECT_TRUE(Find<QCheckBox>("cbD20Grp31")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("cbD20Grp0")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("cbD20Grp8")->isChecked());
    // The firmware version comes from cells 9 and 10, printed in decimal with a dot between them.
    EXPECT_EQ(Text("lDALI20FW"), "9.10");
    // The GTIN is built from cells 3 to 8 with the first cell as the highest byte. Cell 3 was set
    // to 1 above, so the number begins with 01 and not 03.
    EXPECT_EQ(Text("lDALI20GTIN"), QString::number(0x010405060708ull));
    // The serial number takes the eight cells 11 to 18, also highest byte first, which are 0x0B to
    // 0x12 here.
    EXPECT_EQ(Text("lDALI20SN"), QString::number(0x0B0C0D0E0F101112ull));
    EXPECT_EQ(Text("lDALI20Type"), "Control device[2,I:26]");
    // Rows hold 16 cells, so the 27 cells give one full row and one of 11. The unread cell 20
    // shows as NO and cell 24 as the 02 set above. A blank row follows each bank, and banks with
    // no length appear as not available.
    EXPECT_EQ(Memory(), (QStringList{"BANK0[26]:I:00:00 01 02 01 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ",
                                     "BANK0[26]:I:10:10 11 12 13 NO 15 16 17 02 19 1A ", "", "BANK1:Not available", "",
                                     "BANK2:Not available", "", "BANK3:Not available", ""}));
    EXPECT_EQ(Text("lNrOfInstances"), "Total instances:0x03,3");
    EXPECT_EQ(Text("lInstance0"), "I1:1:Push button");
    EXPECT_EQ(Text("lInstance2"), "I3:5:Colour sensor");
    EXPECT_EQ(Text("lInstance31"), "I32:??:N/A");
    ASSERT_EQ(Page->tabInstances->count(), 3);
    EXPECT_EQ(Page->tabInstances->tabText(2), "I3");
}

TEST_F(Dali2DevicePage, UnreadCellsAndOverlongBanks)
{
    TDaliDevice& d = AddDevice(0);
    // Bank 0 ends before the unit index: the type reads N/A rather than a number from no cell.
    d.MEM_LEN[0] = 25;
    for (int k = 0; k <= 25; ++k)
        d.memory_bank[0][size_t(k)] = 1;
    // One unread cell makes the whole firmware label N/A, although cell 9 was read. The GTIN does
    // not use cell 10 and is still shown.
    d.memory_bank[0][10] = 0xFFFF;
    // A bank length from a project file beyond the 256 cells.
    d.MEM_LEN[1] = 4351;
    d.memory_bank[1].fill(0xAA);
    Show();
    EXPECT_EQ(Text("lDALI20Type"), "N/A");
    EXPECT_EQ(Text("lDALI20FW"), "N/A");
    EXPECT_EQ(Text("lDALI20GTIN"), QString::number(0x010101010101ull));
    const QStringList lines = Memory();
    EXPECT_EQ(lines.filter("BANK1[").size(), 16);
    EXPECT_EQ(lines.filter("BANK1[").last(), "BANK1[4351]:I:F0:" + QString("AA ").repeated(16));
}

TEST_F(Dali2DevicePage, InstanceTabOfALightSensorNeverRead)
{
    TDaliDevice& d = AddDevice(0);
    d.nr_of_instance = 1;
    d.instance_type[0] = 4;
    Show();
    // isVisibleTo asks whether the box would show if the page did, so the answer does not depend
    // on the state of the test's window.
    EXPECT_TRUE(Page->grpITBox[4]->isVisibleTo(Page.get()));
    EXPECT_FALSE(Page->grpITBox[1]->isVisibleTo(Page.get()));
    for (const char* label : {"lIT4DeadTimeTimer", "lIT4ReportTimer", "lIT4HysteresisMin", "lIT4Hysteresis"})
        EXPECT_EQ(Text(label), "??") << label;
    for (const char* list : {"cbIT4DeadTimeTimer", "cbIT4ReportTimer", "cbIT4HysteresisMin", "cbIT4Hysteresis"}) {
        // Each list has "No change" in front of the 256 byte values, so value n stands at index n
        // + 1. That is why index 11 below reads 10 and index 6 reads 5.
        EXPECT_EQ(Find<QComboBox>(list)->count(), 257) << list;
        EXPECT_EQ(Find<QComboBox>(list)->currentText(), "No change") << list;
    }
    EXPECT_FALSE(Find<QCheckBox>("cbIT4EventIllumination")->isChecked());
    EXPECT_EQ(Page->ddIxPrimaryIG->currentText(), "None");
    // An unread event scheme leaves the list with no selection and disabled, so it cannot suggest
    // a value that was not read. The unread primary group shows None instead.
    EXPECT_EQ(Page->ddIxEventScheme->currentIndex(), -1);
    EXPECT_FALSE(Page->ddIxEventScheme->isEnabled());
    EXPECT_FALSE(Page->ddIxEventPriority->isEnabled());
    EXPECT_EQ(Text("tIxResolution"), "N/A");
    EXPECT_EQ(Find<QComboBox>("cbIT4HysteresisMin")->itemText(11), "10,0x0A -> 10Lux");
    EXPECT_EQ(Find<QComboBox>("cbIT4Hysteresis")->itemText(6), "5,0x05 -> 5%");
}

TEST_F(Dali2DevicePage, InstanceTabOfAPushButton)
{
    TDaliDevice& d = AddDevice(0);
    d.nr_of_instance = 2;
    d.instance_type[0] = 1;
    d.instance_type[1] = 5;
    // The raw value counts steps whose length depends on the timer: 25 steps of 20 ms are 500 ms
    // for the short timer, and 20 steps of 1 s are 20 s for the stuck timer.
    d.IT1_short_timer[0] = 25;
    d.IT1_stuck_timer[0] = 20;
    // The value 255 means no group, while 0 is the first group and shows as Group 1. Treating 0 as
    // empty would hide a real assignment.
    d.instance_primary_instance_group[0] = 255;
    d.instance_instance_group1[0] = 0;
    d.instance_event_scheme[0] = 2;
    d.instance_event_priority[0] = 4;
    // Status 2 has bit 1 set and bit 0 clear, which the page shows as active and without error.
    d.instance_status[0] = 2;
    d.instance_resolution[0] = 8;
    // The filter 0x05 has bits 0 and 2 set, so the released and short press boxes are ticked, and
    // the pressed box between them, bit 1, stays clear.
    d.instance_event_filter[0] = 0x05;
    Show();
    Show();   // a second fill keeps 257 lines a list
    EXPECT_EQ(Text("lIxName"), "1:Push button,Active,No error");
    EXPECT_EQ(Text("lIT1ShortTimer"), "25,0x19*20ms -> 500ms");
    EXPECT_EQ(Text("lIT1StuckTimer"), "20,0x14*1s -> 20s 0ms ->20.00s");
    EXPECT_EQ(Find<QComboBox>("cbIT1ShortTimer")->count(), 257);
    EXPECT_EQ(Find<QComboBox>("cbIT1ShortTimer")->itemText(26), "25,0x19 -> 500ms");
    EXPECT_EQ(Page->ddIxPrimaryIG->currentText(), "None");
    EXPECT_EQ(Page->ddIxAdditionalIG1->currentText(), "iG0:Group 1");
    EXPECT_EQ(Page->ddIxEventScheme->currentText(), "2:Short address+Instance number");
    EXPECT_EQ(Page->ddIxEventPriority->currentText(), "Priority 4");
    EXPECT_TRUE(Page->cbIxStatusActive->isChecked());
    EXPECT_FALSE(Page->cbIxStatusError->isChecked());
    EXPECT_EQ(Text("tIxResolution"), "8 Bits");
    EXPECT_TRUE(Find<QCheckBox>("cbIT1EventButtonReleased")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("cbIT1EventButtonPressed")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("cbIT1EventShortPress")->isChecked());

    // Type 5 shows no box; its globals can still be set.
    Page->tabInstances->setCurrentIndex(1);
    for (QGroupBox* box : Page->grpITBox)
        EXPECT_FALSE(box->isVisibleTo(Page.get())) << box->objectName().toStdString();
    EXPECT_TRUE(Page->bD20SetInstanceGlobal->isEnabled());
}

TEST_F(Dali2DevicePage, TimerItemIsWrittenAsItsValueAndTheTabIsKept)
{
    // The simulated line and the project record are set up separately, with the same address and
    // instance types. The command goes out to the first, and the page is filled from the second.
    TDaliBus::TControlDevice& bus = Line.Bus.AddDevice(2);
    bus.AddInstance(1);
    bus.AddInstance(2);
    TDaliDevice& d = AddDevice(2);
    d.nr_of_instance = 2;
    d.instance_type[0] = 1;
    d.instance_type[1] = 2;
    Show();
    Page->tabInstances->setCurrentIndex(1);
    // Index 4 stands for value 3, because "No change" takes index 0. Writing the index itself
    // would put 4 on the line and show 200 ms instead of 150 ms.
    Find<QComboBox>("cbIT2DeadTimeTimer")->setCurrentIndex(4);
    QTest::mouseClick(Find<QPushButton>("bIT2SetTimer"), Qt::LeftButton);
    EXPECT_EQ(Line.Bus.Device(0).Instances[1].DeadtimeTimer, 3);
    EXPECT_EQ(d.IT2_deadtime_timer[1], 3);
    // The command refreshes the page. If that put the tab back to the first instance, the next
    // command would go to the wrong one.
    EXPECT_EQ(Page->tabInstances->currentIndex(), 1);
    EXPECT_EQ(Text("lIT2DeadTimeTimer"), "3,0x03*50ms -> 150ms");

    // Globals and events of the same instance.
    Page->ddIxEventPriority->setCurrentIndex(3);
    // The group list starts with None, so index 6 writes group 5. The priority list needs no such
    // shift: index 3 writes priority 3.
    Page->ddIxPrimaryIG->setCurrentIndex(6);
    QTest::mouseClick(Page->bD20SetInstanceGlobal, Qt::LeftButton);
    EXPECT_EQ(Line.Bus.Device(0).Instances[1].Priority, 3);
    EXPECT_EQ(Line.Bus.Device(0).Instances[1].PrimaryGroup, 5);
    EXPECT_EQ(Page->ddIxPrimaryIG->currentText(), "iG5:Group 6");
    Find<QCheckBox>("cbIT2EventPosition")->setChecked(true);
    QTest::mouseClick(Find<QPushButton>("bIT2SetEvents"), Qt::LeftButton);
    EXPECT_EQ(Line.Bus.Device(0).Instances[1].Filter, 1u);
}

TEST_F(Dali2DevicePage, GroupsAndApplicationController)
{
    TDaliBus::TControlDevice& bus = Line.Bus.AddDevice(7);
    bus.Capabilities = 1;
    TDaliDevice& d = AddDevice(7);
    d.device_capabilities = 1;
    Show();
    Find<QCheckBox>("cbD20Grp0")->setChecked(true);
    Find<QCheckBox>("cbD20Grp31")->setChecked(true);
    QTest::mouseClick(Page->bD20SetGroups, Qt::LeftButton);
    EXPECT_EQ(Line.Bus.Device(0).Groups, 0x80000001u);
    // The record must hold bit 31 as a positive number. A mask kept in 32 signed bits would turn
    // negative here, close to the -1 that marks unread groups.
    EXPECT_EQ(d.device_groups, 0x80000001);
    QTest::mouseClick(Page->bD20EnableAppCtrl, Qt::LeftButton);
    // Bit 3 of the device status tells whether the application controller is enabled. It is read
    // from the simulated device, so the test sees the effect on the line and not just the page's
    // own state.
    EXPECT_TRUE(Line.Bus.Device(0).Status & 0x08);
    QTest::mouseClick(Page->bD20DisableAppCtrl, Qt::LeftButton);
    EXPECT_FALSE(Line.Bus.Device(0).Status & 0x08);
    EXPECT_FALSE(Page->cbDCApplicationController->isChecked());
}

TEST_F(Dali2DevicePage, NameAndShortAddressChangeOnlyTheProject)
{
    TDaliDevice& d = AddDevice(7);
    Show();
    Page->txtDALI20DeviceName->setText("Hall button");
    // Setting the text or index from code does not emit these signals, which Qt reserves for user
    // input, so the test emits them itself.
    emit Page->txtDALI20DeviceName->returnPressed();
    EXPECT_EQ(d.caption, "Hall button");
    Page->cmbDALI20ShortAdr->setCurrentIndex(20);
    emit Page->cmbDALI20ShortAdr->activated(20);
    EXPECT_EQ(d.short_address, 20);
    EXPECT_TRUE(Line.Bus.Frames().empty());
}

TEST_F(Dali2DevicePage, WrongNewShortAddressesOnlyGetTheirBox)
{
    AddDevice(4);
    Show();
    // Users enter addresses from 1 to 64, while the record holds 0 to 63. The device has address
    // 4, so "5" is its present address; 0 and 65 lie just outside the range.
    const struct {
        const char* Entry;
        const char* Caption;
    } cases[] = {
        {"0", "DALI 2.0 short address is not in the range of 1 to 64!"},
        {"65", "DALI 2.0 short address is not in the range of 1 to 64!"},
        {"-3", "DALI 2.0 short address is not in the range of 1 to 64!"},
        {"four", "You entered a wrong DALI 2.0 short address, used 1 to 64!"},
        {"5", "You entered the same DALI 2.0 short address, nothing to do!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Entry);
        // A new object for each case starts with empty lists of boxes, so the counts below belong
        // to this entry alone.
        TScriptedDialogs dialogs;
        dialogs.EnterText(QString::fromLatin1(c.Entry));
        Page->actD20NewShortAdr->trigger();
        ASSERT_EQ(dialogs.InputBoxes.size(), 1u);
        EXPECT_EQ(dialogs.InputBoxes[0].Caption, "New DALI 2.0 short address");
        EXPECT_EQ(dialogs.InputBoxes[0].Prompt,
                  "Enter a new short address for DALI 2.0 device 'Device 5',[5] in the range of 1 to 64");
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Text, "Wrong DALI 2.0 short address");
        EXPECT_EQ(dialogs.Boxes[0].Caption, c.Caption);
    }
    {
        TScriptedDialogs dialogs;
        // Cancelling the input ends the command quietly. It must not be treated as an empty and
        // therefore wrong entry, which would open a box.
        dialogs.CancelInput();
        Page->actD20NewShortAdr->trigger();
        EXPECT_TRUE(dialogs.Boxes.empty());
    }
    EXPECT_TRUE(Line.Bus.Frames().empty());
    EXPECT_TRUE(Host.Lines.Lines.isEmpty());
}

TEST_F(Dali2DevicePage, NewShortAddressThroughThePage)
{
    // Address 9 makes the entry "10" a taken address, which calls for a swap over a spare one.
    // With 61, 62 and 63 in use as well, there is no spare address, so the command has to give up.
    Line.Bus.AddDevice(4);
    Line.Bus.AddDevice(9);
    for (int s : {61, 62, 63})
        Line.Bus.AddDevice(uint8_t(s));
    TDaliDevice& d = AddDevice(4);
    Show();
    {
        // Taken, and no spare: the box, nothing changed.
        TScriptedDialogs dialogs;
        dialogs.EnterText("10");
        Page->actD20NewShortAdr->trigger();
        ASSERT_EQ(dialogs.Boxes.size(), 1u);
        EXPECT_EQ(dialogs.Boxes[0].Text, "ERROR DALI 2.0 short address");
        EXPECT_EQ(dialogs.Boxes[0].Caption, "Cannot set new DALI 2.0 short address, no free addres for swapping (61-63)");
        EXPECT_EQ(d.short_address, 4);
    }
    {
        TScriptedDialogs dialogs;
        // The entry 20 is address 19 on the line, which is free, so no swap is needed. The device,
        // the record and the list must all end up at 19.
        dialogs.EnterText("20");
        Page->actD20NewShortAdr->trigger();
        EXPECT_TRUE(dialogs.Boxes.empty());
        EXPECT_EQ(Line.Bus.Device(0).ShortAddress, 19);
        EXPECT_EQ(d.short_address, 19);
        EXPECT_EQ(Page->cmbDALI20ShortAdr->currentIndex(), 19);
    }
    EXPECT_EQ(Host.Lines.Lines.last(), "DALI 2.0 set short address:5 to new short address:20");
    // The command opens the connection itself and must close it again, and must also release the
    // host's busy state.
    EXPECT_FALSE(Line.Converter.IsOpen());
    EXPECT_FALSE(Host.Busy);
    // Quiescence was left.
    EXPECT_FALSE(Line.Bus.Device(0).Status & 0x02);
}

TEST_F(Dali2DevicePage, IdentifyAndReadConfiguration)
{
    TDaliBus::TControlDevice& bus = Line.Bus.AddDevice(5);
    bus.Capabilities = 2;
    bus.AddInstance(3);
    bus.SetBank(0, 26, 0x30);
    AddDevice(5);
    Show();
    Page->actD20IdentifyDevice->trigger();
    EXPECT_EQ(Line.Bus.Device(0).Identifies, 1);
    // This log line counts the address from 1, while the read configuration line below gives the
    // same device as 5, counted from 0.
    EXPECT_EQ(Host.Lines.Lines.last(), "DALI 2.0 device identify device:6");
    // The record was unread until now, so the values below can come only from what this command
    // read off the simulated device.
    Page->actD20ReadConfig->trigger();
    EXPECT_EQ(Host.Lines.Lines.last(), "DALI 2.0 read config device:5");
    EXPECT_EQ(Text("lDeviceCapabilities"), "0x02,2");
    EXPECT_EQ(Page->tabInstances->count(), 1);
    // The first 19 characters end at the comma after the type name, which leaves the status text
    // behind it out of the comparison.
    EXPECT_EQ(Text("lIxName").left(19), "3:Occupancy sensor,");
    // The first cell is 0x1A, the 26 given as the last index of the bank, and the second is the
    // 0x30 set above.
    EXPECT_EQ(Memory().first().left(20), "BANK0[26]:I:00:1A 30");
    EXPECT_FALSE(Line.Converter.IsOpen());
    EXPECT_FALSE(Line.Bus.Device(0).Status & 0x02);
}

TEST_F(Dali2DevicePage, CommandsActOnlyOnADeviceOfADali2Gateway)
{
    AddDevice(5);
    Show();
    Host.DeviceNode.Folder = nullptr;   // not in the DALI-2 folder
    Page->actD20IdentifyDevice->trigger();
    TScriptedDialogs dialogs;
    Page->actD20NewShortAdr->trigger();
    // The folder is checked before the user is asked, so the input box does not even open.
    EXPECT_TRUE(dialogs.InputBoxes.empty());
    EXPECT_TRUE(Line.Bus.Frames().empty());

    TDaliConverter older(3);
    // The older gateway gets a device at the same position, so the command is refused because of
    // the gateway and not because a record is missing. The refusal is silent, with neither a frame
    // nor an error box.
    older.devices->Add(nullptr, 5);
    Host.Selected = &older;
    Host.DeviceNode.Folder = &Host.Folder;
    Page->actD20IdentifyDevice->trigger();
    EXPECT_TRUE(Line.Bus.Frames().empty());
    EXPECT_TRUE(Host.Errors.isEmpty());
}
