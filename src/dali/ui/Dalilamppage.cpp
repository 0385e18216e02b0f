/*
 * Builds the lamp page once in the constructor, fills it from the selected lamp object, and passes
 * the user's edits and commands back to that lamp or its converter. The tables at the top drive
 * both halves: the constructor names labels after their rows, and the fill methods find the labels
 * again by those names. Handlers look up the selection when they run, and those that change or
 * query what the page shows end in ShowDaliLamp, which redraws from the lamp object. While widgets
 * are being filled, the host's page-filling flag is raised so that change handlers don't take the
 * new contents for user input.
 */
#include "dali/ui/Dalilamppage.h"
#include "comm/ui/Commandkit.h"
#include "dali/ui/Dalioldlampcombos.h"
#include "platform/Edition.h"

#include "catalogue/Reconst.h"
#include "comm/Projectitem.h"
#include "dali/Daliconverter.h"
#include "dali/Dalilampcolours.h"
#include "dali/Dalilampentry.h"
#include "dali/Dalilampops.h"
#include "dali/Dalilamptexts.h"
#include "dali/ui/Dalidt8tabs.h"
#include "dali/ui/Dalipage.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Plainlabel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// With this destination the short address and the command number go to WriteCommand as separate
// arguments, as in SwitchLamp.
constexpr DaliDestination ToShortAddress = 0;
// With this destination the address argument is 0 and the value is the whole 16-bit frame, so the
// caller must shift the lamp's address into the high byte itself, as Button38Click does.
constexpr DaliDestination ToRawFrame = 3;

// The device-type 6 groups: header label, row count and the value they show.
struct TDt6Group {
    // Object name of the header label. The row labels add a number from 1, so stDT6Features has
    // stDT6Features1 to stDT6Features8 below it.
    const char* Name;
    // Must be no smaller than the number of texts DaliDt6RowTexts returns for Which, because
    // FillDt6 writes to a label for each text without checking that it exists.
    int Rows;
    TDaliDt6Value Which;
    // Pointer to the lamp's member, so one loop can read a different field for each table row.
    int32_t TDaliLamp::*Field;
    // Index into dt6Tabs in the constructor: 0 for "DT6 status 1", 1 for "DT6 status 2".
    int Tab;
};
// The constructor pairs these rows with dt6Captions by position, so a row added or moved here
// needs the same change there.
constexpr TDt6Group Dt6Groups[] = {
    {"stDT6GearType", 4, TDaliDt6Value::GearType, &TDaliLamp::DT6_GearType, 0},
    {"stDT6DimmingCurve", 1, TDaliDt6Value::DimmingCurve, &TDaliLamp::DT6_DimmingCurve, 0},
    {"stDT6PossibleModes", 4, TDaliDt6Value::PossibleModes, &TDaliLamp::DT6_PossibleOperatingModes, 0},
    {"stDT6Features", 8, TDaliDt6Value::Features, &TDaliLamp::DT6_Features, 0},
    {"stDT6FailureStatus", 8, TDaliDt6Value::FailureStatus, &TDaliLamp::DT6_FailureStatus, 1},
    {"stDT6OperatingMode", 5, TDaliDt6Value::OperatingMode, &TDaliLamp::DT6_OperatingMode, 1},
};

// A fade time shown as a header plus one sentence. The constructor adds the labels by name apart
// from this table, so the names have to agree in both places.
struct TFastFadeRow {
    const char* Name;
    const char* Prefix;
    int32_t TDaliLamp::*Field;
};
constexpr TFastFadeRow FastFadeRows[] = {
    {"stDT6FastFadeTime", "Fast fade time is ", &TDaliLamp::DT6_FastFadeTime},
    {"stDT6FastMinFadeTime", "Minimum fast fade time is ", &TDaliLamp::DT6_MinFastFadeTime},
};

struct TDt8Group {
    const char* Name;
    int Rows;
    TDaliDt8Word Which;
    int32_t TDaliLampColour::*Field;
};
// Paired by position with dt8Captions in the constructor. Unlike the device-type 6 groups, all
// four go on one tab.
constexpr TDt8Group Dt8Groups[] = {
    {"stDT8GearFeatures", 3, TDaliDt8Word::GearFeatures, &TDaliLampColour::DT8_GearFeatures},
    {"stDT8ColourStatus", 8, TDaliDt8Word::ColourStatus, &TDaliLampColour::DT8_ColourStatus},
    {"stDT8ColourTypeFeatures", 4, TDaliDt8Word::ColourTypeFeatures, &TDaliLampColour::DT8_ColourTypeFeatures},
    {"stDT8RGBWAFControl", 7, TDaliDt8Word::RGBWAFControl, &TDaliLampColour::DT8_RGBWAFControl},
};

// The actual colour values with a level text and swatch: index into DT8_ActualColour and kind.
struct TActualColourRow {
    // Object name of the text label; its swatch has the same name with "RGB" appended.
    const char* Name;
    int Index;
    // Tells LampValueColour which channel the value belongs to: 100 to 105 for the primaries, 0 to
    // 5 for red to free colour.
    int Kind;
};
// Runs through indexes 3 to 14 in order, paired by position with channelCaptions in the
// constructor. The row with Index 11 also makes the constructor insert the RGB mix row after it.
constexpr TActualColourRow ActualColourRows[] = {
    {"stDT8actprimaryNdimlevel0", 3, 100}, {"stDT8actprimaryNdimlevel1", 4, 101},
    {"stDT8actprimaryNdimlevel2", 5, 102}, {"stDT8actprimaryNdimlevel3", 6, 103},
    {"stDT8actprimaryNdimlevel4", 7, 104}, {"stDT8actprimaryNdimlevel5", 8, 105},
    {"stDT8actCH0red", 9, 0},              {"stDT8actCH1green", 10, 1},
    {"stDT8actCH2blue", 11, 2},            {"stDT8actCH3white", 12, 3},
    {"stDT8actCH4amber", 13, 4},           {"stDT8actCH5freecolour", 14, 5},
};

