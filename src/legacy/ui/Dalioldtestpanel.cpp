/*
 * Builds a test bench that sends single DALI commands through the selected gateway. The user picks
 * a destination and a function; each choice enables just the fields it needs, and the execute
 * button turns the checked items into a brightness level, a listed command or a raw command whose
 * answer is shown in hex. Radio button ids, list positions and the command table are tied together
 * by index, so their orders must change together. The constructor places everything at fixed
 * pixels, then spreads the rows, then widens the whole for broad fonts, and each of these steps
 * relies on the one before.
 */
#include "legacy/ui/Dalioldtestpanel.h"

#include "comm/ui/Devicecommand.h"
#include "comm/ui/Pagehost.h"
#include "dali/Daliconverter.h"
#include "platform/Exception.h"
#include "platform/Numbertext.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

// The command list is filled in this order and its current position indexes this table again on
// execution. Codes go out as they stand, scene n being 16 + n, so "Load scene 5" sends 21. The
// last two rows are markers instead: they switch to the raw command typed by the user. The size in
// the type must follow the number of rows, as a missing row would leave an entry with a null text.
const std::array<TDaliTestCommand, 27> DaliTestCommandCodes{{
    {"Switch off", 0},
    {"Dimm up", 1},
    {"Dimm down", 2},
    {"Step up", 3},
    {"Step down", 4},
    {"Set to max. brightness", 5},
    {"Set to min. brightness", 6},
    {"Step down and off", 7},
    {"On and step up", 8},
    {"Load scene 0", 16},
    {"Load scene 1", 17},
    {"Load scene 2", 18},
    {"Load scene 3", 19},
    {"Load scene 4", 20},
    {"Load scene 5", 21},
    {"Load scene 6", 22},
    {"Load scene 7", 23},
    {"Load scene 8", 24},
    {"Load scene 9", 25},
    {"Load scene 10", 26},
    {"Load scene 11", 27},
    {"Load scene 12", 28},
    {"Load scene 13", 29},
    {"Load scene 14", 30},
    {"Load scene 15", 31},
    {"Execute Command", DaliTestRawOnce},
    {"Execute Command 2x within 100ms", DaliTestRawTwice},
}};

namespace {

// Arc power levels of the first three function items.
constexpr uint8_t FixedLevels[] = {0, 128, 254};
// Ids of the function radio buttons. The ids below this one index FixedLevels directly, so a
// further fixed level needs this value, the next one and the captions moved along with it.
constexpr int FunctionLevelValue = 3;
constexpr int FunctionCommand = 4;
// Ids of the destination radio buttons, also cast to DaliDestination on execution, so the buttons
// must stay in the order of that enumeration. The third one, all lamps, needs no address and has
// no constant here.
constexpr int DestinationLamp = 0;
constexpr int DestinationGroup = 1;
// The last argument of WriteCommand, telling what the number before it means: 5 with LevelOffset
// is a brightness level, 5 with CommandOffset is "Set to max. brightness".
constexpr int LevelOffset = 0;
constexpr int CommandOffset = 1;

// The panel's layout in pixels inside the panel (left, top, width, height). A control that lies
// in a group box's area is the box's child, placed at the same spot of the panel.
template <class T>
T* Placed(T* widget, const char* name, int left, int top, int width, int height, const char* hint = nullptr)
{
    // The parent must be given to the widget's constructor, and a group box must have its own
    // position before its children are placed, because that position is subtracted here. An edit
    // at 360, 96 in the function box at 192, 8 ends up at 168, 88 inside the box.
    widget->setObjectName(QLatin1String(name));
    QRect at(left, top, width, height);
    if (auto* box = qobject_cast<QGroupBox*>(widget->parentWidget()))
        at.translate(-box->pos());
    widget->setGeometry(at);
    if (hint)
        widget->setToolTip(QLatin1String(hint));
    return widget;
}

// Entries count from 0 without gaps, so the current index is itself the lamp or group address.
QComboBox* NumberList(QWidget* parent, const char* name, int left, int top, int count, const char* hint)
{
    auto* combo = Placed(new QComboBox(parent), name, left, top, 65, 24, hint);
    for (int i = 0; i < count; ++i)
        combo->addItem(QString::number(i));
    return combo;
}

QLineEdit* Edit(QWidget* parent, const char* name, int left, int top, int width, int maxLength, const char* hint)
{
    auto* edit = Placed(new QLineEdit(parent), name, left, top, width, 21, hint);
    edit->setMaxLength(maxLength);
    // No lower than its text needs.
    edit->resize(width, std::max(21, edit->sizeHint().height()));
    return edit;
}

} // namespace

