/*
 * Tests the behaviour that converters share: naming, captions and the tree node link, decoding of
 * version and communication registers, opening and identifying a device, restart, and the project
 * file attributes. Device tests follow one path: set up a fake gateway's unit, attach a converter
 * to it, hold a TDeviceSession, then open. The session closes the port at the end of its scope,
 * also after an Open that threw, so it is declared after the converter and is destroyed before it.
 * Tests on BaseConverterOnLink run once for each kind of link.
 */
#include "comm/Baseconverter.h"

#include "catalogue/Modelcatalogue.h"
#include "comm/Devicesession.h"
#include "comm/Projectitem.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/SerialLine.h"
#include "platform/Stringgrid.h"
#include "support/FakeGateway.h"
#include "TestConverter.h"

#include "platform/Xmldocument.h"
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// A tree node without a tree view: it keeps text and object in public fields, so a test can read
// what the converter wrote. The object pointer is stored, not owned.
class TTestNode : public TTreeNode {
public:
    QString Text() const override { return NodeText; }
    void SetText(const QString& text) override { NodeText = text; }
    TProjectItem* Object() const override { return NodeObject; }
    void SetObject(TProjectItem* object) override { NodeObject = object; }
    QString NodeText;
    TProjectItem* NodeObject = nullptr;
};


// Turns an exception into its text, so one comparison checks both that the action threw and what
// it said. Without an exception the marker text comes back and fails the comparison; a type not
// derived from std::exception passes through.
QString ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no exception>");
}

// The result becomes part of a GoogleTest test name, which allows letters and digits but no blanks
// or hyphens.
const char* LinkName(TFakeLink link)
{
    switch (link) {
    case TFakeLink::ModbusTcp: return "ModbusTcp";
    case TFakeLink::RtuOverTcp: return "RtuOverTcp";
    case TFakeLink::Rtu: return "Pty";
    }
    return "";
}

} // namespace

TEST(BaseConverter, NewConverterDefaults)
{
    TTestConverter converter(0);
    // A fresh converter has 255 in all three address fields until a unit address is set.
    EXPECT_EQ(converter.GetUnitAddress(), 255);
    EXPECT_EQ(converter.GetUnitId(), 255);
    EXPECT_EQ(converter.GetMasterAddress(), 255);
    EXPECT_EQ(converter.GetName(), "TULK-MBUS-MODBUS");
    EXPECT_EQ(converter.GetVersion(), "????");
    EXPECT_FALSE(converter.IsIdentified());
    EXPECT_EQ(converter.GetTreeNode(), nullptr);
    EXPECT_EQ(converter.GetIdentification(), IdentificationBlock{});

    for (int typeCode = 0; typeCode <= 280; ++typeCode) {
        // Type codes are 16 bits wide; 280 would not fit into 8.
        TTestConverter any{static_cast<int16_t>(typeCode)};
        EXPECT_EQ(any.GetName(), ModelCatalogue::ModelName(typeCode));
        // The caption is the name followed by the model in brackets, so an unrenamed converter
        // shows the same text twice.
        EXPECT_EQ(any.GetCaption(), any.GetName() + " - [" + any.GetName() + "]");
        EXPECT_EQ(any.GetUnitId(), 255);
    }

    TGenericConverter generic;
    EXPECT_EQ(generic.GetTypeCode(), 281);
    EXPECT_EQ(generic.GetName(), "TULK-GENERIC");
    EXPECT_EQ(generic.GetRegisterCount(), 0);
}

TEST(BaseConverter, GenericConverterInTheOlderBuild)
{
    // The older build numbers its models in 8 bits: the generic code follows its last model.
    TScopedEdition older(Edition2020());
    // Must be created after the edition switch, which decides the code it receives: 117 here, 281
    // otherwise.
    TGenericConverter generic;
    EXPECT_EQ(generic.GetTypeCode(), 117);
    EXPECT_EQ(generic.GetName(), "TULK-GENERIC");
}