// The edits of the "Init parameters" tab: the value, the colour index of its text.
struct TInitEdit {
    const char* Name;
    DaliValueWidth TDaliLampColour::*Value;
    // Passed to ColourValueText to choose the format: 0 for x, 1 for y, 2 for a colour
    // temperature. FillDt8 continues the numbering with 3 to 8 for primaries and 9 to 14 for
    // RGBWAF channels.
    int Colour;
};
constexpr TInitEdit InitEdits[] = {
    {"eXYSystemFailureX", &TDaliLampColour::DT8_SystemFailure_X, 0},
    {"eXYSystemFailureY", &TDaliLampColour::DT8_SystemFailure_Y, 1},
    {"eXYPowerOnX", &TDaliLampColour::DT8_PowerOn_X, 0},
    {"eXYPowerOnY", &TDaliLampColour::DT8_PowerOn_Y, 1},
    {"eTcPhysCoolest", &TDaliLampColour::DT8_TcPhysicalCoolest, 2},
    {"eTcPhysWarmest", &TDaliLampColour::DT8_TcPhysicalWarmest, 2},
    {"eTcCoolest", &TDaliLampColour::DT8_TcCoolest, 2},
    {"eTcWarmest", &TDaliLampColour::DT8_TcWarmest, 2},
    {"eTcSystemFailure", &TDaliLampColour::DT8_SystemFailure_Tc, 2},
    {"eTcPowerOn", &TDaliLampColour::DT8_PowerOn_Tc, 2},
};
// The position of a letter is its channel's index in the RGBWAF arrays, and the letter itself ends
// the edit's object name. Index 3 gives W, hence eRGBWAFPowerOnW.
constexpr const char* RgbwafLetters = "RGBWAF";

// The switch commands: action, caption, DALI command.
struct TSwitchRow {
    const char* Name;
    const char* Caption;
    int Command;
};
// The order must match the array of action pointers in the constructor, which stores the action
// made from row i through pointer i.
constexpr TSwitchRow SwitchRows[] = {
    {"DALISwitchOn", "&Switch MAX", 5},
    {"DALISwitchMIN", "Sw&itch MIN", 6},
    {"DALISwitchOff", "Swi&tch OFF", 0},
};

// The object name is what Label() searches for later, so a label made here needs no member
// variable to be filled.
QLabel* NamedLabel(QWidget* parent, const QString& name, const QString& text = QString())
{
    auto* label = PlainTextLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QString HexDigitsText(int32_t value, int digits)
{
    return DaliLevelHexText(value, digits);
}

}  // namespace

TFamilyPage* TDaliLampPage::Create(TPageHost& host, QWidget* parent) { return new TDaliLampPage(host, parent); }

