// The sensor graph page over the real controller, connectivity manager and
// TCP bus against the simulated car (petrol_can) on 127.0.0.1.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "livepagetest.h"
#include "logcapture.h"
#include "modalanswer.h"
#include "pages/livedata/graphconfigurationview.h"
#include "pages/livedata/sensorgraphview.h"
#include "plotreadings.h"
#include "qstringprinter.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/ivehiclemanager.h"
#include "services/vehicles/vehicledescriptor.h"
#include "ui/plot/plot.h"
#include "ui/plot/plotlegend.h"
#include "ui/plot/plotwidget.h"
#include "ui/util/savefile.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/pageheaderview.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// Fixture for the graph page. makePage() has to run before plot or timer is used, while the
// simulator, the connection and the chosen graph may come before or after it, which is what
// several tests vary. The page fetches its series while events are processed, so tests wait for a
// series count instead of reading it right after show().
class SensorGraphViewTest : public LivePageTest<SensorGraphView> {
protected:
    // The page in a window with its header, laid out, not yet shown.
    void makePage()
    {
        makeLivePage();
        plot = page->findChild<PlotWidget*>();
        // Direct children only, so that a timer inside the plot or another child widget is not
        // taken for the page's own.
        for (QTimer* t : page->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            timer = t;
    }
    // The map gives the sensor uids to graph for an ECU. The simulator has to run before the
    // adapter connects to it. A failed ASSERT leaves this helper, not the test that called it.
    void connectWith(const VehicleDescriptor::UidMap& graph)
    {
        startSimulator("petrol_can");
        ASSERT_EQ(connectAdapter(), nullptr);
        chooseGraph(graph);
    }
    size_t samplesOf(int uid) const
    {
        // No series and a series without samples both count as 0, so a test can wait on this
        // before the series is there.
        const auto series = plot->series(uid);
        return series ? series->samples().size() : 0;
    }
    QStringList legendTitles() const
    {
        QStringList out;
        for (PlotLegend* legend : plot->findChildren<PlotLegend*>())
            out << legend->title();
        // Sorted so that a comparison does not depend on the order in which the legends are found.
        out.sort();
        return out;
    }
    // Leaves a stopped page with at least two samples of uid 110; the caller must have that sensor
    // in its graph, or the wait fails.
    void streamAWhile()
    {
        startButton->click();
        ASSERT_TRUE(processEventsUntil([&] { return samplesOf(110) >= 2; }));
        stopButton->click();
        // The condition never holds, so events run for the whole limit and what the stopped task
        // still sends arrives before the test goes on.
        processEventsUntil([] { return false; }, 200);
    }

    PlotWidget* plot = nullptr;
    QTimer* timer = nullptr;
};

} // namespace

