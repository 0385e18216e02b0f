// KNX, KNX Modbus-master and EnOcean gateways: defaults, code tables, table rules, copies,
// project-file elements, report lines.

#include <gtest/gtest.h>

#include <QDomElement>
#include <QLocale>

#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"
#include "support/Converterxml.h"

namespace {

// Returns the converter's state as the text of one "converter" element, which the tests parse
// again with ParseElement or damage by replacing attribute texts. It is a template, so SaveToXML
// is called on the concrete gateway type the caller passes.
template <class C> QString Saved(C& c)
{
    return WriteElement("converter", [&](TXmlWriter& w) { c.SaveToXML(w); });
}

// Runs a scope under a locale whose decimal separator is a comma.
class TCommaLocale {
public:
    // QLocale() yields the current default, so it must be stored before setDefault replaces it;
    // the initializer list runs ahead of the body and guarantees that order.
    TCommaLocale() : Saved(QLocale()) { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT, so
    // later tests don't run under the German locale.
    ~TCommaLocale() { QLocale::setDefault(Saved); }
private:
    QLocale Saved;
};

} // namespace

// ---- KNX gateway ---------------------------------------------------------------------------

TEST(KnxConverter, Defaults)
{
    // The five type codes share one class and must start from the same settings, so a code that
    // needs its own default has to leave this loop.
    for (int16_t code : {16, 17, 66, 111, 112}) {
        TKNXConverter c(code);
        EXPECT_EQ(c.ModbusAddress, 255);
        EXPECT_EQ(c.ModbusBaudrate, 57600);
        EXPECT_EQ(c.ModbusParity, 0);
        EXPECT_EQ(c.ModbusTwoStopBits, 0);
        EXPECT_EQ(c.KnxPhysicalAddress, 0xFFFF);
        // The unset address 0xFFFF splits into 4, 4 and 8 bits, which reads 15.15.255.
        EXPECT_EQ(c.PhysicalAddressToStr(), "15.15.255");
        EXPECT_EQ(c.Title, "");
        EXPECT_EQ(c.EntryCount, 0);
        EXPECT_EQ(TKNXConverter::MaxEntries(), 150);
    }
}

TEST(KnxConverter, AddressTexts)
{
    TKNXConverter c(111);
    // Area and line take four bits each and the device eight: 1*4096 + 1*256 + 1 = 4353.
    EXPECT_EQ(c.SetPhysicalAddress("1.1.1"), 4353);
    // Leading blanks and text after the third number are ignored, which leaves 1.2.3, or 0x1203.
    EXPECT_EQ(c.SetPhysicalAddress(" 1.2.3xyz"), 0x1203);
    // 16 does not fit the four bits of the first part, so the result is the unset address 0xFFFF;
    // a text with too few parts ends the same way.
    EXPECT_EQ(c.SetPhysicalAddress("16.0.1"), 0xFFFF);
    EXPECT_EQ(c.SetPhysicalAddress("1.1"), 0xFFFF);
    // A blank is accepted in front of a number, but not between a number and the separator behind
    // it, as the next case shows.
    EXPECT_EQ(c.SetPhysicalAddress("1. 1.1"), 0x1101);
    EXPECT_EQ(c.SetPhysicalAddress("1 .1.1"), 0xFFFF); // the separator must follow the number
    // A group address packs 5, 3 and 8 bits: 31*2048 + 7*256 + 255 = 65535, the highest value 16
    // bits can hold.
    EXPECT_EQ(TKNXConverter::ParseGroupAddress("31.7.255"), 65535);
    // A refused text gives 0, which is also the value of the valid address 0.0.0. Only
    // IsValidGroupAddress tells the two apart, so input has to be checked with it and not by the
    // parsed number.
    EXPECT_EQ(TKNXConverter::ParseGroupAddress("32.0.0"), 0);
    EXPECT_FALSE(TKNXConverter::IsValidGroupAddress("32.0.0"));
    EXPECT_FALSE(TKNXConverter::IsValidGroupAddress("0.8.0"));
    EXPECT_TRUE(TKNXConverter::IsValidGroupAddress("0.0.0"));
    // The first part is not masked to five bits: 65536 / 2048 = 32, so a number past the range
    // shows up as an address that IsValidGroupAddress refuses.
    EXPECT_EQ(TKNXConverter::GroupAddressToStr(65536), "32.0.0");
    // 0x0A03 is 2563 = 1*2048 + 2*256 + 3.
    EXPECT_EQ(TKNXConverter::GroupAddressToStr(0x0A03), "1.2.3");
}

TEST(KnxConverter, CodeTables)
{
    EXPECT_EQ(TKNXConverter::ModbusDatatypeToStr(9), "DOUBLE64");
    EXPECT_EQ(TKNXConverter::ModbusDatatypeToStr(13), "ERR");
    // The lookup is case-sensitive: "UINT16" has code 1, while the lower-case text is unknown and
    // yields 0, the code for no match.
    EXPECT_EQ(TKNXConverter::StrToModbusDatatype("uint16"), 0);
    EXPECT_EQ(TKNXConverter::StrToModbusDatatype("ASCII"), 12);
    EXPECT_EQ(TKNXConverter::KnxDatatypeToStr(18), "DATETIME");
    EXPECT_EQ(TKNXConverter::StrToKnxDatatype("FLOAT16"), 10);
    EXPECT_EQ(TKNXConverter::StrToKnxDirection("read"), 0);
    // Two spellings are read as code 3, yet the report prints that code as READ-WRITE.
    EXPECT_EQ(TKNXConverter::StrToKnxDirection("RW"), 3);
    EXPECT_EQ(TKNXConverter::StrToKnxDirection("READWRITE"), 3);
    EXPECT_EQ(TKNXConverter::StrToKnxDirection("W"), 2);
    EXPECT_EQ(TKNXConverter::KnxDirectionToStr(0), "ERR");
}

TEST(KnxConverter, ValueReaders)
{
    EXPECT_EQ(TKNXConverter::ParseUnsignedValue("70000"), 70000u);
    EXPECT_EQ(TKNXConverter::ParseUnsignedValue("0x10"), 16u);
    EXPECT_EQ(TKNXConverter::ParseUnsignedValue("12abc"), 12u);
    // A negative text wraps around to 32 bits instead of being refused, so -1 becomes 0xFFFFFFFF.
    EXPECT_EQ(TKNXConverter::ParseUnsignedValue("-1"), 0xFFFFFFFFu);
    EXPECT_EQ(TKNXConverter::ParseUnsignedValue("abc"), 0u);
    EXPECT_EQ(TKNXConverter::ParseSignedValue("-5"), -5);
    // From here on the default locale has a decimal comma. The float reader must still take the
    // point as separator, and it stops at a comma, so "1,5" ends after the 1.
    TCommaLocale comma;
    EXPECT_EQ(double(TKNXConverter::ParseFloatValue("1.5")), 1.5);
    EXPECT_EQ(double(TKNXConverter::ParseFloatValue("2e3x")), 2000.0);
    EXPECT_EQ(double(TKNXConverter::ParseFloatValue("1,5")), 1.0);
}

TEST(KnxConverter, InitAndDeleteEntries)
{
    TKNXConverter c(16);
    // InitEntry returns the index it has filled, or -1 when it refuses. An index equal to
    // EntryCount appends an entry and raises the count.
    ASSERT_EQ(c.InitEntry(0), 0);
    const KNXConfigStruct& e0 = c.Entries[0];
    EXPECT_EQ(e0.MODBUSRegister, 0);
    EXPECT_EQ(e0.MODBUSDatatype, 1);
    EXPECT_EQ(e0.KNXGroup, 0);
    EXPECT_EQ(e0.KNXDatatype, 1);
    EXPECT_EQ(e0.KNXDirection, 3);
    EXPECT_EQ(e0.Factor, 1.0);
    EXPECT_EQ(e0.Comment, "no comment");
    EXPECT_EQ(c.EntryCount, 1);
    c.Entries[0].MODBUSRegister = 10;
    // The next entry starts behind the registers of the one before it, 10 + 4 = 14, and takes the
    // following group address, 5 + 1 = 6.
    c.Entries[0].MODBUSDatatype = 9; // DOUBLE64: four registers
    c.Entries[0].KNXGroup = 5;
    ASSERT_EQ(c.InitEntry(1), 1);
    EXPECT_EQ(c.Entries[1].MODBUSRegister, 14);
    EXPECT_EQ(c.Entries[1].KNXGroup, 6);
    EXPECT_EQ(c.InitEntry(3), -1); // no gaps
    // DeleteEntry returns the count that remains. An index past the table changes nothing, so the
    // count stays 2.
    EXPECT_EQ(c.DeleteEntry(5), 2);
    EXPECT_EQ(c.DeleteEntry(0), 1);
    // Deleting moves the later entries down, so the former entry 1 with register 14 now stands at
    // index 0. Indexes kept from before a deletion are stale.
    EXPECT_EQ(c.Entries[0].MODBUSRegister, 14);
    // The ASSERT in the body also ends the loop: a refused InitEntry would leave EntryCount as it
    // is, and the loop would never finish.
    while (c.EntryCount < 150)
        ASSERT_NE(c.InitEntry(c.EntryCount), -1);
    EXPECT_EQ(c.InitEntry(150), -1);
    // A full table refuses even the index of an existing entry, so InitEntry can't be used to
    // reset an entry once all 150 are taken.
    EXPECT_EQ(c.InitEntry(3), -1);
}

TEST(KnxConverter, AssignCopiesSettingsAndTableButNotAddressOrTitle)
{
    TKNXConverter source(111), target(111);
    source.ModbusAddress = 9;
    source.SetModbusBaudrate(9600);
    source.SetModbusParity(2);
    source.SetModbusTwoStopBits(1);
    // The physical address and the title are given non-default values in the source so that the
    // last checks can show the target keeping its own.
    source.SetPhysicalAddress("1.1.1");
    source.SetTitle("TULK-KNX-SIO");
    source.InitEntry(0);
    // SpareValue does travel with Assign, although the project file does not carry it, as the
    // round trip test shows.
    source.Entries[0].SpareValue = 2.5;
    source.Entries[0].Comment = "Lights";
    target.Assign(source);
    EXPECT_EQ(target.ModbusAddress, 9);
    EXPECT_EQ(target.ModbusBaudrate, 9600);
    EXPECT_EQ(target.ModbusParity, 2);
    EXPECT_EQ(target.ModbusTwoStopBits, 1);
    EXPECT_EQ(target.EntryCount, 1);
    EXPECT_EQ(target.Entries[0].Comment, "Lights");
    EXPECT_EQ(target.Entries[0].SpareValue, 2.5);
    EXPECT_EQ(target.PhysicalAddressToStr(), "15.15.255");
    EXPECT_EQ(target.Title, "");

    TENOCEANConverter other(113);
    TKNXConverter untouched(111);
    untouched.Assign(other);
    EXPECT_EQ(untouched.ModbusAddress, 255);
}

TEST(KnxConverter, ElementRoundTrip)
{
    // Saving and loading both run under the comma locale, so a Factor written or read by the
    // locale's rules would break the "0.5" checks.
    TCommaLocale comma;
    TKNXConverter c(112);
    c.ModbusAddress = 3;
    c.SetModbusBaudrate(38400);
    c.SetModbusParity(1);
    c.SetModbusTwoStopBits(1);
    c.SetPhysicalAddress("1.1.1");
    for (int i = 0; i < 3; ++i)
        c.InitEntry(i);
    c.Entries[1].Factor = 0.5;
    c.Entries[1].MODBUSDatatype = 7;
    c.Entries[1].KNXDirection = 1;
    // The highest group address, 65535, has all 16 bits set and would come back negative through a
    // signed 16-bit value.
    c.Entries[1].KNXGroup = TKNXConverter::ParseGroupAddress("31.7.255");
    // The quotes and angle brackets must be escaped in the attribute and come back unchanged after
    // parsing.
    c.Entries[2].Comment = "Dimmer \"hall\" <1>";
    c.Entries[2].SpareValue = 7.0;
    const QString text = Saved(c);
    const QStringList names = AttributeNamesInOrder(text);
    // The connection and the gateway both have a parity and stop bits, but an XML element may hold
    // each attribute name only once. The gateway's values take the place of the connection's.
    EXPECT_EQ(names.count("parity"), 1);
    EXPECT_EQ(names.count("stops"), 1);
    EXPECT_EQ(names.indexOf("parity"), 5); // at the base part's place
    // Ten attributes of the base part come first, from type to name with parity and stops among
    // them; the gateway's own follow in this order.
    EXPECT_EQ(names.mid(10), (QStringList{"modbus_adr", "modbus_br", "knx_adr", "knx_config_max", "knx_config_size"}));
    const TParsedElement e = ParseElement(text);
    EXPECT_EQ(e.attribute("parity"), "1");
    EXPECT_EQ(e.attribute("stops"), "1");
    // The physical address is saved as a plain decimal number, while the group addresses of the
    // entries are saved in dotted form.
    EXPECT_EQ(e.attribute("knx_adr"), "4353");
    EXPECT_EQ(e.attribute("knx_config_max"), "150");
    const QDomElement second = e.firstChildElement("KNX").nextSiblingElement("KNX");
    EXPECT_EQ(second.attribute("Factor"), "0.5");
    EXPECT_EQ(second.attribute("MODBUSDatatype"), "FLOAT32");
    EXPECT_EQ(second.attribute("KNXGroup"), "31.7.255");
    EXPECT_EQ(e.firstChildElement("KNX").attribute("Factor"), "1");

    TKNXConverter loaded(112);
    loaded.LoadFromXML(e);
    EXPECT_EQ(loaded.ModbusAddress, 3);
    EXPECT_EQ(loaded.ModbusBaudrate, 38400);
    EXPECT_EQ(loaded.ModbusParity, 1);
    EXPECT_EQ(loaded.ModbusTwoStopBits, 1);
    EXPECT_EQ(loaded.GetParity(), 1); // the connection takes the gateway's line codes
    EXPECT_EQ(loaded.GetStopBits(), 1);
    EXPECT_EQ(loaded.KnxPhysicalAddress, 4353);
    ASSERT_EQ(loaded.EntryCount, 3);
    for (int i = 0; i < 3; ++i) {
        const KNXConfigStruct& a = c.Entries[size_t(i)];
        const KNXConfigStruct& b = loaded.Entries[size_t(i)];
        EXPECT_EQ(b.MODBUSRegister, a.MODBUSRegister);
        EXPECT_EQ(b.MODBUSDatatype, a.MODBUSDatatype);
        EXPECT_EQ(b.MODBUSInterval, a.MODBUSInterval);
        EXPECT_EQ(b.KNXGroup, a.KNXGroup);
        EXPECT_EQ(b.KNXDatatype, a.KNXDatatype);
        EXPECT_EQ(b.KNXDirection, a.KNXDirection);
        EXPECT_EQ(b.Factor, a.Factor);
        EXPECT_EQ(b.Comment, a.Comment);
        // SpareValue is not part of the element, so the 7.0 set on entry 2 is gone after loading.
        EXPECT_EQ(b.SpareValue, 0.0);
    }
    // Saving does not change the connection's own settings.
    EXPECT_EQ(c.GetParity(), 0);
}

TEST(KnxConverter, CountAndIndexComeFromTheFile)
{
    // The children carry the indexes 0, 5 and 0 under a size of 3, so count, position and number
    // of children can be told apart. Parity and stops are left out on purpose of the case.
    const QString text =
        "<converter type=\"16\" typename=\"TULK-KNX-MODBUS\" unit=\"1\" device=\"COM1\" baudrate=\"19200\" "
        "ip=\"\" port=\"\" name=\"K\" modbus_adr=\"1\" modbus_br=\"9600\" knx_adr=\"65535\" "
        "knx_config_max=\"150\" knx_config_size=\"3\">"
        "<KNX index=\"0\" MODBUSRegister=\"0\" MODBUSDatatype=\"UINT16\" MODBUSInterval=\"0\" KNXGroup=\"0.0.1\" "
        "KNXDatatype=\"BIT\" KNXDirection=\"R\" Factor=\"1\" Comment=\"a\"/>"
        "<KNX index=\"5\" MODBUSRegister=\"7\" MODBUSDatatype=\"nonsense\" MODBUSInterval=\"0\" KNXGroup=\"99.0.0\" "
        "KNXDatatype=\"BIT\" KNXDirection=\"RW\" Factor=\"2.25\" Comment=\"b\"/>"
        "<KNX index=\"0\" MODBUSRegister=\"4\" MODBUSDatatype=\"UINT32\" MODBUSInterval=\"0\" KNXGroup=\"0.0.2\" "
        "KNXDatatype=\"BIT\" KNXDirection=\"W\" Factor=\"1\" Comment=\"later\"/></converter>";
    TKNXConverter c(16);
    // Entries are made before loading, to show what happens to one the file does not mention.
    c.InitEntry(0);
    c.InitEntry(1);
    c.InitEntry(2);
    c.Entries[2].Comment = "kept";
    c.LoadFromXML(ParseElement(text));
    // The count is taken from knx_config_size; the highest index would have given 6.
    EXPECT_EQ(c.EntryCount, 3);
    EXPECT_EQ(c.GetParity(), 0); // no "parity": none, for the gateway and the connection
    // Children are stored in file order by their index, so the second child with index 0
    // overwrites the first.
    EXPECT_EQ(c.Entries[0].Comment, "later");
    EXPECT_EQ(c.Entries[0].MODBUSRegister, 4);
    // No child has index 2, and loading does not clear the table first, so the earlier comment
    // survives.
    EXPECT_EQ(c.Entries[2].Comment, "kept");
    // Index 5 lies past the count but inside the table, so the entry is stored without being
    // counted.
    EXPECT_EQ(c.Entries[5].Comment, "b");
    // An unknown type name and an invalid group address become 0 without an error, unlike a Factor
    // that is not a number, which is refused.
    EXPECT_EQ(c.Entries[5].MODBUSDatatype, 0);
    EXPECT_EQ(c.Entries[5].KNXGroup, 0);
    EXPECT_EQ(c.Entries[5].Factor, 2.25);
}

TEST(KnxConverter, ReportLines)
{
    TKNXConverter c(16);
    c.InitEntry(0);
    QStringList lines;
    c.GetInfoText(lines);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[2], "Modbus parity: NONE");
    EXPECT_EQ(lines[3], "Modbus stop bits: ONE");
    EXPECT_EQ(lines[4], "KNX address: 15.15.255");
    EXPECT_EQ(lines[6], "KNX config max size: 150");
    EXPECT_EQ(lines[9], "no comment");
    // Register 0 is printed as 4x1: the report counts registers from one, the table from zero.
    EXPECT_EQ(lines[10], "KNX[0]=R:4x1,MB DT:UINT16,I:0,KNX G:0.0.0,KNX DT:BIT,KNX D:READ-WRITE,F:1");
}

