// The summary page over the real controller, connectivity manager, bridge
// and vehicle manager, against the simulated car on 127.0.0.1.

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMovie>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mainwindow/dialognavigator.h"
#include "mainwindow/dialogs.h"
#include "pagefixture.h"
#include "pages/connection/connectionoptionsview.h"
#include "pages/connection/connectionstatusview.h"
#include "pages/summary/summaryview.h"
#include "pages/summary/summarywidget.h"
#include "qstringprinter.h"
#include "scenario.h"
#include "servers.h"
#include "services/connectivitymanager.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/ivehiclemanager.h"
#include "showntooltip.h"
#include "ui/widgets/elidinglabel.h"
#include "ui/widgets/pageheaderview.h"
#include "unreadablepictures.h"
#include "widgetlookup.h"

using namespace torvane;
using namespace torvane::test;

namespace {

const char* const kPetrolVin = "WVWZZZ1KZBW123456";

class SummaryViewTest : public PageFixture {
protected:
    SummaryViewTest()
    {
        m_window = new QWidget;
        m_window->resize(900, 600);
        m_stack = new QStackedWidget(m_window);
        m_otherTab = new QWidget(m_stack);
        auto* layout = new QVBoxLayout(m_window);
        layout->addWidget(m_stack);
    }
    ~SummaryViewTest() override
    {
        delete m_window;
        m_navigator.reset();
        setDialogContext(nullptr);
        setDialogParent(nullptr);
        processPendingEvents();
    }

    // The page as the main window's first tab, with the window's navigator;
    // its view-model wiring is in place on return.
    void makePage()
    {
        m_navigator = std::make_unique<DialogNavigator>(
            std::shared_ptr<IApplicationController>(controller(), [](IApplicationController*) {}), m_window);
        page = new SummaryView(controller(), m_stack);
        QObject::connect(page, &SummaryView::connectionRequested, page,
                         [navigator = m_navigator.get()] { navigator->openConnection(); });
        m_stack->addWidget(page);
        m_stack->addWidget(m_otherTab);
        processPendingEvents();
        connectButton = findButton(page, torvane::tr(TXT_Quick_Connect));
        disconnectButton = findButton(page, torvane::tr(TXT_Disconnect));
        ASSERT_TRUE(connectButton && disconnectButton);
    }
    void show()
    {
        m_window->show();
        processPendingEvents();
    }
    void showOtherTab() { m_stack->setCurrentWidget(m_otherTab); }
    void showPage() { m_stack->setCurrentWidget(page); }

    QString text(const char* name) const { return page->findChild<QLabel*>(name)->text(); }
    QLabel* avatar() const { return page->findChild<QLabel*>("avatar"); }
    SummaryWidget* card(const char* name) const { return page->findChild<SummaryWidget*>(name); }

