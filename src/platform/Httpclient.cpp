/*
 * Performs blocking HTTP/1.0 requests over a QTcpSocket and parses the dates and addresses that go
 * with them. THttpClient::Request turns the address into a target and runs one TExchange per hop
 * until the answer is no redirect or the redirect limit is reached. Within an exchange the
 * socket's signals feed the header parser and then the body writer, and the first success or
 * failure ends the local event loop of TLocalWait. That loop keeps other events and the idle
 * callback running, so the Busy_ flag refuses a second request meanwhile.
 */
#include "platform/Httpclient.h"

#include "platform/Clock.h"
#include "platform/Diskfile.h"

#include <QEventLoop>
#include <limits>
#include <QHostAddress>
#include <QIODevice>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

// ---- HTTP dates -----------------------------------------------------------------------------

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Short names in the fixed date and asctime forms, long names in the RFC 850 form.
constexpr const char* kWeekdayNames[] = {"Mon",    "Tue",     "Wed",       "Thu",      "Fri",
                                         "Sat",    "Sun",     "Monday",    "Tuesday",  "Wednesday",
                                         "Thursday", "Friday", "Saturday", "Sunday"};

// Returns 1 to 12, or 0 for an unknown name, which callers take as a failure. The comparison is
// case-sensitive: "Nov" gives 11, "nov" gives 0.
int MonthNumber(QStringView token)
{
    for (int i = 0; i < 12; ++i)
        if (token == QLatin1String(kMonthNames[i]))
            return i + 1;
    return 0;
}

bool IsWeekday(QStringView token)
{
    for (const char* name : kWeekdayNames)
        if (token == QLatin1String(name))
            return true;
    return false;
}

// A decimal number of minDigits to maxDigits digits, nothing else.
bool ReadDigits(QStringView token, int minDigits, int maxDigits, int& value)
{
    // Callers allow at most five digits, so the value (99999 at most) cannot overflow an int.
    if (token.size() < minDigits || token.size() > maxDigits)
        return false;
    value = 0;
    for (QChar c : token) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    return true;
}

// "HH:MM:SS", two digits each.
QTime ReadClock(QStringView token)
{
    int h = 0, m = 0, s = 0;
    if (token.size() != 8 || token[2] != u':' || token[5] != u':' || !ReadDigits(token.mid(0, 2), 2, 2, h)
        || !ReadDigits(token.mid(3, 2), 2, 2, m) || !ReadDigits(token.mid(6, 2), 2, 2, s))
        return {};
    return QTime(h, m, s);
}

