/*
 * Runs the web update: finds the files that are newer on the server, downloads and verifies them,
 * and starts the extractor on the result. WebUpdateRun drives a TTcpUpdate in a fixed order:
 * AddFile, CheckForUpdates, DownloadUpdates, StartExtractor. The parallel lists Files,
 * Descriptions and SilentFlags carry the state; entries that drop out are removed on the way, so
 * what remains is what the extractor is given. A download takes its final place only after its
 * signature matches, and the last-update date is stored only after a run without failures.
 */
#include "app/Tcpupdate.h"

#include "app/Logging.h"
#include "app/Settings.h"
#include "platform/Diskfile.h"
#include "platform/Programfolder.h"
#include "platform/Textfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopedValueRollback>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <sodium.h>
#include <utility>

namespace {

// The flags act at different steps: WebUpdateRun reads AfterFirstUpdate while it builds the list,
// whereas Silent stays with the entry and steers CheckForUpdates and DownloadUpdates.
struct TUpdateFile {
    const char* Name;
    const char* Description;
    bool Silent;                 // fetched without asking, never handed to the extractor
    bool AfterFirstUpdate;       // offered only once a last-update time is stored
};

// The files of one run, in the order they are added (and downloaded); they are checked from
// the last to the first.
constexpr TUpdateFile kUpdateFiles[] = {
    {ExtractorFileName, "File extractor", true, false},
    {"Brimlet.zip", "Brimlet", false, true},
    {"MeterLibrary.zip", "M-Bus meter Database", false, false},
};

// Idle time-outs: the longest wait for the next bytes of an answer.
constexpr int kProbeTimeoutMs = 10000;
constexpr int kHeadTimeoutMs = 20000;
constexpr int kGetTimeoutMs = 300000;
// Upper bound for a signature read from disk or fetched; VerifyFile then demands the exact length.
constexpr qint64 kMaxSignatureBytes = 4096;

constexpr char kQuestionCaption[] = "Web update";
constexpr char kQuestionText[] = "There is an update for the %1 available!\nDo you want to install the update?";
constexpr char kStatusConnecting[] = "Connecting to update server...";
constexpr char kStatusSearching[] = "Searching for available updates...";
constexpr char kStatusLoading[] = "Loading update of %1...";
constexpr char kStatusFileFailed[] = "Update of %1 failed: %2";
constexpr char kStatusRunFailed[] = "Web update failed, the installed files are kept";
constexpr char kStatusExtractorFailed[] = "Web update failed: %1";
constexpr char kLogTag[] = "Web update";
constexpr char kLogFailedTag[] = "Web update failed";

QString Text(const char* text) { return QString::fromUtf8(text); }

// The value of a header line when its name is spelt exactly so (the update server's date rules
// recognise only that spelling); a null string otherwise.
QString ExactHeader(const QString& line, QLatin1String name)
{
    // The line must be longer than the name, or the colon test would read past its end.
    // "Last-Modified: x" gives "x", "last-modified: x" a null string.
    if (line.size() <= name.size() || !line.startsWith(name) || line[name.size()] != u':')
        return {};
    return line.mid(name.size() + 1).trimmed();
}

// The signature functions of libsodium, opened the first time a download is checked: start-up
// (and every run that fetches nothing) does without loading the library.
struct TSodium {
    int (*Init)() = nullptr;
    int (*SignInit)(crypto_sign_state*) = nullptr;
    int (*SignUpdate)(crypto_sign_state*, const unsigned char*, unsigned long long) = nullptr;
    int (*SignFinalVerify)(crypto_sign_state*, const unsigned char*, const unsigned char*) = nullptr;
};

// TFunction is deduced from the member passed in, so the cast follows the types declared in
// TSodium; dlsym cannot check that they fit the symbol.
template <typename TFunction>
bool Resolve(void* library, const char* name, TFunction& function)
{
    function = reinterpret_cast<TFunction>(dlsym(library, name));
    return function != nullptr;
}

const TSodium* Sodium()
{
    // The lambda runs once, as the initialiser of a static, so a failure lasts for the process:
    // later calls get null without another attempt. The library stays open because the stored
    // pointers lead into it.
    static const TSodium* const sodium = []() -> const TSodium* {
        void* library = dlopen(BRIMLET_SODIUM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        static TSodium functions;
        // sodium_init returns 1 when the library was already initialised, so only a negative
        // result counts as failure.
        if (!Resolve(library, "sodium_init", functions.Init) || !Resolve(library, "crypto_sign_init", functions.SignInit)
            || !Resolve(library, "crypto_sign_update", functions.SignUpdate)
            || !Resolve(library, "crypto_sign_final_verify", functions.SignFinalVerify)
            || functions.Init() < 0)
            return nullptr;
        return &functions;
    }();
    return sodium;
}

bool ReadSmallFile(const QString& fileName, QByteArray& bytes)
{
    QFile file(fileName);
    // A file over the limit is refused whole, not cut to size.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSignatureBytes)
        return false;
    bytes = file.readAll();
    return true;
}

QByteArray PublicKeyFromHex(const QString& text)
{
    const QString hex = text.trimmed();
    // The key has 32 bytes, so exactly 64 hex digits are required.
    if (hex.size() != 2 * crypto_sign_PUBLICKEYBYTES)
        return {};
    // QByteArray::fromHex skips characters that are not hex digits; without this check a mistyped
    // key would turn into a different, shorter one.
    for (const QChar c : hex) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return {};
    }
    return QByteArray::fromHex(hex.toLatin1());
}

} // namespace