    // "message" or "label value|label value".
    static QString cardText(SummaryWidget* card)
    {
        auto* message = card->findChild<QLabel*>("message");
        if (!message->isHidden())
            return message->text();
        const auto value = [card](const char* name) { return card->findChild<QLabel*>(name)->text(); };
        return value("firstRowLabel") + " " + value("firstRowValue") + "|" + value("secondRowLabel") + " " +
               value("secondRowValue");
    }
    QString cardText(const char* name) const { return cardText(card(name)); }
    // The base name of the picture the card's icon shows, or "busy".
    QString cardIcon(const char* name) const
    {
        auto* icon = card(name)->findChild<QLabel*>("icon");
        if (icon->movie())
            return QStringLiteral("busy");
        const QImage shown = icon->pixmap().toImage();
        for (const char* base : {"mil_off", "mil_on", "status_ok", "status_attention", "link_break"}) {
            if (QPixmap(QStringLiteral(":/image/%1.png").arg(base)).toImage() == shown)
                return QString::fromLatin1(base);
        }
        return QStringLiteral("?");
    }
    std::string cards() const
    {
        std::string out;
        for (const char* name : {"troubleCodeCard", "monitorCard", "freezeFrameCard"})
            out += (cardText(name) + " [" + cardIcon(name) + "]\n").toStdString();
        return out;
    }
    bool loaded() const
    {
        for (const char* name : {"troubleCodeCard", "monitorCard", "freezeFrameCard"}) {
            if (cardText(name) == torvane::tr(TXT_Not_connected) || cardIcon(name) == "busy")
                return false;
        }
        return connectButton->isEnabled() == false && disconnectButton->isEnabled();
    }
    // The page has handled a disconnection: Quick Connect comes back with
    // the closed phase, the emptied panel with the disconnection signal, which
    // may be handled a moment later.
    bool disconnectionShown() const { return connectButton->isEnabled() && text("vin").isEmpty(); }
    // No card plays the busy animation.
    bool settled() const
    {
        for (const char* name : {"troubleCodeCard", "monitorCard", "freezeFrameCard"}) {
            if (cardIcon(name) == "busy")
                return false;
        }
        return true;
    }
    bool defaultAvatar() const
    {
        return avatar()->pixmap().toImage() == QPixmap(QStringLiteral(":/image/avatar.png")).toImage();
    }
    // The look after construction and after a disconnection.
    void expectStartUpLook() const
    {
        EXPECT_TRUE(defaultAvatar());
        EXPECT_EQ(text("name"), "VEHICLE");
        for (const char* value : {"licensePlate", "vin", "standard", "lastConnected"})
            EXPECT_EQ(text(value), QString()) << value;
        // Nothing was read: no check mark and no unlit lamp, the broken link.
        const std::string notConnected = torvane::tr(TXT_Not_connected).toStdString() + " [link_break]\n";
        EXPECT_EQ(cards(), notConnected + notConnected + notConnected);
        EXPECT_TRUE(connectButton->isEnabled());
        EXPECT_FALSE(disconnectButton->isEnabled());
    }
    // OBD requests the simulated adapter has been sent (AT commands left out).
    size_t obdRequests()
    {
        size_t count = 0;
        for (const std::string& command : simulator().engine().commandLog())
            count += command.rfind("AT", 0) == 0 ? 0 : 1;
        return count;
    }
    std::string picture(int width, int height)
    {
        const QString path = m_pictures.filePath(QStringLiteral("%1x%2.png").arg(width).arg(height));
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path));
        return path.toStdString();
    }
    void saveProfile(const std::string& name, const std::string& plate, const std::string& vin,
                     const std::string& avatar = {}, unsigned lastConnected = 0)
    {
        auto vehicle = std::make_shared<VehicleDescriptor>(name, plate, vin, "2011", avatar);
        if (lastConnected)
            vehicle->setLastConnected(obd::CDateTime(static_cast<int>(lastConnected)));
        services().vehicleManager()->saveVehicle(vehicle, false);
    }

    SummaryView* page = nullptr;
    QPushButton* connectButton = nullptr;
    QPushButton* disconnectButton = nullptr;

    QTemporaryDir m_pictures;

private:
    QWidget* m_window = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_otherTab = nullptr;
    std::unique_ptr<DialogNavigator> m_navigator;
};

} // namespace

