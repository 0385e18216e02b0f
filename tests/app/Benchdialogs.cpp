/*
 * Forwards to a TScriptedDialogs that only this unit has to know and copies its recorded requests
 * into plain records on each call, so a list already returned does not grow with later boxes.
 */
#include "Benchdialogs.h"

#include "support/ScriptedDialogs.h"

struct TBenchDialogs::TImpl {
    TScriptedDialogs Dialogs;
};

TBenchDialogs::TBenchDialogs() : Impl(std::make_unique<TImpl>()) {}
// Defined here, where TImpl is complete: unique_ptr cannot delete an incomplete type.
TBenchDialogs::~TBenchDialogs() = default;

void TBenchDialogs::ChooseFile(const QString& path) { Impl->Dialogs.ChooseFile(path); }

std::vector<TBenchBox> TBenchDialogs::Boxes() const
{
    std::vector<TBenchBox> boxes;
    for (const TMessageBoxRequest& box : Impl->Dialogs.Boxes)
        boxes.push_back({box.Text, box.Caption, box.Icon == TMsgIcon::Error});
    return boxes;
}

QStringList TBenchDialogs::FileDialogTitles() const
{
    QStringList titles;
    for (const TFileDialogRequest& request : Impl->Dialogs.FileDialogs)
        titles << request.Title;
    return titles;
}
