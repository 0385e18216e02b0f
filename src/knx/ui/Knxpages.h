#pragma once

#include "comm/ui/Entrylist.h"
#include "comm/ui/Familypage.h"
#include "knx/Enoceanconverter.h"
#include "knx/Knxconverter.h"
#include "knx/Knxmbmasterconverter.h"
#include "knx/Knxtable.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTreeView;

// A gateway's mapping table as the list commands see it.
template <class TEntry, size_t N> using TGatewayTable = TEntryTable<TEntry, N, TRowTable<TEntry, N>>;

// A group beyond 31.7.255 reloads as 0.0.0: a command that would give entry `entry` (0-based)
// such a group stops with a message ("KNX GROUP ERROR"). True when `group` fits.
bool KnxGroupFits(QWidget* parent, int64_t group, int entry);
// Only the gateways whose row says so show (and set) their own Modbus speed on their page.
void ShowGatewaySpeed(TConverterFamilyPage& page, const TBaseConverter& converter);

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
    // Leaving tbKNXAddress, or Enter in it: the address as the converter stored it (an empty
    // text stores the unset address, shown as "15.15.255"; an address out of range is refused).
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
    static TGatewayTable<KNXConfigStruct, TKNXConverter::MaxEntryCount> Table(TKNXConverter& knx);

    TEntryList* KNXList = nullptr;
};

// The KNX Modbus-master gateway's family page (tsKNX_MBMASTER): the gateway's own Modbus settings
// and KNX address, its mapping list and poll list with their shared entry editor and clipboard,
// and the upload.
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

    TEntryList& MappingList() { return *KnxList; }
    TEntryList& PollList() { return *PollRows; }
    // KNX_MBMASTER_PopupMenu / KNX_MBMASTER_PopupMenuPoll at the mouse cursor.
    void ShowPopupMenu();
    void ShowPollPopupMenu();

    // The mapping list's commands.
    void _KNX_MBMASTERListDblClick();
    void Addentry1Click();
    void Insertentry1Click();
    void Copyentry1Click();
    void Deleteselectedentries1Click();
    void Clearcompletelist1Click();
    void RenumberMODBUSregisters1Click();
    void RenumberKNXgroups1Click();
    void SortMODBUSregister1Click();
    void SortKNXgroup1Click();
    void FindMODBUSregister1Click();
    void FindKNXGroup1Click();
    void Findcomment1Click();
    void Moveentryup2Click();
    void Moveentrydown2Click();
    void ChangeUnitID1Click();
    void CopytoClipboard3Click();
    void Pastefromclipboard3Click();
    // The poll list's commands.
    void Editentry2Click();
    void _KNX_MBMASTERPollListDblClick() { Editentry2Click(); }
    void Addentry2Click();
    void Insertentry2Click();
    void Copyentry2Click();
    void Deleteselectedentries2Click();
    void Clearcompletelist2Click();
    void Moveentryup1Click();
    void MOveEntrydown1Click();
    void ChangeUnitID2Click();
    void Copytoclipboard4Click();
    void Pastefromclipboard4Click();
    // The shared panel's buttons, in the mode the panel is in.
    void KNX_MBMASTEREditOKClick();
    void KNX_MBMASTEREditCANCELClick();
    void actKNXMBMASTERUploadExecute();

    QLineEdit* tbKNX_MBMASTERAddress = nullptr;
    QAction* actKNXMBMASTERUpload = nullptr;
    QTreeView* _KNX_MBMASTERList = nullptr;
    QTreeView* _KNX_MBMASTERPollList = nullptr;
    QGroupBox* KNX_MBMASTEREditPanel = nullptr;
    QGroupBox* KNXMBMASTERGroupMODBUS = nullptr;
    QGroupBox* KNXMBMASTERGroupKNX = nullptr;
    QGroupBox* KNXMBMASTERGroupMBPoll = nullptr;
    QLineEdit* KNX_MODBUS_MBMASTER_UnitID = nullptr;
    QLineEdit* KNX_MODBUS_MBMASTER_Register = nullptr;
    QComboBox* KNX_MODBUS_MBMASTER_Datatype = nullptr;
    QLineEdit* KNX_MODBUS_MBMASTER_Factor = nullptr;
    QLineEdit* KNX_MODBUS_MBMASTER_KNXGroup = nullptr;
    QComboBox* KNX_MODBUS_MBMASTER_KNXDatatype = nullptr;
    QComboBox* KNX_MODBUS_MBMASTER_KNXDirection = nullptr;
    QLineEdit* KNX_MODBUS_MBMASTER_KNXDelta = nullptr;
    QLineEdit* KNX_MODBUS_MBMASTER_KNXInterval = nullptr;
    QLineEdit* KNX_MODBUS_MBMASTER_Comment = nullptr;
    QLineEdit* KNXMBMASTERPollUnitID = nullptr;
    QComboBox* KNXMBMASTERPollTrigger = nullptr;
    QComboBox* KNXMBMASTERPollCommand = nullptr;
    QLineEdit* KNXMBMASTERPollStart = nullptr;
    QLineEdit* KNXMBMASTERPollLength = nullptr;
    QLineEdit* KNXMBMASTERPollPause = nullptr;
    QLineEdit* KNXMBMASTERPollTimeout = nullptr;
    QLineEdit* KNXMBMASTERPollRepeats = nullptr;
    QLineEdit* KNXMBMASTERPollComment = nullptr;

