// I/O-module and DMX converters: defaults, setters, copies, project-file elements, report lines.

#include <gtest/gtest.h>

#include <QDomElement>
#include <memory>
#include <typeinfo>

#include "support/Converterxml.h"
#include "io/Bigioconverter.h"
#include "io/Dmxconverter.h"
#include "io/_1ledconverter.h"
#include "io/_1roconverter.h"
#include "io/_2riconverter.h"
#include "io/_2rtdconverter.h"
#include "io/_4diconverter.h"
#include "io/_slimioconverter.h"
#include "platform/Stringgrid.h"
#include "platform/Xmlreader.h"

namespace {

// The case tables store this function as a plain pointer, so each listed class must be
// constructible from a type code alone; the caller owns the model through the base pointer.
template <class T> std::unique_ptr<TBaseConverter> Make(int16_t code) { return std::make_unique<T>(code); }

// Pairs a type code with the class that must serve it. Model is both the trace text and the name a
// new converter has to report.
struct TClassRow {
    int16_t TypeCode;
    std::unique_ptr<TBaseConverter> (*Create)(int16_t);
    const char* Model;
};

// One model of every class, and the SLIM IO DMX model.
const TClassRow Classes[] = {
    {91, &Make<T2RIConverter>, "TULK-2RI-ETH"},
    {21, &Make<T1ROConverter>, "TULK-1RO-MODBUS"},
    {106, &Make<T1LEDConverter>, "TULK-1LED-SIO"},
    {71, &Make<T2RTDConverter>, "TULK-2RTD-ETH OLD"},
    {82, &Make<T4DIConverter>, "TULK-4DI-MODBUS"},
    {133, &Make<TSLIMIOConverter>, "TULK-4DO-SIO"},
    {110, &Make<TSLIMIOConverter>, "TULK-DMX-ETH"},
    {41, &Make<TBIGIOConverter>, "TULK-8RTD-SIO"},
    {43, &Make<TBIGIOConverter>, "TULK-32DI-SIO"},
    {6, &Make<TDMXConverter>, "TULK-DMX-MODBUS"},
};

// Wraps what SaveToXML writes in a whole converter element, so the text can be edited by a test
// and handed straight to ParseElement.
QString Saved(TBaseConverter& c)
{
    return WriteElement("converter", [&](TXmlWriter& w) { c.SaveToXML(w); });
}

} // namespace

TEST(IoConverters, DefaultsOfEveryClass)
{
    for (const auto& row : Classes) {
        SCOPED_TRACE(row.Model);
        auto c = row.Create(row.TypeCode);
        EXPECT_EQ(c->GetName(), row.Model);
        // The casts sort the rows by the settings a class holds: a baud rate, or a baud code. A
        // row that matches none of the three fails, so a new kind of class needs its own branch
        // here.
        if (auto* m = dynamic_cast<TIOModuleConverter*>(c.get())) {
            EXPECT_EQ(m->ModbusAddress, 255);
            EXPECT_EQ(m->BaudRate, 57600u);
            EXPECT_EQ(m->Parity, 0);
            EXPECT_EQ(m->StopBits, 0);
        } else if (auto* b = dynamic_cast<TBIGIOConverter*>(c.get())) {
            EXPECT_EQ(b->ModbusAddress, 255);
            EXPECT_EQ(b->BaudCode, 1);
        } else if (auto* d = dynamic_cast<TDMXConverter*>(c.get())) {
            EXPECT_EQ(d->ModbusAddress, 255);
            EXPECT_EQ(d->BaudCode, 1);
            EXPECT_EQ(d->Parity, 0);
            EXPECT_EQ(d->StopBits, 0);
            // Rows run from 0 to 511, so the next check reads the last one. ASSERT ends the whole
            // test here, and the remaining rows of the table then go unchecked.
            ASSERT_EQ(d->ChannelValues.Count(), 512);
            EXPECT_EQ(d->ChannelValues.Text(511), "0,0x00");
            EXPECT_EQ(d->ChannelComments.Text(0), "no comment");
        } else {
            ADD_FAILURE() << "unexpected class";
        }
    }
}

