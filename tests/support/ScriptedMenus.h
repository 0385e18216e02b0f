#pragma once

// Answers the command menus of the pages from a script while it lives and keeps what was shown.
// A menu without a scripted answer is closed without a choice.
//
//   TScriptedMenus menus;
//   menus.Choose("SEQUENCE");   // the entry with this caption
//   menus.Dismiss();
//   ... run the command ...
//   EXPECT_EQ(menus.Shown.at(0), "_1LEDPopupMenu");

#include "comm/ui/Commandkit.h"

#include <QString>
#include <deque>
#include <optional>
#include <vector>

class TScriptedMenus {
public:
    TScriptedMenus();
    ~TScriptedMenus();
    TScriptedMenus(const TScriptedMenus&) = delete;
    TScriptedMenus& operator=(const TScriptedMenus&) = delete;

    void Choose(const QString& caption) { Answers.push_back(caption); }
    void Dismiss() { Answers.push_back(std::nullopt); }

    std::vector<QString> Shown;                  // object names of the menus, in order
    std::vector<std::vector<TPopupItem>> Items;  // their entries
    bool Missing = false;                        // a scripted caption was not in its menu

private:
    std::deque<std::optional<QString>> Answers;
    TPopupMenuHook Previous;
};