// A card's least width is what keeps the window from being made narrower:
// the icons and rows a connection brings must not raise it above what the
// card needed before.
TEST(SummaryWidgetTest, WhatAConnectionBringsDoesNotWidenTheCard)
{
    struct Card {
        int title;
        const char* rows[4];
    };
    const Card cards[] = {
        {TXT_Engine_Codes, {"Confirmed:", "2", "Pending:", "1"}},
        {TXT_Readiness_Monitors, {"Complete:", "6", "Incomplete:", "1"}},
        {TXT_Freeze_Frame, {"Trouble Code reported:", "Yes", "Active frame reported:", "Yes"}},
    };
    for (const Card& c : cards) {
        SummaryWidget card(nullptr);
        card.setTitle(torvane::tr(c.title));
        card.setIcon(QPixmap(QStringLiteral(":/image/link_break.png")));
        card.setMessage({torvane::tr(TXT_Not_connected)});
        // Shown or hidden rows of a card not on screen reach its layout only
        // when it is asked again.
        card.layout()->invalidate();
        const int before = card.minimumSizeHint().width();
        card.setIcon(QPixmap(QStringLiteral(":/image/mil_on.png")));
        card.setFirstRow(QString::fromLatin1(c.rows[0]), QString::fromLatin1(c.rows[1]));
        card.setSecondRow(QString::fromLatin1(c.rows[2]), QString::fromLatin1(c.rows[3]));
        card.layout()->invalidate();
        EXPECT_LE(card.minimumSizeHint().width(), before) << c.rows[0];
    }
}

TEST_F(SummaryViewTest, StartUpWithoutAConnection)
{
    makePage();
    bool titleFound = false;
    for (QLabel* label : page->header()->findChildren<QLabel*>())
        titleFound = titleFound || label->text().compare(QCoreApplication::applicationName(), Qt::CaseInsensitive) == 0;
    EXPECT_TRUE(titleFound);

    expectStartUpLook();
    for (const char* name : {"troubleCodeCard", "monitorCard", "freezeFrameCard"})
        EXPECT_FALSE(card(name)->findChild<QLabel*>("title")->text().isEmpty());
    EXPECT_EQ(card("troubleCodeCard")->findChild<QLabel*>("title")->text(), "ENGINE CODES");
    EXPECT_EQ(card("monitorCard")->findChild<QLabel*>("title")->text(), "READINESS MONITORS");
    EXPECT_EQ(card("freezeFrameCard")->findChild<QLabel*>("title")->text(), "FREEZE FRAME");
    EXPECT_EQ(connectButton->minimumHeight(), 40);
    EXPECT_EQ(disconnectButton->minimumHeight(), 40);

    // Shown while not connected: the same look, no animation left running.
    show();
    expectStartUpLook();

    // White text on the panel, in the condensed face standing for Oswald.
    auto* name = page->findChild<QLabel*>("name");
    EXPECT_EQ(QFontInfo(name->font()).family(), "Roboto Condensed");
    EXPECT_EQ(name->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(name->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(page->findChild<QLabel*>("vin")->palette().color(QPalette::WindowText), QColor(Qt::white));

    // Every picture the page names is in the resources.
    for (const char* path : {":/image/summary.png", ":/image/avatar.png", ":/image/link.png", ":/image/link_break.png",
                             ":/image/mil_off.png", ":/image/mil_on.png", ":/image/status_ok.png",
                             ":/image/status_attention.png", ":/image/rotation.gif"})
        EXPECT_TRUE(QFile::exists(path) && !QImage(path).isNull()) << path;
}

TEST_F(SummaryViewTest, AConnectionWhileShownFillsThePageAndTheProfilePanel)
{
    saveProfile("A<B <i>Golf</i>", "AB-123", kPetrolVin, picture(200, 100), 1700000000u);
    makePage();
    show();
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return loaded(); })) << cards();
    // petrol_can's ECM: P0133 and P0300 confirmed, P0171 pending; PID 01
    // "07 65 04": misfire, fuel system, components, catalyst, evaporative
    // system, oxygen sensor and its heater supported, only the evaporative
    // system incomplete; frame 0 stored for P0300.
    EXPECT_EQ(cards(), "Confirmed: 2|Pending: 1 [mil_on]\n"
                       "Complete: 6|Incomplete: 1 [status_attention]\n"
                       "Trouble Code reported: Yes|Active frame reported: Yes [status_attention]\n");

    // The VIN picked the profile: the panel shows it, mark-up as typed.
    ASSERT_TRUE(processEventsUntil([&] { return text("licensePlate") == "AB-123"; }));
    EXPECT_EQ(text("name"), "A<B <I>GOLF</I>");
    EXPECT_EQ(page->findChild<QLabel*>("name")->textFormat(), Qt::PlainText);
    EXPECT_EQ(page->findChild<QLabel*>("licensePlate")->textFormat(), Qt::PlainText);
    EXPECT_EQ(text("vin"), kPetrolVin);
    EXPECT_EQ(text("standard"), QString::fromStdString(services().vehicleManager()->standardDescription()));
    EXPECT_FALSE(text("standard").isEmpty());
    EXPECT_EQ(text("lastConnected"),
              QLocale().toString(QDateTime::fromSecsSinceEpoch(1700000000), QLocale::ShortFormat));
    EXPECT_EQ(avatar()->pixmap().size(), QSize(200, 100));
}

