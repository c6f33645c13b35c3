// The graph grid page and its view model over the real controller,
// connectivity manager and TCP bus against the simulated car (petrol_can:
// ramping RPM and speed, noisy load) on 127.0.0.1.

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "languageguard.h"
#include "livepagetest.h"
#include "logcapture.h"
#include "modalanswer.h"
#include "obd/ecus/iecumanager.h"
#include "pages/livedata/graphgridview.h"
#include "pages/livedata/graphgridviewmodel.h"
#include "pages/livedata/graphnotes.h"
#include "pages/livedata/gridplotwidget.h"
#include "pages/livedata/silentadapternote.h"
#include "plotreadings.h"
#include "qstringprinter.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/vehicledescriptor.h"
#include "services/vehicles/vehiclesettings.h"
#include "tvn/isnumeric.h"
#include "tvn/parametermodel.h"
#include "tvn/parameterrepository.h"
#include "ui/plot/plot.h"
#include "ui/plot/plotlegend.h"
#include "ui/plot/plotwidget.h"
#include "ui/style/resources.h"
#include "ui/util/savefile.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/pageheaderview.h"
#include "ui/widgets/selectionwidget.h"
#include "widgetlookup.h"

using namespace torvane;
using namespace torvane::test;

namespace {

const QString kRpm = "Engine RPM [RPM]";
const QString kSpeed = "Vehicle Speed Sensor [km/h]";
const QString kLoad = "Calculated engine load [%]";
const QString kIntakeAir = "Intake Air Temperature [°C]";

class GraphGridViewTest : public LivePageTest<GraphGridView> {
protected:
    void makePage()
    {
        makeLivePage();
        m_window->resize(1100, 700);
        for (QTimer* t : page->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            timer = t;
    }
    void connectCar()
    {
        startSimulator("petrol_can");
        ASSERT_EQ(connectAdapter(), nullptr);
    }
    // Connected, the car identified: the vehicle's identification reads the
    // car once after connecting, and the tests that count requests count
    // the ones that follow.
    void connectIdentifiedCar()
    {
        ASSERT_NO_FATAL_FAILURE(connectCar());
        ASSERT_TRUE(waitForVehicleIdentified());
    }
    // Connected, shown, and the cells' parameter lists filled.
    void openListed()
    {
        ASSERT_NO_FATAL_FAILURE(connectIdentifiedCar());
        makePage();
        show();
        ASSERT_TRUE(processEventsUntil([&] { return parameterBox(0)->count() > 1; }));
    }
    // The page has no Select sensors: Start, Stop, Export, '1' enabled, '0' not.
    std::string buttons() const
    {
        std::string s;
        for (QPushButton* b : {startButton, stopButton, exportButton})
            s += b->isEnabled() ? '1' : '0';
        return s;
    }
    GridPlotWidget* cell(int index) const { return page->cells().at(index); }
    QLabel* hint() const { return page->findChild<QLabel*>("graphHint"); }
    QComboBox* parameterBox(int index) const { return cell(index)->selection()->findChildren<QComboBox*>().at(0); }
    QComboBox* sensorBox(int index) const { return cell(index)->selection()->findChildren<QComboBox*>().at(1); }
    QStringList parameterTexts(int index) const
    {
        QStringList texts;
        for (int i = 0; i < parameterBox(index)->count(); ++i)
            texts << parameterBox(index)->itemText(i);
        return texts;
    }
    std::shared_ptr<Plot> seriesOf(int index) const { return cell(index)->plot()->series(cell(index)->uid()); }
    size_t samplesOf(int index) const
    {
        const auto series = seriesOf(index);
        return series ? series->samples().size() : 0;
    }
    // Chooses the parameter by its text in a cell, as the user does.
    void choose(int index, const QString& text)
    {
        const int position = parameterBox(index)->findText(text);
        ASSERT_GE(position, 0) << text.toStdString();
        parameterBox(index)->setCurrentIndex(position);
    }
    bool waitForSeries(int index, int uid)
    {
        return processEventsUntil([&] { return cell(index)->uid() == uid && seriesOf(index); });
    }
    // Chooses the parameter in a cell and waits for the cell's series.
    void graph(int index, const QString& text, int uid)
    {
        choose(index, text);
        ASSERT_TRUE(waitForSeries(index, uid)) << index;
    }
    // The service 01 requests of these PIDs sent since the log had `from`
    // entries, as "010C" and the like, in order.
    std::vector<std::string> sent(size_t from, const std::vector<std::string>& commands)
    {
        std::vector<std::string> out;
        const auto log = simulator().engine().commandLog();
        for (size_t i = from; i < log.size(); ++i) {
            for (const std::string& command : commands) {
                if (log[i].rfind(command, 0) == 0)
                    out.push_back(command);
            }
        }
        return out;
    }
    size_t logSize() { return simulator().engine().commandLog().size(); }
    void idle(int ms)
    {
        processEventsUntil([] { return false; }, ms);
    }

    QTimer* timer = nullptr;
};

} // namespace

TEST_F(GraphGridViewTest, LayoutAndTheNotConnectedState)
{
    makePage();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 50);
    ASSERT_EQ(page->cells().size(), 4);
    auto* grid = qobject_cast<QGridLayout*>(page->grid()->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->horizontalSpacing(), 0);
    EXPECT_EQ(grid->verticalSpacing(), 0);
    const QMargins margins[] = {{16, 16, 16, 4}, {16, 16, 16, 4}, {16, 4, 16, 16}, {16, 4, 16, 16}};
    for (int p = 0; p < 4; ++p) {
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(cell(p)), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, p / 2) << p;
        EXPECT_EQ(column, p % 2) << p;
        EXPECT_EQ(cell(p)->layout()->contentsMargins(), margins[p]) << p;
        EXPECT_EQ(cell(p)->selection()->contentsMargins(), QMargins(8, 8, 8, 0)) << p;
        EXPECT_EQ(cell(p)->plot()->timeWindow(), 30) << p;
        // The light scheme of the test run: white cells.
        EXPECT_EQ(cell(p)->palette().color(cell(p)->backgroundRole()), QColor(Qt::white)) << p;
    }
    // The four cells share the grid equally.
    show();
    EXPECT_EQ(cell(0)->size(), cell(3)->size());
    EXPECT_EQ(page->findChild<QDialogButtonBox*>()->buttons().size(), 3);
    EXPECT_FALSE(exportButton->icon().isNull());
    auto* help = page->findChild<HelpWidget*>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->toolTip(), torvane::tr(TXT_Graph_grid_help));

    // Not connected: everything off and empty, and the note says to connect.
    EXPECT_EQ(buttons(), "000");
    ASSERT_NE(hint(), nullptr);
    EXPECT_TRUE(hint()->isVisible());
    EXPECT_EQ(hint()->text(), torvane::tr(TXT_Open_connection_to_get_information));
    EXPECT_FALSE(timer->isActive());
    for (int p = 0; p < 4; ++p) {
        EXPECT_FALSE(parameterBox(p)->isEnabled()) << p;
        EXPECT_EQ(parameterBox(p)->count(), 0) << p;
        EXPECT_EQ(cell(p)->plot()->seriesCount(), 0) << p;
    }
}