QDateTime MakeUtc(int year, int month, int day, QTime time)
{
    const QDate date(year, month, day);
    // Catches what the digit checks let through, such as 31 February or 25:00:00; the result is
    // then an invalid QDateTime.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

// ---- addresses ------------------------------------------------------------------------------

bool HasUnsafeCharacters(QStringView text)
{
    // Host and path go into the request text: a space would split the request line and a line
    // break would start another header line.
    for (QChar c : text)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

QString HostHeader(const THttpTarget& target)
{
    // An IPv6 address needs brackets to keep its colons apart from the port's: "::1" with port
    // 8080 becomes "[::1]:8080". ResolveRedirect builds its base URL from the same text.
    QString host = target.Host.contains(u':') ? u'[' + target.Host + u']' : target.Host;
    if (target.Port != 80)
        host += u':' + QString::number(target.Port);
    return host;
}

QString HeaderValue(const QStringList& lines, QLatin1String name)
{
    // Header names are case-insensitive for the transfer itself (only the update's own date
    // rules insist on one spelling).
    for (const QString& line : lines) {
        // The first matching line wins, and only its first colon splits, so a Location value keeps
        // the colons of its URL. A missing header and an empty one both give an empty string.
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0 && QStringView(line).left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

bool IsRedirect(int status)
{
    constexpr int kRedirects[] = {300, 301, 302, 303, 307, 308};
    for (int code : kRedirects)
        if (status == code)
            return true;
    return false;
}

// A redirect may only lead to another path of the same server over plain http: a download that
// must be signed anyway is still never fetched from a host the user did not configure.
bool ResolveRedirect(const THttpTarget& from, const QString& location, THttpTarget& to, QString& error)
{
    const QUrl base(QStringLiteral("http://") + HostHeader(from) + from.Path);
    // A relative location is resolved against the current path: "c.txt" seen from "/a/b.txt"
    // becomes "/a/c.txt".
    const QUrl next = base.resolved(QUrl(location));
    if (location.isEmpty() || !next.isValid()) {
        error = QStringLiteral("redirect without a valid location");
        return false;
    }
    if (next.scheme() != QLatin1String("http") || next.host().compare(from.Host, Qt::CaseInsensitive) != 0
        || next.port(80) != from.Port) {
        error = QStringLiteral("redirect to another host refused (%1)").arg(location);
        return false;
    }
    // Host and port carry over; only path and query are taken from the location, so a fragment is
    // dropped.
    to = from;
    to.Path = next.path(QUrl::FullyEncoded);
    if (to.Path.isEmpty())
        to.Path = QStringLiteral("/");
    if (next.hasQuery())
        to.Path += u'?' + next.query(QUrl::FullyEncoded);
    return true;
}

// ---- one exchange ---------------------------------------------------------------------------

constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
// What the socket may hold unread between two turns of the event loop.
constexpr qint64 kReadBufferBytes = 64 * 1024;
// An exchange ends with this "error" when its answer is a redirect the request may follow.
constexpr char kRedirectPending[] = "redirect";

QString SecondsText(int milliseconds)
{
    return QString::number(milliseconds / 1000.0) + QStringLiteral(" s");
}

// Runs a local event loop until Finish(), the time-out since the last Restart() or the overall
// deadline, calling idle every 10 ms.
class TLocalWait {
public:
    // overall is a moment on the ClockSeconds() scale, infinite for none. idle is kept by
    // reference, so the function must outlive the wait.
    TLocalWait(int timeoutMs, long double overall, const std::function<void()>& idle)
        : TimeoutMs(timeoutMs), Overall(overall), Idle(idle)
    {}

    // Moves only the silence limit; the overall deadline stays where the caller set it.
    void Restart() { Deadline = ClockSeconds() + TimeoutMs / 1000.0L; }
    void Finish()
    {
        // The flag is needed beside quit(), which has no effect on a loop that has not started: a
        // Finish() before exec() would otherwise be lost.
        Done = true;
        Loop.quit();
    }
    // False when the time-out or the overall deadline passed first.
    bool Run()
    {
        Restart();
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, &Loop, [this] {
            if (Idle)
                Idle();
            const long double now = ClockSeconds();
            if (now >= Overall)
                Overran_ = true;
            if (Overran_ || now >= Deadline) {
                TimedOut = true;
                Loop.quit();
            }
        });
        tick.start();
        while (!Done && !TimedOut)
            Loop.exec();
        return Done;
    }
    // Rounded up for messages: 1500 ms gives 2, 500 ms gives 1.
    int Seconds() const { return (TimeoutMs + 999) / 1000; }
    // True when the overall deadline ended the wait.
    bool Overran() const { return Overran_; }

private:
    int TimeoutMs;
    long double Overall;
    const std::function<void()>& Idle;
    QEventLoop Loop;
    long double Deadline = 0;
    bool Done = false;
    bool TimedOut = false;
    bool Overran_ = false;
};

// One request and its answer on a socket of its own; an object serves for a single Run(). Its
// state goes one way: Head collects bytes until HeaderDone, then FeedBody counts Received, and
// Finished freezes the result.
class TExchange {
public:
    // overall is the moment at which the exchange must end, deadlineMs only the length named in
    // the message. Both callbacks are kept by reference and must outlive the object.
    TExchange(const QByteArray& method, const THttpTarget& target, QIODevice* body, qint64 maxBytes,
              int timeoutMs, long double overall, int deadlineMs, const std::function<void()>& idle,
              const std::function<void(qint64, qint64)>& progress)
        : Method(method), Target(target), Body(body), MaxBytes(maxBytes), DeadlineMs(deadlineMs),
          Progress(progress), Wait(timeoutMs, overall, idle)
    {}

    THttpResponse Run()
    {
        QTcpSocket socket;
        // Limits what Qt buffers: while the body is being written, further data waits in the
        // system and TCP slows the server down.
        socket.setReadBufferSize(kReadBufferBytes);
        QObject::connect(&socket, &QTcpSocket::connected, [&] {
            Wait.Restart();
            const QByteArray request = Method + ' ' + Target.Path.toLatin1() + " HTTP/1.0\r\nHost: "
                                       + HostHeader(Target).toLatin1()
                                       + "\r\nAccept: */*\r\nUser-Agent: Brimlet\r\n\r\n";
            socket.write(request);
        });
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
            // The time-out measures silence, so each arriving piece starts it anew.
            Wait.Restart();
            Feed(socket.readAll());
        });
        QObject::connect(&socket, &QTcpSocket::disconnected, [&] { Closed(socket); });
        QObject::connect(&socket, &QTcpSocket::errorOccurred, [&](QAbstractSocket::SocketError error) {
            // A close by the server can come both as this error and as disconnected(); the second
            // call of Closed does nothing, since the first has set a result.
            if (error == QAbstractSocket::RemoteHostClosedError)
                Closed(socket);
            else
                Fail(socket.errorString());
        });
        socket.connectToHost(Target.Host, Target.Port);
        if (!Wait.Run()) {
            if (Wait.Overran())
                Fail(QStringLiteral("no complete answer within %1").arg(SecondsText(DeadlineMs)));
            else
                Fail(HeaderDone ? QStringLiteral("no data for %1 s").arg(Wait.Seconds())
                                : QStringLiteral("no answer within %1 s").arg(Wait.Seconds()));
        }
        // This is QObject::disconnect: it detaches the handlers, so abort() can no longer call
        // back into them.
        socket.disconnect();
        socket.abort();
        return Response;
    }

private:
    // The first result stands: later signals from the socket must not change it. Status and header
    // lines stay in the response, because Request needs the Location of an exchange that ended as
    // a redirect.
    void Fail(const QString& error)
    {
        if (Finished)
            return;
        Response.Ok = false;
        Response.Error = error;
        End();
    }
    void Succeed()
    {
        if (Finished)
            return;
        Response.Ok = true;
        End();
    }
    void End()
    {
        Finished = true;
        Wait.Finish();
    }

    void Closed(QTcpSocket& socket)
    {
        if (Finished)
            return;
        // The last bytes may still be unread when the connection ends; without them a complete
        // body would look cut short.
        if (socket.bytesAvailable() > 0)
            Feed(socket.readAll());
        if (Finished)
            return;
        if (!HeaderDone)
            Fail(QStringLiteral("connection closed before a complete answer"));
        else if (ContentLength >= 0 && Received < ContentLength)
            Fail(QStringLiteral("connection dropped after %1 of %2 bytes").arg(Received).arg(ContentLength));
        else
            Succeed();     // an HTTP/1.0 body without a length ends with the connection
    }

    void Feed(const QByteArray& data)
    {
        if (Finished)
            return;
        if (HeaderDone) {
            FeedBody(data);
            return;
        }
        // The whole of Head is searched again after each piece, so a blank line split between two
        // reads is found.
        Head += data;
        qsizetype end = Head.indexOf("\r\n\r\n");
        qsizetype separator = 4;
        const qsizetype bareEnd = Head.indexOf("\n\n");
        // Lines may end in a bare line feed too; the earlier blank line wins, since the body may
        // contain the other form. "HTTP/1.0 200 OK", two line feeds and "abc" give end 15,
        // separator 2 and rest "abc".
        if (bareEnd >= 0 && (end < 0 || bareEnd < end)) {
            end = bareEnd;
            separator = 2;
        }
        if (end < 0) {
            if (Head.size() > kMaxHeaderBytes)
                Fail(QStringLiteral("answer header too long"));
            return;
        }
        const QByteArray rest = Head.mid(end + separator);
        if (!ParseHeader(Head.left(end)))
            return;
        HeaderDone = true;
        if (!Deliver) {
            // Nothing of a HEAD, a redirect or an error answer's body is needed.
            if (Response.Status >= 200 && Response.Status <= 299)
                Succeed();
            else
                Fail(IsRedirect(Response.Status) ? QString::fromLatin1(kRedirectPending) : StatusText);
            return;
        }
        if (Progress)
            Progress(0, ContentLength);
        // No body bytes will come to trigger the check in FeedBody, so an empty body must succeed
        // here.
        if (ContentLength == 0)
            Succeed();
        else if (!rest.isEmpty())
            FeedBody(rest);
    }

    // Decides whether the body is delivered and only then checks the headers that describe it.
    // False means that Fail has already been called.
    bool ParseHeader(const QByteArray& head)
    {
        QStringList lines = QString::fromLatin1(head).split(u'\n');
        for (QString& line : lines)
            if (line.endsWith(u'\r'))
                line.chop(1);
        const QString statusLine = lines.takeFirst();
        const QStringList parts = statusLine.split(u' ', Qt::SkipEmptyParts);
        int status = 0;
        if (parts.size() < 2 || !parts[0].startsWith(QLatin1String("HTTP/")) || !ReadDigits(parts[1], 3, 3, status)) {
            Fail(QStringLiteral("not an HTTP answer"));
            return false;
        }
        Response.Status = status;
        Response.HeaderLines = lines;
        StatusText = QStringLiteral("HTTP status %1").arg(statusLine.mid(statusLine.indexOf(u' ') + 1).trimmed());
        // Bytes reach the caller's device only for a 2xx answer to GET, so an error page or a
        // redirect's text never mixes with the download.
        Deliver = Body && Method == "GET" && status >= 200 && status <= 299;
        if (!Deliver)
            return true;
        // A chunked body would be written with its chunk sizes in it, so only "identity" or no
        // header passes.
        if (HeaderValue(lines, QLatin1String("Transfer-Encoding")).compare(QLatin1String("identity"), Qt::CaseInsensitive) != 0
            && !HeaderValue(lines, QLatin1String("Transfer-Encoding")).isEmpty()) {
            Fail(QStringLiteral("unsupported transfer encoding"));
            return false;
        }
        const QString length = HeaderValue(lines, QLatin1String("Content-Length"));
        if (!length.isEmpty()) {
            bool ok = false;
            ContentLength = length.toLongLong(&ok);
            if (!ok || ContentLength < 0) {
                Fail(QStringLiteral("invalid Content-Length"));
                return false;
            }
            // Refuses before the first byte is written; FeedBody checks the limit again for
            // answers without a length.
            if (MaxBytes >= 0 && ContentLength > MaxBytes) {
                Fail(QStringLiteral("answer of %1 bytes is larger than the limit of %2 bytes")
                         .arg(ContentLength).arg(MaxBytes));
                return false;
            }
        }
        return true;
    }

    void FeedBody(const QByteArray& data)
    {
        qsizetype take = data.size();
        // Bytes beyond the announced length are ignored: with 100 announced and 90 received, a
        // piece of 30 gives 10.
        if (ContentLength >= 0)
            take = qMin<qint64>(take, ContentLength - Received);
        if (take <= 0)
            return;
        // A piece that would cross the limit is not written at all, but earlier pieces stay in the
        // device after the failure.
        if (MaxBytes >= 0 && Received + take > MaxBytes) {
            Fail(QStringLiteral("answer is larger than the limit of %1 bytes").arg(MaxBytes));
            return;
        }
        QString why;
        if (!WriteAllBytes(*Body, data.constData(), take, &why)) {
            Fail(QStringLiteral("cannot write the download: %1").arg(why));
            return;
        }
        Received += take;
        Response.BodyBytes = Received;
        if (Progress)
            Progress(Received, ContentLength);
        if (ContentLength >= 0 && Received == ContentLength)
            Succeed();
    }

    const QByteArray Method;
    const THttpTarget Target;
    QIODevice* const Body;
    const qint64 MaxBytes;
    const int DeadlineMs;
    const std::function<void(qint64, qint64)>& Progress;
    TLocalWait Wait;

    THttpResponse Response;
    QByteArray Head;
    QString StatusText;
    bool HeaderDone = false;
    bool Deliver = false;
    bool Finished = false;
    // Stays -1 when the server announces no length; the end of the connection then ends the body.
    qint64 ContentLength = -1;
    qint64 Received = 0;
};

} // namespace

