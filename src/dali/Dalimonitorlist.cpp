/*
 * Keeps the monitor's rows in two queues, so that a poll inside a batch and the attached view can
 * see different states. Outside a batch, inserts and deletions go straight to Rows with the Qt
 * notifications around them. Inside one, new rows gather in Pending and deletions are first only
 * counted in CutFromBottom, while Rows stays as the view knows it. The outermost EndBatch applies
 * both. Count, Row and ExportLines work on the combined state; rowCount and data use Rows alone.
 */
#include "dali/Dalimonitorlist.h"

#include "comm/Ownedlist.h"

namespace {

const char* const Captions[TMonitorRow::ColumnCount] = {"TYPE",        "DATA",      "ADDRESS",
                                                        "DESCRIPTION", "TIMESTAMP", "GAP"};

QString Quoted(const QString& text)
{
    // Quotes inside a text stay as they are: the saved form has always been read that way.
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QString TDaliMonitorList::ColumnCaption(int column)
{
    return column >= 0 && column < TMonitorRow::ColumnCount ? QString::fromLatin1(Captions[column])
                                                            : QString();
}

int TDaliMonitorList::Count() const
{
    // CutFromBottom never exceeds Rows.size(), so the unsigned subtraction cannot wrap: 3 pending
    // rows, 5000 in Rows and 2 cut give 5001.
    return int(Pending.size() + Rows.size() - CutFromBottom);
}

const TMonitorRow& TDaliMonitorList::Row(int i) const
{
    if (i < 0 || i >= Count())
        ThrowListIndexError(i);
    if (size_t(i) < Pending.size())
        return Pending[size_t(i)];
    return Rows[size_t(i) - Pending.size()];
}

void TDaliMonitorList::DeleteLast()
{
    if (Count() == 0)
        return;
    if (InBatch()) {
        // The oldest remaining row is in Rows until all of those are cut; only then does a
        // deletion reach the batch's own rows, whose oldest is at the back of Pending.
        if (CutFromBottom < Rows.size())
            ++CutFromBottom;
        else
            Pending.pop_back();
        return;
    }
    const int last = int(Rows.size()) - 1;
    beginRemoveRows({}, last, last);
    Rows.pop_back();
    endRemoveRows();
}

void TDaliMonitorList::InsertTop(TMonitorRow row)
{
    if (InBatch()) {
        Pending.push_front(std::move(row));
        return;
    }
    beginInsertRows({}, 0, 0);
    Rows.push_front(std::move(row));
    endInsertRows();
}

void TDaliMonitorList::Clear()
{
    beginResetModel();
    Rows.clear();
    Pending.clear();
    CutFromBottom = 0;
    endResetModel();
}

void TDaliMonitorList::BeginBatch()
{
    ++BatchDepth;
}

void TDaliMonitorList::EndBatch()
{
    if (BatchDepth == 0 || --BatchDepth > 0)
        return;
    // The removal goes first, while row numbers still match what the view knows; with 5000 rows
    // and 2 cut it covers rows 4998 to 4999.
    if (CutFromBottom > 0) {
        const int first = int(Rows.size() - CutFromBottom);
        beginRemoveRows({}, first, int(Rows.size()) - 1);
        Rows.erase(Rows.end() - std::ptrdiff_t(CutFromBottom), Rows.end());
        CutFromBottom = 0;
        endRemoveRows();
    }
    if (!Pending.empty()) {
        beginInsertRows({}, 0, int(Pending.size()) - 1);
        Rows.insert(Rows.begin(), std::make_move_iterator(Pending.begin()),
                    std::make_move_iterator(Pending.end()));
        Pending.clear();
        endInsertRows();
    }
}

QStringList TDaliMonitorList::ExportLines() const
{
    QStringList lines;
    QStringList fields;
    for (int c = 0; c < TMonitorRow::ColumnCount; ++c)
        fields << Quoted(ColumnCaption(c));
    lines << fields.join(QLatin1Char(';'));
    for (int i = 0; i < Count(); ++i) {
        fields.clear();
        for (const QString& text : Row(i).Texts)
            fields << Quoted(text);
        lines << fields.join(QLatin1Char(';'));
    }
    return lines;
}

int TDaliMonitorList::rowCount(const QModelIndex& parent) const
{
    // This must be the count the view was told of; Count() would include pending rows before
    // beginInsertRows has announced them.
    return parent.isValid() ? 0 : int(Rows.size());
}

int TDaliMonitorList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TMonitorRow::ColumnCount;
}

QVariant TDaliMonitorList::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= Rows.size()
        || index.column() >= TMonitorRow::ColumnCount)
        return {};
    return Rows[size_t(index.row())].Texts[size_t(index.column())];
}

QVariant TDaliMonitorList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return ColumnCaption(section);
}
