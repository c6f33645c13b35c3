// Shots of the main window: connected to the simulated car on 127.0.0.1
// (the status bar green with the adapter and the protocol), on the Extras
// page so that the tab pages show.
#include "screenshot.h"

#include <QAction>
#include <QLabel>
#include <QThreadPool>
#include <QToolBar>
#include <QtConcurrent>

#include <memory>

#include "mainwindow/mainview.h"
#include "pagefixture.h"
#include "pagetestcontroller.h"
#include "servers.h"
#include "services/connectivitymanager.h"
#include "shotcar.h"
#include "transport/connectionmethod.h"
#include "transport/iconnectionoptions.h"
#include "transport/tcpdevicemodel.h"

namespace torvane::test {

namespace {

bool showsEcu(QWidget* window)
{
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("ECU"))
            return true;
    }
    return false;
}

QWidget* connectedWindow()
{
    ShotCar& car = ShotCar::get();
    car.pointAt(car.server.port());
    return new MainView(car.services);
}

void connectAndShowExtras(QWidget* window)
{
    auto manager = ShotCar::get().services->connectivityManager();
    // Let the window make its view model first, then connect on the pool.
    PageFixture::processEventsUntil([] { return false; }, 100);
    (void)QtConcurrent::run([manager] { connectTask(manager); });
    PageFixture::processEventsUntil([&] { return showsEcu(window); }, 15000);
    const auto actions = window->findChild<QToolBar*>()->actions();
    actions.at(4)->trigger();
    PageFixture::processEventsUntil([] { return false; }, 300);
}

const int shots = registerScreenshots({
    {"mainview-idle", QSize(1024, 680),
     [] {
         ShotCar::get().pointAt(ShotCar::get().server.port());
         return new MainView(ShotCar::get().services);
     }},
    {"mainview-connected", QSize(1024, 680), [] { return connectedWindow(); }, connectAndShowExtras},
});

} // namespace

} // namespace torvane::test
