// What differs per model comes from its catalogue row: the factory, the transport defaults, the
// page, the test-mode poll, the removal question and the description, checked over every row.

#include "app/Converterfamilies.h"
#include "app/Modeldescriptions.h"
#include "app/Project.h"
#include "app/Removequestions.h"
#include "app/Testmode.h"
#include "catalogue/Modelcatalogue.h"
#include "comm/Baseconverter.h"
#include "platform/Edition.h"
#include "support/Testfamilies.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <typeinfo>

namespace {

using P = TPageKind;
using R = TRefreshRoutine;
using T = TTestModeGroup;

// A null pointer gives a null QString, and QString compares null and empty as equal. A missing
// caption or address therefore needs no branch of its own in the comparisons below.
QString Text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// A few models as the product list gives them.
struct TSpotCheck {
    // Type code, which is also the row's index in the catalogue.
    int TypeCode;
    TFamilyId Family;
    TGeneration Generation;
    // None marks a model that is not created. The test branches on this field, so such an entry
    // needs no converter data.
    TModelClass Class;
    TPageKind Page;
    T Group;
    // In the order they run. Code 110 names two, the SLIM IO refresh and then the DMX refresh, and
    // the comparison fails if they are swapped.
    QList<R> Routines;
    const char* Device;   // null: the transport's own
    const char* Ip;
    const char* Caption;  // of the removal question; null: none
    const char* Description;
};

// Codes 4, 137 and 281 are the entries that must be refused, with no page, no caption and an empty
// description. The others cover each family that creates models, with and without an address of
// their own.
const TSpotCheck kSpotChecks[] = {
    {0, TFamilyId::MBus, TGeneration::Original, TModelClass::MBus, P::MBus, T::MBus, {}, nullptr, nullptr,
     "REMOVE M-BUS CONVERTER", "MBUS to MODBUS/RTU converter for 8 meters (200 variables(old))"},
    {4, TFamilyId::Legacy, TGeneration::OlderBuildOnly, TModelClass::None, P::None, T::None, {}, nullptr, nullptr,
     nullptr, ""},
    {7, TFamilyId::Io, TGeneration::Original, TModelClass::Dmx, P::DMX, T::Page, {}, nullptr, nullptr,
     "REMOVE DMX CONVERTER", "DMX512 to ASCII module for up to 512 DMX lamps"},
    {18, TFamilyId::Knx, TGeneration::Original, TModelClass::KnxMbMaster, P::KNX_MBMASTER, T::Page,
     {R::RefreshKNXMBMASTERValues}, nullptr, nullptr, "REMOVE KNX CONVERTER", "KNX to MODBUS/RTU MASTER module"},
    {64, TFamilyId::MBus, TGeneration::Original, TModelClass::MBus, P::MBus, T::MBus, {}, "MB/TCP", nullptr,
     "REMOVE M-BUS CONVERTER", "MBUS to MODBUS/TCP Ethernet converter for 48 meters (600 variables(old))"},
    {67, TFamilyId::Knx, TGeneration::Original, TModelClass::Enocean, P::ENOCEAN, T::Page,
     {R::RefreshENOCEANValues}, "MB/TCP", nullptr, "REMOVE ENOCEAN CONVERTER", "ENOCEAN to MODBUS/TCP Ethernet module"},
    {91, TFamilyId::Io, TGeneration::Original, TModelClass::TwoRI, P::RI2, T::Page, {R::Refresh2RIValues}, "MB/TCP",
     "192.168.0.40", "REMOVE 2RI CONVERTER", "2RI to MODBUS/TCP Ethernet module with 2 relay inputs"},
    {110, TFamilyId::Io, TGeneration::Original, TModelClass::SlimIODmx, P::SLIMIOs, T::Page,
     {R::RefreshSLIMIOValues, R::RefreshDMXValues}, "MB/TCP", "192.168.0.190", "REMOVE DMX CONVERTER",
     "DMX512 to MODBUS/TCP Ethernet module for up to 512 DMX lamps"},
    {125, TFamilyId::MBus, TGeneration::MBus2020, TModelClass::MBus, P::MBus, T::MBus, {}, "MB/TCP", "192.168.0.213",
     "REMOVE M-BUS CONVERTER", "MBUS to MODBUS/TCP Ethernet converter for 48 meters (1200 registers)"},
    {127, TFamilyId::Dali, TGeneration::Dali2, TModelClass::Dali, P::Dali, T::Dali2, {R::ShowDali2DeviceState},
     nullptr, nullptr, "REMOVE DALI CONVERTER", "DALI1.0+2.0 to MODBUS/RTU+ASCII converter for 64 DALI lamps"},
    {132, TFamilyId::Io, TGeneration::LaterSlimBigIO, TModelClass::SlimIO, P::SLIMIOs, T::Page,
     {R::RefreshSLIMIOValues}, "MB/TCP", "192.168.0.21", "REMOVE 2S0 CONVERTER",
     "1S0 to MODBUS/TCP Ethernet module with 2 S0 counter inputs"},
    {137, TFamilyId::None, TGeneration::LaterSlimBigIO, TModelClass::None, P::None, T::None, {}, nullptr, nullptr,
     nullptr, ""},
    {252, TFamilyId::Io, TGeneration::LaterSlimBigIO, TModelClass::BigIO, P::BIGIOs, T::Page,
     {R::RefreshBIGIOValues}, nullptr, nullptr, "REMOVE 8RTD2 MODULE",
     "8RTD to MODBUS/RTU module with 8 sensor inputs for PT and NI sensors"},
    {281, TFamilyId::None, TGeneration::Original, TModelClass::None, P::None, T::None, {}, nullptr, nullptr, nullptr,
     ""},
};

// The pages that show a class. The SLIM IO build of the 1RO module shows on the SLIM IO page.
const std::multimap<TModelClass, TPageKind> kPagesOfClass = {
    {TModelClass::OneRO, P::SLIMIOs},
    {TModelClass::MBus, P::MBus},       {TModelClass::Dali, P::Dali},        {TModelClass::Eib, P::Eib},
    {TModelClass::Knx, P::KNX},         {TModelClass::KnxMbMaster, P::KNX_MBMASTER},
    {TModelClass::Enocean, P::ENOCEAN}, {TModelClass::Dmx, P::DMX},          {TModelClass::TwoRI, P::RI2},
    {TModelClass::FourDI, P::DI4},      {TModelClass::OneRO, P::RO1},        {TModelClass::TwoRTD, P::RTD2},
    {TModelClass::OneLED, P::LED1},     {TModelClass::SlimIO, P::SLIMIOs},   {TModelClass::SlimIODmx, P::SLIMIOs},
    {TModelClass::BigIO, P::BIGIOs},
};

// Flattens the two refresh columns of a row into the list form that RefreshRoutinesFor returns.
// R::None is dropped, so a row with no routine gives an empty list, one with a single routine
// gives one element, and code 110 gives two in column order.
QList<R> RoutinesOfRow(const ModelCatalogueEntry& row)
{
    QList<R> routines;
    for (R routine : {row.TestMode.Refresh, row.TestMode.ThenRefresh})
        if (routine != R::None)
            routines << routine;
    return routines;
}

} // namespace

