/*
 * Holds fixed tables that describe the add-model menu and the functions that read them. A caller
 * builds the menu from the spans, finds a row by its name with FindAddModelItem() and hands that
 * row to AddModelToProject(), which logs, creates the converter, sets a title where the row asks
 * for one and selects the new node. The rows are constants shared by all these functions, so
 * nothing here changes at run time except the project tree, the converter and the log passed in.
 * Submenu numbers are worked out from captions during compilation, which ties each row to its
 * submenu without hand-written indices.
 */
#include "app/Addmodel.h"

#include "app/Logging.h"
#include "catalogue/Modelcatalogue.h"
#include "app/Project.h"
#include "comm/Baseconverter.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"

#include <array>
#include <string_view>

namespace {

// The position of a caption is its submenu number, so moving an entry renumbers the constants
// below by itself. The rows of kItems don't move with it: they have to be rearranged by hand to
// stay in menu order. Changing the wording of a caption also means changing the matching Submenu()
// call, or the build stops.
constexpr std::array<const char*, 8> kSubmenus = {
    "MBUS modules...", "DALI modules...", "DMX modules...", "KNX modules...",
    "ENOCEAN modules...", "Slim IO modules...", "Big IO modules...", "Smart meters...",
};

// An item names its submenu by the submenu's place in the list above.
consteval uint8_t Submenu(std::string_view caption)
{
    // The comparison is by characters, not by pointer, because caption is a string_view. For "KNX
    // modules..." the entries 0, 1 and 2 differ and entry 3 matches, so the result is 3. The
    // narrowing to uint8_t loses nothing with eight entries, and it stays clear of NoSubmenu
    // (0xFF) as long as the list has at most 255.
    for (size_t i = 0; i < kSubmenus.size(); ++i)
        if (caption == kSubmenus[i])
            return uint8_t(i);
    // The function is consteval, so reaching this throw is a compile error and not a run-time
    // exception: a misspelt caption can't get into the program.
    throw "no such submenu";
}

// These constants keep the first column of the table readable and are the only place where a
// caption is repeated. With the present order they run from 0 here to 7 for SmartMeters.
constexpr uint8_t MBus = Submenu("MBUS modules...");
constexpr uint8_t Dali = Submenu("DALI modules...");
constexpr uint8_t Dmx = Submenu("DMX modules...");
constexpr uint8_t Knx = Submenu("KNX modules...");
constexpr uint8_t EnOcean = Submenu("ENOCEAN modules...");
constexpr uint8_t SlimIO = Submenu("Slim IO modules...");
constexpr uint8_t BigIO = Submenu("Big IO modules...");
constexpr uint8_t SmartMeters = Submenu("Smart meters...");
constexpr bool Sep = true;     // a separator stands before the item
// Sep, Hidden and Title are all plain bools with the value true, so the compiler accepts any of
// them in any flag column. Only the position counts: Sep is the fifth value of a row, Hidden the
// sixth and Title the last. A hidden row is still an ordinary row, which FindAddModelItem() finds
// and AddModelToProject() can run.
constexpr bool Hidden = true;
// Only rows of the Knx and EnOcean submenus use this, matching the families SetConverterTitle()
// handles. In a row of another family it would have no effect, as AddModelToProject() doesn't look
// at the result of setting the title.
constexpr bool Title = true;

// Submenu, component or action name, caption, type code, separator before, hidden, hint, log
// text (null: "Adding a <caption> to project"), title set to the model name.
constexpr TAddModelItem kItems[] = {
    {MBus, "TULKMBUS2SIO1", "TULK-MBUS2-SIO", 117, false, false, nullptr, nullptr, false},
    {MBus, "TULKMBUS8SIO1", "TULK-MBUS8-SIO", 118, false, false, nullptr, nullptr, false},
    {MBus, "TULKMBUS24SIO1", "TULK-MBUS24-SIO", 119, false, false, nullptr, nullptr, false},
    {MBus, "TULKMBUS48SIO1", "TULK-MBUS48-SIO", 120, false, false, nullptr, nullptr, false},
    {MBus, "TULKMBUS64SIO1", "TULK-MBUS64-SIO", 121, false, false, nullptr, nullptr, false},
    {MBus, "TULKMBUS2ETH2", "TULK-MBUS2-ETH", 122, Sep, false, nullptr, nullptr, false},
    {MBus, "TULKMBUS8ETH1", "TULK-MBUS8-ETH", 123, false, false, nullptr, nullptr, false},
    {MBus, "TULKMBUS24ETH1", "TULK-MBUS24-ETH", 124, false, false, nullptr, nullptr, false},
    {MBus, "TULKMBUS48ETH1", "TULK-MBUS48-ETH", 125, false, false, nullptr, nullptr, false},
    {MBus, "TULKMBUS64ETH1", "TULK-MBUS64-ETH", 126, false, false, nullptr, nullptr, false},
    {MBus, "actAddMBusTModbus", "TULK-MBUST-MODBUS", 8, Sep, false,
     "Adds a new TULK-MBUST-MODBUS converter for 2 meters", nullptr, false},
    {MBus, "actAddMBusModbus", "TULK-MBUS-MODBUS", 0, false, false,
     "Adds a new TULK-MBUS-MODBUS converter for 8 meters", nullptr, false},
    {MBus, "actAddMBus2Modbus", "TULK-MBUS2-MODBUS", 1, false, false,
     "Adds a new TULK-MBUS2-MODBUS converter for 24 meters", nullptr, false},
    {MBus, "actAddMBus3Modbus", "TULK-MBUS3-MODBUS", 9, false, false,
     "Adds a new TULK-MBUS3-MODBUS converter for 48 meters", nullptr, false},
    {MBus, "actAddMBusTEthernet", "TULK-MBUST-ETH", 61, Sep, false,
     "Adds a new TULK-MBUST-ETH converter for 2 meters", nullptr, false},
    {MBus, "actAddMBusEthernet", "TULK-MBUS-ETH", 62, false, false,
     "Adds a new TULK-MBUS-ETH converter for 8 meters", nullptr, false},
    {MBus, "actAddMBus2Ethernet", "TULK-MBUS2-ETH", 63, false, false,
     "Adds a new TULK-MBUS2-ETH converter for 24 meters", nullptr, false},
    {MBus, "actAddMBus3Ethernet", "TULK-MBUS3-ETH", 64, false, false,
     "Adds a new TULK-MBUS3-ETH converter for 48 meters", nullptr, false},

    {Dali, "TULKDALISIO1", "TULK-DALI-SIO", 127, false, false,
     "Adds a new TULK-DALI-SIO converter for 64 lamps", nullptr, false},
    {Dali, "TULKDALIETH1", "TULK-DALI-ETH", 128, false, false,
     "Adds a new TULK-DALI-ETH converter for 64 lamps", nullptr, false},
    {Dali, "actAddDaliModbus", "TULK-DALI-MODBUS", 2, Sep, false,
     "Adds a new TULK-DALI-MODBUS converter for 64 lamps", nullptr, false},
    {Dali, "actAddDaliASCII", "TULK-DALI-ASCII", 3, false, false,
     "Adds a new TULK-DALI-ASCII converter for 64 lamps", nullptr, false},

    {Dmx, "TULKDMXSIO1", "TULK-DMX-SIO", 109, false, false, nullptr, nullptr, false},
    {Dmx, "TULKDMXETH1", "TULK-DMX-ETH", 110, false, false, nullptr, nullptr, false},
    {Dmx, "actAddDMXMODBUS", "TULK-DMX-MODBUS", 6, Sep, false,
     "Adds a new TULK-DMX-MODBUS converter for 512 DMX lamps", nullptr, false},
    {Dmx, "actAddDMXASCII", "TULK-DMX-ASCII", 7, false, false,
     "Adds a new TULK-DMX-ASCII converter for 512 DMX lamps", nullptr, false},

    {Knx, "TULKKNXSIO1", "TULK-KNX-SIO", 111, false, false, nullptr, nullptr, Title},
    {Knx, "TULKKNXETH2", "TULK-KNX-ETH", 112, false, false, nullptr, nullptr, Title},
    {Knx, "actAddKnxModbus", "xTULK-KNX-MODBUS", 5, Sep, Hidden,
     "Adds a new xTULK-KNX-MODBUS device", "Adding a TULK-KNX-MODBUS to project", false},
    {Knx, "actAddKnxAscii", "xTULK-KNX-ASCII", 11, false, Hidden,
     "Adds a new xTULK-KNX-ASCII device", "Adding a TULK-KNX-ASCII to project", false},
    {Knx, "actAddNEWKnxModbus", "TULK-KNX-MODBUS", 16, false, false,
     "Adds a new TULK-KNX-MODBUS device", nullptr, Title},
    {Knx, "actAddNEWKnxAscii", "TULK-KNX-ASCII", 17, false, false,
     "Adds a new TULK-KNX-ASCII device", nullptr, Title},
    {Knx, "TULKKNXMBMASTER", "TULK-KNX-MBMASTER", 18, false, false,
     "Adds a new TULK-KNX-MODBUS MASTER device", "Adding a TULK-KNX-MODBUS MASTER to project", Title},
    {Knx, "TULKKNXETH1", "TULK-KNX-ETH old", 66, false, false, nullptr, nullptr, Title},

    {EnOcean, "TULKENOSIO1", "TULK-ENO-SIO", 113, false, false, nullptr, nullptr, Title},
    {EnOcean, "TULKENOETH1", "TULK-ENO-ETH", 114, false, false, nullptr, nullptr, Title},
    {EnOcean, "actAddNEWEnoceanModbus", "TULK-ENOCEAN-MODBUS", 14, Sep, false,
     "Adds a new TULK-ENOCEAN-MODBUS device", nullptr, Title},
    {EnOcean, "actAddNEWEnoceanAscii", "TULK-ENOCEAN-ASCII", 15, false, false,
     "Adds a new TULK-ENOCEAN-ASCII device", nullptr, Title},
    {EnOcean, "addENOCEANETH", "TULK-ENOCEAN-ETH", 67, false, false,
     "Adds a new TULK-ENOCEAN-ETH device", nullptr, false},

    {SlimIO, "TULK2RISIO1", "TULK-2RI-SIO", 90, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK2RIETH1", "TULK-2RI-ETH", 91, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK4DISIO1", "TULK-4DI-SIO", 92, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK4DIETH1", "TULK-4DI-ETH", 93, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK1ROSIO1", "TULK-1RO-SIO", 94, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK1ROETH1", "TULK-1RO-ETH", 95, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK2ROSIO1", "TULK-2RO-SIO", 96, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK2ROETH1", "TULK-2RO-ETH", 97, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK2SSRSIO1", "TULK-2SSR-SIO", 98, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK2SSRETH1", "TULK-2SSR-ETH", 99, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK4DOSIO1", "TULK-4DO-SIO", 133, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK4DOETH1", "TULK-4DO-ETH", 134, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK4AIUSIO1", "TULK-4AIU-SIO", 100, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK4AIUSIO2", "TULK-4AIU-ETH", 101, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK4AOUSIO1", "TULK-4AOU-SIO", 102, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK4AOUETH1", "TULK-4AOU-ETH", 103, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK2AIU2AOUSIO1", "TULK-2AIU2AOU-SIO", 104, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK2AIU2AOUETH1", "TULK-2AIU2AOU-ETH", 105, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK2RTDSIO1", "TULK-2RTD-SIO", 88, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK2RTDETH2", "TULK-2RTD-ETH", 89, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK1LEDSIO1", "TULK-1LED-SIO", 106, false, false, nullptr, nullptr, false},
    {SlimIO, "TULK1LEDETH1", "TULK-1LED-ETH", 107, false, false, nullptr, nullptr, false},
    {SlimIO, "add2RIMODBUS", "TULK-2RI-MODBUS", 12, Sep, false,
     "Adds a new TULK-2RI-MODBUS converter for 2 relay inputs", nullptr, false},
    {SlimIO, "add2RIASCII", "TULK-2RI-ASCII", 13, false, false,
     "Adds a new TULK-2RI-ASCII converter for 2 relay inputs", nullptr, false},
    {SlimIO, "add4DIMODBUS", "TULK-4DI-MODBUS", 82, false, false,
     "Adds a new TULK-4DI-MODBUS converter for 4 digital inputs", nullptr, false},
    {SlimIO, "add4DIASCII", "TULK-4DI-ASCII", 83, false, false,
     "Adds a new TULK-4DI-ASCII converter for 4 digital inputs", nullptr, false},
    {SlimIO, "add1ROMODBUS", "TULK-1RO-MODBUS", 21, false, false,
     "Adds a new TULK-1RO-MODBUS converter for 1 relay output", nullptr, false},
    {SlimIO, "add1ROASCII", "TULK-1RO-ASCII", 22, false, false,
     "Adds a new TULK-1RO-ASCII converter for 1 relay output", nullptr, false},
    {SlimIO, "add1LEDMODBUS", "TULK-1LED-MODBUS", 31, false, false,
     "Adds a new TULK-1LED-MODBUS converter for 1 LED stripe with up to 3 channels", nullptr, false},
    {SlimIO, "add1LEDASCII", "TULK-1LED-ASCII", 32, false, false,
     "Adds a new TULK-1LED-ASCII converter for 1 LED stripe with up to 3 channels", nullptr, false},
    {SlimIO, "add2RTDMODBUS", "TULK-2RTD-MODBUS", 29, false, false,
     "Adds a new TULK-2RTD-MODBUS converter for  up to two PT or NI temperature sensors", nullptr, false},
    {SlimIO, "add2RTDASCII", "TULK-2RTD-ASCII", 30, false, false,
     "Adds a new TULK-2RTD-ASCII converter for  up to two PT or NI temperature sensors", nullptr, false},
    {SlimIO, "add2RTDETH", "TULK-2RTD-ETH", 71, false, false,
     "Adds a new TULK-2RTD-ETH converter for  up to two PT or NI temperature sensors", nullptr, false},

    {BigIO, "TULK4LEDSIO1", "TULK-4LED-SIO", 249, false, false, nullptr, nullptr, false},
    {BigIO, "TULK4LEDETH1", "TULK-4LED-ETH", 178, false, false, nullptr, nullptr, false},
    {BigIO, "TULK14RIMODBUS1", "TULK-14RI-SIO", 53, false, false,
     "New module name for TULK-14RI-MODBUS and TULK-14RI-ASCII", nullptr, false},
    {BigIO, "TULK14RIETH1", "TULK-14RI-ETH", 135, false, false, nullptr, nullptr, false},
    {BigIO, "TULK32DIMODBUS1", "TULK-32DI-SIO", 43, false, false,
     "New module name for TULK-32DI-MODBUS and TULK-32DI-ASCII", nullptr, false},
    {BigIO, "TULK32DIETH1", "TULK-32DI-ETH", 138, false, false, nullptr, nullptr, false},
    {BigIO, "TULK48RISIO1", "TULK-48RI-SIO", 72, false, false, nullptr, nullptr, false},
    {BigIO, "TULK48RIETH1", "TULK-48RI-ETH", 136, false, false, nullptr, nullptr, false},
    {BigIO, "TULK64DISIO1", "TULK-64DI-SIO", 74, false, false, nullptr, nullptr, false},
    {BigIO, "TULK64DIETH1", "TULK-64DI-ETH", 139, false, false, nullptr, nullptr, false},
    {BigIO, "TULK8COMODBUS1", "TULK-8CO-SIO", 57, false, false,
     "New module name for TULK-8CO-MODBUS and TULK-8CO-ASCII", nullptr, false},
    {BigIO, "TULK8COETH1", "TULK-8CO-ETH", 145, false, false, nullptr, nullptr, false},
    {BigIO, "TULK30DOSIO1", "TULK-30DO-SIO", 55, false, false, nullptr, nullptr, false},
    {BigIO, "TULK30DOETH1", "TULK-30DO-ETH", 141, false, false, nullptr, nullptr, false},
    {BigIO, "TULK60DOSIO1", "TULK-60DO-SIO", 84, false, false, nullptr, nullptr, false},
    {BigIO, "TULK60DOETH1", "TULK-60DO-ETH", 142, false, false, nullptr, nullptr, false},
    {BigIO, "TULK8RTDSIO1", "TULK-8RTD-SIO", 251, false, false, nullptr, nullptr, false},
    {BigIO, "TULK8RTD2SIO1", "TULK-8RTD2-SIO", 252, false, false, nullptr, nullptr, false},
    {BigIO, "TULK8RTDETH1", "TULK-8RTD-ETH", 180, false, false, nullptr, nullptr, false},
    {BigIO, "TULK8RTD2ETH1", "TULK-8RTD2-ETH", 181, false, false, nullptr, nullptr, false},
    {BigIO, "TULK12AIUSIO1", "TULK-12AIU-SIO", 45, false, false,
     "New module name for TULK-12AIU-MODBUS and TULK-12AIU-ASCII", nullptr, false},
    {BigIO, "TULK12AIUETH1", "TULK-12AIU-ETH", 176, false, false, nullptr, nullptr, false},
    {BigIO, "TULK12AOUSIO1", "TULK-12AOU-SIO", 49, false, false,
     "New module name for TULK-12AOU-MODBUS and TULK-12AOU-ASCII", nullptr, false},
    {BigIO, "TULK12AOUETH1", "TULK-12AOU-ETH", 177, false, false, nullptr, nullptr, false},
    {BigIO, "TULKS16DI8POSIO1", "TULK-S16DI8PO-SIO", 115, false, false, nullptr, nullptr, false},
    {BigIO, "TULKS8POSIO1", "TULK-S8PO-SIO", 116, false, false, nullptr, nullptr, false},
    {BigIO, "TULK10SSRSIO1", "TULK-10SSR-SIO", 108, false, false, nullptr, nullptr, false},
    {BigIO, "TULK10SSR1AETH1", "TULK-10SSR-1A-ETH", 151, false, false, nullptr, nullptr, false},
    {BigIO, "TULK10SSR3AETH1", "TULK-10SSR-3A-ETH", 152, false, false, nullptr, nullptr, false},
    {BigIO, "TULK10SSR6AETH1", "TULK-10SSR-6A-ETH", 153, false, false, nullptr, nullptr, false},
    {BigIO, "TULK4LEDMODBUS1", "TULK-4LED-SIO (<2024)", 39, Sep, false,
     "New module name for TULK-4LED-MODBUS and TULK-4LED-ASCII", "Adding a TULK-4LED-SIO to project", false},
    {BigIO, "TULK4LEDASCII1", "TULK-4LED-ASCII", 40, false, false, nullptr, nullptr, false},
    {BigIO, "TULK16DI8ROASCII1", "TULK-16DI8RO-ASCII", 38, false, false, nullptr, nullptr, false},
    {BigIO, "TULK14RIASCII1", "TULK-14RI-ASCII", 54, false, false, nullptr, nullptr, false},
    {BigIO, "TULK32DIASCII1", "TULK-32DI-ASCII", 44, false, false, nullptr, nullptr, false},
    {BigIO, "TULK8COASCII1", "TULK-8CO-ASCII", 58, false, false, nullptr, nullptr, false},
    {BigIO, "TULK8RTDMODBUS1", "TULK-8RTD-SIO (old)", 41, false, false,
     "New module name for TULK-8RTD-MODBUS and TULK-8RTD-ASCII", "Adding a TULK-8RTD-SIO to project", false},
    {BigIO, "TULK8RTDASCII1", "TULK-8RTD-ASCII", 42, false, false, nullptr, nullptr, false},
    {BigIO, "TULK16DI8ROMODBUS1", "TULK-16DI8RO-SIO (old)", 37, false, false,
     "New module name for TULK-16DI8RO-MODBUS and TULK-16DI8RO-ASCII",
     "Adding a TULK-16DI8RO-SIO(old) to project", false},

    {SmartMeters, "TULK1S0SIO1", "TULK-1S0-SIO", 129, false, false, nullptr, nullptr, false},
    {SmartMeters, "TULK1S0ETH1", "TULK-1S0-ETH", 130, false, false, nullptr, nullptr, false},
    {SmartMeters, "TULK2S0SIO1", "TULK-2S0-SIO", 131, false, false, nullptr, nullptr, false},
    {SmartMeters, "TULK2S0ETH1", "TULK-2S0-ETH", 132, false, false, nullptr, nullptr, false},
};

// Adding or removing a row of kItems stops the build until this number is changed too. It counts
// rows and nothing more: that names and type codes differ from each other has to be seen to when a
// row is edited. The entry in kMenuEntries, type code 4, is not part of the count.
static_assert(std::size(kItems) == 115, "one menu item per type code the factory knows");

// The log line keeps the older build's wording of the model name ("-0A").
constexpr TAddModelItem kMenuEntries[] = {
    {NoSubmenu, "actAddZorva12DI8RO", "TULK-ZORVA-12DI8RO-40A", 4, false, Hidden,
     "Adds a new TULK-ZORVA-12DI8RO-40A device", "Adding a TULK-ZORVA-12DI8RO-0A to project", false},
};

} // namespace

