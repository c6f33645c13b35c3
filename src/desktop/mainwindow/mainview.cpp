/*
 * Builds the main window and keeps it in step with the connection, the account and the vehicle
 * manager. The constructor sets up menus, side bar, status bar and pages, then leaves the view
 * model to init on a later event-loop turn; until then m_viewModel is null, and handlers that may
 * run early test it. From there the model's signals drive the labels, the actions and the account
 * menu, while menu entries and buttons call the controller or open dialogs. The enabled state of
 * the close-connection action doubles as the record that a link is open, which closeEvent reads.
 */
#include "mainwindow/mainview.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QSignalMapper>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyleHints>
#include <QTimer>
#include <QToolBar>

#include "common/tracelogger.h"
#include "mainwindow/dialognavigator.h"
#include "mainwindow/dialogs.h"
#include "obd/services/iconnectionservice.h"
#include "pages/about/aboutview.h"
#include "pages/account/loginselectionview.h"
#include "pages/account/webloginview.h"
#include "pages/connection/connectionoptionsview.h"
#include "pages/connection/connectionstatusview.h"
#include "pages/diagnostics/diagnosticsview.h"
#include "pages/livedata/monitorview.h"
#include "pages/summary/summaryview.h"
#include "pages/troublecodes/troublecodepage.h"
#include "pages/troubleshoot/troubleshootview.h"
#include "pages/vehicles/vehiclesettingsview.h"
#include "platform/platformhooks.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/weblinks.h"
#include "tvn/obdservices.h"
#include "ui/style/tint.h"
#include "ui/util/standardbuttons.h"
#include "ui/widgets/titledmessagebox.h"

namespace torvane {

namespace {

template <typename D>
void showOwnDialog(D* dialog)
{
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->show();
}

// A text with the closing mark the English text lacks: some translations
// carry it already, and it is not doubled.
QString endingWith(const QString& text, QLatin1Char mark)
{
    // Only the last character is compared: with '?', "Quit" becomes "Quit?" and "Quit?" stays as
    // it is, while "Quit? " with a trailing space would get a second mark.
    return text.endsWith(mark) ? text : text + mark;
}

// Builds the box without showing it. The caller owns the result even though it has a parent:
// deleting it first also takes it out of the parent's child list.
QMessageBox* createQuestion(QWidget* parent, const QString& title, const QString& text, const QString& yes,
                            const QString& cancel)
{
    // The titles (the quit question's in Italian and Swedish) run longer
    // than the texts below them.
    auto* box = new TitledMessageBox(parent);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(title);
    box->setText(text);
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
    // The labels change but the button identities stay, so callers compare the result of exec with
    // Yes whatever the language. The buttons exist only after setStandardButtons.
    box->button(QMessageBox::Yes)->setText(yes);
    box->button(QMessageBox::Cancel)->setText(cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    return box;
}

} // namespace

QMessageBox* createCloseQuestion(QWidget* parent)
{
    return createQuestion(parent, endingWith(torvane::tr(TXT_The_connection_is_still_open), QLatin1Char('!')),
                          endingWith(torvane::tr(TXT_Are_you_sure_you_want_to_close_the_application), QLatin1Char('?')),
                          torvane::tr(TXT_Yes), torvane::tr(TXT_No));
}

MainView::MainView(const std::shared_ptr<IApplicationController>& controller)
    : QMainWindow(nullptr)
    , m_controller(controller)
    , m_navigator(new DialogNavigator(controller, this))
    , m_pageMapper(new QSignalMapper(this))
    , m_pageGroup(new QActionGroup(this))
    , m_toolBar(new QToolBar(this))
    , m_pages(new QStackedWidget(this))
    , m_connectionStatus(nullptr)
    , m_interfaceStatus(nullptr)
    , m_protocolStatus(nullptr)
    , m_openConnectionAction(new QAction(torvane::tr(TXT_Open_connection), this))
    , m_closeConnectionAction(new QAction(torvane::tr(TXT_Close_connection), this))
    , m_connectionDetailsAction(new QAction(torvane::tr(TXT_Connection_details), this))
    , m_reconnectButton(new QPushButton(torvane::tr(TXT_Retry_connection), this))
{
    setWindowTitle(QCoreApplication::applicationName());
    setCentralWidget(m_pages);
    createMenus();

    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &MainView::reconnect);

