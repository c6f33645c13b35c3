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
#include <QThreadPool>
#include <QtConcurrent>

#include <cstdio>
#include <memory>

#include "core/connectionmethod.h"
#include "core/connectivitymanager.h"
#include "core/iconnectionoptions.h"
#include "core/tcpdevicemodel.h"
#include "ivehiclemanager.h"
#include "pagefixture.h"
#include "pagetestcontroller.h"
#include "servers.h"
#include "summaryview/summaryview.h"
#include "textids.h"
#include "textlookup.h"
#include "vehicledescriptor.h"
#include "widget/summarywidget.h"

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

struct SummaryCar {
    SummaryCar()
        : server(elmsim::Scenario::load("petrol_can"))
    {
        server.start(0);
        auto options = services.connectionOptions();
        options->setBus(obd::CONNECTION_METHOD_WIFI);
        options->setTcpDevice(std::make_shared<TcpDeviceModel>("127.0.0.1", server.port()));
        auto vehicle = std::make_shared<VehicleDescriptor>("Golf Variant", "B-TV 2011", "WVWZZZ1KZBW123456", "2011",
                                                           profilePicture());
        vehicle->setLastConnected(obd::CDateTime(2024, 5, 17, 18, 42, 0));
        services.vehicleManager()->saveVehicle(vehicle, false);
    }
    // Connects as the program does, on the pool, and lets the vehicle
    // manager pick the profile by the VIN.
    void connect()
    {
        auto manager = services.connectivityManager();
        if (manager->isConnected())
            return;
        QFuture<std::shared_ptr<ConnectionFailure>> attempt =
            QtConcurrent::run(QThreadPool::globalInstance(), &connectTask, manager);
        PageFixture::processEventsUntil([&] { return attempt.isFinished(); }, 20000);
        if (!attempt.isFinished() || attempt.result())
            std::fprintf(stderr, "summary shots: the simulator did not connect\n");
        PageFixture::processEventsUntil([&] { return !services.vehicleManager()->currentVehicleId().empty(); }, 10000);
    }

    PageTestController services;
    elmsim::TcpServer server;
};

SummaryCar& car()
{
    static SummaryCar* instance = new SummaryCar;
    return *instance;
}

// The services of the start-up look: nothing configured, never connected.
PageTestController& idleServices()
{
    static PageTestController* instance = new PageTestController;
    return *instance;
}

bool filled(QWidget* page)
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
    return page->findChild<QLabel*>(QStringLiteral("licensePlate"))->text() == QStringLiteral("B-TV 2011");
}

const int shots = registerScreenshots({
    {"summary-page", QSize(900, 560), [] { return new SummaryView(&idleServices(), nullptr, nullptr); }},
    {"summary-page-connected", QSize(900, 560),
     [] {
         car().connect();
         return new SummaryView(&car().services, nullptr, nullptr);
     },
     [](QWidget* page) {
         // The page's first show came before its view model was wired to
         // it: the connection's own load fills it now.
         Q_EMIT car().services.connectivityManager()->connected();
         if (!PageFixture::processEventsUntil([&] { return filled(page); }, 15000))
             std::fprintf(stderr, "summary shots: the page did not fill\n");
     }},
});

} // namespace

} // namespace torvane::test