// Splits at spaces, commas and hyphens, runs of them counting once, so the fixed form and the RFC
// 850 form both give six tokens and asctime five. Anything else gives an invalid QDateTime.
QDateTime ParseHttpDate(QStringView text)
{
    QList<QStringView> tokens;
    qsizetype start = -1;
    // Runs one step past the last character to close the last token; the size test comes first in
    // the condition, so text[i] is not read there.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool separator = i == text.size() || text[i] == u' ' || text[i] == u',' || text[i] == u'-';
        if (separator && start >= 0) {
            tokens.append(text.mid(start, i - start));
            start = -1;
        } else if (!separator && start < 0) {
            start = i;
        }
    }
    int day = 0, year = 0, month = 0;
    if (tokens.size() == 6 && IsWeekday(tokens[0]) && tokens[5] == u"GMT") {
        // "Sun, 06 Nov 1994 08:49:37 GMT" or "Sunday, 06-Nov-94 08:49:37 GMT"
        month = MonthNumber(tokens[2]);
        if (!month || !ReadDigits(tokens[1], 1, 2, day))
            return {};
        // Two digits are split at 70: 94 becomes 1994, 70 becomes 1970 and 06 becomes 2006.
        if (ReadDigits(tokens[3], 2, 2, year))
            year += year >= 70 ? 1900 : 2000;
        else if (!ReadDigits(tokens[3], 4, 4, year))
            return {};
        return MakeUtc(year, month, day, ReadClock(tokens[4]));
    }
    if (tokens.size() == 5 && IsWeekday(tokens[0])) {
        // "Sun Nov  6 08:49:37 1994"
        month = MonthNumber(tokens[1]);
        if (!month || !ReadDigits(tokens[2], 1, 2, day) || !ReadDigits(tokens[4], 4, 4, year))
            return {};
        return MakeUtc(year, month, day, ReadClock(tokens[3]));
    }
    return {};
}

