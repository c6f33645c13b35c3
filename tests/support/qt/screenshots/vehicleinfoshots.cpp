// Shots of the ECU information tab of the troubleshooting page, connected to
// the simulated petrol car on 127.0.0.1: the engine ECU's identification rows
// and the parameters, those the car does not support greyed out; the look
// before any connection, and once the link that filled it has gone.
#include "screenshot.h"

#include <QPushButton>
#include <QTabWidget>

#include "pagefixture.h"
#include "pages/troubleshoot/troubleshootview.h"
#include "pages/troubleshoot/vehicleinfoview.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "shotcar.h"

namespace torvane::test {

namespace {

QWidget* troubleshootPage()
{
    if (!ShotCar::get().connect())
        setUpFault("vehicle information shots: the simulator did not connect");
    PageFixture::processPendingEvents();
    return new TroubleshootView(ShotCar::get().services.get(), nullptr);
}

// The first tab with its load ended.
void showInfo(QWidget* page)
{
    PageFixture::processEventsUntil([&] { return page->findChild<QTabWidget*>() != nullptr; }, 5000);
    auto* tabs = page->findChild<QTabWidget*>();
    auto* view = tabs ? qobject_cast<VehicleInfoView*>(tabs->widget(0)) : nullptr;
    if (!view)
        return;
    tabs->setCurrentIndex(0);
    QPushButton* refresh = nullptr;
    for (QPushButton* button : view->findChildren<QPushButton*>())
        if (button->text() == torvane::tr(TXT_Refresh))
            refresh = button;
    PageFixture::processEventsUntil([&] { return refresh && refresh->isEnabled(); }, 15000);
}

const int vehicleInfoShots = registerScreenshots({
    {"troubleshoot-ecuinfo", QSize(1100, 700), troubleshootPage, showInfo},
    // The look before any connection.
    {"troubleshoot-ecuinfo-notconnected", QSize(1100, 700),
     [] {
         ShotCar& car = ShotCar::get();
         car.pointAt(car.server.port());
         return new TroubleshootView(car.services.get(), nullptr);
     },
     [](QWidget*) { PageFixture::processEventsUntil([] { return false; }, 300); }},
    // Read, then the link closes: the rows go with it.
    {"troubleshoot-ecuinfo-disconnected", QSize(1100, 700), troubleshootPage,
     [](QWidget* page) {
         showInfo(page);
         ShotCar& car = ShotCar::get();
         car.pointAt(car.server.port());
         PageFixture::processEventsUntil([] { return false; }, 300);
     }},
});

} // namespace

} // namespace torvane::test
