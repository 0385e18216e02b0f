// What an I/O-module or DMX model holds: every model of the family, built from the smallest
// element the reader takes or from the element as the program saves it, holds its object and
// settings only (the DMX models' 512 register or channel texts are held only where they differ
// from their defaults, the 8RTD channels only once they are changed), and says honestly what it
// holds, also when its texts are all its own.

#include "catalogue/Modelcatalogue.h"
#include "comm/Baseconverter.h"
#include "io/Bigioconverter.h"
#include "io/Dmxconverter.h"
#include "io/Iofamily.h"
#include "io/Iomodule.h"
#include "io/_slimioconverter.h"
#include "platform/Edition.h"
#include "support/Converterxml.h"
#include "support/HeapInUse.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

std::unique_ptr<TBaseConverter> MakeModel(int typeCode)
{
    const ModelCatalogueEntry& entry = ModelCatalogue::Entry(typeCode);
    return std::unique_ptr<TBaseConverter>(IoFamily.Create(entry.Class, typeCode));
}

// The attributes every reader of the family asks for, with the smallest values it takes; the I/O
// modules keep a baud rate, the BIG IO modules and the DMX gateways a baud code.
QString SmallestElement(const TBaseConverter& model)
{
    const int code = model.GetTypeCode();
    const bool module = dynamic_cast<const TIOModuleConverter*>(&model) != nullptr;
    return QStringLiteral("<converter typename=\"%1\" type=\"%2\" unit=\"1\" device=\"\" baudrate=\"0\" ip=\"\" "
                          "port=\"\" name=\"\" modbus_adr=\"1\" modbus_br=\"%3\"%4/>")
        .arg(ModelCatalogue::ModelName(code))
        .arg(code)
        .arg(module ? "9600" : "1", module ? " modbus_pa=\"0\" modbus_st=\"0\"" : "");
}

QString SavedElement(TBaseConverter& model)
{
    return WriteElement("converter", [&](TXmlWriter& w) { model.SaveToXML(w); });
}

using TChange = std::function<void(TBaseConverter&)>;

// Copies of the model of a type code, read from the element and then changed, and the heap their
// making, reading and change kept, per copy. Many copies, all kept: the heap's per-thread cache
// counts the blocks it keeps aside as in use, which blurs one model, not the mean of many. A first
// copy, not counted, sets up what the first model of a class sets up once.
struct TBuilt {
    std::vector<std::unique_ptr<TBaseConverter>> Models;
    int64_t HeapPerModel = 0;
};
TBuilt BuildFrom(int typeCode, const TParsedElement& element, const TChange& change = {})
{
    constexpr int Copies = 32;
    TBuilt built;
    built.Models.reserve(Copies + 1);
    const auto buildOne = [&] {
        built.Models.push_back(MakeModel(typeCode));
        built.Models.back()->LoadFromXML(element);
        if (change)
            change(*built.Models.back());
    };
    buildOne();
    const int64_t before = HeapInUse();
    for (int i = 0; i < Copies; ++i)
        buildOne();
    built.HeapPerModel = (HeapInUse() - before) / Copies;
    return built;
}

// Every model of the family in the program in force.
std::vector<int> IoTypeCodes()
{
    std::vector<int> codes;
    for (int code = 0; code <= ModelCatalogue::LastTypeCode(); ++code) {
        const ModelCatalogueEntry& entry = ModelCatalogue::Entry(code);
        if (entry.Family == TFamilyId::Io && entry.IsCreatable())
            codes.push_back(code);
    }
    return codes;
}

// A model holds its object (about 500 bytes) and its name. The 512-text tables every SLIM IO
// module and DMX gateway used to make took 25 KB, and a SLIM IO DMX module's 74 KB.
constexpr int64_t BareModelBound = 2 * 1024;

const TEditionProfile* const Programs[] = {&Edition2025(), &Edition2020()};

} // namespace

