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
    // One engine serves the whole list, so each exchange sees the settings, the protocol and the
    // codes left by those before it; the order of the rows matters.
    Engine engine(scenario);
    engine.transcript(setup);
    for (const Exchange& e : exchanges)
        EXPECT_EQ(engine.transcript(e.command + "\r"), e.answer) << e.command;
}

} // namespace

TEST(ElmsimGolden, PetrolCanIdentityAndSettings)
{
    const Scenario s = Scenario::load("petrol_can");
    // Lower case and spaces make no difference ("at l0"), while an unknown command or a bad
    // argument (ATE2) gives "?". ATDP says just AUTO because no request has found a protocol yet.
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
    // With headers a CAN line is the id, a count byte and the data, filled to eight bytes: 06 in
    // front of the six bytes 41 00 BE 3F B8 13, then one 00. Headers off drops id, count and
    // filling. 0151 has one line because one unit knows it, and NO DATA appears when none does.
    // ATTP6 leaves the protocol marked as automatic, hence A6 rather than 6.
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
                       {"0100", "7E8064100BE3FB81300\r7E906410098188001"
                                "00\r\r>"},
                       {"ATDPN", "A6\r\r>"},
                       {"ATDP", "AUTO, ISO 15765-4 (CAN 11/500)\r\r>"},
                   });
}

