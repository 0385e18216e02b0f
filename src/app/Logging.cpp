#include "app/Logging.h"
#include "platform/Edition.h"

#include <QLocale>

#include "platform/Programfolder.h"
#include "platform/Textfile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

TLogging* gInstance = nullptr;

TLogging::TDeviceIndexFunction& DeviceIndexFunction()
{
    static TLogging::TDeviceIndexFunction function;
    return function;
}

constexpr int kPurgeDays = 30;
// Left in a log folder by a run whose lines could not be written; the next start reports it.
constexpr char kLostLinesMarker[] = "log-lines-lost.txt";

// Only the log's own day files are purged: the folder may be the program folder, where other
// programs' *.log files live.
bool IsDayFileName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}_\\d{2}_\\d{2}\\.log$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

// Whole days between two local times, counted on the wall clock (a daylight-saving change does
// not move a file across the limit).
qint64 WholeDaysBetween(const QDateTime& a, const QDateTime& b)
{
    const QDateTime wallA(a.date(), a.time(), Qt::UTC);
    const QDateTime wallB(b.date(), b.time(), Qt::UTC);
    return std::llabs(wallA.msecsTo(wallB)) / (24LL * 60 * 60 * 1000);
}

QString OneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// A folder the log can live in: it exists (or could be made) and a file can be created there.
bool UsableFolder(const QString& folder, bool create)
{
    if (create && !QFileInfo(folder).exists())
        QDir().mkpath(folder);
    return IsFolderWritable(folder);
}

struct TLogFolder {
    QString Folder;
    bool Create;
};

// "Log" beside the executable, else the executable's folder itself; an installed copy whose
// folder is read-only uses the same two places in the user's data folder.
QList<TLogFolder> LogFolders()
{
    const QString program = ProgramFolder();
    const QString user = UserDataFolder();
    return {{program + QStringLiteral("/Log"), true},
            {program, false},
            {user + QStringLiteral("/Log"), true},
            {user, false}};
}

// Whether a run left the note that its lines could not be written, and the reason it gives. The
// note is removed once read, so it is reported once.
bool TakeLostLinesNote(QString& reason)
{
    bool found = false;
    for (const TLogFolder& f : LogFolders()) {
        QFile marker(f.Folder + u'/' + QLatin1String(kLostLinesMarker));
        if (!marker.exists())
            continue;
        if (!found && marker.open(QIODevice::ReadOnly))
            reason = QString::fromUtf8(marker.readLine(4096)).trimmed();
        found = true;
        marker.close();
        marker.remove();
    }
    return found;
}

// No box at shut-down: a line to stderr now and a note for the next start, in the first folder
// that takes it (on a full disk an empty file may still be created; the note is then empty).
void ReportLostLines(qsizetype count, const QString& why)
{
    std::fprintf(stderr, "Brimlet: %lld log lines of this run could not be kept: %s\n", static_cast<long long>(count),
                 why.toLocal8Bit().constData());
    for (const TLogFolder& f : LogFolders()) {
        QFile marker(f.Folder + u'/' + QLatin1String(kLostLinesMarker));
        if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
            continue;
        marker.write(why.toUtf8() + "\r\n");
        return;
    }
}

} // namespace

TLogging* TLogging::Instance()
{
    if (!gInstance) {
        static const bool atExitRegistered = [] {
            // A start that fails ends the program without the main window's shut-down; the
            // lines logged up to then must still reach the file.
            std::atexit([] { TLogging::Release(); });
            return true;
        }();
        Q_UNUSED(atExitRegistered);
        gInstance = new TLogging;
        SetApplicationLog(gInstance);
    }
    return gInstance;
}

void TLogging::Release()
{
    if (!gInstance)
        return;
    TLogging* log = std::exchange(gInstance, nullptr);
    if (ApplicationLog() == log)
        SetApplicationLog(nullptr);
    delete log;
}

