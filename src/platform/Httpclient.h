#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

class QIODevice;

// Parses a date header in any of the three HTTP forms ("Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"); the result is in UTC, invalid
// when the text is none of them. Two-digit years 70 to 99 are 1970 to 1999, the others 20xx.
QDateTime ParseHttpDate(QStringView text);

// Where a request goes: "host", "host:port" or "[v6-address]:port", then the path. The update
// server is addressed without a scheme, as "host[:port]/path"; the port is 80 when not given.
struct THttpTarget {
    QString Host;
    quint16 Port = 80;
    QString Path;            // begins with "/"
    bool Valid = false;
};
THttpTarget ParseHttpTarget(const QString& hostAndPath);
// "host[:port]" alone (no path); Valid when host and port are well formed.
THttpTarget ParseHttpHost(const QString& hostAndPort);

struct THttpResponse {
    bool Ok = false;             // status 2xx and the whole body received
    int Status = 0;              // 0 when no status line came
    QStringList HeaderLines;     // as received, without the status line and the line ends
    qint64 BodyBytes = 0;        // bytes of the final response's body that were delivered
    QString Error;               // why it failed (empty when Ok)
};

// A small blocking HTTP/1.0 client over QTcpSocket. Each request runs a local event loop until
// it ends, so the caller's windows keep painting; Idle runs every 10 ms of the wait. The time-out
// bounds the connection and every wait for the next bytes of the answer; the deadline bounds a
// whole request (its redirects included), which a server trickling a byte now and then would
// otherwise keep alive for ever. Redirects are followed only to the same host and port over
// plain http; others fail. A client refuses a request while one of its requests is running
// (re-entry from Idle).
class THttpClient {
public:
    int TimeoutMs = 5000;
    int DeadlineMs = 0;          // 0: none
    int MaxRedirects = 5;
    std::function<void()> Idle;
    // Bytes of the body received so far and the total from "Content-Length" (-1 when unknown).
    std::function<void(qint64 received, qint64 total)> Progress;

    // Opens a connection to host:port and closes it again; true when it was established.
    bool Probe(const QString& host, quint16 port, QString* error = nullptr);
    THttpResponse Head(const QString& hostAndPath);
    // The body of a 2xx answer goes to body (already open for writing); at most maxBytes of it
    // (-1: no limit), more fails the request at once. A file body is written with WriteAllBytes,
    // so a full disk fails the request and says so.
    THttpResponse Get(const QString& hostAndPath, QIODevice* body, qint64 maxBytes = -1);

    bool Busy() const { return Busy_; }

private:
    THttpResponse Request(const QByteArray& method, const QString& hostAndPath, QIODevice* body,
                          qint64 maxBytes);
    long double OverallDeadline() const;   // on the program clock; infinity for none
    bool Busy_ = false;
};
