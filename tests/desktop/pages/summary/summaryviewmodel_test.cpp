// The summary's counting rules and texts, and the view model's answer to the
// vehicle manager's events over the real bridge and vehicle manager.

#include <QDateTime>
#include <QLocale>
#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "obd/framework/dtcdatamodel.h"
#include "obd/framework/readinessmonitordatamodel.h"
#include "pagefixture.h"
#include "pages/summary/summaryviewmodel.h"
#include "qstringprinter.h"
#include "services/vehicles/ivehiclemanager.h"
#include "tvn/diagnosticsrepository.h"

using namespace torvane;
using namespace torvane::test;

namespace {

// Checks the summary view model by calling its static counting and text functions directly, and by
// recording the signals it sends while a simulated car is connected. The fixture's tests start the
// simulator, connect and wait until the car is identified before they measure, because events from
// the connection would otherwise mix with the signals under test. Signals go into spies or into
// one shared list of names. A load's results reach them through the event loop, so a test has to
// process events before it compares.
std::shared_ptr<obd::DtcDataModel> code(const std::string& text)
{
    return std::make_shared<obd::DtcDataModel>(text, "", "", "");
}

TEST(SummaryCountingTest, DistinctCodeTexts)
{
    // The expected number is that of different texts, not of entries: the two-ECU case lists four
    // codes, P0133 among them twice, and counts 3.
    const struct {
        const char* name;
        std::vector<std::string> codes;
        uint32_t expected;
    } cases[] = {
        {"none", {}, 0},
        {"one", {"P0133"}, 1},
        {"one code twice", {"P0133", "P0133"}, 1},
        {"two ECUs, a shared code", {"P0133", "P0300", "P0133", "P0715"}, 3},
        // A stored 0000 has an empty text: one entry, however often.
        {"empty texts", {"", ""}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SummaryViewModel::Codes list;
        for (const auto& text : c.codes)
            list.push_back(code(text));
        EXPECT_EQ(SummaryViewModel::countDistinctCodes(list), c.expected);
    }
}

TEST(SummaryCountingTest, LastConnectedText)
{
    // Zero gives an empty text, not the formatted start of the epoch, 1 January 1970.
    EXPECT_EQ(SummaryViewModel::lastConnectedText(0), QString());
    const unsigned seconds = 1700000000u;
    // The expected text is built with the same locale and the same local time, so the check holds
    // on a machine with other regional settings.
    EXPECT_EQ(SummaryViewModel::lastConnectedText(seconds),
              QLocale().toString(QDateTime::fromSecsSinceEpoch(seconds), QLocale::ShortFormat));
}

TEST(SummaryCountingTest, ItemTypesAreRegisteredUnderTheirNames)
{
    SummaryViewModel model(nullptr, nullptr, nullptr);
    // The names are looked up as strings at run time, so a type registered under another name
    // would still compile and show up here.
    for (const char* name : {"SummaryDtcItemViewModel", "SummaryMonitorItemViewModel", "SummaryVehicleItemViewModel"})
        EXPECT_TRUE(QMetaType::fromName(name).isValid()) << name;
    // Without repositories it is never connected and starts nothing.
    QSignalSpy busy(&model, &SummaryViewModel::busy);
    model.load(true);
    // Both signals have arrived when load returns, without the event loop running: true, then
    // false, so a busy display is switched off again. The size is asserted because the next lines
    // index the list.
    ASSERT_EQ(busy.size(), 2);
    EXPECT_TRUE(busy[0][0].toBool());
    EXPECT_FALSE(busy[1][0].toBool());
}

class SummaryViewModelTest : public PageFixture {
protected:
    // The caller picks the moment: one test makes the model before the connection, the other once
    // the car is identified, so that the identification sends it nothing.
    std::unique_ptr<SummaryViewModel> make()
    {
        return std::make_unique<SummaryViewModel>(services().troubleCodeRepository(),
                                                  services().diagnosticsRepository(), services().vehicleManager());
    }
};

TEST_F(SummaryViewModelTest, VehicleEventsWhileConnectedReadTheProfile)
{
    auto model = make();
    QSignalSpy vehicle(model.get(), &SummaryViewModel::vehicleUpdated);
    IVehicleManager* vehicles = services().vehicleManager();
    // The plate is the text selectVehicle takes below; name, plate and VIN are read back from the
    // signal at the end.
    vehicles->saveVehicle(std::make_shared<VehicleDescriptor>("Polo", "AB-123", "VIN1", "2011", ""), false);

    vehicles->selectVehicle("AB-123");
    EXPECT_EQ(vehicle.size(), 0) << "not connected";

    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(waitForVehicleIdentified());
    // The model already existed during the connection and may have signalled then, so counting
    // starts afresh.
    vehicle.clear();
    // A car without a profile: the panel shows the car the connection knows.
    model->onEvent(VehicleUnknown);
    EXPECT_EQ(vehicle.size(), 1);
    vehicle.clear();
    vehicles->selectVehicle("AB-123");
    ASSERT_EQ(vehicle.size(), 1);
    const auto item = vehicle[0][0].value<SummaryVehicleItemViewModel>();
    EXPECT_EQ(item.name, "Polo");
    EXPECT_EQ(item.licensePlate, "AB-123");
    EXPECT_EQ(item.vin, "VIN1");
    EXPECT_EQ(item.standard, QString::fromStdString(vehicles->standardDescription()));
    // Without this check two empty texts would satisfy the comparison above.
    EXPECT_FALSE(item.standard.isEmpty());
    EXPECT_EQ(item.lastConnected, QString());
}

TEST_F(SummaryViewModelTest, ALoadSignalsInOrderAndCountsOnlyCompleteAndIncompleteMonitors)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    // The VIN read after the connection tells the model of the car again;
    // the order below is a load's alone.
    ASSERT_TRUE(waitForVehicleIdentified());
    auto model = make();
    QStringList order;
    // All handlers append to one list, which keeps the order across different signals; separate
    // spies would give a count for each signal but not their sequence.
    QObject::connect(model.get(), &SummaryViewModel::busy, [&](bool b) { order << (b ? "busy" : "idle"); });
    QObject::connect(model.get(), &SummaryViewModel::vehicleUpdated, [&] { order << "vehicle"; });
    QObject::connect(model.get(), &SummaryViewModel::troubleCodesUpdated, [&] { order << "codes"; });
    QObject::connect(model.get(), &SummaryViewModel::monitorsUpdated, [&] { order << "monitors"; });
    QObject::connect(model.get(), &SummaryViewModel::freezeFrameUpdated, [&] { order << "frame"; });
    QObject::connect(model.get(), &SummaryViewModel::failed, [&] { order << "failed"; });
    model->load(true);
    // These two are sent before load returns. The other four need the event loop.
    EXPECT_EQ(order, (QStringList{"busy", "vehicle"}));
    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 6; }));
    EXPECT_EQ(order, (QStringList{"busy", "vehicle", "codes", "monitors", "frame", "idle"}));

    // Two loads at once (a show during a load): only the newer one reports.
    order.clear();
    model->load(false);
    model->load(true);
    // Eight is two signals from the older load plus six from the newer. The wait accepts more, so
    // that a surplus signal fails the exact comparison below and not the wait.
    ASSERT_TRUE(processEventsUntil([&] { return order.size() >= 8; }));
    // Lets the older load finish and its late results be delivered, so that a wrong report would
    // be in the list before it is compared.
    QThreadPool::globalInstance()->waitForDone(10000);
    processPendingEvents();
    EXPECT_EQ(order, (QStringList{"busy", "vehicle", "busy", "vehicle", "codes", "monitors", "frame", "idle"}));

    // A load dropped before its results arrive reports nothing more.
    order.clear();
    model->load(true);
    // No events were processed since the load began, so its results cannot have been delivered
    // yet.
    model->invalidate();
    QThreadPool::globalInstance()->waitForDone(10000);
    processPendingEvents();
    // Even the idle signal is missing after a dropped load.
    EXPECT_EQ(order, (QStringList{"busy", "vehicle"}));

    // The counting rules, on copies of a record the simulated car gave (the
    // library alone makes them).
    const auto read = services().diagnosticsRepository()->getReadinessMonitorsSinceReset(false);
    ASSERT_FALSE(read.empty());
    // Changes the status on a copy, so the records the repository returned stay as they were.
    const auto monitor = [&](int status) {
        auto copy = std::make_shared<obd::ReadinessMonitorDataModel>(*read.front());
        copy->status = status;
        return copy;
    };
    // Status 0 counts as complete, 1 as incomplete, and 2 and 3 as neither: {0, 0, 1, 2, 3} gives
    // 2 and 1, with two monitors left out.
    const struct {
        std::vector<int> statuses;
        uint32_t complete;
        uint32_t incomplete;
    } cases[] = {
        {{}, 0, 0},
        {{0, 0, 1, 2, 3}, 2, 1},
        {{2, 3, 3}, 0, 0},
        {{1, 1}, 0, 2},
    };
    for (const auto& c : cases) {
        SummaryViewModel::Monitors list;
        for (int status : c.statuses)
            list.push_back(monitor(status));
        const SummaryMonitorItemViewModel counts = SummaryViewModel::countMonitors(list);
        EXPECT_EQ(counts.complete, c.complete);
        EXPECT_EQ(counts.incomplete, c.incomplete);
    }
}

} // namespace
