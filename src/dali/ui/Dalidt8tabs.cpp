/*
 * Builds the colour controls of the lamp page from constant tables and carries out what their
 * buttons, sliders and double clicks ask for. A button's object name selects its row in the
 * operation, set or step table, and the click runs that row through Page.Run. Sliders, value
 * labels, swatches and scene boxes are kept in arrays by slider or scene number, which the Build
 * methods fill and the handlers then read, so building has to come first. Operations run as a
 * device command that opens the gateway, step and brightness clicks send frames directly, and set
 * clicks work on the lamp object from the edit texts. Operations and set clicks end by showing the
 * lamp again.
 */
#include "dali/ui/Dalidt8tabs.h"

#include "catalogue/Reconst.h"
#include "comm/ui/Devicecommand.h"
#include "dali/Daliconverter.h"
#include "dali/ui/Dalilamppage.h"
#include "platform/Lookup.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Where the buttons of the tab "Colour" stand: beside the slider row of the first column.
struct TColourButtons {
    int Slider;
    // Unused places are null and are skipped when the row is built.
    const char* Buttons[4];
};
constexpr TColourButtons ColourButtons[] = {
    {Dt8SliderTc, {"btnDT8setTc8", "btnDT8setTc16", "Button22", "Button23"}},
    {Dt8SliderPrimary0 + 0, {"Button21"}}, {Dt8SliderPrimary0 + 1, {"Button24"}},
    {Dt8SliderPrimary0 + 2, {"Button25"}}, {Dt8SliderPrimary0 + 3, {"Button26"}},
    {Dt8SliderPrimary0 + 4, {"Button27"}}, {Dt8SliderPrimary0 + 5, {"Button28"}},
    {Dt8SliderX, {"Button30", "Button31", "Button29"}},
    {Dt8SliderY, {"Button33", "Button32"}},
};
// Indexed by slider number, so the order has to follow the Dt8Slider constants. The last caption,
// for the brightness, is created by AddSlider and then removed by BuildBrightness.
constexpr const char* SliderCaptions[] = {"Tc:", "CH0 red:", "CH1 green:", "CH2 blue:", "CH3 white:",
                                          "CH4 amber:", "CH5 free colour:", "Primary N CH0:", "Primary N CH1:",
                                          "Primary N CH2:", "Primary N CH3:", "Primary N CH4:", "Primary N CH5:",
                                          "x:", "y:", "Brightness:"};

// A box of the tab "Init parameters": rows of edits for the system-failure and power-on colour,
// the reads and the two set buttons.
struct TInitBox {
    const char* Title;
    // How many entries of the label, failure and power-on arrays are filled; the rest are null and
    // must not be read, so this may not exceed the names given.
    int Rows;
    const char* RowLabels[6];
    const char* Failure[6];
    const char* PowerOn[6];
    // One or two read buttons; a null second entry is left out.
    const char* Reads[2];
    const char* FailureSet;
    const char* PowerOnSet;
};
// The position in this table is the position on the tab, two boxes to a row: entry 2 stands at row
// 1, column 0. BuildInitTab recognises the limits box by its title "Tc limits", so a changed title
// here would drop the limit edits and their two buttons.
constexpr TInitBox InitBoxes[] = {
    {"XY coordinates", 2, {"X:", "Y:"}, {"eXYSystemFailureX", "eXYSystemFailureY"}, {"eXYPowerOnX", "eXYPowerOnY"},
     {"Button52"}, "Button53", "Button54"},
    {"Tc limits", 1, {"Tc:"}, {"eTcSystemFailure"}, {"eTcPowerOn"}, {"Button61"}, "Button62", "Button63"},
    {"Primary N colours", 6, {"Channel 0:", "Channel 1:", "Channel 2:", "Channel 3:", "Channel 4:", "Channel 5:"},
     {"eNSystemFailureCH0", "eNSystemFailureCH1", "eNSystemFailureCH2", "eNSystemFailureCH3", "eNSystemFailureCH4",
      "eNSystemFailureCH5"},
     {"eNPowerOnCH0", "eNPowerOnCH1", "eNPowerOnCH2", "eNPowerOnCH3", "eNPowerOnCH4", "eNPowerOnCH5"},
     {"Button55", "Button64"}, "Button56", "Button57"},
    {"RGBWAF colours", 6, {"Red:", "Green:", "Blue:", "White:", "Amber:", "FreeColour:"},
     {"eRGBWAFSystemFailureR", "eRGBWAFSystemFailureG", "eRGBWAFSystemFailureB", "eRGBWAFSystemFailureW",
      "eRGBWAFSystemFailureA", "eRGBWAFSystemFailureF"},
     {"eRGBWAFPowerOnR", "eRGBWAFPowerOnG", "eRGBWAFPowerOnB", "eRGBWAFPowerOnW", "eRGBWAFPowerOnA",
      "eRGBWAFPowerOnF"},
     {"Button58", "Button65"}, "Button59", "Button60"},
};
// The Tc limits in the box "Tc limits", above its system-failure and power-on rows.
struct TLimitEdit {
    const char* Label;
    const char* Edit;
};
constexpr TLimitEdit LimitEdits[] = {{"Physical coolest:", "eTcPhysCoolest"}, {"Coolest:", "eTcCoolest"},
                                     {"Warmest:", "eTcWarmest"}, {"Physical warmest:", "eTcPhysWarmest"}};

