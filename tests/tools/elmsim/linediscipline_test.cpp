// The adapter's line discipline, its families and the injected faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine.h"
#include "scenario.h"
#include "vehicle.h"

using namespace elmsim;

TEST(ElmsimLineDiscipline, EchoLineEndsRepeatAndUnknownCommands)
{
    // One engine runs through the whole test, so each answer depends on the echo and line-end
    // settings left by the lines above it.
    Engine engine(Scenario::load("petrol_can"));
    // Echo is on at power-up: the command comes back as typed.
    EXPECT_EQ(engine.transcript("at i\r"), "at i\rELM327 v1.5\r\r>");
    EXPECT_EQ(engine.transcript("ATL1\r"), "ATL1\rOK\r\n\r\n>"); // the new line end applies at once
    EXPECT_EQ(engine.transcript("ATI\r"), "ATI\r\nELM327 v1.5\r\n\r\n>");
    // The echo still ends with CR LF because it is written before the command takes effect; only
    // the answer has the new line end.
    EXPECT_EQ(engine.transcript("ATL0\r"), "ATL0\r\nOK\r\r>");
    // Line feeds and NUL bytes from the host are ignored.
    EXPECT_EQ(engine.transcript(std::string("AT\nE\0"
                                            "0\r",
                                            7)),
              "ATE0\rOK\r\r>");
    // A lone CR repeats the previous command.
    EXPECT_EQ(engine.transcript("ATI\r"), "ELM327 v1.5\r\r>");
    EXPECT_EQ(engine.transcript("\r"), "ELM327 v1.5\r\r>");
    EXPECT_EQ(engine.transcript("HELLO\r"), "?\r\r>");
    // Three hex digits leave half a byte, which is no request; ATSPX fails because X is no
    // protocol number.
    EXPECT_EQ(engine.transcript("01 0\r"), "?\r\r>");
    EXPECT_EQ(engine.transcript("ATSPX\r"), "?\r\r>");
    // ATD and ATZ bring the echo back.
    EXPECT_EQ(engine.transcript("ATD\r"), "OK\r\r>");
    EXPECT_EQ(engine.transcript("ATE0\r"), "ATE0\rOK\r\r>");
    // Echo is off here, so ATZ itself does not come back; ATWS after it does, as the reset has
    // switched echo on.
    EXPECT_EQ(engine.transcript("ATZ\r"), "\r\rELM327 v1.5\r\r>");
    EXPECT_EQ(engine.transcript("ATWS\r"), "ATWS\r\r\rELM327 v1.5\r\r>");
    // The log holds commands in capitals and without spaces: the first one was typed "at i".
    EXPECT_EQ(engine.commandLog().front(), "ATI");
}

