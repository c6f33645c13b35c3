// The CPU the whole program takes on each streaming page, as a user sees it:
// the program's main window over its own application controller, shown on a
// virtual X display (Xvfb, started here on a free display number) and
// connected over the TCP bus to the simulated car (tools/elmsim, petrol_can,
// started here as a process of its own on a free port of 127.0.0.1). Each
// page streams for a minute in real time while the window paints and the X
// server receives every picture:
//
//   connected idle      the summary page, connected, nothing streaming
//   live table          eight sensors of the engine ECU
//   sensor graph        four sensors (load, coolant, engine speed, speed)
//   graph grid          four cells (engine speed, speed, load, oxygen sensor)
//   histogram           the engine speed
//   data log            the adapter traffic log, full (its 10,000 messages:
//                       topped up with a polling session's traffic), in
//                       view and followed, connected, nothing streaming
//
// The figure of a page is the process's own CPU time (every thread: the GUI,
// the pollers, the bus) over the wall time, in % of one core; the simulator
// and the X server run in processes of their own and are not counted. Each
// page is printed beside the idle figure and its budget (within / over), and
// with the GUI thread's own share, to the nanosecond: on a busy machine the
// bus threads' figure wanders by more than a page at rest costs.
//
// It is a timing, run by hand on a quiet machine, not by the test suites:
//
//   build/benchmarks/bench_livepages                 # a minute a page
//   build/benchmarks/bench_livepages --seconds 10    # a shorter look
//   build/benchmarks/bench_livepages --page graph    # pages whose name holds "graph"
//   build/benchmarks/bench_livepages --threads       # and where the CPU goes: by
//                                                    # thread, repaints, widgets painted
//
// Settings, data and keyring live in a temporary folder: the user's own are
// never read or changed.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFuture>
#include <QPushButton>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QtConcurrent/QtConcurrentRun>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fakesecretstore.h"
#include "mainwindow/mainview.h"
#include "obd/framework/messagedatamodel.h"
#include "obd/services/itroubleshootingservice.h"
#include "pages/livedata/graphgridview.h"
#include "pages/livedata/gridplotwidget.h"
#include "pages/livedata/histogramview.h"
#include "pages/livedata/sensorgraphview.h"
#include "pages/livedata/sensorview.h"
#include "pages/summary/summaryview.h"
#include "pages/troubleshoot/datalogview.h"
#include "pagetestcontroller.h"
#include "platform/platformhooks.h"
#include "services/connectivitymanager.h"
#include "services/settings/localsettings.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/ivehiclemanager.h"
#include "services/vehicles/vehicledescriptor.h"
#include "transport/connectionfailure.h"
#include "transport/connectionmethod.h"
#include "transport/iconnectionoptions.h"
#include "transport/tcpdevicemodel.h"
#include "troublecodedatabase.h"
#include "tvn/donglerepository.h"
#include "ui/plot/plot.h"
#include "ui/plot/plotwidget.h"
#include "ui/style/resources.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/selectionwidget.h"
#include "widgetlookup.h"

namespace {

using namespace torvane;

// The simulated car's VIN: the profile below is made current on connecting.
const char* const kVin = "WVWZZZ1KZBW123456";
const obd::EcuId kEngine = 0x7E8;

// A child process this program started, ended by its own id.
struct Child {
    pid_t pid = -1;

    bool start(const std::vector<std::string>& arguments)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            // Ends with this program, however it ends; quiet, its chatter is
            // not the benchmark's output.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        return pid > 0;
    }
    ~Child()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

double seconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A port of 127.0.0.1 that nothing listens on right now.
uint16_t freePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    uint16_t port = 0;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (s >= 0)
        close(s);
    return port;
}

bool listening(uint16_t port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (s >= 0)
        close(s);
    return ok;
}

bool exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// Waits (without spinning) until the condition holds; whether it did.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        if (condition())
            return true;
        usleep(20000);
    }
    return false;
}

// Runs the event loop for this long.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the condition holds (checked every 50 ms).
bool runUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > timeoutMs)
            return false;
        runFor(50);
    }
    return true;
}

