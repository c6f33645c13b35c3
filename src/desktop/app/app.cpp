#include "app/app.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSplashScreen>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "app/applicationcontroller.h"
#include "app/appviewmodel.h"
#include "app/nokeyringbox.h"
#include "app/settingsproblembox.h"
#include "common/tracelogger.h"
#include "mainwindow/mainview.h"
#include "platform/platformhooks.h"
#include "services/account/utilities.h"
#include "services/connectivitymanager.h"
#include "services/constants.h"
#include "services/settings/guisettings.h"
#include "services/settings/localsettings.h"
#include "services/settings/settings.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/text/translationfileparser.h"
#include "ui/style/resources.h"
#include "ui/util/standardbuttons.h"
#include "ui/util/tooltipfitter.h"

namespace torvane {

namespace {

vantrel::NullDebugStream s_debug;

} // namespace

bool findOption(int argc, char** argv, const std::string& option, std::string& value)
{
    for (int i = 0; i < argc; ++i) {
        if (!argv[i] || option != argv[i])
            continue;
        s_debug << "Found option: " << option;
        if (i + 1 >= argc || !argv[i + 1])
            return false;
        value = argv[i + 1];
        return true;
    }
    return false;
}

App::App(int& argc, char** argv, std::shared_ptr<obd::ISettings> settings, const std::shared_ptr<obd::IObdTorvane>& obd)
    : QApplication(argc, argv)
    , m_settings(std::move(settings))
    , m_obd(obd)
{
    m_guiSettings = std::make_shared<GuiSettings>(m_settings);
    m_splashStart.start();
    m_splash = std::make_unique<QSplashScreen>(QPixmap(QStringLiteral(":/image/splash.png")), Qt::WindowStaysOnTopHint);
    m_loadingTimer = new QTimer(this);
    m_viewModel = std::make_shared<AppViewModel>();
    m_splash->show();
    m_guiSettings->addListener(this);

    // Qt has taken its own options out of argc and argv by now.
    const int arguments = argc;
    QTimer::singleShot(0, this, [this, arguments, argv, obd] {
        init();
        loadResources(arguments, argv, obd->settings()->language());
    });
}

App::~App()
{
    Settings::setProblemHandler({});
    LocalSettings::setNoKeyringHandler({});
    m_guiSettings->removeListener(this);
    // A window made during the splash and never shown has no geometry of
    // the user's: the stored one stays.
    if (m_mainView) {
        if (m_windowShown)
            saveWindowGeometry();
        m_mainView.reset();
    }
    // The adapter is closed and the pool's tasks are over before the
    // controller, the repositories and the library go.
    if (m_controller) {
        if (auto manager = m_controller->connectivityManager())
            manager->disconnect();
    }
    // A task still running would call into them while they are destroyed:
    // the wait has no bound (with the adapter closed, its waits end soon).
    if (!QThreadPool::globalInstance()->waitForDone(kShutdownWaitMs)) {
        LOG_ERROR << "Background tasks still running at exit; waiting for them";
        QThreadPool::globalInstance()->waitForDone();
    }
    m_splash.reset();
    m_viewModel.reset();
    m_controller.reset();
    m_guiSettings.reset();
    m_obd.reset();
    m_settings.reset();
}

void App::init()
{
    connect(m_viewModel.get(), &AppViewModel::loadingStateChanged, this, [this](AppLoadingState state) {
        m_loadingTimer->disconnect();
        m_loadingTimer->stop();
        onStateKnown(state);
    });
    connect(m_loadingTimer, &QTimer::timeout, this, [this] {
        s_debug << "Loading timeout";
        // A late answer is ignored.
        m_viewModel->disconnect();
        onStateKnown(AppLoadingState::UpToDate);
    });
    m_viewModel->fetchState();
    m_loadingTimer->setSingleShot(true);
    m_loadingTimer->setInterval(kLoadingTimeoutMs);
    m_loadingTimer->start();
}

void App::loadResources(int argc, char** argv, int language)
{
    registerApplicationFonts();
    applyTheme(m_guiSettings->theme());
    setWindowIcon(windowIcon());
    loadTranslations(argc, argv, language);
    loadStyleSheet(appliedDarkTheme());
    // No tool tip, however long or many its lines, runs past the screen.
    ToolTipFitter::install();
}

void App::loadTranslations(int argc, char** argv, int language)
{
    std::string fileName;
    if (findOption(argc, argv, "-tr", fileName)) {
        std::map<std::string, std::string> texts;
        TranslationFileParser parser;
        // A folder opens as a stream too, and reads as an empty file.
        const QFileInfo info(QString::fromLocal8Bit(fileName.c_str()));
        errno = 0;
        if (!info.isDir() && parser.parse(fileName, texts)) {
            s_debug << "Try to load user provided translations";
            loadUserTexts(texts);
            return;
        }
        const int error = info.isDir() ? EISDIR : (errno != 0 ? errno : EIO);
        const std::string message = "Cannot read the translation file " + fileName + ": " + std::strerror(error) +
                                    "; the built-in texts are used";
        std::fprintf(stderr, "%s\n", message.c_str());
        LOG_ERROR << message;
    }
    loadLanguage(language);
}

void App::loadStyleSheet(bool dark)
{
    const QString sheet = programStyleSheet(dark);
    if (sheet.isEmpty()) {
        LOG_FATAL << "Failed to open style sheet file";
        return;
    }
    setStyleSheet(sheet);
}

void App::afterSplashDelay(std::function<void()> function)
{
    const qint64 elapsed = m_splashStart.elapsed();
    const qint64 remaining = std::max<qint64>(0, kSplashMinimumMs - elapsed);
    s_debug << "Remaining " << remaining << " (consumed " << elapsed << " ms)";
    QTimer::singleShot(static_cast<int>(remaining), this, std::move(function));
}

void App::onStateKnown(AppLoadingState state)
{
    // The splash stays up for its minimum anyway: the controller and the
    // window are made meanwhile, on the next turn (outside the answer's
    // handler), and the pages' deferred set-up runs while the splash shows
    // rather than between the minimum and the window's first paint. The
    // window is made only once the state is known: it loads the signed-in
    // user, which must not race the sign-in's renewal that an up-to-date
    // state waits for, and a mandatory update makes no window at all.
    if (m_splashStart.elapsed() < kSplashMinimumMs)
        QTimer::singleShot(0, this, [this, state] { prepare(state); });
    afterSplashDelay([this, state] { onLoaded(state); });
}

void App::prepare(AppLoadingState state)
{
    if (!m_controller)
        m_controller = std::make_shared<ApplicationController>(m_obd, m_settings, m_guiSettings);
    // A mandatory update ends the program without a window.
    if (state == AppLoadingState::ForceUpdate || m_mainView)
        return;
    m_mainView = std::make_unique<MainView>(m_controller);
    // What showing would do first, done now while nothing waits for it: the
    // style sheet applied to every widget the window has so far. The pages'
    // deferred set-up runs after it, as it would after the show.
    m_mainView->ensurePolished();
    settleMainWindow(-1, 0);
}

void App::settleMainWindow(int objects, int turns)
{
    QTimer::singleShot(0, this, [this, objects, turns] {
        if (!m_mainView || m_geometryRestored)
            return;
        // Each turn of the pages' set-up makes widgets: once a turn made
        // none, the window is whole.
        const int now = static_cast<int>(m_mainView->findChildren<QObject*>().size());
        if (now != objects && turns < kSettleTurns) {
            settleMainWindow(now, turns + 1);
            return;
        }
        // Sized and laid out at the size it will be shown at, so that the
        // show has little left to compute.
        restoreWindowGeometry();
        if (QLayout* layout = m_mainView->layout())
            layout->activate();
    });
}

void App::onLoaded(AppLoadingState state)
{
    s_debug << "Got state " << static_cast<int>(state);
    prepare(state);
    m_loaded = true;
    switch (state) {
    case AppLoadingState::Deprecated:
        m_splash->close();
        showUpdateMessage(torvane::tr(TXT_Unsupported_app_version_msg).arg(osName()));
        showMainWindow();
        break;
    case AppLoadingState::ForceUpdate:
        m_splash->close();
        showUpdateMessage(torvane::tr(TXT_Mandatory_app_update));
        QCoreApplication::exit(0);
        break;
    case AppLoadingState::UpdateAvailable:
        m_splash->close();
        showUpdateMessage(torvane::tr(TXT_Recommended_app_update));
        showMainWindow();
        break;
    case AppLoadingState::UpToDate:
        showMainWindow();
        m_splash->finish(m_mainView.get());
        break;
    default:
        // A program left running without a window could never be ended by
        // its user: go on as up to date.
        LOG_ERROR << "Unknown state";
        showMainWindow();
        m_splash->finish(m_mainView.get());
        break;
    }
    m_splash.reset();
    emit loaded(state);
}

void App::showUpdateMessage(const QString& informativeText)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Information);
    box.setText(torvane::tr(TXT_Unsupported_version));
    box.setInformativeText(informativeText);
    box.setStandardButtons(QMessageBox::Ok);
    nameStandardButtons(box);
    box.exec();
}