// Splits a host with an optional port into a target. Valid is set only at the end, after host and
// port have passed their checks.
THttpTarget ParseHttpHost(const QString& hostAndPort)
{
    THttpTarget target;
    QString host = hostAndPort.trimmed();
    QString port;
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        if (close < 0)
            return target;
        const QString rest = host.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return target;
            port = rest.mid(1);
        }
        host = host.mid(1, close - 1);
    } else if (host.count(u':') == 1) {
        // Exactly one colon separates a port; with more, the text is kept whole as an IPv6 address
        // without brackets.
        port = host.section(u':', 1);
        host = host.section(u':', 0, 0);
    }
    if (host.isEmpty() || HasUnsafeCharacters(host) || host.contains(u'/'))
        return target;
    // Only a null port means that none was given; an empty one goes on to ReadDigits, which wants
    // at least one digit.
    if (!port.isNull()) {
        int value = 0;
        // The range is checked before the cast to 16 bits, where 70000 would become 4464.
        if (!ReadDigits(port, 1, 5, value) || value < 1 || value > 65535)
            return target;
        target.Port = quint16(value);
    }
    target.Host = host;
    target.Path = QStringLiteral("/");
    target.Valid = true;
    return target;
}

THttpTarget ParseHttpTarget(const QString& hostAndPath)
{
    const qsizetype slash = hostAndPath.indexOf(u'/');
    THttpTarget target = ParseHttpHost(slash < 0 ? hostAndPath : hostAndPath.left(slash));
    if (!target.Valid)
        return target;
    target.Path = slash < 0 ? QStringLiteral("/") : hostAndPath.mid(slash);
    // A fragment is for the client alone and has no place in a request line.
    if (HasUnsafeCharacters(target.Path) || target.Path.contains(u'#'))
        target.Valid = false;
    return target;
}

