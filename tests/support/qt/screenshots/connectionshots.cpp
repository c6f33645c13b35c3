// Shots of the connection dialogs against the simulated adapter on
// 127.0.0.1: an attempt halfway (the adapter identified, the vehicle
// protocol still being searched), an attempt refused, and the details of the
// open connection.
#include "screenshot.h"

#include <QCoreApplication>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QThreadPool>

#include <memory>
#include <stdexcept>

#include "pagefixture.h"
#include "pages/connection/connectioninfoview.h"
#include "pages/connection/connectionstatusview.h"
#include "pagetestcontroller.h"
#include "servers.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "shotcar.h"
#include "transport/connectionmethod.h"
#include "transport/iconnectionoptions.h"
#include "transport/tcpdevicemodel.h"
#include "ui/widgets/ctreewidget.h"

namespace torvane::test {

namespace {

int rows(QWidget* dialog)
{
    auto* tree = dialog->findChild<CTreeWidget*>();
    return tree ? tree->topLevelItemCount() : 0;
}

// The details of the open connection are filled in.
bool filled(QWidget* dialog)
{
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text() == torvane::tr(TXT_Connected_to_the_Electronic_Control_Unit))
            return true;
    }
    return false;
}

bool ended(QWidget* dialog)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == torvane::tr(TXT_Close))
            return button->isEnabled();
    }
    return false;
}

QWidget* attempt()
{
    ShotCar::get().pointAt(ShotCar::get().server.port());
    // The vehicle protocol search answers late: the shot shows the attempt
    // with the adapter identified. It answers at once again when the dialog
    // goes, whichever shot this program takes next.
    ShotCar::get().server.engine().setLatency("0100", 5000);
    auto* view = new ConnectionStatusView(ShotCar::get().services.get(), nullptr);
    QObject::connect(view, &QObject::destroyed, [] { ShotCar::get().server.engine().setLatency("0100", 0); });
    return view;
}

QWidget* refused()
{
    ShotCar::get().pointAt(ShotCar::get().closedPort);
    return new ConnectionStatusView(ShotCar::get().services.get(), nullptr);
}

QWidget* details()
{
    ShotCar::get().pointAt(ShotCar::get().server.port());
    ShotCar::get().connect();
    auto* view = new ConnectionInfoView(ShotCar::get().services.get(), nullptr);
    QObject::connect(view, &QObject::destroyed, [] { ShotCar::get().pointAt(ShotCar::get().server.port()); });
    return view;
}

const int connectionShots = registerScreenshots({
    {"connectionstatus-attempt", QSize(), [] { return attempt(); },
     [](QWidget* dialog) { PageFixture::processEventsUntil([&] { return rows(dialog) >= 4; }, 15000); }},
    {"connectionstatus-failure", QSize(), [] { return refused(); },
     [](QWidget* dialog) { PageFixture::processEventsUntil([&] { return ended(dialog); }, 15000); }},
    {"connectioninfo-details", QSize(), [] { return details(); },
     [](QWidget* dialog) {
         if (!PageFixture::processEventsUntil([&] { return filled(dialog); }, 15000))
             setUpFault("the connection details show no open connection");
     }},
});

} // namespace

} // namespace torvane::test