// The edit boxes of the tab "Scenes": title, labels and the set button, by colour index.
struct TSceneBox {
    const char* Title;
    // First is the colour index of the box's first edit, and First + k picks the name in
    // Dt8SceneEdits. For "Primary N" (3, 6) the label "CH2:" has k = 2 and so belongs to index 5.
    // Together the boxes cover 0 to 14 without a gap or an overlap, which lDALI_DT8ScenesClick
    // relies on when it fills all fifteen edits.
    int First, Count;
    const char* Labels[6];
    const char* Set;
};
constexpr TSceneBox SceneBoxes[] = {
    {"XY coordinate", 0, 2, {"X:", "Y:"}, "Button50"},
    {"Colour temperature Tc", 2, 1, {"Tc:"}, "Button49"},
    {"Primary N", 3, 6, {"CH0:", "CH1:", "CH2:", "CH3:", "CH4:", "CH5:"}, "Button48"},
    {"RGBWAF", 9, 6, {"Red:", "Green:", "Blue:", "White:", "Amber:", "Freecolour:"}, "Button47"},
};

// The scene grid: the scene number, then colour indices 0 to 14.
constexpr const char* SceneGridColumns[] = {"Scene", "X", "Y", "Tc", "N Ch 0", "N Ch 1", "N Ch 2", "N Ch 3",
                                            "N Ch 4", "N Ch 5", "R", "G", "B", "W", "A", "F"};

constexpr const char* SceneBoxButtons[] = {"Button44", "Button45", "Button43", "Button46"};
constexpr const char* SceneTabButtons[] = {"Button39", "Button42", "Button40", "Button51"};
constexpr const char* ColourReadButtons[] = {"btnDT8ReadColour8Bit", "btnDT8ReadColour16Bit"};
constexpr const char* WafButtons[] = {"Button18", "Button19", "Button20"};

// The label carries no text and shows only its background, which Qt paints from the palette
// because auto-fill is on.
QLabel* Swatch(QWidget* parent, const char* name)
{
    auto* swatch = new QLabel(parent);
    swatch->setObjectName(QLatin1String(name));
    swatch->setFixedSize(40, 16);
    swatch->setAutoFillBackground(true);
    return swatch;
}