TEST(IoConverters, ClassSpecificDefaults)
{
    T2RTDConverter rtd(88);
    EXPECT_EQ(rtd.AvgInterval, (std::array<int32_t, 2>{10, 10}));
    EXPECT_EQ(rtd.SensorType, (std::array<uint8_t, 2>{0, 0}));
    EXPECT_EQ(rtd.ZeroOffset[1], 0.0);

    // Channels not yet made read as a new 8RTD module's, and so do the ones made.
    const TBIGIOConverter rtd8(180);
    TBIGIOConverter changed(41);
    // The non-const Rtd() makes the channels, while the const model above only reads. Comparing
    // both shows that making them changes no value a caller sees.
    const TEightRtdChannels* made = &changed.Rtd();
    for (const TEightRtdChannels* channels : {&rtd8.Rtd(), made}) {
        for (int ch = 0; ch < 8; ++ch) {
            EXPECT_EQ(channels->SensorWiring[size_t(ch)], 4);
            EXPECT_EQ(channels->AvgInterval[size_t(ch)], 10);
            EXPECT_EQ(channels->SensorType[size_t(ch)], 0);
        }
    }

    // Both models are of one class, and the type code decides whether it has DMX registers: 109
    // has 512 of them, 102 has none.
    TSLIMIOConverter dmx(109), ao(102);
    EXPECT_EQ(dmx.DMXLength, 512);
    EXPECT_EQ(dmx.DMXRegisterValues.Text(0), "0x0000,0");
    EXPECT_EQ(dmx.DMXRegisterComments.Text(0), "Current value of DMX Register 1");
    // The rows count from 0 but the texts from 1, so row 511 speaks of register 512.
    EXPECT_EQ(dmx.DMXRegisterComments.Text(511), "Current value of DMX Register 512");
    EXPECT_EQ(ao.DMXLength, 0);
    EXPECT_EQ(ao.DMXRegisterValues.Count(), 0);
    EXPECT_EQ(ao.DMXRegisterComments.Count(), 0);
    // Reading a row of an empty table gives an empty text and raises nothing.
    EXPECT_EQ(ao.DMXRegisterValues.Text(0), "");
}

// A setter given a code outside its range leaves the field as it was and raises nothing, so each
// refused value is followed by a check of the old one.
TEST(IoConverters, SettersKeepOnlyValidCodes)
{
    T2RIConverter m(90);
    m.SetModbusParity(3);
    EXPECT_EQ(m.Parity, 0);
    m.SetModbusParity(2);
    EXPECT_EQ(m.Parity, 2);
    m.SetModbusTwoStopBits(2);
    EXPECT_EQ(m.StopBits, 0);
    m.SetModbusTwoStopBits(1);
    EXPECT_EQ(m.StopBits, 1);
    // The I/O modules hold the rate itself, and the setter takes even an unusual number. The BIG
    // IO and DMX classes below hold a code instead, where 3 is taken and 4 refused.
    m.SetModbusBaudrate(1234567);
    EXPECT_EQ(m.BaudRate, 1234567u);

    TBIGIOConverter b(39);
    b.SetModbusBaudIndex(3);
    EXPECT_EQ(b.BaudCode, 3);
    b.SetModbusBaudIndex(4);
    EXPECT_EQ(b.BaudCode, 3);
    TDMXConverter d(7);
    d.SetModbusBaudIndex(9);
    EXPECT_EQ(d.BaudCode, 1);
}

TEST(IoConverters, AssignCopiesWithinTheSameClassOnly)
{
    // The two type codes differ on purpose: all settings still come over, because Assign goes by
    // the class and not by the model.
    T2RIConverter source(90), target(12);
    source.ModbusAddress = 7;
    source.SetModbusBaudrate(19200);
    source.SetModbusParity(1);
    source.SetModbusTwoStopBits(1);
    source.SetName("Hall");
    target.Assign(source);
    EXPECT_EQ(target.ModbusAddress, 7);
    EXPECT_EQ(target.BaudRate, 19200u);
    EXPECT_EQ(target.Parity, 1);
    EXPECT_EQ(target.StopBits, 1);
    EXPECT_EQ(target.GetName(), "Hall");

    // Another class with the same fields: only the base part comes over.
    T4DIConverter other(92);
    other.ModbusAddress = 9;
    other.SetName("Door");
    T2RIConverter fresh(90);
    fresh.Assign(other);
    // 255 is the value of a new model, so the 9 was not taken, although the name set in the base
    // part was.
    EXPECT_EQ(fresh.ModbusAddress, 255);
    EXPECT_EQ(fresh.GetName(), "Door");
}

