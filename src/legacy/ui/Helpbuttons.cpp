#include "legacy/ui/Helpbuttons.h"

#include "comm/Baseconverter.h"
#include "comm/Projectitem.h"
#include "comm/ui/Editionparts.h"
#include "comm/ui/Familypage.h"
#include "comm/ui/Pagehost.h"
#include "legacy/Helptopics.h"
#include "platform/ui/Standardicons.h"
#include "platform/ui/Urlopener.h"

#include <QAction>
#include <QBoxLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>

void RunHelpButton(TPageHost& host, const THelpButtonRow& row)
{
    const THelpSettings& settings = HelpSettings();
    TPageLog* log = host.Log();
    if (row.Level > 0) {
        // Raises "No device selected!" with the project root selected, before anything is logged.
        TBaseConverter* converter = host.SelectedConverter();
        if (log && row.LogText)
            log->Log(converter, QLatin1String(row.LogText));
        const TTreeNode* node = host.SelectedNode();
        if (!node || node->Level() != row.Level || !converter)
            return;
        const char* topic = HelpTopicOf(row, converter->GetTypeCode());
        if (!topic)
            return;
        const QString address = settings.TopicAddress(QLatin1String(topic));
        if (address.isEmpty())
            return;
        QString error;
        if (!OpenWebAddress(address, &error) && log)
            log->LogError(converter, error);
        return;
    }
    const QString address = settings.TopicAddress(QLatin1String(row.FixedTopic));
    QString error;
    if (!address.isEmpty() && !OpenWebAddress(address, &error) && log)
        log->LogError(nullptr, error);
}

QPushButton* MakeHelpButton(TPageHost& host, const THelpButtonRow& row, QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("HELP"), parent);
    button->setObjectName(QLatin1String(row.Button));
    // One size for the button wherever it sits (a settings line, a page's top right, beside the
    // port-scan memo): a push button's usual 75 x 25 pixels, more where the font needs it for
    // "HELP".
    button->setMinimumSize(75, 25);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QObject::connect(button, &QPushButton::clicked, button, [&host, &row] {
        host.RunCommand([&host, &row] { RunHelpButton(host, row); });
    });
    return button;
}

namespace {

const char* const PortScanExplanation[14] = {
    "This page searches the selected serial ports for connected converters and I/O modules.",
    "\"Refresh serial ports\" reads the list of serial ports of this computer again.",
    "\"Fast Scan (Only 255)\" asks unit number 255 only: devices whose Modbus unit address",
    "was never changed answer there.",
    "\"Full Scan (Range 1-255)\" asks every unit from 1 to 255; it takes much longer.",
    "Uncheck baud rates in \"Choose baudrates\" to speed the search up.",
    "The search assumes no parity unless EVEN or ODD is chosen.",
    "A start and an end unit can be entered to search a part of the range only.",
    "Converters can also be added by hand in the project manager.",
    "\"Scan for SLIM IOs (17.5mm)\" selects only the baud rates of the SLIM IO modules",
    "and gateways; the BIG IO scan selects all baud rates.",
    "Some USB serial adapters cannot handle 230400 and 256000 baud:",
    "remove the check marks of these baud rates when such an adapter is used.",
    "Found devices are added to the project with their settings.",
};

// The button at the right of the page's own help line, else at the page's top right under its
// tool bar: the page's parts below keep their room (a list still fills the page to its foot).
void PlaceOnPage(TPageHost& host, const THelpButtonRow& row, TFamilyPage* page)
{
    if (!page || !page->widget())
        return;
    QBoxLayout* line = page->HelpButtonLine();
    if (!line)
        line = page->TopRightLine();
    line->addWidget(MakeHelpButton(host, row, page->widget()), 0, Qt::AlignTop);
}

// Button9 and the fixed explanation in the port-scan group of the project page.
void PlaceOnProjectPage(const THelpWindow& window, const THelpButtonRow& row)
{
    auto* scan = window.Window.findChild<QGroupBox*>(QStringLiteral("grpScanForDevices"));
    auto* layout = scan ? qobject_cast<QBoxLayout*>(scan->layout()) : nullptr;
    if (!layout)
        return;
    // A panel of its own: the scan group's landed buttons already use some of these names.
    auto* container = new QWidget(scan);
    container->setObjectName(QLatin1String(row.Page));
    auto* line = new QHBoxLayout(container);
    line->setContentsMargins(0, 0, 0, 0);
    auto* memo = new QPlainTextEdit(container);
    memo->setObjectName(QStringLiteral("Memo1"));
    QStringList lines;
    for (const char* text : PortScanExplanation)
        lines << QLatin1String(text);
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    memo->setReadOnly(true);
    memo->setEnabled(false);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setBackgroundRole(QPalette::Button);
    memo->viewport()->setBackgroundRole(QPalette::Button);
    memo->setMinimumHeight(memo->fontMetrics().lineSpacing() * 15);
    line->addWidget(memo, 1);
    line->addWidget(MakeHelpButton(window.Host, row, container), 0, Qt::AlignTop);
    layout->addWidget(container);
}

void AddHelpCommand(const THelpWindow& window)
{
    auto* action = new QAction(QStringLiteral("Help"), &window.Window);
    action->setObjectName(QStringLiteral("actShowHelp"));
    action->setToolTip(QStringLiteral("Open help"));
    action->setStatusTip(QStringLiteral("Open help"));
    action->setIcon(StandardIcon(QStyle::SP_DialogHelpButton));
    // The address is chosen once: a German user gets the start page of the help pages.
    const QString address = HelpSettings().HelpCommandAddress(UserLanguage() == QLocale::German);
    action->setData(address);
    action->setEnabled(!address.isEmpty());
    QObject::connect(action, &QAction::triggered, &window.Window, [&host = window.Host, address] {
        QString error;
        if (!OpenWebAddress(address, &error))
            if (TPageLog* log = host.Log())
                log->LogError(nullptr, error);
    });
    // The older build's bar ends with help and then support, after the print command.
    if (window.ProjectToolBar) {
        window.ProjectToolBar->addSeparator();
        window.ProjectToolBar->addAction(action);
        if (window.SupportCommand)
            window.ProjectToolBar->addAction(window.SupportCommand);
    }
}

} // namespace

void InstallWindowHelp(const THelpWindow& window)
{
    if (window.Settings)
        SetHelpSettings(ReadHelpSettings(*window.Settings));
    // The pages' own buttons come with their pages (InstallPageHelp).
    for (const THelpButtonRow& row : HelpButtonRows())
        if (row.Level == 0)
            PlaceOnProjectPage(window, row);
    AddHelpCommand(window);
}

void InstallPageHelp(TPageHost& host, TFamilyPage& page)
{
    for (const THelpButtonRow& row : HelpButtonRows()) {
        if (row.Level == 0)
            continue;
        const QLatin1String name(row.Page);
        PlaceOnPage(host, row, page.objectName() == name ? &page : page.findChild<TFamilyPage*>(name));
    }
}
