// Dialog creation by type, the web pages and the dialog navigator, over the
// program's real settings, connection options and connectivity manager
// behind the test's application controller.
#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/eventproducer.h"
#include "fakeapplicationcontroller.h"
#include "mainwindow/dialognavigator.h"
#include "mainwindow/dialogs.h"
#include "obd/services/iconnectionmanager.h"
#include "obd/services/iobdtorvane.h"
#include "pages/account/loginselectionview.h"
#include "pages/account/webloginview.h"
#include "pages/connection/connectioninfoview.h"
#include "pages/connection/connectionoptionsview.h"
#include "pages/connection/connectionstatusview.h"
#include "pages/vehicles/newvehicleview.h"
#include "pages/vehicles/vehicleselectionview.h"
#include "recordingsettings.h"
#include "services/connectivitymanager.h"
#include "services/constants.h"
#include "services/settings/guisettings.h"
#include "services/vehicles/ivehiclemanager.h"
#include "services/weblinks.h"
#include "transport/connectionoptions.h"
#include "transport/tcpdevicemodel.h"
#include "waituntil.h"

namespace torvane {
namespace {

// Records the vehicles selected; holds no profiles.
class RecordingVehicleManager : public vantrel::EventProducer<VehicleManagerEvent>, public IVehicleManager {
public:
    void vehicleIds(std::vector<std::string>&) override {}
    std::shared_ptr<VehicleDescriptor> getVehicle(const std::string&) override { return nullptr; }
    // Keeps each id in call order, the empty one included, so a test can tell "selected with no
    // vehicle" from "nothing selected".
    void selectVehicle(const std::string& id) override { selected.push_back(id); }
    std::string currentVehicleId() override { return {}; }
    void saveVehicle(const std::shared_ptr<VehicleDescriptor>&, bool) override {}
    void removeVehicle(const std::string&) override {}
    std::string standardDescription() override { return {}; }

