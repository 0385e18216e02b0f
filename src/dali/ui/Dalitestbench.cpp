// The DALI gateway page's frame test bench (tab "Test Bench DALI 1.0+2.0"): single forward
// frames, command-table rows and N-bit frames to a lamp, a group or all lamps, with its log, and
// the level pulse of a lamp or group.
#include "dali/ui/Dalipage.h"

#include "comm/Devicesession.h"
#include "comm/Uipulse.h"
#include "dali/Daliconverter.h"
#include "dali/Dalipagedata.h"
#include "dali/ui/Dalipageparts.h"
#include "platform/Edition.h"
#include "platform/Exception.h"
#include "platform/Localtime.h"
#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The frame options and their bit counts (0: the count of csDALIBits).
struct TFrameOption {
    // Has to equal the object name the radio button gets in BuildTestBenchTab, because
    // Button41Click finds the button again through findChild with this text.
    const char* Name;
    const char* Caption;
    int Bits;
};
// BuildTestBenchTab depends on the order of these rows: it assigns frames[0] to rbSendDALI24 and
// so on up to frames[4] for rbSendDALIN, and its loop that presets the bit count leaves out the
// last row. A further option with a fixed count therefore goes before the last row, with the
// assignments moved along.
constexpr TFrameOption kFrameOptions[] = {
    {"rbSendDALI24", "Send 24 Bit DALI frame", 24}, {"rbSendDALI25", "Send 25 Bit eDALI frame", 25},
    {"rbSendDALI28", "Send 28 Bit DALI frame", 28}, {"rbSendDALI8", "Send 8 Bit DALI/DSI frame", 8},
    {"rbSendDALIN", "Send n Bit DALI frame", 0},
};

// Creates an entry owned by its parent. maxLength counts characters: 3 is enough for "254", 10 for
// "0x" and eight hex digits. Without a hint the tool tip text is empty.
QLineEdit* Entry(QWidget* parent, const char* name, const QString& text, int maxLength, const QString& hint = {})
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    e->setToolTip(hint);
    return e;
}

} // namespace

