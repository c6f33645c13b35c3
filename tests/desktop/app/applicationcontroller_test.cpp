// The application controller over the real facade, repositories and
// connectivity manager, against the simulated adapter on 127.0.0.1.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/applicationcontroller.h"
#include "common/notifier.h"
#include "logcapture.h"
#include "memorysettings.h"
#include "obd/ecus/iecumanager.h"
#include "obd/services/iconnectionservice.h"
#include "obd/services/iobdtorvane.h"
#include "platform/bluetoothstack.h"
#include "servers.h"
#include "services/connectivitymanager.h"
#include "services/settings/guisettings.h"
#include "transport/connectionoptions.h"
#include "transport/tcpdevicemodel.h"
#include "tvn/donglerepository.h"
#include "tvn/ecurepository.h"

using namespace torvane;

namespace {

// Runs the application controller against the OBD facade and a simulated car reached over TCP on
// 127.0.0.1. The fixture keeps one in-memory settings object, which the facade, the GUI settings
// and every controller share, so what one controller stores the next one finds. Tests that connect
// make a controller first, then start the car, then run the connect task; from there commands
// reach the car's engine, whose log shows what was sent. Disconnecting passes the close to the
// global thread pool, so tests watch both the pool and that log.
class ApplicationControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_settings = std::make_shared<obd::test::MemorySettings>();
        m_obd = obd::ObdTorvaneBuilder::create(m_settings);
        m_guiSettings = std::make_shared<GuiSettings>(m_settings);
    }
    // A close may still be running on the pool when a test ends. Waiting here, up to 10 s, lets it
    // finish while the car and the facade still exist, as the fixture's members go after this.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(10000); }

    // Each call builds a new controller on the same three shared objects, so counts kept in the
    // settings carry over from one controller to the next.
    std::unique_ptr<ApplicationController> makeController()
    {
        return std::make_unique<ApplicationController>(m_obd, m_settings, m_guiSettings);
    }

    // Starts the simulated car and points the controller's options at it.
    void startCar(ApplicationController& controller)
    {
        m_car = std::make_unique<elmsim::TcpServer>(elmsim::Scenario::load("petrol_can"));
        // Port 0 lets the system pick a free port, so the number can be read only after the start.
        m_car->start(0);
        auto options = std::dynamic_pointer_cast<ConnectionOptions>(controller.connectionOptions());
        ASSERT_TRUE(options);
        options->setBus(2);
        options->setTcpDevice(std::make_shared<TcpDeviceModel>("127.0.0.1", m_car->port()));
    }

    // Counts log entries that are exactly ATLP, the command the tests take as the mark of one
    // close. It needs startCar first, since m_car is null until then.
    int closeCommands() const
    {
        const auto log = m_car->engine().commandLog();
        return static_cast<int>(std::count(log.begin(), log.end(), std::string("ATLP")));
    }

    std::shared_ptr<obd::test::MemorySettings> m_settings;
    std::shared_ptr<obd::IObdTorvane> m_obd;
    std::shared_ptr<GuiSettings> m_guiSettings;
    std::unique_ptr<elmsim::TcpServer> m_car;
};

TEST_F(ApplicationControllerTest, BluetoothStartFailureIsLoggedOnceAndNotShutDown)
{
    for (const bool fails : {true, false}) {
        // The switch is process-wide and read while a controller starts, so it has to be set
        // before one is made.
        BluetoothStack::setFailInitializeForTesting(fails);
        // Other controllers in this process add to the same count, so the check uses the
        // difference: a failed start adds 0, a good one adds 1.
        const int shutdownsBefore = BluetoothStack::shutdownCountForTesting();
        {
            // The inner block ends the controller before the shutdown count is read again.
            obd::test::LogCapture log;
            auto controller = makeController();
            EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL),
                      fails ? std::vector<std::string>{"Bluetooth stack init failed"} : std::vector<std::string>{});
        }
        EXPECT_EQ(BluetoothStack::shutdownCountForTesting(), shutdownsBefore + (fails ? 0 : 1));
    }
    // Leaves the switch off for later tests, whatever the order of the passes above.
    BluetoothStack::setFailInitializeForTesting(false);
}

