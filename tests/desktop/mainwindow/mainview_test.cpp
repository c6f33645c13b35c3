// The main window, its view model and its tab pages, over the program's real
// settings, connection options and connectivity manager; the manager's
// observer face is driven from pool threads as the connection drives it.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>
#include <QToolBar>
#include <QtConcurrent>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/eventproducer.h"
#include "fakeapiserver.h"
#include "fakeapplicationcontroller.h"
#include "languageguard.h"
#include "mainwindow/dialogs.h"
#include "mainwindow/mainview.h"
#include "mainwindow/mainviewmodel.h"
#include "modalanswer.h"
#include "obd/services/iobdtorvane.h"
#include "pagefixture.h"
#include "pages/account/loginselectionview.h"
#include "pages/account/webloginview.h"
#include "pages/connection/connectionoptionsview.h"
#include "pages/connection/connectionstatusview.h"
#include "pages/diagnostics/diagnosticsview.h"
#include "pages/livedata/monitorview.h"
#include "pages/troublecodes/troublecodepage.h"
#include "pages/troublecodes/troublecodeview.h"
#include "pages/troubleshoot/consoleview.h"
#include "pages/troubleshoot/troubleshootview.h"
#include "pages/vehicles/vehicleselectionview.h"
#include "pagetestcontroller.h"
#include "recordingsettings.h"
#include "servers.h"
#include "services/account/userdao.h"
#include "services/account/utilities.h"
#include "services/connectivitymanager.h"
#include "services/settings/guisettings.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/ivehiclemanager.h"
#include "services/vehicles/vehicledescriptor.h"
#include "titlebarwidth.h"
#include "transport/connectionmethod.h"
#include "transport/connectionoptions.h"
#include "transport/tcpdevicemodel.h"
#include "ui/widgets/cplaintextedit.h"
#include "ui/widgets/pageheaderview.h"
#include "waituntil.h"
#include "widgetlookup.h"

namespace torvane {
namespace {

// Answers the window in place of the program's vehicle manager. A test sets newVehicle, sends an
// event through notify, and reads asked to see whether and how often the window looked a vehicle
// up; the other calls do nothing or return empty values.
class Vehicles : public vantrel::EventProducer<VehicleManagerEvent>, public IVehicleManager {
public:
    void vehicleIds(std::vector<std::string>&) override {}
    std::shared_ptr<VehicleDescriptor> getVehicle(const std::string& id) override
    {
        // The id is noted but does not choose the answer: whatever is asked for, newVehicle comes
        // back.
        asked.push_back(id);
        return newVehicle;
    }
    void selectVehicle(const std::string&) override {}
    std::string currentVehicleId() override { return {}; }
    void saveVehicle(const std::shared_ptr<VehicleDescriptor>&, bool) override {}
    void removeVehicle(const std::string&) override {}
    std::string standardDescription() override { return {}; }

    using EventProducer::notify;

