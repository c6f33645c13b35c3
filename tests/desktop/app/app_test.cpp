// The application object in real time: the splash minimum, the window made
// while the splash stays, the loading time-out, the update messages, the
// style sheet of each theme, the user translation file, the window geometry
// and the Oswald substitute. Each test makes its own App; the life-cycle
// answers come from the fake web service on 127.0.0.1.
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QMessageBox>
#include <QPalette>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/applicationcontroller.h"
#include "fakehttpserver.h"
#include "fakesecretstore.h"
#include "logcapture.h"
#include "mainwindow/mainview.h"
#include "memorysettings.h"
#include "obd/services/iobdtorvane.h"
#include "platform/platformhooks.h"
#include "services/account/utilities.h"
#include "services/constants.h"
#include "services/settings/iguisettings.h"
#include "services/settings/localsettings.h"
#include "services/settings/settings.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "tvn/diagnosticsrepository.h"
#include "ui/style/resources.h"

using namespace torvane;
using torvane::test::FakeHttpServer;

namespace {

// Command-line arguments that outlive the application object.
struct Arguments {
    explicit Arguments(std::vector<std::string> list = {})
    {
        texts.push_back("obdtorvane");
        for (auto& text : list)
            texts.push_back(std::move(text));
        for (auto& text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        argc = static_cast<int>(texts.size());
    }
    std::vector<std::string> texts;
    std::vector<char*> pointers;
    int argc = 0;
};

// How long the calling thread has run or stood ready to run so far, in
// milliseconds: the kernel's scheduler statistics (time on a processor, time
// waiting for one), or the processor time alone where they cannot be read.
qint64 threadWorkMs()
{
    std::ifstream stats("/proc/thread-self/schedstat");
    long long running = 0;
    long long ready = 0;
    if (stats >> running >> ready)
        return (running + ready) / 1000000;
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

QByteArray lifeCycleBody(const char* lifeCycle)
{
    return QByteArray(R"({"life_cycle":")") + lifeCycle + R"(","latest_version":"9.9.9"})";
}

// An App over settings in memory and the real facade.
class AppHarness {
public:
    explicit AppHarness(std::shared_ptr<obd::test::MemorySettings> settings = nullptr,
                        std::vector<std::string> arguments = {})
        : m_arguments(std::move(arguments))
        , m_settings(settings ? settings : std::make_shared<obd::test::MemorySettings>())
        , m_obd(obd::ObdTorvaneBuilder::create(m_settings))
        , m_app(std::make_unique<App>(m_arguments.argc, m_arguments.pointers.data(), m_settings, m_obd))
    {
        QObject::connect(m_app.get(), &App::loaded, m_app.get(), [this](AppLoadingState state) {
            states.push_back(state);
            loadedAt.push_back(m_app->sinceSplashStart());
            loadedWorkMs.push_back(threadWorkMs());
        });
        // Nothing answers here unless a test starts its server.
        setApiBaseUrl(QStringLiteral("http://127.0.0.1:9/"));
        // Qt keeps the style sheet of an earlier application object.
        m_app->setStyleSheet(QString());
    }
    ~AppHarness()
    {
        m_app.reset();
        setApiBaseUrl(QString());
    }

    App& app() { return *m_app; }
    obd::test::MemorySettings& settings() { return *m_settings; }
    std::shared_ptr<obd::test::MemorySettings> sharedSettings() { return m_settings; }
    // The deferred start has loaded the resources.
    bool waitResources()
    {
        return QTest::qWaitFor([] { return !qApp->styleSheet().isEmpty(); }, 2000);
    }
    bool waitLoaded(int timeoutMs = 6000)
    {
        return QTest::qWaitFor([this] { return !states.empty(); }, timeoutMs);
    }
    void destroy() { m_app.reset(); }

    // How long the application's thread slept between the life-cycle request
    // and the first load's end: the time that passed less the time it ran or
    // stood ready to run meanwhile (making and laying out the window is work,
    // seconds of it in a sanitizer build on a busy machine, and a busy
    // machine keeps a ready thread waiting for a processor).
    qint64 waitedSinceRequest() const
    {
        return (loadedAt.front() - requestAt) - (loadedWorkMs.front() - requestWorkMs);
    }

    std::vector<AppLoadingState> states;
    std::vector<qint64> loadedAt;
    std::vector<qint64> loadedWorkMs;
    qint64 requestAt = -1;
    qint64 requestWorkMs = -1;

private:
    Arguments m_arguments;
    std::shared_ptr<obd::test::MemorySettings> m_settings;
    std::shared_ptr<obd::IObdTorvane> m_obd;
    std::unique_ptr<App> m_app;
};

// Serves the life-cycle answer (after the delay) on 127.0.0.1; notes when
// the request came, counted from the splash start.
std::unique_ptr<FakeHttpServer> serve(AppHarness& harness, const char* lifeCycle, int delayMs = 0)
{
    auto server = std::make_unique<FakeHttpServer>();
    if (!server->start())
        return nullptr;
    QObject::connect(server.get(), &FakeHttpServer::requestReceived, server.get(), [&harness] {
        harness.requestAt = harness.app().sinceSplashStart();
        harness.requestWorkMs = threadWorkMs();
    });
    auto answer = FakeHttpServer::Response::json(200, lifeCycleBody(lifeCycle));
    answer.delayMs = delayMs;
    server->enqueue(answer);
    setApiBaseUrl(server->url().toString());
    return server;
}

// The application's main window, shown or not, when one exists.
MainView* anyMainView()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* view = qobject_cast<MainView*>(top))
            return view;
    }
    return nullptr;
}

// What the update message box showed; the box is accepted when seen.
struct SeenBox {
    bool seen = false;
    QString text;
    QString informativeText;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool hasParent = true;
    // A main window was on screen while the box was up.
    bool windowVisible = false;
};

// Accepts the application's modal message box as soon as it is up.
void acceptNextBox(SeenBox& seen)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.seen = true;
        seen.text = box->text();
        seen.informativeText = box->informativeText();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        seen.buttons = static_cast<int>(box->buttons().size());
        seen.hasParent = box->parentWidget() != nullptr;
        seen.windowVisible = anyMainView() && anyMainView()->isVisible();
        box->accept();
        poll->deleteLater();
    });
    poll->start(20);
}

