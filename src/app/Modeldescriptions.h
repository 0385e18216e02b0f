#pragma once

#include <QString>

class TBaseConverter;

// The one-line description of a converter model shown on the converter page, from the model's
// catalogue row; the M-Bus models put the given limits into the text. Codes without a description
// give "".
QString ModelDescription(int typeCode, int maxMeters, int maxDatapoints, int maxModbusRegisters);
// The same for a converter object (the M-Bus limits come from the converter).
QString ModelDescription(const TBaseConverter& converter);
// True for the type codes that have a description (the models the program creates).
bool HasModelDescription(int typeCode);