TEST(IoConverters, AssignOfTheClassesWithTexts)
{
    TSLIMIOConverter dmx(110), target(109), relay(96);
    dmx.DMXRegisterValues.SetText(3, "0x00FF,255");
    dmx.DMXRegisterComments.SetText(3, "Spot");
    target.Assign(dmx);
    EXPECT_EQ(target.DMXRegisterValues.Text(3), "0x00FF,255");
    EXPECT_EQ(target.DMXRegisterComments.Text(3), "Spot");
    TSLIMIOConverter dmx2(109);
    dmx2.DMXRegisterValues.SetText(0, "x");
    dmx2.Assign(relay); // a model without DMX registers brings no texts
    EXPECT_EQ(dmx2.DMXRegisterValues.Text(0), "x");

    TBIGIOConverter b1(41), b2(180);
    b1.ModbusAddress = 3;
    b1.SetModbusBaudIndex(2);
    // The channels stay behind in Assign: the source holds 5 here, while the target still reads 0
    // after taking the address and the baud code.
    b1.Rtd().SensorType[0] = 5;
    b2.Assign(b1);
    EXPECT_EQ(b2.ModbusAddress, 3);
    EXPECT_EQ(b2.BaudCode, 2);
    EXPECT_EQ(b2.Rtd().SensorType[0], 0);

    TDMXConverter d1(6), d2(7);
    d1.ModbusAddress = 4;
    d1.SetModbusParity(2);
    // The gateway's Assign brings the address and parity but no channel texts, so the target keeps
    // its default row. The SLIM IO class above does copy its register texts.
    d1.ChannelValues.SetText(0, "255,0xFF");
    d2.Assign(d1);
    EXPECT_EQ(d2.ModbusAddress, 4);
    EXPECT_EQ(d2.Parity, 2);
    EXPECT_EQ(d2.ChannelValues.Text(0), "0,0x00");
}

TEST(IoConverters, ModuleElementHasTheSettingsAfterTheBaseAttributes)
{
    T1LEDConverter m(107);
    m.ModbusAddress = 12;
    m.SetModbusBaudrate(115200);
    m.SetModbusParity(2);
    m.SetModbusTwoStopBits(1);
    const QString text = Saved(m);
    const QStringList names = AttributeNamesInOrder(text);
    // Nine base attributes come before the name, then the four Modbus settings: 9 + 1 + 4 = 14.
    // The order is checked as well as the set, so an attribute added to the base part shifts the
    // index used below.
    ASSERT_EQ(names.size(), 14);
    EXPECT_EQ(names.mid(9), (QStringList{"name", "modbus_adr", "modbus_br", "modbus_pa", "modbus_st"}));
    const TParsedElement e = ParseElement(text);
    EXPECT_EQ(e.attribute("modbus_br"), "115200");

    T1LEDConverter loaded(107);
    loaded.LoadFromXML(e);
    EXPECT_EQ(loaded.ModbusAddress, 12);
    EXPECT_EQ(loaded.BaudRate, 115200u);
    EXPECT_EQ(loaded.Parity, 2);
    EXPECT_EQ(loaded.StopBits, 1);
}

TEST(IoConverters, ModuleLoadKeepsTheLowBitsOfTheAddress)
{
    T2RIConverter m(90);
    QString text = Saved(m);
    // A new model saves 255, which gives the replacement its text to find. 300 does not fit in
    // eight bits, so loading keeps 300 - 256 = 44 and raises no error.
    text.replace("modbus_adr=\"255\"", "modbus_adr=\"300\"");
    T2RIConverter loaded(90);
    loaded.LoadFromXML(ParseElement(text));
    EXPECT_EQ(loaded.ModbusAddress, 44);
}

TEST(IoConverters, BigIoElementCarriesTheBaudCode)
{
    TBIGIOConverter b(178);
    b.ModbusAddress = 17;
    b.SetModbusBaudIndex(3);
    const QString text = Saved(b);
    // Index 10 skips the nine base attributes and the name. Only the address and the baud code
    // follow, with no parity or stop bits.
    EXPECT_EQ(AttributeNamesInOrder(text).mid(10), (QStringList{"modbus_adr", "modbus_br"}));
    TBIGIOConverter loaded(178);
    loaded.LoadFromXML(ParseElement(text));
    EXPECT_EQ(loaded.ModbusAddress, 17);
    EXPECT_EQ(loaded.BaudCode, 3);
    QStringList lines;
    loaded.GetInfoText(lines);
    // The report turns the code into a rate: 3 reads as 57600 bps.
    EXPECT_EQ(lines, (QStringList{"Modbus address: 17", "Modbus baudrate: 57600 bps", ""}));

    QString five = text;
    // A code out of range is refused quietly: the load succeeds and the model keeps its default of
    // 1. A missing modbus_br raises instead, as the malformed cases show.
    five.replace("modbus_br=\"3\"", "modbus_br=\"5\"");
    TBIGIOConverter refused(178);
    refused.LoadFromXML(ParseElement(five));
    EXPECT_EQ(refused.BaudCode, 1);
}

