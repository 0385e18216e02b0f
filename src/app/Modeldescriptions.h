#pragma once

#include <QString>
#include <QStringList>

class TBaseConverter;

// The one-line description of a converter model shown on the converter page, from the model's
// catalogue row; the M-Bus models put the given limits into the text. Codes without a description
// give "".
QString ModelDescription(int typeCode, int maxMeters, int maxDatapoints, int maxModbusRegisters);
// The same for a converter object (the M-Bus limits come from the converter).
QString ModelDescription(const TBaseConverter& converter);
// True for the type codes that have a description (the models the program creates).
bool HasModelDescription(int typeCode);

// "5.0.0" rule of the DALI-2 gateway's settings groups: shown when the version text is not below
// "5.0.0" in an ordinal character-by-character comparison and is not "????".
bool ShowsDali2Settings(const QString& version);

// The fixed item lists of the DALI-2 gateway's watchdog actions (82, 20 and 255 items).
QStringList WatchdogTargetItems();
QStringList WatchdogCommandItems();
QStringList WatchdogLevelItems();
