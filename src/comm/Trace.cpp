#include "comm/Trace.h"
#include "platform/Codepage.h"
#include "platform/Diskfile.h"

#include "comm/Serialport.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// The user's long time format names seconds but no time zone.
QString LongTimeFormat(const QLocale& Locale)
{
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    QString format = Locale.timeFormat(QLocale::LongFormat);
    format.remove(zone);
    return format.trimmed();
}

QString FixedThreeDecimals(const QLocale& Locale, long double Value)
{
    return Locale.toString(static_cast<double>(Value), 'f', 3);
}

} // namespace

QString TraceFileName(TTraceModule Module, const QDate& Date)
{
    return QStringLiteral("TULK_%1_LOG_%2.TXT")
        .arg(QLatin1String(Module.Word), Date.toString(QStringLiteral("dd_MM_yyyy")));
}

QByteArray TraceLine(const QDateTime& Now, long double Counter, const QString& Text)
{
    QLocale locale; // the user's formats
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString when = locale.toString(Now.date(), QLocale::ShortFormat) + u' ' +
                         locale.toString(Now.time(), LongTimeFormat(locale));
    // Date-time value: days since 30 December 1899 with the fraction of the day, in seconds.
    const long double sinceEpoch =
        static_cast<long double>(QDate(1899, 12, 30).daysTo(Now.date())) * 86400.0L +
        static_cast<long double>(Now.time().msecsSinceStartOfDay()) / 1000.0L;

    // Trace files are in the Western Windows code page, like every other text the devices and
    // their tools exchange: one byte a character, so the cut below never splits one.
    const std::string bytes = QStringToWin1252(when + u':' + FixedThreeDecimals(locale, sinceEpoch) +
                                               u':' + FixedThreeDecimals(locale, Counter) + u':' + Text);
    QByteArray line(bytes.data(), qsizetype(bytes.size()));
    const int limit = TraceLineLimit - 2; // room for CR LF
    if (line.size() > limit)
        line.truncate(limit);
    return line;
}

void WriteTraceLineAt(TTraceModule Module, const QString& Text, const QDateTime& Now,
                      long double Counter)
{
    // One write per line on an append-only file: lines of two programs interleave whole, and a
    // line the disk cannot take whole is not left half written to glue the next one to it.
    AppendWholeRecord(TraceFileName(Module, Now.date()), TraceLine(Now, Counter, Text) + "\r\n");
}

void WriteTraceLine(TTraceModule Module, const QString& Text)
{
    const long double counter = HighResolutionSeconds();
    WriteTraceLineAt(Module, Text, QDateTime::currentDateTime(), counter);
}

QString HexDumpText(const QString& Tag, const uint8_t* Bytes, int Count)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    QString text = Tag + u':';
    text.reserve(text.size() + 3 * std::max(Count, 0));
    for (int i = 0; i < Count; ++i) {
        if (i > 0)
            text += u' ';
        text += QLatin1Char(Digits[Bytes[i] >> 4]);
        text += QLatin1Char(Digits[Bytes[i] & 0x0F]);
    }
    return text;
}
