/*
 * Starts a socat relay between two pseudo terminals and drives the far one with poll, read and
 * write under time limits. The constructor does the waiting: it either sets Ready and registers
 * the line by name, or leaves a reason in ErrorText. WriteB and ReadB open the far end themselves
 * when needed, and the destructor undoes the registration before it ends socat.
 */
#include "support/PtyPair.h"
#include "support/TestPeer.h"

#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

TPtyPair::TPtyPair(int TimeoutMs)
{
    if (!Dir.isValid()) {
        ErrorText = QStringLiteral("no temp dir");
        return;
    }
    LinkA = Dir.filePath(QStringLiteral("ptyA"));
    LinkB = Dir.filePath(QStringLiteral("ptyB"));
    Socat.setStandardErrorFile(Dir.filePath(QStringLiteral("socat.log")));
    // socat goes with the program that started it, also when that program is killed or aborts
    // before its destructors run: no relay outlives a failed test or benchmark.
    Socat.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Raw mode without echo passes bytes unchanged and keeps them from coming back to the sender.
    Socat.start(QStringLiteral("socat"),
                {QStringLiteral("-d"), QStringLiteral("-d"),
                 QStringLiteral("pty,raw,echo=0,link=%1").arg(LinkA),
                 QStringLiteral("pty,raw,echo=0,link=%1").arg(LinkB)});
    if (!Socat.waitForStarted(TimeoutMs)) {
        ErrorText = QStringLiteral("socat did not start: ") + Socat.errorString();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < TimeoutMs) {
        // isSymLink is also true of a link whose target is missing, while exists follows the link,
        // so both together mean that the terminal behind it is there.
        if (QFileInfo(LinkA).isSymLink() && QFileInfo(LinkB).isSymLink() &&
            QFileInfo::exists(LinkA) && QFileInfo::exists(LinkB)) {
            Ready = true;
            // A new line, though a pty of an earlier pair may have had its name.
            NearKey = SerialLineKey(LinkA.toStdString());
            ForgetLine(NearKey);
            NotePtyPair(LinkB.toStdString(), LinkA.toStdString());
            return;
        }
        if (Socat.state() == QProcess::NotRunning) {
            ErrorText = QStringLiteral("socat ended early");
            return;
        }
        QThread::msleep(20);
    }
    ErrorText = QStringLiteral("socat links did not appear");
}

TPtyPair::~TPtyPair()
{
    CloseB();
    // Only a pair that became ready was registered.
    if (Ready) {
        ForgetPtyPair(LinkB.toStdString());
        ForgetLine(NearKey);
    }
    if (Socat.state() != QProcess::NotRunning) {
        Socat.kill();
        Socat.waitForFinished(5000);
    }
}

bool TPtyPair::OpenB()
{
    if (FarHandle != -1)
        return true;
    const int fd = OpenRawLine(LinkB.toLocal8Bit().toStdString());
    if (fd < 0)
        return false;
    FarHandle = fd;
    return true;
}

void TPtyPair::CloseB()
{
    if (FarHandle != -1) {
        ::close(FarHandle);
        FarHandle = -1;
    }
}

bool TPtyPair::WriteB(const QByteArray& Data)
{
    if (FarHandle == -1 && !OpenB())
        return false;
    // A write may take part of the data: if 60 of 100 bytes go out, done is 60 and the next write
    // starts there. A full buffer leads to a wait of up to 50 ms per round, and the 5 seconds
    // count from the start of the whole call.
    qsizetype done = 0;
    QElapsedTimer clock;
    clock.start();
    while (done < Data.size()) {
        const ssize_t n = ::write(FarHandle, Data.constData() + done, static_cast<size_t>(Data.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            if (clock.elapsed() > 5000)
                return false;
            pollfd p {FarHandle, POLLOUT, 0};
            ::poll(&p, 1, 50);
        }
    }
    // The test speaks for the peer: what it wanted sent is out.
    Written += uint64_t(Data.size());
    // Written is the total over the calls of WriteB, not the size of this one.
    NotePeerDoneWithAll(NearKey, Written);
    return true;
}

// On a timeout the bytes received so far are returned, so the caller must check the size.
QByteArray TPtyPair::ReadB(int Count, int TimeoutMs)
{
    QByteArray data;
    if (FarHandle == -1 && !OpenB())
        return data;
    QElapsedTimer clock;
    clock.start();
    while (data.size() < Count) {
        const qint64 left = TimeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        pollfd p {FarHandle, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::min<qint64>(left, 50))) <= 0)
            continue;
        char buffer[512];
        // Asks for no more than is still missing, so later bytes stay in the line for the next
        // call.
        const ssize_t n = ::read(FarHandle, buffer, std::min<size_t>(sizeof buffer, static_cast<size_t>(Count - data.size())));
        if (n > 0)
            data.append(buffer, n);
    }
    return data;
}
