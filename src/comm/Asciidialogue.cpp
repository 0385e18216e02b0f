/*
 * Runs a command and reply dialogue over a TModbus link. Run builds one line, sends it, waits,
 * takes a reply through Receive and tests it; SendRecords and ReadCount build on it, while ReadAny
 * reads outside it. A failed step leaves through Fail as an Exception, so Run returns only when
 * its step passed. The unit number prefixes outgoing lines and also filters replies, so it has to
 * follow a device that changes its address.
 */
#include "comm/Asciidialogue.h"

#include "comm/Modbus.h"
#include "platform/Exception.h"
#include "platform/Sleep.h"

#include <QRegularExpression>

#include <cstring>

namespace {

double WaitScale = 1.0;

} // namespace

const TAsciiStep AsciiVersionStep{"VER", 100, TReplyTest::Contains, "VERSION:", "Cannot read VERSION in %1 converter!",
                                  "%1 gives no answer!(3)", "Cannot read VERSION in %1 converter!", true};

long long AsciiInteger(const QString& text, bool hexAllowed)
{
    // Eighteen digits stay below the 64-bit limit of about 9.2e18, and fifteen hexadecimal digits
    // fill 60 bits, so neither conversion below can overflow. Longer input fails the match and
    // raises.
    static const QRegularExpression integer(QStringLiteral("^\\s*[+-]?[0-9]{1,18}\\s*$"));
    static const QRegularExpression hex(QStringLiteral("^\\s*0[xX]([0-9A-Fa-f]{1,15})\\s*$"));
    // With hexAllowed "0x1F" gives 31; without it the same text meets only the decimal pattern and
    // raises.
    if (hexAllowed)
        if (const auto m = hex.match(text); m.hasMatch())
            return m.captured(1).toLongLong(nullptr, 16);
    if (!integer.match(text).hasMatch())
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(TAsciiDialogue::Printable(text)));
    return text.trimmed().toLongLong();
}

std::optional<long long> AsciiIntegerAfter(const QString& reply, const char* marker)
{
    const qsizetype at = reply.indexOf(QLatin1String(marker));
    if (at < 0)
        return std::nullopt;
    // With the marker "N:", a reply "N:12,5" is cut to "12". A marker with nothing after it
    // raises, as an empty text is no integer.
    return AsciiInteger(reply.mid(at + qsizetype(std::strlen(marker))).section(QLatin1Char(','), 0, 0));
}

int ConfigProgress(long long i, long long n)
{
    // The division truncates: record 0 of 4 gives 325 and the last one 1000. n must not be 0; the
    // record loops keep to this because they do not run for an empty count.
    return int(100 + (900 * (i + 1)) / n);
}

bool PassesGate(TAsciiGate gate, const TAsciiDialogueTraits& model, int version)
{
    switch (gate) {
    case TAsciiGate::Every: return true;
    case TAsciiGate::Baudrate: return model.HasBaudrate;
    // A negative threshold shuts the step out for every firmware version.
    case TAsciiGate::Parity: return model.ParityFrom >= 0 && version >= model.ParityFrom;
    case TAsciiGate::StopBits: return model.StopBitsFrom >= 0 && version >= model.StopBitsFrom;
    }
    return false;
}

int AsciiVersion(const QString& reply)
{
    const qsizetype at = reply.indexOf(QLatin1String("VERSION:"));
    // A missing marker yields an empty text here, and the test below then raises. The 8 is the
    // length of "VERSION:".
    const QStringList parts = reply.mid(at < 0 ? reply.size() : at + 8).split(QLatin1Char('.'));
    if (at < 0 || parts.size() < 3)
        throw Exception(QStringLiteral("'%1' is not a valid version").arg(TAsciiDialogue::Printable(reply)));
    // The build runs to the end of the reply, dots and all, as the devices send it.
    const QString build = parts.mid(2).join(QLatin1Char('.'));
    const long long major = AsciiInteger(parts[0]), minor = AsciiInteger(parts[1]), b = AsciiInteger(build);
    // "VERSION:1.2.3" gives 4096 + 512 + 3 = 4611, which is 0x1203.
    return int(major << 12 | minor << 8 | b);
}

TAsciiDialogue::TAsciiDialogue(TModbus& link, int unit, const QString& title)
    : Link(link), Unit(unit), Title(title)
{
}

void TAsciiDialogue::SetWaitScale(double scale)
{
    WaitScale = scale;
}