private:
    using TMappingTable = TGatewayTable<KNXMBMASTERConfigStruct, TKNXMBMASTERConverter::MaxEntryCount>;
    using TPollTable = TGatewayTable<KNXMBMASTERPollConfigStruct, TKNXMBMASTERConverter::MaxEntryCount>;
    void BuildLists();
    TKNXMBMASTERConverter* Master();
    static TMappingTable Mapping(TKNXMBMASTERConverter& master);
    static TPollTable Polls(TKNXMBMASTERConverter& master);
    static QStringList MappingTexts(const TKNXMBMASTERConverter& master, int i);
    static QStringList PollTexts(const TKNXMBMASTERConverter& master, int i);
    void OpenMappingEditor();
    void StoreMapping(TKNXMBMASTERConverter& master);
    void StorePoll(TKNXMBMASTERConverter& master);
    void SetNewValues();
    void SortMappingBy(bool (*before)(const KNXMBMASTERConfigStruct&, const KNXMBMASTERConfigStruct&), const QString& text,
                       const QString& caption);

    TEntryList* KnxList = nullptr;
    TEntryList* PollRows = nullptr;
};

// The EnOcean gateways' family page (tsENOCEAN): the gateway's own Modbus settings, its mapping
// list with the entry editor and clipboard, the upload, and the list's live values in test mode.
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

    TEntryList& List() { return *ENOCEANList; }
    // ENOCEANPopupMenu at the mouse cursor.
    void ShowPopupMenu();

    // The mapping list's commands; each works on the converter selected when it starts.
    void _ENOCEANListDblClick();
    void EditENOCEANListClick() { _ENOCEANListDblClick(); }
    void AddToENOCEANListClick();
    void InsertENOCEANentryClick();
    void CopyENOCEANentryClick();
    void DeleteENOCEANListClick();
    void SetENOCEANIDClick();
    void ClearAllENOCEANListClick();
    void RenumberENOCEANMODBUSregistersClick();
    void SortENOCEANMODBUSregisterClick();
    void SorttENOCEAN_IDsClick();
    void FindENOCEANMODBUSregisterClick();
    void FindENOCEAN_IDClick();
    void FindENOCEANcommentClick();
    void CopytoClipboard1Click();
    void PastefromClipboard1Click();
    void ENOCEANEditOKClick();
    void ENOCEANEditCANCELClick();
    void actENOCEANUploadExecute();

    QAction* actENOCEANUpload = nullptr;
    QTreeView* _ENOCEANList = nullptr;
    QGroupBox* ENOCEANEditPanel = nullptr;
    QLineEdit* ENOCEAN_MODBUS_Register = nullptr;
    QComboBox* ENOCEAN_MODBUS_Datatype = nullptr;
    QLineEdit* ENOCEAN_MODBUS_Interval = nullptr;
    QLineEdit* ENOCEAN_MODBUS_Factor = nullptr;
    QLineEdit* ENOCEAN_MODBUS_EO_ID = nullptr;
    QComboBox* ENOCEAN_MODBUS_ENOCEANRorgType = nullptr;
    QComboBox* ENOCEAN_MODBUS_ENOCEANDataType = nullptr;
    QLineEdit* ENOCEAN_MODBUS_ENOCEANStartBit = nullptr;
    QLineEdit* ENOCEAN_MODBUS_ENOCEANBitCount = nullptr;
    QComboBox* ENOCEAN_MODBUS_ENOCEANInterpretation = nullptr;
    QComboBox* ENOCEAN_MODBUS_ENOCEANDirection = nullptr;
    QLineEdit* ENOCEAN_MODBUS_EOInScaleMin = nullptr;
    QLineEdit* ENOCEAN_MODBUS_EOInScaleMax = nullptr;
    QLineEdit* ENOCEAN_MODBUS_EOOutScaleMin = nullptr;
    QLineEdit* ENOCEAN_MODBUS_EOOutScaleMax = nullptr;
    QLineEdit* ENOCEAN_MODBUS_EOEnumValue = nullptr;
    QLineEdit* ENOCEAN_MODBUS_Comment = nullptr;

private:
    void BuildMappingList();
    TENOCEANConverter* Enocean();
    static TGatewayTable<ENOCEANConfigStruct, TENOCEANConverter::MaxEntryCount> Table(TENOCEANConverter& enocean);
    QStringList RowTexts(const TENOCEANConverter& enocean, int i) const;
    void OpenEditor();
    void SetNewValues();

    TEntryList* ENOCEANList = nullptr;
};
