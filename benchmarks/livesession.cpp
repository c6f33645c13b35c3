// A long live-data session: the graph grid page's four cells (engine speed,
// vehicle speed, engine load, coolant temperature) and the live sensor table
// (ten parameters) polling the simulated car (petrol_can) at the adapter's
// full rate, both pages shown at once (one or both started), each in a
// 1366×768 window under its page header, over the program's own application
// controller and its TCP bus to the simulator on 127.0.0.1, on the offscreen
// platform.
//
// The time is simulated: the library's clock, the live time of day that
// stamps the samples and the table's recording, and the pages' own timers
// (the grid's 50 ms redraw, the table's 25 ms highlight timer) all follow one
// stepped clock. It moves in 25 ms steps; within a step it stops at every
// pacing wait of the dispatcher's worker, so the requests follow each other
// 30 ms apart in simulated time, as at the adapter's full rate. After each
// step the GUI thread takes what the pollers sent, runs the page timers due
// and paints. Requests and paints take their real CPU; only the waits are
// skipped, so a simulated hour runs in a few minutes of real time. The
// table's fresh-value highlight alone keeps to the wall clock (75 ms): in the
// compressed hour fewer of its fades come due, so table_paints_per_s stays
// below a real hour's and the table's share of gui_cpu_pct is a low bound.
//
//   BM_LongSession/simulated_s:<seconds>/pages:<1 table, 2 grid, 3 both>
//       simulated_s:600/pages:3   ten simulated minutes, both pages polling
//       simulated_s:3600/pages:3  the whole hour, both pages polling
//       simulated_s:600/pages:1   the table alone, and
//       simulated_s:600/pages:2   the grid alone (the other page shown, not
//                                 started), as the program's monitoring tabs
//                                 let one page poll at a time: the page then
//                                 has every request
//
// The CPU of the GUI thread stays the same per simulated second over the run,
// so its share from ten minutes holds for the hour. The memory of a shorter
// run extrapolates: rss_growth_per_hour_kb is the growth measured after the
// first minute plus the second half's rate per minute for the rest of the
// hour (the adapter's traffic log, 10,000 messages, is full after about
// two and a half minutes; what still grows after that grows linearly). For
// simulated_s:3600 it is the growth measured.
//
// Counters (per simulated time):
//   gui_cpu_pct              CPU of the GUI thread (pages, plots, table, the
//                            event loop) as % of one core: the program's CPU
//                            beyond the polling's own work
//   polling_cpu_pct          the program's other threads (the pollers on the
//                            pool, the dispatcher's worker, the bus)
//   simulator_cpu_pct        the simulator's thread (not the program's)
//   requests_per_s           requests the adapter answered, per simulated second
//   grid_paints_per_s        paints of the first cell's graph
//   table_paints_per_s       paints of the table's viewport
//   rss_first_minute_kb      resident set size after the first simulated minute
//   rss_growth_after_first_minute_kb  growth from then to the end
//   rss_growth_per_hour_kb   that growth over the hour (see above)
//   rss_growth_per_minute_second_half_kb   growth per simulated minute over
//                            the second half of the span
//   heap_growth_per_minute_second_half_kb  the same for the heap in use
//   rss_max_minute_growth_kb the largest growth of one later simulated minute
//   heap_growth_after_first_minute_kb  heap in use (malloc), the same span
//   real_s                   wall time of the simulated span
//
// Budgets: gui_cpu_pct at most 5; resident memory after the first simulated
// minute flat, growing less than 5 MB over the hour (RelWithDebInfo).

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFuture>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "app/applicationcontroller.h"
#include "memorysettings.h"
#include "obd/ecus/iecu.h"
#include "obd/framework/parameteridentifier.h"
#include "obd/libobd.h"
#include "obd/services/iobdtorvane.h"
#include "pages/livedata/graphgridview.h"
#include "pages/livedata/gridplotwidget.h"
#include "pages/livedata/livetimeofday.h"
#include "pages/livedata/sensorview.h"
#include "processfigures.h"
#include "quietoffscreen.h"
#include "servers.h"
#include "services/connectivitymanager.h"
#include "services/settings/guisettings.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/ivehiclemanager.h"
#include "services/vehicles/vehicledescriptor.h"
#include "transport/connectionfailure.h"
#include "transport/connectionmethod.h"
#include "transport/iconnectionoptions.h"
#include "transport/tcpdevicemodel.h"
#include "tvn/parameterrepository.h"
#include "ui/plot/plotview.h"
#include "ui/plot/plotwidget.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/pageheaderview.h"
#include "ui/widgets/selectionitemviewmodel.h"
#include "ui/widgets/selectionwidget.h"