// Gives a moment, not a duration, so one value can span several exchanges. Infinity keeps the
// comparison in TLocalWait false for good.
long double THttpClient::OverallDeadline() const
{
    return DeadlineMs > 0 ? ClockSeconds() + DeadlineMs / 1000.0L : std::numeric_limits<long double>::infinity();
}

// Only opens a TCP connection and drops it again; no HTTP request is sent.
bool THttpClient::Probe(const QString& host, quint16 port, QString* error)
{
    if (Busy_) {
        if (error)
            *error = QStringLiteral("another request is running");
        return false;
    }
    QScopedValueRollback busy(Busy_, true);
    QTcpSocket socket;
    TLocalWait wait(TimeoutMs, OverallDeadline(), Idle);
    QObject::connect(&socket, &QTcpSocket::connected, [&] { wait.Finish(); });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [&] { wait.Finish(); });
    socket.connectToHost(host, port);
    const bool answered = wait.Run();
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    if (!connected && error)
        *error = answered       ? socket.errorString()
                 : wait.Overran() ? QStringLiteral("no connection within %1").arg(SecondsText(DeadlineMs))
                                  : QStringLiteral("no connection within %1 s").arg(wait.Seconds());
    socket.disconnect();
    socket.abort();
    return connected;
}

THttpResponse THttpClient::Head(const QString& hostAndPath)
{
    return Request("HEAD", hostAndPath, nullptr, -1);
}

