#pragma once

#include <QString>
#include <cstdint>

// The program's file version as the build stamps it (CMake's project version, "a.b.c.d"), kept
// in the shape of a fixed file-version record: the four parts packed two to a 32-bit word.
struct TVersionInfo {
    uint32_t Signature = 0;
    uint32_t StrucVersion = 0;
    uint32_t FileVersionMS = 0;   // a << 16 | b
    uint32_t FileVersionLS = 0;   // c << 16 | d
    uint32_t ProductVersionMS = 0;
    uint32_t ProductVersionLS = 0;
    uint32_t FileFlagsMask = 0;
    uint32_t FileFlags = 0;
    uint32_t FileOS = 0;
    uint32_t FileType = 0;
    uint32_t FileSubtype = 0;
    uint32_t FileDateMS = 0;
    uint32_t FileDateLS = 0;
    bool Valid = false;

    // The running build's version.
    TVersionInfo();
    // A record for the given version text: an empty text is a build without version
    // information (all zero, not valid); up to four dot-separated numbers 0..65535 fill the
    // parts from the left; anything else raises "Couldn't read version!".
    explicit TVersionInfo(const QString& versionText);

    // "a.b.c.d" of the file version, whatever Valid says (0.0.0.0 when nothing was read).
    QString GetFileVersionText() const;
};

// The process-wide record, filled before the program entry runs.
const TVersionInfo& VersionInfo();
