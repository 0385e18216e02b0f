// What the KNX family's models hold against what their elements hold: the memory a model takes
// when read from the smallest element its reader accepts and from the element as the program saves
// it, what the model says it holds, the attribute look-ups of the read, and round trips of tables
// whose rows lie at the start, in the middle and at the end.

#include <gtest/gtest.h>

#include <QDomElement>
#include <QDomNamedNodeMap>

#include <functional>
#include <memory>
#include <vector>

#include "knx/Eibconverter.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"
#include "platform/Exception.h"
#include "platform/Modelbudget.h"
#include "platform/Xmlreader.h"
#include "support/Converterxml.h"
#include "support/HeapInUse.h"

namespace {

QString Saved(TBaseConverter& c)
{
    return WriteElement("converter", [&](TXmlWriter& w) { c.SaveToXML(w); });
}

// The attributes every converter element must carry for the base part.
const QString BaseAttributes = "unit=\"0\" device=\"\" baudrate=\"0\" ip=\"\" port=\"\" name=\"\" ";

// ---- the models built from elements ------------------------------------------------------------

struct TModelCase {
    const char* Name;
    int16_t TypeCode;
    // The smallest element the reader takes, with the largest count of rows it announces.
    QString Smallest;
    // A model with rows in its table, to be saved as the program saves it.
    std::function<std::unique_ptr<TBaseConverter>()> Filled;
};

std::unique_ptr<TBaseConverter> FilledKnx()
{
    auto c = std::make_unique<TKNXConverter>(16);
    for (int i = 0; i < 10; ++i)
        c->InitEntry(i);
    return c;
}

std::unique_ptr<TBaseConverter> FilledEnocean()
{
    auto c = std::make_unique<TENOCEANConverter>(113);
    for (int i = 0; i < 10; ++i)
        c->InitEntry(i);
    return c;
}

std::unique_ptr<TBaseConverter> FilledMaster()
{
    auto c = std::make_unique<TKNXMBMASTERConverter>(18);
    for (int i = 0; i < 10; ++i) {
        c->InitKnxEntry(i);
        c->InitPollEntry(i);
    }
    return c;
}

std::unique_ptr<TBaseConverter> FilledEib()
{
    auto c = std::make_unique<TEibConverter>(5);
    for (int g = 0; g < 2; ++g) {
        TEibGroup* group = c->Groups.AddGroup(nullptr);
        group->StartAddress = uint16_t(0x0900 + 16 * g);
        group->Datatype = 1;
        group->SetCount(4);
        group->SetAddressName(1, QStringLiteral("Kitchen"));
    }
    return c;
}

const TModelCase ModelCases[] = {
    {"KNX", 16, "<converter " + BaseAttributes + "modbus_adr=\"0\" modbus_br=\"0\" knx_adr=\"0\" knx_config_size=\"150\"/>", FilledKnx},
    {"EnOcean", 113, "<converter " + BaseAttributes + "modbus_adr=\"0\" modbus_br=\"0\" enocean_config_size=\"100\"/>", FilledEnocean},
    {"KNX Modbus master", 18,
     "<converter " + BaseAttributes
         + "modbus_adr=\"0\" modbus_br=\"0\" knx_adr=\"0\" knx_config_size=\"128\" knx_poll_config_size=\"128\"/>",
     FilledMaster},
    {"EIB", 5,
     "<converter " + BaseAttributes + "modbus_adr=\"0\" eib_phy_adr=\"0\">"
         "<group caption=\"\" dpt=\"0\" address=\"0\" count=\"256\"/></converter>",
     FilledEib},
};

std::unique_ptr<TBaseConverter> MakeModel(int16_t typeCode)
{
    switch (typeCode) {
    case 16: return std::make_unique<TKNXConverter>(typeCode);
    case 113: return std::make_unique<TENOCEANConverter>(typeCode);
    case 18: return std::make_unique<TKNXMBMASTERConverter>(typeCode);
    case 5: return std::make_unique<TEibConverter>(typeCode);
    default: return std::make_unique<TBaseConverter>(typeCode);
    }
}

// What the model says it holds, the EIB gateway's groups (which the load charges one by one)
// included.
qint64 WholeModelBytes(const TBaseConverter& model)
{
    qint64 bytes = model.ModelBytes();
    if (const auto* eib = dynamic_cast<const TEibConverter*>(&model))
        for (const auto& group : eib->Groups)
            bytes += group->ModelBytes();
    return bytes;
}

// Elements below the converter element (rows, groups, names) and attributes of them all.
void CountParts(const QDomElement& element, int& elements, int& attributes)
{
    attributes += int(element.attributes().count());
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        ++elements;
        CountParts(child, elements, attributes);
    }
}