// Notes when the main window was first shown and what its pages held at its
// first paint: the tab count of each side-bar page (0 for a page without
// tabs) and whether every tab had been laid out by its deferred set-up.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(App& app)
        : m_app(app)
    {
        qApp->installEventFilter(this);
    }
    ~FirstPaintWatch() override { qApp->removeEventFilter(this); }

    qint64 shownAt = -1;
    bool painted = false;
    std::vector<int> tabCounts;
    bool tabsLaidOut = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* view = qobject_cast<MainView*>(static_cast<QWidget*>(watched)->window());
        if (!view)
            return false;
        if (shownAt < 0 && event->type() == QEvent::Show && watched == view)
            shownAt = m_app.sinceSplashStart();
        if (!painted && event->type() == QEvent::Paint) {
            painted = true;
            note(view);
        }
        return false;
    }

private:
    void note(MainView* view)
    {
        auto* pages = qobject_cast<QStackedWidget*>(view->centralWidget());
        if (!pages)
            return;
        tabsLaidOut = true;
        for (int i = 0; i < pages->count(); ++i) {
            auto* tabs = pages->widget(i)->findChild<QTabWidget*>();
            tabCounts.push_back(tabs ? tabs->count() : 0);
            for (int t = 0; tabs && t < tabs->count(); ++t)
                tabsLaidOut = tabsLaidOut && tabs->widget(t)->layout();
        }
    }

    App& m_app;
};

// How much longer than due the application's thread may sleep before the
// window opens: below the 1500 ms that a second splash wait would add, so
// each bound still tells the wait that must not happen. The bounds count the
// thread's sleep only (waitedSinceRequest), not the work of making the
// window nor the wait for a processor, which a sanitizer build on a busy
// machine may stretch past any such margin.
constexpr qint64 kLoadSlackMs = 1400;

