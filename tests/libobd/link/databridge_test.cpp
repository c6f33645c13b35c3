#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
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

// The pipe driven as the GUI drives it, for loggers that use the pipe from
// their callbacks: a write thread puts what get takes on a wire, an adapter
// (the read thread) answers every "Q n" line on the wire with "ANS n" in
// small chunks through set, and a library thread asks Q 0 to Q n-1 one after
// the other. The threads share this object and keep it alive, so that a test
// which finds them stuck can leave them behind and fail instead of hanging.
struct PumpRig {
    DataBridge bridge;
    std::atomic<bool> stop{false};

    std::mutex wireLock;
    std::condition_variable wireSignal;
    std::string wire; // every byte the write thread wrote, in order

    // Numbers of the answers taken from the pipe, by the library or a logger.
    std::mutex takenLock;
    std::vector<int> taken;

    // Callbacks running at this moment, over all loggers of the pipe.
    std::atomic<int> inCallback{0};
    std::atomic<bool> callbacksOverlapped{false};

    std::mutex endLock;
    std::condition_variable endSignal;
    int running = 0;
    bool libraryDone = false;

    // The loggers of the test, kept as long as a thread may call them.
    std::vector<std::unique_ptr<IConnectionLogger>> loggers;

    void take(const std::vector<uint8_t>& message)
    {
        const std::string t = text(message);
        if (t.rfind("ANS ", 0) != 0)
            return;
        std::lock_guard<std::mutex> lock(takenLock);
        taken.push_back(std::stoi(t.substr(4)));
    }
    bool wasTaken(int n)
    {
        std::lock_guard<std::mutex> lock(takenLock);
        return std::find(taken.begin(), taken.end(), n) != taken.end();
    }
};

// Records both directions and checks that no other callback of the pipe
// runs at the same time.
class PipeLogger : public IConnectionLogger {
public:
    explicit PipeLogger(PumpRig& rig)
        : m_rig(rig)
    {
    }
    void onDataSent(const std::vector<uint8_t>& b) override
    {
        enter();
        sent += text(b);
        order.push_back(">" + text(b));
        whenSent(text(b));
        leave();
    }
    void onDataReceived(const std::vector<uint8_t>& b) override
    {
        enter();
        received.push_back(text(b));
        order.push_back("<" + text(b));
        whenReceived(text(b));
        leave();
    }
    std::string sent;
    std::vector<std::string> received;
    // Both directions as reported: ">" and the sent block, "<" and the message.
    std::vector<std::string> order;

protected:
    virtual void whenSent(const std::string&) {}
    virtual void whenReceived(const std::string&) {}
    PumpRig& m_rig;

private:
    void enter()
    {
        if (m_rig.inCallback.fetch_add(1) != 0)
            m_rig.callbacksOverlapped = true;
    }
    void leave() { m_rig.inCallback.fetch_sub(1); }
};

// Acknowledges every answer it sees with "A n" on the read thread.
class SendsOnReceive : public PipeLogger {
public:
    using PipeLogger::PipeLogger;

protected:
    void whenReceived(const std::string& message) override
    {
        if (message.rfind("ANS ", 0) == 0)
            m_rig.bridge.send(bytes("A " + message.substr(4, message.find('\r') - 4) + "\r"));
    }
};

// Notes every request it sees go out with "S n" and takes whatever answer
// already waits, on the write thread.
class SendsAndReadsOnSent : public PipeLogger {
public:
    using PipeLogger::PipeLogger;

protected:
    void whenSent(const std::string& block) override
    {
        for (size_t at = block.find("Q "); at != std::string::npos; at = block.find("Q ", at + 1))
            m_rig.bridge.send(bytes("S " + block.substr(at + 2, block.find('\r', at) - at - 2) + "\r"));
        std::vector<uint8_t> message;
        while (m_rig.bridge.receive(message, 0))
            m_rig.take(message);
    }
};

// Runs body on a thread of its own; true when it ended within limit (then
// joined). A body that is stuck is left running, holding what it captured.
bool endsWithin(const std::function<void()>& body, std::chrono::milliseconds limit)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread thread([body, done] {
        body();
        done->set_value();
    });
    if (ended.wait_for(limit) != std::future_status::ready) {
        thread.detach();
        return false;
    }
    thread.join();
    return true;
}

