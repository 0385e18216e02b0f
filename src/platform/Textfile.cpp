#include "platform/Textfile.h"

#include "platform/Codepage.h"
#include "platform/Diskfile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

std::vector<QStringView> TextLineViews(QStringView text)
{
    std::vector<QStringView> lines;
    const qsizetype n = text.size();
    // The next CR and the next LF, each found by Qt's vectorised search and looked for again
    // only once passed: a large file is scanned about once per character.
    qsizetype cr = text.indexOf(u'\r');
    qsizetype lf = text.indexOf(u'\n');
    qsizetype start = 0;
    while (start < n) {
        if (cr >= 0 && cr < start)
            cr = text.indexOf(u'\r', start);
        if (lf >= 0 && lf < start)
            lf = text.indexOf(u'\n', start);
        const qsizetype end = cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
        if (end < 0)
            break;
        lines.push_back(text.sliced(start, end - start));
        start = end + (end == cr && end + 1 < n && text[end + 1] == u'\n' ? 2 : 1);
    }
    if (start < n)
        lines.push_back(text.sliced(start));
    return lines;
}

QString DecodeText(QByteArrayView bytes, QByteArray* encoding)
{
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArrayView body = bytes.sliced(bom ? 3 : 0);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError()) {
        if (encoding)
            *encoding = bom ? EncodingUtf8Bom : EncodingUtf8;
        return text;
    }
    // Not UTF-8: files written on Windows are in the Western code page. Three bytes that
    // look like a BOM are then text of that code page like any other: dropped, they would not be
    // written back, and what they hide (a section header behind them) would appear on the next
    // read.
    if (encoding)
        *encoding = EncodingWindows1252;
    return Win1252ToQString(std::string_view(bytes.data(), size_t(bytes.size())));
}

TTextFileContent DecodeTextLines(const QByteArray& bytes)
{
    TTextFileContent content;
    const QString text = DecodeText(bytes, &content.Encoding);
    const std::vector<QStringView> lines = TextLineViews(text);
    content.Lines.reserve(qsizetype(lines.size()));
    for (const QStringView line : lines)
        content.Lines.append(line.toString());
    return content;
}

bool ReadTextLines(const QString& fileName, TTextFileContent& content, QString* error, bool* exists)
{
    content = TTextFileContent{{}, EncodingUtf8};
    const QFileInfo info(fileName);
    if (exists)
        *exists = info.exists();
    if (!info.exists())
        return true;
    if (info.isDir()) {
        if (error)
            *error = QStringLiteral("%1 is a folder").arg(fileName);
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    content = DecodeTextLines(bytes);
    return true;
}

QByteArray EncodeTextLines(const QStringList& lines, const QByteArray& encoding)
{
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    if (encoding == EncodingWindows1252) {
        // The code page cannot hold every character; keep the text rather than the code page.
        bool lossless = false;
        const std::string bytes = QStringToWin1252(text, &lossless);
        if (lossless)
            return QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
    QByteArray bytes = text.toUtf8();
    if (encoding == EncodingUtf8Bom)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

bool WriteTextLines(const QString& fileName, const QStringList& lines, const QByteArray& encoding,
                    QString* error)
{
    return WriteFileAtomically(fileName, EncodeTextLines(lines, encoding), error);
}