using namespace torvane;

namespace {

using Id = obd::ParameterIdentifier::Id;

constexpr uint32_t kStepMs = 25;
constexpr uint32_t kGridRedrawMs = 50;
constexpr uint32_t kTableTimerMs = 25;
constexpr uint32_t kMinuteMs = 60000;
constexpr int kEcu = 0x7E8;
// Longest real wait for the worker to take up its next request.
constexpr auto kParkTimeout = std::chrono::seconds(2);

// The library's clock, moved only by the GUI thread's steps. A sleep waits
// until the clock has reached its end; the steps wait until every sleeper
// sleeps again (the worker is back in its pacing wait).
class SteppedClock : public obd::ITimeSource {
public:
    // Before it is installed.
    void setNow(uint32_t now)
    {
        std::lock_guard lock(m_lock);
        m_now = now;
    }

    uint32_t tickMs() override
    {
        std::lock_guard lock(m_lock);
        return m_now;
    }

    void sleepMs(uint32_t milliseconds) override
    {
        std::unique_lock lock(m_lock);
        const uint32_t wake = m_now + milliseconds;
        const auto entry = m_sleepers.insert(wake);
        ++m_sleeps;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released || static_cast<int32_t>(m_now - wake) >= 0; });
        m_sleepers.erase(entry);
        m_changed.notify_all();
    }

    // Waits (in real time, bounded) until someone sleeps and no sleeper is
    // due; the earliest wake then, or false when nobody went back to sleep.
    bool nextWake(uint32_t& wake)
    {
        std::unique_lock lock(m_lock);
        const bool parked = m_changed.wait_for(lock, kParkTimeout, [&] {
            return !m_sleepers.empty() && static_cast<int32_t>(*m_sleepers.begin() - m_now) > 0;
        });
        if (!parked)
            return false;
        wake = *m_sleepers.begin();
        return true;
    }

    void advanceTo(uint32_t now)
    {
        std::lock_guard lock(m_lock);
        if (static_cast<int32_t>(now - m_now) > 0)
            m_now = now;
        m_changed.notify_all();
    }

    // Every sleep ends at once from here on.
    void release()
    {
        std::lock_guard lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

    uint64_t sleeps()
    {
        std::lock_guard lock(m_lock);
        return m_sleeps;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    uint32_t m_now = 0;
    std::multiset<uint32_t> m_sleepers;
    uint64_t m_sleeps = 0;
    bool m_released = false;
};

// Holds the pages' timers to the simulated time (their real firing is
// dropped; the steps fire them) and counts paints.
class TimeKeeper : public QObject {
public:
    void hold(QTimer* timer)
    {
        m_timers.insert(timer);
        timer->installEventFilter(this);
    }
    void countPaints(QWidget* widget, int* counter)
    {
        m_paints[widget] = counter;
        widget->installEventFilter(this);
    }
    void fire(QTimer* timer)
    {
        if (!timer->isActive())
            return;
        m_firing = true;
        QTimerEvent event(timer->timerId());
        QCoreApplication::sendEvent(timer, &event);
        m_firing = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer && m_timers.count(static_cast<QTimer*>(watched)))
            return !m_firing;
        if (event->type() == QEvent::Paint) {
            const auto found = m_paints.find(static_cast<QWidget*>(watched));
            if (found != m_paints.end())
                ++*found->second;
        }
        return false;
    }

private:
    std::set<QTimer*> m_timers;
    std::map<QWidget*, int*> m_paints;
    bool m_firing = false;
};

double heapKb()
{
    return static_cast<double>(mallinfo2().uordblks) / 1024.0;
}

std::set<int> threadIds()
{
    std::set<int> ids;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] != '.')
                ids.insert(std::atoi(entry->d_name));
        }
        closedir(tasks);
    }
    return ids;
}

