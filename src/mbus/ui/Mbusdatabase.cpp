#include "mbus/ui/Mbusdatabase.h"

#include "catalogue/Reconst.h"
#include "comm/ui/Entryfields.h"
#include "mbus/Mbuslibraryread.h"
#include "mbus/ui/Chooseman.h"
#include "platform/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keptdialogs.h"
#include "platform/ui/Plainlabel.h"
#include "platform/ui/Screenroom.h"
#include "platform/ui/Standardicons.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <deque>

TwinMBusDatabase* winMBusDatabase = nullptr;

TwinMBusDatabase* MBusDatabaseWindow() { return KeptDialog(winMBusDatabase); }

namespace {

// The older gateways address a value by its index and present it in one of their five types.
constexpr TMBusDatabaseColumn kOlderColumns[] = {
    {"Index", 62, [](const TMBusDatapoint& d) { return DatabaseNumber(d.Index); }},
    {"Caption", 308, [](const TMBusDatapoint& d) { return d.Caption; }},
    {"default Exponent", 123, [](const TMBusDatapoint& d) { return DatabaseNumber(d.Exponent); }},
    {"default Datatype", 123, [](const TMBusDatapoint& d) { return d.GetDatatypeText(); }},
};

// The main window's tree images: 0 for roots and manufacturers, 2 for meters. Made once: a
// library holds thousands of meters, and a style icon is decoded anew each time it is asked for.
struct TTreeIcons {
    QIcon Folder;
    QIcon Meter;
};

const TTreeIcons& Icons()
{
    // Kept to the end of the process (never destroyed after the application object).
    static const TTreeIcons* icons = new TTreeIcons{StandardIcon(QStyle::SP_DirHomeIcon), StandardIcon(QStyle::SP_FileIcon)};
    return *icons;
}

class TLibraryTreeItem;

// A meter of the library as its manufacturer keeps it: a small record, as a library may hold
// millions of meters. The view's row (TLibraryMeterRow) is made only when the user opens the
// manufacturer; it reads the caption from the meter, so the record keeps no text.
class TLibraryMeterNode final : public TTreeNode {
public:
    TLibraryMeterNode(TLibraryTreeItem& manufacturer, TProjectItem* meter, int index)
        : Manufacturer(manufacturer), Meter(meter), Position(index)
    {
    }
    QString Text() const override { return Meter ? Meter->GetCaption() : QString(); }
    void SetText(const QString&) override;
    TProjectItem* Object() const override { return Meter; }
    void SetObject(TProjectItem* object) override { Meter = object; }
    TItemKind Kind() const override { return TItemKind::MBusMeter; }
    TTreeNode* Parent() const override;
    int Level() const override;
    int Index() const override { return Position; }

private:
    TLibraryTreeItem& Manufacturer;
    TProjectItem* Meter;
    int Position;
};

// The row of a meter, shown by an opened manufacturer: it holds no texts or icon of its own.
class TLibraryMeterRow final : public QTreeWidgetItem {
public:
    explicit TLibraryMeterRow(TLibraryMeterNode& node) : Node(node) {}
    QVariant data(int column, int role) const override
    {
        // On one line, as the project tree shows a name.
        if (column == 0 && role == Qt::DisplayRole)
            return OneLineText(Node.Text());
        if (column == 0 && role == Qt::DecorationRole)
            return Icons().Meter;
        return QTreeWidgetItem::data(column, role);
    }
    void ShowChange() { emitDataChanged(); }