// CPU ticks (user and system) of each live thread of the process, by thread id.
std::map<std::string, std::pair<std::string, long>> threadTicks()
{
    std::map<std::string, std::pair<std::string, long>> ticks;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return ticks;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string folder = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream statFile(folder + "/stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        const size_t open = stat.find('(');
        const size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        long utime = 0;
        long stime = 0;
        // After the name: state is the 3rd field of the line, utime the 14th, stime the 15th.
        for (int index = 3; index <= 15 && fields >> field; ++index) {
            if (index == 14)
                utime = std::atol(field.c_str());
            if (index == 15)
                stime = std::atol(field.c_str());
        }
        ticks[entry->d_name] = {stat.substr(open + 1, close - open - 1), utime + stime};
    }
    closedir(tasks);
    return ticks;
}

// Whether each page's line is followed by its CPU by thread name, the
// window's repaints a second and the widgets painted in them.
bool g_byThread = false;
// Those lines of the last measurement.
std::string g_breakdown;

void addLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void addLine(const char* format, ...)
{
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    g_breakdown += line;
}

// Counts the window's repaints (each one paints what was marked and sends it
// to the X server).
class RepaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            ++count;
        if (event->type() == QEvent::Paint) {
            // A view's viewport is a plain widget: it goes by its view's name.
            const QObject* owner = watched->parent();
            std::string name = watched->metaObject()->className();
            if (name == "QWidget" && owner)
                name = std::string(owner->metaObject()->className()) + " viewport";
            ++paints[name];
        }
        return false;
    }
    long count = 0;
    std::map<std::string, long> paints;
};
RepaintCounter* g_repaints = nullptr;

// % of one core the GUI thread took in the last cpuOver.
double g_guiThread = 0.0;

// % of one core the process took while the event loop ran for this long.
double cpuOver(int ms)
{
    const auto before = threadTicks();
    const long repaints = g_repaints ? g_repaints->count : 0;
    const auto paints = g_repaints ? g_repaints->paints : std::map<std::string, long>();
    const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double gui = seconds(CLOCK_THREAD_CPUTIME_ID);
    const double wall = seconds(CLOCK_MONOTONIC);
    runFor(ms);
    const double elapsed = seconds(CLOCK_MONOTONIC) - wall;
    const double total = 100.0 * (seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) / elapsed;
    g_guiThread = 100.0 * (seconds(CLOCK_THREAD_CPUTIME_ID) - gui) / elapsed;
    if (g_byThread) {
        std::map<std::string, std::pair<int, long>> byName;
        for (const auto& [tid, after] : threadTicks()) {
            const auto earlier = before.find(tid);
            auto& [count, ticks] = byName[after.first];
            ++count;
            ticks += after.second - (earlier == before.end() ? 0 : earlier->second.second);
        }
        const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
        g_breakdown.clear();
        if (g_repaints)
            addLine("    %-34s %7.1f\n", "window repaints a second",
                    static_cast<double>(g_repaints->count - repaints) / elapsed);
        for (const auto& [name, count] : g_repaints ? g_repaints->paints : std::map<std::string, long>()) {
            const auto earlier = paints.find(name);
            const long painted = count - (earlier == paints.end() ? 0 : earlier->second);
            // Widgets painted now and then (a button's state at the start) say nothing.
            if (static_cast<double>(painted) / elapsed >= 0.5)
                addLine("      %-32s %7.1f paints a second\n", name.c_str(), static_cast<double>(painted) / elapsed);
        }
        for (const auto& [name, figures] : byName) {
            if (figures.second > 0)
                addLine("    %-34s %7.2f %% of a core (%d threads)\n", name.c_str(),
                        100.0 * figures.second / tick / elapsed, figures.first);
        }
    }
    return total;
}

class Bench {
public:
    Bench(MainView& window, std::shared_ptr<tvn::DongleRepository> adapter, int measureMs)
        : m_window(window)
        , m_adapter(std::move(adapter))
        , m_measureMs(measureMs)
    {
    }

    enum Side { Summary, TroubleCodes, Diagnostics, Monitoring, Extras };