    // Null until a test sets it, so getVehicle returns null before that.
    std::shared_ptr<VehicleDescriptor> newVehicle;
    // Ids in the order they were asked for, repeats kept, so its size is the number of lookups.
    std::vector<std::string> asked;
};

// Builds one window per test over real settings, options and manager, with no adapter behind them.
// Tests play the connection by calling the manager's observer methods through fromPool and then
// read the window's menus and status bar.
class MainViewTest : public ::testing::Test {
protected:
    MainViewTest()
        : store(std::make_shared<test::RecordingSettings>())
        , facade(obd::ObdTorvaneBuilder::create(store))
        , options(std::make_shared<ConnectionOptions>(store))
        , manager(std::make_shared<ConnectivityManager>(options, facade->connectionManager()))
        , controller(std::make_shared<test::FakeApplicationController>())
    {
        controller->setObd(facade);
        controller->setObdSettings(facade->settings());
        controller->setGuiSettings(std::make_shared<GuiSettings>(store));
        controller->setConnectionOptions(options);
        controller->setConnectivityManager(manager);
        // A plain pointer to a fixture member: the fixture keeps ownership. The constructor's body
        // runs after all members are built, so the address is good although vehicles is declared
        // after the controller.
        controller->setVehicleManager(&vehicles);
        // Built only after the controller has all its services, because the controller is the one
        // thing the window is given to reach them by. The settle that follows runs the work the
        // constructor left for a later turn.
        window = std::make_unique<MainView>(controller);
        test::settle();
    }
    ~MainViewTest() override
    {
        // The window goes first, while the manager, the controller and vehicles still live.
        // Objects released with deleteLater are then destroyed at once; otherwise they would wait
        // for an event loop and could outlive the members they use.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the observer call on a pool thread, as the connection does.
    template <typename F>
    void fromPool(F call)
    {
        // The wait blocks the GUI thread until the pool is idle, so a call may capture the test's
        // locals by reference. For the same reason it must not wait for the GUI thread, or both
        // would hang. Signals it queued reach the window only in settle, which is why checks come
        // after fromPool returns.
        QThreadPool::globalInstance()->start(call);
        QThreadPool::globalInstance()->waitForDone();
        test::settle();
    }

    // Finds an entry of the first menu by its text in the current language, so it must be called
    // under the language the menu was built in. Returns null when no entry matches.
    QAction* fileAction(int textId) const
    {
        for (QAction* action : menu(0)->actions())
            if (action->text() == torvane::tr(textId))
                return action;
        return nullptr;
    }
    // Menus go by position: 0 is File, 2 holds the log-in and log-out entries, 3 is Help.
    QMenu* menu(int index) const { return window->menuBar()->actions().at(index)->menu(); }
    // Reads each status label's value from the last QLabel directly inside it, in the order
    // findChildren gives. With no connection the result is {"NA", "NA", "NA"}. A label added
    // behind the value would be read in its place.
    QStringList statusValues() const
    {
        QStringList values;
        for (StatusLabel* label : window->findChildren<StatusLabel*>()) {
            const auto labels = label->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
            values << labels.last()->text();
        }
        return values;
    }
    // Counts the widgets of a type that are on screen among the window's descendants. A dialog is
    // found only if the window is its ancestor in the object tree; once open it counts as visible
    // even when the main window was never shown.
    template <typename T>
    int visible() const
    {
        int count = 0;
        for (T* widget : window->findChildren<T*>())
            count += widget->isVisible() ? 1 : 0;
        return count;
    }

    // Members are initialised in the order declared here, each from those above it: the store
    // feeds the facade and the options, and both of these feed the manager. Reordering them would
    // hand a null pointer to a constructor.
    std::shared_ptr<test::RecordingSettings> store;
    std::shared_ptr<obd::IObdTorvane> facade;
    std::shared_ptr<ConnectionOptions> options;
    std::shared_ptr<ConnectivityManager> manager;
    std::shared_ptr<test::FakeApplicationController> controller;
    Vehicles vehicles;
    // Declared last, so that it would be destroyed before everything it uses even without the
    // destructor's explicit reset.
    std::unique_ptr<MainView> window;
};

TEST_F(MainViewTest, BuildsPagesMenusAndStatusBar)
{
    const auto pageActions = window->findChild<QToolBar*>()->actions();
    ASSERT_EQ(pageActions.size(), 5);
    // In page order: the action at position i shows page i of the stacked widget, and later tests
    // pick pages by these positions. The tool bar shows the titles in capitals, hence toUpper.
    const int titles[] = {TXT_Summary, TXT_Trouble_Codes, TXT_Diagnostics, TXT_Monitoring, TXT_Extras};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pageActions[i]->text(), torvane::tr(titles[i]).toUpper());
    auto* pages = window->findChild<QStackedWidget*>();
    EXPECT_EQ(pages->currentIndex(), 0);
    // The side bar marks the page shown, and only that one.
    const auto marked = [&] {
        // Collects every checked position instead of asking one action, so a mark left behind on
        // the former page fails too: after the click on 3 a result of {0, 3} would not match {3}.
        std::vector<int> checked;
        for (int i = 0; i < 5; ++i)
            if (pageActions[i]->isChecked())
                checked.push_back(i);
        return checked;
    };
    EXPECT_EQ(marked(), std::vector<int>{0});
    pageActions[3]->trigger();
    EXPECT_EQ(pages->currentIndex(), 3);
    EXPECT_EQ(marked(), std::vector<int>{3});

