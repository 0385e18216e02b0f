/*
 * Gives the commissioning dialogs a log writer, a help opener, a wait cursor and a base class that
 * ties holding the gateway to being shown. Activate runs on show or earlier and Deactivate on
 * hide; the Active flag turns a repeated call into a no-op. UserActionActive is shared with the
 * rest of the program, so the dialog lowers it only if it raised it itself.
 */
#include "dali/ui/Dalidialogparts.h"

#include "comm/ui/Useraction.h"
#include "dali/Daliconverter.h"
#include "dali/Dalitestpage.h"
#include "catalogue/Reconst.h"
#include "platform/Exception.h"
#include "platform/Localtime.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Urlopener.h"

#include <QApplication>
#include <QHideEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextCursor>

void PrependDaliLogLine(QPlainTextEdit* memo, const QString& text)
{
    const QString line = DaliLogStamp(LocalNow()) + QLatin1Char(':') + text;
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::Start);
    // The newline goes in only ahead of older text, so the first entry leaves no blank line below
    // it.
    cursor.insertText(memo->document()->isEmpty() ? line : line + QLatin1Char('\n'));
}

void OpenDaliHelpPage(const QString& address)
{
    // Anything but a web address is refused there and opens nothing.
    OpenWebAddress(address);
}

TDaliWaitCursor::TDaliWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TDaliWaitCursor::~TDaliWaitCursor() { QApplication::restoreOverrideCursor(); }

TDaliGatewayDialog::TDaliGatewayDialog(QWidget* parent) : QDialog(parent)
{
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TDaliGatewayDialog::SetConverter(TDaliConverter* converter)
{
    if (!isVisible())
        Converter = converter;
}

bool TDaliGatewayDialog::Activate()
{
    if (Active)
        return true;
    if (!Converter)
        return false;
    // Raised before FormActivate, because Deactivate returns early without it and a half-finished
    // activation would then keep the gateway open.
    Active = true;
    if (!UserActionActive) {
        UserActionActive = true;
        HoldsUserAction = true;
    }
    try {
        FormActivate();
        return true;
    } catch (...) {
        // On the usual path the dialog is still hidden here, so the box is put over its parent
        // instead.
        ShowErrorBox(isVisible() ? this : parentWidget(), CurrentExceptionText(), LoadResString(SError));
        Deactivate();
        return false;
    }
}

void TDaliGatewayDialog::Deactivate()
{
    if (!Active)
        return;
    FormDeactivate();
    ReleaseGateway();
}

void TDaliGatewayDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shown without the dialog command (which activates first): a gateway that cannot be reached
    // leaves nothing to work on, so the dialog goes again.
    if (!event->spontaneous() && !Activate())
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void TDaliGatewayDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        Deactivate();
}

bool TDaliGatewayDialog::ReleaseGateway()
{
    if (!Active)
        return false;
    // Lowered before the bus is touched, so a second call during the release does nothing.
    Active = false;
    constexpr int Broadcast = 2;
    try {
        if (Converter->IsOpen())
            Converter->WriteCommand(Broadcast, 0, 0, 0);
    } catch (...) {
        // A lost gateway still gets closed.
    }
    Converter->Close();
    if (HoldsUserAction) {
        UserActionActive = false;
        HoldsUserAction = false;
    }
    return true;
}