    connect(m_pageMapper, &QSignalMapper::mappedInt, m_pages, &QStackedWidget::setCurrentIndex);

    if (IVehicleManager* vehicles = m_controller->vehicleManager())
        vehicles->addListener(this);

    createToolBar();
    createStatusBar();
    createPages();

    // A zero timer fires once control is back in the event loop, after the constructor has
    // finished.
    QTimer::singleShot(0, this, &MainView::init);
}

// The order matters: first no more vehicle events, then the navigator, then this window's hold on
// the model, all while the labels and actions are still alive.
MainView::~MainView()
{
    if (IVehicleManager* vehicles = m_controller->vehicleManager())
        vehicles->removeListener(this);
    delete m_navigator;
    // The pages are children and go later, in the base class; the null pointer is what the summary
    // page's handler and onVehicleUnknown test.
    m_navigator = nullptr;
    m_viewModel.reset();
    // The status labels are members but live in the status bar: take them out
    // before the members go so the bar does not delete them a second time.
    for (StatusLabel* label : {&m_connectionStatus, &m_interfaceStatus, &m_protocolStatus})
        label->setParent(nullptr);
}

void MainView::createToolBar()
{
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Five entries fit the side bar down to a 420-pixel window.
    m_toolBar->setIconSize(QSize(32, 32));
    addToolBar(Qt::LeftToolBarArea, m_toolBar);
    // Without this, QMainWindow's own context menu would let the user hide the side bar.
    setContextMenuPolicy(Qt::NoContextMenu);
}

void MainView::createStatusBar()
{
    struct Row {
        StatusLabel* label;
        int title;
        int minimumWidth;
        bool colorVisible;
    };
    // One row per label: a minimum width of 0 leaves the width to the label, and only the
    // connection label shows a colour.
    const Row rows[] = {
        {&m_connectionStatus, TXT_Connection, 150, true},
        {&m_interfaceStatus, TXT_Interface, 150, false},
        {&m_protocolStatus, TXT_Protocol, 0, false},
    };
    for (const Row& row : rows) {
        row.label->setTitle(torvane::tr(row.title) + QLatin1Char(':'));
        row.label->setText(torvane::tr(TXT_NA));
        if (row.minimumWidth > 0)
            row.label->setMinimumWidth(row.minimumWidth);
        if (row.colorVisible)
            row.label->setColorVisible(true);
        statusBar()->addWidget(row.label, 0);
    }
    m_reconnectButton->setObjectName(QStringLiteral("reconnectButton"));
    m_reconnectButton->hide();
    connect(m_reconnectButton, &QPushButton::clicked, this, &MainView::reconnect);
    statusBar()->addWidget(m_reconnectButton, 0);
    statusBar()->show();
}

void MainView::createPages()
{
    QFont font(QStringLiteral("Roboto"));
    font.setStyleName(QStringLiteral("Regular"));
    // The flag speaks of the icons, not the theme: a dark theme gives true and so white icons.
    const bool light = appliedDarkTheme();
    IApplicationController* context = m_controller.get();
    auto* summary = new SummaryView(context, this);
    connect(summary, &SummaryView::connectionRequested, this, [this] {
        if (m_navigator)
            m_navigator->openConnection();
    });
    addPage(light, QStringLiteral(":/image/icon-summary.png"), torvane::tr(TXT_Summary), font, summary);
    addPage(light, QStringLiteral(":/image/icon-trouble_codes.png"), torvane::tr(TXT_Trouble_Codes), font,
            new TroubleCodePage(context, this));
    addPage(light, QStringLiteral(":/image/icon-diagnostics.png"), torvane::tr(TXT_Diagnostics), font,
            new DiagnosticsView(context, this));
    addPage(light, QStringLiteral(":/image/icon-monitoring.png"), torvane::tr(TXT_Monitoring), font,
            new MonitorView(context, this));
    addPage(light, QStringLiteral(":/image/icon-extras.png"), torvane::tr(TXT_Extras), font,
            new TroubleshootView(context, this));
    m_pages->setCurrentIndex(0);
}

// Adds one entry to the side bar and its page to the stack, tied by index. The index is the
// stack's count before the page goes in: the first page finds 0, gets mapping 0 and is checked;
// the second finds 1 and starts unchecked. Calling addWidget earlier would shift each mapping by
// one.
void MainView::addPage(bool light, const QString& iconPath, const QString& title, const QFont& font, QWidget* page)
{
    auto* action = new QAction(tintedIcon(iconPath, light), title.toUpper(), this);
    action->setFont(font);
    // The side bar marks the page shown.
    action->setCheckable(true);
    action->setChecked(m_pages->count() == 0);
    m_pageGroup->addAction(action);
    m_pageMapper->setMapping(action, m_pages->count());
    // The overload without arguments looks up the sender, so the action itself has to be the one
    // connected.
    connect(action, &QAction::triggered, m_pageMapper, qOverload<>(&QSignalMapper::map));
    m_pages->addWidget(page);
    m_toolBar->addAction(action);
}

QIcon MainView::tintedIcon(const QString& path, bool light)
{
    return QIcon(tintedPixmap(path, light ? QColor(255, 255, 255) : QColor(0, 0, 0)));
}

void MainView::createMenus()
{
    const QString amp = QStringLiteral("&");
    QMenu* file = menuBar()->addMenu(amp + torvane::tr(TXT_File));
    QMenu* edit = menuBar()->addMenu(amp + torvane::tr(TXT_Edit));
    m_accountMenu = menuBar()->addMenu(amp + torvane::tr(TXT_Account));
    QMenu* help = menuBar()->addMenu(amp + torvane::tr(TXT_Help));

    // Never a key a text widget binds: Ctrl+C must stay copy in the console
    // and the data log.
    m_openConnectionAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+O"), QKeySequence::NativeText));
    connect(m_openConnectionAction, &QAction::triggered, this, &MainView::openConnectionOptions);
    file->addAction(m_openConnectionAction);
    m_closeConnectionAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+D"), QKeySequence::NativeText));
    // Off until updateConnectionActions sees a connection. closeEvent reads this state too, so
    // enabling it elsewhere would also bring up the closing question.
    m_closeConnectionAction->setEnabled(false);
    connect(m_closeConnectionAction, &QAction::triggered, this, [this] { m_controller->disconnect(); });
    file->addAction(m_closeConnectionAction);
    file->addSeparator();
    m_connectionDetailsAction->setEnabled(false);
    connect(m_connectionDetailsAction, &QAction::triggered, this, [] { showDialog(DialogType::ConnectionInfo); });
    file->addAction(m_connectionDetailsAction);
    file->addSeparator();
    QAction* quit = file->addAction(amp + torvane::tr(TXT_Quit));
    quit->setStatusTip(torvane::tr(TXT_Exit_the_application));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q"), QKeySequence::NativeText));
    // Quit goes through close(), so closeEvent gets to ask as it does for the title bar's button.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    connect(edit->addAction(torvane::tr(TXT_Preferences)), &QAction::triggered, this,
            [] { showDialog(DialogType::Preferences); });
    connect(edit->addAction(torvane::tr(TXT_Vehicle_profiles)), &QAction::triggered, this,
            &MainView::openVehicleProfiles);

