#pragma once

#include <QString>

#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {

// What a page that reads the car shows while no adapter is connected: what
// is the matter, then what to do, one line each.
inline QString notConnectedMessage()
{
    return torvane::tr(TXT_Not_connected) + QLatin1Char('\n') + torvane::tr(TXT_Open_connection_to_get_information);
}

} // namespace torvane
