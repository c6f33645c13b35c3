// Shots of the graph grid while it polls the simulated car on 127.0.0.1: four
// cells with their own sensors, half a minute of curves gathered quickly on a
// clock that runs fast (also in the main window at the size of its first
// start); and the grid with no sensor chosen.
#include "screenshot.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <memory>

#include "mainwindow/mainview.h"
#include "pagefixture.h"
#include "pages/livedata/graphgridview.h"
#include "pages/livedata/gridplotwidget.h"
#include "pagetestcontroller.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/ivehiclemanager.h"
#include "services/vehicles/vehicledescriptor.h"
#include "shotcar.h"
#include "ui/plot/plotclock.h"
#include "ui/widgets/pageheaderview.h"
#include "ui/widgets/selectionwidget.h"

namespace torvane::test {

namespace {

// The cells' choices live in the current profile: an earlier shot's are
// taken out, so every shot starts from empty cells.
void emptyGridCells()
{
    IVehicleManager* manager = ShotCar::get().services->vehicleManager();
    if (auto vehicle = manager->getVehicle(manager->currentVehicleId()))
        vehicle->setGraphGrid({});
}

QWidget* gridPage()
{
    ShotCar& car = ShotCar::get();
    car.connect();
    PageFixture::processEventsUntil([] { return false; }, 300);
    emptyGridCells();
    auto* window = new QWidget;
    auto* header = new PageHeaderView(car.services.get(), window);
    auto* page = new GraphGridView(car.services.get(), header, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addWidget(page, 1);
    return window;
}

// The main window on the shared car, its grid's cells empty; its prepare
// connects.
QWidget* gridWindow()
{
    ShotCar& car = ShotCar::get();
    car.pointAt(car.server.port());
    emptyGridCells();
    return new MainView(car.services);
}

// Chooses a sensor in every cell, then polls for three seconds on a clock
// running ten times faster, so the curves fill the half minute the cells show.
void pollHalfAMinute(QWidget* window)
{
    auto* page = window->findChild<GraphGridView*>();
    if (!page) {
        setUpFault("graph grid shots: no grid");
        return;
    }
    const QString choices[] = {"Engine RPM [RPM]", "Vehicle Speed Sensor [km/h]", "Calculated engine load [%]",
                               "Bank 1 - Sensor 1 (O2S)"};
    PageFixture::processEventsUntil(
        [&] { return page->cells().at(0)->selection()->findChild<QComboBox*>()->count() > 1; }, 3000);
    for (int index = 0; index < page->cells().size(); ++index) {
        GridPlotWidget* cell = page->cells().at(index);
        auto* box = cell->selection()->findChildren<QComboBox*>().at(0);
        box->setCurrentIndex(box->findText(choices[index]));
        PageFixture::processEventsUntil([cell] { return cell->uid() != -1; }, 3000);
    }
    const QTime start = QTime::currentTime();
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    PlotClock::setSource([start, elapsed] { return start.addMSecs(static_cast<int>(elapsed->elapsed() * 10)); });
    // The grid's own buttons: a main window has more pages with a Start.
    clickButton(page, TXT_Start);
    PageFixture::processEventsUntil([] { return false; }, 3000);
    clickButton(page, TXT_Stop);
    PageFixture::processEventsUntil([] { return false; }, 200);
    PlotClock::setSource({});
}

// The cells of that half minute, then the adapter silent: the note above
// them, until the picture is taken.
void silentAdapter(QWidget*, const std::function<void(const QString&)>& snap)
{
    auto manager = ShotCar::get().services->connectivityManager();
    manager->onAdapterAnswering(false);
    PageFixture::processEventsUntil([] { return false; }, 200);
    snap(QStringLiteral("silent"));
    manager->onAdapterAnswering(true);
}

// Connects the window, opens the grid's tab of its Monitoring page and polls
// half a minute as above.
void connectAndPollGrid(QWidget* window)
{
    auto manager = ShotCar::get().services->connectivityManager();
    PageFixture::processEventsUntil([] { return false; }, 100);
    (void)QtConcurrent::run([manager] { connectTask(manager); });
    if (!PageFixture::processEventsUntil([&] { return manager->isConnected(); }, 15000))
        setUpFault("graph grid shots: the main window did not connect");
    window->findChild<QToolBar*>()->actions().at(3)->trigger();
    auto* page = window->findChild<GraphGridView*>();
    QTabWidget* tabs = nullptr;
    for (QWidget* above = page; above && !tabs; above = above->parentWidget())
        tabs = qobject_cast<QTabWidget*>(above);
    if (!tabs) {
        setUpFault("graph grid shots: the main window has no grid tab");
        return;
    }
    tabs->setCurrentWidget(page);
    PageFixture::processEventsUntil([] { return false; }, 300);
    pollHalfAMinute(window);
}

const int graphGridShots = registerScreenshots({
    {"graphgrid-polling", QSize(1366, 700), [] { return gridPage(); }, pollHalfAMinute},
    // The main window at the size of its first start (as wide as its pages
    // need in the language shown, 561 high; the pass shows it in Polish
    // too): four plots in the room it leaves the grid.
    {"graphgrid-firststart", QSize(640, 561), gridWindow, connectAndPollGrid},
    {"graphgrid-adapter", QSize(1366, 700), [] { return gridPage(); }, pollHalfAMinute, false, silentAdapter},
    {"graphgrid-empty", QSize(1366, 700), [] { return gridPage(); },
     [](QWidget*) { PageFixture::processEventsUntil([] { return false; }, 500); }},
});

} // namespace

} // namespace torvane::test
