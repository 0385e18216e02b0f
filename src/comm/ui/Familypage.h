#pragma once

// The page kit of the converter families: a page sees the shell only through its TPageHost,
// fills itself when shown and writes every change to the model at once. A family page of the
// converter page adds the device-side "Modbus settings" group, the family's part of the
// converter information, its test-mode poll and its test-bench frame; the defaults do nothing,
// so a family overrides only what it has.

#include "comm/ui/Pagehost.h"

#include <QHash>
#include <QList>
#include <QScrollArea>
#include <QStringList>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>

class QAction;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The items of the Modbus settings combos, the same lists as the converter page's connection
// combos.
QStringList ModbusAddressItems();    // "1" .. "255": item index = address - 1
QStringList ModbusBaudrateItems();   // "300" .. "256000"
QStringList ModbusParityItems();     // "NONE", "EVEN", "ODD"
QStringList ModbusStopItems();       // "1 stopbit", "2 stopbits"
// Combo text to setting: "EVEN" 1, "ODD" 2, any other 0; "2 stopbits" 1, any other 0.
uint8_t ModbusParityCode(const QString& text);
uint8_t ModbusStopsCode(const QString& text);
// Setting to item index: parity 1 and 2 as they are, any other (mark, space) "NONE"; stop bits
// 1 "2 stopbits", any other "1 stopbit".
int ModbusParityIndex(int parity);
int ModbusStopsIndex(int stops);

// A page of the main window that belongs to a converter family: a family page of the converter
// page or the page of an item (meter, lamp, group, device). It scrolls, so a page with many
// controls never clips on a small screen.
class TFamilyPage : public QScrollArea {
    Q_OBJECT
public:
    TFamilyPage(TPageHost& host, const QString& objectName, QWidget* parent);

    // The page's filler (its OnShow handler): the shell runs it exactly once per display.
    virtual void Fill() = 0;
    // The shell is going down: the page's handlers do nothing from now on (focus changes while
    // the widgets go must not reach a shell that is no longer whole).
    void DetachHost() { HostDetached = true; }
    // Where the older build's HELP button goes on the page: a line of the page's own, or null
    // for the page's top-right line (TopRightLine).
    virtual QBoxLayout* HelpButtonLine() const { return nullptr; }
    // A line whose parts sit at the page's right edge, at the top of the page under the tool bars
    // the page opens with (first when it opens with none); made when first asked for.
    QBoxLayout* TopRightLine();

protected:
    TPageHost& Host() const { return *PageHost; }
    // The page's parts, top to bottom; the page keeps them at the top.
    QVBoxLayout* Content() const { return ContentLayout; }
    // The page's parts take the whole height of the page, not only what they need (a list that
    // fills the page).
    void FillPageWithContent();

    QLineEdit* AddEdit(QWidget* parent, const char* name);
    QComboBox* AddCombo(QWidget* parent, const char* name);
    // The handler runs when the user leaves the control, not when another window or a popup
    // takes the focus.
    void OnExit(QWidget* control, std::function<void()> handler);
    // The same, and also when the user hits Enter in the edit (a name field whose hint says so).
    void OnExitOrEnter(QLineEdit* edit, std::function<void()> handler);
    // The handler runs when the user picks an item (mouse or keyboard), not when a filler
    // selects one.
    void OnActivated(QComboBox* combo, std::function<void()> handler);
    // Runs a handler of the page in the host's command frame (nothing once the host is gone).
    void Run(const std::function<void()>& handler);
    // A timer's poll: like Run, but skipped while a command is busy (it would talk to a
    // converter that the command holds open, or free one under it).
    void RunPoll(const std::function<void()>& handler);
    // A command of the page (caption, hint), named as its action, that busy mode disables with
    // the window's commands.
    QAction* AddCommand(const char* name, const QString& caption, const QString& hint);

    // Log lines (nothing when the shell keeps no log).
    void LogText(const TBaseConverter* converter, const QString& tag, const QString& value);
    void LogInt(const TBaseConverter* converter, const QString& tag, qint32 number);
    void LogError(const TBaseConverter* converter, const std::exception& error);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitContent();

    TPageHost* PageHost;
    QVBoxLayout* ContentLayout = nullptr;
    QBoxLayout* TopRight = nullptr;
    QHash<QObject*, std::function<void()>> ExitHandlers;
    bool HostDetached = false;
};

