#pragma once

// The temperature modules' pages: the 2RTD page (ts2RTD) with its live values and both channels'
// configuration, and the 8RTD channel configuration that the BIG IO page shows for an 8RTD module
// (the panel pnl8RTD with its tool bar and the group grp8RTD).

#include "comm/ui/Familypage.h"

#include <QObject>
#include <array>
#include <functional>
#include <span>

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolBar;
class QTreeView;
class T2RTDConverter;
class TBIGIOConverter;
class TRegisterList;
enum class TRtdField : uint8_t;

// 2RTD modules (ts2RTD).
class T2RTDPage : public TConverterFamilyPage {
    Q_OBJECT
public:
    static TConverterFamilyPage* Create(TPageHost& host, QWidget* parent);
    T2RTDPage(TPageHost& host, QWidget* parent);
    void Fill() override { ts2RTDShow(); }
    void ts2RTDShow();
    QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) override;
    void Refresh2RTDValues();

    TRegisterList& List() const { return *Rows; }

    // The channel controls' handlers (channel 1 or 2): the combo's entry into the setting, the
    // edit's number into the setting with the text rewritten.
    void ComboChange(int channel, TRtdField field);
    void ZeroOffsetExit(int channel);
    void AVGIntervalExit(int channel);

    void act2RTDReadConfigExecute();
    void act2RTDWriteConfigExecute();
    void act2RTDRESETExecute();
    bool Write2RTDRegister(int reg, int value);
    bool Write2RTDRegisters(int first, std::span<const uint16_t> values);

private:
    struct TChannel {
        std::array<QComboBox*, 4> Combos{}; // sensor type, current, standard, unit
        QLineEdit* Offset = nullptr;
        QLineEdit* Interval = nullptr;
    };
    T2RTDConverter* Module();
    // The configuration read into the controls; after a failed write the read-back ends on the
    // write's error instead of the success text.
    void ReadConfig(bool writeFailed);

    std::array<TChannel, 2> Channels;
    TRegisterList* Rows;
    QTreeView* View;
};

// The 8RTD channel configuration of the BIG IO page. The page places Panel() and Group() in its
// layout, calls ShowFor() from its show handler for an 8RTD module and Hide() for any other;
// Read Config rebuilds the page through the showPage callback given at construction.
class T8RTDConfig : public QObject {
    Q_OBJECT
public:
    T8RTDConfig(TPageHost& host, QWidget* parent, std::function<void()> showPage);

    QWidget* Panel() const { return Panel8RTD; }
    QGroupBox* Group() const { return Group8RTD; }
    QAction* ShowHideAction() const { return SensorCfgAction; }

    // Panel and group shown, the action checked, every control set from the module's settings
    // (no handler runs).
    void ShowFor(const TBIGIOConverter& module);
    void Hide();

    void act8RTDSHSensorCfgExecute();
    void act8RTDReadConfigExecute();
    void act8RTDWriteConfigExecute();
    void btn8RTDxWriteClick(int channel);
    void Button17Click();
    // Channel 1..8.
    void ComboChange(int channel, TRtdField field);
    void ZeroOffsetExit(int channel);
    void AVGIntervalExit(int channel);

private:
    struct TChannel {
        std::array<QComboBox*, 5> Combos{}; // sensor type, current, standard, unit, wiring
        QLineEdit* Offset = nullptr;
        QLineEdit* Interval = nullptr;
        QPushButton* Write = nullptr;
    };
    TBIGIOConverter* Module() const;
    void Run(const std::function<void()>& handler);
    void Write(std::span<const int> channels);

    TPageHost& Host;
    std::function<void()> ShowPage;
    QWidget* Panel8RTD;
    QToolBar* Bar;
    QGroupBox* Group8RTD;
    QAction* SensorCfgAction;
    std::array<TChannel, 8> Channels;
};
