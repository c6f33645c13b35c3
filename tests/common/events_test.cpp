/*
 * Tests two ways of reporting events: EventProducer hands a value to registered listeners, and
 * Notifier calls a chosen method of an interface on its observers. Recorder and Watcher append to
 * a string vector owned by the test, so its contents show who was called and in which order. They
 * hold that vector by reference, so it is declared before them and outlives them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/eventproducer.h"
#include "common/notifier.h"
#include "common/tracelogger.h"

namespace {

enum class Color { Red, Green };

// Makes the inherited notify() callable from a test.
class Producer : public vantrel::EventProducer<Color> {
public:
    void fire(Color c) { notify(c); }
};

class Recorder : public vantrel::IEventListener<Color> {
public:
    Recorder(std::vector<std::string>& log, std::string name, bool throws = false)
        : m_log(log)
        , m_name(std::move(name))
        , m_throws(throws)
    {
    }
    void onEvent(const Color&) override
    {
        // Logged before the throw, so a failing listener still leaves proof that it was reached.
        m_log.push_back(m_name);
        if (m_throws)
            throw std::runtime_error("listener failure");
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    bool m_throws;
};

// Needs no lock: the tests that use it log from a single thread.
class EventCaptureLogger : public vantrel::TraceLogger {
public:
    EventCaptureLogger() { enabled = true; }
    void write(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

} // namespace

// B throws after logging its name, so the log ends at "B" and C is not called. The exception does
// not reach fire()'s caller; it becomes one FATAL line.
TEST(EventProducer, DeliversInOrderAndStopsAtThrowingListener)
{
    EventCaptureLogger logger;
    vantrel::setTraceLogger(&logger);
    std::vector<std::string> log;
    Producer producer;
    producer.fire(Color::Red); // no listeners: nothing happens
    Recorder a(log, "A"), b(log, "B", true), c(log, "C");
    producer.addListener(&a);
    producer.addListener(&b);
    producer.addListener(&c);
    producer.fire(Color::Green);
    vantrel::clearTraceLogger();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(logger.lines.size(), 1u);
    EXPECT_NE(logger.lines[0].find("FATAL - Listener threw an exception"), std::string::npos);
}

TEST(EventProducer, RemoveTakesEveryOccurrence)
{
    std::vector<std::string> log;
    Producer producer;
    Recorder a(log, "A"), b(log, "B");
    producer.addListener(&a);
    producer.addListener(&b);
    // A listener may be registered twice and is then called twice, each time at its own place in
    // the order.
    producer.addListener(&a);
    producer.fire(Color::Red);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "A"}));
    log.clear();
    // One call takes out both entries of a, leaving only B for the next event.
    producer.removeListener(&a);
    producer.removeListener(&a); // absent: ignored
    producer.fire(Color::Red);
    EXPECT_EQ(log, (std::vector<std::string>{"B"}));
}

namespace {

class IWatcher {
public:
    virtual ~IWatcher() = default;
    virtual void opened() = 0;
    virtual void changed(int id, const std::string& text) = 0;
};

// Exposes notify() for each interface method, and the observer count that shows whether attaching
// and detaching took effect.
class Subject : public vantrel::Notifier<IWatcher> {
public:
    void open() { notify(&IWatcher::opened); }
    void change(int id, const std::string& text) { notify(&IWatcher::changed, id, text); }
    std::size_t count() const { return m_observers.size(); }
};

// Follows a Subject and records its calls as text, for example "a:7x" for changed(7, "x") on the
// watcher named "a".
class Watcher : public vantrel::Observer<IWatcher> {
public:
    explicit Watcher(std::vector<std::string>& log, std::string name)
        : m_log(log)
        , m_name(std::move(name))
    {
    }
    void follow(Subject* subject) { attachTo(subject); }
    void unfollow(Subject* subject) { detachFrom(subject); }
    void opened() override
    {
        m_log.push_back(m_name + ":open");
        if (onOpen)
            onOpen();
    }
    void changed(int id, const std::string& text) override
    {
        m_log.push_back(m_name + ":" + std::to_string(id) + text);
    }
    // Optional hook that runs inside opened(), while the notifier is still delivering; left empty,
    // it is skipped.
    std::function<void()> onOpen;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

} // namespace

TEST(Notifier, CallsObserversWithStoredArguments)
{
    std::vector<std::string> log;
    Subject subject;
    Watcher a(log, "a"), b(log, "b");
    a.follow(&subject);
    b.follow(&subject);
    subject.open();
    subject.change(7, "x");
    // Each event goes to both observers, in the order they attached, before the next event starts.
    EXPECT_EQ(log, (std::vector<std::string>{"a:open", "b:open", "a:7x", "b:7x"}));

    vantrel::Event<IWatcher, void (IWatcher::*)()> event(&IWatcher::opened);
    event.apply(nullptr); // a null observer is skipped
}

TEST(Notifier, AttachDuringDeliveryIsCalledInSameDelivery)
{
    std::vector<std::string> log;
    Subject subject;
    Watcher a(log, "a"), late(log, "late");
    a.onOpen = [&] {
        // The count is 1 only until late has attached, so the hook attaches it once even if
        // opened() is called again.
        if (subject.count() == 1)
            late.follow(&subject);
    };
    a.follow(&subject);
    subject.open();
    EXPECT_EQ(log, (std::vector<std::string>{"a:open", "late:open"}));
}

TEST(Notifier, EitherSideMayDieFirst)
{
    std::vector<std::string> log;
    // On the heap so that it can outlive the inner Subject and then be destroyed at a chosen
    // moment.
    auto observer = std::make_unique<Watcher>(log, "o");
    {
        Subject subject;
        observer->follow(&subject);
    }                 // notifier gone first: the observer forgets it
    observer.reset(); // must not touch the dead notifier (ASan)

    Subject subject;
    {
        Watcher shortLived(log, "s");
        shortLived.follow(&subject);
        EXPECT_EQ(subject.count(), 1u);
    } // observer gone first: detached
    EXPECT_EQ(subject.count(), 0u);
    // With the observer gone this must call nobody; a pointer left in the list would lead to a
    // destroyed Watcher.
    subject.open();

    Watcher w(log, "w");
    w.follow(&subject);
    w.unfollow(&subject);
    EXPECT_EQ(subject.count(), 0u);
}