    void showSide(Side side)
    {
        m_window.findChild<QToolBar*>()->actions().at(side)->trigger();
        runFor(200);
    }
    void showTab(QWidget* tab)
    {
        for (QTabWidget* tabs : m_window.findChildren<QTabWidget*>()) {
            if (tabs->indexOf(tab) >= 0)
                tabs->setCurrentWidget(tab);
        }
        runFor(200);
    }
    // Presses Start once it is on, lets the page settle, measures, then Stop.
    double stream(QWidget* page)
    {
        QPushButton* start = test::findButton(page, torvane::tr(TXT_Start));
        QPushButton* stop = test::findButton(page, torvane::tr(TXT_Stop));
        if (!start || !stop || !runUntil([start] { return start->isEnabled(); }, 20000)) {
            std::fprintf(stderr, "the page's Start button did not come on\n");
            return -1.0;
        }
        start->click();
        runFor(kSettleMs);
        const double cpu = cpuOver(m_measureMs);
        if (stop->isEnabled())
            stop->click();
        runFor(1000);
        return cpu;
    }

    double idle()
    {
        showSide(Summary);
        runFor(kSettleMs);
        return cpuOver(m_measureMs);
    }

    double liveTable()
    {
        showSide(Monitoring);
        auto* page = m_window.findChild<SensorView*>();
        showTab(page);
        auto* table = page->findChild<CTreeWidget*>();
        if (!runUntil([table] { return table->topLevelItemCount() == 8; }, 20000))
            std::fprintf(stderr, "the live table shows %d sensors, not 8\n", table->topLevelItemCount());
        return stream(page);
    }

    double sensorGraph()
    {
        showSide(Monitoring);
        auto* page = m_window.findChild<SensorGraphView*>();
        showTab(page);
        auto* plot = page->findChild<PlotWidget*>();
        if (!runUntil([plot] { return plot->seriesCount() == 4; }, 20000))
            std::fprintf(stderr, "the sensor graph shows %d series, not 4\n", plot->seriesCount());
        QElapsedTimer streamed;
        streamed.start();
        const double cpu = stream(page);
        // The rate the curves were fed at (every sample of the run is still
        // kept: the plot keeps 70 s).
        size_t samples = 0;
        for (const int uid : {40, 50, 120, 130}) {
            if (const auto series = plot->series(uid))
                samples += series->samples().size();
        }
        m_note = "  (" + std::to_string(static_cast<int>(samples * 1000.0 / streamed.elapsed())) +
                 " samples/s over the four curves)";
        return cpu;
    }

    double graphGrid()
    {
        showSide(Monitoring);
        auto* page = m_window.findChild<GraphGridView*>();
        showTab(page);
        const QString choices[] = {"Engine RPM [RPM]", "Vehicle Speed Sensor [km/h]", "Calculated engine load [%]",
                                   "Bank 1 - Sensor 1 (O2S)"};
        runUntil([page] { return page->cells().at(0)->selection()->findChild<QComboBox*>()->count() > 1; }, 20000);
        for (int index = 0; index < page->cells().size() && index < 4; ++index) {
            GridPlotWidget* cell = page->cells().at(index);
            auto* box = cell->selection()->findChildren<QComboBox*>().at(0);
            box->setCurrentIndex(box->findText(choices[index]));
            if (!runUntil([cell] { return cell->uid() != -1; }, 20000))
                std::fprintf(stderr, "grid cell %d has no sensor\n", index);
        }
        return stream(page);
    }

    double histogram()
    {
        showSide(Monitoring);
        auto* page = m_window.findChild<HistogramView*>();
        showTab(page);
        auto* box = page->findChildren<QComboBox*>().at(0);
        runUntil([box] { return box->findData(0x0C) >= 0; }, 20000);
        box->setCurrentIndex(box->findData(0x0C));
        runFor(500);
        return stream(page);
    }