// The page takes its width before the first connection: neither the rows a
// read brings nor a failed read may widen a window the user made small. In
// Polish, whose texts run longest.
TEST_F(SummaryViewTest, NeitherAReadNorAFailureWidensThePage)
{
    loadLanguage(19);
    makePage();
    show();
    const int before = page->minimumSizeHint().width();
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return loaded(); })) << cards();
    EXPECT_LE(page->minimumSizeHint().width(), before) << cards();

    injectFault(elmsim::FaultRule("03", elmsim::FaultKind::NoData));
    injectFault(elmsim::FaultRule("0101", elmsim::FaultKind::NoData));
    showOtherTab();
    showPage();
    ASSERT_TRUE(processEventsUntil([&] { return settled(); })) << cards();
    EXPECT_EQ(cardText("troubleCodeCard"), torvane::tr(TXT_Request_timeout_or_failure));
    EXPECT_LE(page->minimumSizeHint().width(), before) << cards();
    loadLanguage(0);
}

TEST_F(SummaryViewTest, AConnectionWhileAnotherTabIsShownFillsOnTheNextShow)
{
    makePage();
    showOtherTab();
    show();
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(cardText("troubleCodeCard"), torvane::tr(TXT_Not_connected));
    showPage();
    ASSERT_TRUE(processEventsUntil([&] { return loaded(); })) << cards();
    EXPECT_EQ(cardText("troubleCodeCard"), "Confirmed: 2|Pending: 1");
}

TEST_F(SummaryViewTest, DuplicateCodesCountOnceAndNothingStoredShowsZeroAndNo)
{
    const struct {
        const char* name;
        std::vector<std::string> confirmed;
        std::string expected;
    } cases[] = {
        {"one code listed twice",
         {"P0133", "P0133"},
         "Confirmed: 1|Pending: 0 [mil_on]\n"
         "Complete: 6|Incomplete: 1 [status_attention]\n"
         "Trouble Code reported: No|Active frame reported: No [status_ok]\n"},
        {"no codes",
         {},
         "Confirmed: 0|Pending: 0 [mil_off]\n"
         "Complete: 6|Incomplete: 1 [status_attention]\n"
         "Trouble Code reported: No|Active frame reported: No [status_ok]\n"},
    };
    makePage();
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        elmsim::Scenario scenario = elmsim::Scenario::load("petrol_can");
        scenario.ecus[0].confirmed = c.confirmed;
        scenario.ecus[0].pending.clear();
        scenario.ecus[0].freezeFrames.clear();
        startSimulator(scenario);
        ASSERT_EQ(connectAdapter(), nullptr);
        ASSERT_TRUE(processEventsUntil([&] { return loaded(); })) << cards();
        EXPECT_EQ(cards(), c.expected);
        disconnectAdapter();
        ASSERT_TRUE(processEventsUntil([&] { return connectButton->isEnabled(); }));
        expectStartUpLook();
    }
}

