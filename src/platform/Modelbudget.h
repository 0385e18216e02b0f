#pragma once

#include "platform/Xmlreader.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// A file refused for what it would build: a reader that keeps what it read before a fault, but not
// what a file built past its budget, tells the two apart by it.
class EModelPastBudget : public EXmlError {
public:
    using EXmlError::EXmlError;
};

// What a load builds of a file: converters, meters, lamps, devices, groups and their tree rows.
// The reader's own memory is held by the read's budget (TXmlBudget), but a small element can make
// a large model; a load therefore counts the objects it makes, as it makes them, against a budget
// in proportion to the file (TXmlLimits::ModelFactor times its bytes plus ModelBytes) and, with
// the read it builds from, against the read's budget too, so that the reader and the model
// together hold no more than the read's budget. A file whose model would pass either is refused
// at the element that would, before the machine's memory or minutes go into it. Honest files
// build a small part of it.
//
// A budget is the thread's current one while it lives; model code charges it through ChargeModel,
// which outside a load (a page adding a meter, a test building a model) charges nothing.
class TModelBudget {
public:
    // The budget of a load of a file of `fileBytes` bytes (XmlLimits); with the read's budget, what
    // is built is charged to it as well, and given back to it when this budget ends (before the
    // read's does).
    explicit TModelBudget(qint64 fileBytes, TXmlBudget* read = nullptr);
    ~TModelBudget();
    TModelBudget(const TModelBudget&) = delete;
    TModelBudget& operator=(const TModelBudget&) = delete;

    // The load under way on this thread, if any.
    static TModelBudget* Current();

    // What the element built holds `bytes` more; raises EModelPastBudget at the element when that
    // passes the budget ("element "meter" (line 12, column 5): what it builds needs more than ...").
    void Charge(const TXmlElement& element, qint64 bytes);
    // The same without a refusal: false, and nothing taken, when it does not fit.
    bool TryCharge(qint64 bytes);
    void Give(qint64 bytes);
    qint64 Limit() const { return Most; }
    qint64 Used() const { return Held; }
    qint64 Peak() const { return Highest; }
    QString Refusal() const;

    // The limit and the peak of the last budget that ended on this thread (and what it held then):
    // how close honest files come to it, for the benchmarks.
    using TFigures = TXmlBudget::TFigures;
    static TFigures LastEnded();

private:
    qint64 FileBytes;
    qint64 Most;
    qint64 Held = 0;
    qint64 Highest = 0;
    TXmlBudget* Read;
    TModelBudget* Before;
};

// Charges the current load's budget, if there is one, for what the element built.
void ChargeModel(const TXmlElement& element, qint64 bytes);

// One heap block of that many bytes, with the heap's header and rounding.
qint64 HeapBlock(qint64 bytes);
// What parts of a model hold on the heap, for the objects' own accounts of their size: a string's
// characters with the heap's header (none for a literal or an empty string, whose text is not on
// the heap), a list's items, an array's room.
qint64 HeapBytes(const QString& text);
qint64 HeapBytes(const QStringList& list);
template <class T> qint64 HeapBytes(const std::vector<T>& v) { return v.capacity() ? HeapBlock(qint64(v.capacity() * sizeof(T))) : 0; }