TEST(ModelRows, SpotChecksReadAsTheProductList)
{
    TProjectTree tree;
    tree.Logging = nullptr;
    // Supplies the transport values that a row leaves alone. Comparing with this converter and not
    // with literals keeps the test right if the common defaults change.
    TGenericConverter plain;
    for (const TSpotCheck& c : kSpotChecks) {
        // The checks below are alike for all entries, so the type code has to be part of a failure
        // message to tell which model broke.
        SCOPED_TRACE(c.TypeCode);
        const ModelCatalogueEntry& row = ModelCatalogue::Entry(c.TypeCode);
        EXPECT_EQ(row.Family, c.Family);
        EXPECT_EQ(row.Generation, c.Generation);
        EXPECT_EQ(row.Class, c.Class);
        EXPECT_EQ(row.Page.Kind, c.Page);
        EXPECT_EQ(TestModeGroupOf(c.TypeCode), c.Group);
        EXPECT_EQ(RefreshRoutinesFor(c.TypeCode), c.Routines);
        const TRemoveQuestion* question = ConverterRemoveQuestion(c.TypeCode);
        // A model without a question returns a null pointer, which reads as an empty caption here
        // and matches a null Caption in the table.
        EXPECT_EQ(question ? Text(question->Caption) : QString(), Text(c.Caption));
        // This overload takes the limits from the caller, so the row's own are passed. Code 125,
        // for instance, must read "48 meters (1200 registers)".
        EXPECT_EQ(ModelDescription(c.TypeCode, row.Limits.Meters, row.Limits.Datapoints, row.Limits.Registers),
                  QString::fromUtf8(c.Description));
        EXPECT_EQ(TProjectTree::IsCreatable(c.TypeCode), c.Class != TModelClass::None);
        // With class None the only thing left to prove is that the factory throws. There is no
        // converter to compare, so the rest of the pass is skipped.
        if (c.Class == TModelClass::None) {
            EXPECT_THROW(tree.AddDevice(c.TypeCode), EProjectError);
            continue;
        }
        TBaseConverter* converter = tree.AddDevice(c.TypeCode);
        EXPECT_EQ(converter->GetDevice(), c.Device ? QString::fromLatin1(c.Device) : plain.GetDevice());
        EXPECT_EQ(converter->GetIp(), c.Ip ? QString::fromLatin1(c.Ip) : plain.GetIp());
        // The overload that takes a converter must reach the same text as the one given the row's
        // limits above.
        EXPECT_EQ(ModelDescription(*converter), QString::fromUtf8(c.Description));
    }
}

