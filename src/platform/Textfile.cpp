#include "platform/Textfile.h"

#include "platform/Codepage.h"
#include "platform/Diskfile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}


} // namespace

TTextFileContent DecodeTextLines(const QByteArray& bytes)
{
    TTextFileContent content;
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArrayView body = QByteArrayView(bytes).sliced(bom ? 3 : 0);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError()) {
        content.Encoding = bom ? EncodingUtf8Bom : EncodingUtf8;
    } else {
        // Not UTF-8: the files of the Windows programs are in the Western code page. Three bytes
        // that look like a BOM are then text of that code page like any other: dropped, they
        // would not be written back, and what they hide (a section header behind them) would
        // appear on the next read.
        text = Win1252ToQString(std::string_view(bytes.constData(), size_t(bytes.size())));
        content.Encoding = EncodingWindows1252;
    }
    content.Lines = SplitLines(text);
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
