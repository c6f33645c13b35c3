#pragma once

#include <QList>
#include <QObject>

#include <memory>

#include "pages/livedata/sensorviewmodel.h"

namespace obd {
class IEcuManager;
}

namespace tvn {
class ParameterRepository;
}

namespace torvane {

class IVehicleManager;

// The data of the sensor selection dialog: the live-data parameters the
// current ECU supports and the ids the current profile chose for it.
class SensorSelectionViewModel : public QObject {
    Q_OBJECT
public:
    SensorSelectionViewModel(std::shared_ptr<tvn::ParameterRepository> repository,
                             std::shared_ptr<obd::IEcuManager> ecuManager, IVehicleManager* vehicleManager,
                             QObject* parent);
    ~SensorSelectionViewModel() override;

    // Emits loaded once, synchronously (GUI thread).
    void load();
    // Stores the ids, sorted, as the current ECU's entry of the current profile.
    void save(const QList<int>& ids);

signals:
    void loaded(QList<std::shared_ptr<torvane::ParameterItemViewModel>> parameters, QList<int> selectedIds);

private:
    std::shared_ptr<tvn::ParameterRepository> m_parameterRepository;
    std::shared_ptr<obd::IEcuManager> m_ecuManager;
    IVehicleManager* m_vehicleManager;
};

} // namespace torvane
