// The live sensor view model over the real bridge, vehicle manager and
// connection against the simulated car (petrol_can) on 127.0.0.1.

#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "livepagetest.h"
#include "obd/ecus/iecumanager.h"
#include "pagefixture.h"
#include "pages/livedata/sensordatalog.h"
#include "pages/livedata/sensorviewmodel.h"
#include "qstringprinter.h"
#include "scenario.h"
#include "services/vehicles/ivehiclemanager.h"
#include "tvn/parameterrepository.h"

using namespace torvane;
using namespace torvane::test;

namespace {

using Item = std::shared_ptr<ParameterItemViewModel>;

class SensorViewModelTest : public PageFixture {
protected:
    std::unique_ptr<SensorViewModel> makeModel()
    {
        auto model = std::make_unique<SensorViewModel>(services().parameterRepository(), services().ecuManager(),
                                                       services().vehicleManager());
        // The poller signals from a pool thread: the logs are written on the
        // GUI thread, in the order the page gets them; only the count of
        // records made is kept where they are made.
        QObject::connect(model.get(), &SensorViewModel::busy, model.get(), [this](bool b) { busyLog.push_back(b); });
        QObject::connect(model.get(), &SensorViewModel::updated, [this] { ++made; });
        QObject::connect(model.get(), &SensorViewModel::updated, model.get(),
                         [this](const Item& item) { items.push_back(item); });
        return model;
    }
    void connectCar()
    {
        startSimulator("petrol_can");
        ASSERT_EQ(connectAdapter(), nullptr);
        chooseSensors(
            {{0x7E8,
              {obd::ParameterIdentifier::Id(13), obd::ParameterIdentifier::Id(5), obd::ParameterIdentifier::Id(12)}}});
    }
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const auto& item : items)
            out.push_back(item->id);
        return out;
    }
    // OBD requests the car has seen, in order.
    std::vector<std::string> requests()
    {
        std::vector<std::string> out;
        for (const std::string& command : simulator().engine().commandLog()) {
            if (command.rfind("01", 0) == 0)
                out.push_back(command.substr(0, 4));
        }
        return out;
    }

    std::vector<bool> busyLog;
    std::vector<Item> items;
    std::atomic<size_t> made{0};
};

} // namespace

TEST_F(SensorViewModelTest, LoadGivesSortedRowsWithoutValuesAndANewLog)
{
    connectCar();
    auto model = makeModel();
    model->load();
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false}));
    EXPECT_EQ(ids(), (std::vector<int>{5, 12, 13}));
    for (const auto& item : items) {
        ASSERT_FALSE(item->sensors.isEmpty());
        EXPECT_EQ(item->sensors.first()->value, "--");
        EXPECT_TRUE(item->supported);
    }
    EXPECT_EQ(model->dataLog()->titles().keys(), (QList<int>{50, 120, 130}));
    EXPECT_TRUE(model->csvText().startsWith("\"Time\","));

    // Another ECU of the same profile has its own list: none here.
    chooseSensors({{0x7E9, {obd::ParameterIdentifier::Id(5)}}});
    items.clear();
    model->load();
    EXPECT_TRUE(items.empty());
}

TEST_F(SensorViewModelTest, LoadWhileDisconnectedKeepsTheLog)
{
    auto model = makeModel();
    model->load();
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false}));
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(model->csvText(), "");

    connectCar();
    model->load();
    const QString text = model->csvText();
    disconnectAdapter();
    busyLog.clear();
    model->load();
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false}));
    EXPECT_EQ(model->csvText(), text);
}

TEST_F(SensorViewModelTest, PollingFillsTheLogAndAFailedReadGoesOn)
{
    connectCar();
    elmsim::FaultRule noRpm("010C", elmsim::FaultKind::NoData);
    injectFault(noRpm);
    auto model = makeModel();
    model->load();
    items.clear();
    made = 0;
    busyLog.clear();
    model->start();
    ASSERT_TRUE(processEventsUntil([&] { return items.size() >= 9; }));
    model->stop();
    const size_t madeBeforeStop = made;
    ASSERT_TRUE(processEventsUntil([&] { return busyLog.size() == 3; }));
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false, false}));
    processPendingEvents();
    // The pass under way at the stop may end its parameter, no more.
    EXPECT_EQ(items.size(), made.load());
    EXPECT_LE(made.load(), madeBeforeStop + 3);

    bool sawRpm = false;
    for (const auto& item : items) {
        if (item->id == 12) {
            sawRpm = true;
            EXPECT_TRUE(item->sensors.isEmpty());
        } else {
            ASSERT_FALSE(item->sensors.isEmpty());
            EXPECT_NE(item->sensors.first()->value, "--");
        }
    }
    EXPECT_TRUE(sawRpm);
    // Reads in pass order, 0D after the failed 0C.
    const auto sent = requests();
    const auto first = std::find(sent.begin(), sent.end(), "0105");
    ASSERT_NE(first, sent.end());
    ASSERT_GE(sent.end() - first, 3);
    EXPECT_EQ(*(first + 1), "010C");
    EXPECT_EQ(*(first + 2), "010D");
    // No RPM column value: every logged cell of column 2 is empty.
    const QStringList lines = model->csvText().split('\n', Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 2);
    for (const QString& line : lines.mid(1))
        EXPECT_EQ(line.split(',').at(2), "") << line.toStdString();
}

