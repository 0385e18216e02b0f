#include "support/ScriptedDialogs.h"

TScriptedDialogs::TScriptedDialogs()
{
    PreviousBox = SetMessageBoxHook([this](QWidget*, const TMessageBoxRequest& request) {
        Boxes.push_back(request);
        if (Answers.empty())
            return request.DefaultButton;
        const TMsgResult result = Answers.front();
        Answers.pop_front();
        return result;
    });
    PreviousFile = SetFileDialogHook([this](QWidget*, const TFileDialogRequest& request) {
        FileDialogs.push_back(request);
        if (Files.empty())
            return QString();
        const QString path = Files.front();
        Files.pop_front();
        return path;
    });
}

TScriptedDialogs::~TScriptedDialogs()
{
    SetMessageBoxHook(std::move(PreviousBox));
    SetFileDialogHook(std::move(PreviousFile));
}