TEST_F(GraphGridViewTest, ConnectedCellsListTheNumericParametersWithoutAskingTheCar)
{
    makePage();
    show();
    // Identified first: the second show below must send no request at all.
    ASSERT_NO_FATAL_FAILURE(connectIdentifiedCar());
    ASSERT_TRUE(processEventsUntil([&] { return parameterBox(3)->count() > 1; }));
    // The expected list: the blank entry, then every numeric parameter in the
    // repository's order.
    auto repository = services().parameterRepository();
    QStringList expected{" "};
    for (const auto pid : repository->getPids()) {
        const auto parameter = repository->getParameter(pid);
        if (parameter && tvn::IsNumeric(parameter))
            expected << buildParameterSelectionItemViewModel(parameter)->text;
    }
    EXPECT_TRUE(expected.contains(kRpm));
    EXPECT_FALSE(expected.contains("Fuel System Status"));
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(parameterTexts(p), expected) << p;
        EXPECT_TRUE(parameterBox(p)->isEnabled()) << p;
        EXPECT_EQ(parameterBox(p)->currentIndex(), 0) << p;
    }
    // Nothing chosen: no Start, and the note over the cells says how to choose.
    EXPECT_EQ(buttons(), "001");
    EXPECT_TRUE(ecuBox->isEnabled());
    ASSERT_NE(hint(), nullptr);
    EXPECT_TRUE(hint()->isVisible());
    EXPECT_EQ(hint()->text(), torvane::tr(TXT_Pick_a_parameter_above_a_graph));

    // Showing again lists them again from the cache alone.
    const size_t before = logSize();
    m_window->hide();
    show();
    idle(200);
    EXPECT_EQ(logSize(), before);
    EXPECT_EQ(parameterTexts(0), expected);
}

