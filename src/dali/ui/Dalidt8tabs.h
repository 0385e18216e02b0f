#pragma once

// The colour controls of the lamp page: the brightness slider, the box of scene levels, and the
// colour, scene-colour and power-on controls of a device-type 8 lamp. The buttons, sliders and
// set rows come from the tables of dali/Dalidt8controls.h; this class only lays them out and
// runs their handlers on the page's selected lamp.

#include "dali/Dalidt8controls.h"

#include <QObject>
#include <array>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTableWidget;
class QWidget;
class TDaliLampPage;

class TDaliDt8Tabs : public QObject {
    Q_OBJECT
public:
    explicit TDaliDt8Tabs(TDaliLampPage& page);

    // The brightness slider row of the lamp page with "Set brightness".
    QWidget* BuildBrightness(QWidget* parent);
    // The box "Scene values:" with its sixteen edits (handed back to the page) and four buttons.
    QGroupBox* BuildSceneBox(QWidget* parent, std::array<QLineEdit*, 16>& edits);
    // The sliders and buttons of the tab "Colour", beside what the tab shows of the lamp.
    void BuildColourControls(QWidget* tab, QGridLayout* grid);
    // The tabs "Scenes" and "Init parameters"; the scene grid is handed back to the page.
    QTableWidget* BuildScenesTab(QTabWidget* control);
    void BuildInitTab(QTabWidget* control);

    // Handlers.
    void SliderChange(int slider);
    void ValueDblClick(int slider);
    void OperationClick(const TDt8OperationRow& row);
    void StepClick(const TDt8StepRow& row);
    void Button16Click();
    void lDALI_DT8ScenesClick();
    void SetClick(const TDt8SetRow& row);

    TDt8SliderPositions Positions() const;

    std::array<QSlider*, 16> Sliders{};
    std::array<QLabel*, 16> ValueTexts{};
    std::array<QLabel*, 16> Swatches{};      // null where the slider has none
    QLabel* stDT8newCH012RGB = nullptr;
    QTableWidget* lDALI_DT8Scenes = nullptr;
    std::array<QCheckBox*, 16> SceneChecks{};   // cbDT8ActSceneS0 .. 15

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* AddSlider(QWidget* parent, int slider, QGridLayout* grid, int row);
    QPushButton* Button(QWidget* parent, const char* name);
    QLineEdit* Edit(const char* name) const;
    QWidget* Root() const;

    TDaliLampPage& Page;
};
