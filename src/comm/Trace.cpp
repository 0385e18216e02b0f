#include "comm/Trace.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/Diskfile.h"

#include "comm/Serialport.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The user's long time format names seconds but no time zone.
QString LongTimeFormat(const QLocale& Locale)
{
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    QString format = Locale.timeFormat(QLocale::LongFormat);
    format.remove(zone);
    return format.trimmed();
}

std::string Win1252(const QString& Text)
{
    return QStringToWin1252(Text);
}

// What a byte of a code-page text becomes on its way into a line: the trace files keep the bytes
// a text turned into QString and back gives.
const std::array<char, 256>& ByteMap()
{
    static const std::array<char, 256> map = [] {
        std::array<char, 256> m{};
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            const std::string back = QStringToWin1252(Win1252ToQString(std::string_view(&c, 1)));
            m[size_t(b)] = back.size() == 1 ? back[0] : '?';
        }
        return m;
    }();
    return map;
}

// A moment in local time: the date and the milliseconds since its midnight.
struct TLocalTime {
    QDate Date;
    int Msecs = 0;
};

// The start of a line ("date time:seconds since 1899:counter:") in the user's formats, built
// with as little work per line as the formats allow: the date and time text changes once a
// second, and the numbers are written digit by digit where the locale writes plain digits.
class TLineFormat {
public:
    void AppendStart(std::string& Out, const TLocalTime& Now, long double Counter)
    {
        const QLocale locale;   // the user's formats, as set at this moment
        if (!Known || !(locale == Seen))
            Learn(locale);
        const int second = Now.Msecs / 1000;
        const int key = TimeHasMsecs ? Now.Msecs : second;
        if (Now.Date != StampDate || key != StampKey) {
            const QTime time = QTime::fromMSecsSinceStartOfDay(Now.Msecs);
            Stamp = Win1252(Locale.toString(Now.Date, QLocale::ShortFormat) + u' ' + Locale.toString(time, TimeFormat));
            StampDate = Now.Date;
            StampKey = key;
        }
        Out += Stamp;
        Out += ':';
        // Date-time value: days since 30 December 1899 with the fraction of the day, in seconds.
        const long double sinceEpoch = static_cast<long double>(QDate(1899, 12, 30).daysTo(Now.Date)) * 86400.0L
                                       + static_cast<long double>(Now.Msecs) / 1000.0L;
        AppendThreeDecimals(Out, static_cast<double>(sinceEpoch));
        Out += ':';
        AppendThreeDecimals(Out, static_cast<double>(Counter));
        Out += ':';
    }

private:
    void Learn(const QLocale& locale)
    {
        Seen = locale;
        Locale = locale;
        Locale.setNumberOptions(QLocale::OmitGroupSeparator);
        TimeFormat = LongTimeFormat(Locale);
        TimeHasMsecs = TimeFormat.contains(u'z');
        DecimalPoint = Win1252(Locale.decimalPoint());
        PlainDigits = Locale.zeroDigit() == QStringLiteral("0");
        StampDate = QDate();
        Known = true;
    }

    // Fixed-point with three decimals, rounded half away from zero, as the locale writes it.
    void AppendThreeDecimals(std::string& Out, double Value)
    {
        constexpr double Exact = 9007199254740992.0;   // 2^53: every integer below is a double
        if (!PlainDigits || !(Value >= 0 && Value < Exact)) {
            Out += Win1252(Locale.toString(Value, 'f', 3));
            return;
        }
        const double whole = std::floor(Value);
        // The fraction has at most 53 significant bits and a thousand fits in 10 more: the
        // product is exact in the 64 bits of a long double, and so is the rounding.
        auto thousandths = static_cast<uint64_t>(std::floor(static_cast<long double>(Value - whole) * 1000.0L + 0.5L));
        auto integer = static_cast<uint64_t>(whole);
        if (thousandths == 1000) {
            thousandths = 0;
            ++integer;
        }
        char digits[24];
        char* p = digits + sizeof digits;
        do {
            *--p = char('0' + integer % 10);
            integer /= 10;
        } while (integer);
        Out.append(p, size_t(digits + sizeof digits - p));
        Out += DecimalPoint;
        Out += char('0' + thousandths / 100);
        Out += char('0' + thousandths / 10 % 10);
        Out += char('0' + thousandths % 10);
    }

    bool Known = false;
    QLocale Seen;     // the user's locale as last seen
    QLocale Locale;   // the same without group separators
    QString TimeFormat;
    bool TimeHasMsecs = false;
    std::string DecimalPoint;
    bool PlainDigits = true;
    QDate StampDate;
    int StampKey = -1;
    std::string Stamp;
};

// The wall clock in local time. Within one second of UTC the offset from UTC stays the same (it
// changes only at whole seconds), so the time zone is asked once a second.
class TLocalClock {
public:
    TLocalTime Now()
    {
        const int64_t ms = ClockWallMilliseconds();
        const int64_t second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
        if (second != Second) {
            const QDateTime start = QDateTime::fromMSecsSinceEpoch(second * 1000);
            Start = {start.date(), start.time().msecsSinceStartOfDay()};
            Second = second;
        }
        return {Start.Date, Start.Msecs + int(ms - second * 1000)};
    }

private:
    int64_t Second = std::numeric_limits<int64_t>::min();
    TLocalTime Start;
};

