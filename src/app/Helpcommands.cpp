#include "app/Helpcommands.h"

#include "app/Main.h"
#include "app/Settings.h"
#include "comm/Helptopics.h"
#include "comm/ui/Familypage.h"
#include "comm/ui/Helpbuttons.h"
#include "platform/Edition.h"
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

// The button at the top of its page, right of the page's tool bar row.
void PlaceOnPage(TwinMain& window, const THelpButtonRow& row, TFamilyPage* page)
{
    if (!page || !page->widget())
        return;
    if (QBoxLayout* own = page->HelpButtonLine()) {
        own->addWidget(MakeHelpButton(window, row, page->widget()), 0, Qt::AlignTop);
        return;
    }
    auto* layout = qobject_cast<QBoxLayout*>(page->widget()->layout());
    if (!layout)
        return;
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch(1);
    line->addWidget(MakeHelpButton(window, row, page->widget()));
    layout->insertLayout(std::min(1, layout->count()), line);
}

// Button9 and the fixed explanation in the port-scan group of the project page.
void PlaceOnProjectPage(TwinMain& window, const THelpButtonRow& row)
{
    auto* scan = window.findChild<QGroupBox*>(QStringLiteral("grpScanForDevices"));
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
    line->addWidget(MakeHelpButton(window, row, container), 0, Qt::AlignTop);
    layout->addWidget(container);
}

void AddHelpCommand(TwinMain& window)
{
    auto* action = new QAction(QStringLiteral("Help"), &window);
    action->setObjectName(QStringLiteral("actShowHelp"));
    action->setToolTip(QStringLiteral("Open help"));
    action->setStatusTip(QStringLiteral("Open help"));
    action->setIcon(StandardIcon(QStyle::SP_DialogHelpButton));
    // The address is chosen once: a German user gets the start page of the help pages.
    const QString address = HelpSettings().HelpCommandAddress(UserLanguage() == QLocale::German);
    action->setData(address);
    action->setEnabled(!address.isEmpty());
    QObject::connect(action, &QAction::triggered, &window, [&window, address] {
        QString error;
        if (!OpenWebAddress(address, &error))
            if (TPageLog* log = window.Log())
                log->LogError(nullptr, error);
    });
    // The older build's bar ends with help and then support, after the print command.
    if (window.ProjectToolBar) {
        window.ProjectToolBar->addSeparator();
        window.ProjectToolBar->addAction(action);
        window.ProjectToolBar->addAction(window.actSupport);
    }
}

} // namespace

void InstallHelp(TwinMain& window)
{
    if (!Edition().HasHelpButtons)
        return;
    if (TSettings* settings = TSettings::Instance())
        SetHelpSettings(ReadHelpSettings(settings->Ini()));
    // The pages' own buttons come with their pages (InstallPageHelp).
    for (const THelpButtonRow& row : HelpButtonRows())
        if (row.Level == 0)
            PlaceOnProjectPage(window, row);
    AddHelpCommand(window);
}

void InstallPageHelp(TwinMain& window, TFamilyPage& page)
{
    if (!Edition().HasHelpButtons)
        return;
    for (const THelpButtonRow& row : HelpButtonRows()) {
        if (row.Level == 0)
            continue;
        const QLatin1String name(row.Page);
        PlaceOnPage(window, row, page.objectName() == name ? &page : page.findChild<TFamilyPage*>(name));
    }
}
