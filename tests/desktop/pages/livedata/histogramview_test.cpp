// The histogram page and its view model over the real controller,
// connectivity manager and TCP bus against the simulated car (petrol_can) on
// 127.0.0.1.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsPathItem>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "livepagetest.h"
#include "logcapture.h"
#include "modalanswer.h"
#include "pages/livedata/histogramsensoritemviewmodel.h"
#include "pages/livedata/histogramview.h"
#include "pages/livedata/histogramviewmodel.h"
#include "pages/livedata/histogramwidget.h"
#include "qstringprinter.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/isnumeric.h"
#include "tvn/parametermodel.h"
#include "tvn/parameterrepository.h"
#include "tvn/sensormodel.h"
#include "ui/plot/plothaxis.h"
#include "ui/plot/plotlegend.h"
#include "ui/util/savefile.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/pageheaderview.h"
#include "widgetlookup.h"

using namespace torvane;
using namespace torvane::test;

namespace {

std::shared_ptr<tvn::SensorModel> sensor(int uid, const std::string& description, int unit, int min, int max)
{
    return std::make_shared<tvn::SensorModel>(uid, description, MeasurementUnit(unit),
                                              std::make_shared<tvn::SensorLimits>(min, max), nullptr);
}

TEST(HistogramSensorItem, LabelsAndRanges)
{
    struct Case {
        int sensors; // of the parameter
        int unit;
        int min, max;
        QString label;
        int minimum, maximum;
    };
    const Case cases[] = {
        {1, 11, -40, 215, "Voltage [°C]", -40, 215}, {1, 4, 1, 5, "Voltage [V]", 0, 5},
        {1, 0, -10, -2, "Voltage", -10, -1},         {2, 10, -100, 100, "O2 Sensor / Voltage [%]", -100, 100},
        {2, 0, 0, 0, "O2 Sensor / Voltage", 0, 0},   {1, 10, -3, 2, "Voltage [%]", -3, 2},
    };
    for (const Case& c : cases) {
        const auto value = sensor(141, "Voltage", c.unit, c.min, c.max);
        const std::vector<std::shared_ptr<tvn::SensorModel>> sensors =
            c.sensors == 2 ? std::vector{value, sensor(142, "Trim", 10, -100, 99)} : std::vector{value};
        const auto parameter =
            std::make_shared<tvn::ParameterModel>(obd::ParameterIdentifier::Id(0x14), "O2 Sensor", sensors);
        const auto item = buildHistogramSensorItemViewModel(parameter, value);
        EXPECT_EQ(item->uid, 141);
        EXPECT_EQ(item->name, "Voltage");
        EXPECT_EQ(item->label, c.label);
        EXPECT_EQ(item->minimum, c.minimum) << c.min << ".." << c.max;
        EXPECT_EQ(item->maximum, c.maximum) << c.min << ".." << c.max;
    }
}

class HistogramViewTest : public LivePageTest<HistogramView> {
protected:
    void makePage()
    {
        makeLivePage();
        m_window->resize(1000, 700);
        const auto boxes = page->findChildren<QComboBox*>();
        parameterBox = boxes.at(0);
        sensorBox = boxes.at(1);
        histogram = page->histogram();
    }
    void connectCar()
    {
        startSimulator("petrol_can");
        ASSERT_EQ(connectAdapter(), nullptr);
        // The VIN read after the connection is done: the requests a test
        // counts are the page's alone.
        ASSERT_TRUE(waitForVehicleIdentified());
    }
    // Connected, the page shown and the engine speed chosen: its sensor titles the axis.
    void showEngineSpeed()
    {
        connectCar();
        makePage();
        show();
        ASSERT_TRUE(processEventsUntil([&] { return parameterBox->count() > 0; }));
        choosePid(0x0C);
        ASSERT_TRUE(waitForTitle(titleOf(0x0C)));
    }
    // The page has no Select sensors: Start, Stop, Export, '1' enabled, '0' not.
    std::string buttons() const
    {
        std::string s;
        for (QPushButton* b : {startButton, stopButton, exportButton})
            s += b->isEnabled() ? '1' : '0';
        return s;
    }
    QStringList parameterTexts() const
    {
        QStringList texts;
        for (int i = 0; i < parameterBox->count(); ++i)
            texts << parameterBox->itemText(i);
        return texts;
    }
    bool waitForTitle(const QString& title)
    {
        return processEventsUntil([&] { return histogram->axis()->title() == title; });
    }
    void choosePid(int pid)
    {
        const int index = parameterBox->findData(pid);
        ASSERT_GE(index, 0) << pid;
        parameterBox->setCurrentIndex(index);
    }
    // The expected axis title of a PID's first numeric sensor.
    QString titleOf(int pid)
    {
        const auto parameter = services().parameterRepository()->getParameter(obd::ParameterIdentifier::Id(pid));
        for (const auto& s : parameter->sensors) {
            if (tvn::IsNumeric(s))
                return buildHistogramSensorItemViewModel(parameter, s)->label;
        }
        return {};
    }
    size_t logSize() { return simulator().engine().commandLog().size(); }
    // The car's readings asked so far, without the link's own AT commands.
    size_t readsLogged()
    {
        const auto log = simulator().engine().commandLog();
        return static_cast<size_t>(
            std::count_if(log.begin(), log.end(), [](const std::string& c) { return c.rfind("AT", 0) != 0; }));
    }
    void idle(int ms)
    {
        processEventsUntil([] { return false; }, ms);
    }

