// The ECU repository's rows over a fake ECU service: ids, names and values as
// the pages show them, what is kept, and failed reads that are not.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fakeservices.h"
#include "tvn/ecurepository.h"

namespace tvn {
namespace {

// A plain copy of a repository row. The repository hands out pointers, and comparing those would
// compare addresses, not contents.
struct Row {
    int id;
    std::string name;
    std::string value;
    bool operator==(const Row& other) const { return id == other.id && name == other.name && value == other.value; }
};

// Google Test finds this by argument-dependent lookup when it prints a mismatch, so it must stay
// in the namespace of Row; otherwise a failure shows raw bytes.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << "{" << row.id << ", \"" << row.name << "\", \"" << row.value << "\"}";
}

// Keeps the order of the rows, which the comparisons rely on, and expects no null pointer among
// them.
std::vector<Row> Rows(const EcuRepository::Rows& rows)
{
    std::vector<Row> plain;
    for (const auto& row : rows)
        plain.push_back({row->id, row->name, row->value});
    return plain;
}

// Stands for an item the vehicle does not offer. A read that failed shows an empty value instead,
// and the tests below depend on keeping the two apart.
const std::string NS = "Not supported by the vehicle";

class EcuRepositoryTest : public ::testing::Test {
protected:
    std::shared_ptr<test::FakeConnectionService> connection = std::make_shared<test::FakeConnectionService>();
    std::shared_ptr<test::FakeEcuService> ecu = std::make_shared<test::FakeEcuService>();
    EcuRepository repository{connection, ecu};
};

TEST_F(EcuRepositoryTest, NoEcuGivesExactlyFiveRows)
{
    bool ok = false;
    // Ids 0 and 1 are missing because the rows for standard and protocol need a text to appear,
    // while name and description appear even when empty. Unsupported items do not count as
    // failures, so the flag is true.
    EXPECT_EQ(Rows(repository.getEcuInfo(false, &ok)), (std::vector<Row>{{2, "ECU Name", ""},
                                                                         {3, "ECU Description", ""},
                                                                         {4, "Vehicle Identification Number", NS},
                                                                         {5, "Calibration Identifications", NS},
                                                                         {6, "Calibration Verification Numbers", NS}}));
    EXPECT_TRUE(ok);
    // Null means that there is no VIN to read; a failed read gives a pointer to an empty text, as
    // a later test shows.
    EXPECT_EQ(repository.getIdentificationNumber(false, &ok), nullptr);
    EXPECT_TRUE(ok);
}

TEST_F(EcuRepositoryTest, RowsTable)
{
    // The texts, items and lists are copied into the fake service, and a key left out of items or
    // lists makes that item unsupported. The rows are the complete expected result, in order.
    struct Case {
        const char* name;
        std::map<std::string, std::string> texts;
        std::map<std::string, std::string> items;
        std::map<std::string, std::vector<std::string>> lists;
        std::vector<Row> rows;
    };
    // The label of ids 5 and 6 follows the number of entries: plural with the not-supported text
    // for none, singular for one, and numbered from #0 for several. Numbered rows share one id, so
    // an id does not identify a row: three verification numbers give three rows with id 6.
    const std::vector<Case> cases = {
        {"standard and protocol present",
         {{"standard", "EOBD (Europe)"}, {"protocol", "ISO 15765-4 CAN"}, {"name", "ECM"}, {"description", "Engine"}},
         {{"vin", "WVWZZZ1KZBW123456"}},
         {},
         {{0, "OBD Requirements", "EOBD (Europe)"},
          {1, "Protocol", "ISO 15765-4 CAN"},
          {2, "ECU Name", "ECM"},
          {3, "ECU Description", "Engine"},
          {4, "Vehicle Identification Number", "WVWZZZ1KZBW123456"},
          {5, "Calibration Identifications", NS},
          {6, "Calibration Verification Numbers", NS}}},
        {"one calibration id, three verification numbers",
         {},
         {},
         {{"calid", {"03C906057AS 4567"}}, {"cvn", {"1791BC82", "0A4C77E1", "12345678"}}},
         {{2, "ECU Name", ""},
          {3, "ECU Description", ""},
          {4, "Vehicle Identification Number", NS},
          {5, "Calibration Identification", "03C906057AS 4567"},
          {6, "Calibration Verification Number #0", "1791BC82"},
          {6, "Calibration Verification Number #1", "0A4C77E1"},
          {6, "Calibration Verification Number #2", "12345678"}}},
        {"three calibration ids, one verification number",
         {},
         {},
         {{"calid", {"A", "B", "C"}}, {"cvn", {"1791BC82"}}},
         {{2, "ECU Name", ""},
          {3, "ECU Description", ""},
          {4, "Vehicle Identification Number", NS},
          {5, "Calibration Identification #0", "A"},
          {5, "Calibration Identification #1", "B"},
          {5, "Calibration Identification #2", "C"},
          {6, "Calibration Verification Number", "1791BC82"}}},
        {"items 7 to 13 only when supported",
         {},
         {{"esn", "ESN1"},
          {"erotan", "E13*2007/46"},
          {"gtr", "GTR5"},
          {"feo", "42"},
          {"ctg", "CTG"},
          {"evap", "120 km"},
          {"moto", "L3e"}},
         {},
         {{2, "ECU Name", ""},
          {3, "ECU Description", ""},
          {4, "Vehicle Identification Number", NS},
          {5, "Calibration Identifications", NS},
          {6, "Calibration Verification Numbers", NS},
          {7, "Engine Serial Number", "ESN1"},
          {8, "Exhaust Regulation Or Type Approval Number", "E13*2007/46"},
          {9, "WWH-OBD GTR Number", "GTR5"},
          {10, "Fueled Engine Operation Ignition Cycle Counter", "42"},
          {11, "Certification Test Group/Engine Family Number", "CTG"},
          {12, "Distance Traveled Since Evap Monitoring Decision", "120 km"},
          {13, "Applicable Motorcycle Category for Type Approval", "L3e"}}},
        {"one of items 7 to 13",
         {},
         {{"gtr", "GTR5"}},
         {},
         {{2, "ECU Name", ""},
          {3, "ECU Description", ""},
          {4, "Vehicle Identification Number", NS},
          {5, "Calibration Identifications", NS},
          {6, "Calibration Verification Numbers", NS},
          {9, "WWH-OBD GTR Number", "GTR5"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto service = std::make_shared<test::FakeEcuService>();
        service->texts = c.texts;
        service->items = c.items;
        service->lists = c.lists;
        EcuRepository fresh(connection, service);
        bool ok = false;
        EXPECT_EQ(Rows(fresh.getEcuInfo(false, &ok)), c.rows);
        EXPECT_TRUE(ok);
        // The second call must return the same rows without raising this count. That covers the
        // items found unsupported too: their absence is remembered like a value.
        const int reads = service->totalCalls();
        EXPECT_EQ(Rows(fresh.getEcuInfo(false, &ok)), c.rows);
        EXPECT_EQ(service->totalCalls(), reads) << "once read, nothing is read again";
    }
}

TEST_F(EcuRepositoryTest, AFailedVinReadGivesAnEmptyValueAndIsReadAgain)
{
    // An empty text under an existing key is how the fake plays a failed read; a missing key would
    // mean unsupported.
    ecu->items["vin"] = "";
    bool ok = true;
    const auto rows = Rows(repository.getEcuInfo(false, &ok));
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[2], (Row{4, "Vehicle Identification Number", ""}));
    EXPECT_FALSE(ok);
    const auto vin = repository.getIdentificationNumber(false, &ok);
    ASSERT_TRUE(vin);
    EXPECT_EQ(*vin, "");
    EXPECT_FALSE(ok);
    // One read came from the rows and one from the direct call, as the failed result was not kept.
    EXPECT_EQ(ecu->calls("vin"), 2);

    ecu->change([](auto& fake) { fake.items["vin"] = "WVWZZZ1KZBW123456"; });
    EXPECT_EQ(*repository.getIdentificationNumber(false, &ok), "WVWZZZ1KZBW123456");
    EXPECT_TRUE(ok);
    // The good VIN read just before is reused for the rows, so the count stops at 3.
    repository.getEcuInfo(false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ecu->calls("vin"), 3);
}

TEST_F(EcuRepositoryTest, FailedListAndItemReadsGiveNoRowsOrEmptyValuesAndAreReadAgain)
{
    // An empty list under an existing key is a failed read. It leaves out row 5 altogether,
    // whereas an unsupported list would give a row saying so.
    ecu->lists["calid"] = {};
    ecu->lists["cvn"] = {"1791BC82"};
    ecu->items["esn"] = "";
    bool ok = true;
    EXPECT_EQ(Rows(repository.getEcuInfo(false, &ok)),
              (std::vector<Row>{{2, "ECU Name", ""},
                                {3, "ECU Description", ""},
                                {4, "Vehicle Identification Number", NS},
                                {6, "Calibration Verification Number", "1791BC82"},
                                {7, "Engine Serial Number", ""}}));
    EXPECT_FALSE(ok);
    repository.getEcuInfo(false, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ecu->calls("calid"), 2);
    EXPECT_EQ(ecu->calls("esn"), 2);
    // A failure is retried item by item: the verification numbers were read well the first time
    // and stay cached while the other two are asked for again.
    EXPECT_EQ(ecu->calls("cvn"), 1);
}

TEST_F(EcuRepositoryTest, TheVinIsSharedBetweenTheRowsAndTheIdentificationNumber)
{
    ecu->items["vin"] = "WVWZZZ1KZBW123456";
    repository.getEcuInfo(false);
    EXPECT_EQ(*repository.getIdentificationNumber(false), "WVWZZZ1KZBW123456");
    EXPECT_EQ(ecu->calls("vin"), 1);
    // A refresh bypasses the VIN that the rows had cached.
    repository.getIdentificationNumber(true);
    EXPECT_EQ(ecu->calls("vin"), 2);
}

TEST_F(EcuRepositoryTest, ParametersAreKeptWhenThereAreAnyAndSupportIsAskedFresh)
{
    EXPECT_TRUE(repository.getParameters(false).empty());
    EXPECT_TRUE(repository.getParameters(false).empty());
    EXPECT_EQ(ecu->calls("fetchParameters"), 2);
    ecu->change([](auto& fake) {
        fake.parameters = {std::make_shared<obd::ParameterDataModel>(
            test::Id::PID_ENGINE_RPM, "Engine RPM", std::vector<std::shared_ptr<obd::SensorDataModel>>{})};
    });
    const auto parameters = repository.getParameters(false);
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(repository.getParameters(false), parameters);
    // Two empty answers that were not kept and one that was: 2 + 1 = 3.
    EXPECT_EQ(ecu->calls("fetchParameters"), 3);
    EXPECT_FALSE(repository.isSupported(parameters[0]));
    // The answer changes without a refresh, since support is asked of the service afresh and not
    // cached with the parameters.
    ecu->supportedPids[test::Id::PID_ENGINE_RPM] = true;
    EXPECT_TRUE(repository.isSupported(parameters[0]));
    EXPECT_FALSE(repository.isSupported(nullptr));
}

} // namespace
} // namespace tvn
