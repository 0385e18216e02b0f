#pragma once

// The kit of the gateways' mapping-list pages (KNX, EnOcean, KNX Modbus master): a list model
// whose row i shows entry i of a converter's table, the helpers of its selection, the popup of
// its commands, the fields of an entry editor panel and the upload command.
//
// Row i always mirrors entry i: commands change both in the same step. A row keeps a stripe
// flag, set anew for even positions after the commands that add or remove rows; swapping two
// rows moves texts only, so stripes and selection stay at their positions.

#include "comm/ui/Commandkit.h"
#include "platform/Lookup.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAbstractItemView;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QWidget;
class TBaseConverter;
class TPageHost;

class TEntryList : public QAbstractTableModel {
    Q_OBJECT
public:
    // The stripe flag of a row (bool) under this role.
    static constexpr int StripeRole = Qt::UserRole + 1;

    explicit TEntryList(QStringList headers, QObject* parent = nullptr);

    int RowCount() const { return int(Rows.size()); }
    // Removes every row.
    void Clear();
    // A row at the end, without stripe (SetStripes gives it its own).
    void AppendRow(const QStringList& texts);
    // Texts of a row, its stripe kept; a row outside the list is ignored.
    void SetRow(int row, const QStringList& texts);
    void SetCell(int row, int column, const QString& text);
    QString Cell(int row, int column) const;
    QStringList Texts(int row) const;
    void RemoveRow(int row);
    // Exchanges the texts of two rows; stripes (and the view's selection) stay where they are.
    void SwapTexts(int a, int b);
    // Stripe set for the rows at even positions, cleared for the others.
    void SetStripes();
    bool Stripe(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct TRow {
        QStringList Texts;
        bool Stripe = false;
    };
    QStringList Headers;
    std::vector<TRow> Rows;
};

// The selected rows in ascending order.
std::vector<int> SelectedRows(const QAbstractItemView* view);
// Selects each row that matches and deselects every other one (the find commands).
void SelectMatchingRows(QAbstractItemView* view, const std::function<bool(int row)>& match);

// One command of a list's popup menu: its caption, the object name of its menu entry and its
// handler.
template <class TPage> struct TListCommand {
    const char* Caption;
    const char* Name;
    void (TPage::*Handler)();
};

// Shows the popup menu (menuName) with the commands in their order and runs the chosen one.
template <class TPage, size_t N>
void RunListPopup(TPage& page, QWidget* parent, const QString& menuName, const TListCommand<TPage> (&commands)[N])
{
    std::vector<TPopupItem> items;
    for (const TListCommand<TPage>& command : commands)
        items.push_back({QLatin1String(command.Caption), QLatin1String(command.Name)});
    if (const std::optional<int> chosen = PopupMenu(parent, menuName, items))
        (page.*(commands[size_t(*chosen)].Handler))();
}

// The fields of an entry editor panel: a label and an edit or drop-down list in a grid row.
QLineEdit* AddPanelEdit(QGridLayout* grid, int row, const char* name, const QString& label, const QString& text);
QComboBox* AddPanelList(QGridLayout* grid, int row, const char* name, const QString& label, const QStringList& items);
// The items of an editor's drop-down over a code table whose codes run 1, 2, ...: "ERR" first,
// so the item index is the code.
QStringList CodeListItems(std::span<const TCodeText> table);
// A code as the list's item; a code outside the items shows no item.
void ShowListCode(QComboBox* list, int code);
// The code of the list's item, or `keep` when no item is shown.
int ListCode(const QComboBox* list, int keep);

// "Upload config": busy mode, the log line "Uploading configuration", the selected converter
// opened without reading its settings back, its upload, then the page refilled; a failure shows
// the "Error" box, clears the status and logs "ERROR" (the page keeps its rows). True on success.
bool RunUploadCommand(TPageHost& host, const std::function<void()>& refill);
inline constexpr char UploadConfigTag[] = "Uploading configuration";

// ---- the command shapes the mapping lists share ----------------------------------------------

// A table of a converter as the list commands see it: its entries (N rows indexed as an array's)
// and its used count. The converter's own InitEntry gives a new entry its defaults (it may refuse
// with a negative result).
template <class TEntry, size_t N, class TRows = std::array<TEntry, N>> struct TEntryTable {
    TRows& Entries;
    int32_t& Count;
    std::function<int(int)> Init;
    static constexpr int Capacity() { return int(N); }
    bool Full() const { return Count >= int(N); }
};

// "Insert entry...": behind each selected entry, walking from the last, a new entry with the
// defaults Init gives it relative to the one before; `fits(p)` may stop the walk (with its own
// message) before the entry behind p is made. A full table takes nothing more. The caller fills
// the page anew afterwards.
template <class TEntry, size_t N, class TRows>
void InsertBehindSelected(TEntryTable<TEntry, N, TRows> table, const std::vector<int>& selected, const std::function<bool(int p)>& fits)
{
    for (auto p = selected.rbegin(); p != selected.rend(); ++p) {
        if (table.Full() || *p >= table.Count || !fits(*p))
            break;
        const int32_t count = table.Count;
        for (int k = count; k > *p + 1; --k)
            table.Entries[size_t(k)] = table.Entries[size_t(k - 1)];
        // Entry p + 1 takes its defaults behind entry p; the table grows by one.
        table.Count = *p + 1;
        const bool made = table.Init(*p + 1) == *p + 1;
        table.Count = count + 1;
        if (!made) {
            for (int k = *p + 1; k < count; ++k)
                table.Entries[size_t(k)] = table.Entries[size_t(k + 1)];
            table.Count = count;
            break;
        }
    }
}

// Appends `entry` with its row when the table has room; false when it is full.
template <class TEntry, size_t N, class TRows>
bool AppendEntry(TEntryTable<TEntry, N, TRows> table, TEntryList& list, const TEntry& entry, const std::function<QStringList(int)>& rowTexts)
{
    if (table.Full())
        return false;
    const int at = table.Count;
    table.Entries[size_t(at)] = entry;
    ++table.Count;
    list.AppendRow(rowTexts(at));
    return true;
}

// "Copy entry...": a copy of each selected entry at the table's end, made by `adjust` from its
// source (false: the walk stops there, adjust said why). Stripes are set anew.
template <class TEntry, size_t N, class TRows>
void AppendCopies(TEntryTable<TEntry, N, TRows> table, TEntryList& list, const std::vector<int>& selected,
                  const std::function<bool(TEntry& copy, int source)>& adjust, const std::function<QStringList(int)>& rowTexts)
{
    for (int p : selected) {
        if (p >= table.Count)
            continue;
        TEntry copy = table.Entries[size_t(p)];
        if (table.Full() || !adjust(copy, p) || !AppendEntry(table, list, copy, rowTexts))
            break;
    }
    list.SetStripes();
}

// "Copy to clipboard": the holder's table receives the selected entries in row order.
template <class TEntry, size_t N, class TRows>
void CopyToClipboard(TEntryTable<TEntry, N, TRows> table, TEntryTable<TEntry, N, TRows> holder, const std::vector<int>& selected)
{
    holder.Count = 0;
    for (int p : selected)
        if (p < table.Count && !holder.Full())
            holder.Entries[size_t(holder.Count++)] = table.Entries[size_t(p)];
}

// "Paste from clipboard": the holder's entries appended in order, each placed by `adjust` (its
// index in the table given; false stops the walk). The holder keeps them. Stripes set anew.
template <class TEntry, size_t N, class TRows>
void PasteFromClipboard(TEntryTable<TEntry, N, TRows> table, TEntryList& list, TEntryTable<TEntry, N, TRows> holder,
                        const std::function<bool(TEntry& entry, int at)>& adjust, const std::function<QStringList(int)>& rowTexts)
{
    for (int c = 0; c < holder.Count; ++c) {
        TEntry entry = holder.Entries[size_t(c)];
        if (table.Full() || !adjust(entry, table.Count) || !AppendEntry(table, list, entry, rowTexts))
            break;
    }
    list.SetStripes();
}

// "Move entry up/down": the first selected entry changes place with its neighbour (delta -1 or
// +1) when there is one. The caller fills the page anew afterwards.
template <class TEntry, size_t N, class TRows> void MoveFirstSelected(TEntryTable<TEntry, N, TRows> table, const std::vector<int>& selected, int delta)
{
    if (selected.empty())
        return;
    const int p = selected.front();
    const int q = p + delta;
    if (p < table.Count && q >= 0 && q < table.Count)
        std::swap(table.Entries[size_t(p)], table.Entries[size_t(q)]);
}

// "Delete selected entries": from the last to the first, row and entry together; stripes anew.
void DeleteSelectedRows(const std::vector<int>& selected, TEntryList& list, const std::function<void(int)>& deleteEntry);
// "Clear complete list": after Yes to the question (caption "DELETE COMPLETE ...CONFIGURATION"),
// every row and entry from the last to the first.
void ClearAllRows(QWidget* parent, TEntryList& list, const QString& question, const QString& caption,
                  const std::function<void(int)>& deleteEntry);
// The exchange sort of the sort commands after Yes to the warning (No the default): for i from
// the first row and j behind it, entries and row texts swap when `before(j, i)`; stripes and
// selection stay with the positions, so ties keep this procedure's order.
void SortRows(QWidget* parent, TEntryList& list, int count, const QString& question, const QString& caption,
              const std::function<bool(int j, int i)>& before, const std::function<void(int i, int j)>& swapEntries);
// The renumber commands: the first selected entry keeps value(first); every further selected one
// takes the value before plus step(of the one before). `fits(next, p)` may stop the walk at
// entry p (with its own message); set(p, value) stores it and rewrites the row's cell.
void RenumberSelected(const std::vector<int>& selected, const std::function<int64_t(int)>& value,
                      const std::function<int64_t(int)>& step, const std::function<bool(int64_t next, int p)>& fits,
                      const std::function<void(int p, int64_t value)>& set);
// "Find MODBUS register": selects the rows of the entries that cover the register asked for
// (1..65536 shown, 0-based given to `covers`); an empty answer or one out of range changes
// nothing, a text that is no number raises the conversion error.
void FindRegisterCommand(QWidget* parent, QAbstractItemView* view, const std::function<bool(int row, int reg)>& covers);
// "Find comment": selects the rows whose comment holds the answer (case-sensitive).
void FindCommentCommand(QWidget* parent, QAbstractItemView* view, const std::function<QString(int row)>& comment);
// The answer of a find prompt with an empty preset; empty when cancelled.
QString AskFindText(QWidget* parent, const QString& caption, const QString& prompt);

// No Modbus register lies beyond 4x65536: a command that would place entry `entry` (0-based)
// there stops with this message ("REGISTER ERROR"). True when `reg` (0-based) fits.
bool RegisterFits(QWidget* parent, int64_t reg, int entry);

// The test-mode value write ("SET NEW VALUES"): no answer is no value, so Cancel and an empty
// answer write nothing; the answer has to fit every selected writable entry before the first
// register is written (a misfit raises, naming that entry's register); then every selected entry
// is written in list order (the converter skips the ones that are not writable).
struct TValueWriter {
    std::function<bool(int entry)> Writable;
    std::function<void(int entry, const QString& text)> Check;  // raises when the text does not fit
    std::function<void(int entry, const QString& text)> Write;
    std::function<QString(int entry)> RegisterText;
};
void SetNewValuesCommand(QWidget* parent, const std::vector<int>& selected, int count, const TValueWriter& writer);

// One live-value pass of a mapping list: the converter opened without reading its settings,
// each entry's registers read and shown in `column` (an entry without registers shows
// "0x????,????"); any failure shows "0x????,?" in every row and `failureStatus` as the status.
// The connection is closed on every way out.
void RefreshEntryValues(TBaseConverter& converter, TEntryList& list, int column, int count,
                        const std::function<int(int)>& registersOf, const std::function<int(int)>& registerOf,
                        const std::function<QString(int, const std::vector<uint16_t>&)>& valueText,
                        const QString& failureStatus);