TEST(IoConverters, DmxGatewayRoundTripKeepsChannelsButNotLineSettings)
{
    TDMXConverter d(6);
    d.ModbusAddress = 5;
    d.SetModbusBaudIndex(0);
    d.SetModbusParity(1);
    d.ChannelValues.SetText(7, "128,0x80");
    // The quotes, ampersand and angle brackets must be escaped in the attribute and come back
    // unchanged; row 511 also covers the last child.
    d.ChannelComments.SetText(511, "Fog & \"smoke\" <machine>");
    const QString text = Saved(d);
    const TParsedElement e = ParseElement(text);
    EXPECT_EQ(e.elementsByTagName("DMX").size(), 512);
    TDMXConverter loaded(6);
    loaded.LoadFromXML(e);
    EXPECT_EQ(loaded.ModbusAddress, 5);
    EXPECT_EQ(loaded.BaudCode, 0);
    // The saved element carries no parity for this class, so the 1 set above is lost and the
    // loaded model shows its default. The baud code 0 does come back.
    EXPECT_EQ(loaded.Parity, 0);
    EXPECT_EQ(loaded.ChannelValues, d.ChannelValues);
    EXPECT_EQ(loaded.ChannelComments, d.ChannelComments);
}

TEST(IoConverters, DmxChildrenChangeOnlyTheChannelsTheyName)
{
    TDMXConverter d(7);
    QString text = Saved(d);
    const qsizetype firstChild = text.indexOf("<DMX");
    // Keeps the start tag as saved and replaces all 512 children with two. The second is named X,
    // yet it is read like the first: the index picks the row, not the element's name.
    text = text.left(firstChild)
        + "<DMX index=\"0\" value=\"1,0x01\" comment=\"a\"/><X index=\"7\" value=\"2,0x02\" comment=\"b\"/></converter>";
    TDMXConverter loaded(7);
    // Loading does not reset the tables first. Row 3 has no child in the element, so the text it
    // held before the load must survive.
    loaded.ChannelValues.SetText(3, "kept");
    loaded.LoadFromXML(ParseElement(text));
    EXPECT_EQ(loaded.ChannelValues.Text(0), "1,0x01");
    EXPECT_EQ(loaded.ChannelValues.Text(7), "2,0x02");
    EXPECT_EQ(loaded.ChannelComments.Text(7), "b");
    EXPECT_EQ(loaded.ChannelValues.Text(3), "kept");
}

TEST(IoConverters, SlimIoDmxModelSavesItsRegisterTexts)
{
    TSLIMIOConverter s(109);
    s.SetModbusBaudrate(9600);
    s.DMXRegisterValues.SetText(100, "0x0010,16");
    s.DMXRegisterComments.SetText(100, "Dimmer");
    const QString text = Saved(s);
    const TParsedElement e = ParseElement(text);
    EXPECT_EQ(e.attribute("DMX_LENGTH"), "512");
    EXPECT_EQ(e.elementsByTagName("DMX").size(), 512);
    EXPECT_TRUE(e.elementsByTagName("DMX").at(100).toElement().attribute("DMX_REGISTER") == "0x0010,16");

    QString shorter = text;
    // The length in the element does not limit what is read. Row 100 is the first one past a
    // length of 100, so its own text would be lost if it did.
    shorter.replace("DMX_LENGTH=\"512\"", "DMX_LENGTH=\"100\"");
    TSLIMIOConverter loaded(109);
    loaded.LoadFromXML(ParseElement(shorter));
    EXPECT_EQ(loaded.DMXLength, 512);
    EXPECT_EQ(loaded.BaudRate, 9600u);
    EXPECT_EQ(loaded.DMXRegisterValues, s.DMXRegisterValues);
    EXPECT_EQ(loaded.DMXRegisterComments, s.DMXRegisterComments);

    // Model 134 has no DMX registers, so neither the length attribute nor any child may appear in
    // its element.
    TSLIMIOConverter plain(134);
    const TParsedElement p = ParseElement(Saved(plain));
    EXPECT_FALSE(p.hasAttribute("DMX_LENGTH"));
    EXPECT_TRUE(p.firstChildElement().isNull());
}

