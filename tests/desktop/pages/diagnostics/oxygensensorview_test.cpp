// The oxygen sensor monitors page (service 05) over the real diagnostics
// repository and library and the simulated car on 127.0.0.1: the locations
// of the older buses' cars, switching locations from the last read, the
// warning while the monitor is incomplete, a CAN car without service 05, a
// failed read of the locations and its report, a location whose results
// fail while the other answers, and the legend.

#include <QApplication>
#include <QDialog>

#include "diagnosticspagetest.h"
#include "pages/diagnostics/oxygensensorlocationitemviewmodel.h"
#include "pages/diagnostics/oxygensensorview.h"
#include "qstringprinter.h"
#include "ui/reports/reporttext.h"
#include "ui/widgets/oxygensensorlegendwidget.h"

using namespace torvane;
using namespace torvane::test;

namespace {

class OxygenSensorViewTest : public DiagnosticsPageTest {
protected:
    void makePage()
    {
        DiagnosticsPageTest::makePage(
            [](IApplicationController* c, PageHeaderView* h, QWidget* p) { return new OxygenSensorView(c, h, p); });
        locations = page->findChild<QComboBox*>();
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->toolTip() == torvane::tr(TXT_Oxygen_Sensor_Monitors_incomplete))
                alert = label;
        legendButton = findButton(page, torvane::tr(TXT_Show_Legend));
    }
    void open(const elmsim::Scenario& scenario)
    {
        startSimulator(scenario);
        ASSERT_EQ(connectAdapter(), nullptr);
        makePage();
        show();
        ASSERT_TRUE(waitLoaded());
    }
    QStringList entries() const
    {
        QStringList out;
        for (int i = 0; i < locations->count(); ++i)
            out << locations->itemText(i);
        return out;
    }
    void choose(int index)
    {
        locations->setCurrentIndex(index);
        emit locations->activated(index);
    }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out << texts(tree->topLevelItem(i), 4).join(" | ") + " | " + cell(tree->topLevelItem(i), 4);
        return out;
    }
    bool alertShown() const { return alert && !alert->isHidden(); }

    QComboBox* locations = nullptr;
    QLabel* alert = nullptr;
    QPushButton* legendButton = nullptr;
};

TEST_F(OxygenSensorViewTest, TheLocationsOfTheOlderBusesAndASwitchWithoutRequests)
{
    for (const char* name : {"j1850", "kwp", "iso9141"}) {
        SCOPED_TRACE(name);
        open(elmsim::Scenario::load(name));
        ASSERT_NE(alert, nullptr);
        // One entry per location the ECU reports, the first current.
        const QStringList expected =
            std::string(name) == "j1850"
                ? QStringList{"Bank 1 - Sensor 1", "Bank 1 - Sensor 2", "Bank 2 - Sensor 1", "Bank 2 - Sensor 2"}
                : QStringList{"Bank 1 - Sensor 1", "Bank 1 - Sensor 2"};
        EXPECT_EQ(entries(), expected);
        EXPECT_EQ(locations->currentIndex(), 0);
        EXPECT_TRUE(locations->isEnabled());
        const auto item = locations->itemData(0).value<OxygenSensorLocationItemViewModel>();
        EXPECT_EQ(item.location, obd::OxygenSensorLocation(0));
        EXPECT_EQ(item.text, "Bank 1 - Sensor 1");
        ASSERT_GT(tree->topLevelItemCount(), 0);
        EXPECT_TRUE(tree->topLevelItem(0)->text(0).trimmed().startsWith("$01 - "));
        EXPECT_TRUE(rows().first().endsWith("icon " + torvane::tr(TXT_Passed)) ||
                    rows().first().endsWith("icon " + torvane::tr(TXT_Failed)))
            << rows().first().toStdString();
        EXPECT_EQ(tree->message(), QString());

        // Every location from the read: no service 05 request.
        const QStringList first = rows();
        const size_t start = commandCount();
        for (int i = locations->count() - 1; i >= 0; --i) {
            choose(i);
            ASSERT_TRUE(waitLoaded());
            EXPECT_EQ(locations->currentIndex(), i);
            EXPECT_EQ(entries(), expected);
        }
        EXPECT_EQ(countStarting(commandsSince(start), "05"), 0);
        EXPECT_EQ(rows(), first);
        if (std::string(name) == "j1850") {
            // Bank 1 sensor 2 answers nothing: an empty table, no message.
            choose(1);
            ASSERT_TRUE(waitLoaded());
            EXPECT_EQ(tree->topLevelItemCount(), 0);
            EXPECT_EQ(tree->message(), QString());
            choose(2);
            ASSERT_TRUE(waitLoaded());
            EXPECT_GT(tree->topLevelItemCount(), 0);
        }

        // Refresh reads the car again and starts at the first location.
        const size_t before = commandCount();
        refreshButton->click();
        EXPECT_EQ(locations->count(), 0);
        ASSERT_TRUE(waitLoaded());
        EXPECT_GT(countStarting(commandsSince(before), "05"), 0);
        EXPECT_EQ(entries(), expected);
        EXPECT_EQ(locations->currentIndex(), 0);
        EXPECT_EQ(rows(), first);

        delete m_window;
        m_window = nullptr;
        disconnectAdapter();
    }
}

