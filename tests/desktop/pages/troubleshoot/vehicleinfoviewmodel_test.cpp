// The vehicle information view model: its rows made from the repository's
// records, and the view model over the real ECU repository and library
// against the simulated petrol car (two ECUs) on 127.0.0.1: the car's rows,
// no connection, overlapping loads and its end while tasks run.

#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pagefixture.h"
#include "pages/troubleshoot/vehicleinfoviewmodel.h"
#include "qstringprinter.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/ecurepository.h"
#include "tvn/infodatamodel.h"

using namespace torvane;
using namespace torvane::test;

namespace {

using Records = VehicleInfoViewModel::Records;
using Rows = std::vector<std::pair<QString, QString>>;

// Builds one item record the way the repository hands them over. The arguments here run value
// first, while the constructor takes the name first; both are strings, so swapping them would
// still compile. The default name serves the cases in which the caption does not come from the
// record.
std::shared_ptr<tvn::InfoDataModel> record(int id, const std::string& value, const std::string& name = "Item")
{
    return std::make_shared<tvn::InfoDataModel>(id, name, value);
}

// Flattens the view models into plain pairs, so that one comparison covers captions, values, order
// and number of rows, and a failure prints them.
Rows rows(const VehicleInfoViewModel::Items& items)
{
    Rows out;
    for (const auto& item : items)
        out.emplace_back(item->name, item->value);
    return out;
}

// Captions are looked up by id, so the expected rows follow the loaded language and do not repeat
// its wording.
QString t(int id)
{
    return torvane::tr(id);
}

// The three rows that are always there, with these values.
Rows always(const QString& vin, const QString& calids, const QString& cvns)
{
    // The order counts: the rows are compared as vectors, so a swapped pair of captions fails even
    // with the right values.
    return {{t(TXT_Vehicle_Identification_Number), vin},
            {t(TXT_Calibration_Identifications), calids},
            {t(TXT_Calibration_Verification_Numbers), cvns}};
}

// Lets a case put the optional rows where they belong, the ECU row before the three fixed ones and
// items from 7 upwards after them. The left side is taken by value, extended and returned, so the
// operands of the caller stay as they are.
Rows operator+(Rows a, const Rows& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(VehicleInfoRowsTest, RowsFromRecords)
{
    // What a row shows when its value is missing and the read did not fail; after a failed read
    // the timeout text takes its place.
    const QString na = t(TXT_NA);
    const QString ecu = t(TXT_Electronic_Control_Unit_Description);
    const std::string notSupported = "Not supported by the vehicle";
    struct Case {
        const char* name;
        Records records;
        bool failed;
        Rows expected;
    };
    // Two joining rules are pinned here. For repeated ids the separator depends on the text
    // gathered so far: "" then "B2" gives "B2", but "A1" then "" gives "A1 / ". For the ECU row it
    // depends on the description: "Engine" and "" give "Engine", without a dash, also after a
    // failed read.
    const Case cases[] = {
        {"no records", {}, false, always(na, na, na)},
        {"name and description",
         {record(2, "Engine"), record(3, "ECM")},
         false,
         Rows{{ecu, "Engine - ECM"}} + always(na, na, na)},
        {"an empty description adds no separator",
         {record(2, "Engine"), record(3, "")},
         false,
         Rows{{ecu, "Engine"}} + always(na, na, na)},
        {"the name alone makes no row", {record(2, "Engine")}, false, always(na, na, na)},
        {"the description alone makes no row", {record(3, "ECM")}, false, always(na, na, na)},
        {"three calibration ids in order",
         {record(4, "WVWZZZ1KZBW123456"), record(5, "A1"), record(5, "B2"), record(5, "C3"), record(6, "1791BC82")},
         false,
         always("WVWZZZ1KZBW123456", "A1 / B2 / C3", "1791BC82")},
        {"an empty first value gets no separator", {record(5, ""), record(5, "B2")}, false, always(na, "B2", na)},
        {"a trailing empty value leaves the separator",
         {record(6, "A1"), record(6, "")},
         false,
         always(na, na, "A1 / ")},
        {"not supported is shown as it stands",
         {record(4, notSupported), record(5, notSupported), record(6, notSupported)},
         false,
         always(QString::fromStdString(notSupported), QString::fromStdString(notSupported),
                QString::fromStdString(notSupported))},
        {"items 7 to 13: the first of each, 7 and 8 captioned, the others by their own name",
         {record(7, "ESN-1"), record(7, "ESN-2"), record(8, "E13*2007/46"), record(9, "GTR", "WWH-OBD GTR Number"),
          record(11, "CTG", "Certification Test Group/Engine Family Number"), record(11, "second")},
         false,
         always(na, na, na) + Rows{{t(TXT_Engine_Serial_Number), "ESN-1"},
                                   {t(TXT_Exhaust_Regulation_Or_Type_Approval_Number), "E13*2007/46"},
                                   {"WWH-OBD GTR Number", "GTR"},
                                   {"Certification Test Group/Engine Family Number", "CTG"}}},
        {"ids 0 and 1 make no row", {record(0, "OBD II"), record(1, "ISO 15765-4")}, false, always(na, na, na)},
        {"UTF-8 names and values",
         {record(13, "L3e \xc3\xa9", "Cat\xc3\xa9gorie")},
         false,
         always(na, na, na) + Rows{{QString::fromUtf8("Cat\xc3\xa9gorie"), QString::fromUtf8("L3e \xc3\xa9")}}},
        {"a failed read: empty and NA values say so, read ones stay",
         {record(2, "Engine"), record(3, ""), record(4, ""), record(5, "A1"), record(6, notSupported), record(7, "")},
         true,
         Rows{{ecu, "Engine"}} + always(t(TXT_Request_timeout_or_failure), "A1", QString::fromStdString(notSupported)) +
             Rows{{t(TXT_Engine_Serial_Number), t(TXT_Request_timeout_or_failure)}}},
        {"a failed read without records",
         {},
         true,
         always(t(TXT_Request_timeout_or_failure), t(TXT_Request_timeout_or_failure),
                t(TXT_Request_timeout_or_failure))},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message; as the check below does not abort, the remaining
        // cases still run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows(VehicleInfoViewModel::buildItemViewModels(c.records, c.failed)), c.expected);
    }
}

// A value of the rows by its caption; empty when there is no such row.
QString value(const Rows& rows, const QString& caption)
{
    for (const auto& [name, text] : rows) {
        if (name == caption)
            return text;
    }
    return {};
}

// Holds the view model together with a spy on each of its three signals. A test calls makeModel()
// after connecting the adapter and before load(), then reads the signals' history through
// busyStates() and lastRows().
class VehicleInfoViewModelTest : public PageFixture {
protected:
    ~VehicleInfoViewModelTest() override
    {
        // The order matters: the model ends first, then its pool tasks get up to 15 seconds to
        // finish, then events they left behind are delivered. All this happens before the base
        // fixture takes down the services and the simulator.
        model.reset();
        QThreadPool::globalInstance()->waitForDone(15000);
        processPendingEvents();
    }
    // The spies are attached before any load, because the parameters are emitted inside load()
    // itself and would otherwise be missed.
    void makeModel()
    {
        model = std::make_unique<VehicleInfoViewModel>(services().ecuRepository());
        busy = std::make_unique<QSignalSpy>(model.get(), &VehicleInfoViewModel::busy);
        items = std::make_unique<QSignalSpy>(model.get(), &VehicleInfoViewModel::itemsUpdated);
        parameters = std::make_unique<QSignalSpy>(model.get(), &VehicleInfoViewModel::parametersUpdated);
    }
    // The whole history of the busy signal in order, so that a test can pin how often it was
    // raised and lowered; one undisturbed load gives {true, false}.
    QList<bool> busyStates() const
    {
        QList<bool> out;
        for (const auto& arguments : *busy)
            out << arguments.at(0).toBool();
        return out;
    }
    // Needs at least one itemsUpdated, since the last entry of an empty spy must not be read; the
    // tests assert the count first.
    Rows lastRows() const { return rows(items->last().at(0).value<VehicleInfoViewModel::Items>()); }

    std::unique_ptr<VehicleInfoViewModel> model;
    std::unique_ptr<QSignalSpy> busy, items, parameters;
};

TEST_F(VehicleInfoViewModelTest, TheCarsInformationAndParameters)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makeModel();
    model->load(true);
    // The parameters come at once, on this thread.
    ASSERT_EQ(parameters->count(), 1);
    // No event has been processed since load(), so rows arriving already here would mean that the
    // slow read had run on this thread.
    EXPECT_EQ(items->count(), 0);
    const auto list = parameters->at(0).at(0).value<VehicleInfoViewModel::Parameters>();
    ASSERT_FALSE(list.isEmpty());
    int supported = 0;
    for (const auto& parameter : list)
        supported += parameter->supported ? 1 : 0;
    // Strictly between none and all: the list has to carry unsupported parameters too, with the
    // flag telling them apart.
    EXPECT_GT(supported, 0);
    EXPECT_LT(supported, list.size());

    // Only the end of busy is awaited. The rows get no wait of their own, so they must have
    // arrived by then.
    ASSERT_TRUE(processEventsUntil([&] { return busyStates() == QList<bool>{true, false}; }));
    ASSERT_EQ(items->count(), 1);
    const Rows info = lastRows();
    EXPECT_EQ(value(info, t(TXT_Vehicle_Identification_Number)), "WVWZZZ1KZBW123456");
    EXPECT_EQ(value(info, t(TXT_Calibration_Identifications)), "03C906057AS 4567");
    EXPECT_EQ(value(info, t(TXT_Calibration_Verification_Numbers)), "1791BC82");
    EXPECT_TRUE(value(info, t(TXT_Electronic_Control_Unit_Description)).contains("ECM"));
    EXPECT_EQ(info.at(0).first, t(TXT_Electronic_Control_Unit_Description));
}

TEST_F(VehicleInfoViewModelTest, AVinThatCouldNotBeReadSaysSo)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    // Only the VIN request gets no data. The calibration id checked below shows that one failed
    // request does not cost the values that could be read.
    injectFault({"0902", elmsim::FaultKind::NoData});
    makeModel();
    model->load(true);
    ASSERT_TRUE(processEventsUntil([&] { return busyStates() == QList<bool>{true, false}; }));
    ASSERT_EQ(items->count(), 1);
    const Rows info = lastRows();
    EXPECT_EQ(value(info, t(TXT_Vehicle_Identification_Number)), t(TXT_Request_timeout_or_failure));
    EXPECT_EQ(value(info, t(TXT_Calibration_Identifications)), "03C906057AS 4567");
}

