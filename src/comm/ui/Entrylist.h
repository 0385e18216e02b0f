#pragma once

// The kit of the gateways' mapping-list pages (KNX, EnOcean, KNX Modbus master): a list model
// whose row i shows entry i of a converter's table, the helpers of its selection, the popup of
// its commands, the fields of an entry editor panel and the upload command.
//
// Row i always mirrors entry i: commands change both in the same step. A row keeps a stripe
// flag, set anew for even positions after the commands that add or remove rows; swapping two
// rows moves texts only, so stripes and selection stay at their positions.

#include "comm/ui/Commandkit.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QAbstractItemView;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QWidget;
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
// A code as the list's item; a code outside the items shows no item.
void ShowListCode(QComboBox* list, int code);
// The code of the list's item, or `keep` when no item is shown.
int ListCode(const QComboBox* list, int keep);

// "Upload config": busy mode, the log line "Uploading configuration", the selected converter
// opened without reading its settings back, its upload, then the page refilled; a failure shows
// the "Error" box, clears the status and logs "ERROR" (the page keeps its rows). True on success.
bool RunUploadCommand(TPageHost& host, const std::function<void()>& refill);
inline constexpr char UploadConfigTag[] = "Uploading configuration";
