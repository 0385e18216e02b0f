#include "platform/ui/Urlopener.h"

#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDesktopServices>

namespace {

TUrlOpenHook gHook;
int gLanguage = -1; // -1: the system's

// Hands the URL to the desktop; where no program takes it, the box shows `shown` (what the user
// copies) and says which kind of program was missing.
void OpenOnDesktop(const QUrl& url, const QString& shown, const QString& program)
{
    if (gHook ? gHook(url) : QDesktopServices::openUrl(url))
        return;
    TMessageBoxRequest box;
    box.Caption = QStringLiteral("Open address");
    box.Text = QStringLiteral("No %1 could be started for this address:\n\n%2\n\nYou can copy the address from here.")
                   .arg(program, shown);
    box.Icon = TMsgIcon::Warning;
    box.SelectableText = true;
    ShowMessageBox(QApplication::activeWindow(), box);
}

} // namespace

bool IsWebAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool OpenWebAddress(const QString& address, QString* error)
{
    if (!IsWebAddress(address)) {
        if (error)
            *error = QStringLiteral("Not a web address: %1").arg(address);
        return false;
    }
    OpenOnDesktop(QUrl(address, QUrl::StrictMode), address, QStringLiteral("web browser"));
    return true;
}

void OpenMailAddress(const QString& address)
{
    OpenOnDesktop(QUrl(QStringLiteral("mailto:") + address), address, QStringLiteral("mail program"));
}

TScopedUrlOpenHook::TScopedUrlOpenHook(TUrlOpenHook hook, int) : Previous(std::move(gHook)) { gHook = std::move(hook); }
TScopedUrlOpenHook::~TScopedUrlOpenHook() { gHook = std::move(Previous); }

QLocale::Language UserLanguage()
{
    return gLanguage >= 0 ? QLocale::Language(gLanguage) : QLocale::system().language();
}

TScopedUserLanguage::TScopedUserLanguage(QLocale::Language language) : Previous(gLanguage) { gLanguage = int(language); }
TScopedUserLanguage::~TScopedUserLanguage() { gLanguage = Previous; }
