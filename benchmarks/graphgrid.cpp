// Cost of one redraw tick of the graph grid: the page's four cells (a 2×2
// grid of 1366×680 on the offscreen platform, as the program lays them out),
// each showing one series with 30 seconds of samples at 33 a second (the
// adapter's full rate), redrawn as the page's 50 ms timer does. The time of
// day is simulated, so the samples come at once.
//
//   BM_GridRedrawTick   each iteration is one tick: 50 ms of samples for the
//                       four cells, the refresh of every cell and the paint
//                       the event loop then does
//
// Counters:
//   cpu_ms_per_tick   CPU per tick (the measured loop)
//   kept_samples      samples kept by the four cells together
//
// Budget: at most 5 ms CPU per tick (RelWithDebInfo).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGridLayout>

#include <time.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "pages/livedata/graphgridviewmodel.h"
#include "pages/livedata/gridplotwidget.h"
#include "quietoffscreen.h"
#include "ui/plot/plot.h"
#include "ui/plot/plotclock.h"
#include "ui/plot/plotwidget.h"

using namespace torvane;

namespace {

constexpr int kRatePerSeries = 33;
constexpr int kTickMs = 50;
constexpr int kCells = 4;
constexpr int kWindowSeconds = 30;

double processCpuSeconds()
{
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
}

class Grid {
public:
    Grid()
    {
        PlotClock::setSource([this] { return m_now; });
        auto* layout = new QGridLayout(&m_grid);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (int index = 0; index < kCells; ++index) {
            auto* cell = new GridPlotWidget(kWindowSeconds, index < 2 ? 16 : 4, index < 2 ? 4 : 16, &m_grid);
            cell->setDarkMode(false);
            auto item = std::make_shared<PlotItemViewModel>();
            item->uid = 120 + index * 10;
            item->minimum = 0;
            item->maximum = 8000;
            item->color = GraphGridViewModel::plotColor(index);
            cell->setPlotItem(item);
            layout->addWidget(cell, index / 2, index % 2);
            m_cells[index] = cell;
        }
        m_grid.resize(1366, 680);
        m_grid.show();
        QApplication::processEvents();
    }
    ~Grid() { PlotClock::setSource({}); }
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    // One tick of samples: the clock moves in 1 ms steps.
    void feedTick()
    {
        for (int ms = 0; ms < kTickMs; ++ms) {
            m_now = m_now.addMSecs(1);
            ++m_elapsedMs;
            if ((m_elapsedMs * kRatePerSeries) % 1000 < kRatePerSeries) {
                const double t = static_cast<double>(m_elapsedMs) / 1000.0;
                for (int i = 0; i < kCells; ++i) {
                    auto sample = std::make_shared<PlotDataModel>();
                    sample->time = m_now;
                    sample->value = 2500 + 1500 * std::sin(t / (3 + i)) + 200 * std::sin(t * (2 + i));
                    m_cells[i]->addData(sample);
                }
            }
        }
    }

    void redraw()
    {
        for (GridPlotWidget* cell : m_cells)
            cell->refresh();
        QApplication::processEvents();
    }

    std::size_t keptSamples() const
    {
        std::size_t kept = 0;
        for (GridPlotWidget* cell : m_cells)
            kept += cell->plot()->series(cell->uid())->samples().size();
        return kept;
    }

private:
    QTime m_now = QTime(12, 0);
    long long m_elapsedMs = 0;
    QWidget m_grid;
    GridPlotWidget* m_cells[kCells] = {};
};

void BM_GridRedrawTick(benchmark::State& state)
{
    Grid grid;
    // The window full, plus the margin the plots keep.
    for (int i = 0; i < (kWindowSeconds + 10) * 1000 / kTickMs; ++i) {
        grid.feedTick();
        if (i % 20 == 0)
            grid.redraw();
    }
    const double start = processCpuSeconds();
    for (auto _ : state) {
        grid.feedTick();
        grid.redraw();
    }
    state.counters["cpu_ms_per_tick"] =
        1000.0 * (processCpuSeconds() - start) / static_cast<double>(state.iterations());
    state.counters["kept_samples"] = static_cast<double>(grid.keptSamples());
}
BENCHMARK(BM_GridRedrawTick)->Iterations(400)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    quietOffscreenMessages();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
