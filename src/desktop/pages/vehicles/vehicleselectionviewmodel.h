#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

#include "pages/vehicles/vehicleselectionitemviewmodel.h"

namespace torvane {

class IVehicleManager;

// Lists the stored vehicle profiles and makes the chosen one the current
// vehicle. GUI thread only; everything is synchronous.
class VehicleSelectionViewModel : public QObject {
    Q_OBJECT
public:
    VehicleSelectionViewModel(IVehicleManager* vehicleManager, QObject* parent);
    ~VehicleSelectionViewModel() override;

    // Emits the list once, in the manager's order, also when it is empty.
    void load();
    // An empty or unknown id selects nothing.
    void select(const QString& id);

signals:
    void stateChanged(QList<std::shared_ptr<torvane::VehicleSelectionItemViewModel>> items);

private:
    IVehicleManager* m_vehicleManager;
};

} // namespace torvane