// ---- KNX Modbus-master gateway -------------------------------------------------------------

TEST(KnxMbMasterConverter, DefaultsAndTables)
{
    TKNXMBMASTERConverter c(18);
    EXPECT_EQ(c.BaudCode, 1);
    EXPECT_EQ(c.ModbusParity, 0);
    EXPECT_EQ(c.KnxPhysicalAddress, 0xFFFFu);
    EXPECT_EQ(c.GetMasterAddress(), 255);
    EXPECT_EQ(c.KnxEntryCount, 0);
    EXPECT_EQ(c.PollEntryCount, 0);
    EXPECT_EQ(c.SetPhysicalAddress("1.1.10"), 0x110Au);
    EXPECT_EQ(c.SetPhysicalAddress("x.y.z"), 0xFFFFu);
    // This class numbers its data types differently from TKNXConverter, where 1 is UINT16. Codes
    // must not be carried from one class to the other.
    EXPECT_EQ(TKNXMBMASTERConverter::StrToModbusDatatype("BIT"), 1);
    // A command has two texts: the short code, such as "16:WMHR", which is saved in the file, and
    // the long one from CommandToStr, which the report prints.
    EXPECT_EQ(TKNXMBMASTERConverter::CodeToCommand("16:WMHR"), 8);
    EXPECT_EQ(TKNXMBMASTERConverter::CommandToStr(10), "99:Pause in ms");
    EXPECT_EQ(TKNXMBMASTERConverter::CodeToTrigger("nope"), 0);
    EXPECT_EQ(TKNXMBMASTERConverter::TriggerToCode(6), "ERR");
    // An unknown baud code is ignored and the previous one stays, here 1, which the report shows
    // as 19200 bps.
    c.SetModbusBaudCode(7);
    EXPECT_EQ(c.BaudCode, 1);
}

