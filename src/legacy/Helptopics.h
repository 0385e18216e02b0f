#pragma once

// The older build's HELP buttons as data: per button the page that carries it, its log text and
// the tree level it needs; the topic comes from the selected converter's model (the help column
// of the model catalogue). And the help settings of the program's ini file, section "[Help]":
// "BaseAddress" (ends with its separator), "OwnHelp" (the program's own help page) and one key
// per topic, named as the topic, holding its page name.

#include <QHash>
#include <QString>

#include <cstdint>
#include <span>

class TIniFile;

struct THelpButtonRow {
    const char* Button;    // object name of the button
    const char* Page;      // object name of the page (or panel) that carries it
    const char* LogText;   // null: the click writes no log line
    int Level;             // tree level the selection must have; 0: nothing is tested. On
                           // level 2 (a meter, a lamp) the model's item topic is opened.
    const char* FixedTopic; // the topic of a button that reads no type code
};

std::span<const THelpButtonRow> HelpButtonRows();
const THelpButtonRow* FindHelpButton(const QString& button);
// The button's topic for a converter of the type code, null when its model has none.
const char* HelpTopicOf(const THelpButtonRow& row, int typeCode);

struct THelpSettings {
    QString BaseAddress;
    QString OwnHelp;
    QHash<QString, QString> Pages;   // topic -> page name (case as in the ini file's key)

    // The topic's page name; "none" for a topic whose key holds "none" or is empty.
    QString PageName(const QString& topic) const;
    // Base address followed directly by the page name; empty for "none".
    QString TopicAddress(const QString& topic) const;
    // The project tool bar's help address: the own help page, or for a German user the base
    // address without its final separator (the start page of the help pages).
    QString HelpCommandAddress(bool german) const;
};

// Reads the "[Help]" section; missing keys take the placeholder defaults (each topic's page
// named as the topic).
THelpSettings ReadHelpSettings(const TIniFile& ini);
// The settings the buttons use; set once at start.
const THelpSettings& HelpSettings();
void SetHelpSettings(const THelpSettings& settings);