// A DMX model read from an element without children saves the 512 rows a new model always saved,
// with their default texts; a row given its own texts keeps them through a save and a load, and a
// read asks each child for its three attributes only.
TEST(IoConverters, BareDmxModelsSaveTheirDefaultRowsAndKeepAChangedOne)
{
    const struct {
        int16_t TypeCode;
        const char* Bare;
        const char* Child; // the child as saved, %1 its index, %2 its index + 1
    } cases[] = {
        {110,
         "<converter typename=\"TULK-DMX-ETH\" type=\"110\" unit=\"1\" device=\"\" baudrate=\"0\" ip=\"\" port=\"\" "
         "name=\"\" modbus_adr=\"1\" modbus_br=\"9600\" modbus_pa=\"0\" modbus_st=\"0\"/>",
         "<DMX index=\"%1\" DMX_REGISTER=\"0x0000,0\" DMX_COMMENT=\"Current value of DMX Register %2\"/>"},
        {6,
         "<converter typename=\"TULK-DMX-MODBUS\" type=\"6\" unit=\"1\" device=\"\" baudrate=\"0\" ip=\"\" port=\"\" "
         "name=\"\" modbus_adr=\"1\" modbus_br=\"1\"/>",
         "<DMX index=\"%1\" value=\"0,0x00\" comment=\"no comment\"/>"},
    };
    // Relies on the writer putting each child on its own line. It is used only before a comment
    // with a line break is set.
    const auto children = [](const QString& element) {
        QStringList lines;
        for (const QString& line : element.split(QLatin1Char('\n')))
            if (line.trimmed().startsWith(QLatin1String("<DMX")))
                lines << line.trimmed();
        return lines;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.TypeCode);
        std::unique_ptr<TBaseConverter> bare = c.TypeCode == 6 ? Make<TDMXConverter>(c.TypeCode)
                                                               : Make<TSLIMIOConverter>(c.TypeCode);
        const TParsedElement bareElement = ParseElement(QString::fromLatin1(c.Bare));
        // The counter runs on across all reads, so only differences mean anything. This one is the
        // cost of the converter element itself, without children.
        const qint64 bareLookups = XmlAttributeLookups();
        bare->LoadFromXML(bareElement);
        const qint64 lookupsOfBare = XmlAttributeLookups() - bareLookups;
        const QString saved = Saved(*bare);
        QStringList expected;
        // For index 5 the SLIM IO form ends in register 6. The gateway form has no second place
        // marker, so the second arg changes nothing there.
        for (int i = 0; i < 512; ++i)
            expected << QString::fromLatin1(c.Child).arg(i).arg(i + 1);
        EXPECT_EQ(children(saved), expected);

        // Exactly one of the two casts succeeds, and the choices below depend on that. The
        // references go into the bare model, so the texts set through them are the ones saved
        // next.
        auto* gateway = dynamic_cast<TDMXConverter*>(bare.get());
        auto* module = dynamic_cast<TSLIMIOConverter*>(bare.get());
        TRowTexts& values = gateway ? gateway->ChannelValues : module->DMXRegisterValues;
        TRowTexts& comments = gateway ? gateway->ChannelComments : module->DMXRegisterComments;
        values.SetText(300, "77");
        comments.SetText(300, "Spot\nleft & <right>");
        // An empty comment differs from the default, so it must be saved as empty and not fall
        // back to the default text on loading.
        comments.SetText(301, "");
        const QString changed = Saved(*bare);

        std::unique_ptr<TBaseConverter> loaded = c.TypeCode == 6 ? Make<TDMXConverter>(c.TypeCode)
                                                                 : Make<TSLIMIOConverter>(c.TypeCode);
        const TParsedElement changedElement = ParseElement(changed);
        const qint64 before = XmlAttributeLookups();
        loaded->LoadFromXML(changedElement);
        // With a child for every row, the read may add 3 lookups for each of the 512 children,
        // 1536 in all, to the cost of the bare element.
        EXPECT_EQ(XmlAttributeLookups() - before, lookupsOfBare + 3 * 512);
        EXPECT_EQ(Saved(*loaded), changed);
        QStringList lines;
        loaded->GetInfoText(lines);
        // The line break stays inside one entry of the list; the report does not split the row in
        // two.
        EXPECT_TRUE(lines.contains(QStringLiteral("DMX[300]=77,Spot\nleft & <right>")));
        EXPECT_TRUE(lines.contains(QStringLiteral("DMX[301]=%1,").arg(values.Text(301))));
    }
}

