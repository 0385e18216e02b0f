#include "platform/Dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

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
    QMessageBox box(QtIcon(request.Icon), request.Caption, request.Text, QMessageBox::NoButton, parent);
    if (request.Buttons == TMsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(request.DefaultButton == TMsgResult::Yes ? QMessageBox::Yes : QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    switch (box.exec()) {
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
    dialog.setFileMode(request.Kind == TFileDialogKind::Open && request.FileMustExist ? QFileDialog::ExistingFile
                                                                                       : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.DefaultExt);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.OverwritePrompt);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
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
    return ShowMessageBox(parent, {text, caption, TMsgIcon::Warning, TMsgButtons::YesNo, TMsgResult::No})
        == TMsgResult::Yes;
}

void ShowErrorBox(QWidget* parent, const QString& text, const QString& caption)
{
    ShowMessageBox(parent, {text, caption, TMsgIcon::Error, TMsgButtons::Ok, TMsgResult::Ok});
}

TMessageBoxHook SetMessageBoxHook(TMessageBoxHook handler)
{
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

QString QtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
    return filters.join(QStringLiteral(";;"));
}