TEST(BaseConverter, CaptionAndRenamingUpdateTheNode)
{
    TTestConverter converter(0);
    converter.SetName("Boiler room");
    EXPECT_EQ(converter.GetCaption(), "Boiler room - [TULK-MBUS-MODBUS]");

    // Declared outside the inner block because the converter's destructor still works with the
    // node.
    TTestNode node;
    int changes = 0;
    {
        TTestConverter linked(249);
        // Called when the node link changes. Renaming writes the node's text without a call:
        // linking counts one, the destructor counts the second, and SetName adds none.
        linked.OnNodeChange = [&](TBaseConverter*) { ++changes; };
        linked.SetTreeNode(&node);
        EXPECT_EQ(changes, 1);
        linked.SetName("Hall");
        EXPECT_EQ(node.NodeText, "Hall - [TULK-4LED-SIO]");
    }
    EXPECT_EQ(changes, 2) << "the destructor drops the node link and says so";
}

TEST(BaseConverter, UnitAddressSetsTheModbusUnit)
{
    TTestConverter converter;
    converter.SetUnitAddress(7);
    EXPECT_EQ(converter.GetUnitAddress(), 7);
    EXPECT_EQ(converter.GetUnitId(), 7);
}

TEST(BaseConverter, FirmwareVersionTexts)
{
    // The top four bits are the major number, the next four the minor and the low byte the last
    // part, all printed in decimal: 0x20FE gives 2, 0 and 254.
    EXPECT_EQ(FirmwareVersionText(0x1203), "1.2.3");
    EXPECT_EQ(FirmwareVersionText(0xFFFF), "15.15.255");
    EXPECT_EQ(FirmwareVersionText(0x0000), "0.0.0");
    EXPECT_EQ(FirmwareVersionText(0x20FE), "2.0.254");
}

TEST(BaseConverter, StateTexts)
{
    EXPECT_EQ(ConverterStateText(0), "no error");
    EXPECT_EQ(ConverterStateText(4), "bus fault");
    // Codes past the last text and negative ones give an empty text instead of reading outside the
    // table.
    EXPECT_EQ(ConverterStateText(5), "");
    EXPECT_EQ(ConverterStateText(-1), "");
}

TEST(BaseConverter, CommSettingsReadersRules)
{
    struct Row {
        std::array<uint16_t, 5> Registers;
        int Address, Baud, Parity, Stops;
    };
    // The registers are address, high and low word of the baud rate, parity and stop bits. 0x0003
    // and 0xE800 make 0x3E800, which is 256000. Values out of range are replaced, not refused:
    // address 300 becomes 255, parity 3 becomes 0, and stop bits 2 or 7 become 0.
    const Row rows[] = {
        {{1, 0, 9600, 1, 1}, 1, 9600, 1, 1},
        {{300, 0x0003, 0xE800, 2, 0}, 255, 256000, 2, 0},   // 256000 itself is kept
        {{255, 0x0003, 0xE801, 3, 2}, 255, 57600, 0, 0},    // above 256000: 57600
        {{0, 0x0001, 0xC200, 0, 7}, 0, 115200, 0, 0},
    };
    for (const Row& row : rows) {
        const TCommSettings settings = TCommSettings::FromRegisters(row.Registers.data());
        EXPECT_EQ(settings.Address, row.Address);
        EXPECT_EQ(settings.BaudRate, row.Baud);
        EXPECT_EQ(settings.Parity, row.Parity);
        EXPECT_EQ(settings.StopBits, row.Stops);
    }
    TCommSettings settings;
    settings.Address = 12;
    settings.BaudRate = 115200;
    settings.Parity = 2;
    settings.StopBits = 1;
    // The baud rate goes back as two words, high word first: 115200 is 0x0001C200.
    EXPECT_EQ(settings.ToRegisters(), (std::array<uint16_t, 5>{12, 0x0001, 0xC200, 2, 1}));
}

TEST(BaseConverter, AssignCopiesTheBasePart)
{
    TFakeGateway gateway(TFakeLink::ModbusTcp);
    gateway.Unit().SetModel(0, 0x1203);
    TTestConverter source(0);
    gateway.Attach(source);
    source.SetBaudRate(9600);
    source.SetParity(1);
    source.SetName("Source");
    {
        // The source has to be opened once, as identification and version come from the device.
        // The session then closes it, so Assign copies from a closed converter.
        TDeviceSession closing(source);
        source.Open(false);
    }
    TTestConverter target(1);
    target.Assign(source);
    EXPECT_EQ(target.GetIdentification(), source.GetIdentification());
    EXPECT_TRUE(target.IsIdentified());
    EXPECT_EQ(target.GetVersion(), "1.2.3");
    // Not the 255 of a new converter: the unit address arrived with the copy, and the Modbus unit
    // follows it.
    EXPECT_EQ(target.GetUnitAddress(), 1);
    EXPECT_EQ(target.GetUnitId(), 1);
    EXPECT_EQ(target.GetName(), "Source");
    EXPECT_EQ(target.GetBaudRate(), 9600);
    EXPECT_EQ(target.GetParity(), 1);
    EXPECT_EQ(target.GetDevice(), "MB/TCP");
    EXPECT_EQ(target.GetPort(), gateway.PortText());
    EXPECT_EQ(target.GetTypeCode(), 1) << "the model stays the target's own";
}

