#pragma once

#include "comm/ui/Entrylist.h"
#include "comm/ui/Familypage.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTreeView;
class TKNXConverter;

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

    TEntryList& List() { return *KNXList; }
    // KNXPopupMenu at the mouse cursor.
    void ShowPopupMenu();

    // The mapping list's commands; each works on the converter selected when it starts.
    void _KNXListDblClick();
    void EditKNXListClick() { _KNXListDblClick(); }
    void AddToKNXListClick();
    void InsertKNXentryClick();
    void CopyKNXentryClick();
    void DeleteKNXListClick();
    void ClearAllKNXListClick();
    void RenumberKNXMODBUSregistersClick();
    void RenumberKNXgroupsClick();
    void SortKNXMODBUSregisterClick();
    void SortKNXgroupClick();
    void FindKNXMODBUSregisterClick();
    void FindKNXGroupClick();
    void FindKNXcommentClick();
    void Copytoclipboard2Click();
    void Pastefromclipboard2Click();
    void KNXEditOKClick();
    void KNXEditCANCELClick();
    void actKNXUploadExecute();

    QLineEdit* tbKNXAddress = nullptr;
    QAction* actKNXUpload = nullptr;
    QTreeView* _KNXList = nullptr;
    QGroupBox* KNXEditPanel = nullptr;
    QLineEdit* KNX_MODBUS_Register = nullptr;
    QComboBox* KNX_MODBUS_Datatype = nullptr;
    QLineEdit* KNX_MODBUS_Interval = nullptr;
    QLineEdit* KNX_MODBUS_Factor = nullptr;
    QLineEdit* KNX_MODBUS_KNXGroup = nullptr;
    QComboBox* KNX_MODBUS_KNXDatatype = nullptr;
    QComboBox* KNX_MODBUS_KNXDirection = nullptr;
    QLineEdit* KNX_MODBUS_Comment = nullptr;

private:
    void BuildMappingList();
    TKNXConverter* Knx();
    QStringList RowTexts(const TKNXConverter& knx, int i) const;
    void AppendEntryRow(const TKNXConverter& knx, int i);
    void OpenEditor();
    void SetNewValues();
    void SortBy(int32_t (*key)(const TKNXConverter&, int), const QString& text, const QString& caption);
    bool RegisterFits(int64_t reg, int entry);
    bool GroupFits(int64_t group, int entry);

    TEntryList* KNXList = nullptr;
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
