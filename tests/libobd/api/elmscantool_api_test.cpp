// Links against the shared library alone: the adapter driver as the GUI's
// serial baud-rate search drives it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "obd/link/databridge.h"
#include "obd/link/elmscantool.h"

TEST(ExportedApi, BaudRateSearchOperationsAreReachable)
{
    auto bridge = std::make_shared<obd::DataBridge>();
    std::thread adapter([bridge] {
        // The adapter: answers the identify command once.
        std::string line;
        std::vector<uint8_t> out;
        while (line.find('\r') == std::string::npos) {
            out.clear();
            if (bridge->get(out))
                line.append(out.begin(), out.end());
        }
        if (line == "ATI\r") {
            const std::string reply = "ELM327 v1.5\r\r>";
            bridge->set(std::vector<uint8_t>(reply.begin(), reply.end()));
        }
    });

    auto driver = std::make_unique<obd::ElmScantool>(bridge);
    EXPECT_TRUE(driver->testConnectivity());
    adapter.join();
    // No command for this rate: refused without traffic.
    EXPECT_FALSE(driver->changeBaudRate(obd::BAUD_9600));

    // The port is gone: every step fails at once.
    bridge->invalidate();
    EXPECT_FALSE(driver->resetInterface());
    EXPECT_FALSE(driver->identifyInterface());
    EXPECT_FALSE(driver->setBaudRateSetTimeout(200));
    EXPECT_FALSE(driver->changeBaudRate(obd::BAUD_115200));
    EXPECT_FALSE(driver->handleBaudRateChange());
    EXPECT_FALSE(driver->testConnectivity());
    driver.reset();
}
