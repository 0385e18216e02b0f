#pragma once

// The older build's level lists of the DALI lamp page: the minimum level and the 16 scene levels
// chosen from lists whose item index is the level ("0" .. "254"; the scenes also "deactivated",
// 255). A choice goes through the lamp's setters, so the lamp keeps its bounds.

#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class TDaliLamp;

class TDaliOldLampCombos : public QWidget {
    Q_OBJECT
public:
    // lamp: the lamp of the page's selection (null: none); filling: whether the page is filling
    // (a filler's selection is no user's choice).
    TDaliOldLampCombos(std::function<TDaliLamp*()> lamp, std::function<bool()> filling, QWidget* parent);

    // Selects each list's item of the lamp's level (after the setters the page's other fields
    // may show more).
    void ShowLamp(const TDaliLamp& lamp);
    // The change handler of the lists: the chosen index to SetMinValue or SetSceneLevel.
    void DaliComboChange(QComboBox* combo);

    QComboBox* cmbDaliMinValue = nullptr;
    std::array<QComboBox*, 16> cmbDaliScene{};   // cmbDaliScene0 .. 15

private:
    std::function<TDaliLamp*()> Lamp;
    std::function<bool()> Filling;
};
