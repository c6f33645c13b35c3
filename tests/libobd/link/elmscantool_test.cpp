#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "obd/link/elmscantool.h"
#include "scriptedadapter.h"

using elmtest::logged;
using elmtest::ScriptedConnection;
using obd::test::LogCapture;

namespace obd {

// Reaches the driver's private dialogue operations.
class ElmScantoolProbe {
public:
    static ElmScantool::ProxyError checkForErrors(ElmScantool& d, const std::string& s)
    {
        return d.checkForErrors(ByteVector(s.begin(), s.end()));
    }
    static std::string trim(ElmScantool& d, const std::string& command, std::string answer)
    {
        d.trim(command, answer);
        return answer;
    }
    static std::string cropWord(ElmScantool& d, const std::string& word, std::string text)
    {
        d.cropWord(word, text);
        return text;
    }
    static std::string cropBefore(ElmScantool& d, const std::string& word, std::string text)
    {
        d.cropBefore(word, text);
        return text;
    }
    static bool query(ElmScantool& d, const std::string& c, const std::string& e, const std::string& f)
    {
        return d.executeCommonQuery(c, e, f);
    }
    static std::string receiveString(ElmScantool& d, unsigned t) { return d.receiveString(t); }
    static bool receivePayload(ElmScantool& d, ByteVector& p, unsigned t) { return d.receivePayload(p, t); }
    static unsigned major(const ElmScantool& d) { return d.m_versionMajor; }
    static unsigned minor(const ElmScantool& d) { return d.m_versionMinor; }
    static bool halted(const ElmScantool& d) { return d.m_halted; }
    static bool headersOn(const ElmScantool& d) { return d.m_headersOn; }
    static DataLinkProtocol protocol(const ElmScantool& d) { return d.m_protocol; }
};

} // namespace obd

using namespace obd;
using Probe = obd::ElmScantoolProbe;
using Commands = std::vector<std::string>;

namespace {

const char* const OK = "OK\r\r>";

// The commands without the proofs the link writes between them where it is
// in doubt: the adapter's identity, and once the vehicle is set up the
// protocol's description too.
Commands withoutProofs(Commands sent, bool vehicleSetUp)
{
    for (const char* proof : {"ATI", "ATDP"}) {
        if (vehicleSetUp || std::string(proof) == "ATI")
            sent.erase(std::remove(sent.begin(), sent.end(), proof), sent.end());
    }
    return sent;
}

struct DriverFixture : ::testing::Test {
    obd::test::ScopedVirtualClock virtualTime;
    obd::test::VirtualClock& clock = virtualTime.clock();
    LogCapture log;
    std::shared_ptr<ScriptedConnection> pipe = std::make_shared<ScriptedConnection>(&clock);
    std::unique_ptr<ElmScantool> driver = std::make_unique<ElmScantool>(pipe);

    // An adapter that answers ATI with the identity and every set-up command with OK.
    void adapter(const std::string& identity, const std::string& at1 = "OBDII to RS232 Interpreter")
    {
        pipe->on("ATI", identity + "\r\r>");
        for (const char* c : {"AT@1", "AT!01"})
            pipe->on(c, at1 + "\r\r>");
        for (const char* c : {"AT@2", "AT!00"})
            pipe->on(c, "?\r\r>");
        for (const char* c : {"ATE0", "ATL0", "ATS0", "ATM0", "ATST4b", "ATSW64", "ATH1", "ATPC", "ATD", "ATLP"})
            pipe->on(c, OK);
    }

    // Initialised adapter, then the traffic forgotten.
    void initialized(const std::string& identity, const std::string& at1 = "OBDII to RS232 Interpreter")
    {
        adapter(identity, at1);
        ASSERT_TRUE(driver->initialize());
        pipe->sent.clear();
        pipe->waits.clear();
    }

