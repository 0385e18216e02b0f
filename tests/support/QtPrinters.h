#pragma once

// How a failed expectation shows Qt's texts: as the text itself, quoted, with line breaks, other
// control characters and lone surrogates written as escapes, not as a list of 16-bit units or
// bytes. GoogleTest finds these printers by the argument's type wherever this header was seen, so
// tests/CMakeLists.txt includes it ahead of every unit of the test programs.

#include <QByteArray>
#include <QChar>
#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <ostream>

void PrintTo(const QString& text, std::ostream* out);
void PrintTo(QStringView text, std::ostream* out);
void PrintTo(QLatin1String text, std::ostream* out);
void PrintTo(QChar c, std::ostream* out);
// Bytes as GoogleTest shows a std::string: escaped where not printable, and as UTF-8 text beside.
void PrintTo(const QByteArray& bytes, std::ostream* out);
