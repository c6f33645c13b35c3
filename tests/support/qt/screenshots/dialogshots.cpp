// Shots of the preferences, the three answers of the update check (from a
// fake web API on 127.0.0.1), the About dialog and the question before the
// main window closes while connected.
#include "screenshot.h"
#include "shotcar.h"

#include <QLabel>
#include <QMessageBox>
#include <QWidget>

#include <memory>

#include "fakehttpserver.h"
#include "mainwindow/mainview.h"
#include "pages/about/aboutview.h"
#include "pages/about/checkupdateview.h"
#include "pages/preferences/preferencesview.h"
#include "services/constants.h"
#include "waituntil.h"

namespace torvane::test {

namespace {

// The web API of the update shots; started on first use, stopped at exit.
FakeHttpServer& server()
{
    static FakeHttpServer* instance = [] {
        auto* fake = new FakeHttpServer;
        fake->setLifetime(120000);
        if (fake->start())
            setApiBaseUrl(fake->url().toString());
        return fake;
    }();
    return *instance;
}

// An update dialog whose check gets this answer.
QWidget* checkUpdate(const FakeHttpServer::Response& response)
{
    server().enqueue(response);
    return new CheckUpdateView(nullptr, nullptr);
}

// Waits for the answer: the busy bar goes.
void awaitResult(QWidget* dialog)
{
    waitUntil([dialog] {
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->wordWrap() && label->isVisible())
                return true;
        }
        return false;
    });
}

const int dialogShots = registerScreenshots({
    {"dialog-preferences", QSize(), [] { return new PreferencesView(ShotCar::get().services.get(), nullptr); }},
    {"dialog-checkupdate-none", QSize(),
     [] { return checkUpdate(FakeHttpServer::Response::json(200, R"({"desktop":{"version":"5.4.0"}})")); },
     awaitResult},
    {"dialog-checkupdate-update", QSize(),
     [] { return checkUpdate(FakeHttpServer::Response::json(200, R"({"desktop":{"version":"5.10.2"}})")); },
     awaitResult},
    {"dialog-checkupdate-failed", QSize(), [] { return checkUpdate(FakeHttpServer::Response::text(500, {})); },
     awaitResult},
    {"dialog-about", QSize(), [] { return new AboutView(nullptr, nullptr); }},
    {"dialog-closequestion", QSize(), [] { return createCloseQuestion(nullptr); }},
});

} // namespace

} // namespace torvane::test
