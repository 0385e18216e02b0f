#pragma once

// A connected pair of pseudo terminals made by socat, standing in for a serial cable: the code
// under test opens one end (PathA) by its device path, the test or an independent peer (such as
// a libmodbus RTU slave) the other (PathB). Links live in a temp dir of their own; the socat
// process is killed when the pair goes.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <string>

class TPtyPair {
public:
    // Starts socat and waits (up to TimeoutMs) until both links exist.
    explicit TPtyPair(int TimeoutMs = 10000);
    ~TPtyPair();
    TPtyPair(const TPtyPair&) = delete;
    TPtyPair& operator=(const TPtyPair&) = delete;

    bool IsReady() const { return Ready; }
    QString Error() const { return ErrorText; }
    QString PathA() const { return LinkA; }
    QString PathB() const { return LinkB; }

    // The far end, opened raw (8N1, no flow control, non-blocking) with plain termios calls.
    bool OpenB();
    void CloseB();
    int HandleB() const { return FarHandle; }
    // Writes all of Data to the far end; false on a failure.
    bool WriteB(const QByteArray& Data);
    // Reads from the far end until Count bytes are in or TimeoutMs has passed.
    QByteArray ReadB(int Count, int TimeoutMs = 5000);

private:
    QTemporaryDir Dir;
    QProcess Socat;
    QString LinkA;
    QString LinkB;
    bool Ready = false;
    QString ErrorText;
    int FarHandle = -1;
    std::string NearKey;  // the line's name on both ends (platform/Clock.h)
    uint64_t Written = 0; // by WriteB
};
