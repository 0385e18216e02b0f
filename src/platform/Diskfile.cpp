#include "platform/Diskfile.h"

#include <QFile>
#include <QFileDevice>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes the simulated disk of TScopedDiskSpace still takes; negative: no simulation.
std::atomic<qint64> gSimulatedFreeBytes{-1};

// Writes to a descriptor until all bytes are out or the system refuses; written counts what
// landed. Returns 0 or the error number.
int WriteToDescriptor(int fd, const char* data, qint64 size, qint64& written)
{
    written = 0;
    while (written < size) {
        qint64 allowed = size - written;
        const qint64 simulated = gSimulatedFreeBytes.load();
        if (simulated >= 0) {
            allowed = qMin(allowed, simulated);
            if (allowed == 0)
                return ENOSPC;
        }
        const ssize_t n = ::write(fd, data + written, size_t(allowed));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        if (simulated >= 0)
            gSimulatedFreeBytes -= n;
        written += n;
    }
    return 0;
}

bool Fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

QString FileErrorText(int errorNumber)
{
    if (errorNumber == ENOSPC || errorNumber == EDQUOT)
        return QStringLiteral("the disk is full");
    return qt_error_string(errorNumber);
}

QByteArray ReadAtMost(QIODevice& device, qint64 maxBytes)
{
    QByteArray bytes;
    if (maxBytes <= 0)
        return bytes;
    if (!device.isSequential())
        bytes.reserve(qBound<qint64>(0, device.size() - device.pos(), maxBytes));
    char chunk[64 * 1024];
    while (bytes.size() < maxBytes) {
        const qint64 n = device.read(chunk, qMin<qint64>(qint64(sizeof chunk), maxBytes - bytes.size()));
        if (n <= 0)
            break;
        bytes.append(chunk, n);
    }
    return bytes;
}

bool WriteAllBytes(QIODevice& device, const char* data, qint64 size, QString* error)
{
    auto* file = qobject_cast<QFileDevice*>(&device);
    if (!file || file->handle() == -1) {
        if (device.write(data, size) == size)
            return true;
        return Fail(error, device.errorString());
    }
    // Whatever Qt still buffers goes first, so the bytes stay in order.
    if (!file->flush())
        return Fail(error, file->errorString());
    qint64 written = 0;
    const int failure = WriteToDescriptor(file->handle(), data, size, written);
    return failure == 0 ? true : Fail(error, FileErrorText(failure));
}

bool FinishWriting(QFileDevice& file, qint64 expectedSize, QString* error)
{
    if (!file.flush())
        return Fail(error, file.errorString());
    const int fd = file.handle();
    if (fd == -1)
        return true;
    // Some file systems report a full disk only when the data is forced out.
    if (::fdatasync(fd) != 0 && errno != EINVAL)
        return Fail(error, FileErrorText(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Fail(error, FileErrorText(errno));
    if (qint64(info.st_size) != expectedSize)
        return Fail(error, QStringLiteral("only %1 of %2 bytes reached the disk").arg(info.st_size).arg(expectedSize));
    return true;
}

bool FileStampOf(const QFileDevice& file, TFileStamp* stamp)
{
    struct stat info {};
    const int fd = file.handle();
    if (fd == -1 || ::fstat(fd, &info) != 0)
        return false;
    const auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    *stamp = {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size), ns(info.st_mtim), ns(info.st_ctim)};
    return true;
}

bool FileStampSettled(const TFileStamp& stamp, qint64 momentMs)
{
    // File times come from the kernel's coarse clock, up to a tick (at most 10 ms) behind the
    // wall clock: a write in the same tick as the moment can carry a time before it.
    constexpr qint64 kMarginNs = 100 * 1000000LL;
    return std::max(stamp.ModifiedNs, stamp.ChangedNs) < momentMs * 1000000 - kMarginNs;
}

bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes, QString* error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(error, file.errorString());
    QString why;
    if (!WriteAllBytes(file, bytes.constData(), bytes.size(), &why) || !FinishWriting(file, bytes.size(), &why)) {
        file.cancelWriting();
        return Fail(error, why);
    }
    if (!file.commit())
        return Fail(error, file.errorString());
    return true;
}

bool AppendWholeRecord(const QString& fileName, const QByteArray& bytes, QString* error)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return Fail(error, FileErrorText(errno));
    const bool whole = AppendWholeRecord(fd, std::string_view(bytes.constData(), size_t(bytes.size())), error);
    ::close(fd);
    return whole;
}

bool AppendWholeRecord(int descriptor, std::string_view bytes, QString* error)
{
    qint64 written = 0;
    const int failure = WriteToDescriptor(descriptor, bytes.data(), qint64(bytes.size()), written);
    if (failure != 0 && written > 0) {
        // The record's start landed without its end: cut it off again, or the next record
        // would continue it.
        struct stat info {};
        if (::fstat(descriptor, &info) == 0 && info.st_size >= written)
            (void)::ftruncate(descriptor, info.st_size - written);
    }
    return failure == 0 ? true : Fail(error, FileErrorText(failure));
}

TScopedDiskSpace::TScopedDiskSpace(qint64 freeBytes) : Previous(gSimulatedFreeBytes.exchange(freeBytes)) {}

TScopedDiskSpace::~TScopedDiskSpace()
{
    gSimulatedFreeBytes = Previous;
}