    ASSERT_EQ(window->menuBar()->actions().size(), 4);
    EXPECT_EQ(window->menuBar()->actions()[0]->text(), "&" + torvane::tr(TXT_File));
    EXPECT_EQ(window->menuBar()->actions()[3]->text(), "&" + torvane::tr(TXT_Help));
    QAction* open = fileAction(TXT_Open_connection);
    QAction* close = fileAction(TXT_Close_connection);
    QAction* details = fileAction(TXT_Connection_details);
    ASSERT_TRUE(open && close && details);
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(close->shortcut(), QKeySequence("Ctrl+D"));
    EXPECT_TRUE(open->isEnabled());
    EXPECT_FALSE(close->isEnabled());
    EXPECT_FALSE(details->isEnabled());
    // Ctrl+R already works as the window's reconnect key. Qt treats a key bound twice in one
    // window as ambiguous and runs neither binding, so no menu entry may carry it as well.
    for (QMenu* m : window->menuBar()->findChildren<QMenu*>())
        for (QAction* action : m->actions())
            EXPECT_NE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_EQ(statusValues(), QStringList({"NA", "NA", "NA"}));
    ASSERT_EQ(menu(2)->actions().size(), 1);
    EXPECT_EQ(menu(2)->actions()[0]->text(), torvane::tr(TXT_Action_log_in));
}

// One connection attempt played from its phases to its end, with what the window must show
// afterwards.
struct Course {
    const char* name;
    // Numbers cast to obd::ConnectionPhase and sent one at a time, each in its own pool job.
    std::vector<int> phases;
    int end; // 0 connected, 1 disconnected, 2 lost while the library still says connected
    // Expected state of both Close connection and Connection details; Open connection must be the
    // opposite.
    bool closeEnabled;
    QStringList values;
};

// All courses run on the same window, so each one starts from what the one before left. The lost
// link stands last because it leaves its message in the status bar.
TEST_F(MainViewTest, FollowsConnectionCourses)
{
    const std::vector<Course> courses = {
        {"success", {1, 2, 3, 4}, 0, true, {"ECU", "", ""}},
        {"failure after adapter", {1, 2, 3}, 1, false, {"NA", "NA", "NA"}},
        {"bridge invalid", {1, 2}, 1, false, {"NA", "NA", "NA"}},
        // A lost link says so until the next attempt.
        {"lost link", {1, 2, 3, 4}, 2, false, {torvane::tr(TXT_connection_lost), "NA", "NA"}},
    };
    for (const Course& course : courses) {
        SCOPED_TRACE(course.name);
        for (int phase : course.phases)
            fromPool([this, phase] { manager->onConnectionPhaseChanged(obd::ConnectionPhase(phase)); });
        // Checked between the last phase and the end of the course: while an attempt is under way
        // a second one cannot be opened.
        EXPECT_FALSE(fileAction(TXT_Open_connection)->isEnabled());
        if (course.end == 0)
            fromPool([this] { manager->onConnected(); });
        else
            fromPool([this, &course] {
                // Both calls run in one pool job, so the window hears of the connection only when
                // the link is already gone. It must then show the loss, with Close disabled and
                // Open enabled, and not the connected state. The true passed to onDisconnected is
                // what sets a loss apart from an ordinary end.
                if (course.end == 2)
                    manager->onConnected();
                manager->onDisconnected(course.end == 2);
            });
        EXPECT_EQ(fileAction(TXT_Close_connection)->isEnabled(), course.closeEnabled);
        EXPECT_EQ(fileAction(TXT_Connection_details)->isEnabled(), course.closeEnabled);
        EXPECT_EQ(fileAction(TXT_Open_connection)->isEnabled(), !course.closeEnabled);
        EXPECT_EQ(statusValues().at(0), course.values.at(0));
        // Ends the successful course in the ordinary way, so that the check below sees the values
        // return to NA and the next course starts unconnected.
        if (course.end == 0)
            fromPool([this] { manager->onDisconnected(false); });
        if (course.end != 2)
            EXPECT_EQ(statusValues(), QStringList({"NA", "NA", "NA"}));
    }
}

// Three states of the first status value are followed here: the ECU text, the silent adapter and
// the lost link. The reconnect button accompanies the last two.
TEST_F(MainViewTest, AnAdapterThatStopsAnsweringOrALostLinkIsShownWithAReconnectButton)
{
    auto* reconnect = window->findChild<QPushButton*>("reconnectButton");
    ASSERT_NE(reconnect, nullptr);
    EXPECT_EQ(reconnect->text(), torvane::tr(TXT_Retry_connection));
    auto connectAll = [this] {
        for (int phase : {1, 2, 3, 4})
            fromPool([this, phase] { manager->onConnectionPhaseChanged(obd::ConnectionPhase(phase)); });
        fromPool([this] { manager->onConnected(); });
    };
    connectAll();
    EXPECT_EQ(statusValues().at(0), "ECU");
    // isHidden and not isVisible, because this window is never shown: isVisible would be false for
    // the button in any state, while isHidden reports the button's own flag.
    EXPECT_TRUE(reconnect->isHidden());

    fromPool([this] { manager->onAdapterAnswering(false); });
    EXPECT_EQ(statusValues().at(0), torvane::tr(TXT_No_response_from_adapter));
    EXPECT_FALSE(reconnect->isHidden());
    fromPool([this] { manager->onAdapterAnswering(true); });
    EXPECT_EQ(statusValues().at(0), "ECU");
    EXPECT_TRUE(reconnect->isHidden());

    // Silent, then the link breaks: the loss is what is shown.
    fromPool([this] { manager->onAdapterAnswering(false); });
    fromPool([this] { manager->onDisconnected(true); });
    EXPECT_EQ(statusValues(), QStringList({torvane::tr(TXT_connection_lost), "NA", "NA"}));
    EXPECT_FALSE(reconnect->isHidden());
    // The next attempt starts afresh.
    connectAll();
    // Nothing has said that the adapter answers again since it was last reported silent; the new
    // attempt alone must drop both the silence and the loss.
    EXPECT_EQ(statusValues().at(0), "ECU");
    EXPECT_TRUE(reconnect->isHidden());
    fromPool([this] { manager->onDisconnected(false); });
    EXPECT_EQ(statusValues(), QStringList({"NA", "NA", "NA"}));
}

// An adapter that answers "NO DATA" answers: the live pages tell when the car
// behind it gives no values, and the status bar says so until values come,
// unless the adapter itself is silent.
TEST_F(MainViewTest, ACarThatGivesNoValuesIsShownBehindAnAnsweringAdapter)
{
    auto* reconnect = window->findChild<QPushButton*>("reconnectButton");
    ASSERT_NE(reconnect, nullptr);
    for (int phase : {1, 2, 3, 4})
        fromPool([this, phase] { manager->onConnectionPhaseChanged(obd::ConnectionPhase(phase)); });
    fromPool([this] { manager->onConnected(); });
    ASSERT_EQ(statusValues().at(0), "ECU");

    fromPool([this] { manager->setVehicleAnswering(false); });
    EXPECT_EQ(statusValues().at(0), torvane::tr(TXT_Not_answering_vehicle));
    EXPECT_FALSE(reconnect->isHidden());
    // The adapter goes silent too: that is the whole story, until it answers.
    fromPool([this] { manager->onAdapterAnswering(false); });
    EXPECT_EQ(statusValues().at(0), torvane::tr(TXT_No_response_from_adapter));
    fromPool([this] { manager->onAdapterAnswering(true); });
    // The car's state was not reported again in between. It was kept beneath the adapter's message
    // and comes back once that is lifted, so the two states must be held apart and the adapter's
    // shown first.
    EXPECT_EQ(statusValues().at(0), torvane::tr(TXT_Not_answering_vehicle));
    // A value comes.
    fromPool([this] { manager->setVehicleAnswering(true); });
    EXPECT_EQ(statusValues().at(0), "ECU");
    EXPECT_TRUE(reconnect->isHidden());

    // Closed, the connection answers; a polling that ends with the link marks
    // neither it nor the next one.
    fromPool([this] { manager->setVehicleAnswering(false); });
    fromPool([this] { manager->onDisconnected(false); });
    // The end of the connection resets the state to answering. The report sent next arrives with
    // no connection open and must be ignored, or the next connection would start out marked as not
    // answering.
    EXPECT_TRUE(manager->isVehicleAnswering());
    fromPool([this] { manager->setVehicleAnswering(false); });
    EXPECT_TRUE(manager->isVehicleAnswering());
    EXPECT_EQ(statusValues(), QStringList({"NA", "NA", "NA"}));
}

// In the window's first-start size the problem's text fits the status bar
// whole, beside the Reconnect button.
TEST_F(MainViewTest, TheConnectionProblemFitsTheStatusBarOfASmallWindow)
{
    // The window has to be shown and its events processed before the widths below mean anything,
    // since layouts are applied only then.
    window->resize(682, 480);
    window->show();
    for (int phase : {1, 2, 3, 4})
        fromPool([this, phase] { manager->onConnectionPhaseChanged(obd::ConnectionPhase(phase)); });
    fromPool([this] { manager->onConnected(); });
    fromPool([this] { manager->onAdapterAnswering(false); });
    QCoreApplication::processEvents();
    const auto statuses = window->findChildren<StatusLabel*>();
    ASSERT_FALSE(statuses.isEmpty());
    QLabel* text = statuses.first()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).last();
    ASSERT_EQ(text->text(), torvane::tr(TXT_No_response_from_adapter));
    // A label narrower than its size hint would cut its text off.
    EXPECT_GE(text->width(), text->sizeHint().width());
    fromPool([this] { manager->onAdapterAnswering(true); });
    QCoreApplication::processEvents();
    // Whatever the bar did to make room for the long message, the status labels must all be in
    // view again once the adapter answers.
    for (StatusLabel* status : statuses)
        EXPECT_TRUE(status->isVisible());
    fromPool([this] { manager->onDisconnected(false); });
}

// Nothing is prepared to answer a message box here, so the close has to go through on its own, and
// without asking the controller to disconnect.
TEST_F(MainViewTest, ClosesWithoutQuestionWhenNotConnected)
{
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(controller->disconnectCalls(), 0);
}

TEST_F(MainViewTest, AsksBeforeClosingAnOpenConnection)
{
    fromPool([this] { manager->onConnected(); });
    window->show();
    // In every language the question ends in one question mark, whether the
    // table's text carries it or not, and the box is wide enough for a title
    // bar to show its title whole (the Italian and Swedish titles need more
    // room than their questions).
    for (int language : {0, 1, 2, 3, 5, 10, 11, 14, 16, 19}) {
        SCOPED_TRACE(language);
        test::LanguageGuard guard(language);
        // Has to exist before close is called, because close does not return until the question
        // has been answered. Cancel makes close return false and keeps the window for the next
        // language.
        test::ModalAnswer answer(QMessageBox::Cancel);
        EXPECT_FALSE(window->close());
        ASSERT_TRUE(answer.answered());
        const QString title = torvane::tr(TXT_The_connection_is_still_open);
        const QString question = torvane::tr(TXT_Are_you_sure_you_want_to_close_the_application);
        // The expected mark is added only where the table's text lacks it: "Open" becomes "Open!",
        // and "Open!" stays as it is.
        EXPECT_EQ(answer.seen().title, title.endsWith('!') ? title : title + "!");
        EXPECT_EQ(answer.seen().text, question.endsWith('?') ? question : question + "?");
        EXPECT_FALSE(answer.seen().text.endsWith("??")) << answer.seen().text.toStdString();
        EXPECT_GE(answer.seen().size.width(), test::titleBarWidth(answer.seen().title))
            << answer.seen().title.toStdString();
        // Cancelled questions must not touch the connection. The count stays 0 through all the
        // languages, so the single Yes below brings it to exactly 1.
        EXPECT_EQ(controller->disconnectCalls(), 0);
    }
    {
        test::ModalAnswer answer(QMessageBox::Yes);
        EXPECT_TRUE(window->close());
        EXPECT_EQ(controller->disconnectCalls(), 1);
    }
    fromPool([this] { manager->onDisconnected(false); });
}

// An attempt in its first phase is not yet an open connection, so the window closes without a
// question.
TEST_F(MainViewTest, ClosesWithoutQuestionWhileBusy)
{
    fromPool([this] { manager->onConnectionPhaseChanged(obd::ConnectionPhase(1)); });
    window->show();
    EXPECT_TRUE(window->close());
}

TEST_F(MainViewTest, ReconnectDisconnectsThenOpensTheRightDialog)
{
    // The shortcut only fires in an active window, so the window is shown, activated and waited
    // for before the key is sent.
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
    // The disconnect is requested even though nothing is connected. The options dialog follows
    // because no adapter is set up; with one configured, the same key leads to the status dialog,
    // as the simulator test further down shows.
    EXPECT_EQ(controller->disconnectCalls(), 1);
    EXPECT_EQ(visible<ConnectionOptionsView>(), 1);
}

// The summary page asks for the connection through a signal; the main window
// answers it with its navigator (no adapter set up here: the options).
TEST_F(MainViewTest, SummaryQuickConnectOpensTheConnection)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QPushButton* quickConnect = test::findButton(window.get(), torvane::tr(TXT_Quick_Connect));
    ASSERT_TRUE(quickConnect);
    ASSERT_TRUE(quickConnect->isEnabled());
    quickConnect->click();
    EXPECT_EQ(visible<ConnectionOptionsView>(), 1);
}

