/*
 * Holds the texts in one constant array and turns a row, or a name that is first resolved to its
 * row, into a translated QString, while the filling of place holders works on plain strings and
 * needs neither table nor translator.
 */
#include "catalogue/Reconst.h"

#include <QCoreApplication>

namespace {

#define BRIMLET_RESOURCE_ROW(name, text) name,
// These rows are copies of the constants the header declares, so a constant and its row have
// different addresses; identify a text by its name.
constexpr TResourceString ResourceTable[] = {BRIMLET_RESOURCE_STRINGS(BRIMLET_RESOURCE_ROW)};
#undef BRIMLET_RESOURCE_ROW

} // namespace

std::span<const TResourceString> ResourceStrings()
{
    return ResourceTable;
}

const TResourceString* FindResourceString(std::string_view name)
{
    for (const TResourceString& entry : ResourceTable)
        if (name == entry.Name)
            return &entry;
    return nullptr;
}

QString LoadResString(const TResourceString& entry)
{
    return QCoreApplication::translate("Reconst", entry.Text);
}

QString LoadResString(std::string_view name)
{
    if (const TResourceString* entry = FindResourceString(name))
        return LoadResString(*entry);
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QString FormatText(const QString& format, const QStringList& args)
{
    QString result;
    result.reserve(format.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'%' && i + 1 < format.size()) {
            const QChar kind = format.at(i + 1);
            if (kind == u'%') {
                result += u'%';
                ++i;
                continue;
            }
            if ((kind == u's' || kind == u'd') && next < args.size()) {
                // The argument goes in unscanned: a "%s" inside it stays as text and uses up no
                // further argument.
                result += args.at(next++);
                ++i;
                continue;
            }
        }
        // A % at the end or before another letter also lands here and is kept.
        result += c;
    }
    return result;
}
