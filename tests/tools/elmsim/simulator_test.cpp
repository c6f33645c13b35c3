// The in-process front end: the simulator plays the GUI's transport on a
// byte pipe, and the test talks to it as the library does.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "obd/link/databridge.h"
#include "simulator.h"

using namespace elmsim;

namespace {

class Pipe {
public:
    explicit Pipe(Simulator& sim)
        : bridge(std::make_shared<obd::DataBridge>())
    {
        bridge->setDelimiter('>');
        sim.attach(bridge);
    }
    // One command and the message up to the prompt ("" on time-out).
    std::string ask(const std::string& command, long timeoutMs = 2000)
    {
        std::string line = command + "\r";
        bridge->send(std::vector<uint8_t>(line.begin(), line.end()));
        return next(timeoutMs);
    }
    std::string next(long timeoutMs = 2000)
    {
        std::vector<uint8_t> out;
        if (!bridge->receive(out, timeoutMs))
            return "";
        return std::string(out.begin(), out.end());
    }
    std::shared_ptr<obd::DataBridge> bridge;
};

} // namespace

TEST(ElmsimSimulator, AnswersTheLibraryThroughTheBytePipe)
{
    Simulator sim(Scenario::load("petrol_can"));
    Pipe pipe(sim);
    EXPECT_EQ(pipe.ask("ATZ"), "ATZ\r\r\rELM327 v1.5\r\r");
    EXPECT_EQ(pipe.ask("ATE0"), "ATE0\rOK\r\r");
    EXPECT_EQ(pipe.ask("ATH1"), "OK\r\r");
    EXPECT_EQ(pipe.ask("ATSP6"), "OK\r\r");
    EXPECT_EQ(pipe.ask("010D"), "7E8 03 41 0D 00 00 00 00 00\r7E9 03 41 0D 00 00 00 00 00\r\r");
    EXPECT_EQ(pipe.ask(""), "7E8 03 41 0D 04 00 00 00 00\r7E9 03 41 0D 04 00 00 00 00\r\r"); // repeat
    EXPECT_EQ(sim.commands(), (std::vector<std::string>{"ATZ", "ATE0", "ATH1", "ATSP6", "010D", "010D"}));
    sim.detach();
    EXPECT_FALSE(sim.attached());
}

TEST(ElmsimSimulator, FaultsAndChunksReachTheLibrary)
{
    Simulator sim(Scenario::load("petrol_can"));
    Pipe pipe(sim);
    pipe.ask("ATE0");
    sim.setChunkSizes({1, 3, 2});
    sim.addFault({"010C", FaultKind::NoData, 1, 1});
    EXPECT_EQ(pipe.ask("010C"), "SEARCHING...\r41 0C 0B B8\r41 0C 0B B8\r\r");
    EXPECT_EQ(pipe.ask("010C"), "NO DATA\r\r");                  // the second one only
    EXPECT_EQ(pipe.ask("010C"), "41 0C 0F 3C\r41 0C 0F 3C\r\r"); // the ramp went on
}

TEST(ElmsimSimulator, BytesDuringAnAnswerStopIt)
{
    Simulator sim(Scenario::load("petrol_can"));
    Pipe pipe(sim);
    pipe.ask("ATE0");
    sim.setLatency("0100", 5000);
    std::string command = "0100\r";
    pipe.bridge->send(std::vector<uint8_t>(command.begin(), command.end()));
    std::this_thread::sleep_for(std::chrono::milliseconds(150)); // the adapter is busy
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pipe.ask("ATI"), "SEARCHING...\rSTOPPED\r\r");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    // The interrupting command is then taken as usual.
    EXPECT_EQ(pipe.next(), "ELM327 v1.5\r\r");
}

TEST(ElmsimSimulator, DisconnectInvalidatesThePipe)
{
    Simulator sim(Scenario::load("petrol_can"));
    Pipe pipe(sim);
    pipe.ask("ATE0");
    sim.addFault({"0902", FaultKind::Disconnect});
    std::string command = "0902\r";
    pipe.bridge->send(std::vector<uint8_t>(command.begin(), command.end()));
    for (int i = 0; i < 100 && pipe.bridge->isValid(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(pipe.bridge->isValid());
    EXPECT_EQ(pipe.next(200), ""); // half an answer, never a prompt
}
