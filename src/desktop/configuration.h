/*
 * Declares the configuration class that supplies the baud rate lists behind IConfiguration.
 */
#pragma once

#include "iconfiguration.h"

namespace torvane {

class Configuration : public IConfiguration {
public:
    std::vector<int> baudRates() override;
    std::vector<int> initialBaudRates() override;
};

} // namespace torvane
