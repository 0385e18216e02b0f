#pragma once

// Answers the program's message boxes and file dialogs from a script while it lives, and keeps
// what was asked. A box without a scripted answer gets its default button; a file dialog
// without one is cancelled.
//
//   TScriptedDialogs dialogs;
//   dialogs.Answer(TMsgResult::Yes);
//   dialogs.ChooseFile(path);
//   ... run the command ...
//   EXPECT_EQ(dialogs.Boxes.at(0).Caption, "NEW PROJECT");

#include "platform/Dialogs.h"

#include <QString>
#include <deque>
#include <vector>

class TScriptedDialogs {
public:
    TScriptedDialogs();
    ~TScriptedDialogs();
    TScriptedDialogs(const TScriptedDialogs&) = delete;
    TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

    void Answer(TMsgResult result) { Answers.push_back(result); }
    void ChooseFile(const QString& path) { Files.push_back(path); }

    std::vector<TMessageBoxRequest> Boxes;
    std::vector<TFileDialogRequest> FileDialogs;

private:
    std::deque<TMsgResult> Answers;
    std::deque<QString> Files;
    TMessageBoxHook PreviousBox;
    TFileDialogHook PreviousFile;
};
