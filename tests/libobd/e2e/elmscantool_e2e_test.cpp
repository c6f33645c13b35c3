// The adapter driver against the simulated ELM327-family adapters and cars:
// identification and set-up of every family, the vehicle protocols 1 to 9
// chosen and searched, the adapter's error words, silence and garbage. The
// dialogues run through the simulator's engine in virtual time; the last
// test runs the whole way through the byte pipe and the simulator's
// transport threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "logcapture.h"
#include "obd/link/databridge.h"
#include "obd/link/elmscantool.h"
#include "scenario.h"
#include "simulator.h"
#include "transcriptconnection.h"
#include "virtualclock.h"

using namespace obd;
using elmtest::TranscriptConnection;
using Commands = std::vector<std::string>;
using Responses = std::map<unsigned, ByteVector>;

namespace {

// A car with two control units that answer service 01 PIDs 0C and 0D. The
// engine speed bytes read like an ISO 9141 / J1850 header.
std::string carJson(const std::string& adapter, int protocol, const std::string& extraEcm = "")
{
    return R"({"adapter": )" + adapter + R"(, "vehicle": {"protocol": )" + std::to_string(protocol) +
           R"(, "padding": "CC", "ecus": [
             {"name": "ECM", "id": "7E8", "address": "10", "pids": {"0C": "48 6B", "0D": "32"})" +
           extraEcm + R"(},
             {"name": "TCM", "id": "7E9", "address": "18", "pids": {"0C": "1A F0", "0D": "32"}}]}})";
}

// The driver with a simulated adapter behind it, in virtual time.
struct Bench {
    explicit Bench(const std::string& json)
        : engine(elmsim::Scenario::fromJson(json))
        , pipe(std::make_shared<TranscriptConnection>(engine, time.clock()))
        , driver(pipe)
    {
    }

    uint32_t now() { return time.clock().tickMs(); }
    bool logged(const std::string& text)
    {
        for (const std::string& line : log.texts())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The commands the driver wrote from the n-th on, but for the proofs the
    // link writes when it doubts an answer (they have tests of their own).
    Commands sentSince(size_t from) const
    {
        Commands sent;
        std::copy_if(pipe->sent.begin() + static_cast<long>(from), pipe->sent.end(), std::back_inserter(sent),
                     [this](const std::string& line) { return !proofs.count(line); });
        return sent;
    }
    std::set<std::string> proofs{"ATI"};
    TransactionResult request(const ByteVector& bytes, Responses& responses, unsigned timeout = 1000)
    {
        responses.clear();
        return driver.execute(bytes, responses, timeout);
    }

    obd::test::ScopedVirtualClock time;
    obd::test::LogCapture log;
    elmsim::Engine engine;
    std::shared_ptr<TranscriptConnection> pipe;
    ElmScantool driver;
};

// The ids the two units answer under and the payload of each to 01 0C.
Responses expectedRpm(int protocol)
{
    ByteVector ecm{0x41, 0x0C, 0x48, 0x6B};
    ByteVector tcm{0x41, 0x0C, 0x1A, 0xF0};
    switch (GetTransportProtocol(GetDataLinkProtocol(protocol))) {
    case TP_CAN_11BIT:
        return {{0x7E8, ecm}, {0x7E9, tcm}};
    case TP_CAN_29BIT:
        return {{0x18DAF110, ecm}, {0x18DAF118, tcm}};
    case TP_KWP2000:
        return {{0x10, ecm}, {0x18, tcm}};
    default:
        // ISO 9141-2 and J1850 keep the frame's check byte.
        return {{0x10, ecm}, {0x18, tcm}};
    }
}

void expectRpm(int protocol, const Responses& responses)
{
    const Responses expected = expectedRpm(protocol);
    ASSERT_EQ(responses.size(), expected.size());
    const TransportProtocol tp = GetTransportProtocol(GetDataLinkProtocol(protocol));
    const bool checkByte = tp == TP_ISO_9141 || tp == TP_J1850;
    for (const auto& [id, payload] : expected) {
        auto found = responses.find(id);
        ASSERT_NE(found, responses.end()) << std::hex << id;
        ASSERT_EQ(found->second.size(), payload.size() + (checkByte ? 1 : 0)) << std::hex << id;
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), found->second.begin())) << std::hex << id;
    }
}

} // namespace

