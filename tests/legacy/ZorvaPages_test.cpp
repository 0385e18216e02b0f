// The older build's pages of the 12-input/8-relay module: lists, renaming, output modes, the
// module's commands against the simulated module, and the state lamps they refresh.

#include "app/Familypages.h"
#include "legacy/Tulkzorva12di8ro.h"
#include "legacy/ui/Ledstate.h"
#include "legacy/ui/Zorvapages.h"
#include "platform/Edition.h"

#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"
#include "support/ScriptedDialogs.h"
#include "support/ZorvaModule.h"
#include "support/FakeLinkCases.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A project tree as the pages walk it: the root with one node per module.
class TNode : public TTreeNode {
public:
    // The text accessors are stubs: the text is empty and writes are dropped, so a test can check
    // only node structure and attached objects through this tree.
    QString Text() const override { return QString(); }
    void SetText(const QString&) override {}
    TProjectItem* Object() const override { return Item_; }
    void SetObject(TProjectItem* object) override { Item_ = object; }
    // The parent pointer alone decides kind and level: a node without one is the root (None, level
    // 0), and a node with one is a module (Converter, level 1). Up must therefore be set before a
    // page sees the node.
    TItemKind Kind() const override { return Up ? TItemKind::Converter : TItemKind::None; }
    TTreeNode* Parent() const override { return Up; }
    int Level() const override { return Up ? 1 : 0; }
    int Count() const override { return int(Children.size()); }
    // An index out of range gives null, as does any index on a node without children.
    TTreeNode* Item(int i) const override { return i >= 0 && i < Count() ? Children[size_t(i)].get() : nullptr; }

    // Not owned. The host's Modules list keeps the object alive, so the node has to go before its
    // module does.
    TProjectItem* Item_ = nullptr;
    TNode* Up = nullptr;
    std::vector<std::unique_ptr<TNode>> Children;
};

// The shell with a project of modules; the selected module is the one the tree shows.
class TProjectHost : public TRecordingPageHost {
public:
    // The node borrows the module and Modules owns it. The returned reference survives later
    // calls, because a growing vector moves the unique_ptrs and not the modules. Adding does not
    // select; Select has to follow for the tree to show the new module.
    TZorva12DI8RO& AddModule()
    {
        Modules.push_back(std::make_unique<TZorva12DI8RO>(4));
        auto node = std::make_unique<TNode>();
        // Each child keeps the address of Root, so the host must stay where it was built.
        node->Up = &Root;
        node->Item_ = Modules.back().get();
        Root.Children.push_back(std::move(node));
        return *Modules.back();
    }
    // Changes only what the host reports. A page takes notice at its next Fill, and the tests use
    // that gap to switch modules while a name is still being typed.
    void Select(TZorva12DI8RO& module)
    {
        Selected = &module;
        for (auto& node : Root.Children)
            if (node->Item_ == &module)
                Shown = node.get();
    }
    // The module leaves the project (its node and the object go).
    void Remove(TZorva12DI8RO& module)
    {
        // The node goes first because it holds a bare pointer to the module. The second erase
        // compares addresses only; after it the caller's reference must not be used again.
        std::erase_if(Root.Children, [&](const auto& node) { return node->Item_ == &module; });
        std::erase_if(Modules, [&](const auto& m) { return m.get() == &module; });
        // Shown may still point to the node just destroyed, so it falls back to the root, which
        // has no object attached.
        Shown = &Root;
        Selected = nullptr;
    }
    TTreeNode* SelectedNode() override { return Shown; }
    void SetProjectActions(bool add, bool remove) override { ProjectActions = {add, remove}; }
    // Passes the call on and also keeps the sequence, so a test can tell one busy period, {true,
    // false}, from none or from nested ones.
    void SetBusy(bool busy) override
    {
        TRecordingPageHost::SetBusy(busy);
        BusyChanges << busy;
    }

    TNode Root;
    TTreeNode* Shown = &Root;
    std::vector<std::unique_ptr<TZorva12DI8RO>> Modules;
    // Starts as true for both, so a later {false, false} must come from a page's call.
    std::pair<bool, bool> ProjectActions{true, true};
    QList<bool> BusyChanges;
};

// Reads one column from top to bottom. Each row needs an item in that column, because item()
// returns null for a cell that was never set.
QStringList Column(QTableWidget* list, int column)
{
    QStringList texts;
    for (int r = 0; r < list->rowCount(); ++r)
        texts << list->item(r, column)->text();
    return texts;
}

