/*
 * Supplies the layout that turns the shared library dialog into the one for the newer gateways,
 * and holds the pointer to the program's instance. The column table pairs each caption with a
 * function that makes a cell text from one datapoint, and the base dialog receives it through the
 * layout. Callers reach the dialog through the window function, which asks the edition first.
 */
#include "mbus/ui/Mbusdatabase2020.h"

#include "mbus/Mbusparser.h"
#include "platform/Edition.h"
#include "platform/ui/Keptdialogs.h"

TwinMBusDatabase2020* winMBusDatabase2020 = nullptr;

// Without the 2020 models in the edition nothing is made here, so callers must expect null.
TwinMBusDatabase2020* MBusDatabase2020Window()
{
    return Edition().HasMBus2020Models ? KeptDialog(winMBusDatabase2020) : winMBusDatabase2020;
}

namespace {

// The newer gateways find a value by record and offset and code it on both sides.
constexpr TMBusDatabaseColumn k2020Columns[] = {
    {"Index", -1, [](const TMBusDatapoint& d) { return DatabaseNumber(d.Index); }},
    {"MBUS datatype", 120, [](const TMBusDatapoint& d) { return QString::fromLatin1(TMBusParser::MBusDataTypeName(d.MBUSDatatype)); }},
    {"MB datatype", 123, [](const TMBusDatapoint& d) { return QString::fromLatin1(TMBusParser::ModbusDataTypeName(d.MBDatatype)); }},
    {"Content", 200, [](const TMBusDatapoint& d) { return d.Caption; }},
    {"MBUS data", 100, [](const TMBusDatapoint& d) { return DatabaseNumber(d.MBUSDataRecord) + u'-' + DatabaseNumber(d.MBUSDataIndex); }},
    {"MBUS exponent", 120, [](const TMBusDatapoint& d) { return DatabaseNumber(d.MBUSExponent); }},
    {"MB exponent", 100, [](const TMBusDatapoint& d) { return DatabaseNumber(d.Exponent); }},
};

} // namespace

const TMBusDatabaseLayout Database2020Layout{
    "winMBusDatabase2020", Library2020Files, k2020Columns, int(std::size(k2020Columns)),
    {1180, 697}, {2000, 2000}, 250, 8};

TwinMBusDatabase2020::~TwinMBusDatabase2020()
{
    // Only the registered instance clears the pointer; another one going away leaves it alone.
    if (winMBusDatabase2020 == this)
        winMBusDatabase2020 = nullptr;
}