TEST(KnxMbMasterConverter, TableRules)
{
    TKNXMBMASTERConverter c(18);
    c.InitKnxEntry(0);
    c.KnxEntries[0].MODBUSDatatype = TKNXMBMASTERConverter::StrToModbusDatatype("FLOAT32");
    c.InitKnxEntry(1);
    c.InitKnxEntry(2);
    // Entry 0 is a FLOAT32 of two registers, so entry 1 starts at 0 + 2 = 2; entry 1 takes one
    // register, so entry 2 starts at 3.
    EXPECT_EQ(c.KnxEntries[1].MODBUSRegister, 2);
    EXPECT_EQ(c.KnxEntries[2].MODBUSRegister, 3);
    EXPECT_EQ(c.KnxEntries[2].KNXGroup, 2);
    EXPECT_EQ(c.KnxEntries[2].KNXDelta, 0.1);
    EXPECT_EQ(c.KnxEntries[2].KNXInterval, 60);
    EXPECT_EQ(c.InitKnxEntry(5), -1);
    c.InitPollEntry(0);
    c.PollEntries[0].UnitID = 7;
    c.InitPollEntry(1);
    EXPECT_EQ(c.PollEntries[0].Timeout, 1000);
    // A new poll entry takes over the unit of the entry before it.
    EXPECT_EQ(c.PollEntries[1].UnitID, 7);
    EXPECT_EQ(c.DeletePollEntry(2), 2);
    EXPECT_EQ(c.DeletePollEntry(0), 1);
}