TTcpUpdate::TTcpUpdate(TWebUpdateUi ui) : Ui(std::move(ui)) {}

void TTcpUpdate::AddFile(const QString& fileName, const QString& description, bool silent)
{
    // One file occupies the same index in all three lists, so they must be extended and cut
    // together; otherwise a name would get another file's description or silent flag.
    Files.append(fileName);
    Descriptions.append(description);
    SilentFlags.append(silent);
}

void TTcpUpdate::RemoveEntry(qsizetype index)
{
    Files.removeAt(index);
    Descriptions.removeAt(index);
    SilentFlags.removeAt(index);
}

void TTcpUpdate::SetStatus(const QString& text)
{
    if (Ui.SetStatus)
        Ui.SetStatus(text);
}

void TTcpUpdate::Refresh()
{
    if (Ui.Refresh)
        Ui.Refresh();
}

bool TTcpUpdate::ConnectToServer()
{
    SetStatus(Text(kStatusConnecting));
    const THttpTarget server = ParseHttpTarget(ServerPath);
    if (!server.Valid)
        return false;
    // Both limits stay set on the shared client, so each kind of request sets its own pair before
    // it runs.
    Client_.TimeoutMs = kProbeTimeoutMs;
    Client_.DeadlineMs = Deadlines.ProbeMs;
    return Client_.Probe(server.Host, server.Port);
}

// Asks for the headers of RemoteFile, which the caller sets beforehand. A failed request or an
// answer without a usable Last-Modified date counts as not newer, so CheckForUpdates drops the
// file without recording a failure.
bool TTcpUpdate::IsFileNewer(const QDateTime& lastUpdate)
{
    Client_.TimeoutMs = kHeadTimeoutMs;
    Client_.DeadlineMs = Deadlines.HeadMs;
    const THttpResponse response = Client_.Head(RemoteFile);
    if (!response.Ok)
        return false;
    for (const QString& line : response.HeaderLines) {
        const QString value = ExactHeader(line, QLatin1String("Last-Modified"));
        if (value.isNull())
            continue;
        // With a stored time of 10 May 12:00, a file modified on 11 May 11:00 is not newer, as a
        // day earlier is 10 May 11:00; one of 11 May 13:00 is. Without a stored time, a valid date
        // is enough.
        const QDateTime modified = ParseHttpDate(value);
        // A day of grace: the stored time is the server's clock at the last download.
        if (modified.isValid() && (!lastUpdate.isValid() || modified.addDays(-1) > lastUpdate))
            return true;
    }
    return false;
}

