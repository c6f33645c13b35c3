// Request and answer texts of the simulated adapter, compared with what a
// real ELM327 prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine.h"
#include "scenario.h"

using namespace elmsim;

namespace {

struct Exchange {
    std::string command;
    std::string answer; // everything the adapter writes after the command (echo off)
};

// Runs a set-up line then each exchange; compares each answer.
void expectDialogue(const Scenario& scenario, const std::string& setup, const std::vector<Exchange>& exchanges)
{
    Engine engine(scenario);
    engine.transcript(setup);
    for (const Exchange& e : exchanges)
        EXPECT_EQ(engine.transcript(e.command + "\r"), e.answer) << e.command;
}

} // namespace

TEST(ElmsimGolden, PetrolCanIdentityAndSettings)
{
    const Scenario s = Scenario::load("petrol_can");
    expectDialogue(s, "ATE0\r",
                   {
                       {"ATI", "ELM327 v1.5\r\r>"},
                       {"AT@1", "OBDII to RS232 Interpreter\r\r>"},
                       {"AT@2", "?\r\r>"},
                       {"ATRV", "12.3V\r\r>"},
                       {"at l0", "OK\r\r>"},
                       {"ATS0", "OK\r\r>"},
                       {"ATH1", "OK\r\r>"},
                       {"ATST4b", "OK\r\r>"},
                       {"ATSW64", "OK\r\r>"},
                       {"ATDP", "AUTO\r\r>"},
                       {"ATXYZ", "?\r\r>"},
                       {"ATE2", "?\r\r>"},
                   });
}

TEST(ElmsimGolden, PetrolCanService01HeadersOnAndOff)
{
    const Scenario s = Scenario::load("petrol_can");
    expectDialogue(s, "ATE0\rATTP6\r",
                   {
                       {"0100", "41 00 BE 3F B8 13\r41 00 98 18 80 01\r\r>"},
                       {"ATH1", "OK\r\r>"},
                       {"0100", "7E8 06 41 00 BE 3F B8 13 00\r7E9 06 41 00 98 18 80 01 00\r\r>"},
                       {"0111", "7E8 03 41 11 33 00 00 00 00\r7E9 03 41 11 33 00 00 00 00\r\r>"},
                       {"0101", "7E8 06 41 01 82 07 65 04 00\r7E9 06 41 01 81 04 00 00 00\r\r>"},
                       {"0151", "7E8 03 41 51 01 00 00 00 00\r\r>"},
                       {"0160", "7E8 06 41 60 07 10 00 02 00\r7E9 06 41 60 08 00 00 00 00\r\r>"},
                       {"0122", "NO DATA\r\r>"},
                       {"ATS0", "OK\r\r>"},
                       {"0100", "7E8064100BE3FB81300\r7E906410098188001" "00\r\r>"},
                       {"ATDPN", "A6\r\r>"},
                       {"ATDP", "AUTO, ISO 15765-4 (CAN 11/500)\r\r>"},
                   });
}

TEST(ElmsimGolden, AutomaticSearchAnnouncesItself)
{
    const Scenario s = Scenario::load("petrol_can");
    expectDialogue(s, "ATE0\rATH1\rATSP0\r",
                   {
                       {"ATDPN", "A0\r\r>"},
                       {"0100", "SEARCHING...\r7E8 06 41 00 BE 3F B8 13 00\r7E9 06 41 00 98 18 80 01 00\r\r>"},
                       {"010C", "7E8 04 41 0C 0B B8 00 00 00\r7E9 04 41 0C 0B B8 00 00 00\r\r>"},
                       {"ATDPN", "A6\r\r>"},
                       {"ATSP3", "OK\r\r>"},
                       {"0100", "BUS INIT: ...ERROR\r\r>"},
                       {"ATSP7", "OK\r\r>"},
                       {"0100", "UNABLE TO CONNECT\r\r>"},
                   });
}
