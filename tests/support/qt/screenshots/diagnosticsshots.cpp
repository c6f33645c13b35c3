// Shots of the freeze frame tab of the trouble-code page and of the tabs of
// the diagnostics page, connected to the simulated petrol car on 127.0.0.1;
// the oxygen-sensor tab over a KWP car, which has service 05 (and reports
// the oxygen-sensor monitor incomplete), served beside the shared car.
#include "screenshot.h"

#include <QObject>
#include <QPushButton>
#include <QTabWidget>

#include <cstdio>

#include "pagefixture.h"
#include "pages/diagnostics/diagnosticsview.h"
#include "pages/troublecodes/troublecodepage.h"
#include "servers.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "shotcar.h"

namespace torvane::test {

namespace {

const QSize kPageSize(1366, 768);

bool connectCar()
{
    if (!ShotCar::get().connect()) {
        std::fprintf(stderr, "diagnostics shots: the simulator did not connect\n");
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

// The diagnostics page connected to a KWP car; the shared car's settings
// come back when the page goes, so the next shot connects to it again.
QWidget* diagnosticsPageOnKwp()
{
    static elmsim::TcpServer* kwp = [] {
        auto* server = new elmsim::TcpServer(elmsim::Scenario::load("kwp"));
        server->start(0);
        return server;
    }();
    ShotCar& car = ShotCar::get();
    car.pointAt(kwp->port());
    if (connectTask(car.services->connectivityManager()))
        std::fprintf(stderr, "diagnostics shots: the KWP car did not connect\n");
    PageFixture::processPendingEvents();
    auto* page = new DiagnosticsView(car.services.get(), nullptr);
    QObject::connect(page, &QObject::destroyed, [] { ShotCar::get().pointAt(ShotCar::get().server.port()); });
    return page;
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

const int shots = registerScreenshots({
    {"freezeframe", kPageSize, troubleCodePage, [](QWidget* page) { showTab(page, 3); }},
    {"diagnostics-readiness", kPageSize, diagnosticsPage, [](QWidget* page) { showTab(page, 0); }},
    {"diagnostics-oxygensensors", kPageSize, diagnosticsPageOnKwp, [](QWidget* page) { showTab(page, 1); }},
    {"diagnostics-monitors", kPageSize, diagnosticsPage, [](QWidget* page) { showTab(page, 2); }},
    {"diagnostics-performance", kPageSize, diagnosticsPage, [](QWidget* page) { showTab(page, 3); }},
});

} // namespace

} // namespace torvane::test
