// The bridge face that tells an adapter which stopped answering: commands
// counted on the way out, any byte back clears the count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transport/answeredbridge.h"

namespace torvane {
namespace {

// The library's side: hands out the queued commands, keeps what came back.
class Pipe : public tvn::IDuplexBridge {
public:
    bool isValid() const override { return true; }
    std::shared_ptr<obd::IDataConnection> getConnection() const override { return nullptr; }
    bool read(std::vector<uint8_t>& out) override
    {
        out.assign(next.begin(), next.end());
        return true;
    }
    void write(const std::vector<uint8_t>& bytes) override
    {
        received.insert(received.end(), bytes.begin(), bytes.end());
    }

    std::string next;
    std::vector<uint8_t> received;
};

class AnsweredBridgeTest : public ::testing::Test {
protected:
    void send(const std::string& command)
    {
        pipe.next = command;
        std::vector<uint8_t> out;
        ASSERT_TRUE(bridge.read(out));
        EXPECT_EQ(std::string(out.begin(), out.end()), command);
    }
    void answer(const std::string& text) { bridge.write(std::vector<uint8_t>(text.begin(), text.end())); }

    Pipe pipe;
    std::vector<bool> changes;
    AnsweredBridge bridge{&pipe, [this](bool answering) { changes.push_back(answering); }};
};

TEST_F(AnsweredBridgeTest, ThreeUnansweredCommandsMakeTheNextOneReportSilence)
{
    for (int i = 0; i < 5; ++i) {
        send("010C\r");
        answer("41 0C 1A F8\r\r>");
    }
    EXPECT_TRUE(changes.empty());

    // Three time-outs in a row: the fourth command tells it.
    for (int i = 0; i < 3; ++i)
        send("010C\r");
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(bridge.isAnswering());
    send("010C\r");
    EXPECT_EQ(changes, std::vector<bool>{false});
    EXPECT_FALSE(bridge.isAnswering());
    send("010C\r");
    EXPECT_EQ(changes, std::vector<bool>{false}) << "told once";

    // Any byte back: answering again, told once, and passed on.
    answer(">");
    answer("41");
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    const std::string received(pipe.received.begin(), pipe.received.end());
    EXPECT_EQ(received.substr(received.size() - 3), ">41");
}

TEST_F(AnsweredBridgeTest, AnAnswerInBetweenStartsTheCountAgainAndPartsWithoutALineEndDoNotCount)
{
    send("010C\r");
    send("010D\r");
    answer("NO DATA\r\r>");
    send("010C\r");
    send("010D\r");
    send("01");
    send("05\r");
    EXPECT_TRUE(changes.empty());
    send("0105\r");
    EXPECT_EQ(changes, std::vector<bool>{false});
}

} // namespace
} // namespace torvane
