/*
 * Leads from a help button and a model's type code to the address of a help page. The button
 * selects a row, the row and type code give a topic, and the settings turn the topic into a page
 * name and then a full address. ReadHelpSettings builds those settings from the ini file and
 * returns them; they take effect for the rest of the program once handed to SetHelpSettings.
 */
#include "comm/Helptopics.h"

#include "platform/Inifile.h"
#include "platform/Lookup.h"

#include <algorithm>
#include <iterator>

namespace {

const QString Section = QStringLiteral("Help");
// Page name that stands for "no page"; TopicAddress answers it with an empty address.
const QString None = QStringLiteral("none");
// Placeholders until the maker's addresses are configured.
const QString DefaultBase = QStringLiteral("https://help.brimlet.invalid/wiki/");
const QString DefaultOwnHelp = QStringLiteral("https://help.brimlet.invalid/brimlet2020.html");

constexpr THelpTopicRow MBusTopics[] = {{0, 1, "MBUS-MODBUS"}, {8, 9, "MBUS-MODBUS"}, {61, 64, "MBUS-ETH"}};
// The same type codes as in MBusTopics: the button pressed, not the code, tells the two pages
// apart.
constexpr THelpTopicRow MeterTopics[] = {{0, 1, "MBUS-MODBUS-METER"}, {8, 9, "MBUS-MODBUS-METER"},
                                         {61, 64, "MBUS-MODBUS-METER"}};
constexpr THelpTopicRow DaliTopics[] = {{2, 3, "DALI"}};
constexpr THelpTopicRow DaliLampTopics[] = {{2, 3, "DALI-LAMP"}};
constexpr THelpTopicRow DmxTopics[] = {{6, 7, "DMX"}};
constexpr THelpTopicRow RiTopics[] = {{12, 13, "2RI"}, {90, 91, "2RI"}};
constexpr THelpTopicRow KnxTopics[] = {{16, 17, "KNX"}, {66, 66, "KNX"}, {111, 112, "KNX"}};
// The EnOcean page shares the KNX button's handler and log text; its gateways get a topic of
// their own.
constexpr THelpTopicRow EnoceanTopics[] = {{14, 15, "ENOCEAN"}, {67, 67, "ENOCEAN"}, {113, 114, "ENOCEAN"}};
constexpr THelpTopicRow RoTopics[] = {{21, 22, "1RO"}, {94, 95, "1RO"}};
constexpr THelpTopicRow LedTopics[] = {{31, 32, "1LED"}, {106, 107, "1LED"}};
constexpr THelpTopicRow RtdTopics[] = {{29, 30, "2RTD"}, {71, 71, "2RTD"}, {88, 89, "2RTD"}};
// One page serves many models here, so the type code alone decides the topic: 41 opens "8RTD", 43
// opens "32DI".
constexpr THelpTopicRow BigIoTopics[] = {
    {37, 38, "16DI8RO"}, {39, 40, "4LED"}, {41, 42, "8RTD"}, {43, 44, "32DI"}, {53, 54, "14RI"},
    {55, 55, "30DO"},    {57, 58, "8CO"},  {72, 72, "48RI"}, {74, 74, "64DI"}, {115, 116, "S16DI8RO"},
};
constexpr THelpTopicRow KnxMasterTopics[] = {{18, 18, "KNX-MBMASTER"}};
// The 4DI page is also shown for the SIO and ETH variants: they open the same topic.
constexpr THelpTopicRow DiTopics[] = {{82, 83, "4DI"}, {92, 93, "4DI"}};
constexpr THelpTopicRow SlimIoTopics[] = {{96, 97, "2RO"}, {98, 99, "2SSR"}};

// A row has either topic ranges or a fixed topic that holds for every type code. Each topic named
// here is also a key that ReadHelpSettings looks up in the ini file.
const THelpButtonRow ButtonRows[] = {
    {"Button4", "tsMBus", "m-bus meter help", 1, MBusTopics, nullptr},
    {"Button5", "tsMBusMeter", "m-bus meter help", 2, MeterTopics, nullptr},
    {"Button6", "tsDali", "DALI help", 1, DaliTopics, nullptr},
    {"Button7", "tsDaliLamp", "DALI help", 2, DaliLampTopics, nullptr},
    {"Button8", "tsDMX", "DMX help", 1, DmxTopics, nullptr},
    {"Button9", "PortScanContainer", nullptr, 0, {}, "PROJECT"}, // on the project page
    {"Button10", "ts2RI", "2RI help", 1, RiTopics, nullptr},
    {"Button11", "tsKNX", "KNX help", 1, KnxTopics, nullptr},
    {"Button11EO", "tsENOCEAN", "KNX help", 1, EnoceanTopics, nullptr},
    {"Button12", "ts1RO", "1RO help", 1, RoTopics, nullptr},
    {"Button13", "ts1LED", "1LED help", 1, LedTopics, nullptr},
    {"help2RTD", "ts2RTD", "2RTD help", 1, RtdTopics, nullptr},
    {"Button16", "tsBIGIOs", "16DI8RO help", 1, BigIoTopics, nullptr},
    {"Button500", "tsKNX_MBMASTER", "KNX MB/RTU MASTER help", 1, KnxMasterTopics, nullptr},
    {"Button4DI10", "ts4DI", "4DI help", 1, DiTopics, nullptr},
    {"ButtonSLIMIOs12", "tsSLIMIOs", "SLIMIOs help", 1, SlimIoTopics, nullptr},
};

THelpSettings gSettings;

} // namespace