// The span looks straight into the constant array, which lives as long as the program, so callers
// may keep it and have nothing to free. The index of a caption in it is the value found in
// TAddModelItem::Submenu.
std::span<const char* const> AddModelSubmenus() { return kSubmenus; }

// Rows are handed out in place, not copied, so the address of a row stays valid and can serve as
// the identity of a menu item.
std::span<const TAddModelItem> AddModelItems() { return kItems; }

// The rows here carry NoSubmenu, which must not be used as an index into AddModelSubmenus(). They
// are kept apart from AddModelItems() so that code walking the submenu items needs no test for it.
std::span<const TAddModelItem> AddModelMenuEntries() { return kMenuEntries; }

// The key is the name because captions are not unique: "TULK-MBUS2-ETH" stands in the rows
// TULKMBUS2ETH2 (code 122) and actAddMBus2Ethernet (code 63). The match is exact and
// case-sensitive, and the first one wins, with the submenu items searched before the menu's own
// entries. The returned pointer refers to a constant row and is not to be deleted.
const TAddModelItem* FindAddModelItem(const QString& name)
{
    // Both elements of the braced list need the same type, hence the explicit span around kItems,
    // which is a plain array. The inner loop takes each row by reference: with a copy, the
    // returned address would point to a local that is gone after the return.
    for (std::span<const TAddModelItem> items : {std::span<const TAddModelItem>(kItems), AddModelMenuEntries()})
        for (const TAddModelItem& item : items)
            if (name == QLatin1String(item.Name))
                return &item;
    // Passing a caption ends here as well: "TULK-DMX-SIO" is no row's name, while "TULKDMXSIO1"
    // is. Callers have to test for null before they pass the row on by reference.
    return nullptr;
}