    TLibraryMeterNode& Node;
};

// The roots and the manufacturers are the view's items, so the library model needs no widget. A
// manufacturer keeps its meters as records and makes their rows when it is first opened: the
// dialog of a large library costs a few bytes per meter until the user looks into it.
class TLibraryTreeItem : public QTreeWidgetItem, public TTreeNode {
public:
    TLibraryTreeItem(const QString& text, TProjectItem* object, TItemKind kind)
        : QTreeWidgetItem(QStringList{text}), NodeObject(object), NodeKind(kind)
    {
        setIcon(0, Icons().Folder);
    }
    // The name as the library keeps it; the row shows it on one line, as the project tree does.
    QString Text() const override { return QTreeWidgetItem::data(0, Qt::DisplayRole).toString(); }
    QVariant data(int column, int role) const override
    {
        const QVariant value = QTreeWidgetItem::data(column, role);
        return role == Qt::DisplayRole && value.typeId() == QMetaType::QString ? QVariant(OneLineText(value.toString()))
                                                                                : value;
    }
    void SetText(const QString& text) override { setText(0, text); }
    TProjectItem* Object() const override { return NodeObject; }
    void SetObject(TProjectItem* object) override { NodeObject = object; }
    TItemKind Kind() const override { return NodeKind; }
    TTreeNode* Parent() const override { return dynamic_cast<TLibraryTreeItem*>(parent()); }
    int Level() const override { return Parent() ? Parent()->Level() + 1 : 0; }
    int Index() const override
    {
        return parent() ? parent()->indexOfChild(const_cast<TLibraryTreeItem*>(this))
                        : treeWidget()->indexOfTopLevelItem(const_cast<TLibraryTreeItem*>(this));
    }
    int Count() const override { return Meters ? int(Meters->size()) : childCount(); }
    TTreeNode* Item(int index) const override
    {
        if (Meters)
            return index >= 0 && index < int(Meters->size()) ? &(*Meters)[size_t(index)] : nullptr;
        return dynamic_cast<TLibraryTreeItem*>(child(index));
    }
    TTreeNode* AddChild(const QString& text, TProjectItem* object, TItemKind kind) override
    {
        if (kind == TItemKind::MBusMeter)
            return AddMeter(object);
        auto* item = new TLibraryTreeItem(text, object, kind);
        addChild(item);
        return item;
    }
    void Expand() override
    {
        MakeMeterRows();
        setExpanded(true);
    }
    bool Expanded() const override { return isExpanded(); }

    // Makes the rows of the meters not shown yet (called as the manufacturer opens); from then on
    // a meter added gets its row at once.
    void MakeMeterRows()
    {
        RowsMade = true;
        if (!Meters || childCount() == int(Meters->size()))
            return;
        QList<QTreeWidgetItem*> rows;
        for (size_t i = size_t(childCount()); i < Meters->size(); ++i)
            rows << new TLibraryMeterRow((*Meters)[i]);
        addChildren(rows);
    }
    // The row of meter index, if its manufacturer made it.
    TLibraryMeterRow* MeterRow(int index) const { return dynamic_cast<TLibraryMeterRow*>(child(index)); }

private:
    TTreeNode* AddMeter(TProjectItem* meter)
    {
        // A deque keeps every record where it is as it grows: the meters point to them.
        if (!Meters)
            Meters = std::make_unique<std::deque<TLibraryMeterNode>>();
        TLibraryMeterNode& node = Meters->emplace_back(*this, meter, int(Meters->size()));
        if (RowsMade)
            MakeMeterRows();
        else
            setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        return &node;
    }

