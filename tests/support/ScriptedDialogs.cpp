/*
 * Puts a lambda in place of each of four dialog hooks and puts the earlier hooks back on
 * destruction. A lambda records the request before it takes the front of its own queue, so answers
 * are used up in the order scripted. The lambdas hold this object's address, so they must not
 * outlive it.
 */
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
    PreviousInput = SetInputBoxHook([this](QWidget*, const TInputBoxRequest& request) -> std::optional<QString> {
        InputBoxes.push_back(request);
        if (Inputs.empty())
            return std::nullopt;
        const std::optional<QString> answer = Inputs.front();
        Inputs.pop_front();
        return answer;
    });
    PreviousDialog = SetDialogHook([this](QDialog& dialog) {
        Dialogs.push_back(dialog.objectName());
        if (Scripts.empty())
            return int(QDialog::Rejected);
        // Moved out and popped before it runs, so a script that opens another dialog finds the
        // next script at the front.
        const TDialogScript script = std::move(Scripts.front());
        Scripts.pop_front();
        return script(dialog);
    });
}

TScriptedDialogs::~TScriptedDialogs()
{
    SetMessageBoxHook(std::move(PreviousBox));
    SetFileDialogHook(std::move(PreviousFile));
    SetInputBoxHook(std::move(PreviousInput));
    SetDialogHook(std::move(PreviousDialog));
}
