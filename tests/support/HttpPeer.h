#pragma once

// The update server of the tests: tests/support/HttpPeer.py (python's http.server) serving a
// folder on 127.0.0.1 at a port the system picks, with switches for the faults of real and
// hostile servers (lower-case header names, a dropped connection, redirects, a body without
// end, a header or body trickling one byte at a time; see the script). Stopped with the object.

#include <QProcess>
#include <QString>
#include <QStringList>

class THttpPeer {
public:
    THttpPeer() = default;
    ~THttpPeer();
    THttpPeer(const THttpPeer&) = delete;
    THttpPeer& operator=(const THttpPeer&) = delete;

    // Starts serving folder; false (with the reason in Error()) when the server did not come up.
    bool Start(const QString& folder, const QStringList& options = {});
    int Port() const { return PortNumber; }
    QString Error() const { return Why; }

private:
    QProcess Process;
    int PortNumber = 0;
    QString Why;
};