// Each figure is for one model, the mean of many made in a row: a small block the heap hands out
// again at once (its per-thread cache) would hide one model's share.
struct TMeasured {
    int64_t Heap = 0;
    qint64 Said = 0;
    qint64 Lookups = 0;
};
constexpr int Models = 32;

TMeasured Measure(int16_t typeCode, const TXmlElement& element, bool base = false)
{
    const auto load = [&](TBaseConverter& model) {
        if (base)
            model.TBaseConverter::LoadFromXML(element);
        else
            model.LoadFromXML(element);
    };
    // A first read builds what the element's reader keeps for later look-ups.
    load(*MakeModel(typeCode));
    std::vector<std::unique_ptr<TBaseConverter>> models;
    models.reserve(Models);
    const qint64 lookups = XmlAttributeLookups();
    const int64_t heap = HeapInUse();
    for (int k = 0; k < Models; ++k) {
        models.push_back(base ? std::make_unique<TBaseConverter>(typeCode) : MakeModel(typeCode));
        load(*models.back());
    }
    TMeasured measured;
    measured.Heap = (HeapInUse() - heap) / Models;
    measured.Lookups = (XmlAttributeLookups() - lookups) / Models;
    for (const auto& model : models)
        measured.Said += WholeModelBytes(*model);
    measured.Said /= Models;
    return measured;
}

// What a row, a group or a name of the element may take in the model, and what the model may take
// beyond a bare converter whatever its element holds. A table of full size takes ten kilobytes
// and more beyond the bare converter.
constexpr int64_t BytesPerPart = 256;
constexpr int64_t BytesBeyondBare = 512;
// Look-ups of names an element need not have (the optional parity and stop bits).
constexpr qint64 LookupsBeyondPresent = 8;

} // namespace

TEST(KnxModels, HoldWhatTheirElementHoldsAndSaySo)
{
    if (!HeapInUseCounts())
        GTEST_SKIP() << "the heap's figures are not kept under this allocator";
    for (const TModelCase& c : ModelCases) {
        const QString texts[] = {c.Smallest, Saved(*c.Filled())};
        for (const QString& text : texts) {
            SCOPED_TRACE(QStringLiteral("%1: %2").arg(QLatin1String(c.Name), text.left(400)).toStdString());
            const TParsedElement element = ParseElement(text);
            int parts = 0, attributes = 0;
            CountParts(element, parts, attributes);
            const TMeasured model = Measure(c.TypeCode, element);
            const TMeasured bare = Measure(c.TypeCode, element, true);
            EXPECT_LE(model.Heap, bare.Heap + BytesBeyondBare + BytesPerPart * parts);
            EXPECT_GE(model.Said, model.Heap);
            EXPECT_LE(model.Lookups, attributes + LookupsBeyondPresent);
        }
    }
}

// ---- tables with rows at the start, in the middle and at the end --------------------------------

