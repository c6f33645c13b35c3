#pragma once

#include <QMainWindow>

#include <memory>

#include "common/eventproducer.h"
#include "mainwindow/mainviewitemviewmodel.h"
#include "mainwindow/mainviewmodel.h"
#include "services/vehicles/ivehiclemanager.h"
#include "ui/widgets/statuslabel.h"

class QAction;
class QIcon;
class QMenu;
class QPushButton;
class QActionGroup;
class QMessageBox;
class QSignalMapper;
class QStackedWidget;
class QToolBar;

namespace torvane {

class DialogNavigator;
class IApplicationController;

// The question before the window closes while connected (Yes closes), built
// and not yet shown; the caller owns it.
QMessageBox* createCloseQuestion(QWidget* parent);

// The program's one top-level window: the page buttons on the left, the
// pages, the menus, the status bar of the connection and the question before
// closing while connected. Its state comes from MainViewModel, made on the
// first event-loop turn. GUI thread only.
class MainView : public QMainWindow, public vantrel::IEventListener<VehicleManagerEvent> {
    Q_OBJECT
public:
    explicit MainView(const std::shared_ptr<IApplicationController>& controller);
    ~MainView() override;

    void onEvent(const VehicleManagerEvent& event) override;

    // The page icon from the resource path, painted white (dark scheme) or black.
    static QIcon tintedIcon(const QString& path, bool light);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createToolBar();
    void createStatusBar();
    void createPages();
    void addPage(bool light, const QString& iconPath, const QString& title, const QFont& font, QWidget* page);
    void createMenus();
    void fillAccountMenu(bool signedIn);
    void openConnectionOptions();
    void openConnectionStatus();
    void openVehicleProfiles();
    void openAbout();
    void openLoginSelection();
    bool confirmClose();
    bool confirmLogout();
    bool confirmRemoveAccount();
    bool askQuestion(const QString& title, const QString& text, const QString& yes, const QString& cancel);
    void reconnect();
    void init();
    void updateConnectionActions(bool busy, bool connected);
    void setConnectionStatus(const MainViewItemViewModel& model);
    void setConnectionProblem(const QString& text);
    void onUserDetailsChanged();
    void onLogoutAction(const std::shared_ptr<MainViewModel::LogoutAction>& action);
    void onRemoveAction(const std::shared_ptr<MainViewModel::RemoveAction>& action);
    void showFailure(const QString& message);
    void onVehicleUnknown();

    std::shared_ptr<IApplicationController> m_controller;
    DialogNavigator* m_navigator;
    QSignalMapper* m_pageMapper;
    // The side bar's page entries: one checked, the page shown.
    QActionGroup* m_pageGroup;
    QToolBar* m_toolBar;
    QStackedWidget* m_pages;
    StatusLabel m_connectionStatus;
    StatusLabel m_interfaceStatus;
    StatusLabel m_protocolStatus;
    QAction* m_openConnectionAction;
    QAction* m_closeConnectionAction;
    QAction* m_connectionDetailsAction;
    // In the status bar while the adapter does not answer or the link is lost.
    QPushButton* m_reconnectButton;
    // What went wrong with the connection; empty when nothing did.
    QString m_connectionProblem;
    QMenu* m_accountMenu = nullptr;
    std::shared_ptr<MainViewModel> m_viewModel;
};

} // namespace torvane
