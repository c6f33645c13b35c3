// The sensor graph view model over the real bridge, vehicle manager and
// connection against the simulated car (petrol_can) on 127.0.0.1.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "livepagetest.h"
#include "pagefixture.h"
#include "pages/livedata/histogrambarsitem.h"
#include "pages/livedata/histogramwidget.h"
#include "pages/livedata/livetimeofday.h"
#include "pages/livedata/sensorgraphviewmodel.h"
#include "platform/platformhooks.h"
#include "qstringprinter.h"
#include "services/connectivitymanager.h"
#include "services/vehicles/ivehiclemanager.h"
#include "tvn/parametermodel.h"
#include "tvn/parameterrepository.h"
#include "tvn/sensormodel.h"
#include "ui/plot/plot.h"
#include "ui/plot/plotcurve.h"
#include "ui/plot/plotlegend.h"
#include "ui/plot/plotview.h"
#include "ui/plot/plotwidget.h"
#include "ui/style/statuscolors.h"

using namespace torvane;
using namespace torvane::test;

namespace {

using Items = QList<std::shared_ptr<PlotItemViewModel>>;
using Sample = std::shared_ptr<PlotDataModel>;

// Builds a sensor without a car or a repository. The unit number is cast unchecked, so the cases
// below can pass 0 or a code that has no label.
std::shared_ptr<tvn::SensorModel> graphSensor(int uid, const std::string& description, int unit, int min, int max)
{
    return std::make_shared<tvn::SensorModel>(uid, description, MeasurementUnit(unit),
                                              std::make_shared<tvn::SensorLimits>(min, max), nullptr);
}

// Every series colour (the six of the table and the black past them) as the
// plot draws it: in the dark theme at 3:1 or more against what the plot shows
// behind it, in a shade of its own hue; in the light theme as the table has it.
// The histogram's bars likewise.
TEST(SeriesColours, StandOutFromTheDarkPlotInTheirOwnHue)
{
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyTheme(dark ? 2 : 1);
        PlotWidget plot;
        plot.setDarkMode(dark);
        plot.resize(900, 400);
        plot.show();
        QApplication::processEvents();
        // Taken from the painted widget while the plot has no series yet, so no curve can cover
        // the sampled pixel. The check after it ties this pixel to the palette's Base colour.
        const QColor background = plot.view()->grab().toImage().pixelColor(3, 3);
        EXPECT_EQ(background, plot.view()->viewport()->palette().color(QPalette::Base));
        for (int index = 0; index <= 6; ++index) {
            auto item = std::make_shared<PlotItemViewModel>();
            item->uid = index;
            item->color = plotItemColor(index);
            plot.addSeries(item);
            const QColor drawn = plot.series(index)->legend()->color();
            // Legend and curve must share one colour, or the legend would point at the wrong line.
            EXPECT_EQ(plot.series(index)->curve()->color(), drawn) << index;
            if (!dark) {
                EXPECT_EQ(drawn, item->color) << index;
                continue;
            }
            EXPECT_GE(contrastRatio(drawn, background), 3.0) << index << " " << drawn.name().toStdString();
            // The widget's own background counts as well as the canvas, and the two may differ.
            EXPECT_GE(contrastRatio(drawn, plot.palette().color(plot.backgroundRole())), 3.0) << index;
            // Black has no hue and Qt reports -1 for it, so index 6 passes if it is drawn in some
            // grey or white, but not if it gains a tint.
            EXPECT_EQ(drawn.hslHue(), item->color.hslHue()) << index;
            EXPECT_GE(drawn.lightness(), item->color.lightness()) << index;
        }

        HistogramWidget histogram;
        histogram.setDarkMode(dark);
        histogram.resize(900, 400);
        histogram.show();
        histogram.redraw();
        const QColor bars = histogram.barsItem()->brush().color();
        EXPECT_EQ(histogram.legend()->color(), bars);
        if (dark) {
            EXPECT_GE(contrastRatio(bars, histogram.view()->grab().toImage().pixelColor(3, 3)), 3.0);
            // Hue of the light theme's bar blue: the largest part is blue, so 60 * (4 - 87 / 177),
            // about 210 degrees. The dark theme may change the shade but not this number.
            EXPECT_EQ(bars.hslHue(), QColor(0, 87, 177).hslHue());
        } else {
            EXPECT_EQ(bars, QColor(0, 87, 177));
        }
    }
    // The theme applies to the whole application. The checks above are EXPECTs, which do not leave
    // the test, so this line is reached after a failed one too and later tests start in the light
    // theme.
    applyTheme(1);
}

