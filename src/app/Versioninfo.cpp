/*
 * Parses a dotted version text into a record of packed 32-bit words, formats it back, and keeps
 * one process-wide record that falls back to all zeros when the build's stamp cannot be parsed.
 */
#include "app/Versioninfo.h"

#include "platform/Exception.h"

#include <QStringList>

#ifndef BRIMLET_VERSION
#define BRIMLET_VERSION ""
#endif

namespace {

constexpr uint32_t FixedFileInfoSignature = 0xFEEF04BD;
constexpr uint32_t FixedFileInfoStrucVersion = 0x00010000;

} // namespace

TVersionInfo::TVersionInfo() : TVersionInfo(QString::fromLatin1(BRIMLET_VERSION)) {}

TVersionInfo::TVersionInfo(const QString& versionText)
{
    if (versionText.isEmpty())
        return;
    const QStringList parts = versionText.split(QLatin1Char('.'));
    if (parts.size() > 4)
        throw Exception(QStringLiteral("Couldn't read version!"));
    uint32_t value[4] = {0, 0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const uint part = parts.at(i).toUInt(&ok, 10);
        // An empty part, as in "1..2", fails the conversion too; the 16-bit limit keeps a part
        // from spilling into its neighbour when packed.
        if (!ok || part > 0xFFFF)
            throw Exception(QStringLiteral("Couldn't read version!"));
        value[i] = part;
    }
    Signature = FixedFileInfoSignature;
    StrucVersion = FixedFileInfoStrucVersion;
    // "1.2.3" gives 0x00010002 here and 0x00030000 below, because a part that is not given stays
    // 0.
    FileVersionMS = value[0] << 16 | value[1];
    FileVersionLS = value[2] << 16 | value[3];
    ProductVersionMS = FileVersionMS;
    ProductVersionLS = FileVersionLS;
    Valid = true;
}

QString TVersionInfo::GetFileVersionText() const
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(FileVersionMS >> 16)
        .arg(FileVersionMS & 0xFFFF)
        .arg(FileVersionLS >> 16)
        .arg(FileVersionLS & 0xFFFF);
}

const TVersionInfo& VersionInfo()
{
    // Built on the first call; later calls return the same object.
    static const TVersionInfo info = [] {
        try {
            return TVersionInfo();
        } catch (const Exception&) {
            return TVersionInfo(QString());   // a malformed build stamp shows 0.0.0.0
        }
    }();
    return info;
}