    TProjectItem* NodeObject;
    TItemKind NodeKind;
    std::unique_ptr<std::deque<TLibraryMeterNode>> Meters; // a manufacturer's; null for a root
    bool RowsMade = false;
};

void TLibraryMeterNode::SetText(const QString&)
{
    if (TLibraryMeterRow* row = Manufacturer.MeterRow(Position))
        row->ShowChange();
}

TTreeNode* TLibraryMeterNode::Parent() const { return &Manufacturer; }

int TLibraryMeterNode::Level() const { return Manufacturer.Level() + 1; }

QWidget* HeaderPanel(const QString& caption, QWidget* content, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    auto* header = new QLabel(caption, panel);
    header->setStyleSheet(QStringLiteral("background: black; color: white; font-weight: bold; font-size: 16px; padding: 4px;"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(content, 1);
    return panel;
}

} // namespace

const TMBusDatabaseLayout OlderDatabaseLayout{
    "winMBusDatabase", OlderLibraryFiles, kOlderColumns, int(std::size(kOlderColumns)),
    {975, 697}, {991, 735}, 385, 4};

TwinMBusDatabase::TwinMBusDatabase(const TMBusDatabaseLayout& layout, QWidget* owner)
    : QDialog(owner), Library(layout.Files), ResultMeter(std::make_unique<TMBusMeter>()), Layout(layout)
{
    setObjectName(QString::fromLatin1(layout.ObjectName));
    setWindowTitle(LoadResString(SMBusDbTitle));
    setModal(true);
    setMaximumSize(layout.MaximumSize);
    resize(layout.ClientSize);

    MeterTree = new QTreeWidget(this);
    MeterTree->setObjectName(QStringLiteral("MeterTree"));
    MeterTree->setHeaderHidden(true);
    ValueList = new QTableWidget(0, layout.ColumnCount, this);
    ValueList->setObjectName(QStringLiteral("ValueList"));
    ValueList->setShowGrid(true);
    ValueList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ValueList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ValueList->verticalHeader()->hide();
    // One line per datapoint, like a report-style list: long texts are elided, not wrapped.
    ValueList->setWordWrap(false);
    ValueList->verticalHeader()->setDefaultSectionSize(ValueList->fontMetrics().height() + 6);
    ValueList->horizontalHeader()->setSectionsClickable(false);
    ValueList->horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < layout.ColumnCount; ++c) {
        ValueList->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromLatin1(layout.Columns[c].Caption)));
        if (layout.Columns[c].Width > 0)
            ValueList->setColumnWidth(c, layout.Columns[c].Width);
    }
    ValueListMenu = new QMenu(this);
    ValueListMenu->setObjectName(QStringLiteral("ValueListMenu"));
    QAction* all = ValueListMenu->addAction(QStringLiteral("Select all"), this, &TwinMBusDatabase::mnuSelectAllClick);
    all->setObjectName(QStringLiteral("mnuSelectAll"));
    QAction* none = ValueListMenu->addAction(QStringLiteral("Deselect all"), this, &TwinMBusDatabase::mnuDeselectAllClick);
    none->setObjectName(QStringLiteral("mnuDeselectAll"));
    ValueList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ValueList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ValueListMenu->popup(ValueList->viewport()->mapToGlobal(at)); });

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(layout.SplitterWidth);
    Splitter->setChildrenCollapsible(false);
    QWidget* left = HeaderPanel(QStringLiteral("M-Bus slave"), MeterTree, Splitter);
    left->setMinimumWidth(250);
    QWidget* right = HeaderPanel(QStringLiteral("Available datapoints"), ValueList, Splitter);
    Splitter->addWidget(left);
    Splitter->addWidget(right);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({layout.LeftPanelWidth, layout.ClientSize.width() - layout.LeftPanelWidth});

    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Splitter, 1);
    main->addLayout(buttons);
    KeepDialogWithinScreen(*this);

    connect(MeterTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) { MeterTreeChange(current); });
    connect(MeterTree, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* item) {
        if (auto* opened = dynamic_cast<TLibraryTreeItem*>(item))
            opened->MakeMeterRows();
    });
    connect(btnOk, &QPushButton::clicked, this, &TwinMBusDatabase::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* maker = new TLibraryTreeItem(LoadResString(STulkDb), nullptr, TItemKind::None);
    auto* user = new TLibraryTreeItem(LoadResString(SUserDb), nullptr, TItemKind::None);
    MeterTree->addTopLevelItem(maker);
    MeterTree->addTopLevelItem(user);
    MakerRoot = maker;
    UserRoot = user;
    // Read ahead since start-up on a thread of its own: the dialog waits for the read to end and
    // takes it whole; without one it reads now.
    std::optional<TMBusLibraryContent> read;
    if (LibraryReadPending(layout.Files)) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        read = TakeLibraryRead(layout.Files);
        QApplication::restoreOverrideCursor();
    }
    if (read)
        Library.Adopt(std::move(*read), *maker, *user);
    else
        Library.Load(*maker, *user);
    MeterTreeChange(nullptr);
}

