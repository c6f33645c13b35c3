#pragma once

#include <memory>

#include "services/connectivitymanager.h"

namespace torvane {

// The connectivity manager hears of a lost link at once; the library closes its
// own side a moment later, on a pool thread. A page asks both, so an answer that
// ends after the loss cannot switch its buttons back on.
inline bool isLinkUp(const std::shared_ptr<ConnectivityManager>& manager, bool libraryConnected)
{
    return libraryConnected && (!manager || manager->isConnected());
}

} // namespace torvane