// A profile's texts are as long as its fields allow: the panel cuts them and
// shows them whole in their tool tips, and the page, so the window, keeps
// its width. The name is shown in capitals, its tool tip as it was typed
// (mark-up too).
TEST_F(SummaryViewTest, ALongNameOrPlateDoesNotWidenThePage)
{
    makePage();
    show();
    const int before = page->minimumSizeHint().width();
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return loaded(); })) << cards();
    std::string name = "Family car &amp; <b>roof box</b> ";
    name += std::string(256 - name.size(), 'n');
    const std::string plate(256, 'P');
    saveProfile(name, plate, kPetrolVin, picture(300, 175));
    services().vehicleManager()->selectVehicle(plate);
    ASSERT_EQ(text("licensePlate"), QString::fromStdString(plate));
    EXPECT_EQ(text("name"), QString::fromStdString(name).toUpper());
    processPendingEvents();
    EXPECT_LE(page->minimumSizeHint().width(), before);
    EXPECT_LE(page->sizeHint().width(), 1366);
    const std::pair<const char*, std::string> values[] = {{"name", name}, {"licensePlate", plate}};
    for (const auto& [object, typed] : values) {
        auto* label = page->findChild<ElidingLabel*>(object);
        ASSERT_TRUE(label) << object;
        EXPECT_LE(label->width(), page->width()) << object;
        EXPECT_NE(label->shownText(), label->text()) << object;
        const test::ShownToolTip tip = test::showToolTip(label);
        EXPECT_EQ(tip.text, QString::fromStdString(typed)) << object;
        EXPECT_TRUE(tip.withinScreen()) << object << ": " << tip.geometry.width() << " px wide";
    }
}

// A plate with line breaks (a settings file may hold one) is shown on one
// line, each break a space: the panel, so the page, keeps its height.
TEST_F(SummaryViewTest, APlateWithLineBreaksIsShownOnOneLine)
{
    makePage();
    show();
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return loaded(); })) << cards();
    // The plate on one line, then with its line breaks: the same height, the
    // same picture.
    const std::string line = "AB 12 34 56 78 90";
    saveProfile("Golf", line, kPetrolVin);
    services().vehicleManager()->selectVehicle(line);
    processPendingEvents();
    auto* plate = page->findChild<ElidingLabel*>("licensePlate");
    ASSERT_TRUE(plate);
    const int labelHeight = plate->height();
    const int pageHeight = page->minimumSizeHint().height();
    const QImage drawn = plate->grab().toImage();

    const std::string broken = "AB\n12\r\n34\n56\n78\n90";
    saveProfile("Golf", broken, kPetrolVin);
    services().vehicleManager()->selectVehicle(broken);
    ASSERT_EQ(text("licensePlate"), QString::fromStdString(broken));
    processPendingEvents();
    EXPECT_EQ(plate->shownText(), QString::fromStdString(line));
    EXPECT_EQ(plate->height(), labelHeight);
    EXPECT_EQ(page->minimumSizeHint().height(), pageHeight);
    EXPECT_EQ(plate->grab().toImage(), drawn);
}

// A picture the profile names that cannot be read shows the default one, at
// once: a FIFO (which would hold the window until something wrote to it), a
// file that holds no picture, one past the cap on picture files, a folder.
TEST_F(SummaryViewTest, APictureThatCannotBeReadShowsTheDefault)
{
    test::UnreadablePictures unreadable;
    ASSERT_TRUE(unreadable.made());
    makePage();
    show();
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return loaded(); })) << cards();
    int n = 0;
    for (const auto& unreadablePicture : unreadable.all()) {
        SCOPED_TRACE(unreadablePicture.what);
        // A picture of its own first: the default takes its place.
        const std::string number = std::to_string(++n);
        saveProfile("Car " + number, "RD-" + number, "VINR" + number, picture(120, 60));
        services().vehicleManager()->selectVehicle("RD-" + number);
        EXPECT_EQ(avatar()->pixmap().size(), QSize(120, 60));
        saveProfile("Unread " + number, "UR-" + number, "VINU" + number, unreadablePicture.path.toStdString());
        services().vehicleManager()->selectVehicle("UR-" + number);
        EXPECT_EQ(text("licensePlate"), QString::fromStdString("UR-" + number));
        EXPECT_TRUE(defaultAvatar());
    }
    EXPECT_FALSE(unreadable.waitedOnFifo()) << "the page waited on the FIFO";
}

