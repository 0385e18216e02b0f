#include "support/LocalTcpServer.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int ListenOnLoopback(int& Port, bool Listen)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (Listen && ::listen(fd, 4) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    Port = ntohs(address.sin_port);
    return fd;
}

bool WaitFor(int Fd, short Events, int TimeoutMs)
{
    pollfd p {Fd, Events, 0};
    int ready;
    do
        ready = ::poll(&p, 1, TimeoutMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

} // namespace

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
    if (Listener == -1 || !WaitFor(Listener, POLLIN, TimeoutMs))
        return false;
    CloseConnection();
    Connection = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
    return Connection != -1;
}

bool TLocalTcpServer::Send(const QByteArray& Data)
{
    qsizetype done = 0;
    while (Connection != -1 && done < Data.size()) {
        const ssize_t n = ::send(Connection, Data.constData() + done, static_cast<size_t>(Data.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return Connection != -1;
}

QByteArray TLocalTcpServer::Receive(int Count, int TimeoutMs)
{
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    while (Connection != -1 && data.size() < Count) {
        const qint64 left = TimeoutMs - clock.elapsed();
        if (left <= 0 || !WaitFor(Connection, POLLIN, static_cast<int>(left)))
            break;
        char buffer[1024];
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
        if (left <= 0 || !WaitFor(Connection, POLLIN, static_cast<int>(left)))
            return false;
        char buffer[256];
        const ssize_t n = ::recv(Connection, buffer, sizeof buffer, 0);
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