TEST_F(SensorViewModelTest, CyclesShareOneLogUntilWhatIsRecordedChanges)
{
    connectCar();
    auto model = makeModel();
    model->load();
    const auto log = model->dataLog();
    auto cycle = [&] {
        const auto previous = model->dataLog();
        const int before = previous->entryCount();
        busyLog.clear();
        model->start();
        const auto current = model->dataLog();
        // A new recording begins empty.
        const int from = current == previous ? before : 0;
        ASSERT_TRUE(processEventsUntil([&] { return current->entryCount() >= from + 3; }));
        model->stop();
        ASSERT_TRUE(processEventsUntil([&] { return busyLog.size() == 3; }));
    };
    cycle();
    // A load for the same parameters (the page shown again) goes on recording.
    model->load();
    cycle();
    EXPECT_EQ(model->dataLog(), log);

    // Another choice keeps the recording with values until the next start.
    const QString recording = model->csvText();
    chooseSensors({{0x7E8, {obd::ParameterIdentifier::Id(5)}}});
    model->load();
    EXPECT_EQ(model->dataLog(), log);
    EXPECT_EQ(model->csvText(), recording);
    cycle();
    ASSERT_NE(model->dataLog(), log);
    EXPECT_EQ(model->dataLog()->titles().keys(), (QList<int>{50}));

    // A new connection to the same car begins a new recording at the start.
    const auto before = model->dataLog();
    disconnectAdapter();
    ASSERT_EQ(connectAdapter(), nullptr);
    services().vehicleManager()->selectVehicle("TST-1");
    model->load();
    EXPECT_EQ(model->dataLog(), before);
    cycle();
    EXPECT_NE(model->dataLog(), before);
}

TEST_F(SensorViewModelTest, StartWhileStoppingNeverReadsTwiceAtOnce)
{
    connectCar();
    // A slow answer on one PID keeps the stopped pass running.
    simulator().engine().setLatency("010D", 150);
    auto model = makeModel();
    model->load();
    busyLog.clear();
    model->start();
    ASSERT_TRUE(processEventsUntil([&] { return items.size() >= 5; }));
    model->stop();
    model->start(); // while the first task finishes its pass
    ASSERT_TRUE(processEventsUntil([&] { return items.size() >= 12; }));
    // busy: true (start), false (stop), true (start); the old task stays quiet.
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false, true}));
    model->stop();
    ASSERT_TRUE(processEventsUntil([&] { return busyLog.size() == 5; }));
    // One reader: the requests keep the pass order 05, 0C, 0D throughout.
    const auto sent = requests();
    const std::vector<std::string> order{"0105", "010C", "010D"};
    auto at = std::find(sent.begin(), sent.end(), "0105");
    for (size_t i = 0; at != sent.end(); ++at, ++i)
        EXPECT_EQ(*at, order[i % 3]) << "request " << i;
}

TEST_F(SensorViewModelTest, ARunEndingJustBeforeANewStartLeavesThePageBusy)
{
    connectCar();
    auto model = makeModel();
    model->load();
    busyLog.clear();
    model->start();
    ASSERT_TRUE(processEventsUntil([&] { return items.size() >= 4; }));
    // The end the stopped run reported is no longer the page's.
    ASSERT_TRUE(restartAfterTheRunHasEnded(*model));
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false, true}));
    model->stop();
}

TEST_F(SensorViewModelTest, DestroyingWhilePollingReturnsWithinAPass)
{
    connectCar();
    auto model = makeModel();
    model->load();
    model->start();
    ASSERT_TRUE(processEventsUntil([&] { return items.size() >= 4; }));
    QElapsedTimer timer;
    timer.start();
    model.reset();
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST_F(SensorViewModelTest, AnEmptySelectionIdles)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    chooseSensors({});
    auto model = makeModel();
    model->load();
    EXPECT_FALSE(model->hasChosenSensor());
    const size_t before = simulator().engine().commandLog().size();
    // Nothing to read: the start ends at once.
    model->start();
    EXPECT_EQ(busyLog, (std::vector<bool>{true, false, true, false}));
    processEventsUntil([] { return false; }, 300);
    EXPECT_LE(simulator().engine().commandLog().size(), before + 2);
    model->stop();
    ASSERT_TRUE(processEventsUntil([&] { return busyLog.size() == 5; }));

    chooseSensors({{0x7E8, {obd::ParameterIdentifier::Id(5)}}});
    EXPECT_TRUE(model->hasChosenSensor());
}
