#pragma once

#include "comm/ui/Familypage.h"

// The BIG IO modules' family page (tsBIGIOs): the register map with the live values of test
// mode.
class TBIGIOPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    TBIGIOPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsBIGIOsShow(); }
    void tsBIGIOsShow();
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void RefreshBIGIOValues();
};