// ---------------------------------------------------------------------------------------------
// Against the fake gateway on every link.

class BaseConverterOnLink : public ::testing::TestWithParam<TFakeLink> {};

INSTANTIATE_TEST_SUITE_P(Links, BaseConverterOnLink,
                         ::testing::Values(TFakeLink::ModbusTcp, TFakeLink::RtuOverTcp, TFakeLink::Rtu),
                         [](const auto& info) { return std::string(LinkName(info.param)); });

TEST_P(BaseConverterOnLink, OpenIdentifiesTheConfiguredModel)
{
    TFakeGateway gateway(GetParam(), 3);
    ASSERT_TRUE(gateway.IsRunning());
    gateway.Unit().SetModel(249, 0x1203, 2);
    // Register 65210 returns below as element 10 of the identification block.
    gateway.Unit().SetRegister(65210, 0xBEEF);

    TTestConverter converter(249);
    gateway.Attach(converter);
    std::vector<std::pair<QString, int>> status;
    converter.OnStatus = [&](TBaseConverter* sender, const QString& text, int progress) {
        // Runs inside Open; the vector it fills is declared before the session and so outlives it.
        EXPECT_EQ(sender, &converter);
        status.emplace_back(text, progress);
    };
    TDeviceSession closing(converter);
    EXPECT_TRUE(converter.Open(false));
    EXPECT_TRUE(converter.IsOpen());
    EXPECT_TRUE(converter.IsIdentified());
    EXPECT_EQ(converter.GetVersion(), "1.2.3");
    EXPECT_EQ(converter.GetIdentification().FamilyId(), 0x4000);
    EXPECT_EQ(converter.GetIdentification().VariantId(), 0x802C);
    EXPECT_EQ(converter.GetIdentification().Registers[10], 0xBEEF);
    EXPECT_EQ(converter.GetIdentification().StateCode(), 2);
    // Exactly one report is expected, and the ASSERT also guards the element access below.
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].first, "Connecting to device...");
    EXPECT_EQ(status[0].second, 0);
    EXPECT_TRUE(converter.GetLastError().isEmpty());
}

TEST_P(BaseConverterOnLink, OpenRefusesAnotherVariantAndLeavesThePortForTheFinalClose)
{
    TFakeGateway gateway(GetParam());
    // One variant beyond the 0x802C of model 249, within the same family, so comparing families
    // alone would not be enough.
    gateway.Unit().SetIdentification(0x4000, 0x802D, 0x1005);
    TTestConverter converter(249);
    gateway.Attach(converter);
    {
        TDeviceSession closing(converter);
        EXPECT_EQ(ErrorOf([&] { converter.Open(false); }),
                  "Device type doesn't match the configured one! Please check your configuration!");
        // Reading the block and accepting it are separate steps: the version is already the
        // device's, yet the converter does not count as identified.
        EXPECT_FALSE(converter.IsIdentified());
        EXPECT_EQ(converter.GetVersion(), "1.0.5") << "the block was read";
        // A mismatch is raised as an exception but not kept as the last error, unlike a failed
        // connection.
        EXPECT_TRUE(converter.GetLastError().isEmpty());
        // Open leaves the port open when it throws; the session closes it at the end of this
        // block.
        EXPECT_TRUE(converter.IsOpen());
    }
    EXPECT_FALSE(converter.IsOpen());

    // The port can be opened again after the final close.
    gateway.Unit().SetModel(249);
    TDeviceSession closing(converter);
    EXPECT_TRUE(converter.Open(false));
}

