// Cost of the live plot: a 900×400 plot widget shown on the offscreen
// platform, four series each fed 33 samples a second (the adapter's full
// rate), a 60-second window, refreshed and painted 20 times a second as the
// sensor graph page does. The time of day is simulated, so hours of feeding
// take minutes. Each iteration is one refresh period: 50 ms of samples, the
// refresh and the paint the event loop then does.
//
// Arguments: minutes fed at full rate before measuring (10, and 480 for the
// eight-hour run).
//
// Counters:
//   rss_kb          resident set size after feeding and measuring (/proc/self/statm)
//   scene_items     items in the plot scene (curves, frame, grid)
//   kept_samples    samples kept by the four series together
//
// Budgets: at most 2.5 ms CPU per refresh (5 % of one core); after eight
// hours the same within 10 % and resident memory within 2 MB of the
// 10-minute figure.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsScene>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "plot/plot.h"
#include "plot/plotclock.h"
#include "plot/plotwidget.h"

using namespace torvane;

namespace {

constexpr int kRatePerSeries = 33;
constexpr int kRefreshMs = 50;
constexpr int kSeries = 4;

long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class Feeder {
public:
    Feeder()
    {
        PlotClock::setSource([this] { return m_now; });
        m_widget.setTimeWindow(60);
        m_widget.setDarkMode(false);
        const QColor colours[] = {QColor(0, 87, 177), Qt::darkGreen, Qt::darkMagenta, Qt::darkRed};
        for (int i = 0; i < kSeries; ++i) {
            auto item = std::make_shared<PlotItemViewModel>();
            item->uid = 120 + i * 10;
            item->label = QStringLiteral("Series %1").arg(i + 1);
            item->minimum = 0;
            item->maximum = 8000;
            item->color = colours[i];
            m_widget.addSeries(item);
        }
        m_widget.resize(900, 400);
        m_widget.show();
        QApplication::processEvents();
    }
    ~Feeder() { PlotClock::setSource({}); }

    // One refresh period of samples: the clock moves in 1 ms steps.
    void feedPeriod()
    {
        for (int ms = 0; ms < kRefreshMs; ++ms) {
            m_now = m_now.addMSecs(1);
            ++m_elapsedMs;
            // 33 samples a second per series, spread evenly.
            if ((m_elapsedMs * kRatePerSeries) % 1000 < kRatePerSeries) {
                const double t = m_elapsedMs / 1000.0;
                for (int i = 0; i < kSeries; ++i) {
                    auto sample = std::make_shared<PlotDataModel>();
                    sample->time = m_now;
                    sample->value = 2500 + 1500 * std::sin(t / (3 + i));
                    m_widget.addSample(120 + i * 10, sample);
                }
            }
        }
    }

    void refreshAndPaint()
    {
        // The paint the event loop does after a refresh: the changed curves.
        m_widget.refresh();
        QApplication::processEvents();
    }

    PlotWidget& widget() { return m_widget; }

private:
    QTime m_now = QTime(7, 0);
    long long m_elapsedMs = 0;
    PlotWidget m_widget;
};

void BM_PlotRefresh(benchmark::State& state)
{
    Feeder feeder;
    const long periods = state.range(0) * 60L * 1000 / kRefreshMs;
    for (long i = 0; i < periods; ++i) {
        feeder.feedPeriod();
        if (i % 20 == 0) {
            feeder.refreshAndPaint(); // once a simulated second keeps the warm-up short
        }
    }
    for (auto _ : state) {
        feeder.feedPeriod();
        feeder.refreshAndPaint();
    }
    std::size_t kept = 0;
    for (int i = 0; i < kSeries; ++i) {
        kept += feeder.widget().series(120 + i * 10)->samples().size();
    }
    state.counters["rss_kb"] = static_cast<double>(residentKb());
    state.counters["scene_items"] = static_cast<double>(feeder.widget().scene()->items().size());
    state.counters["kept_samples"] = static_cast<double>(kept);
}
BENCHMARK(BM_PlotRefresh)->Arg(10)->Arg(480)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