// Runs both makePlotItem overloads over one table of cases. They must agree on uid and range; the
// label is what only the overload with the parameter fills in.
TEST(MakePlotItem, LabelsRangesAndColours)
{
    struct Case {
        int sensors; // of the parameter
        int unit;
        int min, max;
        QString label;
        int minimum, maximum;
    };
    // Unit 0 leaves the brackets out, and a second sensor in the parameter adds the description of
    // the graphed one. Odd limits can widen to the next even number: 5 to 10 becomes 4 to 10 and
    // -20 to -5 becomes -20 to -4, while 0 to 1 stays as it is.
    const Case cases[] = {
        {1, 1, 0, 8000, "Engine RPM [RPM]", 0, 8000},
        {1, 0, 5, 10, "Engine RPM", 4, 10},
        {1, 11, -20, -5, "Engine RPM [°C]", -20, -4},
        {1, 10, -100, 100, "Engine RPM [%]", -100, 100},
        {1, 10, 0, 0, "Engine RPM [%]", 0, 0},
        // A unit code without a label keeps its brackets.
        {1, 70, 0, 1, "Engine RPM []", 0, 1},
        {2, 4, 0, 2, "Engine RPM / Voltage [V]", 0, 2},
    };
    for (const Case& c : cases) {
        const auto value = graphSensor(121, "Voltage", c.unit, c.min, c.max);
        const std::vector<std::shared_ptr<tvn::SensorModel>> sensors =
            c.sensors == 2 ? std::vector{value, graphSensor(122, "Other", 0, 0, 1)} : std::vector{value};
        const auto parameter =
            std::make_shared<tvn::ParameterModel>(obd::ParameterIdentifier::Id(12), "Engine RPM", sensors);
        const auto item = makePlotItem(parameter, value, Qt::red);
        // The sensor's uid, not the parameter's id 12: two values of one parameter have to stay
        // separate series.
        EXPECT_EQ(item->uid, 121);
        EXPECT_EQ(item->label, c.label);
        EXPECT_EQ(item->minimum, c.minimum) << c.label.toStdString() << " " << c.min;
        EXPECT_EQ(item->maximum, c.maximum) << c.label.toStdString() << " " << c.max;
        EXPECT_EQ(item->color, QColor(Qt::red));
        // The grid's overload: the same but no label.
        const auto bare = makePlotItem(value, Qt::blue);
        EXPECT_EQ(bare->label, QString());
        EXPECT_EQ(bare->minimum, c.minimum);
        EXPECT_EQ(bare->maximum, c.maximum);
        EXPECT_EQ(bare->uid, 121);
        EXPECT_EQ(bare->color, QColor(Qt::blue));
    }
}

// Records the model's three signals in plain containers, so a test can compare whole sequences,
// including a signal too many. Each test holds its model in a local variable, which is destroyed
// before the fixture members that the connected lambdas write to.
class SensorGraphViewModelTest : public PageFixture {
protected:
    // The time source is set through a free function and would outlast the test. Clearing it here
    // also covers a test that an ASSERT ends early.
    ~SensorGraphViewModelTest() override { setLiveTimeOfDaySource({}); }

