/*
 * Keeps the program's fixed texts in a single macro list and expands that list twice: here into
 * one named constant per text, and in the source file into the table that the search by name
 * walks. A caller passes a constant, or a name found in data, to LoadResString and gets the text
 * in the language of the translators installed at that moment. Texts with place holders go through
 * LoadResFormat, which translates first and fills in the values afterwards. Since both expansions
 * come from the same list, a new row is at once available as an identifier and by name.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <span>
#include <string_view>

// The shared fixed texts, each with a name "S" + a word. Code names a text by its identifier
// (LoadResString(SCantOpenPort)) or, where the name comes from data, by its name as a string.
// Every text passes through Qt's translation lookup (context "Reconst"), so an installed
// translator replaces the texts without touching the code that uses them.

struct TResourceString {
    // The identifier's own spelling, made from the macro argument by the # operator, so the
    // constant SError carries "SError". FindResourceString compares it exactly and with case, so
    // "serror" finds nothing. Renaming a row therefore also changes the string that data must use,
    // and the compiler reports only the places that use the identifier, not the names that arrive
    // as strings.
    const char* Name;
    // The untranslated source text, which is also the key of the translation lookup and what the
    // lookup returns when no translator has an entry for it. Correcting even one letter here makes
    // a new key, so a translation stored under the old spelling no longer applies until it is
    // keyed anew. The lookup passes no disambiguation, so two rows with the same text would share
    // one translation. Both pointers refer to string literals, which live as long as the program;
    // nobody frees them.
    const char* Text;
};

// One row per text: X(name, text). The texts are the program's own, spelling included. The
// wording of SNewMeter, SMeter, SMBusSlave, SReadingStates, SStatesRead and the six SDMX...Failed
// texts is ours: no earlier wording of them was on record.
#define BRIMLET_RESOURCE_STRINGS(X) \
    X(SSInt16, "16 bit signed binary") \
    X(SUInt16, "16 bit unsigned binary") \
    X(SSInt32, "32 bit signed binary") \
    X(SUInt32, "32 bit unsigned binary") \
    X(SFloat32, "32 bit IEEE floating point") \
    X(SInvFloat32, "32 bit IEEE floating point inverse") \
    X(SDateTime32, "32 bit date & time") \
    X(SCantOpenPort, "Could not open %s!") \
    X(SCantConnect, "Could not connect to %s!") \
    X(SWrongConvType, "Device type doesn't match the configured one! Please check your configuration!") \
    X(SError, "Error") \
    X(SCurrentValue, "Current value") \
    X(SModbusRegister, "Modbus register") \
    X(SDatatype, "Datatype") \
    X(SContent, "Content") \
    X(SDataSource, "Data source") \
    X(STitel, "TULK's Brimlet") \
    X(SUnnamed, "Unnamed") \
    X(SNewProject, "New Project") \
    X(SMaxValue, "max.") \
    X(SMinValue, "min.") \
    X(SDuringError, "during error") \
    X(SNotSupported, "-- not supported by converter --") \
    X(SNoError, "no error") \
    X(SNoConfig, "no configuration") \
    X(SBadConfig, "bad configuration") \
    X(SSysError, "internal error") \
    X(SBusFault, "bus fault") \
    X(SSeconds, "second(s)") \
    X(SMinutes, "minute(s)") \
    X(SHours, "hour(s)") \
    X(SDays, "day(s)") \
    X(SMonths, "month(s)") \
    X(SYears, "year(s)") \
    X(SDate, "date") \
    X(SDateTime, "date & time") \
    X(SCurrency, "local currency") \
    X(SSecond, "second") \
    X(SMinute, "minute") \
    X(SHour, "hour") \
    X(SDay, "day") \
    X(SWeek, "week") \
    X(SMonth, "month") \
    X(SYear, "year") \
    X(SRev, "revolution/measurement") \
    X(SIncOnIn, "pulse on input") \
    X(SIncOnOut, "pulse on output") \
    X(SEnergy, "Energy") \
    X(SVolume, "Volume") \
    X(SMass, "Mass") \
    X(SOnTime, "On time") \
    X(SOpTime, "Operating time") \
    X(SPower, "Power") \
    X(SVolumeFlow, "Volume flow") \
    X(SMassFlow, "Mass flow") \
    X(SFlowTemp, "Flow temperature") \
    X(SReturnTemp, "Return temperature") \
    X(STempDiff, "Temperature difference") \
    X(SExtTemp, "External temperature") \
    X(SPressure, "Pressure") \
    X(STimepoint, "Timepoint") \
    X(SHCA, "Heat cost allocator") \
    X(SReserved, "Reserved!") \
    X(SAvgDur, "Averaging duration") \
    X(SActDur, "Actuality duration") \
    X(SFabNr, "Fabrication number") \
    X(SEnhanced, "Identification number") \
    X(SBusaddress, "Bus address") \
    X(SColdWarmTempLim, "Cold/warm temperature Limit") \
    X(SCumulMaxPower, "culul. count max power") \
    X(SCredit, "Credit") \
    X(SDebit, "Debit") \
    X(SAccessNr, "Access number") \
    X(SMedium, "Medium") \
    X(SMan, "Manufacturer") \
    X(SParamId, "Parameter set Id") \
    X(SVersion, "Model/Version") \
    X(SHwVersion, "Hardware version") \
    X(SFwVersion, "Firmware version") \
    X(SSwVersion, "Software version") \
    X(SCustomerLoc, "Customer location") \
    X(SCustomer, "Customer") \
    X(SACU, "Access code user") \
    X(SACO, "Access code operator") \
    X(SACSO, "Access code system operator") \
    X(SACD, "Access code developer") \
    X(SPassword, "password") \
    X(SErrFlags, "Error flags") \
    X(SErrMask, "Error mask") \
    X(SDigOut, "Digital output") \
    X(SDigIn, "Digital input") \
    X(SBaudrate, "Baudrate") \
    X(SResDlyTime, "Response delay time") \
    X(SRetry, "Retry") \
    X(SFirstStorage, "first storage # for cyclic storage") \
    X(SLastStorage, "last storage # for cyclic storage") \
    X(SStorageSize, "Size of storage block") \
    X(SStorageInterval, "Storage interval") \
    X(SDurLastRead, "Duration since last readout") \
    X(SStartOfTariff, "Start of tariff") \
    X(SDurOfTariff, "Duration of tariff") \
    X(SPeriodOfTariff, "Period of tariff") \
    X(SVoltage, "Voltage") \
    X(SCurrent, "Current") \
    X(SResetCnt, "Reset counter") \
    X(SCumulCnt, "Cumulation counter") \
    X(SControlSig, "Control signal") \
    X(SDayOfWeek, "Day of week") \
    X(SWeekNr, "Week") \
    X(SDayChange, "Time point of day change") \
    X(SParamAct, "State of parameter activation") \
    X(SSpecSuppInfo, "Special supplier information") \
    X(SDurLastCumul, "Duration since last cumulation") \
    X(SBatOpTime, "Operating time battery") \
    X(SBatChange, "Date and time of battery change") \
    X(SNewMeter, "New meter") \
    X(SMeter, "Meter") \
    X(SMBusSlave, "M-Bus slave") \
    X(SNoMoreDALILampsAllowed, "There are no more DALI 1.0 lamps allowed for this device!") \
    X(SNoMoreDALIDevicesAllowed, "There are no more DALI 2.0 devices allowed for this device!") \
    X(SNoMoreMeterAllowed, "There are no more meters allowed for this device!") \
    X(SMBusDbTitle, "M-Bus meter database") \
    X(STulkDb, "TULK database") \
    X(SUserDb, "User database") \
    X(SConverterBusy, "%s could not process query. Please retry.") \
    X(SConfigCheckFailed, "To much datapoints configured for this device!") \
    X(SEraseFailed, "Could not delete configuration!") \
    X(SBlankCheckFailed, "Configuration not erased!") \
    X(SDownloadFailed, "Could not download configuration to device!") \
    X(SReadingSlaveStatesFailed, "Could not read slave states!") \
    X(SConfigDifferent, "Configuration of the device isn't up to date! Maybe you have to download your current configuration from the PC tool into the module again?") \
    X(SQuerySlave, "Searching for %s with address %d (hit [ESC] to cancel)...") \
    X(SQueryDone, "finished %s search.") \
    X(SQueryAborted, "Aborted search at %s address %d.") \
    X(SCheckingConfig, "Checking configuration...") \
    X(SActivateConfigMode, "Starting Configuration mode...") \
    X(SErasingConfig, "Deleting current configuration...") \
    X(SDownloading, "Loading new configuration...") \
    X(SDownloadingDone, "Loaded configuration successfully.") \
    X(SReadingStates, "Reading slave states...") \
    X(SStatesRead, "Slave states read.") \
    X(SDMXStart, "Starting DMX communcation...") \
    X(SDMXStop, "Stopping DMX communcation...") \
    X(SDMXStartFailed, "Could not start DMX communication!") \
    X(SDMXStopFailed, "Could not stop DMX communication!") \
    X(SDMXStartOK, "Success in starting DMX communcation!") \
    X(SDMXStopOK, "Success in stopping DMX communcation!") \
    X(SDMXSetLength, "Setting DMX communication length to ") \
    X(SDMXSetLengthFailed, "Could not set DMX communication length!") \
    X(SDMXSetLengthOK, "Success in setting DMX communication length!") \
    X(SDMXCommunicationError, "Error in communcation with DMX converter!") \
    X(SDMXGetLength, "Getting DMX communication length ") \
    X(SDMXGetLengthFailed, "Could not get DMX communication length!") \
    X(SDMXGetLengthOK, "Success in getting DMX communication length!") \
    X(SDMXSendData, "Sending DMX data ") \
    X(SDMXSendDataFailed, "Could not send DMX data to converter!") \
    X(SDMXSendDataOK, "Success in sending DMX data to converter!") \
    X(SDMXReadData, "Reading DMX data ") \
    X(SDMXReadDataFailed, "Could not read DMX data from converter!") \
    X(SDMXReadDataOK, "Success in reading DMX data to converter!")

// Turns a row such as X(SError, "Error") into a constant SError holding {"SError", "Error"}. The
// inline keyword lets every source file that includes this header share one object instead of
// clashing at link time, and constexpr has it ready before any dynamic initialisation runs. A name
// used by two rows fails to compile here as a redefinition, which is what keeps the search by name
// unambiguous.
#define BRIMLET_DECLARE_RESOURCE_STRING(name, text) inline constexpr TResourceString name{#name, text};
// The constants land in the global namespace, so a new row's name must not collide with another
// global identifier in any file that includes this header. When adding a row, keep the backslash
// at the end of each list line but the last; without it the macro ends early. A // comment between
// the rows would swallow the rows after it, because lines are joined before comments are removed.
BRIMLET_RESOURCE_STRINGS(BRIMLET_DECLARE_RESOURCE_STRING)
#undef BRIMLET_DECLARE_RESOURCE_STRING

// The whole table in declaration order.
std::span<const TResourceString> ResourceStrings();

// The table row of a name, or nullptr.
const TResourceString* FindResourceString(std::string_view name);

// The (translated) text.
QString LoadResString(const TResourceString& entry);
// By name; an unknown name gives the name itself, so a slip shows up on screen instead of an
// empty message.
QString LoadResString(std::string_view name);

// Fills "%s" and "%d" place holders in order with the given texts ("%%" is a percent sign);
// missing arguments leave the place holder as it stands.
QString FormatText(const QString& format, const QStringList& args);
// Values arrive as finished texts: %d takes its argument just as %s does and formats no number.
// For SQuerySlave with the arguments "Meter" and "7", the untranslated result is "Searching for
// Meter with address 7 (hit [ESC] to cancel)...". Arguments are taken strictly by position, so a
// translation has to keep the place holders in the order of the source text, or the values change
// places. Arguments beyond the last place holder are ignored, so a text without one, such as
// SDMXSetLength, shows none of them.
inline QString LoadResFormat(const TResourceString& entry, const QStringList& args)
{
    // The translation has to come first: a text already filled in, such as "Could not open COM3!",
    // is no longer the key "Could not open %s!" and would find no translation.
    return FormatText(LoadResString(entry), args);
}
