#pragma once

// The one way the program hands an address to the desktop: a web address to the web browser, a
// mail address to the mail program. Settings supply these addresses, so only a valid http or
// https URL with a host is opened as a web address; anything else (a file, a bare program name,
// another scheme) is refused, never passed to the desktop's "open". Where the desktop has no
// program for the address (no browser, no mail program, no opener at all), a box says so and
// shows the address as text the user can select and copy. The desktop's opener runs beside the
// program and answers when it ends: the box comes then, and the program never waits for it.

#include <QLocale>
#include <QString>
#include <QUrl>

#include <functional>
#include <type_traits>
#include <utility>

// False, with *error set ("Not a web address: <address>"), only for an address refused as no web
// address. An address the desktop cannot open is shown to the user in the box.
bool OpenWebAddress(const QString& address, QString* error = nullptr);

// A new mail to the address in the desktop's mail program, or the box with the address.
void OpenMailAddress(const QString& address);

// True for an address OpenWebAddress would open.
bool IsWebAddress(const QString& address);

// The desktop's openers started and not yet ended (tests wait for their answer).
int OpenersRunning();

// Tests: the hook receives the URL instead of the desktop while it is installed, and answers as
// the desktop does, true when a program took the address. A hook that answers nothing stands
// for a desktop that opens everything. An empty hook gives the desktop back for its scope.
using TUrlOpenHook = std::function<bool(const QUrl& url)>;
class TScopedUrlOpenHook {
public:
    template <class F>
    explicit TScopedUrlOpenHook(F hook) : TScopedUrlOpenHook(Answering(std::move(hook)), 0)
    {
    }
    ~TScopedUrlOpenHook();
    TScopedUrlOpenHook(const TScopedUrlOpenHook&) = delete;
    TScopedUrlOpenHook& operator=(const TScopedUrlOpenHook&) = delete;
private:
    TScopedUrlOpenHook(TUrlOpenHook hook, int);
    template <class F> static TUrlOpenHook Answering(F hook)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<F&, const QUrl&>>)
            return [hook = std::move(hook)](const QUrl& url) mutable {
                hook(url);
                return true;
            };
        else
            return TUrlOpenHook(std::move(hook));
    }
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
