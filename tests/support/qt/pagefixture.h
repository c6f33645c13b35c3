#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "obd/services/iconnectionmanager.h"
#include "pagetestcontroller.h"
#include "scenario.h"
#include "servers.h"
#include "services/vehicles/vehicledescriptor.h"
#include "transport/connectionfailure.h"

class QPushButton;
class QSize;
class QString;
class QWidget;

namespace torvane {
class PageHeaderView;
}

namespace torvane::test {

// The fixture of page and dialog tests: the program's own application
// controller (PageTestController) talking over the real TCP bus to the simulated
// adapter and car of tools/elmsim, served on 127.0.0.1 at a port the system
// picks. A test picks a scenario, may inject adapter faults, connects, and
// waits for connection phases while the GUI thread's event loop runs, so
// queued signals reach the pages under test.
//
//     TEST_F(PageFixture, Something) {
//         startSimulator("diesel_can");
//         ASSERT_EQ(connectAdapter(), nullptr);
//         ...
//     }
//
// The end of the test closes the connection, waits for the pool's tasks and
// runs pending deferred deletions before the services and the simulator go.
class PageFixture : public testing::Test {
public:
    // Runs the event loop until the condition holds; whether it does.
    static bool processEventsUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
    // Runs what is due now: zero-delay timers, queued signals, deferred deletions.
    static void processPendingEvents();

protected:
    PageFixture();
    ~PageFixture() override;

    // Starts the simulator with a shipped scenario ("petrol_can") or a
    // scenario of the test's own, and points the connection options at it
    // (WiFi, 127.0.0.1, its port). A second call restarts it.
    void startSimulator(const std::string& scenario = "petrol_can");
    void startSimulator(const elmsim::Scenario& scenario);
    // The adapter goes away (the link breaks for a connected program).
    void stopSimulator();
    elmsim::TcpServer& simulator() { return *m_server; }
    uint16_t port() const { return m_port; }
    // An adapter fault from the next command on (see elmsim's FaultRule).
    void injectFault(const elmsim::FaultRule& rule);
    void clearFaults();

    PageTestController& services() { return *m_controller; }
    IApplicationController* controller() { return m_controller.get(); }

    // Connects as the program does (connectTask on the global pool) and runs
    // the event loop until the attempt ends; the failure, empty on success.
    // A CanceledConnectionFailure stands for an attempt still running at the
    // time limit.
    std::shared_ptr<ConnectionFailure> connectAdapter(int timeoutMs = 20000);
    // Starts the attempt on the pool and returns at once.
    void startConnecting();
    // Closes the connection on the pool and runs the event loop until the
    // close has finished.
    void disconnectAdapter(int timeoutMs = 10000);

    // Phases the connectivity manager reported since the start or the last
    // clearPhases, in order.
    std::vector<obd::ConnectionPhase> phases() const;
    void clearPhases();
    // Runs the event loop until the phase has been reported (since the start
    // or the last clearPhases).
    bool waitForPhase(obd::ConnectionPhase phase, int timeoutMs = 20000);
    bool waitForConnected(bool connected, int timeoutMs = 20000);
    // Runs the event loop until the vehicle manager has told what car the
    // last connection reached (a profile made current, or none): the VIN read
    // that follows every connection is over and sends no more events.
    bool waitForVehicleIdentified(int timeoutMs = 20000);

    // Saves the vehicle profile "Test car" ("TST-1") as the test configures
    // it and makes it the current one.
    void useVehicle(const std::function<void(VehicleDescriptor&)>& configure);
    // The current profile with these sensors (live table) per ECU.
    void chooseSensors(const VehicleDescriptor::SensorMap& sensors)
    {
        useVehicle([&](VehicleDescriptor& vehicle) { vehicle.setSensors(sensors); });
    }
    // The current profile with these graphed uids per ECU.
    void chooseGraph(const VehicleDescriptor::UidMap& graph)
    {
        useVehicle([&](VehicleDescriptor& vehicle) { vehicle.setGraph(graph); });
    }

    // A page as the main window's tabs hold it: a new window of this size with
    // a PageHeaderView on top and, under it taking the spare height, the
    // widget makePage builds for that header with the window as its parent.
    // Laid out and with what is due run, not yet shown. The caller owns the
    // window and deletes it (the header and the page go with it).
    QWidget* makePageWindow(const QSize& size,
                            const std::function<QWidget*(PageHeaderView* header, QWidget* parent)>& makePage);
    // Shows the window and runs what is due.
    static void showWindow(QWidget* window);
    // Exports through the save dialog into a folder of its own, by the page's
    // export button: the saved report's text, empty when none was saved
    // within timeoutMs.
    static QString exportedReport(QPushButton* exportButton, int timeoutMs = 10000);

private:
    std::unique_ptr<PageTestController> m_controller;
    std::unique_ptr<elmsim::TcpServer> m_server;
    uint16_t m_port = 0;
    mutable std::mutex m_lock;
    std::vector<obd::ConnectionPhase> m_phases;
    class VehicleEvents;
    std::unique_ptr<VehicleEvents> m_vehicleEvents;
};

} // namespace torvane::test

namespace torvane {
// Names a failed connection in an assertion's message ("ASSERT_EQ(connectAdapter(), nullptr)").
void PrintTo(const std::shared_ptr<ConnectionFailure>& failure, std::ostream* out);
} // namespace torvane