namespace {

// One table of a gateway, reached through the gateway's own operations.
struct TTableCase {
    const char* Name;
    int16_t TypeCode;
    int Capacity;
    std::function<int32_t&(TBaseConverter&)> Count;
    std::function<QString(const TBaseConverter&, int)> Line; // a row's fields and comment as text
    std::function<void(TBaseConverter&, int, int)> Write;    // gives row i values made from k
    std::function<int(TBaseConverter&, int)> Delete;
};

template <class C> C& As(TBaseConverter& c) { return static_cast<C&>(c); }
template <class C> const C& As(const TBaseConverter& c) { return static_cast<const C&>(c); }

const TTableCase TableCases[] = {
    {"KNX", 16, TKNXConverter::MaxEntryCount,
     [](TBaseConverter& c) -> int32_t& { return As<TKNXConverter>(c).EntryCount; },
     [](const TBaseConverter& c, int i) {
         const KNXConfigStruct& e = As<TKNXConverter>(c).Entries[size_t(i)];
         return TKNXConverter::EntryLine(e) + u'|' + e.Comment;
     },
     [](TBaseConverter& c, int i, int k) {
         KNXConfigStruct& e = As<TKNXConverter>(c).Entries[size_t(i)];
         e.MODBUSRegister = 100 * k;
         e.MODBUSDatatype = 7;
         e.KNXGroup = 0x0801 + k;
         e.KNXDirection = 2;
         e.Factor = 0.5 * k;
         e.Comment = QStringLiteral("Row %1").arg(k);
     },
     [](TBaseConverter& c, int i) { return As<TKNXConverter>(c).DeleteEntry(i); }},
    {"EnOcean", 113, TENOCEANConverter::MaxEntryCount,
     [](TBaseConverter& c) -> int32_t& { return As<TENOCEANConverter>(c).EntryCount; },
     [](const TBaseConverter& c, int i) {
         const ENOCEANConfigStruct& e = As<TENOCEANConverter>(c).Entries[size_t(i)];
         return TENOCEANConverter::EntryLine(e) + u'|' + e.Comment;
     },
     [](TBaseConverter& c, int i, int k) {
         ENOCEANConfigStruct& e = As<TENOCEANConverter>(c).Entries[size_t(i)];
         e.MODBUSRegister = uint16_t(100 * k);
         e.MODBUSDataType = 3;
         e.ENOCEANID = 0xFF000000u + uint32_t(k);
         e.ENOCEANRorgType = 0xF6;
         e.ENOCEANStart = uint16_t(k);
         e.ENOCEANOutScaleMax = 2.5 * k;
         e.Comment = QStringLiteral("Row %1").arg(k);
     },
     [](TBaseConverter& c, int i) { return As<TENOCEANConverter>(c).DeleteEntry(i); }},
    {"KNX Modbus master mapping", 18, TKNXMBMASTERConverter::MaxEntryCount,
     [](TBaseConverter& c) -> int32_t& { return As<TKNXMBMASTERConverter>(c).KnxEntryCount; },
     [](const TBaseConverter& c, int i) {
         const KNXMBMASTERConfigStruct& e = As<TKNXMBMASTERConverter>(c).KnxEntries[size_t(i)];
         return TKNXMBMASTERConverter::EntryLine(e) + u'|' + e.Comment;
     },
     [](TBaseConverter& c, int i, int k) {
         KNXMBMASTERConfigStruct& e = As<TKNXMBMASTERConverter>(c).KnxEntries[size_t(i)];
         e.MODBUSUnitID = k;
         e.MODBUSRegister = 10 * k;
         e.KNXDelta = 0.25 * k;
         e.KNXInterval = k;
         e.Comment = QStringLiteral("Row %1").arg(k);
     },
     [](TBaseConverter& c, int i) { return As<TKNXMBMASTERConverter>(c).DeleteKnxEntry(i); }},
    {"KNX Modbus master polls", 18, TKNXMBMASTERConverter::MaxEntryCount,
     [](TBaseConverter& c) -> int32_t& { return As<TKNXMBMASTERConverter>(c).PollEntryCount; },
     [](const TBaseConverter& c, int i) {
         const KNXMBMASTERPollConfigStruct& e = As<TKNXMBMASTERConverter>(c).PollEntries[size_t(i)];
         return TKNXMBMASTERConverter::PollLine(e) + u'|' + e.Comment;
     },
     [](TBaseConverter& c, int i, int k) {
         KNXMBMASTERPollConfigStruct& e = As<TKNXMBMASTERConverter>(c).PollEntries[size_t(i)];
         e.UnitID = k;
         e.Trigger = 2;
         e.Start = 7 * k;
         e.Timeout = 100 + k;
         e.Comment = QStringLiteral("Row %1").arg(k);
     },
     [](TBaseConverter& c, int i) { return As<TKNXMBMASTERConverter>(c).DeletePollEntry(i); }},
};

QStringList Lines(const TTableCase& c, const TBaseConverter& model, int rows)
{
    QStringList lines;
    for (int i = 0; i < rows; ++i)
        lines << c.Line(model, i);
    return lines;
}

} // namespace

// A full table of which only the first, a middle and the last row were written: the others read
// the defaults, and the file the model saves reads back into a model that saves the same bytes.
TEST(KnxModels, TablesWithRowsAtStartMiddleAndEndRoundTrip)
{
    for (const TTableCase& c : TableCases) {
        SCOPED_TRACE(c.Name);
        const int rows[] = {0, c.Capacity / 2, c.Capacity - 1};
        std::unique_ptr<TBaseConverter> model = MakeModel(c.TypeCode);
        c.Count(*model) = c.Capacity;
        for (int i : rows)
            c.Write(*model, i, i + 1);
        const QStringList lines = Lines(c, *model, c.Capacity);
        EXPECT_EQ(lines[1], Lines(c, *MakeModel(c.TypeCode), 1)[0]); // a row never written: the defaults

        const QString text = Saved(*model);
        std::unique_ptr<TBaseConverter> loaded = MakeModel(c.TypeCode);
        loaded->LoadFromXML(ParseElement(text));
        EXPECT_EQ(c.Count(*loaded), c.Capacity);
        EXPECT_EQ(Lines(c, *loaded, c.Capacity), lines);
        EXPECT_EQ(Saved(*loaded), text);
    }
}

