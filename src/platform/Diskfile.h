#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

class QFileDevice;
class QIODevice;

// Files on disk as every writer of the program needs them: a write either reaches the disk
// completely or fails with the reason, a full disk named as such. Qt's buffered file devices
// report a full disk only in a later flush, whose result QSaveFile::commit() does not look at,
// so these functions write through the file's descriptor and check what landed.

// The reason a file operation failed, for boxes and the log: "the disk is full" for a full disk
// or an exhausted quota, otherwise the system's text of the error number.
QString FileErrorText(int errorNumber);

// Reads at most maxBytes from the device's current position. The memory follows what the file
// holds, never the limit: a file of a few bytes costs a few bytes whatever the limit is.
QByteArray ReadAtMost(QIODevice& device, qint64 maxBytes);

// What tells one content of a file on disk from another without reading it: where it lies, its
// size and the times of its last change (the content's and the file's own, in ns since the
// epoch). A writer that keeps the size within one tick of the file system's clock leaves the
// stamp as it was; FileStampSettled says when a stamp can no longer hide such a change.
struct TFileStamp {
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = -1;
    qint64 ModifiedNs = 0;
    qint64 ChangedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};
// The stamp of an open file; false when the system gives none (not a file on disk).
bool FileStampOf(const QFileDevice& file, TFileStamp* stamp);
// Whether a change after the moment (ms since the epoch, the wall clock) would give the file
// another stamp: its last change lies well before it, further than the file system's tick.
bool FileStampSettled(const TFileStamp& stamp, qint64 momentMs);

// Writes all bytes to an open device. For a file the bytes go straight to its descriptor, so a
// full disk fails this call rather than a later flush. False with error set when not all of
// them were written.
bool WriteAllBytes(QIODevice& device, const char* data, qint64 size, QString* error = nullptr);
// After the last write: the file's bytes are on the disk (synced) and the file holds exactly
// expectedSize bytes. False with error set otherwise.
bool FinishWriting(QFileDevice& file, qint64 expectedSize, QString* error = nullptr);

// Replaces the file atomically: written to a temporary file beside it, checked with
// FinishWriting, then renamed over it. On failure the old file stays as it was, no temporary
// file is left and error says why.
bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);

// Appends bytes to the end of a file (created when missing) as one record: all of them or, when
// the disk cannot take them all, none (a partial record is cut off again). Lines of other
// programs appending to the same file interleave whole.
bool AppendWholeRecord(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);
// The same through a descriptor the caller keeps open for appending (O_APPEND): one write call
// for the record, nothing kept back in the program.
bool AppendWholeRecord(int descriptor, std::string_view bytes, QString* error = nullptr);

// Tests only: for the scope, the writes above behave as on a disk with just this many bytes
// free (they use it up; what does not fit fails as a full disk), whatever the real disk holds.
class TScopedDiskSpace {
public:
    explicit TScopedDiskSpace(qint64 freeBytes);
    ~TScopedDiskSpace();
    TScopedDiskSpace(const TScopedDiskSpace&) = delete;
    TScopedDiskSpace& operator=(const TScopedDiskSpace&) = delete;

private:
    qint64 Previous;
};
