/*
 * Shows message boxes, file dialogs, text entries and other modal dialogs, each through a
 * replaceable handler. A public function first asks the handler stored for its kind and builds the
 * Qt widget only when that handler is empty. The widgets built here run through ExecDialog as
 * well, so a dialog handler alone can answer them too. The handlers are process-wide state without
 * a lock, and each setter hands back the previous one so that a caller can restore it.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/Plainlabel.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace {

// Returns a reference, so the same function serves to read and to replace the handler. The static
// is constructed on the first call, which lets other static initialisers install a handler early.
TMessageBoxHook& MessageBoxHook()
{
    static TMessageBoxHook handler;
    return handler;
}

TFileDialogHook& FileDialogHook()
{
    static TFileDialogHook handler;
    return handler;
}

TInputBoxHook& InputBoxHook()
{
    static TInputBoxHook handler;
    return handler;
}

TDialogHook& DialogHook()
{
    static TDialogHook handler;
    return handler;
}

QMessageBox::Icon QtIcon(TMsgIcon icon)
{
    switch (icon) {
    case TMsgIcon::Information: return QMessageBox::Information;
    case TMsgIcon::Warning: return QMessageBox::Warning;
    case TMsgIcon::Error: return QMessageBox::Critical;
    case TMsgIcon::Question: return QMessageBox::Question;
    case TMsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

TMsgResult QtMessageBox(QWidget* parent, const TMessageBoxRequest& request)
{
    QMessageBox box(QtIcon(request.Icon), ShownStart(request.Caption, ShownTextLength), ShownStart(request.Text, ShownMessageLength),
                    QMessageBox::NoButton, parent);
    // Qt's default, AutoText, would guess from the content whether to render markup.
    box.setTextFormat(Qt::PlainText);
    if (request.SelectableText)
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (request.Buttons == TMsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Anything but Yes selects No, including the request's initial value Ok.
        box.setDefaultButton(request.DefaultButton == TMsgResult::Yes ? QMessageBox::Yes : QMessageBox::No);
        // Escape and closing the window answer No, so they do not come back as Cancel.
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // The result has to be a QMessageBox button value. A dialog handler that returns
    // QDialog::Accepted (1) matches no case and yields Cancel.
    switch (ExecDialog(box)) {
    case QMessageBox::Yes: return TMsgResult::Yes;
    case QMessageBox::No: return TMsgResult::No;
    case QMessageBox::Ok: return TMsgResult::Ok;
    default: return TMsgResult::Cancel;
    }
}

QString QtFileDialog(QWidget* parent, const TFileDialogRequest& request)
{
    QFileDialog dialog(parent, request.Title, request.FileName, QtFileFilter(request.Filter));
    dialog.setAcceptMode(request.Kind == TFileDialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // FileMustExist counts only for Open; a Save request may always name a new file.
    dialog.setFileMode(request.Kind == TFileDialogKind::Open && request.FileMustExist ? QFileDialog::ExistingFile
                                                                                       : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.DefaultExt);
    // Qt's option is the negative of the request's flag, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.OverwritePrompt);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    // Accepting with nothing selected counts as cancelling.
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

std::optional<QString> QtInputBox(QWidget* parent, const TInputBoxRequest& request)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("InputBox"));
    dialog.setWindowTitle(request.Caption);
    // The dialog owns its child widgets and deletes them when it leaves scope. Their object names
    // let a dialog handler reach them with findChild.
    auto* prompt = new QLabel(request.Prompt, &dialog);
    prompt->setObjectName(QStringLiteral("Prompt"));
    prompt->setTextFormat(Qt::PlainText);
    prompt->setWordWrap(true);
    auto* edit = new QLineEdit(request.Text, &dialog);
    edit->setObjectName(QStringLiteral("Edit"));
    edit->selectAll();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(prompt);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    // Measured in the dialog's font, so the width follows the font size.
    dialog.setMinimumWidth(dialog.fontMetrics().averageCharWidth() * 50);
    if (ExecDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    return edit->text();
}

} // namespace

TMsgResult ShowMessageBox(QWidget* parent, const TMessageBoxRequest& request)
{
    if (const TMessageBoxHook& handler = MessageBoxHook())
        return handler(parent, request);
    return QtMessageBox(parent, request);
}

bool ConfirmWarning(QWidget* parent, const QString& text, const QString& caption)
{
    // Every answer other than Yes, such as Cancel from a handler, means no.
    return ShowMessageBox(parent, {text, caption, TMsgIcon::Warning, TMsgButtons::YesNo, TMsgResult::No})
        == TMsgResult::Yes;
}

void ShowErrorBox(QWidget* parent, const QString& text, const QString& caption)
{
    ShowMessageBox(parent, {text, caption, TMsgIcon::Error, TMsgButtons::Ok, TMsgResult::Ok});
}

TMessageBoxHook SetMessageBoxHook(TMessageBoxHook handler)
{
    // The moved-from handler has an unspecified state, so it is assigned anew at once.
    TMessageBoxHook previous = std::move(MessageBoxHook());
    MessageBoxHook() = std::move(handler);
    return previous;
}

QString ShowFileDialog(QWidget* parent, const TFileDialogRequest& request)
{
    QString path;
    if (const TFileDialogHook& handler = FileDialogHook())
        path = handler(parent, request);
    else
        path = QtFileDialog(parent, request);
    // Applies to a handler's answer as well. With DefaultExt "bpj", "plan" becomes "plan.bpj",
    // while "plan.v2" already has a suffix and stays. An empty path stays empty, since it means
    // cancelled.
    if (!path.isEmpty() && !request.DefaultExt.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += u'.' + request.DefaultExt;
    return path;
}

TFileDialogHook SetFileDialogHook(TFileDialogHook handler)
{
    TFileDialogHook previous = std::move(FileDialogHook());
    FileDialogHook() = std::move(handler);
    return previous;
}

std::optional<QString> InputQuery(QWidget* parent, const QString& caption, const QString& prompt,
                                  const QString& text)
{
    const TInputBoxRequest request{caption, prompt, text};
    if (const TInputBoxHook& handler = InputBoxHook())
        return handler(parent, request);
    return QtInputBox(parent, request);
}

QString InputBox(QWidget* parent, const QString& caption, const QString& prompt, const QString& text)
{
    // Only Cancel brings back the preset; an entry emptied and accepted returns the empty text.
    return InputQuery(parent, caption, prompt, text).value_or(text);
}

TInputBoxHook SetInputBoxHook(TInputBoxHook handler)
{
    TInputBoxHook previous = std::move(InputBoxHook());
    InputBoxHook() = std::move(handler);
    return previous;
}

int ExecDialog(QDialog& dialog)
{
    if (const TDialogHook& handler = DialogHook()) {
        const int result = handler(dialog);
        // Keeps dialog.result() equal to the returned value for callers that read it later.
        // setResult neither closes the dialog nor emits accepted or rejected.
        dialog.setResult(result);
        return result;
    }
    return dialog.exec();
}

TDialogHook SetDialogHook(TDialogHook handler)
{
    TDialogHook previous = std::move(DialogHook());
    DialogHook() = std::move(handler);
    return previous;
}

QString QtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Takes the parts two at a time and drops a last description without a pattern.
    // "Project|*.bpj;*.bak|All|*" gives "Project (*.bpj *.bak);;All (*)". The pattern is copied
    // because replace changes the string in place.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
    return filters.join(QStringLiteral(";;"));
}
