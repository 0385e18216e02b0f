#pragma once

// Texts for the XML tests, unit by unit: a QString literal cannot hold a lone surrogate.

#include <QString>

#include <string_view>

inline QString U(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}