TEST(KnxMbMasterConverter, ElementRoundTripAndCopy)
{
    TCommaLocale comma;
    TKNXMBMASTERConverter c(18);
    c.SetMasterAddress(12);
    c.SetModbusBaudCode(3);
    c.SetModbusParity(2);
    c.SetPhysicalAddress("2.3.4");
    c.InitKnxEntry(0);
    c.KnxEntries[0].KNXDelta = 0.5;
    // This value is left out of the file but copied by Assign, so it reads 0 after loading and 77
    // in the copy.
    c.KnxEntries[0].MODBUSUploadValue = 77;
    c.InitPollEntry(0);
    c.PollEntries[0].Command = 9;
    c.PollEntries[0].Trigger = 5;
    c.PollEntries[0].Comment = "poll";
    const QString text = Saved(c);
    EXPECT_EQ(AttributeNamesInOrder(text).count("parity"), 1);
    const TParsedElement e = ParseElement(text);
    EXPECT_EQ(e.attribute("modbus_adr"), "12");
    // What is saved here is the baud code, not a rate in bits per second as in the KNX gateway's
    // element.
    EXPECT_EQ(e.attribute("modbus_br"), "3");
    EXPECT_EQ(e.attribute("knx_poll_config_max"), "128");
    EXPECT_EQ(e.firstChildElement("KNX").attribute("KNXDelta"), "0.5");
    EXPECT_EQ(e.firstChildElement("POLL").attribute("Command"), "23:RWMR");
    EXPECT_EQ(e.firstChildElement("POLL").attribute("Trigger"), "KNX");

    TKNXMBMASTERConverter loaded(18);
    loaded.LoadFromXML(e);
    EXPECT_EQ(loaded.GetMasterAddress(), 12);
    EXPECT_EQ(loaded.BaudCode, 3);
    EXPECT_EQ(loaded.ModbusParity, 2);
    EXPECT_EQ(loaded.GetParity(), 2);
    EXPECT_EQ(loaded.KnxPhysicalAddress, 0x2304u);
    ASSERT_EQ(loaded.KnxEntryCount, 1);
    EXPECT_EQ(loaded.KnxEntries[0].KNXDelta, 0.5);
    EXPECT_EQ(loaded.KnxEntries[0].MODBUSUploadValue, 0); // not saved
    ASSERT_EQ(loaded.PollEntryCount, 1);
    EXPECT_EQ(loaded.PollEntries[0].Command, 9);
    EXPECT_EQ(loaded.PollEntries[0].Trigger, 5);
    EXPECT_EQ(loaded.PollEntries[0].Comment, "poll");

    TKNXMBMASTERConverter copy(18);
    copy.Assign(c);
    EXPECT_EQ(copy.GetMasterAddress(), 12);
    EXPECT_EQ(copy.KnxEntries[0].MODBUSUploadValue, 77);
    EXPECT_EQ(copy.PollEntryCount, 1);
    // As with the KNX gateway, Assign leaves the physical address of the target alone.
    EXPECT_EQ(copy.PhysicalAddressToStr(), "15.15.255");
}

