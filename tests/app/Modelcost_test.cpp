// What every model of the catalogue costs when a file builds it, in both programs: the heap the
// loaded project keeps, what the load counts of it against its budget, and the attribute names its
// read asks for. Each model is read from the smallest element of it (its start tag alone) and from
// the element as the program saves it; the lamps, DALI-2 devices, meters and EIB groups from theirs
// too, inside their gateway.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "app/Project.h"
#include "catalogue/Modelcatalogue.h"
#include "comm/Baseconverter.h"
#include "dali/Daliconverter.h"
#include "knx/Eibconverter.h"
#include "mbus/Mbusconverter.h"
#include "platform/Edition.h"
#include "platform/Modelbudget.h"
#include "platform/Xmlreader.h"
#include "support/HeapInUse.h"

#include <functional>
#include <optional>
#include <vector>

namespace {

// What a model may keep beyond what its element holds: the object with its fixed fields, the
// converter's tree row and texts. A fixed table of hundreds of texts or rows kept for nothing is
// many times this.
constexpr qint64 kFixedBytes = 4096;
// What a model may keep for each character of its element as the program saves it (a UTF-16 file:
// two bytes a character), beside the fixed part: its texts and numbers take a few bytes per
// character of the file at the most.
constexpr qint64 kBytesPerCharacter = 4;

QString Decoded(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QStringDecoder decode(QStringConverter::Utf16LE);
    return decode(f.readAll());
}

bool WriteUtf16(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(text)) > 0;
}

// What one load of a file took, beside the load of the same project without converters.
struct TCost {
    bool Loaded = false;
    QString Error;
    qint64 Heap = 0;    // kept once the load is done
    qint64 Counted = 0; // the load's model budget at its peak
    qint64 Lookups = 0; // attribute look-ups
    double Ms = 0;
};

TCost LoadCost(const QString& path)
{
    TCost cost;
    TProjectTree tree;
    tree.Logging = nullptr;
    tree.SetFileName(path);
    const int64_t heap = HeapInUse();
    const qint64 lookups = XmlAttributeLookups();
    QElapsedTimer clock;
    clock.start();
    try {
        cost.Loaded = tree.LoadFromFile();
        cost.Error = tree.LoadError();
    } catch (const std::exception& e) {
        cost.Error = QString::fromLocal8Bit(e.what());
    }
    cost.Ms = double(clock.nsecsElapsed()) / 1e6;
    cost.Heap = HeapInUse() - heap;
    cost.Lookups = XmlAttributeLookups() - lookups;
    cost.Counted = TModelBudget::LastEnded().Peak;
    return cost;
}

// The file of a saved project with its converter elements replaced by `converters`.
QString WithConverters(const QString& saved, const QString& converters)
{
    const qsizetype end = saved.lastIndexOf(QStringLiteral("</project>"));
    const qsizetype first = saved.indexOf(QStringLiteral("<converter"));
    const qsizetype start = first >= 0 ? first : end;
    return saved.left(start) + converters + saved.mid(end);
}

// The element of the first converter of a saved project, and its start tag alone as an empty one.
QString ConverterElement(const QString& saved)
{
    const qsizetype start = saved.indexOf(QStringLiteral("<converter"));
    const qsizetype end = saved.lastIndexOf(QStringLiteral("</project>"));
    return saved.mid(start, end - start).trimmed();
}

QString StartTagAlone(const QString& element)
{
    const qsizetype close = element.indexOf(QLatin1Char('>'));
    return element.left(element[close - 1] == QLatin1Char('/') ? close - 1 : close) + QStringLiteral("/>");
}