    HistogramWidget* histogram = nullptr;
    QComboBox* parameterBox = nullptr;
    QComboBox* sensorBox = nullptr;
};

} // namespace

TEST_F(HistogramViewTest, NotConnectedEverythingIsEmptyAndOff)
{
    makePage();
    show();
    EXPECT_EQ(page->findChild<QDialogButtonBox*>()->buttons().size(), 3);
    EXPECT_FALSE(exportButton->icon().isNull());
    auto* help = page->findChild<HelpWidget*>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->toolTip(), torvane::tr(TXT_Help_histogram));
    EXPECT_EQ(buttons(), "000");
    EXPECT_EQ(parameterBox->count(), 0);
    EXPECT_FALSE(parameterBox->isEnabled());
    EXPECT_FALSE(sensorBox->isVisible());
    EXPECT_TRUE(histogram->axis()->title().isEmpty());
    EXPECT_EQ(histogram->legend()->maximum(), 100);
    EXPECT_EQ(histogram->lower(), 0);
}

// Without an adapter the plot's room says why it is empty and what to do;
// connected, the histogram takes it; disconnected, the note comes back.
TEST_F(HistogramViewTest, WithoutAnAdapterTheRoomOfThePlotSaysSo)
{
    const QString message =
        torvane::tr(TXT_Not_connected) + QLatin1Char('\n') + torvane::tr(TXT_Open_connection_to_get_information);
    makePage();
    show();
    auto* note = page->findChild<QLabel*>("notConnected");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), message);
    EXPECT_TRUE(note->isVisible());
    EXPECT_FALSE(histogram->isVisible());

    connectCar();
    ASSERT_TRUE(processEventsUntil([&] { return histogram->isVisible(); }));
    EXPECT_FALSE(note->isVisible());
    disconnectAdapter();
    ASSERT_TRUE(processEventsUntil([&] { return note->isVisible(); }));
    EXPECT_FALSE(histogram->isVisible());
}