// The non-empty lines on the wire.
std::vector<std::string> lines(const std::string& wire)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t cr = wire.find('\r'); cr != std::string::npos; cr = wire.find('\r', start)) {
        if (cr > start)
            out.push_back(wire.substr(start, cr - start));
        start = cr + 1;
    }
    return out;
}

// Starts the write, adapter and library threads and lets them run until
// every request is answered and wireLines lines are on the wire; true when
// all three ended within the time limit (then joined), false when they are
// stuck (then left running, holding the rig).
bool runPumps(const std::shared_ptr<PumpRig>& rig, int requests, size_t wireLines, std::chrono::milliseconds limit)
{
    rig->running = 3;
    auto finished = [rig](bool library) {
        std::lock_guard<std::mutex> lock(rig->endLock);
        --rig->running;
        rig->libraryDone = rig->libraryDone || library;
        rig->endSignal.notify_all();
    };
    std::vector<std::thread> threads;
    threads.emplace_back([rig, finished] {
        std::vector<uint8_t> out;
        while (!rig->stop) {
            if (rig->bridge.get(out)) {
                std::lock_guard<std::mutex> lock(rig->wireLock);
                rig->wire += text(out);
                rig->wireSignal.notify_all();
            }
        }
        finished(false);
    });
    threads.emplace_back([rig, finished] {
        size_t read = 0;
        std::string line;
        while (!rig->stop) {
            std::string fresh;
            {
                std::unique_lock<std::mutex> lock(rig->wireLock);
                rig->wireSignal.wait_for(lock, std::chrono::milliseconds(10),
                                         [&] { return rig->wire.size() > read || rig->stop; });
                fresh = rig->wire.substr(read);
                read = rig->wire.size();
            }
            for (char c : fresh) {
                if (c != '\r') {
                    line += c;
                    continue;
                }
                if (line.rfind("Q ", 0) == 0) {
                    const std::string answer = "ANS " + line.substr(2) + "\r\r>";
                    for (size_t i = 0; i < answer.size(); i += 3)
                        rig->bridge.set(bytes(answer.substr(i, 3)));
                }
                line.clear();
            }
        }
        finished(false);
    });
    threads.emplace_back([rig, finished, requests, wireLines] {
        std::vector<uint8_t> message;
        for (int n = 0; n < requests && !rig->stop; ++n) {
            rig->bridge.send(bytes("Q " + std::to_string(n) + "\r"));
            // A logger may take the answer first: look again every few ms.
            while (!rig->wasTaken(n) && !rig->stop) {
                if (rig->bridge.receive(message, 5))
                    rig->take(message);
            }
        }
        // What the loggers send in return of the last answers.
        std::unique_lock<std::mutex> lock(rig->wireLock);
        while (!rig->stop && lines(rig->wire).size() < wireLines)
            rig->wireSignal.wait_for(lock, std::chrono::milliseconds(10));
        lock.unlock();
        finished(true);
    });

    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock<std::mutex> lock(rig->endLock);
    if (rig->endSignal.wait_until(lock, deadline, [&] { return rig->libraryDone; })) {
        rig->stop = true;
        // An empty line wakes the write thread from its wait in get.
        rig->bridge.send(bytes("\r"));
    }
    const bool ended = rig->endSignal.wait_until(lock, deadline, [&] { return rig->running == 0; });
    lock.unlock();
    rig->stop = true;
    for (std::thread& t : threads) {
        if (ended)
            t.join();
        else
            t.detach();
    }
    return ended;
}

