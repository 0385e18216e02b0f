#include "platform/ui/Urlopener.h"

#include <QDesktopServices>

namespace {

TUrlOpenHook gHook;
int gLanguage = -1; // -1: the system's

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
    const QUrl url(address, QUrl::StrictMode);
    if (gHook)
        gHook(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

TScopedUrlOpenHook::TScopedUrlOpenHook(TUrlOpenHook hook) : Previous(std::move(gHook)) { gHook = std::move(hook); }
TScopedUrlOpenHook::~TScopedUrlOpenHook() { gHook = std::move(Previous); }

QLocale::Language UserLanguage()
{
    return gLanguage >= 0 ? QLocale::Language(gLanguage) : QLocale::system().language();
}

TScopedUserLanguage::TScopedUserLanguage(QLocale::Language language) : Previous(gLanguage) { gLanguage = int(language); }
TScopedUserLanguage::~TScopedUserLanguage() { gLanguage = Previous; }