// Creates the widgets, lays them out, connects them and finally applies the enabling rule. The
// other test bench methods dereference the member pointers set here, so this has to run before
// them.
void TDaliPage::BuildTestBenchTab()
{
    QWidget* parent = TabDALITestBench;
    auto* layout = new QVBoxLayout(parent);
    auto* top = new QHBoxLayout;

    // The three destinations, each with its send button.
    auto* targets = new QVBoxLayout;
    // Builds one destination box and returns it with its send button. The box's layout is a grid
    // with the button in cell (0,0) and the hint across row 1; the caller puts its address combo
    // into (0,1) and its pulse box into row 2. That the layout is a QGridLayout is what the
    // static_casts below rely on.
    auto destination = [&](const char* name, const char* caption, const char* button, const char* buttonCaption,
                           const char* label) {
        auto* box = Named(new QGroupBox(QLatin1String(caption), parent), name);
        auto* g = new QGridLayout(box);
        auto* b = Named(new QPushButton(QLatin1String(buttonCaption), box), button);
        g->addWidget(b, 0, 0);
        // The hint wraps: the destinations share the tab's width with the function box.
        auto* hint = new QLabel(QLatin1String(label), box);
        hint->setWordWrap(true);
        g->addWidget(hint, 1, 0, 1, 3);
        targets->addWidget(box);
        return std::pair{box, b};
    };
    auto [single, b10] = destination("GroupBox24", "DALI single lamp", "Button10", "&Single lamp",
                                     "Select DALI short address of lamp in the range of 1 to 64");
    Button10 = b10;
    cmbDaliShortAdr = AddCombo(single, "cmbDaliLampAdr");
    // SendTest and the pulse take the lamp from the index of this combo, not from its text, so the
    // order of the items decides which lamp is addressed.
    cmbDaliShortAdr->addItems(DaliShortAddressItems());
    cmbDaliShortAdr->setToolTip(QStringLiteral("DALI short address of lamp in the range of 1 to 64"));
    cbDALIPulseSA = Named(new QCheckBox(QStringLiteral("Pulse lamp"), single), "cbDALIPulseSA");
    static_cast<QGridLayout*>(single->layout())->addWidget(cmbDaliShortAdr, 0, 1);
    // The pulse box under the hint: beside the send button the box would be too wide for the
    // function box to fit beside it.
    static_cast<QGridLayout*>(single->layout())->addWidget(cbDALIPulseSA, 2, 0, 1, 3);
    auto [group, b11] = destination("GroupBox25", "DALI lamp group", "Button11", "Lamp &group",
                                    "Select DALI lamp group in the range of 1 to 16");
    Button11 = b11;
    cmbDaliGroupAdr = AddCombo(group, "cmbDaliGroupAdr");
    // The caption is one higher than the item index, and the index is what goes into the target:
    // group "1" is sent as 0, group "16" as 15.
    for (int g = 1; g <= 16; ++g)
        cmbDaliGroupAdr->addItem(QString::number(g));
    cmbDaliGroupAdr->setToolTip(QStringLiteral("DALI lamp group in the range of 1 to 16"));
    cbDALIPulseGA = Named(new QCheckBox(QStringLiteral("Pulse lamp group"), group), "cbDALIPulseGA");
    static_cast<QGridLayout*>(group->layout())->addWidget(cmbDaliGroupAdr, 0, 1);
    static_cast<QGridLayout*>(group->layout())->addWidget(cbDALIPulseGA, 2, 0, 1, 3);
    auto [all, b12] = destination("GroupBox26", "DALI all lamps", "Button12", "&All lamps",
                                  "Send to all connected DALI lamps with broadcast  protocol");
    Button12 = b12;
    (void)all;
    Button13 = Named(new QPushButton(QStringLiteral("Clear log"), parent), "Button13");
    targets->addWidget(Button13, 0, Qt::AlignLeft);
    targets->addStretch(1);
    top->addLayout(targets);

    // The function and frame options with their entries.
    auto* function = Named(new QGroupBox(QStringLiteral("Function:"), parent), "grpDaliFunction");
    auto* f = new QGridLayout(function);
    // Makes an option button as a child of the function box. The frame options are made this way
    // too and move into the N bit box when they are added to its layout.
    auto radio = [&](const char* name, const char* caption) {
        return Named(new QRadioButton(QLatin1String(caption), function), name);
    };
    rbDALIBrightness0 = radio("rbDALIBrightness0", "Set brightness to 0 (0.0%)");
    rbDALIBrightness128 = radio("rbDALIBrightness128", "Set brightness to 128 (50.0%)");
    rbDALIBrightness254 = radio("rbDALIBrightness254", "Set brightness to 254 (100.0%)");
    rbDALIBrightnessValue = radio("rbDALIBrightnessValue", "Set brightness to xx (yy.y%)");
    rbDALIExecCmd = radio("rbDALIExecCmd", "Execute command");
    // The same starting option that ResetTestBench restores.
    rbDALIBrightness0->setChecked(true);
    txtDaliBrightness = Entry(function, "txtDaliBrightness", QStringLiteral("254"), 3);
    txtDaliBrightnessBar = Named(new QSlider(Qt::Horizontal, function), "txtDaliBrightnessBar");
    // The same limits that SendTest checks for the typed level, so the bar cannot reach 255.
    txtDaliBrightnessBar->setRange(0, 254);
    txtDaliBrightnessBar->setValue(254);
    txtDaliBrightnessBar->setTickInterval(10);
    txtDaliBrightnessBar->setTickPosition(QSlider::TicksBelow);
    cmbDaliCommand = AddCombo(function, "cmbDaliCommand");
    cmbDaliCommand->setToolTip(QStringLiteral("Select Dali Command"));
    // Wide enough for the longer command names at the window widths users have; the drop-down
    // shows every name whole.
    cmbDaliCommand->setMinimumContentsLength(16);
    cmbDaliCommand->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FillDaliCommandList();
    const QString valueHint = QStringLiteral("Choose command value 0xXX");
    cbDALIuseDTR = Named(new QCheckBox(QStringLiteral("DTR="), function), "cbDALIuseDTR");
    cbDALIuseDTR1 = Named(new QCheckBox(QStringLiteral("DTR1="), function), "cbDALIuseDTR1");
    cbDALIuseDTR2 = Named(new QCheckBox(QStringLiteral("DTR2="), function), "cbDALIuseDTR2");
    eDALIuseDTR = Entry(function, "eDALIuseDTR", QStringLiteral("254"), 10, valueHint);
    eDALIuseDTR1 = Entry(function, "eDALIuseDTR1", QStringLiteral("254"), 10, valueHint);
    eDALIuseDTR2 = Entry(function, "eDALIuseDTR2", QStringLiteral("254"), 10, valueHint);
    eDALI8BitValue = Entry(function, "eDALI8BitValue", QString(), 10, valueHint);
    DALIResult = Entry(function, "DALIResult", QString(), 10, QStringLiteral("DALI Result"));
    eDALIShortAddress = Named(new QSpinBox(function), "eDALIShortAddress");
    eDALIShortAddress->setRange(1, 64);

    // r is the current grid row. It is advanced by the last widget of a row, or by a statement of
    // its own after the DTR/DTR1 row, so a widget added behind an r++ lands one row lower.
    int r = 0;
    f->addWidget(rbDALIBrightness0, r++, 0, 1, 2);
    f->addWidget(rbDALIBrightness128, r++, 0, 1, 2);
    f->addWidget(rbDALIBrightness254, r++, 0, 1, 2);
    f->addWidget(rbDALIBrightnessValue, r, 0);
    f->addWidget(txtDaliBrightness, r, 1);
    f->addWidget(txtDaliBrightnessBar, r++, 2, 1, 4);
    f->addWidget(rbDALIExecCmd, r, 0);
    f->addWidget(cmbDaliCommand, r++, 1, 1, 5);
    f->addWidget(cbDALIuseDTR, r, 1);
    f->addWidget(eDALIuseDTR, r, 2);
    f->addWidget(cbDALIuseDTR1, r, 3);
    f->addWidget(eDALIuseDTR1, r, 4);
    r++;
    f->addWidget(cbDALIuseDTR2, r, 1);
    f->addWidget(eDALIuseDTR2, r, 2);
    f->addWidget(new QLabel(QStringLiteral("Short address"), function), r, 3);
    f->addWidget(eDALIShortAddress, r++, 4);
    f->addWidget(new QLabel(QStringLiteral("8 bit Value"), function), r, 1);
    f->addWidget(eDALI8BitValue, r, 2);
    f->addWidget(new QLabel(QStringLiteral("8 bit answer"), function), r, 3);
    f->addWidget(DALIResult, r++, 4);

    // Sized from the table, so the loops below follow its length; the assignments to the members
    // are by fixed index.
    std::array<QRadioButton*, std::size(kFrameOptions)> frames{};
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = radio(kFrameOptions[i].Name, kFrameOptions[i].Caption);
    rbSendDALI24 = frames[0];
    rbSendDALI25 = frames[1];
    rbSendDALI28 = frames[2];
    rbSendDALI8 = frames[3];
    rbSendDALIN = frames[4];
    // Ten characters hold at most "0x" and eight digits, that is 32 bits, matching the upper end
    // of csDALIBits and the first check in Button41Click.
    eDALITxFrame = Entry(function, "eDALITxFrame", QStringLiteral("0x00000000"), 10);
    csDALIBits = Named(new QSpinBox(function), "csDALIBits");
    // Starting at 1 keeps the count from being 0, which Button41Click uses to mean that no frame
    // option is checked.
    csDALIBits->setRange(1, 32);
    cbDALIrepeat = Named(new QCheckBox(QStringLiteral("Repeat frame within 100ms"), function), "cbDALIrepeat");
    auto* nbit = Named(new QGroupBox(QStringLiteral("DALI N bit frame"), function), "GroupBox38");
    auto* n = new QGridLayout(nbit);
    // Two options to a row: index 0 goes to (0,0), index 1 to (0,1) and index 4 to (2,0). Row 3 is
    // taken by the frame entry, so there is room for six options before the rows below have to
    // move.
    for (size_t i = 0; i < frames.size(); ++i)
        n->addWidget(frames[i], int(i / 2), int(i % 2));
    n->addWidget(new QLabel(QStringLiteral("DALI frame (0xHHHHHHHH)"), nbit), 3, 0);
    n->addWidget(eDALITxFrame, 3, 1);
    n->addWidget(new QLabel(QStringLiteral("Bits"), nbit), 4, 0);
    n->addWidget(csDALIBits, 4, 1);
    n->addWidget(cbDALIrepeat, 5, 0, 1, 2);
    n->addWidget(Named(new QLabel(QStringLiteral("Sends a N bit DALI special frame "), nbit), "Label172"), 6, 0, 1, 2);
    Button41 = Named(new QPushButton(QStringLiteral("Send &N bit DALI frame"), nbit), "Button41");
    n->addWidget(Button41, 7, 0, 1, 2);
    f->addWidget(nbit, r++, 0, 1, 6);
    // The ten options are one choice, though the frame options sit in a box of their own.
    auto* options = new QButtonGroup(function);
    // Radio buttons exclude one another by themselves just among children of the same parent. The
    // shared group makes a click on rbSendDALI24 also release rbDALIBrightness0, and SendTest and
    // Button41Click both count on a single checked option.
    for (QRadioButton* b : {rbDALIBrightness0, rbDALIBrightness128, rbDALIBrightness254, rbDALIBrightnessValue,
                            rbDALIExecCmd, rbSendDALI24, rbSendDALI25, rbSendDALI28, rbSendDALI8, rbSendDALIN})
        options->addButton(b);
    f->setColumnStretch(5, 1);
    top->addWidget(function, 1);
    layout->addLayout(top);

    LogDALI10 = Named(new QPlainTextEdit(parent), "LogDALI10");
    LogDALI10->setReadOnly(true);
    LogDALI10->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogDALI10->setMinimumHeight(120);
    layout->addWidget(LogDALI10, 1);

    connect(Button10, &QPushButton::clicked, this, [this] { SendTest(TDaliTarget::Lamp); });
    connect(Button11, &QPushButton::clicked, this, [this] { SendTest(TDaliTarget::Group); });
    connect(Button12, &QPushButton::clicked, this, [this] { SendTest(TDaliTarget::All); });
    connect(Button13, &QPushButton::clicked, LogDALI10, &QPlainTextEdit::clear);
    connect(Button41, &QPushButton::clicked, this, [this] { Button41Click(); });
    // clicked comes from the user and not from setChecked, so code that changes the option itself,
    // as ResetTestBench does, has to call ApplyEnablingRule afterwards.
    for (QRadioButton* b : {rbDALIBrightness0, rbDALIBrightness128, rbDALIBrightness254, rbDALIBrightnessValue,
                            rbDALIExecCmd, rbSendDALIN})
        connect(b, &QRadioButton::clicked, this, [this] { ApplyEnablingRule(); });
    // The bound i + 1 leaves out rbSendDALIN, which has no count of its own: choosing it keeps the
    // count the user has set, while choosing rbSendDALI25 puts 25 into csDALIBits. The count is
    // copied into the lambda because i is gone when the click comes.
    for (size_t i = 0; i + 1 < frames.size(); ++i)
        connect(frames[i], &QRadioButton::clicked, this, [this, bits = kFrameOptions[i].Bits] {
            ApplyEnablingRule();
            csDALIBits->setValue(bits);
        });
    // The bar and the entry follow each other; the guard keeps an entry that is no number as
    // the user typed it.
    connect(txtDaliBrightnessBar, &QSlider::valueChanged, this, [this](int value) {
        // Typing "12" raises the flag, moves the bar to 12, and this handler leaves the text
        // alone. Moving the bar to 12 finds the flag down and writes "12"; the entry then sets the
        // bar to the value it already has, for which Qt sends no further signal.
        if (!txtDaliBrightness->property("following").toBool())
            txtDaliBrightness->setText(QString::number(value));
    });
    connect(txtDaliBrightness, &QLineEdit::textChanged, this, [this](const QString& text) {
        txtDaliBrightness->setProperty("following", true);
        // A negative result of DaliLevelEntry puts the bar at 0, and the slider's range holds
        // larger numbers at 254. The typed text stays as it is, and SendTest checks it again
        // before sending.
        txtDaliBrightnessBar->setValue(std::max(0, DaliLevelEntry(text)));
        txtDaliBrightness->setProperty("following", false);
    });
    // activated reports a choice by the user, also when the same row is chosen again;
    // setCurrentIndex in ResetTestBench does not trigger it.
    connect(cmbDaliCommand, &QComboBox::activated, this, [this] { cmbDaliCommandChange(); });
    connect(eDALIShortAddress, &QSpinBox::valueChanged, this, [this] { eDALIShortAddressChange(); });
    connect(csDALIBits, &QSpinBox::valueChanged, this, [this] { eDALIShortAddressChange(); });
    connect(cbDALIPulseSA, &QCheckBox::clicked, this, [this] { cbDALIPulseClick(cbDALIPulseSA); });
    connect(cbDALIPulseGA, &QCheckBox::clicked, this, [this] { cbDALIPulseClick(cbDALIPulseGA); });
    // Comes last because the rule reads and switches widgets from the whole tab, which must exist
    // by now.
    ApplyEnablingRule();
}

