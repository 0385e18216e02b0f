/*
 * Replaces the popup menu hook while the object lives: a menu is recorded, then answered with the
 * index of the first entry whose caption equals the next scripted one.
 */
#include "support/ScriptedMenus.h"

TScriptedMenus::TScriptedMenus()
{
    Previous = SetPopupMenuHook([this](const QString& name, const std::vector<TPopupItem>& items) -> std::optional<int> {
        Shown.push_back(name);
        Items.push_back(items);
        if (Answers.empty())
            return std::nullopt;
        const std::optional<QString> answer = Answers.front();
        Answers.pop_front();
        if (!answer)
            return std::nullopt;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].Caption == *answer)
                return int(i);
        // Tells a wrong caption from a scripted dismissal, which also returns nullopt.
        Missing = true;
        return std::nullopt;
    });
}

TScriptedMenus::~TScriptedMenus() { SetPopupMenuHook(std::move(Previous)); }
