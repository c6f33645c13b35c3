#pragma once

#include <QString>

namespace torvane {

// The outcome of one update check.
struct CheckUpdateItemViewModel {
    enum Status : int {
        Failed = 0,
        UpToDate = 1,
        UpdateAvailable = 2,
    };

    int status = Failed;
    // Failed: the error text; UpToDate: empty; UpdateAvailable: the newest
    // version exactly as the server wrote it.
    QString text;
};

} // namespace torvane