// Fetches RemoteFile to LocalFile, both set by DownloadUpdates before the call. The order is
// content, signature, check, rename; a return before the rename leaves the temporary file to its
// destructor, which deletes it.
bool TTcpUpdate::FetchFile(QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // The download lands beside its final place, so the file is replaced by one rename and
    // only once it is complete and signed; until then the installed file stays as it was.
    QTemporaryFile part(LocalFile + QStringLiteral(".XXXXXX.part"));
    if (!part.open())
        return fail(QStringLiteral("cannot create a file in %1: %2").arg(DownloadFolder, part.errorString()));

    Client_.TimeoutMs = kGetTimeoutMs;
    Client_.DeadlineMs = Deadlines.GetMs;
    Client_.Progress = [this](qint64 received, qint64 total) {
        if (Ui.SetGauge)
            Ui.SetGauge(received, total);
    };
    const THttpResponse response = Client_.Get(RemoteFile, &part, MaxFileBytes);
    // Cleared so that the signature request below does not move the gauge; the callback also holds
    // this object's pointer.
    Client_.Progress = {};
    if (!response.Ok)
        return fail(response.Error);
    QString why;
    if (!FinishWriting(part, response.BodyBytes, &why))
        return fail(QStringLiteral("cannot write the download: %1").arg(why));

    QBuffer signature;
    signature.open(QIODevice::WriteOnly);
    const THttpResponse signatureResponse =
        Client_.Get(RemoteFile + QLatin1String(SignatureSuffix), &signature, kMaxSignatureBytes);
    if (!signatureResponse.Ok)
        return fail(QStringLiteral("no signature (%1)").arg(signatureResponse.Error));
    // Signed for the name it is installed under, not merely by the maker.
    const QString name = QFileInfo(LocalFile).fileName();
    if (!VerifyFile(part.fileName(), name, signature.data(), &why))
        return fail(why);

    const bool extractor = name == QLatin1String(ExtractorFileName);
    // QTemporaryFile creates its file for the owner alone, so the rights of an installed file are
    // set here, before the rename makes it visible under its final name.
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (extractor)
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    part.setPermissions(permissions);
    part.close();
    // On POSIX systems std::rename replaces an existing target in one step, while QFile::rename
    // refuses to overwrite. Both names lie in the same folder, which keeps the move within one
    // file system.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(LocalFile).constData()) != 0)
        return fail(QStringLiteral("cannot replace %1: %2").arg(LocalFile, FileErrorText(errno)));
    // The file now belongs to its final place, so part gives up deleting it.
    part.setAutoRemove(false);
    // The extractor is checked again before every start; its signature stays beside it.
    if (extractor)
        WriteFileAtomically(LocalFile + QLatin1String(SignatureSuffix), signature.data());

    // Takes the date from the answer for the file itself, not for its signature. Each fetched file
    // may overwrite ServerDate, so the run ends with the last valid one.
    for (const QString& line : response.HeaderLines) {
        const QString date = ExactHeader(line, QLatin1String("Date"));
        if (!date.isNull() && ParseHttpDate(date).isValid())
            ServerDate = ParseHttpDate(date).toLocalTime();
    }
    return true;
}

// False means that the server was not reached; true with an empty Files means that there is
// nothing to fetch.
bool TTcpUpdate::CheckForUpdates(const QDateTime& lastUpdate)
{
    if (!ConnectToServer())
        return false;
    SetStatus(Text(kStatusSearching));
    // Runs backwards so that removing entry i does not shift the entries still to be visited.
    for (qsizetype i = Files.size() - 1; i >= 0; --i) {
        RemoteFile = ServerPath + Files[i];
        Refresh();
        if (!IsFileNewer(lastUpdate)) {
            RemoveEntry(i);
            continue;
        }
        if (!SilentFlags[i]) {
            // Without an Ask callback the answer counts as no, which leaves only silent files in
            // the list.
            const bool yes = Ui.Ask && Ui.Ask(Text(kQuestionCaption), Text(kQuestionText).arg(Descriptions[i]));
            if (!yes)
                RemoveEntry(i);
        }
    }
    return true;
}

bool TTcpUpdate::DownloadUpdates()
{
    if (!QFileInfo(DownloadFolder).isDir()) {
        Failures.append(QStringLiteral("the folder %1 does not exist").arg(DownloadFolder));
        return false;
    }
    bool allFetched = true;
    // The index advances only on success, since RemoveEntry moves the next file into place i. If
    // entry 1 of three fails, the former entry 2 is fetched next, again as entry 1.
    for (qsizetype i = 0; i < Files.size();) {
        Refresh();
        SetStatus(Text(kStatusLoading).arg(Descriptions[i]));
        RemoteFile = ServerPath + Files[i];
        LocalFile = DownloadFolder + Files[i];
        QString why;
        if (FetchFile(&why)) {
            ++i;
            continue;
        }
        allFetched = false;
        Failures.append(Descriptions[i] + QStringLiteral(": ") + why);
        SetStatus(Text(kStatusFileFailed).arg(Descriptions[i], why));
        RemoveEntry(i);
    }
    // Silent files leave the list even when fetched, because the names that remain are those
    // WebUpdateRun writes out for the extractor.
    for (qsizetype i = Files.size() - 1; i >= 0; --i)
        if (SilentFlags[i])
            RemoveEntry(i);
    return allFetched;
}

