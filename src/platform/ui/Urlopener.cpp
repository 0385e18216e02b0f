#include "platform/ui/Urlopener.h"

#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QProcess>

#include <unistd.h>

namespace {

TUrlOpenHook gHook;
int gLanguage = -1; // -1: the system's
int gOpenersRunning = 0;

void ShowNotOpened(const QString& shown, const QString& program)
{
    TMessageBoxRequest box;
    box.Caption = QStringLiteral("Open address");
    box.Text = QStringLiteral("No %1 could be started for this address:\n\n%2\n\nYou can copy the address from here.")
                   .arg(program, shown);
    box.Icon = TMsgIcon::Warning;
    box.SelectableText = true;
    ShowMessageBox(QApplication::activeWindow(), box);
}

// One run of the desktop's opener. The opener itself says whether a program took the address,
// by its exit status: it ends once it has handed the address on (or, with some desktops, when
// the browser it started ends), so the program never waits for it. Its standard channels go to
// the null device and it runs in a session of its own: a browser it starts holds no pipe to this
// program and gets no signal meant for it, and lives on when this program ends, even though
// this program's end stops an opener still running.
class TOpenerRun : public QProcess {
public:
    TOpenerRun(const QUrl& url, const QString& shown, const QString& program)
        : QProcess(QCoreApplication::instance()), Shown(shown), Program(program)
    {
        setProgram(QStringLiteral("xdg-open"));
        setArguments({QString::fromLatin1(url.toEncoded())});
        setStandardInputFile(QProcess::nullDevice());
        setStandardOutputFile(QProcess::nullDevice());
        setStandardErrorFile(QProcess::nullDevice());
        setChildProcessModifier([] { ::setsid(); });
        connect(this, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            Ended(status == QProcess::NormalExit && code == 0);
        });
        connect(this, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                Ended(false);
        });
        ++gOpenersRunning;
    }
    ~TOpenerRun() override
    {
        if (!Done)
            --gOpenersRunning;
        if (state() == QProcess::NotRunning)
            return;
        // The program ends: no box any more, and Qt's own stop without its warning.
        blockSignals(true);
        kill();
        waitForFinished(1000);
    }

private:
    void Ended(bool opened)
    {
        if (Done)
            return;
        Done = true;
        --gOpenersRunning;
        if (!opened)
            ShowNotOpened(Shown, Program);
        deleteLater();
    }

    const QString Shown;
    const QString Program;
    bool Done = false;
};

// Hands the URL to the desktop; where no program takes it, the box shows `shown` (what the user
// copies) and says which kind of program was missing. Web and mail addresses alike go to
// xdg-open, as Qt's own desktop services on Linux hand them on.
void OpenOnDesktop(const QUrl& url, const QString& shown, const QString& program)
{
    if (gHook) {
        if (!gHook(url))
            ShowNotOpened(shown, program);
        return;
    }
    (new TOpenerRun(url, shown, program))->start();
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

int OpenersRunning() { return gOpenersRunning; }

TScopedUrlOpenHook::TScopedUrlOpenHook(TUrlOpenHook hook, int) : Previous(std::move(gHook)) { gHook = std::move(hook); }
TScopedUrlOpenHook::~TScopedUrlOpenHook() { gHook = std::move(Previous); }

QLocale::Language UserLanguage()
{
    return gLanguage >= 0 ? QLocale::Language(gLanguage) : QLocale::system().language();
}

TScopedUserLanguage::TScopedUserLanguage(QLocale::Language language) : Previous(gLanguage) { gLanguage = int(language); }
TScopedUserLanguage::~TScopedUserLanguage() { gLanguage = Previous; }
