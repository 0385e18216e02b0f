/*
 * Holds a compile-time table of device models whose row index is the type code, and looks models
 * up by type code, by identification pair and by name. Searches see the table only up to the
 * edition's last type code; behind the current models lie an end row and an old list that is read
 * for its names. Rows added at run time sit in a separate deque with type codes of their own, and
 * both searches try them after the built-in rows. Entry() returns a full row, or a cut-down copy
 * for a model the program does not build.
 */
#include "catalogue/Modelcatalogue.h"

#include "platform/Edition.h"

#include <array>
#include <string_view>
#include <deque>

namespace {

// ---- What the rows share ------------------------------------------------------------------------

using F = TFamilyId;
using G = TGeneration;
using C = TModelClass;
using P = TPageKind;
using T = TTestModeGroup;
using R = TRefreshRoutine;
using namespace PageFlag;

// The page flags of the I/O modules and gateways that are tested through their page.
constexpr uint16_t IoModule = TestConnectionOn | TestOn;

// Ethernet models reached by Modbus TCP: on the transport's own address, or on their factory
// address at port 502.
constexpr TTransportDefaults MbTcp{"MB/TCP", nullptr, nullptr};
// Only the address differs from model to model; protocol and port are the same for each caller.
// Being constexpr, it can be called inside the constexpr table. The result keeps the pointer it is
// given, so `ip` has to be a string that lives as long as the table, as the literals in the rows
// do. MbTcp is the other case: it leaves address and port null.
constexpr TTransportDefaults Tcp(const char* ip) { return {"MB/TCP", ip, "502"}; }

// The M-Bus gateways describe themselves by their limits: the older ones by their datapoints,
// the 2020 ones by their Modbus registers.
constexpr const char* OlderMBusCapability = "for {meters} meters ({datapoints} variables(old))";
// The words in braces are placeholders for the limits column of the row. Rows with this text have
// 40 to 1200 as their third limit, while rows with the older text have -1 there, so capability
// text and limits must be changed together. Row 118, for example, has the limits 8, 200 and 400,
// which stand for 8 meters and 400 registers.
constexpr const char* NewerMBusCapability = "for {meters} meters ({registers} registers)";

// The help topics of the gateways with a second page below them (meters, lamps).
constexpr THelpTopics MBusSerialHelp{"MBUS-MODBUS", "MBUS-MODBUS-METER"};
// Used by rows 61 to 64. The second topic is the same as in MBusSerialHelp, so renaming it
// concerns both constants. The 2020 M-Bus rows, 117 to 126, name no help topics and keep the
// column's defaults.
constexpr THelpTopics MBusEthernetHelp{"MBUS-ETH", "MBUS-MODBUS-METER"};
// Used by rows 2 and 3; the two later DALI rows, 127 and 128, end with their description and keep
// the default topics.
constexpr THelpTopics DaliHelp{"DALI", "DALI-LAMP"};

// The question before a converter of the model leaves the project. The 2S0 converters' caption
// follows the pattern of the other models.
constexpr TRemoveQuestion RemoveMBus{"Do you really want to delete this MBUS converter ?",
                                     "REMOVE M-BUS CONVERTER", nullptr};
// The rows store the address of a question, so one text serves each row that names it, here rows
// 2, 3, 127 and 128. These constants have to stay at namespace scope: only an object with static
// storage has an address that the constexpr table can contain. They also have to be declared ahead
// of kRows.
constexpr TRemoveQuestion RemoveDali{"Do you really want to delete this DALI converter ?",
                                     "REMOVE DALI CONVERTER", nullptr};
// Shared by eight rows of three classes: 5 and 11 are C::Eib, 18 is C::KnxMbMaster, and 16, 17,
// 66, 111 and 112 are C::Knx. A change of wording reaches all of them.
constexpr TRemoveQuestion RemoveKnx{"Do you really want to delete this KNX converter ?",
                                    "REMOVE KNX CONVERTER", nullptr};
// Rows 6 and 7 have the page P::DMX and rows 109 and 110 the page P::SLIMIOs, yet they share this
// question. The question therefore cannot be chosen by page kind; it has to come from the row.
constexpr TRemoveQuestion RemoveDmx{"Do you really want to delete this DMX converter ?",
                                    "REMOVE DMX CONVERTER", nullptr};
constexpr TRemoveQuestion Remove2RI{"Do you really want to delete this 2RI converter ?",
                                    "REMOVE 2RI CONVERTER", nullptr};
// Serves rows 14, 15 and 67 and also rows 113 and 114, whose model names say "ENO" instead of
// "ENOCEAN". Row 68 has no question, as it carries only its identification and name.
constexpr TRemoveQuestion RemoveEnocean{"Do you really want to delete this ENOCEAN converter ?",
                                        "REMOVE ENOCEAN CONVERTER", nullptr};
// Rows 21 and 22 use it with the page P::RO1, rows 94 and 95 with P::SLIMIOs and P::RO1 as the
// last page column. The class C::OneRO is what the four rows have in common.
constexpr TRemoveQuestion Remove1RO{"Do you really want to delete this 1RO converter ?",
                                    "REMOVE 1RO CONVERTER", nullptr};
// Used by rows 29, 30, 71, 88 and 89. Row 71 needs it although no identification leads there,
// because a project can still reach that row by its type code or by its name.
constexpr TRemoveQuestion Remove2RTD{"Do you really want to delete this 2RTD converter ?",
                                     "REMOVE 2RTD CONVERTER", nullptr};
constexpr TRemoveQuestion Remove1LED{"Do you really want to delete this 1LED converter ?",
                                     "REMOVE 1LED CONVERTER", nullptr};
constexpr TRemoveQuestion Remove4DI{"Do you really want to delete this 4DI converter ?",
                                    "REMOVE 4DI CONVERTER", nullptr};
// Used by rows 96 and 97. Rows 78 and 79 are 2RO models as well, but they carry only
// identification and name, so they have no question to ask.
constexpr TRemoveQuestion Remove2RO{"Do you really want to delete this 2RO converter ?",
                                    "REMOVE 2RO CONVERTER", nullptr};
constexpr TRemoveQuestion Remove2SSR{"Do you really want to delete this 2SSR converter ?",
                                     "REMOVE 2SSR CONVERTER", nullptr};
// Used by rows 100 and 101, which also set the DeviceSettings page flag. The rows 23 and 24 of the
// same input type stay without a question.
constexpr TRemoveQuestion Remove4AIU{"Do you really want to delete this 4AIU converter ?",
                                     "REMOVE 4AIU CONVERTER", nullptr};
constexpr TRemoveQuestion Remove4AOU{"Do you really want to delete this 4AOU converter ?",
                                     "REMOVE 4AOU CONVERTER", nullptr};
constexpr TRemoveQuestion Remove2AIU2AOU{"Do you really want to delete this 2AIU2AOU converter ?",
                                         "REMOVE 2AIU2AOU CONVERTER", nullptr};
constexpr TRemoveQuestion Remove1S0{"Do you really want to delete this 1S0 converter ?",
                                    "REMOVE 1S0 CONVERTER", nullptr};
// The model name here ends in the digit zero, as in rows 69, 70, 131 and 132. Rows 80 and 81 are
// spelled with the letter O ("TULK-2SO-MODBUS"), and since names are compared exactly the two
// spellings are different models to the searches.
constexpr TRemoveQuestion Remove2S0{"Do you really want to delete this 2S0 converter ?",
                                    "REMOVE 2S0 CONVERTER", nullptr};
constexpr TRemoveQuestion Remove4DO{"Do you really want to delete this 4DO converter ?",
                                    "REMOVE 4DO CONVERTER", nullptr};
// From here on the questions say "module" where the ones above say "converter". The rows that use
// them are of class C::BigIO, with the exception of RemoveZorva, which belongs to row 4.
constexpr TRemoveQuestion Remove16DI8RO{"Do you really want to delete this 16DI8RO module ?",
                                        "REMOVE 16DI8RO MODULE", nullptr};
// Used by rows 39, 40, 178 and 249. Rows 39 and 249 even have the same name, "TULK-4LED-SIO", and
// differ in identification and generation, so the question does not tell the user which of the two
// is meant.
constexpr TRemoveQuestion Remove4LED{"Do you really want to delete this 4LED module ?",
                                     "REMOVE 4LED MODULE", nullptr};
constexpr TRemoveQuestion Remove8RTD{"Do you really want to delete this 8RTD module ?",
                                     "REMOVE 8RTD MODULE", nullptr};
// Rows 181 and 252 have their own question although their description starts with "8RTD", the same
// as in the rows that use Remove8RTD. The question text can therefore not be put together from the
// description column.
constexpr TRemoveQuestion Remove8RTD2{"Do you really want to delete this 8RTD2 module ?",
                                      "REMOVE 8RTD2 MODULE", nullptr};
// Used by rows 43, 44 and 138. Row 209 repeats the name of row 43 but has the family F::None and
// no question, so finding a name is not enough to know that its row has one.
constexpr TRemoveQuestion Remove32DI{"Do you really want to delete this 32DI module ?",
                                     "REMOVE 32DI MODULE", nullptr};
constexpr TRemoveQuestion Remove12AIU{"Do you really want to delete this 12AIU module ?",
                                      "REMOVE 12AIU MODULE", nullptr};
constexpr TRemoveQuestion Remove12AOU{"Do you really want to delete this 12AOU module ?",
                                      "REMOVE 12AOU MODULE", nullptr};
constexpr TRemoveQuestion Remove14RI{"Do you really want to delete this 14RI module ?",
                                     "REMOVE 14RI MODULE", nullptr};
constexpr TRemoveQuestion Remove30DO{"Do you really want to delete this 30DO module ?",
                                     "REMOVE 30DO MODULE", nullptr};
constexpr TRemoveQuestion Remove8CO{"Do you really want to delete this 8CO module ?",
                                    "REMOVE 8CO MODULE", nullptr};
constexpr TRemoveQuestion Remove48RI{"Do you really want to delete this 48RI module ?",
                                     "REMOVE 48RI MODULE", nullptr};
constexpr TRemoveQuestion Remove64DI{"Do you really want to delete this 64DI module ?",
                                     "REMOVE 64DI MODULE", nullptr};
constexpr TRemoveQuestion Remove60DO{"Do you really want to delete this 60DO module ?",
                                     "REMOVE 60DO MODULE", nullptr};
// Used by row 108 alone. The three Ethernet models with a current rating in their name, rows 151
// to 153, have the questions Remove10SSR1A, Remove10SSR3A and Remove10SSR6A.
constexpr TRemoveQuestion Remove10SSR{"Do you really want to delete this 10SSR module ?",
                                      "REMOVE 10SSR MODULE", nullptr};
constexpr TRemoveQuestion Remove16DI8PO{"Do you really want to delete this 16DI8PO module ?",
                                        "REMOVE 16DI8PO MODULE", nullptr};
constexpr TRemoveQuestion Remove8PO{"Do you really want to delete this 8PO module ?",
                                    "REMOVE 8PO MODULE", nullptr};
// Rows 151 to 153 are all described as "10SSR", with the current only in the capability text
// ("outputs,1A"). Each therefore needs a question of its own to name the exact model.
constexpr TRemoveQuestion Remove10SSR1A{"Do you really want to delete this 10SSR-1A module ?",
                                        "REMOVE 10SSR-1A MODULE", nullptr};
constexpr TRemoveQuestion Remove10SSR3A{"Do you really want to delete this 10SSR-3A module ?",
                                        "REMOVE 10SSR-3A MODULE", nullptr};
// Belongs to row 4, which is marked G::OlderBuildOnly. Entry() returns this question with the row
// only while the family query answers yes for F::Legacy; otherwise the caller gets the cut-down
// row, where the question column is at its default.
constexpr TRemoveQuestion RemoveZorva{"Do you really want to delete this ZORVA module ?",
                                      "REMOVE ZORVA MODULE", nullptr};
constexpr TRemoveQuestion Remove10SSR6A{"Do you really want to delete this 10SSR-6A module ?",
                                        "REMOVE 10SSR-6A MODULE", nullptr};

// ---- The rows -----------------------------------------------------------------------------------

// Family and variant as the device reports them in registers 65200 and 65201 (zero-extended),
// then the model name, then the columns of the models the program creates: family, generation,
// class, page (kind, flags, title), test mode (group, refresh routines), transport defaults,
// removal question, description, limits, the ASCII configuration dialogue and the help topics.
// Row index = type code. Names are compared exactly: the suffixes " old", " OLD", "-OLD" and the
// "x" prefix of the two hidden KNX rows are part of them. Seventeen names occur twice (the BIG IO
// twins of older module rows, and "TULK-MBUS2-ETH"); the identification pair 0x2000/0x14 occurs
// in rows 67 and 71, so row 71 is never the result of an identification.
constexpr std::array<ModelCatalogueEntry, ModelCatalogue::RowCount> kRows{{
    /*   0 */ {0x0, 0x2, "TULK-MBUS-MODBUS", F::MBus, G::Original, C::MBus,
               {P::MBus, 0}, {T::MBus},
               {}, &RemoveMBus, {"MBUS", "MODBUS/RTU", "converter", OlderMBusCapability},
               {8, 200, -1, 0x3100, 50, 100}, {}, MBusSerialHelp},
    /*   1 */ {0x0, 0x1, "TULK-MBUS2-MODBUS", F::MBus, G::Original, C::MBus,
               {P::MBus, 0}, {T::MBus},
               {}, &RemoveMBus, {"MBUS", "MODBUS/RTU", "converter", OlderMBusCapability},
               {24, 500, -1, 0x1100, 50, 100}, {}, MBusSerialHelp},
    /*   2 */ {0x1, 0x1, "TULK-DALI-MODBUS", F::Dali, G::Original, C::Dali,
               {P::Dali, TestConnectionOn | TestOff}, {T::None},
               {}, &RemoveDali, {"Old DALI", "MODBUS/RTU", "converter", "for 64 DALI lamps"}, {}, {}, DaliHelp},
    /*   3 */ {0x1, 0x2, "TULK-DALI-ASCII", F::Dali, G::Original, C::Dali,
               {P::Dali, TestConnectionOn | TestOff}, {T::None},
               {}, &RemoveDali, {"Old DALI", "ASCII", "converter", "for 64 DALI lamps"}, {}, {}, DaliHelp},
    /*   4 */ {0x4, 0x0, "TULK-ZORVA-12DI8RO-40A", F::Legacy, G::OlderBuildOnly, C::Zorva12DI8RO,
               {P::None, 0}, {T::None},
               {}, &RemoveZorva, {"MODBUS/RTU IO module with 12 inputs and 8 outputs"}},
    /*   5 */ {0x5, 0x0, "xTULK-KNX-MODBUS", F::Knx, G::Original, C::Eib,
               {P::Eib, 0}, {T::MBus},
               {}, &RemoveKnx, {"Old KNX", "MODBUS/RTU", "module"}},
    /*   6 */ {0x2, 0x1, "TULK-DMX-MODBUS", F::Io, G::Original, C::Dmx,
               {P::DMX, TestConnectionOn | TestOff}, {T::None},
               {}, &RemoveDmx, {"DMX512", "MODBUS/RTU", "module", "for up to 512 DMX lamps"}, {}, {}, {"DMX"}},
    /*   7 */ {0x2, 0x2, "TULK-DMX-ASCII", F::Io, G::Original, C::Dmx,
               {P::DMX, TestConnectionOn | TestOff}, {T::Page},
               {}, &RemoveDmx, {"DMX512", "ASCII", "module", "for up to 512 DMX lamps"}, {}, {}, {"DMX"}},
    /*   8 */ {0x0, 0x4, "TULK-MBUST-MODBUS", F::MBus, G::Original, C::MBus,
               {P::MBus, 0}, {T::MBus},
               {}, &RemoveMBus, {"MBUS", "MODBUS/RTU", "converter", OlderMBusCapability},
               {2, 20, -1, 0x1000, 50, 100}, {}, MBusSerialHelp},
    /*   9 */ {0x0, 0x3, "TULK-MBUS3-MODBUS", F::MBus, G::Original, C::MBus,
               {P::MBus, 0}, {T::MBus},
               {}, &RemoveMBus, {"MBUS", "MODBUS/RTU", "converter", OlderMBusCapability},
               {48, 600, -1, 0x1000, 50, 100}, {}, MBusSerialHelp},
    /*  10 */ {0x0, 0x5, "TULK-MBUS4-MODBUS"},
    /*  11 */ {0x5, 0x1, "xTULK-KNX-ASCII", F::Knx, G::Original, C::Eib,
               {P::Eib, 0}, {T::MBus},
               {}, &RemoveKnx, {"Old KNX", "ASCII", "module"}},
    /*  12 */ {0x6, 0x1, "TULK-2RI-MODBUS", F::Io, G::Original, C::TwoRI,
               {P::RI2, IoModule}, {T::Page, R::Refresh2RIValues},
               {}, &Remove2RI, {"2RI", "MODBUS/RTU+ASCII", "module", "with 2 relay inputs"}, {}, {}, {"2RI"}},
    /*  13 */ {0x6, 0x2, "TULK-2RI-ASCII", F::Io, G::Original, C::TwoRI,
               {P::RI2, IoModule}, {T::Page, R::Refresh2RIValues},
               {}, &Remove2RI, {"2RI", "ASCII", "module", "with 2 relay inputs"}, {}, {}, {"2RI"}},
    /*  14 */ {0x7, 0x1, "TULK-ENOCEAN-MODBUS", F::Knx, G::Original, C::Enocean,
               {P::ENOCEAN, IoModule, "TULK-ENOCEAN-MODBUS"}, {T::Page, R::RefreshENOCEANValues},
               {}, &RemoveEnocean, {"ENOCEAN", "MODBUS/RTU", "module"},
               {}, {false, false, 0x1003, 0x1003, false}, {"ENOCEAN"}},
    /*  15 */ {0x7, 0x2, "TULK-ENOCEAN-ASCII", F::Knx, G::Original, C::Enocean,
               {P::ENOCEAN, IoModule, "TULK-ENOCEAN-ASCII"}, {T::Page, R::RefreshENOCEANValues},
               {}, &RemoveEnocean, {"ENOCEAN", "ASCII", "module"},
               {}, {false, false, 0x1003, 0x1003, false}, {"ENOCEAN"}},
    /*  16 */ {0x8, 0x1, "TULK-KNX-MODBUS", F::Knx, G::Original, C::Knx,
               {P::KNX, IoModule, "TULK-KNX-MODBUS"}, {T::Page, R::RefreshKNXValues},
               {}, &RemoveKnx, {"KNX", "MODBUS/RTU", "module"},
               {}, {true, false, 0x1002, 0x1002, false}, {"KNX"}},
    /*  17 */ {0x8, 0x2, "TULK-KNX-ASCII", F::Knx, G::Original, C::Knx,
               {P::KNX, IoModule, "TULK-KNX-ASCII"}, {T::Page, R::RefreshKNXValues},
               {}, &RemoveKnx, {"KNX", "ASCII", "module"},
               {}, {true, false, 0x1002, 0x1002, false}, {"KNX"}},
    /*  18 */ {0x8, 0x3, "TULK-KNX-MBMASTER", F::Knx, G::Original, C::KnxMbMaster,
               {P::KNX_MBMASTER, IoModule, "TULK-KNX-MBMASTER"}, {T::Page, R::RefreshKNXMBMASTERValues},
               {}, &RemoveKnx, {"KNX", "MODBUS/RTU MASTER", "module"},
               {}, {false, false, 0, 0x1002, false}, {"KNX-MBMASTER"}},
    /*  19 */ {0x9, 0x1, "TULK-RS232-MODBUS"},
    /*  20 */ {0x9, 0x2, "TULK-RS232-ASCII"},
    /*  21 */ {0xA, 0x1, "TULK-1RO-MODBUS", F::Io, G::Original, C::OneRO,
               {P::RO1, IoModule}, {T::Page, R::Refresh1ROValues},
               {}, &Remove1RO, {"1RO", "MODBUS/RTU+ASCII", "module", "with 1 relay output"}, {}, {}, {"1RO"}},
    /*  22 */ {0xA, 0x2, "TULK-1RO-ASCII", F::Io, G::Original, C::OneRO,
               {P::RO1, IoModule}, {T::Page, R::Refresh1ROValues},
               {}, &Remove1RO, {"1RO", "ASCII", "module", "with 1 relay output"}, {}, {}, {"1RO"}},
    /*  23 */ {0xB, 0x1, "TULK-4AIU-MODBUS"},
    /*  24 */ {0xB, 0x2, "TULK-4AIU-ASCII"},
    /*  25 */ {0xC, 0x1, "TULK-4AOU-MODBUS"},
    /*  26 */ {0xC, 0x2, "TULK-4AOU-ASCII"},
    /*  27 */ {0xD, 0x1, "TULK-2AIU2AOU-MODBUS"},
    /*  28 */ {0xD, 0x2, "TULK-2AIU2AOU-ASCII"},
    /*  29 */ {0xE, 0x1, "TULK-2RTD-MODBUS", F::Io, G::Original, C::TwoRTD,
               {P::RTD2, IoModule}, {T::Page, R::Refresh2RTDValues},
               {}, &Remove2RTD, {"2RTD", "MODBUS/RTU+ASCII", "module", "for 2 PT or NI temperature sensors"}, {}, {}, {"2RTD"}},
    /*  30 */ {0xE, 0x2, "TULK-2RTD-ASCII", F::Io, G::Original, C::TwoRTD,
               {P::RTD2, IoModule}, {T::Page, R::Refresh2RTDValues},
               {}, &Remove2RTD, {"2RTD", "ASCII", "module", "for 2 PT or NI temperature sensors"}, {}, {}, {"2RTD"}},
    /*  31 */ {0xF, 0x1, "TULK-1LED-MODBUS", F::Io, G::Original, C::OneLED,
               {P::LED1, IoModule}, {T::Page, R::Refresh1LEDValues},
               {}, &Remove1LED, {"1LED", "MODBUS/RTU+ASCII", "module", "with 3 PWM LED channels"}, {}, {}, {"1LED"}},
    /*  32 */ {0xF, 0x2, "TULK-1LED-ASCII", F::Io, G::Original, C::OneLED,
               {P::LED1, IoModule}, {T::Page, R::Refresh1LEDValues},
               {}, &Remove1LED, {"1LED", "ASCII", "module", "with 3 PWM LED channels"}, {}, {}, {"1LED"}},
    /*  33 */ {0x10, 0x1, "TULK-1EGY-MODBUS"},
    /*  34 */ {0x10, 0x2, "TULK-1EGY-ASCII"},
    /*  35 */ {0x11, 0x1, "TULK-1S0-MODBUS"},
    /*  36 */ {0x11, 0x2, "TULK-1S0-ASCII"},
    /*  37 */ {0x1000, 0x1, "TULK-16DI8RO-SIO-OLD", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove16DI8RO,
               {"16DI8RO", "MODBUS/RTU", "module", "with 16 DIs 12-48Vdc and 8ROs 250Vac, 16A, 200\u00b5F"}, {}, {}, {"16DI8RO"}},
    /*  38 */ {0x1000, 0x2, "TULK-16DI8RO-ASCII", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove16DI8RO,
               {"16DI8RO", "ASCII", "module", "with 16 DIs 12-48Vdc and 8ROs 250Vac, 16A, 200\u00b5F"}, {}, {}, {"16DI8RO"}},
    /*  39 */ {0x1000, 0x3, "TULK-4LED-SIO", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove4LED,
               {"4LED", "MODBUS/RTU", "module", "with 12 PWM LED channels organized in 4 LED groups"}, {}, {}, {"4LED"}},
    /*  40 */ {0x1000, 0x4, "TULK-4LED-ASCII", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove4LED, {"4LED", "ASCII", "module", "with 12 PWM LED channels organized in 4 LED groups"}, {}, {}, {"4LED"}},
    /*  41 */ {0x1000, 0x5, "TULK-8RTD-SIO", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove8RTD, {"8RTD", "MODBUS/RTU", "module", "with 8 sensor inputs for PT and NI sensors"}, {}, {}, {"8RTD"}},
    /*  42 */ {0x1000, 0x6, "TULK-8RTD-ASCII", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove8RTD, {"8RTD", "MODBUS/RTU", "module", "with 8 sensor inputs for PT and NI sensors"}, {}, {}, {"8RTD"}},
    /*  43 */ {0x1000, 0x7, "TULK-32DI-SIO", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove32DI, {"32DI", "MODBUS/RTU+ASCII", "module", "with 32 DIs 12-48Vdc"}, {}, {}, {"32DI"}},
    /*  44 */ {0x1000, 0x8, "TULK-32DI-ASCII", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove32DI, {"32DI", "MODBUS/RTU+ASCII", "module", "with 32 DIs 12-48Vdc"}, {}, {}, {"32DI"}},
    /*  45 */ {0x1000, 0x9, "TULK-12AIU-SIO", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove12AIU,
               {"12AIU", "MODBUS/RTU", "module", "with 12 voltage inputs for -10..0..+10V= signals"}},
    /*  46 */ {0x1000, 0xA, "TULK-12AIU-ASCII"},
    /*  47 */ {0x1000, 0xB, "TULK-12AII-SIO"},
    /*  48 */ {0x1000, 0xC, "TULK-12AII-ASCII"},
    /*  49 */ {0x1000, 0xD, "TULK-12AOU-SIO", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove12AOU,
               {"12AOU", "MODBUS/RTU", "module", "with 12 voltage outputs for -10..0..+10V= signals"}},
    /*  50 */ {0x1000, 0xE, "TULK-12AOU-ASCII"},
    /*  51 */ {0x1000, 0xF, "TULK-12AOI-SIO"},
    /*  52 */ {0x1000, 0x10, "TULK-12AOI-ASCII"},
    /*  53 */ {0x1000, 0x11, "TULK-14RI-SIO", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove14RI, {"14RI", "MODBUS/RTU+ASCII", "module", "with 14 DIs 12Vac/dc-250Vac/dc"}, {}, {}, {"14RI"}},
    /*  54 */ {0x1000, 0x12, "TULK-14RI-ASCII", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove14RI, {"14RI", "MODBUS/RTU+ASCII", "module", "with 14 DIs 12Vac/dc-250Vac/dc"}, {}, {}, {"14RI"}},
    /*  55 */ {0x1000, 0x13, "TULK-30DO-SIO", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove30DO, {"30DO", "MODBUS/RTU", "module", "with 30 high side outputs <30Vdc"}, {}, {}, {"30DO"}},
    /*  56 */ {0x1000, 0x14, "TULK-30DO-ASCII"},
    /*  57 */ {0x1000, 0x15, "TULK-8CO-SIO", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove8CO, {"8CO", "MODBUS/RTU", "module", "with 8 relay outputs 30Vdc,250Vac,8A"}, {}, {}, {"8CO"}},
    /*  58 */ {0x1000, 0x16, "TULK-8CO-ASCII", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove8CO, {"8CO", "MODBUS/RTU", "module", "with 8 relay outputs 30Vdc,250Vac,8A"}, {}, {}, {"8CO"}},
    /*  59 */ {0x1000, 0x17, "TULK-8COBI-SIO"},
    /*  60 */ {0x1000, 0x18, "TULK-8COBI-ASCII"},
    /*  61 */ {0x2000, 0x1, "TULK-MBUST-ETH", F::MBus, G::Original, C::MBus,
               {P::MBus, HideSpeedParityStops}, {T::MBus},
               MbTcp, &RemoveMBus, {"MBUS", "MODBUS/TCP Ethernet", "converter", OlderMBusCapability},
               {2, 20, -1, 0, 100, 100}, {}, MBusEthernetHelp},
    /*  62 */ {0x2000, 0x2, "TULK-MBUS-ETH", F::MBus, G::Original, C::MBus,
               {P::MBus, HideSpeedParityStops}, {T::MBus},
               MbTcp, &RemoveMBus, {"MBUS", "MODBUS/TCP Ethernet", "converter", OlderMBusCapability},
               {8, 200, -1, 0, 100, 100}, {}, MBusEthernetHelp},
    /*  63 */ {0x2000, 0x3, "TULK-MBUS2-ETH", F::MBus, G::Original, C::MBus,
               {P::MBus, HideSpeedParityStops}, {T::MBus},
               MbTcp, &RemoveMBus, {"MBUS", "MODBUS/TCP Ethernet", "converter", OlderMBusCapability},
               {24, 500, -1, 0, 100, 100}, {}, MBusEthernetHelp},
    /*  64 */ {0x2000, 0x4, "TULK-MBUS3-ETH", F::MBus, G::Original, C::MBus,
               {P::MBus, HideSpeedParityStops}, {T::MBus},
               MbTcp, &RemoveMBus, {"MBUS", "MODBUS/TCP Ethernet", "converter", OlderMBusCapability},
               {48, 600, -1, 0, 100, 100}, {}, MBusEthernetHelp},
    /*  65 */ {0x2000, 0x5, "TULK-MBUS4-ETH"},
    /*  66 */ {0x2000, 0xA, "TULK-KNX-ETH old", F::Knx, G::Original, C::Knx,
               {P::KNX, IoModule | HideParityStops, "TULK-KNX-ETH old"}, {T::Page, R::RefreshKNXValues},
               Tcp("192.168.0.220"), &RemoveKnx, {"KNX", "MODBUS/TCP Ethernet", "converter"},
               {}, {true, false, -1, -1, false}, {"KNX"}},
    /*  67 */ {0x2000, 0x14, "TULK-ENOCEAN-ETH", F::Knx, G::Original, C::Enocean,
               {P::ENOCEAN, IoModule | HideSpeedParityStops, "TULK-ENOCEAN-ETH"}, {T::Page, R::RefreshENOCEANValues},
               MbTcp, &RemoveEnocean, {"ENOCEAN", "MODBUS/TCP Ethernet", "module"},
               {}, {false, false, -1, -1, false}, {"ENOCEAN"}},
    /*  68 */ {0x2000, 0x15, "TULK-ENOCEANUS-ETH"},
    /*  69 */ {0x12, 0x1, "TULK-2S0-MODBUS"},
    /*  70 */ {0x12, 0x2, "TULK-2S0-ASCII"},
    /*  71 */ {0x2000, 0x14, "TULK-2RTD-ETH OLD", F::Io, G::Original, C::TwoRTD,
               {P::RTD2, IoModule}, {T::Page, R::Refresh2RTDValues},
               Tcp("192.168.0.50"), &Remove2RTD,
               {"2RTD", "MODBUS/TCP Ethernet", "module", "for 2 PT or NI temperature sensors"}, {}, {}, {"2RTD"}},
    /*  72 */ {0x1000, 0x19, "TULK-48RI-SIO", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove48RI, {"48RI", "MODBUS/RTU+ASCII", "module", "with 48 DIs 12Vac/dc-250Vac/dc"}, {}, {}, {"48RI"}},
    /*  73 */ {0x1000, 0x1A, "TULK-48RI-ASCII"},
    /*  74 */ {0x1000, 0x1B, "TULK-64DI-SIO", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove64DI, {"64DI", "MODBUS/RTU+ASCII", "module", "with 64 DIs 12-48Vdc"}, {}, {}, {"64DI"}},
    /*  75 */ {0x1000, 0x1C, "TULK-64DI-ASCII"},
    /*  76 */ {0x1000, 0x1D, "TULK-20DI8SB-SIO"},
    /*  77 */ {0x1000, 0x1E, "TULK-20DI8SB-ASCII"},
    /*  78 */ {0x13, 0x1, "TULK-2RO-MODBUS"},
    /*  79 */ {0x13, 0x2, "TULK-2RO-ASCII"},
    /*  80 */ {0x14, 0x1, "TULK-2SO-MODBUS"},
    /*  81 */ {0x14, 0x2, "TULK-2SO-ASCII"},
    /*  82 */ {0x15, 0x1, "TULK-4DI-MODBUS", F::Io, G::Original, C::FourDI,
               {P::DI4, IoModule}, {T::Page, R::Refresh4DIValues},
               {}, &Remove4DI, {"4DI", "MODBUS/RTU+ASCII", "module", "with 4 digital inputs"}, {}, {}, {"4DI"}},
    /*  83 */ {0x15, 0x2, "TULK-4DI-ASCII", F::Io, G::Original, C::FourDI,
               {P::DI4, IoModule}, {T::Page, R::Refresh4DIValues},
               {}, &Remove4DI, {"4DI", "ASCII", "module", "with 4 digital inputs"}, {}, {}, {"4DI"}},
    /*  84 */ {0x1000, 0x1F, "TULK-60DO-SIO", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove60DO, {"60DO", "MODBUS/RTU", "module", "with 60 high side outputs <30Vdc"}},
    /*  85 */ {0x1000, 0x20, "TULK-8SB-SIO"},
    /*  86 */ {0x1000, 0x21, "TULK-10DI4SB-SIO"},
    /*  87 */ {0x1000, 0x22, "TULK-4SB-SIO"},
    /*  88 */ {0x2000, 0x1000, "TULK-2RTD-SIO", F::Io, G::Original, C::TwoRTD,
               {P::RTD2, IoModule}, {T::Page, R::Refresh2RTDValues},
               {}, &Remove2RTD, {"2RTD", "MODBUS/RTU+ASCII", "module", "for 2 PT or NI temperature sensors"}, {}, {}, {"2RTD"}},
    /*  89 */ {0x2000, 0x2000, "TULK-2RTD-ETH", F::Io, G::Original, C::TwoRTD,
               {P::RTD2, IoModule}, {T::Page, R::Refresh2RTDValues},
               Tcp("192.168.0.50"), &Remove2RTD,
               {"2RTD", "MODBUS/TCP Ethernet", "module", "for 2 PT or NI temperature sensors"}, {}, {}, {"2RTD"}},
    /*  90 */ {0x2001, 0x1000, "TULK-2RI-SIO", F::Io, G::Original, C::TwoRI,
               {P::RI2, IoModule}, {T::Page, R::Refresh2RIValues},
               {}, &Remove2RI, {"2RI", "MODBUS/RTU+ASCII", "module", "with 2 relay inputs"}, {}, {}, {"2RI"}},
    /*  91 */ {0x2001, 0x2000, "TULK-2RI-ETH", F::Io, G::Original, C::TwoRI,
               {P::RI2, IoModule}, {T::Page, R::Refresh2RIValues},
               Tcp("192.168.0.40"), &Remove2RI, {"2RI", "MODBUS/TCP Ethernet", "module", "with 2 relay inputs"}, {}, {}, {"2RI"}},
    /*  92 */ {0x2002, 0x1000, "TULK-4DI-SIO", F::Io, G::Original, C::FourDI,
               {P::DI4, IoModule}, {T::Page, R::Refresh4DIValues},
               {}, &Remove4DI, {"4DI", "MODBUS/RTU+ASCII", "module", "with 4 digital inputs"}, {}, {}, {"4DI"}},
    /*  93 */ {0x2002, 0x2000, "TULK-4DI-ETH", F::Io, G::Original, C::FourDI,
               {P::DI4, IoModule}, {T::Page, R::Refresh4DIValues},
               Tcp("192.168.0.41"), &Remove4DI, {"4DI", "MODBUS/TCP Ethernet", "module", "with 4 digital inputs"}, {}, {}, {"4DI"}},
    /*  94 */ {0x2003, 0x1000, "TULK-1RO-SIO", F::Io, G::Original, C::OneRO,
               {P::SLIMIOs, IoModule, nullptr, P::RO1}, {T::Page, R::RefreshSLIMIOValues},
               {}, &Remove1RO, {"1RO", "MODBUS/RTU+ASCII", "module", "with 1 relay output"}, {}, {}, {"1RO"}},
    /*  95 */ {0x2003, 0x2000, "TULK-1RO-ETH", F::Io, G::Original, C::OneRO,
               {P::SLIMIOs, IoModule, nullptr, P::RO1}, {T::Page, R::RefreshSLIMIOValues},
               Tcp("192.168.0.42"), &Remove1RO, {"1RO", "MODBUS/TCP Ethernet", "module", "with 1 relay output"}, {}, {}, {"1RO"}},
    /*  96 */ {0x2004, 0x1000, "TULK-2RO-SIO", F::Io, G::Original, C::SlimIO,
               {P::SLIMIOs, IoModule}, {T::Page, R::RefreshSLIMIOValues},
               {}, &Remove2RO, {"2RO", "MODBUS/RTU+ASCII", "module", "with 2 relay outputs"}, {}, {}, {"2RO"}},
    /*  97 */ {0x2004, 0x2000, "TULK-2RO-ETH", F::Io, G::Original, C::SlimIO,
               {P::SLIMIOs, IoModule}, {T::Page, R::RefreshSLIMIOValues},
               Tcp("192.168.0.43"), &Remove2RO, {"2RO", "MODBUS/TCP Ethernet", "module", "with 2 relay outputs"}, {}, {}, {"2RO"}},
    /*  98 */ {0x2005, 0x1000, "TULK-2SSR-SIO", F::Io, G::Original, C::SlimIO,
               {P::SLIMIOs, IoModule}, {T::Page, R::RefreshSLIMIOValues},
               {}, &Remove2SSR, {"2SSR", "MODBUS/RTU+ASCII", "module", "with 2 solid state relay outputs"}, {}, {}, {"2SSR"}},
    /*  99 */ {0x2005, 0x2000, "TULK-2SSR-ETH", F::Io, G::Original, C::SlimIO,
               {P::SLIMIOs, IoModule}, {T::Page, R::RefreshSLIMIOValues},
               Tcp("192.168.0.44"), &Remove2SSR,
               {"2SSR", "MODBUS/TCP Ethernet", "module", "with 2 Solid state relay outputs"}, {}, {}, {"2SSR"}},
    /* 100 */ {0x2080, 0x1000, "TULK-4AIU-SIO", F::Io, G::Original, C::SlimIO,
               {P::SLIMIOs, IoModule | DeviceSettings}, {T::Page, R::RefreshSLIMIOValues},
               {}, &Remove4AIU,
               {"4AIU", "MODBUS/RTU+ASCII", "module", "with 4 analog inputs for -10..0..+10V= signals"}},
    /* 101 */ {0x2080, 0x2000, "TULK-4AIU-ETH", F::Io, G::Original, C::SlimIO,
               {P::SLIMIOs, IoModule | DeviceSettings}, {T::Page, R::RefreshSLIMIOValues},
               Tcp("192.168.0.51"), &Remove4AIU,
               {"4AIU", "MODBUS/TCP Ethernet", "module", "with 4 analog inputs for -10..0..+10V= signals"}},
    /* 102 */ {0x2081, 0x1000, "TULK-4AOU-SIO", F::Io, G::Original, C::SlimIO,
               {P::SLIMIOs, IoModule | DeviceSettings}, {T::Page, R::RefreshSLIMIOValues},
               {}, &Remove4AOU,
               {"4AOU", "MODBUS/RTU+ASCII", "module", "with 4 analog outputs for -10..0..+10V= signals"}},
    /* 103 */ {0x2081, 0x2000, "TULK-4AOU-ETH", F::Io, G::Original, C::SlimIO,
               {P::SLIMIOs, IoModule | DeviceSettings}, {T::Page, R::RefreshSLIMIOValues},
               Tcp("192.168.0.52"), &Remove4AOU,
               {"4AOU", "MODBUS/TCP Ethernet", "module", "with 4 analog outputs for -10..0..+10V= signals"}},
    /* 104 */ {0x2082, 0x1000, "TULK-2AIU2AOU-SIO", F::Io, G::Original, C::SlimIO,
               {P::SLIMIOs, IoModule | DeviceSettings, nullptr, P::None}, {T::Page, R::RefreshSLIMIOValues},
               {}, &Remove2AIU2AOU,
               {"2AIU2AOU", "MODBUS/RTU+ASCII", "module", "with 2 analog inputs+2 outputs for 0..+10V= signals"}},
    /* 105 */ {0x2082, 0x2000, "TULK-2AIU2AOU-ETH", F::Io, G::Original, C::SlimIO,
               {P::SLIMIOs, IoModule | DeviceSettings, nullptr, P::None}, {T::Page, R::RefreshSLIMIOValues},
               Tcp("192.168.0.53"), &Remove2AIU2AOU,
               {"2AIU2AOU", "MODBUS/TCP Ethernet", "module", "with 2 analog inputs+2 outputs for 0..+10V= signals"}},
    /* 106 */ {0x2100, 0x1000, "TULK-1LED-SIO", F::Io, G::Original, C::OneLED,
               {P::LED1, IoModule}, {T::Page, R::Refresh1LEDValues},
               {}, &Remove1LED, {"1LED", "MODBUS/RTU+ASCII", "module", "with 3 PWM LED channels"}, {}, {}, {"1LED"}},
    /* 107 */ {0x2100, 0x2000, "TULK-1LED-ETH", F::Io, G::Original, C::OneLED,
               {P::LED1, IoModule}, {T::Page, R::Refresh1LEDValues},
               Tcp("192.168.0.60"), &Remove1LED,
               {"1LED", "MODBUS/TCP Ethernet", "module", "with 3 PWM LED channels"}, {}, {}, {"1LED"}},
    /* 108 */ {0x1000, 0x23, "TULK-10SSR-SIO", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove10SSR, {"10SSR", "MODBUS/RTU", "module", "with 10 solid state relays outputs"}},
    /* 109 */ {0x2110, 0x1000, "TULK-DMX-SIO", F::Io, G::Original, C::SlimIODmx,
               {P::SLIMIOs, IoModule}, {T::Page, R::RefreshSLIMIOValues, R::RefreshDMXValues},
               {}, &RemoveDmx, {"DMX512", "MODBUS/RTU+ASCII", "module", "for up to 512 DMX lamps"}},
    /* 110 */ {0x2110, 0x2000, "TULK-DMX-ETH", F::Io, G::Original, C::SlimIODmx,
               {P::SLIMIOs, IoModule}, {T::Page, R::RefreshSLIMIOValues, R::RefreshDMXValues},
               Tcp("192.168.0.190"), &RemoveDmx,
               {"DMX512", "MODBUS/TCP Ethernet", "module", "for up to 512 DMX lamps"}},
    /* 111 */ {0x2120, 0x1000, "TULK-KNX-SIO", F::Knx, G::Original, C::Knx,
               {P::KNX, IoModule | GatewaySpeedShown, "TULK-KNX-SIO"}, {T::Page, R::RefreshKNXValues},
               {}, &RemoveKnx, {"KNX", "MODBUS/RTU+ASCII", "module"},
               {}, {false, true, 0, 0, false}, {"KNX"}},
    /* 112 */ {0x2120, 0x2000, "TULK-KNX-ETH", F::Knx, G::Original, C::Knx,
               {P::KNX, IoModule | GatewaySpeedShown, "TULK-KNX-ETH"}, {T::Page, R::RefreshKNXValues},
               Tcp("192.168.0.220"), &RemoveKnx, {"KNX", "MODBUS/TCP Ethernet", "module"},
               {}, {false, true, 0, 0, false}, {"KNX"}},
    /* 113 */ {0x2130, 0x1000, "TULK-ENO-SIO", F::Knx, G::Original, C::Enocean,
               {P::ENOCEAN, IoModule | GatewaySpeedShown, "TULK-ENO-SIO"}, {T::Page, R::RefreshENOCEANValues},
               {}, &RemoveEnocean, {"ENOCEAN", "MODBUS/RTU+ASCII", "module"},
               {}, {false, true, 0, 0, true}, {"ENOCEAN"}},
    /* 114 */ {0x2130, 0x2000, "TULK-ENO-ETH", F::Knx, G::Original, C::Enocean,
               {P::ENOCEAN, IoModule | HideSpeedParityStops, "TULK-ENO-ETH"}, {T::Page, R::RefreshENOCEANValues},
               Tcp("192.168.0.225"), &RemoveEnocean, {"ENOCEAN", "MODBUS/TCP Ethernet", "module"},
               {}, {false, true, 0, 0, true}, {"ENOCEAN"}},
    /* 115 */ {0x1000, 0x24, "TULK-S16DI8PO-SIO", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove16DI8PO,
               {"16DI8PO", "MODBUS/RTU", "module", "with 16 DIs 12-48Vdc and 8ROs 250Vac, 16A, 200\u00b5F"}, {}, {}, {"S16DI8RO"}},
    /* 116 */ {0x1000, 0x25, "TULK-S8PO-SIO", F::Io, G::Original, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove8PO, {"8PO", "MODBUS/RTU", "module", "with 8ROs 250Vac, 16A, 200\u00b5F"}, {}, {}, {"S16DI8RO"}},
    /* 117 */ {0x2140, 0x1000, "TULK-MBUS2-SIO", F::MBus, G::MBus2020, C::MBus,
               {P::MBus, DeviceSettings}, {T::MBus},
               {}, &RemoveMBus, {"MBUS", "MODBUS/RTU", "converter", NewerMBusCapability}, {2, 20, 40, 0, 64, 64}},
    /* 118 */ {0x2140, 0x1001, "TULK-MBUS8-SIO", F::MBus, G::MBus2020, C::MBus,
               {P::MBus, DeviceSettings}, {T::MBus},
               {}, &RemoveMBus, {"MBUS", "MODBUS/RTU", "converter", NewerMBusCapability}, {8, 200, 400, 0, 64, 64}},
    /* 119 */ {0x2140, 0x1002, "TULK-MBUS24-SIO", F::MBus, G::MBus2020, C::MBus,
               {P::MBus, DeviceSettings}, {T::MBus},
               {}, &RemoveMBus, {"MBUS", "MODBUS/RTU", "converter", NewerMBusCapability}, {24, 500, 1000, 0, 64, 64}},
    /* 120 */ {0x2140, 0x1003, "TULK-MBUS48-SIO", F::MBus, G::MBus2020, C::MBus,
               {P::MBus, DeviceSettings}, {T::MBus},
               {}, &RemoveMBus, {"MBUS", "MODBUS/RTU", "converter", NewerMBusCapability}, {48, 600, 1200, 0, 64, 64}},
    /* 121 */ {0x2140, 0x1004, "TULK-MBUS64-SIO", F::MBus, G::MBus2020, C::MBus,
               {P::MBus, DeviceSettings}, {T::MBus},
               {}, &RemoveMBus, {"MBUS", "MODBUS/RTU", "converter", NewerMBusCapability}, {64, 600, 1200, 0, 64, 64}},
    /* 122 */ {0x2140, 0x2000, "TULK-MBUS2-ETH", F::MBus, G::MBus2020, C::MBus,
               {P::MBus, HideSpeedParityStops | DeviceSettings}, {T::MBus},
               Tcp("192.168.0.210"), &RemoveMBus,
               {"MBUS", "MODBUS/TCP Ethernet", "converter", NewerMBusCapability}, {2, 20, 40, 0, 64, 64}},
    /* 123 */ {0x2140, 0x2001, "TULK-MBUS8-ETH", F::MBus, G::MBus2020, C::MBus,
               {P::MBus, HideSpeedParityStops | DeviceSettings}, {T::MBus},
               Tcp("192.168.0.211"), &RemoveMBus,
               {"MBUS", "MODBUS/TCP Ethernet", "converter", NewerMBusCapability}, {8, 200, 400, 0, 64, 64}},
    /* 124 */ {0x2140, 0x2002, "TULK-MBUS24-ETH", F::MBus, G::MBus2020, C::MBus,
               {P::MBus, HideSpeedParityStops | DeviceSettings}, {T::MBus},
               Tcp("192.168.0.212"), &RemoveMBus,
               {"MBUS", "MODBUS/TCP Ethernet", "converter", NewerMBusCapability}, {24, 500, 1000, 0, 64, 64}},
    /* 125 */ {0x2140, 0x2003, "TULK-MBUS48-ETH", F::MBus, G::MBus2020, C::MBus,
               {P::MBus, HideSpeedParityStops | DeviceSettings}, {T::MBus},
               Tcp("192.168.0.213"), &RemoveMBus,
               {"MBUS", "MODBUS/TCP Ethernet", "converter", NewerMBusCapability}, {48, 600, 1200, 0, 64, 64}},
    /* 126 */ {0x2140, 0x2004, "TULK-MBUS64-ETH", F::MBus, G::MBus2020, C::MBus,
               {P::MBus, HideSpeedParityStops | DeviceSettings}, {T::MBus},
               Tcp("192.168.0.214"), &RemoveMBus,
               {"MBUS", "MODBUS/TCP Ethernet", "converter", NewerMBusCapability}, {64, 600, 1200, 0, 64, 64}},
    /* 127 */ {0x2150, 0x1000, "TULK-DALI-SIO", F::Dali, G::Dali2, C::Dali,
               {P::Dali, TestConnectionOn | TestOn | DeviceSettings}, {T::Dali2, R::ShowDali2DeviceState},
               {}, &RemoveDali, {"DALI1.0+2.0", "MODBUS/RTU+ASCII", "converter", "for 64 DALI lamps"}},
    /* 128 */ {0x2150, 0x2000, "TULK-DALI-ETH", F::Dali, G::Dali2, C::Dali,
               {P::Dali, TestConnectionOn | TestOn | DeviceSettings}, {T::Dali2, R::ShowDali2DeviceState},
               Tcp("192.168.0.191"), &RemoveDali,
               {"DALI1.0+2.0", "MODBUS/TCP Etnernet", "converter", "for 64 DALI lamps"}},
    /* 129 */ {0x2090, 0x1000, "TULK-1S0-SIO", F::Io, G::LaterSlimBigIO, C::SlimIO,
               {P::SLIMIOs, IoModule}, {T::Page, R::RefreshSLIMIOValues},
               {}, &Remove1S0, {"1S0", "MODBUS/RTU+ASCII", "module", "with 1 S0 counter input"}},
    /* 130 */ {0x2090, 0x2000, "TULK-1S0-ETH", F::Io, G::LaterSlimBigIO, C::SlimIO,
               {P::SLIMIOs, IoModule}, {T::Page, R::RefreshSLIMIOValues},
               Tcp("192.168.0.20"), &Remove1S0, {"1S0", "MODBUS/TCP Ethernet", "module", "with 1 S0 counter input"}},
    /* 131 */ {0x2091, 0x1000, "TULK-2S0-SIO", F::Io, G::LaterSlimBigIO, C::SlimIO,
               {P::SLIMIOs, IoModule}, {T::Page, R::RefreshSLIMIOValues},
               {}, &Remove2S0, {"1S0", "MODBUS/RTU+ASCII", "module", "with 2 S0 counter inputs"}},
    /* 132 */ {0x2091, 0x2000, "TULK-2S0-ETH", F::Io, G::LaterSlimBigIO, C::SlimIO,
               {P::SLIMIOs, IoModule}, {T::Page, R::RefreshSLIMIOValues},
               Tcp("192.168.0.21"), &Remove2S0, {"1S0", "MODBUS/TCP Ethernet", "module", "with 2 S0 counter inputs"}},
    /* 133 */ {0x2006, 0x1000, "TULK-4DO-SIO", F::Io, G::LaterSlimBigIO, C::SlimIO,
               {P::SLIMIOs, IoModule}, {T::Page, R::RefreshSLIMIOValues},
               {}, &Remove4DO, {"4DO", "MODBUS/RTU+ASCII", "module", "with 4 digital outputs"}},
    /* 134 */ {0x2006, 0x2000, "TULK-4DO-ETH", F::Io, G::LaterSlimBigIO, C::SlimIO,
               {P::SLIMIOs, IoModule}, {T::Page, R::RefreshSLIMIOValues},
               Tcp("192.168.0.45"), &Remove4DO, {"4DO", "MODBUS/TCP Ethernet", "module", "with 4 digital outputs"}},
    /* 135 */ {0x4000, 0x1, "TULK-14RI-ETH", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               Tcp("192.168.1.10"), &Remove14RI,
               {"14RI", "MODBUS/TCP+ASCII", "module", "with 14 DIs 12Vac/dc-250Vac/dc"}},
    /* 136 */ {0x4000, 0x2, "TULK-48RI-ETH", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               Tcp("192.168.1.11"), &Remove48RI,
               {"48RI", "MODBUS/TCP+ASCII", "module", "with 48 DIs 12Vac/dc-250Vac/dc"}},
    /* 137 */ {0x4000, 0x3, "TULK-16DI-ETH", F::None, G::LaterSlimBigIO},
    /* 138 */ {0x4000, 0x4, "TULK-32DI-ETH", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               Tcp("192.168.1.13"), &Remove32DI, {"32DI", "MODBUS/TCP+ASCII", "module", "with 32 DIs 12-48Vdc"}},
    /* 139 */ {0x4000, 0x5, "TULK-64DI-ETH", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               Tcp("192.168.1.14"), &Remove64DI, {"64DI", "MODBUS/TCP+ASCII", "module", "with 64 DIs 12-48Vdc"}},
    /* 140 */ {0x4000, 0x6, "TULK-128DI-ETH", F::None, G::LaterSlimBigIO},
    /* 141 */ {0x4000, 0x7, "TULK-30DO-ETH", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               Tcp("192.168.1.16"), &Remove30DO,
               {"30DO", "MODBUS/TCP", "module", "with 30 high side outputs <30Vdc"}},
    /* 142 */ {0x4000, 0x8, "TULK-60DO-ETH", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               Tcp("192.168.1.17"), &Remove60DO,
               {"60DO", "MODBUS/TCP", "module", "with 60 high side outputs <30Vdc"}},
    /* 143 */ {0x4000, 0x9, "TULK-120DO-ETH", F::None, G::LaterSlimBigIO},
    /* 144 */ {0x4000, 0xA, "TULK-12DOI-ETH", F::None, G::LaterSlimBigIO},
    /* 145 */ {0x4000, 0xB, "TULK-8CO-ETH", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               Tcp("192.168.1.20"), &Remove8CO,
               {"8CO", "MODBUS/TCP", "module", "with 8 relay outputs 30Vdc,250Vac,8A"}},
    /* 146 */ {0x4000, 0xC, "TULK-8COBI-ETH", F::None, G::LaterSlimBigIO},
    /* 147 */ {0x4000, 0xD, "TULK-8RO-ETH", F::None, G::LaterSlimBigIO},
    /* 148 */ {0x4000, 0xE, "TULK-12RO-ETH", F::None, G::LaterSlimBigIO},
    /* 149 */ {0x4000, 0xF, "TULK-16RO-ETH", F::None, G::LaterSlimBigIO},
    /* 150 */ {0x4000, 0x10, "TULK-24RO-ETH", F::None, G::LaterSlimBigIO},
    /* 151 */ {0x4000, 0x11, "TULK-10SSR-1A-ETH", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               Tcp("192.168.1.26"), &Remove10SSR1A,
               {"10SSR", "MODBUS/TCP", "module", "with 10 solid state relays outputs,1A"}},
    /* 152 */ {0x4000, 0x12, "TULK-10SSR-3A-ETH", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               Tcp("192.168.1.27"), &Remove10SSR3A,
               {"10SSR", "MODBUS/TCP", "module", "with 10 solid state relays outputs,3A"}},
    /* 153 */ {0x4000, 0x13, "TULK-10SSR-6A-ETH", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               Tcp("192.168.1.28"), &Remove10SSR6A,
               {"10SSR", "MODBUS/TCP", "module", "with 10 solid state relays outputs,6A"}},
    /* 154 */ {0x4000, 0x14, "TULK-20SSR-1A-ETH", F::None, G::LaterSlimBigIO},
    /* 155 */ {0x4000, 0x15, "TULK-20SSR-3A-ETH", F::None, G::LaterSlimBigIO},
    /* 156 */ {0x4000, 0x16, "TULK-20SSR-6A-ETH", F::None, G::LaterSlimBigIO},
    /* 157 */ {0x4000, 0x17, "TULK-7RI5SSR-1A-ETH", F::None, G::LaterSlimBigIO},
    /* 158 */ {0x4000, 0x18, "TULK-7RI5SSR-3A-ETH", F::None, G::LaterSlimBigIO},
    /* 159 */ {0x4000, 0x19, "TULK-7RI5SSR-6A-ETH", F::None, G::LaterSlimBigIO},
    /* 160 */ {0x4000, 0x1A, "TULK-14RI10SSR-1A-ETH", F::None, G::LaterSlimBigIO},
    /* 161 */ {0x4000, 0x1B, "TULK-14RI10SSR-3A-ETH", F::None, G::LaterSlimBigIO},
    /* 162 */ {0x4000, 0x1C, "TULK-14RI10SSR-6A-ETH", F::None, G::LaterSlimBigIO},
    /* 163 */ {0x4000, 0x1D, "TULK-4SB-ETH", F::None, G::LaterSlimBigIO},
    /* 164 */ {0x4000, 0x1E, "TULK-8SB-ETH", F::None, G::LaterSlimBigIO},
    /* 165 */ {0x4000, 0x1F, "TULK-10RI4SB-ETH", F::None, G::LaterSlimBigIO},
    /* 166 */ {0x4000, 0x20, "TULK-20RI8SB-ETH", F::None, G::LaterSlimBigIO},
    /* 167 */ {0x4000, 0x21, "TULK-32DI12RO-ETH", F::None, G::LaterSlimBigIO},
    /* 168 */ {0x4000, 0x22, "TULK-32DI24RO-ETH", F::None, G::LaterSlimBigIO},
    /* 169 */ {0x4000, 0x23, "TULK-10RI8RO-ETH", F::None, G::LaterSlimBigIO},
    /* 170 */ {0x4000, 0x24, "TULK-20RI16RO-ETH", F::None, G::LaterSlimBigIO},
    /* 171 */ {0x4000, 0x25, "TULK-6DI6DO-ETH", F::None, G::LaterSlimBigIO},
    /* 172 */ {0x4000, 0x26, "TULK-12DI12DO-ETH", F::None, G::LaterSlimBigIO},
    /* 173 */ {0x4000, 0x27, "TULK-16DI15DO-ETH", F::None, G::LaterSlimBigIO},
    /* 174 */ {0x4000, 0x28, "TULK-32DI30DO-ETH", F::None, G::LaterSlimBigIO},
    /* 175 */ {0x4000, 0x29, "TULK-64DI60DO-ETH", F::None, G::LaterSlimBigIO},
    /* 176 */ {0x4000, 0x2A, "TULK-12AIU-ETH", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               Tcp("192.168.1.51"), &Remove12AIU,
               {"12AIU", "MODBUS/TCP", "module", "with 12 voltage inputs for -10..0..+10V= signals"}},
    /* 177 */ {0x4000, 0x2B, "TULK-12AOU-ETH", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               Tcp("192.168.1.52"), &Remove12AOU,
               {"12AOU", "MODBUS/TCP", "module", "with 12 voltage outputs for -10..0..+10V= signals"}},
    /* 178 */ {0x4000, 0x2C, "TULK-4LED-ETH", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               Tcp("192.168.1.53"), &Remove4LED,
               {"4LED", "MODBUS/TCP Ethernet", "module", "with 12 PWM LED channels organized in 4 LED groups"}},
    /* 179 */ {0x4000, 0x2D, "TULK-xxWSLED-ETH", F::None, G::LaterSlimBigIO},
    /* 180 */ {0x4000, 0x2E, "TULK-8RTD-ETH", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               Tcp("192.168.1.55"), &Remove8RTD,
               {"8RTD", "MODBUS/TCP", "module", "with 8 sensor inputs for PT and NI sensors"}},
    /* 181 */ {0x4000, 0x2F, "TULK-8RTD2-ETH", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               Tcp("192.168.1.56"), &Remove8RTD2,
               {"8RTD", "MODBUS/TCP", "module", "with 8 sensor inputs for PT and NI sensors"}},
    /* 182 */ {0x4000, 0x30, "TULK-S8PO-ETH", F::None, G::LaterSlimBigIO},
    /* 183 */ {0x4000, 0x31, "TULK-S16DI8PO-ETH", F::None, G::LaterSlimBigIO},
    /* 184 */ {0x4000, 0x32, "TULK-S12PO-ETH", F::None, G::LaterSlimBigIO},
    /* 185 */ {0x4000, 0x33, "TULK-S20RI12PO-ETH", F::None, G::LaterSlimBigIO},
    /* 186 */ {0x4000, 0x34, "TULK-8PO-ETH", F::None, G::LaterSlimBigIO},
    /* 187 */ {0x4000, 0x35, "TULK-16RI8PO-ETH", F::None, G::LaterSlimBigIO},
    /* 188 */ {0x4000, 0x36, "TULK-8AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 189 */ {0x4000, 0x37, "TULK-16AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 190 */ {0x4000, 0x38, "TULK-6DI6DO4AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 191 */ {0x4000, 0x39, "TULK-6DI6DO8AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 192 */ {0x4000, 0x3A, "TULK-16DI15DO8AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 193 */ {0x4000, 0x3B, "TULK-16DI15DO16AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 194 */ {0x4000, 0x3C, "TULK-32DI30DO8AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 195 */ {0x4000, 0x3D, "TULK-32DI30DO16AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 196 */ {0x4000, 0x3E, "TULK-64DI60DO8AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 197 */ {0x4000, 0x3F, "TULK-64DI60DO16AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 198 */ {0x4000, 0x40, "TULK-64DI30DO12RO16AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 199 */ {0x4000, 0x41, "TULK-16RI8PO16AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 200 */ {0x4000, 0x42, "TULK-32DI12RO8AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 201 */ {0x4000, 0x43, "TULK-32DI12RO16AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 202 */ {0x4000, 0x44, "TULK-32DI24RO8AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 203 */ {0x4000, 0x45, "TULK-32DI24RO16AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 204 */ {0x4000, 0x46, "TULK-6DI6DO16RI8PO8AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 205 */ {0x4000, 0x47, "TULK-64DI30DO12RO8AIOX-ETH", F::None, G::LaterSlimBigIO},
    /* 206 */ {0x4000, 0x8001, "TULK-14RI-SIO", F::None, G::LaterSlimBigIO},
    /* 207 */ {0x4000, 0x8002, "TULK-48RI-SIO", F::None, G::LaterSlimBigIO},
    /* 208 */ {0x4000, 0x8003, "TULK-16DI-SIO", F::None, G::LaterSlimBigIO},
    /* 209 */ {0x4000, 0x8004, "TULK-32DI-SIO", F::None, G::LaterSlimBigIO},
    /* 210 */ {0x4000, 0x8005, "TULK-64DI-SIO", F::None, G::LaterSlimBigIO},
    /* 211 */ {0x4000, 0x8006, "TULK-128DI-SIO", F::None, G::LaterSlimBigIO},
    /* 212 */ {0x4000, 0x8007, "TULK-30DO-SIO", F::None, G::LaterSlimBigIO},
    /* 213 */ {0x4000, 0x8008, "TULK-60DO-SIO", F::None, G::LaterSlimBigIO},
    /* 214 */ {0x4000, 0x8009, "TULK-120DO-SIO", F::None, G::LaterSlimBigIO},
    /* 215 */ {0x4000, 0x800A, "TULK-12DOI-SIO", F::None, G::LaterSlimBigIO},
    /* 216 */ {0x4000, 0x800B, "TULK-8CO-SIO", F::None, G::LaterSlimBigIO},
    /* 217 */ {0x4000, 0x800C, "TULK-8COBI-SIO", F::None, G::LaterSlimBigIO},
    /* 218 */ {0x4000, 0x800D, "TULK-8RO-SIO", F::None, G::LaterSlimBigIO},
    /* 219 */ {0x4000, 0x800E, "TULK-12RO-SIO", F::None, G::LaterSlimBigIO},
    /* 220 */ {0x4000, 0x800F, "TULK-16RO-SIO", F::None, G::LaterSlimBigIO},
    /* 221 */ {0x4000, 0x8010, "TULK-24RO-SIO", F::None, G::LaterSlimBigIO},
    /* 222 */ {0x4000, 0x8011, "TULK-10SSR-1A-SIO", F::None, G::LaterSlimBigIO},
    /* 223 */ {0x4000, 0x8012, "TULK-10SSR-3A-SIO", F::None, G::LaterSlimBigIO},
    /* 224 */ {0x4000, 0x8013, "TULK-10SSR-6A-SIO", F::None, G::LaterSlimBigIO},
    /* 225 */ {0x4000, 0x8014, "TULK-20SSR-1A-SIO", F::None, G::LaterSlimBigIO},
    /* 226 */ {0x4000, 0x8015, "TULK-20SSR-3A-SIO", F::None, G::LaterSlimBigIO},
    /* 227 */ {0x4000, 0x8016, "TULK-20SSR-6A-SIO", F::None, G::LaterSlimBigIO},
    /* 228 */ {0x4000, 0x8017, "TULK-7RI5SSR-1A-SIO", F::None, G::LaterSlimBigIO},
    /* 229 */ {0x4000, 0x8018, "TULK-7RI5SSR-3A-SIO", F::None, G::LaterSlimBigIO},
    /* 230 */ {0x4000, 0x8019, "TULK-7RI5SSR-6A-SIO", F::None, G::LaterSlimBigIO},
    /* 231 */ {0x4000, 0x801A, "TULK-14RI10SSR-1A-SIO", F::None, G::LaterSlimBigIO},
    /* 232 */ {0x4000, 0x801B, "TULK-14RI10SSR-3A-SIO", F::None, G::LaterSlimBigIO},
    /* 233 */ {0x4000, 0x801C, "TULK-14RI10SSR-6A-SIO", F::None, G::LaterSlimBigIO},
    /* 234 */ {0x4000, 0x801D, "TULK-4SB-SIO", F::None, G::LaterSlimBigIO},
    /* 235 */ {0x4000, 0x801E, "TULK-8SB-SIO", F::None, G::LaterSlimBigIO},
    /* 236 */ {0x4000, 0x801F, "TULK-10RI4SB-SIO", F::None, G::LaterSlimBigIO},
    /* 237 */ {0x4000, 0x8020, "TULK-20RI8SB-SIO", F::None, G::LaterSlimBigIO},
    /* 238 */ {0x4000, 0x8021, "TULK-32DI12RO-SIO", F::None, G::LaterSlimBigIO},
    /* 239 */ {0x4000, 0x8022, "TULK-32DI24RO-SIO", F::None, G::LaterSlimBigIO},
    /* 240 */ {0x4000, 0x8023, "TULK-10RI8RO-SIO", F::None, G::LaterSlimBigIO},
    /* 241 */ {0x4000, 0x8024, "TULK-20RI16RO-SIO", F::None, G::LaterSlimBigIO},
    /* 242 */ {0x4000, 0x8025, "TULK-6DI6DO-SIO", F::None, G::LaterSlimBigIO},
    /* 243 */ {0x4000, 0x8026, "TULK-12DI12DO-SIO", F::None, G::LaterSlimBigIO},
    /* 244 */ {0x4000, 0x8027, "TULK-16DI15DO-SIO", F::None, G::LaterSlimBigIO},
    /* 245 */ {0x4000, 0x8028, "TULK-32DI30DO-SIO", F::None, G::LaterSlimBigIO},
    /* 246 */ {0x4000, 0x8029, "TULK-64DI60DO-SIO", F::None, G::LaterSlimBigIO},
    /* 247 */ {0x4000, 0x802A, "TULK-12AIU-SIO", F::None, G::LaterSlimBigIO},
    /* 248 */ {0x4000, 0x802B, "TULK-12AOU-SIO", F::None, G::LaterSlimBigIO},
    /* 249 */ {0x4000, 0x802C, "TULK-4LED-SIO", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove4LED,
               {"4LED", "MODBUS/RTU", "module", "with 12 PWM LED channels organized in 4 LED groups"}},
    /* 250 */ {0x4000, 0x802D, "TULK-xxWSLED-SIO", F::None, G::LaterSlimBigIO},
    /* 251 */ {0x4000, 0x802E, "TULK-8RTD-SIO", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove8RTD, {"8RTD", "MODBUS/RTU", "module", "with 8 sensor inputs for PT and NI sensors"}},
    /* 252 */ {0x4000, 0x802F, "TULK-8RTD2-SIO", F::Io, G::LaterSlimBigIO, C::BigIO,
               {P::BIGIOs, IoModule}, {T::Page, R::RefreshBIGIOValues},
               {}, &Remove8RTD2, {"8RTD", "MODBUS/RTU", "module", "with 8 sensor inputs for PT and NI sensors"}},
    /* 253 */ {0x4000, 0x8030, "TULK-S8PO-SIO", F::None, G::LaterSlimBigIO},
    /* 254 */ {0x4000, 0x8031, "TULK-S16DI8PO-SIO", F::None, G::LaterSlimBigIO},
    /* 255 */ {0x4000, 0x8032, "TULK-S12PO-SIO", F::None, G::LaterSlimBigIO},
    /* 256 */ {0x4000, 0x8033, "TULK-S20RI12PO-SIO", F::None, G::LaterSlimBigIO},
    /* 257 */ {0x4000, 0x8034, "TULK-8PO-SIO", F::None, G::LaterSlimBigIO},
    /* 258 */ {0x4000, 0x8035, "TULK-16RI8PO-SIO", F::None, G::LaterSlimBigIO},
    /* 259 */ {0x4000, 0x8036, "TULK-8AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 260 */ {0x4000, 0x8037, "TULK-16AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 261 */ {0x4000, 0x8038, "TULK-6DI6DO4AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 262 */ {0x4000, 0x8039, "TULK-6DI6DO8AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 263 */ {0x4000, 0x803A, "TULK-16DI15DO8AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 264 */ {0x4000, 0x803B, "TULK-16DI15DO16AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 265 */ {0x4000, 0x803C, "TULK-32DI30DO8AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 266 */ {0x4000, 0x803D, "TULK-32DI30DO16AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 267 */ {0x4000, 0x803E, "TULK-64DI60DO8AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 268 */ {0x4000, 0x803F, "TULK-64DI60DO16AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 269 */ {0x4000, 0x8040, "TULK-64DI30DO12RO16AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 270 */ {0x4000, 0x8041, "TULK-16RI8PO16AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 271 */ {0x4000, 0x8042, "TULK-32DI12RO8AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 272 */ {0x4000, 0x8043, "TULK-32DI12RO16AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 273 */ {0x4000, 0x8044, "TULK-32DI24RO8AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 274 */ {0x4000, 0x8045, "TULK-32DI24RO16AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 275 */ {0x4000, 0x8046, "TULK-6DI6DO16RI8PO8AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 276 */ {0x4000, 0x8047, "TULK-64DI30DO12RO8AIOX-SIO", F::None, G::LaterSlimBigIO},
    /* 277 */ {0x2160, 0x1000, "TULK-SMI8-SIO", F::None, G::LaterSlimBigIO},
    /* 278 */ {0x2160, 0x2000, "TULK-SMI8-ETH", F::None, G::LaterSlimBigIO},
    /* 279 */ {0x2161, 0x1000, "TULK-SMI16-SIO", F::None, G::LaterSlimBigIO},
    /* 280 */ {0x2161, 0x2000, "TULK-SMI16-ETH", F::None, G::LaterSlimBigIO},
    // 281: end of the current list; also the type code of an unidentified device
    {0xFFFFFFFF, 0xFFFFFFFF, "TULK-GENERIC"},       // 281
    // 282 + n: old type code n, for very old project files only
    {0x0, 0x2, "TULK-MBUS-MODBUS"},                 // 282 (old 0)
    {0x0, 0x1, "TULK-MBUS2-MODBUS"},                // 283 (old 1)
    {0x1, 0x1, "TULK-DALI-MODBUS"},                 // 284 (old 2)
    {0x1, 0x2, "TULK-DALI-ASCII"},                  // 285 (old 3)
    {0x4, 0x0, "TULK-ZORVA-12DI8RO-40A"},           // 286 (old 4)
    {0x5, 0x0, "xTULK-KNX-MODBUS"},                 // 287 (old 5)
    {0x2, 0x1, "TULK-DMX-MODBUS"},                  // 288 (old 6)
    {0x2, 0x2, "TULK-DMX-ASCII"},                   // 289 (old 7)
    {0x0, 0x4, "TULK-MBUST-MODBUS"},                // 290 (old 8)
    {0x0, 0x3, "TULK-MBUS3-MODBUS"},                // 291 (old 9)
    {0x5, 0x1, "xTULK-KNX-ASCII"},                  // 292 (old 10)
    {0x6, 0x1, "TULK-2RI-MODBUS"},                  // 293 (old 11)
    {0x6, 0x2, "TULK-2RI-ASCII"},                   // 294 (old 12)
    {0x7, 0x1, "TULK-ENOCEAN-MODBUS"},              // 295 (old 13)
    {0x7, 0x2, "TULK-ENOCEAN-ASCII"},               // 296 (old 14)
    {0x8, 0x1, "TULK-KNX-MODBUS"},                  // 297 (old 15)
    {0x8, 0x2, "TULK-KNX-ASCII"},                   // 298 (old 16)
    {0x9, 0x1, "TULK-RS232-MODBUS"},                // 299 (old 17)
    {0x9, 0x2, "TULK-RS232-ASCII"},                 // 300 (old 18)
    {0xA, 0x1, "TULK-1RO-MODBUS"},                  // 301 (old 19)
    {0xA, 0x2, "TULK-1RO-ASCII"},                   // 302 (old 20)
    {0xB, 0x1, "TULK-4AI-MODBUS"},                  // 303 (old 21)
    {0xB, 0x2, "TULK-4AI-ASCII"},                   // 304 (old 22)
    {0xC, 0x1, "TULK-4AO-MODBUS"},                  // 305 (old 23)
    {0xC, 0x2, "TULK-4AO-ASCII"},                   // 306 (old 24)
    {0xD, 0x1, "TULK-2AI2AO-MODBUS"},               // 307 (old 25)
    {0xD, 0x2, "TULK-2AI2AO-ASCII"},                // 308 (old 26)
    {0xE, 0x1, "TULK-2RTD-MODBUS"},                 // 309 (old 27)
    {0xE, 0x2, "TULK-2RTD-ASCII"},                  // 310 (old 28)
    {0xF, 0x1, "TULK-1LED-MODBUS"},                 // 311 (old 29)
    {0xF, 0x2, "TULK-1LED-ASCII"},                  // 312 (old 30)
    {0x10, 0x1, "TULK-1EGY-MODBUS"},                // 313 (old 31)
    {0x10, 0x2, "TULK-1EGY-ASCII"},                 // 314 (old 32)
    {0x1000, 0x1, "TULK-16DI8RO-MODBUS"},           // 315 (old 33)
    {0x1000, 0x2, "TULK-16DI8RO-ASCII"},            // 316 (old 34)
    {0x1000, 0x3, "TULK-4LED-MODBUS"},              // 317 (old 35)
    {0x1000, 0x4, "TULK-4LED-ASCII"},               // 318 (old 36)
    {0x1000, 0x5, "TULK-8RTD-MODBUS"},              // 319 (old 37)
    {0x1000, 0x6, "TULK-8RTD-ASCII"},               // 320 (old 38)
    {0x1000, 0x7, "TULK-32DI-MODBUS"},              // 321 (old 39)
    {0x1000, 0x8, "TULK-32DI-ASCII"},               // 322 (old 40)
    {0x1000, 0x9, "TULK-12AIU-MODBUS"},             // 323 (old 41)
    {0x1000, 0xA, "TULK-12AIU-ASCII"},              // 324 (old 42)
    {0x1000, 0xB, "TULK-12AII-MODBUS"},             // 325 (old 43)
    {0x1000, 0xC, "TULK-12AII-ASCII"},              // 326 (old 44)
    {0x1000, 0xD, "TULK-12AOU-MODBUS"},             // 327 (old 45)
    {0x1000, 0xE, "TULK-12AOU-ASCII"},              // 328 (old 46)
    {0x1000, 0xF, "TULK-12AOI-MODBUS"},             // 329 (old 47)
    {0x1000, 0x10, "TULK-12AOI-ASCII"},             // 330 (old 48)
    {0x1000, 0x11, "TULK-14RI-MODBUS"},             // 331 (old 49)
    {0x1000, 0x12, "TULK-14RI-ASCII"},              // 332 (old 50)
    {0x1000, 0x13, "TULK-30DO-MODBUS"},             // 333 (old 51)
    {0x1000, 0x14, "TULK-30DO-ASCII"},              // 334 (old 52)
    {0x1000, 0x15, "TULK-8CO-MODBUS"},              // 335 (old 53)
    {0x1000, 0x16, "TULK-8CO-ASCII"},               // 336 (old 54)
    {0x1000, 0x17, "TULK-8COBI-MODBUS"},            // 337 (old 55)
    {0x1000, 0x18, "TULK-8COBI-ASCII"},             // 338 (old 56)
    // 339: end of the old list
    {0xFFFFFFFF, 0xFFFFFFFF, "TULK-GENERIC"},       // 339
}};

// Both numbers have to carry the mark, so a row with only one of them still counts as a model.
// Device registers are 16 bits wide and zero-extended, so the largest value a device can report is
// 0x0000FFFF, which never equals the mark 0xFFFFFFFF. It is constexpr because the assertions below
// run it at compile time; FindByTypeName() uses it at run time.
constexpr bool IsEndRow(const ModelCatalogueEntry& e)
{
    return e.FamilyId == ModelCatalogue::EndMark && e.VariantId == ModelCatalogue::EndMark;
}

// Compares the characters of two names. A plain == on the pointers would compare addresses, and
// two equal literals need not share one.
constexpr bool SameName(const char* a, const char* b)
{
    // string_view looks for the terminating zero, so both pointers must be non-null and
    // terminated. Its comparison can run at compile time, which the assertions below depend on.
    return std::string_view(a) == std::string_view(b);
}

// These checks tie the positions named in ModelCatalogue to the table, so that a row inserted or
// dropped without adjusting the constants stops the build. That matters because the row index is
// the type code, and project files store type codes. Only the rows named here are checked: when
// rows in between are edited, the numbers in the row comments are the guide.
static_assert(IsEndRow(kRows[ModelCatalogue::CurrentEndRow]));
static_assert(IsEndRow(kRows[ModelCatalogue::OldEndRow]));
// IsEndRow() looks at the two numbers alone, so the name is checked separately. ModelName() and
// Entry() take the generic model's name from this row.
static_assert(SameName(kRows[ModelCatalogue::CurrentEndRow].Name, "TULK-GENERIC"));
// The index is a plain 280, not derived from CurrentEndRow: the code of an existing model must
// stay the same when further models are appended after it. A row slipped in anywhere before would
// push this model to 281 and fail here.
static_assert(SameName(kRows[280].Name, "TULK-SMI16-ETH"));
// OldModelName() adds the old type code to this index, so old code 0 has to land exactly here, on
// row 282. The name also stands in row 0, so this check needs the one below, which fixes the other
// end of the old list.
static_assert(SameName(kRows[ModelCatalogue::OldListFirstRow].Name, "TULK-MBUS-MODBUS"));
// The last old type code is 56, and 282 + 56 = 338, the row directly before the second end row.
// Together with the check above this keeps the "282 + n" rule of the old list.
static_assert(SameName(kRows[ModelCatalogue::OldEndRow - 1].Name, "TULK-8COBI-ASCII"));

// Counts how many rows from 0 to `last`, inclusive, carry the name. FindByTypeName() calls it to
// decide whether the type code stored in a file is needed to tell two models apart.
// "TULK-4LED-SIO" stands in rows 39 and 249, so the result is 2 with `last` = 280 but 1 with
// `last` = 248. Added rows are not counted.
int OccurrencesInView(QLatin1String name, int last)
{
    int count = 0;
    // Stopping at `last` also keeps the old list out of the count. "TULK-MBUS-MODBUS" stands in
    // rows 0 and 282, but since `last` is at most 280 it counts once and is not taken for a shared
    // name.
    for (int row = 0; row <= last; ++row)
        count += name == QLatin1String(kRows[row].Name) ? 1 : 0;
    return count;
}

// A deque: rows handed out by Entry() stay where they are while more rows are added.
std::deque<ModelCatalogueEntry>& ExtraRows()
{
    // Created on the first call, so rows can be added from another file's static initialiser
    // without depending on the order in which files are initialised. The container has no lock:
    // adding or removing rows must not overlap with a lookup on another thread.
    static std::deque<ModelCatalogueEntry> rows;
    return rows;
}

// Turns a type code into the added row behind it, or null when no added row has that code. The
// codes run upwards from ExtraFirstTypeCode without gaps: with two rows added, ExtraFirstTypeCode
// and the code after it are found, and the next one gives null. Entry() and ModelName() rely on
// the null to go on with their other cases. The pointer is valid until RemoveExtraRows() drops the
// row.
const ModelCatalogueEntry* ExtraRow(int typeCode)
{
    const int index = typeCode - ModelCatalogue::ExtraFirstTypeCode;
    // The size is cast to int so that the comparison stays signed, and the sign is tested before
    // the index is converted to size_t. Without these, an index of -1 would turn into a huge
    // unsigned number.
    return index >= 0 && index < int(ExtraRows().size()) ? &ExtraRows()[size_t(index)] : nullptr;
}

// Asked by ProgramBuilds() whether the build supplies a family. It is null until
// SetSuppliedFamilyQuery() is called, and null counts as "not supplied", so code that needs such
// rows whole has to install the query before it calls Entry().
ModelCatalogue::TSuppliedFamilyQuery gSuppliedFamily = nullptr;

// Whether the program builds converters of the model: a build's own models only where the build
// supplies their family.
bool ProgramBuilds(const ModelCatalogueEntry& row)
{
    // Rows of the other generations pass without the query being called. Row 4 is
    // G::OlderBuildOnly with the family F::Legacy, so it passes only if a query is installed and
    // answers yes for F::Legacy. The pointer is tested first, because && then skips the call when
    // it is null. The answer is not kept, so a later call can turn out differently.
    return row.Generation != TGeneration::OlderBuildOnly || (gSuppliedFamily && gSuppliedFamily(row.Family));
}

// Every row cut down to what identifies and names its model.
const std::array<ModelCatalogueEntry, ModelCatalogue::RowCount>& IdentificationOnlyRows()
{
    // Built once, when Entry() first needs a row of a model that the program does not build, and
    // kept until the program ends. Entry() can therefore return references into it just as it does
    // for kRows. The language makes the one-time construction thread-safe.
    static const auto rows = [] {
        std::array<ModelCatalogueEntry, ModelCatalogue::RowCount> cut{};
        // Copied to the same index, so a type code fits both arrays. Columns not listed here stay
        // at their defaults: row 4 keeps 0x4, 0x0, its name, F::Legacy and G::OlderBuildOnly, but
        // loses class, page, test mode, removal question and description. A new column that is
        // needed to recognise a model has to be added to this list by hand.
        for (size_t i = 0; i < kRows.size(); ++i)
            cut[i] = {kRows[i].FamilyId, kRows[i].VariantId, kRows[i].Name, kRows[i].Family, kRows[i].Generation};
        return cut;
    }();
    return rows;
}

} // namespace

// Gives the whole table, whatever the edition: the end rows 281 and 339 and the old list are
// included, and the added rows are not. A caller that wants models only has to stop at
// LastTypeCode(). The span stays valid for the whole run, since the table is static.
std::span<const ModelCatalogueEntry> ModelCatalogue::Rows() { return kRows; }

// Appends rows behind those already added and returns the type code of the first one; the others
// follow in order. If two rows are present and three are added, the result is ExtraFirstTypeCode +
// 2. The caller should keep that number, because RemoveExtraRows() takes it to undo the addition.
// The rows are not checked against existing identifications or names: where they coincide, the
// searches return the built-in or earlier row.
int ModelCatalogue::AddExtraRows(std::span<const ModelCatalogueEntry> rows)
{
    // Has to be taken before the insertion, while the size is still the index of the first new
    // row. For an empty span it is simply the code that the next added row will get.
    const int first = ExtraFirstTypeCode + int(ExtraRows().size());
    // The row structures are copied, but what they point to is not: names, texts and removal
    // questions have to stay in memory for as long as the row is present or in use.
    ExtraRows().insert(ExtraRows().end(), rows.begin(), rows.end());
    return first;
}

// Drops the row with this type code and every added row after it, so additions have to be undone
// in reverse order. After additions of two and then three rows, removing from ExtraFirstTypeCode +
// 2 leaves the first two, whereas removing from ExtraFirstTypeCode empties the list. References
// that Entry() gave out for the dropped rows end here, and their type codes are given out again by
// the next AddExtraRows().
void ModelCatalogue::RemoveExtraRows(int firstTypeCode)
{
    // The distance from the first added code is also the number of rows that remain in front of
    // it.
    const int keep = firstTypeCode - ExtraFirstTypeCode;
    // A code below the added range or past its last row changes nothing, so removing the same rows
    // twice is harmless as long as no others have been added in between. The size test also
    // ensures that resize() only ever shrinks the list and never fills it up with empty rows.
    if (keep >= 0 && keep < int(ExtraRows().size()))
        ExtraRows().resize(size_t(keep));
}

// The highest type code this edition shows. It is the upper bound for type-code checks and both
// searches, and GenericTypeCode() is derived from it, so an edition with a smaller limit hides the
// later models everywhere at once.
int ModelCatalogue::LastTypeCode()
{
    const int last = Edition().LastTypeCode;
    // A limit outside 0 to 280 means the whole current list: both -1 and 281 give 280, while 136
    // stays 136. The result is thus always the index of a model row, and loops that run up to it
    // reach neither the end row nor the old list.
    return last >= 0 && last < CurrentEndRow ? last : CurrentEndRow - 1;
}

// The type code for a device that was not identified, one past the edition's last model. With the
// full list it is 281, which is also the end row. With a limit of 136 it is 137, and kRows[137] is
// then an ordinary model that the edition hides, so this number must not be used as an index into
// the table.
int ModelCatalogue::GenericTypeCode() { return LastTypeCode() + 1; }

// True for the built-in models the edition shows. The generic code, the codes of the old list and
// those of the models hidden by the edition are refused. It says nothing about whether the program
// builds the model; that is left to ProgramBuilds().
bool ModelCatalogue::IsModelTypeCode(int typeCode)
{
    return typeCode >= 0 && typeCode <= LastTypeCode();
}

// Returns a row for any number and never fails, so a caller that has to tell a real model from the
// generic one must check the code or the returned row. The reference to a built-in row is good for
// the whole run, the one to an added row until RemoveExtraRows() drops it. A family query must not
// ask Entry() for a row whose family is being queried, as the two would call each other without
// end.
const ModelCatalogueEntry& ModelCatalogue::Entry(int typeCode)
{
    // Added rows are tried first, since IsModelTypeCode() knows only the built-in range. They are
    // returned whole: ProgramBuilds() is not asked about them, whatever their generation.
    if (const ModelCatalogueEntry* extra = ExtraRow(typeCode))
        return *extra;
    // Catches negative numbers, the generic code, old-list codes and models hidden by the edition,
    // and answers with the row "TULK-GENERIC". It has to come before the next line, which uses the
    // code as an index without a further check.
    if (!IsModelTypeCode(typeCode))
        return kRows[CurrentEndRow];
    // For a model that the program does not build, the caller still gets identification, name,
    // family and generation, but no page, class or removal question to act on. Row 4 is the
    // example: without a query that supplies F::Legacy, its name is returned and its class
    // C::Zorva12DI8RO is not.
    return ProgramBuilds(kRows[typeCode]) ? kRows[typeCode] : IdentificationOnlyRows()[size_t(typeCode)];
}

// Replaces the earlier query. Passing null goes back to the state in which rows marked
// OlderBuildOnly are handed out cut down. References already returned by Entry() stay valid but
// are not exchanged, so a caller has to ask again to see the effect.
void ModelCatalogue::SetSuppliedFamilyQuery(TSuppliedFamilyQuery query) { gSuppliedFamily = query; }

// Gives the name for a type code or table row, and an empty string where there is none. It reads
// kRows directly and does not ask ProgramBuilds(), which makes no difference here because the
// cut-down rows keep their names. Unlike Entry(), it also names the rows of the old list.
QString ModelCatalogue::ModelName(int row)
{
    if (IsModelTypeCode(row))
        return QString::fromLatin1(kRows[row].Name);
    // The generic code moves with the edition, but its name stays in the end row. With an edition
    // limit of 136 the generic code is 137, and reading kRows[137] would give "TULK-16DI-ETH"
    // instead of "TULK-GENERIC".
    if (row == GenericTypeCode())
        return QString::fromLatin1(kRows[CurrentEndRow].Name);
    // Rows 281 to 339 are named whatever the edition: 282 gives "TULK-MBUS-MODBUS", and both end
    // rows give "TULK-GENERIC". The range starts at the end row, so a model hidden by the edition
    // is not named here.
    if (row >= CurrentEndRow && row <= OldEndRow)
        return QString::fromLatin1(kRows[row].Name);
    // Added rows are looked up by the same type codes that AddExtraRows() gave out. Once a row has
    // been removed, its code finds nothing and leads to the empty string.
    if (const ModelCatalogueEntry* extra = ExtraRow(row))
        return QString::fromLatin1(extra->Name);
    // Reached, for instance, by a negative number, or by 200 in an edition that ends at 136.
    // Callers can test for the empty string, since none of the built-in rows has an empty name.
    return QString();
}

// Translates a type code from a very old project file into a model name. Old and current codes
// must not be mixed: old code 12 is "TULK-2RI-ASCII", which is 13 in the current list, and old
// code 21 is "TULK-4AI-MODBUS", while the current row 21 is "TULK-1RO-MODBUS". The edition's limit
// has no influence on the result.
QString ModelCatalogue::OldModelName(int oldTypeCode)
{
    // Checked before the addition below. A negative code would otherwise land in the current list
    // and return the name of an unrelated model, and one that is too large would run past the old
    // list.
    if (oldTypeCode < 0 || oldTypeCode >= OldListCount)
        return QString();
    // Old code 21 gives row 282 + 21 = 303. A few old names are absent from the current list,
    // "TULK-4AI-MODBUS" among them, so passing the result on to FindByTypeName() can end in -1.
    return QString::fromLatin1(kRows[OldListFirstRow + oldTypeCode].Name);
}

// Turns the two numbers a device reports into a type code. Built-in rows are searched first and
// the first match wins, so an added row cannot replace a visible built-in model with the same
// pair. There is always a usable result: an unknown pair gives the generic code, not -1 as in
// FindByTypeName().
int ModelCatalogue::FindByIdentification(quint32 familyId, quint32 variantId)
{
    // Read once for the whole search. The bound also keeps the old list out: 0x0 with 0x2 stands
    // in rows 0 and 282, and only 0 can be returned.
    const int last = LastTypeCode();
    for (int row = 0; row <= last; ++row) {
        // Both numbers have to match, because many models share a family number; 0x1000 alone
        // covers dozens of rows. For 0x2000 with 0x14 the search ends at row 67 if the edition
        // shows it. The order of the rows is therefore part of the result.
        if (kRows[row].FamilyId == familyId && kRows[row].VariantId == variantId)
            return row;
    }
    // Added rows can supply models that the built-in list lacks or the edition hides. With a limit
    // of 136, the pair 0x4000 and 0x3 of row 137 is not found above, but an added row with that
    // pair is found here.
    for (size_t i = 0; i < ExtraRows().size(); ++i)
        if (ExtraRows()[i].FamilyId == familyId && ExtraRows()[i].VariantId == variantId)
            return ExtraFirstTypeCode + int(i);
    // Recomputed from the edition, so it matches what ModelName() names "TULK-GENERIC" and what
    // Entry() answers with the end row.
    return GenericTypeCode();
}

// Returns the type code of the model with exactly this name, or -1, which the caller has to
// handle. The expected code matters only when visible rows share the name. "TULK-MBUS2-ETH" stands
// in rows 63 and 122: without an expected code the result is 63, with 122 it is 122, and with 5
// neither row fits and the search goes on to the added rows. For a name that occurs once, a
// different expected code is ignored.
int ModelCatalogue::FindByTypeName(const QString& name, std::optional<int> expectedTypeCode)
{
    // Names are 8-bit; a wanted name outside Latin-1 cannot be in the table.
    for (QChar c : name) {
        // Has to happen before the conversion below, which cannot represent such a character and
        // would put something else in its place. The altered text could then match a name that was
        // never asked for.
        if (c.unicode() > 0xFF)
            return -1;
    }
    // Needs a variable of its own: the QLatin1String below only refers to these bytes, and a
    // temporary would be gone before the loop starts.
    const QByteArray latin1 = name.toLatin1();
    // The length is passed explicitly, so a zero character inside the name counts as part of it
    // and prevents a match with a shorter model name.
    const QLatin1String wanted(latin1.constData(), latin1.size());
    // One bound serves both the loop and OccurrencesInView(), so a name counts as shared only if
    // the edition shows both rows. With a limit of 121, "TULK-MBUS2-ETH" is visible once, and row
    // 63 is returned whatever type code was expected.
    const int last = LastTypeCode();
    // The end-row test is a second stop besides `last`, which LastTypeCode() already keeps below
    // the end row. It comes after the bound, so the row is read only when its index is in range.
    // The name "TULK-GENERIC" is accordingly not found among the built-in rows.
    for (int row = 0; row <= last && !IsEndRow(kRows[row]); ++row) {
        // Case and suffix count. "TULK-KNX-ETH" passes over row 66, which is "TULK-KNX-ETH old",
        // and matches row 112.
        if (wanted != QLatin1String(kRows[row].Name))
            continue;
        // A name that two rows share is told apart by the type code the file stored with it.
        if (!expectedTypeCode || OccurrencesInView(wanted, last) < 2 || row == *expectedTypeCode)
            return row;
    }
    // Reached when no built-in row has the name, or when those sharing it all differ from the
    // expected code. The expected code is not consulted here: the first added row with the name
    // wins, even if a second one has the same name.
    for (size_t i = 0; i < ExtraRows().size(); ++i)
        if (wanted == QLatin1String(ExtraRows()[i].Name))
            return ExtraFirstTypeCode + int(i);
    // Deliberately distinct from the generic code: the caller learns that the name is unknown, and
    // -1 is never a model's type code. If it is passed on to Entry() all the same, the generic row
    // comes back.
    return -1;
}
