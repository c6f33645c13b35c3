#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <string>

#include "app/apploadingstate.h"
#include "common/eventproducer.h"
#include "obd/services/iobdtorvane.h"
#include "obd/services/isettings.h"
#include "services/settings/iguisettings.h"

class QSplashScreen;
class QTimer;

namespace torvane {

struct SettingsProblem;
class AppViewModel;
class ApplicationController;
class GuiSettings;
class MainView;

// Finds an option on the command line: the first entry of argv (the program
// path included) equal to the option. False when there is none or it is the
// last entry; otherwise value becomes the entry after it.
bool findOption(int argc, char** argv, const std::string& option, std::string& value);

// The program's application object. Shows the splash screen; on the event
// loop's first turn asks for the loading state (at most 3000 ms) and loads
// fonts, theme, icon, texts and the style sheet. Once the state is known,
// makes the application controller and, unless an update is mandatory, the
// main window, hidden: while the splash still has to stay up, its pages set
// themselves up meanwhile. Once the splash has been up for 1500 ms, the
// window is shown (after the update message, where the state has one).
// Saves the geometry of a window that was shown and, before the controller
// goes, closes the adapter connection and waits for every pool task to end
// (a wait longer than 5 s is logged). GUI thread only.
class App : public QApplication, public vantrel::IEventListener<GuiSettingsEvent> {
    Q_OBJECT
public:
    static constexpr int kLoadingTimeoutMs = 3000;
    static constexpr int kSplashMinimumMs = 1500;
    // How long shut-down waits for the pool's tasks before it logs that it
    // still waits.
    static constexpr int kShutdownWaitMs = 5000;
    // At most this many event-loop turns are waited for the pages' set-up
    // before the hidden window is laid out.
    static constexpr int kSettleTurns = 8;

    App(int& argc, char** argv, std::shared_ptr<obd::ISettings> settings, const std::shared_ptr<obd::IObdTorvane>& obd);
    ~App() override;

    void onEvent(const GuiSettingsEvent& event) override;

    // The controller and the main window once loading is over (empty before,
    // and the window also after a mandatory update).
    std::shared_ptr<ApplicationController> controller() const { return m_loaded ? m_controller : nullptr; }
    MainView* mainView() const { return m_loaded ? m_mainView.get() : nullptr; }
    QSplashScreen* splashScreen() const { return m_splash.get(); }
    // Milliseconds since the splash screen was made.
    qint64 sinceSplashStart() const { return m_splashStart.elapsed(); }

signals:
    // The loading state has been handled (the window is up, unless the state
    // ends the program).
    void loaded(torvane::AppLoadingState state);

private:
    void init();
    void loadResources(int argc, char** argv, int language);
    void loadTranslations(int argc, char** argv, int language);
    void loadStyleSheet(bool dark);
    void afterSplashDelay(std::function<void()> function);
    // The state is known: prepares what the state needs while the splash
    // stays, then hands over to onLoaded after the splash minimum.
    void onStateKnown(AppLoadingState state);
    // Makes the controller and, where the state opens a window, the main
    // window, hidden; each once.
    void prepare(AppLoadingState state);
    // Once the pages' deferred set-up is over (no new objects for a turn,
    // at most kSettleTurns turns), restores the hidden window's geometry and
    // lays it out.
    void settleMainWindow(int objects, int turns);
    void onLoaded(AppLoadingState state);
    void showUpdateMessage(const QString& informativeText);
    void showMainWindow();
    // Tells the user of a damaged settings file or a failed save.
    void showSettingsProblem(const SettingsProblem& problem);
    void showNoKeyringNotice();
    void restoreWindowGeometry();
    void saveWindowGeometry();

    std::shared_ptr<obd::ISettings> m_settings;
    std::shared_ptr<obd::IObdTorvane> m_obd;
    std::shared_ptr<GuiSettings> m_guiSettings;
    std::shared_ptr<ApplicationController> m_controller;
    QElapsedTimer m_splashStart;
    std::unique_ptr<QSplashScreen> m_splash;
    QTimer* m_loadingTimer = nullptr;
    std::shared_ptr<AppViewModel> m_viewModel;
    // Made hidden while the splash stays; shown by onLoaded.
    std::unique_ptr<MainView> m_mainView;
    // onLoaded has run: the controller and the window are handed out.
    bool m_loaded = false;
    // The window has been shown: only then is its geometry the user's.
    bool m_windowShown = false;
    bool m_geometryRestored = false;
};

} // namespace torvane