// CPU seconds of every thread of the process now (exited threads are gone).
std::map<int, double> threadCpu()
{
    std::map<int, double> cpu;
    for (const int id : threadIds()) {
        std::ifstream stat("/proc/self/task/" + std::to_string(id) + "/schedstat");
        double ns = 0;
        if (stat >> ns)
            cpu[id] = ns / 1e9;
    }
    return cpu;
}

void runFor(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

QPushButton* findButton(QWidget* page, int text)
{
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (button->text() == torvane::tr(text))
            return button;
    }
    return nullptr;
}

// Tells when the vehicle manager has answered the connection (the VIN read
// after it is over).
class VehicleEvents : public vantrel::IEventListener<VehicleManagerEvent> {
public:
    void onEvent(const VehicleManagerEvent& event) override
    {
        if (event == VehicleChanged || event == VehicleUnknown)
            ++identified;
    }
    int identified = 0;
};

struct Session {
    Session()
        : settings(std::make_shared<obd::test::MemorySettings>())
        , facade(obd::ObdTorvaneBuilder::create(settings))
        , controller(facade, settings, std::make_shared<GuiSettings>(settings))
        , server(elmsim::Scenario::load("petrol_can"))
    {
        const std::set<int> before = threadIds();
        server.start(0);
        for (const int id : threadIds()) {
            if (!before.count(id))
                simulatorThreads.insert(id);
        }
        server.engine().setCommandLogLimit(0);
        auto options = controller.connectionOptions();
        options->setBus(obd::CONNECTION_METHOD_WIFI);
        options->setTcpDevice(std::make_shared<TcpDeviceModel>("127.0.0.1", server.port()));
        controller.vehicleManager()->addListener(&vehicleEvents);
    }

    ~Session()
    {
        controller.vehicleManager()->removeListener(&vehicleEvents);
        delete gridWindow;
        delete tableWindow;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        disconnectTask(controller.connectivityManager());
        QThreadPool::globalInstance()->waitForDone(10000);
        QCoreApplication::processEvents();
        server.stop();
    }

    // Connected, the car identified, and the profile with the table's sensors current.
    std::string connect()
    {
        QFuture<std::shared_ptr<ConnectionFailure>> attempt =
            QtConcurrent::run(QThreadPool::globalInstance(), &connectTask, controller.connectivityManager());
        runFor([&] { return attempt.isFinished(); }, 20000);
        if (!attempt.isFinished() || attempt.result())
            return "the simulated adapter did not connect";
        runFor([&] { return vehicleEvents.identified > 0; }, 20000);
        auto vehicle = std::make_shared<VehicleDescriptor>("Long session", "LS-1", "", "2020", "");
        vehicle->setSensors(
            {{static_cast<obd::EcuId>(kEcu),
              {Id(0x04), Id(0x05), Id(0x06), Id(0x0B), Id(0x0C), Id(0x0D), Id(0x0E), Id(0x0F), Id(0x10), Id(0x11)}}});
        controller.vehicleManager()->saveVehicle(vehicle, false);
        controller.vehicleManager()->selectVehicle("LS-1");
        QCoreApplication::processEvents();
        return {};
    }

