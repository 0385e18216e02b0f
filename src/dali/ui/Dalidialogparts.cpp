#include "dali/ui/Dalidialogparts.h"

#include "dali/Dalitestpage.h"
#include "platform/Localtime.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPlainTextEdit>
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