TDaliLampPage::TDaliLampPage(TPageHost& host, QWidget* parent)
    : TFamilyPage(host, QStringLiteral("tsDaliLamp"), parent)
{
    QWidget* page = widget();
    // Created before the layout work because the brightness row, the scene box and three of the
    // device-type 8 tabs' contents are requested from it further down.
    Dt8Tabs = new TDaliDt8Tabs(*this);
    auto* title = new QLabel(QStringLiteral("Dali lamp settings"), page);
    title->setStyleSheet(QStringLiteral("font-weight: bold"));
    Content()->addWidget(title);

    DaliLampToolBar = AddCommandBar(page, QStringLiteral("DaliLampToolBar"));
    actReadDaliLampSettings = AddCommand("actReadDaliLampSettings", QStringLiteral("&Read lamp settings"),
                                         QStringLiteral("Reads back lamp settings from Dali network"));
    actWriteLampSettings = AddCommand("actWriteLampSettings", QStringLiteral("&Write lamp settings"),
                                      QStringLiteral("Writes lamp settings over Dali network"));
    connect(actReadDaliLampSettings, &QAction::triggered, this, [this] { Run([this] { actReadDaliLampSettingsExecute(); }); });
    connect(actWriteLampSettings, &QAction::triggered, this, [this] { Run([this] { actWriteLampSettingsExecute(); }); });
    DaliLampToolBar->addAction(actReadDaliLampSettings);
    DaliLampToolBar->addAction(actWriteLampSettings);
    // Addresses of the members, in the order of SwitchRows, so that the loop can both create the
    // actions and store them.
    std::array<QAction**, 3> switches{&DALISwitchOn, &DALISwitchMIN, &DALISwitchOff};
    for (size_t i = 0; i < std::size(SwitchRows); ++i) {
        const TSwitchRow& row = SwitchRows[i];
        *switches[i] = AddCommand(row.Name, QString::fromLatin1(row.Caption), QString());
        // The command number is copied into the lambda, since the handler runs long after the loop
        // has ended.
        connect(*switches[i], &QAction::triggered, this, [this, command = row.Command] { Run([this, command] { SwitchLamp(command); }); });
        DaliLampToolBar->addAction(*switches[i]);
    }
    Content()->addWidget(DaliLampToolBar);

    auto* top = new QHBoxLayout;
    auto* form = new QFormLayout;
    txtDaliLampName = AddEdit(page, "txtDaliLampName");
    txtDaliLampName->setToolTip(QStringLiteral("Hit [ENTER] to confirm changes."));
    // Leaving the field or hitting Enter renames the lamp, as the hint says.
    OnExitOrEnter(txtDaliLampName, [this] { Host().ChangeNodeNameOnExit(txtDaliLampName); });
    cmbDaliShortAdr = AddCombo(page, "cmbDaliShortAdr");
    cmbDaliShortAdr->addItems(DaliShortAddressItems());
    // Connected after the items are added, because adding the first item to an empty combo moves
    // its index from -1 to 0 and would count as a change. The flag check keeps selections made by
    // the page itself from being written to the lamp.
    connect(cmbDaliShortAdr, &QComboBox::currentIndexChanged, this, [this] {
        if (!Host().IsPageFilling())
            Run([this] { DaliComboChange(); });
    });
    labDaliDeviceType = NamedLabel(page, QStringLiteral("labDaliDeviceType"));
    labDaliPhysicalMin = NamedLabel(page, QStringLiteral("labDaliPhysicalMin"));
    form->addRow(QStringLiteral("Lamp name:"), txtDaliLampName);
    form->addRow(QStringLiteral("Short address:"), cmbDaliShortAdr);
    form->addRow(QStringLiteral("Device type:"), labDaliDeviceType);
    form->addRow(QStringLiteral("Physical minimum:"), labDaliPhysicalMin);
    // Paired by position with levelLabels below. Power up comes before bus fault here, while
    // Button66Click hands the two over the other way round.
    const std::array<std::pair<QLineEdit**, const char*>, 6> levels{{
        {&eDaliMin, "eDaliMin"}, {&eDaliMax, "eDaliMax"}, {&eDaliPowerUp, "eDaliPowerUp"},
        {&eDaliBusFault, "eDaliBusFault"}, {&eDaliFadeTime, "eDaliFadeTime"}, {&eDaliFadeRate, "eDaliFadeRate"}}};
    const char* levelLabels[] = {"Minimum:", "Maximum:", "Power up:", "Bus fault:", "Fade time:", "Fade rate:"};
    for (size_t i = 0; i < levels.size(); ++i) {
        *levels[i].first = AddEdit(page, levels[i].second);
        form->addRow(QString::fromLatin1(levelLabels[i]), *levels[i].first);
    }
    Button66 = new QPushButton(QStringLiteral("Set new parameters"), page);
    Button66->setObjectName(QStringLiteral("Button66"));
    connect(Button66, &QPushButton::clicked, this, [this] { Run([this] { Button66Click(); }); });
    form->addRow(QString(), Button66);
    auto* brightness = new QHBoxLayout;
    stDALIactBrightness = NamedLabel(page, QStringLiteral("stDALIactBrightness"));
    stDALIactBrightnessRGB = NamedLabel(page, QStringLiteral("stDALIactBrightnessRGB"));
    stDALIactBrightnessRGB->setFixedSize(40, 18);
    // SetSwatch colours the label through its palette, and a plain label paints that background
    // only with auto-fill on.
    stDALIactBrightnessRGB->setAutoFillBackground(true);
    Button36 = new QPushButton(QStringLiteral("Query brightness"), page);
    Button36->setObjectName(QStringLiteral("Button36"));
    Button37 = new QPushButton(QStringLiteral("Set manual device type"), page);
    Button37->setObjectName(QStringLiteral("Button37"));
    connect(Button36, &QPushButton::clicked, this, [this] { Run([this] { Button36Click(); }); });
    connect(Button37, &QPushButton::clicked, this, [this] { Run([this] { Button37Click(); }); });
    brightness->addWidget(stDALIactBrightness);
    brightness->addWidget(stDALIactBrightnessRGB);
    brightness->addWidget(Button36);
    brightness->addStretch();
    form->addRow(QStringLiteral("Brightness:"), brightness);
    form->addRow(QStringLiteral("New brightness:"), Dt8Tabs->BuildBrightness(page));
    form->addRow(QString(), Button37);
    // The older build's lamp knows no device type, value widths or display colours.
    if (!Edition().HasDaliLampDeviceTypes) {
        // Hides the caption together with the field, which hiding the label alone would not do.
        form->setRowVisible(labDaliDeviceType, false);
        form->setRowVisible(Button37, false);
        // Hidden by itself because its form row also holds the brightness text and the query
        // button, which stay in use.
        stDALIactBrightnessRGB->hide();
    }
    top->addLayout(form, 1);

    auto* right = new QVBoxLayout;
    QWidget* scenes = Dt8Tabs->BuildSceneBox(page, eDaliScene);
    right->addWidget(scenes);
    // The older build chooses the minimum and the scene levels from lists.
    if (Edition().DaliLampByteLevels) {
        // The list control receives functions, not a lamp, so each call sees the current
        // selection. The first returns null when nothing is selected or the selected node is not a
        // lamp.
        OlderLevels = new TDaliOldLampCombos(
            [this]() -> TDaliLamp* {
                TTreeNode* node = Host().SelectedNode();
                return node ? dynamic_cast<TDaliLamp*>(node->Object()) : nullptr;
            },
            [this] { return Host().IsPageFilling(); }, page);
        right->addWidget(OlderLevels);
        // Hidden instead of left out: ShowDaliLamp fills the sixteen scene edits in both builds,
        // so they have to exist.
        scenes->hide();
        // The edit stays alive behind the hidden row, as ShowDaliLamp still fills it and
        // Button66Click still reads its text.
        form->setRowVisible(eDaliMin, false);
    }
    auto* groups = new QGroupBox(QStringLiteral("Groups:"), page);
    auto* grid = new QGridLayout(groups);
    // Groups count from 0 in code and object names but from 1 on screen. For g = 6 the box is
    // chkDaliGroup6 with caption 7, at row 1, column 2.
    for (int g = 0; g < 16; ++g) {
        auto* check = new QCheckBox(QString::number(g + 1), groups);
        check->setObjectName(QStringLiteral("chkDaliGroup%1").arg(g));
        DaliGroupChecks[size_t(g)] = check;
        // Uses clicked because setChecked, which ShowDaliLamp calls for every group, does not emit
        // it; only the user's click reaches the lamp.
        connect(check, &QCheckBox::clicked, this, [this, check] { Run([this, check] { DaliGroupClick(check); }); });
        grid->addWidget(check, g / 4, g % 4);
    }
    right->addWidget(groups);
    top->addLayout(right, 1);
    Content()->addLayout(top);

    // The three device-type pages lie on top of each other; the filler shows at most one.
    PageControlDALI_DT1 = new QTabWidget(page);
    PageControlDALI_DT1->setObjectName(QStringLiteral("PageControlDALI_DT1"));
    auto* dt1 = new QWidget(PageControlDALI_DT1);
    dt1->setObjectName(QStringLiteral("TabDT1Status"));
    PageControlDALI_DT1->addTab(dt1, QStringLiteral("DT1 status"));

    PageControlDALI_DT6 = new QTabWidget(page);
    PageControlDALI_DT6->setObjectName(QStringLiteral("PageControlDALI_DT6"));
    std::array<QGridLayout*, 2> dt6Tabs{};
    const char* dt6Names[] = {"TabDT6Status1", "TabDT6Status2"};
    for (int t = 0; t < 2; ++t) {
        auto* tab = new QWidget(PageControlDALI_DT6);
        tab->setObjectName(QString::fromLatin1(dt6Names[t]));
        dt6Tabs[size_t(t)] = new QGridLayout(tab);
        PageControlDALI_DT6->addTab(tab, QStringLiteral("DT6 status %1").arg(t + 1));
    }
    // Next free grid row of each tab. addGroup takes the counter by reference and advances it, so
    // groups stack without fixed row numbers.
    std::array<int, 2> dt6Row{};
    // Puts the caption and header label in one row and the numbered labels under the header, using
    // rows + 1 grid rows in all. The four groups of the first tab take 5 + 2 + 5 + 9 = 21 rows.
    auto addGroup = [](QGridLayout* layout, int& row, const QString& caption, const QString& name, int rows) {
        QWidget* tab = layout->parentWidget();
        layout->addWidget(new QLabel(caption, tab), row, 0);
        // The row advances only here, after the caption has been placed, so that both land side by
        // side.
        layout->addWidget(NamedLabel(tab, name), row++, 1);
        for (int r = 1; r <= rows; ++r)
            layout->addWidget(NamedLabel(tab, name + QString::number(r)), row++, 1);
    };
    const char* dt6Captions[] = {"Gear type:", "Dimming curve:", "Possible operating modes:", "Features:",
                                 "Failure status:", "Operating mode:"};
    for (size_t i = 0; i < std::size(Dt6Groups); ++i) {
        const TDt6Group& g = Dt6Groups[i];
        addGroup(dt6Tabs[size_t(g.Tab)], dt6Row[size_t(g.Tab)], QString::fromLatin1(dt6Captions[i]),
                 QString::fromLatin1(g.Name), g.Rows);
    }
    // These two are not in Dt6Groups because FillDt6 words their text differently, through
    // FastFadeRows and DaliFastFadeText.
    addGroup(dt6Tabs[1], dt6Row[1], QStringLiteral("Fast fade time:"), QStringLiteral("stDT6FastFadeTime"), 1);
    addGroup(dt6Tabs[1], dt6Row[1], QStringLiteral("Minimum fast fade time:"), QStringLiteral("stDT6FastMinFadeTime"), 1);
    QWidget* tab2 = dt6Tabs[1]->parentWidget();
    cbDT6FadeTime = AddCombo(tab2, "cbDT6FadeTime");
    cbDT6MinFadeTime = AddCombo(tab2, "cbDT6MinFadeTime");
    cbDT6MinFadeTime->hide();
    Button38 = new QPushButton(QStringLiteral("Set fast fade time"), tab2);
    Button38->setObjectName(QStringLiteral("Button38"));
    connect(Button38, &QPushButton::clicked, this, [this] { Run([this] { Button38Click(); }); });
    auto* fadeRow = new QHBoxLayout;
    fadeRow->addWidget(cbDT6FadeTime);
    fadeRow->addWidget(Button38);
    fadeRow->addStretch();
    dt6Tabs[1]->addLayout(fadeRow, dt6Row[1]++, 1);
    for (QGridLayout* layout : dt6Tabs) {
        layout->setColumnStretch(1, 1);
        // rowCount() is one past the last used row, so the stretch goes to an empty row and pushes
        // the content to the top of the tab.
        layout->setRowStretch(layout->rowCount(), 1);
    }

    PageControlDALI_DT8 = new QTabWidget(page);
    PageControlDALI_DT8->setObjectName(QStringLiteral("PageControlDALI_DT8"));
    auto* status = new QWidget(PageControlDALI_DT8);
    status->setObjectName(QStringLiteral("TabDT8Status"));
    auto* statusGrid = new QGridLayout(status);
    int statusRow = 0;
    const char* dt8Captions[] = {"Gear features:", "Colour status:", "Colour type features:", "RGBWAF control:"};
    for (size_t i = 0; i < std::size(Dt8Groups); ++i)
        addGroup(statusGrid, statusRow, QString::fromLatin1(dt8Captions[i]), QString::fromLatin1(Dt8Groups[i].Name),
                 Dt8Groups[i].Rows);
    statusGrid->setColumnStretch(1, 1);
    statusGrid->setRowStretch(statusRow, 1);
    PageControlDALI_DT8->addTab(status, QStringLiteral("DT8 status"));

    auto* colour = new QWidget(PageControlDALI_DT8);
    colour->setObjectName(QStringLiteral("Colour"));
    auto* colourGrid = new QGridLayout(colour);
    int colourRow = 0;
    // Adds one line to the colour grid and advances colourRow, which it captures by reference. The
    // name given to the swatch follows the rule FillDt8 uses to find it.
    auto addValue = [&](const QString& caption, const QString& name, bool swatch) {
        colourGrid->addWidget(new QLabel(caption, colour), colourRow, 0);
        colourGrid->addWidget(NamedLabel(colour, name), colourRow, 1);
        if (swatch) {
            QLabel* rgb = NamedLabel(colour, name + QStringLiteral("RGB"));
            rgb->setFixedSize(40, 16);
            rgb->setAutoFillBackground(true);
            colourGrid->addWidget(rgb, colourRow, 2);
        }
        ++colourRow;
    };
    addValue(QStringLiteral("x coordinate:"), QStringLiteral("stDT8actXcoord"), false);
    addValue(QStringLiteral("y coordinate:"), QStringLiteral("stDT8actYcoord"), false);
    addValue(QStringLiteral("Colour temperature:"), QStringLiteral("stDT8actTc"), true);
    const char* channelCaptions[] = {"Primary N 0:", "Primary N 1:", "Primary N 2:", "Primary N 3:", "Primary N 4:",
                                     "Primary N 5:", "Red:", "Green:", "Blue:", "White:", "Amber:", "Free colour:"};
    for (size_t i = 0; i < std::size(ActualColourRows); ++i) {
        addValue(QString::fromLatin1(channelCaptions[i]), QString::fromLatin1(ActualColourRows[i].Name), true);
        // Index 11 is blue, the last of the three channels that make up the mix. The swatch has no
        // text label because the mix has no single value.
        if (ActualColourRows[i].Index == 11) {
            QLabel* mix = NamedLabel(colour, QStringLiteral("stDT8actCH012RGB"));
            mix->setFixedSize(40, 16);
            mix->setAutoFillBackground(true);
            colourGrid->addWidget(new QLabel(QStringLiteral("RGB mix:"), colour), colourRow, 0);
            colourGrid->addWidget(mix, colourRow++, 2);
        }
    }
    addValue(QStringLiteral("RGBWAF control:"), QStringLiteral("stDT8actRGBWAFcontrol"), false);
    addValue(QStringLiteral("Colour type:"), QStringLiteral("stDT8actColourtype"), false);
    // Gets the same grid the value rows were just placed in, so the controls can be lined up
    // beside them.
    Dt8Tabs->BuildColourControls(colour, colourGrid);
    PageControlDALI_DT8->addTab(colour, QStringLiteral("Colour"));

    lDALI_DT8Scenes = Dt8Tabs->BuildScenesTab(PageControlDALI_DT8);
    Dt8Tabs->BuildInitTab(PageControlDALI_DT8);

    // The three lie in one place and take the same room, whichever shows: the room the largest
    // tab needs (the scene grid with the boxes under it); the page scrolls when the window is
    // lower.
    DeviceTypePages = new QWidget(page);
    DeviceTypePages->setObjectName(QStringLiteral("DeviceTypePages"));
    auto* place = new QGridLayout(DeviceTypePages);
    place->setContentsMargins(0, 0, 0, 0);
    for (QTabWidget* control : {PageControlDALI_DT1, PageControlDALI_DT6, PageControlDALI_DT8}) {
        QSizePolicy policy = control->sizePolicy();
        // Makes the layout keep a hidden tab widget's room, so the page does not jump in height
        // when another device type is shown.
        policy.setRetainSizeWhenHidden(true);
        control->setSizePolicy(policy);
        control->hide();
        // All three share cell 0,0, which therefore grows to the largest of them.
        place->addWidget(control, 0, 0);
    }
    // Hiding the container is what gives the room back for lamps without a device-type page, since
    // the tab widgets inside keep theirs even when hidden.
    DeviceTypePages->hide();
    Content()->addWidget(DeviceTypePages);
}