// Checks a signature made over signedName, a zero byte and the file's content, so one made for
// another file name does not match. It uses libsodium's multi-part calls, which accept only
// signatures made with the multi-part signing functions, not those of crypto_sign_detached.
bool TTcpUpdate::VerifyFile(const QString& fileName, const QString& signedName, const QByteArray& signature,
                            QString* error) const
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const TSodium* sodium = Sodium();
    if (!sodium)
        return fail(QStringLiteral("signature check unavailable"));
    if (PublicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return fail(QStringLiteral("no valid public key"));
    if (signature.size() != crypto_sign_BYTES)
        return fail(QStringLiteral("malformed signature"));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
    // The message is hashed as it is read, so a large file never stands in memory.
    crypto_sign_state state;
    sodium->SignInit(&state);
    // The zero byte ends the name; without it, name "ab" with content "c" and name "a" with
    // content "bc" would give the same message.
    const QByteArray name = signedName.toUtf8() + '\0';
    sodium->SignUpdate(&state, reinterpret_cast<const unsigned char*>(name.constData()), size_t(name.size()));
    char chunk[64 * 1024];
    for (;;) {
        const qint64 n = file.read(chunk, qint64(sizeof chunk));
        // A read error must end the check here, or the signature would be compared with only part
        // of the file.
        if (n < 0)
            return fail(QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
        if (n == 0)
            break;
        sodium->SignUpdate(&state, reinterpret_cast<const unsigned char*>(chunk), size_t(n));
    }
    const bool valid = sodium->SignFinalVerify(&state, reinterpret_cast<const unsigned char*>(signature.constData()),
                                               reinterpret_cast<const unsigned char*>(PublicKey.constData()))
                       == 0;
    return valid ? true : fail(QStringLiteral("signature does not match"));
}

// Verifies the extractor on disk before starting it, first against the signature stored beside it,
// then against one fetched from the server. The fetched one is also tried when the stored one does
// not match.
bool TTcpUpdate::StartExtractor(const QString& executablePath, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString program = DownloadFolder + QLatin1String(ExtractorFileName);
    if (!QFileInfo(program).isFile())
        return fail(QStringLiteral("%1 is missing").arg(program));

    const QString signatureFile = program + QLatin1String(SignatureSuffix);
    QByteArray signature;
    const QString name = QLatin1String(ExtractorFileName);
    // No reason is collected here, since a failure leads to the second attempt, whose reason is
    // the one reported.
    bool verified = ReadSmallFile(signatureFile, signature) && VerifyFile(program, name, signature);
    if (!verified) {
        // A copy installed without its signature: the server's signature must fit it.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        Client_.TimeoutMs = kGetTimeoutMs;
        Client_.DeadlineMs = Deadlines.GetMs;
        const THttpResponse response = Client_.Get(ServerPath + QLatin1String(ExtractorFileName)
                                                       + QLatin1String(SignatureSuffix),
                                                   &buffer, kMaxSignatureBytes);
        // Starts as the transfer error; if the transfer worked, VerifyFile replaces it with its
        // own reason.
        QString why = response.Error;
        verified = response.Ok && VerifyFile(program, name, buffer.data(), &why);
        if (!verified)
            return fail(QStringLiteral("%1 is not signed (%2)").arg(QLatin1String(ExtractorFileName), why));
        // Stored so that the next start can verify without asking the server.
        WriteFileAtomically(signatureFile, buffer.data());
    }
    // Started directly with an argument list: the path reaches the extractor as one argument
    // whatever it contains.
    if (!QProcess::startDetached(program, {executablePath}, DownloadFolder))
        return fail(QStringLiteral("%1 could not be started").arg(QLatin1String(ExtractorFileName)));
    return true;
}

// Returns true only when the extractor has been started; TSettings and TLogging are released by
// then. Other outcomes return false, whether nothing was newer, the user declined or a step
// failed, and the reason of a failed download or start goes to the log.
bool WebUpdateRun(const QString& serverPath, const TWebUpdateUi& ui, const TUpdateDeadlines& deadlines)
{
    // The waits process events; a second run started from one of them would share the files.
    static bool running = false;
    if (running)
        return false;
    // Resets running on each way out, exceptions included.
    QScopedValueRollback guard(running, true);
    try {
        TSettings* settings = TSettings::Instance();
        TLogging* log = TLogging::Instance();
        TTcpUpdate update(ui);
        update.Deadlines = deadlines;
        // A limit of 0 means no usable setting, so the limit update already has stays in force.
        if (const qint64 limit = settings->GetUpdateMaxFileBytes(); limit > 0)
            update.MaxFileBytes = limit;

        QString server = settings->GetUpdateServer().trimmed();
        if (server.isEmpty())
            server = QLatin1String(DefaultUpdateServer);
        QString keyText = settings->GetUpdatePublicKey().trimmed();
        if (keyText.isEmpty())
            keyText = QLatin1String(DefaultUpdatePublicKey);
        // An unusable key setting gives an empty array and stops the run below; the built-in key
        // stands in only for an empty setting.
        update.PublicKey = PublicKeyFromHex(keyText);
        if (update.PublicKey.isEmpty() || !ParseHttpHost(server).Valid) {
            const QString why = update.PublicKey.isEmpty() ? QStringLiteral("invalid update key setting")
                                                           : QStringLiteral("invalid update server setting");
            log->LogText(nullptr, QLatin1String(kLogFailedTag), why);
            update.SetStatus(Text(kStatusExtractorFailed).arg(why));
            return false;
        }
        // File names are appended to ServerPath without a separator, so serverPath must bring its
        // own slashes.
        update.ServerPath = server + serverPath;
        update.DownloadFolder = ProgramFolder() + u'/';

        // While this is invalid, entries marked AfterFirstUpdate stay out of the list.
        const QDateTime lastUpdate = settings->GetLastUpdate();
        for (const TUpdateFile& file : kUpdateFiles)
            if (!file.AfterFirstUpdate || lastUpdate.isValid())
                update.AddFile(QString::fromUtf8(file.Name), QString::fromUtf8(file.Description), file.Silent);

        // With nothing left to fetch, the stored date stays as it was, so a file just declined is
        // offered again by the next run.
        if (!update.CheckForUpdates(lastUpdate) || update.Files.isEmpty())
            return false;

        bool complete = update.DownloadUpdates();
        // Only the files that arrived and verified are handed over.
        QString listError;
        // Written after failures too; a list that cannot be written makes the run incomplete, so
        // the extractor is not started.
        if (!WriteTextLines(update.DownloadFolder + QLatin1String(ExtractorListFileName), update.Files,
                            EncodingUtf8, &listError)) {
            update.Failures.append(QStringLiteral("%1: %2").arg(QLatin1String(ExtractorListFileName), listError));
            complete = false;
        }
        for (const QString& description : std::as_const(update.Descriptions))
            log->LogText(nullptr, QLatin1String(kLogTag), description);
        for (const QString& failure : std::as_const(update.Failures))
            log->LogText(nullptr, QLatin1String(kLogFailedTag), failure);
        if (!complete) {
            // Nothing is stored, so the next start offers the same files again.
            update.SetStatus(Text(kStatusRunFailed));
            return false;
        }
        // Only silent files were fetched: there is nothing to unpack, so the date is stored
        // without starting the extractor.
        if (update.Files.isEmpty()) {
            settings->SetLastUpdate(update.ServerDate);
            return false;
        }
        QString why;
        if (!update.StartExtractor(QCoreApplication::applicationFilePath(), &why)) {
            log->LogText(nullptr, QLatin1String(kLogFailedTag), why);
            update.SetStatus(Text(kStatusExtractorFailed).arg(why));
            return false;
        }
        // Must come after the start, so that a failed one keeps the old date, and before Release,
        // which writes the value to disk and deletes the object settings points to.
        settings->SetLastUpdate(update.ServerDate);
        update.Refresh();
        TSettings::Release();
        TLogging::Release();
        return true;
    } catch (...) {
        // An exception from any step above ends here as a run without an update.
        return false;
    }
}
