#pragma once

// What the page commands of the two DMX lists share: the DMX gateway's channel list and the SLIM
// IO DMX module's register list both edit value and comment texts of 512 DMX rows, each row
// mirrored by an entry of the converter's texts; the commands ask for a value 0..255 or a comment
// and change the rows and the entries in the same step. Nothing is sent to a device.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

struct TDMXListTexts {
    std::vector<QString>& Values;                 // the converter's value texts, entry i for row i
    std::vector<QString>& Comments;
    std::function<QString(int value)> ValueText;  // the text of a value 0..255
    std::function<void(int row, const QString& text)> SetValue;
    std::function<QString(int row)> Comment;
    std::function<void(int row, const QString& text)> SetComment;
};

// Asks for a value in an input box (empty preset); an empty answer or a number outside 0..255
// changes nothing, a text that is no number raises the conversion error. Otherwise the value's
// text goes to each of the rows (0..511) and its entry.
void ChangeDMXValues(QWidget* parent, const TDMXListTexts& list, const QString& title, const QString& prompt,
                     const std::vector<int>& rows);
inline constexpr char DMXValueTitle[] = "SET VALUES";
inline constexpr char DMXValuePrompt[] = "Enter a new value for selected DMX registers";
inline constexpr char DMXAllTitle[] = "SET ALL VALUES";
inline constexpr char DMXAllPrompt[] = "Enter a new value to set for all 512 DMX registers";
// Rows 0..511.
std::vector<int> AllDMXRows();

// Asks for a comment (input query preset with the first row's comment); Cancel changes nothing,
// OK gives every row (and its entry) the text, which may be empty. No rows: nothing is asked.
void ChangeDMXComments(QWidget* parent, const TDMXListTexts& list, const std::vector<int>& rows);