// Every creatable model gets its class from its family, a page that shows its class, a removal
// question and a description; a model that is not created gets none of them.
TEST(ModelRows, EveryRowDrivesTheFactoryPagePollQuestionAndDescription)
{
    TProjectTree tree;
    tree.Logging = nullptr;
    TGenericConverter plain;
    // Collected from the rows on the way through and compared with the family list after the loop.
    std::set<TFamilyId> familiesWithModels;
    int creatable = 0;
    // The range goes two codes past either end, so Entry is also asked for -2, -1 and two codes
    // behind the last row. Whatever row it returns for them has to pass the same checks.
    for (int t = -2; t <= ModelCatalogue::CurrentEndRow + 2; ++t) {
        SCOPED_TRACE(t);
        const ModelCatalogueEntry& row = ModelCatalogue::Entry(t);
        // An ASSERT, because the branch below trusts this flag: if tree and row disagreed,
        // AddDevice would be called on the wrong side of it.
        ASSERT_EQ(TProjectTree::IsCreatable(t), row.IsCreatable());
        EXPECT_EQ(TestModeGroupOf(t), row.TestMode.Group);
        EXPECT_EQ(RefreshRoutinesFor(t), RoutinesOfRow(row));
        EXPECT_EQ(ConverterRemoveQuestion(t), row.RemoveQuestion);
        EXPECT_EQ(HasModelDescription(t), row.Description.Designation != nullptr);
        // The semicolon belongs to the newer M-Bus models. All other codes expect the comma, those
        // that create nothing included.
        EXPECT_EQ(CsvSeparatorFor(t), row.IsNewerMBus() ? QChar(';') : QChar(','));
        EXPECT_EQ(TestModeWriteFlag(t), row.IsNewerMBus());
        // A row that creates nothing must be blank in all the columns looked at here, so that a
        // page, a poll or a question cannot turn up for a model the project tree refuses.
        if (!row.IsCreatable()) {
            EXPECT_EQ(row.Page.Kind, P::None);
            EXPECT_EQ(row.Page.Flags, 0);
            EXPECT_EQ(row.TestMode.Group, T::None);
            EXPECT_TRUE(RoutinesOfRow(row).isEmpty());
            EXPECT_EQ(row.RemoveQuestion, nullptr);
            EXPECT_FALSE(HasModelDescription(t));
            EXPECT_EQ(row.Transport.Device, nullptr);
            // -1 stands for no meter limit at all. Creatable rows use the sign the same way
            // further down, where zero or more meters means an M-Bus model.
            EXPECT_EQ(row.Limits.Meters, -1);
            EXPECT_THROW(tree.AddDevice(t), EProjectError);
            continue;
        }
        ++creatable;
        familiesWithModels.insert(row.Family);
        bool pageShowsClass = false;
        // One class may be shown on several pages, so all entries of the key are searched. OneRO
        // has two, the SLIM IO page and its own, and either one satisfies the row.
        for (auto [it, end] = kPagesOfClass.equal_range(row.Class); it != end; ++it)
            pageShowsClass = pageShowsClass || it->second == row.Page.Kind;
        EXPECT_TRUE(pageShowsClass);
        // Must stop the test on null, since the next two lines read through the pointer.
        ASSERT_NE(row.RemoveQuestion, nullptr);
        EXPECT_TRUE(Text(row.RemoveQuestion->Question).startsWith("Do you really want to delete this "));
        EXPECT_EQ(row.RemoveQuestion->LogTag, nullptr);
        // The limits 1, 2 and 3 are arbitrary. Only the start of the text is compared, the
        // designation followed by " to ", and the numbers do not reach that part.
        EXPECT_TRUE(ModelDescription(t, 1, 2, 3).startsWith(Text(row.Description.Designation) + " to "));
        // Both limits have to agree with IsMBus in each direction: an M-Bus row without them
        // fails, and so does any other row that carries them.
        EXPECT_EQ(row.Limits.Meters >= 0, row.IsMBus());
        EXPECT_EQ(row.Limits.RequestRegisters > 0, row.IsMBus());
        // The factory: the row's family makes the row's class, with the row's transport.
        const TConverterFamily* family = FindConverterFamily(row.Family);
        ASSERT_NE(family, nullptr);
        // A second converter built straight from the family, owned by this pointer and not by the
        // tree. It exists only to give the class that the tree's converter is compared with.
        const std::unique_ptr<TBaseConverter> made(family->Create(row.Class, t));
        ASSERT_NE(made, nullptr);
        TBaseConverter* converter = tree.AddDevice(t);
        // typeid on the dereferenced pointers compares the dynamic types, so a class derived from
        // the expected one does not pass either.
        EXPECT_EQ(typeid(*converter), typeid(*made));
        EXPECT_EQ(converter->GetTypeCode(), t);
        EXPECT_EQ(converter->GetDevice(), row.Transport.Device ? Text(row.Transport.Device) : plain.GetDevice());
        EXPECT_EQ(converter->GetIp(), row.Transport.Ip ? Text(row.Transport.Ip) : plain.GetIp());
        EXPECT_EQ(converter->GetPort(), row.Transport.Port ? Text(row.Transport.Port) : plain.GetPort());
        // The converter keeps only items of the kinds its family names.
        for (int k = 0; k <= int(TItemKind::DaliDevicesFolder); ++k)
            if (converter->KeepsItems(TItemKind(k))) {
                // Checked in one direction: a kind the converter keeps must be named by its
                // family. A kind the family names but this converter does not keep is no failure,
                // since a family can hold several classes.
                EXPECT_NE(std::find(family->ItemKinds.begin(), family->ItemKinds.end(), TItemKind(k)),
                          family->ItemKinds.end()) << k;
            }
        // The models the older build lacks are those of the later generations.
        EXPECT_EQ(t <= Edition2020().LastTypeCode, row.Generation == TGeneration::Original);
    }
    // The checks above follow the rows, so a row that lost its class would pass as an uncreatable
    // one. The fixed total catches that; adding or removing a model means changing it here and in
    // the factory test of the project tree.
    EXPECT_EQ(creatable, 115);
    // Every family of the list has models, and every model's family is in the list.
    for (const TConverterFamily* family : ConverterFamilies())
        EXPECT_EQ(familiesWithModels.count(family->Id), 1u) << family->Name;
    // Together with the loop above this makes both sets equal: each listed family was met in a
    // row, and no row brought in a family beyond the list.
    EXPECT_EQ(familiesWithModels.size(), ConverterFamilies().size());
}

