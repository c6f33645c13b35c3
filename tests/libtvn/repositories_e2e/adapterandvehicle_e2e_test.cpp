// Vehicle information, readiness, oxygen sensors and the adapter of three
// simulated cars (CAN, KWP2000, J1850) through the repositories, a
// connection bridge and the library, as the pages read them.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "scenario.h"
#include "simulatedcar.h"
#include "tvn/diagnosticsrepository.h"
#include "tvn/donglerepository.h"
#include "tvn/ecurepository.h"

namespace tvn {
namespace {

using Texts = std::vector<std::string>;

// Expected readings of one simulated car. The size of `calibrationIds` also decides which row name
// the test looks for, because a single identifier gets an unnumbered row.
struct CarCase {
    const char* scenario;
    std::string vin;
    Texts calibrationIds;
    Texts verificationNumbers;
    std::string ecuName;
    bool thisCycle;         // PID 41 answers
    bool oxygenSensorTests; // service 05 answers for the first location
};

// GoogleTest finds this by argument-dependent lookup and prints the scenario name when a case
// fails, instead of the bytes of the struct.
void PrintTo(const CarCase& c, std::ostream* out)
{
    *out << c.scenario;
}

// The value of the first row with the id and name, or "(none)".
std::string Value(const EcuRepository::Rows& rows, int id, const std::string& name)
{
    // Both id and name must match because one id can cover several rows, such as the numbered
    // calibration identifications under id 5.
    for (const auto& row : rows) {
        if (row->id == id && row->name == name)
            return row->value;
    }
    // A visible marker keeps a missing row apart from a row with an empty value. The protocol
    // check relies on this.
    return "(none)";
}

// Collects by id alone and keeps the row order, so comparing the result with a list checks count
// and order as well as the texts.
std::vector<std::string> Values(const EcuRepository::Rows& rows, int id)
{
    std::vector<std::string> values;
    for (const auto& row : rows) {
        if (row->id == id)
            values.push_back(row->value);
    }
    return values;
}

// Loads the named scenario and gives its adapter a known identifier, which the test later expects
// back from the dongle repository.
elmsim::Scenario WithIdentifier(const std::string& name)
{
    elmsim::Scenario scenario = elmsim::Scenario::load(name);
    scenario.adapter.identifier = "TORVANE-SIM-0042";
    return scenario;
}

class ThreeCars : public ::testing::TestWithParam<CarCase> {
protected:
    // `scenario` is declared before `car` because members are built in declaration order and the
    // car is constructed from it. The repositories follow, since their initializers read
    // `car.facade`.
    ThreeCars()
        : scenario(WithIdentifier(GetParam().scenario))
        , car(scenario)
    {
    }
    // As the program shuts down: the connection closes before the
    // repositories go (the dongle repository's troubleshooting service is a
    // logger of the open byte pipe).
    void TearDown() override { car.disconnect(); }