TEST_F(OxygenSensorViewTest, TheWarningFollowsTheMonitorOnEveryLocation)
{
    // kwp: PID 01 byte D marks the oxygen-sensor monitor incomplete.
    open(elmsim::Scenario::load("kwp"));
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alertShown());
    choose(1);
    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(alertShown());
    delete m_window;
    m_window = nullptr;
    disconnectAdapter();

    open(elmsim::Scenario::load("iso9141"));
    EXPECT_FALSE(alertShown());
}

TEST_F(OxygenSensorViewTest, ACanCarWithoutServiceFiveAfterAWarning)
{
    open(elmsim::Scenario::load("kwp"));
    ASSERT_TRUE(alertShown());
    delete m_window;
    m_window = nullptr;
    disconnectAdapter();

    // The previous car's warning does not stay over the message.
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(locations->count(), 0);
    EXPECT_FALSE(locations->isEnabled());
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Not_supported_by_the_ECU));
    EXPECT_FALSE(alertShown());
    EXPECT_TRUE(exportButton->isEnabled());
}

TEST_F(OxygenSensorViewTest, TheAlertIsHiddenWhenAReadFindsNothingAfterOneThatWarned)
{
    open(elmsim::Scenario::load("kwp"));
    ASSERT_TRUE(alertShown());
    injectFault({"05", elmsim::FaultKind::NoData});
    refreshButton->click();
    ASSERT_TRUE(waitLoaded());
    // The read failed: no "not supported", and no warning of the last read.
    EXPECT_EQ(locations->count(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Request_timeout_or_failure));
    EXPECT_FALSE(alertShown());
}

TEST_F(OxygenSensorViewTest, AFailedReadOfTheLocationsIsNoCarWithoutSensors)
{
    // The car lists PID 13 but does not answer it while the link is set up,
    // nor when the page asks.
    startSimulator("kwp");
    injectFault({"0113", elmsim::FaultKind::NoData});
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(locations->count(), 0);
    EXPECT_EQ(tree->message(), torvane::tr(TXT_Request_timeout_or_failure));

    // The saved report says so too, not that the ECU has no such sensors.
    const QString saved = exportedReport();
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(saved.mid(saved.indexOf('\n')),
              "\n" + reportNoticeLine(torvane::tr(TXT_Request_timeout_or_failure)) + reportClosingLine() + "\n");

    // The car answers again: a refresh finds the sensors and their results.
    clearFaults();
    refreshButton->click();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(entries(), (QStringList{"Bank 1 - Sensor 1", "Bank 1 - Sensor 2"}));
    EXPECT_EQ(tree->message(), QString());
    EXPECT_GT(tree->topLevelItemCount(), 0);
}