TEST_F(MainViewTest, UnknownVehicleAsksOrSelectsOutsideTheListenerCall)
{
    // With its third field empty the vehicle leads to the selection page; with that field filled,
    // as in the second half, a message box asks instead.
    vehicles.newVehicle = std::make_shared<VehicleDescriptor>("", "", "", "", "");
    vehicles.notify(VehicleUnknown);
    // notify calls its listeners directly, so a lookup made inside the listener would already be
    // recorded here. The window has to put it off to a later turn, which settle then runs.
    EXPECT_TRUE(vehicles.asked.empty()) << "must not run inside onEvent";
    test::settle();
    EXPECT_EQ(vehicles.asked, std::vector<std::string>{"new_vehicle"});
    EXPECT_EQ(visible<VehicleSelectionView>(), 1);
    EXPECT_EQ(visible<QMessageBox>(), 0);

    vehicles.newVehicle = std::make_shared<VehicleDescriptor>("", "", "WVWZZZ1JZXW000001", "", "");
    vehicles.notify(VehicleChanged);
    vehicles.notify(VehicleUnknown);
    test::settle();
    // Two events were sent but only one lookup was added: VehicleChanged alone asks for nothing.
    EXPECT_EQ(vehicles.asked.size(), 2u);
    // The box is open while the test runs on, so it does not block its caller; that is why it can
    // be counted here without a prepared answer.
    EXPECT_EQ(visible<QMessageBox>(), 1);
}