// Item n of the combo has to be row n of the command table, since cmbDaliCommandChange and
// SendTest index the table with the combo's current index. For that reason no row may be skipped
// or sorted here.
void TDaliPage::FillDaliCommandList()
{
    cmbDaliCommand->clear();
    int rows = 0;
    for (const DaliCommandEntry& row : DaliCommandTable()) {
        // A row with command -1 ends the table and gets no item; the second condition limits the
        // list to 1000 items.
        if (row.command == -1 || rows >= 1000)
            break;
        cmbDaliCommand->addItem(DaliCommandItemText(row));
        ++rows;
    }
}

// Brings the choices back to their starting values. The enabling rule is called explicitly because
// setChecked does not emit clicked. Setting the level text also moves the bar to 254 through the
// textChanged connection.
void TDaliPage::ResetTestBench()
{
    cmbDaliShortAdr->setCurrentIndex(0);
    cmbDaliGroupAdr->setCurrentIndex(0);
    rbDALIBrightness0->setChecked(true);
    ApplyEnablingRule();
    txtDaliBrightness->setText(QStringLiteral("254"));
    DALIResult->clear();
    cmbDaliCommand->setCurrentIndex(0);
}

// Derives the enabled widgets from the checked option alone: the level entry, the command widgets
// or the frame widgets. "Execute command" enables the whole command set at once;
// cmbDaliCommandChange then narrows it when the user picks a command.
void TDaliPage::ApplyEnablingRule()
{
    txtDaliBrightness->setEnabled(rbDALIBrightnessValue->isChecked());
    const bool command = rbDALIExecCmd->isChecked();
    // The list type is spelled out because the pointers have different classes, from which the
    // compiler could not deduce a common element type.
    for (QWidget* w : std::initializer_list<QWidget*>{DALIResult, cmbDaliCommand, cbDALIuseDTR, cbDALIuseDTR1,
                                                      cbDALIuseDTR2, eDALIuseDTR, eDALIuseDTR1, eDALIuseDTR2,
                                                      eDALIShortAddress, eDALI8BitValue})
        w->setEnabled(command);
    const bool frame = rbSendDALI24->isChecked() || rbSendDALI25->isChecked() || rbSendDALI28->isChecked() ||
                       rbSendDALI8->isChecked() || rbSendDALIN->isChecked();
    eDALITxFrame->setEnabled(frame);
    csDALIBits->setEnabled(frame);
    cbDALIrepeat->setEnabled(frame);
}

