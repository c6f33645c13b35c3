// Links against the shared library alone: the trouble-code database's exported face.
#include <gtest/gtest.h>

#include "obd/ecus/manufacturer.h"
#include "obd/framework/dtcdatamodel.h"
#include "obd/framework/dtcreader.h"

// Looks up one trouble code and the whole database without any connection, then checks the record
// type and the manufacturer names.
TEST(ExportedApi, TroubleCodeDatabaseIsReachable)
{
    const auto records = obd::DtcReader::getTroubleCodes("P0420");
    // Stops the test here, because front() on an empty list is undefined.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front()->manufacturer, "Generic");
    EXPECT_FALSE(obd::DtcReader::getTroubleCodes().empty());

    const obd::DtcDataModel model("P0133", "O2 Sensor Circuit Slow Response Bank 1 Sensor 1", "Powertrain");
    const obd::DtcDataModel copy(model);
    // The three-argument constructor fills in the manufacturer itself.
    EXPECT_EQ(copy.manufacturer, "Generic");
    EXPECT_EQ(obd::Manufacturer::manufacturerToString(obd::Manufacturer::MercedesBenz), "Mercedes-Benz");
}
