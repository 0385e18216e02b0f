#include "io/ui/Dmxlistedit.h"

#include "comm/ui/Commandkit.h"
#include "platform/ui/Dialogs.h"

#include <numeric>

namespace {
constexpr int DMXRows = 512;
constexpr int DMXValueMaximum = 255;
} // namespace

std::vector<int> AllDMXRows()
{
    std::vector<int> rows(DMXRows);
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

void ChangeDMXValues(QWidget* parent, const TDMXListTexts& list, const QString& title, const QString& prompt,
                     const std::vector<int>& rows)
{
    const std::optional<int> value = AskInteger(parent, title, prompt, 0, DMXValueMaximum);
    if (!value)
        return;
    const QString text = list.ValueText(*value);
    for (int row : rows) {
        if (row < 0 || row >= DMXRows || size_t(row) >= list.Values.size())
            continue;
        list.SetValue(row, text);
        list.Values[size_t(row)] = text;
    }
}

void ChangeDMXComments(QWidget* parent, const TDMXListTexts& list, const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    const std::optional<QString> text =
        InputQuery(parent, QStringLiteral("Change comment"), QStringLiteral("Enter a new comment"), list.Comment(rows.front()));
    if (!text)
        return;
    for (int row : rows) {
        if (row < 0 || row >= DMXRows || size_t(row) >= list.Comments.size())
            continue;
        list.SetComment(row, *text);
        list.Comments[size_t(row)] = *text;
    }
}
