#pragma once

// Entries of pages and dialogs that hold a number or an address: a text the field cannot hold
// is refused with the "Error" box, which names the field, what was typed and what it takes, and
// the field keeps the value that stands. Nothing is wrapped, masked or cut to fit.
// Entries that hold a name take any text, marked where it enters the project.

#include "platform/Numbertext.h"

#include <QString>
#include <cstdint>
#include <optional>

class QLineEdit;
class QWidget;

// The box of a refused entry: "<name>: '<text>' does not fit. Enter <takes>."
void RefuseEntry(QWidget* parent, const QString& name, const QString& text, const QString& takes);

// The field's number of the text, or the refusal box and nothing.
std::optional<int64_t> EntryNumber(QWidget* parent, const QString& text, const TNumberField& field);
// The same for an edit, which shows `standing` (the value that stays) after a refusal.
std::optional<int64_t> EditNumber(QWidget* parent, QLineEdit* edit, const TNumberField& field, const QString& standing);

// The name an edit holds as the project keeps it: each character that the project file cannot
// carry (a control character or a lone surrogate the user pasted in) becomes the mark that every
// text entering the program gets in its place (platform/Xmlvalues.h), and the edit shows the name
// so marked. The name the user sees is then the one the file brings back.
QString EntryName(QLineEdit* edit);
// The same for an entry whose name is trimmed of the blanks and control characters at its ends
// (codes up to 32). The edit keeps the blanks that were typed there; what the file cannot carry
// goes with the trimmed ends and is marked within, so the edit shows what the name keeps, and
// taking the name again from what it shows gives the same name.
QString EntryTrimmedName(QLineEdit* edit);

// An entry read by its own parser (an address, a dotted form): `parsed` is what the parser made
// of the text, nothing when it did not fit; then the refusal box names the field and `takes`.
template <class T>
std::optional<T> EntryValue(QWidget* parent, const QString& text, const QString& name, const QString& takes,
                            const std::optional<T>& parsed)
{
    if (!parsed)
        RefuseEntry(parent, name, text, takes);
    return parsed;
}
