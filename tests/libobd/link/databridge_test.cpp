#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/tracelogger.h"
#include "obd/framework/messagedatamodel.h"
#include "obd/link/databridge.h"

using namespace obd;

namespace {

std::vector<uint8_t> bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string text(const std::vector<uint8_t>& v)
{
    return std::string(v.begin(), v.end());
}

class RecordingLogger : public IConnectionLogger {
public:
    void onDataSent(const std::vector<uint8_t>& b) override
    {
        std::lock_guard<std::mutex> lock(m);
        sent.push_back(text(b));
    }
    void onDataReceived(const std::vector<uint8_t>& b) override
    {
        std::lock_guard<std::mutex> lock(m);
        received.push_back(text(b));
    }
    std::mutex m;
    std::vector<std::string> sent;
    std::vector<std::string> received;
};

class CaptureLog : public vantrel::TraceLogger {
public:
    CaptureLog() { enabled = true; }
    void write(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

std::vector<std::string> drain(DataBridge& bridge)
{
    std::vector<std::string> out;
    std::vector<uint8_t> message;
    while (bridge.receive(message, 0))
        out.push_back(text(message));
    return out;
}

} // namespace

// How incoming chunks are cut into messages at the prompt.
TEST(DataBridge, CutsChunksIntoMessagesAtTheDelimiter)
{
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"one chunk", {"41 00 BE 3F\r\r>"}, {"41 00 BE 3F\r\r"}},
        {"split over chunks", {"41 0", "0 BE", " 3F\r", "\r>"}, {"41 00 BE 3F\r\r"}},
        {"two prompts in one chunk", {"OK\r\r>ELM327 v1.5\r\r>"}, {"OK\r\r", "ELM327 v1.5\r\r"}},
        {"two delimiters in a row", {">>"}, {"", ""}},
        {"tail waits for the next chunk", {"OK>EL", "M>"}, {"OK", "ELM"}},
        {"no delimiter yet", {"SEARCHING..."}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataBridge bridge;
        bridge.setDelimiter('>');
        RecordingLogger logger;
        bridge.addLogger(&logger);
        for (const std::string& chunk : c.chunks)
            bridge.set(bytes(chunk));
        EXPECT_EQ(drain(bridge), c.messages);
        EXPECT_EQ(logger.received, c.messages); // each message reported once
    }
}

TEST(DataBridge, DelimiterZeroUntilSetAndAppliesToWaitingBytes)
{
    DataBridge bridge;
    bridge.set(bytes("AB>CD"));
    EXPECT_TRUE(drain(bridge).empty());
    bridge.set(std::vector<uint8_t>{'E', 0, 'F'});
    EXPECT_EQ(drain(bridge), std::vector<std::string>{"AB>CDE"});

    // A new delimiter also cuts bytes that already wait.
    bridge.set(bytes("\rG"));
    EXPECT_TRUE(drain(bridge).empty());
    bridge.setDelimiter('\r');
    bridge.set({});
    EXPECT_EQ(drain(bridge), std::vector<std::string>{"F"});
}

TEST(DataBridge, DropsAndLogsAnEndlessAnswerWithoutPrompt)
{
    CaptureLog log;
    vantrel::setTraceLogger(&log);
    DataBridge bridge;
    bridge.setDelimiter('>');
    const std::vector<uint8_t> chunk(4096, 'A');
    for (int i = 0; i < 17; ++i) // one chunk past 64 KiB
        bridge.set(chunk);
    vantrel::clearTraceLogger();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("dropped"), std::string::npos);

    // The pipe works on: the next prompt ends a message holding only new bytes.
    bridge.set(bytes("OK>"));
    EXPECT_EQ(drain(bridge), std::vector<std::string>{"OK"});
}

// An adapter that floods the link with short answers while nothing is
// asked: the queue keeps the newest, drops the oldest and says so once.
TEST(DataBridge, KeepsABoundedQueueOfMessagesNobodyReads)
{
    CaptureLog log;
    vantrel::setTraceLogger(&log);
    DataBridge bridge;
    bridge.setDelimiter('>');
    std::string flood;
    for (int i = 0; i < 10000; ++i)
        flood += "STOPPED\r\r>";
    for (int i = 0; i < 10; ++i)
        bridge.set(bytes(flood));
    bridge.set(bytes("NEWEST>"));
    vantrel::clearTraceLogger();
    const std::vector<std::string> kept = drain(bridge);
    ASSERT_EQ(kept.size(), DataBridge::MAX_QUEUED_MESSAGES);
    EXPECT_EQ(kept.back(), "NEWEST");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("oldest are dropped"), std::string::npos);

    bridge.set(bytes("OK>"));
    EXPECT_EQ(drain(bridge), std::vector<std::string>{"OK"});
}

TEST(DataBridge, GetTakesEverythingSentAsOnePiece)
{
    DataBridge bridge;
    RecordingLogger logger;
    bridge.addLogger(&logger);
    bridge.send(bytes("AT"));
    bridge.send(bytes("Z\r"));
    std::vector<uint8_t> out = bytes("stale");
    ASSERT_TRUE(bridge.get(out));
    EXPECT_EQ(text(out), "ATZ\r");
    EXPECT_EQ(logger.sent, std::vector<std::string>{"ATZ\r"});
}

TEST(DataBridge, GetWithNothingSentGivesFalseAndAnEmptyVectorAfter100Ms)
{
    DataBridge bridge;
    std::vector<uint8_t> out = bytes("old bytes");
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(bridge.get(out));
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(out.empty());
    EXPECT_GE(waited, std::chrono::milliseconds(95));
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
}