TLogging::TLogging()
{
    const QDate today = QDate::currentDate();
    const QString dayName = QString::asprintf("%04d_%02d_%02d.log", today.year(), today.month(), today.day());
    const QString program = ProgramFolder();

    bool chosen = false;
    for (const TLogFolder& c : LogFolders()) {
        if (!UsableFolder(c.Folder, c.Create))
            continue;
        const QString name = c.Folder + u'/' + dayName;
        TTextFileContent content;
        bool exists = false;
        if (!ReadTextLines(name, content, nullptr, &exists))
            continue;   // an unreadable day file is not ours to replace
        FileName_ = name;
        Lines_ = content.Lines;
        Written_ = Lines_.size();
        Encoding_ = content.Encoding;
        chosen = true;
        break;
    }
    if (!chosen) {
        // Nowhere to write: keep logging in memory; Flush reports the failure.
        FileName_ = program + QStringLiteral("/Log/") + dayName;
        Encoding_ = EncodingUtf8;
        KeepExistingFile_ = QFileInfo::exists(FileName_);
    }

    QString lost;
    if (TakeLostLinesNote(lost)) {
        const QString text = QStringLiteral("ERROR: the log lines of the previous run could not be kept");
        Log(nullptr, lost.isEmpty() ? text : text + QStringLiteral(": ") + lost);
    }
    Log(nullptr, QStringLiteral("Opening log"));
    Purge();
}

TLogging::~TLogging()
{
    Log(nullptr, QStringLiteral("Closing log"));
    QString why;
    if (!Flush(&why))
        ReportLostLines(Lines_.size() - Written_, why);
}

void TLogging::Purge() const
{
    const QDir folder = QFileInfo(FileName_).absoluteDir();
    const QDateTime now = QDateTime::currentDateTime();
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& file : files) {
        if (!IsDayFileName(file.fileName()))
            continue;
        if (WholeDaysBetween(file.lastModified(), now) > kPurgeDays)
            QFile::remove(file.absoluteFilePath());
    }
}

bool TLogging::Flush(QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(FileName_, why);
        return false;
    };
    if (KeepExistingFile_)
        return fail(QStringLiteral("the day file cannot be read"));
    // Two copies ending at the same moment take turns; where no lock file can be made the merge
    // goes on without one.
    QLockFile lock(FileName_ + QStringLiteral(".lock"));
    lock.tryLock(2000);
    TTextFileContent current;
    bool exists = false;
    QString why;
    if (!ReadTextLines(FileName_, current, &why, &exists))
        return fail(why);
    QByteArray encoding = exists ? current.Encoding : Encoding_;
    if (encoding.isEmpty())
        encoding = EncodingUtf8;
    if (!WriteTextLines(FileName_, current.Lines + Lines_.mid(Written_), encoding, &why))
        return fail(why);
    Written_ = Lines_.size();
    return true;
}

QString TLogging::FormatLine(const QDateTime& when, int deviceIndex, const QString& text)
{
    // Formatted by hand: at process exit Qt's locale data may already be gone.
    const QDate d = when.date();
    const QTime t = when.time();
    QString line;
    if (Edition().LogStampInSystemFormat) {
        // The older build writes the system's short date and long time; the locale and its
        // formats are taken once, while Qt's locale data is still there.
        static const QLocale system = QLocale::system();
        static const QString dateForm = system.dateFormat(QLocale::ShortFormat);
        static const QString timeForm = system.timeFormat(QLocale::LongFormat);
        line = system.toString(d, dateForm) + QLatin1Char(' ') + system.toString(t, timeForm);
    } else {
        line = QString::asprintf("%02d:%02d:%02d %02d.%02d.%04d", t.hour(), t.minute(), t.second(), d.day(),
                                 d.month(), d.year());
    }
    if (deviceIndex == MainEntry)
        line += QStringLiteral(" {main} - ");
    else
        line += QStringLiteral(" {device %1} - ").arg(deviceIndex);
    // One entry, one line: a message that carries line breaks (a device's reply) stays whole.
    line += OneLine(text);
    return line;
}

void TLogging::Log(const TBaseConverter* converter, const QString& text)
{
    int index = MainEntry;
    if (converter) {
        const TDeviceIndexFunction& function = DeviceIndexFunction();
        index = function ? function(converter) : -1;
        if (index < 0)
            index = -1;
    }
    Lines_.append(FormatLine(QDateTime::currentDateTime(), index, text));
}

void TLogging::SetDeviceIndexFunction(TDeviceIndexFunction function)
{
    DeviceIndexFunction() = std::move(function);
}