TEST(ElmsimLineDiscipline, NoiseBeforeTheBannerAndAResetDelay)
{
    Scenario s = Scenario::load("petrol_can");
    s.bannerNoise = {0xFF, 0x00, 0xFF};
    s.timing.resetMs = 30;
    Engine engine(s);
    auto start = std::chrono::steady_clock::now();
    // The length 23 is given because the noise contains a NUL, at which a plain C string would
    // end.
    EXPECT_EQ(engine.transcript("ATZ\r"), std::string("ATZ\r\xFF\0\xFF\r\rELM327 v1.5\r\r>", 23));
    // Only a lower bound is tested, so a slow machine cannot fail it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(ElmsimLineDiscipline, ProtocolCommandsAndTexts)
{
    Engine engine(Scenario::load("petrol_can"));
    engine.transcript("ATE0\r");
    // The lines build on each other: ATDP and ATDPN report the protocol set just before. ATSP6
    // gives a plain 6, while ATSPA8 and ATTP6 carry the automatic mark, A8 and A6. Arguments that
    // are missing (ATST), out of range (ATAT3) or of the wrong length (ATSH7E) give "?".
    const std::vector<std::pair<std::string, std::string>> dialogue = {
        {"ATSP6", "OK"},
        {"ATDP", "ISO 15765-4 (CAN 11/500)"},
        {"ATDPN", "6"},
        {"ATSPA8", "OK"},
        {"ATDP", "AUTO, ISO 15765-4 (CAN 11/250)"},
        {"ATDPN", "A8"},
        {"ATTP6", "OK"},
        {"ATDPN", "A6"},
        {"ATPC", "OK"},
        {"ATSP0", "OK"},
        {"ATDP", "AUTO"},
        {"ATAT2", "OK"},
        {"ATAT3", "?"},
        {"ATM0", "OK"},
        {"ATCAF1", "OK"},
        {"ATBRT28", "OK"},
        {"ATST", "?"},
        {"ATSH7E0", "OK"},
        {"ATSH7E", "?"},
        {"ATCRA7E8", "OK"},
        {"ATCRA", "OK"},
        {"ATLP", "OK"},
        {"ATRV", "12.3V"},
    };
    for (const auto& [command, answer] : dialogue)
        EXPECT_EQ(engine.transcript(command + "\r"), answer + "\r\r>") << command;
}

TEST(ElmsimLineDiscipline, AdapterFamilies)
{
    struct Row {
        Family family;
        const char* version;
        const char* command;
        const char* answer;
    };
    // Each family knows its own set: ATS0 is unknown to v1.2 and known to v2.1, the Diamex names
    // protocols with ATP and refuses ATSP6, the clone takes ATSP6 but not ATTP6.
    const Row rows[] = {
        {Family::Elm327, "v1.2", "ATI", "ELM327 v1.2"},
        {Family::Elm327, "v1.2", "ATS0", "?"},
        {Family::Elm327, "v2.1", "ATI", "ELM327 v2.1"},
        {Family::Elm327, "v2.1", "ATS0", "OK"},
        {Family::Elm327, "", "AT!01", "?"},
        {Family::ObdKey, "", "ATI", "OBDKey v1.40"},
        {Family::ObdKey, "", "ATBRD23", "?"},
        {Family::Diamex, "", "ATI", "DIAMEX DX35 v2.0"},
        {Family::Diamex, "", "AT!01", "DIAMEX Handheld OBD"},
        {Family::Diamex, "", "AT!10", "12.3V"},
        {Family::Diamex, "", "AT@1", "?"},
        {Family::Diamex, "", "ATPA6", "6=ISO 15765-4 (CAN 11/500)"},
        {Family::Diamex, "", "ATP0", "0=AUTO"},
        {Family::Diamex, "", "ATN", "A0"},
        {Family::Diamex, "", "ATSP6", "?"},
        {Family::ObdPro, "", "AT@1", "OBDPros OBD-II Interpreter"},
        {Family::ObdPro, "", "ATSCS6", "OK"},
        {Family::Elm327, "", "ATSCS6", "?"},
        {Family::PlxKiwi, "", "ATI", "PLXKiwi v3.2"},
        {Family::Clone, "", "ATI", "ELM327 v1.5"},
        {Family::Clone, "", "ATTP6", "?"},
        {Family::Clone, "", "ATSP6", "OK"},
    };
    for (const Row& row : rows) {
        Scenario s = Scenario::load("petrol_can");
        s.adapter = AdapterModel::forFamily(row.family, row.version);
        Engine engine(s);
        engine.transcript("ATE0\r");
        EXPECT_EQ(engine.transcript(std::string(row.command) + "\r"), std::string(row.answer) + "\r\r>")
            << static_cast<int>(row.family) << " " << row.command;
    }
}

TEST(ElmsimLineDiscipline, InjectedFaults)
{
    struct Row {
        // A rule names the command it waits for, the kind, how many matching requests pass first
        // and how often it fires; LateAnswer adds a delay and the late text.
        FaultRule rule;
        const char* answer;
    };
    const Row rows[] = {
        {{"010D", FaultKind::NoData}, "NO DATA\r\r>"},
        {{"010D", FaultKind::CanError}, "CAN ERROR\r\r>"},
        {{"010D", FaultKind::BufferFull}, "BUFFER FULL\r\r>"},
        {{"010D", FaultKind::BusBusy}, "BUS BUSY\r\r>"},
        {{"010D", FaultKind::Err94}, "ERR94\r\r>"},
        {{"010D", FaultKind::LvReset}, "LV RESET\r\r>"},
        {{"010D", FaultKind::DataError}, "7E8 03 41 0D 00 00 00 00 00 <DATA ERROR\r\r>"},
        {{"010D", FaultKind::Silence}, ""},
        {{"010D", FaultKind::NoPrompt}, "7E8 03 41 0D 00 00 00 00 00\r\r"},
        {{"", FaultKind::NoData}, "NO DATA\r\r>"},                            // any OBD request
        {{"ATI", FaultKind::Silence}, "7E8 03 41 0D 00 00 00 00 00\r\r>"},    // other commands only
        {{"010D", FaultKind::NoData, 1}, "7E8 03 41 0D 00 00 00 00 00\r\r>"}, // skips the first
        {{"010D", FaultKind::LateAnswer, 0, -1, 10, "7E9 03 41 0D 00"},
         "7E8 03 41 0D 00 00 00 00 00\r\r>7E9 03 41 0D 00\r\r>"},
    };
    const Scenario s = Scenario::fromJson(R"({"vehicle": {"protocol": 6, "ecus": [{"pids": {"0D": "00"}}]}})");
    for (const Row& row : rows) {
        // A new engine for each row keeps earlier faults from adding to this one.
        Engine engine(s);
        engine.transcript("ATE0\rATH1\rATSP6\r");
        engine.addFault(row.rule);
        EXPECT_EQ(engine.transcript("010D\r"), row.answer) << static_cast<int>(row.rule.kind);
    }
    // After "LV RESET" the adapter starts afresh (echo on, headers off, automatic search).
    Engine engine(s);
    // The request in the set-up lets the search succeed first, so the SEARCHING... below shows
    // that the reset has forgotten the protocol found.
    engine.transcript("ATE0\rATH1\rATSP0\r010D\r");
    engine.addFault({"010D", FaultKind::LvReset, 0, 1});
    engine.transcript("010D\r");
    EXPECT_EQ(engine.transcript("010D\r"), "010D\rSEARCHING...\r41 0D 00\r\r>");
}

// "ERR94": the chip reset itself, and a v1.3a or later leaves the CAN
// protocols out of the automatic search until AT FE (or power-up); a v1.2
// searches them as before.
TEST(ElmsimLineDiscipline, Err94ResetsTheChipAndBlocksTheCanSearch)
{
    struct Row {
        const char* version;
        bool blocks;
    };
    for (const Row& row : {Row{"v1.5", true}, Row{"v1.3a", true}, Row{"v1.2", false}}) {
        SCOPED_TRACE(row.version);
        Scenario s = Scenario::fromJson(R"({"vehicle": {"protocol": 6, "ecus": [{"pids": {"0D": "00"}}]}})");
        s.adapter = AdapterModel::forFamily(Family::Elm327, row.version);
        Engine engine(s);
        // The search finds the CAN car before the fault, so a search that fails later is the
        // fault's doing.
        engine.transcript("ATE0\rATH1\rATSP0\r010D\r");
        engine.addFault({"010D", FaultKind::Err94, 0, 1});
        EXPECT_EQ(engine.transcript("010D\r"), "ERR94\r\r>");
        const std::string found = "SEARCHING...\r41 0D 00\r\r>";
        if (!row.blocks) {
            EXPECT_EQ(engine.transcript("010D\r"), "010D\r" + found);
            EXPECT_EQ(engine.transcript("ATFE\r"), "ATFE\r?\r\r>");
            continue;
        }
        // The car speaks protocol 6 alone, a CAN one, so a search without CAN has nothing to find.
        EXPECT_EQ(engine.transcript("010D\r"), "010D\rSEARCHING...\rUNABLE TO CONNECT\r\r>");
        // No reset lifts it; a protocol set directly still connects.
        EXPECT_EQ(engine.transcript("ATZ\rATE0\rATTP0\r010D\r").substr(0, 3), "ATZ");
        EXPECT_EQ(engine.transcript("010D\r"), "SEARCHING...\rUNABLE TO CONNECT\r\r>");
        EXPECT_EQ(engine.transcript("ATTP6\r010D\r"), "OK\r\r>41 0D 00\r\r>");
        EXPECT_EQ(engine.transcript("ATFE\rATSP0\r010D\r"), "OK\r\r>OK\r\r>" + found);
    }
}

// Bytes without their CR stay in the adapter's command line, also for the
// next transcript (the next link): the next command is then not understood.
TEST(ElmsimLineDiscipline, AnUnfinishedLineWaitsForTheNextCommand)
{
    Engine engine(Scenario::load("petrol_can"));
    engine.transcript("ATE0\r");
    const std::string garbled{Garble('A'), Garble('T'), Garble('I'), Garble('\r')};
    // The garbled CR must not come out as a real CR or prompt, or the line would end here and
    // leave nothing unfinished to test.
    EXPECT_EQ(garbled.find_first_of("\r>"), std::string::npos);
    EXPECT_EQ(engine.transcript(garbled), "");
    // This CR ends a line made of the four garbled bytes and ATI, which matches no command; the
    // next ATI starts on an empty line.
    EXPECT_EQ(engine.transcript("ATI\r"), "?\r\r>");
    EXPECT_EQ(engine.transcript("ATI\r"), "ELM327 v1.5\r\r>");
}

TEST(ElmsimLineDiscipline, TheCommandLogKeepsTheLatestCommands)
{
    Engine engine(Scenario::load("petrol_can"));
    engine.setCommandLogLimit(2);
    engine.transcript("ATI\rATE0\rAT@1\r");
    EXPECT_EQ(engine.commandLog(), (std::vector<std::string>{"ATE0", "AT@1"}));
    // A limit of 0 keeps nothing: neither the two entries held so far nor the new ATI remains.
    engine.setCommandLogLimit(0);
    engine.transcript("ATI\r");
    EXPECT_TRUE(engine.commandLog().empty());
}

TEST(ElmsimScenario, ValuesAreDeterministicAndBitmapsFollowThePids)
{
    // A ramp of two steps has three values, from 3000 through 7500 (1D 4C) to 12000, and n = 3
    // begins again at the start.
    PidValue ramp;
    ramp.kind = PidValue::Kind::Ramp;
    ramp.from = 0x0BB8;
    ramp.to = 0x2EE0;
    ramp.steps = 2;
    ramp.width = 2;
    EXPECT_EQ(ramp.at(0), (Bytes{0x0B, 0xB8}));
    EXPECT_EQ(ramp.at(1), (Bytes{0x1D, 0x4C}));
    EXPECT_EQ(ramp.at(2), (Bytes{0x2E, 0xE0}));
    EXPECT_EQ(ramp.at(3), (Bytes{0x0B, 0xB8}));

    PidValue noise;
    noise.kind = PidValue::Kind::Noise;
    noise.bytes = {0x50};
    noise.amplitude = 5;
    noise.seed = 7;
    PidValue again = noise;
    // The value depends only on the settings and n, so an equal copy gives the same series.
    // Hexadecimal 50 plus or minus 5 stays within 4B and 55.
    for (uint64_t n = 0; n < 50; ++n) {
        EXPECT_EQ(noise.at(n), again.at(n));
        EXPECT_GE(noise.at(n)[0], 0x4B);
        EXPECT_LE(noise.at(n)[0], 0x55);
    }

    // A bitmap covers the 32 PIDs after its base, the first in the top bit. For base 00, PID 01
    // gives 80 and 03 gives 20, together A0; PID 20 is the last bit and 21 falls outside. For base
    // 20, PID 21 takes the top bit and 40 the last.
    EXPECT_EQ(SupportBitmap({0x01, 0x03, 0x20, 0x21}, 0x00), (Bytes{0xA0, 0x00, 0x00, 0x01}));
    EXPECT_EQ(SupportBitmap({0x01, 0x21, 0x40}, 0x20), (Bytes{0x80, 0x00, 0x00, 0x01}));
    // The top two bits are the letter (P 0, C 1, B 2, U 3), the next two the first digit. U1123
    // begins 11 01 0001, which is D1, then 23.
    EXPECT_EQ(EncodeDtc("P0133"), (Bytes{0x01, 0x33}));
    EXPECT_EQ(EncodeDtc("C029A"), (Bytes{0x42, 0x9A}));
    EXPECT_EQ(EncodeDtc("U1123"), (Bytes{0xD1, 0x23}));
    EXPECT_THROW(EncodeDtc("X0133"), std::runtime_error);
    // Broken JSON, a value that is not hexadecimal and an unknown scenario name all throw instead
    // of giving a partly filled scenario.
    EXPECT_THROW(Scenario::fromJson("{"), std::runtime_error);
    EXPECT_THROW(Scenario::fromJson(R"({"vehicle": {"ecus": [{"pids": {"0C": "1G"}}]}})"), std::runtime_error);
    EXPECT_THROW(Scenario::load("no_such_scenario"), std::runtime_error);
}