TEST(AppTest, StateKnownEarlyWaitsForTheSplashMinimumAndTheWindowSizeIsCentred)
{
    AppHarness harness;
    auto server = serve(harness, "up-to-date", 200);
    ASSERT_TRUE(server);
    ASSERT_TRUE(harness.waitLoaded());
    EXPECT_EQ(harness.states, std::vector<AppLoadingState>{AppLoadingState::UpToDate});
    EXPECT_GE(harness.loadedAt.front(), App::kSplashMinimumMs);
    ASSERT_GE(harness.requestAt, 0);
    EXPECT_LT(harness.waitedSinceRequest(),
              std::max<qint64>(App::kSplashMinimumMs - harness.requestAt, 200) + kLoadSlackMs);
    ASSERT_TRUE(harness.app().mainView());
    EXPECT_TRUE(harness.app().mainView()->isVisible());
    EXPECT_EQ(harness.app().splashScreen(), nullptr);
    EXPECT_EQ(harness.app().mainView()->windowTitle(), QApplication::applicationName());
    ASSERT_TRUE(harness.app().controller());

    // No stored geometry: the frame size within the available area, centred.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = harness.app().mainView()->size();
    EXPECT_LE(size.width(), available.width());
    EXPECT_LE(size.height(), available.height());
    EXPECT_EQ(harness.app().mainView()->pos(), available.center() - QRect(QPoint(0, 0), size).center());

    // The fonts are in: the pages' "Oswald" is Roboto Condensed.
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Oswald"))).family(), QStringLiteral("Roboto Condensed"));

    std::string geometry;
    EXPECT_FALSE(harness.settings().getString(keys::kGuiWindowGeometry, geometry));
    harness.destroy();
    ASSERT_TRUE(harness.settings().getString(keys::kGuiWindowGeometry, geometry));
    const QByteArray bytes = QByteArray::fromStdString(geometry);
    EXPECT_EQ(QByteArray::fromBase64(bytes).toBase64(), bytes);
    int runtimes = 0;
    EXPECT_TRUE(harness.settings().getInt(keys::kGuiRuntimes, runtimes));
    EXPECT_EQ(runtimes, 1);
}

// The window is made while the splash stays: it is first shown at the
// splash minimum, not before, and its first paint already has every page
// whole (their set-up ran during the splash, not after the window appeared).
TEST(AppTest, StateKnownEarlyShowsTheWindowWithEveryPageWholeAtItsFirstPaint)
{
    AppHarness harness;
    FirstPaintWatch watch(harness.app());
    auto server = serve(harness, "up-to-date");
    ASSERT_TRUE(server);
    ASSERT_TRUE(harness.waitLoaded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.painted; }, 2000));
    EXPECT_GE(watch.shownAt, App::kSplashMinimumMs);
    // Summary, trouble codes, diagnostics, monitoring, extras.
    EXPECT_EQ(watch.tabCounts, (std::vector<int>{0, 5, 5, 4, 3}));
    EXPECT_TRUE(watch.tabsLaidOut);
}

// A quit while the splash is still up, after the window was made hidden:
// that window's geometry was never the user's, and the stored one stays.
TEST(AppTest, AQuitDuringTheSplashKeepsTheStoredGeometry)
{
    AppHarness harness;
    QByteArray stored;
    {
        QMainWindow window;
        window.setGeometry(40, 50, 700, 500);
        stored = window.saveGeometry().toBase64();
    }
    harness.settings().setString(keys::kGuiWindowGeometry, stored.toStdString());
    auto server = serve(harness, "up-to-date");
    ASSERT_TRUE(server);
    ASSERT_TRUE(QTest::qWaitFor([] { return anyMainView() != nullptr; }, 6000));
    if (!harness.states.empty())
        GTEST_SKIP() << "the window was made only after the splash minimum (a very slow machine)";
    EXPECT_EQ(harness.app().mainView(), nullptr);
    EXPECT_FALSE(anyMainView()->isVisible());
    harness.destroy();
    std::string geometry;
    ASSERT_TRUE(harness.settings().getString(keys::kGuiWindowGeometry, geometry));
    EXPECT_EQ(QByteArray::fromStdString(geometry), stored);
}

TEST(AppTest, StateKnownLateOpensTheWindowAtOnceWithTheStoredGeometry)
{
    AppHarness harness;
    {
        // A geometry saved by an earlier run; read when the window is made.
        QMainWindow window;
        // Wider than the window's minimum: the offscreen screen's whole width.
        window.setGeometry(0, 30, 800, 540);
        harness.settings().setString(keys::kGuiWindowGeometry, window.saveGeometry().toBase64().toStdString());
    }
    auto server = serve(harness, "up-to-date", 2000);
    ASSERT_TRUE(server);
    ASSERT_TRUE(harness.waitLoaded());
    // At once: the splash minimum is over when the answer comes.
    ASSERT_GE(harness.requestAt, 0);
    EXPECT_GE(harness.loadedAt.front(), harness.requestAt + 1900); // the server's delay is a coarse timer
    EXPECT_LT(harness.waitedSinceRequest(), 2000 + kLoadSlackMs);
    ASSERT_TRUE(harness.app().mainView());
    EXPECT_EQ(harness.app().mainView()->size(), QSize(800, 540));
}