TEST_F(GraphGridViewTest, ChoosingAParameterReadsItOnceAndGivesTheCellItsSeries)
{
    ASSERT_NO_FATAL_FAILURE(openListed());
    const size_t before = logSize();
    ASSERT_NO_FATAL_FAILURE(graph(0, kRpm, 120));
    EXPECT_EQ(sent(before, {"010C"}).size(), 1u);
    EXPECT_EQ(buttons(), "101");
    EXPECT_TRUE(hint()->isHidden());
    EXPECT_EQ(seriesOf(0)->legend()->color(), QColor(0, 87, 177));
    EXPECT_FALSE(sensorBox(0)->isVisible());
    // Nothing plotted before Start.
    idle(200);
    EXPECT_EQ(samplesOf(0), 0u);

    // Every cell has its colour; the table knows two more, then black.
    const QColor colours[] = {QColor(0, 128, 0), QColor(128, 0, 128), QColor(128, 0, 0)};
    for (int p = 1; p < 4; ++p) {
        ASSERT_NO_FATAL_FAILURE(graph(p, kSpeed, 130));
        EXPECT_EQ(seriesOf(p)->legend()->color(), colours[p - 1]) << p;
    }
    EXPECT_EQ(GraphGridViewModel::plotColor(4), QColor(128, 128, 0));
    EXPECT_EQ(GraphGridViewModel::plotColor(5), QColor(0, 128, 128));
    EXPECT_EQ(GraphGridViewModel::plotColor(6), QColor(Qt::black));
    EXPECT_EQ(GraphGridViewModel::plotColor(0).alpha(), 255);

    // A parameter with two numeric values shows the sensor box.
    choose(1, "Bank 1 - Sensor 1 (O2S)");
    ASSERT_TRUE(waitForSeries(1, 200));
    EXPECT_TRUE(sensorBox(1)->isVisible());
    EXPECT_EQ(sensorBox(1)->count(), 2);
    sensorBox(1)->setCurrentIndex(1);
    EXPECT_EQ(cell(1)->uid(), 201);
}

TEST_F(GraphGridViewTest, EachPidIsReadOncePerPassAndFeedsEveryCellThatShowsIt)
{
    ASSERT_NO_FATAL_FAILURE(openListed());
    ASSERT_NO_FATAL_FAILURE(graph(0, kRpm, 120));
    ASSERT_NO_FATAL_FAILURE(graph(1, kSpeed, 130));
    ASSERT_NO_FATAL_FAILURE(graph(2, kRpm, 120));

    const size_t before = logSize();
    startButton->click();
    EXPECT_EQ(buttons(), "010");
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(ecuBox->isEnabled());
    EXPECT_FALSE(parameterBox(0)->isEnabled());
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(0) >= 5 && samplesOf(1) >= 5; }));
    stopButton->click();
    // The buttons come back at once.
    EXPECT_EQ(buttons(), "101");
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(ecuBox->isEnabled());
    idle(300);
    EXPECT_EQ(buttons(), "101");

    const auto requests = sent(before, {"010C", "010D"});
    ASSERT_GE(requests.size(), 10u);
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(requests[i], i % 2 ? "010D" : "010C") << i;
    // Cells 0 and 2 got the very same samples; the queued ones landed too.
    const auto& first = seriesOf(0)->samples();
    const auto& third = seriesOf(2)->samples();
    ASSERT_EQ(first.size(), third.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], third[i]) << i;
    // One sample per RPM read; the values of the pass Stop ended are dropped.
    const auto reads = static_cast<size_t>(std::count(requests.begin(), requests.end(), "010C"));
    EXPECT_GE(first.size() + 1, reads);
    EXPECT_LE(first.size(), reads);
    // RPM ramps: the samples are not all one value.
    EXPECT_NE(first.front()->value, first.back()->value);
    EXPECT_EQ(samplesOf(3), 0u);
}

TEST_F(GraphGridViewTest, QuickStopAndStartNeverLeavesTwoPollersOrAnIdlePage)
{
    ASSERT_NO_FATAL_FAILURE(openListed());
    ASSERT_NO_FATAL_FAILURE(graph(0, kRpm, 120));
    ASSERT_NO_FATAL_FAILURE(graph(1, kSpeed, 130));
    simulator().engine().setLatency("010D", 60);

    const size_t before = logSize();
    startButton->click();
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(processEventsUntil([&] { return samplesOf(0) > 0; }));
        stopButton->click();
        // Start again while the old run still finishes its pass.
        startButton->click();
        EXPECT_EQ(buttons(), "010") << round;
        for (int turn = 0; turn < 10; ++turn) {
            idle(15);
            ASSERT_EQ(buttons(), "010") << round << " " << turn;
        }
    }
    stopButton->click();
    idle(300);
    EXPECT_EQ(buttons(), "101");
    // One reader: the requests never come twice in a row.
    const auto requests = sent(before, {"010C", "010D"});
    ASSERT_GE(requests.size(), 10u);
    for (size_t i = 1; i < requests.size(); ++i)
        EXPECT_NE(requests[i], requests[i - 1]) << i;
}