TEST_P(BaseConverterOnLink, RestartWritesOneToRegister6000AndWaits)
{
    TFakeGateway gateway(GetParam());
    gateway.Unit().SetModel(0);
    TTestConverter converter(0);
    gateway.Attach(converter);
    TDeviceSession closing(converter);
    converter.Open(false);
    // Opening has sent its own requests, and they must go so that the first recorded one is the
    // restart.
    gateway.ClearRequests();

    QElapsedTimer timer;
    timer.start();
    converter.Restart();
    const qint64 elapsed = timer.elapsed();
    // The 50 ms allow for timers that end slightly early.
    EXPECT_GE(elapsed, RestartWaitMs - 50);

    ASSERT_TRUE(gateway.WaitForRequests(1, 5000));
    const std::vector<uint8_t> request = gateway.Requests().at(0);
    if (GetParam() == TFakeLink::ModbusTcp) {
        ASSERT_EQ(request.size(), 12u);
        // The first two bytes are the Modbus TCP transaction number, which varies, so the
        // comparison starts behind them. What follows is protocol 0, length 6, unit 1, function 6,
        // register 0x1770, which is 6000, and the value 1.
        EXPECT_EQ(std::vector<uint8_t>(request.begin() + 2, request.end()),
                  (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x06, 0x01, 0x06, 0x17, 0x70, 0x00, 0x01}));
    } else {
        // 01 06 17 70 00 01 and the CRC, low byte first
        EXPECT_EQ(request, (std::vector<uint8_t>{0x01, 0x06, 0x17, 0x70, 0x00, 0x01, 0x4C, 0x65}));
    }
    EXPECT_EQ(gateway.Unit().RestartCount(), 1);
    EXPECT_EQ(gateway.Unit().Register(RestartRegister), 1);
}

TEST_P(BaseConverterOnLink, GenericConverterIdentifiesAnyDevice)
{
    TFakeGateway gateway(GetParam());
    gateway.Unit().SetIdentification(0x4000, 0x802C, 0xFFFF);
    TGenericConverter generic;
    gateway.Attach(generic);
    generic.ReadRetries = 1;
    TDeviceSession closing(generic);
    // The generic converter has no configured model to compare with, so Open only prepares the
    // line and Identify has to be called for the block to be read.
    EXPECT_TRUE(generic.Open(false));
    EXPECT_EQ(gateway.RequestCount(), 0u) << "the probe's open sends nothing";
    ASSERT_TRUE(generic.Identify());
    EXPECT_EQ(generic.GetVersion(), "15.15.255");
    EXPECT_EQ(IdentifyModel(generic), 249) << "first catalogue row of 0x4000/0x802C";
    // IdentifyModel also gives the converter the name of the model it found.
    EXPECT_EQ(generic.GetName(), "TULK-4LED-SIO");

    // The device changes under an open session, so a second Identify has to read it again; the
    // unknown pair then brings back the generic code and name.
    gateway.Unit().SetIdentification(0x7777, 0x0001);
    ASSERT_TRUE(generic.Identify());
    EXPECT_EQ(IdentifyModel(generic), 281);
    EXPECT_EQ(generic.GetName(), "TULK-GENERIC");
}

// ---------------------------------------------------------------------------------------------

TEST(BaseConverter, SilentDeviceCannotBeConnected)
{
    TFakeGateway gateway(TFakeLink::Rtu);
    gateway.Unit().SetModel(0, 0x1203);
    TTestConverter converter(0);
    gateway.Attach(converter);
    converter.SetName("Boiler room");
    {
        // A first successful open fills in the version, so the later check can show that it
        // survives a failed read.
        TDeviceSession closing(converter);
        converter.Open(false);
    }
    gateway.Unit().SetSilent(true);
    // Set low so that waiting for the silent device ends soon.
    converter.ReadRetries = 1;
    TDeviceSession closing(converter);
    // The message carries the caption, so it shows the user's name as well as the model.
    const QString expected = "Could not connect to Boiler room - [TULK-MBUS-MODBUS]!";
    EXPECT_EQ(ErrorOf([&] { converter.Open(false); }), expected);
    EXPECT_EQ(converter.GetLastError(), expected);
    EXPECT_FALSE(converter.IsIdentified());
    EXPECT_EQ(converter.GetVersion(), "1.2.3") << "a failed read keeps the last version";
    EXPECT_TRUE(converter.IsOpen());
}