// Signals are connected only after the geometry is final, and the initial choices come last
// because setting them enables or disables fields that must exist by then.
TDaliOldTestPanel::TDaliOldTestPanel(TPageHost& host, QWidget* parent) : QWidget(parent), Host(host)
{
    setObjectName(QStringLiteral("DaliOldTestPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    DaliTestCaption = new QLabel(QStringLiteral("Test bench"), this);
    DaliTestCaption->setObjectName(QStringLiteral("DaliTestCaption"));
    DaliTestCaption->setFixedHeight(CaptionHeight);
    DaliTestCaption->setAutoFillBackground(true);
    DaliTestCaption->setStyleSheet(QStringLiteral("background-color: black; color: #e0e0e0; padding-left: 4px;"));
    QFont bold = DaliTestCaption->font();
    bold.setBold(true);
    DaliTestCaption->setFont(bold);
    DaliTestCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(DaliTestCaption);

    DaliTestPanel = new QWidget(this);
    DaliTestPanel->setObjectName(QStringLiteral("DaliTestPanel"));
    DaliTestPanel->setFixedHeight(PanelHeight);
    layout->addWidget(DaliTestPanel);
    QWidget* p = DaliTestPanel;

    // Tab order is creation order: destination, execute, group, lamp, function, brightness,
    // command, value, result.
    grpDaliDestination = Placed(new QGroupBox(QStringLiteral("Destination:"), p), "grpDaliDestination", 8, 8, 177,
                                105, "Select destionation for Dali command");
    Destinations = new QButtonGroup(this);
    const char* destinations[] = {"single lamp", "lamp group", "all lamps"};
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(QLatin1String(destinations[i]), grpDaliDestination);
        item->setObjectName(QStringLiteral("grpDaliDestination%1").arg(i));
        item->setGeometry(8, 18 + 32 * i, 96, 20);
        // The id is the position in the array, so SetDestinationIndex and DestinationIndex speak
        // of the same number.
        Destinations->addButton(item, i);
        DestinationItems[size_t(i)] = item;
    }
    btnDaliExectueTest = Placed(new QPushButton(QStringLiteral("&Execute!"), p), "btnDaliExectueTest", 8, 120, 113, 25);
    cmbDaliGroupAdr = NumberList(grpDaliDestination, "cmbDaliGroupAdr", 112, 56, 16, "Select lamp group address");
    cmbDaliLampAdr = NumberList(grpDaliDestination, "cmbDaliLampAdr", 112, 24, 64, "Select single lamp address");

    grpDaliFunction = Placed(new QGroupBox(QStringLiteral("Function:"), p), "grpDaliFunction", 192, 8, 441, 137,
                             "Select Dali function");
    Functions = new QButtonGroup(this);
    const char* functions[] = {"Set brightness to value 0", "Set brightness to value 128",
                               "Set brightness to value 254", "Set brightness to value:", "Execute command:"};
    for (int i = 0; i < 5; ++i) {
        auto* item = new QRadioButton(QLatin1String(functions[i]), grpDaliFunction);
        item->setObjectName(QStringLiteral("grpDaliFunction%1").arg(i));
        // Items 3 and 4 end where their edit and list begin.
        const int widths[] = {240, 240, 240, 360 - 192 - 8, 336 - 192 - 8};
        item->setGeometry(8, 16 + 24 * i, widths[i], 20);
        Functions->addButton(item, i);
        FunctionItems[size_t(i)] = item;
    }
    QWidget* f = grpDaliFunction;
    txtDaliBrightness = Edit(f, "txtDaliBrightness", 360, 96, 41, 3, "Choose brightness value [0 to 254]");
    // The list ends where the value edit begins.
    cmbDaliCommand = Placed(new QComboBox(f), "cmbDaliCommand", 336, 120, 528 - 336, 24, "Select Dali Command");
    for (const TDaliTestCommand& c : DaliTestCommandCodes)
        cmbDaliCommand->addItem(QLatin1String(c.Text));
    DALICmdValue = Edit(f, "DALICmdValue", 528, 120, 49, 10, "Choose command value 0xXX");
    DALIResult = Edit(f, "DALIResult", 580, 120, 45, 10, "DALI Result");

    // Both groups lay out their rows alike inside the room their frame leaves (below its
    // title): the first row a small margin below the title, the last as far above the lower
    // edge, the rows evenly between, each row's controls sharing its middle.
    const auto layOutRows = [](QGroupBox* group, const std::vector<std::vector<QWidget*>>& rows) {
        constexpr int margin = 2;
        const auto rowHeight = [](const std::vector<QWidget*>& row) {
            int height = 0;
            for (QWidget* w : row)
                height = std::max(height, w->height());
            return height;
        };
        const QRect room = group->contentsRect();
        const int firstTop = room.top() + margin;
        // QRect::bottom() is the last pixel inside the rectangle, one less than top plus height,
        // hence the added 1.
        const int lastTop = room.bottom() - margin - rowHeight(rows.back()) + 1;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int top = firstTop + (lastTop - firstTop) * int(i) / int(rows.size() - 1);
            for (QWidget* w : rows[i])
                w->move(w->x(), top + (rowHeight(rows[i]) - w->height()) / 2);
        }
    };
    layOutRows(grpDaliDestination, {{DestinationItems[0], cmbDaliLampAdr},
                                    {DestinationItems[1], cmbDaliGroupAdr},
                                    {DestinationItems[2]}});
    layOutRows(grpDaliFunction, {{FunctionItems[0]}, {FunctionItems[1]}, {FunctionItems[2]},
                                 {FunctionItems[3], txtDaliBrightness},
                                 {FunctionItems[4], cmbDaliCommand, DALICmdValue, DALIResult}});

    // A font wider than the one the layout was made for widens the panel: every left and right
    // edge moves by the factor the widest caption needs, so no caption is cut and what lay side
    // by side still does. The heights stay.
    const QList<QAbstractButton*> captioned = p->findChildren<QAbstractButton*>();
    // The search is recursive, so the radio buttons inside both boxes count as well as the execute
    // button. A caption needing 120 pixels in a button 96 wide asks for 121 / 96, about 1.26, and
    // the largest such factor applies to the whole panel.
    for (QAbstractButton* b : captioned)
        if (b->sizeHint().width() > b->width())   // one pixel more: the edges are rounded
            Scale = std::max(Scale, double(b->sizeHint().width() + 1) / b->width());
    const QList<QWidget*> placed{grpDaliDestination, cmbDaliGroupAdr, cmbDaliLampAdr,
                                 grpDaliFunction, txtDaliBrightness, cmbDaliCommand, DALICmdValue, DALIResult};
    for (QWidget* w : placed + QList<QWidget*>(captioned.begin(), captioned.end())) {
        const QRect at = w->geometry();
        const int left = qRound(at.left() * Scale);
        // Both edges are scaled and rounded, not the width, so controls that touched still touch:
        // item 4's right edge and the command list's left edge are both 144 and round to the same
        // pixel. The 1 is added because QRect::right() is the last pixel inside.
        w->setGeometry(left, at.top(), qRound((at.right() + 1) * Scale) - left, at.height());
    }
    // The right edge of the function box plus a margin of 8, 641 pixels before scaling.
    DaliTestPanel->setMinimumWidth(qRound((192 + 441 + 8) * Scale));

    connect(Destinations, &QButtonGroup::idClicked, this, [this] { grpDaliDestinationClick(); });
    connect(Functions, &QButtonGroup::idClicked, this, [this] { grpDaliFunctionClick(); });
    connect(btnDaliExectueTest, &QPushButton::clicked, this,
            [this] { Host.RunCommand([this] { btnDaliExectueTestClick(); }); });

    SetDestinationIndex(0);
    SetFunctionIndex(0);
    txtDaliBrightness->setText(QStringLiteral("254"));
    DALICmdValue->setText(QStringLiteral("254"));
    // Filling an empty combo box selects its first entry by itself, so the selection is cleared
    // explicitly; executing a command then asks the user to choose one.
    cmbDaliCommand->setCurrentIndex(-1);
}

