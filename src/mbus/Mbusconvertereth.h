#pragma once

// The older build's M-Bus gateways on Ethernet as a converter class of their own. It adds
// nothing to TMBusConverter; the class only matters where the program compares converter
// classes: a meter is pasted only between converters of one class, so meters of the Ethernet
// and the serial gateways stay apart. The current build makes plain TMBusConverters for them.

#include "mbus/Mbusconverter.h"

class TMBusConverterETH : public TMBusConverter {
public:
    explicit TMBusConverterETH(int typeCode) : TMBusConverter(typeCode) {}
    ~TMBusConverterETH() override = default;
    qint64 ModelBytes() const override { return ConverterBytes(sizeof(*this)) + TableBytes(); }
};