// Shows the given page and hides the other two. Null matches none of them, so it hides all three
// and the container as well.
void TDaliLampPage::ShowDeviceTypePage(QTabWidget* shown)
{
    for (QTabWidget* control : {PageControlDALI_DT1, PageControlDALI_DT6, PageControlDALI_DT8})
        control->setVisible(control == shown);
    DeviceTypePages->setVisible(shown != nullptr);
}

// Never returns without a lamp: a missing or different selection throws, which ends the calling
// handler before it changes anything. tsDaliLampShow does its own lookup because it should just
// return in that case.
TDaliLamp& TDaliLampPage::SelectedLamp() const
{
    TTreeNode* node = Host().SelectedNode();
    auto* lamp = node ? dynamic_cast<TDaliLamp*>(node->Object()) : nullptr;
    if (!lamp)
        throw Exception(QStringLiteral("No lamp selected!"));
    return *lamp;
}

// Same contract as SelectedLamp, for the converter: it throws when none is selected or when the
// selected one is not a Dali converter.
TDaliConverter& TDaliLampPage::SelectedDali() const
{
    auto* dali = dynamic_cast<TDaliConverter*>(Host().SelectedConverter());
    if (!dali)
        throw Exception(QStringLiteral("No device selected!"));
    return *dali;
}

