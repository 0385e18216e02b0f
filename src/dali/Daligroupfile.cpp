/*
 * Converts sets of the 16 DALI groups between three forms, a list text such as "1,3-5", an array
 * of flags and a 16-bit mask, and keeps 64 list texts in an ini file. The flags are the middle
 * form: FormatGroupList and ParseGroupList lead to and from text, GroupMask and GroupFlags to and
 * from the mask. Loading and saving move the texts as they are, without parsing them.
 */
#include "dali/Daligroupfile.h"

#include "platform/Inifile.h"

namespace {

QString Key(int row) { return QStringLiteral("DESIREDGROUP") + QString::number(row); }

// The number of the digit run at pos (pos moves past it): -1 for an empty run, 0 for a run
// too long to be a group number.
int DigitRun(const QString& text, int& pos)
{
    const int start = pos;
    while (pos < text.size() && text[pos] >= QLatin1Char('0') && text[pos] <= QLatin1Char('9'))
        ++pos;
    if (pos == start)
        return -1;
    const QStringView run = QStringView(text).mid(start, pos - start);
    // Leading zeros are allowed; past five significant digits no run can be a group.
    int value = 0;
    // pos already stands past the whole run, so returning early loses no place in the text. The
    // limit keeps value from overflowing; "0003" still gives 3.
    for (const QChar c : run) {
        value = value * 10 + (c.unicode() - '0');
        if (value > 99999)
            return 0;
    }
    return value;
}

bool IsGroup(int n) { return n >= 1 && n <= 16; }

} // namespace

QString FormatGroupList(const TDaliGroupFlags& flags)
{
    QString text;
    for (int i = 0; i < 16; ++i) {
        if (!flags[size_t(i)])
            continue;
        int j = i;
        while (j + 1 < 16 && flags[size_t(j + 1)])
            ++j;
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += QString::number(i + 1);
        if (j > i)
            text += QLatin1Char('-') + QString::number(j + 1);
        // The run i to j is written, and the loop goes on behind it. Flags 0, 2, 3 and 4 end with
        // i = 2, j = 4 and "1,3-5".
        i = j;
    }
    return text;
}

TDaliGroupFlags ParseGroupList(const QString& text)
{
    TDaliGroupFlags flags{};
    int pos = 0;
    while (pos < text.size()) {
        const int first = DigitRun(text, pos);
        if (pos < text.size() && text[pos] == QLatin1Char('-')) {
            ++pos;
            // "5-" gives -1 here and marks nothing.
            const int last = DigitRun(text, pos);
            if (IsGroup(first) && IsGroup(last) && first <= last)
                for (int g = first; g <= last; ++g)
                    flags[size_t(g - 1)] = true;
        } else if (IsGroup(first)) {
            flags[size_t(first - 1)] = true;
        }
        if (pos < text.size() && text[pos] == QLatin1Char(','))
            ++pos;
        else
            break;
    }
    return flags;
}

uint16_t GroupMask(const TDaliGroupFlags& flags)
{
    uint16_t mask = 0;
    // Bit 0 is group 1: groups 1 and 3 give 0x0005.
    for (int g = 0; g < 16; ++g)
        if (flags[size_t(g)])
            mask |= uint16_t(1u << g);
    return mask;
}

TDaliGroupFlags GroupFlags(uint16_t mask)
{
    TDaliGroupFlags flags{};
    for (int g = 0; g < 16; ++g)
        flags[size_t(g)] = (mask >> g) & 1;
    return flags;
}

bool LoadDaliGroupFile(const QString& fileName, QStringList* texts, QString* error)
{
    const TIniFile ini(fileName);
    if (!ini.LoadError().isEmpty()) {
        if (error)
            *error = ini.LoadError();
        return false;
    }
    // The caller's list is left as it was when loading fails.
    texts->clear();
    for (int row = 0; row < DaliGroupFileRows; ++row)
        *texts << ini.ReadString(QLatin1String(DaliGroupFileSection), Key(row));
    return true;
}

bool SaveDaliGroupFile(const QString& fileName, const QStringList& texts, QString* error)
{
    TIniFile ini(fileName);
    if (!ini.LoadError().isEmpty()) {
        // A file that exists but cannot be read would lose its other sections.
        if (error)
            *error = ini.LoadError();
        return false;
    }
    // Rows beyond the end of texts are written empty, so that old entries do not survive in the
    // file.
    for (int row = 0; row < DaliGroupFileRows; ++row)
        ini.WriteString(QLatin1String(DaliGroupFileSection), Key(row), row < texts.size() ? texts[row] : QString());
    return ini.UpdateFile(error);
}
