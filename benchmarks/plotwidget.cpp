// Cost of the live plot: a 900×400 plot widget shown on the offscreen
// platform, four series each fed 33 samples a second (the adapter's full
// rate), a 60-second window, refreshed and painted 20 times a second as the
// sensor graph page does. The time of day is simulated, so hours of feeding
// take seconds; the eight-hour run goes through midnight. CPU time is the
// process's.
//
//   BM_PlotRefresh/10   fed 10 simulated minutes, then each iteration is one
//                       refresh period: 50 ms of samples, the refresh and the
//                       paint the event loop then does
//   BM_PlotRefresh/480  the same after eight simulated hours; on the way it
//                       also measures a minute of refreshes at minute 10 and
//                       the resident set there, to compare within one run
//   BM_PlotClearAdd     1,000 cycles of clear, four series added again, a
//                       second of samples, a refresh and a paint
//
// Counters:
//   cpu_ms_per_refresh        CPU per refresh period (the measured loop)
//   cpu_ms_per_refresh_10min  the same over one simulated minute at minute 10
//                             (480 only)
//   cpu_ratio_vs_10min        cpu_ms_per_refresh / cpu_ms_per_refresh_10min
//   rss_kb                    resident set after measuring (/proc/self/statm)
//   rss_10min_kb              resident set at minute 10 (480 only)
//   rss_growth_kb             rss_kb − rss_10min_kb (480 only)
//   scene_items               items in the plot scene (curves, frame, grid)
//   layout_columns            columns of the widget's grid layout
//   kept_samples              samples kept by the four series together
//   path_points               points of the four curves' paths as last drawn
//   scene_items_first/_last,
//   layout_columns_first/_last,
//   children_first/_last      after the first and the last clear/add cycle
//
// Budgets: at most 2.5 ms CPU per refresh (5 % of one core); after eight
// hours the same within 10 % (cpu_ratio_vs_10min at most 1.1) and resident
// memory within 2 MB of the 10-minute figure (rss_growth_kb at most 2048);
// scene items, layout columns and child widgets unchanged over the 1,000
// clear/add cycles.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGridLayout>

#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "processfigures.h"
#include "quietoffscreen.h"
#include "ui/plot/plot.h"
#include "ui/plot/plotclock.h"
#include "ui/plot/plotcurve.h"
#include "ui/plot/plotwidget.h"

using namespace torvane;

namespace {

constexpr int kRatePerSeries = 33;
constexpr int kRefreshMs = 50;
constexpr int kRefreshesPerSecond = 1000 / kRefreshMs;
constexpr int kSeries = 4;
constexpr int kFirstUid = 120;
constexpr int kUidStep = 10;

double processCpuSeconds()
{
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
}

class Feeder {
public:
    Feeder()
    {
        PlotClock::setSource([this] { return m_now; });
        m_widget.setTimeWindow(60);
        m_widget.setDarkMode(false);
        addSeries();
        m_widget.resize(900, 400);
        m_widget.show();
        QApplication::processEvents();
    }
    ~Feeder() { PlotClock::setSource({}); }
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    void addSeries()
    {
        const QColor colours[] = {QColor(0, 87, 177), Qt::darkGreen, Qt::darkMagenta, Qt::darkRed};
        for (int i = 0; i < kSeries; ++i) {
            auto item = std::make_shared<PlotItemViewModel>();
            item->uid = kFirstUid + i * kUidStep;
            item->label = QStringLiteral("Series %1").arg(i + 1);
            item->minimum = 0;
            item->maximum = 8000;
            item->color = colours[i];
            m_widget.addSeries(item);
        }
    }

    // One refresh period of samples: the clock moves in 1 ms steps.
    void feedPeriod()
    {
        for (int ms = 0; ms < kRefreshMs; ++ms) {
            m_now = m_now.addMSecs(1);
            ++m_elapsedMs;
            // 33 samples a second per series, spread evenly.
            if ((m_elapsedMs * kRatePerSeries) % 1000 < kRatePerSeries) {
                const double t = static_cast<double>(m_elapsedMs) / 1000.0;
                for (int i = 0; i < kSeries; ++i) {
                    auto sample = std::make_shared<PlotDataModel>();
                    sample->time = m_now;
                    sample->value = 2500 + 1500 * std::sin(t / (3 + i)) + 200 * std::sin(t * (2 + i));
                    m_widget.addSample(kFirstUid + i * kUidStep, sample);
                }
            }
        }
    }

    // The page's timer: a refresh, then the paint the event loop does.
    void refreshAndPaint()
    {
        m_widget.refresh();
        QApplication::processEvents();
    }