// Position of the lamp in its converter's list, which is how ReadLampSettings and
// WriteLampSettings are told which lamp to handle.
int TDaliLampPage::SelectedLampIndex() const { return SelectedDali().lamps->IndexOf(&SelectedLamp()); }

// Searches all levels below the page widget and returns null for an unknown name. The fill methods
// use the result unchecked, so each name in the tables must belong to a label the constructor
// made.
QLabel* TDaliLampPage::Label(const QString& name) const { return widget()->findChild<QLabel*>(name); }

// The colour holds red in the lowest byte, then green, then blue; higher bits are ignored.
// 0x00FF8000 gives red 0, green 128, blue 255.
void TDaliLampPage::SetSwatch(QLabel* swatch, uint32_t colour)
{
    swatch->clear();
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
    swatch->setPalette(palette);
}

// Fills the name and short address itself and leaves the rest to ShowDaliLamp. Handlers that call
// ShowDaliLamp alone therefore leave those two fields untouched.
void TDaliLampPage::tsDaliLampShow()
{
    Host().SetProjectActions(false, true);
    TTreeNode* node = Host().SelectedNode();
    auto* lamp = node ? dynamic_cast<TDaliLamp*>(node->Object()) : nullptr;
    if (!lamp)
        return;
    Host().SetPageFilling(true);
    txtDaliLampName->setText(lamp->caption);
    // The list index is the short address itself; DaliComboChange relies on the same rule in the
    // other direction.
    cmbDaliShortAdr->setCurrentIndex(lamp->short_address);
    // Lowered before the call because ShowDaliLamp raises and lowers the flag on its own.
    Host().SetPageFilling(false);
    ShowDaliLamp(*lamp);
}

