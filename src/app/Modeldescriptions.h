#pragma once

#include <QString>
#include <QStringList>

class TBaseConverter;

// The one-line description of a converter model shown on the converter page. The M-Bus models
// put their limits into the text; every other described model is one fixed row of a table.
// Codes without a description give "".
QString ModelDescription(int typeCode, int maxMeters, int maxDatapoints, int maxModbusRegisters);
// The same for a converter object (the M-Bus limits come from the converter).
QString ModelDescription(const TBaseConverter& converter);
// True for the 115 type codes that have a description.
bool HasModelDescription(int typeCode);

// "5.0.0" rule of the DALI-2 gateway's settings groups: shown when the version text is not below
// "5.0.0" in an ordinal character-by-character comparison and is not "????".
bool ShowsDali2Settings(const QString& version);

// The fixed item lists of the DALI-2 gateway's watchdog actions (82, 20 and 255 items).
QStringList WatchdogTargetItems();
QStringList WatchdogCommandItems();
QStringList WatchdogLevelItems();