TEST(ElmScantoolSimulated, EveryFamilyIsIdentifiedSetUpAndReachesTheCar)
{
    struct Row {
        const char* adapter;
        const char* device;
        const char* description;
        const char* identification;
        Commands setUp;
        const char* firstProtocolCommand;
    };
    const Commands elm{"ATI", "AT@1", "AT@2", "ATE0", "ATL0", "ATS0", "ATM0", "ATST4b", "ATSW64"};
    const Commands elmNoSpaces{"ATI", "AT@1", "AT@2", "ATE0", "ATL0", "ATM0", "ATST4b", "ATSW64"};
    const Row rows[] = {
        {R"({"family": "elm327", "identifier": "SN 4711"})", "ELM327 v1.5", "OBDII to RS232 Interpreter", "SN 4711",
         elm, "ATTP0"},
        {R"({"family": "elm327", "version": "v1.2"})", "ELM327 v1.2", "OBDII to RS232 Interpreter", "", elmNoSpaces,
         "ATTP0"},
        {R"({"family": "obdkey"})", "OBDKey v1.40", "OBDKey Bluetooth", "", elm, "ATSP0"},
        {R"({"family": "diamex"})",
         "DIAMEX DX35 v2.0",
         "DIAMEX Handheld OBD",
         "",
         {"ATI", "AT!01", "AT!00", "ATE0", "ATL0", "ATS0", "ATM0", "ATST4b", "ATSW64"},
         "ATP0"},
        {R"({"family": "obdpro"})", "ELM327 v1.3a", "OBDPros OBD-II Interpreter", "", elm, "ATTP0"},
        {R"({"family": "plxkiwi"})", "PLXKiwi v3.2", "PLX Kiwi WiFi", "", elm, "ATSP0"},
        {R"({"family": "clone"})", "ELM327 v1.5", "OBDII to RS232 Interpreter", "", elm, "ATTP0"},
        {R"({"family": "elm327", "identity": "OBDII device"})", "OBDII device", "OBDII to RS232 Interpreter", "",
         elmNoSpaces, "ATSP0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.adapter);
        Bench bench(carJson(row.adapter, 6));
        ASSERT_TRUE(bench.driver.initialize());
        EXPECT_EQ(bench.driver.device(), row.device);
        EXPECT_EQ(bench.driver.description(), row.description);
        EXPECT_EQ(bench.driver.identification(), row.identification);
        EXPECT_EQ(bench.pipe->sent, row.setUp);

        const size_t mark = bench.pipe->sent.size();
        ASSERT_TRUE(bench.driver.detectVehicle(DLP_AUTOMATIC));
        EXPECT_EQ(bench.pipe->sent[mark], row.firstProtocolCommand);
        EXPECT_TRUE(bench.driver.isEnabled());
        EXPECT_EQ(bench.driver.getTransportProtocol(), TP_CAN_11BIT);
        EXPECT_EQ(bench.driver.getTransportProtocolDescription(), "ISO 15765-4 (CAN 11/500)");

        Responses responses;
        EXPECT_EQ(bench.request({0x01, 0x0C}, responses), TR_SUCCESS);
        expectRpm(6, responses);

        float volts = 0;
        EXPECT_TRUE(bench.driver.batteryVoltage(volts));
        EXPECT_FLOAT_EQ(volts, 12.3f);

        bench.driver.close();
        const size_t closed = bench.pipe->sent.size();
        EXPECT_EQ(bench.pipe->sent.back(), "ATLP");
        EXPECT_EQ(bench.request({0x01, 0x0C}, responses), TR_FAILURE);
        EXPECT_EQ(bench.pipe->sent.size(), closed);
        EXPECT_EQ(bench.driver.device(), "");
    }
}

TEST(ElmScantoolSimulated, ProtocolsOneToNineChosenAndSearched)
{
    for (int protocol = 1; protocol <= 9; ++protocol) {
        for (bool automatic : {false, true}) {
            SCOPED_TRACE("protocol " + std::to_string(protocol) + (automatic ? " searched" : " chosen"));
            Bench bench(carJson(R"({"family": "elm327"})", protocol));
            ASSERT_TRUE(bench.driver.initialize());
            const size_t mark = bench.pipe->sent.size();
            const uint32_t start = bench.now();
            const DataLinkProtocol asked = automatic ? DLP_AUTOMATIC : GetDataLinkProtocol(protocol);
            ASSERT_TRUE(bench.driver.detectVehicle(asked));
            EXPECT_EQ(bench.sentSince(mark),
                      (Commands{"ATTP" + std::to_string(automatic ? 0 : protocol), "0100", "ATDPN", "ATDP", "ATH1"}));
            // The answers come at once, each whole at its prompt: nothing is waited for.
            EXPECT_EQ(bench.now() - start, 0u);
            EXPECT_EQ(bench.driver.getTransportProtocol(), GetTransportProtocol(GetDataLinkProtocol(protocol)));
            EXPECT_FALSE(bench.driver.getTransportProtocolDescription().empty());
            EXPECT_EQ(bench.driver.getTransportProtocolDescription().find("AUTO"), std::string::npos);

            Responses responses;
            ASSERT_EQ(bench.request({0x01, 0x0C}, responses), TR_SUCCESS);
            expectRpm(protocol, responses);
            ASSERT_EQ(bench.request({0x01, 0x0D}, responses), TR_SUCCESS);
            EXPECT_EQ(responses.size(), 2u);
        }
    }
}

TEST(ElmScantoolSimulated, ManualSearchWhenTheAdapterFindsNothing)
{
    // An adapter without a try-protocol command whose own search stays silent:
    // the driver sets protocol after protocol, each twice, closing each.
    for (int protocol : {1, 4, 9}) {
        SCOPED_TRACE(protocol);
        Bench bench(carJson(R"({"family": "obdkey"})", protocol));
        bench.engine.addFault({"0100", elmsim::FaultKind::Silence, 0, 1});
        ASSERT_TRUE(bench.driver.initialize());
        const size_t mark = bench.pipe->sent.size();
        const uint32_t start = bench.now();
        ASSERT_TRUE(bench.driver.detectVehicle(DLP_AUTOMATIC));

        Commands expected{"ATSP0", "0100"};
        for (int n = 1; n < protocol; ++n) {
            const std::string sp = "ATSP" + std::to_string(n);
            for (const std::string& c : {sp, std::string("0100"), sp, std::string("0100"), std::string("ATPC")})
                expected.push_back(c);
        }
        for (const char* c : {"0100", "ATDPN", "ATDP", "ATH1"})
            expected.push_back(c);
        expected.insert(expected.end() - 4, "ATSP" + std::to_string(protocol));
        EXPECT_EQ(bench.sentSince(mark), expected);
        // The first attempt waited 10 s, and the command after it the grace for
        // the answer it still owed; the wrong buses refuse at once, and every
        // answer ends at its prompt.
        EXPECT_EQ(bench.now() - start, 10000u + ElmTransport::LATE_ANSWER_GRACE_MS);
        EXPECT_EQ(bench.driver.getTransportProtocol(), GetTransportProtocol(GetDataLinkProtocol(protocol)));
        if (protocol > 1) {
            EXPECT_TRUE(bench.logged("Got error from adapter: 12"));
        }
        if (protocol > 3) {
            EXPECT_TRUE(bench.logged("Got error from adapter: 7")); // "BUS INIT: ...ERROR"
        }
        Responses responses;
        EXPECT_EQ(bench.request({0x01, 0x0C}, responses), TR_SUCCESS);
        expectRpm(protocol, responses);
    }
}

TEST(ElmScantoolSimulated, AutomaticSearchThatSettlesOnNoNumberGoesOnProtocolByProtocol)
{
    // Adapters (and clones) whose search answers 0100 but then report
    // protocol "0" or "A0": no protocol was identified, so the protocols are
    // tried one by one; tried directly, the adapter names the car's.
    for (const char* number : {"A0", "0"}) {
        for (int protocol : {3, 5, 6}) {
            SCOPED_TRACE(std::string(number) + " on protocol " + std::to_string(protocol));
            Bench bench(carJson(std::string(R"({"family": "elm327", "dpnAfterSearch": ")") + number + "\"}", protocol));
            ASSERT_TRUE(bench.driver.initialize());
            const size_t mark = bench.pipe->sent.size();
            ASSERT_TRUE(bench.driver.detectVehicle(DLP_AUTOMATIC));
            EXPECT_TRUE(bench.logged(std::string("Failed to query protocol number: ") + number));
            const Commands sent = bench.sentSince(mark);
            ASSERT_GE(sent.size(), 5u);
            EXPECT_EQ(Commands(sent.end() - 5, sent.end()),
                      (Commands{"ATTP" + std::to_string(protocol), "0100", "ATDPN", "ATDP", "ATH1"}));
            EXPECT_EQ(bench.driver.getTransportProtocol(), GetTransportProtocol(GetDataLinkProtocol(protocol)));
            Responses responses;
            ASSERT_EQ(bench.request({0x01, 0x0C}, responses), TR_SUCCESS);
            expectRpm(protocol, responses);
        }
    }
}

TEST(ElmScantoolSimulated, EchoThatStaysOnStillConnectsDecodesAndReadsTheVoltage)
{
    for (int protocol : {3, 6}) {
        SCOPED_TRACE(protocol);
        Bench bench(carJson(R"({"family": "clone", "echoStaysOn": true, "voltage": 13.8})", protocol));
        ASSERT_TRUE(bench.driver.initialize());
        EXPECT_TRUE(bench.logged("Adapter keeps its echo on"));
        ASSERT_TRUE(bench.driver.detectVehicle(DLP_AUTOMATIC));
        EXPECT_EQ(bench.driver.getTransportProtocol(), GetTransportProtocol(GetDataLinkProtocol(protocol)));
        const size_t mark = bench.pipe->sent.size();
        bench.proofs.insert("ATDP");
        Responses responses;
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(bench.request({0x01, 0x0C}, responses), TR_SUCCESS);
            expectRpm(protocol, responses);
        }
        // The echo is no sign of a restart here: the requests go out alone.
        EXPECT_EQ(bench.sentSince(mark), (Commands{"010C", "010C", "010C"}));
        float volts = 0;
        ASSERT_TRUE(bench.driver.batteryVoltage(volts));
        EXPECT_FLOAT_EQ(volts, 13.8f);
    }
}

