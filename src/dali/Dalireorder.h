#pragma once

// Moving lamps between short addresses on the DALI line itself (the project's lamps are not
// touched): the lamp at one address takes another, swapping with a lamp already there through
// a free address, or loses its short address.

#include <QString>
#include <functional>

class TDaliConverter;

// Up to five QUERY STATUS to the short address; true at the first answer of any kind.
bool DaliAddressAnswers(TDaliConverter& gateway, int shortAddress);

// The lamp at oldAddress takes newAddress. A lamp at newAddress is parked at a free short address
// first (63 unless it is one of the two, else the highest free one) and then takes oldAddress.
// Without a free address nothing is changed, the log gets "No free short address to swap
// through" and the result is false. The log also gets "Destination short address exists - lamps
// changed" when the lamps swap.
bool ReorderDaliLamp(TDaliConverter& gateway, int oldAddress, int newAddress,
                     const std::function<void(const QString&)>& log);

// The lamp at the short address keeps none (DTR0 := MASK, STORE DTR AS SHORT ADDRESS).
void DeleteDaliShortAddress(TDaliConverter& gateway, int shortAddress);