TEST(KnxMbMasterConverter, ReportLines)
{
    TKNXMBMASTERConverter c(18);
    c.InitKnxEntry(0);
    c.InitPollEntry(0);
    QStringList lines;
    c.GetInfoText(lines);
    EXPECT_EQ(lines[1], "Modbus baudrate: 19200 bps");
    EXPECT_EQ(lines[12], QString(68, '='));
    EXPECT_EQ(lines[13], "KNX-MODBUS mapping:");
    EXPECT_EQ(lines[16], QString(68, '-'));
    EXPECT_EQ(lines[18], "KNX[0]=ID:0,Register:1,MB Datatype:UINT16,KNX Group:0.0.0,KNX Datatype:BIT");
    EXPECT_EQ(lines[19], "   KNX Direction:READ-WRITE,KNX Delta:0.1,KNX Interval:60,Factor:1");
    EXPECT_EQ(lines[22], "MODBUS communcation:");
    EXPECT_EQ(lines[27], "POLL[0]=ID:1,TRG:Cyclic,CMD:3:Read Multiple Holding Registers");
    EXPECT_EQ(lines.last(), "    Start:0,Length:1,Timeout:1000,Repeats:1,Pause:0");
}

// ---- EnOcean gateway -----------------------------------------------------------------------

TEST(EnoceanConverter, DefaultsAndNewEntry)
{
    TENOCEANConverter c(67);
    EXPECT_EQ(c.ModbusAddress, 255);
    EXPECT_EQ(c.ModbusBaudrate, 57600u);
    EXPECT_EQ(c.EntryCount, 0);
    EXPECT_EQ(TENOCEANConverter::MaxEntries(), 100);
    ASSERT_EQ(c.InitEntry(0), 0);
    const ENOCEANConfigStruct& e = c.Entries[0];
    EXPECT_EQ(e.MODBUSDataType, 1);
    EXPECT_EQ(e.ENOCEANRorgType, 0xA5);
    EXPECT_EQ(e.ENOCEANDataType, 2);
    EXPECT_EQ(e.ENOCEANInterpretation, 1);
    EXPECT_EQ(e.ENOCEANDirection, 1);
    EXPECT_EQ(e.ENOCEANEnumValue, 1);
    EXPECT_EQ(e.MODBUSFactor, 1.0);
    EXPECT_EQ(e.Comment, "no comment");
    // The type with code 10 takes four registers, so the next entry starts at 0 + 4.
    c.Entries[0].MODBUSDataType = 10;
    c.InitEntry(1);
    EXPECT_EQ(c.Entries[1].MODBUSRegister, 4);
    // An unknown RORG text gives 0xFFFF, not 0 as the other tables do, and that value prints as
    // "ERR".
    EXPECT_EQ(TENOCEANConverter::StrToRorg("XYZ"), 0xFFFF);
    EXPECT_EQ(TENOCEANConverter::RorgToStr(0xFFFF), "ERR");
    EXPECT_EQ(TENOCEANConverter::StrToDirection("W"), 2);
    EXPECT_EQ(TENOCEANConverter::StrToInterpretation("ENUMTOGGLE"), 4);
}