TEST(AppTest, NoAnswerCountsAsUpToDateAfterTheTimeOutAndALateAnswerChangesNothing)
{
    AppHarness harness;
    auto server = serve(harness, "force-update", 3500);
    ASSERT_TRUE(server);
    ASSERT_TRUE(harness.waitLoaded());
    EXPECT_EQ(harness.states, std::vector<AppLoadingState>{AppLoadingState::UpToDate});
    // The time-out runs from the moment the request was sent.
    ASSERT_GE(harness.requestAt, 0);
    // A coarse timer of 3 s may fire up to 5 % early.
    EXPECT_GE(harness.loadedAt.front(), App::kLoadingTimeoutMs * 95 / 100);
    // Ended by this time-out, not by a longer wait.
    EXPECT_LT(harness.waitedSinceRequest(), 2 * App::kLoadingTimeoutMs + kLoadSlackMs);
    ASSERT_TRUE(harness.app().mainView());
    QTest::qWait(800); // the answer comes now
    EXPECT_EQ(harness.states.size(), 1u);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(harness.app().mainView()->isVisible());
}

// A save of the settings file that failed before the window was up is shown
// on it once it is: a warning with the file and the system's reason, one box
// for one problem however often it is met.
TEST(AppTest, AFailedSettingsSaveIsShownOnTheWindowOnce)
{
    Settings store;
    const QString file = QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("obdtorvane"),
                                   QStringLiteral("OBDTorvane"))
                             .fileName();
    store.sync();
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    store.setInt("test/lost", 1);
    EXPECT_FALSE(store.sync());

    AppHarness harness;
    auto server = serve(harness, "up-to-date");
    ASSERT_TRUE(server);
    ASSERT_TRUE(harness.waitLoaded());
    ASSERT_TRUE(harness.app().mainView());
    store.setInt("test/lost", 2);
    EXPECT_FALSE(store.sync());
    QList<QMessageBox*> boxes;
    for (int n = 0; n < 50 && boxes.size() < 2; ++n) {
        QTest::qWait(10);
        boxes = harness.app().mainView()->findChildren<QMessageBox*>(QStringLiteral("settingsProblem"));
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->icon(), QMessageBox::Warning);
    EXPECT_TRUE(boxes[0]->isVisible());
    EXPECT_EQ(boxes[0]->text(), torvane::tr(TXT_Stored_settings_not_saved).arg(file, QStringLiteral("Is a directory")));
    boxes[0]->accept();
    QDir(file).removeRecursively();
    EXPECT_TRUE(store.sync());
}

// A sign-in kept in the local file for want of a keyring is told on the
// window, once, by a box that leaves the event loop running.
TEST(AppTest, ASignInKeptWithoutAKeyringIsToldOnTheWindowOnce)
{
    AppHarness harness;
    auto server = serve(harness, "up-to-date");
    ASSERT_TRUE(server);
    ASSERT_TRUE(harness.waitLoaded());
    ASSERT_TRUE(harness.app().mainView());
    auto keyring = std::make_shared<test::FakeSecretStore::State>();
    keyring->available = false;
    auto store = LocalSettings::create([keyring] { return std::make_unique<test::FakeSecretStore>(keyring); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->isRefreshTokenLoaded(); }, 5000));
    store->setRefreshToken(QStringLiteral("first"));
    store->setRefreshToken(QStringLiteral("second"));
    QList<QMessageBox*> boxes;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            boxes = harness.app().mainView()->findChildren<QMessageBox*>(QStringLiteral("noKeyring"));
            return !boxes.isEmpty() && boxes[0]->isVisible();
        },
        2000));
    // The second token's notice, were there one, was queued behind the first.
    QCoreApplication::processEvents();
    boxes = harness.app().mainView()->findChildren<QMessageBox*>(QStringLiteral("noKeyring"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->icon(), QMessageBox::Information);
    EXPECT_EQ(boxes[0]->text(), torvane::tr(TXT_account_no_keyring));
    EXPECT_NE(boxes[0]->windowModality(), Qt::ApplicationModal);
    boxes[0]->accept();
    store->setRefreshToken({});
}