// Qt reports -1 when no button is checked, which the execute handler has to cope with.
int TDaliOldTestPanel::DestinationIndex() const { return Destinations->checkedId(); }
int TDaliOldTestPanel::FunctionIndex() const { return Functions->checkedId(); }

// setChecked does not emit idClicked, so the click handler is called by hand to bring the enabled
// fields in line. The index is not checked and must be 0 to 2.
void TDaliOldTestPanel::SetDestinationIndex(int index)
{
    DestinationItems[size_t(index)]->setChecked(true);
    grpDaliDestinationClick();
}

// Works like SetDestinationIndex, for an index from 0 to 4.
void TDaliOldTestPanel::SetFunctionIndex(int index)
{
    FunctionItems[size_t(index)]->setChecked(true);
    grpDaliFunctionClick();
}

// Unlike the state after construction, this leaves the first command, "Switch off", selected.
// Fields that the two setters disable still take their new values.
void TDaliOldTestPanel::Reset()
{
    SetDestinationIndex(0);
    cmbDaliLampAdr->setCurrentIndex(0);
    cmbDaliGroupAdr->setCurrentIndex(0);
    SetFunctionIndex(0);
    txtDaliBrightness->setText(QStringLiteral("254"));
    DALICmdValue->setText(QStringLiteral("0x00"));
    DALIResult->clear();
    cmbDaliCommand->setCurrentIndex(0);
}

