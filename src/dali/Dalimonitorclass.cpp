// Names of the special commands of 25-bit extended frames (control types), as the bus monitor
// shows them.
#include "dali/Daliconverter.h"
#include "dali/Dalimonitortext.h"

namespace {

// The classes that a special command exists for: the control types 1 to 7, or every class.
enum class TClasses : uint8_t { ControlTypes, Any };

struct TClassCommand {
    uint32_t Code;  // address byte
    TClasses Classes;
    const char* Name;
};

constexpr TClassCommand ClassCommands[] = {
    {0xA1, TClasses::ControlTypes, "QUERY CONTROL TYPE="},
    {0xA3, TClasses::ControlTypes, "QUERY CONTROL CLASS="},
    {0xA5, TClasses::ControlTypes, "ENHANCED INITIALISE="},
    {0xA7, TClasses::ControlTypes, "ENABLE_CONTROLS_TYPEx="},
    {0xC1, TClasses::Any, "SPECIFIC COMMAND="},
    {0xC3, TClasses::Any, "SPECIFIC DATA="},
    {0xC5, TClasses::Any, "SPECIFIC ARC POWER="},
    {0xD7, TClasses::Any, "VERIFY SECURITY CODE="},
    {0xD9, TClasses::Any, "START BLOCK DOWNLOAD="},
    {0xDB, TClasses::Any, "QUERY BLOCK CHECKSUM ERROR="},
    {0xDD, TClasses::Any, "EXECUTE DATA BLOCK="},
    {0xDF, TClasses::Any, "EXIT BOOTLOADER="},
};

} // namespace

QString TDaliConverter::ClassCommandText(uint32_t k, uint32_t a, uint32_t d)
{
    const QString classPart = QLatin1Char('C') + MonitorDec(k) + QLatin1Char(':');
    const TClassCommand* row = FindRow(ClassCommands, a);
    if (!row || (row->Classes == TClasses::ControlTypes && (k < 1 || k > 7)))
        return MonitorUnknownText(classPart, a, d);
    return classPart + MonitorName(row->Name) + MonitorDecHex(d, 2);
}