// A background task that outlives the shut-down's first wait (a slow
// adapter) still finds the repositories: they go only once every task ended.
TEST(AppTest, ShutDownWaitsForEveryBackgroundTaskBeforeTheRepositoriesGo)
{
    const std::string stillRunning = "Background tasks still running at exit; waiting for them";
    obd::test::LogCapture log;
    std::atomic<int> seen{-1};
    {
        AppHarness harness;
        auto server = serve(harness, "up-to-date");
        ASSERT_TRUE(server);
        ASSERT_TRUE(harness.waitLoaded());
        std::weak_ptr<tvn::DiagnosticsRepository> repository = harness.app().controller()->diagnosticsRepository();
        std::atomic<bool> started{false};
        // The task ends only after the first wait gave up on it (however long
        // taking the window down took before), and a while later still.
        QThreadPool::globalInstance()->start([repository, &seen, &started, &log, &stillRunning] {
            started = true;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (log.count(stillRunning) == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            seen = repository.expired() ? 0 : 1;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 2000));
    }
    EXPECT_EQ(seen.load(), 1);
    EXPECT_EQ(log.count(stillRunning), 1);
}

TEST(AppTest, MandatoryUpdateSaysSoAndEndsWithoutAWindow)
{
    AppHarness harness;
    auto server = serve(harness, "force-update");
    ASSERT_TRUE(server);
    SeenBox box;
    acceptNextBox(box);
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(99); }); // safety net
    EXPECT_EQ(harness.app().exec(), 0);
    EXPECT_TRUE(box.seen);
    EXPECT_EQ(box.text, torvane::tr(TXT_Unsupported_version));
    EXPECT_EQ(box.informativeText, torvane::tr(TXT_Mandatory_app_update));
    EXPECT_TRUE(box.title.isEmpty());
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.buttons, 1);
    EXPECT_FALSE(box.hasParent);
    EXPECT_EQ(harness.app().mainView(), nullptr);
    EXPECT_EQ(anyMainView(), nullptr); // not even a hidden one
    EXPECT_TRUE(harness.app().controller());
    harness.destroy();
    std::string geometry;
    EXPECT_FALSE(harness.settings().getString(keys::kGuiWindowGeometry, geometry));
}

TEST(AppTest, DeprecatedNamesTheSystemThenOpensTheWindowAndABadGeometryIsLogged)
{
    auto settings = std::make_shared<obd::test::MemorySettings>();
    settings->setString(keys::kGuiWindowGeometry, "bm90IGEgZ2VvbWV0cnk=");
    obd::test::LogCapture log;
    AppHarness harness(settings);
    auto server = serve(harness, "deprecated");
    ASSERT_TRUE(server);
    SeenBox box;
    acceptNextBox(box);
    ASSERT_TRUE(harness.waitLoaded());
    EXPECT_EQ(harness.states, std::vector<AppLoadingState>{AppLoadingState::Deprecated});
    EXPECT_TRUE(box.seen);
    EXPECT_EQ(box.informativeText, torvane::tr(TXT_Unsupported_app_version_msg).arg(osName()));
    EXPECT_TRUE(box.informativeText.contains(osName()));
    EXPECT_FALSE(box.windowVisible); // the window comes after the box
    ASSERT_TRUE(harness.app().mainView());
    EXPECT_TRUE(harness.app().mainView()->isVisible());
    EXPECT_EQ(log.count("Failed to restore geometry"), 1);
}