    QWidget* pageWindow(const std::function<QWidget*(PageHeaderView*, QWidget*)>& makePage)
    {
        auto* window = new QWidget;
        window->resize(1366, 768);
        auto* header = new PageHeaderView(&controller, window);
        QWidget* page = makePage(header, window);
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(header);
        layout->addWidget(page, 1);
        QCoreApplication::processEvents();
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    // Both pages shown, the table's rows listed and the four cells graphing
    // their sensors; empty, or what went wrong.
    std::string showPages()
    {
        tableWindow = pageWindow([this](PageHeaderView* header, QWidget* parent) {
            return table = new SensorView(&controller, header, parent);
        });
        gridWindow = pageWindow([this](PageHeaderView* header, QWidget* parent) {
            return grid = new GraphGridView(&controller, header, parent);
        });
        tree = table->findChild<CTreeWidget*>();
        runFor([&] { return tree && tree->topLevelItemCount() == 10; }, 10000);
        if (!tree || tree->topLevelItemCount() != 10)
            return "the table did not list its ten rows";

        const Id graphed[] = {Id(0x0C), Id(0x0D), Id(0x04), Id(0x05)};
        auto repository = controller.parameterRepository();
        for (int index = 0; index < 4; ++index) {
            GridPlotWidget* cell = grid->cells().at(index);
            auto* box = cell->selection()->findChildren<QComboBox*>().value(0);
            runFor([&] { return box && box->count() > 1; }, 10000);
            const auto parameter = repository->getParameter(graphed[index]);
            const int position =
                box && parameter ? box->findText(buildParameterSelectionItemViewModel(parameter)->text) : -1;
            if (position < 0)
                return "a cell does not offer its parameter";
            box->setCurrentIndex(position);
            const int uid = static_cast<int>(graphed[index]) * 10;
            runFor([&] { return cell->uid() == uid && cell->plot()->series(uid); }, 10000);
            if (cell->uid() != uid)
                return "a cell did not take its sensor";
        }
        return {};
    }

    std::shared_ptr<obd::test::MemorySettings> settings;
    std::shared_ptr<obd::IObdTorvane> facade;
    ApplicationController controller;
    elmsim::TcpServer server;
    std::set<int> simulatorThreads;
    VehicleEvents vehicleEvents;
    QWidget* tableWindow = nullptr;
    QWidget* gridWindow = nullptr;
    SensorView* table = nullptr;
    GraphGridView* grid = nullptr;
    CTreeWidget* tree = nullptr;
};

void BM_LongSession(benchmark::State& state)
{
    const uint32_t simulatedMs = static_cast<uint32_t>(state.range(0)) * 1000;
    const bool withTable = (state.range(1) & 1) != 0;
    const bool withGrid = (state.range(1) & 2) != 0;
    // Outlives the session: its threads may still leave a sleep at the end.
    SteppedClock clock;
    Session session;
    std::string problem = session.connect();
    if (problem.empty())
        problem = session.showPages();
    QPushButton* tableStart = session.table ? findButton(session.table, TXT_Start) : nullptr;
    QPushButton* gridStart = session.grid ? findButton(session.grid, TXT_Start) : nullptr;
    QTimer* gridTimer =
        session.grid ? session.grid->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    QTimer* tableTimer =
        session.table ? session.table->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (problem.empty() && (!tableStart || !gridStart || !gridTimer || !tableTimer))
        problem = "a page has no Start button or no timer";
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }

    TimeKeeper keeper;
    keeper.hold(gridTimer);
    keeper.hold(tableTimer);
    int gridPaints = 0;
    int tablePaints = 0;
    keeper.countPaints(session.grid->cells().at(0)->plot()->view()->viewport(), &gridPaints);
    keeper.countPaints(session.tree->viewport(), &tablePaints);

    const uint32_t start = obd::SteadyTickMs();
    clock.setNow(start);
    obd::SetTimeSource(&clock);
    setLiveTimeOfDaySource([&clock, start] { return QTime(12, 0).addMSecs(static_cast<int>(clock.tickMs() - start)); });

    if (withTable)
        tableStart->click();
    if (withGrid)
        gridStart->click();
    QCoreApplication::processEvents();

    const int gui = static_cast<int>(getpid());
    std::map<int, double> cpuStart;
    std::map<int, double> cpuEnd;
    double rssFirstMinute = 0;
    double heapFirstMinute = 0;
    double rssLastMinute = 0;
    double maxMinuteGrowth = 0;
    double rssHalf = 0;
    double heapHalf = 0;
    uint64_t requestsStart = 0;
    int gridPaintsStart = 0;
    int tablePaintsStart = 0;
    bool stalled = false;
    auto realStart = std::chrono::steady_clock::now();

    // One step: the worker's requests due within it, then the GUI thread's turn.
    auto step = [&](uint32_t to) {
        uint32_t wake = 0;
        bool parked = false;
        while ((parked = clock.nextWake(wake)) && static_cast<int32_t>(wake - to) <= 0)
            clock.advanceTo(wake);
        if (!parked)
            stalled = true;
        clock.advanceTo(to);
        QCoreApplication::processEvents();
        const uint32_t elapsed = to - start;
        if (elapsed % kTableTimerMs == 0)
            keeper.fire(tableTimer);
        if (elapsed % kGridRedrawMs == 0)
            keeper.fire(gridTimer);
        QCoreApplication::processEvents();
    };

