// Shots of the live sensor table while it polls the simulated car on
// 127.0.0.1 and with no sensor chosen, and of the sensor selection dialog
// with the car's parameters.
#include "screenshot.h"

#include <QLabel>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

#include <memory>

#include "pagefixture.h"
#include "pages/livedata/sensorselectionview.h"
#include "pages/livedata/sensorview.h"
#include "pagetestcontroller.h"
#include "servers.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/ivehiclemanager.h"
#include "services/vehicles/vehicledescriptor.h"
#include "shotcar.h"
#include "transport/connectionmethod.h"
#include "transport/iconnectionoptions.h"
#include "transport/tcpdevicemodel.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/pageheaderview.h"

namespace torvane::test {

namespace {

// The shared car, connected, with a profile choosing a few parameters.
PageTestController* liveServices()
{
    static const bool once = [] {
        ShotCar& car = ShotCar::get();
        car.connect();
        // The vehicle manager's answer to the connection comes queued.
        PageFixture::processEventsUntil([] { return false; }, 1000);
        using Id = obd::ParameterIdentifier::Id;
        auto vehicle = std::make_shared<VehicleDescriptor>("Test car", "TST-1", "", "2020", "");
        vehicle->setSensors(
            {{0x7E8, {Id(0x04), Id(0x05), Id(0x0B), Id(0x0C), Id(0x0D), Id(0x0F), Id(0x11), Id(0x14), Id(0x15)}}});
        car.services->vehicleManager()->saveVehicle(vehicle, false);
        car.services->vehicleManager()->selectVehicle("TST-1");
        return true;
    }();
    (void)once;
    ShotCar::get().connect();
    return ShotCar::get().services.get();
}

QWidget* sensorPage()
{
    auto* window = new QWidget;
    auto* header = new PageHeaderView(liveServices(), window);
    auto* page = new SensorView(liveServices(), header, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header);
    layout->addWidget(page, 1);
    return window;
}

void pollAWhile(QWidget* window)
{
    auto* tree = window->findChild<CTreeWidget*>();
    PageFixture::processEventsUntil([&] { return tree->topLevelItemCount() > 0; }, 10000);
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == torvane::tr(TXT_Start))
            button->click();
    }
    PageFixture::processEventsUntil([] { return false; }, 1500);
}

// The car stops giving values while the table polls: first engine speed
// alone ("NO DATA" to its requests: its row greyed, named in the note), then
// every value (the car is not answering). The car answers again at the end.
void walkStaleValues(QWidget* window, const std::function<void(const QString&)>& snap)
{
    elmsim::Engine& engine = ShotCar::get().server.engine();
    auto* note = window->findChild<QLabel*>("adapterSilentNote");
    const auto waitFor = [&](const QString& text) {
        if (!PageFixture::processEventsUntil([&] { return note && note->isVisible() && note->text() == text; }, 10000))
            setUpFault("the live table's note did not say: " + text.toStdString());
        // The rows hear of it in the same turn; the paint follows.
        PageFixture::processEventsUntil([] { return false; }, 200);
    };
    engine.addFault(elmsim::FaultRule("010C", elmsim::FaultKind::NoData));
    waitFor(torvane::tr(TXT_Not_current_reading).arg(QStringLiteral("Engine RPM")));
    snap(QStringLiteral("one-stale"));
    engine.addFault(elmsim::FaultRule("", elmsim::FaultKind::NoData));
    waitFor(torvane::tr(TXT_Not_answering_vehicle));
    snap(QStringLiteral("car-silent"));
    engine.clearFaults();
    PageFixture::processEventsUntil([&] { return note && note->isHidden(); }, 10000);
}

// The table of a profile that chooses nothing for the ECU: Start off, the
// hint to choose. The profile's choice comes back after the picture.
VehicleDescriptor::SensorMap s_chosen;

QWidget* sensorPageWithNothingChosen()
{
    liveServices();
    if (auto vehicle = liveServices()->vehicleManager()->getVehicle("TST-1")) {
        vehicle->sensors(s_chosen);
        vehicle->setSensors({});
    } else {
        setUpFault("sensor table shots: no test profile");
    }
    return sensorPage();
}

void restoreSensors(QWidget*, const std::function<void(const QString&)>& snap)
{
    PageFixture::processEventsUntil([] { return false; }, 300);
    snap(QStringLiteral("start-off"));
    if (auto vehicle = liveServices()->vehicleManager()->getVehicle("TST-1"))
        vehicle->setSensors(s_chosen);
}

// The dialog while no profile is current (the user declined a new one): a
// note says the choice lasts for the session. The profile comes back once
// the dialog has loaded.
std::shared_ptr<VehicleDescriptor> s_setAside;

QWidget* sessionSelection()
{
    IVehicleManager* vehicles = liveServices()->vehicleManager();
    s_setAside = vehicles->getVehicle("TST-1");
    vehicles->removeVehicle("TST-1");
    return new SensorSelectionView(liveServices(), nullptr);
}

void restoreProfile(QWidget*)
{
    PageFixture::processEventsUntil([] { return false; }, 300);
    IVehicleManager* vehicles = liveServices()->vehicleManager();
    vehicles->saveVehicle(s_setAside, false);
    vehicles->selectVehicle("TST-1");
}

const int liveDataShots = registerScreenshots({
    {"sensorview-polling", QSize(900, 560), [] { return sensorPage(); }, pollAWhile},
    {"sensorview-stale", QSize(900, 560), [] { return sensorPage(); }, pollAWhile, false, walkStaleValues},
    {"sensorview-nosensors", QSize(900, 560), sensorPageWithNothingChosen, {}, false, restoreSensors},
    {"sensorselection", QSize(), [] { return new SensorSelectionView(liveServices(), nullptr); }},
    {"sensorselection-session", QSize(), sessionSelection, restoreProfile},
});

} // namespace

} // namespace torvane::test