// The KWP car's Bank 1 - Sensor 2 stops answering (all its tests, or one),
// while Bank 1 - Sensor 1 answers: Sensor 1's results are shown and the tab
// names the location whose read failed, whichever location is chosen; that
// location shows what was read of it, or says it failed over an empty table.
// The saved report gives it its section with the failure.
TEST_F(OxygenSensorViewTest, ALocationThatFailsLeavesTheOtherShownAndIsNamed)
{
    struct Case {
        const char* name;
        std::vector<std::string> requests; // {05, TID, sensor 2}
        QStringList sensorTwoTests;
    };
    const Case cases[] = {
        {"all its tests", {"050102", "050202", "050502", "050602"}, {}},
        {"one test", {"050202"}, {"$01", "$05", "$06"}},
    };
    const QString failure = torvane::tr(TXT_Request_timeout_or_failure);
    const QString named = "Bank 1 - Sensor 2: " + failure;
    const auto ids = [&] {
        QStringList out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out << tree->topLevelItem(i)->text(0).trimmed().section(' ', 0, 0);
        return out;
    };
    open(elmsim::Scenario::load("kwp"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& request : c.requests)
            injectFault({request, elmsim::FaultKind::NoData});
        refreshButton->click();
        ASSERT_TRUE(waitLoaded());
        EXPECT_EQ(entries(), (QStringList{"Bank 1 - Sensor 1", "Bank 1 - Sensor 2"}));
        EXPECT_EQ(locations->currentIndex(), 0);
        EXPECT_EQ(tree->topLevelItemCount(), 4);
        EXPECT_EQ(tree->message(), QString());
        EXPECT_EQ(notice(), named);

        choose(1);
        ASSERT_TRUE(waitLoaded());
        EXPECT_EQ(ids(), c.sensorTwoTests);
        EXPECT_EQ(tree->message(), c.sensorTwoTests.isEmpty() ? failure : QString());
        EXPECT_EQ(notice(), named);
        choose(0);
        ASSERT_TRUE(waitLoaded());
        EXPECT_EQ(tree->topLevelItemCount(), 4);
        EXPECT_EQ(notice(), named);

        // Both sections, the failed location's with what was read of it and
        // the failure.
        const QString saved = exportedReport();
        ASSERT_FALSE(saved.isEmpty());
        const int one = saved.indexOf(":: Bank 1 - Sensor 1 ::\n");
        const int two = saved.indexOf(":: Bank 1 - Sensor 2 ::\n");
        ASSERT_GE(one, 0) << saved.toStdString();
        ASSERT_GT(two, one) << saved.toStdString();
        EXPECT_EQ(saved.mid(one, two - one).count(" -> "), 4) << saved.toStdString();
        const QString second = saved.mid(two);
        EXPECT_EQ(second.count(" -> "), c.sensorTwoTests.size()) << saved.toStdString();
        EXPECT_TRUE(second.endsWith(" * " + failure + "\n" + reportClosingLine() + "\n")) << saved.toStdString();
        clearFaults();
    }

    // The car answers again: both locations' results, no notice.
    refreshButton->click();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(notice(), QString());
    choose(1);
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_EQ(tree->message(), QString());
    EXPECT_EQ(notice(), QString());
}

TEST_F(OxygenSensorViewTest, OneLegendRaisedAgainAndUsableAfterADisconnect)
{
    open(elmsim::Scenario::load("kwp"));
    ASSERT_NE(legendButton, nullptr);
    EXPECT_EQ(entries().size(), 2);
    legendButton->click();
    legendButton->click();
    processPendingEvents();
    EXPECT_EQ(page->findChildren<OxygenSensorLegendWidget*>().size(), 1);
    ASSERT_TRUE(page->findChild<OxygenSensorLegendWidget*>()->isVisible());

    disconnectAdapter();
    processPendingEvents();
    EXPECT_TRUE(legendButton->isEnabled());
    EXPECT_FALSE(locations->isEnabled());
    EXPECT_EQ(locations->count(), 0);
    EXPECT_FALSE(alertShown());
    page->findChild<OxygenSensorLegendWidget*>()->close();
    processEventsUntil([&] { return page->findChildren<OxygenSensorLegendWidget*>().isEmpty(); }, 2000);
    EXPECT_TRUE(page->findChildren<OxygenSensorLegendWidget*>().isEmpty());
    legendButton->click();
    processPendingEvents();
    EXPECT_EQ(page->findChildren<OxygenSensorLegendWidget*>().size(), 1);
}

} // namespace
