/*
 * Builds a page's HELP button and opens its help topic as a web address. A click passes through
 * the host's RunCommand into RunHelpButton, where a positive Level in the row takes the topic from
 * the selected converter's type code, and any other Level uses FixedTopic.
 */
#include "comm/ui/Helpbuttons.h"

#include "comm/Baseconverter.h"
#include "comm/Helptopics.h"
#include "comm/Projectitem.h"
#include "comm/ui/Pagehost.h"
#include "platform/ui/Urlopener.h"

#include <QPushButton>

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
        // The match is exact: a row with Level 2 opens nothing while a level 1 node is selected,
        // though the click may already be logged.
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
    // This branch needs no selected converter, so a failure is logged with null in its place.
    const QString address = settings.TopicAddress(QLatin1String(row.FixedTopic));
    QString error;
    if (!address.isEmpty() && !OpenWebAddress(address, &error) && log)
        log->LogError(nullptr, error);
}

QPushButton* MakeHelpButton(TPageHost& host, const THelpButtonRow& row, QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("HELP"), parent);
    button->setObjectName(QLatin1String(row.Button));
    // At least the size of the maker's button, more where the font needs it for "HELP".
    button->setMinimumSize(75, 25);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The lambda keeps references, so host and row must outlive the button.
    QObject::connect(button, &QPushButton::clicked, button, [&host, &row] {
        host.RunCommand([&host, &row] { RunHelpButton(host, row); });
    });
    return button;
}