TEST(ElmScantoolSimulated, NoCarMeansEveryProtocolIsTriedTwice)
{
    Bench bench(carJson(R"({"family": "elm327"})", 0));
    ASSERT_TRUE(bench.driver.initialize());
    const size_t mark = bench.pipe->sent.size();
    EXPECT_FALSE(bench.driver.detectVehicle(DLP_AUTOMATIC));
    Commands expected{"ATTP0", "0100"};
    for (int n = 1; n <= 9; ++n) {
        const std::string tp = "ATTP" + std::to_string(n);
        for (const std::string& c : {tp, std::string("0100"), tp, std::string("0100"), std::string("ATPC")})
            expected.push_back(c);
    }
    EXPECT_EQ(bench.sentSince(mark), expected);
    EXPECT_TRUE(bench.logged("Got error from adapter: 12"));
    EXPECT_TRUE(bench.logged("empty response to 0100"));
    EXPECT_FALSE(bench.driver.isEnabled());

    // A chosen protocol is given up after its one attempt.
    EXPECT_FALSE(bench.driver.detectVehicle(DLP_ISO_15765_4_CAN_11BIT_500K));
    EXPECT_TRUE(bench.logged("failed to detect protocol"));
}

TEST(ElmScantoolSimulated, ErrorWordsSilenceAndGarbageInAnswers)
{
    struct Row {
        elmsim::FaultKind fault;
        TransactionResult result;
        const char* logLine;
        TransactionResult next; // the following request, the fault gone
    };
    const Row rows[] = {
        {elmsim::FaultKind::NoData, TR_TIMEOUT, "Got error from adapter: 0", TR_SUCCESS},
        {elmsim::FaultKind::CanError, TR_TIMEOUT, "Got error from adapter: 5", TR_SUCCESS},
        {elmsim::FaultKind::BufferFull, TR_TIMEOUT, "Got error from adapter: 2", TR_SUCCESS},
        {elmsim::FaultKind::BusBusy, TR_TIMEOUT, "Got error from adapter: 3", TR_SUCCESS},
        {elmsim::FaultKind::DataError, TR_TIMEOUT, "Got error from adapter: 6", TR_SUCCESS},
        // The chip reset itself with its defaults and searches no CAN
        // protocol any more: the request fails, and the next one sets it up
        // again, with the protocol set rather than searched.
        {elmsim::FaultKind::Err94, TR_FAILURE, "Adapter restarted (it said so)", TR_SUCCESS},
        // The next request, for another PID, is told apart from the answer
        // owed by content: it goes out without waiting for it, and works.
        {elmsim::FaultKind::Silence, TR_TIMEOUT, nullptr, TR_SUCCESS},
        {elmsim::FaultKind::LateAnswer, TR_SUCCESS, nullptr, TR_SUCCESS},
        // The answer without its prompt waits out the time-out; its frames,
        // left in the pipe, give way to the next answer's.
        // Its prompt never comes: like silence, the next request (another
        // PID) goes out without waiting for it.
        {elmsim::FaultKind::NoPrompt, TR_TIMEOUT, nullptr, TR_SUCCESS},
        // The adapter restarts with its defaults (echo on, headers off): the
        // next request sets it up again first.
        {elmsim::FaultKind::LvReset, TR_FAILURE, "Adapter restarted (it said so)", TR_SUCCESS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.fault));
        Bench bench(carJson(R"({"family": "elm327"})", 6));
        ASSERT_TRUE(bench.driver.initialize());
        ASSERT_TRUE(bench.driver.detectVehicle(DLP_AUTOMATIC));
        bench.engine.addFault({"010C", row.fault, 0, 1});
        Responses responses;
        const uint32_t start = bench.now();
        EXPECT_EQ(bench.request({0x01, 0x0C}, responses, 300), row.result);
        if (row.result == TR_SUCCESS) {
            expectRpm(6, responses);
        } else {
            EXPECT_TRUE(responses.empty());
        }
        if (row.logLine) {
            EXPECT_TRUE(bench.logged(row.logLine));
        }
        if (row.fault == elmsim::FaultKind::Silence) {
            EXPECT_EQ(bench.now() - start, 300u);
        }
        EXPECT_TRUE(bench.driver.isEnabled());

        // A late second answer is thrown away before the next command.
        EXPECT_EQ(bench.request({0x01, 0x0D}, responses), row.next);
        if (row.next != TR_SUCCESS) {
            EXPECT_EQ(bench.request({0x01, 0x0D}, responses), TR_SUCCESS);
        }
        ASSERT_EQ(responses.size(), 2u);
        EXPECT_EQ(responses.at(0x7E8), (ByteVector{0x41, 0x0D, 0x32}));
    }
}