TEST_F(HistogramViewTest, ShowingListsTheNumericParametersAndFetchesTheFirst)
{
    connectCar();
    makePage();
    const size_t before = logSize();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return parameterBox->count() > 0 && !histogram->axis()->title().isEmpty(); }));
    auto repository = services().parameterRepository();
    QStringList expected;
    int firstPid = -1;
    for (const auto pid : repository->getPids()) {
        const auto parameter = repository->getParameter(pid);
        if (parameter && tvn::IsNumeric(parameter)) {
            expected << QString::fromStdString(parameter->name);
            if (firstPid == -1)
                firstPid = pid;
        }
    }
    EXPECT_EQ(parameterTexts(), expected);
    EXPECT_EQ(parameterBox->currentIndex(), 0);
    // The list came from the cache; only the first parameter's values were read.
    const auto log = simulator().engine().commandLog();
    std::vector<std::string> sent(log.begin() + static_cast<long>(before), log.end());
    // The link may prove the session's first answers (the identity or the
    // protocol's description after them): no read of the page's.
    std::erase(sent, std::string("ATI"));
    std::erase(sent, std::string("ATDP"));
    ASSERT_EQ(sent.size(), 1u) << ::testing::PrintToString(sent);
    EXPECT_EQ(sent[0].substr(0, 4), QString("01%1").arg(firstPid, 2, 16, QChar('0')).toUpper().toStdString());
    // One sampleable sensor: no sensor box, the title "description [unit]".
    EXPECT_FALSE(sensorBox->isVisible());
    EXPECT_EQ(histogram->axis()->title(), titleOf(firstPid));
    EXPECT_EQ(buttons(), "101");

    // $14: two values with limits, the box shown and the title "name / description [unit]".
    choosePid(0x14);
    ASSERT_TRUE(waitForTitle(titleOf(0x14)));
    EXPECT_TRUE(histogram->axis()->title().startsWith("Bank 1 - Sensor 1 (O2S) / "));
    EXPECT_TRUE(sensorBox->isVisible());
    ASSERT_EQ(sensorBox->count(), 2);
    EXPECT_EQ(sensorBox->itemData(0, HistogramView::UidRole).toInt(), 0x14 * 10);
    EXPECT_EQ(sensorBox->itemData(1, HistogramView::LabelRole).toString(),
              "Bank 1 - Sensor 1 (O2S) / Short Term Fuel Trim [%]");
    EXPECT_EQ(sensorBox->itemData(1, HistogramView::MinimumRole).toInt(), -100);
    EXPECT_EQ(sensorBox->itemData(1, HistogramView::MaximumRole).toInt(), 100);
    // Set in code: no reaction. Activated by the user: the sensor's empty range.
    sensorBox->setCurrentIndex(1);
    EXPECT_EQ(histogram->axis()->title(), titleOf(0x14));
    emit sensorBox->activated(1);
    EXPECT_EQ(histogram->axis()->title(), "Bank 1 - Sensor 1 (O2S) / Short Term Fuel Trim [%]");
    EXPECT_LE(histogram->lower(), -100);
}

TEST_F(HistogramViewTest, SamplingStopsRestartsWithAnEmptyListAndShowsCountsWhenIdle)
{
    ASSERT_NO_FATAL_FAILURE(showEngineSpeed());
    EXPECT_TRUE(histogram->countLabelsVisible());
    startButton->click();
    EXPECT_EQ(buttons(), "010");
    EXPECT_FALSE(parameterBox->isEnabled());
    EXPECT_FALSE(ecuBox->isEnabled());
    EXPECT_FALSE(histogram->countLabelsVisible());
    ASSERT_TRUE(processEventsUntil([&] { return histogram->valueCount() >= 6; }));
    EXPECT_EQ(histogram->insideLabelsItem(), nullptr);
    stopButton->click();
    EXPECT_EQ(buttons(), "101");
    EXPECT_TRUE(ecuBox->isEnabled());
    EXPECT_TRUE(histogram->countLabelsVisible());
    idle(300);
    const qsizetype sampled = histogram->valueCount();
    EXPECT_GE(sampled, 6);
    // RPM ramps up from 750 rpm: the axis follows the values.
    EXPECT_GT(histogram->upper(), 750);
    ASSERT_NE(histogram->insideLabelsItem(), nullptr);
    EXPECT_FALSE(histogram->insideLabelsItem()->path().isEmpty() && histogram->aboveLabelsItem()->path().isEmpty());

    // Again: the old bars stay until the new run's first list, which starts afresh.
    startButton->click();
    EXPECT_EQ(histogram->valueCount(), sampled);
    ASSERT_TRUE(processEventsUntil([&] { return histogram->valueCount() != sampled; }));
    EXPECT_LT(histogram->valueCount(), sampled);
    stopButton->click();
    idle(300);
    EXPECT_EQ(buttons(), "101");

    // An empty sensor box: Start does nothing.
    sensorBox->clear();
    const size_t before = logSize();
    startButton->click();
    EXPECT_EQ(buttons(), "101");
    idle(200);
    EXPECT_EQ(logSize(), before);
}

