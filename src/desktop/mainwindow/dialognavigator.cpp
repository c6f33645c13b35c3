/*
 * Decides which connection or vehicle dialog to open and builds it for the main window. The
 * constructor also publishes the parent and the controller as the shared dialog context and
 * registers the opener that turns a plain number into a dialog. Connecting can pass through
 * several dialogs: openConnection falls back to the options while nothing is configured, and the
 * options' connect request leads back into openConnection, which shows the status dialog once the
 * settings are there.
 */
#include "mainwindow/dialognavigator.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>

#include "mainwindow/dialogs.h"
#include "pages/account/loginselectionview.h"
#include "pages/account/webloginview.h"
#include "pages/connection/connectionoptionsview.h"
#include "pages/connection/connectionstatusview.h"
#include "pages/vehicles/newvehicleview.h"
#include "pages/vehicles/vehicleselectionview.h"
#include "services/connectivitymanager.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/ivehiclemanager.h"
#include "ui/util/dialogopener.h"

namespace torvane {

namespace {

// Shows the dialog without waiting; it deletes itself once finished.
void showOwnedDialog(QDialog* dialog)
{
    // The finished signal comes from the dialog's own code, so the deletion is left to the event
    // loop instead of happening under the running call.
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->show();
}

} // namespace

DialogNavigator::DialogNavigator(const std::shared_ptr<IApplicationController>& controller, QWidget* parent)
    : m_controller(controller)
    , m_parent(parent)
{
    setDialogParent(parent);
    // The context holds a bare pointer; m_controller keeps the object behind it alive while this
    // navigator exists.
    setDialogContext(controller.get());
    // Screens below the main window open dialogs by type through this.
    setDialogOpener([](int type) { return showDialog(static_cast<DialogType>(type)); });
}

void DialogNavigator::openConnection()
{
    // A missing manager counts as not configured and leads to the options.
    const std::shared_ptr<ConnectivityManager> manager = m_controller->connectivityManager();
    if (manager && manager->isConfigured())
        showConnectionStatus();
    else
        showConnectionOptions();
}

void DialogNavigator::showConnectionStatus()
{
    showOwnedDialog(new ConnectionStatusView(m_controller.get(), m_parent));
}

ConnectionOptionsView* DialogNavigator::newConnectionOptions(QWidget* parent)
{
    auto* view = new ConnectionOptionsView(m_controller.get(), parent);
    // The view is the context object, so the connection ends with it; the lambda uses this
    // navigator, which has to outlive the view's signals.
    QObject::connect(view, &ConnectionOptionsView::connectRequested, view, [this] { openConnection(); });
    return view;
}

void DialogNavigator::showConnectionOptions()
{
    showOwnedDialog(newConnectionOptions(m_parent));
}

void DialogNavigator::showVehicleSelection()
{
    showOwnedDialog(new VehicleSelectionView(m_controller.get(), m_parent));
}

void DialogNavigator::askCreateVehicleProfile()
{
    const QString applicationName = QCoreApplication::applicationName();
    auto* box = new QMessageBox(m_parent);
    // One box per detected vehicle: it goes once answered.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(applicationName);
    box->setText(torvane::tr(TXT_New_vehicle_was_detected));
    box->setInformativeText(torvane::tr(TXT_Create_vehicle_profile).arg(applicationName));
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // button() finds only buttons already added, so the labels are set after setStandardButtons.
    box->button(QMessageBox::Yes)->setText(torvane::tr(TXT_Yes));
    box->button(QMessageBox::No)->setText(torvane::tr(TXT_No));
    box->setDefaultButton(QMessageBox::Yes);
    // Modal but opened with show(): the other windows are blocked while this function returns at
    // once.
    box->setModal(true);

    // The controller's copy keeps it alive for as long as the box may answer.
    std::shared_ptr<IApplicationController> controller = m_controller;
    QWidget* parent = m_parent;
    // Any way out but Yes (No, Escape, the title bar's close button) is a No.
    QObject::connect(box, &QDialog::finished, box, [box, controller, parent] {
        if (box->clickedButton() == box->button(QMessageBox::Yes)) {
            showOwnedDialog(new NewVehicleView(controller.get(), parent));
        } else if (IVehicleManager* vehicles = controller->vehicleManager()) {
            vehicles->selectVehicle(std::string());
        }
    });
    box->show();
}

} // namespace torvane