TEST_F(ApplicationControllerTest, EachDestroyedControllerCountsOneRun)
{
    int runtimes = -1;
    // The key is missing until a first controller has come and gone, so the count goes from absent
    // to 1, then to 2.
    EXPECT_FALSE(m_settings->getInt("gui/runtimes", runtimes));
    makeController().reset();
    ASSERT_TRUE(m_settings->getInt("gui/runtimes", runtimes));
    EXPECT_EQ(runtimes, 1);
    makeController().reset();
    m_settings->getInt("gui/runtimes", runtimes);
    EXPECT_EQ(runtimes, 2);
}

TEST_F(ApplicationControllerTest, GettersHandOutTheSameObjects)
{
    auto controller = makeController();
    EXPECT_EQ(controller->obd(), m_obd);
    EXPECT_EQ(controller->guiSettings(), m_guiSettings);
    EXPECT_EQ(controller->obdSettings(), m_obd->settings());
    EXPECT_EQ(controller->ecuManager(), m_obd->ecuManager());
    // Two null pointers would compare equal in the next check, so null is ruled out first.
    ASSERT_NE(controller->vehicleManager(), nullptr);
    EXPECT_EQ(controller->vehicleManager(), controller->vehicleManager());
    // Plain addresses let ten unrelated types share one list and be compared in one step.
    const auto first =
        std::vector<const void*>{controller->configuration().get(),         controller->connectivityManager().get(),
                                 controller->connectionOptions().get(),     controller->diagnosticsRepository().get(),
                                 controller->ecuRepository().get(),         controller->routineRepository().get(),
                                 controller->troubleCodeRepository().get(), controller->dongleRepository().get(),
                                 controller->parameterRepository().get(),   controller->userRepository().get()};
    const auto second =
        std::vector<const void*>{controller->configuration().get(),         controller->connectivityManager().get(),
                                 controller->connectionOptions().get(),     controller->diagnosticsRepository().get(),
                                 controller->ecuRepository().get(),         controller->routineRepository().get(),
                                 controller->troubleCodeRepository().get(), controller->dongleRepository().get(),
                                 controller->parameterRepository().get(),   controller->userRepository().get()};
    // Without this, getters that return null both times would pass the comparison.
    EXPECT_EQ(std::count(first.begin(), first.end(), nullptr), 0);
    EXPECT_EQ(first, second);
}

// Hears the current ECU change after everything the controller attached.
class LastObserver : public vantrel::Observer<obd::IConnectionServiceObserver> {
public:
    LastObserver(std::shared_ptr<obd::IConnectionService> service, std::shared_ptr<tvn::EcuRepository> repository)
        : m_service(std::move(service))
        , m_repository(std::move(repository))
    {
        // Attaching on construction fixes the place in the order of observers: a probe made after
        // the controller hears after it. The member is used because the parameter has been moved
        // from.
        attachTo(m_service.get());
    }
    // The body runs before the members are released, so the service is still alive for the detach.
    ~LastObserver() override { detachFrom(m_service.get()); }

    void onConnectionOpened() override {}
    void onConnectionClosed() override {}
    // Asks with false, as the test does when it fills the cache, so a list left over from the
    // former ECU would show up by its size.
    void onEcuChanged() override { parametersSeen = m_repository->getParameters(false).size(); }

    std::size_t parametersSeen = 0;

private:
    std::shared_ptr<obd::IConnectionService> m_service;
    std::shared_ptr<tvn::EcuRepository> m_repository;
};

