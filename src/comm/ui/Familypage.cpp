#include "comm/ui/Familypage.h"

#include "comm/Baseconverter.h"
#include "comm/ui/Useraction.h"
#include "comm/Projectitem.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

bool UserActionActive = false;

// ---- the lists and codes of the Modbus settings ------------------------------------------------

QStringList ModbusAddressItems()
{
    QStringList items;
    for (int i = 1; i <= 255; ++i)
        items << QString::number(i);
    return items;
}

QStringList ModbusBaudrateItems()
{
    return {QStringLiteral("300"),   QStringLiteral("600"),   QStringLiteral("1200"),   QStringLiteral("2400"),
            QStringLiteral("4800"),  QStringLiteral("9600"),  QStringLiteral("19200"),  QStringLiteral("38400"),
            QStringLiteral("57600"), QStringLiteral("115200"), QStringLiteral("230400"), QStringLiteral("256000")};
}

QStringList ModbusParityItems() { return {QStringLiteral("NONE"), QStringLiteral("EVEN"), QStringLiteral("ODD")}; }

QStringList ModbusStopItems() { return {QStringLiteral("1 stopbit"), QStringLiteral("2 stopbits")}; }

uint8_t ModbusParityCode(const QString& text)
{
    if (text == QLatin1String("EVEN"))
        return 1;
    if (text == QLatin1String("ODD"))
        return 2;
    return 0;
}

uint8_t ModbusStopsCode(const QString& text) { return text == QLatin1String("2 stopbits") ? 1 : 0; }

int ModbusParityIndex(int parity) { return parity == 1 || parity == 2 ? parity : 0; }

int ModbusStopsIndex(int stops) { return stops == 1 ? 1 : 0; }

// ---- any family page ---------------------------------------------------------------------------

TFamilyPage::TFamilyPage(TPageHost& host, const QString& objectName, QWidget* parent)
    : QScrollArea(parent), PageHost(&host)
{
    setObjectName(objectName);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(this);
    auto* layout = new QVBoxLayout(inner);
    ContentLayout = new QVBoxLayout;
    ContentLayout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(ContentLayout);
    layout->addStretch(1);
    setWidget(inner);
    inner->installEventFilter(this);
}

void TFamilyPage::FitContent()
{
    // A part added with a stretch (a list, a grid) fills the page down to its bottom edge while it
    // is shown; otherwise the parts stay at the top and the room below them is left empty.
    bool fills = false;
    for (int i = 0; i < ContentLayout->count(); ++i)
        fills = fills || (ContentLayout->stretch(i) > 0 && !ContentLayout->itemAt(i)->isEmpty());
    if (auto* layout = qobject_cast<QBoxLayout*>(widget() ? widget()->layout() : nullptr)) {
        layout->setStretch(0, fills ? 1 : 0);
        layout->setStretch(1, fills ? 0 : 1);
    }
}

void TFamilyPage::FillPageWithContent()
{
    auto* outer = static_cast<QVBoxLayout*>(widget()->layout());
    outer->setStretch(outer->indexOf(ContentLayout), 1);
    outer->setStretch(outer->count() - 1, 0);
}

QBoxLayout* TFamilyPage::TopRightLine()
{
    if (!TopRight) {
        // Under the tool bars the page opens with (after its heading); a page without one sits
        // right under the converter page's tool bar, so the line goes first.
        const auto partAt = [this](int i) {
            return i < ContentLayout->count() ? ContentLayout->itemAt(i)->widget() : nullptr;
        };
        int heading = 0;
        while (qobject_cast<QLabel*>(partAt(heading)))
            ++heading;
        int at = heading;
        while (qobject_cast<QToolBar*>(partAt(at)))
            ++at;
        if (at == heading)
            at = 0;
        TopRight = new QHBoxLayout;
        TopRight->setContentsMargins(0, 0, 0, 0);
        TopRight->addStretch(1);
        ContentLayout->insertLayout(at, TopRight);
    }
    return TopRight;
}

QLineEdit* TFamilyPage::AddEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QComboBox* TFamilyPage::AddCombo(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    return combo;
}

void TFamilyPage::OnExit(QWidget* control, std::function<void()> handler)
{
    ExitHandlers.insert(control, std::move(handler));
    control->installEventFilter(this);
}

