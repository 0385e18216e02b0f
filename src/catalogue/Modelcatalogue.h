#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <span>

// ---- The columns of a model's row -------------------------------------------------------------------

// The converter families: one folder and one descriptor each (comm/Converterfamily).
enum class TFamilyId : uint8_t { None, MBus, Dali, Knx, Io, Legacy };

// Where a model stands in the product line; the older build lacks every generation after Original
// except its own.
enum class TGeneration : uint8_t {
    Original,        // in both builds
    MBus2020,        // the 2020 M-Bus gateways
    Dali2,           // the DALI 1.0 + 2.0 gateways
    LaterSlimBigIO,  // later SLIM IO and BIG IO variants
    OlderBuildOnly,  // kept by the older build alone
};

// The converter class that the family's create function makes for the model. None: the program
// creates no converter of the model (its row serves identification, captions and old files).
enum class TModelClass : uint8_t {
    None, MBus, Dali, Eib, Knx, KnxMbMaster, Enocean, Dmx, TwoRI, FourDI, OneRO, TwoRTD, OneLED,
    SlimIO,
    SlimIODmx,   // the DMX gateways built as SLIM IO modules
    BigIO,
    Zorva12DI8RO,   // the older build's 12-input/8-relay module
};

// The family page that shows a converter of the model (ts + the name is the page), in the order
// of the converter page's stack.
enum class TPageKind : uint8_t {
    None,   // no family page: the page shown last stays
    MBus,
    Dali,
    Eib,
    DMX,
    RI2,
    DI4,
    KNX,
    KNX_MBMASTER,
    ENOCEAN,
    RTD2,
    RO1,
    SLIMIOs,
    LED1,
    BIGIOs,
};
constexpr int PageKindCount = int(TPageKind::BIGIOs) + 1;

// What the converter page sets for the model before its family page shows.
namespace PageFlag {
enum : uint16_t {
    TestConnectionOn = 1u << 0,       // the connection test command enabled
    TestOn = 1u << 1,                 // the test-mode command enabled
    TestOff = 1u << 2,                // the test-mode command disabled
    HideSpeedParityStops = 1u << 3,   // the Modbus settings group keeps only the address
    HideParityStops = 1u << 4,        // ... only the address and the speed
    DeviceSettings = 1u << 5,         // the page shows the device-side settings read from the device
    GatewaySpeedShown = 1u << 6,      // a gateway list page shows the gateway's own Modbus speed
};
}

struct TModelPage {
    TPageKind Kind = TPageKind::None;
    uint16_t Flags = 0;
    const char* Title = nullptr;   // the Title the page gives the converter (KNX, EnOcean classes)
    // The older build's page where it differs (the SLIM IO relay modules on the 1RO page).
    std::optional<TPageKind> OlderBuildKind = std::nullopt;
};

// How the Test command treats a model.
enum class TTestModeGroup : uint8_t {
    None,   // the command does nothing (older DALI gateways, DMX gateway 6, ...)
    MBus,   // value-grid frame; the converter stays open and verified for the whole test mode
            // (M-Bus and EIB gateways)
    Dali2,  // DALI-2 gateways: polled by their page, connection commands locked meanwhile
    Page,   // polled by the refresh routine of their page, which opens and closes the converter
};

// The page refresh routines a test-mode poll runs.
enum class TRefreshRoutine : uint8_t {
    ShowDali2DeviceState,
    RefreshSLIMIOValues,
    Refresh2RIValues,
    Refresh4DIValues,
    Refresh1ROValues,
    RefreshDMXValues,
    RefreshKNXValues,
    RefreshKNXMBMASTERValues,
    RefreshENOCEANValues,
    Refresh1LEDValues,
    Refresh2RTDValues,
    RefreshBIGIOValues,
    None,
};
constexpr int RefreshRoutineCount = int(TRefreshRoutine::RefreshBIGIOValues) + 1;

struct TTestModePoll {
    TTestModeGroup Group = TTestModeGroup::None;
    TRefreshRoutine Refresh = TRefreshRoutine::None;       // the routine a poll runs,
    TRefreshRoutine ThenRefresh = TRefreshRoutine::None;   // and the one it runs after that
};