TEST_F(SummaryViewTest, AProfileChosenWhileConnectedChangesOnlyThePanel)
{
    const struct {
        const char* name;
        int width;
        int height;
        QSize shown;
    } cases[] = {
        {"too high", 600, 400, QSize(263, 175)},
        {"too wide", 800, 100, QSize(300, 38)},
        {"too high, then too wide", 400, 200, QSize(300, 150)},
        {"fits", 300, 175, QSize(300, 175)},
    };
    makePage();
    show();
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return loaded(); })) << cards();
    // The connection's own reads (the VIN among them) are over.
    QThreadPool::globalInstance()->waitForDone(10000);
    processPendingEvents();
    const std::string loadedCards = cards();
    const size_t requests = obdRequests();

    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string plate = "AV-" + std::to_string(++n);
        saveProfile("Car " + std::to_string(n), plate, "VIN" + std::to_string(n), picture(c.width, c.height));
        services().vehicleManager()->selectVehicle(plate);
        EXPECT_EQ(text("licensePlate"), QString::fromStdString(plate));
        EXPECT_EQ(avatar()->pixmap().size(), c.shown);
    }
    // A picture that is not there leaves the last one in place.
    saveProfile("Gone", "AV-X", "VINX", m_pictures.filePath(QStringLiteral("missing.png")).toStdString());
    services().vehicleManager()->selectVehicle("AV-X");
    EXPECT_EQ(text("name"), "GONE");
    EXPECT_EQ(avatar()->pixmap().size(), QSize(300, 175));

    processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(obdRequests(), requests);
    EXPECT_EQ(cards(), loadedCards);
}

TEST_F(SummaryViewTest, SlowLoadButtonsAndDisconnectEndsInTheStartUpLook)
{
    makePage();
    show();
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return loaded(); })) << cards();

    // Shown again while the car answers slowly: busy until the counts come.
    simulator().engine().setLatency("03", 1500);
    showOtherTab();
    showPage();
    EXPECT_EQ(cardIcon("troubleCodeCard"), "busy");
    EXPECT_EQ(cardIcon("monitorCard"), "busy");
    EXPECT_EQ(cardIcon("freezeFrameCard"), "busy");
    EXPECT_FALSE(connectButton->isEnabled());
    EXPECT_TRUE(disconnectButton->isEnabled());

    // Disconnect during the load: its late counts never come back.
    disconnectButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return disconnectionShown(); }));
    expectStartUpLook();
    QThreadPool::globalInstance()->waitForDone(10000);
    processEventsUntil([] { return false; }, 200);
    expectStartUpLook();
    EXPECT_FALSE(services().connectivityManager()->isConnected());
}

// Connected and reading: a card whose counts have not come yet says that it
// reads, never "Not connected"; counts shown stay until the new ones come.
TEST_F(SummaryViewTest, ACardWaitingForItsReadSaysItIsReading)
{
    makePage();
    show();
    startSimulator("petrol_can");
    // Slow, within the read's time-out.
    simulator().engine().setLatency("020200", 600);
    ASSERT_EQ(connectAdapter(), nullptr);
    const QString reading = torvane::tr(TXT_reading);
    ASSERT_TRUE(processEventsUntil([&] {
        return cardText("troubleCodeCard") == "Confirmed: 2|Pending: 1" && cardIcon("freezeFrameCard") == "busy";
    })) << cards();
    EXPECT_EQ(cardText("freezeFrameCard"), reading);
    ASSERT_TRUE(processEventsUntil([&] { return loaded(); })) << cards();
    EXPECT_EQ(cardText("freezeFrameCard"), "Trouble Code reported: Yes|Active frame reported: Yes");

    // Shown again: the counts stay while they are read anew.
    showOtherTab();
    showPage();
    EXPECT_EQ(cardIcon("freezeFrameCard"), "busy");
    EXPECT_EQ(cardText("troubleCodeCard"), "Confirmed: 2|Pending: 1");
    EXPECT_EQ(cardText("freezeFrameCard"), "Trouble Code reported: Yes|Active frame reported: Yes");
    ASSERT_TRUE(processEventsUntil([&] { return settled(); })) << cards();
}