TEST(ElmScantoolSimulated, MultiFrameAnswersAndBrokenSequences)
{
    const std::string vin = R"(, "info": {"vin": "1G1JC5444R7252367"})";
    struct Row {
        elmsim::FaultKind fault; // NoData: no fault
        TransactionResult result;
    };
    // A lost consecutive frame leaves the message incomplete; a repeated one
    // is put in its place again.
    for (const Row& row : {Row{elmsim::FaultKind::NoData, TR_SUCCESS}, Row{elmsim::FaultKind::MissingFrame, TR_FAILURE},
                           Row{elmsim::FaultKind::DuplicateFrame, TR_SUCCESS}}) {
        SCOPED_TRACE(static_cast<int>(row.fault));
        Bench bench(carJson(R"({"family": "elm327"})", 6, vin));
        ASSERT_TRUE(bench.driver.initialize());
        ASSERT_TRUE(bench.driver.detectVehicle(DLP_ISO_15765_4_CAN_11BIT_500K));
        if (row.fault != elmsim::FaultKind::NoData)
            bench.engine.addFault({"0902", row.fault, 0, 1});
        Responses responses;
        EXPECT_EQ(bench.request({0x09, 0x02}, responses), row.result);
        if (row.result == TR_SUCCESS) {
            ASSERT_EQ(responses.size(), 1u);
            const ByteVector& payload = responses.at(0x7E8);
            ASSERT_EQ(payload.size(), 3u + 17u);
            EXPECT_EQ(std::string(payload.begin() + 3, payload.end()), "1G1JC5444R7252367");
        }
    }
}

