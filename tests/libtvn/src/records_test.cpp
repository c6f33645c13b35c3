// The display records: fixed fields, a move that leaves the source whole,
// shared sensor records between copies of a parameter.
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <utility>

#include "tvn/infodatamodel.h"
#include "tvn/milstatus.h"
#include "tvn/parametermodel.h"
#include "tvn/sensorlimits.h"
#include "tvn/sensormodel.h"
#include "tvn/sensorvaluemodel.h"
#include "tvn/troublecodetype.h"

using namespace tvn;

// Records can be copied but not assigned to, so nobody can replace the contents of one that others
// share.
static_assert(!std::is_copy_assignable_v<SensorModel> && !std::is_move_assignable_v<SensorModel>);
static_assert(!std::is_copy_assignable_v<ParameterModel> && !std::is_copy_assignable_v<InfoDataModel>);
static_assert(!std::is_copy_assignable_v<SensorValueModel> && !std::is_copy_assignable_v<SensorLimits>);
// Pins size and numbers, so reordering the enumerators or changing the underlying type stops the
// build.
static_assert(sizeof(MilStatus) == 4 && static_cast<int>(MilStatus::Off) == 0 && static_cast<int>(MilStatus::On) == 1);
static_assert(sizeof(TroubleCodeType) == 4 && static_cast<int>(TroubleCodeType::Confirmed) == 0 &&
              static_cast<int>(TroubleCodeType::Pending) == 1 && static_cast<int>(TroubleCodeType::Permanent) == 2);

TEST(Records, MovingCopiesAndLeavesTheSourceWhole)
{
    InfoDataModel info(7, "Vehicle Identification Number", "WVWZZZ1JZXW000001");
    InfoDataModel movedInfo(std::move(info));
    // Reading `info` after std::move is the point here: the move must copy the texts and not empty
    // the source.
    EXPECT_EQ(info.name, "Vehicle Identification Number");
    EXPECT_EQ(movedInfo.value, "WVWZZZ1JZXW000001");
    EXPECT_EQ(movedInfo.id, 7);

    // The arguments are raw, current, minimum, maximum and average, in that order.
    SensorValueModel value("850", "850 RPM", "800 RPM", "900 RPM", "850 RPM");
    SensorValueModel movedValue(std::move(value));
    EXPECT_EQ(value.current, "850 RPM");
    EXPECT_EQ(movedValue.raw, "850");
    EXPECT_EQ(movedValue.average, "850 RPM");

    auto limits = std::make_shared<SensorLimits>(-1, 16384);
    auto reading = std::make_shared<SensorValueModel>(movedValue);
    SensorModel sensor(120, "Engine RPM", UNIT_RPM, limits, reading);
    SensorModel movedSensor(std::move(sensor));
    EXPECT_EQ(sensor.description, "Engine RPM");
    // Both sensors must point to the same limits object. A usual pointer move would have left the
    // source with null.
    EXPECT_EQ(sensor.limits, limits);
    EXPECT_EQ(movedSensor.value, reading);
    EXPECT_EQ(movedSensor.unit, UNIT_RPM);
    EXPECT_EQ(movedSensor.limits->max, 16384);

    // Moves out of an object that both sensors still share. If that emptied or changed it, they
    // would see the damage.
    SensorLimits movedLimits(std::move(*limits));
    EXPECT_EQ(limits->min, -1);
    EXPECT_EQ(movedLimits.min, -1);
}

TEST(Records, ParameterCopiesShareTheirSensors)
{
    auto sensor = std::make_shared<SensorModel>(120, "Engine RPM", UNIT_RPM, nullptr, nullptr);
    ParameterModel parameter(obd::ParameterIdentifier::PID_ENGINE_RPM, "Engine RPM", {sensor});
    ParameterModel copy(parameter);
    // Done after the copy, so three parameters now refer to one sensor. A real move of the vector
    // would leave the source with size 0 instead of 1.
    ParameterModel moved(std::move(parameter));
    EXPECT_EQ(parameter.sensors.size(), 1u);
    // Compares addresses: copying a parameter copies the pointers and not the sensor records.
    EXPECT_EQ(copy.sensors.at(0), sensor);
    EXPECT_EQ(moved.sensors.at(0), sensor);
    EXPECT_EQ(moved.pid, obd::ParameterIdentifier::PID_ENGINE_RPM);

    ParameterModel empty(obd::ParameterIdentifier::PID_VEHICLE_SPEED, "Vehicle Speed", {});
    // An empty list is a valid parameter and must survive copying.
    EXPECT_TRUE(ParameterModel(empty).sensors.empty());
}

TEST(Records, DefaultValueHasFiveEmptyTexts)
{
    // The default record uses empty texts for what is unknown, just as a text sensor has empty
    // statistics, so there is no placeholder to filter out.
    const SensorValueModel value;
    EXPECT_TRUE(value.raw.empty());
    EXPECT_TRUE(value.current.empty());
    EXPECT_TRUE(value.minimum.empty());
    EXPECT_TRUE(value.maximum.empty());
    EXPECT_TRUE(value.average.empty());
}