    // An ELM327 on a vehicle with the given protocol, enabled.
    void enabled(int protocol)
    {
        initialized("ELM327 v1.5");
        const std::string n = std::to_string(protocol);
        pipe->on("ATTP" + n, OK);
        pipe->on("0100", "41 00 BE 3F B8 13\r\r>");
        pipe->on("ATDPN", n + "\r\r>");
        pipe->on("ATDP", GetDataLinkProtocolDescription(GetDataLinkProtocol(protocol)) + "\r\r>");
        ASSERT_TRUE(driver->detectVehicle(GetDataLinkProtocol(protocol)));
        pipe->sent.clear();
        pipe->waits.clear();
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Dialogue operations

TEST_F(DriverFixture, ErrorWordsAreClassifiedInTableOrder)
{
    struct Row {
        const char* answer;
        ElmScantool::ProxyError error;
    };
    const Row rows[] = {
        {"NO DATA", ElmScantool::PE_NO_DATA},
        {"no data", ElmScantool::PE_NO_DATA},
        {"N O  DA TA", ElmScantool::PE_NO_DATA},
        {"UNABLE TO CONNECT", ElmScantool::PE_UNABLE_TO_CONNECT},
        {"SEARCHING...UNABLE TO CONNECT", ElmScantool::PE_UNABLE_TO_CONNECT},
        {"BUFFER FULL", ElmScantool::PE_BUFFER_FULL},
        {"BUS BUSY", ElmScantool::PE_BUS_BUSY},
        {"BUS ERROR", ElmScantool::PE_BUS_ERROR},
        {"CAN ERROR", ElmScantool::PE_CAN_ERROR},
        {"<DATA ERROR", ElmScantool::PE_DATA_ERROR},
        {"FB ERROR", ElmScantool::PE_FB_ERROR},
        {"LV RESET", ElmScantool::PE_LV_RESET},
        {"<RX ERROR", ElmScantool::PE_RX_ERROR},
        {"STOPPED", ElmScantool::PE_STOPPED},
        {"ERR94", ElmScantool::PE_ERROR},
        {"BUS INIT: ...ERROR", ElmScantool::PE_ERROR},
        {"SEARCHING...7E8064100BE3FB813", ElmScantool::PE_NO_ERROR},
        {"SEARCHING...\n7E8064100BE3FB813", ElmScantool::PE_NO_ERROR},
        {"41 00 BE 3F B8 13", ElmScantool::PE_NO_ERROR},
        {"ELM327 v1.5", ElmScantool::PE_NO_ERROR},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Probe::checkForErrors(*driver, row.answer), row.error) << row.answer;
}

TEST_F(DriverFixture, TextHelpers)
{
    EXPECT_EQ(Probe::trim(*driver, "ATDPN", "atdpn A6 "), "A6");
    EXPECT_EQ(Probe::trim(*driver, "atdpn", "atdpn A6"), "ATDPNA6");
    EXPECT_EQ(Probe::trim(*driver, "ATE0", "ATE0 OK"), "OK");
    EXPECT_EQ(Probe::cropWord(*driver, "OK", "OK OK"), " OK");
    EXPECT_EQ(Probe::cropWord(*driver, "ATZ", "ELM327"), "ELM327");
    EXPECT_EQ(Probe::cropBefore(*driver, "ATZ", "xx ATZ ELM"), "ATZ ELM");
    EXPECT_EQ(Probe::cropBefore(*driver, "ATZ", "xx ELM"), "xx ELM");
}

TEST_F(DriverFixture, CommonQueryReadsOneMessageAndLogsTheFailureText)
{
    pipe->on("ATE0", "ATE0\rOK\r\r>");
    EXPECT_TRUE(Probe::query(*driver, "ATE0", "OK", "Failed to set echo off"));
    // The message ends at the prompt, the adapter's sign that it is done:
    // nothing more is waited for (the first slice of the read).
    EXPECT_EQ(pipe->waits, (std::vector<long>{0, 250}));

    pipe->on("ATL0", "L0? no\r\r>");
    const uint32_t before = clock.tickMs();
    EXPECT_FALSE(Probe::query(*driver, "ATL0", "OK", "Failed to set linefeed off"));
    EXPECT_TRUE(logged(log, "Failed to set linefeed off. Response: L0NO", vantrel::LOG_LEVEL_FATAL));
    EXPECT_EQ(clock.tickMs() - before, 0u);

    pipe->on("ATX", "NOPE\r\r>");
    const auto lines = log.entries().size();
    EXPECT_FALSE(Probe::query(*driver, "ATX", "OK", ""));
    EXPECT_EQ(log.entries().size(), lines);
}

TEST_F(DriverFixture, LeadingFfBytesAreDroppedFromStringsOnly)
{
    pipe->arrive("\xFF\xFF"
                 "ELM327 v1.5\r>");
    EXPECT_EQ(Probe::receiveString(*driver, 500), "ELM327 v1.5");
    pipe->arrive("\xFF"
                 "OK>");
    ByteVector payload;
    EXPECT_TRUE(Probe::receivePayload(*driver, payload, 500));
    EXPECT_EQ(payload, (ByteVector{0xFF, 'O', 'K'}));
}

TEST_F(DriverFixture, ErrorWordAnswerIsDroppedAndLogged)
{
    pipe->arrive("NO DATA\r\r>");
    ByteVector payload;
    EXPECT_FALSE(Probe::receivePayload(*driver, payload, 500));
    EXPECT_TRUE(payload.empty());
    EXPECT_TRUE(logged(log, "Got error from adapter: 0", vantrel::LOG_LEVEL_FATAL));
    EXPECT_FALSE(Probe::halted(*driver));
}

// ---------------------------------------------------------------------------
// Identification and set-up

TEST_F(DriverFixture, ConstructionSetsThePromptAndSendsNothing)
{
    EXPECT_EQ(pipe->delimiters, (std::vector<char>{'>'}));
    driver.reset();
    EXPECT_TRUE(pipe->raw.empty());
}

TEST_F(DriverFixture, FamiliesAreRecognisedFromTheIdentityTexts)
{
    struct Row {
        const char* ati;
        const char* at1;
        const char* device;
        const char* description;
        unsigned major, minor;
        Commands commands;
    };
    const Commands withSpaces{"ATI", "AT@1", "AT@2", "ATE0", "ATL0", "ATS0", "ATM0", "ATST4b", "ATSW64"};
    const Commands noSpaces{"ATI", "AT@1", "AT@2", "ATE0", "ATL0", "ATM0", "ATST4b", "ATSW64"};
    const Row rows[] = {
        {"ATI\rELM327 v1.5", "OBDII to RS232 Interpreter", "ELM327 v1.5", "OBDII to RS232 Interpreter", 1, 5,
         withSpaces},
        {"ELM327 v1.2", "x", "ELM327 v1.2", "x", 1, 2, noSpaces},
        {"ELM327 v2.1", "x", "ELM327 v2.1", "x", 2, 1, withSpaces},
        {"ELM327 v1.4b", "x", "ELM327 v1.4b", "x", 1, 4, withSpaces},
        {"ELM327 1.3a", "x", "ELM327 1.3a", "x", 1, 3, withSpaces},
        {"\x01\x02"
         "ATZ\r\rELM327 v1.3\rOK",
         "x", "ELM327 v1.3", "x", 1, 3, withSpaces},
        {"OBDKey 1.40", "x", "OBDKey 1.40", "x", 1, 4, withSpaces},
        {"OBDII device", "x", "OBDII device", "x", 1, 0, noSpaces},
        {"PLXKiwi v2.0", "x", "PLXKiwi v2.0", "x", 2, 0, withSpaces},
        {"OBDPros v1.4", "OBDPros Scantool", "OBDPros v1.4", "OBDPros Scantool", 1, 0, noSpaces},
        {"DIAMEX DX35 v1.2",
         "DIAMEX PRO",
         "DIAMEX DX35 v1.2",
         "DIAMEX PRO",
         1,
         2,
         {"ATI", "AT!01", "AT!00", "ATE0", "ATL0", "ATM0", "ATST4b", "ATSW64"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ati);
        pipe = std::make_shared<ScriptedConnection>(&clock);
        driver = std::make_unique<ElmScantool>(pipe);
        adapter(row.ati, row.at1);
        pipe->on("AT@2", "123456\r\r>");
        pipe->on("AT!00", "AT!00 DX-123 ?\r\r>");
        EXPECT_TRUE(driver->initialize());
        EXPECT_EQ(driver->device(), row.device);
        EXPECT_EQ(driver->description(), row.description);
        EXPECT_EQ(driver->identification(), row.commands[2] == "AT!00" ? "DX-123" : "123456");
        EXPECT_EQ(Probe::major(*driver), row.major);
        EXPECT_EQ(Probe::minor(*driver), row.minor);
        EXPECT_EQ(pipe->sent, row.commands);
    }
}

// An identity without text fails the identification, and the description
// is still asked; an adapter that sends not a byte within the wait of an
// adapter's answer ends the set-up there: nothing more is asked, and the user
// hears of it after one wait.
TEST_F(DriverFixture, AnIdentityWithoutTextFailsAndASilentSetUpCommandEndsTheSetUp)
{
    adapter("");
    pipe->on("ATI", "?\r\r>");
    EXPECT_FALSE(driver->identifyInterface());
    EXPECT_EQ(pipe->sent, (Commands{"ATI", "AT@1"}));
    EXPECT_EQ(driver->description(), "OBDII to RS232 Interpreter");
    EXPECT_FALSE(driver->initialize());

    struct Row {
        const char* silent;
        Commands sent;
    };
    const Row rows[] = {
        {"ATI", {"ATI"}},
        {"AT@2", {"ATI", "AT@1", "AT@2"}},
        {"ATM0", {"ATI", "AT@1", "AT@2", "ATE0", "ATL0", "ATS0", "ATM0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.silent);
        pipe = std::make_shared<ScriptedConnection>(&clock);
        driver = std::make_unique<ElmScantool>(pipe);
        adapter("ELM327 v1.5");
        pipe->on(row.silent, "");
        const uint32_t start = clock.tickMs();
        EXPECT_FALSE(driver->initialize());
        // Answered commands cost nothing beyond their answer (it ends at the
        // prompt); the silent one the wait of an adapter's answer.
        EXPECT_EQ(clock.tickMs() - start, ElmScantool::ADAPTER_ANSWER_MS);
        EXPECT_EQ(pipe->sent, row.sent);
        EXPECT_TRUE(logged(log, std::string("Adapter gave no answer to ") + row.silent));
        // Until the set-up starts again, nothing goes out.
        EXPECT_FALSE(driver->resetInterface());
        EXPECT_EQ(pipe->sent, row.sent);
    }
}

// A start-up banner that comes while the set-up's first command waits (a
// USB adapter that restarts as its port opens) is no answer to it: the
// answers stay in step. An adapter whose identity itself begins with a line
// end still connects, its identity taken once nothing else came.
TEST_F(DriverFixture, ABannerAtTheStartIsNoAnswerOfTheSetUp)
{
    struct Row {
        const char* name;
        const char* identity; // what ATI brings
        uint32_t waitedMs;
    };
    const Row rows[] = {
        {"banner, then the answer with its echo", "\r\rELM327 v1.5\r\r>ATI\rELM327 v1.5\r\r>", 0},
        {"banner, then the answer", "\r\rELM327 v1.5\r\r>ELM327 v1.5\r\r>", 0},
        {"an identity that begins with a line end", "\r\rELM327 v1.5\r\r>", ElmScantool::ADAPTER_ANSWER_MS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        pipe = std::make_shared<ScriptedConnection>(&clock);
        driver = std::make_unique<ElmScantool>(pipe);
        adapter("ELM327 v1.5");
        pipe->on("ATI", row.identity);
        const uint32_t start = clock.tickMs();
        ASSERT_TRUE(driver->initialize());
        EXPECT_EQ(clock.tickMs() - start, row.waitedMs);
        EXPECT_EQ(driver->device(), "ELM327 v1.5");
        EXPECT_EQ(driver->description(), "OBDII to RS232 Interpreter");
        EXPECT_EQ(pipe->sent, (Commands{"ATI", "AT@1", "AT@2", "ATE0", "ATL0", "ATS0", "ATM0", "ATST4b", "ATSW64"}));
    }
}

TEST_F(DriverFixture, RefusedEchoOrLinefeedOffFailsInitialisation)
{
    for (const char* refused : {"ATE0", "ATL0"}) {
        pipe = std::make_shared<ScriptedConnection>(&clock);
        driver = std::make_unique<ElmScantool>(pipe);
        adapter("ELM327 v1.5");
        pipe->on(refused, "");
        EXPECT_FALSE(driver->initialize()) << refused;
        EXPECT_EQ(pipe->sent.back(), refused);
    }
    EXPECT_TRUE(logged(log, "Failed to set echo off. Response: "));
    EXPECT_TRUE(logged(log, "Failed to set linefeed off. Response: "));

    // The other set-up commands only log when the adapter refuses them.
    pipe = std::make_shared<ScriptedConnection>(&clock);
    driver = std::make_unique<ElmScantool>(pipe);
    adapter("ELM327 v1.5");
    for (const char* c : {"ATS0", "ATM0", "ATST4b", "ATSW64"})
        pipe->on(c, "?\r\r>");
    EXPECT_TRUE(driver->initialize());
    for (const char* text :
         {"Failed to set spaces off", "Failed to set memory off", "Failed to set timeout", "Failed to set wakeup"})
        EXPECT_TRUE(logged(log, text)) << text;
}

TEST_F(DriverFixture, ResetTakesTheIdentityFromTheBanner)
{
    pipe->on("ATZ", "\x7f\x7f"
                    "ATZ\r\r\rELM327 v2.1\r\r>");
    pipe->arrive("stale>");
    EXPECT_TRUE(driver->resetInterface());
    EXPECT_EQ(driver->device(), "ELM327 v2.1");
    EXPECT_EQ(Probe::major(*driver), 2u);
    EXPECT_EQ(pipe->sent, Commands{"ATZ"});

    pipe->on("ATD", OK);
    EXPECT_TRUE(driver->restoreDefaults());
    pipe->on("ATD", "?\r\r>");
    EXPECT_FALSE(driver->restoreDefaults());
    EXPECT_TRUE(logged(log, "Failed to restore default settings. Response: "));
}

TEST_F(DriverFixture, ConnectivityIsJudgedFromAtMostTwoIdentityAnswers)
{
    struct Row {
        std::vector<std::string> replies;
        bool result;
        size_t sends;
    };
    const Row rows[] = {
        {{"ELM327 v1.5\r\r>"}, true, 1},
        {{"OK\r\r>", "OBDPros\r\r>"}, true, 2},
        {{"", "ABCDE\r\r>"}, true, 2},
        {{"OK\r\r>", "OK\r\r>"}, false, 2},
        {{"", ""}, false, 2},
    };
    for (const Row& row : rows) {
        pipe = std::make_shared<ScriptedConnection>(&clock);
        driver = std::make_unique<ElmScantool>(pipe);
        pipe->sequence("ATI", row.replies);
        EXPECT_EQ(driver->testConnectivity(), row.result);
        EXPECT_EQ(pipe->sent.size(), row.sends);
    }
}

TEST_F(DriverFixture, BatteryVoltageTable)
{
    struct Row {
        const char* answer;
        bool ok;
        float volts;
    };
    const Row rows[] = {
        {"12.34V", true, 12.3f},
        {"12,3V", true, 12.3f},
        {"0.5V", true, 0.5f},
        {"14.9V", true, 14.9f},
        {"12V", false, 0},
        {"", false, 0},
        {"?", false, 0},
        {"V12.3", false, 0},
        {"12.V", false, 0},
        {"12.xV", false, 0},
        {"NO DATA", false, 0},
        // An adapter that ignored ATE0 repeats the command first.
        {"ATRV\r12.3V", true, 12.3f},
        {"ATRV\r\n13.8V", true, 13.8f},
        {"ATRV\r", false, 0},
    };
    initialized("ELM327 v1.5");
    for (const Row& row : rows) {
        pipe->on("ATRV", std::string(row.answer) + "\r\r>");
        float volts = -1.0f;
        EXPECT_EQ(driver->batteryVoltage(volts), row.ok) << row.answer;
        EXPECT_FLOAT_EQ(volts, row.ok ? row.volts : -1.0f) << row.answer;
    }

    initialized("DIAMEX DX35 v1.2");
    pipe->on("AT!10", "13.8V\r\r>");
    float volts = 0;
    EXPECT_TRUE(driver->batteryVoltage(volts));
    EXPECT_FLOAT_EQ(volts, 13.8f);
    EXPECT_EQ(pipe->sent, Commands{"AT!10"});
}

TEST_F(DriverFixture, BaudRateChangePerFamily)
{
    struct Row {
        const char* ati;
        const char* at1;
        BaudRate rate;
        const char* command; // empty: refused
    };
    const Row rows[] = {
        {"ELM327 v1.5", "x", BAUD_9600, ""},
        {"ELM327 v1.5", "x", BAUD_19200, "ATBRDD0"},
        {"ELM327 v1.5", "x", BAUD_38400, "ATBRD68"},
        {"ELM327 v1.5", "x", BAUD_57600, "ATBRD45"},
        {"ELM327 v1.5", "x", BAUD_115200, "ATBRD23"},
        {"OBDII device", "x", BAUD_115200, "ATBRD23"},
        {"ELM327 v1.3", "OBDPros", BAUD_9600, "ATSCS1"},
        {"x", "OBDPros", BAUD_19200, "ATSCS3"},
        {"x", "OBDPros", BAUD_38400, "ATSCS4"},
        {"x", "OBDPros", BAUD_57600, "ATSCS5"},
        {"x", "OBDPros", BAUD_115200, "ATSCS6"},
        {"OBDKey 1.40", "x", BAUD_38400, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.ati) + " " + std::to_string(row.rate));
        LogCapture rowLog;
        pipe = std::make_shared<ScriptedConnection>(&clock);
        driver = std::make_unique<ElmScantool>(pipe);
        initialized(row.ati, row.at1);
        pipe->delimiters.clear();
        pipe->on(row.command, "OK\r");
        const bool supported = *row.command != '\0';
        EXPECT_EQ(driver->changeBaudRate(row.rate), supported);
        if (supported) {
            EXPECT_EQ(pipe->sent, Commands{row.command});
            EXPECT_EQ(pipe->delimiters, (std::vector<char>{'\r', '>'}));
        } else {
            EXPECT_TRUE(pipe->sent.empty());
            EXPECT_TRUE(
                logged(rowLog, "Baud rate not supported: " + std::to_string(row.rate), vantrel::LOG_LEVEL_FATAL));
            EXPECT_EQ(logged(rowLog, "OBDKey doesn't really support the feature"),
                      std::string(row.ati) == "OBDKey 1.40");
        }
    }
}

TEST_F(DriverFixture, BaudRateChangeIsConfirmedAtTheNewRate)
{
    initialized("ELM327 v1.5");
    pipe->on("ATBRD23", "OK\r");
    ASSERT_TRUE(driver->changeBaudRate(BAUD_115200));
    // The adapter greets at the new rate; a lone CR is acknowledged.
    pipe->arrive("ELM327 v1.5\r");
    pipe->on("", OK);
    EXPECT_TRUE(driver->handleBaudRateChange());
    EXPECT_EQ(pipe->sent, (Commands{"ATBRD23", ""}));
    EXPECT_EQ(pipe->raw.back(), "\r");

    // No greeting: nothing is sent.
    pipe->sent.clear();
    EXPECT_FALSE(driver->handleBaudRateChange());
    EXPECT_TRUE(pipe->sent.empty());
    EXPECT_EQ(pipe->delimiters.back(), '>');

    // OBDPro confirms with its identity.
    initialized("OBDII", "OBDPros");
    pipe->on("ATI", "OBDII\r\r>");
    EXPECT_TRUE(driver->handleBaudRateChange());
    EXPECT_EQ(pipe->sent, Commands{"ATI"});
}

TEST_F(DriverFixture, BaudRateSetTimeout)
{
    initialized("ELM327 v1.5");
    struct Row {
        unsigned ms;
        const char* command;
    };
    for (const Row& row :
         {Row{200, "ATBRT28"}, Row{2000, "ATBRTFF"}, Row{0, "ATBRT00"}, Row{1275, "ATBRTFF"}, Row{74, "ATBRT0E"}}) {
        pipe->on(row.command, OK);
        pipe->sent.clear();
        EXPECT_TRUE(driver->setBaudRateSetTimeout(row.ms));
        EXPECT_EQ(pipe->sent, Commands{row.command});
    }
    pipe->on("ATBRT28", "?\r\r>");
    EXPECT_FALSE(driver->setBaudRateSetTimeout(200));
    EXPECT_TRUE(logged(log, "Failed to set baud rate set timeout"));

    initialized("x", "OBDPros");
    EXPECT_TRUE(driver->setBaudRateSetTimeout(200));
    EXPECT_TRUE(pipe->sent.empty());
}

TEST_F(DriverFixture, CloseRestsTheAdapterAndForgetsIt)
{
    enabled(6);
    driver->close();
    EXPECT_EQ(pipe->sent, Commands{"ATLP"});
    EXPECT_EQ(driver->device(), "");
    EXPECT_EQ(driver->description(), "");
    EXPECT_EQ(driver->identification(), "");
    EXPECT_EQ(driver->getTransportProtocolDescription(), "");
    EXPECT_EQ(Probe::protocol(*driver), DLP_AUTOMATIC);
    EXPECT_FALSE(driver->isEnabled());

    // Nothing passes any more, although the pipe is fine.
    std::string response;
    std::map<unsigned, ByteVector> responses;
    float volts = 0;
    EXPECT_EQ(driver->execute("ATI", response, 1000), TR_FAILURE);
    EXPECT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_FAILURE);
    EXPECT_FALSE(driver->batteryVoltage(volts));
    EXPECT_FALSE(driver->detectVehicle(DLP_ISO_15765_4_CAN_11BIT_500K));
    EXPECT_FALSE(driver->testConnectivity());
    EXPECT_EQ(pipe->sent, Commands{"ATLP"});

    // Initialisation starts it again.
    EXPECT_TRUE(driver->initialize());
    EXPECT_EQ(driver->device(), "ELM327 v1.5");
}

TEST_F(DriverFixture, InvalidatedPipeHaltsTheDriver)
{
    enabled(6);
    pipe->valid = false;
    std::string response;
    EXPECT_EQ(driver->execute("0100", response, 1000), TR_FAILURE);
    EXPECT_TRUE(logged(log, "Invalid connection -> skip"));
    EXPECT_FALSE(driver->isEnabled());
    EXPECT_EQ(driver->device(), "");

    // Back to valid: still halted until initialised.
    pipe->valid = true;
    EXPECT_EQ(driver->execute("0100", response, 1000), TR_FAILURE);
    EXPECT_TRUE(pipe->sent.empty());

    // A pipe lost while waiting for an answer halts it as well.
    ASSERT_TRUE(driver->initialize());
    pipe->sent.clear();
    pipe->on("ATRV", "");
    pipe->validityChecks = 0;
    pipe->invalidAfterChecks = 3;
    float volts = 0;
    EXPECT_FALSE(driver->batteryVoltage(volts));
    EXPECT_TRUE(Probe::halted(*driver));
    EXPECT_EQ(driver->device(), "");
}

// ---------------------------------------------------------------------------
// Vehicle protocol

TEST_F(DriverFixture, ChosenProtocolOnAnElmAdapter)
{
    initialized("ELM327 v1.5");
    pipe->on("ATTP6", OK);
    pipe->sequence("0100", {"", "41 00 BE 3F B8 13\r\r>"});
    pipe->on("ATDPN", "6\r\r>");
    pipe->on("ATDP", "ISO 15765-4 (CAN 11/500)\r\r>");

    // A silent vehicle: the answer is awaited for 10 s, then the chosen protocol is given up.
    uint32_t start = clock.tickMs();
    EXPECT_FALSE(driver->detectVehicle(DLP_ISO_15765_4_CAN_11BIT_500K));
    EXPECT_EQ(clock.tickMs() - start, 10000u);
    EXPECT_EQ(pipe->sent, (Commands{"ATTP6", "0100"}));
    EXPECT_TRUE(logged(log, "empty response to 0100"));
    EXPECT_TRUE(logged(log, "failed to detect protocol"));
    EXPECT_FALSE(driver->isEnabled());

    // The answer the vehicle did not give may still come: the link is
    // proven in step before the next command, and in doubt until proofs in a
    // row show it so.
    pipe->sent.clear();
    EXPECT_TRUE(driver->detectVehicle(DLP_ISO_15765_4_CAN_11BIT_500K));
    EXPECT_EQ(pipe->sent.front(), "ATI");
    EXPECT_EQ(withoutProofs(pipe->sent, false), (Commands{"ATTP6", "0100", "ATDPN", "ATDP", "ATH1"}));
    EXPECT_TRUE(driver->isEnabled());
    EXPECT_TRUE(Probe::headersOn(*driver));
    EXPECT_EQ(Probe::protocol(*driver), DLP_ISO_15765_4_CAN_11BIT_500K);
    EXPECT_EQ(driver->getTransportProtocol(), TP_CAN_11BIT);
    EXPECT_EQ(driver->getTransportProtocolDescription(), "ISO 15765-4 (CAN 11/500)");
}

TEST_F(DriverFixture, AutomaticOnAnElmAdapterTakesTheFoundProtocol)
{
    initialized("ELM327 v1.5");
    pipe->on("ATTP0", OK);
    pipe->on("0100", "SEARCHING...\r18DAF110 06 41 00 BE 3F B8 13\r\r>");
    pipe->on("ATDPN", "A7\r\r>");
    pipe->on("ATDP", "AUTO, ISO 15765-4 (CAN 29/500)\r\r>");
    EXPECT_TRUE(driver->detectVehicle(DLP_AUTOMATIC));
    EXPECT_EQ(pipe->sent, (Commands{"ATTP0", "0100", "ATDPN", "ATDP", "ATH1"}));
    EXPECT_EQ(Probe::protocol(*driver), DLP_ISO_15765_4_CAN_29BIT_500K);
    EXPECT_EQ(driver->getTransportProtocol(), TP_CAN_29BIT);
    EXPECT_EQ(driver->getTransportProtocolDescription(), "ISO 15765-4 (CAN 29/500)");
}

TEST_F(DriverFixture, AutomaticSearchTriesEveryProtocolTwice)
{
    initialized("ELM327 v1.5");
    for (int n = 0; n <= 9; ++n)
        pipe->on("ATTP" + std::to_string(n), OK);
    pipe->sequence("0100", {"SEARCHING...\rUNABLE TO CONNECT\r\r>", ""});
    const uint32_t start = clock.tickMs();
    EXPECT_FALSE(driver->detectVehicle(DLP_AUTOMATIC));

    Commands expected{"ATTP0", "0100"};
    for (int n = 1; n <= 9; ++n) {
        const std::string tp = "ATTP" + std::to_string(n);
        for (const std::string& c : {tp, std::string("0100"), tp, std::string("0100"), std::string("ATPC")})
            expected.push_back(c);
    }
    // Each try's answer may still come: the link is proven in step after it.
    EXPECT_EQ(withoutProofs(pipe->sent, false), expected);
    EXPECT_TRUE(logged(log, "Got error from adapter: 12"));
    // ATTP0 answered at once; then 18 tries of 2.5 s, each followed by the
    // grace for the answer it still owes; answered commands cost nothing
    // beyond their answer.
    EXPECT_EQ(clock.tickMs() - start, 18u * (2500u + ElmTransport::LATE_ANSWER_GRACE_MS));
    EXPECT_FALSE(driver->isEnabled());
}

TEST_F(DriverFixture, AutomaticSearchStopsAtTheFirstAnsweringProtocol)
{
    initialized("ELM327 v1.5");
    for (int n = 0; n <= 9; ++n)
        pipe->on("ATTP" + std::to_string(n), OK);
    pipe->sequence("0100", {"", "", "", "48 6B 10 41 00 BE 3F B8 13 C4\r\r>"});
    pipe->on("ATDPN", "2\r\r>");
    pipe->on("ATDP", "SAE J1850 VPW\r\r>");
    EXPECT_TRUE(driver->detectVehicle(DLP_AUTOMATIC));
    EXPECT_EQ(withoutProofs(pipe->sent, false), (Commands{"ATTP0", "0100", "ATTP1", "0100", "ATTP1", "0100", "ATPC",
                                                          "ATTP2", "0100", "ATDPN", "ATDP", "ATH1"}));
    EXPECT_EQ(driver->getTransportProtocol(), TP_J1850);
    EXPECT_TRUE(driver->isEnabled());
}

// With the automatic search chosen, "A0" still means that it settled on
// nothing. A protocol tried on its own that the adapter does not name is
// set without the search and asked again: it is taken only when the vehicle
// answers on it then.
TEST_F(DriverFixture, ATriedProtocolTheAdapterDoesNotNameIsTakenWhenItAnswersWithoutTheSearch)
{
    initialized("ELM327 v1.5");
    pipe->on("ATTP0", OK);
    pipe->on("ATDPN", "A0\r\r>");
    pipe->on("ATDP", "AUTO\r\r>");
    pipe->on("ATPC", OK);
    for (int n = 1; n <= 9; ++n) {
        pipe->on("ATTP" + std::to_string(n), OK);
        pipe->on("ATSP" + std::to_string(n), OK);
    }
    // Every try answers (the adapter falls back on its search); set without
    // it, protocol 1 never answers and protocol 2 does at its second try.
    pipe->sequence("0100", {"41 00 BE 3F B8 13\r\r>", "41 00 BE 3F B8 13\r\r>", "NO DATA\r\r>",
                            "41 00 BE 3F B8 13\r\r>", "NO DATA\r\r>", "41 00 BE 3F B8 13\r\r>", "NO DATA\r\r>",
                            "41 00 BE 3F B8 13\r\r>", "41 00 BE 3F B8 13\r\r>"});
    EXPECT_TRUE(driver->detectVehicle(DLP_AUTOMATIC));
    EXPECT_EQ(Probe::protocol(*driver), DLP_SAE_J1850_VPW);
    EXPECT_TRUE(logged(log, "Failed to query protocol number: A0"));
}

// An adapter that gives no protocol number ("A0") although its protocol
// text names the bus: the named protocol is taken, before any number is
// tried, so that the answers are read in that bus's layout.
TEST_F(DriverFixture, AProtocolTheAdapterNamesOnlyInItsTextIsTaken)
{
    struct Row {
        const char* dp;
        DataLinkProtocol protocol;
        TransportProtocol transport;
    };
    const Row rows[] = {
        {"AUTO, ISO 15765-4 (CAN 11/500)", DLP_ISO_15765_4_CAN_11BIT_500K, TP_CAN_11BIT},
        {"ISO 15765-4 (CAN 29/250)", DLP_ISO_15765_4_CAN_29BIT_250K, TP_CAN_29BIT},
        {"ISO 15765-4, CAN (11/250)", DLP_ISO_15765_4_CAN_11BIT_250K, TP_CAN_11BIT},
        {"AUTO, SAE J1850 VPW", DLP_SAE_J1850_VPW, TP_J1850},
        {"ISO 14230-4 (KWP FAST)", DLP_ISO_14230_4_KWP_FAST, TP_KWP2000},
        {"ISO 9141-2", DLP_ISO_9141_2, TP_ISO_9141},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dp);
        pipe = std::make_shared<ScriptedConnection>(&clock);
        driver = std::make_unique<ElmScantool>(pipe);
        initialized("ELM327 v1.5");
        for (int n = 0; n <= 9; ++n) {
            pipe->on("ATTP" + std::to_string(n), OK);
            pipe->on("ATSP" + std::to_string(n), OK);
        }
        pipe->on("ATPC", OK);
        // The adapter answers whatever protocol it is given.
        pipe->on("0100", "7E8 06 41 00 BE 3F B8 13\r\r>");
        pipe->on("ATDPN", "A0\r\r>");
        pipe->on("ATDP", std::string(row.dp) + "\r\r>");
        EXPECT_TRUE(driver->detectVehicle(DLP_AUTOMATIC));
        EXPECT_EQ(pipe->sent, (Commands{"ATTP0", "0100", "ATDPN", "ATDP", "ATH1"}));
        EXPECT_EQ(Probe::protocol(*driver), row.protocol);
        EXPECT_EQ(driver->getTransportProtocol(), row.transport);
        EXPECT_TRUE(driver->isEnabled());
    }
}

TEST_F(DriverFixture, SetProtocolWhenTryIsRefusedOrTheAdapterIsNoElm)
{
    initialized("ELM327 v1.5");
    pipe->on("ATTP3", "?\r\r>");
    pipe->on("ATSP3", OK);
    pipe->on("0100", "48 6B 10 41 00 BE 3F B8 13 C4\r\r>");
    pipe->on("ATDPN", "3\r\r>");
    pipe->on("ATDP", "ISO 9141-2\r\r>");
    EXPECT_TRUE(driver->detectVehicle(DLP_ISO_9141_2));
    EXPECT_EQ(pipe->sent, (Commands{"ATTP3", "ATSP3", "0100", "ATDPN", "ATDP", "ATH1"}));
    EXPECT_TRUE(logged(log, "Failed to set try protocol"));
    EXPECT_EQ(driver->getTransportProtocol(), TP_ISO_9141);

    // "ELM" is searched as written: "elm" gets no try.
    initialized("Clone elm v1.5");
    EXPECT_TRUE(driver->detectVehicle(DLP_ISO_9141_2));
    EXPECT_EQ(pipe->sent.front(), "ATSP3");

    initialized("OBDII device");
    pipe->on("ATSP3", "?\r\r>");
    EXPECT_FALSE(driver->detectVehicle(DLP_ISO_9141_2));
    EXPECT_EQ(pipe->sent, Commands{"ATSP3"});
    EXPECT_TRUE(logged(log, "Failed to set set protocol. Response: "));
}

TEST_F(DriverFixture, ProtocolIdentificationAnswers)
{
    struct Row {
        const char* dpn;
        const char* dp;
        bool ok;
        DataLinkProtocol protocol;
        const char* description;
    };
    const Row rows[] = {
        {"A6", "AUTO, ISO 15765-4 (CAN 11/500)", true, DLP_ISO_15765_4_CAN_11BIT_500K, "ISO 15765-4 (CAN 11/500)"},
        {"6", "ISO 15765-4 (CAN 11/500)", true, DLP_ISO_15765_4_CAN_11BIT_500K, "ISO 15765-4 (CAN 11/500)"},
        {"a5", "AUTO", true, DLP_ISO_14230_4_KWP_FAST, "AUTO"},
        {"8", "", true, DLP_ISO_15765_4_CAN_11BIT_250K, "AUTO"},
        {"AA", "x", false, DLP_AUTOMATIC, ""},
        // An adapter that still names the automatic search after the tried
        // protocol was answered: the tried one is taken.
        {"A0", "AUTO", true, DLP_ISO_15765_4_CAN_11BIT_500K, "AUTO"},
        {"0", "AUTO", true, DLP_ISO_15765_4_CAN_11BIT_500K, "AUTO"},
        {"", "x", false, DLP_AUTOMATIC, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dpn);
        LogCapture rowLog;
        pipe = std::make_shared<ScriptedConnection>(&clock);
        driver = std::make_unique<ElmScantool>(pipe);
        initialized("ELM327 v1.5");
        pipe->on("ATTP6", OK);
        pipe->on("ATSP6", OK);
        pipe->on("0100", "41 00 BE 3F B8 13\r\r>");
        pipe->on("ATDPN", std::string(row.dpn) + "\r\r>");
        pipe->on("ATDP", std::string(row.dp) + "\r\r>");
        EXPECT_EQ(driver->detectVehicle(DLP_ISO_15765_4_CAN_11BIT_500K), row.ok);
        EXPECT_EQ(driver->isEnabled(), row.ok);
        EXPECT_EQ(Probe::protocol(*driver), row.protocol);
        EXPECT_EQ(driver->getTransportProtocolDescription(), row.description);
        if (!row.ok) {
            EXPECT_TRUE(logged(rowLog, std::string("Failed to query protocol number: ") + row.dpn));
            EXPECT_TRUE(logged(rowLog, "Failed to identify protocol"));
            EXPECT_EQ(pipe->sent.back(), "ATDPN");
        }
    }
}

TEST_F(DriverFixture, RefusedHeadersLeaveTheDriverDisabled)
{
    initialized("ELM327 v1.5");
    pipe->on("ATTP6", OK);
    pipe->on("0100", "41 00 BE 3F B8 13\r\r>");
    pipe->on("ATDPN", "6\r\r>");
    pipe->on("ATDP", "ISO 15765-4 (CAN 11/500)\r\r>");
    pipe->on("ATH1", "?\r\r>");
    EXPECT_FALSE(driver->detectVehicle(DLP_ISO_15765_4_CAN_11BIT_500K));
    EXPECT_TRUE(logged(log, "Failed to set headers on"));
    EXPECT_TRUE(logged(log, "Failed to turn headers on"));
    EXPECT_FALSE(driver->isEnabled());
    EXPECT_FALSE(Probe::headersOn(*driver));
    // The protocol found stays known.
    EXPECT_EQ(driver->getTransportProtocol(), TP_CAN_11BIT);
}

TEST_F(DriverFixture, DiamexProtocolCommands)
{
    struct Row {
        const char* identity;
        const char* setAnswer; // answer to ATP6 (or ATPA6 when tried)
        bool ok;
        Commands commands;
        const char* logLine;
    };
    const Commands found{"ATP6", "0100", "ATN", "ATDP", "ATH1"};
    const Row rows[] = {
        {"DIAMEX DX35 v1.2", "6=ISO 15765-4, CAN (11/500)", true, found, nullptr},
        {"DIAMEX DX35 v1.2", "AUTO", true, found, "Failed to find 6=, looking for AUTO"},
        {"DIAMEX DX35 v1.2", "NO", false, {"ATP6"}, "Failed to set protocol. Response: NO"},
        {"DIAMEX ELM v1.2", "6=", true, {"ATPA6", "0100", "ATN", "ATDP", "ATH1"}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.identity) + " " + row.setAnswer);
        LogCapture rowLog;
        pipe = std::make_shared<ScriptedConnection>(&clock);
        driver = std::make_unique<ElmScantool>(pipe);
        initialized(row.identity, "DIAMEX PRO");
        pipe->on("ATP6", std::string(row.setAnswer) + "\r\r>");
        pipe->on("ATPA6", std::string(row.setAnswer) + "\r\r>");
        pipe->on("0100", "7E8 06 41 00 BE 3F B8 13\r\r>");
        pipe->on("ATN", "6\r\r>");
        pipe->on("ATDP", "ISO 15765-4, CAN (11/500)\r\r>");
        EXPECT_EQ(driver->detectVehicle(DLP_ISO_15765_4_CAN_11BIT_500K), row.ok);
        EXPECT_EQ(pipe->sent, row.commands);
        if (row.logLine) {
            EXPECT_TRUE(logged(rowLog, row.logLine));
        }
    }
}

TEST_F(DriverFixture, TextRequests)
{
    struct Row {
        const char* answer;
        bool enabled;
        TransactionResult result;
        const char* response;
    };
    const Row rows[] = {
        // One line a control unit, as the adapter sent them.
        {"7E8 06 41 00 BE 3F B8 13\r7E9 06 41 00 98 18 80 01\r\r>", true, TR_SUCCESS,
         "7E8 06 41 00 BE 3F B8 13\n7E9 06 41 00 98 18 80 01"},
        {"NO DATA\r\r>", true, TR_TIMEOUT, ""},
        {"NO DATA\r\r>", false, TR_FAILURE, ""},
        {"", true, TR_TIMEOUT, ""},
        {"", false, TR_FAILURE, ""},
        {"41 00 BE 3F B8 13\r\r>", false, TR_SUCCESS, "41 00 BE 3F B8 13"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        pipe = std::make_shared<ScriptedConnection>(&clock);
        driver = std::make_unique<ElmScantool>(pipe);
        if (row.enabled)
            enabled(6);
        else
            initialized("ELM327 v1.5");
        pipe->on("0100", row.answer);
        std::string response = "old";
        EXPECT_EQ(driver->execute("0100", response, 1000), row.result);
        EXPECT_EQ(response, row.response);
        EXPECT_EQ(pipe->sent, Commands{"0100"});
    }
}

TEST_F(DriverFixture, ByteRequestNeedsHeaders)
{
    initialized("ELM327 v1.5");
    pipe->on("010C", "41 0C 1A F8\r\r>");
    std::map<unsigned, ByteVector> responses;
    EXPECT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_FAILURE);
    EXPECT_TRUE(logged(log, "Headers must be on!", vantrel::LOG_LEVEL_ERROR));
    EXPECT_EQ(pipe->raw.back(), "010C\r");
    EXPECT_TRUE(responses.empty());
}

TEST_F(DriverFixture, ByteRequestFailures)
{
    enabled(6);
    std::map<unsigned, ByteVector> responses;
    pipe->on("010C", "NO DATA\r\r>");
    EXPECT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_TIMEOUT);
    EXPECT_TRUE(logged(log, "Got error from adapter: 0"));
    pipe->on("010C", "");
    EXPECT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_TIMEOUT);
    pipe->on("010C", "\r\r>");
    EXPECT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_TIMEOUT);
    pipe->on("010C", " \r \r>");
    EXPECT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_FAILURE);
    EXPECT_TRUE(responses.empty());
    EXPECT_TRUE(driver->isEnabled());
}

