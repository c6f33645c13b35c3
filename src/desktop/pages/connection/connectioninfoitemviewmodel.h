#pragma once

#include <QString>

namespace torvane {

// What the connection details dialog shows, one ready text per row. Made
// once, never changed.
struct ConnectionInfoItemViewModel {
    QString state;
    QString method;
    QString baudRate;
    QString target;
    QString port;
    QString interfaceName;
    QString scantool;
    QString protocol;
    QString standard;
};

} // namespace torvane