// A null on either side counts as no match, since strcmp may not be given one.
bool Named(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

// The page is the QObject parent and deletes this object with itself, so the Page reference stays
// valid for as long as the handlers can run.
TDaliDt8Tabs::TDaliDt8Tabs(TDaliLampPage& page) : QObject(&page), Page(page) {}

QWidget* TDaliDt8Tabs::Root() const { return Page.widget(); }

// Searches the whole page by object name and gives null for an unknown one. The handlers use the
// result unchecked, so each edit name in the set table and in Dt8SceneEdits needs an edit built
// under exactly that name.
QLineEdit* TDaliDt8Tabs::Edit(const char* name) const { return Root()->findChild<QLineEdit*>(QLatin1String(name)); }

// The tables are asked in the order operation, set, step, and the first that knows the name
// supplies caption and click. A name found in none of them gives a button without text or action.
// The click handlers keep a pointer to the row, not a copy, so the table rows must outlive the
// buttons.
QPushButton* TDaliDt8Tabs::Button(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    if (const TDt8OperationRow* row = FindDt8Operation(QLatin1String(name))) {
        button->setText(QString::fromLatin1(row->Caption));
        // A hidden operation still gets its button and its connection; it is merely not displayed.
        button->setVisible(!row->Hidden);
        connect(button, &QPushButton::clicked, this, [this, row] { Page.Run([this, row] { OperationClick(*row); }); });
    } else if (const TDt8SetRow* set = FindDt8Set(QLatin1String(name))) {
        button->setText(QString::fromLatin1(set->Caption));
        connect(button, &QPushButton::clicked, this, [this, set] { Page.Run([this, set] { SetClick(*set); }); });
    } else if (const TDt8StepRow* step =
                   FindRowIf(Dt8StepRows(), [name](const TDt8StepRow& r) { return Named(r.Button, name); })) {
        button->setText(QString::fromLatin1(step->Caption));
        connect(button, &QPushButton::clicked, this, [this, step] { Page.Run([this, step] { StepClick(*step); }); });
    }
    return button;
}

// Fills grid columns 0 to 2 with caption, bar and value text, and column 3 with a swatch where the
// slider has one. Column 4 is left to the caller for buttons. The widgets are also stored under
// the slider number, where SliderChange and Positions find them.
QWidget* TDaliDt8Tabs::AddSlider(QWidget* parent, int slider, QGridLayout* grid, int row)
{
    const TDt8SliderRow& r = Dt8SliderRows()[size_t(slider)];
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(QLatin1String(r.Slider));
    bar->setRange(0, r.Maximum);
    bar->setTickPosition(QSlider::NoTicks);
    bar->setMinimumWidth(100);
    Sliders[size_t(slider)] = bar;
    // SliderChange writes to the value label without a null check, so nothing may move the bar
    // until the label has been stored below.
    connect(bar, &QSlider::valueChanged, this, [this, slider] { SliderChange(slider); });
    auto* value = new QLabel(parent);
    value->setObjectName(QLatin1String(r.ValueText));
    // Reserves room for the longest text, the maximum followed by a full percentage, so the
    // columns don't shift while the slider is dragged.
    value->setMinimumWidth(
        value->fontMetrics().horizontalAdvance(QString::number(r.Maximum) + QStringLiteral("->100.00%")) + 8);
    // QLabel has no double-click signal; eventFilter catches the event and opens the number entry.
    value->installEventFilter(this);
    ValueTexts[size_t(slider)] = value;
    grid->addWidget(new QLabel(QString::fromLatin1(SliderCaptions[slider]), parent), row, 0);
    grid->addWidget(bar, row, 1);
    grid->addWidget(value, row, 2);
    if (r.Swatch) {
        Swatches[size_t(slider)] = Swatch(parent, r.Swatch);
        grid->addWidget(Swatches[size_t(slider)], row, 3);
    }
    return bar;
}

QWidget* TDaliDt8Tabs::BuildBrightness(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    // AddSlider puts its caption into column 0 in every case; deleting the widget also takes it
    // out of the layout.
    AddSlider(row, Dt8SliderBrightness, grid, 0);
    // The row's caption is the form's.
    delete grid->itemAtPosition(0, 0)->widget();
    // Made by hand rather than through Button, because its click goes to a handler of its own and
    // not to a table row.
    auto* set = new QPushButton(QStringLiteral("Set brightness"), row);
    set->setObjectName(QStringLiteral("Button16"));
    connect(set, &QPushButton::clicked, this, [this] { Page.Run([this] { Button16Click(); }); });
    grid->addWidget(set, 0, 4);
    grid->setColumnStretch(5, 1);
    return row;
}

QGroupBox* TDaliDt8Tabs::BuildSceneBox(QWidget* parent, std::array<QLineEdit*, 16>& edits)
{
    auto* box = new QGroupBox(QStringLiteral("Scene values:"), parent);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(box);
    // Scenes count from 0 in names and arrays but from 1 on screen, in two columns of eight. Scene
    // 10 is labelled "11:" and stands in row 2, with its label in column 2 and its edit in column
    // 3. The buttons therefore start at row 8.
    for (int s = 0; s < 16; ++s) {
        QLineEdit* edit = Page.AddEdit(box, QStringLiteral("eDaliScene%1").arg(s).toLatin1().constData());
        edits[size_t(s)] = edit;
        grid->addWidget(new QLabel(QStringLiteral("%1:").arg(s + 1), box), s % 8, (s / 8) * 2);
        grid->addWidget(edit, s % 8, (s / 8) * 2 + 1);
    }
    // One button a row: the box shares the page's width with the lamp's values.
    for (size_t b = 0; b < std::size(SceneBoxButtons); ++b)
        grid->addWidget(Button(box, SceneBoxButtons[b]), 8 + int(b), 0, 1, 4);
    return box;
}

void TDaliDt8Tabs::BuildColourControls(QWidget* tab, QGridLayout* outer)
{
    auto* panel = new QWidget(tab);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* reads = new QHBoxLayout;
    for (const char* name : ColourReadButtons)
        reads->addWidget(Button(panel, name));
    reads->addStretch();
    grid->addLayout(reads, 0, 0, 1, 5);
    // Row 0 holds the read buttons. The counter is needed because the mix and WAF rows put in
    // between make the grid row run ahead of the slider number.
    int row = 1;
    // Stops before the brightness slider, which BuildBrightness places elsewhere; this works only
    // while that slider has the highest number.
    for (int slider = 0; slider < Dt8SliderBrightness; ++slider) {
        AddSlider(panel, slider, grid, row);
        auto* buttons = new QHBoxLayout;
        if (const TColourButtons* place =
                FindRowIf(ColourButtons, [slider](const TColourButtons& c) { return c.Slider == slider; }))
            for (const char* name : place->Buttons)
                if (name)
                    buttons->addWidget(Button(panel, name));
        buttons->addStretch();
        grid->addLayout(buttons, row++, 4);
        // The mix swatch is created once the blue slider is in place. SliderChange takes its
        // existence as the sign that the red, green and blue sliders can all be read.
        if (slider == Dt8SliderBlue) {
            grid->addWidget(new QLabel(QStringLiteral("RGB mix:"), panel), row, 0);
            stDT8newCH012RGB = Swatch(panel, "stDT8newCH012RGB");
            grid->addWidget(stDT8newCH012RGB, row++, 3);
        }
        if (slider == Dt8SliderFree) {
            auto* waf = new QHBoxLayout;
            for (const char* name : WafButtons)
                waf->addWidget(Button(panel, name));
            waf->addStretch();
            grid->addLayout(waf, row++, 1, 1, 4);
        }
    }
    // The spare height goes to the empty row after the last one, which keeps the slider rows
    // together at the top.
    grid->setRowStretch(row, 1);
    // Under what the tab shows of the lamp: beside it the tab would be wider than the page at
    // the program's own window size.
    const int below = outer->rowCount();
    outer->addWidget(panel, below, 0, 1, 4, Qt::AlignTop);
    outer->setColumnStretch(3, 1);
    outer->setRowStretch(below + 1, 1);
}

QTableWidget* TDaliDt8Tabs::BuildScenesTab(QTabWidget* control)
{
    auto* tab = new QWidget(control);
    tab->setObjectName(QStringLiteral("TabDT8Scenes"));
    auto* layout = new QVBoxLayout(tab);
    auto* buttons = new QHBoxLayout;
    for (const char* name : SceneTabButtons)
        buttons->addWidget(Button(tab, name));
    buttons->addStretch();
    layout->addLayout(buttons);

    // One row per scene, so the row number is the scene number that lDALI_DT8ScenesClick uses.
    lDALI_DT8Scenes = new QTableWidget(16, int(std::size(SceneGridColumns)), tab);
    lDALI_DT8Scenes->setObjectName(QStringLiteral("lDALI_DT8Scenes"));
    QStringList captions;
    for (const char* caption : SceneGridColumns)
        captions << QString::fromLatin1(caption);
    lDALI_DT8Scenes->setHorizontalHeaderLabels(captions);
    // The scene number is the row's first cell, as in a list view; no row header beside it.
    lDALI_DT8Scenes->verticalHeader()->hide();
    lDALI_DT8Scenes->horizontalHeader()->setDefaultSectionSize(67);
    lDALI_DT8Scenes->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    lDALI_DT8Scenes->setColumnWidth(0, 55);
    lDALI_DT8Scenes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lDALI_DT8Scenes->setSelectionBehavior(QAbstractItemView::SelectRows);
    lDALI_DT8Scenes->setSelectionMode(QAbstractItemView::SingleSelection);
    lDALI_DT8Scenes->setShowGrid(true);
    // All sixteen scenes in view, also with the scroll bar a narrow window puts under them.
    lDALI_DT8Scenes->setMinimumHeight(lDALI_DT8Scenes->verticalHeader()->defaultSectionSize() * 16
                                      + lDALI_DT8Scenes->horizontalHeader()->sizeHint().height()
                                      + lDALI_DT8Scenes->horizontalScrollBar()->sizeHint().height() + 4);
    // A table's mouse events arrive at its viewport, so a filter on the table itself would miss
    // the clicks on cells.
    lDALI_DT8Scenes->viewport()->installEventFilter(this);
    layout->addWidget(lDALI_DT8Scenes, 1);

    // Two rows of boxes: one row would not fit the page at the program's own window size.
    auto* boxes = new QGridLayout;
    constexpr int BoxesPerRow = 3;
    // Counts the boxes placed: the four colour boxes take (0,0), (0,1), (0,2) and (1,0), and the
    // scene check boxes follow at (1,1).
    int at = 0;
    for (const TSceneBox& b : SceneBoxes) {
        auto* box = new QGroupBox(QString::fromLatin1(b.Title), tab);
        auto* grid = new QGridLayout(box);
        for (int k = 0; k < b.Count; ++k) {
            // Three edits to a column, so k = 4 gives row 1 with the label in column 2 and the
            // edit in column 3. With at most six edits, rows 0 to 2 suffice and the set button can
            // stand in row 3.
            grid->addWidget(new QLabel(QString::fromLatin1(b.Labels[k]), box), k % 3, (k / 3) * 2);
            grid->addWidget(Page.AddEdit(box, Dt8SceneEdits[size_t(b.First + k)]), k % 3, (k / 3) * 2 + 1);
        }
        grid->addWidget(Button(box, b.Set), 3, 0, 1, 4);
        grid->setRowStretch(3, 1);
        boxes->addWidget(box, at / BoxesPerRow, at % BoxesPerRow);
        ++at;
    }
    auto* scenes = new QGroupBox(QStringLiteral("Scenes:"), tab);
    auto* checks = new QGridLayout(scenes);
    // A 4 by 4 block; SceneChecks is indexed from 0 while the captions start at 1.
    for (int s = 0; s < 16; ++s) {
        auto* check = new QCheckBox(QString::number(s + 1), scenes);
        check->setObjectName(QStringLiteral("cbDT8ActSceneS%1").arg(s));
        SceneChecks[size_t(s)] = check;
        checks->addWidget(check, s / 4, s % 4);
    }
    boxes->addWidget(scenes, at / BoxesPerRow, at % BoxesPerRow);
    boxes->setColumnStretch(BoxesPerRow, 1);
    layout->addLayout(boxes);
    control->addTab(tab, QStringLiteral("Scenes"));
    return lDALI_DT8Scenes;
}

// Each box has four columns: system failure on the left in 0 and 1, power-on on the right in 2 and
// 3. The running row number lets the limits box put its extra rows on top and still share the code
// for the rest.
void TDaliDt8Tabs::BuildInitTab(QTabWidget* control)
{
    auto* tab = new QWidget(control);
    tab->setObjectName(QStringLiteral("TabDT8InitLevels"));
    auto* outer = new QGridLayout(tab);
    for (size_t i = 0; i < std::size(InitBoxes); ++i) {
        const TInitBox& b = InitBoxes[i];
        auto* box = new QGroupBox(QString::fromLatin1(b.Title), tab);
        auto* grid = new QGridLayout(box);
        int row = 0;
        // Only this box gets the four limit edits and their two buttons, and it uses shorter
        // headings.
        const bool limits = Named(b.Title, "Tc limits");
        if (limits) {
            for (const TLimitEdit& limit : LimitEdits) {
                grid->addWidget(new QLabel(QString::fromLatin1(limit.Label), box), row, 0);
                grid->addWidget(Page.AddEdit(box, limit.Edit), row++, 1);
            }
            grid->addWidget(Button(box, "Button67"), row, 0, 1, 2);
            grid->addWidget(Button(box, "Button68"), row++, 2, 1, 2);
        }
        grid->addWidget(new QLabel(QString::fromLatin1(limits ? "System failure:" : "System failure color:"), box),
                        row, 0, 1, 2);
        // Both headings share one row, so the row number advances only after the second; the set
        // buttons below follow the same pattern.
        grid->addWidget(new QLabel(QString::fromLatin1(limits ? "Power on:" : "Power on colour:"), box),
                        row++, 2, 1, 2);
        for (int k = 0; k < b.Rows; ++k, ++row) {
            grid->addWidget(new QLabel(QString::fromLatin1(b.RowLabels[k]), box), row, 0);
            grid->addWidget(Page.AddEdit(box, b.Failure[k]), row, 1);
            grid->addWidget(new QLabel(QString::fromLatin1(b.RowLabels[k]), box), row, 2);
            grid->addWidget(Page.AddEdit(box, b.PowerOn[k]), row, 3);
        }
        grid->addWidget(Button(box, b.FailureSet), row, 0, 1, 2);
        grid->addWidget(Button(box, b.PowerOnSet), row++, 2, 1, 2);
        auto* reads = new QHBoxLayout;
        for (const char* name : b.Reads)
            if (name)
                reads->addWidget(Button(box, name));
        grid->addLayout(reads, row++, 0, 1, 4);
        grid->setRowStretch(row, 1);
        outer->addWidget(box, int(i) / 2, int(i) % 2);
    }
    // The four boxes fill rows 0 and 1, so row 2 is empty and takes the spare height.
    outer->setRowStretch(2, 1);
    control->addTab(tab, QStringLiteral("Init parameters"));
}

// Serves the value labels and the scene grid's viewport. A double click on a value label is
// consumed here, while the release on the grid is passed on, so the table still finishes its own
// mouse handling.
bool TDaliDt8Tabs::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto found = std::ranges::find(ValueTexts, watched);
        if (found != ValueTexts.end()) {
            // ValueTexts is ordered by slider number, so the place where the label was found is
            // the slider to set.
            const int slider = int(found - ValueTexts.begin());
            Page.Run([this, slider] { ValueDblClick(slider); });
            return true;
        }
    }
    // After the view's own handling of the press has chosen the row.
    if (event->type() == QEvent::MouseButtonRelease && lDALI_DT8Scenes && watched == lDALI_DT8Scenes->viewport())
        Page.Run([this] { lDALI_DT8ScenesClick(); });
    return QObject::eventFilter(watched, event);
}

