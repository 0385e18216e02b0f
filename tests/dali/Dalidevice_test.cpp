// The DALI-2 device record and list, and its "dali20device" element of the project file, run
// as tables of edge cases.

#include <gtest/gtest.h>

#include "dali/Daliconverter.h"
#include "platform/Exception.h"
#include "support/Converterxml.h"

#include <functional>
#include <memory>

namespace {

// Turns the whole record into the text of one element, so that two records can be compared as
// strings.
QString Saved(const TDaliDevice& device)
{
    return WriteElement("dali20device", [&](TXmlWriter& w) { device.SaveToXML(w); });
}

// Supplies a caption and a valid short address, so that a case names only the attribute it is
// about. The extra attributes must not repeat either of these two, because an element with a
// duplicate attribute is not well-formed XML.
std::unique_ptr<TDaliDevice> Loaded(const QString& attributes)
{
    auto device = std::make_unique<TDaliDevice>();
    device->LoadFromXML(ParseElement("<dali20device caption=\"D\" short_address=\"3\" " + attributes + "/>"));
    return device;
}

} // namespace

TEST(DaliDevice, AddressesOfNewDevicesAndTheListsCapacity)
{
    struct TCase {
        std::vector<uint8_t> Present;
        // 255 asks the list to choose the address; other values here are taken as they are.
        uint8_t Asked;
        int Address;
        const char* Caption;
    };
    // The chosen address is one above the highest present, and gaps are not filled: {0, 5} gives
    // 6, not 1. It stops at 63, so {63} gives 63 a second time. The caption counts from 1, hence
    // "Device 7" for address 6.
    const TCase cases[] = {
        {{}, 255, 0, "Device 1"}, {{0, 5}, 255, 6, "Device 7"}, {{63}, 255, 63, "Device 64"},
        {{9}, 2, 2, "Device 3"},  {{}, 63, 63, "Device 64"},
    };
    for (const TCase& c : cases) {
        TDaliDevices list(64);
        for (uint8_t a : c.Present)
            list.Add(nullptr, a);
        const TDaliDevice* added = list.Add(nullptr, c.Asked);
        EXPECT_EQ(added->short_address, c.Address);
        EXPECT_EQ(added->caption, c.Caption);
    }

    // Fills the list to its capacity. The 65th device must be refused with the message and leave
    // the count at 64.
    TDaliDevices full(64);
    for (int i = 0; i < 64; ++i)
        full.Add(nullptr, 255);
    try {
        full.Add(nullptr, 255);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "There are no more DALI 2.0 devices allowed for this device!");
    }
    EXPECT_EQ(full.Count(), 64);

    TDaliDevice device;
    // 64 is the first value past the range. 255, which Add takes as a request to choose, is
    // refused here like the others.
    for (const uint8_t bad : {64, 200, 255}) {
        try {
            device.SetShortAddress(bad);
            // The cast makes the message show a number; a uint8_t would be streamed as a
            // character.
            ADD_FAILURE() << int(bad);
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Short address must be a value between 0 and 63!");
        }
    }
    device.SetShortAddress(63);
    EXPECT_EQ(device.short_address, 63);
}

