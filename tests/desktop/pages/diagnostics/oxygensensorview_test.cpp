// The oxygen sensor monitors page (service 05) over the real diagnostics
// repository and library and the simulated car on 127.0.0.1: the locations
// of the older buses' cars, switching locations from the last read, the
// warning while the monitor is incomplete, a CAN car without service 05, a
// failed read of the locations and its report, and the legend.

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
