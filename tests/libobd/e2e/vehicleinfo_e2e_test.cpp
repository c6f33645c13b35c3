// The vehicle information of the simulated cars read through the ECU service,
// as the GUI and the bridge library read it: a facade, the connection service
// and the ECU service, a connection over a byte pipe to the simulated ELM327,
// and every service 09 item of the current ECU on CAN (11 and 29-bit),
// KWP, ISO 9141-2 and J1850. The older buses send their frames with headers
// and the adapter's check byte, as a real adapter does.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine.h"
#include "memorysettings.h"
#include "obd/link/databridge.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iecuservice.h"
#include "obd/services/iobdtorvane.h"
#include "scenario.h"
#include "virtualclock.h"
#include "virtualpipe.h"

using namespace obd;

namespace {

using Texts = std::vector<std::string>;

// The shipped scenario with the items that it does not carry added to its
// first ECU: engine serial number, EROTAN, an ECU name where it has none,
// and the certification and usage items.
elmsim::Scenario WithEveryItem(const std::string& name)
{
    std::ifstream file(elmsim::Scenario::directory() + "/" + name + ".json");
    std::stringstream text;
    text << file.rdbuf();
    nlohmann::json scenario = nlohmann::json::parse(text.str());
    nlohmann::json& info = scenario["vehicle"]["ecus"][0]["info"];
    info["esn"] = "ESN4711K0815";
    info["erotan"] = "e1*2007/46*0001";
    if (!info.contains("ecuName"))
        info["ecuName"] = std::string("ECM") + '\0' + "-EngineControl";
    const std::pair<const char*, const char*> items[] = {
        {"10", "01"},
        {"11", "47 54 52 35 20 52 65 76 20 30 31"},    // "GTR5 Rev 01"
        {"12", "04 D2"},                               // 1234
        {"13", "42 56 57 58 56 30 32 2E 30 00 00 00"}, // "BVWXV02.0" and NUL fill
        {"14", "00 64"},                               // 100 km
        {"15", "02"},
    };
    for (const auto& [type, bytes] : items)
        info["items"][type] = bytes;
    return elmsim::Scenario::fromJson(scenario.dump());
}

struct VehicleInfoCar {
    const char* scenario;
    std::string vin;
    Texts calibrationIds;
    Texts verificationNumbers;
};

void ReadEverything(const VehicleInfoCar& car)
{
    SCOPED_TRACE(car.scenario);
    obd::test::ScopedVirtualClock time;
    auto store = std::make_shared<obd::test::MemorySettings>();
    auto facade = ObdTorvaneBuilder::create(store);
    ASSERT_TRUE(facade);
    auto connection = ConnectionServiceBuilder::create(facade);
    auto service = EcuServiceBuilder::create(facade, connection);
    ASSERT_TRUE(connection && service);

    // The adapter answers in virtual time through a real byte pipe.
    elmsim::Engine engine(WithEveryItem(car.scenario));
    auto bridge = std::make_shared<elmtest::VirtualPipe>(engine, time.clock());
    ASSERT_TRUE(facade->connectionManager()->openConnection(bridge, DLP_AUTOMATIC, false));
    ASSERT_TRUE(connection->isConnected());

    EXPECT_EQ(service->ecuName(), "ECM");
    EXPECT_EQ(service->ecuDescription(), "Engine Control Module");
    EXPECT_FALSE(service->transportProtocolDescription().empty());

    EXPECT_TRUE(service->isVinSupported());
    EXPECT_TRUE(service->isCalibrationIdsSupported());
    EXPECT_TRUE(service->isCalibrationVerificationNumbersSupported());
    EXPECT_TRUE(service->isEngineSerialNumberSupported());
    EXPECT_TRUE(service->isErotanSupported());
    EXPECT_TRUE(service->isGtrNumberSupported());
    EXPECT_TRUE(service->isFueledEngineOperationSupported());
    EXPECT_TRUE(service->isCertificationTestGroupSupported());
    EXPECT_TRUE(service->isDistanceTraveledSinceEvapSupported());
    EXPECT_TRUE(service->isMotorcycleCategoryTypeApprovalSupported());

    EXPECT_EQ(service->fetchVin(), car.vin);
    EXPECT_EQ(service->fetchCalibrationIds(), car.calibrationIds);
    EXPECT_EQ(service->fetchCalibrationVerificationNumbers(), car.verificationNumbers);
    EXPECT_EQ(service->fetchEngineSerialNumber(), "ESN4711K0815");
    EXPECT_EQ(service->fetchErotan(), "e1*2007/46*0001");
    EXPECT_EQ(service->fetchGtrNumber(), "GTR5 Rev 01");
    EXPECT_EQ(service->fetchFueledEngineOperation(), "1234 cnts");
    EXPECT_EQ(service->fetchCertificationTestGroup(), "BVWXV02.0");
    EXPECT_EQ(service->fetchDistanceTraveledSinceEvap(), "100 km");
    EXPECT_EQ(service->fetchMotorcycleCategoryTypeApproval(), "L3e-A3 (High-performance motorcycle)");
    facade->settings()->setUnitSystem(UNIT_SYSTEM_IMPERIAL);
    EXPECT_EQ(service->fetchDistanceTraveledSinceEvap(), "62 miles");

    facade->connectionManager()->closeConnection();
    EXPECT_EQ(service->fetchVin(), "");
    EXPECT_FALSE(service->isVinSupported());
}

TEST(VehicleInfoEndToEnd, PetrolCarOnCan11)
{
    ReadEverything({"petrol_can", "WVWZZZ1KZBW123456", {"03C906057AS 4567"}, {"1791BC82"}});
}

TEST(VehicleInfoEndToEnd, CarOnCan29)
{
    ReadEverything({"can29", "YS3FB49S861012345", {"12612345AB      "}, {"7A30C1D5"}});
}

TEST(VehicleInfoEndToEnd, DieselCarWithTwoCalibrations)
{
    ReadEverything(
        {"diesel_can", "WDD2040021A543210", {"A6519003801 0042", "A6519010400 0007"}, {"5E2B91C4", "0003A1F2"}});
}

TEST(VehicleInfoEndToEnd, CarOnKwp)
{
    ReadEverything({"kwp", "VF1BB0A0526123456", {"8200385318 A0215"}, {"3D9E0044"}});
}

TEST(VehicleInfoEndToEnd, CarOnIso9141)
{
    ReadEverything({"iso9141", "JT2AE09B9S0123456", {"896610201100    "}, {"00B1F2C3"}});
}

TEST(VehicleInfoEndToEnd, CarOnJ1850)
{
    ReadEverything({"j1850", "1GCEK19T3XE123456", {"12202002        ", "16263494        "}, {"0000A1B2", "0000C3D4"}});
}

} // namespace