TEST(IoModelMemory, EveryModelFromABareOrSavedElementHoldsItsSettingsOnlyAndSaysSo)
{
    if (!HeapInUseCounts())
        GTEST_SKIP() << "the sanitizer's allocator does not count the heap";
    for (const TEditionProfile* program : Programs) {
        TScopedEdition edition(*program);
        for (int code : IoTypeCodes()) {
            std::unique_ptr<TBaseConverter> fresh = MakeModel(code);
            ASSERT_TRUE(fresh) << code;
            const struct {
                const char* Element;
                TParsedElement Parsed;
            } elements[] = {{"smallest", ParseElement(SmallestElement(*fresh))},
                            {"as saved", ParseElement(SavedElement(*fresh))}};
            for (const auto& element : elements) {
                SCOPED_TRACE(testing::Message() << code << " " << ModelCatalogue::ModelName(code).toStdString()
                                                << ", element " << element.Element
                                                << (program == &Edition2020() ? ", older program" : ""));
                const TBuilt built = BuildFrom(code, element.Parsed);
                EXPECT_LT(built.HeapPerModel, BareModelBound);
                EXPECT_GE(built.Models.back()->ModelBytes(), built.HeapPerModel);
            }
        }
    }
}

// What the pages and commands write into a model is counted in full: texts of every row, the 8RTD
// channels.
TEST(IoModelMemory, WhatAModelIsGivenItSaysItHolds)
{
    if (!HeapInUseCounts())
        GTEST_SKIP() << "the sanitizer's allocator does not count the heap";
    const auto text = [](const char* form, int row) { return QString::fromLatin1(form).arg(row); };
    const struct {
        const char* What;
        int TypeCode;
        TChange Change;
    } cases[] = {
        {"SLIM IO DMX module, every register its own texts", 110,
         [&](TBaseConverter& c) {
             auto& m = static_cast<TSLIMIOConverter&>(c);
             for (int row = 0; row < TSLIMIOConverter::DMXRegisterCount; ++row) {
                 m.DMXRegisterValues.SetText(row, text("0x%1,1", 1000 + row));
                 m.DMXRegisterComments.SetText(row, text("Spot %1 over the stage", row));
             }
         }},
        {"SLIM IO DMX module, one comment", 109,
         [](TBaseConverter& c) { static_cast<TSLIMIOConverter&>(c).DMXRegisterComments.SetText(511, "Fog"); }},
        {"DMX gateway, every channel its own texts", 7,
         [&](TBaseConverter& c) {
             auto& g = static_cast<TDMXConverter&>(c);
             for (int row = 0; row < TDMXConverter::ChannelCount; ++row) {
                 g.ChannelValues.SetText(row, text("%1,0xFF", row));
                 g.ChannelComments.SetText(row, text("Wash %1", row));
             }
         }},
        {"8RTD module, a sensor type chosen", 41,
         [](TBaseConverter& c) { static_cast<TBIGIOConverter&>(c).Rtd().SensorType[0] = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::unique_ptr<TBaseConverter> fresh = MakeModel(c.TypeCode);
        const TParsedElement element = ParseElement(SmallestElement(*fresh));
        const TBuilt built = BuildFrom(c.TypeCode, element, c.Change);
        EXPECT_GE(built.Models.back()->ModelBytes(), built.HeapPerModel);
    }
}

// A BIG IO module makes its 8RTD channels when they are first changed: none of the other BIG IO
// models, and no 8RTD module a file or a new project makes, holds them for nothing.
TEST(IoModelMemory, A8RtdModuleMakesItsChannelsWhenFirstChanged)
{
    if (!HeapInUseCounts())
        GTEST_SKIP() << "the sanitizer's allocator does not count the heap";
    for (int code : {41, 43}) {
        SCOPED_TRACE(code);
        std::unique_ptr<TBaseConverter> fresh = MakeModel(code);
        const TParsedElement element = ParseElement(SmallestElement(*fresh));
        const TBuilt bare = BuildFrom(code, element);
        const TChange setInterval = [](TBaseConverter& c) { static_cast<TBIGIOConverter&>(c).Rtd().AvgInterval[7] = 60; };
        const TBuilt changed = BuildFrom(code, element, setInterval);
        EXPECT_GE(changed.HeapPerModel - bare.HeapPerModel, int64_t(sizeof(TEightRtdChannels)));
        EXPECT_GE(changed.Models.back()->ModelBytes() - bare.Models.back()->ModelBytes(),
                  int64_t(sizeof(TEightRtdChannels)));
    }
}