    elmsim::Scenario scenario;
    test::SimulatedCar car;
    DiagnosticsRepository diagnostics{car.facade};
    EcuRepository ecu{car.facade};
    DongleRepository dongle{car.facade};
};

TEST_P(ThreeCars, InformationReadinessOxygenSensorsAndTheAdapter)
{
    // Logging goes on before the connection opens. The check at the end needs messages of both
    // directions in this log.
    dongle.enableDataLog();
    ASSERT_TRUE(car.connect());
    const CarCase& expected = GetParam();

    // Starts as false, so the expectation below holds only if the call itself reported success.
    bool ok = false;
    const auto rows = ecu.getEcuInfo(false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Value(rows, 4, "Vehicle Identification Number"), expected.vin);
    // With several identifiers the row names are numbered from zero: "#1" is the second entry,
    // which for j1850 is "16263494" with its trailing blanks.
    if (expected.calibrationIds.size() == 1) {
        EXPECT_EQ(Value(rows, 5, "Calibration Identification"), expected.calibrationIds.front());
    } else {
        EXPECT_EQ(Value(rows, 5, "Calibration Identification #1"), expected.calibrationIds[1]);
    }
    // Compares the whole list, so an extra, missing or reordered row fails too, and so does a
    // value whose padding blanks were trimmed.
    EXPECT_EQ(Values(rows, 5), expected.calibrationIds);
    EXPECT_EQ(Values(rows, 6), expected.verificationNumbers);
    EXPECT_EQ(Value(rows, 2, "ECU Name"), expected.ecuName);
    EXPECT_NE(Value(rows, 1, "Protocol"), "(none)");
    const auto vin = ecu.getIdentificationNumber(false, &ok);
    // Fatal on a null pointer, because the next line dereferences it.
    ASSERT_TRUE(vin);
    EXPECT_EQ(*vin, expected.vin);

    const auto sinceReset = diagnostics.getReadinessMonitorsSinceReset(false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_GE(sinceReset.size(), 3u);
    // For kwp and j1850 the list must be empty while `ok` is still true afterwards: a car that
    // does not answer this PID is a successful read, not a failure.
    EXPECT_EQ(diagnostics.getReadinessMonitorsThisCycle(false, &ok).empty(), !expected.thisCycle);
    EXPECT_TRUE(ok);
    const auto locations = diagnostics.getOxygenSensorLocations(false);
    ASSERT_FALSE(locations.empty());
    // A false flag only skips the check. Nothing is asserted about the oxygen sensor tests of
    // petrol_can.
    if (expected.oxygenSensorTests) {
        EXPECT_FALSE(diagnostics.getOxygenSensorMonitors(locations.front(), false).empty());
    }

    ASSERT_TRUE(dongle.getHardwareName());
    EXPECT_EQ(*dongle.getHardwareName(), scenario.adapter.identity);
    ASSERT_TRUE(dongle.getHardwareDescription());
    EXPECT_EQ(*dongle.getHardwareDescription(), scenario.adapter.description);
    ASSERT_TRUE(dongle.getHardwareIdentification());
    EXPECT_EQ(*dongle.getHardwareIdentification(), scenario.adapter.identifier);
    char volts[16];
    // One decimal and a blank before the unit, so 12.6 becomes "12.6 V".
    std::snprintf(volts, sizeof volts, "%.1f V", scenario.adapter.voltage);
    const auto voltage = dongle.getBatteryVoltage(true);
    ASSERT_TRUE(voltage);
    EXPECT_EQ(*voltage, volts);
    // The raw adapter reply has no blank before the unit. Erasing one character at size minus 2
    // turns "12.6 V" (size 6, index 4) into "12.6V".
    EXPECT_EQ(dongle.sendMessage("ATRV", 1000), std::string(volts).erase(std::string(volts).size() - 2, 1));

    // Direction 1 counts as sent and 0 as received. One message of each is enough, whatever their
    // order.
    bool sent = false, received = false;
    for (const auto& message : dongle.getMessages()) {
        sent = sent || message->direction == 1;
        received = received || message->direction == 0;
    }
    EXPECT_TRUE(sent && received) << "the log holds the traffic in both directions";
}

// The lambda at the end names each case after its scenario. GoogleTest wants such names unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, ThreeCars,
    ::testing::Values(
        CarCase{"petrol_can", "WVWZZZ1KZBW123456", {"03C906057AS 4567"}, {"1791BC82"}, "ECM", true, false},
        CarCase{"kwp", "VF1BB0A0526123456", {"8200385318 A0215"}, {"3D9E0044"}, "ECU#1", false, true},
        CarCase{"j1850",
                "1GCEK19T3XE123456",
                {"12202002        ", "16263494        "},
                {"0000A1B2", "0000C3D4"},
                "ECU#1",
                false,
                true}),
    [](const auto& info) { return std::string(info.param.scenario); });

TEST(EcuInformationEndToEnd, ClosingWhileTheInformationIsReadEndsWithinOneRequestTimeOut)
{
    test::SimulatedCar car("petrol_can");
    EcuRepository ecu(car.facade);
    ASSERT_TRUE(car.connect());
    // Set after connecting, so the delay cannot slow down the opening of the connection.
    car.engine.setLatency("0902", 1000);
    // The read blocks, so it runs on its own thread. The future is declared after `car` and `ecu`,
    // and its destructor waits for the thread, so an early return from a failed assertion cannot
    // leave the reader with dead references.
    auto reader = std::async(std::launch::async, [&] { return ecu.getEcuInfo(false); });
    // Makes sure the request has reached the adapter, otherwise the close could come before the
    // read and test nothing.
    ASSERT_TRUE(car.waitForCommand("0902"));
    const auto start = std::chrono::steady_clock::now();
    car.disconnect();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1550 + 1000));
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    reader.get();
    // Nothing read for the closed connection is kept: without a connection
    // the vehicle supports nothing.
    bool ok = false;
    const auto rows = ecu.getEcuInfo(false, &ok);
    // Without a connection the row is still listed, with a text in place of the number, whereas
    // getIdentificationNumber returns a null pointer.
    EXPECT_EQ(Value(rows, 4, "Vehicle Identification Number"), "Not supported by the vehicle");
    EXPECT_EQ(ecu.getIdentificationNumber(false), nullptr);
}

} // namespace
} // namespace tvn
