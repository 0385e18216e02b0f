#include "dali/ui/Dalidialogparts.h"

#include "comm/ui/Useraction.h"
#include "dali/Daliconverter.h"
#include "dali/Dalitestpage.h"
#include "platform/Localtime.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHideEvent>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTextCursor>
#include <QUrl>

void PrependDaliLogLine(QPlainTextEdit* memo, const QString& text)
{
    const QString line = DaliLogStamp(LocalNow()) + QLatin1Char(':') + text;
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(memo->document()->isEmpty() ? line : line + QLatin1Char('\n'));
}

void OpenDaliHelpPage(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return;
    QDesktopServices::openUrl(url);
}

TDaliWaitCursor::TDaliWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TDaliWaitCursor::~TDaliWaitCursor() { QApplication::restoreOverrideCursor(); }

void TDaliGatewayDialog::SetConverter(TDaliConverter* converter)
{
    if (!isVisible())
        Converter = converter;
}

void TDaliGatewayDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormActivate();
}

void TDaliGatewayDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        FormDeactivate();
}

bool TDaliGatewayDialog::HoldGateway()
{
    if (!Converter)
        return false;
    Active = true;
    if (!UserActionActive) {
        UserActionActive = true;
        HoldsUserAction = true;
    }
    return true;
}

bool TDaliGatewayDialog::ReleaseGateway()
{
    if (!Active)
        return false;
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
