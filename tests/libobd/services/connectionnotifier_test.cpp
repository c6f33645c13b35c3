/*
 * Feeds connection phases to a ConnectionNotifier and checks which listeners are called, in what
 * order, and what isConnected() answers afterwards. Every Recorder in a test writes to one log
 * held by reference, so a single comparison covers the calls and their order across listeners. The
 * notifier is given plain pointers and is declared after the recorders, so it is destroyed before
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "obd/services/connectionnotifier.h"

using namespace obd;

namespace {

class Recorder : public IConnectionNotifierListener {
public:
    // The log is kept by reference and must outlive the recorder, so the tests declare it first.
    Recorder(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    void onConnectionOpened() override { m_log.push_back(m_name + " open"); }
    void onConnectionClosed() override { m_log.push_back(m_name + " close"); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

TEST(ConnectionNotifier, OpenAndCloseReachTheRanksInOrder)
{
    std::vector<std::string> log;
    Recorder first("0a", log), second("0b", log), middle("1", log), last("2", log);
    ConnectionNotifier notifier;
    // Added out of rank order: the rank decides, then the order of adding.
    notifier.addListener(2, &last);
    notifier.addListener(0, &first);
    notifier.addListener(1, &middle);
    notifier.addListener(0, &second);

    // An initialized adapter alone does not count as a connection; the vehicle phase below is what
    // opens it.
    notifier.onPhaseChanged(CONNECTION_PHASE_ADAPTER_INITIALIZED);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(notifier.isConnected());
    notifier.onPhaseChanged(CONNECTION_PHASE_VEHICLE_CONNECTED);
    EXPECT_EQ(log, (std::vector<std::string>{"0a open", "0b open", "1 open", "2 open"}));
    EXPECT_TRUE(notifier.isConnected());
    log.clear();
    notifier.onPhaseChanged(CONNECTION_PHASE_CLOSED);
    EXPECT_EQ(log, (std::vector<std::string>{"0a close", "0b close", "1 close", "2 close"}));
    EXPECT_FALSE(notifier.isConnected());
}

TEST(ConnectionNotifier, OnlyAnOpenConnectionIsClosed)
{
    struct Case {
        const char* name;
        std::vector<ConnectionPhase> phases;
        std::vector<std::string> expected;
        bool connected;
    };
    // Each case gives the phases sent, the calls they must cause and the final state. In "GUI
    // phase after open" the transport phase comes between the open and the close, and the log must
    // then hold the open but no close.
    const Case cases[] = {
        {"failed attempt", {CONNECTION_PHASE_ADAPTER_INITIALIZED, CONNECTION_PHASE_CLOSED}, {}, false},
        {"close twice",
         {CONNECTION_PHASE_VEHICLE_CONNECTED, CONNECTION_PHASE_CLOSED, CONNECTION_PHASE_CLOSED},
         {"open", "close"},
         false},
        {"close without open", {CONNECTION_PHASE_CLOSED}, {}, false},
        {"GUI phases", {CONNECTION_PHASE_OPENING_TRANSPORT, CONNECTION_PHASE_CONNECTING_BRIDGE}, {}, false},
        {"GUI phase after open",
         {CONNECTION_PHASE_VEHICLE_CONNECTED, CONNECTION_PHASE_OPENING_TRANSPORT, CONNECTION_PHASE_CLOSED},
         {"open"},
         false},
        {"open stays", {CONNECTION_PHASE_ADAPTER_INITIALIZED, CONNECTION_PHASE_VEHICLE_CONNECTED}, {"open"}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        Recorder recorder("", log);
        // A new notifier for each case keeps the state left by one phase sequence out of the next.
        ConnectionNotifier notifier;
        notifier.addListener(0, &recorder);
        for (ConnectionPhase phase : c.phases) {
            notifier.onPhaseChanged(phase);
        }
        std::vector<std::string> seen;
        for (const std::string& entry : log) {
            seen.push_back(entry.substr(1));
        }
        EXPECT_EQ(seen, c.expected) << c.name;
        EXPECT_EQ(notifier.isConnected(), c.connected) << c.name;
    }
}

TEST(ConnectionNotifier, OrdersOutsideTheRanksAreIgnoredAndRemovalTakesEveryOccurrence)
{
    std::vector<std::string> log;
    Recorder stray("x", log), kept("k", log), twice("t", log);
    ConnectionNotifier notifier;
    // The ranks used here are 0 to 2. Had 3 or -1 been accepted, "x open" would show up in the
    // log.
    notifier.addListener(3, &stray);
    notifier.addListener(-1, &stray);
    // The same listener is added on both sides of another one, so a removal that stopped at the
    // first match would leave a "t open" after "k open".
    notifier.addListener(1, &twice);
    notifier.addListener(1, &kept);
    notifier.addListener(1, &twice);
    notifier.removeListener(1, &twice);
    notifier.removeListener(5, &kept);
    notifier.removeListener(0, &kept); // not in that rank: no effect on rank 1
    notifier.onPhaseChanged(CONNECTION_PHASE_VEHICLE_CONNECTED);
    EXPECT_EQ(log, (std::vector<std::string>{"k open"}));
}

} // namespace
