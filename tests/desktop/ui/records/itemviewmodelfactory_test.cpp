// The item view model builders: every record family from the libraries' data
// models, the status and value texts in English and in a second language, and
// many pool threads building at once.
#include <QtConcurrent/QtConcurrent>
#include <gtest/gtest.h>

#include <QFuture>
#include <QThreadPool>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/diagnosticmonitordatamodel.h"
#include "obd/framework/diagnostictestdatamodel.h"
#include "obd/framework/dtcdatamodel.h"
#include "obd/framework/performancecounterdatamodel.h"
#include "obd/framework/testroutinedatamodel.h"
#include "obd/parameters/oxygensensormonitordatamodel.h"
#include "services/text/itrn.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/parametermodel.h"
#include "tvn/sensormodel.h"
#include "tvn/sensorvaluemodel.h"
#include "ui/records/itemviewmodelfactory.h"

namespace torvane {
namespace {

// The tests compare these paths as strings and load no image. The same three icons serve the test
// results too: ready for passed, not ready for failed, disabled for not completed.
const QString kReady = QStringLiteral(":/image/icon_ready.png");
const QString kNotReady = QStringLiteral(":/image/icon_not_ready.png");
const QString kDisabled = QStringLiteral(":/image/icon_disabled.png");

// The status texts of the builders in German; everything else stays English.
class GermanStatusTable : public ITrn {
public:
    // Adds no units. The German run still expects "V" for volts, so the units must be there
    // without this table's help.
    void loadUnits(std::map<int, QString>&) override {}
    void loadTexts(std::map<int, QString>& texts) override
    {
        texts[TXT_Complete] = QStringLiteral("Abgeschlossen");
        texts[TXT_Incomplete] = QStringLiteral("Unvollständig");
        texts[TXT_Disabled] = QStringLiteral("Deaktiviert");
        texts[TXT_NA] = QStringLiteral("k. A.");
        texts[TXT_Not_completed] = QStringLiteral("Nicht abgeschlossen");
        texts[TXT_Failed] = QStringLiteral("Fehlgeschlagen");
        texts[TXT_Passed] = QStringLiteral("Bestanden");
        texts[TXT_Acknowledged] = QStringLiteral("Bestätigt");
        texts[TXT_Unknown] = QStringLiteral("Unbekannt");
    }
};

// Runs each test once with the English table and once with the German one.
class ItemViewModelFactoryTest : public ::testing::TestWithParam<bool> {
protected:
    // The German table lives just for the call, so everything needed from it has to be in the text
    // tables when loadTextTables returns.
    void SetUp() override
    {
        if (GetParam()) {
            GermanStatusTable german;
            loadTextTables(&german);
        } else {
            loadLanguage(0);
        }
    }
    // The text tables are shared by the whole process; without this the German texts would leak
    // into tests that run later and expect English.
    void TearDown() override { loadLanguage(0); }