    double dataLog()
    {
        // The log as a long polling session leaves it: full.
        const std::size_t cap = tvn::DongleRepository::MESSAGE_LOG_CAPACITY;
        obd::ITroubleshootingServiceObserver& observer = *m_adapter;
        for (std::size_t n = m_adapter->getMessages().size(); n < cap; ++n) {
            observer.onLogEntryAdded(std::make_shared<obd::MessageDataModel>("12:34:56", static_cast<int>(n % 2),
                                                                             n % 2 ? "010C" : "7E8 04 41 0C 1A F8"));
        }
        showSide(Extras);
        auto* page = m_window.findChild<DataLogView*>();
        showTab(page);
        QAbstractItemModel* rows = page->findChild<QTreeView*>()->model();
        if (!runUntil([rows, cap] { return rows->rowCount() == static_cast<int>(cap); }, 20000))
            std::fprintf(stderr, "the data log shows %d rows, not %zu\n", rows->rowCount(), cap);
        runFor(kSettleMs);
        // What the adapter link logged meanwhile (the page shows it as it comes).
        const auto next = [this] {
            return m_adapter->getMessagesSince(std::numeric_limits<std::uint64_t>::max()).start;
        };
        const std::uint64_t before = next();
        const double cpu = cpuOver(m_measureMs);
        m_note = "  (" + std::to_string(rows->rowCount()) + " rows, " + std::to_string(next() - before) +
                 " logged meanwhile)";
        return cpu;
    }

    // What the last page adds to its line.
    std::string m_note;

private:
    static constexpr int kSettleMs = 3000;
    MainView& m_window;
    std::shared_ptr<tvn::DongleRepository> m_adapter;
    int m_measureMs;
};

struct PageRun {
    const char* name;
    double budget;
    double (Bench::*run)();
};

void usage()
{
    std::fprintf(stderr, "usage: bench_livepages [--seconds N] [--page TEXT]... [--threads]\n"
                         "  --seconds N   measure each page for N seconds (60)\n"
                         "  --page TEXT   only the pages whose name holds TEXT (the idle figure always)\n"
                         "  --threads     also each page's CPU by thread name\n");
}

} // namespace