TEST_F(HistogramViewTest, ListsWithinARedrawIntervalDrawTheNewestOnceAndAStopDrawsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(showEngineSpeed());
    HistogramViewModel* model = page->viewModelForTesting();
    // Each list holds the run so far. The first is drawn at once.
    emit model->updated({800});
    EXPECT_EQ(histogram->valueCount(), 1);
    // Those within the interval wait: the newest is drawn at its end.
    emit model->updated({800, 900});
    emit model->updated({800, 900, 1000});
    EXPECT_EQ(histogram->valueCount(), 1);
    ASSERT_TRUE(processEventsUntil([&] { return histogram->valueCount() == 3; }));
    idle(120);
    EXPECT_EQ(histogram->valueCount(), 3);
    // The end of a run does not wait: its last values are under the counts.
    emit model->updated({800, 900, 1000, 1100});
    emit model->updated({800, 900, 1000, 1100, 1200});
    EXPECT_EQ(histogram->valueCount(), 4);
    emit model->busy(false);
    EXPECT_EQ(histogram->valueCount(), 5);
    EXPECT_TRUE(histogram->countLabelsVisible());
    // A list left waiting when the histogram is reset is not drawn after it.
    emit model->updated({700});
    emit model->updated({700, 710});
    choosePid(0x05);
    ASSERT_TRUE(waitForTitle(titleOf(0x05)));
    idle(120);
    EXPECT_EQ(histogram->valueCount(), 0);
}

TEST_F(HistogramViewTest, ACarThatAnswersNoDataWhileSampledIsNotedOverTheBars)
{
    ASSERT_NO_FATAL_FAILURE(showEngineSpeed());
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return histogram->valueCount() >= 2; }));
    QLabel* note = nullptr;
    ASSERT_NO_FATAL_FAILURE(noDataUntilNoted(note));
    const qsizetype sampled = histogram->valueCount();
    EXPECT_GE(sampled, 2) << "the bars stay";
    ASSERT_NO_FATAL_FAILURE(answerAgainUntilNoteGoes(note));
    stopButton->click();
}

// A histogram counts the readings made, and only those: requests the car
// gives no value for add nothing (no last value counted again meanwhile).
TEST_F(HistogramViewTest, OnlyTheReadingsMadeAreCounted)
{
    ASSERT_NO_FATAL_FAILURE(showEngineSpeed());
    constexpr int kUnanswered = 20;
    const size_t from = logSize();
    injectFault(elmsim::FaultRule("010C", elmsim::FaultKind::NoData, 5, kUnanswered));
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return histogram->valueCount() >= 15; }));
    stopButton->click();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
    processPendingEvents();
    ASSERT_EQ(buttons(), "101");

    int asked = 0;
    const auto log = simulator().engine().commandLog();
    for (size_t i = from; i < log.size(); ++i)
        asked += log[i].rfind("010C", 0) == 0 ? 1 : 0;
    const int answered = asked - kUnanswered;
    // The read under way at the stop may be left out.
    EXPECT_LE(histogram->valueCount(), answered);
    EXPECT_GE(histogram->valueCount(), answered - 1);
}

TEST_F(HistogramViewTest, ANoDataAnswerDropsTheParameterAndFetchesTheNext)
{
    connectCar();
    makePage();
    auto repository = services().parameterRepository();
    std::vector<int> numeric;
    for (const auto pid : repository->getPids()) {
        const auto parameter = repository->getParameter(pid);
        if (parameter && tvn::IsNumeric(parameter))
            numeric.push_back(pid);
    }
    ASSERT_GE(numeric.size(), 3u);
    const std::string first = QString("01%1").arg(numeric[0], 2, 16, QChar('0')).toUpper().toStdString();
    injectFault(elmsim::FaultRule(first, elmsim::FaultKind::NoData));
    show();
    ASSERT_TRUE(waitForTitle(titleOf(numeric[1])));
    EXPECT_EQ(parameterBox->findData(numeric[0]), -1);
    EXPECT_EQ(parameterBox->currentData().toInt(), numeric[1]);
    EXPECT_EQ(parameterBox->count(), static_cast<int>(numeric.size()) - 1);
}