// Presets the inputs from the flags of the chosen row: the DTR boxes are ticked or cleared, and
// the value and answer entries are enabled as the row needs them. The user can still change the
// DTR boxes before sending, and SendTest goes by the boxes, not by these flags.
void TDaliPage::cmbDaliCommandChange()
{
    const int index = cmbDaliCommand->currentIndex();
    if (index < 0 || index >= cmbDaliCommand->count())
        return;
    // The combo index is the table index, as FillDaliCommandList adds the rows from the start
    // without gaps.
    const DaliCommandEntry& row = DaliCommandTable()[size_t(index)];
    cbDALIuseDTR->setChecked(row.useDtr == 1);
    cbDALIuseDTR1->setChecked(row.useDtr1 == 1);
    cbDALIuseDTR2->setChecked(row.useDtr2 == 1);
    // The short address is just a way to fill the 8 bit value, through eDALIShortAddressChange, so
    // both are switched together.
    eDALIShortAddress->setEnabled(row.needsValue == 1);
    eDALI8BitValue->setEnabled(row.needsValue == 1);
    DALIResult->setEnabled(row.answer == 1);
}

void TDaliPage::eDALIShortAddressChange() { eDALI8BitValue->setText(DaliShortAddressByteText(eDALIShortAddress->value())); }