int AttributeCount(const QString& text)
{
    static const QRegularExpression attribute(QStringLiteral(R"(\s[A-Za-z_:][-A-Za-z_:.0-9]*=")"));
    return int(text.count(attribute));
}

struct TModelRow {
    QString Name;    // the model, and the form of its element
    QString Element; // as the file holds it
};

class ModelCost : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HeapInUseCounts())
            GTEST_SKIP() << "the heap's counts are not kept under this allocator (a sanitizer's): nothing to measure";
        ASSERT_TRUE(Dir.isValid());
    }

    // The project as the program saves it, made by `fill`.
    QString Saved(const std::function<void(TProjectTree&)>& fill)
    {
        TProjectTree tree;
        tree.Logging = nullptr;
        fill(tree);
        tree.SetFileName(Dir.filePath(QStringLiteral("saved.bpj")));
        EXPECT_TRUE(tree.SaveToFile());
        return Decoded(tree.FileName);
    }

    // A project without converters as the program writes one with converters: its root an
    // element of its own, for converters to go in.
    QString EmptyProject() { return WithConverters(Saved([](TProjectTree& tree) { tree.AddDevice(63); }), QString()); }

    // Loads each row's element as the only converter of a project, beside the empty project, and
    // holds its cost to the bounds.
    void Check(const QString& empty, const std::vector<TModelRow>& rows)
    {
        const QString emptyPath = Dir.filePath(QStringLiteral("empty.bpj"));
        ASSERT_TRUE(WriteUtf16(emptyPath, empty));
        LoadCost(emptyPath); // what a first load makes once (Qt's and the catalogue's statics)
        const TCost base = LoadCost(emptyPath);
        ASSERT_TRUE(base.Loaded) << base.Error.toStdString();
        for (const TModelRow& row : rows) {
            SCOPED_TRACE(row.Name.toStdString());
            const QString path = Dir.filePath(QStringLiteral("model.bpj"));
            ASSERT_TRUE(WriteUtf16(path, WithConverters(empty, row.Element + QStringLiteral("\r\n"))));
            LoadCost(path);
            const TCost cost = LoadCost(path);
            ASSERT_TRUE(cost.Loaded) << cost.Error.toStdString();
            const qint64 heap = cost.Heap - base.Heap;
            const qint64 lookups = cost.Lookups - base.Lookups;
            const int attributes = AttributeCount(row.Element);
            const qint64 bound = kFixedBytes + kBytesPerCharacter * 2 * row.Element.size();
            std::printf("  %-58s %8lld chars %6d attributes: heap %8lld, counted %8lld, %6lld look-ups, %8.3f ms\n",
                        qPrintable(row.Name), (long long)row.Element.size(), attributes, (long long)heap, (long long)cost.Counted,
                        (long long)lookups, cost.Ms);
            EXPECT_LE(heap, bound) << "the model keeps more than its element holds";
            // What the load counts must not fall far short of what it built: the budget is only
            // as good as the objects' own accounts.
            EXPECT_GE(double(cost.Counted), 0.8 * double(heap) - 1024) << "the model's account of itself understates it";
            // A reader asks for each name its element has, once or twice, and for a few it lacks;
            // never for every name a full element could have.
            EXPECT_LE(lookups, 2 * attributes + 16) << "the read asks for names the element does not have";
        }
    }

    QTemporaryDir Dir;
};

// Every model of the catalogue the factory makes, in both programs: its start tag alone and the
// element as saved.
TEST_F(ModelCost, EveryModelCostsWhatItsElementHolds)
{
    for (const bool older : {false, true}) {
        std::optional<TScopedEdition> edition;
        if (older)
            edition.emplace(Edition2020());
        SCOPED_TRACE(older ? "Brimlet2020" : "Brimlet2025");
        const QString empty = EmptyProject();
        std::vector<TModelRow> rows;
        for (int type = 0; type <= ModelCatalogue::LastTypeCode(); ++type) {
            bool made = true;
            const QString saved = Saved([&](TProjectTree& tree) {
                try {
                    tree.AddDevice(type);
                } catch (const std::exception&) { // a row the factory makes nothing of
                    made = false;
                }
            });
            if (!made)
                continue;
            const QString element = ConverterElement(saved);
            const QString name = ModelCatalogue::ModelName(type);
            rows.push_back({name + QStringLiteral(", start tag alone"), StartTagAlone(element)});
            rows.push_back({name + QStringLiteral(", as saved"), element});
        }
        ASSERT_GT(rows.size(), 40u);
        Check(empty, rows);
    }
}