// An adapter that stopped answering: the wait for the answer the previous
// request is still owed counts within the next request's own time-out, so no
// request waits longer than it was given; once the adapter answers again, so
// do the requests.
TEST_F(DriverFixture, ARequestToAFrozenAdapterNeverWaitsLongerThanItsTimeOut)
{
    enabled(6);
    std::map<unsigned, ByteVector> responses;
    pipe->on("010C", "");
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const uint32_t start = clock.tickMs();
        EXPECT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_TIMEOUT);
        EXPECT_LE(clock.tickMs() - start, 1000u);
    }
    EXPECT_TRUE(driver->isEnabled());

    pipe->on("010C", "7E8 04 41 0C 1A F8\r\r>");
    bool answered = false;
    for (int n = 0; n < 3 && !answered; ++n) {
        const uint32_t start = clock.tickMs();
        answered = driver->execute(ByteVector{0x01, 0x0C}, responses, 1000) == TR_SUCCESS;
        EXPECT_LE(clock.tickMs() - start, 1000u);
    }
    EXPECT_TRUE(answered);
    EXPECT_EQ(responses.size(), 1u);
}

// An answer that comes after its request's time-out (a wireless link that
// stalled; the adapter answers in order, so the next command's answer comes
// behind it) is never taken for the next command's answer. The next command
// goes out once it has come, or once its grace has passed and the link is
// back in step, and gets its own answer within its own time-out, or fails;
// so does the one after it.
TEST_F(DriverFixture, ALateAnswerIsNeverTakenForTheNextCommandsOwn)
{
    using Responses = std::map<unsigned, ByteVector>;
    const std::string status = "7E8 06 41 01 83 07 65 04\r\r>";
    const ByteVector statusPayload{0x41, 0x01, 0x83, 0x07, 0x65, 0x04};
    struct Row {
        const char* name;
        ByteVector earlier; // the request that times out
        uint32_t earlierTimeoutMs;
        const char* late;  // its answer, "" when it never comes
        uint32_t lateAtMs; // after the earlier request went out
        ByteVector next;
        std::string nextReply;
        TransactionResult nextResult;
        ByteVector nextPayload; // the ECU's payload when the next request succeeds
        uint32_t nextWaitMs;    // how long the next request takes at most
    };
    const Row rows[] = {
        {"frame answer just past its time-out",
         {0x02, 0x02, 0x00},
         1500,
         "7E8 05 42 02 00 01 33\r\r>",
         1510,
         {0x01, 0x01},
         status,
         TR_SUCCESS,
         statusPayload,
         10},
        {"frame answer 2.8 s late",
         {0x02, 0x02, 0x00},
         1500,
         "7E8 05 42 02 00 01 33\r\r>",
         2800,
         {0x01, 0x01},
         status,
         TR_SUCCESS,
         statusPayload,
         1300},
        // Nothing in it tells whose it is: the adapter answers in order.
        {"NO DATA late",
         {0x02, 0x02, 0x00},
         1500,
         "NO DATA\r\r>",
         1700,
         {0x01, 0x01},
         status,
         TR_SUCCESS,
         statusPayload,
         200},
        // The proof that brings the link back in step has a wait of its own,
        // whatever the request has left.
        {"frame answer later than the next request's time-out",
         {0x02, 0x02, 0x00},
         1500,
         "7E8 05 42 02 00 01 33\r\r>",
         4500,
         {0x01, 0x01},
         status,
         TR_TIMEOUT,
         {},
         ElmTransport::LATE_ANSWER_GRACE_MS + ElmTransport::PROOF_WAIT_MS},
        // Once the grace has passed, the sync command shows the link in step.
        {"frame answer lost",
         {0x02, 0x02, 0x00},
         1500,
         "",
         0,
         {0x01, 0x01},
         status,
         TR_SUCCESS,
         statusPayload,
         ElmTransport::LATE_ANSWER_GRACE_MS},
        {"same request, late answer",
         {0x01, 0x0D},
         1500,
         "7E8 03 41 0D 20\r\r>",
         1700,
         {0x01, 0x0D},
         "7E8 03 41 0D 32\r\r>",
         TR_SUCCESS,
         {0x41, 0x0D, 0x32},
         200},
        // The next request's own answer could not be told from the late
        // one: it goes out only once the link is in step again.
        {"same request, answer lost",
         {0x01, 0x0D},
         1500,
         "",
         0,
         {0x01, 0x0D},
         "7E8 03 41 0D 32\r\r>",
         TR_SUCCESS,
         {0x41, 0x0D, 0x32},
         ElmTransport::LATE_ANSWER_GRACE_MS},
        // A request with a shorter time-out has the rest of the grace waited
        // for before the next one goes out; an answer later than that is told
        // by what it answers.
        {"answer later than the grace",
         {0x01, 0x0C},
         1000,
         "7E8 04 41 0C 1A F8\r\r>",
         1700,
         {0x01, 0x01},
         status,
         TR_SUCCESS,
         statusPayload,
         700},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        pipe = std::make_shared<ScriptedConnection>(&clock);
        driver = std::make_unique<ElmScantool>(pipe);
        enabled(6);
        char earlier[8], next[8];
        std::snprintf(earlier, sizeof(earlier), "%02X%02X%s", row.earlier[0], row.earlier[1],
                      row.earlier.size() > 2 ? "00" : "");
        std::snprintf(next, sizeof(next), "%02X%02X", row.next[0], row.next[1]);
        pipe->on(earlier, "");
        Responses responses;
        const uint32_t start = clock.tickMs();
        if (*row.late)
            pipe->arriveAt(start + row.lateAtMs, row.late);
        ASSERT_EQ(driver->execute(row.earlier, responses, row.earlierTimeoutMs), TR_TIMEOUT);

        pipe->on(next, row.nextReply);
        const uint32_t sent = clock.tickMs();
        EXPECT_EQ(driver->execute(row.next, responses, 2500), row.nextResult);
        EXPECT_LE(clock.tickMs() - sent, row.nextWaitMs);
        if (row.nextResult == TR_SUCCESS) {
            EXPECT_EQ(responses, (Responses{{0x7E8, row.nextPayload}}));
        }
        // Nothing the link still held reaches the request after it.
        // It is answered at once; while the link is in doubt an answer alike
        // to the one before is proven, and a proof's answer that comes before
        // the command's longest proven time (here the request's queued behind
        // the late answer) is held that long.
        const uint32_t after = clock.tickMs();
        EXPECT_EQ(driver->execute(row.next, responses, 2500), TR_SUCCESS);
        EXPECT_EQ(responses.at(0x7E8).at(1), row.next[1]);
        if (row.nextResult == TR_SUCCESS) {
            EXPECT_LE(clock.tickMs() - after,
                      row.lateAtMs > row.earlierTimeoutMs ? row.lateAtMs - row.earlierTimeoutMs : 0);
        }
        // Besides the proofs (the adapter's identity, the protocol's
        // description); a request that timed out before the link was back in
        // step never went out.
        Commands requests = pipe->sent;
        for (const char* proof : {"ATI", "ATDP"})
            requests.erase(std::remove(requests.begin(), requests.end(), proof), requests.end());
        const Commands expected =
            row.nextResult == TR_SUCCESS ? Commands{earlier, next, next} : Commands{earlier, next};
        EXPECT_EQ(requests, expected);
    }
}