// The transport settings a new converter of the model gets; null keeps the transport's own.
struct TTransportDefaults {
    const char* Device = nullptr;
    const char* Ip = nullptr;
    const char* Port = nullptr;
};

// A removal question: the text, the box's caption and, for items, the tag logged after a Yes.
struct TRemoveQuestion {
    const char* Question;
    const char* Caption;
    const char* LogTag;
};

// The one-line model description: designation, " to ", interface, " ", word and, when there is
// one, " " and the capability. A row without an interface describes its model by the designation
// alone. A capability may name the model's limits: "{meters}",
// "{datapoints}" and "{registers}" stand for them.
struct TModelDescription {
    const char* Designation = nullptr;   // null: the model has no description
    const char* Interface = nullptr;
    const char* Word = nullptr;          // "module" or "converter"
    const char* Capability = nullptr;
};

// Limits of the family's objects; -1 where the model has none. The M-Bus gateways also give the
// firmware word from which they take secondary addresses (0: every firmware) and the registers a
// request carries without and with secondary addressing.
struct TModelLimits {
    int16_t Meters = -1;
    int16_t Datapoints = -1;
    int16_t Registers = -1;
    uint16_t SecondaryFromFirmware = 0;
    int16_t RequestRegisters = -1;
    int16_t SecondaryRequestRegisters = -1;
};

// How a gateway configured by ASCII command lines (KNX, KNX Modbus master, EnOcean) runs its
// configuration dialogue. Firmware versions are major << 12 | minor << 8 | build.
struct TAsciiDialogueTraits {
    bool PrefixFollowsAddress = false; // a download's later lines carry the address SMBADR just set
    bool HasBaudrate = false;          // SMBBAUD, and the upload reads GMBADR and GMBBAUD back
    int32_t ParityFrom = -1;           // firmware from which SMBPAR/GMBPAR are sent; -1 never
    int32_t StopBitsFrom = -1;         // the same for SMBSTOP/GMBSTOP
    bool LongWaits = false;            // the slower settings and record waits of the later EnOcean models
};

// The older build's HELP buttons: the topic of the button on the model's family page, and of the
// one on the page of an item below the converter (an M-Bus meter, a DALI lamp); null where the
// button opens nothing. A topic's page name is a setting (legacy/Helptopics).
struct THelpTopics {
    const char* Page = nullptr;
    const char* Item = nullptr;
};

// One row of the model catalogue: what a device of the model reports in identification registers
// 65200 (family) and 65201 (variant), the model name, and everything else that differs per model.
// The name is also the default converter name, the model part of the caption and the "typename"
// attribute of the project file.
struct ModelCatalogueEntry {
    quint32 FamilyId;
    quint32 VariantId;
    const char* Name;
    TFamilyId Family = TFamilyId::None;
    TGeneration Generation = TGeneration::Original;
    TModelClass Class = TModelClass::None;
    TModelPage Page = {};
    TTestModePoll TestMode = {};
    TTransportDefaults Transport = {};
    const TRemoveQuestion* RemoveQuestion = nullptr;
    TModelDescription Description = {};
    TModelLimits Limits = {};
    TAsciiDialogueTraits Dialogue = {};
    THelpTopics Help = {};

    // The program creates converters of the model (through its family's create function).
    constexpr bool IsCreatable() const { return Class != TModelClass::None; }
    constexpr bool IsMBus() const { return Class == TModelClass::MBus; }
    constexpr bool IsNewerMBus() const { return IsMBus() && Generation == TGeneration::MBus2020; }
    constexpr bool IsOlderMBus() const { return IsMBus() && Generation != TGeneration::MBus2020; }
    // The older M-Bus gateways on a serial line, which keep a line-speed code for their baud rate.
    constexpr bool IsOlderSerialMBus() const { return IsOlderMBus() && !Transport.Device; }
    // The older M-Bus gateways on Ethernet (Modbus TCP).
    constexpr bool IsOlderEthernetMBus() const { return IsOlderMBus() && Transport.Device; }
    constexpr bool IsDali() const { return Class == TModelClass::Dali; }
    // The DALI 1.0 + 2.0 gateways, whose lamps and devices hang in two folders.
    constexpr bool IsDali2() const { return IsDali() && Generation == TGeneration::Dali2; }
    // The older DALI gateways, whose lamps hang directly below the gateway.
    constexpr bool IsOlderDali() const { return IsDali() && Generation != TGeneration::Dali2; }
    constexpr bool IsEib() const { return Class == TModelClass::Eib; }
    constexpr bool IsKnxMbMaster() const { return Class == TModelClass::KnxMbMaster; }
    constexpr bool IsSlimIODmx() const { return Class == TModelClass::SlimIODmx; }
};

