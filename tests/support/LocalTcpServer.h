#pragma once

// A plain TCP listener on 127.0.0.1 with a port the system picks, and the peer side of one
// accepted connection. Blocking POSIX sockets, independent of the program's own transport, so a
// test can drive both sides from one thread (the kernel buffers what the other side has not yet
// read).

#include <QByteArray>

#include <cstdint>
#include <string>

class TLocalTcpServer {
public:
    TLocalTcpServer();   // listens at once
    ~TLocalTcpServer();
    TLocalTcpServer(const TLocalTcpServer&) = delete;
    TLocalTcpServer& operator=(const TLocalTcpServer&) = delete;

    bool IsListening() const { return Listener != -1; }
    int Port() const { return PortNumber; }
    // Accepts one connection (waiting up to TimeoutMs); false when none came.
    bool Accept(int TimeoutMs = 5000);
    bool Send(const QByteArray& Data);
    // Receives until Count bytes are in or TimeoutMs has passed.
    QByteArray Receive(int Count, int TimeoutMs = 5000);
    // True when the client has closed its side (end of stream within TimeoutMs).
    bool PeerClosed(int TimeoutMs = 5000);
    void CloseConnection();
    void StopListening();

    // A port on 127.0.0.1 on which nothing listens (bound, read back, released).
    static int UnusedPort();

private:
    int Listener = -1;
    int Connection = -1;
    int PortNumber = 0;
    std::string Key;      // the connection's name on both ends (platform/Clock.h)
    uint64_t Written = 0; // on this connection
};
