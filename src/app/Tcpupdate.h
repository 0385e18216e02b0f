#pragma once

#include "platform/Httpclient.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// What the web update needs of the window that shows it (the splash window at start-up). Any
// member may be left empty; tests script them.
struct TWebUpdateUi {
    // Shows a status text (the splash window's status label) and repaints at once.
    std::function<void(const QString& text)> SetStatus;
    // The gauge follows the transfer: maximum = the byte total of the file ("Content-Length",
    // -1 when the server gave none), position = the bytes received so far.
    std::function<void(qint64 position, qint64 maximum)> SetGauge;
    // Lets the application process pending messages between steps.
    std::function<void()> Refresh;
    // A Yes/No question box with the question icon; true for Yes. When empty every question is
    // answered No, so nothing is fetched without the user's consent.
    std::function<bool(const QString& caption, const QString& text)> Ask;
};

// The two server paths the start-up asks, in this order.
inline constexpr char WebUpdatePathPrimary[] = "/tulk/software/files/";
inline constexpr char WebUpdatePathSecondary[] = "/tulk/pub_html/t/software/files/";

// Built-in values of the two settings of the update (section "Update" of the program's ini
// file, keys "Server" and "PublicKey"). The key is the maker's Ed25519 public key in hex; its
// secret half signs every file on the server and never leaves the maker.
inline constexpr char DefaultUpdateServer[] = "update.tulk.example";
inline constexpr char DefaultUpdatePublicKey[] =
    "01db63323e10d3a1f41f1e1126d7b237bcef4b07377eaa2daa026992937c8a95";

// Every file on the update server comes with a detached signature: the file's name plus this
// suffix, 64 raw bytes of Ed25519ph (libsodium's crypto_sign_init/update/final_create) over the
// signed message: the file's name as the update asks for it (UTF-8, no folder), one zero byte,
// then the file's bytes. A file signed under another name does not verify, so a server cannot
// hand one signed file out as another (the meter library as the extractor, say).
inline constexpr char SignatureSuffix[] = ".sig";
inline constexpr char ExtractorFileName[] = "Extractor.exe";
inline constexpr char ExtractorListFileName[] = "Extractor.txt";
// Largest file or signature the update fetches unless the setting "Update"/"MaxFileBytes" says
// otherwise: a server streaming without end must not fill the program's drive.
inline constexpr qint64 DefaultUpdateMaxFileBytes = 256LL * 1024 * 1024;

// How long each request of the update may take in all, however slowly the server answers (the
// idle time-outs alone restart on every byte). When one passes, the step fails as a failed
// download does and start-up goes on. Tests shorten them.
struct TUpdateDeadlines {
    int ProbeMs = 10000;
    int HeadMs = 20000;
    int GetMs = 300000;
};

// The update client of one run against one server path: asks the server which files are newer
// than the last update, asks the user, fetches the accepted files and their signatures into
// temporary files of the download folder and puts each in place only when its signature
// verifies with PublicKey.
class TTcpUpdate {
public:
    explicit TTcpUpdate(TWebUpdateUi ui = {});

    // "host[:port]" followed by the server path; every remote file name is appended to it.
    QString ServerPath;
    // Receives the downloads; ends with "/".
    QString DownloadFolder;
    // Entries still to be handled, in the order added (same index in all three lists).
    QStringList Files;
    QStringList Descriptions;
    QList<bool> SilentFlags;     // fetched without asking, never handed to the extractor
    QString RemoteFile;          // ServerPath + file name of the current request
    QString LocalFile;           // DownloadFolder + file name of the current download
    QDateTime ServerDate;        // "Date" header of the last verified download, local time; invalid = 0
    QByteArray PublicKey;        // 32 bytes
    TUpdateDeadlines Deadlines;
    qint64 MaxFileBytes = DefaultUpdateMaxFileBytes;
    // One text per download that failed or did not verify ("<description>: <reason>").
    QStringList Failures;

    void AddFile(const QString& fileName, const QString& description, bool silent);
    void SetStatus(const QString& text);

    // Probe: connects to the server's host and disconnects (Deadlines.ProbeMs).
    bool ConnectToServer();
    // HEAD RemoteFile (Deadlines.HeadMs): true when a "Last-Modified" header (exact spelling), minus one
    // day, lies after lastUpdate (an invalid lastUpdate: any such header counts).
    bool IsFileNewer(const QDateTime& lastUpdate);
    // GET RemoteFile and its signature (Deadlines.GetMs each, at most MaxFileBytes each) into a
    // temporary file; true when the signature verified for the file's name and the file replaced
    // LocalFile. On false LocalFile is untouched, the temporary file gone and error (when given)
    // says why.
    bool FetchFile(QString* error = nullptr);
    // Drops every entry that is not newer or that the user declines; false when the server
    // cannot be reached.
    bool CheckForUpdates(const QDateTime& lastUpdate);
    // Downloads every remaining entry; an entry that fails is dropped and noted in Failures,
    // then the silent entries are dropped. False when nothing could be downloaded at all (the
    // folder is missing) or any download failed.
    bool DownloadUpdates();

    // True when signature is PublicKey's signature of signedName and the bytes of fileName (the
    // signed message above).
    bool VerifyFile(const QString& fileName, const QString& signedName, const QByteArray& signature,
                    QString* error = nullptr) const;
    // Starts DownloadFolder + "Extractor.exe" with the running executable's path as its one
    // argument, as a process of its own (no shell), only when the file verifies against its
    // signature (the one kept beside it, else the server's). False with error when it did not
    // start.
    bool StartExtractor(const QString& executablePath, QString* error = nullptr);

    void Refresh();

private:
    void RemoveEntry(qsizetype index);

    TWebUpdateUi Ui;
    THttpClient Client_;
};

// One web-update run against a server path (WebUpdatePathPrimary, then WebUpdatePathSecondary
// at start-up). True means the program must end now: accepted files were fetched and verified,
// handed to the extractor, the extractor started, and the settings and the log were released.
// Never throws; a server that cannot be reached gives false. The start-up's one-argument
// WebUpdateRun(serverPath) builds ui from its splash window and calls this one.
bool WebUpdateRun(const QString& serverPath, const TWebUpdateUi& ui,
                  const TUpdateDeadlines& deadlines = TUpdateDeadlines());