TEST(ElmScantoolSimulated, GarbageAndTextCommands)
{
    Bench bench(carJson(R"({"family": "elm327", "bannerNoise": "FF 00 FF"})", 6));
    // Line noise between the echoed reset and the banner stays in the
    // identity, but the family and version are still read from it.
    EXPECT_TRUE(bench.driver.resetInterface());
    EXPECT_EQ(bench.driver.device(), "\xFF\xFF"
                                     "ELM327 v1.5");
    ASSERT_TRUE(bench.driver.initialize());
    ASSERT_TRUE(bench.driver.detectVehicle(DLP_AUTOMATIC));

    std::string response;
    EXPECT_EQ(bench.driver.execute("ATXYZ", response, 500), TR_TIMEOUT);
    EXPECT_EQ(response, "");
    EXPECT_EQ(bench.driver.execute("0100", response, 500), TR_SUCCESS);
    EXPECT_EQ(response.substr(0, 3), "7E8");

    EXPECT_TRUE(bench.driver.activateEcu(0x7E9));
    Responses responses;
    EXPECT_EQ(bench.request({0x01, 0x0C}, responses), TR_SUCCESS);
    EXPECT_EQ(responses, (Responses{{0x7E9, {0x41, 0x0C, 0x1A, 0xF0}}}));
}

