#pragma once

// Answers the program's message boxes, input boxes, file dialogs and own modal dialogs from a
// script while it lives, and keeps what was asked. A box without a scripted answer gets its
// default button; an input box without one is cancelled, a file dialog too, and a modal dialog
// is rejected.
//
//   TScriptedDialogs dialogs;
//   dialogs.Answer(TMsgResult::Yes);
//   dialogs.ChooseFile(path);
//   dialogs.EnterText("12");       // OK with "12"; EnterText("") is OK on an empty entry
//   dialogs.CancelInput();
//   dialogs.RunDialog([](QDialog& d) { /* fill fields */ return int(QDialog::Accepted); });
//   ... run the command ...
//   EXPECT_EQ(dialogs.Boxes.at(0).Caption, "NEW PROJECT");

#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class TScriptedDialogs {
public:
    TScriptedDialogs();
    ~TScriptedDialogs();
    TScriptedDialogs(const TScriptedDialogs&) = delete;
    TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

    void Answer(TMsgResult result) { Answers.push_back(result); }
    void ChooseFile(const QString& path) { Files.push_back(path); }
    void EnterText(const QString& text) { Inputs.push_back(text); }
    void CancelInput() { Inputs.push_back(std::nullopt); }
    // The script gets the dialog instead of a modal loop and returns its result.
    using TDialogScript = std::function<int(QDialog& dialog)>;
    void RunDialog(TDialogScript script) { Scripts.push_back(std::move(script)); }

    std::vector<TMessageBoxRequest> Boxes;
    std::vector<TFileDialogRequest> FileDialogs;
    std::vector<TInputBoxRequest> InputBoxes;
    std::vector<QString> Dialogs; // object names of the modal dialogs run, in order

private:
    std::deque<TMsgResult> Answers;
    std::deque<QString> Files;
    std::deque<std::optional<QString>> Inputs;
    std::deque<TDialogScript> Scripts;
    TMessageBoxHook PreviousBox;
    TFileDialogHook PreviousFile;
    TInputBoxHook PreviousInput;
    TDialogHook PreviousDialog;
};