    bool german() const { return GetParam(); }
    // Picks the expected text for the current run. The literals hold umlauts as UTF-8, hence
    // fromUtf8.
    QString text(const char* english, const char* inGerman) const
    {
        return QString::fromUtf8(german() ? inGerman : english);
    }
};

// A null value stands for a sensor without a reading. The unit is the same for each sensor, and
// the texts in the value model already carry theirs, so "812 rpm" is expected without a second
// unit.
std::shared_ptr<tvn::SensorModel> sensor(int uid, const std::string& name, std::shared_ptr<tvn::SensorValueModel> value)
{
    return std::make_shared<tvn::SensorModel>(uid, name, UNIT_RPM, nullptr, std::move(value));
}

TEST_P(ItemViewModelFactoryTest, TroubleCodePerformanceAndInfoRecordsAreCopies)
{
    const auto code = buildTroubleCodeItemViewModel(std::make_shared<obd::DtcDataModel>(
        "P0420", "Catalyst efficiency below threshold (Bank 1)", "Powertrain", "Generic"));
    EXPECT_EQ(code->code, "P0420");
    EXPECT_EQ(code->description, "Catalyst efficiency below threshold (Bank 1)");
    EXPECT_EQ(code->system, "Powertrain");
    EXPECT_EQ(code->manufacturer, "Generic");

    // 4294967295 is the largest unsigned 32-bit number; a conversion through a signed int would
    // show -1.
    const auto counter = buildPerformanceTrackingItemViewModel(
        std::make_shared<obd::PerformanceCounterDataModel>("Ignition cycles", 4294967295u));
    EXPECT_EQ(counter->name, "Ignition cycles");
    EXPECT_EQ(counter->value, "4294967295");

    // The angle brackets must come through as they are: the builder neither escapes nor strips
    // markup.
    const auto info = buildInfoItemViewModel(QStringLiteral("VIN"), QStringLiteral("WVWZZZ1JZXW000001 <b>"));
    EXPECT_EQ(info->name, "VIN");
    EXPECT_EQ(info->value, "WVWZZZ1JZXW000001 <b>");

    // UTF-8 from the library arrives intact.
    const auto utf8 = buildTroubleCodeItemViewModel(std::make_shared<obd::DtcDataModel>("B1234",
                                                                                        "Sitzheizung \xC3\xBC"
                                                                                        "ber Grenzwert",
                                                                                        "Body", "VW"));
    // The literal above is split after \xBC because a hex escape takes in every hex digit that
    // follows, and the "be" of "ber" would count as such.
    EXPECT_EQ(utf8->description, QStringLiteral("Sitzheizung über Grenzwert"));
}

TEST_P(ItemViewModelFactoryTest, SensorsWithAndWithoutAReading)
{
    const auto without = buildSensorItemViewModel(sensor(120, "Engine speed", nullptr));
    EXPECT_EQ(without->uid, 120);
    EXPECT_EQ(without->name, "Engine speed");
    // The value gets a placeholder, while the three statistics stay empty.
    EXPECT_EQ(without->value, "--");
    EXPECT_TRUE(without->minimum.isEmpty());
    EXPECT_TRUE(without->average.isEmpty());
    EXPECT_TRUE(without->maximum.isEmpty());

    // Texts 1 (value), 2 (minimum), 4 (average), 3 (maximum); the raw text 0 is not shown.
    const auto with = buildSensorItemViewModel(
        sensor(121, "Engine speed",
               std::make_shared<tvn::SensorValueModel>("812", "812 rpm", "700 rpm", "3100 rpm", "1450 rpm")));
    EXPECT_EQ(with->value, "812 rpm");
    EXPECT_EQ(with->minimum, "700 rpm");
    // The model's constructor takes the maximum before the average, so the numbers are all
    // different and a swap of the two would show here.
    EXPECT_EQ(with->average, "1450 rpm");
    EXPECT_EQ(with->maximum, "3100 rpm");
}

TEST_P(ItemViewModelFactoryTest, ParametersKeepTheirSensorsInOrder)
{
    // A parameter without sensors still gives a full view model. The identifier is a dollar sign
    // and two upper-case hex digits, padded with a zero: 12 becomes "$0C". The supported flag is
    // the second argument, passed through.
    const auto empty = buildParameterItemViewModel(
        std::make_shared<tvn::ParameterModel>(obd::ParameterIdentifier::PID_ENGINE_RPM, "Engine RPM",
                                              std::vector<std::shared_ptr<tvn::SensorModel>>{}),
        false);
    EXPECT_EQ(empty->id, obd::ParameterIdentifier::PID_ENGINE_RPM);
    EXPECT_EQ(empty->identifier, "$0C");
    EXPECT_EQ(empty->name, "Engine RPM");
    EXPECT_TRUE(empty->sensors.isEmpty());
    EXPECT_FALSE(empty->supported);

    const auto three = buildParameterItemViewModel(
        std::make_shared<tvn::ParameterModel>(
            obd::ParameterIdentifier::PID_ENGINE_RPM, "Engine RPM",
            std::vector<std::shared_ptr<tvn::SensorModel>>{
                sensor(122, "C", nullptr),
                sensor(120, "A", std::make_shared<tvn::SensorValueModel>("1", "1 rpm", "1 rpm", "1 rpm", "1 rpm")),
                sensor(121, "B", nullptr)}),
        true);
    EXPECT_TRUE(three->supported);
    ASSERT_EQ(three->sensors.size(), 3);
    // The uids come in as 122, 120, 121, so sorting by uid or by name would change the order and
    // fail here.
    EXPECT_EQ(three->sensors[0]->uid, 122);
    EXPECT_EQ(three->sensors[1]->uid, 120);
    EXPECT_EQ(three->sensors[1]->value, "1 rpm");
    EXPECT_EQ(three->sensors[2]->name, "B");
    EXPECT_EQ(three->sensors[2]->value, "--");
}

TEST_P(ItemViewModelFactoryTest, ReadinessStatusesGiveTextsIconsAndSupport)
{
    // Each status is turned into text and icon by itself: 0 complete, 1 incomplete, 2 disabled, 3
    // not available and without an icon. Support depends on the status since reset: 3/3 is
    // unsupported, while 0/3 is supported. The last row has values outside the range; they give
    // empty texts and icons but still count as supported.
    const struct {
        int sinceReset;
        int thisCycle;
        bool supported;
        QString sinceResetText;
        QString sinceResetIcon;
        QString thisCycleText;
        QString thisCycleIcon;
    } cases[] = {
        {0, 1, true, text("Complete", "Abgeschlossen"), kReady, text("Incomplete", "Unvollständig"), kNotReady},
        {1, 2, true, text("Incomplete", "Unvollständig"), kNotReady, text("Disabled", "Deaktiviert"), kDisabled},
        {2, 0, true, text("Disabled", "Deaktiviert"), kDisabled, text("Complete", "Abgeschlossen"), kReady},
        {3, 3, false, text("NA", "k. A."), QString(), text("NA", "k. A."), QString()},
        {0, 3, true, text("Complete", "Abgeschlossen"), kReady, text("NA", "k. A."), QString()},
        {7, -1, true, QString(), QString(), QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sinceReset << "/" << c.thisCycle);
        const auto item = buildReadinessMonitorItemViewModel("Catalyst", c.sinceReset, c.thisCycle);
        EXPECT_EQ(item->name, "Catalyst");
        EXPECT_EQ(item->supported, c.supported);
        EXPECT_EQ(item->sinceResetStatus, c.sinceResetText);
        EXPECT_EQ(item->sinceResetIcon, c.sinceResetIcon);
        EXPECT_EQ(item->thisCycleStatus, c.thisCycleText);
        EXPECT_EQ(item->thisCycleIcon, c.thisCycleIcon);
    }
}

TEST_P(ItemViewModelFactoryTest, DiagnosticTestsShowIdsValuesLimitsAndStatus)
{
    using Test = obd::DiagnosticTestDataModel;
    const QString volt = trUnit(UNIT_VOLT);
    // The expected values below spell out "V", so a different unit text would make each of them
    // fail for the wrong reason; the test ends here instead.
    ASSERT_EQ(volt, "V");
    // Four tests, one for each known status and one with a status outside the enum. The ids cover
    // a single digit, which needs padding (5 becomes "$05"), and letters, which must be upper case
    // (0xA1 becomes "$A1").
    const auto monitor = std::make_shared<obd::DiagnosticMonitorDataModel>(
        1, "Oxygen Sensor Monitor Bank 1 - Sensor 1",
        std::vector<std::shared_ptr<Test>>{
            std::make_shared<Test>(5, "X", "0.45", "", "0.90", UNIT_VOLT, Test::Passed),
            std::make_shared<Test>(0xA1, "X", "12", "10", "14", UNIT_NONE, Test::Failed),
            std::make_shared<Test>(0x10, "Lean to rich", "", "", "", UNIT_VOLT, Test::NotCompleted),
            std::make_shared<Test>(0xFF, "Odd", "1", "0", "2", UNIT_VOLT, static_cast<Test::Status>(9)),
        });
    const auto item = buildDiagnosticMonitorItemViewModel(monitor);
    EXPECT_EQ(item->name, "Oxygen Sensor Monitor Bank 1 - Sensor 1");
    ASSERT_EQ(item->items.size(), 4);

    const auto& passed = *item->items[0];
    EXPECT_EQ(passed.test, "$05 - X");
    EXPECT_EQ(passed.value, "0.45 V");
    // An empty limit becomes a dash and loses its unit, so "- V" never appears here.
    EXPECT_EQ(passed.minimum, "-");
    EXPECT_EQ(passed.maximum, "0.90 V");
    EXPECT_EQ(passed.status, text("Passed", "Bestanden"));
    EXPECT_EQ(passed.icon, kReady);

    const auto& failed = *item->items[1];
    EXPECT_EQ(failed.test, "$A1 - X");
    // The space between number and unit stays even when the unit text is empty, so a value without
    // a unit ends in a blank.
    EXPECT_EQ(failed.value, "12 ");
    EXPECT_EQ(failed.minimum, "10 ");
    EXPECT_EQ(failed.maximum, "14 ");
    EXPECT_EQ(failed.status, text("Failed", "Fehlgeschlagen"));
    EXPECT_EQ(failed.icon, kNotReady);

    const auto& pending = *item->items[2];
    EXPECT_EQ(pending.value, "-");
    EXPECT_EQ(pending.maximum, "-");
    // This test has neither value nor limits, yet it keeps its place in the list and its status.
    EXPECT_EQ(pending.status, text("Not completed", "Nicht abgeschlossen"));
    EXPECT_EQ(pending.icon, kDisabled);

    const auto& odd = *item->items[3];
    EXPECT_EQ(odd.test, "$FF - Odd");
    // An unknown status leaves text and icon empty; the entry itself is not dropped, as the size
    // of 4 above requires.
    EXPECT_TRUE(odd.status.isEmpty());
    EXPECT_TRUE(odd.icon.isEmpty());
}

TEST_P(ItemViewModelFactoryTest, RoutineResults)
{
    // Result 0 is acknowledged, 1 is failed, and other values, negative ones included, are
    // unknown. The failed text keeps its colon and space when the reason is empty. The reason
    // comes from the library and stays untranslated, so the German run expects a German prefix
    // before the English reason.
    const struct {
        int result;
        std::string reason;
        QString expected;
    } cases[] = {
        {0, "", text("Acknowledged", "Bestätigt")},
        {1, "", text("Failed: ", "Fehlgeschlagen: ")},
        {1, "Conditions not correct", text("Failed: Conditions not correct", "Fehlgeschlagen: Conditions not correct")},
        {2, "", text("Unknown", "Unbekannt")},
        {-4, "", text("Unknown", "Unbekannt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        const auto item = buildServiceRoutineItemViewModel(
            std::make_shared<obd::TestRoutineDataModel>(1, c.result, c.reason, "EVAP leak test", "Closes the vent"));
        EXPECT_EQ(item->id, 1);
        EXPECT_EQ(item->name, "EVAP leak test");
        EXPECT_EQ(item->description, "Closes the vent");
        EXPECT_EQ(item->result, c.expected);
    }
}

TEST_P(ItemViewModelFactoryTest, OxygenSensorFlags)
{
    const QString volt = trUnit(UNIT_VOLT);
    // Flag 0 means passed and 1 failed, and the value 2 yields neither text nor icon. These are
    // plain integers, unlike the status enum of the diagnostic tests, but they lead to the same
    // texts and icons.
    const struct {
        int32_t flag;
        QString status;
        QString icon;
    } cases[] = {
        {0, text("Passed", "Bestanden"), kReady},
        {1, text("Failed", "Fehlgeschlagen"), kNotReady},
        {2, QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        // The id is a uint8_t and must be formatted as a number; treated as a character it would
        // not give "$A1". The value is text and keeps its digits, so "0.450" is not shortened to
        // "0.45".
        const auto item = buildOxygenSensorMonitorItemViewModel(std::make_shared<obd::OxygenSensorMonitorDataModel>(
            uint8_t{0xA1}, "X", "0.450", "", "0.900", c.flag, UNIT_VOLT));
        EXPECT_EQ(item->test, "$A1 - X");
        EXPECT_EQ(item->value, "0.450 " + volt);
        EXPECT_EQ(item->minimum, "-");
        EXPECT_EQ(item->maximum, "0.900 " + volt);
        EXPECT_EQ(item->status, c.status);
        EXPECT_EQ(item->icon, c.icon);
    }
    // The same rules as for diagnostic tests: a blank stays after a number without a unit, and an
    // empty limit is a dash.
    const auto unitless = buildOxygenSensorMonitorItemViewModel(
        std::make_shared<obd::OxygenSensorMonitorDataModel>(uint8_t{5}, "X", "3", "1", "", 0, UNIT_NONE));
    EXPECT_EQ(unitless->test, "$05 - X");
    EXPECT_EQ(unitless->value, "3 ");
    EXPECT_EQ(unitless->minimum, "1 ");
    EXPECT_EQ(unitless->maximum, "-");
}

// Runs each TEST_P above twice, with false for English and true for German.
INSTANTIATE_TEST_SUITE_P(Languages, ItemViewModelFactoryTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Replaces the index at the end of the test name, so a failure reads
                             // as RoutineResults/German and not as RoutineResults/1. Such names
                             // may hold letters, digits and underscores.
                             return info.param ? std::string("German") : std::string("English");
                         });

// Pool threads build records of every family at once, as the page view models
// do; each result must be whole and right.
TEST(ItemViewModelFactoryThreads, EightPoolThreadsBuildAtOnce)
{
    // This test has no fixture, so it loads the English texts itself, and it does so before any
    // thread starts: the threads then just read the tables.
    loadLanguage(0);
    QThreadPool pool;
    // A pool of its own with eight threads lets the eight jobs overlap even on a machine with
    // fewer cores, where the global pool would by default run fewer at a time.
    pool.setMaxThreadCount(8);
    const auto parameter = std::make_shared<tvn::ParameterModel>(
        obd::ParameterIdentifier::PID_ENGINE_RPM, "Engine RPM",
        std::vector<std::shared_ptr<tvn::SensorModel>>{
            sensor(120, "A", std::make_shared<tvn::SensorValueModel>("1", "1 rpm", "0 rpm", "2 rpm", "1 rpm"))});
    using Test = obd::DiagnosticTestDataModel;
    const auto monitor =
        std::make_shared<obd::DiagnosticMonitorDataModel>(1, "M",
                                                          std::vector<std::shared_ptr<Test>>{std::make_shared<Test>(
                                                              5, "X", "0.45", "", "0.90", UNIT_VOLT, Test::Passed)});
    const auto routine = std::make_shared<obd::TestRoutineDataModel>(1, 1, "Busy", "R", "D");

    std::vector<QFuture<int>> futures;
    for (int thread = 0; thread < 8; ++thread) {
        // The capture copies the shared pointers, so the jobs read the same three models at once
        // while each keeps them alive. A job counts its faults and returns the sum, which leaves
        // the checks to the main thread.
        futures.push_back(QtConcurrent::run(&pool, [=] {
            int faults = 0;
            for (int i = 0; i < 500; ++i) {
                const auto p = buildParameterItemViewModel(parameter, true);
                // The comparison is a bool, so a wrong record adds 1 however many of its fields
                // are off.
                faults += p->identifier != "$0C" || p->sensors.size() != 1 || p->sensors[0]->average != "1 rpm";
                // The offset by thread makes the threads ask for different status pairs at the
                // same moment, so a result mixed up between them can show. The second status runs
                // from 0 to 4, and 4 is past the known ones.
                const auto r = buildReadinessMonitorItemViewModel("Misfire", i % 4, (i + thread) % 5);
                // The monitor is unsupported exactly when the status since reset is 3, whatever
                // the status of this cycle.
                faults += r->supported != (i % 4 != 3);
                const auto m = buildDiagnosticMonitorItemViewModel(monitor);
                faults += m->items[0]->status != "Passed" || m->items[0]->value != "0.45 V";
                const auto s = buildServiceRoutineItemViewModel(routine);
                faults += s->result != "Failed: Busy";
            }
            return faults;
        }));
    }
    // result() waits for its job, so all eight are done before the pool goes out of scope. Each
    // job builds 500 records of each of four kinds, 16000 in total, and none may be wrong.
    for (auto& future : futures)
        EXPECT_EQ(future.result(), 0);
}

} // namespace
} // namespace torvane
