/*
 * Runs a modal dialog that steps through an ETS3 export section by section, letting the user
 * import or skip each one. The reading and importing rules sit in Import; the dialog forwards
 * clicks to it and ShowState then copies its whole state back into the widgets, so the widgets
 * hold nothing of their own. Prepare comes first, then ShowModal, whose show event triggers the
 * first read. Each button handler works on the current section and reads the next, and the dialog
 * accepts once no section is left. Step wraps these actions so that an exception becomes an error
 * box and the dialog stays open.
 */
#include "knx/ui/Eibimportdialog.h"

#include "catalogue/Reconst.h"
#include "platform/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Keptdialogs.h"
#include "platform/ui/Plainlabel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

TwinEibImport* winEibImport = nullptr;

TwinEibImport* EibImportWindow() { return KeptDialog(winEibImport); }

namespace {

// A label that shows text of the file: never read as markup.
QLabel* FileTextLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Qt's default format guesses from the content, so a group named "<b>Hall</b>" would appear
    // bold and without its tags.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(300);
    return label;
}

// A cell of the address grid shows its text on one line, as every list of the program shows a
// name: a line break or a control shows as a blank (OneLineText), and so does a tab, which would
// open a gap up to the next tab stop. The rows keep the real text, which is what the import takes.
QString GridText(QString text)
{
    text.replace(u'\t', u' ');
    return OneLineText(std::move(text));
}

} // namespace

TwinEibImport::TwinEibImport(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("winEibImport"));
    setWindowTitle(QStringLiteral("Import from ETS3"));
    setModal(true);

    labProject = FileTextLabel(this, "labProject");
    labGroupName = FileTextLabel(this, "labGroupName");
    labDatatype = FileTextLabel(this, "labDatatype");
    auto* labels = new QFormLayout;
    labels->addRow(QStringLiteral("Project:"), labProject);
    labels->addRow(QStringLiteral("Group name:"), labGroupName);
    labels->addRow(QStringLiteral("Datatype:"), labDatatype);

    GroupAddressGrid = new QTableWidget(1, 3, this);
    GroupAddressGrid->setObjectName(QStringLiteral("GroupAddressGrid"));
    GroupAddressGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Row"), QStringLiteral("Group address"), QStringLiteral("Main group")});
    GroupAddressGrid->verticalHeader()->hide();
    GroupAddressGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GroupAddressGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    GroupAddressGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A name wider than its column ends in an ellipsis at the column's edge rather than wrap onto
    // a second line that the row has no room for.
    GroupAddressGrid->setWordWrap(false);
    GroupAddressGrid->setColumnWidth(0, 50);
    GroupAddressGrid->setColumnWidth(1, 150);
    GroupAddressGrid->setColumnWidth(2, 150);
    GroupAddressGrid->horizontalHeader()->setStretchLastSection(true);
    // The three columns take 350 pixels and 24 are added, which gives a minimum width of 374.
    GroupAddressGrid->setMinimumSize(50 + 150 + 150 + 24, 260);

    EibDptList = new QListWidget(this);
    EibDptList->setObjectName(QStringLiteral("EibDptList"));
    QStringList names;
    // The position of a name in this list is the datatype's index in Import.Items. ShowState reads
    // one list item for each index below DatatypeCount, so the names must number at least that
    // many and keep the same order.
    TEibGroups::FillDatatypeNames(names);
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, EibDptList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    EibDptList->setMinimumWidth(EibDptList->sizeHintForColumn(0) + 2 * EibDptList->frameWidth() + 24);
    // Height of all rows plus both frame edges: 10 names of 18 pixels with a frame of 1 give 182,
    // so the whole list shows without scrolling.
    EibDptList->setMinimumHeight(EibDptList->sizeHintForRow(0) * int(names.size()) + 2 * EibDptList->frameWidth());

    auto* addresses = new QVBoxLayout;
    addresses->addWidget(new QLabel(QStringLiteral("Groups addresses:"), this));
    addresses->addWidget(GroupAddressGrid, 1);
    auto* datatypes = new QVBoxLayout;
    datatypes->addWidget(new QLabel(QStringLiteral("Datapoint Type:"), this));
    datatypes->addWidget(EibDptList, 1);
    auto* lists = new QHBoxLayout;
    lists->addLayout(addresses, 1);
    lists->addLayout(datatypes);

    btnImport = new QPushButton(QStringLiteral("&Import"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setDefault(true);
    btnIgnore = new QPushButton(QStringLiteral("I&gnore"), this);
    btnIgnore->setObjectName(QStringLiteral("btnIgnore"));
    btnAbort = new QPushButton(QStringLiteral("&Abort"), this);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnImport);
    buttons->addWidget(btnIgnore);
    buttons->addWidget(btnAbort);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(labels);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);

    connect(btnImport, &QPushButton::clicked, this, &TwinEibImport::btnImportClick);
    connect(btnIgnore, &QPushButton::clicked, this, &TwinEibImport::btnIgnoreClick);
    connect(btnAbort, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the list is filled, because setting an item's flags or check state emits
    // itemChanged as well.
    connect(EibDptList, &QListWidget::itemChanged, this, &TwinEibImport::EibDptListClickCheck);

    // Anything but an explicit Yes counts as a no.
    Import.Prompts.Ask = [this](const QString& text) {
        return ShowMessageBox(this, {text, windowTitle(), TMsgIcon::Question, TMsgButtons::YesNo, TMsgResult::Yes})
               == TMsgResult::Yes;
    };
    // Focus goes to the datatype list once the box is closed, so the user can change the choice
    // there at once.
    Import.Prompts.Refuse = [this](const QString& text) {
        ShowMessageBox(this, {text, windowTitle(), TMsgIcon::Error});
        EibDptList->setFocus();
    };
    Import.Prompts.Report = [this](const QString& text) {
        ShowMessageBox(this, {text, windowTitle(), TMsgIcon::Warning});
    };
    ShowState();
}