TEST_F(SensorGraphViewTest, LayoutAndTheFourButtonStates)
{
    makePage();
    ASSERT_NE(plot, nullptr);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(plot->timeWindow(), 60);
    EXPECT_EQ(timer->interval(), 50);
    EXPECT_FALSE(timer->isActive());
    auto* box = page->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->buttons().size(), 4);
    EXPECT_FALSE(exportButton->icon().isNull());
    QLabel* title = nullptr;
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->text() == torvane::tr(TXT_Sensor_Graph))
            title = label;
    }
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("class").toString(), "TableLabel");
    auto* help = page->findChild<HelpWidget*>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->toolTip(), torvane::tr(TXT_Help_oscilloscope));

    // Not connected: the refresh ends idle and disconnected, everything off,
    // and the empty graph says what to do first.
    show();
    // One digit per button, 1 for enabled: Start, then Stop, then the two for choosing sensors and
    // exporting. So 1011 is ready to start, 0100 is streaming and 0011 has nothing to graph.
    EXPECT_EQ(buttons(), "0000");
    auto* hint = page->findChild<QLabel*>("graphHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), torvane::tr(TXT_Open_connection_to_get_information));
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(plot->seriesCount(), 0);

    // Four sensors from three parameters: 200 and 201 are the voltage and the fuel trim of one
    // oxygen sensor, and each still gets its own curve.
    connectWith({{0x7E8, {110, 200, 201, 170}}});
    // The profile was chosen after the connection's refresh: show again.
    m_window->hide();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return plot->seriesCount() == 4; }));
    processPendingEvents();
    EXPECT_EQ(
        legendTitles(),
        (QStringList{"Absolute Throttle Position [%]", "Bank 1 - Sensor 1 (O2S) / Oxygen Sensor Output Voltage [V]",
                     "Bank 1 - Sensor 1 (O2S) / Short Term Fuel Trim [%]", "Intake Manifold Absolute Pressure [kPa]"}));
    EXPECT_EQ(buttons(), "1011");
    EXPECT_TRUE(ecuBox->isEnabled());
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(hint->isVisible());

    startButton->click();
    EXPECT_EQ(buttons(), "0100");
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(ecuBox->isEnabled());
    // 201 is the second value of its parameter, so this also shows that a read with two values
    // reaches both series.
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(110) >= 2 && samplesOf(201) >= 2; }));
    // The newest sample holds the reading in the unit of the legend, 33 kPa.
    EXPECT_DOUBLE_EQ(plot->series(110)->samples().back()->value, 33.0);

    stopButton->click();
    EXPECT_EQ(buttons(), "1011");
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(ecuBox->isEnabled());
    // The stopped task's last busy(false) lands in the same state, and the
    // curves stay as they were.
    const size_t frozen = samplesOf(110);
    // Waits the whole limit: a sample or a button change that came late would show up here.
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(buttons(), "1011");
    EXPECT_EQ(samplesOf(110), frozen);

    // Hidden: stopped and emptied.
    startButton->click();
    // Hidden in the middle of streaming, without Stop. No events run before the checks, so the
    // page must stop and empty itself within the call.
    m_window->hide();
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(plot->seriesCount(), 0);
}

TEST_F(SensorGraphViewTest, WithNothingGraphedStartIsOffAndTheGraphSaysToAddSensors)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    // The VIN is read after the connection is made. Waiting for it here keeps a late
    // identification from refreshing the page during the checks below.
    ASSERT_TRUE(waitForVehicleIdentified());
    makePage();
    show();
    auto* hint = page->findChild<QLabel*>("graphHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(buttons(), "0011");
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), torvane::tr(TXT_Add_sensors_to_graph));

    // A profile with a graph becomes current: Start, and no more note.
    chooseGraph({{0x7E8, {110}}});
    ASSERT_TRUE(processEventsUntil([&] { return plot->seriesCount() == 1; }));
    EXPECT_EQ(buttons(), "1011");
    EXPECT_FALSE(hint->isVisible());
}

// The note over the plot goes as the connection comes and the car's graph
// is drawn, and Start hides it for good: the plot is drawn where it stood
// (the top edge of its view at the same row of the window's picture).
TEST_F(SensorGraphViewTest, ThePlotStaysInPlaceWhenTheNoteGoes)
{
    // The profile of the simulated car's VIN: the connection makes it current.
    auto vehicle = std::make_shared<VehicleDescriptor>("Golf", "VIN-1", "WVWZZZ1KZBW123456", "2011", "");
    vehicle->setGraph({{0x7E8, {110}}});
    // Stored before the connection, since the profile is matched when the VIN is read.
    services().vehicleManager()->saveVehicle(vehicle, false);
    startSimulator("petrol_can");
    makePage();
    show();
    auto* hint = page->findChild<QLabel*>("graphHint");
    ASSERT_TRUE(hint->isVisible());
    // The picture is of the whole window; in one of the plot alone the edge would be at the same
    // row wherever the plot stood. The result is -1 when no frame is found.
    const auto viewTop = [&] {
        const auto frame = rowRuns(drawnFrameRows(m_window->grab().toImage(), m_window, plot));
        return frame.isEmpty() ? -1 : frame.first().first;
    };
    const int before = viewTop();
    // Rules out the -1, with which the comparisons below could pass without any frame.
    ASSERT_GT(before, 0);

    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return plot->seriesCount() == 1; }));
    processPendingEvents();
    // First check, once the curve's series is there; the second follows when streaming has begun
    // and the note is hidden.
    EXPECT_EQ(viewTop(), before);
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(110) >= 2; }));
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(viewTop(), before) << "the plot moved when the note went";
    stopButton->click();
}