// Puts the newest line on top. A cursor of its own on the document can insert although the view is
// read-only, and it leaves the user's text cursor out of it.
void TDaliPage::AddLogLine(const QString& text)
{
    const QString line = DaliLogStamp(LocalNow()) + text;
    QTextCursor cursor(LogDALI10->document());
    cursor.movePosition(QTextCursor::Start);
    // The line break follows the new line and so separates it from the older text; into an empty
    // log it is left out, which avoids a blank line at the end.
    cursor.insertText(LogDALI10->document()->isEmpty() ? line : line + QLatin1Char('\n'));
}

// Sends the chosen level or command to one lamp, one group or all lamps. The work runs inside
// RunDaliCommand, which hands over the gateway. Inputs are checked before OpenDali in each branch
// that has some, so a refused entry leaves without opening or sending.
void TDaliPage::SendTest(TDaliTarget::TKind kind)
{
    // Lamp and group are zero-based combo indexes: the first item gives 0. For all lamps the index
    // is a plain 0.
    const TDaliTarget target{kind, kind == TDaliTarget::Lamp    ? cmbDaliShortAdr->currentIndex()
                                   : kind == TDaliTarget::Group ? cmbDaliGroupAdr->currentIndex()
                                                                : 0};
    const auto log = [this](const QString& text) { AddLogLine(text); };
    // Set before the exception is thrown, so that the code after RunDaliCommand can tell a refused
    // level from other failures and put the focus into the entry.
    bool levelRefused = false;
    RunDaliCommand([&](TDaliConverter& gateway) {
        // The fixed options carry their level here; each sends and returns at once, so the code
        // below is reached just for a typed level, a command or a frame option.
        const std::pair<QRadioButton*, int> levels[] = {
            {rbDALIBrightness0, 0}, {rbDALIBrightness128, 128}, {rbDALIBrightness254, 254}};
        for (const auto& [option, level] : levels)
            if (option->isChecked()) {
                gateway.OpenDali(false, false);
                DaliSendLevel(gateway, target, level, true, log);
                return;
            }
        if (rbDALIBrightnessValue->isChecked()) {
            const int level = DaliLevelEntry(txtDaliBrightness->text());
            // Covers the negative result of an entry without a usable number as well as numbers
            // above 254: 254 passes, 255 is refused.
            if (level < 0 || level > 254) {
                levelRefused = true;
                throw Exception(QStringLiteral("Lamp brightness has to be between 0 and 254!"));
            }
            gateway.OpenDali(false, false);
            DaliSendLevel(gateway, target, level, false, log);
            return;
        }
        // With a frame option checked the destination buttons send nothing; such frames go out
        // through Button41Click.
        if (!rbDALIExecCmd->isChecked())
            return;
        // Without a chosen row there is nothing to send.
        const int index = cmbDaliCommand->currentIndex();
        if (index < 0 || index >= cmbDaliCommand->count())
            return;
        const DaliCommandEntry& row = DaliCommandTable()[size_t(index)];
        TDaliRowInputs inputs;
        // Ties each check box to its entry and to its field in inputs. Value is a reference, so
        // storing into it fills inputs directly.
        const struct {
            QCheckBox* Box;
            QLineEdit* Entry;
            std::optional<uint8_t>& Value;
            const char* Name;
        } dtrs[] = {{cbDALIuseDTR, eDALIuseDTR, inputs.Dtr, "DTR"},
                    {cbDALIuseDTR1, eDALIuseDTR1, inputs.Dtr1, "DTR1"},
                    {cbDALIuseDTR2, eDALIuseDTR2, inputs.Dtr2, "DTR2"}};
        for (const auto& dtr : dtrs) {
            // An unticked register keeps its empty optional, which tells it apart from a register
            // that is to be loaded with 0.
            if (!dtr.Box->isChecked())
                continue;
            dtr.Value = DaliByteEntry(dtr.Entry->text());
            if (!dtr.Value) {
                const QString name = QLatin1String(dtr.Name);
                ShowErrorBox(Host().DialogParent(), QStringLiteral("Need 0..255 or 0x00 to 0xFF for %1 register!").arg(name),
                             QStringLiteral("%1 REGISTER ERROR").arg(name));
                return;
            }
        }
        // The 8 bit value is read just for rows that need one, so a leftover text in the entry
        // does not block other commands.
        if (row.needsValue == 1) {
            const auto value = DaliByteEntry(eDALI8BitValue->text());
            if (!value) {
                ShowErrorBox(Host().DialogParent(), QStringLiteral("Need 0..255 or 0x00 to 0xFF for 8 bit value!"),
                             QStringLiteral("8 BIT VALUE ERROR"));
                return;
            }
            inputs.Value = *value;
        }
        gateway.OpenDali(false, false);
        DaliSendRow(gateway, target, row, inputs, log);
    });
    if (levelRefused)
        txtDaliBrightness->setFocus();
}