    fillAccountMenu(false);

    const QString name = QCoreApplication::applicationName();
    connect(help->addAction(name + QLatin1Char(' ') + torvane::tr(TXT_Website)), &QAction::triggered, this,
            [] { openWebPage(WebPage::Home); });
    connect(help->addAction(torvane::tr(TXT_Check_for_updates)), &QAction::triggered, this,
            [] { showDialog(DialogType::CheckUpdate); });
    help->addSeparator();
    connect(help->addAction(torvane::tr(TXT_About) + QLatin1Char(' ') + name), &QAction::triggered, this,
            &MainView::openAbout);
}

// Only appends entries, so a menu already filled has to be cleared first, as onUserDetailsChanged
// does. Signed out there is one entry to log in; signed in there are log out and remove account.
void MainView::fillAccountMenu(bool signedIn)
{
    if (!signedIn) {
        connect(m_accountMenu->addAction(torvane::tr(TXT_Action_log_in)), &QAction::triggered, this,
                &MainView::openLoginSelection);
        return;
    }
    connect(m_accountMenu->addAction(torvane::tr(TXT_Action_log_out)), &QAction::triggered, this, [this] {
        // The question runs its own event loop, so the model is tested after the answer, right
        // before its use.
        if (confirmLogout() && m_viewModel)
            m_viewModel->logout();
    });
    connect(m_accountMenu->addAction(torvane::tr(TXT_Action_remove_account)), &QAction::triggered, this, [this] {
        if (confirmRemoveAccount() && m_viewModel)
            m_viewModel->removeAccount();
    });
}

