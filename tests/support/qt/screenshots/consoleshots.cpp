// Shots of the adapter console and data log pages against the simulated
// adapter on 127.0.0.1: a console with a few commands and their replies (one
// timed out), and the data log after the connection's dialogue.
#include "screenshot.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QThreadPool>

#include <cstdio>
#include <memory>

#include "consoleview/consoleview.h"
#include "core/connectionmethod.h"
#include "core/connectivitymanager.h"
#include "core/iconnectionoptions.h"
#include "core/tcpdevicemodel.h"
#include "datalogview/datalogview.h"
#include "pagefixture.h"
#include "pagetestcontroller.h"
#include "servers.h"
#include "textids.h"
#include "textlookup.h"

namespace torvane::test {

namespace {

// The program's services connected to the simulated car for the whole run.
struct ConnectedCar {
    ConnectedCar()
        : server(elmsim::Scenario::load("petrol_can"))
    {
        server.start(0);
        auto options = services.connectionOptions();
        options->setBus(obd::CONNECTION_METHOD_WIFI);
        options->setTcpDevice(std::make_shared<TcpDeviceModel>("127.0.0.1", server.port()));
    }
    void connect()
    {
        if (!services.connectivityManager()->isConnected() && connectTask(services.connectivityManager()))
            std::fprintf(stderr, "console shots: the simulator did not connect\n");
        PageFixture::processPendingEvents();
    }

    PageTestController services;
    elmsim::TcpServer server;
};

ConnectedCar& car()
{
    static ConnectedCar* instance = new ConnectedCar;
    return *instance;
}

QPushButton* sendButton(QWidget* page)
{
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (button->text() == torvane::tr(TXT_Send))
            return button;
    }
    return nullptr;
}

void type(QWidget* page, const QString& command)
{
    auto* line = page->findChild<QLineEdit*>();
    QPushButton* send = sendButton(page);
    if (!line || !send)
        return;
    PageFixture::processEventsUntil([&] { return send->isEnabled(); }, 15000);
    line->setText(command);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(line, &press);
    PageFixture::processEventsUntil([&] { return send->isEnabled(); }, 15000);
}

void console(QWidget* page)
{
    car().connect();
    // The page was made before the connection: it learns of it now.
    Q_EMIT car().services.connectivityManager()->connected();
    PageFixture::processPendingEvents();
    type(page, QStringLiteral("ATI"));
    type(page, QStringLiteral("ATRV"));
    type(page, QStringLiteral("0100"));
    type(page, QStringLiteral("010C"));
    car().server.engine().setLatency("ATDP", 1500);
    page->findChild<QDoubleSpinBox*>()->setValue(0.5);
    type(page, QStringLiteral("ATDP"));
    car().server.engine().setLatency("ATDP", 0);
    page->findChild<QLineEdit*>()->setText(QStringLiteral("0105"));
}

const int shots = registerScreenshots({
    {"console-page", QSize(820, 420), [] { return new ConsoleView(&car().services, nullptr, nullptr); },
     [](QWidget* page) { console(page); }},
    {"datalog-page", QSize(820, 420),
     [] {
         car().connect();
         return new DataLogView(&car().services, nullptr, nullptr);
     }},
});

} // namespace

} // namespace torvane::test
