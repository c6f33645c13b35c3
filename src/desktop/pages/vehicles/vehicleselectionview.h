#pragma once

// Asks which stored vehicle profile belongs to the connected vehicle when the
// program could not tell by the VIN, or lets the user start a new profile.
// Opened on the heap by its opener, which deletes it once finished; it makes
// itself modal.

#include <memory>

#include "pages/vehicles/vehicleselectionviewmodel.h"
#include "ui/widgets/dialog.h"

class QComboBox;
class QPushButton;

namespace torvane {

class IApplicationController;

class VehicleSelectionView : public Dialog {
    Q_OBJECT
public:
    // The controller must outlive the dialog: it opens the new vehicle dialog.
    VehicleSelectionView(IApplicationController* controller, QWidget* parent);
    ~VehicleSelectionView() override;

private:
    void init();
    void openNewVehicleDialog();

    IApplicationController* m_controller;
    QComboBox* m_vehicleCombo;
    QPushButton* m_createButton;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    std::unique_ptr<VehicleSelectionViewModel> m_viewModel;
};

} // namespace torvane
