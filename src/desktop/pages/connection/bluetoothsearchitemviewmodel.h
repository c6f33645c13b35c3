#pragma once

#include <QString>

namespace torvane {

// One device that a Bluetooth search reported.
struct BluetoothSearchItemViewModel {
    QString name;
    QString address;
};

} // namespace torvane
