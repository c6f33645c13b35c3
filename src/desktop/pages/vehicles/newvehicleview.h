#pragma once

// The dialog that turns the connected, unrecognised vehicle into a new
// vehicle profile: the profile form with the vehicle's VIN (locked) and model
// year filled in, the weight in the user's unit system; Save stores the
// profile and makes it the current vehicle. Opened on the heap by its
// opener, which deletes it once finished; it makes itself modal.

#include <memory>

#include "pages/vehicles/newvehicleviewmodel.h"
#include "ui/widgets/dialog.h"

class QPushButton;
class QScrollArea;

namespace torvane {

class IApplicationController;
class VehicleProfileWidget;

class NewVehicleView : public Dialog {
    Q_OBJECT
public:
    // The controller is used during construction only.
    NewVehicleView(IApplicationController* controller, QWidget* parent);
    ~NewVehicleView() override;

    // The dialog's natural size, 1.3 times as wide.
    QSize sizeHint() const override;

private:
    void init();
    void updateView(const std::shared_ptr<NewVehicleViewModel::ViewState>& state);
    void setBusy(bool busy);
    void save();
    bool formValid() const;

    VehicleProfileWidget* m_profileWidget;
    QScrollArea* m_formScroll = nullptr;
    QPushButton* m_saveButton;
    QPushButton* m_discardButton;
    // Gone before the widgets; the watcher of a VIN read still running goes
    // with it, so the read's result reaches no part of the dialog.
    std::unique_ptr<NewVehicleViewModel> m_viewModel;
    bool m_busy = false;
};

} // namespace torvane
