/*
 * Produces shortages of disk space and address space for tests. A small disk is a tmpfs filled
 * until a write fails with ENOSPC; TFullDisk puts it and a limit injected through Space behind one
 * set of calls, chosen by Kind. Ready has to be checked before MakeFull, because mounting may be
 * refused. The address-space limit is set in a forked child, so the test process keeps its own.
 */
#include "support/ScarceResources.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

TSmallDisk::TSmallDisk(int kilobytes)
{
    char name[] = "/tmp/brimlet-small-disk-XXXXXX";
    if (!::mkdtemp(name)) {
        Reason = QStringLiteral("no folder to mount on");
        return;
    }
    // Set before the mount, so the destructor removes the folder also when mounting fails.
    Folder = QString::fromLocal8Bit(name);
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    if (::mount("tmpfs", name, "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        Reason = QStringLiteral("mounting a tmpfs is not permitted here (%1)").arg(qt_error_string(errno));
        return;
    }
    IsMounted = true;
}

TSmallDisk::~TSmallDisk()
{
    if (IsMounted)
        ::umount2(QFile::encodeName(Folder).constData(), MNT_DETACH);
    if (!Folder.isEmpty())
        ::rmdir(QFile::encodeName(Folder).constData());
}

bool TSmallDisk::Fill()
{
    if (!IsMounted)
        return false;
    const int fd = ::open(QFile::encodeName(Folder + QStringLiteral("/filler")).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const char block[512] = {};
    // Blocks first, then single bytes, so not even a partial page is left.
    for (size_t size : {sizeof block, size_t(1)}) {
        for (;;) {
            const ssize_t n = ::write(fd, block, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
        }
    }
    // Holds the error of the last single-byte write; it must be read before close can change
    // errno.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

std::string DiskKindName(const ::testing::TestParamInfo<TDiskKind>& info)
{
    return info.param == TDiskKind::SmallDisk ? "SmallDisk" : "Injected";
}

TFullDisk::TFullDisk(TDiskKind kind) : Kind(kind)
{
    if (kind == TDiskKind::SmallDisk)
        Small = std::make_unique<TSmallDisk>();
}

bool TFullDisk::Ready() const
{
    return Kind == TDiskKind::Injected ? Temp.isValid() : Small->Mounted();
}

QString TFullDisk::Why() const
{
    return Small ? Small->Why() : Temp.errorString();
}

QString TFullDisk::Folder() const
{
    return Kind == TDiskKind::Injected ? Temp.path() : Small->Path();
}

bool TFullDisk::MakeFull(qint64 freeBytes)
{
    if (Kind == TDiskKind::Injected) {
        Space.emplace(freeBytes);
        return true;
    }
    return Small->Fill();
}

void TFullDisk::MakeRoom()
{
    Space.reset();
}

QStringList TFullDisk::Files() const
{
    // Hidden files are listed too, so a leftover whose name starts with a dot shows up.
    QStringList files = QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    files.removeAll(QStringLiteral("filler"));
    return files;
}

namespace {

qint64 MappedBytes()
{
    // First field of statm: the whole address space, in pages.
    FILE* statm = std::fopen("/proc/self/statm", "r");
    long long pages = 0;
    if (statm) {
        if (std::fscanf(statm, "%lld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return qint64(pages) * ::sysconf(_SC_PAGESIZE);
}

} // namespace

// The child's exit status carries the result: 100 for bad_alloc, 101 for another exception, 102
// when the limit could not be set, so a body should return other values to be told apart. A child
// ended by signal 9 gives 137, and a failed fork -1.
int RunWithAddressSpaceLimit(qint64 extraBytes, const std::function<int()>& body)
{
    // Output still buffered would otherwise exist in both processes and could be written twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // The limit counts what is already mapped: with 200 MB mapped and 50 MB extra it is 250
        // MB.
        const rlim_t limit = rlim_t(MappedBytes() + extraBytes);
        const rlimit bound{limit, limit};
        if (::setrlimit(RLIMIT_AS, &bound) != 0)
            ::_exit(102);
        int code = 0;
        try {
            code = body();
        } catch (const std::bad_alloc&) {
            code = 100;
        } catch (...) {
            code = 101;
        }
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