// A text command after a request whose own wait took the whole grace goes
// out at once; the request's late answer, coming first, is not its answer.
TEST_F(DriverFixture, ATextCommandAfterARequestThatTimedOutGetsItsOwnAnswer)
{
    enabled(6);
    pipe->on("010C", "");
    pipe->on("ATRV", "12.3V\r\r>");
    std::map<unsigned, ByteVector> responses;
    const uint32_t start = clock.tickMs();
    pipe->arriveAt(start + 1700, "7E8 04 41 0C 1A F8\r\r>");
    ASSERT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1500), TR_TIMEOUT);
    float volts = 0;
    EXPECT_TRUE(driver->batteryVoltage(volts));
    EXPECT_NEAR(volts, 12.3f, 0.01f);
    EXPECT_EQ(pipe->sent, (Commands{"010C", "ATRV"}));
    // The late answer, then the battery voltage's own answer, which ends
    // at its prompt.
    EXPECT_EQ(clock.tickMs() - start, 1700u);
}

// The same holds for a text command once the vehicle is connected: its wait
// for the owed answer counts within its own time-out. The adapter answers
// the request that timed out late, within the command's time, or it has
// stopped answering: a late answer is taken out of the pipe before the
// command goes out, never for the command's own; to a frozen adapter the
// command never goes out within a time-out shorter than the answer's grace,
// and gives up at its time-out.
TEST_F(DriverFixture, ATextCommandWhileAnAnswerIsOwedKeepsToItsOwnTimeOut)
{
    struct Row {
        const char* command;
        const char* reply;
        uint32_t timeoutMs;
        // True when the command got its own answer.
        std::function<bool(ElmScantool&)> run;
    };
    const Row rows[] = {
        // The console's text command.
        {"ATDP", "ISO 15765-4 (CAN 11/500)\r\r>", 1000,
         [](ElmScantool& d) {
             std::string response;
             return d.execute("ATDP", response, 1000) == TR_SUCCESS && response == "ISO 15765-4 (CAN 11/500)";
         }},
        {"ATRV", "12.3V\r\r>", ElmScantool::ADAPTER_ANSWER_MS,
         [](ElmScantool& d) {
             float volts = 0;
             return d.batteryVoltage(volts) && volts > 12.25f && volts < 12.35f;
         }},
        {"ATCF7E8", OK, ElmScantool::ADAPTER_ANSWER_MS, [](ElmScantool& d) { return d.activateEcu(0x7E8); }},
    };
    for (const Row& row : rows) {
        for (bool late : {false, true}) {
            SCOPED_TRACE(std::string(row.command) + (late ? ", late answer" : ", frozen adapter"));
            pipe = std::make_shared<ScriptedConnection>(&clock);
            driver = std::make_unique<ElmScantool>(pipe);
            enabled(6);
            pipe->on("010C", "");
            pipe->on(row.command, late ? row.reply : "");
            pipe->on("ATCM7FF", late ? OK : "");
            std::map<unsigned, ByteVector> responses;
            ASSERT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_TIMEOUT);

            const uint32_t start = clock.tickMs();
            if (late)
                pipe->arriveAt(start + 300, "7E8 04 41 0C 1A F8\r\r>");
            EXPECT_EQ(row.run(*driver), late);
            if (late) {
                EXPECT_EQ(std::count(pipe->sent.begin(), pipe->sent.end(), row.command), 1);
                EXPECT_EQ(pipe->pending(), "");
            } else {
                EXPECT_LE(clock.tickMs() - start, row.timeoutMs);
                // Within a time-out shorter than the owed answer's grace the
                // command never goes out.
                if (row.timeoutMs < ElmTransport::LATE_ANSWER_GRACE_MS) {
                    EXPECT_EQ(pipe->sent.back(), "010C");
                }
            }
            EXPECT_TRUE(driver->isEnabled());
        }
    }
}