TEST(DaliDevice, ElementValuesOnLoad)
{
    struct TCase {
        const char* Attributes;
        // The 64-bit result holds device_groups whole: 0x800000FF stays positive and differs from
        // the -1 of an absent value.
        std::function<int64_t(const TDaliDevice&)> Field;
        int64_t Value;
    };
    auto memLen0 = [](const TDaliDevice& d) { return d.MEM_LEN[0]; };
    // An empty attribute string shows what an absent attribute leaves: 0 for MEM_LEN, 0xFFFF for a
    // memory location, -1 for the other fields asked here. The spelling counts too:
    // IT1_short_timer_min5 is read, while IT1_short_timer_min_5 leaves the field at -1.
    const TCase cases[] = {
        // A bank holds locations 0..255: lengths beyond it are taken as 255, below -1 as -1.
        {"MEM_LEN_0=\"0x000010FF\"", memLen0, 255},
        {"MEM_LEN_0=\"300\"", memLen0, 255},
        {"MEM_LEN_0=\"255\"", memLen0, 255},
        {"MEM_LEN_0=\"0x00000010\"", memLen0, 16},
        {"MEM_LEN_0=\"0xFFFFFFFF\"", memLen0, -1},
        {"MEM_LEN_0=\"0xFFFFFFFFFFFFFFFF\"", memLen0, -1},
        {"MEM_LEN_0=\"-5\"", memLen0, -1},
        {"", memLen0, 0},
        {"instance_type_7=\"31\"", [](const TDaliDevice& d) { return d.instance_type[7]; }, 0x1F},
        {"IT1_short_timer_min5=\"7\"", [](const TDaliDevice& d) { return d.IT1_short_timer_min[5]; }, 7},
        {"IT1_short_timer_min_5=\"7\"", [](const TDaliDevice& d) { return d.IT1_short_timer_min[5]; }, -1},
        {"device_groups=\"0xFFFFFFFFFFFFFFFF\"", [](const TDaliDevice& d) { return d.device_groups; }, -1},
        {"device_groups=\"0x00000000800000FF\"", [](const TDaliDevice& d) { return d.device_groups; }, 0x800000FF},
        {"", [](const TDaliDevice& d) { return d.device_groups; }, -1},
        {"", [](const TDaliDevice& d) { return d.nr_of_instance; }, -1},
        {"", [](const TDaliDevice& d) { return d.IT4_hysteresis_min[31]; }, -1},
        {"", [](const TDaliDevice& d) { return d.memory_bank[3][255]; }, 0xFFFF},
        {"M_3_255=\"0x00A3\"", [](const TDaliDevice& d) { return d.memory_bank[3][255]; }, 0xA3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Attributes);
        EXPECT_EQ(c.Field(*Loaded(c.Attributes)), c.Value);
    }
    // 256 would become 0 if it were narrowed to eight bits before the range check, so it has to be
    // refused as well. The element is built here because Loaded already gives a short_address.
    for (const char* refused : {"short_address=\"64\"", "short_address=\"256\"", "short_address=\"x\""}) {
        SCOPED_TRACE(refused);
        TDaliDevice device;
        EXPECT_THROW(device.LoadFromXML(ParseElement(QStringLiteral("<dali20device caption=\"D\" %1/>").arg(refused))),
                     std::exception);
    }
}

TEST(DaliDevice, SaveAndLoadKeepEveryValue)
{
    TDaliDevice device;
    device.SetCaption("Sensor");
    device.SetShortAddress(12);
    device.device_capabilities = -1;
    device.device_status = 0x21;
    device.nr_of_instance = 40;
    device.device_groups = -1;
    for (int n = 0; n < TDaliDevice::InstanceCount; ++n) {
        // Mixes -1 with real numbers, so an unread entry between two read ones must keep its
        // place.
        device.instance_type[size_t(n)] = n % 2 ? -1 : n;
        device.IT3_hold_timer[size_t(n)] = 0x10FF;
        device.instance_event_filter[size_t(n)] = 0xABCDEF;
    }
    device.MEM_LEN = {255, -1, 0, 3};
    device.memory_bank[0].fill(0x55);
    device.memory_bank[1].fill(0xFFFF);
    device.memory_bank[3][3] = 0x7F;
    const QString text = Saved(device);
    TDaliDevice loaded;
    loaded.LoadFromXML(ParseElement(text));
    // Equal text covers what is written, but a value that saving leaves out would go unnoticed.
    // The comparisons of single fields below close that gap.
    EXPECT_EQ(Saved(loaded), text);
    EXPECT_EQ(loaded.caption, "Sensor");
    EXPECT_EQ(loaded.device_groups, -1);
    EXPECT_EQ(loaded.MEM_LEN, device.MEM_LEN);
    EXPECT_EQ(loaded.memory_bank, device.memory_bank);
    EXPECT_EQ(loaded.instance_type, device.instance_type);
}
