#pragma once

// Scarce resources on demand: a small disk that a test can fill, and a child process with little
// address space. The disk is a real tmpfs (mounting needs root or CAP_SYS_ADMIN; where that is
// not allowed the test skips and the injected full disk of platform/Diskfile.h still runs).

#include "platform/Diskfile.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

class TSmallDisk {
public:
    explicit TSmallDisk(int kilobytes = 64);
    ~TSmallDisk();
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Mounted() const { return IsMounted; }
    QString Why() const { return Reason; }      // why it is not mounted
    QString Path() const { return Folder; }
    // Takes the free space left with one file, so the next write finds the disk full.
    bool Fill();

private:
    QString Folder;
    QString Reason;
    bool IsMounted = false;
};

enum class TDiskKind { SmallDisk, Injected };
std::string DiskKindName(const ::testing::TestParamInfo<TDiskKind>& info);

// A folder on a disk that a test can make full: a small disk of its own, or a temporary folder
// whose writes through the platform's file layer meet the injected full disk (TScopedDiskSpace).
class TFullDisk {
public:
    explicit TFullDisk(TDiskKind kind);
    bool Ready() const;          // false: skip (Why() says why)
    QString Why() const;
    QString Folder() const;
    // From now on the disk takes at most freeBytes more (the small disk: only what is left of
    // the pages its files hold, whatever freeBytes says).
    bool MakeFull(qint64 freeBytes = 0);
    // Room again (the injected disk only; the small disk stays full).
    void MakeRoom();
    // The folder's files, without the filler of the small disk.
    QStringList Files() const;

private:
    TDiskKind Kind;
    QTemporaryDir Temp;
    std::unique_ptr<TSmallDisk> Small;
    std::optional<TScopedDiskSpace> Space;
};

// GCC names an AddressSanitizer build by a macro, clang by a feature. Such a build maps memory of
// its own for every large block and keeps freed ones a while, so an address-space cap measures the
// sanitizer there, not the program.
#if defined(__SANITIZE_ADDRESS__)
#define BRIMLET_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRIMLET_ADDRESS_SANITIZER 1
#endif
#endif

// Runs body in a forked child whose address space may grow only by extraBytes beyond what this
// process maps now. Returns body's result as the child's exit code; 100 when body threw
// std::bad_alloc, 101 for another exception, 128 + the signal when the child was killed, -1 when
// no child could be started. The child ends with _exit: no exit handler of the test process
// runs there.
int RunWithAddressSpaceLimit(qint64 extraBytes, const std::function<int()>& body);
