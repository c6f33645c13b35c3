// Shots of the graph grid while it polls the simulated car on 127.0.0.1: four
// cells with their own sensors, half a minute of curves gathered quickly on a
// clock that runs fast; and the grid with no sensor chosen.
#include "screenshot.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <memory>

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

QWidget* gridPage()
{
    ShotCar& car = ShotCar::get();
    car.connect();
    PageFixture::processEventsUntil([] { return false; }, 300);
    // The cells' choices live in the current profile: an earlier shot's are
    // taken out, so every shot starts from empty cells.
    IVehicleManager* manager = car.services->vehicleManager();
    if (auto vehicle = manager->getVehicle(manager->currentVehicleId()))
        vehicle->setGraphGrid({});
    auto* window = new QWidget;
    auto* header = new PageHeaderView(car.services.get(), window);
    auto* page = new GraphGridView(car.services.get(), header, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addWidget(page, 1);
    return window;
}

// Chooses a sensor in every cell, then polls for three seconds on a clock
// running ten times faster, so the curves fill the half minute the cells show.
void pollHalfAMinute(QWidget* window)
{
    auto* page = window->findChild<GraphGridView*>();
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
    clickButton(window, TXT_Start);
    PageFixture::processEventsUntil([] { return false; }, 3000);
    clickButton(window, TXT_Stop);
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

const int graphGridShots = registerScreenshots({
    {"graphgrid-polling", QSize(1366, 700), [] { return gridPage(); }, pollHalfAMinute},
    {"graphgrid-adapter", QSize(1366, 700), [] { return gridPage(); }, pollHalfAMinute, false, silentAdapter},
    {"graphgrid-empty", QSize(1366, 700), [] { return gridPage(); },
     [](QWidget*) { PageFixture::processEventsUntil([] { return false; }, 500); }},
});

} // namespace

} // namespace torvane::test
