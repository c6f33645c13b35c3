/*
 * Lets the user complete and store a profile for the connected vehicle. The constructor lays out
 * form and buttons and leaves the rest to init, which runs from the event loop, connects the
 * signals and starts the view model's load. The states of that load come back through updateView,
 * which fills the form and switches the busy state. Saving collects the form's values, asks before
 * it replaces a profile, passes a descriptor to the view model and closes the dialog.
 */
#include "pages/vehicles/newvehicleview.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "common/tracelogger.h"
#include "pages/vehicles/vehicledialoglayout.h"
#include "pages/vehicles/vehicleprofilewidget.h"
#include "platform/platformhooks.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/vehicledescriptor.h"
#include "ui/util/standardbuttons.h"
#include "ui/widgets/button.h"
#include "ui/widgets/panel.h"

namespace torvane {

NewVehicleView::NewVehicleView(IApplicationController* controller, QWidget* parent)
    : Dialog(parent, true)
    , m_profileWidget(new VehicleProfileWidget(this))
    , m_saveButton(createButton(torvane::tr(TXT_Save), this))
    , m_discardButton(createButton(torvane::tr(TXT_Discard), this))
{
    // Without a controller all three services are null, which the view model accepts. It gets no
    // QObject parent because the unique_ptr already owns it.
    m_viewModel = std::make_unique<NewVehicleViewModel>(controller ? controller->ecuRepository() : nullptr,
                                                        controller ? controller->vehicleManager() : nullptr,
                                                        controller ? controller->obdSettings() : nullptr, nullptr);
    setHeader(QPixmap(QStringLiteral(":/image/logo-white.png")), torvane::tr(TXT_Create_new_vehicle_profile));

    QFrame* panel = createPanel(this, appliedDarkTheme());
    m_formScroll = placeProfileForm(panel, m_profileWidget);

    // Stays off until the load has ended and the form has a name and a plate.
    m_saveButton->setEnabled(false);
    auto* buttons = new QDialogButtonBox(Qt::Horizontal, this);
    buttons->addButton(m_saveButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_discardButton, QDialogButtonBox::DestructiveRole);
    setProfileDialogContent(this, {{panel, 1}}, buttons);
    // Runs init after the constructor has returned; with the dialog as context object, the call is
    // dropped if the dialog is gone by then.
    QTimer::singleShot(0, this, &NewVehicleView::init);
}

NewVehicleView::~NewVehicleView() = default;

QSize NewVehicleView::sizeHint() const
{
    // The scroll area is passed along so that the hint can make room for the whole form; while it
    // is still null, the natural size is only widened and bounded.
    return widenedProfileDialogSize(Dialog::sizeHint(), m_formScroll);
}

void NewVehicleView::init()
{
    // Connected before load is called, since load emits its first state straight away and the busy
    // start would otherwise be missed.
    connect(m_viewModel.get(), &NewVehicleViewModel::stateChanged, this, &NewVehicleView::updateView);
    // While the VIN is read Save waits, whatever the form says.
    connect(m_profileWidget, &VehicleProfileWidget::validityChanged, this,
            [this](bool valid) { m_saveButton->setEnabled(valid && !m_busy); });
    connect(m_saveButton, &QPushButton::clicked, this, &NewVehicleView::save);
    connect(m_discardButton, &QPushButton::clicked, this, &Dialog::dismiss);
    m_viewModel->load();
}

// Tells the state's type by casting; a null pointer fails both casts and ends in the error branch
// like an unknown state.
void NewVehicleView::updateView(const std::shared_ptr<NewVehicleViewModel::ViewState>& state)
{
    if (const auto* processing = dynamic_cast<const NewVehicleViewModel::Processing*>(state.get())) {
        setBusy(processing->busy);
    } else if (const auto* updated = dynamic_cast<const NewVehicleViewModel::Updated*>(state.get())) {
        // This state arrives before the one that ends busy, so if these setters change the form's
        // validity, Save still stays disabled.
        m_profileWidget->lockVin();
        m_profileWidget->setVin(updated->vin);
        m_profileWidget->setModelYear(updated->modelYear);
        m_profileWidget->setImperialUnits(updated->unitSystem);
    } else {
        LOG_ERROR << "Unhandled state";
    }
}

void NewVehicleView::setBusy(bool busy)
{
    // Kept beyond this call because the handler of validityChanged needs it to decide about Save.
    m_busy = busy;
    m_discardButton->setEnabled(!busy);
    // Save follows the form once loading is over: a profile needs a name and
    // a plate, or no list would show it.
    m_saveButton->setEnabled(!busy && formValid());
}

// Asks the fields themselves, so setBusy gets the right answer even if no validityChanged came
// during the load.
bool NewVehicleView::formValid() const
{
    return !m_profileWidget->name().isEmpty() && !m_profileWidget->licensePlate().isEmpty();
}

void NewVehicleView::save()
{
    // All values are taken before the question below, so what is stored is the form as it was when
    // Save was clicked. The casts to int cut off a fraction: 85.9 would become 85.
    const int curbWeight = static_cast<int>(m_profileWidget->curbWeight());
    const float engineDisplacement = m_profileWidget->engineDisplacement();
    const int volumetricEfficiency = static_cast<int>(m_profileWidget->volumetricEfficiency());
    const float fuelCorrectionFactor = m_profileWidget->fuelCorrectionFactor();
    const int fuelType = m_profileWidget->fuelType();
    const std::string avatar = m_profileWidget->avatar().toStdString();
    const std::string modelYear = m_profileWidget->modelYear().toStdString();
    const std::string vin = m_profileWidget->vin().toStdString();
    const std::string licensePlate = m_profileWidget->licensePlate().toStdString();
    const std::string name = m_profileWidget->name().toStdString();
    // Replacing a profile loses its sensors, graphs and last connection: ask,
    // as a save over an existing file does.
    if (m_viewModel->hasVehicle(licensePlate)) {
        QMessageBox box(this);
        box.setWindowTitle(QCoreApplication::applicationName());
        box.setWindowModality(Qt::WindowModal);
        box.setIcon(QMessageBox::Question);
        // The plate is text the user typed; as plain text, any markup in it is shown literally
        // instead of being interpreted.
        box.setTextFormat(Qt::PlainText);
        box.setText(torvane::tr(TXT_License_plate_in_use).arg(m_profileWidget->licensePlate()));
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        nameStandardButtons(box);
        // No is both the default and the escape button, so Enter or Escape leaves the stored
        // profile as it is.
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        // Any answer but Yes returns to the open dialog with the entries intact, so the plate can
        // be changed.
        if (box.exec() != QMessageBox::Yes)
            return;
    }
    auto vehicle =
        std::make_shared<VehicleDescriptor>(name, licensePlate, vin, modelYear, avatar, fuelType, fuelCorrectionFactor,
                                            volumetricEfficiency, engineDisplacement, curbWeight);
    // Stored and selected before the dialog closes; Discard goes to dismiss directly and stores
    // nothing.
    m_viewModel->save(vehicle);
    dismiss();
}

} // namespace torvane