void MainView::openLoginSelection()
{
    if (auto* view = qobject_cast<LoginSelectionView*>(showDialog(DialogType::LoginSelection)))
        view->showCancelButton();
}

void MainView::openConnectionOptions()
{
    // Taken from the navigator rather than made here, so that a connect request leads on to
    // openConnection.
    showOwnDialog(m_navigator->newConnectionOptions(this));
}

void MainView::openConnectionStatus()
{
    showOwnDialog(new ConnectionStatusView(m_controller.get(), this));
}

void MainView::openVehicleProfiles()
{
    showOwnDialog(new VehicleSettingsView(m_controller.get(), this));
}

void MainView::openAbout()
{
    showOwnDialog(new AboutView(m_controller.get(), this));
}

bool MainView::askQuestion(const QString& title, const QString& text, const QString& yes, const QString& cancel)
{
    // The box has a parent, yet the unique_ptr deletes it right after the answer; otherwise one
    // box per question would pile up until the window goes.
    std::unique_ptr<QMessageBox> box(createQuestion(this, title, text, yes, cancel));
    return box->exec() == QMessageBox::Yes;
}

bool MainView::confirmClose()
{
    std::unique_ptr<QMessageBox> box(createCloseQuestion(this));
    return box->exec() == QMessageBox::Yes;
}

bool MainView::confirmLogout()
{
    return askQuestion(torvane::tr(TXT_Log_out), torvane::tr(TXT_Log_out_confirmation), torvane::tr(TXT_Action_yes),
                       torvane::tr(TXT_Action_no_cancel));
}

bool MainView::confirmRemoveAccount()
{
    return askQuestion(torvane::tr(TXT_Remove_account), torvane::tr(TXT_Remove_account_confirmation),
                       torvane::tr(TXT_Action_yes), torvane::tr(TXT_Action_no_cancel));
}

// Serves both Ctrl+R and the retry button. The old link is dropped before anything else; then a
// configured method goes straight to the status dialog, while missing settings, or a call before
// init has made the model, lead to the options.
void MainView::reconnect()
{
    m_controller->disconnect();
    if (m_viewModel && m_viewModel->isConfigured())
        openConnectionStatus();
    else
        openConnectionOptions();
}

// Runs once, from the constructor's timer. The window is the receiver of each connection, so they
// end with it even if the model lives on elsewhere.
void MainView::init()
{
    auto service = tvn::GetConnectionService(m_controller->obd());
    m_viewModel = std::make_shared<MainViewModel>(m_controller->connectivityManager(), std::move(service));
    MainViewModel* model = m_viewModel.get();
    connect(model, &MainViewModel::busy, this,
            [this](bool busy) { updateConnectionActions(busy, m_viewModel && m_viewModel->isConnected()); });
    connect(model, &MainViewModel::connectionUpdated, this, &MainView::setConnectionStatus);
    connect(model, &MainViewModel::connectionProblem, this, &MainView::setConnectionProblem);
    connect(model, &MainViewModel::userDetailsChanged, this, &MainView::onUserDetailsChanged);
    connect(model, &MainViewModel::logoutActionChanged, this, &MainView::onLogoutAction);
    connect(model, &MainViewModel::removeActionChanged, this, &MainView::onRemoveAction);
}

// Recomputes the three actions and, without a connection, the labels. Idle and connected: close
// and details on, open off. Idle and not connected: only open on. Busy: all three off, so that
// menu entry cannot start a second attempt.
void MainView::updateConnectionActions(bool busy, bool connected)
{
    m_openConnectionAction->setEnabled(!busy && !connected);
    m_closeConnectionAction->setEnabled(!busy && connected);
    m_connectionDetailsAction->setEnabled(!busy && connected);
    if (connected)
        return;
    const QString na = torvane::tr(TXT_NA);
    m_interfaceStatus.setText(na);
    m_protocolStatus.setText(na);
    // A lost link says so until the next attempt.
    if (!m_connectionProblem.isEmpty() && !busy) {
        m_connectionStatus.setText(m_connectionProblem);
        m_connectionStatus.setColor(QColor(255, 0, 0));
        return;
    }
    // Reached with no problem stored, or during a new attempt, which hides the old problem's text
    // without clearing it.
    m_connectionStatus.setText(na);
    m_connectionStatus.resetColor();
}