TEST_F(SensorGraphViewTest, ClosingTheConfigurationDialogClearsAndRefreshes)
{
    connectWith({{0x7E8, {110}}});
    makePage();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return plot->seriesCount() == 1; }));
    // A series nobody graphs any more: the refresh must not keep it.
    auto stale = std::make_shared<PlotItemViewModel>();
    stale->uid = 999;
    // Added behind the page's back, so it can vanish only if the page clears the plot and does not
    // merely add what is missing.
    plot->addSeries(stale);
    selectButton->click();
    // A guarded pointer, because the page deletes the dialog after it closes; it then reads as
    // null instead of dangling.
    QPointer<GraphConfigurationView> dialog = page->findChild<GraphConfigurationView*>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    dialog->dismiss(); // Cancel
    // Emptied within the dismiss call, even on Cancel; the wait that follows is for the new fetch.
    EXPECT_EQ(plot->seriesCount(), 0);
    ASSERT_TRUE(processEventsUntil([&] { return plot->seriesCount() == 1; }));
    EXPECT_TRUE(plot->series(110));
    EXPECT_FALSE(plot->series(999));
    processPendingEvents();
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(SensorGraphViewTest, ExportWritesThePlotAsPng)
{
    connectWith({{0x7E8, {110, 170}}});
    makePage();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return plot->seriesCount() == 2; }));
    streamAWhile();

    QTemporaryDir dir;
    QStringList answers;
    QList<SaveFileQuestion> asked;
    // Stands in for the file dialog: it records the question and hands out the prepared answer,
    // and an empty path means the user cancelled. It uses the test's locals by reference, so it
    // must not be called after they are gone.
    setSaveFileDialog([&](QWidget*, const SaveFileQuestion& q) {
        asked << q;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    });
    auto exportAs = [&](const QString& name) {
        answers = {name.isEmpty() ? QString() : dir.filePath(name)};
        asked.clear();
        exportButton->click();
        // The export button is enabled again when the export has ended; before that the file may
        // not be complete.
        processEventsUntil([&] { return exportButton->isEnabled(); });
    };

    exportAs("graph");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].caption, torvane::tr(TXT_Save));
    EXPECT_EQ(asked[0].directory, QDir::homePath());
    EXPECT_EQ(asked[0].filter, torvane::tr(TXT_Image_files) + " (*.png *.jpg *.jpeg *.bmp)");
    EXPECT_EQ(asked[0].suffix, "png");

    struct Case {
        QString chosen;
        QString written;
    };
    // The image is always a PNG. A name without that suffix gets it added, even after .jpg, and
    // G.PNG is kept because the suffix is compared without regard to case.
    const Case cases[] = {{"graph", "graph.png"}, {"G.PNG", "G.PNG"}, {"graph.jpg", "graph.jpg.png"}};
    for (const Case& c : cases) {
        exportAs(c.chosen);
        QImageReader reader(dir.filePath(c.written));
        // A missing file gives an empty format, so this also checks that the file was written
        // under the expected name.
        EXPECT_EQ(reader.format(), "png") << c.written.toStdString();
        EXPECT_EQ(reader.size(), plot->size()) << c.written.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("graph.jpg")));

    // The plot grown: the next image has its new size.
    m_window->resize(1000, 700);
    // The layout has to settle first, so that the export and the size it is compared with both
    // belong to the grown plot.
    processPendingEvents();
    exportAs("bigger");
    EXPECT_EQ(QImageReader(dir.filePath("bigger.png")).size(), plot->size());

    // Cancelled: nothing written.
    const auto before = QDir(dir.path()).entryList(QDir::Files).size();
    exportAs("");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), before);
}

TEST_F(SensorGraphViewTest, AFailedExportShowsTheMessageAndLogs)
{
    connectWith({{0x7E8, {110}}});
    makePage();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return plot->seriesCount() == 1; }));
    QTemporaryDir dir;
    // A folder that cannot be written, even by root: its "folder" is a file.
    const QString blocker = dir.filePath("notafolder");
    {
        QFile file(blocker);
        // Opening for writing creates the file, and the end of the block closes it, so the path
        // below leads through a plain file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString path = blocker + "/graph.png";
    setSaveFileDialog([&](QWidget*, const SaveFileQuestion&) { return path; });
    obd::test::LogCapture log;
    // Must be in place before the click: the message box is modal and waits for an answer.
    ModalAnswer answer(QMessageBox::Ok);
    exportButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return answer.answered(); }));
    EXPECT_EQ(answer.seen().title, torvane::tr(TXT_Error));
    EXPECT_EQ(answer.seen().text, torvane::tr(TXT_Error_operation_failed));
    EXPECT_TRUE(answer.seen().informativeText.contains(path));
    // The button has to come back after a failure too, or the user could not try another folder.
    ASSERT_TRUE(processEventsUntil([&] { return exportButton->isEnabled(); }));
    // The whole list is compared, so the failure must be logged once and nothing else at this
    // level.
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL),
              (std::vector<std::string>{"Failed to save graph " + path.toStdString()}));
}