TwinMBusDatabase::~TwinMBusDatabase()
{
    // A meter whose write failed during the run gets its last chance; a failure now goes only
    // to the caller's log through Problems, as no window is left to show it.
    if (!PendingMeters.empty()) {
        try {
            Library.SaveToFile();
        } catch (const std::exception& e) {
            Library.Problems.Add(OtherProblems, [&] { return ExceptionText(e); });
        }
    }
    if (winMBusDatabase == this)
        winMBusDatabase = nullptr;
    // The rows read the library's meters: they go first.
    MeterTree->clear();
}

void TwinMBusDatabase::FormShow()
{
    static_cast<TLibraryTreeItem*>(MakerRoot)->setExpanded(true);
    static_cast<TLibraryTreeItem*>(UserRoot)->setExpanded(true);
}

int TwinMBusDatabase::ShowModal()
{
    FormShow();
    return ExecDialog(*this);
}

bool TwinMBusDatabase::StoreMeter(const TMBusMeter& meter)
{
    TwinChooseMan* choose = ChooseManWindow();
    if (!choose)
        return false;
    choose->FillManufacturers(*UserRoot);
    choose->txtMeterCaption->setText(meter.Caption);
    if (ExecDialog(*choose) != QDialog::Accepted)
        return false;
    // The names are marked where they enter: the dialog and the library tree show them as the
    // library file brings them back.
    TTreeNode* manufacturer = choose->optExisting->isChecked()
                                  ? UserRoot->Item(choose->cmbChooseExisting->currentIndex())
                                  : Library.AddManufacturer(EntryName(choose->txtEnterNew));
    if (!manufacturer)
        return false;
    Library.StoreMeter(meter, *manufacturer, EntryName(choose->txtMeterCaption));
    return true;
}

bool TwinMBusDatabase::SaveToFile()
{
    try {
        Library.SaveToFile();
        return true;
    } catch (const std::exception& e) {
        ShowErrorBox(this, ExceptionText(e) + QStringLiteral("\nThe meter stays in the library and is written with the next store."),
                     QStringLiteral("Error"));
        return false;
    }
}

bool TwinMBusDatabase::AddToDatabase(const TMBusMeter& meter)
{
    const bool stored = StoreMeter(meter);
    const bool written = SaveToFile();
    return stored && written;
}

void TwinMBusDatabase::SetAllChecked(bool checked)
{
    for (int row = 0; row < ValueList->rowCount(); ++row)
        ValueList->item(row, 0)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TwinMBusDatabase::MeterTreeChange(QTreeWidgetItem* current)
{
    ValueList->setUpdatesEnabled(false);
    ValueList->setRowCount(0);
    auto* row = dynamic_cast<TLibraryMeterRow*>(current);
    SelectedMeter = row ? NodeObject<TMBusMeter>(&row->Node) : nullptr;
    if (SelectedMeter) {
        const TMBusDatapoints& points = SelectedMeter->Datapoints;
        ValueList->setRowCount(points.Count());
        for (int row = 0; row < points.Count(); ++row)
            for (int c = 0; c < Layout.ColumnCount; ++c) {
                auto* cell = new QTableWidgetItem(OneLineText(Layout.Columns[c].Text(*points.GetDatapoint(row))));
                if (c == 0) {
                    cell->setFlags(cell->flags() | Qt::ItemIsUserCheckable);
                    cell->setCheckState(Qt::Checked);
                }
                ValueList->setItem(row, c, cell);
            }
    }
    btnOk->setEnabled(SelectedMeter != nullptr);
    ValueList->setUpdatesEnabled(true);
}

void TwinMBusDatabase::btnOkClick()
{
    if (!SelectedMeter) {
        reject();
        return;
    }
    ResultMeter->Datapoints.Clear();
    ResultMeter->Assign(*SelectedMeter);
    for (int row = ValueList->rowCount() - 1; row >= 0; --row)
        if (ValueList->item(row, 0)->checkState() != Qt::Checked)
            ResultMeter->Datapoints.Delete(row);
    accept();
}