TEST_F(GraphGridViewTest, StartWithNothingChosenEndsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(connectIdentifiedCar());
    GraphGridViewModel model(services().parameterRepository(), services().ecuManager(), services().vehicleManager());
    std::vector<bool> busyLog;
    QObject::connect(&model, &GraphGridViewModel::busy, [&](bool b) { busyLog.push_back(b); });
    const size_t before = logSize();
    model.start();
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false}));
    // Blank cells are remembered too, and still give nothing to read.
    model.apply(0, -1);
    model.start();
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false, true, false}));
    idle(200);
    EXPECT_EQ(busyLog.size(), 4u);
    EXPECT_EQ(logSize(), before);
}

TEST_F(GraphGridViewTest, HidingStopsAndEmptiesAndEveryEcuKeepsItsChoices)
{
    ASSERT_NO_FATAL_FAILURE(openListed());
    ASSERT_NO_FATAL_FAILURE(graph(0, kRpm, 120));
    ASSERT_NO_FATAL_FAILURE(graph(3, kLoad, 40));
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(0) >= 2; }));

    // Another tab: stopped and emptied.
    m_window->hide();
    EXPECT_FALSE(timer->isActive());
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(cell(p)->plot()->seriesCount(), 0) << p;
    show();
    ASSERT_TRUE(waitForSeries(0, 120));
    ASSERT_TRUE(waitForSeries(3, 40));
    EXPECT_EQ(parameterBox(0)->currentText(), kRpm);
    EXPECT_EQ(parameterBox(3)->currentText(), kLoad);
    EXPECT_EQ(buttons(), "101");
    idle(200);
    EXPECT_EQ(samplesOf(0), 0u);
    EXPECT_EQ(samplesOf(3), 0u);

    // ECM → TCM: the TCM has no choices yet.
    auto ecus = services().ecuManager();
    ecus->selectEcu(0x7E9);
    ASSERT_TRUE(processEventsUntil([&] { return cell(0)->uid() == -1 && parameterBox(0)->count() > 1; }));
    idle(200);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(parameterBox(p)->currentIndex(), 0) << p;
        EXPECT_EQ(cell(p)->plot()->seriesCount(), 0) << p;
    }
    ASSERT_NO_FATAL_FAILURE(graph(1, kSpeed, 130));
    // TCM → ECM: the ECM's choices, not the TCM's.
    ecus->selectEcu(0x7E8);
    ASSERT_TRUE(waitForSeries(0, 120));
    ASSERT_TRUE(waitForSeries(3, 40));
    idle(200);
    EXPECT_EQ(parameterBox(1)->currentIndex(), 0);
    EXPECT_EQ(cell(1)->uid(), -1);
    // And back to the TCM's.
    ecus->selectEcu(0x7E9);
    ASSERT_TRUE(waitForSeries(1, 130));
    idle(200);
    EXPECT_EQ(cell(0)->uid(), -1);
    ecus->selectEcu(0x7E8);
    ASSERT_TRUE(waitForSeries(0, 120));

    // The blank entry empties both lists and the graph, and is remembered.
    parameterBox(0)->setCurrentIndex(0);
    EXPECT_EQ(parameterBox(0)->count(), 0);
    EXPECT_EQ(sensorBox(0)->count(), 0);
    EXPECT_EQ(cell(0)->plot()->seriesCount(), 0);
    m_window->hide();
    show();
    ASSERT_TRUE(waitForSeries(3, 40));
    idle(200);
    EXPECT_EQ(parameterBox(0)->currentIndex(), 0);
    EXPECT_GT(parameterBox(0)->count(), 1);
    EXPECT_EQ(cell(0)->uid(), -1);
}