bool TAsciiDialogue::IsAcknowledged(const QString& reply)
{
    // A digit or underscore next to OK counts as part of a word, so "OK1" fails while "#5,OK"
    // followed by a carriage return passes.
    static const QRegularExpression ok(QStringLiteral("(^|[^A-Za-z0-9_])OK($|[^A-Za-z0-9_])"));
    return ok.match(reply).hasMatch();
}

QString TAsciiDialogue::Printable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c.unicode() < 32 || c.unicode() == 127)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void TAsciiDialogue::Fail(const char* text, int position) const
{
    // One pass, so that a title holding "%2" stays as it is.
    const QString pattern = QString::fromLatin1(text);
    QString message;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size() && (pattern[i + 1] == QLatin1Char('1') || pattern[i + 1] == QLatin1Char('2'))) {
            message += pattern[i + 1] == QLatin1Char('1') ? Title : QString::number(position);
            ++i;
        } else {
            message += pattern[i];
        }
    }
    throw Exception(message);
}

void TAsciiDialogue::Trace(const QString& text) const
{
    if (TraceModule)
        WriteTraceLine(*TraceModule, Printable(text));
}

std::optional<QString> TAsciiDialogue::Receive()
{
    char buffer[TModbus::AsciiLineSize] = {};
    if (!Link.ReceiveAscii(buffer))
        return std::nullopt;
    const QString reply = QString::fromLatin1(buffer);
    // On a shared line another unit may answer: a reply that names a unit must name ours.
    static const QRegularExpression prefix(QStringLiteral("^#(\\d+),"));
    // With unit 5, "#7,OK" is dropped and Run reports it as no reply, without reading on for
    // another line. A reply without a prefix is accepted.
    if (const auto m = prefix.match(reply); m.hasMatch() && m.captured(1).toLongLong() != Unit)
        return std::nullopt;
    return reply;
}

std::optional<QString> TAsciiDialogue::ReadAny()
{
    // The zeroed buffer reads as an empty text when nothing was written to it, so a missing reply
    // still gets its trace line.
    char buffer[TModbus::AsciiLineSize] = {};
    const bool received = Link.ReceiveAscii(buffer);
    const QString reply = QString::fromLatin1(buffer);
    Trace(reply);
    return received ? std::optional<QString>(reply) : std::nullopt;
}

void TAsciiDialogue::SendRecords(const TAsciiStep& step, int count, const std::function<QString(int)>& line,
                                 const std::function<void(int)>& progress)
{
    for (int i = 0; i < count; ++i) {
        progress(ConfigProgress(i, count));
        Run(step, line(i), i);
    }
}

long long TAsciiDialogue::ReadCount(const TAsciiStep& step)
{
    // Text after the marker that is no integer raises AsciiInteger's own message instead of the
    // step's.
    const std::optional<long long> n = AsciiIntegerAfter(Run(step), step.Marker);
    if (!n || *n < 0)
        Fail(step.CheckFailed);
    return *n;
}

QString TAsciiDialogue::Run(const TAsciiStep& step, const QString& argument, int position)
{
    const QString line = (step.Bare ? QString() : QStringLiteral("#%1,").arg(Unit)) + QLatin1String(step.Command) + argument;
    const QByteArray bytes = line.toLatin1() + '\r';
    // A traced line is written as it goes out, carriage return included (escaped).
    if (step.Traced)
        Trace(line + QLatin1Char('\r'));
    if (!Link.SendAscii(bytes.constData(), int(bytes.size())))
        Fail(step.SendFailed, position);
    // Returning before Receive leaves a reply that does come unread on the link; ReadAny can fetch
    // it.
    if (step.WaitMs < 0)
        return QString();
    if (step.WaitMs > 0)
        Sleep(unsigned(step.WaitMs * WaitScale));
    const std::optional<QString> reply = Receive();
    if (!reply)
        Fail(step.NoReply, position);
    // Traced before the test, so a reply that fails the step is in the trace too.
    if (step.Traced)
        Trace(*reply);
    const bool passed = step.Test == TReplyTest::None
                     || (step.Test == TReplyTest::Ok && IsAcknowledged(*reply))
                     || (step.Test == TReplyTest::Contains && reply->contains(QLatin1String(step.Marker)));
    if (!passed)
        Fail(step.CheckFailed, position);
    return *reply;
}
