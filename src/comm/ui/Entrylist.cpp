/*
 * Keeps the rows a list view shows in step with a converter's table, which the code here reaches
 * only through callbacks. TEntryList holds texts and stripe flags and tells its views of each
 * change. The command functions take row numbers from SelectedRows, ask the user where needed,
 * then change row and entry at the same index. They count on those numbers being ascending and on
 * row i standing for entry i. Uploading and refreshing talk to the device and bring the result
 * back through a callback or SetCell.
 */
#include "comm/ui/Entrylist.h"

#include "comm/Baseconverter.h"
#include "comm/ui/Pagehost.h"
#include "comm/ui/Registerlist.h"
#include "platform/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Plainlabel.h"

#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

static_assert(TEntryList::StripeRole == TRegisterList::StripeRole, "one stripe role for every list model");

TEntryList::TEntryList(QStringList headers, QObject* parent) : QAbstractTableModel(parent), Headers(std::move(headers)) {}

void TEntryList::Clear()
{
    beginResetModel();
    Rows.clear();
    endResetModel();
}

void TEntryList::AppendRow(const QStringList& texts)
{
    // Taken before the row is added: beginInsertRows wants the index the new row will have, which
    // is 3 for a list of 3 rows.
    const int at = RowCount();
    beginInsertRows(QModelIndex(), at, at);
    Rows.push_back({texts, false});
    endInsertRows();
}

void TEntryList::SetRow(int row, const QStringList& texts)
{
    if (row < 0 || row >= RowCount())
        return;
    Rows[size_t(row)].Texts = texts;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TEntryList::SetCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= columnCount())
        return;
    QStringList& texts = Rows[size_t(row)].Texts;
    // A row may hold fewer texts than there are columns. Setting column 4 of a row with 2 texts
    // first grows it to 5, so the assignment stays in range.
    while (texts.size() <= column)
        texts << QString();
    texts[column] = text;
    emit dataChanged(index(row, column), index(row, column));
}

QString TEntryList::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount())
        return {};
    // value() gives an empty string for a column the row has no text for, so short rows need no
    // check.
    return Rows[size_t(row)].Texts.value(column);
}

QStringList TEntryList::Texts(int row) const { return row >= 0 && row < RowCount() ? Rows[size_t(row)].Texts : QStringList(); }

void TEntryList::RemoveRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    Rows.erase(Rows.begin() + row);
    endRemoveRows();
}

void TEntryList::SwapTexts(int a, int b)
{
    if (a == b || a < 0 || b < 0 || a >= RowCount() || b >= RowCount())
        return;
    std::swap(Rows[size_t(a)].Texts, Rows[size_t(b)].Texts);
    // dataChanged wants the upper row first, whichever way round a and b came. The rows between
    // them are reported too, though they did not change.
    emit dataChanged(index(std::min(a, b), 0), index(std::max(a, b), columnCount() - 1));
}

void TEntryList::SetStripes()
{
    for (size_t i = 0; i < Rows.size(); ++i)
        Rows[i].Stripe = i % 2 == 0;
    // An empty list has no cell to build an index from, hence nothing to report.
    if (!Rows.empty())
        emit dataChanged(index(0, 0), index(RowCount() - 1, columnCount() - 1));
}

bool TEntryList::Stripe(int row) const { return row >= 0 && row < RowCount() && Rows[size_t(row)].Stripe; }

// A valid parent is a cell, and cells of a table have no children; views rely on the 0.
int TEntryList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int TEntryList::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(Headers.size()); }

QVariant TEntryList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= RowCount())
        return {};
    const TRow& row = Rows[size_t(index.row())];
    // On one line, as the tree shows a name: a comment may come with a line break from a file.
    if (role == Qt::DisplayRole)
        return OneLineText(row.Texts.value(index.column()));
    return StripedRowLook(role, row.Stripe, QColor(Qt::blue), QColor(Qt::black));
}

QVariant TEntryList::headerData(int section, Qt::Orientation orientation, int role) const
{
    return ListHeaderText(Headers, section, orientation, role);
}

