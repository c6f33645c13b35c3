// Shots of the adapter console and data log pages against the simulated
// adapter on 127.0.0.1: a console with a few commands and their replies (one
// timed out), its transcript checked to draw in a fixed-pitch face, and the
// data log after the connection's dialogue.
#include "screenshot.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThreadPool>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "drawnpitch.h"
#include "pagefixture.h"
#include "pages/troubleshoot/consoleview.h"
#include "pages/troubleshoot/datalogview.h"
#include "pagetestcontroller.h"
#include "servers.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "shotcar.h"
#include "transport/connectionmethod.h"
#include "transport/iconnectionoptions.h"
#include "transport/tcpdevicemodel.h"
#include "tvn/donglerepository.h"

namespace torvane::test {

namespace {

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
    ShotCar::get().connect();
    // The page was made before the connection: it learns of it now.
    Q_EMIT ShotCar::get().services->connectivityManager()->connected();
    PageFixture::processPendingEvents();
    type(page, QStringLiteral("ATI"));
    type(page, QStringLiteral("ATRV"));
    type(page, QStringLiteral("0100"));
    type(page, QStringLiteral("010C"));
    ShotCar::get().server.engine().setLatency("ATDP", 1500);
    page->findChild<QDoubleSpinBox*>()->setValue(0.5);
    type(page, QStringLiteral("ATDP"));
    ShotCar::get().server.engine().setLatency("ATDP", 0);
    page->findChild<QLineEdit*>()->setText(QStringLiteral("0105"));
    // Replies line up in columns only when "I" is drawn as wide as "W".
    auto* transcript = page->findChild<QPlainTextEdit*>();
    const std::optional<int> spread = transcript ? drawnPitchSpread(transcript) : std::nullopt;
    if (!spread || std::abs(*spread) > 1)
        setUpFault("console-page: the transcript does not draw \"I\" as wide as \"W\" (nine W " +
                   (spread ? std::to_string(*spread) + " px wider than nine I)" : std::string("not measured)")));
}

const int consoleShots = registerScreenshots({
    {"console-page", QSize(820, 420), [] { return new ConsoleView(ShotCar::get().services.get(), nullptr, nullptr); },
     [](QWidget* page) { console(page); }},
    {"datalog-page", QSize(820, 420),
     [] {
         ShotCar::get().connect();
         return new DataLogView(ShotCar::get().services.get(), nullptr, nullptr);
     }},
    // The look before any connection: the link closed, the log empty.
    {"datalog-notconnected", QSize(820, 420),
     [] {
         ShotCar& car = ShotCar::get();
         car.pointAt(car.server.port());
         car.services->dongleRepository()->clearCache();
         return new DataLogView(car.services.get(), nullptr, nullptr);
     }},
});

} // namespace

} // namespace torvane::test