TEST_F(DriverFixture, AdapterThatRestartedIsSetUpAgainBeforeTheNextRequest)
{
    enabled(6);
    std::map<unsigned, ByteVector> responses;
    pipe->sequence("010C", {"LV RESET\r\r>", "7E8 04 41 0C 1A F8\r\r>"});
    pipe->on("ATSP6", OK);
    EXPECT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_FAILURE);
    EXPECT_TRUE(logged(log, "Adapter restarted (it said so)"));

    // The link is proven in step after the restart (the sync command, the
    // adapter's identity), then the adapter is set up again; a set-up that
    // fails sends no request and is tried again next time.
    pipe->on("ATE0", "?\r\r>");
    pipe->sent.clear();
    EXPECT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_FAILURE);
    EXPECT_EQ(pipe->sent, (Commands{"ATI", "ATE0"}));
    EXPECT_TRUE(logged(log, "Failed to set the adapter up again"));

    pipe->on("ATE0", OK);
    pipe->sent.clear();
    EXPECT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_SUCCESS);
    EXPECT_EQ(pipe->sent, (Commands{"ATE0", "ATL0", "ATS0", "ATM0", "ATST4b", "ATSW64", "ATSP6", "ATH1", "010C"}));
    EXPECT_EQ(responses.at(0x7E8), (ByteVector{0x41, 0x0C, 0x1A, 0xF8}));
    // Once set up, requests go out alone again (the same reading again
    // starts a run: its answer is proven once).
    pipe->sent.clear();
    EXPECT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_SUCCESS);
    EXPECT_EQ(withoutProofs(pipe->sent, true), (Commands{"010C"}));
    pipe->sent.clear();
    EXPECT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_SUCCESS);
    EXPECT_EQ(pipe->sent, (Commands{"010C"}));
}