TEST(ElmScantoolSimulated, TwentyNineBitFilterLetsOneUnitThrough)
{
    Bench bench(carJson(R"({"family": "elm327"})", 7));
    ASSERT_TRUE(bench.driver.initialize());
    ASSERT_TRUE(bench.driver.detectVehicle(DLP_AUTOMATIC));
    const size_t mark = bench.pipe->sent.size();
    EXPECT_TRUE(bench.driver.activateEcu(0x18DAF118));
    EXPECT_EQ(bench.sentSince(mark), (Commands{"ATCF18DAF118", "ATCM1FFFFFFF"}));
    Responses responses;
    EXPECT_EQ(bench.request({0x01, 0x0C}, responses), TR_SUCCESS);
    EXPECT_EQ(responses, (Responses{{0x18DAF118, {0x41, 0x0C, 0x1A, 0xF0}}}));
}

// The whole way: the library's byte pipe, the simulator's transport threads
// and the two-unit CAN car, in real time.
TEST(ElmScantoolEndToEnd, InitialiseDetectAndReadEngineSpeedFromBothUnits)
{
    obd::test::LogCapture log;
    elmsim::Simulator sim(elmsim::Scenario::load("petrol_can"));
    auto bridge = std::make_shared<DataBridge>();
    sim.attach(bridge);
    {
        ElmScantool driver(bridge);
        ASSERT_TRUE(driver.initialize());
        EXPECT_EQ(driver.device(), "ELM327 v1.5");
        ASSERT_TRUE(driver.detectVehicle(DLP_AUTOMATIC));
        EXPECT_EQ(driver.getTransportProtocol(), TP_CAN_11BIT);

        Responses responses;
        ASSERT_EQ(driver.execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_SUCCESS);
        ASSERT_EQ(responses.size(), 2u);
        for (unsigned id : {0x7E8u, 0x7E9u}) {
            ASSERT_EQ(responses.count(id), 1u) << std::hex << id;
            ASSERT_EQ(responses[id].size(), 4u);
            EXPECT_EQ(responses[id][0], 0x41);
            EXPECT_EQ(responses[id][1], 0x0C);
        }

        // The adapter drops the link halfway through an answer: the driver halts.
        sim.addFault({"0105", elmsim::FaultKind::Disconnect, 0, 1});
        EXPECT_EQ(driver.execute(ByteVector{0x01, 0x05}, responses, 1000), TR_FAILURE);
        EXPECT_FALSE(driver.isEnabled());
        EXPECT_EQ(driver.device(), "");
        const size_t commands = sim.commands().size();
        EXPECT_EQ(driver.execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_FAILURE);
        EXPECT_EQ(sim.commands().size(), commands);
    }
    sim.detach();
}

// An answer that comes after the host stopped waiting for it belongs to its
// own command: the next command, a console line or a vehicle request, gets
// its own answer. Real time, through the simulator's transport threads.
TEST(ElmScantoolEndToEnd, LateAnswerIsNeverTakenForTheNextCommand)
{
    obd::test::LogCapture log;
    elmsim::Simulator sim(elmsim::Scenario::load("petrol_can"));
    auto bridge = std::make_shared<DataBridge>();
    sim.attach(bridge);
    {
        ElmScantool driver(bridge);
        ASSERT_TRUE(driver.initialize());
        ASSERT_TRUE(driver.detectVehicle(DLP_AUTOMATIC));

        sim.setLatency("ATDP", 300);
        std::string reply;
        EXPECT_EQ(driver.execute("ATDP", reply, 100), TR_TIMEOUT);
        EXPECT_EQ(driver.execute("ATI", reply, 1000), TR_SUCCESS);
        EXPECT_EQ(reply, "ELM327 v1.5");

        sim.setLatency("ATRV", 300);
        EXPECT_EQ(driver.execute("ATRV", reply, 100), TR_TIMEOUT);
        Responses responses;
        ASSERT_EQ(driver.execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_SUCCESS);
        EXPECT_EQ(responses.size(), 2u);
        EXPECT_EQ(driver.execute("ATDP", reply, 1000), TR_SUCCESS);
        EXPECT_EQ(reply, "AUTO, ISO 15765-4 (CAN 11/500)");
    }
    sim.detach();
}