void TFamilyPage::OnExitOrEnter(QLineEdit* edit, std::function<void()> handler)
{
    OnExit(edit, handler);
    connect(edit, &QLineEdit::returnPressed, this, [this, edit, handler = std::move(handler)] {
        Run(handler);
        // Taken over: a command given next has nothing of the edit's to take again.
        edit->setModified(false);
    });
}

void TFamilyPage::OnActivated(QComboBox* combo, std::function<void()> handler)
{
    connect(combo, &QComboBox::activated, this, [this, handler = std::move(handler)] { Run(handler); });
}

void TFamilyPage::Run(const std::function<void()>& handler)
{
    if (!HostDetached)
        Host().RunCommand(handler);
}

void TFamilyPage::RunPoll(const std::function<void()>& handler)
{
    if (!HostDetached && !Host().IsBusy())
        Host().RunCommand(handler);
}

QAction* TFamilyPage::AddCommand(const char* name, const QString& caption, const QString& hint)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setStatusTip(hint);
    action->setToolTip(hint);
    Host().RegisterCommand(action);
    return action;
}

bool TFamilyPage::eventFilter(QObject* watched, QEvent* event)
{
    // The parts shown change as a page fills: each new layout of the page looks again.
    if (event->type() == QEvent::LayoutRequest && watched == widget())
        FitContent();
    if (event->type() == QEvent::FocusOut && ExitHandlers.contains(watched)) {
        // Leaving the control, not the window: switching to another window or opening a popup
        // keeps the focus where it is.
        // Nor when the page went away with the control: the shell showed another node's page
        // (a command did, which took over what was typed first; a user who selects another node
        // leaves the control before), and the handler would act on the node selected now.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const auto* control = qobject_cast<QWidget*>(watched);
        const bool pageOnShow = control && control->isVisibleTo(control->window());
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && pageOnShow)
            Run(ExitHandlers.value(watched));
    }
    return QScrollArea::eventFilter(watched, event);
}

void TFamilyPage::LogText(const TBaseConverter* converter, const QString& tag, const QString& value)
{
    if (TPageLog* log = Host().Log())
        log->LogText(converter, tag, value);
}

void TFamilyPage::LogInt(const TBaseConverter* converter, const QString& tag, qint32 number)
{
    if (TPageLog* log = Host().Log())
        log->LogInt(converter, tag, number);
}

void TFamilyPage::LogError(const TBaseConverter* converter, const std::exception& error)
{
    if (TPageLog* log = Host().Log())
        log->LogError(converter, error);
}

// ---- a family page of the converter page -------------------------------------------------------

TConverterFamilyPage::TConverterFamilyPage(TPageHost& host, const QString& objectName,
                                           const TModbusSettings* settings, QWidget* parent)
    : TFamilyPage(host, objectName, parent), Settings(settings)
{
    // The page sits below the converter page's own parts, which keep the margins.
    widget()->layout()->setContentsMargins(0, 0, 0, 0);
    if (Settings)
        BuildModbusSettings();
}

void TConverterFamilyPage::BuildModbusSettings()
{
    struct TKindRow {
        TModbusKind Kind;
        const char* Name;
        const char* Caption;
    };
    static constexpr TKindRow kinds[] = {
        {TModbusKind::Adr, "Adr", "Address:"},
        {TModbusKind::Br, "Br", "Baudrate:"},
        {TModbusKind::Pa, "Pa", "Parity:"},
        {TModbusKind::St, "St", "Stopbits:"},
    };
    const bool present[] = {Settings->SetAddress != nullptr, Settings->SetBaud != nullptr,
                            Settings->SetParity != nullptr, Settings->SetStops != nullptr};
    const QStringList items[] = {ModbusAddressItems(), ModbusBaudrateItems(), ModbusParityItems(), ModbusStopItems()};

    auto* group = new QGroupBox(QStringLiteral("MODBUS"), widget());
    auto* grid = new QGridLayout(group);
    int column = 0;
    for (const TKindRow& row : kinds) {
        const size_t at = size_t(row.Kind);
        if (!present[at])
            continue;
        const QString family = QLatin1String(Settings->Family);
        auto* label = new QLabel(QLatin1String(row.Caption), group);
        label->setObjectName(QStringLiteral("lbl%1Modbus%2").arg(family, QLatin1String(row.Name)));
        auto* combo = new QComboBox(group);
        combo->setObjectName(QStringLiteral("cmb%1Modbus%2").arg(family, QLatin1String(row.Name)));
        combo->setMinimumContentsLength(8);
        combo->addItems(items[at]);
        ConnectComboHandler(combo);
        grid->addWidget(label, 0, column);
        grid->addWidget(combo, 1, column);
        ++column;
        Combos[at] = combo;
        Labels[at] = label;
    }
    grid->setColumnStretch(column, 1);
    Content()->addWidget(group);
}

