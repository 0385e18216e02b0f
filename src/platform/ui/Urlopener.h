#pragma once

// The one way the program hands an address to the desktop's web browser. Settings supply these
// addresses, so only a valid http or https URL with a host is opened; anything else (a file, a
// bare program name, another scheme) is refused, never passed to the desktop's "open".

#include <QLocale>
#include <QString>
#include <QUrl>

#include <functional>

// True when the address was handed to the desktop; false with *error set ("Not a web
// address: <address>") when it was refused. The desktop's own result is not examined.
bool OpenWebAddress(const QString& address, QString* error = nullptr);

// True for an address OpenWebAddress would open.
bool IsWebAddress(const QString& address);

// Tests: the hook receives the URL instead of the desktop while it is installed.
using TUrlOpenHook = std::function<void(const QUrl& url)>;
class TScopedUrlOpenHook {
public:
    explicit TScopedUrlOpenHook(TUrlOpenHook hook);
    ~TScopedUrlOpenHook();
    TScopedUrlOpenHook(const TScopedUrlOpenHook&) = delete;
    TScopedUrlOpenHook& operator=(const TScopedUrlOpenHook&) = delete;
private:
    TUrlOpenHook Previous;
};

// The user's language as the system reports it (the help command picks its address by it);
// tests fix it for a scope.
QLocale::Language UserLanguage();
class TScopedUserLanguage {
public:
    explicit TScopedUserLanguage(QLocale::Language language);
    ~TScopedUserLanguage();
    TScopedUserLanguage(const TScopedUserLanguage&) = delete;
    TScopedUserLanguage& operator=(const TScopedUserLanguage&) = delete;
private:
    int Previous;
};
