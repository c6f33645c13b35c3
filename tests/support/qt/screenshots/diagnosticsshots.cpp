// Shots of the freeze frame tab of the trouble-code page and of the tabs of
// the diagnostics page, connected to the simulated petrol car on 127.0.0.1;
// the oxygen-sensor tab over a KWP car, which has service 05 (and reports
// the oxygen-sensor monitor incomplete), and the freeze frame tab of a car
// without frames, each served beside the shared car; the readiness tab while
// the car does not answer or answers all but this drive cycle (also in the
// main window at the size of its first start), the monitors
// tab while one monitor does not answer (and in the main window at the size
// of its first start), and the oxygen-sensor tab while the
// KWP car does not tell its sensors or does not answer for its second
// sensor (the first chosen, then the second); the freeze
// frame tab while the adapter answers nothing, while a car with two frames
// does not answer the second, while the car does not answer one value of its
// frame, and without a car; every tab of the page without a car connected.
#include "screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QObject>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QtConcurrent>

#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "mainwindow/mainview.h"
#include "pagefixture.h"
#include "pages/diagnostics/diagnosticmonitorview.h"
#include "pages/diagnostics/diagnosticsview.h"
#include "pages/troublecodes/troublecodepage.h"
#include "servers.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "shotcar.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/elidinglabel.h"

