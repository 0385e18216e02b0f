/*
 * Carries one edit to many rows of a DMX list: the user is asked once, then each row in range
 * takes the answer twice, through the list's own setter and in the converter's texts, so the two
 * stay alike.
 */
#include "io/ui/Dmxlistedit.h"

#include "comm/ui/Commandkit.h"
#include "io/Rowtexts.h"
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
        // A row must pass both limits, 512 and the number of texts the converter holds. One that
        // fails is skipped in the list as well as in the converter, and the remaining rows still
        // change.
        if (row < 0 || row >= DMXRows || row >= list.Values.Count())
            continue;
        list.SetValue(row, text);
        list.Values.SetText(row, text);
    }
}

void ChangeDMXComments(QWidget* parent, const TDMXListTexts& list, const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    const std::optional<QString> text =
        InputQuery(parent, QStringLiteral("Change comment"), QStringLiteral("Enter a new comment"),
                   list.Comments.Text(rows.front()));
    if (!text)
        return;
    for (int row : rows) {
        if (row < 0 || row >= DMXRows || row >= list.Comments.Count())
            continue;
        list.SetComment(row, *text);
        list.Comments.SetText(row, *text);
    }
}
