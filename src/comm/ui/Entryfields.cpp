/*
 * Turns the text of an edit into a value or a refusal. EditNumber calls EntryNumber, which hands
 * the parse result to EntryValue, and an empty result leads to RefuseEntry. The two name functions
 * refuse nothing: they replace characters and write the changed text back into the edit.
 */
#include "comm/ui/Entryfields.h"

#include "catalogue/Reconst.h"
#include "platform/Xmlvalues.h"
#include "platform/ui/Dialogs.h"

#include <QLineEdit>

void RefuseEntry(QWidget* parent, const QString& name, const QString& text, const QString& takes)
{
    ShowErrorBox(parent, QStringLiteral("%1: '%2' does not fit. Enter %3.").arg(name, text.trimmed(), takes),
                 LoadResString(SError));
}

std::optional<int64_t> EntryNumber(QWidget* parent, const QString& text, const TNumberField& field)
{
    return EntryValue(parent, text, field.Name, FieldRangeText(field), FieldNumber(text, field));
}

std::optional<int64_t> EditNumber(QWidget* parent, QLineEdit* edit, const TNumberField& field, const QString& standing)
{
    const std::optional<int64_t> value = EntryNumber(parent, edit->text(), field);
    // An accepted text stays as typed; only a refused one is overwritten.
    if (!value)
        edit->setText(standing);
    return value;
}

QString EntryName(QLineEdit* edit)
{
    QString name = edit->text();
    if (ReplaceNonXmlCharacters(name))
        edit->setText(name);
    return name;
}

QString EntryTrimmedName(QLineEdit* edit)
{
    const QString text = edit->text();
    // For " A " the loops stop at first 1 and last 2. Blanks alone end with first == last and an
    // empty name.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    QString name = text.mid(first, last - first);
    ReplaceNonXmlCharacters(name);
    // The ends lose these characters instead of getting marks, since a mark there could count as
    // part of the name at the next reading.
    const auto fit = [](QString end) {
        end.removeIf([](QChar c) { return IsNonXmlCodeUnit(c.unicode()); });
        return end;
    };
    const QString shown = fit(text.left(first)) + name + fit(text.mid(last));
    // setText moves the cursor to the end and clears the undo history, so an unchanged text is not
    // set again.
    if (shown != text)
        edit->setText(shown);
    return name;
}