void TConverterFamilyPage::SetModbusControlsVisible(std::initializer_list<TModbusKind> kinds, bool visible)
{
    for (TModbusKind kind : kinds) {
        if (QComboBox* combo = ModbusCombo(kind))
            combo->setVisible(visible);
        if (QLabel* label = ModbusLabel(kind))
            label->setVisible(visible);
    }
}

void TConverterFamilyPage::ShowModbusSettings(int address, uint32_t baud, int parity, int stops)
{
    ModbusCombo(TModbusKind::Adr)->setCurrentIndex(address - 1);
    // A family without a speed control (the DMX gateway keeps a speed code) shows none.
    if (QComboBox* speed = ModbusCombo(TModbusKind::Br)) {
        speed->setCurrentIndex(0);
        const int at = speed->findText(QString::number(baud), Qt::MatchExactly);
        if (at >= 0)
            speed->setCurrentIndex(at);
    }
    ModbusCombo(TModbusKind::Pa)->setCurrentIndex(ModbusParityIndex(parity));
    ModbusCombo(TModbusKind::St)->setCurrentIndex(ModbusStopsIndex(stops));
}

void TConverterFamilyPage::ConnectComboHandler(QComboBox* combo)
{
    OnActivated(combo, [this, combo] { ConverterComboChange(combo); });
}

TBaseConverter* TConverterFamilyPage::OwnConverter(bool onItsNode)
{
    TBaseConverter* converter = Host().SelectedConverter();
    if (onItsNode) {
        const TTreeNode* node = Host().SelectedNode();
        if (!node || node->Level() != 1)
            return nullptr;
    }
    // A converter without a family page leaves the last page showing: its combos must not
    // write into a converter of another family.
    return converter && Host().FamilyPageOf(*converter) == this ? converter : nullptr;
}

void TConverterFamilyPage::ConverterComboChange(QComboBox* sender)
{
    TBaseConverter* converter = OwnConverter();
    if (!converter)
        return;
    for (size_t kind = 0; kind < Combos.size(); ++kind)
        if (Combos[kind] && Combos[kind] == sender) {
            ModbusComboChange(TModbusKind(kind), sender, *converter);
            return;
        }
    FamilyComboChange(sender, *converter);
}

void TConverterFamilyPage::ModbusComboChange(TModbusKind kind, QComboBox* sender, TBaseConverter& converter)
{
    const int index = sender->currentIndex();
    const QString text = sender->currentText();
    if (index < 0)
        return;
    switch (kind) {
    case TModbusKind::Adr:
        LogText(&converter, QLatin1String(Settings->AddressTag), text);
        Settings->SetAddress(converter, index + 1);
        break;
    case TModbusKind::Br:
        LogText(&converter, QStringLiteral("Changing modbus baudrate"), text);
        Settings->SetBaud(converter, text.toUInt());
        break;
    case TModbusKind::Pa:
        LogText(&converter, QLatin1String(Settings->ParityTag), text);
        Settings->SetParity(converter, ModbusParityCode(text));
        break;
    case TModbusKind::St:
        LogText(&converter, QStringLiteral("Changing modbus stopbits"), text);
        Settings->SetStops(converter, ModbusStopsCode(text));
        break;
    }
}

void TConverterFamilyPage::RefreshValues(const TBaseConverter& converter)
{
    for (const TRefreshStep& step : RefreshSteps(converter)) {
        if (UserActionActive && step.HonoursUserAction)
            continue;
        step.Run();
        UserActionActive = false;
    }
}
