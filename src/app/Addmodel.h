#pragma once

// The add-model menu: one item per converter model the factory can create, grouped in the
// submenus of the main window's popup menu "MenuAddConverter". The menu is built from this table
// and every item runs the same command with its row.

#include <QString>
#include <cstdint>
#include <span>

class TBaseConverter;
class TLogging;
class TProjectTree;

struct TAddModelItem {
    uint8_t Submenu;          // index into AddModelSubmenus(); NoSubmenu for an entry of the menu itself
    const char* Name;         // component or action name (also the Qt object name)
    const char* Caption;
    int16_t TypeCode;
    bool SeparatorBefore;
    bool Hidden;
    const char* Hint;         // tooltip and status text; null: none
    const char* LogText;      // null: "Adding a " + caption + " to project"
    bool SetsTitle;           // the new converter's title := its model name
};

inline constexpr uint8_t NoSubmenu = 0xFF;

// "MBUS modules...", "DALI modules...", ... in menu order.
std::span<const char* const> AddModelSubmenus();
// All items, in menu order (submenu by submenu).
std::span<const TAddModelItem> AddModelItems();
// The entries of the popup menu itself, after its submenus: the older build's own model, whose
// entry is there for the models the edition creates and is hidden.
std::span<const TAddModelItem> AddModelMenuEntries();
// The item (of the submenus or the menu itself) of a component or action name; null when there
// is none.
const TAddModelItem* FindAddModelItem(const QString& name);

QString AddModelHint(const TAddModelItem& item);
QString AddModelLogText(const TAddModelItem& item);

// The model part of an add-model command: logs the item's text without a converter subject,
// creates the converter with the factory, sets its title where the item names one and selects
// its node. Returns the new converter. Raises what the factory raises.
TBaseConverter* AddModelToProject(TProjectTree& tree, const TAddModelItem& item, TLogging* log);

// Sets the title of the families that have one (KNX, KNX Modbus master, EnOcean); false for
// any other converter.
bool SetConverterTitle(TBaseConverter& converter, const QString& title);
