#pragma once

// What the lamp operations of the DALI gateway hand to the DALI pages without knowing them.

#include <QString>
#include <QStringList>
#include <vector>

// One row of a lamp-state list: the lamp's address shown 1..64, whether a lamp of the project
// already has that address, then the status bits, level, device type and identification texts.
// The DALI pages turn each row into a list item.
struct TDaliLampStateRow {
    QString Caption;
    bool Checked = false;
    QStringList SubItems;
    bool operator==(const TDaliLampStateRow&) const = default;
};
using TDaliLampStateRows = std::vector<TDaliLampStateRow>;

// A number with the user's decimal separator and no digit grouping, as every DALI value text
// shows it.
QString DaliFixText(double value, int decimals);
