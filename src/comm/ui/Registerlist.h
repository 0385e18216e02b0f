#pragma once

// A module page's register list: rows of reference, value text and description, with the
// stripe that colours them (every row added since the list was cleared counts, blanks included).
// A row shows its texts on one line (OneLineText); Value and Description give them as they are.
// The model holds no widgets; MakeRegisterListView shows one the way every register list looks.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <vector>

class QColor;
class QTreeView;
class QWidget;

// The value text of a row that has not been read (or whose read failed).
inline constexpr char UnreadValue[] = "0x????,?";

class TRegisterList : public QAbstractTableModel {
    Q_OBJECT
public:
    // The stripe flag of a row (bool) under this role.
    static constexpr int StripeRole = Qt::UserRole + 1;

    // leading: empty columns before the reference (the DMX gateway's caption column).
    explicit TRegisterList(QStringList headers, QObject* parent = nullptr, int leading = 0);

    // Starts a build: removes every row and sets the stripe counter to 0. Rows added until
    // EndBuild reach views in one go.
    void BeginBuild();
    void EndBuild();
    void AddRow(const QString& reference, const QString& value, const QString& description);
    // A row whose stripe its map sets (the row still counts for the rows after it).
    void AddRow(const QString& reference, const QString& value, const QString& description, bool stripe);
    void AddBlank();

    int RowCount() const { return int(Rows.size()); }
    QString Value(int row) const;
    // Value-only write; a row outside the list is ignored.
    void SetValue(int row, const QString& text);
    QString Reference(int row) const;
    QString Description(int row) const;
    // A row's comment (the DMX lists edit theirs); a row outside the list is ignored.
    void SetDescription(int row, const QString& text);
    // Every non-empty value back to "0x????,?" (blank rows keep their empty value).
    void ResetValues();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct TRow {
        QString Reference, Value, Description;
        bool Stripe;
    };
    QStringList Headers;
    std::vector<TRow> Rows;
    int Counter = 0;
    bool Building = false;
    int Leading = 0;
};

// What the striped list models (register lists, entry lists) give for a row under a role other
// than its texts: the stripe flag under StripeRole, a bold font, the stripe's text colour; nothing
// under any other role.
QVariant StripedRowLook(int role, bool stripe, const QColor& striped, const QColor& plain);
// Column titles as the horizontal header texts of a list model.
QVariant ListHeaderText(const QStringList& headers, int section, Qt::Orientation orientation, int role);

// A read-only view with grid lines, whole-row multi-selection that stays visible without the
// focus, and inert headers; column widths in pixels.
QTreeView* MakeRegisterListView(TRegisterList* list, const char* objectName, std::initializer_list<int> widths,
                                QWidget* parent);
// The same view over any table model (the gateways' mapping lists).
QTreeView* MakeListView(QAbstractItemModel* list, const char* objectName, std::initializer_list<int> widths,
                        QWidget* parent);