// The items a gateway makes of its children: each gateway with one item as saved, and with the
// item's smallest element.
TEST_F(ModelCost, EveryItemCostsWhatItsElementHolds)
{
    const QString empty = EmptyProject();
    std::vector<TModelRow> rows;
    const QString dali = ConverterElement(Saved([](TProjectTree& tree) {
        auto* gateway = dynamic_cast<TDaliConverter*>(tree.AddDevice(128));
        gateway->lamps->Add(gateway->LampParentNode(), 0);
        gateway->devices->Add(gateway->DeviceParentNode(), 0);
    }));
    rows.push_back({QStringLiteral("DALI-2 gateway of a lamp and a device, as saved"), dali});
    static const QRegularExpression device(QStringLiteral(R"(<dali20device\b[^>]*/>)"));
    rows.push_back({QStringLiteral("DALI-2 device of two attributes"),
                    QString(dali).replace(device, QStringLiteral("<dali20device caption=\"d\" short_address=\"0\"/>"))});
    static const QRegularExpression optionalLampAttribute(
        QStringLiteral(R"( (DT8_[A-Za-z_0-9]*|sceneDT[0-9]+|[a-z_]+_dt|device_type|serial_number)="[^"]*")"));
    static const QRegularExpression lamp(QStringLiteral(R"(<dalilamp\b[^>]*/>)"));
    const QString fullLamp = lamp.match(dali).captured();
    rows.push_back({QStringLiteral("DALI lamp of its required attributes"),
                    QString(dali).replace(fullLamp, QString(fullLamp).remove(optionalLampAttribute))});
    const QString mbus = ConverterElement(Saved([](TProjectTree& tree) {
        auto* gateway = dynamic_cast<TMBusConverter*>(tree.AddDevice(121));
        TMBusMeter* meter = gateway->Meters.AddMeter(gateway->GetTreeNode(), 1);
        for (int v = 0; v < 16; ++v)
            meter->Datapoints.AddDatapoint(int16_t(v))->Caption = QStringLiteral("Energy value %1").arg(v);
    }));
    rows.push_back({QStringLiteral("M-Bus gateway of a meter of 16 values, as saved"), mbus});
    static const QRegularExpression meter(QStringLiteral(R"(<meter\b.*</meter>)"), QRegularExpression::DotMatchesEverythingOption);
    rows.push_back({QStringLiteral("M-Bus gateway of an empty meter"), QString(mbus).replace(meter, QStringLiteral("<meter caption=\"\"/>"))});
    const QString eib = ConverterElement(Saved([](TProjectTree& tree) {
        auto* gateway = dynamic_cast<TEibConverter*>(tree.AddDevice(5));
        TEibGroup* group = gateway->Groups.AddGroup(gateway->GetTreeNode());
        group->SetCount(8);
    }));
    rows.push_back({QStringLiteral("EIB gateway of a group of 8 addresses, as saved"), eib});
    Check(empty, rows);
}

// A load counts what it builds as it builds it: a file whose model passes the load's budget is
// refused at the element that passes it, with the file's name and the element's place, and the
// open project stays as it was. The same file loads under the program's own budget.
TEST(ModelBudget, ALoadPastItsBudgetIsRefusedAtTheElementThatPassesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TProjectTree saved;
    saved.Logging = nullptr;
    for (int c = 0; c < 4; ++c) {
        auto* gateway = dynamic_cast<TMBusConverter*>(saved.AddDevice(121));
        for (int m = 0; m < 64; ++m)
            gateway->Meters.AddMeter(gateway->GetTreeNode(), uint8_t(m));
    }
    const QString meters = dir.filePath(QStringLiteral("meters.bpj"));
    saved.SetFileName(meters);
    ASSERT_TRUE(saved.SaveToFile());
    TProjectTree bare;
    bare.Logging = nullptr;
    for (int c = 0; c < 64; ++c)
        bare.AddDevice(ModelCatalogue::FindByTypeName(QStringLiteral("TULK-4AIU-SIO")));
    const QString converters = dir.filePath(QStringLiteral("converters.bpj"));
    bare.SetFileName(converters);
    ASSERT_TRUE(bare.SaveToFile());

    struct TCase {
        const char* Name;
        QString Path;
        const char* Element;
    };
    for (const TCase& c : {TCase{"meters made inside one converter", meters, "element \"meter\" (line "},
                           TCase{"converters without items", converters, "element \"converter\" (line "}}) {
        SCOPED_TRACE(c.Name);
        TProjectTree open;
        open.Logging = nullptr;
        open.AddDevice(121)->SetName(QStringLiteral("Open"));
        open.SetFileName(c.Path);
        {
            // Room for a few of the file's objects, not for all of them.
            TXmlLimits small = XmlLimits();
            small.ModelBytes = 24 * 1024;
            small.ModelFactor = 0;
            const TXmlLimitsScope limits(small);
            try {
                open.LoadFromFile();
                ADD_FAILURE() << "loaded past the budget";
            } catch (const EProjectError& e) {
                EXPECT_TRUE(e.Message().startsWith(c.Path)) << e.Message().toStdString();
                EXPECT_TRUE(e.Message().contains(QLatin1String(c.Element))) << e.Message().toStdString();
                EXPECT_TRUE(e.Message().contains(QLatin1String("needs more than a load takes in memory for a file of"))) << e.Message().toStdString();
            }
            ASSERT_EQ(open.GetConverterCount(), 1);
            EXPECT_EQ(open.GetConverter(0)->GetName(), QStringLiteral("Open"));
            EXPECT_LE(TModelBudget::LastEnded().Peak, TModelBudget::LastEnded().Limit);
        }
        EXPECT_TRUE(open.LoadFromFile());
        EXPECT_GT(open.GetConverterCount(), 1);
        EXPECT_GT(TModelBudget::LastEnded().Peak, 24 * 1024) << "the load counts what it builds";
    }
}

} // namespace