void MainView::setConnectionStatus(const MainViewItemViewModel& model)
{
    m_connectionStatus.setText(model.connectionText);
    m_connectionStatus.setColor(model.connectionColor);
    m_interfaceStatus.setText(model.interfaceText);
    m_protocolStatus.setText(model.protocolText);
}

// Called with the text of a problem, or with an empty one to clear it. The text is stored because
// updateConnectionActions rewrites the label later and needs it again.
void MainView::setConnectionProblem(const QString& text)
{
    m_connectionProblem = text;
    m_reconnectButton->setVisible(!text.isEmpty());
    // The problem needs the status bar's width, even in a small window; the
    // adapter's and protocol's values say nothing current meanwhile.
    m_interfaceStatus.setVisible(text.isEmpty());
    m_protocolStatus.setVisible(text.isEmpty());
    if (text.isEmpty())
        return;
    m_connectionStatus.setText(text);
    m_connectionStatus.setColor(QColor(255, 0, 0));
}

void MainView::onUserDetailsChanged()
{
    setWindowTitle(QCoreApplication::applicationName());
    // clear() also deletes the actions the menu owns, and their connections with them, so
    // refilling leaves no duplicates.
    m_accountMenu->clear();
    fillAccountMenu(m_viewModel && m_viewModel->isSignedIn());
}

void MainView::showFailure(const QString& message)
{
    QMessageBox box(this);
    box.setIcon(QMessageBox::Information);
    box.setText(torvane::tr(TXT_Error_operation_failed));
    // The message comes from the server: never read it as rich text.
    box.setInformativeText(message);
    // The informative text sits in a label of its own, found by the object name Qt gives it, so
    // that label's format is set too. setInformativeText creates it, so the search has to come
    // afterwards, and the null test covers the case that it is not there.
    box.setTextFormat(Qt::PlainText);
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    box.setStandardButtons(QMessageBox::Ok);
    nameStandardButtons(box);
    box.exec();
}

// The concrete type of the action carries the outcome. Success needs no message; failure shows its
// text; anything else, a null pointer included, is only logged.
void MainView::onLogoutAction(const std::shared_ptr<MainViewModel::LogoutAction>& action)
{
    if (std::dynamic_pointer_cast<MainViewModel::LogoutSuccess>(action))
        return;
    if (auto failure = std::dynamic_pointer_cast<MainViewModel::LogoutFailure>(action)) {
        showFailure(failure->message);
        return;
    }
    LOG_ERROR << "Unknown action";
}

void MainView::onRemoveAction(const std::shared_ptr<MainViewModel::RemoveAction>& action)
{
    if (std::dynamic_pointer_cast<MainViewModel::RemoveSuccess>(action))
        return;
    if (auto failure = std::dynamic_pointer_cast<MainViewModel::RemoveFailure>(action)) {
        showFailure(failure->message);
        return;
    }
    LOG_ERROR << "Unknown action";
}

void MainView::onEvent(const VehicleManagerEvent& event)
{
    if (event != VehicleUnknown)
        return;
    // The vehicle manager notifies under its listener lock: the question and
    // the selection open dialogs with their own event loops, so they run on a
    // later turn, outside that lock.
    QMetaObject::invokeMethod(this, &MainView::onVehicleUnknown, Qt::QueuedConnection);
}

// Picks the follow-up for an unknown vehicle. A stored "new_vehicle" entry with a VIN leads to the
// offer of a profile; no entry, or one with an empty VIN, leads to the vehicle selection. Time has
// passed since the event, so manager and navigator are tested here.
void MainView::onVehicleUnknown()
{
    IVehicleManager* vehicles = m_controller->vehicleManager();
    if (!vehicles || !m_navigator)
        return;
    const auto vehicle = vehicles->getVehicle("new_vehicle");
    if (vehicle && !vehicle->vin().empty())
        m_navigator->askCreateVehicleProfile();
    else
        m_navigator->showVehicleSelection();
}

// With the close-connection action disabled, meaning not connected or busy, the window closes at
// once. Otherwise the answer decides: Yes disconnects before the close is accepted, anything else
// ignores the event and the window stays open with its connection.
void MainView::closeEvent(QCloseEvent* event)
{
    if (!m_closeConnectionAction->isEnabled()) {
        event->accept();
        return;
    }
    if (confirmClose()) {
        m_controller->disconnect();
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace torvane