std::vector<int> SelectedRows(const QAbstractItemView* view)
{
    std::vector<int> rows;
    // A view has no selection model until it is given a model.
    if (!view->selectionModel())
        return rows;
    for (const QModelIndex& index : view->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no row order. DeleteSelectedRows needs ascending rows to walk
    // back from the end, and RenumberSelected starts from the first one.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void SelectMatchingRows(QAbstractItemView* view, const std::function<bool(int row)>& match)
{
    QAbstractItemModel* model = view->model();
    // Gathered first and applied in one call, so the view changes its selection once. When no row
    // matches, the empty selection clears the old one.
    QItemSelection selection;
    for (int row = 0; row < model->rowCount(); ++row)
        if (match(row))
            selection.select(model->index(row, 0), model->index(row, model->columnCount() - 1));
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QLineEdit* AddPanelEdit(QGridLayout* grid, int row, const char* name, const QString& label, const QString& text)
{
    // Created without a parent: adding the widget to the grid hands it to the widget the layout
    // belongs to.
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QLatin1String(name));
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

QComboBox* AddPanelList(QGridLayout* grid, int row, const char* name, const QString& label, const QStringList& items)
{
    auto* list = new QComboBox;
    list->setObjectName(QLatin1String(name));
    list->addItems(items);
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(list, row, 1);
    return list;
}

QStringList CodeListItems(std::span<const TCodeText> table)
{
    QStringList items{QStringLiteral("ERR")};
    for (const TCodeText& row : table)
        items << QLatin1String(row.Text);
    return items;
}

// A code without an item gives index -1, which ListCode turns into `keep`. A caller that passes
// the standing code as `keep` therefore does not lose it by showing and reading it back.
void ShowListCode(QComboBox* list, int code) { list->setCurrentIndex(code >= 0 && code < list->count() ? code : -1); }

int ListCode(const QComboBox* list, int keep) { return list->currentIndex() >= 0 ? list->currentIndex() : keep; }

bool RunUploadCommand(TPageHost& host, const std::function<void()>& refill)
{
    return RunDeviceCommand(host, QLatin1String(UploadConfigTag), [&](TDeviceCommandHost&, TBaseConverter& converter) {
        converter.Open(false);
        converter.UploadConfig();
        // Reached only when the upload raised nothing, so a failed one leaves the rows as they
        // were.
        refill();
    });
}

void DeleteSelectedRows(const std::vector<int>& selected, TEntryList& list, const std::function<void(int)>& deleteEntry)
{
    // Walking from the back keeps the remaining numbers right: of rows 1 and 3, row 3 goes first
    // and 1 still names the same entry. Going forwards, removing 1 would move the old row 3 to 2.
    for (auto p = selected.rbegin(); p != selected.rend(); ++p) {
        list.RemoveRow(*p);
        deleteEntry(*p);
    }
    list.SetStripes();
}

void ClearAllRows(QWidget* parent, TEntryList& list, const QString& question, const QString& caption,
                  const std::function<void(int)>& deleteEntry)
{
    const TMsgResult answer =
        ShowMessageBox(parent, {question, caption, TMsgIcon::Question, TMsgButtons::YesNo, TMsgResult::Yes});
    if (answer != TMsgResult::Yes)
        return;
    // Also from the back, so each index is the last one and nothing moves up. No stripes are set
    // afterwards because no row is left.
    for (int p = list.RowCount() - 1; p >= 0; --p) {
        list.RemoveRow(p);
        deleteEntry(p);
    }
}

void SortRows(QWidget* parent, TEntryList& list, int count, const QString& question, const QString& caption,
              const std::function<bool(int j, int i)>& before, const std::function<void(int i, int j)>& swapEntries)
{
    if (!ConfirmWarning(parent, question, caption))
        return;
    // Rows and entries may differ in number; only positions that exist on both sides are compared
    // and swapped.
    const int rows = std::min(list.RowCount(), count);
    for (int i = 0; i + 1 < rows; ++i)
        for (int j = i + 1; j < rows; ++j)
            if (before(j, i)) {
                // From here on position i holds the smaller entry, and the next before(j, i)
                // compares with that one. Keys 3, 1, 2 become 1, 3, 2 in the pass for i = 0, then
                // 1, 2, 3 in the pass for i = 1. Entry and texts must swap together, or row i
                // would show another entry.
                swapEntries(i, j);
                list.SwapTexts(i, j);
            }
}

void RenumberSelected(const std::vector<int>& selected, const std::function<int64_t(int)>& value,
                      const std::function<int64_t(int)>& step, const std::function<bool(int64_t next, int p)>& fits,
                      const std::function<void(int p, int64_t value)>& set)
{
    if (selected.empty())
        return;
    // With value 10 and step 2 the second selected entry gets 12; if its own step is 4, the third
    // gets 16. The sum is 64 bits wide, so a number past the register range reaches `fits`
    // unwrapped.
    int64_t next = value(selected[0]) + step(selected[0]);
    for (size_t s = 1; s < selected.size(); ++s) {
        const int p = selected[s];
        // Entries renumbered before the stop keep their new values.
        if (!fits(next, p))
            return;
        set(p, next);
        next += step(p);
    }
}

void FindRegisterCommand(QWidget* parent, QAbstractItemView* view, const std::function<bool(int row, int reg)>& covers)
{
    const std::optional<int> n = AskInteger(parent, QStringLiteral("Search for MODBUS register"),
                                            QStringLiteral("Enter a MODBUS register between 1 and 65536 (base=1)"), 1, 65536);
    // The user counts from 1 and `covers` from 0: an answer of 1 asks for register 0, and 65536
    // for 65535.
    if (n)
        SelectMatchingRows(view, [&](int row) { return covers(row, *n - 1); });
}

QString AskFindText(QWidget* parent, const QString& caption, const QString& prompt)
{
    return InputQuery(parent, caption, prompt, QString()).value_or(QString());
}

void FindCommentCommand(QWidget* parent, QAbstractItemView* view, const std::function<QString(int row)>& comment)
{
    const QString answer =
        AskFindText(parent, QStringLiteral("Search for comment"), QStringLiteral("Enter a part of the comment"));
    // Every string contains the empty one, so without this test a cancelled prompt would select
    // all rows.
    if (!answer.isEmpty())
        SelectMatchingRows(view, [&](int row) { return comment(row).contains(answer, Qt::CaseSensitive); });
}

bool RegisterFits(QWidget* parent, int64_t reg, int entry)
{
    // 65535, shown to the user as 65536, is the last register that fits. Only the upper end is
    // tested.
    if (reg <= 0xFFFF)
        return true;
    ShowErrorBox(parent, QStringLiteral("The MODBUS register of entry %1 would lie beyond 4x65536!").arg(entry + 1),
                 QStringLiteral("REGISTER ERROR"));
    return false;
}

void SetNewValuesCommand(QWidget* parent, const std::vector<int>& selected, int count, const TValueWriter& writer)
{
    const std::optional<QString> answer = InputQuery(parent, QStringLiteral("SET NEW VALUES"),
                                                     QStringLiteral("Enter a new value to set this modbus registers"), QString());
    if (!answer || answer->isEmpty())
        return;
    // This pass only checks. Writing in the same loop could leave the first entries changed when a
    // later one refuses the text.
    for (int p : selected) {
        if (p >= count || !writer.Writable(p))
            continue;
        try {
            writer.Check(p, *answer);
        } catch (const std::exception& error) {
            // Raised anew with the register in front, since the writer's own message need not say
            // which of the selected entries refused.
            throw Exception(QStringLiteral("%1: %2").arg(writer.RegisterText(p), ExceptionText(error)));
        }
    }
    for (int p : selected)
        if (p < count)
            writer.Write(p, *answer);
}

void RefreshEntryValues(TBaseConverter& converter, TEntryList& list, int column, int count,
                        const std::function<int(int)>& registersOf, const std::function<int(int)>& registerOf,
                        const std::function<QString(int, const std::vector<uint16_t>&)>& valueText,
                        const QString& failureStatus)
{
    try {
        converter.Open(false);
        // Thrown inside the try, so a list that is too short ends like a failed read:
        // placeholders, status and a closed connection.
        if (list.RowCount() < count)
            throw Exception(QStringLiteral("The list does not show every entry"));
        for (int i = 0; i < count; ++i) {
            const int n = registersOf(i);
            // Nothing is read from the device for such an entry, and the pass goes on with the
            // next.
            if (n == 0) {
                list.SetCell(i, column, QStringLiteral("0x????,????"));
                continue;
            }
            list.SetCell(i, column, valueText(i, converter.ReadRegisters(registerOf(i), n)));
        }
        converter.Close();
    } catch (const std::exception&) {
        // Rows already read in this pass are overwritten too, so no fresh value stands among
        // unread ones. The smaller of the two numbers bounds the loop because the list may be the
        // shorter one.
        for (int i = 0; i < std::min(count, list.RowCount()); ++i)
            list.SetCell(i, column, QLatin1String(UnreadValue));
        converter.DoStatus(failureStatus, 1000);
        converter.Close();
    }
}