TEST(EnoceanConverter, ElementRoundTrip)
{
    TCommaLocale comma;
    TENOCEANConverter c(114);
    c.ModbusAddress = 8;
    c.SetModbusBaudrate(115200);
    c.SetModbusTwoStopBits(1);
    c.InitEntry(0);
    c.InitEntry(1);
    ENOCEANConfigStruct& e = c.Entries[1];
    // The top bit is set, so the ID has to stay unsigned through the hexadecimal text and back.
    e.ENOCEANID = 0xFEDCBA98;
    e.ENOCEANRorgType = 0xF6;
    e.MODBUSFactor = 0.25;
    e.ENOCEANInScaleMax = 255;
    e.ENOCEANOutScaleMin = -40.5;
    e.ENOCEANEnumValue = -3;
    e.ENOCEANStart = 8;
    e.ENOCEANLength = 16;
    e.Comment = "Window";
    // ReservedValue is not saved and must read 0 after loading.
    e.ReservedValue = 9;
    const QString text = Saved(c);
    const TParsedElement root = ParseElement(text);
    const QDomElement second = root.firstChildElement("ENOCEAN").nextSiblingElement("ENOCEAN");
    EXPECT_EQ(second.attribute("ENOCEANID"), "0xFEDCBA98");
    EXPECT_EQ(second.attribute("MODBUSFactor"), "0.25");
    EXPECT_EQ(second.attribute("ENOCEANOutScaleMin"), "-40.5");
    EXPECT_EQ(second.attribute("ENOCEANRorgType"), "RPS");
    EXPECT_EQ(root.attribute("enocean_config_max"), "100");
    EXPECT_EQ(root.attribute("stops"), "1");

    TENOCEANConverter loaded(114);
    loaded.LoadFromXML(root);
    EXPECT_EQ(loaded.ModbusAddress, 8);
    EXPECT_EQ(loaded.ModbusBaudrate, 115200u);
    EXPECT_EQ(loaded.ModbusTwoStopBits, 1);
    EXPECT_EQ(loaded.GetStopBits(), 1);
    ASSERT_EQ(loaded.EntryCount, 2);
    const ENOCEANConfigStruct& l = loaded.Entries[1];
    EXPECT_EQ(l.ENOCEANID, 0xFEDCBA98u);
    EXPECT_EQ(l.ENOCEANRorgType, 0xF6);
    EXPECT_EQ(l.MODBUSFactor, 0.25);
    EXPECT_EQ(l.ENOCEANInScaleMax, 255.0);
    EXPECT_EQ(l.ENOCEANOutScaleMin, -40.5);
    EXPECT_EQ(l.ENOCEANEnumValue, -3);
    EXPECT_EQ(l.ENOCEANStart, 8);
    EXPECT_EQ(l.ENOCEANLength, 16);
    EXPECT_EQ(l.Comment, "Window");
    EXPECT_EQ(l.ReservedValue, 0.0);

    // A size beyond the children leaves the rest as the constructor made it.
    QString more = text;
    more.replace("enocean_config_size=\"2\"", "enocean_config_size=\"3\"");
    TENOCEANConverter three(114);
    three.LoadFromXML(ParseElement(more));
    EXPECT_EQ(three.EntryCount, 3);
    // The empty comment shows that no InitEntry ran for this entry, since that would have written
    // "no comment".
    EXPECT_EQ(three.Entries[2].Comment, "");
}

