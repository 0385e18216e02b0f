// Every type code's new catalogue columns against what the tables they replace answer.

#include "app/Modeldescriptions.h"
#include "app/Project.h"
#include "app/Removequestions.h"
#include "app/Testmode.h"
#include "catalogue/Modelcatalogue.h"
#include "comm/Baseconverter.h"
#include "dali/Daliconverter.h"
#include "io/Bigioconverter.h"
#include "io/Dmxconverter.h"
#include "io/_1ledconverter.h"
#include "io/_1roconverter.h"
#include "io/_2riconverter.h"
#include "io/_2rtdconverter.h"
#include "io/_4diconverter.h"
#include "io/_slimioconverter.h"
#include "knx/Eibconverter.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"
#include "mbus/Mbusconverter.h"
#include "platform/Edition.h"

#include <gtest/gtest.h>
#include <typeinfo>

namespace {

// The page table as the converter page holds it.
enum class TFamily { None, MBus, Dali, Eib, DMX, RI2, DI4, KNX, KNX_MBMASTER, ENOCEAN, RTD2, RO1, SLIMIOs, LED1, BIGIOs };
// The test compares these bits directly with row.Page.Flags, so each value must equal that of its
// PageFlag counterpart. Device settings have no bit here; OldShowsDeviceSettings answers for them.
enum : unsigned {
    TestConnectionOn = 1u << 0, TestOn = 1u << 1, TestOff = 1u << 2, DaliLampActions = 1u << 3, HideMBusModbus = 1u << 4,
    HideKnxParityStops = 1u << 5, HideEnoceanModbus = 1u << 6, MBusBench = 1u << 7, EibBench = 1u << 8,
};
// First and Last both belong to the range, so a single code has them equal.
struct TFamilyPageRow { int First; int Last; TFamily Family; unsigned Flags; const char* Title; };
constexpr unsigned IoModule = TestConnectionOn | TestOn;
// The rows are grouped by family, not sorted by code. No two ranges overlap, so a code matches one
// row at most and the order does not matter to OldPage.
constexpr TFamilyPageRow kFamilyPages[] = {
    {0, 1, TFamily::MBus, MBusBench, nullptr},
    {8, 9, TFamily::MBus, MBusBench, nullptr},
    {117, 121, TFamily::MBus, MBusBench, nullptr},
    {61, 64, TFamily::MBus, HideMBusModbus | MBusBench, nullptr},
    {122, 126, TFamily::MBus, HideMBusModbus | MBusBench, nullptr},
    {2, 3, TFamily::Dali, TestConnectionOn | DaliLampActions | TestOff, nullptr},
    {127, 128, TFamily::Dali, TestConnectionOn | DaliLampActions | TestOn, nullptr},
    {5, 5, TFamily::Eib, EibBench, nullptr},
    {11, 11, TFamily::Eib, EibBench, nullptr},
    {6, 7, TFamily::DMX, TestConnectionOn | TestOff, nullptr},
    {12, 13, TFamily::RI2, IoModule, nullptr},
    {90, 91, TFamily::RI2, IoModule, nullptr},
    {82, 83, TFamily::DI4, IoModule, nullptr},
    {92, 93, TFamily::DI4, IoModule, nullptr},
    {21, 22, TFamily::RO1, IoModule, nullptr},
    {29, 30, TFamily::RTD2, IoModule, nullptr},
    {71, 71, TFamily::RTD2, IoModule, nullptr},
    {88, 89, TFamily::RTD2, IoModule, nullptr},
    {31, 32, TFamily::LED1, IoModule, nullptr},
    {106, 107, TFamily::LED1, IoModule, nullptr},
    {16, 16, TFamily::KNX, IoModule, "TULK-KNX-MODBUS"},
    {17, 17, TFamily::KNX, IoModule, "TULK-KNX-ASCII"},
    {66, 66, TFamily::KNX, IoModule | HideKnxParityStops, "TULK-KNX-ETH old"},
    {111, 111, TFamily::KNX, IoModule, "TULK-KNX-SIO"},
    {112, 112, TFamily::KNX, IoModule, "TULK-KNX-ETH"},
    {18, 18, TFamily::KNX_MBMASTER, IoModule, "TULK-KNX-MBMASTER"},
    {14, 14, TFamily::ENOCEAN, IoModule, "TULK-ENOCEAN-MODBUS"},
    {15, 15, TFamily::ENOCEAN, IoModule, "TULK-ENOCEAN-ASCII"},
    {67, 67, TFamily::ENOCEAN, IoModule | HideEnoceanModbus, "TULK-ENOCEAN-ETH"},
    {113, 113, TFamily::ENOCEAN, IoModule, "TULK-ENO-SIO"},
    {114, 114, TFamily::ENOCEAN, IoModule | HideEnoceanModbus, "TULK-ENO-ETH"},
    {94, 105, TFamily::SLIMIOs, IoModule, nullptr},
    {109, 110, TFamily::SLIMIOs, IoModule, nullptr},
    {129, 134, TFamily::SLIMIOs, IoModule, nullptr},
    {37, 45, TFamily::BIGIOs, IoModule, nullptr},
    {49, 49, TFamily::BIGIOs, IoModule, nullptr},
    {53, 55, TFamily::BIGIOs, IoModule, nullptr},
    {57, 58, TFamily::BIGIOs, IoModule, nullptr},
    {72, 72, TFamily::BIGIOs, IoModule, nullptr},
    {74, 74, TFamily::BIGIOs, IoModule, nullptr},
    {84, 84, TFamily::BIGIOs, IoModule, nullptr},
    {108, 108, TFamily::BIGIOs, IoModule, nullptr},
    {115, 116, TFamily::BIGIOs, IoModule, nullptr},
    {135, 136, TFamily::BIGIOs, IoModule, nullptr},
    {138, 139, TFamily::BIGIOs, IoModule, nullptr},
    {141, 142, TFamily::BIGIOs, IoModule, nullptr},
    {145, 145, TFamily::BIGIOs, IoModule, nullptr},
    {151, 153, TFamily::BIGIOs, IoModule, nullptr},
    {176, 178, TFamily::BIGIOs, IoModule, nullptr},
    {180, 181, TFamily::BIGIOs, IoModule, nullptr},
    {249, 249, TFamily::BIGIOs, IoModule, nullptr},
    {251, 252, TFamily::BIGIOs, IoModule, nullptr},
};
// Code 103 finds the row 94 to 105, while -3 or 4 lies in no range and gives null, which the test
// takes as having no page.
const TFamilyPageRow* OldPage(int t)
{
    for (const auto& r : kFamilyPages)
        if (t >= r.First && t <= r.Last)
            return &r;
    return nullptr;
}

// The range checks of the converter page, the project commands, the test bench and the classes.
bool OldIsOlderSerialMBus(int t) { return t == 0 || t == 1 || t == 8 || t == 9; }
// The four serial codes plus 61 to 64, which kFamilyPages marks with HideMBusModbus.
bool OldIsOlderMBusType(int t) { return t == 0 || t == 1 || t == 8 || t == 9 || (t >= 61 && t <= 64); }
bool OldIsMBus2020Type(int t) { return t >= 117 && t <= 126; }
bool OldIsNewerDaliType(int t) { return t == 127 || t == 128; }
// These two codes have a SLIMIOs page in kFamilyPages; the codes 6 and 7 of TFamily::DMX are not
// among them.
bool OldIsDMXType(int t) { return t == 109 || t == 110; }
// 100 to 105 is only the upper part of the SLIMIOs range 94 to 105: code 99 gives false, code 100
// true.
bool OldShowsDeviceSettings(int t) { return (t >= 100 && t <= 105) || OldIsMBus2020Type(t) || OldIsNewerDaliType(t); }

// typeid compares the exact dynamic type, so an object of a class derived from one listed here
// comes out as None.
TModelClass ClassOf(const TBaseConverter& c)
{
    const std::type_info& t = typeid(c);
    if (t == typeid(TMBusConverter)) return TModelClass::MBus;
    if (t == typeid(TDaliConverter)) return TModelClass::Dali;
    if (t == typeid(TEibConverter)) return TModelClass::Eib;
    if (t == typeid(TDMXConverter)) return TModelClass::Dmx;
    if (t == typeid(T2RIConverter)) return TModelClass::TwoRI;
    if (t == typeid(TENOCEANConverter)) return TModelClass::Enocean;
    if (t == typeid(TKNXConverter)) return TModelClass::Knx;
    if (t == typeid(TKNXMBMASTERConverter)) return TModelClass::KnxMbMaster;
    if (t == typeid(T1ROConverter)) return TModelClass::OneRO;
    if (t == typeid(T2RTDConverter)) return TModelClass::TwoRTD;
    if (t == typeid(T1LEDConverter)) return TModelClass::OneLED;
    if (t == typeid(T4DIConverter)) return TModelClass::FourDI;
    // One C++ class stands for two catalogue classes, so the type code decides: 109 gives
    // SlimIODmx, 94 gives SlimIO.
    if (t == typeid(TSLIMIOConverter)) return OldIsDMXType(c.GetTypeCode()) ? TModelClass::SlimIODmx : TModelClass::SlimIO;
    if (t == typeid(TBIGIOConverter)) return TModelClass::BigIO;
    return TModelClass::None;
}

// Four classes share the Knx family. The default takes the rest, so a class added to the catalogue
// without a case here counts as Io.
TFamilyId FamilyOfClass(TModelClass c)
{
    switch (c) {
    case TModelClass::None: return TFamilyId::None;
    case TModelClass::MBus: return TFamilyId::MBus;
    case TModelClass::Dali: return TFamilyId::Dali;
    case TModelClass::Eib: case TModelClass::Knx: case TModelClass::KnxMbMaster: case TModelClass::Enocean: return TFamilyId::Knx;
    default: return TFamilyId::Io;
    }
}

// A null pointer becomes a null QString, which compares equal to an empty one; where the
// difference matters the test looks at the pointer itself.
QString Text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// The description as the row gives it.
QString NewDescription(const ModelCatalogueEntry& row, int meters, int datapoints, int registers)
{
    const TModelDescription& d = row.Description;
    // The designation alone decides whether a model has a description; the test holds
    // HasModelDescription to the same rule.
    if (!d.Designation)
        return QString();
    QString text = Text(d.Designation) + " to " + Text(d.Interface) + ' ' + Text(d.Word);
    // The space belongs to the capability, so a row without one ends at Word with no trailing
    // blank. With meters 7, "{meters}" in the text becomes "7"; a placeholder the text lacks
    // changes nothing.
    if (d.Capability)
        text += ' ' + Text(d.Capability)
                          .replace("{meters}", QString::number(meters))
                          .replace("{datapoints}", QString::number(datapoints))
                          .replace("{registers}", QString::number(registers));
    return text;
}

// Turns the row's two slots into the list form of RefreshRoutinesFor. Refresh comes before
// ThenRefresh and None is left out, so a row with one routine gives a list of one.
QList<TRefreshRoutine> NewRoutines(const ModelCatalogueEntry& row)
{
    QList<TRefreshRoutine> list;
    for (TRefreshRoutine r : {row.TestMode.Refresh, row.TestMode.ThenRefresh})
        if (r != TRefreshRoutine::None)
            list << r;
    return list;
}

} // namespace