// Redraws everything but the name and short address from the lamp object, without talking to the
// device. Each return has to lower the page-filling flag first, or the address and group handlers
// would go on ignoring the user.
void TDaliLampPage::ShowDaliLamp(const TDaliLamp& lamp)
{
    Host().SetPageFilling(true);
    labDaliDeviceType->setText(QString::number(lamp.device_type) + QLatin1Char(':') + DaliDeviceTypeText(lamp));
    labDaliPhysicalMin->setText(QString::number(lamp.physical_min));
    // The first argument picks the kind of parameter: 0 for a level, 1 for the fade time, 2 for
    // the fade rate. The _dt member passed last goes with the value before it.
    eDaliMin->setText(TDaliLamp::ParameterText(0, lamp.min_value, lamp.min_value_dt));
    eDaliMax->setText(TDaliLamp::ParameterText(0, lamp.max_value, lamp.max_value_dt));
    eDaliPowerUp->setText(TDaliLamp::ParameterText(0, lamp.startup_value, lamp.startup_value_dt));
    eDaliBusFault->setText(TDaliLamp::ParameterText(0, lamp.bus_fault_value, lamp.bus_fault_value_dt));
    eDaliFadeTime->setText(TDaliLamp::ParameterText(1, lamp.dimming_time, lamp.dimming_time_dt));
    eDaliFadeRate->setText(TDaliLamp::ParameterText(2, lamp.dimming_rate, lamp.dimming_rate_dt));
    for (int s = 0; s < 16; ++s)
        eDaliScene[size_t(s)]->setText(lamp.SceneText(s, true));
    if (OlderLevels)
        OlderLevels->ShowLamp(lamp);
    for (int g = 0; g < 16; ++g)
        DaliGroupChecks[size_t(g)]->setChecked(lamp.InGroup(g));
    // Starts with no device-type page, so types other than 1, 6 and 8 show none and a page left
    // from the previous lamp disappears.
    ShowDeviceTypePage(nullptr);
    stDALIactBrightness->setText(HexDigitsText(lamp.actual_level, 4));
    // The older build stops here, since the swatch and the device-type pages depend on data its
    // lamps don't have.
    if (!Edition().HasDaliLampDeviceTypes) {
        Host().SetPageFilling(false);
        return;
    }
    // An unanswered brightness query is stored as -1 and arrives here as 0xFFFFFFFF after the
    // cast.
    SetSwatch(stDALIactBrightnessRGB, LampValueColour(lamp, uint32_t(lamp.actual_level), DaliColourActualLevel));
    if (lamp.device_type == 1)
        ShowDeviceTypePage(PageControlDALI_DT1);
    if (lamp.device_type == 6) {
        ShowDeviceTypePage(PageControlDALI_DT6);
        FillDt6(lamp);
    }
    if (lamp.device_type == 8) {
        ShowDeviceTypePage(PageControlDALI_DT8);
        FillDt8(lamp);
    }
    Host().SetPageFilling(false);
}

void TDaliLampPage::FillDt6(const TDaliLamp& lamp)
{
    for (const TDt6Group& g : Dt6Groups) {
        // Reads the field named by the table row through the member pointer.
        const int32_t value = lamp.*g.Field;
        Label(QString::fromLatin1(g.Name))->setText(DaliDt6HeaderText(value));
        const QStringList rows = DaliDt6RowTexts(g.Which, value);
        for (int r = 0; r < rows.size(); ++r)
            Label(QString::fromLatin1(g.Name) + QString::number(r + 1))->setText(rows[r]);
    }
    for (const TFastFadeRow& f : FastFadeRows) {
        const int32_t value = lamp.*f.Field;
        Label(QString::fromLatin1(f.Name))->setText(DaliDt6HeaderText(value));
        Label(QString::fromLatin1(f.Name) + QLatin1Char('1'))->setText(DaliFastFadeText(QString::fromLatin1(f.Prefix), value));
    }
    for (QComboBox* combo : {cbDT6FadeTime, cbDT6MinFadeTime}) {
        // clear() drops the selection, so it is saved and put back. On the first fill it is -1,
        // which undoes the automatic choice of item 0 and leaves the combo empty until the user
        // chooses.
        const int index = combo->currentIndex();
        combo->setUpdatesEnabled(false);
        combo->clear();
        combo->addItems(DaliFastFadeItems());
        combo->setCurrentIndex(index);
        combo->setUpdatesEnabled(true);
    }
}