TEST_F(SummaryViewTest, QuickConnectOpensTheOptionsOrTheStatusDialog)
{
    makePage();
    show();
    const auto openDialog = [](const char* className) -> QDialog* {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->inherits(className))
                return qobject_cast<QDialog*>(widget);
        }
        return nullptr;
    };

    // No adapter set up yet: the options.
    connectButton->click();
    QDialog* options = openDialog("torvane::ConnectionOptionsView");
    ASSERT_NE(options, nullptr);
    options->reject();
    processPendingEvents();

    // With the simulator set up: the status dialog, which connects.
    startSimulator("petrol_can");
    connectButton->click();
    QDialog* status = openDialog("torvane::ConnectionStatusView");
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(waitForConnected(true));
    ASSERT_TRUE(processEventsUntil([&] { return loaded(); })) << cards();
    if ((status = openDialog("torvane::ConnectionStatusView")))
        status->reject();

    disconnectButton->click();
    ASSERT_TRUE(processEventsUntil([&] { return disconnectionShown(); }));
    expectStartUpLook();
}

TEST_F(SummaryViewTest, QuickConnectIsOffWhileAnAttemptRunsAndBackOnAfterItFails)
{
    makePage();
    show();
    // An adapter that answers its reset late, then goes away: the attempt
    // runs for a while and then fails.
    startSimulator("petrol_can");
    simulator().engine().setLatency("ATZ", 1500);
    ASSERT_TRUE(connectButton->isEnabled());
    startConnecting();
    ASSERT_TRUE(waitForPhase(obd::CONNECTION_PHASE_OPENING_TRANSPORT));
    // The page hears of the phase through a queued signal, which may be posted
    // a moment after the fixture saw it; the adapter's late reset keeps the
    // attempt going meanwhile.
    EXPECT_TRUE(processEventsUntil([&] { return !connectButton->isEnabled(); }, 1000));
    EXPECT_FALSE(disconnectButton->isEnabled());
    const std::vector<obd::ConnectionPhase> seen = phases();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), obd::CONNECTION_PHASE_CLOSED), 0) << "the attempt ended early";
    stopSimulator();
    ASSERT_TRUE(waitForPhase(obd::CONNECTION_PHASE_CLOSED));
    ASSERT_TRUE(processEventsUntil([&] { return connectButton->isEnabled(); }));
    expectStartUpLook();
}

// A user's translation file (-tr FILE) with markup in its texts: the page,
// connected, shows every one of them as written, none read as rich text (no
// colour, no link, no image loaded from the disk).
TEST_F(SummaryViewTest, MarkupInAUsersTextsShowsAsWritten)
{
    const std::map<std::string, std::string> texts = {
        {"TXT_License_plate", "<font color=red>Kenteken</font>"},
        {"TXT_Identification_number", "<img src=\"/etc/hosts\">VIN"},
        {"TXT_Last_connected", "<a href=\"https://example.invalid\">Laatst</a>"},
        {"TXT_Engine_Codes", "<b>Codes</b>"},
    };
    ASSERT_TRUE(loadUserTexts(texts));
    makePage();
    show();
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return loaded(); })) << cards();
    QStringList shown;
    for (QLabel* label : page->findChildren<QLabel*>()) {
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        EXPECT_FALSE(rich) << label->text().toStdString();
        shown << label->text().remove(QChar(0x2060));
    }
    for (const char* written : {"<font color=red>Kenteken</font>: ", "<img src=\"/etc/hosts\">VIN: ",
                                "<a href=\"https://example.invalid\">Laatst</a>: ", "<B>CODES</B>"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(written))) << written;
    loadLanguage(0);
}