TEST_F(HistogramViewTest, ASlowFirstFetchThenAQuickChangeKeepsTheSecondParameter)
{
    connectCar();
    makePage();
    auto repository = services().parameterRepository();
    int firstPid = -1;
    for (const auto pid : repository->getPids()) {
        const auto parameter = repository->getParameter(pid);
        if (parameter && tvn::IsNumeric(parameter)) {
            firstPid = pid;
            break;
        }
    }
    const std::string first = QString("01%1").arg(firstPid, 2, 16, QChar('0')).toUpper().toStdString();
    // The first parameter answers late, and with nothing.
    simulator().engine().setLatency(first, 300);
    injectFault(elmsim::FaultRule(first, elmsim::FaultKind::NoData));
    show();
    ASSERT_TRUE(processEventsUntil([&] { return parameterBox->count() > 0; }));
    choosePid(0x0D);
    ASSERT_TRUE(waitForTitle(titleOf(0x0D)));
    idle(600);
    // The late empty answer removed nothing: the chosen parameter stays.
    EXPECT_EQ(parameterBox->currentData().toInt(), 0x0D);
    EXPECT_EQ(histogram->axis()->title(), titleOf(0x0D));
}

TEST_F(HistogramViewTest, HideDisconnectAndDestructionEndSamplingCleanly)
{
    ASSERT_NO_FATAL_FAILURE(showEngineSpeed());

    // Hidden while sampling: stopped and reset, and nothing comes back.
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return histogram->valueCount() >= 2; }));
    m_window->hide();
    EXPECT_EQ(histogram->valueCount(), 0);
    EXPECT_TRUE(histogram->axis()->title().isEmpty());
    idle(300);
    EXPECT_EQ(histogram->valueCount(), 0);
    const size_t afterHide = logSize();
    idle(200);
    EXPECT_EQ(logSize(), afterHide);

    // Shown again: the parameters anew, from the first.
    show();
    ASSERT_TRUE(processEventsUntil([&] { return parameterBox->count() > 0 && parameterBox->isEnabled(); }));
    EXPECT_EQ(parameterBox->currentIndex(), 0);

    // The car goes while sampling.
    choosePid(0x0C);
    ASSERT_TRUE(waitForTitle(titleOf(0x0C)));
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return histogram->valueCount() >= 2; }));
    stopSimulator();
    ASSERT_TRUE(waitForConnected(false));
    ASSERT_TRUE(processEventsUntil([&] { return parameterBox->count() == 0; }));
    idle(300);
    EXPECT_EQ(buttons(), "000");
    EXPECT_FALSE(parameterBox->isEnabled());
    EXPECT_FALSE(sensorBox->isVisible());
    EXPECT_FALSE(ecuBox->isEnabled());
    EXPECT_EQ(histogram->valueCount(), 0);
}

TEST_F(HistogramViewTest, DestroyingThePageWhileSamplingReturns)
{
    ASSERT_NO_FATAL_FAILURE(showEngineSpeed());
    simulator().engine().setLatency("010C", 200);
    startButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return histogram->valueCount() >= 1; }));
    QElapsedTimer elapsed;
    elapsed.start();
    delete page;
    page = nullptr;
    EXPECT_LT(elapsed.elapsed(), 3000);
    idle(300);
}

TEST_F(HistogramViewTest, QuickStopAndStartNeverLeavesTwoSamplers)
{
    ASSERT_NO_FATAL_FAILURE(showEngineSpeed());
    simulator().engine().setLatency("010C", 40);
    const size_t before = logSize();
    QElapsedTimer elapsed;
    elapsed.start();
    startButton->click();
    for (int round = 0; round < 5; ++round) {
        idle(60);
        stopButton->click();
        startButton->click();
        for (int turn = 0; turn < 5; ++turn) {
            idle(15);
            ASSERT_EQ(buttons(), "010") << round << " " << turn;
        }
    }
    stopButton->click();
    idle(300);
    EXPECT_EQ(buttons(), "101");
    // One reader at a time: no more reads than one per latency period.
    size_t reads = 0;
    const auto log = simulator().engine().commandLog();
    for (size_t i = before; i < log.size(); ++i)
        reads += log[i].rfind("010C", 0) == 0;
    EXPECT_LE(reads, static_cast<size_t>(elapsed.elapsed() / 40 + 1));
}