// The constructor leaves the tab widget to a later turn of the event loop, so code that builds
// such a page must let events run before it looks for the tabs.
TEST_F(MainViewTest, TabPagesBuildTheirTabsOnTheFirstTurn)
{
    TroubleshootView page(controller.get(), nullptr);
    EXPECT_EQ(page.findChild<QTabWidget*>(), nullptr);
    test::settle();
    auto* tabs = page.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), torvane::tr(TXT_ECU_info));
    EXPECT_EQ(tabs->tabText(1), torvane::tr(TXT_Console));
    EXPECT_EQ(tabs->tabText(2), torvane::tr(TXT_Data_Log));
    EXPECT_EQ(tabs->currentIndex(), 0);
    page.show();
    test::settle();
    // The box sits in the page's header, outside the tabs, so changing tabs does not hide it by
    // itself; the page must do so. The page is shown first, since otherwise isVisible would be
    // false on every tab.
    auto* ecuBox = page.header()->findChild<QComboBox*>();
    ASSERT_NE(ecuBox, nullptr);
    tabs->setCurrentIndex(1);
    test::settle();
    EXPECT_FALSE(ecuBox->isVisible());
    tabs->setCurrentIndex(0);
    test::settle();
    EXPECT_TRUE(ecuBox->isVisible());
}

TEST_F(MainViewTest, EveryPageHasItsTabsInOrder)
{
    struct Row {
        // A factory and not a ready page, so that each page is built and destroyed within its own
        // pass of the loop. The lambdas hold context by reference and must not outlive it.
        std::function<TorvanePage*()> make;
        std::vector<int> tabs;
    };
    IApplicationController* context = controller.get();
    const std::vector<Row> rows = {
        {[&] { return new DiagnosticsView(context, nullptr); },
         {TXT_Readiness_Monitors, TXT_Oxygen_Sensor_Monitors, TXT_Diagnostic_Monitors, TXT_performance_counters,
          TXT_Service_Routines}},
        {[&] { return new MonitorView(context, nullptr); },
         {TXT_Sensors, TXT_Sensor_Graph, TXT_Sensor_Graph_Grid, TXT_Histogram}},
        {[&] { return new TroubleCodePage(context, nullptr); },
         {TXT_Confirmed_DTCs, TXT_Pending_DTCs, TXT_Permanent_DTCs, TXT_Freeze_Frame, TXT_DTC_Database}},
    };
    for (const Row& row : rows) {
        // The pages are made without a parent, so this pointer is their only owner.
        std::unique_ptr<TorvanePage> page(row.make());
        test::settle();
        auto* tabs = page->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        // Must stop the test on a mismatch: the loop below indexes row.tabs by the tab's position
        // and would run past its end if there were more tabs.
        ASSERT_EQ(tabs->count(), static_cast<int>(row.tabs.size()));
        for (int i = 0; i < tabs->count(); ++i)
            EXPECT_EQ(tabs->tabText(i), torvane::tr(row.tabs[i]));
        EXPECT_EQ(tabs->currentIndex(), 0);
    }
    TroubleCodePage codes(context, nullptr);
    test::settle();
    auto* tabs = codes.findChild<QTabWidget*>();
    // The first three tabs share one view class and differ in type, whose number must equal the
    // tab's position: 0 confirmed, 1 pending, 2 permanent. The cast gives null if another kind of
    // widget stands there.
    for (int type = 0; type < 3; ++type) {
        auto* view = qobject_cast<TroubleCodeView*>(tabs->widget(type));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(static_cast<int>(view->type()), type);
    }
}