TEST_F(SensorGraphViewTest, AnEcuChangeWhileHiddenWaitsForTheNextShow)
{
    connectWith({{0x7E8, {110}}});
    makePage();
    // The car is connected and has a graph, so being hidden is all that keeps the page from
    // fetching.
    emit header->ecuChanged();
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(plot->seriesCount(), 0);
    show();
    ASSERT_TRUE(processEventsUntil([&] { return plot->seriesCount() == 1; }));
    // Visible: cleared at once, then described again.
    emit header->ecuChanged();
    // No events have run since the signal, so the old curves go at once and are not shown for the
    // new ECU while its sensors are fetched.
    EXPECT_EQ(plot->seriesCount(), 0);
    ASSERT_TRUE(processEventsUntil([&] { return plot->seriesCount() == 1; }));
}

TEST_F(SensorGraphViewTest, LosingTheCarWhileStreamingStopsAndEmpties)
{
    connectWith({{0x7E8, {110}}});
    makePage();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return plot->seriesCount() == 1; }));
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(110) >= 1; }));
    stopSimulator();
    ASSERT_TRUE(waitForConnected(false));
    // Both in one condition, so the test does not depend on whether the timer stops or the plot
    // empties first.
    ASSERT_TRUE(processEventsUntil([&] { return plot->seriesCount() == 0 && !timer->isActive(); }));
    // Results of reads still under way when the connection broke must not bring a series back.
    processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(plot->seriesCount(), 0);
    EXPECT_EQ(buttons(), "0000");
    EXPECT_FALSE(ecuBox->isEnabled());
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(page->findChild<QLabel*>("graphHint")->isVisible());
}

TEST_F(SensorGraphViewTest, AProfileMatchedAfterConnectingFillsTheShownGraph)
{
    // The profile of the simulated car's VIN, not current: the connection
    // makes it current once the VIN is read, after "connected".
    auto vehicle = std::make_shared<VehicleDescriptor>("Golf", "VIN-1", "WVWZZZ1KZBW123456", "2011", "");
    vehicle->setGraph({{0x7E8, {110, 170}}});
    services().vehicleManager()->saveVehicle(vehicle, false);
    startSimulator("petrol_can");
    makePage();
    show();
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return services().vehicleManager()->currentVehicleId() == "VIN-1"; }));
    // The page was shown before the connection and found no graph then. The series can come only
    // from a refresh that follows the change of profile, since nothing shows the page again.
    ASSERT_TRUE(processEventsUntil([&] { return plot->seriesCount() == 2; }));
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(110) >= 2; }));
    stopButton->click();
}

TEST_F(SensorGraphViewTest, WithoutAProfileTheSessionsChoiceIsPlotted)
{
    // The user answered No to a new profile and configured the graph.
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    IVehicleManager* vehicles = services().vehicleManager();
    ASSERT_EQ(vehicles->currentVehicleId(), "");
    auto session = vehicles->getVehicle("");
    session->setGraph({{0x7E8, {110}}});
    // Saved as the current vehicle, unlike the profiles in the tests that pass false and leave
    // that to the connection.
    vehicles->saveVehicle(session, true);
    makePage();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return plot->seriesCount() == 1; }));
    streamAWhile();
    // Checked again here because a failed wait in streamAWhile() leaves only that helper.
    EXPECT_GE(samplesOf(110), 2u);
}