void App::showMainWindow()
{
    if (!m_geometryRestored)
        restoreWindowGeometry();
    m_mainView->show();
    m_windowShown = true;
    // Problems of the settings file are met on any thread, some before the
    // window was up: each is shown here, on the application's thread.
    Settings::setProblemHandler([this](const SettingsProblem& problem) {
        QMetaObject::invokeMethod(
            this, [this, problem] { showSettingsProblem(problem); }, Qt::QueuedConnection);
    });
    // So is a sign-in kept in the local file for want of a keyring.
    LocalSettings::setNoKeyringHandler([this] {
        QMetaObject::invokeMethod(
            this, [this] { showNoKeyringNotice(); }, Qt::QueuedConnection);
    });
}

void App::showSettingsProblem(const SettingsProblem& problem)
{
    QMessageBox* box = createSettingsProblemBox(problem, m_mainView.get());
    // Not modal: a save that fails again while one is up adds no other box.
    for (QMessageBox* shown : m_mainView->findChildren<QMessageBox*>(box->objectName())) {
        if (shown != box && shown->text() == box->text()) {
            delete box;
            return;
        }
    }
    box->open();
}

void App::showNoKeyringNotice()
{
    // Shown without waiting: it may come while a sign-in dialog is still up.
    createNoKeyringBox(m_mainView.get())->open();
}