std::span<const THelpButtonRow> HelpButtonRows() { return ButtonRows; }

const THelpButtonRow* FindHelpButton(const QString& button)
{
    return FindRowIf(ButtonRows, [&](const THelpButtonRow& r) { return button == QLatin1String(r.Button); });
}

// A fixed topic wins without a look at the type code. For "Button4", code 62 falls into 61 to 64
// and gives "MBUS-ETH", while code 5 lies in no range and gives null.
const char* HelpTopicOf(const THelpButtonRow& row, int typeCode)
{
    if (row.FixedTopic)
        return row.FixedTopic;
    const THelpTopicRow* topic = FindRange(row.Topics, typeCode, &THelpTopicRow::First, &THelpTopicRow::Last);
    return topic ? topic->Topic : nullptr;
}

QString THelpSettings::PageName(const QString& topic) const
{
    // Keys are stored in upper case, hence the conversion. A topic without an entry serves as its
    // own page name; an entry that is empty counts as "none".
    const QString page = Pages.value(topic.toUpper(), topic);
    return page.isEmpty() ? None : page;
}

QString THelpSettings::TopicAddress(const QString& topic) const
{
    const QString page = PageName(topic);
    // Joined without a separator, so the configured base address must bring its own trailing
    // slash.
    return page == None ? QString() : BaseAddress + page;
}

QString THelpSettings::HelpCommandAddress(bool german) const
{
    if (!german)
        return OwnHelp;
    // The German help opens at the base address itself, less one trailing slash or backslash: a
    // base ending in "/wiki/" comes back ending in "/wiki".
    QString start = BaseAddress;
    if (start.endsWith(QLatin1Char('/')) || start.endsWith(QLatin1Char('\\')))
        start.chop(1);
    return start;
}

THelpSettings ReadHelpSettings(const TIniFile& ini)
{
    THelpSettings s;
    s.BaseAddress = ini.ReadString(Section, QStringLiteral("BaseAddress"), DefaultBase);
    s.OwnHelp = ini.ReadString(Section, QStringLiteral("OwnHelp"), DefaultOwnHelp);
    // Walking the button table keeps the ini keys in step with the topics. A topic that occurs in
    // several ranges is read again and just overwrites its entry with the same value.
    for (const THelpButtonRow& row : ButtonRows) {
        auto read = [&](const char* topic) {
            const QString key = QLatin1String(topic);
            // The topic is its own default, so an ini file without the key leaves the page named
            // like the topic.
            s.Pages.insert(key.toUpper(), ini.ReadString(Section, key, key));
        };
        if (row.FixedTopic)
            read(row.FixedTopic);
        for (const THelpTopicRow& t : row.Topics)
            read(t.Topic);
    }
    return s;
}

const THelpSettings& HelpSettings() { return gSettings; }
// Assigns into the one shared object, so references obtained earlier from HelpSettings see the new
// values.
void SetHelpSettings(const THelpSettings& settings) { gSettings = settings; }
