/*
 * Runs freeze frame configuration queries against a fake proxy holding two fake ECUs and checks
 * that the ECU id picks the ECU, that the frame number is passed on to it and that its detection
 * result comes back as the query's result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fakeecu.h"
#include "fakeobdproxy.h"
#include "obd/scheduling/freezeframeconfigurationquery.h"

using namespace obd;
using obd::test::FakeEcu;
using obd::test::FakeObdProxy;

namespace {

TEST(FreezeFrameConfigurationQuery, RunsTheDetectionOfItsEcuAndFrame)
{
    auto proxy = std::make_shared<FakeObdProxy>();
    auto engine = std::make_shared<FakeEcu>(0x7E8);
    auto gearbox = std::make_shared<FakeEcu>(0x7E9);
    engine->setFreezeFrameDetected(2, true);
    proxy->addEcu(engine);
    proxy->addEcu(gearbox);

    EXPECT_EQ(FreezeFrameConfigurationQuery(0x7E8, 2).update(proxy), TR_SUCCESS);
    EXPECT_EQ(FreezeFrameConfigurationQuery(0x7E8, 0).update(proxy), TR_FAILURE);
    // Frame 0 was asked for as well, although its detection failed, and the record keeps the order
    // of the queries.
    EXPECT_EQ(engine->detectedFrames(), (std::vector<uint8_t>{2, 0}));
    EXPECT_TRUE(gearbox->detectedFrames().empty());
    // An ECU the proxy does not know, or no proxy at all, fails.
    EXPECT_EQ(FreezeFrameConfigurationQuery(0x7EA, 2).update(proxy), TR_FAILURE);
    EXPECT_EQ(FreezeFrameConfigurationQuery(0x7E8, 2).update(nullptr), TR_FAILURE);
}

} // namespace
