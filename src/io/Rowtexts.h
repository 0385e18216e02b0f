#pragma once

#include <QMap>
#include <QString>

// The texts of a fixed number of rows, each of which reads as its default until it is given
// another text: the value and comment texts of the 512 registers of a SLIM IO DMX module and of
// the 512 channels of a DMX gateway. A new model, and most saved ones, hold defaults only, which a
// function makes when a row is shown, saved or reported; only the rows whose text differs from
// their default are kept, so a model holds what its element says rather than 512 texts it can
// make. A copy shares the rows with its source until either writes.
class TRowTexts {
public:
    using TDefaultText = QString (*)(int row);

    // No rows (a model that keeps no such texts).
    TRowTexts() = default;
    TRowTexts(int rows, TDefaultText defaultText) : Rows(rows), Default(defaultText) {}

    int Count() const { return Rows; }
    // The row's text: the one it was given, else its default; "" outside 0..Count()-1.
    QString Text(int row) const;
    // A row outside 0..Count()-1 is ignored; a row given its default holds nothing again.
    void SetText(int row, const QString& text);
    // The rows that hold a text of their own.
    int HeldCount() const { return int(Held.size()); }

    // What the rows that hold a text take on the heap.
    qint64 HeapBytes() const;

    // The same number of rows with the same texts.
    friend bool operator==(const TRowTexts& a, const TRowTexts& b);

private:
    int Rows = 0;
    TDefaultText Default = nullptr;
    QMap<int, QString> Held;
};