// For all lamps neither address list is enabled.
void TDaliOldTestPanel::grpDaliDestinationClick()
{
    cmbDaliLampAdr->setEnabled(DestinationIndex() == DestinationLamp);
    cmbDaliGroupAdr->setEnabled(DestinationIndex() == DestinationGroup);
}

void TDaliOldTestPanel::grpDaliFunctionClick()
{
    txtDaliBrightness->setEnabled(FunctionIndex() == FunctionLevelValue);
    const bool command = FunctionIndex() == FunctionCommand;
    for (QWidget* w : std::initializer_list<QWidget*>{cmbDaliCommand, DALICmdValue, DALIResult})
        w->setEnabled(command);
}

// Each branch checks its input before it opens the gateway, so a refused entry sends nothing.
// Without a checked function no branch applies and nothing is sent either.
void TDaliOldTestPanel::btnDaliExectueTestClick()
{
    // The panel sits on the DALI gateway page only, but the selection is the tree's: anything
    // but a DALI gateway gets nothing sent.
    auto* gateway = dynamic_cast<TDaliConverter*>(Host.SelectedConverter());
    if (!gateway)
        throw Exception(QStringLiteral("No DALI gateway selected!"));
    // Set inside the lambda and read once RunModuleCommand has returned, so the focus moves to the
    // brightness field only after the refusal has been dealt with.
    bool brightnessRefused = false;
    RunModuleCommand(Host, *gateway, [&] {
        // With no destination checked, -1 is raised to 0 and the single lamp is addressed.
        const DaliDestination destination = DaliDestination(std::max(DestinationIndex(), 0));
        const int function = FunctionIndex();
        int address = 0;
        if (destination == DestinationLamp)
            address = cmbDaliLampAdr->currentIndex();
        else if (destination == DestinationGroup)
            address = cmbDaliGroupAdr->currentIndex();
        if (function >= 0 && function < FunctionLevelValue) {
            gateway->Open();
            gateway->WriteCommand(destination, address, FixedLevels[function], LevelOffset);
        } else if (function == FunctionLevelValue) {
            // Text that is not a number becomes -1 and so fails the same range check as a level
            // that is too small or too large.
            const int32_t level = StrToIntDef(txtDaliBrightness->text(), -1);
            if (level < 0 || level > 254) {
                brightnessRefused = true;
                throw Exception(QStringLiteral("Lamp brightness has to be between 0 and 254!"));
            }
            gateway->Open();
            gateway->WriteCommand(destination, address, uint32_t(level), LevelOffset);
        } else if (function == FunctionCommand) {
            const int item = cmbDaliCommand->currentIndex();
            if (item < 0 || item >= int(DaliTestCommandCodes.size()))
                throw Exception(QStringLiteral("Please choose a Dali command!"));
            const uint8_t code = DaliTestCommandCodes[size_t(item)].Code;
            // A raw command carries its own addressing: the destination and address chosen above
            // are not passed on.
            if (code == DaliTestRawOnce || code == DaliTestRawTwice) {
                const int32_t value = StrToInt(DALICmdValue->text());
                // Cleared before the gateway is opened, so a command that fails leaves no earlier
                // answer standing as if it were its own.
                DALIResult->clear();
                gateway->Open();
                const int answer = gateway->DirectCommand(uint16_t(value), code == DaliTestRawTwice, true);
                // Four digits, padded with zeros; only the digits are put in upper case, so the
                // prefix keeps its small x. An answer of 255 shows as 0x00FF, and -1 as 0xFFFF.
                DALIResult->setText(QStringLiteral("0x") +
                                    QStringLiteral("%1").arg(uint16_t(answer), 4, 16, QLatin1Char('0')).toUpper());
            } else {
                gateway->Open();
                gateway->WriteCommand(destination, address, code, CommandOffset);
            }
        }
    });
    if (brightnessRefused)
        txtDaliBrightness->setFocus();
    // Asks the host for the selection again instead of using the gateway pointer taken before the
    // command ran.
    Host.ShowConverterInfo(Host.SelectedConverter());
}
