// Cost of one redraw of the histogram page's drawing with 100,000 values on
// an 800×400 plot (offscreen platform): the range scan, the binning of every
// value, the bars and count labels made anew, and the paint the event loop
// then does. Each iteration adds one value, as sampling does.
//
//   BM_HistogramRedraw   one value appended to 100,000 (a noisy ramp with a
//                        few outliers), setValues and the paint
//
// Counters:
//   cpu_ms_per_redraw   CPU per redraw (the measured loop)
//   cpu_ms_set_values   of which the binning and the new scene items
//   bins                bins of the value axis
//
// Budget: at most 5 ms CPU per redraw (RelWithDebInfo).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <time.h>

#include <cmath>
#include <cstdlib>

#include "pages/livedata/histogramwidget.h"
#include "quietoffscreen.h"
#include "ui/plot/plotview.h"

using namespace torvane;

namespace {

constexpr int kValues = 100000;

double processCpuSeconds()
{
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
}

double valueAt(int i)
{
    return 1500.0 + 1200.0 * std::sin(i / 700.0) + 80.0 * std::sin(i * 1.7) + (i % 997 == 0 ? 4000.0 : 0.0);
}

void BM_HistogramRedraw(benchmark::State& state)
{
    HistogramWidget widget;
    widget.setDarkMode(false);
    widget.setCountLabelsVisible(true);
    widget.show();
    QApplication::processEvents();
    widget.setSensor(QStringLiteral("Engine RPM [RPM]"), 0, 16384);

    QList<qreal> values;
    values.reserve(kValues + 100000);
    for (int i = 0; i < kValues; ++i)
        values.append(valueAt(i));
    widget.setValues(values);
    QApplication::processEvents();
    // The plot area itself 800×400 once the count axis is as wide as its
    // labels: the widget adds its margins and axes.
    for (int pass = 0; pass < 3; ++pass) {
        widget.setFixedSize(widget.width() + 800 - widget.view()->width(),
                            widget.height() + 400 - widget.view()->height());
        QApplication::processEvents();
    }

    int i = kValues;
    double redrawSeconds = 0.0;
    const double start = processCpuSeconds();
    for (auto _ : state) {
        values.append(valueAt(i++));
        const double before = processCpuSeconds();
        widget.setValues(values);
        redrawSeconds += processCpuSeconds() - before;
        QApplication::processEvents();
    }
    state.counters["cpu_ms_set_values"] = 1000.0 * redrawSeconds / static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_redraw"] =
        1000.0 * (processCpuSeconds() - start) / static_cast<double>(state.iterations());
    state.counters["bins"] = widget.binCount();
    state.counters["plot_width"] = widget.view()->width();
    state.counters["plot_height"] = widget.view()->height();
    state.counters["widget_width"] = widget.width();
}
BENCHMARK(BM_HistogramRedraw)->Iterations(200)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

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