// Connected to a car without a profile (the new-profile question answered
// No): the panel is titled "VEHICLE" and shows the VIN the car gave.
TEST_F(SummaryViewTest, ACarWithoutAProfileShowsItsVinUnderVehicle)
{
    makePage();
    show();
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return loaded(); })) << cards();
    ASSERT_TRUE(services().vehicleManager()->currentVehicleId().empty());
    showOtherTab();
    showPage();
    ASSERT_TRUE(processEventsUntil([&] { return loaded() && text("vin") == kPetrolVin; })) << text("vin").toStdString();
    EXPECT_EQ(text("name"), "VEHICLE");
}

// The VIN of a car without a profile comes a moment after the connection:
// the page shown at that moment takes it at once, not at its next show.
TEST_F(SummaryViewTest, TheVinOfACarWithoutAProfileReachesTheShownPage)
{
    makePage();
    show();
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return text("vin") == kPetrolVin; })) << text("vin").toStdString();
    EXPECT_EQ(text("name"), "VEHICLE");
}

TEST_F(SummaryViewTest, AFailedReadShowsTheFailureNotZero)
{
    makePage();
    showOtherTab();
    show();
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    const QString failure = torvane::tr(TXT_Request_timeout_or_failure);

    injectFault(elmsim::FaultRule("03", elmsim::FaultKind::NoData));
    showPage();
    ASSERT_TRUE(processEventsUntil([&] { return settled(); })) << cards();
    EXPECT_EQ(cardText("troubleCodeCard"), failure);
    EXPECT_EQ(cardIcon("troubleCodeCard"), "status_attention");
    EXPECT_EQ(cardText("monitorCard"), "Complete: 6|Incomplete: 1");

    clearFaults();
    injectFault(elmsim::FaultRule("0101", elmsim::FaultKind::NoData));
    showOtherTab();
    showPage();
    ASSERT_TRUE(processEventsUntil([&] { return settled(); })) << cards();
    EXPECT_EQ(cardText("troubleCodeCard"), "Confirmed: 2|Pending: 1");
    EXPECT_EQ(cardText("monitorCard"), failure);
    EXPECT_EQ(cardIcon("monitorCard"), "status_attention");
}

// The adapter stops answering: the freeze-frame card says the read failed, as
// the cards beside it do, never a green "No"; once it answers again the
// next load reads the frame anew (the failure was not kept).
TEST_F(SummaryViewTest, AFrameReadThatFailedIsNotNoFrame)
{
    makePage();
    showOtherTab();
    show();
    startSimulator("petrol_can");
    ASSERT_EQ(connectAdapter(), nullptr);
    ASSERT_TRUE(waitForVehicleIdentified());
    const QString failure = torvane::tr(TXT_Request_timeout_or_failure);

    injectFault(elmsim::FaultRule("", elmsim::FaultKind::Silence));
    showPage();
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }, 30000)) << cards();
    EXPECT_EQ(cards(), (failure + " [status_attention]\n").toStdString() +
                           (failure + " [status_attention]\n").toStdString() +
                           (failure + " [status_attention]\n").toStdString());

    clearFaults();
    showOtherTab();
    showPage();
    ASSERT_TRUE(processEventsUntil([&] { return settled() && cardText("freezeFrameCard") != failure; }, 20000))
        << cards();
    EXPECT_EQ(cardText("freezeFrameCard"), "Trouble Code reported: Yes|Active frame reported: Yes");
}