// At the first start's size (the window's smallest) every tab of the
// Diagnostics page is in view with its whole title, none behind the tab
// bar's scroll buttons; a title on two lines has the room of both, with the
// style's room around them (Polish titles run longest).
TEST_F(MainViewTest, EveryDiagnosticsTabIsInViewAtTheFirstStartSize)
{
    for (int language : {0, 19}) {
        SCOPED_TRACE(language);
        test::LanguageGuard guard(language);
        // Built anew under the guard so that its texts are in this language. The new window is
        // complete before the assignment destroys the old one, so for a moment both exist over the
        // same controller.
        window = std::make_unique<MainView>(controller);
        test::settle();
        window->resize(window->minimumSizeHint());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->findChild<QToolBar*>()->actions().at(2)->trigger();
        test::settle();
        auto* page = window->findChild<DiagnosticsView*>();
        ASSERT_NE(page, nullptr);
        auto* tabs = page->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        QTabBar* bar = tabs->tabBar();
        const int titles[] = {TXT_Readiness_Monitors, TXT_Oxygen_Sensor_Monitors, TXT_Diagnostic_Monitors,
                              TXT_performance_counters, TXT_Service_Routines};
        ASSERT_EQ(bar->count(), 5);
        const QFontMetrics metrics(bar->font());
        // The height the style adds around a tab's text, needed below to turn a text height into a
        // tab height.
        const int room = bar->style()->pixelMetric(QStyle::PM_TabBarTabVSpace, nullptr, bar);
        for (int i = 0; i < bar->count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_LE(bar->tabRect(i).right(), bar->width());
            EXPECT_GE(bar->tabRect(i).left(), 0);
            // A title may be broken over two lines to fit; apart from that break it must be the
            // table's text, so "A\nB" counts as "A B". tabText returns a copy, so the replacement
            // leaves the bar unchanged.
            EXPECT_EQ(bar->tabText(i).replace(QLatin1Char('\n'), QLatin1Char(' ')), torvane::tr(titles[i]));
            // The size covers line breaks, so a title on two lines gives the height of both.
            const int lines = metrics.size(Qt::TextShowMnemonic, bar->tabText(i)).height();
            EXPECT_GE(bar->tabRect(i).height(), lines + room) << bar->tabText(i).toStdString();
            EXPECT_LE(bar->tabRect(i).bottom(), bar->height());
        }
        // With room again, each title is back on one line, in a tab of one line.
        window->resize(1366, 700);
        test::settle();
        for (int i = 0; i < bar->count(); ++i) {
            EXPECT_EQ(bar->tabText(i), torvane::tr(titles[i])) << i;
            // Shows that the tab has shrunk again along with its text. With a line height of 16
            // and a room of 8, a tab of one line needs about 24 and stays below 40, which is what
            // two lines would need.
            EXPECT_LT(bar->tabRect(i).height(), 2 * metrics.height() + room) << i;
        }
    }
}

