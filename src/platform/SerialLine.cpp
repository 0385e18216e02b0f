/*
 * Drives serial lines through the POSIX terminal calls. A handle comes from SerialLineOpen, gets
 * its speed and framing from SerialLineConfigure, and is then read, polled and written until
 * SerialLineClose. The handle is non-blocking, so waiting happens in poll, under a time limit
 * given by the caller. Separately, COM numbers are mapped to device paths, first through an
 * installed override source and then by the default naming.
 */
#include "platform/SerialLine.h"

#include "platform/Clock.h"
#include "platform/Lookup.h"

#include <QSerialPortInfo>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

bool SerialLineSetCustomSpeed(int Handle, int BaudRate); // SerialLineSpeed.cpp

namespace {

struct TSpeedCode {
    int BaudRate;
    speed_t Code;
};

// A rate not listed here, such as 250000, is set through SerialLineSetCustomSpeed instead.
constexpr TSpeedCode SpeedCodes[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

struct TCharSizeFlag {
    int DataBits;
    tcflag_t Flag;
};

constexpr TCharSizeFlag CharSizeFlags[] = {{5, CS5}, {6, CS6}, {7, CS7}, {8, CS8}};

// Parity bits of the control flags; every parity but None also checks received parity.
constexpr tcflag_t ParityFlags[] = {
    0,                         // None
    PARENB,                    // Even
    PARENB | PARODD,           // Odd
    PARENB | CMSPAR | PARODD,  // Mark
    PARENB | CMSPAR,           // Space
};

TSerialLineOverrides& Overrides()
{
    // Built on first use, so a source can be installed even while other static objects are being
    // set up.
    static TSerialLineOverrides Source;
    return Source;
}

} // namespace

int SerialLineOpen(const QString& DevicePath)
{
    const QByteArray path = DevicePath.toLocal8Bit();
    // O_NONBLOCK also keeps open() from waiting for a carrier signal, and O_NOCTTY keeps the line
    // from becoming the program's controlling terminal.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // A path to a plain file or some other device opens as well, but has no line settings to
    // configure.
    if (!isatty(fd)) {
        ::close(fd);
        return -1;
    }
    ioctl(fd, TIOCEXCL); // not shared with other programs
    return fd;
}

void SerialLineMakeTermios(termios& tio, const TSerialLineSettings& Settings)
{
    cfmakeraw(&tio);

    // The state comes from the driver and may carry another program's settings, so each bit
    // decided below is cleared first. With HUPCL off, closing the line does not lower the modem
    // lines.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
    // CLOCAL ignores the modem status lines, so a device that raises no carrier still works;
    // without CREAD nothing would be received.
    tio.c_cflag |= CLOCAL | CREAD;
    const TCharSizeFlag* charSize = FindRow(CharSizeFlags, Settings.DataBits, &TCharSizeFlag::DataBits);
    // A data size outside 5 to 8 falls back to 8 bits.
    tio.c_cflag |= charSize ? charSize->Flag : CS8;

    const auto parity = static_cast<size_t>(Settings.Parity);
    tio.c_cflag |= parity < std::size(ParityFlags) ? ParityFlags[parity] : 0;
    tio.c_iflag &= ~(INPCK | IGNPAR | PARMRK | ISTRIP | IXON | IXOFF | IXANY);
    // With IGNPAR and PARMRK cleared, a byte that fails the parity check is read as a zero byte,
    // not dropped or marked.
    if (tio.c_cflag & PARENB)
        tio.c_iflag |= INPCK;
    if (Settings.TwoStopBits)
        tio.c_cflag |= CSTOPB;

    if (Settings.FlowControl == TSerialFlowControl::RtsCts)
        tio.c_cflag |= CRTSCTS;
    if (Settings.FlowControl == TSerialFlowControl::XonXoff)
        tio.c_iflag |= IXON | IXOFF;
    // The XON and XOFF characters, Ctrl-Q and Ctrl-S. Under XonXoff the driver acts on received
    // ones itself and they do not reach the reader, so that mode does not suit arbitrary binary
    // data.
    tio.c_cc[VSTART] = 17;
    tio.c_cc[VSTOP] = 19;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
}

bool SerialLineConfigure(int Handle, const TSerialLineSettings& Settings)
{
    termios tio {};
    if (tcgetattr(Handle, &tio) != 0)
        return false;
    SerialLineMakeTermios(tio, Settings);
    const TSpeedCode* speed = FindRow(SpeedCodes, Settings.BaudRate, &TSpeedCode::BaudRate);
    const bool standardSpeed = speed != nullptr;
    if (speed) {
        cfsetispeed(&tio, speed->Code);
        cfsetospeed(&tio, speed->Code);
    }
    // Comes before the custom speed, because that call reads the line's state back and replaces
    // only the speed; in the other order this call would overwrite it.
    bool ok = tcsetattr(Handle, TCSANOW, &tio) == 0;
    // The call stands left of && so that it is made even when tcsetattr failed. A rate of 0 or
    // less leaves the speed as it was.
    if (!standardSpeed && Settings.BaudRate > 0)
        ok = SerialLineSetCustomSpeed(Handle, Settings.BaudRate) && ok;

    // DTR is not used; RTS only as the handshake line. A pty has neither: its refusal is fine.
    int lines = TIOCM_DTR;
    // Under RtsCts the driver moves RTS itself, so it is left alone.
    if (Settings.FlowControl != TSerialFlowControl::RtsCts)
        lines |= TIOCM_RTS;
    ioctl(Handle, TIOCMBIC, &lines);
    return ok;
}

void SerialLineClose(int Handle)
{
    if (Handle >= 0)
        ::close(Handle);
}

int SerialLineWaiting(int Handle)
{
    int waiting = 0;
    if (ioctl(Handle, FIONREAD, &waiting) != 0)
        return 0;
    return waiting > 0 ? waiting : 0;
}

int SerialLineRead(int Handle, void* Buffer, int Count)
{
    if (Count <= 0)
        return 0;
    ssize_t got;
    do
        got = ::read(Handle, Buffer, static_cast<size_t>(Count));
    while (got < 0 && errno == EINTR);
    // Nothing waiting, a closed far end and an error all give 0; a caller cannot tell them apart
    // by the count.
    return got > 0 ? static_cast<int>(got) : 0;
}

bool SerialLineWaitReadable(int Handle, int Milliseconds)
{
    pollfd p {Handle, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&p, 1, Milliseconds > 0 ? Milliseconds : 0);
    while (ready < 0 && errno == EINTR);
    return ready > 0 && (p.revents & POLLIN);
}

int SerialLineWrite(int Handle, const void* Buffer, int Count, int TimeoutMs)
{
    // One deadline covers the whole call, however many pieces the data goes out in.
    const long double deadline = ClockSeconds() + TimeoutMs / 1000.0L;
    const auto* bytes = static_cast<const char*>(Buffer);
    int written = 0;
    while (written < Count) {
        // Tried before the clock is looked at, so even a timeout of 0 writes what fits. If 60 of
        // 100 bytes are taken, the next turn offers the remaining 40; should time run out first,
        // the result is 60.
        const ssize_t n = ::write(Handle, bytes + written, static_cast<size_t>(Count - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        // Driver queue full (or held by flow control): wait for room, but not forever.
        const auto left = static_cast<long long>((deadline - ClockSeconds()) * 1000.0L);
        if (left <= 0)
            break;
        // The outcome of poll is not needed: the loop tries the write again, and that or the
        // deadline decides.
        pollfd p {Handle, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
    return written;
}

void SerialLinePurgeReceive(int Handle)
{
    tcflush(Handle, TCIFLUSH);
}

QStringList SerialLinePaths()
{
    QStringList paths;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        paths << info.systemLocation();
    return paths;
}

QString DefaultSerialLinePath(int ComNumber)
{
    if (ComNumber < 1)
        return {};
    // COM numbers start at 1 and the device names at 0: COM3 is /dev/ttyS2.
    return QStringLiteral("/dev/ttyS%1").arg(ComNumber - 1);
}

QString SerialLinePathForCom(int ComNumber)
{
    if (ComNumber < 1)
        return {};
    // False while no source is installed. A source that answers with blanks only counts as giving
    // no override.
    if (const auto& source = Overrides()) {
        const QString path = source(QStringLiteral("COM%1").arg(ComNumber)).trimmed();
        if (!path.isEmpty())
            return path;
    }
    return DefaultSerialLinePath(ComNumber);
}

void SetSerialLineOverrides(TSerialLineOverrides Source)
{
    // Replaces the source for later lookups; an empty function removes it. Lines already open are
    // not affected.
    Overrides() = std::move(Source);
}
