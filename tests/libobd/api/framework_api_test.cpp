// Links against the shared library alone: every call here must be exported.
#include <gtest/gtest.h>

#include <memory>

#include "obd/framework/numericsensorvalue.h"
#include "obd/framework/parameteridentifier.h"

// Checks the mapping between PIDs and sensor ids in both directions, then how numeric values are
// rounded to text.
TEST(ExportedApi, ParameterIdentifiersAndNumericValuesAreReachable)
{
    EXPECT_EQ(obd::Pid2Uid(0x0C), 120);
    // The id is the PID times ten plus the sensor's index: 100 * 10 + 3 = 1003.
    EXPECT_EQ(obd::Pid2Uid(obd::ParameterIdentifier::PID_ENGINE_TORQUE_DATA, 3), 1003);
    EXPECT_EQ(obd::Uid2Pid(1003), obd::ParameterIdentifier::PID_ENGINE_TORQUE_DATA);
    EXPECT_EQ(obd::ParameterIdentifier(0xF4).toString(), "$F4");

    std::shared_ptr<obd::SensorValue> value = obd::ConcreateNumericSensorValue<double>::buildObject(120, 12.25, 1);
    auto numeric = std::dynamic_pointer_cast<obd::NumericSensorValue>(value);
    ASSERT_TRUE(numeric);
    EXPECT_EQ(value->textualValue(), "12.3");
    // Halves round upwards, not away from zero: 12.25 gives 12.3 but -12.25 gives -12.2.
    EXPECT_EQ(numeric->toString(-12.25), "-12.2");
    EXPECT_EQ(obd::TypedValueFormater(2).toString(3), "3.00");
}
