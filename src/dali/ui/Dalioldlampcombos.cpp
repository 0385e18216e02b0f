/*
 * Builds drop-down lists for a lamp's minimum level and its 16 scene levels and keeps them in step
 * with the lamp. ShowLamp moves lamp values into the lists, and DaliComboChange moves a choice
 * back through the lamp's setters. Both directions rely on item index and level being the same
 * number. The lamp is asked for through a callback at each change, so no lamp pointer is kept
 * between events.
 */
#include "dali/ui/Dalioldlampcombos.h"

#include "dali/Daliconverter.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QStringList LevelItems()
{
    QStringList items;
    for (int level = 0; level <= 254; ++level)
        items << QString::number(level);
    return items;
}

// The extra item comes after "0" to "254" and so lands on index 255, the level it stands for.
QComboBox* LevelList(QWidget* parent, const QString& name, bool withDeactivated)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(LevelItems());
    if (withDeactivated)
        combo->addItem(QStringLiteral("deactivated"));
    combo->setMaxVisibleItems(16);
    return combo;
}

} // namespace

TDaliOldLampCombos::TDaliOldLampCombos(std::function<TDaliLamp*()> lamp, std::function<bool()> filling,
                                       QWidget* parent)
    : QWidget(parent), Lamp(std::move(lamp)), Filling(std::move(filling))
{
    setObjectName(QStringLiteral("DaliOldLampLevels"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    cmbDaliMinValue = LevelList(this, QStringLiteral("cmbDaliMinValue"), false);
    form->addRow(QStringLiteral("Minimum:"), cmbDaliMinValue);
    layout->addLayout(form);
    auto* scenes = new QGroupBox(QStringLiteral("Scene values:"), this);
    auto* grid = new QGridLayout(scenes);
    for (int s = 0; s < 16; ++s) {
        QComboBox* combo = LevelList(scenes, QStringLiteral("cmbDaliScene%1").arg(s), true);
        cmbDaliScene[size_t(s)] = combo;
        // Eight scenes per column pair: s = 9 goes to row 1, label in column 2 and list in column
        // 3, captioned "10:".
        grid->addWidget(new QLabel(QStringLiteral("%1:").arg(s + 1), scenes), s % 8, (s / 8) * 2);
        grid->addWidget(combo, s % 8, (s / 8) * 2 + 1);
    }
    layout->addWidget(scenes);
    // Connected after the lists are filled, since the first item added to an empty combo box
    // already changes its index.
    for (QComboBox* combo : cmbDaliScene)
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] { DaliComboChange(combo); });
    connect(cmbDaliMinValue, &QComboBox::currentIndexChanged, this, [this] { DaliComboChange(cmbDaliMinValue); });
}

void TDaliOldLampCombos::ShowLamp(const TDaliLamp& lamp)
{
    // A minimum outside 0 to 254 clears the selection with -1, which DaliComboChange ignores.
    cmbDaliMinValue->setCurrentIndex(lamp.min_value >= 0 && lamp.min_value <= 254 ? lamp.min_value : -1);
    for (uint32_t s = 0; s < 16; ++s)
        cmbDaliScene[s]->setCurrentIndex(lamp.GetSceneLevel(s));
}

void TDaliOldLampCombos::DaliComboChange(QComboBox* combo)
{
    if ((Filling && Filling()) || combo->currentIndex() < 0)
        return;
    TDaliLamp* lamp = Lamp ? Lamp() : nullptr;
    if (!lamp)
        return;
    if (combo == cmbDaliMinValue) {
        lamp->SetMinValue(combo->currentIndex());
        return;
    }
    for (uint32_t s = 0; s < 16; ++s)
        if (combo == cmbDaliScene[s])
            lamp->SetSceneLevel(s, uint8_t(combo->currentIndex()));
}