TDt8SliderPositions TDaliDt8Tabs::Positions() const
{
    TDt8SliderPositions positions{};
    // A slider that has not been built counts as 0, which keeps the array complete for the
    // operations.
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = Sliders[i] ? Sliders[i]->value() : 0;
    return positions;
}

// Runs for a dragged slider and for one set by code, so swatch and text follow in both cases. A
// change of red, green or blue also recomputes the shared mix swatch from all three positions.
void TDaliDt8Tabs::SliderChange(int slider)
{
    const TDt8SliderRow& row = Dt8SliderRows()[size_t(slider)];
    const int position = Sliders[size_t(slider)]->value();
    if (QLabel* swatch = Swatches[size_t(slider)])
        Page.SetSwatch(swatch, Dt8SliderColour(row, position));
    ValueTexts[size_t(slider)]->setText(Dt8SliderText(row, position));
    if (slider >= Dt8SliderRed && slider <= Dt8SliderBlue && stDT8newCH012RGB)
        Page.SetSwatch(stDT8newCH012RGB, Dt8RgbMixColour(Sliders[Dt8SliderRed]->value(), Sliders[Dt8SliderGreen]->value(),
                                                         Sliders[Dt8SliderBlue]->value()));
}

void TDaliDt8Tabs::ValueDblClick(int slider)
{
    const TDt8SliderRow& row = Dt8SliderRows()[size_t(slider)];
    const std::optional<QString> answer = InputQuery(Page.Host().DialogParent(), QString::fromLatin1(row.Caption),
                                                     QString::fromLatin1(row.Prompt), QString());
    if (!answer)
        return;
    // A text that yields no number leaves the slider as it was. QSlider limits the number to its
    // range of 0 to the row's maximum, and a changed value updates text and swatch through
    // SliderChange.
    if (const std::optional<int> value = Dt8EntryNumber(*answer))
        Sliders[size_t(slider)]->setValue(*value);
}

