/*
 * Tests the service that reads vehicle information items (mode 09) and the static details of the
 * current ECU. The fixture joins a facade with a fake proxy, a fake ECU at 0x7E8 and the
 * process-wide dispatcher; a test scripts raw answer bytes, opens the facade and compares the
 * texts the service makes of them. Reads need the connection service and end at the fake proxy,
 * whose exchange list shows what was sent. Support tests and descriptions are answered by the ECU
 * object and send nothing. Until the facade is opened there is no current ECU, so results stay
 * empty.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fakeecu.h"
#include "logcapture.h"
#include "obd/scheduling/dispatcher.h"
#include "obd/services/connectionservice.h"
#include "obd/services/ecuservice.h"
#include "testfacade.h"
#include "virtualclock.h"

using namespace obd;
using obd::test::FakeEcu;
using obd::test::LogCapture;
using obd::test::TestFacade;

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the characters of the tail as they are, without padding or a closing zero, for answers
// whose text simply ends with the message.
Bytes Answer(std::initializer_list<uint8_t> head, const std::string& tail = "")
{
    Bytes answer(head);
    answer.insert(answer.end(), tail.begin(), tail.end());
    return answer;
}

// Fills a fixed-width field: "4567" with length 16 gives four characters and twelve zero bytes. A
// string longer than the field is cut, because resize also shrinks.
Bytes Text(const std::string& s, std::size_t length)
{
    Bytes out(s.begin(), s.end());
    out.resize(length, 0x00);
    return out;
}

// The head is taken by value, so it can be extended and returned without touching the caller's
// bytes; nested calls build answers of several fields.
Bytes Join(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// An ECU whose support tests fail.
class BrokenEcu : public FakeEcu {
public:
    using FakeEcu::FakeEcu;
    // Both overrides throw where the service asks the ECU object directly, so no exchange is
    // needed to provoke the failure.
    bool isSupported(ObdMode, uint8_t, uint8_t) const override { throw std::runtime_error("bitmap lost"); }
    std::string name() override { throw std::runtime_error("name lost"); }
};

struct EcuServiceTest : ::testing::Test {
    // The fake answers at once; on virtual time a caller's wait for it never
    // expires however slowly the machine runs, and no keep-alive is sent.
    obd::test::ScopedVirtualClock time;
    // Members are initialised in the order of declaration: the connection needs the facade, and
    // the service needs both, so this order must stay.
    std::shared_ptr<TestFacade> facade = std::make_shared<TestFacade>();
    std::shared_ptr<FakeEcu> ecu = std::make_shared<FakeEcu>(0x7E8);
    std::shared_ptr<IConnectionService> connection = ConnectionServiceBuilder::create(facade);
    std::shared_ptr<IEcuService> service = EcuServiceBuilder::create(facade, connection);

    EcuServiceTest()
    {
        // The protocol is set and the ECU added before a test calls open(), which is when it is
        // expected to become the current one.
        ecu->setTransportProtocol(TP_CAN_11BIT);
        facade->proxy().addEcu(ecu);
        Dispatcher::getInstance().setProxy(facade->fakeProxy());
    }
    // The dispatcher is a singleton that outlives the fixture; without the cancel it would carry
    // this test's proxy into the next one.
    ~EcuServiceTest() override { Dispatcher::getInstance().cancel(); }

    // Sets the reply of 0x7E8 to the request 09 followed by the item type. The data starts with
    // the reply bytes 49 and type, or with 7F for a refusal.
    void answer(uint8_t type, const Bytes& data) { facade->proxy().script({0x09, type}, {{0x7E8, data}}); }

    // Every item read of the service, each giving its result as one text.
    std::vector<std::string> readAll()
    {
        // A semicolon follows each item, so an empty list becomes "" and two items become "a;b;".
        // That lets a failed list read compare equal to an empty string.
        auto join = [](const std::vector<std::string>& list) {
            std::string text;
            for (const auto& item : list)
                text += item + ";";
            return text;
        };
        // Braced initialisers are evaluated from left to right, so the reads run in this order,
        // and the expected lists of the tests rely on the same positions.
        return {service->fetchVin(),
                join(service->fetchCalibrationIds()),
                join(service->fetchCalibrationVerificationNumbers()),
                service->fetchEngineSerialNumber(),
                service->fetchErotan(),
                service->fetchGtrNumber(),
                service->fetchFueledEngineOperation(),
                service->fetchCertificationTestGroup(),
                service->fetchDistanceTraveledSinceEvap(),
                service->fetchMotorcycleCategoryTypeApproval()};
    }
    std::vector<bool> supportAll()
    {
        // Same order of items as in readAll(); a test that expects single positions to be true
        // depends on it.
        return {service->isVinSupported(),
                service->isCalibrationIdsSupported(),
                service->isCalibrationVerificationNumbersSupported(),
                service->isEngineSerialNumberSupported(),
                service->isErotanSupported(),
                service->isGtrNumberSupported(),
                service->isFueledEngineOperationSupported(),
                service->isCertificationTestGroupSupported(),
                service->isDistanceTraveledSinceEvapSupported(),
                service->isMotorcycleCategoryTypeApprovalSupported()};
    }

    void scriptEveryItem()
    {
        answer(0x02, Join({0x49, 0x02, 0x01}, Text("WVWZZZ1KZBW123456", 17)));
        // The third byte gives the number of identifiers, here two, each in a field of 16 bytes.
        // The zero padding must not show up in the decoded texts.
        answer(0x04, Join(Join({0x49, 0x04, 0x02}, Text("03C906057AS", 16)), Text("4567", 16)));
        // One verification number of four bytes, which is given as hexadecimal text: 17 91 BC 82
        // becomes "1791BC82".
        answer(0x06, {0x49, 0x06, 0x01, 0x17, 0x91, 0xBC, 0x82});
        answer(0x0D, Join({0x49, 0x0D, 0x01}, Text("ESN123", 17)));
        answer(0x0F, Join({0x49, 0x0F, 0x01}, Text("E1*2007/46", 17)));
        // This item has no count byte after the type, unlike the serial number above, and its text
        // is not padded.
        answer(0x11, Answer({0x49, 0x11}, "GTR5 Rev 01"));
        // The counter has two bytes, high byte first: 0x04D2 is 1234.
        answer(0x12, {0x49, 0x12, 0x04, 0xD2});
        answer(0x13, Join({0x49, 0x13}, Text("BVWXV02.0", 12)));
        // Distance in kilometres, high byte first: 0x0064 is 100 km, or 62 miles in imperial
        // units.
        answer(0x14, {0x49, 0x14, 0x00, 0x64});
        answer(0x15, {0x49, 0x15, 0x01});
    }
};

// One entry for each of the ten tests in supportAll(); a new item there needs a longer list here.
const std::vector<bool> NONE(10, false);

} // namespace

// The facade is deliberately not opened. A missing ECU is a normal state for the service, so it
// must neither log an error nor touch the proxy.
TEST_F(EcuServiceTest, WithoutAnEcuEverythingIsEmptyAndNothingIsSentOrLogged)
{
    LogCapture log;
    EXPECT_TRUE(service->fetchParameters().empty());
    EXPECT_FALSE(service->isSupported(ParameterIdentifier::PID_VEHICLE_SPEED));
    EXPECT_EQ(service->standardDescription(), "");
    EXPECT_EQ(service->transportProtocolDescription(), "");
    EXPECT_EQ(service->ecuName(), "");
    EXPECT_EQ(service->ecuDescription(), "");
    EXPECT_EQ(supportAll(), NONE);
    EXPECT_EQ(readAll(), std::vector<std::string>(10));
    EXPECT_TRUE(log.entries().empty());
    EXPECT_TRUE(facade->proxy().exchanges().empty());
}

TEST_F(EcuServiceTest, ConnectedReadsGiveEveryItemOfTheCurrentEcu)
{
    scriptEveryItem();
    facade->open();
    const std::vector<std::string> expected = {
        "WVWZZZ1KZBW123456", "03C906057AS;4567;", "1791BC82;", "ESN123", "E1*2007/46",
        "GTR5 Rev 01",       "1234 cnts",         "BVWXV02.0", "100 km", "L3e-A2 (Medium-performance motorcycle)"};
    EXPECT_EQ(readAll(), expected);
    // One request for each item, so the two calibration identifiers arrive in a single exchange.
    EXPECT_EQ(facade->proxy().exchanges().size(), 10u);

    facade->settings()->setUnitSystem(UNIT_SYSTEM_IMPERIAL);
    // The unit system is looked up at each read, so the same service and the same scripted answer
    // now give 100 / 1.609 = 62.1, shown as 62.
    EXPECT_EQ(service->fetchDistanceTraveledSinceEvap(), "62 miles");
}

TEST_F(EcuServiceTest, CounterAndCategoryTexts)
{
    facade->open();
    struct Row {
        uint8_t type;
        Bytes answer;
        std::string text;
    };
    // The rows cover both ends of the unsigned 16-bit counter, a counter with only one byte, and a
    // category value without a text. The last two give an empty string instead of a partial or
    // invented result.
    const Row rows[] = {
        {0x12, {0x49, 0x12, 0x00, 0x00}, "0 cnts"},
        {0x12, {0x49, 0x12, 0xFF, 0xFF}, "65535 cnts"},
        {0x12, {0x49, 0x12, 0x01}, ""},
        {0x15, {0x49, 0x15, 0x02}, "L3e-A3 (High-performance motorcycle)"},
        {0x15, {0x49, 0x15, 0x03}, ""},
    };
    for (const Row& row : rows) {
        answer(row.type, row.answer);
        const std::string text =
            row.type == 0x12 ? service->fetchFueledEngineOperation() : service->fetchMotorcycleCategoryTypeApproval();
        // The last answer byte identifies the failing row; the cast prints it as a number and not
        // as a character.
        EXPECT_EQ(text, row.text) << static_cast<int>(row.answer.back());
    }
}

TEST_F(EcuServiceTest, AnswersOfAnotherEcuOrNoneGiveEmptyResults)
{
    facade->open();
    // Only another ECU answers; then nobody does (the proxy times out); then
    // the current ECU refuses.
    facade->proxy().script({0x09, 0x02}, {{0x7E9, Join({0x49, 0x02, 0x01}, Text("OTHER", 17))}});
    EXPECT_EQ(service->fetchVin(), "");
    EXPECT_TRUE(service->fetchCalibrationIds().empty());
    // 7F marks a negative response to service 09. It comes from the right ECU, but must not be
    // decoded as data.
    answer(0x06, {0x7F, 0x09, 0x12});
    EXPECT_TRUE(service->fetchCalibrationVerificationNumbers().empty());
}

// Separates the two sources of the service: items need a connection, whereas support tests, names
// and the catalogue need only the current ECU.
TEST_F(EcuServiceTest, WithoutAConnectionReadsSendNothingWhileTestsAndDescriptionsAnswer)
{
    scriptEveryItem();
    ecu->setSupportedIds(OBD_MODE_VEHICLE_INFORMATION, {0x02, 0x04, 0x06, 0x0D, 0x0F, 0x11, 0x12, 0x13, 0x14, 0x15});
    ecu->setName("ECM").setDescription("Engine Control Module");
    ecu->setStandardDescription("EOBD (Europe)")
        .setTransportProtocolDescription("ISO 15765-4 CAN (11 bit ID, 500 kbaud)");
    facade->open();
    auto unconnected = EcuServiceBuilder::create(facade, nullptr);
    ASSERT_TRUE(unconnected);
    EXPECT_EQ(unconnected->fetchVin(), "");
    EXPECT_TRUE(unconnected->fetchCalibrationIds().empty());
    EXPECT_EQ(unconnected->fetchFueledEngineOperation(), "");
    // The facade is open and the answers are scripted, so the empty list shows that the missing
    // connection alone kept the requests back.
    EXPECT_TRUE(facade->proxy().exchanges().empty());
    EXPECT_TRUE(unconnected->isVinSupported());
    EXPECT_TRUE(unconnected->isMotorcycleCategoryTypeApprovalSupported());
    EXPECT_EQ(unconnected->ecuName(), "ECM");
    EXPECT_EQ(unconnected->ecuDescription(), "Engine Control Module");
    EXPECT_EQ(unconnected->standardDescription(), "EOBD (Europe)");
    EXPECT_EQ(unconnected->transportProtocolDescription(), "ISO 15765-4 CAN (11 bit ID, 500 kbaud)");
    EXPECT_FALSE(unconnected->fetchParameters().empty());

    // The connected service: the same answers from the ECU object.
    EXPECT_EQ(supportAll(), std::vector<bool>(10, true));
    // 0x0A belongs to none of the ten tests, so only the first entry may be true. The changed list
    // counts at once, without reopening.
    ecu->setSupportedIds(OBD_MODE_VEHICLE_INFORMATION, {0x02, 0x0A});
    const std::vector<bool> vinOnly = {true, false, false, false, false, false, false, false, false, false};
    EXPECT_EQ(supportAll(), vinOnly);
    EXPECT_EQ(service->ecuName(), "ECM");
}

TEST_F(EcuServiceTest, SupportOfLiveDataPidsUsesTheLowEightBits)
{
    ecu->setSupportedIds(OBD_MODE_CURRENT_DATA, {0x0C, 0x0D});
    ecu->setSupportedIds(OBD_MODE_VEHICLE_INFORMATION, {0x0C});
    facade->open();
    EXPECT_TRUE(service->isSupported(ParameterIdentifier::Id(0x0C)));
    // 0x10D & 0xFF is 0x0D. That id is only in the current data list, so a lookup in the vehicle
    // information list would fail here.
    EXPECT_TRUE(service->isSupported(ParameterIdentifier::Id(0x10D)));
    EXPECT_FALSE(service->isSupported(ParameterIdentifier::Id(0x0E)));
}

TEST_F(EcuServiceTest, ParameterCatalogueListsEveryKnownParameterWithoutSensors)
{
    // Only two ids are supported, yet the whole catalogue is expected: it does not depend on what
    // the ECU offers.
    ecu->setSupportedIds(OBD_MODE_CURRENT_DATA, {0x0D, 0x5E});
    facade->open();
    const auto models = service->fetchParameters();
    std::vector<int> ids;
    for (const auto& model : models) {
        ASSERT_TRUE(model);
        EXPECT_TRUE(model->sensors.empty()) << model->id;
        EXPECT_FALSE(model->description.empty()) << model->id;
        ids.push_back(model->id);
    }
    std::vector<int> pids;
    pids.push_back(1);
    // 1 and 3 to 127 make 126 ids; without the six left out here, 120 remain.
    for (int pid = 3; pid <= 0x7F; ++pid) {
        if (pid != 0x20 && pid != 0x40 && pid != 0x60 && pid != 0x41 && pid != 0x4F && pid != 0x50)
            pids.push_back(pid);
    }
    ASSERT_EQ(pids.size(), 120u);
    ASSERT_GE(ids.size(), 120u);
    // The plain ids come first in ascending order, and the computed ones follow as a separate
    // block.
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 120), pids);
    std::vector<int> computed;
#if __has_include("obd/powertrain/fuelconsumptionfactory.h")
    // The computed parameters expected depend on which headers the build contains, so the test
    // fits builds with and without them.
    computed.push_back(240);
#endif
#if __has_include("obd/powertrain/batteryvoltage.h")
    computed.insert(computed.end(), {244, 245, 246, 247});
#endif
    EXPECT_EQ(std::vector<int>(ids.begin() + 120, ids.end()), computed);
    // Nothing is sent for the catalogue.
    EXPECT_TRUE(facade->proxy().exchanges().empty());
}

TEST_F(EcuServiceTest, FailuresStayInsideTheService)
{
    auto broken = std::make_shared<BrokenEcu>(0x7E9);
    facade->proxy().addEcu(broken);
    facade->open();
    // Both ECUs are present, so the broken one has to be chosen explicitly after opening.
    facade->ecuManager()->selectEcu(0x7E9);
    facade->proxy().scriptThrow({0x09, 0x02}, [] { throw std::runtime_error("adapter lost"); });
    LogCapture log;
    EXPECT_EQ(supportAll(), NONE);
    EXPECT_FALSE(service->isSupported(ParameterIdentifier::Id(0x0C)));
    EXPECT_EQ(service->ecuName(), "");
    EXPECT_EQ(service->fetchVin(), "");
    // supportAll() makes ten failing calls and the live data test one more. Each failure is caught
    // and logged, and the caller sees plain false.
    EXPECT_GE(log.count("EcuService::isSupported failed: bitmap lost"), 10);
    EXPECT_EQ(log.count("EcuService::ecuName failed: name lost"), 1);
}

TEST_F(EcuServiceTest, EveryCreateMakesANewService)
{
    auto other = EcuServiceBuilder::create(facade, connection);
    ASSERT_TRUE(other);
    // The builder keeps no shared instance, even for the same facade and connection.
    EXPECT_NE(other, service);
}
