// Every family keeps the device's own Modbus settings in the one value of the converter base,
// under the names its pages, reports and project files know.

#include <gtest/gtest.h>

#include "app/Project.h"
#include "dali/Daliconverter.h"
#include "io/Bigioconverter.h"
#include "io/Dmxconverter.h"
#include "io/Iomodule.h"
#include "knx/Eibconverter.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"
#include "mbus/Mbusconverter.h"

#include <functional>

namespace {

// The family's names of the four settings; null for a setting the family does not keep.
struct TNames {
    uint8_t* Address = nullptr;
    uint32_t* Baud = nullptr;
    uint8_t* Parity = nullptr;
    uint8_t* Stops = nullptr;
};

// The cast is to a reference, so a type code that creates another class throws std::bad_cast here
// instead of handing a null pointer on to the row.
template <class T> T& As(TBaseConverter& c) { return dynamic_cast<T&>(c); }

struct TFamilyRow {
    int TypeCode;
    // Called once the converter exists. The pointers it returns lead into that converter, so they
    // hold only as long as it lives.
    std::function<TNames(TBaseConverter&)> Names;
    bool BaudCode;       // keeps a code 0..3 instead of bit/s
    // Kept apart from BaudCode because one does not follow from the other: type 0 starts at 1
    // although its baud rate is set in bit/s.
    uint32_t DefaultBaud;
};

// A class may stand in more than one row where its type codes matter: 118 and 0 are both
// TMBusConverter, but start with 57600 and 1.
const TFamilyRow FamilyRows[] = {
    {118, [](TBaseConverter& c) { auto& f = As<TMBusConverter>(c); return TNames{&f.ModbusAddress, &f.ModbusBaudrate, &f.ModbusParity, &f.ModbusTwoStopBits}; }, false, 57600},
    {0, [](TBaseConverter& c) { auto& f = As<TMBusConverter>(c); return TNames{&f.ModbusAddress, &f.ModbusBaudrate, &f.ModbusParity, &f.ModbusTwoStopBits}; }, false, 1},
    {128, [](TBaseConverter& c) { auto& f = As<TDaliConverter>(c); return TNames{&f.modbus_adr, &f.modbus_br, &f.modbus_pa, &f.modbus_st}; }, false, 57600},
    {16, [](TBaseConverter& c) { auto& f = As<TKNXConverter>(c); return TNames{&f.ModbusAddress, &f.ModbusBaudrate, &f.ModbusParity, &f.ModbusTwoStopBits}; }, false, 57600},
    {14, [](TBaseConverter& c) { auto& f = As<TENOCEANConverter>(c); return TNames{&f.ModbusAddress, &f.ModbusBaudrate, &f.ModbusParity, &f.ModbusTwoStopBits}; }, false, 57600},
    {18, [](TBaseConverter& c) { auto& f = As<TKNXMBMASTERConverter>(c); return TNames{nullptr, &f.BaudCode, &f.ModbusParity, &f.ModbusTwoStopBits}; }, true, 1},
    {5, [](TBaseConverter& c) { auto& f = As<TEibConverter>(c); return TNames{&f.ModbusAddress, nullptr, nullptr, nullptr}; }, false, 57600},
    {90, [](TBaseConverter& c) { auto& f = As<TIOModuleConverter>(c); return TNames{&f.ModbusAddress, &f.BaudRate, &f.Parity, &f.StopBits}; }, false, 57600},
    {133, [](TBaseConverter& c) { auto& f = As<TIOModuleConverter>(c); return TNames{&f.ModbusAddress, &f.BaudRate, &f.Parity, &f.StopBits}; }, false, 57600},
    {43, [](TBaseConverter& c) { auto& f = As<TBIGIOConverter>(c); return TNames{&f.ModbusAddress, &f.BaudCode, nullptr, nullptr}; }, true, 1},
    {6, [](TBaseConverter& c) { auto& f = As<TDMXConverter>(c); return TNames{&f.ModbusAddress, &f.BaudCode, &f.Parity, &f.StopBits}; }, true, 1},
};

} // namespace

TEST(FamilySettings, EveryFamilysNamesAreTheOneValueAndItsSetters)
{
    for (const TFamilyRow& row : FamilyRows) {
        SCOPED_TRACE(row.TypeCode);
        // A fresh tree for each row, so the converter has index 0 and its pasted copy index 1.
        TProjectTree tree;
        TBaseConverter& c = *tree.AddDevice(row.TypeCode);
        const TNames names = row.Names(c);
        TCommSettings& settings = c.DeviceSettings;
        EXPECT_EQ(settings.Address, 255);
        EXPECT_EQ(settings.BaudRate, row.DefaultBaud);
        EXPECT_EQ(settings.Parity, 0);
        EXPECT_EQ(settings.StopBits, 0);
        // Compares addresses, not values: a second field holding an equal number would fail. A
        // null name passes, as the family has no such setting to compare.
        EXPECT_TRUE(!names.Address || names.Address == &settings.Address);
        EXPECT_TRUE(!names.Baud || names.Baud == &settings.BaudRate);
        EXPECT_TRUE(!names.Parity || names.Parity == &settings.Parity);
        EXPECT_TRUE(!names.Stops || names.Stops == &settings.StopBits);

        // The setters every family shares clamp as the devices need.
        if (row.BaudCode) {
            c.SetModbusBaudIndex(3);
            // 4 is past the last code and must leave the 3 set before; the setter neither takes it
            // nor falls back to the default of 1.
            c.SetModbusBaudIndex(4);
            EXPECT_EQ(settings.BaudRate, 3u);
        } else {
            c.SetModbusBaudrate(115200);
            EXPECT_EQ(settings.BaudRate, 115200u);
        }
        c.SetModbusParity(2);
        // Unlike the baud index, a parity out of range does not keep the earlier value: after 3
        // the setting is 0, not the 2 passed just before.
        c.SetModbusParity(3);
        EXPECT_EQ(settings.Parity, 0);
        c.SetModbusParity(1);
        EXPECT_EQ(settings.Parity, 1);
        c.SetModbusTwoStopBits(1);
        // 2 is out of range and puts the setting back to 0, although 1 was set before.
        c.SetModbusTwoStopBits(2);
        EXPECT_EQ(settings.StopBits, 0);
        // Leaves a value other than the default 0, so that the paste below shows a copied setting
        // and not a fresh one.
        c.SetModbusTwoStopBits(1);
        EXPECT_EQ(settings.StopBits, 1);

        // A paste of the converter carries the settings with it.
        if (names.Address)
            *names.Address = 17;
        tree.Select(c.GetTreeNode());
        ASSERT_TRUE(tree.Copy());
        // Copy took the selected converter; the root is selected so that the paste adds a second
        // converter to the project.
        tree.Select(tree.Root());
        tree.Paste();
        // An assertion, since GetConverter(1) below needs the second converter. A failure ends the
        // whole test, later rows included.
        ASSERT_EQ(tree.GetConverterCount(), 2);
        const TCommSettings& pasted = tree.GetConverter(1)->DeviceSettings;
        // Type 18 names no address, so 17 was never written there and its copy must still have
        // 255.
        EXPECT_EQ(pasted.Address, names.Address ? 17 : 255);
        EXPECT_EQ(pasted.BaudRate, settings.BaudRate);
        EXPECT_EQ(pasted.Parity, 1);
        EXPECT_EQ(pasted.StopBits, 1);
    }
}