    // Connects the logs before handing the model out, so even a signal sent directly from
    // refresh() or start() is recorded.
    std::unique_ptr<SensorGraphViewModel> makeModel()
    {
        auto model = std::make_unique<SensorGraphViewModel>(services().parameterRepository(), services().ecuManager(),
                                                            services().vehicleManager());
        // The streaming task signals its end from a pool thread: logged on
        // the GUI thread, after the stop's own signal, as the page gets it.
        QObject::connect(model.get(), &SensorGraphViewModel::busy, model.get(),
                         [this](bool b) { busyLog.push_back(b); });
        // There is no context object here, so Qt runs this lambda directly in the thread that
        // emits the signal.
        QObject::connect(model.get(), &SensorGraphViewModel::refreshed,
                         [this](const Items& items) { refreshes.push_back(items); });
        // Queued as the page gets them: the samples come from a pool thread.
        QObject::connect(
            model.get(), &SensorGraphViewModel::updated, &m_receiver,
            [this](int uid, const Sample& sample) { samples[uid].push_back(sample); }, Qt::QueuedConnection);
        return model;
    }
    // Needs the simulator up before the adapter connects; a null result from connectAdapter means
    // success. The graph is chosen last, keyed by ECU address.
    void connectCar(const VehicleDescriptor::UidMap& graph)
    {
        startSimulator("petrol_can");
        ASSERT_EQ(connectAdapter(), nullptr);
        chooseGraph(graph);
    }
    // Clears the log first, so front() belongs to this call and not to an earlier refresh. If
    // nothing arrives in time the result is an empty list.
    Items refreshOnce(SensorGraphViewModel& model)
    {
        refreshes.clear();
        model.refresh();
        if (!processEventsUntil([&] { return !refreshes.empty(); }))
            return {};
        return refreshes.front();
    }
    static std::vector<int> uidsOf(const Items& items)
    {
        std::vector<int> out;
        for (const auto& item : items)
            out.push_back(item->uid);
        return out;
    }

    // Lives in the test's thread and is the target of the queued sample connection. The samples
    // map is therefore filled there, while events are processed, and needs no lock.
    QObject m_receiver;
    // Each busy() value in order of arrival. A full run gives true at the start, false from stop()
    // and one more false when the task has ended.
    std::vector<bool> busyLog;
    std::vector<Items> refreshes;
    std::map<int, std::vector<Sample>> samples;
};

} // namespace

TEST_F(SensorGraphViewModelTest, GraphedValuesBecomeSeriesGroupedByParameter)
{
    // Two uids of $14 with $05 between them, $05 twice, and two values
    // without limits ($03 fuel system text, $1F seconds since start).
    connectCar({{0x7E8, {200, 50, 201, 40, 110, 30, 120, 130, 50, 310}}, {0x7E9, {170}}});
    auto model = makeModel();
    // The uids used here are the PID times ten plus the value's index: 201 is the second value of
    // $14 (20 * 10 + 1) and 50 the first of $05. The stored list comes back unchanged, with its
    // duplicate and without the other ECU's 170.
    const auto uids = model->graphedUids();
    EXPECT_EQ(uids, (std::vector<int>{200, 50, 201, 40, 110, 30, 120, 130, 50, 310}));
    std::vector<int> pids;
    for (const auto& parameter : model->graphedParameters(uids))
        pids.push_back(parameter->pid);
    // Each parameter appears once, where its first uid stood: 201 adds nothing to $14, nor the
    // second 50 to $05. Those without limits, 30 and 310, drop out.
    EXPECT_EQ(pids, (std::vector<int>{0x14, 0x05, 0x04, 0x0B, 0x0C, 0x0D}));

    const Items items = refreshOnce(*model);
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false}));
    struct Expected {
        int uid;
        QString label;
        int minimum, maximum;
        QColor color;
    };
    // Series follow the parameter order, so 201 moves up beside 200 and ahead of 50. Colours go by
    // the resulting position, not by uid: 130 is seventh, past the table of six, and gets black.
    const Expected expected[] = {
        {200, "Bank 1 - Sensor 1 (O2S) / Oxygen Sensor Output Voltage [V]", 0, 2, QColor(0x00, 0x57, 0xB1)},
        {201, "Bank 1 - Sensor 1 (O2S) / Short Term Fuel Trim [%]", -100, 100, QColor(Qt::darkGreen)},
        {50, "Engine Coolant Temperature [°C]", -40, 215, QColor(Qt::darkMagenta)},
        {40, "Calculated engine load [%]", 0, 100, QColor(Qt::darkRed)},
        {110, "Intake Manifold Absolute Pressure [kPa]", 0, 255, QColor(Qt::darkYellow)},
        {120, "Engine RPM [RPM]", 0, 16384, QColor(Qt::darkCyan)},
        {130, "Vehicle Speed Sensor [km/h]", 0, 255, QColor(Qt::black)},
    };
    // Must be an ASSERT, as the loop below indexes items up to the expected count.
    ASSERT_EQ(items.size(), std::size(expected)) << ::testing::PrintToString(uidsOf(items));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& item = *items[qsizetype(i)];
        EXPECT_EQ(item.uid, expected[i].uid) << i;
        EXPECT_EQ(item.label, expected[i].label) << i;
        EXPECT_EQ(item.minimum, expected[i].minimum) << i;
        EXPECT_EQ(item.maximum, expected[i].maximum) << i;
        EXPECT_EQ(item.color, expected[i].color) << i;
        EXPECT_EQ(item.color.alpha(), 255);
    }
    EXPECT_EQ(plotItemColor(99), QColor(Qt::black));

    // A profile without a graph for this ECU: nothing graphed.
    chooseGraph({{0x7E9, {170}}});
    EXPECT_TRUE(model->graphedUids().empty());
    EXPECT_TRUE(refreshOnce(*model).isEmpty());
}

