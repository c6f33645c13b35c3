// Links against the shared bridge library alone: the records and unit labels
// as the program uses them.
#include <gtest/gtest.h>

#include <memory>

#include "tvn/infodatamodel.h"
#include "tvn/measurementunitstring.h"
#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"

TEST(ExportedApi, RecordsAndUnitLabelsAreReachable)
{
    auto value = std::make_shared<tvn::SensorValueModel>();
    auto limits = std::make_shared<tvn::SensorLimits>(0, 255);
    auto sensor = std::make_shared<tvn::SensorModel>(130, "Vehicle Speed", UNIT_KMH, limits, value);
    tvn::ParameterModel parameter(obd::ParameterIdentifier::PID_VEHICLE_SPEED, "Vehicle Speed", {sensor});
    // The copy is taken before the move, since a moved-from record's contents can no longer be
    // relied on.
    tvn::ParameterModel copy(parameter);
    tvn::ParameterModel moved(std::move(parameter));
    // The copied record must still reach the limits through its sensor: 255 is the upper bound
    // given above.
    EXPECT_EQ(copy.sensors.at(0)->limits->max, 255);
    EXPECT_EQ(moved.name, "Vehicle Speed");
    tvn::InfoDataModel info(1, "ECU name", "ECM-EngineControl");
    EXPECT_EQ(tvn::InfoDataModel(info).value, "ECM-EngineControl");
    // The unit constant becomes the label shown to a user.
    EXPECT_EQ(tvn::ConvertMeasurementUnitToString(UNIT_KMH), "km/h");
}