void App::restoreWindowGeometry()
{
    m_geometryRestored = true;
    std::string stored;
    if (m_settings->getString(keys::kGuiWindowGeometry, stored)) {
        const QByteArray geometry = QByteArray::fromBase64(QByteArray::fromStdString(stored));
        if (!m_mainView->restoreGeometry(geometry))
            LOG_ERROR << "Failed to restore geometry";
        return;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The window's layout will not let it be smaller than its pages need:
    // centre it at the size it will have.
    const QSize size = m_mainView->frameSize().expandedTo(m_mainView->minimumSizeHint()).boundedTo(available.size());
    m_mainView->resize(size);
    m_mainView->move(available.center() - QRect(QPoint(0, 0), size).center());
}

void App::saveWindowGeometry()
{
    m_settings->setString(keys::kGuiWindowGeometry, m_mainView->saveGeometry().toBase64().toStdString());
}

void App::onEvent(const GuiSettingsEvent& event)
{
    // A new theme takes effect at the next start, as the preferences say: the
    // palette, the style sheet and the pages' own colours are all chosen at
    // start, and changing only some of them now would leave a window in two
    // themes at once.
    if (event == GuiSettingsEvent::ThemeChanged)
        s_debug << "Theme " << m_guiSettings->theme() << " applies at the next start";
}

} // namespace torvane