namespace torvane::test {

namespace {

const QSize kPageSize(1366, 700);
// The size of the window's first start: as wide as its pages need in the
// language shown (English 791, Polish 845), 561 high.
const QSize kFirstStartSize(640, 561);

bool connectCar()
{
    if (!ShotCar::get().connect()) {
        setUpFault("diagnostics shots: the simulator did not connect");
        return false;
    }
    PageFixture::processPendingEvents();
    return true;
}

QWidget* troubleCodePage()
{
    connectCar();
    return new TroubleCodePage(ShotCar::get().services.get(), nullptr);
}

QWidget* diagnosticsPage()
{
    connectCar();
    return new DiagnosticsView(ShotCar::get().services.get(), nullptr);
}

// Another simulated car beside the shared one, made once under its key from
// the scenario (changed by `edit`) and kept for later shots.
elmsim::TcpServer* otherCar(const std::string& key, const char* scenario,
                            const std::function<void(elmsim::Scenario&)>& edit = {})
{
    static std::map<std::string, elmsim::TcpServer*> servers;
    elmsim::TcpServer*& server = servers[key];
    if (!server) {
        elmsim::Scenario loaded = elmsim::Scenario::load(scenario);
        if (edit)
            edit(loaded);
        server = new elmsim::TcpServer(loaded);
        server->start(0);
    }
    return server;
}

// A page connected to that car, whose adapter has the faults from the
// connection on (`connectedFaults` once it is connected); the shared car's
// settings come back (and the faults go) when the page goes, so the next
// shot connects to it again.
template <typename Page>
QWidget* pageOn(elmsim::TcpServer* server, const std::string& name, const std::vector<elmsim::FaultRule>& faults,
                const std::vector<elmsim::FaultRule>& connectedFaults = {})
{
    for (const auto& fault : faults)
        server->engine().addFault(fault);
    ShotCar& car = ShotCar::get();
    car.pointAt(server->port());
    if (connectTask(car.services->connectivityManager()))
        setUpFault("diagnostics shots: the " + name + " car did not connect");
    PageFixture::processPendingEvents();
    for (const auto& fault : connectedFaults)
        server->engine().addFault(fault);
    auto* page = new Page(car.services.get(), nullptr);
    QObject::connect(page, &QObject::destroyed, [server] {
        server->engine().clearFaults();
        ShotCar::get().pointAt(ShotCar::get().server.port());
    });
    return page;
}

template <typename Page>
QWidget* pageOn(const char* scenario, const std::vector<elmsim::FaultRule>& faults = {})
{
    return pageOn<Page>(otherCar(scenario, scenario), scenario, faults);
}

// The page on the shared car, whose adapter has the fault until the page goes.
QWidget* withSharedCarFault(QWidget* page, const elmsim::FaultRule& fault)
{
    ShotCar::get().server.engine().addFault(fault);
    QObject::connect(page, &QObject::destroyed, [] { ShotCar::get().server.engine().clearFaults(); });
    return page;
}

// The diagnostics page while the shared car does not answer PID 01.
QWidget* diagnosticsPageFailing()
{
    return withSharedCarFault(diagnosticsPage(), {"0101", elmsim::FaultKind::NoData});
}

// The diagnostics page while the shared car answers PID 01 but not PID 41.
QWidget* diagnosticsPageCycleFailing()
{
    return withSharedCarFault(diagnosticsPage(), {"0141", elmsim::FaultKind::NoData});
}

// The main window on the shared car, which answers PID 01 but not PID 41;
// its prepare connects.
QWidget* windowCycleFailing()
{
    ShotCar& car = ShotCar::get();
    car.pointAt(car.server.port());
    return withSharedCarFault(new MainView(car.services), {"0141", elmsim::FaultKind::NoData});
}

// The main window on the shared car; its prepare connects.
QWidget* windowOnSharedCar()
{
    ShotCar& car = ShotCar::get();
    car.pointAt(car.server.port());
    return new MainView(car.services);
}

// The diagnostics page while the shared car does not answer for its
// catalyst monitor ($21).
QWidget* diagnosticsPageMonitorFailing()
{
    return withSharedCarFault(diagnosticsPage(), {"0621", elmsim::FaultKind::NoData});
}

// The diagnostics page of the KWP car, which answers none of the tests of
// Bank 1 - Sensor 2 once connected.
QWidget* diagnosticsPageSensorFailing()
{
    return pageOn<DiagnosticsView>(otherCar("kwp", "kwp"), "kwp", {},
                                   {{"050102", elmsim::FaultKind::NoData},
                                    {"050202", elmsim::FaultKind::NoData},
                                    {"050502", elmsim::FaultKind::NoData},
                                    {"050602", elmsim::FaultKind::NoData}});
}

// The trouble-code page of a petrol car with a second frame, which (with the
// ECU's status) goes unanswered once connected: the first frame is read,
// the second fails.
QWidget* troubleCodePageLaterFrameFailing()
{
    elmsim::TcpServer* car = otherCar("petrol_can two frames", "petrol_can", [](elmsim::Scenario& scenario) {
        elmsim::FreezeFrame frame;
        frame.frame = 1;
        frame.dtc = "P0133";
        frame.pids[0x0C].bytes = elmsim::ParseHex("0F A0");
        frame.pids[0x0D].bytes = elmsim::ParseHex("28");
        scenario.ecus[0].freezeFrames.push_back(frame);
    });
    return pageOn<TroubleCodePage>(car, "two-frame", {},
                                   {{"020201", elmsim::FaultKind::NoData}, {"0101", elmsim::FaultKind::NoData}});
}

// The trouble-code page while the shared car does not answer the engine
// speed of its frame (service 02 PID 0C).
QWidget* troubleCodePageValueFailing()
{
    return withSharedCarFault(troubleCodePage(), {"020C00", elmsim::FaultKind::NoData});
}

// The trouble-code page while the shared car's adapter answers nothing.
QWidget* troubleCodePageSilent()
{
    return withSharedCarFault(troubleCodePage(), {"", elmsim::FaultKind::Silence});
}

// The trouble-code page with the shared car closed.
QWidget* troubleCodePageNotConnected()
{
    ShotCar& car = ShotCar::get();
    car.pointAt(car.server.port());
    return new TroubleCodePage(car.services.get(), nullptr);
}

// The diagnostics page with the shared car closed: the look before connecting.
QWidget* diagnosticsPageNotConnected()
{
    ShotCar& car = ShotCar::get();
    car.pointAt(car.server.port());
    return new DiagnosticsView(car.services.get(), nullptr);
}

// Every tab in turn, once its table says why it is empty.
void walkTabsNotConnected(QWidget* page, const std::function<void(const QString&)>& snap)
{
    static const char* const names[] = {"readiness", "oxygensensors", "monitors", "performance", "routines"};
    PageFixture::processEventsUntil([&] { return page->findChild<QTabWidget*>() != nullptr; }, 5000);
    auto* tabs = page->findChild<QTabWidget*>();
    if (!tabs)
        return;
    for (int i = 0; i < tabs->count() && i < static_cast<int>(std::size(names)); ++i) {
        tabs->setCurrentIndex(i);
        auto* tree = tabs->widget(i)->findChild<CTreeWidget*>();
        PageFixture::processEventsUntil([&] { return tree && !tree->message().isEmpty(); }, 5000);
        PageFixture::processPendingEvents();
        snap(QString::fromLatin1(names[i]));
    }
}

// Shows the tab and waits until its load has ended (Refresh enabled again).
void showTab(QWidget* page, int index)
{
    PageFixture::processEventsUntil([&] { return page->findChild<QTabWidget*>() != nullptr; }, 5000);
    auto* tabs = page->findChild<QTabWidget*>();
    if (!tabs)
        return;
    tabs->setCurrentIndex(index);
    QWidget* view = tabs->widget(index);
    QPushButton* refresh = nullptr;
    for (QPushButton* button : view->findChildren<QPushButton*>())
        if (button->text() == torvane::tr(TXT_Refresh))
            refresh = button;
    // The tab's load starts disabled; wait for it to begin and end.
    PageFixture::processEventsUntil([] { return false; }, 100);
    PageFixture::processEventsUntil([&] { return refresh && refresh->isEnabled(); }, 20000);
    PageFixture::processEventsUntil([] { return false; }, 200);
}

// Shows the tab, then chooses the entry of its own selector (not the
// header's ECU list) and waits until that load has ended.
void showTabChoice(QWidget* page, int index, int entry)
{
    showTab(page, index);
    auto* tabs = page->findChild<QTabWidget*>();
    if (!tabs)
        return;
    QWidget* view = tabs->widget(index);
    auto* choices = view->findChild<QComboBox*>();
    if (!choices || choices->count() <= entry) {
        setUpFault("diagnostics shots: the tab has no entry " + std::to_string(entry));
        return;
    }
    choices->setCurrentIndex(entry);
    emit choices->activated(entry);
    PageFixture::processEventsUntil([] { return false; }, 200);
}

// Brings up the tool tip of the first test's value, which the first start's
// room cuts: the picture of the screen beside the shot shows it whole.
void hoverFirstValue(QWidget* window)
{
    auto* view = window->findChild<DiagnosticMonitorView*>();
    auto* tree = view ? view->findChild<CTreeWidget*>() : nullptr;
    if (!tree || tree->topLevelItemCount() == 0 || tree->topLevelItem(0)->childCount() == 0) {
        setUpFault("diagnostics shots: no monitor test to hover");
        return;
    }
    const QModelIndex value = tree->indexFromItem(tree->topLevelItem(0)->child(0), 1);
    const QPoint centre = tree->visualRect(value).center();
    QHelpEvent hover(QEvent::ToolTip, centre, tree->viewport()->mapToGlobal(centre));
    QApplication::sendEvent(tree->viewport(), &hover);
    PageFixture::processEventsUntil([] { return false; }, 50);
}

// Brings up the tool tip of the first status the room cuts: the picture of
// the screen beside the shot shows the sentence whole, on one line.
void hoverFirstCutStatus(QWidget* window)
{
    for (auto* status : window->findChildren<ElidingLabel*>()) {
        if (status->isVisible() && status->shownText() != status->text() &&
            status->text() == torvane::tr(TXT_Request_timeout_or_failure)) {
            showToolTipOf(status);
            return;
        }
    }
}

// Connects the window, opens its Diagnostics page and waits for the tab's load.
void connectAndShowDiagnosticsTab(QWidget* window, int index)
{
    auto manager = ShotCar::get().services->connectivityManager();
    PageFixture::processEventsUntil([] { return false; }, 100);
    (void)QtConcurrent::run([manager] { connectTask(manager); });
    if (!PageFixture::processEventsUntil([&] { return manager->isConnected(); }, 15000))
        setUpFault("diagnostics shots: the main window did not connect");
    window->findChild<QToolBar*>()->actions().at(2)->trigger();
    if (auto* page = window->findChild<DiagnosticsView*>())
        showTab(page, index);
    else
        setUpFault("diagnostics shots: the main window has no Diagnostics page");
}

const int diagnosticsShots = registerScreenshots({
    {"freezeframe", kPageSize, troubleCodePage, [](QWidget* page) { showTab(page, 3); }},
    {"freezeframe-none", kPageSize, [] { return pageOn<TroubleCodePage>("four_bank"); },
     [](QWidget* page) { showTab(page, 3); }},
    {"freezeframe-failed", kPageSize, troubleCodePageSilent, [](QWidget* page) { showTab(page, 3); }},
    {"freezeframe-laterfailed", kPageSize, troubleCodePageLaterFrameFailing, [](QWidget* page) { showTab(page, 3); }},
    {"freezeframe-valuefailed", kPageSize, troubleCodePageValueFailing, [](QWidget* page) { showTab(page, 3); }},
    {"freezeframe-notconnected", kPageSize, troubleCodePageNotConnected,
     [](QWidget* page) {
         PageFixture::processEventsUntil([&] { return page->findChild<QTabWidget*>() != nullptr; }, 5000);
         if (auto* tabs = page->findChild<QTabWidget*>()) {
             tabs->setCurrentIndex(3);
             auto* tree = tabs->widget(3)->findChild<CTreeWidget*>();
             PageFixture::processEventsUntil([&] { return tree && !tree->message().isEmpty(); }, 5000);
         }
         PageFixture::processPendingEvents();
     }},
    {"diagnostics-readiness", kPageSize, diagnosticsPage, [](QWidget* page) { showTab(page, 0); }},
    {"diagnostics-readiness-failed", kPageSize, diagnosticsPageFailing, [](QWidget* page) { showTab(page, 0); }},
    {"diagnostics-readiness-cyclefailed", kPageSize, diagnosticsPageCycleFailing,
     [](QWidget* page) { showTab(page, 0); }},
    // The window at the size of its first start in Polish, the smallest its
    // pages leave it (the pass shows it in Polish too): the failure gives way
    // to the monitors' names; the first one cut shows its tool tip.
    {"diagnostics-readiness-cyclefailed-firststart", QSize(845, 561), windowCycleFailing,
     [](QWidget* window) {
         connectAndShowDiagnosticsTab(window, 0);
         hoverFirstCutStatus(window);
     }},
    {"diagnostics-oxygensensors", kPageSize, [] { return pageOn<DiagnosticsView>("kwp"); },
     [](QWidget* page) { showTab(page, 1); }},
    // The KWP car does not answer which oxygen sensors it has.
    {"diagnostics-oxygensensors-failed", kPageSize,
     [] {
         return pageOn<DiagnosticsView>("kwp", {{"0113", elmsim::FaultKind::NoData}});
     },
     [](QWidget* page) { showTab(page, 1); }},
    {"diagnostics-oxygensensors-locationfailed", kPageSize, diagnosticsPageSensorFailing,
     [](QWidget* page) { showTab(page, 1); }},
    {"diagnostics-oxygensensors-locationfailed-chosen", kPageSize, diagnosticsPageSensorFailing,
     [](QWidget* page) { showTabChoice(page, 1, 1); }},
    {"diagnostics-monitors", kPageSize, diagnosticsPage, [](QWidget* page) { showTab(page, 2); }},
    {"diagnostics-monitors-onefailed", kPageSize, diagnosticsPageMonitorFailing,
     [](QWidget* page) { showTab(page, 2); }},
    // The window at the size of its first start (the pass shows it in Polish
    // too, at the size of its first start there): the names of the monitors
    // and tests stay whole; the first value, cut, shows its tool tip.
    {"diagnostics-monitors-firststart", kFirstStartSize, windowOnSharedCar,
     [](QWidget* window) {
         connectAndShowDiagnosticsTab(window, 2);
         hoverFirstValue(window);
     }},
    {"diagnostics-performance", kPageSize, diagnosticsPage, [](QWidget* page) { showTab(page, 3); }},
    {"diagnostics-notconnected", kPageSize, diagnosticsPageNotConnected, {}, false, walkTabsNotConnected},
});

} // namespace

} // namespace torvane::test