TEST_F(DriverFixture, RestartSignsBetweenRequestsSetTheAdapterUpAgain)
{
    using Responses = std::map<unsigned, ByteVector>;
    const Commands setUpAgain{"ATE0", "ATL0", "ATS0", "ATM0", "ATST4b", "ATSW64", "ATSP6", "ATH1", "010C"};
    struct Row {
        const char* name;
        const char* unasked;      // what arrived while nothing was asked
        const char* answer;       // the answer to the request that meets the restart
        TransactionResult result; // of that request
        bool setUpBefore;         // the set-up runs before that request already
        // What the adapter said is no answer: the link is proven in step
        // (the sync command) before the set-up; an answer in the adapter's
        // defaults' form needs no proof.
        bool proof;
    };
    const Row rows[] = {
        {"LV RESET unasked", "LV RESET\r\rELM327 v1.5\r\r>", "", TR_SUCCESS, true, true},
        {"banner unasked", "\r\rELM327 v1.5\r\r>", "", TR_SUCCESS, true, true},
        {"ERR94 unasked", "ERR94\r\r>", "", TR_SUCCESS, true, true},
        {"banner as the answer", "", "\r\rELM327 v1.5\r\r>", TR_FAILURE, false, true},
        // The adapter took the request at its defaults: it is set up again
        // and asked once more at once.
        {"echo and no headers", "", "010C\r41 0C 1A F8\r\r>", TR_SUCCESS, false, false},
        {"no headers", "", "41 0C 1A F8\r\r>", TR_SUCCESS, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture rowLog;
        pipe = std::make_shared<ScriptedConnection>(&clock);
        driver = std::make_unique<ElmScantool>(pipe);
        enabled(6);
        pipe->on("ATSP6", OK);
        const std::string good = "7E8 04 41 0C 1A F8\r\r>";
        if (*row.answer)
            pipe->sequence("010C", {row.answer, good});
        else
            pipe->on("010C", good);
        pipe->arrive(row.unasked);
        Commands expected = setUpAgain;
        if (row.proof)
            expected.insert(expected.begin(), "ATI");
        Responses responses;
        EXPECT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1000), row.result);
        if (row.setUpBefore) {
            EXPECT_EQ(pipe->sent, expected);
            EXPECT_EQ(responses.at(0x7E8), (ByteVector{0x41, 0x0C, 0x1A, 0xF8}));
        } else if (row.result == TR_SUCCESS) {
            expected.insert(expected.begin(), "010C");
            EXPECT_EQ(pipe->sent, expected);
            EXPECT_EQ(responses.at(0x7E8), (ByteVector{0x41, 0x0C, 0x1A, 0xF8}));
        } else {
            EXPECT_EQ(pipe->sent, Commands{"010C"});
            pipe->sent.clear();
            EXPECT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_SUCCESS);
            EXPECT_EQ(pipe->sent, expected);
        }
        EXPECT_TRUE(logged(rowLog, "Adapter restarted: setting it up again"));
        // Set up once; the next request goes out alone (its answer, the same
        // reading again, is proven once: it starts a run).
        pipe->sent.clear();
        EXPECT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_SUCCESS);
        EXPECT_EQ(withoutProofs(pipe->sent, true), Commands{"010C"});
    }

    // Before the vehicle set-up nothing is lost: a late banner (after ATZ)
    // is no restart.
    LogCapture quiet;
    pipe = std::make_shared<ScriptedConnection>(&clock);
    driver = std::make_unique<ElmScantool>(pipe);
    adapter("ELM327 v1.5");
    pipe->arrive("\r\rELM327 v1.5\r\r>");
    ASSERT_TRUE(driver->initialize());
    EXPECT_FALSE(logged(quiet, "Adapter restarted"));
}

