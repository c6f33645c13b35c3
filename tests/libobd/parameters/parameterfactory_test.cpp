/*
 * Checks which parameter ids the factory turns into objects, and the request bytes those objects
 * send for current data and for freeze frames. One test sweeps a wide range of ids and compares
 * those that gave a parameter with a set built here, so a missing entry and an extra one both
 * fail. The others look at single ids, at the protocol taken from the ECU, at ids that give null
 * and at copied factories.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "fakeecu.h"
#include "obd/parameters/parameterfactory.h"
#include "obd/powertrain/enginerpm.h"
#include "obd/powertrain/monitorstatus.h"

using namespace obd;
using obd::test::FakeEcu;

namespace {

using Bytes = std::vector<uint8_t>;

// The ids with an entry in the table: 0x03 to 0x7F but for the bitmap ids,
// PIDs 0x41, 0x4F, 0x50 and 0x60.
std::set<int> tableIds()
{
    std::set<int> ids;
    for (int id = 0x03; id <= 0x7F; ++id) {
        if (id != 0x20 && id != 0x40 && id != 0x41 && id != 0x4F && id != 0x50 && id != 0x60) {
            ids.insert(id);
        }
    }
    return ids;
}

TEST(ParameterFactory, EveryTableIdMakesItsParameterForBothServices)
{
    const std::set<int> expected = tableIds();
    // 0x03 to 0x7F are 125 ids, and six are left out.
    ASSERT_EQ(expected.size(), 119u);
    FakeEcu ecu;
    ParameterFactory factory;
    std::set<int> current, frozen;
    // The sweep goes past 0xFF to catch an id cut to one byte: 0x10C would then pass for 0x0C and
    // end up in the sets as an extra id.
    for (int id = 0; id <= 0x1FF; ++id) {
        const auto pid = static_cast<ParameterIdentifier::Id>(id);
        // The computed ids 244 to 247 send no request of their own; their
        // tests are those of their classes.
        const bool computed = id >= 0xF4 && id <= 0xF7;
        // Id 0x01 exists as current data but not as a freeze frame, so counting it would keep the
        // two sets from matching the same expected one.
        if (auto parameter = factory.createParameter(ecu, pid); parameter && id != 0x01 && !computed) {
            current.insert(id);
            EXPECT_EQ(parameter->pid(), pid);
            EXPECT_EQ(parameter->getRequestData(), (Bytes{0x01, static_cast<uint8_t>(id)})) << id;
            EXPECT_FALSE(parameter->description().empty()) << id;
        }
        // Frame 2 rather than 0, so that the third request byte shows that the argument was passed
        // on.
        if (auto parameter = factory.createFreezeFrameParameter(ecu, pid, 2)) {
            frozen.insert(id);
            EXPECT_EQ(parameter->pid(), pid);
            EXPECT_EQ(parameter->getRequestData(), (Bytes{0x02, static_cast<uint8_t>(id), 0x02})) << id;
            EXPECT_EQ(parameter->frame(), 2) << id;
        }
    }
    EXPECT_EQ(current, expected);
    EXPECT_EQ(frozen, expected);
}

TEST(ParameterFactory, CurrentDataAndFreezeFrameOfEngineSpeed)
{
    FakeEcu ecu;
    ParameterFactory factory;
    auto current = factory.createParameter(ecu, ParameterIdentifier::PID_ENGINE_RPM);
    ASSERT_TRUE(std::dynamic_pointer_cast<EngineRpm>(current));
    EXPECT_EQ(current->getRequestData(), (Bytes{0x01, 0x0C}));
    auto frozen = factory.createFreezeFrameParameter(ecu, ParameterIdentifier::PID_ENGINE_RPM, 1);
    ASSERT_TRUE(std::dynamic_pointer_cast<EngineRpm>(frozen));
    EXPECT_EQ(frozen->getRequestData(), (Bytes{0x02, 0x0C, 0x01}));

    // The ECU's diagnostic protocol is passed on.
    FakeEcu uds;
    uds.setDiagnosticProtocol(DP_UDS);
    // Under UDS the PID becomes the low byte of a two-byte identifier, 0xF4 0x0C, behind service
    // byte 0x22.
    EXPECT_EQ(factory.createParameter(uds, ParameterIdentifier::PID_ENGINE_RPM)->getRequestData(),
              (Bytes{0x22, 0xF4, 0x0C}));
}

TEST(ParameterFactory, MonitorStatusOnlyAsCurrentDataAndUnknownIdsGiveNothing)
{
    FakeEcu ecu;
    ParameterFactory factory;
    auto status = factory.createParameter(ecu, ParameterIdentifier::PID_MONITOR_STATUS);
    ASSERT_TRUE(std::dynamic_pointer_cast<MonitorStatus>(status));
    EXPECT_EQ(status->getRequestData(), (Bytes{0x01, 0x01}));
    // 0x02 lies just below the first entry and 0x80 just above the last, others are holes between
    // them, and -1 must not be used as an index.
    for (int id : {0x00, 0x02, 0x20, 0x41, 0x4F, 0x50, 0xF0, 0x80, -1}) {
        EXPECT_FALSE(factory.createParameter(ecu, ParameterIdentifier::Id(id))) << id;
    }
    for (int id : {0x01, 0x02, 0x41, 0xF0, 0xF4, 0xF5, 0xF6, 0xF7}) {
        EXPECT_FALSE(factory.createFreezeFrameParameter(ecu, ParameterIdentifier::Id(id), 0)) << id;
    }
}

TEST(ParameterFactory, CopiesShareTheTable)
{
    FakeEcu ecu;
    ParameterFactory first;
    ParameterFactory copy(first);
    ParameterFactory assigned;
    // The parameter is made by the last link of a copy and assignment chain.
    assigned = copy;
    EXPECT_TRUE(assigned.createParameter(ecu, ParameterIdentifier::PID_VEHICLE_SPEED));
}

} // namespace