// Whether the report follows cause and effect: each request before its
// answer, each answer before the next request (which the library sends only
// once it has the answer).
bool reportedInCausalOrder(const std::vector<std::string>& order, int requests)
{
    std::vector<size_t> asked(requests, order.size());
    std::vector<size_t> answered(requests, order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string& entry = order[i];
        if (entry.rfind("<ANS ", 0) == 0) {
            answered[std::stoi(entry.substr(5))] = i;
            continue;
        }
        for (size_t at = entry.find("Q "); entry[0] == '>' && at != std::string::npos; at = entry.find("Q ", at + 1))
            asked[std::stoi(entry.substr(at + 2))] = i;
    }
    for (int n = 0; n < requests; ++n) {
        if (!(asked[n] < answered[n]) || (n + 1 < requests && !(answered[n] < asked[n + 1])))
            return false;
    }
    return true;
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

// A logger may send from either callback and read from the library's side:
// it runs outside the pipe's locks, so neither pump thread waits for the
// other while a callback holds it up. With both pumps running, every request
// gets its answer, every logger sees every message once and in order, the
// sent blocks as they went on the wire, both directions in the order of
// cause and effect, and the callbacks never overlap.
TEST(DataBridge, LoggersThatUseThePipeFromTheirCallbacksDoNotStopThePumps)
{
    struct Case {
        const char* name;
        bool sendsOnReceive;
        bool sendsAndReadsOnSent;
    };
    const Case cases[] = {
        {"sends from onDataReceived", true, false},
        {"sends and reads from onDataSent", false, true},
        {"both", true, true},
    };
    constexpr int N = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> every(N);
        std::vector<std::string> expectedWire;
        std::vector<std::string> answers;
        for (int n = 0; n < N; ++n) {
            every[n] = n;
            answers.push_back("ANS " + std::to_string(n) + "\r\r");
            expectedWire.push_back("Q " + std::to_string(n));
            if (c.sendsOnReceive)
                expectedWire.push_back("A " + std::to_string(n));
            if (c.sendsAndReadsOnSent)
                expectedWire.push_back("S " + std::to_string(n));
        }

        auto rig = std::make_shared<PumpRig>();
        rig->bridge.setDelimiter('>');
        std::vector<PipeLogger*> loggers;
        if (c.sendsOnReceive)
            loggers.push_back(new SendsOnReceive(*rig));
        if (c.sendsAndReadsOnSent)
            loggers.push_back(new SendsAndReadsOnSent(*rig));
        for (PipeLogger* logger : loggers) {
            rig->loggers.emplace_back(logger);
            rig->bridge.addLogger(logger);
        }

        if (!runPumps(rig, N, expectedWire.size(), std::chrono::seconds(5))) {
            ADD_FAILURE() << "the pump threads are stuck (deadlock)";
            continue;
        }
        for (PipeLogger* logger : loggers)
            rig->bridge.removeLogger(logger);

        std::vector<int> taken = rig->taken;
        std::sort(taken.begin(), taken.end());
        EXPECT_EQ(taken, every);
        std::vector<std::string> wire = lines(rig->wire);
        std::sort(wire.begin(), wire.end());
        std::sort(expectedWire.begin(), expectedWire.end());
        EXPECT_EQ(wire, expectedWire);
        for (PipeLogger* logger : loggers) {
            EXPECT_EQ(logger->received, answers);
            EXPECT_EQ(logger->sent, rig->wire);
            EXPECT_TRUE(reportedInCausalOrder(logger->order, N));
        }
        EXPECT_FALSE(rig->callbacksOverlapped);
    }
}