// Works in two passes. The first compares each code's row with the functions and tables, and adds
// a device for each creatable code; the second takes those devices from the tree and compares
// their transport defaults and limits, which only a created converter can tell.
TEST(CatalogueParity, EveryTypeCodeAgreesWithTheOldTables)
{
    TProjectTree tree;
    tree.Logging = nullptr;
    int creatable = 0;
    // Starts below 0 and runs well past 252, the highest code in kFamilyPages, so codes without a
    // model are compared too. Entry must answer for each of them.
    for (int t = -3; t <= 400; ++t) {
        SCOPED_TRACE(t);
        const ModelCatalogueEntry& row = ModelCatalogue::Entry(t);
        // An assertion, not an expectation: the next step adds a device on the strength of this
        // answer.
        ASSERT_EQ(TProjectTree::IsCreatable(t), row.IsCreatable());
        if (row.IsCreatable()) {
            ++creatable;
            TBaseConverter* c = tree.AddDevice(t);
            EXPECT_EQ(ClassOf(*c), row.Class);
            EXPECT_EQ(FamilyOfClass(row.Class), row.Family);
        }
        // page
        const TFamilyPageRow* page = OldPage(t);
        EXPECT_EQ(page != nullptr, row.Page.Kind != TPageKind::None);
        if (page) {
            // Compared by number, so TFamily must list its families in the order of TPageKind. A
            // kind inserted in only one of them shifts all that follow.
            EXPECT_EQ(int(page->Family), int(row.Page.Kind));
            // Code 127 has 1 + 2 + 8 = 11 from its table row, and DeviceSettings is added because
            // OldIsNewerDaliType holds for it.
            const unsigned flags = page->Flags | (OldShowsDeviceSettings(t) ? PageFlag::DeviceSettings : 0u);
            EXPECT_EQ(flags, row.Page.Flags);
            EXPECT_EQ(Text(page->Title), Text(row.Page.Title));
        } else {
            // A code without a page must not carry leftover flags or a title.
            EXPECT_EQ(row.Page.Flags, 0);
            EXPECT_EQ(row.Page.Title, nullptr);
        }
        // test mode
        EXPECT_EQ(TestModeGroupOf(t), row.TestMode.Group);
        EXPECT_EQ(RefreshRoutinesFor(t), NewRoutines(row));
        // Either bench flag is enough for polling; the catalogue has no separate column for it.
        EXPECT_EQ(PollsTestBenchFrame(t), (row.Page.Flags & (PageFlag::MBusBench | PageFlag::EibBench)) != 0);
        EXPECT_EQ(IsEibTestBenchType(t), row.IsEib());
        EXPECT_EQ(TestModeWriteFlag(t), row.IsNewerMBus());
        EXPECT_EQ(CsvSeparatorFor(t), row.IsNewerMBus() ? QChar(';') : QChar(','));
        // removal question
        const TRemoveQuestion* q = ConverterRemoveQuestion(t);
        EXPECT_EQ(q != nullptr, row.RemoveQuestion != nullptr);
        // Guards the texts below: if only one side has a question, the expectation above reports
        // it and no null pointer is followed.
        if (q && row.RemoveQuestion) {
            EXPECT_EQ(Text(q->Question), Text(row.RemoveQuestion->Question));
            EXPECT_EQ(Text(q->Caption), Text(row.RemoveQuestion->Caption));
            EXPECT_EQ(row.RemoveQuestion->LogTag, nullptr);
        }
        // description, with the row's limits and with any numbers
        EXPECT_EQ(HasModelDescription(t), row.Description.Designation != nullptr);
        // Three different numbers, so that a swap of two placeholders shows up as a difference.
        EXPECT_EQ(ModelDescription(t, 7, 8, 9), NewDescription(row, 7, 8, 9));
        EXPECT_EQ(ModelDescription(t, row.Limits.Meters, row.Limits.Datapoints, row.Limits.Registers),
                  NewDescription(row, row.Limits.Meters, row.Limits.Datapoints, row.Limits.Registers));
        // predicates
        EXPECT_EQ(TMBusConverter::IsNewerGroup(t), row.IsNewerMBus());
        EXPECT_EQ(OldIsOlderMBusType(t), row.IsOlderMBus());
        // The older and the 2020 codes together must make up the whole M-Bus class of the
        // catalogue.
        EXPECT_EQ(OldIsOlderMBusType(t) || OldIsMBus2020Type(t), row.IsMBus());
        EXPECT_EQ(OldIsOlderSerialMBus(t), row.IsOlderSerialMBus());
        EXPECT_EQ(OldIsNewerDaliType(t), row.IsDali2());
        EXPECT_EQ(t == 2 || t == 3, row.IsOlderDali());
        EXPECT_EQ(t == 5 || t == 11, row.IsEib());
        EXPECT_EQ(t == 18, row.IsKnxMbMaster());
        EXPECT_EQ(OldIsDMXType(t), row.IsSlimIODmx());
        // generation: the older build sees none of the later ones
        if (t > 116 && t <= 280)
            EXPECT_NE(row.Generation, TGeneration::Original);
        // Code 4, which has no page row either, is exempt and may have another generation.
        if (t >= 0 && t <= 116)
            EXPECT_TRUE(row.Generation == TGeneration::Original || t == 4);
    }
    // Catches codes that vanish from or join both sides alike, which the comparisons in the loop
    // cannot notice. The ranges in kFamilyPages also add up to 115 codes.
    EXPECT_EQ(creatable, 115);

    // transport defaults and limits of the created converters
    for (int i = 0; i < tree.GetConverterCount(); ++i) {
        TBaseConverter* c = tree.GetConverter(i);
        const int t = c->GetTypeCode();
        SCOPED_TRACE(t);
        const ModelCatalogueEntry& row = ModelCatalogue::Entry(t);
        // Supplies the expected value wherever the row's transport field is null: such a converter
        // must keep the default of a plain generic one.
        TGenericConverter plain;
        EXPECT_EQ(c->GetDevice(), row.Transport.Device ? Text(row.Transport.Device) : plain.GetDevice());
        EXPECT_EQ(c->GetIp(), row.Transport.Ip ? Text(row.Transport.Ip) : plain.GetIp());
        EXPECT_EQ(c->GetPort(), row.Transport.Port ? Text(row.Transport.Port) : plain.GetPort());
        // Limits exist for M-Bus converters only; for the others the row must hold -1 in all
        // three.
        if (auto* mbus = dynamic_cast<TMBusConverter*>(c)) {
            EXPECT_EQ(mbus->MaxMeters(), row.Limits.Meters);
            EXPECT_EQ(mbus->MaxDatapoints(), row.Limits.Datapoints);
            EXPECT_EQ(mbus->MaxModbusRegisters(), row.Limits.Registers);
        } else {
            EXPECT_EQ(row.Limits.Meters, -1);
            EXPECT_EQ(row.Limits.Datapoints, -1);
            EXPECT_EQ(row.Limits.Registers, -1);
        }
        // The converter's own answer must agree with the row, which the first pass has tied to
        // codes 127 and 128.
        if (auto* dali = dynamic_cast<TDaliConverter*>(c))
            EXPECT_EQ(dali->HasDali2(), row.IsDali2());
        if (auto* slim = dynamic_cast<TSLIMIOConverter*>(c))
            EXPECT_EQ(slim->IsDMXModel(), row.IsSlimIODmx());
    }
}

// Repeats the creatable comparison with the 2020 edition in force for the whole test. Expectations
// let one run report each differing code, and the streamed t names it.
TEST(CatalogueParity, TheOlderBuildCreatesWhatItCreatedBefore)
{
    TScopedEdition older(Edition2020());
    for (int t = -3; t <= 400; ++t)
        EXPECT_EQ(TProjectTree::IsCreatable(t), ModelCatalogue::Entry(t).IsCreatable()) << t;
}