TEST_F(DriverFixture, ActivateEcuSetsFilterAndMask)
{
    struct Row {
        unsigned id;
        Commands commands;
    };
    const Row rows[] = {
        {0x7E8, {"ATCF7E8", "ATCM7FF"}},
        {0x7E9, {"ATCF7E9", "ATCM7FF"}},
        {0x18DAF110, {"ATCF18DAF110", "ATCM1FFFFFFF"}},
        {0x10, {"ATCF10", "ATCM1F"}},
        {0, {"ATCF0", "ATCM1"}},
        {1, {"ATCF1", "ATCM1"}},
        {0x80000000u, {"ATCF80000000", "ATCMFFFFFFFF"}},
    };
    enabled(6);
    for (const Row& row : rows) {
        for (const std::string& c : row.commands)
            pipe->on(c, OK);
        pipe->sent.clear();
        EXPECT_TRUE(driver->activateEcu(row.id));
        EXPECT_EQ(pipe->sent, row.commands);
    }

    pipe->on("ATCF7E8", "?\r\r>");
    pipe->sent.clear();
    EXPECT_FALSE(driver->activateEcu(0x7E8));
    EXPECT_EQ(pipe->sent, Commands{"ATCF7E8"});
    EXPECT_TRUE(logged(log, "Failed to set CAN filter"));

    pipe->on("ATCF7E8", OK);
    pipe->on("ATCM7FF", "?\r\r>");
    EXPECT_FALSE(driver->activateEcu(0x7E8));
    EXPECT_TRUE(logged(log, "Failed to set CAN mask"));
}

