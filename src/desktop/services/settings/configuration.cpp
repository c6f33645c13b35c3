/*
 * Returns both baud rate lists by value, so callers may change their copy.
 */
#include "services/settings/configuration.h"

namespace torvane {

std::vector<int> Configuration::baudRates()
{
    return {9600, 19200, 38400, 57600, 115200};
}

std::vector<int> Configuration::initialBaudRates()
{
    return {9600, 19200, 38400, 57600};
}

} // namespace torvane