TEST(EnoceanConverter, AssignAndReport)
{
    TENOCEANConverter source(113), target(113);
    source.ModbusAddress = 2;
    source.InitEntry(0);
    source.Entries[0].Reserved = 5;
    source.SetTitle("TULK-ENO-SIO");
    target.Assign(source);
    EXPECT_EQ(target.ModbusAddress, 2);
    EXPECT_EQ(target.EntryCount, 1);
    EXPECT_EQ(target.Entries[0].Reserved, 5);
    EXPECT_EQ(target.Title, "");

    QStringList lines;
    TENOCEANConverter empty(113);
    empty.GetInfoText(lines);
    EXPECT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[6], "ENOCEAN config size: 0");
    EXPECT_EQ(lines[7], "");
    source.GetInfoText(lines);
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[9], "ENOCEAN[0]=R:4x1,MB DT:UINT16,I:0,F:1");
    EXPECT_EQ(lines[10], "        ID:0x00000000,RORG:4BS,DT:UINT,INT:VALUE,DIR:READ");
    EXPECT_EQ(lines[11], "        START:0,LEN:0     IN:0...0     OUT:0...0     ENUM:1");
}

// ---- malformed elements of the three gateways ----------------------------------------------

TEST(KnxFamily, MalformedElementsAreRefused)
{
    TKNXConverter knx(16);
    // Each converter gets one entry, so that the attributes the cases damage are present in its
    // saved text.
    knx.InitEntry(0);
    TKNXMBMASTERConverter master(18);
    master.InitPollEntry(0);
    TENOCEANConverter eno(113);
    eno.InitEntry(0);
    struct TCase {
        const char* What;
        // The pointer only tells which converter is meant; saving and loading below pick the
        // concrete type by comparing it.
        TBaseConverter* Source;
        const char* From;
        const char* To;
    };
    // Each case changes one attribute of an otherwise valid element, and an empty To removes it.
    // The limits are just exceeded: size 151 of 150, index 150 where 149 is the last, 256 for a
    // byte and 65536 for 16 bits.
    const TCase cases[] = {
        {"knx size beyond the table", &knx, "knx_config_size=\"1\"", "knx_config_size=\"151\""},
        {"knx index beyond the table", &knx, "index=\"0\"", "index=\"150\""},
        {"knx factor not a number", &knx, "Factor=\"1\"", "Factor=\"one\""},
        {"knx without modbus_br", &knx, "modbus_br=\"57600\"", ""},
        {"knx address beyond a byte", &knx, "modbus_adr=\"255\"", "modbus_adr=\"256\""},
        {"master poll without Timeout", &master, "Timeout=\"1000\"", ""},
        {"master parity not a number", &master, "parity=\"0\"", "parity=\"even\""},
        {"enocean ID not a number", &eno, "ENOCEANID=\"0x00000000\"", "ENOCEANID=\"0xZZ\""},
        {"enocean start beyond 16 bits", &eno, "ENOCEANStart=\"0\"", "ENOCEANStart=\"65536\""},
        {"enocean without comment", &eno, "Comment=\"no comment\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QString text = c.Source == &knx ? Saved(knx) : c.Source == &master ? Saved(master) : Saved(eno);
        // This guards the replacement below: if the saved form changes and From is no longer
        // found, indexOf would return -1 and the case would not test what it names.
        ASSERT_TRUE(text.contains(c.From));
        // Replacing by position changes the first occurrence only.
        text.replace(text.indexOf(c.From), qsizetype(strlen(c.From)), c.To);
        const TParsedElement e = ParseElement(text);
        if (c.Source == &knx)
            EXPECT_ANY_THROW(TKNXConverter(16).LoadFromXML(e));
        else if (c.Source == &master)
            EXPECT_ANY_THROW(TKNXMBMASTERConverter(18).LoadFromXML(e));
        else
            EXPECT_ANY_THROW(TENOCEANConverter(113).LoadFromXML(e));
    }
}

TEST(KnxFamily, DecodeRegisters)
{
    struct TCase { int Type; std::vector<uint16_t> Registers; double Value; uint64_t Raw; int Used; };
    // Registers are joined with the high word first: 1*65536 + 2 = 65538. 0xFFFFFFFE is -2 as a
    // signed number, 0x3F800000 is 1.0 as a 32-bit float and 0x3FF8 followed by zeros is 1.5 as a
    // 64-bit one. Type 11 yields no value but still uses four registers, while the unknown type 13
    // uses none.
    const TCase cases[] = {
        {1, {0xFFFF}, 65535.0, 0xFFFF, 1},
        {2, {0xFFFF}, -1.0, 0xFFFF, 1},
        {3, {0x0001, 0x0002}, 65538.0, 0x00010002, 2},
        {5, {0x0001, 0x0002}, 65538.0, 0x00010002, 2},
        {6, {0xFFFF, 0xFFFE}, -2.0, 0xFFFFFFFE, 2},
        {7, {0x3F80, 0x0000}, 1.0, 0x3F800000, 2},
        {10, {0x3FF8, 0, 0, 0}, 1.5, 0x3FF8000000000000, 4},
        {11, {1, 2, 3, 4}, 0.0, 0, 4},
        {13, {1, 2, 3, 4}, 0.0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        // Only a bare pointer is passed, without a length, so each case must supply at least as
        // many registers as its type reads.
        const auto knx = TKNXConverter::DecodeRegisters(c.Type, c.Registers.data());
        EXPECT_EQ(knx.Value, c.Value);
        EXPECT_EQ(knx.Raw, c.Raw);
        EXPECT_EQ(knx.Registers, c.Used);
        EXPECT_EQ(TENOCEANConverter::DecodeRegisters(c.Type, c.Registers.data()).Raw, c.Raw);
    }
    // The prefix counts only as a lower-case "0x" at the very start. Otherwise the text is read as
    // decimal and stops at the x, which leaves 0.
    EXPECT_EQ(TKNXConverter::ParseUnsignedValue(" 0x10"), 0u);
    EXPECT_EQ(TKNXConverter::ParseUnsignedValue("0X10"), 0u);
}