TEST_F(SensorGraphViewModelTest, AFailedReadGivesNoSeries)
{
    connectCar({{0x7E8, {50, 120, 130}}});
    // Set after connecting, so the refresh is what meets it. One unanswered parameter costs its
    // own series, 120, while its neighbours 50 and 130 still come.
    elmsim::FaultRule noRpm("010C", elmsim::FaultKind::NoData);
    injectFault(noRpm);
    auto model = makeModel();
    EXPECT_EQ(uidsOf(refreshOnce(*model)), (std::vector<int>{50, 130}));
}

TEST_F(SensorGraphViewModelTest, RefreshAndStartWhileDisconnectedDoNothing)
{
    auto model = makeModel();
    model->refresh();
    // No events have been processed since the call, so both values were sent before refresh()
    // returned.
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false}));
    model->start();
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false, true, false}));
    // A condition that stays false just runs the event loop for the given time, here 200 ms,
    // giving a late signal the chance to show up.
    processEventsUntil([] { return false; }, 200);
    EXPECT_TRUE(refreshes.empty());
    EXPECT_TRUE(samples.empty());
}

TEST_F(SensorGraphViewModelTest, AnOlderRefreshArrivingLateIsDropped)
{
    connectCar({{0x7E8, {120}}});
    // The first refresh reads a slow RPM; the profile changes meanwhile.
    simulator().engine().setLatency("010C", 400);
    auto model = makeModel();
    model->refresh();
    chooseGraph({{0x7E8, {130}}});
    // Overtakes the first refresh, which the 400 ms delay still holds up. A list with uid 120 from
    // that one must not replace the newer list with 130.
    model->refresh();
    ASSERT_TRUE(processEventsUntil([&] { return !refreshes.empty(); }));
    // Both reads are done by now; only the newer series arrived.
    processEventsUntil([] { return false; }, 800);
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(uidsOf(refreshes.front()), (std::vector<int>{130}));
}

TEST_F(SensorGraphViewModelTest, AResultArrivingAfterTheCarWentIsDropped)
{
    connectCar({{0x7E8, {120}}});
    // Keeps the read under way while the connection is closed below.
    simulator().engine().setLatency("010C", 300);
    auto model = makeModel();
    model->refresh();
    // The connection closes and the read ends before the GUI thread looks
    // at the result again.
    services().connectivityManager()->disconnect();
    // Blocks without running the event loop, so a result posted by the pool thread is still
    // waiting when events are next processed, by which time the link is gone.
    QThreadPool::globalInstance()->waitForDone(5000);
    processEventsUntil([] { return false; }, 300);
    EXPECT_TRUE(refreshes.empty());
}

