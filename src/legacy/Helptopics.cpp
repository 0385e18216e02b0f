/*
 * Turns the name of a HELP button into the address of a help page. The name finds a table row, the
 * row and a converter's type code give a topic, and the topic's page name is appended to the base
 * address. ReadHelpSettings gathers the addresses and page names for every topic the table and the
 * model catalogue mention, and SetHelpSettings puts them in the one shared object that
 * HelpSettings hands out.
 */
#include "legacy/Helptopics.h"

#include "catalogue/Modelcatalogue.h"
#include "platform/Inifile.h"
#include "platform/Lookup.h"

#include <algorithm>
#include <iterator>

namespace {

const QString Section = QStringLiteral("Help");
const QString None = QStringLiteral("none");
// Placeholders until the maker's addresses are configured.
const QString DefaultBase = QStringLiteral("https://help.brimlet.invalid/wiki/");
const QString DefaultOwnHelp = QStringLiteral("https://help.brimlet.invalid/brimlet2020.html");

const THelpButtonRow ButtonRows[] = {
    {"Button4", "tsMBus", "m-bus meter help", 1, nullptr},
    {"Button5", "tsMBusMeter", "m-bus meter help", 2, nullptr},
    {"Button6", "tsDali", "DALI help", 1, nullptr},
    {"Button7", "tsDaliLamp", "DALI help", 2, nullptr},
    {"Button8", "tsDMX", "DMX help", 1, nullptr},
    {"Button9", "PortScanContainer", nullptr, 0, "PROJECT"}, // on the project page
    {"Button10", "ts2RI", "2RI help", 1, nullptr},
    // The EnOcean page shares the KNX button's handler and log text; its gateways have a topic
    // of their own.
    {"Button11", "tsKNX", "KNX help", 1, nullptr},
    {"Button11EO", "tsENOCEAN", "KNX help", 1, nullptr},
    {"Button12", "ts1RO", "1RO help", 1, nullptr},
    {"Button13", "ts1LED", "1LED help", 1, nullptr},
    {"help2RTD", "ts2RTD", "2RTD help", 1, nullptr},
    {"Button16", "tsBIGIOs", "16DI8RO help", 1, nullptr},
    {"Button500", "tsKNX_MBMASTER", "KNX MB/RTU MASTER help", 1, nullptr},
    {"Button4DI10", "ts4DI", "4DI help", 1, nullptr},
    {"ButtonSLIMIOs12", "tsSLIMIOs", "SLIMIOs help", 1, nullptr},
};

// Until SetHelpSettings runs, this holds empty strings and no pages, so a topic's address would be
// just the topic's own name.
THelpSettings gSettings;

} // namespace

std::span<const THelpButtonRow> HelpButtonRows() { return ButtonRows; }

const THelpButtonRow* FindHelpButton(const QString& button)
{
    return FindRowIf(ButtonRows, [&](const THelpButtonRow& r) { return button == QLatin1String(r.Button); });
}

const char* HelpTopicOf(const THelpButtonRow& row, int typeCode)
{
    // A fixed topic is returned before the catalogue is consulted, so the type code plays no part
    // for such a button.
    if (row.FixedTopic)
        return row.FixedTopic;
    const THelpTopics& topics = ModelCatalogue::Entry(typeCode).Help;
    return row.Level == 2 ? topics.Item : topics.Page;
}

QString THelpSettings::PageName(const QString& topic) const
{
    // The keys are stored in upper case, so the lookup ignores the topic's case. A topic without
    // an entry serves as its own page name.
    const QString page = Pages.value(topic.toUpper(), topic);
    return page.isEmpty() ? None : page;
}

QString THelpSettings::TopicAddress(const QString& topic) const
{
    const QString page = PageName(topic);
    return page == None ? QString() : BaseAddress + page;
}

QString THelpSettings::HelpCommandAddress(bool german) const
{
    if (!german)
        return OwnHelp;
    QString start = BaseAddress;
    // Only one separator goes: a base ending in "wiki/" gives "wiki".
    if (start.endsWith(QLatin1Char('/')) || start.endsWith(QLatin1Char('\\')))
        start.chop(1);
    return start;
}

THelpSettings ReadHelpSettings(const TIniFile& ini)
{
    THelpSettings s;
    s.BaseAddress = ini.ReadString(Section, QStringLiteral("BaseAddress"), DefaultBase);
    s.OwnHelp = ini.ReadString(Section, QStringLiteral("OwnHelp"), DefaultOwnHelp);
    // The ini key keeps the topic's spelling, which is also the default page name; only the hash
    // key is in upper case. A topic met again overwrites its entry, and a null topic adds nothing.
    auto read = [&](const char* topic) {
        if (!topic)
            return;
        const QString key = QLatin1String(topic);
        s.Pages.insert(key.toUpper(), ini.ReadString(Section, key, key));
    };
    for (const THelpButtonRow& row : ButtonRows)
        read(row.FixedTopic);
    for (const ModelCatalogueEntry& model : ModelCatalogue::Rows()) {
        read(model.Help.Page);
        read(model.Help.Item);
    }
    return s;
}

const THelpSettings& HelpSettings() { return gSettings; }
void SetHelpSettings(const THelpSettings& settings) { gSettings = settings; }
