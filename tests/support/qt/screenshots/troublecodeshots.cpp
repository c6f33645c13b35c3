// Shots of the trouble-code page against the simulated petrol car on
// 127.0.0.1: its confirmed, pending and permanent tabs with codes, and the
// two boxes that ask before the codes are cleared.
#include "screenshot.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTabWidget>

#include <cstdio>
#include <memory>

#include "core/connectionmethod.h"
#include "core/connectivitymanager.h"
#include "core/iconnectionoptions.h"
#include "core/tcpdevicemodel.h"
#include "mainview/troublecodepage.h"
#include "pagefixture.h"
#include "pagetestcontroller.h"
#include "servers.h"
#include "textids.h"
#include "textlookup.h"
#include "troublecodeview/troublecodeview.h"

namespace torvane::test {

namespace {

// The program's services connected to the simulated car for the whole run.
struct CodedCar {
    CodedCar()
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
            std::fprintf(stderr, "trouble-code shots: the simulator did not connect\n");
        PageFixture::processPendingEvents();
    }

    PageTestController services;
    elmsim::TcpServer server;
};

CodedCar& car()
{
    static CodedCar* instance = new CodedCar;
    return *instance;
}

QWidget* codePage()
{
    car().connect();
    return new TroubleCodePage(&car().services, nullptr);
}

// Shows the tab and waits until its list has arrived.
void showTab(QWidget* page, int index)
{
    PageFixture::processEventsUntil([&] { return page->findChild<QTabWidget*>() != nullptr; }, 5000);
    auto* tabs = page->findChild<QTabWidget*>();
    if (!tabs)
        return;
    tabs->setCurrentIndex(index);
    auto* view = qobject_cast<TroubleCodeView*>(tabs->widget(index));
    if (!view)
        return;
    QPushButton* exportButton = nullptr;
    for (QPushButton* button : view->findChildren<QPushButton*>())
        if (button->text() == torvane::tr(TXT_Export))
            exportButton = button;
    PageFixture::processEventsUntil([&] { return exportButton && exportButton->isEnabled(); }, 15000);
}

QWidget* confirmationBox(QMessageBox::Icon icon, int text, int informativeText)
{
    QCoreApplication::setApplicationName(QStringLiteral("OBD Torvane"));
    return createConfirmationBox(nullptr, icon, torvane::tr(text),
                                 informativeText ? torvane::tr(informativeText) : QString());
}

const int shots = registerScreenshots({
    {"troublecodes-confirmed", QSize(900, 420), codePage, [](QWidget* page) { showTab(page, 0); }},
    {"troublecodes-pending", QSize(900, 420), codePage, [](QWidget* page) { showTab(page, 1); }},
    {"troublecodes-permanent", QSize(900, 420), codePage, [](QWidget* page) { showTab(page, 2); }},
    {"troublecodes-clear-prepare", QSize(),
     [] { return confirmationBox(QMessageBox::Information, TXT_Prepare_the_vehicle_for_reset, 0); }},
    {"troublecodes-clear-confirm", QSize(),
     [] { return confirmationBox(QMessageBox::Critical, TXT_Dtc_clear_title, TXT_Dtc_clear_description); }},
});

} // namespace

} // namespace torvane::test
