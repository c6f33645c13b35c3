/*
 * Lets the user pick a stored vehicle profile, edit it in the shared form, and save or remove it.
 * The combo box and m_vehicles are parallel lists: an index in one names the same vehicle in the
 * other, and each change has to keep them so. Loading fills both, and the first entry becomes
 * current and thereby fills the form. Saving builds a new descriptor from the form and the old
 * record and puts it in the old one's place. With no vehicles left, a note and a create button
 * replace the combo box.
 */
#include "pages/vehicles/vehiclesettingsview.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "pages/vehicles/newvehicleview.h"
#include "pages/vehicles/vehicledialoglayout.h"
#include "pages/vehicles/vehicleprofilewidget.h"
#include "platform/platformhooks.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "services/vehicles/vehicledescriptor.h"
#include "ui/widgets/button.h"
#include "ui/widgets/elidingcombobox.h"
#include "ui/widgets/frameseparator.h"
#include "ui/widgets/pageframes.h"
#include "ui/widgets/panel.h"

namespace torvane {

namespace {

// A titled section: a "TableFrame" with its "TableLabel", a separator and a
// boxed panel; returns the frame, the panel through the out parameter.
QFrame* createSection(QWidget* parent, const QString& title, QFrame*& panel)
{
    auto* frame = new QFrame(parent);
    // Style sheets can select on this property. It is set before the widget is first shown, so the
    // style needs no refresh.
    frame->setProperty("class", QStringLiteral("TableFrame"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* label = new QLabel(title, frame);
    label->setProperty("class", QStringLiteral("TableLabel"));
    layout->addWidget(label);
    layout->addWidget(new FrameSeparator(frame));
    panel = createPanel(frame, appliedDarkTheme());
    panel->setLineWidth(1);
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->setContentsMargins(0, 0, 0, 0);
    // The panel takes the spare height; title and separator keep their own.
    layout->addWidget(panel, 1);
    return frame;
}

} // namespace

VehicleSettingsView::VehicleSettingsView(IApplicationController* controller, QWidget* parent)
    : Dialog(parent, true)
    , m_controller(controller)
    , m_profileWidget(new VehicleProfileWidget(this))
    , m_vehicleCombo(new ElidingComboBox(this))
    , m_emptyNote(new QLabel(torvane::tr(TXT_Not_any_vehicle_profile), this))
    , m_createButton(createButton(torvane::tr(TXT_Create_a_new_profile), this))
    , m_saveButton(createButton(torvane::tr(TXT_Save), this))
    , m_removeButton(createButton(torvane::tr(TXT_Remove), this))
    , m_closeButton(createButton(torvane::tr(TXT_Close), this))
{
    m_vehicleCombo->setObjectName(QStringLiteral("vehicleCombo"));
    // Both stay disabled until onVehicleSelected has put a vehicle into the form.
    m_saveButton->setEnabled(false);
    m_removeButton->setEnabled(false);
    // The view model accepts its services as null here when there is no controller; the unique_ptr
    // is its owner.
    m_viewModel = std::make_unique<VehicleSettingsViewModel>(controller ? controller->vehicleManager() : nullptr,
                                                             controller ? controller->obdSettings() : nullptr, nullptr);
    setHeader(QPixmap(QStringLiteral(":/image/logo-white.png")), torvane::tr(TXT_Vehicle_profiles));

    QFrame* selectPanel = nullptr;
    QFrame* selectSection = createSection(this, torvane::tr(TXT_Select_Vehicle_Profile), selectPanel);
    auto* selectLayout = new QHBoxLayout(selectPanel);
    selectLayout->setContentsMargins(12, 12, 12, 12);
    selectLayout->setSpacing(12);
    selectLayout->addWidget(m_vehicleCombo);
    // With no stored profile the list gives way to a way of making one.
    m_emptyNote->setObjectName(QStringLiteral("emptyNote"));
    m_emptyNote->setWordWrap(true);
    m_createButton->setObjectName(QStringLiteral("createButton"));
    // Note and button share the row with the combo box; showEmptyState shows either them or it.
    selectLayout->addWidget(m_emptyNote, 1);
    selectLayout->addWidget(m_createButton, 0, Qt::AlignVCenter);
    m_emptyNote->hide();
    m_createButton->hide();

    // The plate is the profile's id, and the VIN comes from the vehicle.
    m_profileWidget->lockLicensePlate();
    // Locking before any data arrives is fine, because setLicensePlate and setVin also fill the
    // labels.
    m_profileWidget->lockVin();

    QFrame* formPanel = nullptr;
    m_formSection = createSection(this, torvane::tr(TXT_Vehicle_Profile_Settings), formPanel);
    m_formScroll = placeProfileForm(formPanel, m_profileWidget);

    auto* buttons = new QDialogButtonBox(Qt::Horizontal, this);
    buttons->addButton(m_saveButton, QDialogButtonBox::ActionRole);
    buttons->addButton(m_removeButton, QDialogButtonBox::ResetRole);
    buttons->addButton(m_closeButton, QDialogButtonBox::RejectRole);
    // The form section alone has a stretch factor, so it gets the height that is left over.
    setProfileDialogContent(this, {{selectSection, 0}, {m_formSection, 1}}, buttons);
    // Loading waits for the event loop, after construction is complete; it is dropped if the
    // dialog goes away before that.
    QTimer::singleShot(0, this, &VehicleSettingsView::init);
}

VehicleSettingsView::~VehicleSettingsView() = default;

QSize VehicleSettingsView::sizeHint() const
{
    // The scroll area is passed along so that the size can allow for the whole form and not just
    // the part the area would show by default.
    return widenedProfileDialogSize(Dialog::sizeHint(), m_formScroll);
}

QString VehicleSettingsView::itemText(const VehicleDescriptor& vehicle)
{
    return QString::fromStdString(vehicle.name()) + QStringLiteral(" (") +
           QString::fromStdString(vehicle.licensePlate()) + QLatin1Char(')');
}

void VehicleSettingsView::init()
{
    // The connections come before load: the view model's list arrives through loaded, and the
    // first vehicle reaches the form through currentIndexChanged.
    connect(m_viewModel.get(), &VehicleSettingsViewModel::loaded, this, &VehicleSettingsView::onLoaded);
    connect(m_vehicleCombo, &QComboBox::currentIndexChanged, this, &VehicleSettingsView::onVehicleSelected);
    connect(m_saveButton, &QPushButton::clicked, this, &VehicleSettingsView::onSave);
    connect(m_removeButton, &QPushButton::clicked, this, &VehicleSettingsView::onRemove);
    connect(m_closeButton, &QPushButton::clicked, this, &Dialog::dismiss);
    connect(m_createButton, &QPushButton::clicked, this, &VehicleSettingsView::openNewVehicleDialog);
    // A profile needs its name: Save waits for one, as in the new-vehicle form.
    connect(m_profileWidget, &VehicleProfileWidget::validityChanged, this,
            [this](bool valid) { m_saveButton->setEnabled(valid && m_vehicleCombo->currentIndex() >= 0); });
    m_viewModel->load();
}

void VehicleSettingsView::onLoaded(obd::UnitSystem unitSystem,
                                   const std::vector<std::shared_ptr<VehicleDescriptor>>& vehicles)
{
    // Set before any vehicle is shown. A later switch would read the weight back from the field,
    // where a stored 0 would turn into the default 1500.
    m_profileWidget->setImperialUnits(unitSystem);
    for (const std::shared_ptr<VehicleDescriptor>& vehicle : vehicles) {
        // Null entries are left out of both lists, which keeps their indexes equal.
        if (!vehicle)
            continue;
        // Appended before the combo box item, because adding the first item calls
        // onVehicleSelected at once, and that looks up m_vehicles at index 0.
        m_vehicles.append(vehicle);
        // The first item becomes current and is shown through onVehicleSelected.
        m_vehicleCombo->addItem(itemText(*vehicle));
    }
    // Covers the case without vehicles, where no selection signal arrives.
    showEmptyState(m_vehicles.isEmpty());
}

void VehicleSettingsView::showEmptyState(bool empty)
{
    m_vehicleCombo->setVisible(!empty);
    m_emptyNote->setVisible(empty);
    m_createButton->setVisible(empty);
    // Disabling the section disables the whole form in it, so nothing can be typed without a
    // profile.
    m_formSection->setEnabled(!empty);
}

void VehicleSettingsView::openNewVehicleDialog()
{
    dismiss();
    // This dialog is about to go: the new one belongs to its parent.
    auto* dialog = new NewVehicleView(m_controller, parentWidget());
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->show();
}

void VehicleSettingsView::onVehicleSelected(int index)
{
    // The combo box reports -1 when nothing is current.
    if (index < 0 || index >= m_vehicles.size())
        return;
    showVehicle(m_vehicles.at(index));
    m_saveButton->setEnabled(true);
    m_removeButton->setEnabled(true);
}

// Collects the form's values into a new descriptor, carries over from the old one what the form
// has no field for, and then swaps it in and saves it. A field added to the descriptor but not to
// the form must be copied here too, or saving would lose it.
void VehicleSettingsView::onSave()
{
    const int index = m_vehicleCombo->currentIndex();
    if (index < 0 || index >= m_vehicles.size())
        return;
    const std::shared_ptr<VehicleDescriptor> old = m_vehicles.at(index);

    // Already in kilograms, whichever unit the form displays.
    const int curbWeight = static_cast<int>(m_profileWidget->curbWeight());
    float engineDisplacement = m_profileWidget->engineDisplacement();
    const int volumetricEfficiency = static_cast<int>(m_profileWidget->volumetricEfficiency());
    float fuelCorrectionFactor = m_profileWidget->fuelCorrectionFactor();
    // The form shows one decimal: an untouched field keeps the exact value.
    if (fieldText("displacementEdit") == m_shownEngineDisplacement)
        engineDisplacement = old->engineDisplacement();
    if (fieldText("correctionEdit") == m_shownFuelCorrectionFactor)
        fuelCorrectionFactor = old->fuelCorrectionFactor();
    const int fuelType = m_profileWidget->fuelType();
    const std::string avatar = m_profileWidget->avatar().toStdString();
    const std::string modelYear = m_profileWidget->modelYear().toStdString();
    const std::string vin = m_profileWidget->vin().toStdString();
    // Plate and VIN come from the hidden edits behind the locked rows.
    const std::string licensePlate = m_profileWidget->licensePlate().toStdString();
    const std::string name = m_profileWidget->name().toStdString();
    auto vehicle =
        std::make_shared<VehicleDescriptor>(name, licensePlate, vin, modelYear, avatar, fuelType, fuelCorrectionFactor,
                                            volumetricEfficiency, engineDisplacement, curbWeight);
    // The name may have changed, so the entry's text is renewed; the index stays the same.
    m_vehicleCombo->setItemText(index, itemText(*vehicle));
    // What the form does not show stays with the profile.
    vehicle->setLastConnected(old->lastConnected());
    // Sensors and both graph maps are read through out parameters, so each needs a local to pass
    // through.
    VehicleDescriptor::SensorMap sensors;
    old->sensors(sensors);
    vehicle->setSensors(sensors);
    VehicleDescriptor::UidMap graph;
    old->graph(graph);
    vehicle->setGraph(graph);
    VehicleDescriptor::UidMap graphGrid;
    old->graphGrid(graphGrid);
    vehicle->setGraphGrid(graphGrid);
    // Replaces the record in the list so that selecting this entry again shows the saved values.
    m_vehicles[index] = vehicle;

    m_viewModel->save(vehicle);
}

// Takes the vehicle out of both lists, has the view model delete it, empties the form, and shows
// whichever entry is current now.
void VehicleSettingsView::onRemove()
{
    const int index = m_vehicleCombo->currentIndex();
    if (index < 0)
        return;
    // Out of the list first: removing the item makes another one current,
    // which must not show the record that is going.
    std::shared_ptr<VehicleDescriptor> removed;
    if (index < m_vehicles.size())
        removed = m_vehicles.takeAt(index);
    {
        // With signals blocked, removing the item does not call onVehicleSelected. The next
        // vehicle is shown explicitly at the end, after the form has been cleared.
        const QSignalBlocker blocker(m_vehicleCombo);
        m_vehicleCombo->removeItem(index);
    }
    if (m_vehicleCombo->count() == 0) {
        m_saveButton->setEnabled(false);
        m_removeButton->setEnabled(false);
    }
    if (removed)
        m_viewModel->remove(removed);
    // Clearing first leaves no trace of the removed record, for example a fuel type that
    // setFuelType would keep if the next vehicle's type is unknown. It also disables Save through
    // validityChanged; showing a vehicle with a name and a plate enables it again.
    clearForm();
    if (m_vehicles.isEmpty())
        showEmptyState(true);
    const int current = m_vehicleCombo->currentIndex();
    if (current >= 0 && current < m_vehicles.size())
        showVehicle(m_vehicles.at(current));
}

void VehicleSettingsView::showVehicle(const std::shared_ptr<VehicleDescriptor>& vehicle)
{
    if (!vehicle)
        return;
    m_profileWidget->setName(QString::fromStdString(vehicle->name()));
    m_profileWidget->setLicensePlate(QString::fromStdString(vehicle->licensePlate()));
    m_profileWidget->setVin(QString::fromStdString(vehicle->vin()));
    m_profileWidget->setModelYear(QString::fromStdString(vehicle->modelYear()));
    m_profileWidget->setAvatar(QString::fromStdString(vehicle->avatar()));
    m_profileWidget->setFuelType(vehicle->fuelType());
    m_profileWidget->setFuelCorrectionFactor(vehicle->fuelCorrectionFactor());
    // A negative number cast to unsigned would become huge, -1 for instance 4294967295, so it is
    // raised to 0 first.
    m_profileWidget->setVolumetricEfficiency(static_cast<unsigned>(std::max(0, vehicle->volumetricEfficiency())));
    m_profileWidget->setEngineDisplacement(vehicle->engineDisplacement());
    m_profileWidget->setCurbWeight(static_cast<unsigned>(std::max(0, vehicle->curbWeight())));
    // Recorded after the setters, so these are the texts as the form formats them: a displacement
    // of 1.998 is recorded as "2.0" in a locale with a decimal point. onSave compares the fields
    // with them.
    m_shownFuelCorrectionFactor = fieldText("correctionEdit");
    m_shownEngineDisplacement = fieldText("displacementEdit");
}

// Empties the form without picking a vehicle. The numbers go through the text setters because the
// numeric ones would write a digit; an empty avatar path brings back the default picture.
void VehicleSettingsView::clearForm()
{
    m_profileWidget->setName(QString());
    m_profileWidget->setLicensePlate(QString());
    m_profileWidget->setVin(QString());
    m_profileWidget->setModelYear(QString());
    m_profileWidget->setAvatar(QString());
    m_profileWidget->setFuelType(0);
    m_profileWidget->setFuelCorrectionFactorText(QString());
    m_profileWidget->setVolumetricEfficiencyText(QString());
    m_profileWidget->setEngineDisplacementText(QString());
    m_profileWidget->setCurbWeightText(QString());
    m_shownFuelCorrectionFactor.clear();
    m_shownEngineDisplacement.clear();
}

QString VehicleSettingsView::fieldText(const char* objectName) const
{
    // Finds the edit by the object name given in VehicleProfileWidget::buildForm, at any depth
    // below the form. An unknown name yields an empty string and no error.
    const auto* edit = m_profileWidget->findChild<QLineEdit*>(QLatin1String(objectName));
    return edit ? edit->text() : QString();
}

} // namespace torvane