    std::vector<std::string> selected;
};

// Takes the URLs the program hands to the desktop's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Has to be a slot: setUrlHandler is given the name "open" and finds the method through the
    // meta-object, which is also why the moc output is included at the end.
    void open(const QUrl& url) { urls.append(url); }
};

// Deletes what deleteLater asked for, as the next event-loop turn does.
void runDeferredDeletes()
{
    // A null receiver means every object with a pending deletion. Naming the event type delivers
    // those events alone, so timers and other posted work stay put and a test can look at the
    // state in between.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Builds the navigator over real services that share one settings store. Members are made in
// declaration order and destroyed in reverse, so moving one changes which objects are still alive
// when another goes.
class DialogNavigatorTest : public ::testing::Test {
protected:
    DialogNavigatorTest()
        : store(std::make_shared<test::RecordingSettings>())
        , facade(obd::ObdTorvaneBuilder::create(store))
        , options(std::make_shared<ConnectionOptions>(store))
        , manager(std::make_shared<ConnectivityManager>(options, facade->connectionManager()))
        , controller(std::make_shared<test::FakeApplicationController>())
        , navigator(controller, &mainWindow)
    {
        // The navigator already holds the controller by now; the services are filled in
        // afterwards, before a test body asks for a dialog.
        controller->setObd(facade);
        controller->setObdSettings(facade->settings());
        controller->setGuiSettings(std::make_shared<GuiSettings>(store));
        controller->setConnectionOptions(options);
        controller->setConnectivityManager(manager);
        controller->setVehicleManager(&vehicles);
    }

    // This body runs before the members are destroyed, so dialogs still open go while the
    // navigator, the controller and the services exist.
    ~DialogNavigatorTest() override
    {
        // findChildren returns a list of its own, so deleting children does not disturb the loop.
        // Direct children suffice: deeper widgets go with their parents and would be deleted twice
        // if listed.
        for (QWidget* child : mainWindow.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            delete child;
        runDeferredDeletes();
        // Context and parent outlive the fixture; left set, they would point at this test's
        // destroyed controller and window.
        setDialogContext(nullptr);
        setDialogParent(nullptr);
    }

    // The one visible dialog of that class among the main window's children.
    template <typename T>
    T* openDialog() const
    {
        T* found = nullptr;
        for (T* dialog : mainWindow.findChildren<T*>(Qt::FindDirectChildrenOnly)) {
            // A finished dialog is hidden but stays a child until its deferred deletion runs, so
            // it must not count as open.
            if (!dialog->isVisible())
                continue;
            // A second visible dialog fails the test without stopping it; the search goes on and
            // the last one found is returned.
            EXPECT_EQ(found, nullptr) << "two open";
            found = dialog;
        }
        // Null when none is visible, which tests use to check that a dialog did not open.
        return found;
    }

    QMessageBox* question() const { return openDialog<QMessageBox>(); }

    // Shared by the facade, the connection options and the GUI settings, so all of them read and
    // write the same values.
    std::shared_ptr<test::RecordingSettings> store;
    std::shared_ptr<obd::IObdTorvane> facade;
    std::shared_ptr<ConnectionOptions> options;
    std::shared_ptr<ConnectivityManager> manager;
    // The controller gets a plain pointer to it; declared earlier, it is destroyed after the
    // controller.
    RecordingVehicleManager vehicles;
    std::shared_ptr<test::FakeApplicationController> controller;
    // Stays hidden throughout: dialogs are windows of their own and become visible without it.
    QWidget mainWindow;
    // Declared last, so it is built once the controller and the window exist and is destroyed
    // before them.
    DialogNavigator navigator;
};

TEST_F(DialogNavigatorTest, TheNavigatorInstallsTheDialogContext)
{
    // The fixture sets neither value itself; both come from building the navigator.
    EXPECT_EQ(dialogContext(), controller.get());
    EXPECT_EQ(dialogParent(), &mainWindow);
}

TEST_F(DialogNavigatorTest, CreatesTheDialogOfEachTypeUnshownWithTheMainWindowAsParent)
{
    // The names are those the meta-object reports, namespace included.
    const std::vector<std::pair<DialogType, const char*>> table = {
        {DialogType::Preferences, "torvane::PreferencesView"},
        {DialogType::ConnectionInfo, "torvane::ConnectionInfoView"},
        {DialogType::CheckUpdate, "torvane::CheckUpdateView"},
        {DialogType::Login, "torvane::LoginView"},
        {DialogType::Signup, "torvane::SignupView"},
        {DialogType::ResetPassword, "torvane::ResetPasswordView"},
        {DialogType::LoginSelection, "torvane::LoginSelectionView"},
        {DialogType::WebLogin, "torvane::WebLoginView"},
    };
    for (const auto& [type, className] : table) {
        // The dialog has a parent too, but deleting it here first takes it off the parent's list,
        // so it is not deleted twice.
        std::unique_ptr<QDialog> dialog(createDialog(type));
        ASSERT_TRUE(dialog) << className;
        EXPECT_STREQ(dialog->metaObject()->className(), className);
        EXPECT_EQ(dialog->parentWidget(), &mainWindow) << className;
        EXPECT_TRUE(dialog->isModal()) << className;
        EXPECT_FALSE(dialog->isVisible()) << className;
        // Each is one of the program's dialogs (header band, button strip).
        EXPECT_NE(qobject_cast<Dialog*>(dialog.get()), nullptr) << className;
    }
    // Values without a dialog give null from both functions.
    for (int value : {0, 1, 10, -1}) {
        EXPECT_EQ(createDialog(static_cast<DialogType>(value)), nullptr) << value;
        EXPECT_EQ(showDialog(static_cast<DialogType>(value)), nullptr) << value;
    }
    // Holds because each dialog above was deleted at the end of its pass and the unknown values
    // created none.
    EXPECT_TRUE(mainWindow.findChildren<QDialog*>().isEmpty());
}

TEST_F(DialogNavigatorTest, AShownDialogGoesOneTurnAfterItFinished)
{
    QPointer<QDialog> dialog = showDialog(DialogType::ConnectionInfo);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(qobject_cast<ConnectionInfoView*>(dialog));
    EXPECT_TRUE(dialog->isVisible());
    test::settle();
    dialog->reject();
    // reject hides the dialog and its deletion is merely posted, so code still running in it keeps
    // a live object.
    EXPECT_FALSE(dialog.isNull());
    runDeferredDeletes();
    EXPECT_TRUE(dialog.isNull());

    // Several of a kind may be open at once.
    QPointer<QDialog> first = showDialog(DialogType::Preferences);
    // These two stay open at the end; the fixture's destructor deletes them.
    QPointer<QDialog> second = showDialog(DialogType::Preferences);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isVisible() && second->isVisible());
}

TEST_F(DialogNavigatorTest, OpensTheWebPagesInTheBrowser)
{
    UrlCatcher catcher;
    // From here openUrl passes https addresses to the catcher, so no browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    openWebPage(WebPage::Home);
    openWebPage(WebPage::Download);
    // 1 and 3 stand for no page and must open nothing: four calls leave two URLs.
    openWebPage(static_cast<WebPage>(1));
    openWebPage(static_cast<WebPage>(3));
    // Done before the ASSERT below, which may return early, and while the catcher still exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl(webPageUrl(WebPage::Home)));
    EXPECT_EQ(catcher.urls[1], QUrl(webPageUrl(WebPage::Download)));
    for (const QUrl& url : catcher.urls) {
        EXPECT_EQ(url.scheme(), "https");
        EXPECT_TRUE(url.isValid());
        EXPECT_FALSE(url.host().isEmpty());
    }
    EXPECT_NE(catcher.urls[0], catcher.urls[1]);
    EXPECT_TRUE(webPageUrl(static_cast<WebPage>(1)).isEmpty());
}

TEST_F(DialogNavigatorTest, OpenConnectionAsksForSettingsUntilTheAdapterIsSetUp)
{
    options->setBus(2);
    // An empty host counts as an adapter not yet set up, even with a port given, so the options
    // dialog comes up.
    options->setTcpDevice(std::make_shared<TcpDeviceModel>("", 35000));
    navigator.openConnection();
    auto* settings = openDialog<ConnectionOptionsView>();
    ASSERT_TRUE(settings);
    // Removed at once, so the check after the second call sees just what that call opened.
    delete settings;

    options->setTcpDevice(std::make_shared<TcpDeviceModel>("127.0.0.1", 35000));
    navigator.openConnection();
    // The status dialog starts connecting on the next turn: it goes before that.
    auto* status = openDialog<ConnectionStatusView>();
    ASSERT_TRUE(status);
    EXPECT_EQ(openDialog<ConnectionOptionsView>(), nullptr);
    delete status;
    // Lets the pending turn pass: the start went with its dialog, and the manager stays
    // unconnected.
    test::settle();
    EXPECT_FALSE(manager->isConnected());
}

TEST_F(DialogNavigatorTest, ShowsTheVehicleSelectionAndTheOptionsDialogs)
{
    navigator.showVehicleSelection();
    QPointer<VehicleSelectionView> selection = openDialog<VehicleSelectionView>();
    ASSERT_TRUE(selection);
    navigator.showConnectionOptions();
    QPointer<ConnectionOptionsView> settings = openDialog<ConnectionOptionsView>();
    ASSERT_TRUE(settings);
    // Both were open together; each is finished by itself and one round of deletions removes the
    // two.
    selection->reject();
    settings->reject();
    runDeferredDeletes();
    EXPECT_TRUE(selection.isNull());
    EXPECT_TRUE(settings.isNull());
}

TEST_F(DialogNavigatorTest, AsksAboutANewVehicleWithoutWaiting)
{
    // Set before asking, because the title and the informative text are expected to carry this
    // name.
    QApplication::setApplicationName(QStringLiteral("OBD Torvane"));
    navigator.askCreateVehicleProfile();
    // Back before any answer: the question is up.
    QPointer<QMessageBox> box = question();
    ASSERT_TRUE(box);
    // Modal although the call has returned: the box blocks input to the main window, not the
    // caller.
    EXPECT_TRUE(box->isModal());
    EXPECT_EQ(box->windowTitle(), "OBD Torvane");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->text(), "New vehicle was detected");
    EXPECT_EQ(box->informativeText(), "OBD Torvane was connected to this vehicle for the first time. Would you "
                                      "like to create a vehicle profile for this vehicle?");
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
    EXPECT_EQ(box->button(QMessageBox::Yes)->text(), "Yes");
    EXPECT_EQ(box->button(QMessageBox::No)->text(), "No");
    // An unanswered question has neither selected a vehicle nor opened the next dialog.
    EXPECT_TRUE(vehicles.selected.empty());
    EXPECT_EQ(openDialog<NewVehicleView>(), nullptr);
    box->reject();
    runDeferredDeletes();
}

TEST_F(DialogNavigatorTest, YesOpensTheNewVehicleDialogAndTheQuestionGoes)
{
    navigator.askCreateVehicleProfile();
    QPointer<QMessageBox> box = question();
    ASSERT_TRUE(box);
    // click runs the answer's handlers before it returns, so the new dialog is there without an
    // event-loop turn.
    box->button(QMessageBox::Yes)->click();
    QPointer<NewVehicleView> newVehicle = openDialog<NewVehicleView>();
    ASSERT_TRUE(newVehicle);
    // Yes by itself selects nothing, unlike No, which selects the empty id.
    EXPECT_TRUE(vehicles.selected.empty());
    runDeferredDeletes();
    EXPECT_TRUE(box.isNull());
    newVehicle->reject();
    runDeferredDeletes();
    EXPECT_TRUE(newVehicle.isNull());
}

TEST_F(DialogNavigatorTest, NoOrClosingTheQuestionSelectsNoVehicleAndTheQuestionGoes)
{
    // Escape and the title bar work because No serves as the box's escape button; a message box
    // without one ignores both.
    const std::vector<std::pair<const char*, std::function<void(QMessageBox*)>>> answers = {
        {"No", [](QMessageBox* box) { box->button(QMessageBox::No)->click(); }},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }},
        {"title bar", [](QMessageBox* box) { box->close(); }},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        // Each pass expects exactly one entry, so the previous answer's must go first.
        vehicles.selected.clear();
        navigator.askCreateVehicleProfile();
        QPointer<QMessageBox> box = question();
        ASSERT_TRUE(box);
        answer(box);
        // One entry holding the empty id: an answer handled twice would leave two, one not handled
        // would leave none.
        EXPECT_EQ(vehicles.selected, std::vector<std::string>{""});
        EXPECT_EQ(openDialog<NewVehicleView>(), nullptr);
        runDeferredDeletes();
        EXPECT_TRUE(box.isNull());
    }
}

} // namespace
} // namespace torvane

#include "dialognavigator_test.moc"
