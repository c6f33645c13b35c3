// The program's start when the web service cannot be reached: the program's
// application object (splash screen, resources, the life-cycle request, then
// the application controller and the main window) on the offscreen platform,
// with a first-run settings store in memory and the API's base URL on a
// closed port of 127.0.0.1, so the request is refused at once. The window is
// due when the splash has been up for its minimum of 1500 ms. The controller,
// the main window and its pages are made, hidden, once the state is known,
// and the pages' deferred set-up runs while the splash stays: what is left
// past the minimum is the show, the layout and the first paint.
//
//   BM_StartUnreachable  each iteration is one start, from the application
//                        object's construction until the main window has
//                        painted and the start has said it is loaded, and
//                        its end
//
// Counters, each past the splash minimum (means over the iterations, and
// the worst):
//   show_late_ms, show_late_max_ms       the main window's show (made, with
//                                        the controller, and shown)
//   paint_late_ms, paint_late_max_ms     its first paint: the window on screen
//   loaded_late_ms, loaded_late_max_ms   the start's loaded signal, sent when
//                                        the splash has finished (its wait
//                                        for the window runs the event loop
//                                        and sleeps 10 ms a turn)
//
// Budget: the main window on screen at most 200 ms after the splash minimum
// (paint_late_max_ms ≤ 200, RelWithDebInfo).

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/app.h"
#include "mainwindow/mainview.h"
#include "memorysettings.h"
#include "obd/services/iobdtorvane.h"
#include "services/constants.h"

using namespace torvane;

namespace {

// A port of 127.0.0.1 that nothing listens on: bound by the system's choice,
// then closed.
int closedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 9;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 9;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// Notes the first paint of any widget of the main window.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(App& app)
        : m_app(app)
    {
    }
    qint64 shownAt = -1;
    qint64 paintedAt = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_app.mainView() || !watched->isWidgetType())
            return false;
        if (shownAt < 0 && event->type() == QEvent::Show && watched == m_app.mainView())
            shownAt = m_app.sinceSplashStart();
        if (paintedAt < 0 && event->type() == QEvent::Paint &&
            static_cast<QWidget*>(watched)->window() == m_app.mainView())
            paintedAt = m_app.sinceSplashStart();
        return false;
    }

private:
    App& m_app;
};

char g_name[] = "bench_startup";
char* g_argv[] = {g_name, nullptr};

void BM_StartUnreachable(benchmark::State& state)
{
    double showLate = 0;
    double showLateMax = 0;
    double paintLate = 0;
    double paintLateMax = 0;
    double loadedLate = 0;
    double loadedLateMax = 0;
    int failures = 0;
    for (auto _ : state) {
        int argc = 1;
        auto settings = std::make_shared<obd::test::MemorySettings>();
        auto facade = obd::ObdTorvaneBuilder::create(settings);
        qint64 loadedAt = -1;
        qint64 shownAt = -1;
        qint64 paintedAt = -1;
        {
            App app(argc, g_argv, settings, facade);
            setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
            PaintWatch watch(app);
            app.installEventFilter(&watch);
            QObject::connect(&app, &App::loaded, &app, [&] { loadedAt = app.sinceSplashStart(); });
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while ((loadedAt < 0 || watch.paintedAt < 0) && std::chrono::steady_clock::now() < end) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            shownAt = watch.shownAt;
            paintedAt = watch.paintedAt;
            app.removeEventFilter(&watch);
        }
        setApiBaseUrl(QString());
        if (loadedAt < 0 || shownAt < 0 || paintedAt < 0) {
            ++failures;
            continue;
        }
        const auto note = [](qint64 at, double& total, double& worst) {
            const double late = static_cast<double>(at - App::kSplashMinimumMs);
            total += late;
            worst = std::max(worst, late);
        };
        note(shownAt, showLate, showLateMax);
        note(paintedAt, paintLate, paintLateMax);
        note(loadedAt, loadedLate, loadedLateMax);
    }
    const double starts = static_cast<double>(state.iterations() - failures);
    if (failures > 0)
        state.SkipWithError("a start showed no painted window within 10 s");
    if (starts > 0) {
        state.counters["show_late_ms"] = showLate / starts;
        state.counters["show_late_max_ms"] = showLateMax;
        state.counters["paint_late_ms"] = paintLate / starts;
        state.counters["paint_late_max_ms"] = paintLateMax;
        state.counters["loaded_late_ms"] = loadedLate / starts;
        state.counters["loaded_late_max_ms"] = loadedLateMax;
    }
}
BENCHMARK(BM_StartUnreachable)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