// Input is gathered and checked first, then the gateway is opened and the operation run inside
// RunDeviceCommand. The lamp index, levels and slider positions are taken beforehand, so the
// command works on the values present at the click.
void TDaliDt8Tabs::OperationClick(const TDt8OperationRow& row)
{
    TPageHost& host = Page.Host();
    host.LowerAbortFlag();
    const int index = Page.SelectedLampIndex();
    TBaseConverter* selected = host.SelectedConverter();
    if (TPageLog* log = host.Log())
        log->Log(selected, QString::fromLatin1(row.Log));
    // Stays at its defaults and unused unless the operation writes scenes.
    std::array<TDt8SceneLevel, 16> levels{};
    if (row.Operation == TDt8Operation::WriteScenes) {
        std::array<QString, 16> texts;
        for (size_t s = 0; s < texts.size(); ++s)
            texts[s] = Page.eDaliScene[s]->text();
        // Checks all sixteen texts as 16-bit or 8-bit levels, depending on the row. A refusal is
        // shown to the user and ends the click before the gateway is opened, with no scene of the
        // lamp changed here.
        const bool accepted = Dt8SceneLevels(Page.SelectedLamp(), texts, row.Wide ? 16 : 8, levels,
                                             [&host](const QString& title, const QString& text) {
                                                 ShowErrorBox(host.DialogParent(), text, title);
                                             });
        if (!accepted)
            return;
    }
    const TDt8SliderPositions positions = Positions();
    const bool done = RunDeviceCommand(host, QString(), [&](TDeviceCommandHost& command, TBaseConverter& converter) {
        // The reference form of the cast throws for a converter of another kind, so nothing below
        // runs on a gateway that is not DALI.
        auto& dali = dynamic_cast<TDaliConverter&>(converter);
        // A settings read that fails leaves the gateway usable for the lamp's frames.
        if (row.FullOpen)
            dali.OpenDali(false, true);
        else
            dali.Open(false);
        // The levels have to be in the lamp object before RunDt8Operation starts, since that call
        // is handed only the lamp's index and no levels.
        if (row.Operation == TDt8Operation::WriteScenes) {
            TDaliLamp& lamp = *dali.lamps->GetLamp(index);
            for (int s = 0; s < 16; ++s)
                lamp.SetScene(s, levels[size_t(s)].Level, levels[size_t(s)].Width);
        }
        command.ShowStatus(&dali, QString::fromLatin1(row.Running), 500);
        RunDt8Operation(dali, index, row, positions);
        command.ShowStatus(&dali, QString::fromLatin1(row.Success), 1000);
    });
    // Reached when the command did not complete. The converter remembered at the start is used, so
    // the message belongs to the one that was selected at the click.
    if (!done)
        host.ShowStatus(selected, QString::fromLatin1(row.Error), 0);
    // Shows the lamp after success and failure alike, because the lamp object may have been
    // changed before an error stopped the operation.
    Page.ShowDaliLamp(Page.SelectedLamp());
}