TEST(BaseConverter, DeviceAtAnotherUnitAddressDoesNotAnswer)
{
    TFakeGateway gateway(TFakeLink::Rtu, 5);
    gateway.Unit().SetModel(0);
    TTestConverter converter(0);
    gateway.Attach(converter);
    // Comes after Attach, which gives the converter the gateway's own unit address, 5 here.
    converter.SetUnitAddress(6);
    converter.ReadRetries = 1;
    TDeviceSession closing(converter);
    EXPECT_EQ(ErrorOf([&] { converter.Open(false); }), "Could not connect to TULK-MBUS-MODBUS - [TULK-MBUS-MODBUS]!");
    // Proves that the request reached the line, so the failure comes from the wrong address and
    // not from a dead link.
    EXPECT_GE(gateway.RequestCount(), 1u);
}

TEST(BaseConverter, PortThatCannotBeOpened)
{
    // Sends COM7 to a path that does not exist, so the result does not depend on the ports of the
    // machine running the test.
    SetSerialLineOverrides([](const QString& device) {
        return device == "COM7" ? QStringLiteral("/nonexistent/brimlet-tty") : QString();
    });
    TTestConverter converter(0);
    converter.SetDevice("COM7");
    EXPECT_EQ(ErrorOf([&] { converter.Open(false); }), "Could not open COM7!");
    EXPECT_EQ(converter.GetLastError(), "Could not open COM7!");
    TTestConverter connecting(18);
    connecting.SetDevice("COM7");
    // Connect and the generic Open must report a port failure with the same text as the ordinary
    // Open.
    EXPECT_EQ(ErrorOf([&] { connecting.Connect(); }), "Could not open COM7!");
    TGenericConverter generic;
    generic.SetDevice("COM7");
    EXPECT_EQ(ErrorOf([&] { generic.Open(false); }), "Could not open COM7!");
    // The overrides are shared by the whole program and would otherwise reach the tests that
    // follow.
    SetSerialLineOverrides({});

    TTestConverter bad(0);
    bad.SetDevice("LPT1");
    EXPECT_EQ(ErrorOf([&] { bad.Open(false); }), "Could not open LPT1!");
}

TEST(BaseConverter, ConnectOpensThePortOnly)
{
    TFakeGateway gateway(TFakeLink::ModbusTcp);
    TTestConverter converter(18);
    gateway.Attach(converter);
    int reports = 0;
    converter.OnStatus = [&](TBaseConverter*, const QString& text, int progress) {
        EXPECT_EQ(text, "Connecting to device...");
        EXPECT_EQ(progress, 0);
        ++reports;
    };
    TDeviceSession closing(converter);
    EXPECT_TRUE(converter.Connect());
    EXPECT_TRUE(converter.IsOpen());
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(converter.IsIdentified());
    // Nothing was sent, which is why the converter stays unidentified although the port is open.
    EXPECT_EQ(gateway.RequestCount(), 0u);
}

TEST(BaseConverter, FramingFollowsTheDeviceTextAtOpen)
{
    // Whatever an earlier page left in the framing flag, the device text decides.
    TFakeGateway mbap(TFakeLink::ModbusTcp);
    mbap.Unit().SetModel(0);
    TTestConverter converter(0);
    mbap.Attach(converter);
    // Sets the flag wrongly on purpose; Open must correct it from the device text, here towards
    // Modbus TCP and below in the other direction.
    converter.DisableModbusTcp();
    {
        TDeviceSession closing(converter);
        EXPECT_TRUE(converter.Open(false));
        EXPECT_TRUE(converter.IsModbusTcp());
    }

    TFakeGateway rtu(TFakeLink::RtuOverTcp);
    rtu.Unit().SetModel(0);
    // The same converter moves to another gateway, so state left from the first one would show.
    rtu.Attach(converter);
    converter.EnableModbusTcp();
    TDeviceSession closing(converter);
    EXPECT_TRUE(converter.Open(false));
    EXPECT_FALSE(converter.IsModbusTcp());
}

TEST(BaseConverter, TcpConnectFailureRaisesTheTransportText)
{
    TTestConverter converter(0);
    converter.SetDevice("MB/TCP");
    converter.SetIp("127.0.0.1");
    // Not a number, so opening fails without any server having to be absent.
    converter.SetPort("notaport");
    TDeviceSession closing(converter);
    // The socket's own message comes through here, not the "Could not open" text of the serial
    // ports.
    EXPECT_EQ(ErrorOf([&] { converter.Open(false); }), "Error while opening socket to 127.0.0.1!");
}

// ---------------------------------------------------------------------------------------------
// Project file attributes.

