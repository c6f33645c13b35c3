// Links against the shared library alone: every call here must be exported.
#include <gtest/gtest.h>

#include "obd/framework/cdatetime.h"
#include "obd/libobd.h"
#include "obd/link/byteconversion.h"
#include "obd/link/datalinkprotocol.h"

// Calls the library's free functions and its date type with fixed inputs, needing no adapter or
// service.
TEST(ExportedApi, FreeFunctionsAndDateTimeAreReachable)
{
    EXPECT_TRUE(obd::IsValidDataLinkProtocol(6));
    EXPECT_EQ(obd::GetDataLinkProtocol(6), obd::DLP_ISO_15765_4_CAN_11BIT_500K);
    EXPECT_EQ(obd::GetDataLinkProtocolDescription(obd::DLP_ISO_9141_2), "ISO 9141-2");
    // The tenth VIN character, L, can mean 1990 or 2020; the later year is expected here.
    EXPECT_EQ(obd::GetVehicleModelYear("1HGCM5F33LA000000"), 2020);
    EXPECT_EQ(obd::CDateTime(2024, 3, 7, 9, 5, 2).toString(), "2024-03-07 09:05:02");
    obd::LIBOBDOpen("");
    obd::LIBOBDClose();
}
