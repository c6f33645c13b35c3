/*
 * Implements the baud rate lists without state, so one instance serves all callers.
 */
#pragma once

#include "services/settings/iconfiguration.h"

namespace torvane {

class Configuration : public IConfiguration {
public:
    std::vector<int> baudRates() override;
    std::vector<int> initialBaudRates() override;
};

} // namespace torvane