namespace {
// SaveToXML writes attributes alone, so it has to run between the start and the end of an element
// that the caller opens. With no content the element closes itself.
QString SavedElement(TBaseConverter& converter)
{
    QString text;
    TXmlWriter writer(&text);
    writer.writeStartElement("converter");
    converter.SaveToXML(writer);
    writer.writeEndElement();
    return text;
}

TXmlDocument ElementOf(const QString& xml) { return ParseXml(xml.toUtf8()); }
} // namespace

TEST(BaseConverter, SavesTheBaseAttributesInTheirOrder)
{
    TTestConverter converter(122);
    converter.SetUnitAddress(12);
    converter.SetDevice("MB/TCP");
    converter.SetBaudRate(9600);
    converter.SetParity(2);
    converter.SetStopBits(1);
    converter.SetIp("10.0.0.5");
    converter.SetPort("502");
    converter.SetName("Plant \"A\" & <B>");
    EXPECT_EQ(SavedElement(converter),
              "<converter type=\"122\" typename=\"TULK-MBUS2-ETH\" unit=\"12\" device=\"MB/TCP\" "
              "baudrate=\"9600\" parity=\"2\" stops=\"1\" ip=\"10.0.0.5\" port=\"502\" "
              "name=\"Plant &quot;A&quot; &amp; &lt;B&gt;\"/>");

    // Loading and saving again must give the same text, which covers the attributes in one
    // comparison, escaped characters included.
    TTestConverter loaded(122);
    loaded.LoadFromXML(ElementOf(SavedElement(converter)));
    EXPECT_EQ(SavedElement(loaded), SavedElement(converter));
    // Loading the unit address sets the Modbus unit as well, as SetUnitAddress does.
    EXPECT_EQ(loaded.GetUnitId(), 12);
}

TEST(BaseConverter, LoadingDefaultsParityAndStopsOnly)
{
    TTestConverter converter(0);
    // Starts from values other than the defaults, so the zeros below prove that loading resets
    // them and does not merely leave them alone.
    converter.SetParity(2);
    converter.SetStopBits(1);
    converter.LoadFromXML(ElementOf(
        "<converter type=\"0\" unit=\"3\" device=\"COM2\" baudrate=\"2400\" ip=\"\" port=\"\" name=\"M\"/>"));
    EXPECT_EQ(converter.GetParity(), 0);
    EXPECT_EQ(converter.GetStopBits(), 0);
    EXPECT_EQ(converter.GetUnitAddress(), 3);
    EXPECT_EQ(converter.GetDevice(), "COM2");
    EXPECT_EQ(converter.GetBaudRate(), 2400);
    EXPECT_EQ(converter.GetName(), "M");

    // Parity "x" and empty stops load without an error, while a baud rate that is no number is
    // refused below. The missing type attribute is accepted too.
    converter.LoadFromXML(ElementOf(
        "<converter unit=\"3\" device=\"COM2\" baudrate=\"2400\" parity=\"x\" stops=\"\" ip=\"\" "
        "port=\"\" name=\"M\"/>"));
    EXPECT_EQ(converter.GetParity(), 0);

    struct Row {
        const char* Xml;
        const char* Error;
    };
    // Missing attributes, a text in place of a number and a value out of range each name the
    // element, its position and the attribute.
    const Row rows[] = {
        {"<converter device=\"COM2\" baudrate=\"2400\" ip=\"\" port=\"\" name=\"M\"/>",
         "element \"converter\" (line 1, column 1): attribute \"unit\" is missing"},
        {"<converter unit=\"3\" device=\"COM2\" baudrate=\"2400\" ip=\"\" port=\"\"/>",
         "element \"converter\" (line 1, column 1): attribute \"name\" is missing"},
        {"<converter unit=\"3\" device=\"COM2\" baudrate=\"fast\" ip=\"\" port=\"\" name=\"M\"/>",
         "element \"converter\" (line 1, column 1): attribute \"baudrate\" is not a number: \"fast\""},
        {"<converter unit=\"300\" device=\"COM2\" baudrate=\"1\" ip=\"\" port=\"\" name=\"M\"/>",
         "element \"converter\" (line 1, column 1): attribute \"unit\" is out of range (0 to 255): 300"},
    };
    for (const Row& row : rows) {
        // A new converter for each row, so one failed load cannot affect the next.
        TTestConverter target(0);
        EXPECT_EQ(ErrorOf([&] { target.LoadFromXML(ElementOf(row.Xml)); }), row.Error) << row.Xml;
    }
}
