#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "app/apploadingstate.h"

namespace torvane {

class AppRouter;
class AuthController;
struct Error;

// Decides once per start in which state the program may start: asks the web
// service for this version's life cycle and, when the program is up to date,
// first renews the user's sign-in. Reports with exactly one emission of
// loadingStateChanged; every failure is logged and reported as UpToDate, so
// a missing network never keeps the user out. A request that never completes
// emits nothing (the application object has its own time-out).
//
// Always made with std::make_shared: the asynchronous callbacks hold weak
// references, and one that arrives after the view model is gone is ignored.
// GUI thread only.
class AppViewModel : public QObject, public std::enable_shared_from_this<AppViewModel> {
    Q_OBJECT
public:
    AppViewModel();
    ~AppViewModel() override;

    // Starts the determination and returns at once.
    void fetchState();

signals:
    void loadingStateChanged(torvane::AppLoadingState state);

private:
    void login();
    void handleState(AppLoadingState state, const QString& latestVersion);
    void handleError(const std::shared_ptr<Error>& error);

    std::unique_ptr<AppRouter> m_router;
    std::shared_ptr<AuthController> m_authController;
};

} // namespace torvane
