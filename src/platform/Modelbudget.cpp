/*
 * Counts the memory a load's objects take and refuses the element that would pass the limit. Each
 * budget makes itself the thread's current one and remembers the one before, so nested budgets
 * must end in reverse order. A charge is taken from the budget and, if there is one, from the
 * read's budget too; whatever is still held goes back when the budget ends.
 */
#include "platform/Modelbudget.h"

#include "platform/Xmlreader.h"

#include <algorithm>

namespace {

thread_local TModelBudget* CurrentBudget = nullptr;
thread_local TModelBudget::TFigures LastBudget;

} // namespace

TModelBudget::TModelBudget(qint64 fileBytes, TXmlBudget* read)
    : FileBytes(fileBytes),
      Most(XmlLimits().ModelFactor * std::max<qint64>(fileBytes, 0) + XmlLimits().ModelBytes),
      Read(read),
      Before(CurrentBudget)
{
    CurrentBudget = this;
}

TModelBudget::~TModelBudget()
{
    // Must run while the read's budget still exists. Held is left as it is, so the figures below
    // still show what was held at the end.
    if (Read)
        Read->Give(Held);
    CurrentBudget = Before;
    LastBudget = TFigures{Most, Highest, Held};
}

void TModelBudget::Give(qint64 bytes)
{
    Held -= bytes;
    if (Read)
        Read->Give(bytes);
}

TModelBudget* TModelBudget::Current() { return CurrentBudget; }

TModelBudget::TFigures TModelBudget::LastEnded() { return LastBudget; }

bool TModelBudget::TryCharge(qint64 bytes)
{
    // Subtracting on the right keeps a huge charge from overflowing the sum. The own limit is
    // tested first, so a refusal here has taken nothing from the read's budget.
    if (bytes > Most - Held || (Read && !Read->TryTake(bytes)))
        return false;
    Held += bytes;
    Highest = std::max(Highest, Held);
    return true;
}

QString TModelBudget::Refusal() const
{
    return QStringLiteral("what it builds needs more than a load takes in memory for a file of %1 bytes (%2 MiB); "
                          "nothing of it was kept")
        .arg(FileBytes)
        .arg(double(Most) / (1024 * 1024), 0, 'f', Most >= 1024 * 1024 ? 0 : 2);
}

void TModelBudget::Charge(const TXmlElement& element, qint64 bytes)
{
    if (!TryCharge(bytes))
        throw EModelPastBudget(XmlWhere(element) + QStringLiteral(": ") + Refusal());
}

void ChargeModel(const TXmlElement& element, qint64 bytes)
{
    if (TModelBudget* budget = TModelBudget::Current())
        budget->Charge(element, bytes);
}

qint64 HeapBlock(qint64 bytes)
{
    // glibc: an 8-byte header, 16-byte alignment, 32 bytes at the least.
    return bytes <= 0 ? 0 : std::max<qint64>(32, (bytes + 8 + 15) / 16 * 16);
}

qint64 HeapBytes(const QString& text)
{
    // A literal's text lies in the program, and capacity() is then 0; a shared text is counted by
    // each holder, which only overstates.
    return text.capacity() > 0 ? HeapBlock(16 + 2 * (qint64(text.capacity()) + 1)) : 0;
}

qint64 HeapBytes(const QStringList& list)
{
    qint64 bytes = list.capacity() > 0 ? HeapBlock(16 + qint64(list.capacity()) * qint64(sizeof(QString))) : 0;
    for (const QString& s : list)
        bytes += HeapBytes(s);
    return bytes;
}