// The four controls of the "Modbus settings" group: the converter's own Modbus address, speed,
// parity and stop bits. Named cmb<Family>Modbus<Kind> with the label lbl<Family>Modbus<Kind>.
enum class TModbusKind { Adr, Br, Pa, St };

// What a family's "Modbus settings" group holds and how a change reaches its converter: the
// address combo always, the speed, parity and stop-bit combos where the family has a setter.
// Each change is logged with the new text under the tag shown, then stored through the setter.
struct TModbusSettings {
    const char* Family;       // the <Family> of the control names
    const char* AddressTag;   // speed and stop bits log "Changing modbus baudrate/stopbits"
    const char* ParityTag;
    void (*SetAddress)(TBaseConverter& converter, int address);    // item index + 1
    void (*SetBaud)(TBaseConverter& converter, uint32_t baud);     // the item read as a number
    void (*SetParity)(TBaseConverter& converter, uint8_t parity);  // ModbusParityCode
    void (*SetStops)(TBaseConverter& converter, uint8_t stops);    // ModbusStopsCode
};

// A family page of the converter page. The shell shows the page of the selected converter's
// model and calls the hooks below; the page's own handlers act only on a converter whose model
// the page shows.
class TConverterFamilyPage : public TFamilyPage {
    Q_OBJECT
public:
    // settings: the family's "Modbus settings" group (null: the page has none).
    TConverterFamilyPage(TPageHost& host, const QString& objectName, const TModbusSettings* settings,
                         QWidget* parent);

    // The family's part of the converter information: the device-side settings the model keeps,
    // shown after the page was filled and after every device operation.
    virtual void ShowDeviceSettings(TBaseConverter& converter) {}

    // One refresh routine of the test-mode poll. Name: as the routine is called (test mode's
    // table of routines names it alike).
    struct TRefreshStep {
        const char* Name;
        std::function<void()> Run;
        // False for a routine that runs whatever a page command does (it only lowers the flag).
        bool HonoursUserAction = true;
    };
    // The refresh routines of the page for the converter's model, in the order they run.
    virtual QList<TRefreshStep> RefreshSteps(const TBaseConverter& converter) { return {}; }
    // The test-mode poll of the page: each routine is skipped while a page command holds the
    // action flag (UserActionActive) and lowers the flag when it has run.
    void RefreshValues(const TBaseConverter& converter);
    // The frame test mode reads the live values into; null when the page's own routines poll.
    virtual TfrmTestBench* TestBench() const { return nullptr; }
    // Stops a bus monitor the page runs (the project changes, or the project node is selected).
    virtual void StopMonitor() {}
    // The model name the converter names in its progress texts (only the classes that keep one).
    virtual void SetConverterTitle(TBaseConverter& converter, const QString& title) {}

    // The controls of the "Modbus settings" group; null where the family has none.
    QComboBox* ModbusCombo(TModbusKind kind) const { return Combos[size_t(kind)]; }
    QLabel* ModbusLabel(TModbusKind kind) const { return Labels[size_t(kind)]; }
    void SetModbusControlsVisible(std::initializer_list<TModbusKind> kinds, bool visible);

    // The shared change handler of the page's combos: the Modbus settings, and the family's own
    // combos through FamilyComboChange. Acts only on a converter whose model this page shows.
    void ConverterComboChange(QComboBox* sender);

protected:
    // The four combos from the converter's device-side settings; a speed that is not listed
    // shows the first item.
    void ShowModbusSettings(int address, uint32_t baud, int parity, int stops);
    // A combo of the family's own joins ConverterComboChange.
    void ConnectComboHandler(QComboBox* combo);
    virtual void FamilyComboChange(QComboBox* sender, TBaseConverter& converter) {}
    // The selected converter when this page shows its model, else null. onItsNode: only while
    // the converter's own node is selected (not one of its items).
    TBaseConverter* OwnConverter(bool onItsNode = false);

private:
    void BuildModbusSettings();
    void ModbusComboChange(TModbusKind kind, QComboBox* sender, TBaseConverter& converter);

    const TModbusSettings* Settings;
    std::array<QComboBox*, 4> Combos{};
    std::array<QLabel*, 4> Labels{};
};