// The constant table of every converter model, compiled in. Rows 0 to 280 are the current model
// list (row index = type code), row 281 its end row "TULK-GENERIC" (also the type code of an
// unidentified device), rows 282 to 338 the old list that very old project files number by
// (old code n is row 282 + n), row 339 the old list's end row.
//
// The older build keeps type codes in 8 bits: its view of the current list ends at
// Edition().LastTypeCode (116), and the code after it stands for an unidentified device. The rows
// of a build's own models (the older build's module) are whole only in a program whose build
// supplies their family; elsewhere they serve identification and captions only: their family's
// columns (class, page, test mode, transport, removal question, description, limits) read as those
// of a model the program does not create. Every lookup below reads the view of the edition in
// force.
class ModelCatalogue {
public:
    static constexpr int CurrentEndRow = 281;
    static constexpr int OldListFirstRow = 282;
    static constexpr int OldListCount = 57;
    static constexpr int OldEndRow = OldListFirstRow + OldListCount;   // 339
    static constexpr int RowCount = OldEndRow + 1;                     // 340
    static constexpr quint32 EndMark = 0xFFFFFFFFu;

    // The whole array, all 340 rows, independent of the edition.
    static std::span<const ModelCatalogueEntry> Rows();

    // The edition's view: last model type code (280, or 116 in the older build) and the type
    // code of an unidentified generic device (281, or 117).
    static int LastTypeCode();
    static int GenericTypeCode();
    static bool IsModelTypeCode(int typeCode);   // 0..LastTypeCode()

    // The row of a type code in the edition's view. The generic code, and any code outside the
    // view, give the end row, whose identification (0xFFFFFFFF) never equals a device's.
    static const ModelCatalogueEntry& Entry(int typeCode);

    // Name column of a row: a model type code of the view, the generic code ("TULK-GENERIC"),
    // or a row of the old list (282 + old code) or its end rows. Anything else gives "".
    static QString ModelName(int row);
    // Name of an old type code (0..56, row 282 + n); "" outside the old list.
    static QString OldModelName(int oldTypeCode);

    // First row among the view's models whose family and variant equal the two values;
    // GenericTypeCode() when none does.
    static int FindByIdentification(quint32 familyId, quint32 variantId);

    // Search by name, exactly and case-sensitively, over the view's models only (never the old
    // list). A name that occurs twice in the view counts only on the row equal to the expected
    // type code (the project file's "type"); with no expected type code the first row of the
    // name wins. -1 when nothing is found.
    static int FindByTypeName(const QString& name, std::optional<int> expectedTypeCode = std::nullopt);

    // Rows of a family the program does not ship, for as long as their owner keeps them (the
    // tests add their own families this way). They take the type codes from ExtraFirstTypeCode
    // on, in the order they were added; Entry, ModelName and both searches see them after the
    // compiled rows. RemoveExtraRows drops the rows from the given type code on.
    static constexpr int ExtraFirstTypeCode = 1000;
    static int AddExtraRows(std::span<const ModelCatalogueEntry> rows);
    static void RemoveExtraRows(int firstTypeCode);

    // Whether the edition in force has a family that its build supplies besides the shared ones
    // (comm/ui/Editionparts answers, as the build's families are known only above this floor).
    // Without an answer no such family is there.
    using TSuppliedFamilyQuery = bool (*)(TFamilyId family);
    static void SetSuppliedFamilyQuery(TSuppliedFamilyQuery query);
};