TEST_F(GraphGridViewTest, TheCellsChoicesAreKeptInTheVehicleProfile)
{
    ASSERT_NO_FATAL_FAILURE(connectIdentifiedCar());
    useVehicle([](VehicleDescriptor&) {});
    makePage();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return parameterBox(0)->count() > 1; }));
    ASSERT_NO_FATAL_FAILURE(graph(0, kRpm, 120));
    ASSERT_NO_FATAL_FAILURE(graph(2, kLoad, 40));
    ASSERT_NO_FATAL_FAILURE(graph(3, kSpeed, 130));
    // Emptied again: the cell keeps its place.
    parameterBox(3)->setCurrentIndex(0);

    // In the settings file by cell, 0 for a cell without a sensor.
    const std::shared_ptr<obd::ISettings> file = services().settings();
    int number = 0;
    ASSERT_TRUE(file->getInt("vehicles/1/graphgrid/size", number));
    EXPECT_EQ(number, 1);
    ASSERT_TRUE(file->getInt("vehicles/1/graphgrid/1/ecuid", number));
    EXPECT_EQ(number, 0x7E8);
    std::string uids;
    ASSERT_TRUE(file->getString("vehicles/1/graphgrid/1/uids", uids));
    EXPECT_EQ(uids, "120,0,40");

    // The next start reads the profile from the file: the same cells come back.
    const auto loaded = VehicleSettings(services().settings()).vehicles();
    ASSERT_EQ(loaded.size(), 1u);
    VehicleDescriptor::UidMap grid;
    loaded[0]->graphGrid(grid);
    EXPECT_EQ(grid, (VehicleDescriptor::UidMap{{0x7E8, {120, 0, 40}}}));
    delete m_window;
    m_window = nullptr;
    useVehicle([&](VehicleDescriptor& vehicle) { vehicle.setGraphGrid(grid); });
    makePage();
    show();
    ASSERT_TRUE(waitForSeries(0, 120));
    ASSERT_TRUE(waitForSeries(2, 40));
    idle(200);
    EXPECT_EQ(cell(1)->uid(), -1);
    EXPECT_EQ(cell(3)->uid(), -1);
    EXPECT_EQ(buttons(), "101");
    EXPECT_TRUE(hint()->isHidden());
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(0) >= 2 && samplesOf(2) >= 2; }));
    stopButton->click();
}

TEST_F(GraphGridViewTest, ALateSensorListForAParameterNoLongerShownIsDropped)
{
    ASSERT_NO_FATAL_FAILURE(openListed());
    simulator().engine().setLatency("010C", 300);
    choose(0, kRpm);
    // The blank entry before the slow read has answered.
    parameterBox(0)->setCurrentIndex(0);
    idle(700);
    EXPECT_EQ(cell(0)->uid(), -1);
    EXPECT_EQ(cell(0)->plot()->seriesCount(), 0);
    EXPECT_EQ(sensorBox(0)->count(), 0);
}

TEST_F(GraphGridViewTest, SensorsChosenJustBeforeStartArePolledAndOneThatStopsAnsweringIsNamed)
{
    ASSERT_NO_FATAL_FAILURE(openListed());
    ASSERT_NO_FATAL_FAILURE(graph(0, kRpm, 120));
    ASSERT_NO_FATAL_FAILURE(graph(1, kSpeed, 130));
    // A slow car: Start comes while the two new sensor lists are still being
    // read, with the former choices still kept.
    simulator().engine().setLatency("0104", 300);
    simulator().engine().setLatency("010F", 300);
    choose(0, kLoad);
    choose(1, kIntakeAir);
    ASSERT_TRUE(startButton->isEnabled());
    startButton->click();
    ASSERT_TRUE(waitForSeries(0, 40));
    ASSERT_TRUE(waitForSeries(1, 150));
    simulator().engine().setLatency("0104", 0);
    simulator().engine().setLatency("010F", 0);

    // Both cells draw what they show, and the former sensors are no longer read.
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(0) >= 3 && samplesOf(1) >= 3; }, 5000))
        << samplesOf(0) << " " << samplesOf(1);
    EXPECT_EQ(buttons(), "010");
    const size_t before = logSize();
    idle(200);
    EXPECT_TRUE(sent(before, {"010C", "010D"}).empty());
    EXPECT_FALSE(sent(before, {"0104"}).empty());
    EXPECT_FALSE(sent(before, {"010F"}).empty());

    // The air temperature goes unanswered: the note over the cells names it,
    // and the load goes on drawing.
    auto* note = page->findChild<QLabel*>("adapterSilentNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isHidden());
    injectFault(elmsim::FaultRule("010F", elmsim::FaultKind::NoData));
    ASSERT_TRUE(processEventsUntil([&] { return note->isVisible(); }, 5000));
    EXPECT_EQ(note->text(), torvane::tr(TXT_Not_current_reading).arg("Intake Air Temperature"));
    const size_t drawn = samplesOf(0);
    EXPECT_TRUE(processEventsUntil([&] { return samplesOf(0) >= drawn + 3; }));
    stopButton->click();
}