QStringList Items(QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Selects exactly these rows, the way the user's clicks would.
void SelectRows(QTableWidget* list, std::initializer_list<int> rows)
{
    // The selection passes through empty before the rows are added one by one, so a page sees
    // several selection changes and not one. An empty row list leaves nothing selected. Keyboard
    // focus does not move, which the tests of the name edit depend on.
    list->clearSelection();
    for (int row : rows)
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void ClickRow(QTableWidget* list, int row, Qt::KeyboardModifiers modifiers = {})
{
    // The point is taken from the laid-out list in viewport coordinates, so the page must be shown
    // and the row visible. The mouse event goes to the viewport because that is where an item view
    // receives it.
    const QRect cell = list->visualRect(list->model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, cell.center());
}

// Which lamps show what: 'G' grey, '1' lit, '0' dark.
QString Lamps(const TLedGroup& row)
{
    // Grey wins over the state: a lamp that is greyed and lit still reads 'G'. Lamp 0 comes first,
    // so states with bits 0 and 2 set on twelve lamps read 101000000000.
    QString text;
    for (int i = 0; i < row.Count(); ++i)
        text += row.GetLed(i)->Greyed() ? QLatin1Char('G') : row.GetLed(i)->State() ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

class ZorvaPages : public ::testing::Test {
protected:
    ZorvaPages()
    {
        // The module is added and selected before the pages are created. The pages are not filled
        // here; each test calls Fill when its own preparation is done. They get no parent widget,
        // so the unique_ptrs alone own them.
        Module = &Host.AddModule();
        Host.Select(*Module);
        Inputs.reset(static_cast<TZorvaInputsPage*>(TZorvaInputsPage::Create(Host, nullptr)));
        Outputs.reset(static_cast<TZorvaOutputsPage*>(TZorvaOutputsPage::Create(Host, nullptr)));
    }

    // Shows the page as the only window with the input focus in its name edit.
    void Focus(TZorvaPage& page)
    {
        page.resize(760, 560);
        page.show();
        page.activateWindow();
        // Focus can only be held in an active window, so the wait comes before setFocus. A failed
        // ASSERT here leaves just this helper; the calling test runs on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        page.NameEdit()->setFocus();
        ASSERT_TRUE(page.NameEdit()->hasFocus());
    }

    // Looks the action up by object name among the children of the output page; an unknown name
    // gives null.
    QAction* Action(const char* name) { return Outputs->findChild<QAction*>(QLatin1String(name)); }
    QStringList EnabledOutputActions() const
    {
        QStringList names;
        // The names come in the order of OutputActions, so the expected lists must keep that order
        // too.
        for (QAction* action : Outputs->OutputActions)
            if (action->isEnabled())
                names << action->objectName();
        return names;
    }
    void Pick(int index)
    {
        // Setting the index from code does not emit activated, which Qt keeps for a user's choice,
        // so the signal is sent by hand. The index counts entries of the list as offered for the
        // current row: 0 is normal, 1 jalousie, 2 fan coil.
        Outputs->cmbOutputType->setCurrentIndex(index);
        emit Outputs->cmbOutputType->activated(index);
    }

    // Declaration order matters. The edition is in force before the host and the pages exist and
    // ends after them, and the pages are destroyed before the host they refer to.
    TScopedEdition Older{Edition2020()};
    TScriptedDialogs Boxes;
    TProjectHost Host;
    // Owned by Host.Modules and valid as long as a test does not remove it.
    TZorva12DI8RO* Module = nullptr;
    std::unique_ptr<TZorvaInputsPage> Inputs;
    std::unique_ptr<TZorvaOutputsPage> Outputs;
};

TEST_F(ZorvaPages, ShowingAPageListsTheModuleSelectsTheFirstRowAndGreysItsLamps)
{
    // Names are indexed from 0, so index 4 is the row numbered 5 in the list.
    Module->SetInputName(4, QStringLiteral("Door"));
    // Every lamp is lit first, so that the grey found later is the work of Fill and not the
    // starting state.
    for (TZorvaPage* page : {static_cast<TZorvaPage*>(Inputs.get()), static_cast<TZorvaPage*>(Outputs.get())})
        for (int i = 0; i < page->Leds()->Count(); ++i)
            page->Leds()->GetLed(i)->SetState(1);

    Host.ProjectActions = {true, true};
    Inputs->Fill();
    QTableWidget* list = Inputs->List();
    ASSERT_EQ(list->rowCount(), 12);
    EXPECT_EQ(Column(list, 0).join(','), "1,2,3,4,5,6,7,8,9,10,11,12");
    EXPECT_EQ(list->item(0, 1)->text(), "Digital input 1");
    EXPECT_EQ(list->item(4, 1)->text(), "Door");
    EXPECT_EQ(Inputs->SelectedRow(), 0);
    EXPECT_EQ(Inputs->NameEdit()->text(), "Digital input 1");
    EXPECT_EQ(Lamps(*Inputs->Leds()), QString(12, 'G'));
    EXPECT_EQ(Host.ProjectActions, std::make_pair(false, false));
    EXPECT_EQ(Inputs->objectName(), "tsZorva12DI8ROInputs");
    EXPECT_EQ(list->objectName(), "ZorvaInputList");
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "Input Nr.");
    EXPECT_EQ(list->columnWidth(0), 75);
    EXPECT_EQ(Inputs->NameEdit()->toolTip(), "Hit [ENTER] to confirm changes.");

    // Filling the input page has already left both flags false. They are raised again so that the
    // output page has to lower them itself.
    Host.ProjectActions = {true, true};
    Outputs->Fill();
    list = Outputs->List();
    ASSERT_EQ(list->rowCount(), 8);
    EXPECT_EQ(list->item(7, 1)->text(), "Relay output 8");
    EXPECT_EQ(Column(list, 2), QStringList(8, QStringLiteral("Normal mode")));
    EXPECT_EQ(Items(Outputs->cmbOutputType).join(','), "Normal mode,Jalousie mode,Fan coil mode");
    EXPECT_EQ(Outputs->cmbOutputType->currentIndex(), 0);
    EXPECT_TRUE(Outputs->cmbOutputType->isEnabled());
    EXPECT_EQ(EnabledOutputActions().join(','), "actZorvaSetDo,actZorvaResetDo,actZorvaPulseDo");
    EXPECT_EQ(Lamps(*Outputs->Leds()), QString(8, 'G'));
    EXPECT_EQ(Host.ProjectActions, std::make_pair(false, false));
    EXPECT_TRUE(Outputs->txtOutputDuration->text().isEmpty());
    // The tool bar: "Read states" | set, reset, pulse | jalousie x3 | fan coil x4, the fan-coil
    // commands on its second row.
    QStringList bar;
    // A bar is put between the two tool bars, so the joined text shows separators and the row
    // break alike.
    for (QToolBar* row : {Outputs->ToolBar(), Outputs->SecondBar}) {
        if (row != Outputs->ToolBar())
            bar << QStringLiteral("|");
        for (QAction* action : row->actions())
            bar << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    }
    EXPECT_EQ(bar.join(' '), "actZorvaReadStates | actZorvaSetDo actZorvaResetDo actZorvaPulseDo | "
                             "actZorvaJalousieUp actZorvaJalousieDown actZorvaJalousieStop | actZorvaFanCoil0 "
                             "actZorvaFanCoil1 actZorvaFanCoil2 actZorvaFanCoil3");
    EXPECT_TRUE(Host.Errors.isEmpty());
}

TEST_F(ZorvaPages, LeavingTheNameEditRenamesTheLowestSelectedRow)
{
    // Index is both the row and the module's zero-based index. Rows are listed in ascending order,
    // so the first entry is the lowest selected row. The unchanged case still expects a log line
    // and a write of the same name.
    const struct {
        const char* What;
        std::vector<int> Rows;
        const char* Typed;
        int Index;           // -1: nothing changes
        const char* Stored;
    } cases[] = {
        {"blanks around", {2}, "  Hall light \t", 2, "Hall light"},
        {"blanks only", {2}, "   ", -1, ""},
        {"empty", {2}, "", -1, ""},
        {"unchanged", {3}, "Digital input 4", 3, "Digital input 4"},
        {"no row", {}, "Porch", -1, ""},
        {"rows 2 and 5", {1, 4}, "Stairs", 1, "Stairs"},
    };
    for (TZorvaPage* page : {static_cast<TZorvaPage*>(Inputs.get()), static_cast<TZorvaPage*>(Outputs.get())}) {
        const bool outputs = page == Outputs.get();
        Focus(*page);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(outputs ? "outputs: " : "inputs: ") + c.What);
            // Fill brings back row 1 and its name after the previous case. The focus has to be set
            // again too, since that case ended with Tab.
            page->Fill();
            page->NameEdit()->setFocus();
            SelectRows(page->List(), {});
            for (int row : c.Rows)
                page->List()->selectionModel()->select(page->List()->model()->index(row, 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
            page->NameEdit()->setText(QString::fromLatin1(c.Typed));
            // Cleared after the selection has been set up, so that only what leaving the edit
            // writes is counted.
            Host.Lines.Lines.clear();
            // Tab moves the focus away, and that is what makes the page take the name over.
            QTest::keyClick(page->NameEdit(), Qt::Key_Tab);
            ASSERT_FALSE(page->NameEdit()->hasFocus());
            const QString tag = outputs ? QStringLiteral("Changing name of output ") : QStringLiteral("Changing name of input ");
            if (c.Index < 0) {
                EXPECT_TRUE(Host.Lines.Lines.isEmpty());
            } else {
                // The rename line carries the zero-based index: typing in the third row logs
                // "Changing name of input 2: Hall light". The command lines further down count
                // from 1 instead.
                EXPECT_EQ(Host.Lines.Lines, QStringList{tag + QString::number(c.Index) + ": " + c.Stored});
                EXPECT_EQ(outputs ? Module->GetOutputName(c.Index) : Module->GetInputName(c.Index), c.Stored);
                EXPECT_EQ(page->List()->item(c.Index, 1)->text(), c.Stored);
            }
            // The edit keeps what was typed; an emptied one shows the name that stands.
            const bool emptied = !c.Rows.empty() && QString::fromLatin1(c.Typed).trimmed().isEmpty();
            // With "  Hall light \t" the module stores the trimmed name while the edit keeps the
            // blanks. With "   " on row 2 the edit goes back to that row's name. Without a row,
            // "Porch" simply stays in the edit.
            EXPECT_EQ(page->NameEdit()->text(),
                      emptied ? page->List()->item(c.Rows.front(), 1)->text() : QString::fromLatin1(c.Typed));
        }
        // Hidden so that the other page can become the active window in the next round.
        page->hide();
    }
    // Nothing else was renamed.
    EXPECT_EQ(Module->GetInputName(0), "Digital input 1");
    // Output 4 was the higher row of the two-row case, so its old name shows that only the lowest
    // row was renamed.
    EXPECT_EQ(Module->GetOutputName(4), "Relay output 5");
}

TEST_F(ZorvaPages, ATypedNameLandsWhereItWasTyped)
{
    // The second module is in the tree but not selected; the pages still show the first one.
    TZorva12DI8RO& second = Host.AddModule();
    Inputs->Fill();
    Focus(*Inputs);

    // ENTER takes it over and the edit keeps the focus.
    ClickRow(Inputs->List(), 1);
    // The click on the list may have taken the focus, and a name counts as typed only while the
    // edit has it.
    Inputs->NameEdit()->setFocus();
    Inputs->NameEdit()->setText(QStringLiteral("Window"));
    QTest::keyClick(Inputs->NameEdit(), Qt::Key_Return);
    EXPECT_EQ(Module->GetInputName(1), "Window");
    EXPECT_TRUE(Inputs->NameEdit()->hasFocus());

    // A click on another row: the name goes to the row it was typed for.
    Inputs->NameEdit()->setText(QStringLiteral("Garage"));
    ClickRow(Inputs->List(), 6);
    EXPECT_EQ(Module->GetInputName(1), "Garage");
    EXPECT_EQ(Module->GetInputName(6), "Digital input 7");
    EXPECT_EQ(Inputs->NameEdit()->text(), "Digital input 7");

    // The tree moves to another module while the edit keeps the focus (a keyboard command):
    // the name goes to the module it was typed for, and the page then shows the other one.
    Inputs->NameEdit()->setFocus();
    Inputs->NameEdit()->setText(QStringLiteral("Cellar"));
    Host.Select(second);
    // Select by itself tells the page nothing. Fill must take over the pending name, for row 7 of
    // the first module, before it reads the rows of the second.
    Inputs->Fill();
    EXPECT_EQ(Module->GetInputName(6), "Cellar");
    EXPECT_EQ(second.GetInputName(0), "Digital input 1");
    EXPECT_EQ(Inputs->List()->item(0, 1)->text(), "Digital input 1");

    // The module shown leaves the project while a name is typed: nothing is written anywhere.
    Inputs->NameEdit()->setFocus();
    Inputs->NameEdit()->setText(QStringLiteral("Attic"));
    Host.Lines.Lines.clear();
    // From here on the reference to the second module is dead. The page has not been refilled, so
    // it still shows rows of a module that is gone when Tab ends the edit.
    Host.Remove(second);
    QTest::keyClick(Inputs->NameEdit(), Qt::Key_Tab);
    EXPECT_TRUE(Host.Lines.Lines.isEmpty());
    // The edit stood on the first row of the removed module, so this checks that the name did not
    // slip to the same row of the remaining one.
    EXPECT_EQ(Module->GetInputName(0), "Digital input 1");
    EXPECT_TRUE(Host.Errors.isEmpty());
}

// The edit belongs to the row it was filled from: a selection that changes while the edit keeps
// the focus (a keyboard command, the program) first takes the typed name over to that row; with
// several rows selected the edit shows and renames the lowest, as every command of the page.
TEST_F(ZorvaPages, TheNameEditIsBoundToTheRowItWasFilledFrom)
{
    for (TZorvaPage* page : {static_cast<TZorvaPage*>(Inputs.get()), static_cast<TZorvaPage*>(Outputs.get())}) {
        const bool outputs = page == Outputs.get();
        SCOPED_TRACE(outputs ? "outputs" : "inputs");
        const auto name = [&](int index) { return outputs ? Module->GetOutputName(index) : Module->GetInputName(index); };
        // Read before anything is typed, since the check below needs the name that row 7 had at
        // the start.
        const QString seventh = name(6);
        page->Fill();
        Focus(*page);
        ClickRow(page->List(), 1);
        page->NameEdit()->setFocus();
        page->NameEdit()->setText(QStringLiteral("Garage"));
        // The row is changed from code, so the edit keeps the focus and no focus-out can save the
        // name. The selection change itself has to store "Garage" in row 2 before the edit is
        // filled from row 7.
        SelectRows(page->List(), {6});
        EXPECT_EQ(name(1), "Garage");
        EXPECT_EQ(name(6), seventh);
        EXPECT_EQ(page->NameEdit()->text(), seventh);
        ASSERT_TRUE(page->NameEdit()->hasFocus());

        // The row goes out of the selection: the name typed for it still lands there, and
        // leaving the edit afterwards renames nothing.
        page->NameEdit()->setText(QStringLiteral("Porch"));
        SelectRows(page->List(), {});
        EXPECT_EQ(name(6), "Porch");
        Host.Lines.Lines.clear();
        QTest::keyClick(page->NameEdit(), Qt::Key_Tab);
        EXPECT_TRUE(Host.Lines.Lines.isEmpty());

        // A second row joins the selection: the edit stays with the lowest.
        ClickRow(page->List(), 2);
        // The click with Ctrl adds row 6 and makes it the current row. An edit that followed the
        // current row and not the lowest selected one would fail the next check.
        ClickRow(page->List(), 5, Qt::ControlModifier);
        EXPECT_EQ(page->NameEdit()->text(), name(2));
        page->NameEdit()->setFocus();
        page->NameEdit()->setText(QStringLiteral("Stairs"));
        QTest::keyClick(page->NameEdit(), Qt::Key_Tab);
        EXPECT_EQ(name(2), "Stairs");
        EXPECT_NE(name(5), "Stairs");
        EXPECT_TRUE(Host.Errors.isEmpty());
        page->hide();
    }
}

// Each case applies its picks to eight normal outputs and then looks at one row. A fan coil takes
// three outputs starting at 1 or 5, a jalousie takes a pair, and only the first output of a group
// can be changed or operated. A new group over an old one sets the leftover outputs back to
// normal.
TEST_F(ZorvaPages, OutputModesFollowTheGroupRules)
{
    const QStringList kModeTexts{"Normal mode", "Jalousie mode", "Fan coil mode"};
    const QStringList none;
    const QStringList normal{"actZorvaSetDo", "actZorvaResetDo", "actZorvaPulseDo"};
    const QStringList jalousie{"actZorvaJalousieUp", "actZorvaJalousieDown", "actZorvaJalousieStop"};
    const QStringList fanCoil{"actZorvaFanCoil0", "actZorvaFanCoil1", "actZorvaFanCoil2", "actZorvaFanCoil3"};
    const struct {
        const char* What;
        // The entry is an index into the list offered for that row, so the row has to be selected
        // before the pick.
        std::vector<std::pair<int, int>> Picks;   // (row, entry) chosen in this order
        int Row;                                  // then selected
        const char* Modes;                        // N J F per row
        const char* Entries;
        // -1 means that the box has no current entry, as on the follower rows of a group.
        int Chosen;
        bool Enabled;
        QStringList Actions;
    } cases[] = {
        {"fan coil on 1", {{0, 2}}, 0, "FFFNNNNN", "Normal mode,Jalousie mode,Fan coil mode", 2, true, fanCoil},
        {"then row 2", {{0, 2}}, 1, "FFFNNNNN", "Normal mode", -1, false, none},
        {"then row 3", {{0, 2}}, 2, "FFFNNNNN", "Normal mode,Jalousie mode", -1, false, none},
        {"jalousie over a fan coil", {{0, 2}, {3, 0}, {0, 1}}, 0, "JJNNNNNN", "Normal mode,Jalousie mode,Fan coil mode", 1, true, jalousie},
        {"jalousie on 3", {{2, 1}}, 2, "NNJJNNNN", "Normal mode,Jalousie mode", 1, true, jalousie},
        {"its follower", {{2, 1}}, 3, "NNJJNNNN", "Normal mode", -1, false, none},
        {"fan coil over a pair", {{2, 1}, {0, 2}}, 0, "FFFNNNNN", "Normal mode,Jalousie mode,Fan coil mode", 2, true, fanCoil},
        {"pair back to normal", {{2, 1}, {2, 0}}, 2, "NNNNNNNN", "Normal mode,Jalousie mode", 0, true, normal},
        {"fan coil on 5", {{4, 2}}, 4, "NNNNFFFN", "Normal mode,Jalousie mode,Fan coil mode", 2, true, fanCoil},
        {"row 8 offers normal only", {}, 7, "NNNNNNNN", "Normal mode", 0, true, normal},
    };
    // Anything that starts with neither N nor J counts as F, so this suits only outputs with one
    // of the three valid modes.
    const auto modeLetters = [this] {
        QString letters;
        for (const QString& text : Column(Outputs->List(), 2))
            letters += text.startsWith('N') ? 'N' : text.startsWith('J') ? 'J' : 'F';
        return letters;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Set directly in the module, past the page, so Fill has to follow for the page to show
        // it.
        for (int o = 0; o < 8; ++o)
            Module->SetOutputType(o, 0);
        Outputs->Fill();
        Host.Lines.Lines.clear();
        // Example: a jalousie on row 3 gives NNJJNNNN. A fan coil on row 1 then takes rows 1 to 3
        // and breaks the pair, so row 4 returns to normal: FFFNNNNN.
        for (const auto& [row, entry] : c.Picks) {
            SelectRows(Outputs->List(), {row});
            Pick(entry);
        }
        SelectRows(Outputs->List(), {c.Row});
        EXPECT_EQ(modeLetters(), c.Modes);
        EXPECT_EQ(Items(Outputs->cmbOutputType).join(','), c.Entries);
        EXPECT_EQ(Outputs->cmbOutputType->currentIndex(), c.Chosen);
        EXPECT_EQ(Outputs->cmbOutputType->isEnabled(), c.Enabled);
        EXPECT_EQ(EnabledOutputActions(), c.Actions);
        // One line per pick, written before the change.
        ASSERT_EQ(Host.Lines.Lines.size(), qsizetype(c.Picks.size()));
        if (!c.Picks.empty()) {
            // The output number is zero-based here, so a fan coil on the first row reads "Changing
            // type of output 0: Fan coil mode".
            EXPECT_EQ(Host.Lines.Lines.front(), QStringLiteral("Changing type of output %1: %2")
                                                    .arg(c.Picks.front().first)
                                                    .arg(kModeTexts[c.Picks.front().second]));
        }
    }
    // A fill chooses entries without a log line.
    Host.Lines.Lines.clear();
    Outputs->Fill();
    EXPECT_TRUE(Host.Lines.Lines.isEmpty());
}

TEST_F(ZorvaPages, CtrlClickDeselectDisablesTheOutputCommandsOnly)
{
    Outputs->Fill();
    Focus(*Outputs);
    // Fill has selected the first row, so a click with Ctrl toggles it off and leaves no
    // selection. The name and the mode list keep what they showed for that row.
    ClickRow(Outputs->List(), 0, Qt::ControlModifier);
    EXPECT_EQ(Outputs->SelectedRow(), -1);
    EXPECT_TRUE(EnabledOutputActions().isEmpty());
    EXPECT_EQ(Outputs->NameEdit()->text(), "Relay output 1");
    EXPECT_EQ(Outputs->cmbOutputType->count(), 3);
    EXPECT_TRUE(Outputs->cmbOutputType->isEnabled());
    EXPECT_TRUE(Outputs->ReadStatesAction()->isEnabled());
    // Without a row a pick changes nothing.
    Host.Lines.Lines.clear();
    // The box still holds three entries, so this is a real choice of the fan coil mode that has no
    // row to go to.
    Pick(2);
    EXPECT_TRUE(Host.Lines.Lines.isEmpty());
    EXPECT_EQ(Module->GetOutputType(0), 0);
}

TEST_F(ZorvaPages, AFalseModeFillsEveryRowAndIsReportedOnce)
{
    // Valid modes are 0 to 2. Two bad outputs are set so that one report per fill can be told from
    // one per row.
    Module->SetOutputType(3, 7);
    Module->SetOutputType(5, 9);
    Outputs->Fill();
    ASSERT_EQ(Outputs->List()->rowCount(), 8);
    EXPECT_EQ(Outputs->List()->item(3, 2)->text(), "False output mode!");
    EXPECT_EQ(Outputs->List()->item(5, 2)->text(), "False output mode!");
    // The last row lies below both bad ones, so a correct text here shows that the fill did not
    // stop at them.
    EXPECT_EQ(Outputs->List()->item(7, 2)->text(), "Normal mode");
    EXPECT_EQ(Outputs->List()->item(7, 1)->text(), "Relay output 8");
    EXPECT_EQ(Outputs->SelectedRow(), 0);
    // Painting must be on again after a fill that met a bad mode, or the list would stay frozen.
    EXPECT_TRUE(Outputs->List()->updatesEnabled());
    EXPECT_EQ(Host.Errors, QStringList{"False output mode!"});
    // The column refresh after a pick fills on and reports once too.
    Host.Errors.clear();
    // Fill left the first row selected, so this makes outputs 1 and 2 a jalousie pair, and the
    // whole mode column is written anew.
    Pick(1);
    EXPECT_EQ(Outputs->List()->item(1, 2)->text(), "Jalousie mode");
    EXPECT_EQ(Outputs->List()->item(3, 2)->text(), "False output mode!");
    EXPECT_EQ(Host.Errors, QStringList{"False output mode!"});
    EXPECT_EQ(EnabledOutputActions().size(), 3);
}

// The commands against the simulated module.
class ZorvaPageCommands : public ZorvaPages, public testing::WithParamInterface<TFakeLink> {
protected:
    ZorvaPageCommands() : Gateway(GetParam())
    {
        // The base fixture has already built the module and the pages, so the simulated unit can
        // be set up and attached here.
        AddZorvaModule(Gateway.Unit());
        Gateway.Attach(*Module);
        Module->SetFrameTimeout(300);
        // Word 0 holds the inputs, word 1 the relay outputs, and a set bit in word 3 greys the
        // output's lamp. So inputs 1 and 3 are lit, output 8 is lit, and output 1 is grey although
        // its bit in word 1 is set.
        TZorvaModule::SetStates(Gateway.Unit(), {0x0005, 0x0081, 0x1234, 0x0001});
    }
    TFakeDevice& Device() { return Gateway.Unit(); }

    TFakeClock Clock;
    TFakeGateway Gateway;
};

TEST_P(ZorvaPageCommands, EachCommandWritesOneRegisterAndShowsTheStatesReadBack)
{
    using TWrites = std::vector<TFakeDevice::TWrite>;
    // Durations are divided by 50 and rounded down: 2500 gives 50 and 49 gives 0. Empty or
    // unreadable text counts as 1000 and gives 20, and " $64" is read as hexadecimal 100, which
    // gives 2. Jalousie pairs use three registers each from 300, in the order up, down, stop: row
    // 7 is pair 3, so up is 309. A fan coil gets the digit of its action plus 1. Stop ignores the
    // duration, so -5 is accepted there.
    const struct {
        const char* Action;
        std::vector<std::pair<int, int>> Modes;
        std::vector<int> Rows;
        const char* Duration;
        const char* Log;
        TWrites Writes;
    } cases[] = {
        {"actZorvaSetDo", {}, {2}, "", "Switching on digital output: 3", {{14, {1}}}},
        {"actZorvaResetDo", {}, {2, 5}, "", "Switching off digital output: 3", {{14, {0}}}},
        {"actZorvaPulseDo", {}, {0}, "", "Pulsing Digital output: 1", {{200, {20}}}},
        {"actZorvaPulseDo", {}, {1}, "2500", "Pulsing Digital output: 2", {{201, {50}}}},
        {"actZorvaPulseDo", {}, {1}, "49", "Pulsing Digital output: 2", {{201, {0}}}},
        {"actZorvaPulseDo", {}, {1}, "abc", "Pulsing Digital output: 2", {{201, {20}}}},
        {"actZorvaPulseDo", {}, {1}, " $64", "Pulsing Digital output: 2", {{201, {2}}}},
        {"actZorvaJalousieDown", {{2, 1}}, {2}, "", "Changing jalousie mode of digital output: 3", {{304, {20}}}},
        {"actZorvaJalousieUp", {{6, 1}}, {6}, "500", "Changing jalousie mode of digital output: 7", {{309, {10}}}},
        {"actZorvaJalousieStop", {{2, 1}}, {2}, "-5", "Changing jalousie mode of digital output: 3", {{305, {1}}}},
        {"actZorvaFanCoil0", {{4, 2}}, {4}, "", "Changing fan coil mode of digital output: 5", {{401, {1}}}},
        {"actZorvaFanCoil3", {{4, 2}}, {4}, "", "Changing fan coil mode of digital output: 5", {{401, {4}}}},
        {"actZorvaFanCoil2", {{0, 2}}, {0}, "", "Changing fan coil mode of digital output: 1", {{400, {3}}}},
    };
    // Filled once only. The input lamps must follow commands given on the other page without a new
    // fill.
    Inputs->Fill();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Action) + " " + c.Duration);
        for (int o = 0; o < 8; ++o)
            Module->SetOutputType(o, 0);
        for (const auto& [output, mode] : c.Modes)
            Module->SetOutputType(output, uint8_t(mode));
        // A command can change the simulated states, so each case starts from the same words.
        TZorvaModule::SetStates(Device(), {0x0005, 0x0081, 0x1234, 0x0001});
        Outputs->Fill();
        // Fill selects the first row; without this the command would act on that row as the
        // lowest.
        SelectRows(Outputs->List(), {});
        for (int row : c.Rows)
            Outputs->List()->selectionModel()->select(Outputs->List()->model()->index(row, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        Outputs->txtOutputDuration->setText(QString::fromLatin1(c.Duration));
        Device().ClearWrites();
        Host.Lines.Lines.clear();
        Host.BusyChanges.clear();
        // trigger() does nothing on a disabled action, so it is enabled by force to make sure that
        // the command itself runs.
        Action(c.Action)->setEnabled(true);
        Action(c.Action)->trigger();
        EXPECT_EQ(Host.Lines.Lines, QStringList{QString::fromLatin1(c.Log)});
        EXPECT_EQ(Device().Writes(), c.Writes);
        EXPECT_TRUE(Boxes.Boxes.empty());
        EXPECT_EQ(Host.BusyChanges, (QList<bool>{true, false}));
        // The states read back after the command, on both lamp rows.
        const auto words = TZorvaModule::States(Device());
        EXPECT_EQ(Module->States(), words);
        QString inputs, outputs;
        for (int i = 0; i < 12; ++i)
            inputs += (words[0] >> i) & 1 ? '1' : '0';
        // The bit in word 3 is looked at first, as a greyed output hides whether it is on.
        for (int i = 0; i < 8; ++i)
            outputs += (words[3] >> i) & 1 ? 'G' : (words[1] >> i) & 1 ? '1' : '0';
        EXPECT_EQ(Lamps(*Inputs->Leds()), inputs);
        EXPECT_EQ(Lamps(*Outputs->Leds()), outputs);
        Boxes.Boxes.clear();
    }
}

TEST_P(ZorvaPageCommands, ReadStatesShowsTheWordsOnBothRows)
{
    Outputs->Fill();
    Inputs->Fill();
    // Triggered on the input page, yet the output lamps must change too; further down the output
    // page's action is used for the reverse check.
    Inputs->ReadStatesAction()->trigger();
    EXPECT_EQ(Host.Lines.Lines, QStringList{"Reading io states"});
    EXPECT_EQ(Lamps(*Inputs->Leds()), "101000000000");
    EXPECT_EQ(Lamps(*Outputs->Leds()), "G000000" "1");
    EXPECT_TRUE(Device().Writes().empty());
    // The four high input bits are not shown; showing a page greys its row again.
    TZorvaModule::SetStates(Device(), {0xF000, 0, 0, 0});
    Outputs->ReadStatesAction()->trigger();
    EXPECT_EQ(Lamps(*Inputs->Leds()), QString(12, '0'));
    Outputs->Fill();
    EXPECT_EQ(Lamps(*Outputs->Leds()), QString(8, 'G'));
    EXPECT_EQ(Lamps(*Inputs->Leds()), QString(12, '0'));
}

TEST_P(ZorvaPageCommands, AFailedCommandShowsTheErrorFirstAndKeepsTheLamps)
{
    // In the first case an output in normal mode gets a jalousie command. Without a row the index
    // is -1, so the log says output 0. The upper limit follows from the 16-bit register: 3276799 /
    // 50 gives 65535, and one more would give 65536. A bad duration is refused before any request
    // goes out.
    const struct {
        const char* What;
        const char* Action;
        std::vector<int> Rows;
        const char* Duration;
        bool Silent;
        bool SilentAfterWrite;
        const char* Log;
        // A QString and not a plain literal, because the silent case puts the module's caption
        // into its text at run time.
        QString Error;
        std::vector<TFakeDevice::TWrite> Writes;
        bool AnyRequest;
    } cases[] = {
        {"wrong mode", "actZorvaJalousieUp", {0}, "", false, false, "Changing jalousie mode of digital output: 1",
         "Wrong operation for output!", {}, true},
        {"no row", "actZorvaSetDo", {}, "", false, false, "Switching on digital output: 0",
         "List index out of bounds (-1)", {}, true},
        {"duration refused", "actZorvaPulseDo", {1}, "-100", false, false, "Pulsing Digital output: 2",
         "Duration has to be between 0 and 3276799 ms!", {}, false},
        {"silent module", "actZorvaSetDo", {1}, "", true, false, "Switching on digital output: 2",
         QStringLiteral("Could not connect to %1!").arg(Module->GetCaption()), {}, true},
        {"read-back fails", "actZorvaPulseDo", {1}, "1000", false, true, "Pulsing Digital output: 2",
         "Couldn't read current states!", {{201, {20}}}, true},
    };
    Inputs->Fill();
    Outputs->Fill();
    // One good read puts real states on both rows, so lamps that were kept can be told from lamps
    // that were greyed.
    Inputs->ReadStatesAction()->trigger();
    const QString inputLamps = Lamps(*Inputs->Leds());
    const QString outputLamps = Lamps(*Outputs->Leds());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Device().SetSilent(c.Silent);
        // The module answers the write and falls silent right after it. The pulse is therefore
        // recorded, 1000 / 50 = 20, while reading the states back fails.
        if (c.SilentAfterWrite)
            Device().OnWrite(200, 8, [](TFakeDevice& device, int, const std::vector<uint16_t>&) { device.SetSilent(true); });
        // These words differ from the ones on the lamps, so a refresh by mistake would show.
        TZorvaModule::SetStates(Device(), {0x0FFF, 0x00FF, 0, 0});
        SelectRows(Outputs->List(), {});
        for (int row : c.Rows)
            Outputs->List()->selectionModel()->select(Outputs->List()->model()->index(row, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        Outputs->txtOutputDuration->setText(QString::fromLatin1(c.Duration));
        Device().ClearWrites();
        Gateway.ClearRequests();
        Host.Lines.Lines.clear();
        Host.BusyChanges.clear();
        Boxes.Boxes.clear();
        Action(c.Action)->setEnabled(true);
        Action(c.Action)->trigger();
        // Exactly one box is required before its text is read, as the index would otherwise be out
        // of range.
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_EQ(Boxes.Boxes[0].Text, c.Error);
        EXPECT_EQ(Boxes.Boxes[0].Caption, "Error");
        EXPECT_EQ(Host.Lines.Lines, (QStringList{QString::fromLatin1(c.Log), "ERROR: " + c.Error}));
        EXPECT_EQ(Device().Writes(), c.Writes);
        EXPECT_EQ(Gateway.RequestCount() > 0, c.AnyRequest);
        EXPECT_EQ(Host.BusyChanges, (QList<bool>{true, false}));
        // A failed command must not leave the connection open, whatever the step it failed at.
        EXPECT_FALSE(Module->IsOpen());
        EXPECT_EQ(Lamps(*Inputs->Leds()), inputLamps);
        EXPECT_EQ(Lamps(*Outputs->Leds()), outputLamps);
        // The module has to answer again before the next case, both after a silent case and after
        // the write hook.
        Device().SetSilent(false);
    }
}

// Runs every command test twice, once over Modbus TCP and once over RTU, with the same expected
// registers and lamps.
INSTANTIATE_TEST_SUITE_P(Links, ZorvaPageCommands, testing::Values(TFakeLink::ModbusTcp, TFakeLink::Rtu), FakeLinkCaseName);

// The current build supplies no module pages: the shell's folder pages are none there, while the
// older build's are the module's pages.
TEST(ZorvaPagesCurrentBuild, HasNoModulePages)
{
    {
        // The block ends this edition before the older one is set below, so the two never overlap.
        TScopedEdition current(Edition2025());
        TRecordingPageHost host;
        EXPECT_EQ(CreateModuleFolderPage(0, host, nullptr), nullptr);
        EXPECT_EQ(CreateModuleFolderPage(1, host, nullptr), nullptr);
        EXPECT_TRUE(host.Registered.isEmpty());
    }
    TScopedEdition older(Edition2020());
    TRecordingPageHost host;
    // Folder 0 gives the input page and folder 1 the output page. Without a parent the caller owns
    // them, and as they are declared after the host they are destroyed before it.
    const std::unique_ptr<TFamilyPage> inputs(CreateModuleFolderPage(0, host, nullptr));
    const std::unique_ptr<TFamilyPage> outputs(CreateModuleFolderPage(1, host, nullptr));
    EXPECT_TRUE(qobject_cast<TZorvaInputsPage*>(inputs.get()));
    EXPECT_TRUE(qobject_cast<TZorvaOutputsPage*>(outputs.get()));
}

} // namespace