TwinEibImport::~TwinEibImport()
{
    // The owner deletes this dialog as its Qt child, so the global pointer must not outlive it.
    // The test leaves the pointer alone when it names another instance.
    if (winEibImport == this)
        winEibImport = nullptr;
}

// Has to run before each ShowModal, since the end of a run clears Import. No section is read here.
void TwinEibImport::Prepare(const QString& fileName, TEibConverter& converter)
{
    Import.Prepare(fileName, converter);
    ShowState();
}

int TwinEibImport::ShowModal()
{
    Activated = false;
    // Set before the dialog is shown, because showEvent starts the first read only during a run.
    Running = true;
    setResult(QDialog::Rejected);
    const int result = ExecDialog(*this);
    Running = false;
    // Gone in every case, so the next run opens it anew.
    hide();
    FormClose();
    return result;
}

void TwinEibImport::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The first section is read once the dialog is on the screen, so its questions come over it.
    if (Running && !Activated)
        QTimer::singleShot(0, this, [this] {
            // The dialog may have closed before the timer fired. If two show events each queued a
            // timer, the Activated test in FormActivate drops the second.
            if (Running)
                FormActivate();
        });
}

void TwinEibImport::FormActivate()
{
    if (Activated)
        return;
    Activated = true;
    Step([this] {
        // The result is ignored, so a file without any section leaves the dialog open instead of
        // accepting it at once.
        ReadNextSection();
        return true;
    });
}

void TwinEibImport::FormClose() { Import.Clear(); }

bool TwinEibImport::ReadNextSection()
{
    const bool read = Import.ReadNextSection();
    // Refreshed even when nothing was read, so the widgets don't keep showing the section before.
    ShowState();
    if (read && Import.ImportEnabled)
        GroupAddressGrid->setFocus();
    return read;
}

bool TwinEibImport::OfferDatatypes(const QString& size)
{
    const bool offered = Import.OfferDatatypes(size);
    ShowState();
    return offered;
}

bool TwinEibImport::ImportSection()
{
    const bool imported = Import.ImportSection();
    ShowState();
    return imported;
}

bool TwinEibImport::Step(const std::function<bool()>& step)
{
    try {
        return step();
    } catch (const std::exception& e) {
        // The step may have changed Import before it threw, so the widgets are brought in line
        // before the error box opens. Returning false keeps the button handlers from accepting the
        // dialog.
        ShowState();
        ShowErrorBox(this, ExceptionText(e), LoadResString(SError));
        return false;
    }
}

void TwinEibImport::btnImportClick()
{
    // When ImportSection returns false, the && skips the read and the same section stays on
    // screen. The dialog accepts only after a successful import with no further section to read.
    if (Step([this] { return ImportSection() && !ReadNextSection(); }))
        accept();
}

void TwinEibImport::btnIgnoreClick()
{
    if (Step([this] { return !ReadNextSection(); }))
        accept();
}

void TwinEibImport::EibDptListClickCheck(QListWidgetItem* item)
{
    // ShowState's own changes to the items arrive here too; without this test they would count as
    // user clicks and call ShowState again from within itself.
    if (Showing || !item)
        return;
    Import.ClickCheck(EibDptList->row(item), item->checkState() == Qt::Checked);
    // Import has the last word on the ticks: the redraw overwrites what the user's click left in
    // the list, and other items may change with it.
    ShowState();
}

void TwinEibImport::ShowState()
{
    Showing = true;
    labProject->setText(Import.Project);
    labGroupName->setText(Import.GroupName);
    labDatatype->setText(Import.DatatypeText);

    const int rows = int(Import.Rows.size());
    // One row more than the section has: with 3 rows the grid gets 4, rows 0 to 2 hold the data
    // and row 3 stays blank.
    GroupAddressGrid->setRowCount(rows + 1);
    for (int r = 0; r < rows; ++r) {
        const TEibImportRow& row = Import.Rows[size_t(r)];
        const QString cells[] = {row.Line, row.Address, row.Name};
        for (int c = 0; c < 3; ++c)
            GroupAddressGrid->setItem(r, c, new QTableWidgetItem(GridText(cells[c])));
    }
    for (int c = 0; c < 3; ++c)
        GroupAddressGrid->setItem(rows, c, new QTableWidgetItem(QString()));
    // The empty last row is the selected one, so the grid shows the end of the section.
    GroupAddressGrid->selectRow(rows);
    GroupAddressGrid->scrollToBottom();

    for (int k = 0; k < TEibImport::DatatypeCount; ++k) {
        QListWidgetItem* item = EibDptList->item(k);
        const TEibDatatypeItem& state = Import.Items[size_t(k)];
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        // Without this flag the item is greyed and the user can't toggle it, though its tick still
        // shows.
        if (state.Enabled)
            flags |= Qt::ItemIsEnabled;
        item->setFlags(flags);
        item->setCheckState(state.Checked ? Qt::Checked : Qt::Unchecked);
    }
    // A negative index means no current item, and the list then keeps the row it had.
    if (Import.CurrentItem >= 0)
        EibDptList->setCurrentRow(Import.CurrentItem);
    btnImport->setEnabled(Import.ImportEnabled);
    Showing = false;
}