// A module's file of the day, kept open for appending.
struct TOpenFile {
    const char* Word = nullptr;
    QDate Date;
    QByteArray Name;   // encoded for the system
    int Fd = -1;
    dev_t Device = 0;
    ino_t Inode = 0;

    void Close()
    {
        if (Fd >= 0)
            ::close(Fd);
        Fd = -1;
    }
    // Still the file of that name in the current directory?
    bool Current() const
    {
        struct stat named {};
        return Fd >= 0 && ::stat(Name.constData(), &named) == 0 && named.st_dev == Device && named.st_ino == Inode;
    }
    bool Open()
    {
        Close();
        Fd = ::open(Name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        struct stat opened {};
        if (Fd >= 0 && ::fstat(Fd, &opened) != 0)
            Close();
        Device = opened.st_dev;
        Inode = opened.st_ino;
        return Fd >= 0;
    }
};

class TTraceWriter {
public:
    // Text appends the line's text to the line being built.
    template <typename AppendText>
    void Write(TTraceModule Module, AppendText&& Text, const TLocalTime* At, long double Counter)
    {
        const std::lock_guard<std::mutex> guard(Lock);
        const TLocalTime now = At ? *At : Clock.Now();
        Line.clear();
        Format.AppendStart(Line, now, Counter);
        Text(Line);
        if (Line.size() > size_t(TraceLineLimit - 2))
            Line.resize(size_t(TraceLineLimit - 2));
        Line += "\r\n";
        TOpenFile& file = FileOf(Module);
        if (file.Date != now.Date) {
            file.Close();
            file.Date = now.Date;
            file.Name = QFile::encodeName(TraceFileName(Module, now.Date));
        }
        if (!file.Current() && !file.Open())
            return;   // no file: the line is dropped
        AppendWholeRecord(file.Fd, Line);
    }

    // The start and text of a line without writing it.
    QByteArray Build(const TLocalTime& Now, long double Counter, const std::string& Text)
    {
        const std::lock_guard<std::mutex> guard(Lock);
        std::string line;
        Format.AppendStart(line, Now, Counter);
        line += Text;
        if (line.size() > size_t(TraceLineLimit - 2))
            line.resize(size_t(TraceLineLimit - 2));
        return QByteArray(line.data(), qsizetype(line.size()));
    }

private:
    TOpenFile& FileOf(TTraceModule Module)
    {
        for (TOpenFile& f : Files)
            if (f.Word == Module.Word || std::string_view(f.Word) == Module.Word)
                return f;
        TOpenFile& file = Files.emplace_back();
        file.Word = Module.Word;
        return file;
    }

    std::mutex Lock;
    TLocalClock Clock;
    TLineFormat Format;
    std::vector<TOpenFile> Files;
    std::string Line;
};

// Lives to the end of the process: lines traced while it shuts down still find it, and the
// system closes the files.
TTraceWriter& Writer()
{
    static auto* writer = new TTraceWriter;
    return *writer;
}

TLocalTime LocalTimeOf(const QDateTime& Now)
{
    return {Now.date(), Now.time().msecsSinceStartOfDay()};
}

} // namespace

QString TraceFileName(TTraceModule Module, const QDate& Date)
{
    return QStringLiteral("TULK_%1_LOG_%2.TXT")
        .arg(QLatin1String(Module.Word), Date.toString(QStringLiteral("dd_MM_yyyy")));
}

QByteArray TraceLine(const QDateTime& Now, long double Counter, const QString& Text)
{
    // Trace files are in the Western Windows code page, like every other text the devices and
    // their tools exchange: one byte a character, so the cut to the line limit never splits one.
    return Writer().Build(LocalTimeOf(Now), Counter, Win1252(Text));
}

void WriteTraceLineAt(TTraceModule Module, const QString& Text, const QDateTime& Now, long double Counter)
{
    const TLocalTime at = LocalTimeOf(Now);
    Writer().Write(Module, [&](std::string& line) { line += Win1252(Text); }, &at, Counter);
}

void WriteTraceLine(TTraceModule Module, const QString& Text)
{
    const long double counter = HighResolutionSeconds();
    Writer().Write(Module, [&](std::string& line) { line += Win1252(Text); }, nullptr, counter);
}

void WriteTraceBytes(TTraceModule Module, std::string_view Text)
{
    const long double counter = HighResolutionSeconds();
    Writer().Write(
        Module,
        [&](std::string& line) {
            const std::array<char, 256>& map = ByteMap();
            const size_t at = line.size();
            line.resize(at + Text.size());
            for (size_t i = 0; i < Text.size(); ++i)
                line[at + i] = map[static_cast<unsigned char>(Text[i])];
        },
        nullptr, counter);
}

void AppendHexDump(std::string& Out, std::string_view Tag, const uint8_t* Bytes, int Count)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    Out.reserve(Out.size() + Tag.size() + 1 + 3 * size_t(std::max(Count, 0)));
    Out += Tag;
    Out += ':';
    for (int i = 0; i < Count; ++i) {
        if (i > 0)
            Out += ' ';
        Out += Digits[Bytes[i] >> 4];
        Out += Digits[Bytes[i] & 0x0F];
    }
}

QString HexDumpText(const QString& Tag, const uint8_t* Bytes, int Count)
{
    std::string text;
    AppendHexDump(text, Win1252(Tag), Bytes, Count);
    return Win1252ToQString(text);
}
