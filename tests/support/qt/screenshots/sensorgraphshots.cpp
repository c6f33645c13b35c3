// Shots of the sensor graph while it streams the simulated car on 127.0.0.1:
// a minute of curves, gathered quickly on a clock that runs fast; and the
// graph of a profile that graphs nothing.
#include "screenshot.h"

#include <QElapsedTimer>
#include <QVBoxLayout>

#include <memory>

#include "pagefixture.h"
#include "pages/livedata/sensorgraphview.h"
#include "pagetestcontroller.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/ivehiclemanager.h"
#include "services/vehicles/vehicledescriptor.h"
#include "shotcar.h"
#include "ui/plot/plotclock.h"
#include "ui/widgets/pageheaderview.h"

namespace torvane::test {

namespace {

// Load, coolant, RPM, speed and both values of the first oxygen sensor.
const VehicleDescriptor::UidMap kGraph{{0x7E8, {40, 50, 120, 130, 200, 201}}};

// The shared car, connected, its current profile graphing these values. Other
// shots may have made that profile anew since, so the graph is put back each
// time, into that profile: their own choices stay.
PageTestController* graphServices(const VehicleDescriptor::UidMap& graph)
{
    ShotCar& car = ShotCar::get();
    car.connect();
    // The vehicle manager's answer to the connection comes queued.
    PageFixture::processEventsUntil([] { return false; }, 500);
    IVehicleManager* manager = car.services->vehicleManager();
    // Without a current profile the manager hands out a blank one that is
    // stored nowhere: make the test profile then.
    const std::string currentId = manager->currentVehicleId();
    if (auto current = currentId.empty() ? nullptr : manager->getVehicle(currentId)) {
        current->setGraph(graph);
    } else {
        auto vehicle = std::make_shared<VehicleDescriptor>("Test car", "TST-1", "", "2020", "");
        vehicle->setGraph(graph);
        manager->saveVehicle(vehicle, false);
        manager->selectVehicle("TST-1");
    }
    return car.services.get();
}

QWidget* graphPage(const VehicleDescriptor::UidMap& graph = kGraph)
{
    auto* window = new QWidget;
    PageTestController* services = graphServices(graph);
    auto* header = new PageHeaderView(services, window);
    auto* page = new SensorGraphView(services, header, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addWidget(page, 1);
    return window;
}

// Streams for three seconds on a clock running 20 times faster, so the curves
// fill the minute the plot shows, then stops and puts the system clock back.
void streamAMinute(QWidget* window)
{
    PageFixture::processEventsUntil([] { return false; }, 500);
    const QTime start = QTime::currentTime();
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    PlotClock::setSource([start, elapsed] { return start.addMSecs(static_cast<int>(elapsed->elapsed() * 20)); });
    clickButton(window, TXT_Start);
    PageFixture::processEventsUntil([] { return false; }, 3000);
    clickButton(window, TXT_Stop);
    PageFixture::processEventsUntil([] { return false; }, 200);
    PlotClock::setSource({});
}

// The curves of that minute, then the adapter silent: the note above them.
// The manager hears it as the connection tells it, and hears the adapter
// answer again once the picture is taken.
void silentAdapter(QWidget*, const std::function<void(const QString&)>& snap)
{
    auto manager = ShotCar::get().services->connectivityManager();
    manager->onAdapterAnswering(false);
    PageFixture::processEventsUntil([] { return false; }, 200);
    snap(QStringLiteral("silent"));
    manager->onAdapterAnswering(true);
}

const int sensorGraphShots = registerScreenshots({
    {"sensorgraph-streaming", QSize(900, 560), [] { return graphPage(); }, streamAMinute},
    {"sensorgraph-adapter", QSize(900, 560), [] { return graphPage(); }, streamAMinute, false, silentAdapter},
    {"sensorgraph-empty", QSize(900, 560), [] { return graphPage({}); },
     [](QWidget*) { PageFixture::processEventsUntil([] { return false; }, 500); }},
});

} // namespace

} // namespace torvane::test
