// Shots of the main window: connected to the simulated car on 127.0.0.1
// (the status bar green with the adapter and the protocol), on the Extras
// page so that the tab pages show; and "mainwindow": every page of the side
// bar and every tab of each, as the window holds them when the shot runs
// (a page or tab added later is shot without a change here), connected.
#include "screenshot.h"

#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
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

// The main window pointed at the simulated car; the shot's prepare connects.
QWidget* windowOnShotCar()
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

// "summary", "trouble-codes" and so on.
QString slug(const QString& text)
{
    QString out = text.toLower();
    out.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    return out.remove(QRegularExpression(QStringLiteral("^-+|-+$")));
}

// Lets a page read the car: its loads run on the pool and come back queued.
void settle()
{
    PageFixture::processEventsUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 3000);
    PageFixture::processEventsUntil([] { return false; }, 250);
}

void walkPagesAndTabs(QWidget* window, const std::function<void(const QString&)>& snap)
{
    const auto actions = window->findChild<QToolBar*>()->actions();
    auto* pages = window->findChild<QStackedWidget*>();
    for (int page = 0; page < actions.size() && page < pages->count(); ++page) {
        actions.at(page)->trigger();
        settle();
        const QString pageName = slug(actions.at(page)->text());
        auto* tabs = pages->widget(page)->findChild<QTabWidget*>();
        if (!tabs) {
            snap(pageName);
            continue;
        }
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            settle();
            snap(pageName + QLatin1Char('-') + slug(tabs->tabText(tab)));
        }
    }
}

const int mainViewShots = registerScreenshots({
    {"mainview-idle", QSize(1024, 680), windowOnShotCar},
    {"mainview-connected", QSize(1024, 680), windowOnShotCar, connectAndShowExtras},
    // The size of the first start, and the shortest a laptop leaves: every
    // side-bar entry in view.
    {"mainview-first-start", QSize(682, 480), windowOnShotCar},
    {"mainview-short", QSize(682, 420), windowOnShotCar},
    // The Diagnostics page's five tabs at the first start's size.
    {"mainview-first-start-diagnostics", QSize(682, 480), windowOnShotCar,
     [](QWidget* window) {
         window->findChild<QToolBar*>()->actions().at(2)->trigger();
         PageFixture::processEventsUntil([] { return false; }, 300);
     }},
    {"mainwindow", QSize(1024, 680), windowOnShotCar, connectAndShowExtras, false, walkPagesAndTabs, true},
});

} // namespace

} // namespace torvane::test
