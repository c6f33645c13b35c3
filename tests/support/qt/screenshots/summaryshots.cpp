// Shots of the summary page: not connected (the start-up look), and connected
// to the simulated car on 127.0.0.1 with a stored profile that its VIN picks
// (picture scaled down, counts, readiness and freeze frame filled in).
#include "screenshot.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

#include <memory>

#include "pagefixture.h"
#include "pages/summary/summaryview.h"
#include "pages/summary/summarywidget.h"
#include "pagetestcontroller.h"
#include "servers.h"
#include "services/connectivitymanager.h"
#include "services/constants.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/ivehiclemanager.h"
#include "services/vehicles/vehicledescriptor.h"
#include "shotcar.h"

namespace torvane::test {

namespace {

// A picture larger than the panel takes, so the shot shows it scaled.
std::string profilePicture()
{
    const QString path = QDir::temp().filePath(QStringLiteral("torvane-summary-shot.png"));
    QImage image(420, 260, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 260);
    sky.setColorAt(0, QColor(70, 120, 190));
    sky.setColorAt(1, QColor(200, 220, 240));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(180, 30, 40));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(60, 120, 300, 70, 20, 20);
    painter.drawRoundedRect(130, 80, 150, 60, 20, 20);
    painter.setBrush(QColor(30, 30, 30));
    painter.drawEllipse(100, 170, 50, 50);
    painter.drawEllipse(270, 170, 50, 50);
    painter.end();
    image.save(path);
    return path.toStdString();
}

const std::string kSummaryPlate = "B-TV 2011";

// The long profile: a name as long as the field takes, in both cases and
// with mark-up (shown in capitals, typed in its tool tip), and a plate as
// long, with line breaks (a settings file may hold them: shown on one line).
std::string longName()
{
    std::string name = "Family car &amp; <b>roof box</b> ";
    return name + std::string(kMaxNameLength - name.size(), 'n');
}
std::string longPlate()
{
    std::string plate = "B-TV\n2011\r\nAB\n";
    return plate + std::string(kMaxNameLength - plate.size(), 'P');
}

// The shared car closed: the start-up look.
PageTestController* idleServices()
{
    ShotCar& car = ShotCar::get();
    car.pointAt(car.server.port());
    return car.services.get();
}

// The shared car connected, with a current profile that has a picture; a
// long one has a name and plate as long as the fields take.
PageTestController* connectedServices(bool longProfile = false)
{
    ShotCar& car = ShotCar::get();
    if (!car.connect())
        setUpFault("summary shots: the simulator did not connect");
    // The vehicle manager's answer to the connection comes queued.
    PageFixture::processEventsUntil([] { return false; }, 500);
    IVehicleManager* manager = car.services->vehicleManager();
    const std::string name = longProfile ? longName() : "Golf Variant";
    const std::string plate = longProfile ? longPlate() : kSummaryPlate;
    auto vehicle = std::make_shared<VehicleDescriptor>(name, plate, "WVWZZZ1KZBW123456", "2011", profilePicture());
    vehicle->setLastConnected(obd::CDateTime(2024, 5, 17, 18, 42, 0));
    manager->saveVehicle(vehicle, false);
    manager->selectVehicle(plate);
    return car.services.get();
}

// Every card shows a message (nothing of the car read yet, or its read
// failed) and no card is busy.
bool settledOnMessages(QWidget* page)
{
    for (SummaryWidget* card : page->findChildren<SummaryWidget*>()) {
        auto* message = card->findChild<QLabel*>(QStringLiteral("message"));
        auto* icon = card->findChild<QLabel*>(QStringLiteral("icon"));
        if (!message || message->isHidden() || (icon && icon->movie()))
            return false;
    }
    return true;
}

bool filled(QWidget* page, const std::string& plate = kSummaryPlate)
{
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (button->text() == torvane::tr(TXT_Disconnect) && !button->isEnabled())
            return false;
    }
    for (SummaryWidget* card : page->findChildren<SummaryWidget*>()) {
        auto* message = card->findChild<QLabel*>(QStringLiteral("message"));
        if (message && !message->isHidden())
            return false;
    }
    return page->findChild<QLabel*>(QStringLiteral("licensePlate"))->text() == QString::fromStdString(plate);
}

