#pragma once

#include <QList>

#include <memory>

#include "pages/livedata/sensorchoiceviewmodel.h"

namespace torvane {

// The data of the sensor selection dialog: the live-data parameters the
// current ECU supports and the ids the current profile chose for it.
class SensorSelectionViewModel : public SensorChoiceViewModel {
    Q_OBJECT
public:
    SensorSelectionViewModel(std::shared_ptr<tvn::ParameterRepository> repository,
                             std::shared_ptr<obd::IEcuManager> ecuManager, IVehicleManager* vehicleManager,
                             QObject* parent);
    ~SensorSelectionViewModel() override;

    // Emits loaded once, synchronously (GUI thread): every parameter, and the
    // parameter ids chosen.
    void load();
    // Stores the ids, sorted, as the current ECU's entry of the current profile.
    void save(const QList<int>& ids);
};

} // namespace torvane
