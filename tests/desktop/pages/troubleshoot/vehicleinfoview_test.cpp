// The vehicle information page over the program's own controller, the real
// ECU repository and library, and the simulated petrol car on 127.0.0.1: the
// states of Refresh and the ECU selection around a load, the two tables, the
// page emptied when the link goes, an ECU change while hidden, and the
// parameters the ECU does not support.

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "obd/link/iconnectionnotifier.h"
#include "obd/services/iobdtorvane.h"
#include "pagefixture.h"
#include "pages/troubleshoot/vehicleinfoview.h"
#include "qstringprinter.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/pageheaderview.h"
#include "widgetlookup.h"

using namespace torvane;
using namespace torvane::test;

namespace {

class VehicleInfoViewTest : public PageFixture {
protected:
    ~VehicleInfoViewTest() override
    {
        delete m_window;
        QThreadPool::globalInstance()->waitForDone(15000);
        processPendingEvents();
    }

    void makePage()
    {
        m_window = makePageWindow({1000, 700}, [this](PageHeaderView* pageHeader, QWidget* parent) {
            header = pageHeader;
            return page = new VehicleInfoView(controller(), pageHeader, parent);
        });
        const auto tables = page->findChildren<CTreeWidget*>();
        ASSERT_EQ(tables.size(), 2);
        infoTable = tables.at(0);
        parameterTable = tables.at(1);
        refreshButton = findButton(page, torvane::tr(TXT_Refresh));
        ecuBox = header->findChild<QComboBox*>("ecuBox");
    }
    void show() { showWindow(m_window); }
    void showAgain()
    {
        m_window->hide();
        show();
    }
    bool waitLoaded()
    {
        return processEventsUntil([&] { return refreshButton->isEnabled(); }, 20000);
    }
    QStringList column(CTreeWidget* table, int c) const
    {
        QStringList out;
        for (int i = 0; i < table->topLevelItemCount(); ++i)
            out << table->topLevelItem(i)->text(c).trimmed();
        return out;
    }
    QString value(const QString& caption) const
    {
        const int row = static_cast<int>(column(infoTable, 0).indexOf(caption));
        return row < 0 ? QString() : column(infoTable, 1).at(row);
    }
    int commandsLike(size_t start, const std::string& prefix)
    {
        const auto log = simulator().engine().commandLog();
        return static_cast<int>(std::count_if(log.begin() + static_cast<long>(std::min(start, log.size())), log.end(),
                                              [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }

    QWidget* m_window = nullptr;
    PageHeaderView* header = nullptr;
    VehicleInfoView* page = nullptr;
    CTreeWidget* infoTable = nullptr;
    CTreeWidget* parameterTable = nullptr;
    QPushButton* refreshButton = nullptr;
    QComboBox* ecuBox = nullptr;
};

TEST_F(VehicleInfoViewTest, ShowingWhileConnectedFillsBothTablesAndThenEnablesTheControls)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(waitForVehicleIdentified()); // its own "0902" is not counted below
    makePage();
    // The layout: two titled tables with their help, padded headers, Refresh.
    ASSERT_NE(refreshButton, nullptr);
    EXPECT_FALSE(refreshButton->isEnabled());
    EXPECT_EQ(infoTable->headerItem()->text(0), " " + torvane::tr(TXT_Description) + " ");
    EXPECT_EQ(infoTable->headerItem()->text(1), " " + torvane::tr(TXT_Value) + " ");
    EXPECT_EQ(parameterTable->headerItem()->text(0), " " + torvane::tr(TXT_PID) + " ");
    EXPECT_EQ(parameterTable->headerItem()->text(1), " " + torvane::tr(TXT_Description) + " ");
    QStringList titles, helps;
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (qobject_cast<HelpWidget*>(label))
            helps << label->toolTip();
        else
            titles << label->text();
    }
    EXPECT_TRUE(titles.contains(torvane::tr(TXT_ECU_info)));
    EXPECT_TRUE(titles.contains(torvane::tr(TXT_Supported_Sensors)));
    EXPECT_TRUE(helps.contains(torvane::tr(TXT_Help_ecu_info)));
    EXPECT_TRUE(helps.contains(torvane::tr(TXT_Help_supported_sensors)));
    EXPECT_TRUE(infoTable->header()->stretchLastSection());
    EXPECT_EQ(infoTable->selectionMode(), QAbstractItemView::NoSelection);

    // Shown, before any event is handled: busy, both off; the parameters are
    // in, the information is on its way (it can only arrive through the
    // event loop).
    m_window->show();
    EXPECT_FALSE(refreshButton->isEnabled());
    EXPECT_TRUE(ecuBox->isVisible());
    EXPECT_FALSE(ecuBox->isEnabled());
    EXPECT_GT(parameterTable->topLevelItemCount(), 0);
    EXPECT_EQ(infoTable->topLevelItemCount(), 0);

    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(ecuBox->isEnabled());
    EXPECT_EQ(value(torvane::tr(TXT_Vehicle_Identification_Number)), "WVWZZZ1KZBW123456");
    EXPECT_EQ(value(torvane::tr(TXT_Calibration_Identifications)), "03C906057AS 4567");
    EXPECT_EQ(value(torvane::tr(TXT_Calibration_Verification_Numbers)), "1791BC82");
    EXPECT_TRUE(column(parameterTable, 0).contains("$0C"));

    // Refresh reads the car again.
    const size_t start = simulator().engine().commandLog().size();
    refreshButton->click();
    EXPECT_FALSE(refreshButton->isEnabled());
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(commandsLike(start, "0902"), 1);
}

// The rows are the car's of the open link: a lost link empties the page,
// which says it is not connected, and the next car is read anew.
TEST_F(VehicleInfoViewTest, ALostConnectionEmptiesThePageAndTheNextCarIsReadAnew)
{
    const QString vin = torvane::tr(TXT_Vehicle_Identification_Number);
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    ASSERT_EQ(value(vin), "WVWZZZ1KZBW123456");
    ASSERT_GT(parameterTable->topLevelItemCount(), 0);

    disconnectAdapter();
    ASSERT_TRUE(processEventsUntil([&] { return !refreshButton->isEnabled(); }));
    processPendingEvents();
    EXPECT_FALSE(ecuBox->isEnabled());
    EXPECT_EQ(infoTable->topLevelItemCount(), 0);
    EXPECT_EQ(parameterTable->topLevelItemCount(), 0);
    EXPECT_TRUE(infoTable->message().startsWith(torvane::tr(TXT_Not_connected))) << infoTable->message().toStdString();

    // Shown again without a connection: still empty, still saying so.
    showAgain();
    processEventsUntil([] { return false; }, 100);
    EXPECT_FALSE(refreshButton->isEnabled());
    EXPECT_TRUE(ecuBox->isVisible());
    EXPECT_FALSE(ecuBox->isEnabled());
    EXPECT_EQ(infoTable->topLevelItemCount(), 0);
    EXPECT_TRUE(infoTable->message().startsWith(torvane::tr(TXT_Not_connected)));

    // Another car: never the first one's VIN, and its own once read.
    startSimulator("diesel_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    EXPECT_NE(value(vin), "WVWZZZ1KZBW123456");
    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(processEventsUntil([&] { return ecuBox->isEnabled(); }));
    EXPECT_EQ(value(vin), "WDD2040021A543210");
    EXPECT_EQ(value(torvane::tr(TXT_Calibration_Identifications)), "A6519003801 0042 / A6519010400 0007");
    EXPECT_EQ(infoTable->message(), QString());
}

// Holds the library's report of an opened link (its first listeners, before
// the repositories hear of it) until `release` holds or 10 s have passed.
class HeldOpening : public obd::IConnectionNotifierListener {
public:
    explicit HeldOpening(std::function<bool()> release)
        : m_release(std::move(release))
    {
    }
    void onConnectionOpened() override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_release() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        released = m_release();
    }
    void onConnectionClosed() override {}

    std::atomic<bool> released{false};

private:
    std::function<bool()> m_release;
};

// The library chooses the car's ECU before it reports the link open, so the
// page may read on that choice while there is no link yet: it reads again
// once the link is up, rather than staying empty with Refresh closed.
TEST_F(VehicleInfoViewTest, AnEcuChosenBeforeTheLinkIsUpIsReadOnceItIs)
{
    startSimulator("petrol_can");
    makePage();
    show();
    processEventsUntil([] { return false; }, 100);
    std::atomic<bool> chosen{false};
    // After the page's own handler: the page has read by then.
    QObject::connect(header, &PageHeaderView::ecuChanged, page, [&] { chosen = true; });
    HeldOpening held([&] { return chosen.load(); });
    const auto notifier = services().obd()->connectionNotifier();
    notifier->addListener(0, &held);
    const auto failure = connectAdapter();
    notifier->removeListener(0, &held);
    ASSERT_EQ(failure, nullptr);
    ASSERT_TRUE(held.released);

    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(ecuBox->isEnabled());
    EXPECT_EQ(value(torvane::tr(TXT_Vehicle_Identification_Number)), "WVWZZZ1KZBW123456");
    EXPECT_GT(parameterTable->topLevelItemCount(), 0);
    EXPECT_EQ(infoTable->message(), QString());
}

TEST_F(VehicleInfoViewTest, ShowingWithoutAConnectionReadsNothing)
{
    makePage();
    show();
    processEventsUntil([] { return false; }, 100);
    EXPECT_FALSE(refreshButton->isEnabled());
    EXPECT_TRUE(ecuBox->isVisible());
    EXPECT_FALSE(ecuBox->isEnabled());
    EXPECT_EQ(infoTable->topLevelItemCount(), 0);
    EXPECT_EQ(parameterTable->topLevelItemCount(), 0);
}

// Nothing read and no adapter: the page says why it is empty and what to do;
// a connection takes the message away, a disconnection brings it back.
TEST_F(VehicleInfoViewTest, AnEmptyPageWithoutAnAdapterSaysSo)
{
    const QString message =
        torvane::tr(TXT_Not_connected) + QLatin1Char('\n') + torvane::tr(TXT_Open_connection_to_get_information);
    makePage();
    show();
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(infoTable->message(), message);

    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    showAgain();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(infoTable->message(), QString());
    disconnectAdapter();
    ASSERT_TRUE(processEventsUntil([&] { return !refreshButton->isEnabled(); }));
    EXPECT_EQ(infoTable->topLevelItemCount(), 0);
    EXPECT_EQ(infoTable->message(), message);
}

TEST_F(VehicleInfoViewTest, AnEcuChangeWhileAnotherTabIsInFrontLoadsNothing)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    // The VIN read that follows every connection is over: it sends "0902" too.
    ASSERT_TRUE(waitForVehicleIdentified());
    makePage();
    processPendingEvents();
    const size_t start = simulator().engine().commandLog().size();
    emit header->ecuChanged();
    processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(commandsLike(start, "09"), 0);
    EXPECT_EQ(parameterTable->topLevelItemCount(), 0);
}

TEST_F(VehicleInfoViewTest, AParameterTheEcuDoesNotSupportIsGreyedWithItsToolTip)
{
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    makePage();
    show();
    ASSERT_TRUE(waitLoaded());
    int unsupported = 0;
    int supported = 0;
    const QString tip = torvane::tr(TXT_Not_supported_by_the_ECU);
    for (int i = 0; i < parameterTable->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = parameterTable->topLevelItem(i);
        if (row->flags() == Qt::NoItemFlags) {
            ++unsupported;
            EXPECT_EQ(row->toolTip(0), tip);
            EXPECT_EQ(row->toolTip(1), tip);
        } else {
            ++supported;
            EXPECT_TRUE(row->flags() & Qt::ItemIsEnabled);
            EXPECT_EQ(row->toolTip(0), QString());
        }
    }
    EXPECT_GT(unsupported, 0);
    EXPECT_GT(supported, 0);
    // The speed PID ($0D) is one the car answers.
    const int speed = static_cast<int>(column(parameterTable, 0).indexOf("$0D"));
    ASSERT_GE(speed, 0);
    EXPECT_NE(parameterTable->topLevelItem(speed)->flags(), Qt::NoItemFlags);
}

} // namespace