// The enable frame has to come directly before the step frame: DALI gear obeys a command of a
// device type only straight after that type has been enabled. Both therefore go out in one
// SendDt8Frames call.
void TDaliDt8Tabs::StepClick(const TDt8StepRow& row)
{
    Page.Host().LowerAbortFlag();
    SendDt8Frames(Page.SelectedDali(), {Dt8EnableFrame, Dt8StepFrame(Page.cmbDaliShortAdr->currentIndex(), row.Command)});
}

// A direct level is an ordinary DALI frame that is not tied to a device type, so no enable frame
// precedes it.
void TDaliDt8Tabs::Button16Click()
{
    Page.Host().LowerAbortFlag();
    SendDt8Frames(Page.SelectedDali(),
                  {DirectLevelFrame(Page.cmbDaliShortAdr->currentIndex(), Sliders[Dt8SliderBrightness]->value())});
}

void TDaliDt8Tabs::lDALI_DT8ScenesClick()
{
    const TDaliLamp& lamp = *Page.SelectedDali().lamps->GetLamp(Page.SelectedLampIndex());
    // Cleared before the selection is looked at, so a click that leaves no row selected also
    // leaves no scene checked, while the edits keep their texts.
    for (QCheckBox* check : SceneChecks)
        check->setChecked(false);
    const QModelIndexList rows = lDALI_DT8Scenes->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // Takes the topmost selected row, whatever order the selection model reports them in.
    int scene = rows.first().row();
    for (const QModelIndex& index : rows)
        scene = std::min(scene, index.row());
    for (int k = 0; k < 15; ++k)
        Edit(Dt8SceneEdits[size_t(k)])->setText(lamp.SceneColourText(scene, k, true));
    // Checks just the clicked scene, so a set button pressed next applies the edits to that scene
    // unless the user checks others.
    SceneChecks[size_t(scene)]->setChecked(true);
}

// Reads the edits named by the row in their table order, so texts[e] belongs to row.Edits[e];
// places from EditCount on stay empty. The area then decides whether the values go to the checked
// scenes or to the init values.
void TDaliDt8Tabs::SetClick(const TDt8SetRow& row)
{
    TDaliLamp& lamp = Page.SelectedLamp();
    TDt8EditTexts texts;
    for (int e = 0; e < row.EditCount; ++e)
        texts[size_t(e)] = Edit(row.Edits[size_t(e)].Edit)->text();
    // The sink is given the title first, but ShowErrorBox wants the text first, so the two are
    // swapped here.
    const TDaliRefusalSink refuse = [this](const QString& title, const QString& text) {
        ShowErrorBox(Page.Host().DialogParent(), text, title);
    };
    if (row.Area == TDt8Area::Scenes) {
        std::array<bool, 16> checked{};
        for (size_t s = 0; s < checked.size(); ++s)
            checked[s] = SceneChecks[s]->isChecked();
        ApplyDt8SceneColours(lamp, row, checked, texts, refuse);
    } else {
        ApplyDt8InitValues(lamp, row, texts, refuse);
    }
    // Also runs after a refusal, so the page then shows what the lamp object holds.
    Page.ShowDaliLamp(lamp);
}
