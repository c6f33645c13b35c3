/*
 * Runs an application controller against a simulated adapter from a test on the GUI thread.
 * Connecting and closing happen on the global thread pool, while the test thread keeps its event
 * loop turning until a future, a recorded phase or a counter gives the answer. Phases are recorded
 * on the thread that emits them and so sit behind m_lock; vehicle answers are counted without a
 * lock. startSimulator comes before a connection attempt or a fault, because it creates the server
 * and puts its port into the connection options.
 */
#include "pagefixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFuture>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "services/connectivitymanager.h"
#include "services/vehicles/ivehiclemanager.h"
#include "transport/connectionmethod.h"
#include "transport/iconnectionoptions.h"
#include "transport/tcpdevicemodel.h"
#include "ui/util/savefile.h"
#include "ui/widgets/pageheaderview.h"
#include "waituntil.h"

namespace torvane::test {

// Counts the vehicle manager's answers to a connection (it tells them on the
// GUI thread).
class PageFixture::VehicleEvents : public vantrel::IEventListener<VehicleManagerEvent> {
public:
    void onEvent(const VehicleManagerEvent& event) override
    {
        if (event == VehicleChanged || event == VehicleUnknown)
            ++identified;
    }
    // A plain int is enough: the handler and the waits that read it share the GUI thread.
    int identified = 0;
};

PageFixture::PageFixture()
    : m_controller(std::make_unique<PageTestController>())
    , m_vehicleEvents(std::make_unique<VehicleEvents>())
{
    m_controller->vehicleManager()->addListener(m_vehicleEvents.get());
    // The direct connection runs the lambda inside the emit, so a phase is recorded even while the
    // GUI thread is not processing events. The lambda holds this, so emissions have to end before
    // the fixture's members go.
    QObject::connect(
        m_controller->connectivityManager().get(), &ConnectivityManager::connectionPhaseChanged,
        m_controller->connectivityManager().get(),
        [this](obd::ConnectionPhase phase) {
            std::lock_guard lock(m_lock);
            m_phases.push_back(phase);
        },
        Qt::DirectConnection);
}

PageFixture::~PageFixture()
{
    // Views the test deleted later go now, then the connection, then what
    // the pool still runs; only then the services and the adapter.
    processPendingEvents();
    m_controller->vehicleManager()->removeListener(m_vehicleEvents.get());
    // Called on this thread, unlike in disconnectAdapter, so the call has returned before the pool
    // is drained.
    disconnectTask(m_controller->connectivityManager());
    // An attempt begun by startConnecting may still be running here, as nobody holds its future.
    QThreadPool::globalInstance()->waitForDone(10000);
    // Delivers what the close and the last tasks queued for this thread while the controller still
    // exists.
    processPendingEvents();
    m_controller.reset();
    if (m_server)
        m_server->stop();
    m_server.reset();
}

void PageFixture::startSimulator(const std::string& scenario)
{
    startSimulator(elmsim::Scenario::load(scenario));
}

void PageFixture::startSimulator(const elmsim::Scenario& scenario)
{
    if (m_server)
        m_server->stop();
    m_server = std::make_unique<elmsim::TcpServer>(scenario);
    // With port 0 the number is known only once the server listens, so port() is read after start.
    m_server->start(0);
    m_port = m_server->port();
    auto options = m_controller->connectionOptions();
    options->setBus(obd::CONNECTION_METHOD_WIFI);
    options->setTcpDevice(std::make_shared<TcpDeviceModel>("127.0.0.1", m_port));
}

void PageFixture::stopSimulator()
{
    // The server object stays, so m_server is still valid for simulator() and the fault calls
    // after the stop.
    if (m_server)
        m_server->stop();
}

void PageFixture::injectFault(const elmsim::FaultRule& rule)
{
    // Needs an earlier startSimulator: m_server is null until then.
    m_server->engine().addFault(rule);
}

void PageFixture::clearFaults()
{
    m_server->engine().clearFaults();
}

std::shared_ptr<ConnectionFailure> PageFixture::connectAdapter(int timeoutMs)
{
    // Reset before the task starts, so an answer to an earlier connection cannot satisfy
    // waitForVehicleIdentified.
    m_vehicleEvents->identified = 0;
    QFuture<std::shared_ptr<ConnectionFailure>> attempt =
        QtConcurrent::run(QThreadPool::globalInstance(), &connectTask, m_controller->connectivityManager());
    // Blocking on the future instead would hold up signals queued to this thread. At the time
    // limit the task is not stopped; the non-null result makes a comparison with nullptr fail too.
    if (!processEventsUntil([&] { return attempt.isFinished(); }, timeoutMs)) {
        ADD_FAILURE() << "The connection attempt did not end in " << timeoutMs << " ms";
        return std::make_shared<CanceledConnectionFailure>();
    }
    // Let the queued phase and connected signals reach the GUI thread.
    processPendingEvents();
    return attempt.result();
}

void PageFixture::startConnecting()
{
    m_vehicleEvents->identified = 0;
    (void)QtConcurrent::run(QThreadPool::globalInstance(), &connectTask, m_controller->connectivityManager());
}

void PageFixture::disconnectAdapter(int timeoutMs)
{
    QFuture<void> close =
        QtConcurrent::run(QThreadPool::globalInstance(), &disconnectTask, m_controller->connectivityManager());
    if (!processEventsUntil([&] { return close.isFinished(); }, timeoutMs))
        ADD_FAILURE() << "The close did not end in " << timeoutMs << " ms";
    processPendingEvents();
}

std::vector<obd::ConnectionPhase> PageFixture::phases() const
{
    // The copy is made before the lock is released, so the caller can read it while further phases
    // arrive.
    std::lock_guard lock(m_lock);
    return m_phases;
}

void PageFixture::clearPhases()
{
    std::lock_guard lock(m_lock);
    m_phases.clear();
}

bool PageFixture::waitForPhase(obd::ConnectionPhase phase, int timeoutMs)
{
    // Searches the whole record, not just the latest entry: with A, B recorded, waiting for A
    // succeeds although B is current. Call clearPhases first to wait for a new occurrence. The
    // lock is held only for each search, leaving the emitting thread free in between.
    return processEventsUntil(
        [&] {
            std::lock_guard lock(m_lock);
            return std::find(m_phases.begin(), m_phases.end(), phase) != m_phases.end();
        },
        timeoutMs);
}

bool PageFixture::waitForConnected(bool connected, int timeoutMs)
{
    return processEventsUntil([&] { return m_controller->connectivityManager()->isConnected() == connected; },
                              timeoutMs);
}

bool PageFixture::waitForVehicleIdentified(int timeoutMs)
{
    return processEventsUntil([&] { return m_vehicleEvents->identified > 0; }, timeoutMs);
}

void PageFixture::useVehicle(const std::function<void(VehicleDescriptor&)>& configure)
{
    auto* manager = services().vehicleManager();
    // Each call starts from a fresh descriptor, so sensors and graph needed together belong in one
    // configure call. The callback must keep "TST-1", which the selection below relies on.
    auto vehicle = std::make_shared<VehicleDescriptor>("Test car", "TST-1", "", "2020", "");
    configure(*vehicle);
    manager->saveVehicle(vehicle, false);
    manager->selectVehicle("TST-1");
}

QWidget* PageFixture::makePageWindow(const QSize& size,
                                     const std::function<QWidget*(PageHeaderView* header, QWidget* parent)>& makePage)
{
    auto* window = new QWidget;
    window->resize(size);
    auto* header = new PageHeaderView(controller(), window);
    QWidget* page = makePage(header, window);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(header);
    layout->addWidget(page, 1);
    processPendingEvents();
    return window;
}

void PageFixture::showWindow(QWidget* window)
{
    window->show();
    processPendingEvents();
}

bool PageFixture::processEventsUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return waitUntil(condition, timeoutMs);
}

