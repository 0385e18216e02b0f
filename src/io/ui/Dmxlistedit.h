#pragma once

// What the page commands of the two DMX lists share: the DMX gateway's channel list and the SLIM
// IO DMX module's register list both edit value and comment texts of 512 DMX rows, each list row
// mirrored by a row of the converter's texts; the commands ask for a value 0..255 or a comment
// and change the list's rows and the converter's in the same step. Nothing is sent to a device.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;
class TRowTexts;

struct TDMXListTexts {
    TRowTexts& Values;                            // the converter's value texts, row i for list row i
    TRowTexts& Comments;
    std::function<QString(int value)> ValueText;  // the text of a value 0..255
    std::function<void(int row, const QString& text)> SetValue;
    std::function<void(int row, const QString& text)> SetComment;
};

// Asks for a value in an input box (empty preset); an empty answer or a number outside 0..255
// changes nothing, a text that is no number raises the conversion error. Otherwise the value's
// text goes to each of the rows (0..511), in the list and in the converter.
void ChangeDMXValues(QWidget* parent, const TDMXListTexts& list, const QString& title, const QString& prompt,
                     const std::vector<int>& rows);
inline constexpr char DMXValueTitle[] = "SET VALUES";
inline constexpr char DMXValuePrompt[] = "Enter a new value for selected DMX registers";
inline constexpr char DMXAllTitle[] = "SET ALL VALUES";
inline constexpr char DMXAllPrompt[] = "Enter a new value to set for all 512 DMX registers";
// Rows 0..511.
std::vector<int> AllDMXRows();

// Asks for a comment (input query preset with the first row's comment as the converter holds it);
// Cancel changes nothing, OK gives every row, in the list and in the converter, the text, which
// may be empty. No rows: nothing is asked.
void ChangeDMXComments(QWidget* parent, const TDMXListTexts& list, const std::vector<int>& rows);