    // Feeds `minutes` simulated minutes. The plot is refreshed once a
    // simulated second and painted once a simulated minute, which keeps
    // hours of feeding short; the samples are trimmed as they come.
    void warmUp(long minutes)
    {
        const long periods = minutes * 60 * kRefreshesPerSecond;
        for (long i = 1; i <= periods; ++i) {
            feedPeriod();
            if (i % kRefreshesPerSecond == 0) {
                m_widget.refresh();
            }
            if (i % (60 * kRefreshesPerSecond) == 0) {
                QApplication::processEvents();
            }
        }
    }

    // CPU per refresh period over `periods` periods at the full rate.
    double cpuMsPerRefresh(int periods)
    {
        const double start = processCpuSeconds();
        for (int i = 0; i < periods; ++i) {
            feedPeriod();
            refreshAndPaint();
        }
        return 1000.0 * (processCpuSeconds() - start) / periods;
    }

    PlotWidget& widget() { return m_widget; }
    long long elapsedMs() const { return m_elapsedMs; }

private:
    QTime m_now = QTime(20, 0);
    long long m_elapsedMs = 0;
    PlotWidget m_widget;
};

void reportShape(benchmark::State& state, Feeder& feeder)
{
    PlotWidget& widget = feeder.widget();
    std::size_t kept = 0;
    int pathPoints = 0;
    for (int i = 0; i < kSeries; ++i) {
        const auto plot = widget.series(kFirstUid + i * kUidStep);
        kept += plot->samples().size();
        pathPoints += plot->curve()->item()->path().elementCount();
    }
    state.counters["kept_samples"] = static_cast<double>(kept);
    state.counters["path_points"] = pathPoints;
    state.counters["scene_items"] = static_cast<double>(widget.scene()->items().size());
    state.counters["layout_columns"] = widget.gridLayout()->columnCount();
}

void BM_PlotRefresh(benchmark::State& state)
{
    const long minutes = state.range(0);
    Feeder feeder;
    constexpr long kFirstMinutes = 10;
    double cpuAt10 = 0.0;
    long rssAt10 = 0;
    if (minutes > kFirstMinutes) {
        // The 10-minute figures of this same widget, for the comparison.
        feeder.warmUp(kFirstMinutes);
        cpuAt10 = feeder.cpuMsPerRefresh(60 * kRefreshesPerSecond);
        rssAt10 = static_cast<long>(residentKb());
        feeder.warmUp(minutes - kFirstMinutes - 1);
    } else {
        feeder.warmUp(minutes);
    }
    const double cpuStart = processCpuSeconds();
    for (auto _ : state) {
        feeder.feedPeriod();
        feeder.refreshAndPaint();
    }
    const double cpuMs = 1000.0 * (processCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
    const long rss = static_cast<long>(residentKb());
    state.counters["cpu_ms_per_refresh"] = cpuMs;
    state.counters["rss_kb"] = static_cast<double>(rss);
    if (minutes > kFirstMinutes) {
        state.counters["cpu_ms_per_refresh_10min"] = cpuAt10;
        state.counters["cpu_ratio_vs_10min"] = cpuAt10 > 0.0 ? cpuMs / cpuAt10 : 0.0;
        state.counters["rss_10min_kb"] = static_cast<double>(rssAt10);
        state.counters["rss_growth_kb"] = static_cast<double>(rss - rssAt10);
    }
    state.counters["simulated_hours"] = static_cast<double>(feeder.elapsedMs()) / 3.6e6;
    reportShape(state, feeder);
}
BENCHMARK(BM_PlotRefresh)
    ->Arg(10)
    ->Arg(480)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2 * 60 * kRefreshesPerSecond) // two simulated minutes, after one warm-up
    ->MeasureProcessCPUTime();

void BM_PlotClearAdd(benchmark::State& state)
{
    Feeder feeder;
    PlotWidget& widget = feeder.widget();
    const auto cycle = [&] {
        widget.clear();
        feeder.addSeries();
        for (int i = 0; i < kRefreshesPerSecond; ++i) {
            feeder.feedPeriod();
        }
        feeder.refreshAndPaint();
    };
    cycle();
    const auto items = widget.scene()->items().size();
    const int columns = widget.gridLayout()->columnCount();
    const auto children = widget.children().size();
    for (auto _ : state) {
        cycle();
    }
    state.counters["scene_items_first"] = static_cast<double>(items);
    state.counters["scene_items_last"] = static_cast<double>(widget.scene()->items().size());
    state.counters["layout_columns_first"] = columns;
    state.counters["layout_columns_last"] = widget.gridLayout()->columnCount();
    state.counters["children_first"] = static_cast<double>(children);
    state.counters["children_last"] = static_cast<double>(widget.children().size());
    state.counters["rss_kb"] = static_cast<double>(residentKb());
}
BENCHMARK(BM_PlotClearAdd)->Iterations(1000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    quietOffscreenMessages();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