    for (auto _ : state) {
        // The first simulated minute: the plots fill their windows, the
        // caches and the traffic log settle.
        for (uint32_t t = kStepMs; t <= kMinuteMs && !stalled; t += kStepMs)
            step(start + t);
        rssFirstMinute = residentKb();
        rssLastMinute = rssFirstMinute;
        heapFirstMinute = heapKb();
        cpuStart = threadCpu();
        requestsStart = clock.sleeps();
        gridPaintsStart = gridPaints;
        tablePaintsStart = tablePaints;
        realStart = std::chrono::steady_clock::now();
        for (uint32_t t = kMinuteMs + kStepMs; t <= kMinuteMs + simulatedMs && !stalled; t += kStepMs) {
            step(start + t);
            if (t == kMinuteMs + simulatedMs / 2) {
                rssHalf = residentKb();
                heapHalf = heapKb();
            }
            if (t % kMinuteMs == 0) {
                const double rss = residentKb();
                maxMinuteGrowth = std::max(maxMinuteGrowth, rss - rssLastMinute);
                rssLastMinute = rss;
            }
        }
        cpuEnd = threadCpu();
    }
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
    const double rssEnd = residentKb();
    const double heapEnd = heapKb();
    const uint64_t requests = clock.sleeps() - requestsStart;

    // The pollers' last passes end on the real clock.
    findButton(session.table, TXT_Stop)->click();
    findButton(session.grid, TXT_Stop)->click();
    obd::SetTimeSource(nullptr);
    clock.release();
    setLiveTimeOfDaySource({});

    if (stalled) {
        state.SkipWithError("the dispatcher's worker stopped taking requests");
        return;
    }
    double guiCpu = 0;
    double simulatorCpu = 0;
    double pollingCpu = 0;
    for (const auto& [id, seconds] : cpuEnd) {
        const double spent = seconds - (cpuStart.count(id) ? cpuStart.at(id) : 0.0);
        if (id == gui)
            guiCpu += spent;
        else if (session.simulatorThreads.count(id))
            simulatorCpu += spent;
        else
            pollingCpu += spent;
    }
    const double simulated = simulatedMs / 1000.0;
    state.counters["gui_cpu_pct"] = 100.0 * guiCpu / simulated;
    state.counters["polling_cpu_pct"] = 100.0 * pollingCpu / simulated;
    state.counters["simulator_cpu_pct"] = 100.0 * simulatorCpu / simulated;
    state.counters["requests_per_s"] = static_cast<double>(requests) / simulated;
    state.counters["grid_paints_per_s"] = (gridPaints - gridPaintsStart) / simulated;
    state.counters["table_paints_per_s"] = (tablePaints - tablePaintsStart) / simulated;
    state.counters["rss_first_minute_kb"] = rssFirstMinute;
    state.counters["rss_growth_after_first_minute_kb"] = rssEnd - rssFirstMinute;
    // The second half's rate carries on to the end of the hour.
    const double halfMinutes = simulated / 120.0;
    const double restMinutes = std::max(0.0, 59.0 - simulated / 60.0);
    state.counters["rss_growth_per_minute_second_half_kb"] = (rssEnd - rssHalf) / halfMinutes;
    state.counters["heap_growth_per_minute_second_half_kb"] = (heapEnd - heapHalf) / halfMinutes;
    state.counters["rss_growth_per_hour_kb"] =
        rssEnd - rssFirstMinute + restMinutes * std::max(0.0, rssEnd - rssHalf) / halfMinutes;
    state.counters["rss_max_minute_growth_kb"] = maxMinuteGrowth;
    state.counters["heap_growth_after_first_minute_kb"] = heapEnd - heapFirstMinute;
    state.counters["real_s"] = real;
}
BENCHMARK(BM_LongSession)
    ->ArgNames({"simulated_s", "pages"})
    ->Args({600, 3})
    ->Args({3600, 3})
    ->Args({600, 1})
    ->Args({600, 2})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    quietOffscreenMessages();
    QApplication app(argc, argv);
    torvane::loadLanguage(0);
    // The program's own pool size: pinned to one core the pool would have one
    // thread, held by a poller waiting for the simulated clock, and the raster
    // paint engine's jobs for the same pool would wait for it for ever.
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(std::max(pool->maxThreadCount(), 8));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
