/*
 * Builds a quoted, escaped UTF-8 string from UTF-16 units and writes it to the stream in one go.
 * The QStringView overload does the work, and the other text types are converted to reach it; byte
 * arrays go to GoogleTest's own string printer.
 */
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

void PrintTo(QStringView text, std::ostream* out)
{
    std::string shown = "\"";
    const auto escape = [&](char16_t unit) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04X", unsigned(unit));
        shown += hex;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A valid pair must be converted as a whole: D83D DE00 becomes the four bytes of U+1F600,
        // and the extra step skips its second half.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            shown += text.mid(i, 2).toUtf8().toStdString();
            ++i;
        } else if (unit == u'"' || unit == u'\\') {
            shown += '\\';
            shown += char(unit);
        } else if (unit == u'\n') {
            shown += "\\n";
        } else if (unit == u'\r') {
            shown += "\\r";
        } else if (unit == u'\t') {
            shown += "\\t";
        } else if (unit < 0x20 || unit == 0x7F || QChar::isSurrogate(unit)) {
            escape(unit);
        } else {
            shown += text.sliced(i, 1).toUtf8().toStdString();
        }
    }
    *out << shown << '"';
}

void PrintTo(const QString& text, std::ostream* out)
{
    // Without the explicit view this overload would call itself.
    PrintTo(QStringView(text), out);
}

void PrintTo(QLatin1String text, std::ostream* out)
{
    PrintTo(QString(text), out);
}

void PrintTo(QChar c, std::ostream* out)
{
    PrintTo(QStringView(&c, 1), out);
}

void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << ::testing::PrintToString(bytes.toStdString());
}
