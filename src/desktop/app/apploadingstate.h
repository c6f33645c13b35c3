#pragma once

#include <QMetaType>

namespace torvane {

// In which state the program may start, from the web service's answer about
// this version's life cycle. Every failure ends in UpToDate.
enum class AppLoadingState : int {
    // The platform is too old for this version: warn and go on.
    Deprecated = 0,
    // This version may no longer be used: say so and quit.
    ForceUpdate = 1,
    // A newer version is recommended: say so and go on.
    UpdateAvailable = 2,
    UpToDate = 3,
};

} // namespace torvane

Q_DECLARE_METATYPE(torvane::AppLoadingState)