// One connection through the controller's objects: the traffic log fills,
// an observer attached later hears after the repositories, and disconnect
// returns at once while the adapter closes; two calls close once.
TEST_F(ApplicationControllerTest, ConnectionThroughTheControllersObjects)
{
    auto controller = makeController();
    startCar(*controller);
    EXPECT_TRUE(controller->dongleRepository()->isDataLogEnabled());
    ASSERT_EQ(connectTask(controller->connectivityManager()), nullptr);
    // Relies on the data log being on, which is checked before connecting.
    EXPECT_FALSE(controller->dongleRepository()->getMessages().empty());

    auto ecuManager = controller->ecuManager();
    std::vector<obd::EcuId> ids;
    ecuManager->ecuIds(ids);
    ASSERT_EQ(ids.size(), 2u);
    ASSERT_TRUE(ecuManager->currentEcu());
    // The current ECU's list is cached now.
    const std::size_t firstParameters = controller->ecuRepository()->getParameters(false).size();
    // Picks whichever of the two ECUs is not current: if ids[0] is current, this is ids[1].
    const obd::EcuId other = ecuManager->currentEcu()->id() == ids[0] ? ids[1] : ids[0];
    {
        LastObserver probe(obd::ConnectionServiceBuilder::create(m_obd), controller->ecuRepository());
        ecuManager->selectEcu(other);
        const std::size_t otherParameters = controller->ecuRepository()->getParameters(true).size();
        // The sizes must differ, or a stale list could not be told from a fresh one.
        ASSERT_NE(firstParameters, otherParameters);
        // The repository had dropped the first ECU's list when the probe heard.
        EXPECT_EQ(probe.parametersSeen, otherParameters);
    }

    // The pool's one thread is held, so the close cannot begin before the
    // calls have returned, however busy the machine.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore holding, release;
    pool->start([&] {
        holding.release();
        release.acquire();
    });
    // Goes on only once the task really occupies the pool's thread; until then a close could still
    // get in first.
    ASSERT_TRUE(holding.tryAcquire(1, 10000));
    obd::test::LogCapture log;
    QElapsedTimer timer;
    timer.start();
    controller->disconnect();
    controller->disconnect();
    EXPECT_LT(timer.elapsed(), 300);
    // The calls returned with the close still to come.
    EXPECT_TRUE(m_obd->connectionManager()->isConnected());
    EXPECT_EQ(closeCommands(), 0);
    release.release();
    // The result is kept rather than asserted at once, so the thread count is restored before a
    // failure can leave the test. The wait also ends the task that uses the local semaphores.
    const bool done = pool->waitForDone(10000);
    pool->setMaxThreadCount(threads);
    ASSERT_TRUE(done);
    EXPECT_EQ(log.count("ConnectivityManager::disconnect"), 2);
    // Both calls were logged, yet one ATLP reached the car: the second found nothing left to
    // close.
    EXPECT_EQ(closeCommands(), 1);
    EXPECT_FALSE(controller->connectivityManager()->isConnected());
    EXPECT_FALSE(m_obd->connectionManager()->isConnected());
}

TEST_F(ApplicationControllerTest, DestroyedRightAfterDisconnectLetsTheCloseFinishOnTheGuiThread)
{
    auto controller = makeController();
    startCar(*controller);
    ASSERT_EQ(connectTask(controller->connectivityManager()), nullptr);
    // Holds the answer to the close for 300 ms, so the controller is destroyed while the close is
    // still under way.
    m_car->engine().setLatency("ATLP", 300);

    // Atomic because the handler runs on whichever thread destroys the manager, possibly a pool
    // thread.
    std::atomic<QThread*> destroyedOn{nullptr};
    // A raw pointer, since a shared one held here would keep the manager alive past the
    // controller.
    QObject* manager = controller->connectivityManager().get();
    // A direct connection runs the handler on the destroying thread itself, which is what the test
    // wants to record.
    QObject::connect(
        manager, &QObject::destroyed, manager, [&] { destroyedOn = QThread::currentThread(); }, Qt::DirectConnection);
    controller->disconnect();
    controller.reset();
    // Checked straight after the reset with no wait, so the manager must be gone, and the close
    // sent, when the reset returns.
    EXPECT_EQ(destroyedOn.load(), QCoreApplication::instance()->thread());
    EXPECT_EQ(closeCommands(), 1);
    EXPECT_FALSE(m_obd->connectionManager()->isConnected());
}

} // namespace