TEST_F(SensorGraphViewTest, ACarThatAnswersNoDataIsNotedOverTheCurves)
{
    connectWith({{0x7E8, {110}}});
    makePage();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return plot->seriesCount() == 1; }));
    startButton->click();
    // Samples come first, so there is a curve for the note to stand over.
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(110) >= 2; }));
    QLabel* note = nullptr;
    // The helper hands the note out through its argument. The macro ends the test if the helper
    // failed, since the note could then still be null.
    ASSERT_NO_FATAL_FAILURE(noDataUntilNoted(note));
    // The connectivity manager must agree with the page: the car counts as not answering while the
    // note stands, and as answering once it goes.
    EXPECT_FALSE(controller()->connectivityManager()->isVehicleAnswering());
    ASSERT_NO_FATAL_FAILURE(answerAgainUntilNoteGoes(note));
    EXPECT_TRUE(controller()->connectivityManager()->isVehicleAnswering());
    stopButton->click();
}

TEST_F(SensorGraphViewTest, AnAdapterThatStopsAnsweringIsNotedOverTheCurves)
{
    connectWith({{0x7E8, {110}}});
    makePage();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return plot->seriesCount() == 1; }));
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(110) >= 2; }));
    QLabel* note = nullptr;
    ASSERT_NO_FATAL_FAILURE(silenceAdapterUntilNoted(note));
    // The connection itself is not lost here, so the page keeps its curve, whereas a lost
    // connection empties the plot.
    EXPECT_EQ(plot->seriesCount(), 1) << "the last curve stays";
    ASSERT_NO_FATAL_FAILURE(answerAgainUntilNoteGoes(note));
    stopButton->click();
}

// One sensor goes unanswered for a while, the other goes on: each curve
// stands at the times its values were read, on the one time axis, and the
// stalled one is not drawn across the time nothing was read.
TEST_F(SensorGraphViewTest, ASensorThatStallsIsDrawnWhereItWasReadAndNotAcrossTheGap)
{
    constexpr int kLive = 110;    // manifold pressure, 010B
    constexpr int kStalled = 170; // throttle position, 0111
    connectWith({{0x7E8, {kLive, kStalled}}});
    makePage();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return plot->seriesCount() == 2; }));
    startButton->click();
    // readAt() below takes the last sample of a series, so both must have some before it is
    // called.
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(kLive) >= 3 && samplesOf(kStalled) >= 3; }));

    // Only the throttle request is answered with no data; the pressure goes on and moves the time
    // axis.
    injectFault(elmsim::FaultRule("0111", elmsim::FaultKind::NoData));
    const auto readAt = [&](int uid) { return plot->series(uid)->samples().back()->time; };
    // While it stalls, its last values stay where they were read.
    ASSERT_TRUE(processEventsUntil([&] { return readAt(kStalled).msecsTo(readAt(kLive)) >= 1500; }));
    ASSERT_NO_FATAL_FAILURE(expectDrawnAtReadTimes(plot, {kLive, kStalled}));
    const size_t stalled = samplesOf(kStalled);

    clearFaults();
    // New readings are needed after the gap: until the curve goes on, there is nothing a wrong
    // line could lead to.
    ASSERT_TRUE(processEventsUntil([&] { return samplesOf(kStalled) >= stalled + 3; }));
    stopButton->click();
    // Waits until the page is idle, so that no sample is added while the curves are measured.
    ASSERT_TRUE(processEventsUntil([&] { return stopButton->isEnabled() == false && startButton->isEnabled(); }));
    ASSERT_NO_FATAL_FAILURE(expectDrawnAtReadTimes(plot, {kLive, kStalled}));

    const ReadingGap gap = longestGap(*plot->series(kStalled));
    // At least 1500 holds by construction: the next throttle reading came later than the pressure
    // reading that ended the wait.
    EXPECT_GE(gap.ms, 1500);
    EXPECT_EQ(segmentsAcross(*plot->series(kStalled), gap), 0)
        << "a line drawn over " << gap.ms << " ms without a reading";
    // Both curves are drawn where there were readings.
    EXPECT_GT(segmentsOf(*plot->series(kStalled)), 0);
    EXPECT_GT(segmentsOf(*plot->series(kLive)), 0);
    // The gap must belong to the stalled sensor alone: with 1600 ms there, the pressure may have
    // none of 800 ms or more.
    EXPECT_LT(longestGap(*plot->series(kLive)).ms, gap.ms / 2) << "the other sensor was read all along";
}