// Many rows have no hint, such as TULKMBUS2SIO1, and give an empty string, so the result can be
// used without a test for null.
QString AddModelHint(const TAddModelItem& item)
{
    // The table text is read as Latin-1, one byte per character. A character outside ASCII, saved
    // in a UTF-8 source, would appear as several wrong ones.
    return item.Hint ? QString::fromLatin1(item.Hint) : QString();
}

// The row's own text takes precedence over the one built from the caption, for models whose log
// wording differs from the menu. TULKKNXMBMASTER has the caption "TULK-KNX-MBMASTER" but logs
// "Adding a TULK-KNX-MODBUS MASTER to project".
QString AddModelLogText(const TAddModelItem& item)
{
    if (item.LogText)
        return QString::fromLatin1(item.LogText);
    // The caption goes in unchanged, additions included: TULKKNXETH1 logs "Adding a TULK-KNX-ETH
    // old to project". Rewording a caption therefore changes the log line too, unless the row has
    // a LogText.
    return QStringLiteral("Adding a ") + QString::fromLatin1(item.Caption) + QStringLiteral(" to project");
}

// The title is set through the concrete classes, so each family has its own cast. A further family
// with a title needs a branch here and Title in its rows.
bool SetConverterTitle(TBaseConverter& converter, const QString& title)
{
    // The pointer form of dynamic_cast gives null for another class instead of throwing, which
    // lets the code go on to the next family. The casts need the full class definitions, which is
    // why the converter headers are included above.
    if (auto* knx = dynamic_cast<TKNXConverter*>(&converter)) {
        knx->SetTitle(title);
        return true;
    }
    if (auto* master = dynamic_cast<TKNXMBMASTERConverter*>(&converter)) {
        master->SetTitle(title);
        return true;
    }
    if (auto* enocean = dynamic_cast<TENOCEANConverter*>(&converter)) {
        enocean->SetTitle(title);
        return true;
    }
    // The converter has not been touched when this is reached.
    return false;
}

// The steps depend on their order: the log line comes before the creation, and the title before
// the selection. An exception from AddDevice() leaves the log line written and skips the title and
// the selection.
TBaseConverter* AddModelToProject(TProjectTree& tree, const TAddModelItem& item, TLogging* log)
{
    // A null log only turns the message off; the model is added all the same. The subject is null
    // because the converter doesn't exist yet at this point.
    if (log)
        log->Log(nullptr, AddModelLogText(item));
    // Only the type code reaches the project tree; the other columns serve the menu, the log and
    // the title. The result is dereferenced below without a test, so this relies on a failed
    // creation being reported by an exception and not by null.
    TBaseConverter* converter = tree.AddDevice(item.TypeCode);
    // The title comes from the catalogue by type code, not from the caption, so menu wording such
    // as the "old" in "TULK-KNX-ETH old" (code 66) is not what decides it.
    if (item.SetsTitle)
        SetConverterTitle(*converter, ModelCatalogue::ModelName(item.TypeCode));
    // Selecting comes last so that whatever reacts to the selection finds the converter with its
    // title already set.
    tree.Select(converter->GetTreeNode());
    return converter;
}