TEST_F(VehicleInfoViewModelTest, WithoutAConnectionOnlyBusyComesAndGoes)
{
    makeModel();
    model->load(true);
    // The condition is never true, so this just handles events for the full time and gives an
    // unwanted signal the chance to show up.
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(busyStates(), (QList<bool>{true, false}));
    EXPECT_EQ(items->count(), 0);
    EXPECT_EQ(parameters->count(), 0);
}

TEST_F(VehicleInfoViewModelTest, OverlappingLoadsEndWithTheNewestRowsAndOneBusyEnd)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makeModel();
    // The delay keeps the first load busy in the engine's VIN request, far beyond the short wait
    // below, so the ECU change falls in the middle of it.
    simulator().engine().setLatency("0902", 400);
    model->load(true);
    processEventsUntil([] { return false; }, 50);
    // The gearbox becomes current while the engine's VIN is on its way.
    services().ecuManager()->selectEcu(0x7E9);
    model->load(true);
    model->load(true);
    ASSERT_TRUE(processEventsUntil([&] { return busyStates().contains(false); }, 20000));
    // The first false is not yet proof: tasks still running could send more. They are drained and
    // their events delivered before the signals are counted.
    QThreadPool::globalInstance()->waitForDone(15000);
    processEventsUntil([] { return false; }, 100);
    // Each of the three loads raises busy, but only the newest one lowers it.
    EXPECT_EQ(busyStates(), (QList<bool>{true, true, true, false}));
    // One set of rows for three loads: the results of the two overtaken loads are dropped. The
    // values below are the gearbox's, so nothing of the engine's read was mixed in.
    ASSERT_EQ(items->count(), 1);
    const Rows info = lastRows();
    EXPECT_EQ(value(info, t(TXT_Calibration_Identifications)), "09G927750FK 0231");
    EXPECT_EQ(value(info, t(TXT_Calibration_Verification_Numbers)), "0A4C77E1");
    EXPECT_NE(value(info, t(TXT_Vehicle_Identification_Number)), "WVWZZZ1KZBW123456");
}

TEST_F(VehicleInfoViewModelTest, ManyLoadsAndAnEndWhileOneRuns)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makeModel();
    // No events are handled between the calls, so no result can be delivered before the last load
    // has been requested.
    for (int i = 0; i < 30; ++i)
        model->load(false);
    ASSERT_TRUE(processEventsUntil([&] { return busyStates().endsWith(false); }, 20000));
    QThreadPool::globalInstance()->waitForDone(15000);
    EXPECT_EQ(items->count(), 1);
    // Every task has ended: the end returns without waiting for anything.
    model.reset();

    // Ended while a slow read runs: it waits for the task, and nothing
    // arrives afterwards.
    makeModel();
    simulator().engine().setLatency("0902", 300);
    model->load(true);
    processEventsUntil([] { return false; }, 30);
    // The spy is taken out of the fixture's pointer so that it can still be counted after the
    // model is gone; from here on the test owns it and deletes it at the end.
    QSignalSpy* seen = items.release();
    busy.reset();
    parameters.reset();
    model.reset();
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(seen->count(), 0);
    delete seen;
}

} // namespace
