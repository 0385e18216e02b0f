#pragma once

// Message boxes, input boxes, file dialogs and the program's own modal dialogs. Every box and
// dialog of the program goes through these functions, so that a test answers them by replacing
// the handler instead of facing a modal window. Without a handler the Qt dialogs are shown.
//
// Boxes show their texts as plain text: device replies and fields of files end up in them, and
// a "<" in those must not turn into markup.

#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

enum class TMsgIcon { None, Information, Warning, Error, Question };
enum class TMsgButtons { Ok, YesNo };
enum class TMsgResult { Ok, Yes, No, Cancel };

struct TMessageBoxRequest {
    QString Text;
    QString Caption;
    TMsgIcon Icon = TMsgIcon::None;
    TMsgButtons Buttons = TMsgButtons::Ok;
    TMsgResult DefaultButton = TMsgResult::Ok;
    bool SelectableText = false;   // the user can select and copy the text (an address to copy)
};

using TMessageBoxHook = std::function<TMsgResult(QWidget* parent, const TMessageBoxRequest& request)>;

// Shows the box (or asks the handler) and returns the button chosen.
TMsgResult ShowMessageBox(QWidget* parent, const TMessageBoxRequest& request);
// The confirmation question of the commands: Yes/No, warning icon, No as the default button.
// True for Yes.
bool ConfirmWarning(QWidget* parent, const QString& text, const QString& caption);
// A box with the error icon and an OK button.
void ShowErrorBox(QWidget* parent, const QString& text, const QString& caption);
// Installs a handler (an empty one restores the Qt boxes); returns the one it replaces.
TMessageBoxHook SetMessageBoxHook(TMessageBoxHook handler);

enum class TFileDialogKind { Open, Save };

struct TFileDialogRequest {
    TFileDialogKind Kind = TFileDialogKind::Open;
    QString Title;
    // Description and pattern pairs joined by "|": "Brimlet Project|*.bpj".
    QString Filter;
    QString DefaultExt;        // appended (with a point) to a chosen name without extension
    QString FileName;          // preset name or folder
    bool FileMustExist = false;
    bool OverwritePrompt = false;
};

// Returns the chosen path, "" when cancelled.
using TFileDialogHook = std::function<QString(QWidget* parent, const TFileDialogRequest& request)>;
QString ShowFileDialog(QWidget* parent, const TFileDialogRequest& request);
TFileDialogHook SetFileDialogHook(TFileDialogHook handler);

// A one-line text entry with a caption, a prompt and a preset text, answered with OK or Cancel.
struct TInputBoxRequest {
    QString Caption;
    QString Prompt;
    QString Text; // preset in the entry, selected
};

// The text entered when OK was chosen (possibly empty), nullopt for Cancel.
using TInputBoxHook = std::function<std::optional<QString>(QWidget* parent, const TInputBoxRequest& request)>;
std::optional<QString> InputQuery(QWidget* parent, const QString& caption, const QString& prompt,
                                  const QString& text = QString());
// The answer, or the preset text on Cancel, for the commands that take Cancel as the preset.
QString InputBox(QWidget* parent, const QString& caption, const QString& prompt, const QString& text = QString());
TInputBoxHook SetInputBoxHook(TInputBoxHook handler);

// Runs one of the program's own modal dialogs and returns its result (QDialog::Accepted or
// QDialog::Rejected, or what the dialog passed to done()). A handler gets the dialog instead of
// a modal loop: it may fill the dialog's fields, press its buttons, and returns the result,
// which also becomes the dialog's result().
using TDialogHook = std::function<int(QDialog& dialog)>;
int ExecDialog(QDialog& dialog);
TDialogHook SetDialogHook(TDialogHook handler);

// "Brimlet Project|*.bpj" -> "Brimlet Project (*.bpj)" as Qt file dialogs take it.
QString QtFileFilter(const QString& filter);