// Sends the typed frame with the bit count of the checked frame option. It has no destination of
// its own: address bits, if the frame needs them, are part of the typed value.
void TDaliPage::Button41Click()
{
    RunDaliCommand([this](TDaliConverter& gateway) {
        const QString text = eDALITxFrame->text();
        // First check against the widest frame of 32 bits, made before the option is looked at, so
        // an unusable text is reported in either case.
        if (!DaliFrameValue(text, 32)) {
            ShowErrorBox(Host().DialogParent(), QStringLiteral("Need valid value to trans mit DALI frame!"),
                         QStringLiteral("VALUE ERROR"));
            return;
        }
        // Stays 0 when none of the frame options is checked, for example with "Set brightness to
        // 0" chosen; the click then sends nothing.
        int bits = 0;
        for (const TFrameOption& option : kFrameOptions)
            if (auto* b = findChild<QRadioButton*>(QLatin1String(option.Name)); b && b->isChecked())
                bits = option.Bits ? option.Bits : csDALIBits->value();
        if (bits == 0)
            return;
        const uint64_t value = *DaliFrameValue(text, bits);
        gateway.OpenDali(false, false);
        // The value is handed over as its low and its high 32 bits: 0x12345678 goes out as
        // 0x12345678 and 0.
        gateway.SendNBitCommand(bits, uint32_t(value), uint32_t(value >> 32), cbDALIrepeat->isChecked());
        // Logged after the send, so a send that throws leaves no line.
        AddLogLine(DaliFrameLogText(bits, value));
    });
}