// The style sheet's two colour tokens follow the theme applied at start; a
// later theme change waits for the next start: the palette, the sheet and
// the applied flag stay as they were, so no window shows two themes.
TEST(AppTest, StyleSheetTokensFollowTheThemeAppliedAtStart)
{
    setDarkThemeQuery([] { return true; }); // a dark desktop
    const struct {
        int theme;
        bool dark;
    } cases[] = {{0, true}, {2, true}, {1, false}};
    for (const auto& c : cases) {
        auto settings = std::make_shared<obd::test::MemorySettings>();
        settings->setInt(keys::kGuiTheme, c.theme);
        AppHarness harness(settings);
        ASSERT_TRUE(harness.waitResources()) << c.theme;
        EXPECT_EQ(appliedDarkTheme(), c.dark) << c.theme;
        EXPECT_EQ(qApp->styleSheet(), programStyleSheet(c.dark)) << c.theme;
        EXPECT_FALSE(qApp->styleSheet().contains(QStringLiteral("tvn-"))) << c.theme;
    }

    auto settings = std::make_shared<obd::test::MemorySettings>();
    settings->setInt(keys::kGuiTheme, 1);
    AppHarness harness(settings);
    ASSERT_TRUE(harness.waitLoaded());
    const QString sheet = qApp->styleSheet();
    const QPalette lightPalette = QApplication::palette();
    const QPalette windowPalette = harness.app().mainView()->palette();
    harness.app().controller()->guiSettings()->setTheme(2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(appliedDarkTheme());
    EXPECT_EQ(QApplication::palette(), lightPalette);
    EXPECT_EQ(harness.app().mainView()->palette(), windowPalette);
    EXPECT_EQ(qApp->styleSheet(), sheet);
    EXPECT_EQ(harness.app().controller()->guiSettings()->theme(), 2);
    setDarkThemeQuery({});
}

TEST(AppTest, UserTranslationFileFromTheCommandLine)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString first = folder.filePath(QStringLiteral("first.txt"));
    const QString second = folder.filePath(QStringLiteral("second.txt"));
    for (const auto& [path, text] :
         {std::pair{first, QByteArray("TXT_About,Erste\n")}, std::pair{second, QByteArray("TXT_About,Zweite\n")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    loadLanguage(0);
    const QString english = englishText(TXT_About);
    ASSERT_FALSE(english.isEmpty());
    const std::string missing = folder.filePath(QStringLiteral("none.txt")).toStdString();
    // A file that cannot be read is said so, on stderr and in the log.
    const std::string missingMessage =
        "Cannot read the translation file " + missing + ": No such file or directory; the built-in texts are used";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        QString about;
        std::string message;
    } cases[] = {
        {"good file", {"-tr", first.toStdString()}, QStringLiteral("Erste"), ""},
        {"twice", {"-tr", first.toStdString(), "-tr", second.toStdString()}, QStringLiteral("Erste"), ""},
        {"last argument", {"-tr"}, english, ""},
        {"missing file", {"-tr", missing}, english, missingMessage},
        {"a folder",
         {"-tr", folder.path().toStdString()},
         english,
         "Cannot read the translation file " + folder.path().toStdString() +
             ": Is a directory; the built-in texts are used"},
    };
    for (const auto& c : cases) {
        loadLanguage(0);
        obd::test::LogCapture log;
        testing::internal::CaptureStderr();
        {
            AppHarness harness(nullptr, c.arguments);
            ASSERT_TRUE(harness.waitResources()) << c.name;
            EXPECT_EQ(torvane::tr(TXT_About), c.about) << c.name;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.message.empty()) {
            EXPECT_EQ(err.find("translation file"), std::string::npos) << c.name;
        } else {
            EXPECT_NE(err.find(c.message + "\n"), std::string::npos) << c.name << ": " << err;
            EXPECT_EQ(log.count(c.message), 1) << c.name;
        }
    }
}

TEST(FindOptionTest, FirstOccurrenceWithAValue)
{
    const struct {
        std::vector<std::string> arguments;
        bool found;
        std::string value;
    } cases[] = {
        {{"obdtorvane"}, false, "unchanged"},
        {{"obdtorvane", "-tr", "de.txt"}, true, "de.txt"},
        {{"obdtorvane", "-tr", "de.txt", "-tr", "fr.txt"}, true, "de.txt"},
        {{"obdtorvane", "-tr"}, false, "unchanged"},
        {{"obdtorvane", "-tr", "-tr", "fr.txt"}, true, "-tr"},
        {{"obdtorvane", "-TR", "de.txt"}, false, "unchanged"},
        {{"-tr", "de.txt"}, true, "de.txt"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> copies = c.arguments;
        std::vector<char*> argv;
        for (auto& text : copies)
            argv.push_back(text.data());
        std::string value = "unchanged";
        EXPECT_EQ(findOption(static_cast<int>(argv.size()), argv.data(), "-tr", value), c.found) << copies.size();
        EXPECT_EQ(value, c.value);
    }
}

} // namespace
