#include "platform/Textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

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

QString DecodeWindows1252(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1252");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

} // namespace

TTextFileContent DecodeTextLines(const QByteArray& bytes)
{
    TTextFileContent content;
    QByteArray body = bytes;
    const bool bom = body.startsWith("\xEF\xBB\xBF");
    if (bom)
        body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError()) {
        content.Encoding = bom ? EncodingUtf8Bom : EncodingUtf8;
    } else {
        // Not UTF-8: the files of the Windows programs are in the Western code page.
        text = DecodeWindows1252(body);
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
        QStringEncoder encoder("windows-1252");
        if (encoder.isValid()) {
            QByteArray bytes = encoder.encode(text);
            // The code page cannot hold every character; keep the text rather than the code page.
            if (!encoder.hasError() && DecodeWindows1252(bytes) == text)
                return bytes;
        }
    }
    QByteArray bytes = text.toUtf8();
    if (encoding == EncodingUtf8Bom)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

bool WriteTextLines(const QString& fileName, const QStringList& lines, const QByteArray& encoding,
                    QString* error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = EncodeTextLines(lines, encoding);
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