void TDaliLampPage::FillDt8(const TDaliLamp& lamp)
{
    for (const TDt8Group& g : Dt8Groups) {
        const int32_t value = lamp.*g.Field;
        Label(QString::fromLatin1(g.Name))->setText(DaliDt8HeaderText(value));
        const QStringList rows = DaliDt8RowTexts(g.Which, value);
        for (int r = 0; r < rows.size(); ++r)
            Label(QString::fromLatin1(g.Name) + QString::number(r + 1))->setText(rows[r]);
    }
    // Layout of the array as used below: 0 and 1 are the x and y coordinates, 2 the colour
    // temperature in mirek, 3 to 14 the channels of ActualColourRows, 15 the RGBWAF control and 16
    // the colour type.
    const auto& actual = lamp.DT8_ActualColour;
    // Every data mode other than 16 is treated as 8 bits wide. The width decides how values are
    // scaled, and below it the number of hex digits: 4 for 16 bits, 2 for 8.
    const int width = lamp.DT8_DataMode == 16 ? 16 : 8;
    const int digits = width == 16 ? 4 : 2;
    Label(QStringLiteral("stDT8actXcoord"))->setText(DaliCoordinateText(actual[0], width));
    Label(QStringLiteral("stDT8actYcoord"))->setText(DaliCoordinateText(actual[1], width));
    // -1 means the temperature is not known and shows as question marks, with no conversion to
    // kelvin.
    const int32_t mirek = actual[2];
    Label(QStringLiteral("stDT8actTc"))->setText(
        mirek == -1 ? QStringLiteral("????")
                    : HexDigitsText(mirek, digits) + QStringLiteral("->") + DaliFixText(MirekToKelvin(mirek, width), 2) + QLatin1Char('K'));
    SetSwatch(Label(QStringLiteral("stDT8actTcRGB")), LampValueColour(lamp, uint32_t(mirek), DaliColourMirek));
    for (const TActualColourRow& row : ActualColourRows) {
        const uint32_t value = uint32_t(actual[size_t(row.Index)]);
        Label(QString::fromLatin1(row.Name))->setText(LampValueText(value, width));
        SetSwatch(Label(QString::fromLatin1(row.Name) + QStringLiteral("RGB")), LampValueColour(lamp, value, row.Kind));
    }
    // The 0 is only a filler, as no single channel value belongs to the mix.
    SetSwatch(Label(QStringLiteral("stDT8actCH012RGB")), LampValueColour(lamp, 0, DaliColourRgbMix));
    Label(QStringLiteral("stDT8actRGBWAFcontrol"))->setText(HexDigitsText(actual[15], 4));
    Label(QStringLiteral("stDT8actColourtype"))->setText(HexDigitsText(actual[16], 4));

    // Deletes the old cells but keeps the headers and the table's size. The table takes ownership
    // of the items set below.
    lDALI_DT8Scenes->clearContents();
    for (int s = 0; s < 16; ++s) {
        // Column 0 holds the scene number counted from 1, so colour c goes to column c + 1 and the
        // fifteen colours fill columns 1 to 15.
        lDALI_DT8Scenes->setItem(s, 0, new QTableWidgetItem(QString::number(s + 1)));
        for (int c = 0; c < 15; ++c) {
            auto* cell = new QTableWidgetItem(lamp.SceneColourText(s, c, false));
            cell->setTextAlignment(Qt::AlignCenter);
            lDALI_DT8Scenes->setItem(s, c + 1, cell);
        }
    }

    for (const TInitEdit& e : InitEdits) {
        // The value carries its own width, so these texts do not depend on the data mode used for
        // the actual colours above.
        const DaliValueWidth& v = lamp.*e.Value;
        widget()->findChild<QLineEdit*>(QString::fromLatin1(e.Name))->setText(TDaliLamp::ColourValueText(e.Colour, v.Value, v.Width));
    }
    // One pass fills the system-failure and power-on edits of primary k and of RGBWAF channel k.
    // For k = 5 the colour indexes are 8 and 14, and the channel edits end in F.
    for (int k = 0; k < 6; ++k) {
        const std::pair<QString, DaliValueWidth> values[] = {
            {QStringLiteral("eNSystemFailureCH%1").arg(k), lamp.DT8_SystemFailure_Primary[size_t(k)]},
            {QStringLiteral("eNPowerOnCH%1").arg(k), lamp.DT8_PowerOn_Primary[size_t(k)]}};
        for (const auto& [name, v] : values)
            widget()->findChild<QLineEdit*>(name)->setText(TDaliLamp::ColourValueText(3 + k, v.Value, v.Width));
        const std::pair<QString, DaliValueWidth> channels[] = {
            {QStringLiteral("eRGBWAFSystemFailure%1").arg(QLatin1Char(RgbwafLetters[k])), lamp.DT8_SystemFailure_RGBWAF[size_t(k)]},
            {QStringLiteral("eRGBWAFPowerOn%1").arg(QLatin1Char(RgbwafLetters[k])), lamp.DT8_PowerOn_RGBWAF[size_t(k)]}};
        for (const auto& [name, v] : channels)
            widget()->findChild<QLineEdit*>(name)->setText(TDaliLamp::ColourValueText(9 + k, v.Value, v.Width));
    }
}

// Writes the chosen address to the lamp object. SetShortAddress may refuse by throwing; the error
// is handled here, not passed on, so that the combo can be set back.
void TDaliLampPage::DaliComboChange()
{
    TDaliLamp& lamp = SelectedLamp();
    TBaseConverter* converter = Host().SelectedConverter();
    // Logged before the attempt, so a refused change leaves its line in the log too, followed by
    // the error.
    LogText(converter, QStringLiteral("Changing dali lamp short address"), cmbDaliShortAdr->currentText());
    try {
        lamp.SetShortAddress(uint8_t(cmbDaliShortAdr->currentIndex()));
    } catch (const std::exception& error) {
        ShowErrorBox(Host().DialogParent(), ExceptionText(error), LoadResString(SError));
        LogError(converter, error);
        // Without the flag, setting the combo back would trigger this handler again.
        Host().SetPageFilling(true);
        cmbDaliShortAdr->setCurrentIndex(lamp.short_address);
        Host().SetPageFilling(false);
        cmbDaliShortAdr->setFocus();
    }
}

void TDaliLampPage::DaliGroupClick(QCheckBox* sender)
{
    if (Host().IsPageFilling())
        return;
    // The position of the box in the array is the group number, counted from 0.
    const auto found = std::ranges::find(DaliGroupChecks, sender);
    if (found != DaliGroupChecks.end())
        SelectedLamp().SetGroup(int(found - DaliGroupChecks.begin()), sender->isChecked());
}

// Common path of the read and write commands; the log name, status texts and converter call depend
// on the flag.
void TDaliLampPage::RunLampSettings(bool write)
{
    Host().LowerAbortFlag();
    // Taken before the command starts, so the lambda works with a plain number and does not ask
    // the page for its selection.
    const int index = SelectedLampIndex();
    const bool done = RunDeviceCommand(
        Host(), write ? QStringLiteral("write dali lamp settings") : QStringLiteral("read dali lamp settings"),
        [write, index](TDeviceCommandHost& host, TBaseConverter& converter) {
            // The command receives the general converter type; a converter of another kind makes
            // the reference cast throw instead of going on.
            auto& dali = dynamic_cast<TDaliConverter&>(converter);
            // The Dali connection is opened before any lamp traffic, here as in the other commands
            // of this page.
            dali.OpenDali(false, true);
            host.ShowStatus(&dali, write ? QStringLiteral("Writing Dali lamp settings...") : QStringLiteral("Reading Dali lamp settings..."),
                            write ? 0 : 500);
            if (write)
                dali.WriteLampSettings(index);
            else
                dali.ReadLampSettings(index);
            host.ShowStatus(&dali,
                            write ? QStringLiteral("Finished writing of Dali lamp settings!")
                                  : QStringLiteral("Finished reading of Dali lamp settings!"),
                            1000);
        },
        TCommandLogLine::TextAsGiven);
    if (!done)
        Host().ShowStatus(Host().SelectedConverter(),
                          write ? QStringLiteral("Error while writing Dali lamp settings!")
                                : QStringLiteral("Error while reading Dali lamp settings!"),
                          0);
    // Runs after a failure too, so the page shows whatever the lamp object holds by then.
    ShowDaliLamp(SelectedLamp());
}