TEST(ModelRows, TheOlderBuildCreatesOnlyWhatItsViewHolds)
{
    // The edition applies until this object goes out of scope, so the test leaves the other tests'
    // edition alone.
    TScopedEdition older(Edition2020());
    for (int t = 0; t <= ModelCatalogue::CurrentEndRow; ++t)
        EXPECT_EQ(TProjectTree::IsCreatable(t), t <= 116 && ModelCatalogue::Rows()[size_t(t)].IsCreatable()) << t;
}

namespace {

// A family of the test's own: one class, one model on its own identification and address.
class TTableFamilyConverter : public TBaseConverter {
public:
    // Passes the type code to the base class. The overrides below do nothing beyond making the
    // class concrete, because the test looks at how the converter is found and created and not at
    // what it transfers.
    explicit TTableFamilyConverter(int16_t typeCode) : TBaseConverter(typeCode) {}
    void CheckConfig() override {}
    void Restart() override {}
    void EraseConfiguration() override {}
    void DownloadConfig() override {}
    void UploadConfig() override {}
    void VerifyConfig() override {}
    // Empties the caller's list, so lines from an earlier converter do not stay in it.
    void GetInfoText(QStringList& lines) override { lines.clear(); }
    void SetupValueGrid(TStringGrid&, bool) override {}
    int GetRegisterCount() override { return 0; }
    void ReadValues(TStringGrid&) override {}
    void UnlinkTreeNodes() override {}
};

// The family's whole class list. It borrows the existing class value BigIO but ties it to the
// test's own converter, so the dynamic_cast below shows that the creator came from this family.
constexpr TConverterClass kTableClasses[] = {{TModelClass::BigIO, &CreateConverterOf<TTableFamilyConverter>}};
// A plain function is needed because the family stores a function pointer; it looks the class up
// in the table above and calls the creator found there.
TBaseConverter* CreateTableFamily(TModelClass c, int typeCode) { return CreateConverterOfClass(kTableClasses, c, typeCode); }
constexpr TConverterFamily kTableFamily{.Id = TestFamilyId, .Name = "Table test", .Create = &CreateTableFamily};
constexpr TRemoveQuestion kTableQuestion{"Do you really want to delete this TEST module ?", "REMOVE TEST MODULE", nullptr};
// The first row fills all columns the test asks for. The second gives only its identification and
// name, which leaves its class at the default: it can be looked up but not created.
constexpr ModelCatalogueEntry kTableRows[] = {
    {0x7E57, 0x1, "TULK-TEST-ETH", TestFamilyId, TGeneration::Original, TModelClass::BigIO,
     {P::BIGIOs, PageFlag::TestOn}, {T::Page, R::RefreshBIGIOValues}, {"MB/TCP", "10.1.2.3", "502"}, &kTableQuestion,
     {"TEST", "MODBUS/TCP", "module"}},
    {0x7E57, 0x2, "TULK-TEST-SIO"},
};

} // namespace