TEST_F(GraphGridViewTest, ANoDataAnswerDropsTheParameterUntilTheNextRefresh)
{
    ASSERT_NO_FATAL_FAILURE(openListed());
    const int count = parameterBox(0)->count();
    injectFault(elmsim::FaultRule("010D", elmsim::FaultKind::NoData));
    choose(0, kSpeed);
    ASSERT_TRUE(processEventsUntil([&] { return parameterBox(0)->count() == count - 1; }));
    EXPECT_EQ(parameterBox(0)->findText(kSpeed), -1);
    // The other cells keep it.
    EXPECT_GE(parameterBox(1)->findText(kSpeed), 0);
    idle(300);
    EXPECT_NE(cell(0)->uid(), 130);

    clearFaults();
    m_window->hide();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return parameterBox(0)->findText(kSpeed) >= 0; }));
}

TEST_F(GraphGridViewTest, LosingTheCarWhilePollingGivesTheNotConnectedState)
{
    ASSERT_NO_FATAL_FAILURE(openListed());
    ASSERT_NO_FATAL_FAILURE(graph(0, kRpm, 120));
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(0) >= 1; }));
    stopSimulator();
    ASSERT_TRUE(waitForConnected(false));
    ASSERT_TRUE(processEventsUntil([&] { return !timer->isActive() && parameterBox(0)->count() == 0; }));
    idle(300);
    EXPECT_EQ(buttons(), "000");
    EXPECT_FALSE(timer->isActive());
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(parameterBox(p)->count(), 0) << p;
        EXPECT_FALSE(parameterBox(p)->isEnabled()) << p;
        EXPECT_EQ(cell(p)->plot()->seriesCount(), 0) << p;
    }
}

TEST_F(GraphGridViewTest, AnAdapterThatStopsAnsweringIsNotedOverTheCells)
{
    connectCar();
    makePage();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return parameterBox(0)->count() > 1; }));
    choose(0, kRpm);
    ASSERT_TRUE(waitForSeries(0, 120));
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(0) >= 1; }));
    QLabel* note = nullptr;
    ASSERT_NO_FATAL_FAILURE(silenceAdapterUntilNoted(note));
    ASSERT_NO_FATAL_FAILURE(answerAgainUntilNoteGoes(note));
    stopButton->click();
}

TEST_F(GraphGridViewTest, ACarThatAnswersNoDataIsNotedOverTheCells)
{
    connectCar();
    makePage();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return parameterBox(0)->count() > 1; }));
    choose(0, kRpm);
    ASSERT_TRUE(waitForSeries(0, 120));
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(0) >= 1; }));
    QLabel* note = nullptr;
    ASSERT_NO_FATAL_FAILURE(noDataUntilNoted(note));
    ASSERT_NO_FATAL_FAILURE(answerAgainUntilNoteGoes(note));
    stopButton->click();
}

TEST_F(GraphGridViewTest, DestroyingThePageWhilePollingReturns)
{
    ASSERT_NO_FATAL_FAILURE(openListed());
    ASSERT_NO_FATAL_FAILURE(graph(0, kRpm, 120));
    simulator().engine().setLatency("010C", 200);
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(0) >= 1; }));
    // Gone while visible and polling, without a hide first.
    QElapsedTimer elapsed;
    elapsed.start();
    delete page;
    page = nullptr;
    EXPECT_LT(elapsed.elapsed(), 3000);
    idle(300);
}

// The note over the cells goes when the first sensor is chosen: the cells
// stay where they are, so a second click lands where it was aimed.
TEST_F(GraphGridViewTest, TheCellsStayInPlaceWhenTheFirstSensorIsChosen)
{
    ASSERT_NO_FATAL_FAILURE(openListed());
    ASSERT_TRUE(hint()->isVisible());
    const auto geometries = [&] {
        QList<QRect> out;
        for (int p = 0; p < 4; ++p)
            out << QRect(cell(p)->mapTo(m_window, QPoint(0, 0)), cell(p)->size());
        return out;
    };
    const QList<QRect> before = geometries();
    // What the window shows where the second cell stands.
    const QImage shownBefore = m_window->grab(before[1]).toImage();

    ASSERT_NO_FATAL_FAILURE(graph(0, kRpm, 120));
    processPendingEvents();
    EXPECT_FALSE(hint()->isVisible());
    EXPECT_EQ(geometries(), before);
    EXPECT_TRUE(m_window->grab(before[1]).toImage() == shownBefore) << "the second cell moved in the window";
}