TEST_F(MainViewTest, TintsIconsByScheme)
{
    const QString path = ":/image/icon-summary.png";
    for (bool light : {true, false}) {
        const QImage image = MainView::tintedIcon(path, light).pixmap(40, 40).toImage();
        // Stays invalid until a fully opaque pixel is found, which also ends the outer loop, as
        // the break leaves only the inner one. Partly transparent edge pixels are passed over
        // because their stored colour may be rounded.
        QColor sample;
        for (int y = 0; y < image.height() && !sample.isValid(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() == 255) {
                    sample = image.pixelColor(x, y);
                    break;
                }
        ASSERT_TRUE(sample.isValid());
        // The flag names the icon's own colour: true gives white, false gives black.
        EXPECT_EQ(sample.rgb(), light ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
}

TEST_F(MainViewTest, AccountMenuFollowsTheUserAndShowsRemovalFailure)
{
    // A signed-in user, as stored after a sign-in, with a token the web API
    // takes; the API refuses the removal.
    test::FakeApiServer api;
    ASSERT_TRUE(api.start());
    api.setOverride("DELETE", "me", test::FakeHttpServer::Response::json(500, "{}"));
    // The expiry lies an hour ahead, so the access token is still valid while the test runs.
    storeTokens("rt", "at", QDateTime::currentDateTimeUtc().addSecs(3600));
    ASSERT_TRUE(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/obdtorvane"));
    ASSERT_TRUE(UserDao::instance()->insert(std::make_shared<UserDataModel>("u-1", "ann@example.org", false)));
    test::settle();
    ASSERT_EQ(menu(2)->actions().size(), 2);
    EXPECT_EQ(menu(2)->actions()[0]->text(), torvane::tr(TXT_Action_log_out));
    EXPECT_EQ(menu(2)->actions()[1]->text(), torvane::tr(TXT_Action_remove_account));
    {
        test::ModalAnswer answer(QMessageBox::Yes);
        menu(2)->actions()[1]->trigger();
        ASSERT_TRUE(answer.answered());
        EXPECT_EQ(answer.seen().title, torvane::tr(TXT_Remove_account));
    }
    // Prepared only after the confirmation has been answered, because the two boxes come one after
    // the other. This one waits for the server's 500, so it appears in a later turn of the event
    // loop, and no events run before this line.
    test::ModalAnswer failure(QMessageBox::Ok);
    EXPECT_TRUE(test::waitUntil([&] { return failure.answered(); }));
    EXPECT_EQ(failure.seen().icon, QMessageBox::Information);
    EXPECT_EQ(failure.seen().text, torvane::tr(TXT_Error_operation_failed));
    EXPECT_FALSE(failure.seen().informativeText.isEmpty());
    // A refused removal leaves the user signed in, with both entries still in the menu; the
    // log-out that follows depends on it.
    EXPECT_EQ(menu(2)->actions().size(), 2);

    {
        test::ModalAnswer answer(QMessageBox::Yes);
        menu(2)->actions()[0]->trigger();
        ASSERT_TRUE(answer.answered());
    }
    EXPECT_TRUE(test::waitUntil([&] {
        // The entry changes some time after the question is answered, so it is polled. The size is
        // compared first, which keeps the index within an empty list out of play.
        return menu(2)->actions().size() == 1 && menu(2)->actions()[0]->text() == torvane::tr(TXT_Action_log_in);
    }));
}

TEST(MainViewModelTest, EmitsNothingOnceGone)
{
    // The sign-out's answer comes late.
    test::FakeApiServer api;
    ASSERT_TRUE(api.start());
    auto slow = test::FakeHttpServer::Response::json(200, "{}");
    slow.delayMs = 100;
    api.setOverride("POST", "me/logout", slow);
    storeTokens("rt", "at", QDateTime::currentDateTimeUtc().addSecs(3600));
    auto model = std::make_shared<MainViewModel>(nullptr, nullptr);
    int emitted = 0;
    QObject::connect(model.get(), &MainViewModel::logoutActionChanged, [&] { ++emitted; });
    model->logout();
    // The request must have reached the server before the model is dropped; otherwise there would
    // be no late answer to test.
    ASSERT_TRUE(test::waitUntil([&] { return api.count("POST", "me/logout") == 1; }));
    // Gives up the test's reference. If the pending call held the model by a strong reference, the
    // model would live on and its late signal would be counted.
    model.reset();
    // Twice the server's delay of 100 ms, so the answer arrives within the wait.
    QTest::qWait(200);
    EXPECT_EQ(emitted, 0);
    // Empties the stored tokens, so that later tests in the same process do not start signed in.
    storeTokens(QString(), QString());
}

// The window against the simulated car on 127.0.0.1: Ctrl+R connects through
// the connection status dialog; Close connection brings the status back to NA.
TEST(MainViewE2ETest, ReconnectKeyConnectsToTheSimulator)
{
    elmsim::TcpServer server(elmsim::Scenario::load("petrol_can"));
    // Port 0 lets the system choose a free port, so programs running side by side do not collide.
    // The real number can be read only after the start.
    server.start(0);
    auto services = std::make_shared<test::PageTestController>();
    services->connectionOptions()->setBus(obd::CONNECTION_METHOD_WIFI);
    services->connectionOptions()->setTcpDevice(std::make_shared<TcpDeviceModel>("127.0.0.1", server.port()));
    {
        MainView window(services);
        window.show();
        // The shortcut belongs to the window: it takes the key only once the
        // window is active, which a loaded machine may report a turn late.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        test::settle();
        QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
        // Looks the label up again on each call, so no pointer is kept while events run. Like
        // statusValues, it takes the last direct label as the value.
        auto statusText = [&](int index) {
            auto labels = window.findChildren<StatusLabel*>();
            return labels.at(index)->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).last()->text();
        };
        auto* status = window.findChild<ConnectionStatusView*>();
        ASSERT_NE(status, nullptr);
        auto* progress = status->findChild<QProgressBar*>();
        ASSERT_NE(progress, nullptr);
        // The set-up takes about five seconds; many test programs sharing two
        // cores can make it several times longer.
        EXPECT_TRUE(test::PageFixture::processEventsUntil([&] { return statusText(0) == "ECU"; }, 60000))
            << "status bar: " << statusText(0).toStdString() << "; dialog: " << progress->text().toStdString();
        EXPECT_FALSE(statusText(1).isEmpty());
        EXPECT_FALSE(statusText(2).isEmpty());
        QAction* close = nullptr;
        for (QAction* action : window.menuBar()->actions().at(0)->menu()->actions())
            if (action->text() == torvane::tr(TXT_Close_connection))
                close = action;
        ASSERT_NE(close, nullptr);
        // The menu hears of the connection by its own queued signal, which
        // may come a turn after the status bar's.
        EXPECT_TRUE(test::PageFixture::processEventsUntil([&] { return close->isEnabled(); }, 5000));
        close->trigger();
        EXPECT_TRUE(test::PageFixture::processEventsUntil([&] { return statusText(0) == "NA"; }, 20000));
        EXPECT_FALSE(close->isEnabled());
        // Dialogs that are still open are closed while the window they were opened from exists.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &window)
                top->close();
    }
    // Jobs of the connection may still be running. They are given up to 20 seconds to end before
    // the services and the simulator, declared above, are destroyed.
    QThreadPool::globalInstance()->waitForDone(20000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A plate with line breaks (a settings file may hold one) is shown on one
// line on the summary page: the window, connected to the car the profile
// names, needs no more height for it and stays within a screen 768 pixels
// high.
using MainViewPlateTest = test::PageFixture;

TEST_F(MainViewPlateTest, APlateWithLineBreaksKeepsTheWindowWithinTheScreen)
{
    // Forty lines more: on lines of their own they would take the window
    // past the screen's foot.
    std::string plate = "AB\n12\r\n34";
    for (int line = 1; line <= 40; ++line)
        plate += "\n" + std::to_string(line);
    startSimulator("petrol_can");
    // Saved before connecting, so the car is already known by its profile when the connection
    // identifies it.
    services().vehicleManager()->saveVehicle(
        std::make_shared<VehicleDescriptor>("Golf", plate, "WVWZZZ1KZBW123456", "2011", ""), false);
    // The fixture owns the controller, so the shared pointer the window requires gets a deleter
    // that does nothing.
    MainView window(std::shared_ptr<IApplicationController>(controller(), [](IApplicationController*) {}));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    processPendingEvents();
    const int before = window.minimumSizeHint().height();
    ASSERT_LE(before, 768);

    ASSERT_EQ(connectAdapter(), nullptr);
    auto* shown = window.findChild<QLabel*>(QStringLiteral("licensePlate"));
    ASSERT_NE(shown, nullptr);
    // The label's text keeps its line breaks, so it cannot tell how many lines are drawn; the
    // height compared below does.
    ASSERT_TRUE(processEventsUntil([&] { return shown->text() == QString::fromStdString(plate); }));
    processPendingEvents();
    // Equal to the height before, and not merely within 768: even one extra line would show here.
    EXPECT_EQ(window.minimumSizeHint().height(), before);
    EXPECT_LE(window.height(), 768);
    disconnectAdapter();
}

// The window's shortcuts leave the keys of text widgets alone: with the
// adapter's transcript focused while not connected, Ctrl+C copies it and
// opens no connection dialog; no action or shortcut of the window takes a key that
// a text widget binds (copy, cut, paste, undo, select all and the rest).
using MainViewShortcutTest = test::PageFixture;

TEST_F(MainViewShortcutTest, CopyInTheConsoleCopiesAndNoShortcutTakesATextKey)
{
    startSimulator("petrol_can");
    MainView window(std::shared_ptr<IApplicationController>(controller(), [](IApplicationController*) {}));
    window.resize(1024, 680);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    processPendingEvents();
    window.findChild<QToolBar*>()->actions().at(4)->trigger();
    processPendingEvents();
    auto* console = window.findChild<ConsoleView*>();
    ASSERT_NE(console, nullptr);
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        // Tab widgets can be nested, so the one that holds the console is found by asking each;
        // indexOf gives -1 where the console is not one of its pages.
        if (tabs->indexOf(console) >= 0)
            tabs->setCurrentWidget(console);
    }
    processPendingEvents();

    // A reply that came after the link closed (the transcript keeps it while
    // the connection can be opened again).
    auto* transcript = console->findChild<CPlainTextEdit*>();
    transcript->appendPlainText("[10:00:00] > ATI\nELM327 v1.5");
    ASSERT_FALSE(services().connectivityManager()->isConnected());

    // Emptied first, so that the comparison below cannot succeed on text left from earlier.
    QApplication::clipboard()->clear();
    transcript->setFocus();
    transcript->selectAll();
    // Qt separates the lines of a selection with the paragraph separator character, while the
    // copied plain text has line feeds; without the replacement the two would differ at each line
    // end.
    const QString selected = transcript->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n');
    ASSERT_FALSE(selected.isEmpty());
    QTest::keyClick(transcript, Qt::Key_C, Qt::ControlModifier);
    processPendingEvents();
    EXPECT_EQ(QApplication::clipboard()->text(), selected);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top->inherits("torvane::ConnectionOptionsView"));

    QList<QKeySequence> textKeys;
    // keyBindings gives the platform's own keys, which may be several for one action or none, so
    // the list differs between systems.
    for (QKeySequence::StandardKey key : {QKeySequence::Copy,
                                          QKeySequence::Cut,
                                          QKeySequence::Paste,
                                          QKeySequence::Undo,
                                          QKeySequence::Redo,
                                          QKeySequence::SelectAll,
                                          QKeySequence::Delete,
                                          QKeySequence::Backspace,
                                          QKeySequence::DeleteStartOfWord,
                                          QKeySequence::DeleteEndOfWord,
                                          QKeySequence::DeleteEndOfLine,
                                          QKeySequence::DeleteCompleteLine,
                                          QKeySequence::MoveToStartOfLine,
                                          QKeySequence::MoveToEndOfLine,
                                          QKeySequence::MoveToStartOfDocument,
                                          QKeySequence::MoveToEndOfDocument,
                                          QKeySequence::MoveToNextWord,
                                          QKeySequence::MoveToPreviousWord,
                                          QKeySequence::SelectNextWord,
                                          QKeySequence::SelectPreviousWord,
                                          QKeySequence::Deselect,
                                          QKeySequence::InsertLineSeparator})
        textKeys << QKeySequence::keyBindings(key);
    QList<QKeySequence> taken;
    for (QAction* action : window.findChildren<QAction*>())
        taken << action->shortcuts();
    for (QShortcut* shortcut : window.findChildren<QShortcut*>())
        taken << shortcut->key();
    // With nothing collected the loop below would pass without checking a single key.
    ASSERT_FALSE(taken.isEmpty());
    for (const QKeySequence& key : taken) {
        if (!key.isEmpty())
            EXPECT_FALSE(textKeys.contains(key)) << key.toString().toStdString();
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != &window)
            top->close();
    }
}

} // namespace
} // namespace torvane