TEST(IoConverters, MalformedElementsAreRefused)
{
    // Each case damages one spot in the element of a new model, so From must be written exactly as
    // that model saves it.
    struct TCase {
        const char* What;
        std::unique_ptr<TBaseConverter> (*Create)(int16_t);
        int16_t TypeCode;
        const char* From;
        const char* To;
    };
    const TCase cases[] = {
        {"module without modbus_pa", &Make<T2RIConverter>, 90, "modbus_pa=\"0\"", ""},
        {"module with a text baud rate", &Make<T4DIConverter>, 92, "modbus_br=\"57600\"", "modbus_br=\"fast\""},
        {"big io without modbus_br", &Make<TBIGIOConverter>, 43, "modbus_br=\"1\"", ""},
        {"dmx child outside the universe", &Make<TDMXConverter>, 6, "<DMX index=\"0\"", "<DMX index=\"512\""},
        {"dmx child with a text index", &Make<TDMXConverter>, 6, "<DMX index=\"1\"", "<DMX index=\"one\""},
        {"dmx child without its value", &Make<TDMXConverter>, 6, "value=\"0,0x00\" comment", "comment"},
        {"slim io dmx child without index", &Make<TSLIMIOConverter>, 110, "<DMX index=\"5\"", "<DMX"},
        {"base part without unit", &Make<T1ROConverter>, 94, "unit=\"255\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        auto source = c.Create(c.TypeCode);
        QString text = Saved(*source);
        ASSERT_TRUE(text.contains(c.From));
        // Only the first match is replaced. The value text stands in all 512 children, so just
        // child 0 loses it, and one bad child is enough to refuse the load.
        text.replace(text.indexOf(c.From), qsizetype(strlen(c.From)), c.To);
        auto target = c.Create(c.TypeCode);
        EXPECT_ANY_THROW(target->LoadFromXML(ParseElement(text)));
    }
}

TEST(IoConverters, ReportLines)
{
    T2RTDConverter m(89);
    m.ModbusAddress = 3;
    m.Parity = 5; // a value no setter stores: the report still names a parity
    QStringList lines;
    m.GetInfoText(lines);
    EXPECT_EQ(lines, (QStringList{"Modbus address: 3", "Modbus baudrate: 57600 bps", "Modbus parity: NONE",
                                  "Modbus stop bits: 1 STOPBIT", ""}));

    TSLIMIOConverter dmx(109);
    dmx.GetInfoText(lines);
    // 5 lines of settings and 512 rows make 517. The list still held the 5 lines of the report
    // above, so the count also shows that GetInfoText empties it first.
    ASSERT_EQ(lines.size(), 517);
    EXPECT_EQ(lines[5], "DMX[0]=0x0000,0,Current value of DMX Register 1");

    TDMXConverter gateway(6);
    gateway.GetInfoText(lines);
    // The gateway has only 3 lines before its rows, so 3 + 512 = 515 and the first row stands at
    // index 3.
    ASSERT_EQ(lines.size(), 515);
    EXPECT_EQ(lines[1], "Modbus baudrate: 19200 bps");
    EXPECT_EQ(lines[3], "DMX[0]=0,0x00,no comment");
}

TEST(IoConverters, ValueGridHasFourHeaderColumnsAndNoRows)
{
    T4DIConverter m(93);
    TStringGrid grid;
    grid.SetRowCount(2);
    grid.SetColCount(5);
    // The column comes first, then the row. This text lies in the fifth column, which the setup
    // takes away.
    grid.SetCell(4, 1, "old");
    m.SetupValueGrid(grid, true);
    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.Cell(0, 0), "Modbus register");
    EXPECT_EQ(grid.Cell(3, 0), "Data source");
    EXPECT_EQ(m.GetRegisterCount(), 0);
    // ReadValues puts its heading in column 4, so the grid is widened again after the setup left
    // it with four. With no registers to read, no value may appear below it, nor the old text.
    grid.SetColCount(5);
    m.ReadValues(grid);
    EXPECT_EQ(grid.Cell(4, 0), "Current value");
    EXPECT_EQ(grid.Cell(4, 1), "");
}