TEST(ElmsimGolden, AutomaticSearchAnnouncesItself)
{
    const Scenario s = Scenario::load("petrol_can");
    // ATDPN goes from A0 to A6 once the search has found the car's protocol, and the second
    // request no longer announces one. A protocol fixed by ATSP does not fall back to a search:
    // against this CAN car number 3 fails in its bus initialisation and number 7 cannot connect.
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

// One row per protocol and header mode: the scenario (with the car's
// protocol changed where a row says so), the set-up, the request and the
// answer that follows it.
TEST(ElmsimGolden, FramingPerProtocolAndHeaderMode)
{
    struct Row {
        const char* scenario;
        int protocol; // 0: as the scenario says
        // May contain a request of its own: the 0100 in some rows brings up the bus first, so that
        // "BUS INIT: ...OK" stays out of the compared answer.
        const char* setup;
        const char* command;
        const char* answer;
    };
    // Check bytes cover header and data. For ISO 9141-2, 48+6B+10+41+00+BE+1E+B8+10 is 2A8, of
    // which A8 is sent; for KWP, 86+F1+11+41+00+BE+1E+B8+10 is 36D, giving 6D, where 86 is 80 plus
    // six data bytes. The 014 in front of a long CAN answer is its length, 20 bytes: 49 02 01 and
    // the 17 characters of the VIN. ISO 9141-2 carries a VIN in five messages of four bytes, with
    // three zero bytes in front.
    const Row rows[] = {
        // CAN 11-bit: padding shown with headers only, the count byte of service 03.
        {"petrol_can", 0, "ATH1\rATSP6\r", "03", "7E8 06 43 02 01 33 03 00 00\r7E9 04 43 01 07 15 00 00 00\r\r>"},
        {"petrol_can", 0, "ATH0\rATSP6\r", "03", "43 02 01 33 03 00\r43 01 07 15\r\r>"},
        {"petrol_can", 0, "ATH1\rATSP6\r", "0906", "7E8 07 49 06 01 17 91 BC 82\r7E9 07 49 06 01 0A 4C 77 E1\r\r>"},
        {"diesel_can", 0, "ATH1\rATSP6\r", "0151", "7E8 03 41 51 04 AA AA AA AA\r\r>"},
        {"petrol_can", 0, "ATH1\rATCAF0\rATSP6\r", "010C",
         "7E8 04 41 0C 0B B8 00 00 00\r7E9 04 41 0C 0B B8 00 00 00\r\r>"},
        {"petrol_can", 0, "ATH0\rATCAF0\rATSP6\r", "010C", "04 41 0C 0B B8 00 00 00\r04 41 0C 0B B8 00 00 00\r\r>"},
        // CAN 29-bit.
        {"can29", 0, "ATH1\rATSP7\r", "0100",
         "18 DA F1 10 06 41 00 9E 1B A0 13 55\r18 DA F1 18 06 41 00 80 18 80 00 55\r\r>"},
        {"can29", 0, "ATH1\rATS0\rATSP7\r", "010D", "18DAF11003410D0055555555\r18DAF11803410D0055555555\r\r>"},
        {"can29", 0, "ATH1\rATSP7\r", "0902",
         "18 DA F1 10 10 14 49 02 01 59 53 33\r18 DA F1 10 21 46 42 34 39 53 38 36\r"
         "18 DA F1 10 22 31 30 31 32 33 34 35\r\r>"},
        {"can29", 0, "ATH0\rATSP7\r", "0902",
         "014\r0: 49 02 01 59 53 33\r1: 46 42 34 39 53 38 36\r2: 31 30 31 32 33 34 35\r\r>"},
        // ISO 9141-2: header 48 6B, sum check byte, legacy frames of three codes.
        {"iso9141", 0, "ATH1\rATSP3\r", "0100", "BUS INIT: ...OK\r48 6B 10 41 00 BE 1E B8 10 A8\r\r>"},
        {"iso9141", 0, "ATH0\rATSP3\r", "0100", "BUS INIT: ...OK\r41 00 BE 1E B8 10\r\r>"},
        {"iso9141", 0, "ATH1\rATSP3\r0100\r", "03", "48 6B 10 43 01 71 00 00 00 00 78\r\r>"},
        {"iso9141", 0, "ATH0\rATSP3\r0100\r", "0902",
         "49 02 01 00 00 00 4A\r49 02 02 54 32 41 45\r49 02 03 30 39 42 39\r49 02 04 53 30 31 32\r"
         "49 02 05 33 34 35 36\r\r>"},
        // KWP: format byte with the length, sum check byte.
        {"kwp", 0, "ATH1\rATSP5\r", "0100", "BUS INIT: ...OK\r86 F1 11 41 00 BE 1E B8 10 6D\r\r>"},
        {"kwp", 0, "ATH1\rATSP5\r0100\r", "03",
         "87 F1 11 43 04 20 01 41 03 00 35\r87 F1 11 43 01 71 00 00 00 00 3E\r\r>"},
        {"kwp", 0, "ATH0\rATSP5\r0100\r", "0501 01", "45 01 01 73\r\r>"},
        {"kwp", 0, "ATH0\rATSP5\r0100\r", "0600", "46 00 FF C0 00 00 00\r\r>"},
        {"kwp", 0, "ATH0\rATSP5\r0100\r", "0900", "49 00 01 FC 00 00 00\r\r>"},
        // J1850 VPW (48 6B) and PWM (41 6B) with the CRC.
        {"j1850", 0, "ATH1\rATSP2\r", "0100", "48 6B 10 41 00 BE 3E A0 10 09\r\r>"},
        {"j1850", 0, "ATH1\rATSP2\r", "03", "48 6B 10 43 03 00 03 01 03 02 A1\r48 6B 10 43 03 04 00 00 00 00 CF\r\r>"},
        {"j1850", 1, "ATH1\rATSP1\r", "0100", "41 6B 10 41 00 BE 3E A0 10 63\r\r>"},
        {"j1850", 1, "ATH0\rATSP1\r", "0100", "41 00 BE 3E A0 10\r\r>"},
        // Four banks: PID 1D and the trims of banks 3 and 4 in byte B.
        {"four_bank", 0, "ATH0\rATSP6\r", "011D", "41 1D FF\r\r>"},
        {"four_bank", 0, "ATH0\rATSP6\r", "0108", "41 08 7F 80\r\r>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.scenario) + " " + row.setup + row.command);
        Scenario s = Scenario::load(row.scenario);
        // The scenario is loaded anew for each row, so a changed protocol stays within its row; it
        // lets the j1850 car serve for PWM as well.
        if (row.protocol)
            s.protocol = row.protocol;
        Engine engine(s);
        engine.transcript(std::string("ATE0\r") + row.setup);
        EXPECT_EQ(engine.transcript(std::string(row.command) + "\r"), row.answer);
    }
}

TEST(ElmsimGolden, ClearingCodesTurnsTheMilOffAndDropsFreezeFrames)
{
    // The first byte after 41 01 holds the lamp in its top bit and the number of codes below it:
    // 82 is lamp on with two codes, 81 with one. Service 04 makes both 00 and leaves the bytes
    // behind them, such as 07 65 04, alone. The freeze frame, stored for code 03 00, is gone
    // afterwards.
    expectDialogue(Scenario::load("petrol_can"), "ATE0\rATH0\rATSP6\r",
                   {
                       {"0101", "41 01 82 07 65 04\r41 01 81 04 00 00\r\r>"},
                       {"0202 00", "42 02 00 03 00\r\r>"},
                       {"04", "44\r44\r\r>"},
                       {"0101", "41 01 00 07 65 04\r41 01 00 04 00 00\r\r>"},
                       {"03", "43 00\r43 00\r\r>"},
                       {"0A", "4A 01 01 33\r4A 00\r\r>"}, // permanent codes stay
                       {"0202 00", "NO DATA\r\r>"},
                   });
}

TEST(ElmsimGolden, NegativeAnswersAndPhysicalAddressing)
{
    // Two units with the same PID, of which only the first refuses: service 04 with code 22 and
    // request 0902 with code 31.
    const Scenario s = Scenario::fromJson(R"({
        "vehicle": { "protocol": 6, "ecus": [
            { "id": "7E8", "pids": { "0C": "1A F8" }, "negatives": { "04": "22", "0902": "31" } },
            { "id": "7E9", "pids": { "0C": "1A F8" } } ] } })");
    // A refusal is 7F, the service and the code. A request to 7E1 reaches only the unit that
    // answers eight higher, at 7E9. Filter 7E8 with mask 7FF compares all eleven bits and hides
    // 7E9. ATCRA alone removes the filter, so it is the last digit of 010C1 that then keeps the
    // second line away.
    expectDialogue(s, "ATE0\rATH1\rATSP6\r",
                   {
                       {"04", "7E8 03 7F 04 22 00 00 00 00\r7E9 01 44 00 00 00 00 00 00\r\r>"},
                       {"0902", "7E8 03 7F 09 31 00 00 00 00\r\r>"},
                       {"ATSH7E1", "OK\r\r>"},
                       {"010C", "7E9 04 41 0C 1A F8 00 00 00\r\r>"},
                       {"ATSH7DF", "OK\r\r>"},
                       {"ATCF7E8", "OK\r\r>"},
                       {"ATCM7FF", "OK\r\r>"},
                       {"010C", "7E8 04 41 0C 1A F8 00 00 00\r\r>"},
                       {"ATCRA", "OK\r\r>"},
                       {"010C1", "7E8 04 41 0C 1A F8 00 00 00\r\r>"}, // at most one answer
                       {"22F802", "NO DATA\r\r>"},
                   });
}
