// Links against the shared library alone: the byte pipe as the GUI uses it.
#include <gtest/gtest.h>

#include <memory>

#include "obd/framework/messagedatamodel.h"
#include "obd/link/databridge.h"

TEST(ExportedApi, ByteBridgeIsReachable)
{
    auto bridge = std::make_shared<obd::DataBridge>();
    std::shared_ptr<obd::IDataConnection> library = bridge;
    std::shared_ptr<obd::IDataBridge> gui = bridge;
    library->setDelimiter('>');
    gui->set({'O', 'K', '>'});
    std::vector<uint8_t> out;
    EXPECT_TRUE(library->receive(out, 0));
    EXPECT_EQ(out, (std::vector<uint8_t>{'O', 'K'}));
    EXPECT_EQ(obd::MessageDataModel("12:00:00", 1, "ATZ").getDirectionStr(), ">>");
}