TEST(DataBridge, ReceiveWaitsForAMessageAndLeavesOutOnTimeout)
{
    DataBridge bridge;
    bridge.setDelimiter('>');
    std::vector<uint8_t> out = bytes("keep");
    EXPECT_FALSE(bridge.receive(out, 0));
    EXPECT_FALSE(bridge.receive(out, 20));
    EXPECT_EQ(text(out), "keep");

    bridge.set(bytes("OK>"));
    EXPECT_TRUE(bridge.receive(out, 0)); // a queued message comes at once
    EXPECT_EQ(text(out), "OK");

    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        bridge.set(bytes("ELM327 v1.5>"));
    });
    EXPECT_TRUE(bridge.receive(out, 5000));
    EXPECT_EQ(text(out), "ELM327 v1.5");
    reader.join();
}

TEST(DataBridge, InvalidateOnceAndPipeKeepsMovingBytes)
{
    DataBridge bridge;
    bridge.setDelimiter('>');
    EXPECT_TRUE(bridge.isValid());
    EXPECT_TRUE(bridge.invalidate());
    EXPECT_FALSE(bridge.invalidate());
    EXPECT_FALSE(bridge.isValid());
    bridge.send(bytes("X"));
    std::vector<uint8_t> out;
    EXPECT_TRUE(bridge.get(out));
    bridge.set(bytes("Y>"));
    EXPECT_EQ(drain(bridge), std::vector<std::string>{"Y"});
}

TEST(DataBridge, RemoveLoggerTakesTheFirstOccurrenceOnly)
{
    DataBridge bridge;
    bridge.setDelimiter('>');
    RecordingLogger logger;
    bridge.addLogger(&logger);
    bridge.addLogger(&logger);
    bridge.removeLogger(&logger);
    bridge.set(bytes("A>"));
    EXPECT_EQ(logger.received.size(), 1u);
    bridge.removeLogger(&logger);
    bridge.set(bytes("B>"));
    EXPECT_EQ(logger.received.size(), 1u);
}

// A logger that removes itself and is then destroyed is never called again,
// even while the GUI's threads deliver traffic.
TEST(DataBridge, LoggerRemovedDuringDeliveryIsNotCalledAfterwards)
{
    DataBridge bridge;
    bridge.setDelimiter('>');
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop)
            bridge.set(bytes("41 0C 1A F8>"));
    });
    std::thread writer([&] {
        std::vector<uint8_t> out;
        while (!stop) {
            bridge.send(bytes("010C\r"));
            bridge.get(out);
        }
    });
    for (int i = 0; i < 200; ++i) {
        auto* logger = new RecordingLogger;
        bridge.addLogger(logger);
        std::this_thread::yield();
        bridge.removeLogger(logger);
        delete logger; // ASan reports any later call
    }
    stop = true;
    reader.join();
    writer.join();
}

// The three threads that meet in the pipe: GUI write thread (get), GUI read
// thread (set, the adapter answering in small chunks) and the library thread
// (send, receive). Every request gets its own answer, in order.
TEST(DataBridge, ThreeThreadsExchangeRequestsAndAnswers)
{
    DataBridge bridge;
    bridge.setDelimiter('>');
    RecordingLogger logger;
    bridge.addLogger(&logger);
    constexpr int N = 500;

    std::mutex wireLock;
    std::condition_variable wireSignal;
    std::vector<std::string> wire; // commands that the write thread put on the wire
    std::atomic<bool> done{false};

    std::thread writeThread([&] {
        std::vector<uint8_t> out;
        while (!done) {
            if (bridge.get(out)) {
                std::lock_guard<std::mutex> lock(wireLock);
                wire.push_back(text(out));
                wireSignal.notify_one();
            }
        }
    });
    std::thread readThread([&] {
        std::string pending;
        int answered = 0;
        while (answered < N) {
            std::unique_lock<std::mutex> lock(wireLock);
            if (!wireSignal.wait_for(lock, std::chrono::milliseconds(50), [&] { return !wire.empty(); })) {
                if (done)
                    return;
                continue;
            }
            for (const std::string& w : wire)
                pending += w;
            wire.clear();
            lock.unlock();
            size_t cr;
            while ((cr = pending.find('\r')) != std::string::npos) {
                std::string command = pending.substr(0, cr);
                pending.erase(0, cr + 1);
                std::string answer = "41 " + command.substr(2) + " 00\r\r>";
                for (size_t i = 0; i < answer.size(); i += 3) // arbitrary chunking
                    bridge.set(bytes(answer.substr(i, 3)));
                ++answered;
            }
        }
    });

    std::vector<uint8_t> message;
    for (int i = 0; i < N; ++i) {
        std::string pid = std::to_string(i % 100);
        bridge.send(bytes("01" + pid + "\r"));
        ASSERT_TRUE(bridge.receive(message, 5000)) << i;
        EXPECT_EQ(text(message), "41 " + pid + " 00\r\r");
    }
    done = true;
    writeThread.join();
    readThread.join();
    std::lock_guard<std::mutex> lock(logger.m);
    EXPECT_EQ(logger.received.size(), static_cast<size_t>(N));
}

TEST(MessageDataModel, DirectionText)
{
    EXPECT_EQ(MessageDataModel("10:02:03", 1, "ATZ").getDirectionStr(), ">>");
    EXPECT_EQ(MessageDataModel("10:02:03", 0, "OK").getDirectionStr(), "<<");
    EXPECT_EQ(MessageDataModel("10:02:03", 7, "OK").getDirectionStr(), "<<");
    MessageDataModel empty;
    EXPECT_TRUE(empty.time.empty());
    EXPECT_TRUE(empty.data.empty());
}