int main(int argc, char** argv)
{
    int measureSeconds = 60;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--seconds" && i + 1 < argc) {
            measureSeconds = std::atoi(argv[++i]);
        } else if (argument == "--page" && i + 1 < argc) {
            only.emplace_back(argv[++i]);
        } else if (argument == "--threads") {
            g_byThread = true;
        } else {
            usage();
            return 2;
        }
    }
    if (measureSeconds < 1) {
        usage();
        return 2;
    }

    // Settings, data and keyring of their own, under a temporary home.
    char homeTemplate[] = "/tmp/bench_livepages.XXXXXX";
    const char* home = mkdtemp(homeTemplate);
    if (!home) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("HOME", home, 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        setenv(variable, home, 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);

    // The X server on the first free display from :90.
    int display = 90;
    while (exists("/tmp/.X" + std::to_string(display) + "-lock") ||
           exists("/tmp/.X11-unix/X" + std::to_string(display)))
        ++display;
    Child xserver;
    if (!xserver.start({TORVANE_XVFB, ":" + std::to_string(display), "-screen", "0", "1366x768x24", "-nolisten", "tcp",
                        "-noreset"}) ||
        !waitFor([&] { return exists("/tmp/.X11-unix/X" + std::to_string(display)); }, 10000)) {
        std::fprintf(stderr, "Xvfb did not start on :%d\n", display);
        return 1;
    }
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    // The simulated car in a process of its own: its CPU is not the program's.
    const uint16_t port = freePort();
    Child simulator;
    if (port == 0 || !simulator.start({TORVANE_ELMSIM, "--tcp", std::to_string(port), "petrol_can"}) ||
        !waitFor([&] { return listening(port); }, 10000)) {
        std::fprintf(stderr, "the simulator did not listen on 127.0.0.1:%u\n", port);
        return 1;
    }

    LocalSettings::setSecretStoreFactory([] { return std::make_unique<test::FakeSecretStore>(); });
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OBD Torvane"));
    initResources();
    registerApplicationFonts();
    loadLanguage(0); // English: the pages' buttons are found by their texts
    obd::test::loadTroubleCodeDatabase();
    applyTheme(1);
    app.setStyleSheet(programStyleSheet(false));
    RepaintCounter repaints;
    if (g_byThread) {
        g_repaints = &repaints;
        app.installEventFilter(&repaints);
    }

    int exitCode = 0;
    {
        auto controller = std::make_shared<test::PageTestController>();
        auto options = controller->connectionOptions();
        options->setBus(obd::CONNECTION_METHOD_WIFI);
        options->setTcpDevice(std::make_shared<TcpDeviceModel>("127.0.0.1", port));
        // The profile of the simulated car: the table's eight sensors (load,
        // coolant, intake pressure, engine speed, speed, intake temperature,
        // air flow, throttle) and the graph's four (load, coolant, engine
        // speed, speed).
        auto vehicle = std::make_shared<VehicleDescriptor>("Bench car", "BENCH-1", kVin, "2011", "");
        std::vector<obd::ParameterIdentifier::Id> table;
        for (const int pid : {0x04, 0x05, 0x0B, 0x0C, 0x0D, 0x0F, 0x10, 0x11})
            table.push_back(static_cast<obd::ParameterIdentifier::Id>(pid));
        vehicle->setSensors({{kEngine, table}});
        vehicle->setGraph({{kEngine, {40, 50, 120, 130}}});
        controller->vehicleManager()->saveVehicle(vehicle, false);

        MainView window(controller);
        window.resize(1280, 720);
        window.show();
        runFor(500);

        QFuture<std::shared_ptr<ConnectionFailure>> attempt =
            QtConcurrent::run(QThreadPool::globalInstance(), &connectTask, controller->connectivityManager());
        if (!runUntil([&] { return attempt.isFinished(); }, 30000) || attempt.result() ||
            !runUntil([&] { return controller->vehicleManager()->currentVehicleId() == "BENCH-1"; }, 20000)) {
            std::fprintf(stderr, "the program did not connect to the simulator\n");
            exitCode = 1;
        } else {
            Bench bench(window, controller->dongleRepository(), measureSeconds * 1000);
            const PageRun pages[] = {
                {"live table, 8 sensors", 2.0, &Bench::liveTable},
                {"sensor graph, 4 sensors", 3.0, &Bench::sensorGraph},
                {"graph grid, 4 cells", 3.0, &Bench::graphGrid},
                {"histogram", 3.0, &Bench::histogram},
                // Nothing streams: no more than the summary at rest.
                {"data log, full, idle", 0.5, &Bench::dataLog},
            };
            std::printf("CPU of the program in %% of one core, %d s a page (Xvfb 1366x768, window 1280x720)\n",
                        measureSeconds);
            const double idle = bench.idle();
            const double idleGui = g_guiThread;
            const auto verdict = [](double value, double budget) {
                return value < 0.0 ? "failed" : value <= budget ? "within" : "over";
            };
            std::printf("%-28s %7s %7s %7s %7s\n", "page", "cpu %", "budget", "", "gui %");
            std::printf("%-28s %7.2f %7.2f %7s %7.3f\n", "connected idle, summary", idle, 0.5, verdict(idle, 0.5),
                        idleGui);
            std::printf("%s", g_breakdown.c_str());
            std::fflush(stdout);
            for (const PageRun& page : pages) {
                bool wanted = only.empty();
                for (const std::string& text : only)
                    wanted = wanted || std::string(page.name).find(text) != std::string::npos;
                if (!wanted)
                    continue;
                bench.m_note.clear();
                const double cpu = (bench.*page.run)();
                std::printf("%-28s %7.2f %7.2f %7s %7.3f   (idle %.2f, gui %.3f)%s\n", page.name, cpu, page.budget,
                            verdict(cpu, page.budget), g_guiThread, idle, idleGui, bench.m_note.c_str());
                std::printf("%s", g_breakdown.c_str());
                std::fflush(stdout);
                if (cpu < 0.0)
                    exitCode = 1;
            }
        }
        QFuture<void> close =
            QtConcurrent::run(QThreadPool::globalInstance(), &disconnectTask, controller->connectivityManager());
        runUntil([&] { return close.isFinished(); }, 10000);
        QThreadPool::globalInstance()->waitForDone(10000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QDir(QString::fromLocal8Bit(home)).removeRecursively();
    return exitCode;
}