TEST_F(DriverFixture, ByteRequestAnswersAreSplitPerEcuAtTheAdapterLineBreaks)
{
    using Responses = std::map<unsigned, ByteVector>;
    struct Row {
        int protocol;
        const char* answer;
        Responses expected;
    };
    const Row rows[] = {
        // Padding that reads like a further frame does not lose the second ECU.
        {6,
         "7E8 04 41 0C 1A F8 CC CC CC\r7E9 04 41 0C 0B B8 CC CC CC\r\r>",
         {{0x7E8, {0x41, 0x0C, 0x1A, 0xF8}}, {0x7E9, {0x41, 0x0C, 0x0B, 0xB8}}}},
        {8,
         "7E8044100BE3FB813\r\n7E9044100981880\r\r>",
         {{0x7E8, {0x41, 0x00, 0xBE, 0x3F}}, {0x7E9, {0x41, 0x00, 0x98, 0x18}}}},
        // Multi-frame answer reassembled across lines.
        {6,
         "7E8 10 0B 49 02 01 31 47 31\r7E8 21 4A 43 35 34 34 34 00\r\r>",
         {{0x7E8, {0x49, 0x02, 0x01, 0x31, 0x47, 0x31, 0x4A, 0x43, 0x35, 0x34, 0x34}}}},
        {7,
         "18 DA F1 10 03 41 0D 32 00 00 00 00\r18 DA F1 18 03 41 0D 30 AA AA AA AA\r\r>",
         {{0x18DAF110, {0x41, 0x0D, 0x32}}, {0x18DAF118, {0x41, 0x0D, 0x30}}}},
        {9, "18DAF11003410D3200000000\r>", {{0x18DAF110, {0x41, 0x0D, 0x32}}}},
        // Data bytes that look like a header do not cut the frame.
        {2,
         "48 6B 10 41 0C 48 6B 9A\r48 6B 18 41 0C 00 00 C1\r\r>",
         {{0x10, {0x41, 0x0C, 0x48, 0x6B, 0x9A}}, {0x18, {0x41, 0x0C, 0x00, 0x00, 0xC1}}}},
        {1, "41 6B 10 41 0C 1A F8 50\r\r>", {{0x10, {0x41, 0x0C, 0x1A, 0xF8, 0x50}}}},
        {3, "48 6B 11 41 0C 48 6B E6\r\r>", {{0x11, {0x41, 0x0C, 0x48, 0x6B, 0xE6}}}},
        {2, "48 6B 10 41 0C 48 6B 11\r\r>", {{0x10, {0x41, 0x0C, 0x48, 0x6B, 0x11}}}},
        {6, "7E8 03 41 0D 32 CC CC CC CC\r\r>", {{0x7E8, {0x41, 0x0D, 0x32}}}},
        {4,
         "84 F1 11 41 0C 1A F8 C5\r84 F1 12 41 0C 00 00 8A\r\r>",
         {{0x11, {0x41, 0x0C, 0x1A, 0xF8}}, {0x12, {0x41, 0x0C, 0x00, 0x00}}}},
        {5, "\r84F11141 0C1AF8C5\r>", {{0x11, {0x41, 0x0C, 0x1A, 0xF8}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        pipe = std::make_shared<ScriptedConnection>(&clock);
        driver = std::make_unique<ElmScantool>(pipe);
        enabled(row.protocol);
        // The request the answer is for: its service and PID.
        const ByteVector& first = row.expected.begin()->second;
        const ByteVector request{static_cast<unsigned char>(first[0] - 0x40), first[1]};
        char line[5];
        std::snprintf(line, sizeof(line), "%02X%02X", request[0], request[1]);
        pipe->on(line, row.answer);
        Responses responses;
        EXPECT_EQ(driver->execute(request, responses, 1000), TR_SUCCESS);
        EXPECT_EQ(responses, row.expected);
        EXPECT_EQ(pipe->sent, Commands{line});
    }

    // An answer the parser cannot use is a failure.
    pipe->on("010C", "7E\r>");
    Responses responses;
    EXPECT_EQ(driver->execute(ByteVector{0x01, 0x0C}, responses, 1000), TR_FAILURE);
    EXPECT_TRUE(responses.empty());
    EXPECT_TRUE(driver->isEnabled());
}