TEST_F(SensorGraphViewModelTest, StreamingSendsTheCarsValuesPerUidUntilStopped)
{
    // $0B 33 kPa, $11 20 %, $15's second value -0.8 %; $0F graphed but not
    // its parameter's other values.
    connectCar({{0x7E8, {110, 170, 211}}});
    const QTime stamp(10, 20, 30);
    // The live table's clock stamps the plot samples too.
    setLiveTimeOfDaySource([stamp] { return stamp; });
    auto model = makeModel();
    model->start();
    EXPECT_EQ(busyLog, (std::vector<bool>{true}));
    ASSERT_TRUE(processEventsUntil(
        [&] { return samples[110].size() >= 2 && samples[170].size() >= 2 && samples[211].size() >= 2; }));
    model->stop();
    // stop() reports idle at once, without waiting for the task. The third entry awaited next is
    // the task's own end.
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false}));
    ASSERT_TRUE(processEventsUntil([&] { return busyLog.size() == 3; }));
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false, false}));
    processPendingEvents();

    // The wait above already created the three keys, so this looks for extra ones: 210, the first
    // value of $15, would be a fourth.
    EXPECT_EQ(samples.size(), 3u);
    const std::map<int, double> values{{110, 33.0}, {170, 20.0}, {211, -0.8}};
    for (const auto& [uid, list] : samples) {
        for (const auto& sample : list) {
            ASSERT_TRUE(sample);
            EXPECT_DOUBLE_EQ(sample->value, values.at(uid)) << uid;
            EXPECT_EQ(sample->time, stamp);
        }
    }
    // Nothing more after the last busy(false).
    const size_t count = samples[110].size();
    processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(samples[110].size(), count);
}

TEST_F(SensorGraphViewModelTest, StartWhileStoppingKeepsOneReaderAndOneFinalBusy)
{
    connectCar({{0x7E8, {120, 130}}});
    // Stretches each pass, so that stop() and start() below fall inside one.
    simulator().engine().setLatency("010D", 150);
    auto model = makeModel();
    model->start();
    ASSERT_TRUE(processEventsUntil([&] { return samples[130].size() >= 1; }));
    model->stop();
    model->start(); // while the first task finishes its pass
    const size_t before = samples[130].size();
    // Asks for two more because the first task's last pass may still deliver one.
    ASSERT_TRUE(processEventsUntil([&] { return samples[130].size() >= before + 2; }));
    // The old task ended quietly: its busy(false) would have come by now.
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false, true}));
    model->stop();
    // The five are true, false, true, then false from this stop() and false from the second task's
    // end.
    ASSERT_TRUE(processEventsUntil([&] { return busyLog.size() == 5; }));
    std::vector<std::string> sent;
    for (const std::string& command : simulator().engine().commandLog()) {
        if (command.rfind("010C", 0) == 0 || command.rfind("010D", 0) == 0)
            sent.push_back(command.substr(0, 4));
    }
    ASSERT_GE(sent.size(), 4u);
    // Strict alternation shows a single reader. Two at once would sooner or later send the same
    // request twice running, and a new run starting before the old pass had sent 010D would break
    // the order too.
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i], i % 2 ? "010D" : "010C") << i;
}

TEST_F(SensorGraphViewModelTest, ARunEndingJustBeforeANewStartLeavesThePageBusy)
{
    connectCar({{0x7E8, {120}}});
    auto model = makeModel();
    model->start();
    ASSERT_TRUE(processEventsUntil([&] { return samples[120].size() >= 1; }));
    // The end the stopped run reported is no longer the page's.
    ASSERT_TRUE(restartAfterTheRunHasEnded(*model));
    // A fourth entry would be the first run's late false, showing the page idle while the second
    // run streams.
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false, true}));
    model->stop();
}

TEST_F(SensorGraphViewModelTest, AnEmptyGraphRefreshesEmptyAndStreamsIdly)
{
    connectCar({});
    auto model = makeModel();
    EXPECT_TRUE(refreshOnce(*model).isEmpty());
    const size_t before = simulator().engine().commandLog().size();
    model->start();
    processEventsUntil([] { return false; }, 300);
    // Leaves room for two stray commands in 300 ms; a loop that polled the car would go well past
    // that.
    EXPECT_LE(simulator().engine().commandLog().size(), before + 2);
    model->stop();
    // Two entries from the refresh, one from start(), one from stop() and one from the task's end.
    ASSERT_TRUE(processEventsUntil([&] { return busyLog.size() == 5; }));
}

TEST_F(SensorGraphViewModelTest, DestroyingWhileStreamingReturns)
{
    connectCar({{0x7E8, {120, 130}}});
    auto model = makeModel();
    model->start();
    ASSERT_TRUE(processEventsUntil([&] { return samples[130].size() >= 2; }));
    QElapsedTimer timer;
    timer.start();
    // There is no stop() first: the destructor has to deal with the running task itself, and
    // within three seconds.
    model.reset();
    EXPECT_LT(timer.elapsed(), 3000);
}
