/*
 * Plays the far end of a TCP client for a test, one connection at a time, with waits for input
 * limited by a timeout. Until Accept has taken a connection, Send fails and Receive returns
 * nothing. Send also adds up the bytes written and reports the total under the connection's key;
 * Accept sets both afresh.
 */
#include "support/LocalTcpServer.h"

#include "platform/Clock.h"
#include "support/TestPeer.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

TLocalTcpServer::TLocalTcpServer()
{
    Listener = ListenOnLoopback(PortNumber, true);
}

TLocalTcpServer::~TLocalTcpServer()
{
    CloseConnection();
    StopListening();
}

bool TLocalTcpServer::Accept(int TimeoutMs)
{
    if (Listener == -1 || !WaitReadable(Listener, TimeoutMs))
        return false;
    // The old connection goes only once a new one is waiting: an Accept that times out leaves it
    // open.
    CloseConnection();
    Connection = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
    Key = Connection != -1 ? PeerLineKey(Connection) : std::string();
    Written = 0;
    if (!Key.empty())
        ForgetPeerWord(Key);
    return Connection != -1;
}

bool TLocalTcpServer::Send(const QByteArray& Data)
{
    qsizetype done = 0;
    while (Connection != -1 && done < Data.size()) {
        // The kernel may take only part of the data, hence the loop; MSG_NOSIGNAL makes a closed
        // client an error here instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(Connection, Data.constData() + done, static_cast<size_t>(Data.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
        Written += uint64_t(n);
    }
    // The test speaks for the peer: what it wanted sent is out.
    NotePeerDoneWithAll(Key, Written);
    return Connection != -1;
}

QByteArray TLocalTcpServer::Receive(int Count, int TimeoutMs)
{
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    while (Connection != -1 && data.size() < Count) {
        const qint64 left = TimeoutMs - clock.elapsed();
        if (left <= 0 || !WaitReadable(Connection, static_cast<int>(left)))
            break;
        char buffer[1024];
        // Asking for no more than is missing leaves later bytes in the socket for the next
        // Receive.
        const ssize_t n = ::recv(Connection, buffer, std::min<size_t>(sizeof buffer, static_cast<size_t>(Count - data.size())), 0);
        if (n <= 0)
            break;
        data.append(buffer, n);
    }
    return data;
}

bool TLocalTcpServer::PeerClosed(int TimeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (Connection != -1) {
        const qint64 left = TimeoutMs - clock.elapsed();
        if (left <= 0 || !WaitReadable(Connection, static_cast<int>(left)))
            return false;
        char buffer[256];
        const ssize_t n = ::recv(Connection, buffer, sizeof buffer, 0);
        // Pending data is read and dropped to reach the end of the stream, so Receive has to come
        // first; a reset counts as closed too.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return true;
    }
    return true;
}

void TLocalTcpServer::CloseConnection()
{
    if (Connection != -1) {
        ::close(Connection);
        Connection = -1;
    }
}

void TLocalTcpServer::StopListening()
{
    if (Listener != -1) {
        ::close(Listener);
        Listener = -1;
    }
}

int TLocalTcpServer::UnusedPort()
{
    int port = 0;
    const int fd = ListenOnLoopback(port, false);
    if (fd != -1)
        ::close(fd);
    return port;
}