void PageFixture::processPendingEvents()
{
    // Deferred deletions are sent explicitly because processEvents alone may leave them waiting.
    // Rounds let follow-ups run: a deleteLater called in round one's events is carried out at the
    // start of round two. Longer chains than three rounds stay pending.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

QString PageFixture::exportedReport(QPushButton* exportButton, int timeoutMs)
{
    QTemporaryDir dir;
    // Answers the save question without a dialog. The name has no extension, while the file
    // awaited below is "report.txt", so this relies on the export adding ".txt".
    setSaveFileDialog([&](QWidget*, const SaveFileQuestion&) { return dir.filePath("report"); });
    exportButton->click();
    const QString path = dir.filePath("report.txt");
    // A file can exist before its text is written, hence the size check.
    const bool saved = processEventsUntil([&] { return QFile::exists(path) && QFile(path).size() > 0; }, timeoutMs);
    // Cleared before any return, since the function refers to the local dir.
    setSaveFileDialog({});
    QFile file(path);
    if (!saved || !file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace torvane::test

namespace torvane {

// GoogleTest finds this overload through the namespace of the pointer's element type.
void PrintTo(const std::shared_ptr<ConnectionFailure>& failure, std::ostream* out)
{
    if (!failure)
        *out << "no failure";
    else if (auto bus = std::dynamic_pointer_cast<BusConnectionFailure>(failure))
        *out << "the bus failed (kind " << bus->kind << ": " << bus->text << ")";
    else if (auto bridge = std::dynamic_pointer_cast<BridgeConnectionFailure>(failure))
        *out << "the library did not connect (reason " << bridge->reason << ")";
    else if (std::dynamic_pointer_cast<CanceledConnectionFailure>(failure))
        *out << "canceled";
    else if (std::dynamic_pointer_cast<LostConnectionFailure>(failure))
        *out << "the link was lost while connecting";
    else if (std::dynamic_pointer_cast<ConditionFailure>(failure))
        *out << "not started (a connection exists or no bus could be built)";
    else
        *out << "an unknown failure";
}

} // namespace torvane