THttpResponse THttpClient::Get(const QString& hostAndPath, QIODevice* body, qint64 maxBytes)
{
    return Request("GET", hostAndPath, body, maxBytes);
}

THttpResponse THttpClient::Request(const QByteArray& method, const QString& hostAndPath, QIODevice* body,
                                   qint64 maxBytes)
{
    THttpResponse response;
    if (Busy_) {
        response.Error = QStringLiteral("another request is running");
        return response;
    }
    QScopedValueRollback busy(Busy_, true);
    THttpTarget target = ParseHttpTarget(hostAndPath);
    if (!target.Valid) {
        response.Error = QStringLiteral("invalid address \"%1\"").arg(hostAndPath);
        return response;
    }
    // Taken once before the loop, so all hops share it, while the time-out starts afresh in each
    // exchange.
    const long double overall = OverallDeadline();
    for (int hop = 0;; ++hop) {
        response = TExchange(method, target, body, maxBytes, TimeoutMs, overall, DeadlineMs, Idle, Progress).Run();
        if (response.Error != QLatin1String(kRedirectPending))
            return response;
        // With MaxRedirects 3, redirects at hops 0 to 2 are followed and one at hop 3 fails, after
        // four exchanges.
        if (hop >= MaxRedirects) {
            response.Error = QStringLiteral("too many redirects");
            return response;
        }
        THttpTarget next;
        // On refusal the reason replaces the internal redirect marker in Error, which callers must
        // not see.
        if (!ResolveRedirect(target, HeaderValue(response.HeaderLines, QLatin1String("Location")), next,
                             response.Error))
            return response;
        target = next;
    }
}