// A callback that calls the pipe's GUI side or changes the logger list would
// take the logger lock that its own thread holds. The pipe ignores the call,
// says so, and goes on.
TEST(DataBridge, IgnoresGetAndSetFromALoggersCallback)
{
    using Call = std::function<void(DataBridge&, IConnectionLogger*)>;
    struct Case {
        const char* operation;
        bool fromSent; // onDataSent, else onDataReceived
        Call call;
    };
    const Case cases[] = {
        {"get", false,
         [](DataBridge& b, IConnectionLogger*) {
             std::vector<uint8_t> out;
             b.get(out);
         }},
        {"set", false, [](DataBridge& b, IConnectionLogger*) { b.set(bytes("INNER>")); }},
        {"set", true, [](DataBridge& b, IConnectionLogger*) { b.set(bytes("INNER>")); }},
    };
    class CallingLogger : public RecordingLogger {
    public:
        CallingLogger(DataBridge& bridge, const Case& c)
            : m_bridge(bridge)
            , m_case(c)
        {
        }
        void onDataSent(const std::vector<uint8_t>& b) override
        {
            RecordingLogger::onDataSent(b);
            if (m_case.fromSent && sent.size() == 1)
                m_case.call(m_bridge, this);
        }
        void onDataReceived(const std::vector<uint8_t>& b) override
        {
            RecordingLogger::onDataReceived(b);
            if (!m_case.fromSent && received.size() == 1)
                m_case.call(m_bridge, this);
        }

    private:
        DataBridge& m_bridge;
        const Case& m_case;
    };
    struct State {
        CaptureLog log;
        DataBridge bridge;
        std::unique_ptr<CallingLogger> logger;
        std::vector<uint8_t> taken;
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + (c.fromSent ? " from onDataSent" : " from onDataReceived"));
        auto state = std::make_shared<State>();
        state->bridge.setDelimiter('>');
        state->logger = std::make_unique<CallingLogger>(state->bridge, c);
        state->bridge.addLogger(state->logger.get());
        state->bridge.send(bytes("ATZ\r")); // bytes that a get would take
        vantrel::setTraceLogger(&state->log);
        const bool ended = endsWithin(
            [state, &c] {
                if (c.fromSent)
                    state->bridge.get(state->taken);
                state->bridge.set(bytes("OK>"));
                state->bridge.set(bytes("NEXT>"));
            },
            std::chrono::seconds(2));
        vantrel::clearTraceLogger();
        if (!ended) {
            ADD_FAILURE() << "the callback's call never returned";
            continue;
        }
        ASSERT_EQ(state->log.lines.size(), 1u);
        EXPECT_NE(state->log.lines[0].find(std::string(c.operation) + " called from one of its connection loggers"),
                  std::string::npos);
        // Nothing of the ignored call took effect: the logger is listed once
        // and sees each message once, the waiting bytes wait on.
        EXPECT_EQ(state->logger->received, (std::vector<std::string>{"OK", "NEXT"}));
        EXPECT_EQ(drain(state->bridge), (std::vector<std::string>{"OK", "NEXT"}));
        std::vector<uint8_t> out;
        if (!c.fromSent) {
            EXPECT_TRUE(state->bridge.get(out));
            EXPECT_EQ(text(out), "ATZ\r");
        }
        EXPECT_EQ(state->logger->sent, std::vector<std::string>{"ATZ\r"});
        state->bridge.removeLogger(state->logger.get());
    }
}

// A logger may change the pipe's list of loggers from its own callback: one
// it removes (itself or another) is called no more once the call returns,
// not even by the delivery under way; one it adds is called from the next
// message on.
TEST(DataBridge, ALoggersCallbackMayAddAndRemoveLoggers)
{
    class ChangingLogger : public RecordingLogger {
    public:
        std::function<void()> onFirst;
        void onDataReceived(const std::vector<uint8_t>& b) override
        {
            RecordingLogger::onDataReceived(b);
            if (received.size() == 1 && onFirst)
                onFirst();
        }
    };
    DataBridge bridge;
    bridge.setDelimiter('>');
    ChangingLogger self;
    RecordingLogger later;
    RecordingLogger added;
    ChangingLogger other;
    RecordingLogger last;
    bridge.addLogger(&self);
    bridge.addLogger(&later);
    bridge.addLogger(&other);
    bridge.addLogger(&last);
    self.onFirst = [&] { bridge.removeLogger(&self); };
    other.onFirst = [&] {
        bridge.removeLogger(&later);
        bridge.removeLogger(&last);
        bridge.addLogger(&added);
    };
    bridge.set(bytes("A>"));
    bridge.set(bytes("B>"));
    EXPECT_EQ(self.received, std::vector<std::string>{"A"});
    // Removed by the logger after it, once it had been called for A.
    EXPECT_EQ(later.received, std::vector<std::string>{"A"});
    // Removed before its turn came in the delivery of A.
    EXPECT_TRUE(last.received.empty());
    EXPECT_EQ(other.received, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(added.received, std::vector<std::string>{"B"});
    bridge.removeLogger(&other);
    bridge.removeLogger(&added);
    bridge.set(bytes("C>"));
    EXPECT_EQ(added.received, std::vector<std::string>{"B"});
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
