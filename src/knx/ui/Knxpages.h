#pragma once

#include "comm/ui/Familypage.h"

class QLineEdit;

// The KNX gateways' family page (tsKNX): the gateway's own Modbus settings, its KNX physical
// address and the test-mode refresh of its mapping list.
class TKNXPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    TKNXPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsKNXShow(); }
    void tsKNXShow();
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void RefreshKNXValues();
    void SetConverterTitle(TBaseConverter& converter, const QString& title) override;
    // Leaving tbKNXAddress, or Enter in it: the address as the converter stored it (an invalid
    // text stores the unset address, shown as "15.15.255").
    void ConverterTextChange(QLineEdit* sender);

    QLineEdit* tbKNXAddress = nullptr;
};

// The KNX Modbus-master gateway's family page (tsKNX_MBMASTER).
class TKNXMBMASTERPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    TKNXMBMASTERPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsKNXMBMASTERShow(); }
    void tsKNXMBMASTERShow();
    // Its hook reads nothing and runs whatever a page command does.
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void RefreshKNXMBMASTERValues();
    void SetConverterTitle(TBaseConverter& converter, const QString& title) override;
    void ConverterTextChange(QLineEdit* sender);

    QLineEdit* tbKNX_MBMASTERAddress = nullptr;
};

// The EnOcean gateways' family page (tsENOCEAN).
class TENOCEANPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    TENOCEANPage(TPageHost& host, QWidget* parent);

    void Fill() override { tsENOCEANShow(); }
    void tsENOCEANShow();
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void RefreshENOCEANValues();
    void SetConverterTitle(TBaseConverter& converter, const QString& title) override;
};
