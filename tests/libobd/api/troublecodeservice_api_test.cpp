// Links against the shared library alone: every call here must be exported.
#include <gtest/gtest.h>

#include <memory>

#include "memorysettings.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/itroublecodeservice.h"

namespace {

// Builds the trouble-code service over a connection that is never opened and checks that each
// query reports having no data, by an empty list or a false result.
TEST(ExportedApi, TroubleCodeServiceIsReachable)
{
    auto facade = obd::ObdTorvaneBuilder::create(std::make_shared<obd::test::MemorySettings>());
    ASSERT_TRUE(facade);
    auto connection = obd::ConnectionServiceBuilder::create(facade);
    auto service = obd::TroubleCodeServiceBuilder::create(facade, connection);
    ASSERT_TRUE(service);
    // Each call to create makes a new service; the builder doesn't hand out a shared one.
    EXPECT_NE(service, obd::TroubleCodeServiceBuilder::create(facade, connection));

    // Not connected: empty results, and the list is not taken for "no codes".
    bool ok = true;
    EXPECT_TRUE(service->fetchConfirmedCodes(&ok).empty());
    // The flag started as true, so false proves the call wrote it; the empty list alone couldn't
    // tell a failed read from a car without codes.
    EXPECT_FALSE(ok);
    EXPECT_TRUE(service->fetchPendingCodes().empty());
    EXPECT_TRUE(service->fetchPermanentCodes().empty());
    EXPECT_FALSE(service->fetchMilStatus());
    EXPECT_FALSE(service->fetchDistance(true));
    EXPECT_FALSE(service->fetchRuntime(false));
    EXPECT_FALSE(service->fetchFreezeFrameTroubleCode(0));
    EXPECT_TRUE(service->fetchFreezeFramePids(0).empty());
    EXPECT_FALSE(service->fetchFreezeFrameParameter(0, obd::ParameterIdentifier::PID_ENGINE_RPM));
    EXPECT_FALSE(service->resetCodes());
    // Pins the numeric value, so reordering the enumeration would fail here.
    EXPECT_EQ(static_cast<int>(obd::ITroubleCodeService::On), 1);
}

} // namespace