TEST_F(HistogramViewTest, ABlockedPageHasOneListPendingAtMost)
{
    connectCar();
    HistogramViewModel model(services().parameterRepository());
    std::vector<qsizetype> lists;
    QObject::connect(&model, &HistogramViewModel::updated,
                     [&](const QList<qreal>& values) { lists.push_back(values.size()); });
    std::vector<bool> busyLog;
    QObject::connect(&model, &HistogramViewModel::busy, [&](bool b) { busyLog.push_back(b); });
    model.start(120);
    ASSERT_TRUE(processEventsUntil([&] { return !lists.empty(); }));
    const size_t before = readsLogged();
    // The page draws slowly: the GUI thread is busy for 200 ms.
    QThread::msleep(200);
    const size_t reads = readsLogged() - before;
    ASSERT_GE(reads, 3u) << "the car answered too slowly to tell";
    const size_t delivered = lists.size();
    QCoreApplication::processEvents();
    // One list was waiting, holding every value read meanwhile.
    EXPECT_LE(lists.size(), delivered + 1);
    model.stop();
    ASSERT_TRUE(processEventsUntil([&] { return busyLog.size() == 3; }));
    // The last values sampled reached the page before the end.
    idle(200);
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false, false}));
    ASSERT_FALSE(lists.empty());
    EXPECT_GE(static_cast<size_t>(lists.back()), reads);

    // A uid whose parameter is unknown ends at once.
    busyLog.clear();
    model.start(9990);
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false}));
}

TEST_F(HistogramViewTest, ExportFollowsTheImageRules)
{
    connectCar();
    makePage();
    show();
    ASSERT_TRUE(processEventsUntil([&] { return parameterBox->count() > 0 && exportButton->isEnabled(); }));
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
    struct Case {
        QString chosen;
        QString written;
    };
    const Case cases[] = {{"histogram", "histogram.png"},
                          {"h.PNG", "h.PNG"},
                          {"h.jpg", "h.jpg.png"},
                          {"h.jpeg", "h.jpeg.png"},
                          {"h.bmp", "h.bmp.png"}};
    for (const Case& c : cases) {
        exportAs({c.chosen});
        QImageReader reader(dir.filePath(c.written));
        EXPECT_EQ(reader.format(), "png") << c.written.toStdString();
        EXPECT_EQ(reader.size(), histogram->size()) << c.written.toStdString();
    }
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked[0].caption, torvane::tr(TXT_Save));
    EXPECT_EQ(asked[0].directory, QDir::homePath());
    EXPECT_EQ(asked[0].filter, torvane::tr(TXT_Image_files) + " (*.png *.jpg *.jpeg *.bmp)");
    EXPECT_FALSE(QFile::exists(dir.filePath("h.jpg")));
    // An added ending that hits a file: asked again on that name.
    exportAs({"histogram", "other.png"});
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].directory.endsWith("histogram.png"));
    EXPECT_TRUE(QFile::exists(dir.filePath("other.png")));

    // A failed write warns and logs.
    const QString blocker = dir.filePath("notafolder");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString path = blocker + "/h.png";
    setSaveFileDialog([&](QWidget*, const SaveFileQuestion&) { return path; });
    obd::test::LogCapture log;
    ModalAnswer answer(QMessageBox::Ok);
    exportButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return answer.answered(); }));
    EXPECT_EQ(answer.seen().text, torvane::tr(TXT_Error_operation_failed));
    ASSERT_TRUE(processEventsUntil([&] { return exportButton->isEnabled(); }));
    EXPECT_EQ(log.texts(vantrel::LOG_LEVEL_FATAL),
              (std::vector<std::string>{"Failed to save graph " + path.toStdString()}));
}
