#pragma once

// The vehicle profiles dialog, opened from the main window's menu: pick a
// stored profile, edit it, save or remove it. The licence plate (the
// profile's id) and the VIN are shown read-only. Opened on the heap by its
// opener, which deletes it once finished; it makes itself modal.

#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "obd/framework/unitsystem.h"
#include "pages/vehicles/vehiclesettingsviewmodel.h"
#include "ui/widgets/dialog.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

namespace torvane {

class IApplicationController;
class VehicleDescriptor;
class VehicleProfileWidget;

class VehicleSettingsView : public Dialog {
    Q_OBJECT
public:
    VehicleSettingsView(IApplicationController* controller, QWidget* parent);
    ~VehicleSettingsView() override;

    // Wide enough for the form's wrapped hints to show whole.
    QSize sizeHint() const override;

    // "name (plate)".
    static QString itemText(const VehicleDescriptor& vehicle);

private:
    void init();
    void onLoaded(obd::UnitSystem unitSystem, const std::vector<std::shared_ptr<VehicleDescriptor>>& vehicles);
    void onVehicleSelected(int index);
    void onSave();
    void onRemove();
    void showVehicle(const std::shared_ptr<VehicleDescriptor>& vehicle);
    void clearForm();
    // No profile to show: the list and the form give way to a note and a
    // button that opens the new-vehicle form.
    void showEmptyState(bool empty);
    void openNewVehicleDialog();
    QString fieldText(const char* objectName) const;

    IApplicationController* m_controller;
    VehicleProfileWidget* m_profileWidget;
    QFrame* m_formSection = nullptr;
    QScrollArea* m_formScroll = nullptr;
    QComboBox* m_vehicleCombo;
    QLabel* m_emptyNote;
    QPushButton* m_createButton;
    QPushButton* m_saveButton;
    QPushButton* m_removeButton;
    QPushButton* m_closeButton;
    QList<std::shared_ptr<VehicleDescriptor>> m_vehicles;
    std::unique_ptr<VehicleSettingsViewModel> m_viewModel;
    // The texts the form showed for the decimal fields of the shown record:
    // while they stand, Save keeps the record's exact values (the form rounds
    // them to one decimal).
    QString m_shownFuelCorrectionFactor;
    QString m_shownEngineDisplacement;
};

} // namespace torvane