void TDaliLampPage::actReadDaliLampSettingsExecute() { RunLampSettings(false); }
void TDaliLampPage::actWriteLampSettingsExecute() { RunLampSettings(true); }

// Sends one command to the address shown in the combo. The address is read before the command
// starts, so the lambda needs no widget.
void TDaliLampPage::SwitchLamp(int command)
{
    const int address = cmbDaliShortAdr->currentIndex();
    RunDeviceCommand(Host(), QStringLiteral("Switching dali lamp"), [address, command](TDeviceCommandHost&, TBaseConverter& converter) {
        auto& dali = dynamic_cast<TDaliConverter&>(converter);
        dali.OpenDali(false, true);
        dali.WriteCommand(ToShortAddress, address, uint32_t(command), 1);
    });
}

// The toolbar actions call SwitchLamp with the numbers in SwitchRows; these three methods repeat
// them, so a change has to be made in both places.
void TDaliLampPage::DALISwitchOnExecute() { SwitchLamp(5); }
void TDaliLampPage::DALISwitchMINExecute() { SwitchLamp(6); }
void TDaliLampPage::DALISwitchOffExecute() { SwitchLamp(0); }

void TDaliLampPage::Button36Click()
{
    Host().LowerAbortFlag();
    TDaliLamp& lamp = *SelectedDali().lamps->GetLamp(SelectedLampIndex());
    RunDeviceCommand(Host(), QStringLiteral("Query dali lamp level"), [&lamp](TDeviceCommandHost&, TBaseConverter& converter) {
        auto& dali = dynamic_cast<TDaliConverter&>(converter);
        dali.OpenDali(false, true);
        uint8_t level = 0;
        // 160 is the DALI command QUERY ACTUAL LEVEL. The answer is one byte, so -1 can stand for
        // no answer without clashing with a real level, 0 included.
        lamp.actual_level = dali.QueryValue(lamp.short_address, 160, &level) ? level : -1;
    });
    ShowDaliLamp(SelectedLamp());
}

// Cancelling, an empty answer and a number outside 0 to 255 leave the lamp unchanged without a
// message, whereas text that is not a whole number throws. Blanks around the number are accepted,
// so " 8 " sets type 8.
void TDaliLampPage::Button37Click()
{
    TDaliLamp& lamp = SelectedLamp();
    const std::optional<QString> answer = InputQuery(Host().DialogParent(), QStringLiteral("SET MANUAL DEVICE TYPE"),
                                                     QStringLiteral("Enter a new device type between 0 and 255"), QString());
    if (!answer || answer->isEmpty())
        return;
    bool ok = false;
    const int value = answer->trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(*answer));
    if (value < 0 || value > 255)
        return;
    lamp.SetDeviceType(value);
    // Redrawing also switches the device-type page, so entering 6 brings up the DT6 tabs at once.
    ShowDaliLamp(lamp);
}

// Sends three raw frames whose order matters: the value goes to the lamp's DTR, device type 6 is
// enabled, then the store command is sent. For address 5 the last frame is 5 << 9 = 0x0A00,
// combined with 0x1E4 to 0x0BE4: address byte 0x0B, command 0xE4.
void TDaliLampPage::Button38Click()
{
    const int address = cmbDaliShortAdr->currentIndex();
    // With nothing chosen the index is -1, which would set every bit of the frame below; it is
    // sent as 0 instead.
    const int fade = std::max(0, cbDT6FadeTime->currentIndex());
    RunDeviceCommand(Host(), QStringLiteral("Set dali fast fade time"), [address, fade](TDeviceCommandHost&, TBaseConverter& converter) {
        auto& dali = dynamic_cast<TDaliConverter&>(converter);
        dali.OpenDali(false, true);
        // 0xA3 is the DALI command that loads the DTR, with the value in the low byte: item 5
        // gives 0xA305.
        dali.WriteCommand(ToRawFrame, 0, uint32_t(0xA300 | fade), 1);
        // Enables device type 6 for the next command only, so no other frame may come between this
        // and the store command.
        dali.DirectCommand(0xC106, false, false);
        // STORE DTR AS FAST FADE TIME to the short address, sent twice as the standard asks.
        dali.WriteCommand(ToRawFrame, 0, uint32_t((address << 9) | 0x1E4), 2);
    });
    ShowDaliLamp(SelectedLamp());
}

// Hands the texts of the six edits to the selected lamp and runs no device command itself.
void TDaliLampPage::Button66Click()
{
    TDaliLamp& lamp = SelectedLamp();
    // The texts are matched by position: minimum, maximum, bus fault, power up, fade time, fade
    // rate. The callback receives the title first, while ShowErrorBox wants the text first, hence
    // the swap.
    ApplyLampParameterEntries(lamp,
                              {eDaliMin->text(), eDaliMax->text(), eDaliBusFault->text(), eDaliPowerUp->text(),
                               eDaliFadeTime->text(), eDaliFadeRate->text()},
                              [this](const QString& title, const QString& text) { ShowErrorBox(Host().DialogParent(), text, title); });
    // Puts the lamp's own values back in the edits, so an entry that was not taken over does not
    // stay on screen.
    ShowDaliLamp(lamp);
}