const int summaryShots = registerScreenshots({
    {"summary-page", QSize(900, 560), [] { return new SummaryView(idleServices(), nullptr); }},
    {"summary-page-connected", QSize(900, 560), [] { return new SummaryView(connectedServices(), nullptr); },
     [](QWidget* page) {
         // The page's first show came before its view model was wired to
         // it: the connection's own load fills it now.
         Q_EMIT ShotCar::get().services->connectivityManager()->connected();
         if (!PageFixture::processEventsUntil([&] { return filled(page); }, 15000))
             setUpFault("summary shots: the page did not fill");
     }},
    // A name and plate as long as the fields take: cut in the vehicle panel,
    // on one line, whole in their tool tips, within the screen.
    {"summary-page-long", QSize(900, 560),
     [] {
         auto* page = new SummaryView(connectedServices(true), nullptr);
         // The shots after it see the usual profile again.
         QObject::connect(page, &QObject::destroyed, [] {
             IVehicleManager* manager = ShotCar::get().services->vehicleManager();
             manager->removeVehicle(longPlate());
             if (manager->getVehicle(kSummaryPlate))
                 manager->selectVehicle(kSummaryPlate);
         });
         return page;
     },
     [](QWidget* page) {
         Q_EMIT ShotCar::get().services->connectivityManager()->connected();
         if (!PageFixture::processEventsUntil([&] { return filled(page, longPlate()); }, 15000))
             setUpFault("summary shots: the long profile did not fill the page");
     },
     false,
     [](QWidget* page, const auto& snap) {
         snap(QStringLiteral("cut"));
         for (const char* name : {"name", "licensePlate"}) {
             showToolTipOf(page->findChild<QWidget*>(QLatin1String(name)));
             snap(QStringLiteral("tooltip-") + QLatin1String(name));
         }
     }},
    // Connected while the freeze frame is still being read: its card says
    // that it reads, beside the counts that came.
    {"summary-page-reading", QSize(900, 560),
     [] {
         ShotCar& car = ShotCar::get();
         car.pointAt(car.server.port());
         auto* page = new SummaryView(connectedServices(), nullptr);
         car.server.engine().setLatency("020200", 1200);
         QObject::connect(page, &QObject::destroyed, [] { ShotCar::get().server.engine().setLatency("020200", 0); });
         return page;
     },
     [](QWidget* page) {
         Q_EMIT ShotCar::get().services->connectivityManager()->connected();
         const auto message = [page](const char* card) {
             auto* label = page->findChild<SummaryWidget*>(QLatin1String(card))->findChild<QLabel*>("message");
             return label->isHidden() ? QString() : label->text();
         };
         const auto reading = [&] {
             return message("troubleCodeCard").isEmpty() && message("freezeFrameCard") == torvane::tr(TXT_reading);
         };
         if (!PageFixture::processEventsUntil([&] { return reading(); }, 15000))
             setUpFault("summary shots: the reading card did not show");
     }},
    // The adapter stops answering: every card says its read failed.
    {"summary-page-failed", QSize(900, 560),
     [] {
         // A connection of its own: what a shot before it read is not kept,
         // whichever shots this process took before.
         ShotCar& car = ShotCar::get();
         car.pointAt(car.server.port());
         auto* page = new SummaryView(connectedServices(), nullptr);
         car.server.engine().addFault({"", elmsim::FaultKind::Silence});
         QObject::connect(page, &QObject::destroyed, [] { ShotCar::get().server.engine().clearFaults(); });
         return page;
     },
     [](QWidget* page) {
         Q_EMIT ShotCar::get().services->connectivityManager()->connected();
         PageFixture::processEventsUntil([] { return false; }, 200);
         if (!PageFixture::processEventsUntil([&] { return settledOnMessages(page); }, 30000))
             setUpFault("summary shots: the failed reads did not show");
     }},
});

} // namespace

} // namespace torvane::test
