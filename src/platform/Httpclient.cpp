#include "platform/Httpclient.h"

QDateTime ParseHttpDate(QStringView) { return {}; }
THttpTarget ParseHttpTarget(const QString&) { return {}; }
THttpTarget ParseHttpHost(const QString&) { return {}; }
bool THttpClient::Probe(const QString&, quint16, QString*) { return false; }
THttpResponse THttpClient::Head(const QString& u) { return Request("HEAD", u, nullptr, -1); }
THttpResponse THttpClient::Get(const QString& u, QIODevice* b, qint64 m) { return Request("GET", u, b, m); }
THttpResponse THttpClient::Request(const QByteArray&, const QString&, QIODevice*, qint64) { return {}; }