// Deleting the last, a middle and the first row closes each gap as the list's rows do; the slot
// that falls out of use keeps what it held, and a copy takes the rows as they read.
TEST(KnxModels, TablesDeleteAndCopyRowsAtStartMiddleAndEnd)
{
    for (const TTableCase& c : TableCases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TBaseConverter> model = MakeModel(c.TypeCode);
        c.Count(*model) = c.Capacity;
        for (int i : {0, 1, c.Capacity / 2, c.Capacity / 2 + 1, c.Capacity - 1})
            c.Write(*model, i, i + 1);
        QStringList expected = Lines(c, *model, c.Capacity);
        for (int i : {c.Capacity - 1, c.Capacity / 2, 0}) {
            SCOPED_TRACE(i);
            const int count = c.Count(*model);
            const QString lastSlot = c.Line(*model, count - 1);
            EXPECT_EQ(c.Delete(*model, i), count - 1);
            expected.removeAt(i);
            EXPECT_EQ(Lines(c, *model, count - 1), expected);
            EXPECT_EQ(c.Line(*model, count - 1), lastSlot);
        }
        EXPECT_EQ(c.Delete(*model, c.Count(*model)), c.Count(*model)); // no such row: nothing changes

        std::unique_ptr<TBaseConverter> copy = MakeModel(c.TypeCode);
        c.Write(*copy, 1, 99);
        c.Write(*copy, c.Capacity - 1, 98);
        const QString beyond = c.Line(*copy, c.Capacity - 1);
        copy->Assign(*model);
        EXPECT_EQ(c.Count(*copy), c.Capacity - 3);
        EXPECT_EQ(Lines(c, *copy, c.Capacity - 3), expected);
        EXPECT_EQ(c.Line(*copy, c.Capacity - 1), beyond);
    }
}

// An EIB group keeps the names given to it; the others read their defaults, also across a copy,
// a shorter and a longer count.
TEST(KnxModels, EibGroupNamesBesideTheirDefaults)
{
    TEibGroup group;
    group.SetCount(256);
    group.SetAddressName(0, QStringLiteral("First"));
    group.SetAddressName(128, QString());
    group.SetAddressName(255, QStringLiteral("Last"));
    EXPECT_EQ(group.GetAddressName(0), "First");
    EXPECT_EQ(group.GetAddressName(1), "Group address 2");
    EXPECT_TRUE(group.GetAddressName(128).isEmpty());
    EXPECT_EQ(group.GetAddressName(255), "Last");
    EXPECT_EQ(group.AddressNames.size(), 256);
    EXPECT_EQ(QStringList(group.AddressNames).size(), 256);

    TEibGroup copy;
    copy.Assign(group);
    EXPECT_EQ(copy.AddressNames, QStringList(group.AddressNames));
    copy.SetCount(200);
    copy.SetCount(256);
    EXPECT_EQ(copy.GetAddressName(128), "");
    EXPECT_EQ(copy.GetAddressName(255), "Group address 256");

    const QString text = WriteElement("group", [&](TXmlWriter& w) { group.SaveToXML(w); });
    TEibGroup loaded;
    loaded.LoadFromXML(ParseElement(text));
    EXPECT_EQ(loaded.AddressNames, QStringList(group.AddressNames));
    EXPECT_EQ(WriteElement("group", [&](TXmlWriter& w) { loaded.SaveToXML(w); }), text);
}

// A load charges each EIB group as it is made: a converter element of many groups is refused at
// the group that passes the load's budget, not once all of them stand; a load within its budget
// has been charged what the groups say they hold.
TEST(KnxModels, EibGroupsAreChargedAsEachIsMade)
{
    QString text = "<converter " + BaseAttributes + "modbus_adr=\"0\" eib_phy_adr=\"0\">\n";
    for (int g = 0; g < 64; ++g)
        text += QStringLiteral("<group caption=\"Group %1\" dpt=\"1\" address=\"%2\" count=\"4\"><adr_name>A</adr_name></group>\n")
                    .arg(g + 1)
                    .arg(4 * g);
    text += "</converter>";
    const TParsedElement element = ParseElement(text);

    TXmlLimits limits = XmlLimits();
    limits.ModelBytes = 0;
    limits.ModelFactor = 1;
    const TXmlLimitsScope scope(limits);
    {
        TModelBudget budget(4000); // room for a part of the groups
        TEibConverter c(5);
        try {
            c.LoadFromXML(element);
            ADD_FAILURE() << "the groups were all made";
        } catch (const EXmlError& e) {
            const QString message = ExceptionText(e);
            EXPECT_TRUE(message.startsWith("element \"group\" (line ")) << message.toStdString();
            EXPECT_LT(c.Groups.Count(), 64);
            EXPECT_GT(c.Groups.Count(), 1);
        }
    }
    {
        TModelBudget budget(1024 * 1024);
        TEibConverter c(5);
        c.LoadFromXML(element);
        ASSERT_EQ(c.Groups.Count(), 64);
        qint64 groups = 0;
        for (const auto& group : c.Groups)
            groups += group->ModelBytes();
        EXPECT_EQ(budget.Used(), groups);
    }
}