// ---- level pulse ------------------------------------------------------------------------------

void TDaliPage::cbDALIPulseClick(QCheckBox* clicked)
{
    QCheckBox* other = clicked == cbDALIPulseSA ? cbDALIPulseGA : cbDALIPulseSA;
    // setChecked emits no clicked, so this does not call the handler again for the other box.
    other->setChecked(false);
    if (clicked->isChecked())
        DALIPulseTimer->start();
}

// One step of the pulse. The timer is stopped on entry and started again at the end while a target
// is chosen, so the interval counts from the end of a send and a slow gateway does not pile up
// ticks.
void TDaliPage::DALIPulseTimerTimer()
{
    // Must come before ProcessPendingMessages, which could otherwise deliver the next tick into
    // this one.
    DALIPulseTimer->stop();
    if (!Edition().HasDaliPulseTest)
        return;
    const int level = DaliPulseLevel(LocalNow().time().msec());
    ProcessPendingMessages();
    // Read after the messages were handled, so a box or address changed in the meantime already
    // counts. It stays empty when neither box is ticked, and DaliPulseSend is then called without
    // a target.
    std::optional<TDaliTarget> target;
    if (cbDALIPulseSA->isChecked())
        target = TDaliTarget{TDaliTarget::Lamp, cmbDaliShortAdr->currentIndex()};
    else if (cbDALIPulseGA->isChecked())
        target = TDaliTarget{TDaliTarget::Group, cmbDaliGroupAdr->currentIndex()};
    // Null when no converter is selected or it is of another kind; the pulse then ends, as the
    // timer is already stopped.
    auto* gateway = dynamic_cast<TDaliConverter*>(Host().SelectedConverter());
    if (!gateway)
        return;
    // Closed on every way out: a failed open or send must not leave the port to the next tick.
    TDeviceSession session(*gateway);
    gateway->OpenDali(false, false);
    DaliPulseSend(*gateway, target, level, DaliPulseLastIndex);
    session.Close();
    // Started after the session is closed, so the pause between two ticks leaves the port to
    // others.
    if (target)
        DALIPulseTimer->start();
}
