#pragma once

#include <QString>

namespace torvane {

// One row of the adapter data log: when, which way (">>" sent, "<<"
// received) and the bytes as text.
struct DataLogItemViewModel {
    QString time;
    QString direction;
    QString data;
};

} // namespace torvane