// One cell's sensor goes unanswered for a while, the other's goes on: each
// curve stands at the times its values were read, and the stalled one is not
// drawn across the time nothing was read.
TEST_F(GraphGridViewTest, ASensorThatStallsIsDrawnWhereItWasReadAndNotAcrossTheGap)
{
    ASSERT_NO_FATAL_FAILURE(openListed());
    ASSERT_NO_FATAL_FAILURE(graph(0, kRpm, 120));
    ASSERT_NO_FATAL_FAILURE(graph(1, kSpeed, 130));
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(0) >= 3 && samplesOf(1) >= 3; }));

    injectFault(elmsim::FaultRule("010D", elmsim::FaultKind::NoData));
    const auto readAt = [&](int index) { return seriesOf(index)->samples().back()->time; };
    ASSERT_TRUE(processEventsUntil([&] { return readAt(1).msecsTo(readAt(0)) >= 1500; }));
    ASSERT_NO_FATAL_FAILURE(expectDrawnAtReadTimes(cell(0)->plot(), {120}));
    ASSERT_NO_FATAL_FAILURE(expectDrawnAtReadTimes(cell(1)->plot(), {130}));
    const size_t stalled = samplesOf(1);

    clearFaults();
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(1) >= stalled + 3; }));
    stopButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return buttons() == "101"; }));
    ASSERT_NO_FATAL_FAILURE(expectDrawnAtReadTimes(cell(0)->plot(), {120}));
    ASSERT_NO_FATAL_FAILURE(expectDrawnAtReadTimes(cell(1)->plot(), {130}));

    const ReadingGap gap = longestGap(*seriesOf(1));
    EXPECT_GE(gap.ms, 1500);
    EXPECT_EQ(segmentsAcross(*seriesOf(1), gap), 0) << "a line drawn over " << gap.ms << " ms without a reading";
    EXPECT_GT(segmentsOf(*seriesOf(1)), 0);
    EXPECT_GT(segmentsOf(*seriesOf(0)), 0);
    EXPECT_LT(longestGap(*seriesOf(0)).ms, gap.ms / 2) << "the other sensor was read all along";
}

// The main window starts at the smallest size its pages allow, and the grid
// asks for the most height: at that size, in English and in Polish (the
// page as wide as the window leaves it, 791 and 845 pixels wide), under the
// program's style sheet, each cell's plot is drawn at least three label
// slots tall, and the labels of its value scale stand half a line apart.
TEST_F(GraphGridViewTest, AtTheFirstStartSizeEachPlotIsTallEnoughAndItsLabelsApart)
{
    struct StyleSheet {
        StyleSheet() { qApp->setStyleSheet(programStyleSheet(false)); }
        ~StyleSheet() { qApp->setStyleSheet(QString()); }
    } styleSheet;
    ASSERT_NO_FATAL_FAILURE(connectIdentifiedCar());
    struct Case {
        int language;
        int width;
    };
    for (const Case& c : {Case{0, 684}, Case{19, 738}}) {
        SCOPED_TRACE(c.language);
        LanguageGuard texts(c.language);
        makePage();
        m_window->resize(c.width, m_window->minimumSizeHint().height());
        show();
        ASSERT_TRUE(processEventsUntil([&] { return parameterBox(0)->count() > 1; }));
        // Engine speed, vehicle speed, engine load, intake air temperature.
        const int pids[] = {0x0C, 0x0D, 0x04, 0x0F};
        for (int p = 0; p < 4; ++p) {
            parameterBox(p)->setCurrentIndex(parameterBox(p)->findData(pids[p]));
            ASSERT_TRUE(waitForSeries(p, pids[p] * 10)) << p;
        }
        startButton->click();
        ASSERT_TRUE(processEventsUntil([&] {
            for (int p = 0; p < 4; ++p) {
                if (samplesOf(p) < 5)
                    return false;
            }
            return true;
        }));
        stopButton->click();
        ASSERT_TRUE(processEventsUntil([&] { return buttons() == "101"; }));
        for (GridPlotWidget* shown : page->cells())
            shown->refresh();
        const QImage window = m_window->grab().toImage();

        for (int p = 0; p < 4; ++p) {
            SCOPED_TRACE(p);
            PlotWidget* plot = cell(p)->plot();
            const int slot = plot->fontMetrics().height() + 10;
            const auto frame = rowRuns(drawnFrameRows(window, m_window, plot));
            ASSERT_GE(frame.size(), 2);
            // From the top edge's first row to the bottom edge's last.
            EXPECT_GE(frame[1].second - frame[0].first + 1, 3 * slot)
                << "the plot is drawn too short: rows " << frame[0].first << " to " << frame[1].second;
            const auto labels = drawnLabelRuns(seriesOf(p)->legend());
            ASSERT_GE(labels.size(), 2);
            for (qsizetype i = 1; i < labels.size(); ++i)
                EXPECT_GE(labels[i].first - labels[i - 1].second - 1, plot->fontMetrics().height() / 2)
                    << "two labels of the value scale run together";
        }
        delete m_window;
        m_window = nullptr;
    }
}