TEST(ModelRows, ATestFamilyJoinsThroughTheFamilyListForItsLifetime)
{
    TProjectTree tree;
    tree.Logging = nullptr;
    // Lives outside the block so that the same code can be asked again after the family has gone.
    int code = -1;
    {
        // Registers the family and its rows until the end of the block. The type codes are handed
        // out by this object, so they are read from it and not written down.
        TScopedTestFamily family(kTableFamily, kTableRows);
        code = family.TypeCode();
        EXPECT_EQ(ModelCatalogue::ModelName(code), "TULK-TEST-ETH");
        // Both rows share the first identification number, so the second number has to decide
        // between them.
        EXPECT_EQ(ModelCatalogue::FindByIdentification(0x7E57, 0x2), family.TypeCode(1));
        EXPECT_EQ(ModelCatalogue::FindByTypeName("TULK-TEST-ETH", code), code);
        EXPECT_EQ(TestModeGroupOf(code), T::Page);
        EXPECT_EQ(RefreshRoutinesFor(code), QList<R>{R::RefreshBIGIOValues});
        EXPECT_EQ(ModelDescription(code, 0, 0, 0), "TEST to MODBUS/TCP module");
        // Compares addresses: the lookup must return the row's own question and not one with the
        // same wording.
        EXPECT_EQ(ConverterRemoveQuestion(code), &kTableQuestion);
        TBaseConverter* converter = tree.AddDevice(code);
        EXPECT_NE(dynamic_cast<TTableFamilyConverter*>(converter), nullptr);
        EXPECT_EQ(converter->GetName(), "TULK-TEST-ETH");
        EXPECT_EQ(converter->GetIp(), "10.1.2.3");
        // Being in the catalogue is not enough to be created; this row has a name and an
        // identification but no class.
        EXPECT_FALSE(TProjectTree::IsCreatable(family.TypeCode(1)));
    }
    // The family is out of scope here, and each lookup has to miss in its own way: an empty name,
    // -1 for the type name and the generic type code for the identification.
    EXPECT_FALSE(TProjectTree::IsCreatable(code));
    EXPECT_EQ(ModelCatalogue::ModelName(code), "");
    EXPECT_EQ(ModelCatalogue::FindByTypeName("TULK-TEST-ETH"), -1);
    EXPECT_EQ(ModelCatalogue::FindByIdentification(0x7E57, 0x1), ModelCatalogue::GenericTypeCode());
    EXPECT_THROW(tree.AddDevice(code), EProjectError);
}
