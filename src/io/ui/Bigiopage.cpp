#include "io/ui/Bigiopage.h"

TConverterFamilyPage* TBIGIOPage::Create(TPageHost& host, QWidget* parent) { return new TBIGIOPage(host, parent); }

TBIGIOPage::TBIGIOPage(TPageHost& host, QWidget* parent)
    : TConverterFamilyPage(host, QStringLiteral("tsBIGIOs"), nullptr, parent)
{
}

void TBIGIOPage::tsBIGIOsShow() { Host().SetProjectActions(false, true); }

QList<TConverterFamilyPage::TRefreshStep> TBIGIOPage::RefreshSteps(const TBaseConverter&)
{
    return {{"RefreshBIGIOValues", [this] { RefreshBIGIOValues(); }}};
}

// The register map's live values: its unit fills it.
void TBIGIOPage::RefreshBIGIOValues() {}
