// Behaviours of real adapters and clones that the simulator plays on demand:
// a chip that restarts between two requests (announcing it with "LV RESET"
// and its banner, or with the banner alone), a protocol number "0"/"A0"
// after an automatic search, requests for several PIDs refused ("NO DATA")
// or answered for their first PID only, and an echo that stays on.
#include <gtest/gtest.h>

#include <string>

#include "engine.h"
#include "scenario.h"

using namespace elmsim;

namespace {

// The adapter set up as the library sets it up (echo and line feeds off,
// headers on, CAN 11-bit 500 kbit/s set).
void setUp(Engine& engine)
{
    engine.transcript("ATE0\r");
    engine.transcript("ATL0\r");
    engine.transcript("ATH1\r");
    engine.transcript("ATSP6\r");
}

} // namespace

TEST(ElmsimQuirks, RestartAfterAnAnswerAnnouncesItselfUnaskedAndForgetsTheSetUp)
{
    struct Row {
        FaultKind kind;
        const char* unasked;
    };
    const Row rows[] = {
        {FaultKind::Restart, "LV RESET\r\rELM327 v1.5\r\r>"},
        {FaultKind::BannerRestart, "\rELM327 v1.5\r\r>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        Engine engine(Scenario::load("petrol_can"));
        setUp(engine);
        engine.addFault({"010D", row.kind, 0, 1});
        // The request is answered as set up; the restart text follows it.
        EXPECT_EQ(engine.transcript("010D\r"),
                  std::string("7E8 03 41 0D 00 00 00 00 00\r7E9 03 41 0D 00 00 00 00 00\r\r>") + row.unasked);
        // Back at the defaults: echo on, headers off, protocol automatic.
        EXPECT_EQ(engine.transcript("010D\r"), "010D\rSEARCHING...\r41 0D 04\r41 0D 04\r\r>");
        EXPECT_EQ(engine.transcript("ATDPN\r"), "ATDPN\rA6\r\r>");
    }
}

TEST(ElmsimQuirks, ProtocolNumberAfterASearchCanBeNone)
{
    for (const char* number : {"A0", "0"}) {
        Scenario scenario = Scenario::load("kwp");
        scenario.adapter.protocolNumberAfterSearch = number;
        Engine engine(scenario);
        engine.transcript("ATE0\r");
        engine.transcript("ATTP0\r");
        EXPECT_NE(engine.transcript("0100\r").find("SEARCHING..."), std::string::npos);
        EXPECT_EQ(engine.transcript("ATDPN\r"), std::string(number) + "\r\r>");
        EXPECT_EQ(engine.transcript("ATDP\r"), "AUTO\r\r>");
        // Tried directly, the protocol is named.
        engine.transcript("ATTP5\r");
        engine.transcript("0100\r");
        EXPECT_EQ(engine.transcript("ATDPN\r"), "A5\r\r>");
    }
}

TEST(ElmsimQuirks, RequestsForSeveralPidsRefusedOrAnsweredForTheFirstOnly)
{
    struct Row {
        MultiPid mode;
        const char* answer;
    };
    const Row rows[] = {
        {MultiPid::All, "7E8 06 41 0D 00 0C 0B B8 00\r\r>"},
        {MultiPid::NoData, "NO DATA\r\r>"},
        {MultiPid::FirstOnly, "7E8 03 41 0D 00 00 00 00 00\r\r>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.mode));
        Scenario scenario = Scenario::load("petrol_can");
        scenario.adapter.multiPid = row.mode;
        scenario.ecus.resize(1);
        Engine engine(scenario);
        setUp(engine);
        engine.transcript("ATCAF1\r");
        const std::string answer = engine.transcript("010D0C\r");
        EXPECT_EQ(answer.substr(0, 14), std::string(row.answer).substr(0, 14)) << answer;
        if (row.mode == MultiPid::NoData) {
            EXPECT_EQ(answer, row.answer);
        }
        // A single PID is answered in every mode.
        EXPECT_EQ(engine.transcript("010D\r").substr(0, 10), "7E8 03 41 ");
    }
}

TEST(ElmsimQuirks, EchoThatStaysOn)
{
    Scenario scenario = Scenario::load("petrol_can");
    scenario.adapter.echoStaysOn = true;
    Engine engine(scenario);
    EXPECT_EQ(engine.transcript("ATE0\r"), "ATE0\rOK\r\r>");
    EXPECT_EQ(engine.transcript("ATRV\r"), "ATRV\r12.3V\r\r>");
}

TEST(ElmsimQuirks, ScenarioFieldsAndFaultNames)
{
    const Scenario s = Scenario::fromJson(R"({"adapter": {"echoStaysOn": true, "dpnAfterSearch": "A0",
        "multiPid": "first"}, "faults": [{"command": "0100", "kind": "restart"},
        {"command": "010C", "kind": "banner restart"}]})");
    EXPECT_TRUE(s.adapter.echoStaysOn);
    EXPECT_EQ(s.adapter.protocolNumberAfterSearch, "A0");
    EXPECT_EQ(s.adapter.multiPid, MultiPid::FirstOnly);
    ASSERT_EQ(s.faults.size(), 2u);
    EXPECT_EQ(s.faults[0].kind, FaultKind::Restart);
    EXPECT_EQ(s.faults[1].kind, FaultKind::BannerRestart);
    EXPECT_EQ(Scenario::fromJson(R"({"adapter": {"multiPid": "none"}})").adapter.multiPid, MultiPid::NoData);
    EXPECT_THROW(Scenario::fromJson(R"({"adapter": {"multiPid": "some"}})"), std::runtime_error);
}