// Nothing chosen, and the adapter goes silent: the note over the cells has
// the say, and the hint gives way to it instead of being drawn under it (the
// strip shows the note's red text and no black text). Answering again, the
// hint is back.
TEST_F(GraphGridViewTest, TheAdaptersNoteTakesTheHintsPlace)
{
    ASSERT_NO_FATAL_FAILURE(openListed());
    auto* notes = page->findChild<GraphNotes*>();
    ASSERT_NE(notes, nullptr);
    ASSERT_TRUE(hint()->isVisible());
    // The pixels of black text, and of any other text, in the strip.
    const auto inks = [&] {
        const QImage strip = m_window->grab(QRect(notes->mapTo(m_window, QPoint(0, 0)), notes->size())).toImage();
        std::pair<int, int> counted{0, 0};
        for (int y = 0; y < strip.height(); ++y) {
            for (int x = 0; x < strip.width(); ++x) {
                const QColor c = strip.pixelColor(x, y);
                const bool grey = std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12;
                counted.first += grey && c.lightness() < 100;
                counted.second += !grey;
            }
        }
        return counted;
    };
    EXPECT_GT(inks().first, 0);

    auto manager = services().connectivityManager();
    manager->onAdapterAnswering(false);
    processPendingEvents();
    EXPECT_TRUE(notes->adapterNote()->isVisible());
    EXPECT_FALSE(hint()->isVisible());
    const auto silent = inks();
    EXPECT_EQ(silent.first, 0) << "the hint's text is drawn under the note";
    EXPECT_GT(silent.second, 0) << "the note is not drawn";

    manager->onAdapterAnswering(true);
    processPendingEvents();
    EXPECT_FALSE(notes->adapterNote()->isVisible());
    EXPECT_TRUE(hint()->isVisible());
    EXPECT_GT(inks().first, 0);
}

TEST_F(GraphGridViewTest, ExportSavesTheFourCellsAsPng)
{
    ASSERT_NO_FATAL_FAILURE(openListed());
    ASSERT_NO_FATAL_FAILURE(graph(0, kRpm, 120));

    QTemporaryDir dir;
    QStringList answers;
    QList<SaveFileQuestion> asked;
    setSaveFileDialog([&](QWidget*, const SaveFileQuestion& q) {
        asked << q;
        return answers.isEmpty() ? QString() : dir.filePath(answers.takeFirst());
    });
    auto exportAs = [&](const QStringList& names) {
        answers = names;
        asked.clear();
        exportButton->click();
        processEventsUntil([&] { return exportButton->isEnabled(); });
    };

    exportAs({"grid"});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].caption, torvane::tr(TXT_Save));
    EXPECT_EQ(asked[0].directory, QDir::homePath());
    EXPECT_EQ(asked[0].filter, torvane::tr(TXT_Image_files) + " (*.png *.jpg *.jpeg *.bmp)");

    struct Case {
        QString chosen;
        QString written;
    };
    const Case cases[] = {{"grid", "grid.png"}, {"grid.PNG", "grid.PNG"}, {"grid.jpg", "grid.jpg.png"}};
    QFile::remove(dir.filePath("grid.png"));
    for (const Case& c : cases) {
        exportAs({c.chosen});
        QImageReader reader(dir.filePath(c.written));
        EXPECT_EQ(reader.format(), "png") << c.written.toStdString();
        EXPECT_EQ(reader.size(), page->grid()->size()) << c.written.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("grid.jpg")));

    // "grid" again: grid.png exists, so the dialog asks once more on that name.
    exportAs({"grid", "grid.png"});
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].directory.endsWith("grid.png")) << asked[1].directory.toStdString();

    // Cancelled: nothing written.
    const auto before = QDir(dir.path()).entryList(QDir::Files).size();
    exportAs({});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), before);
}

TEST_F(GraphGridViewTest, AFailedExportWarnsAndLogs)
{
    ASSERT_NO_FATAL_FAILURE(openListed());
    QTemporaryDir dir;
    // A folder that cannot be written, even by root: its "folder" is a file.
    const QString blocker = dir.filePath("notafolder");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString path = blocker + "/grid.png";
    setSaveFileDialog([&](QWidget*, const SaveFileQuestion&) { return path; });
    obd::test::LogCapture log;
    ModalAnswer answer(QMessageBox::Ok);
    exportButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return answer.answered(); }));
    EXPECT_EQ(answer.seen().text, torvane::tr(TXT_Error_operation_failed));
    EXPECT_TRUE(answer.seen().informativeText.contains(path));
    ASSERT_TRUE(processEventsUntil([&] { return exportButton->isEnabled(); }));
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL),
              (std::vector<std::string>{"Failed to save graph " + path.toStdString()}));
}
