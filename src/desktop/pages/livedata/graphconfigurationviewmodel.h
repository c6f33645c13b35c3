#pragma once

#include <QList>

#include <memory>

#include "pages/livedata/sensorchoiceviewmodel.h"
#include "ui/records/itemviewmodelfactory.h"

namespace torvane {

// The data of the graph configuration dialog: the numeric live-data
// parameters of the current ECU, the sensors of one of them (read from the
// car on the global thread pool) and the live graph's sensor uids that the
// current profile keeps for the current ECU.
class GraphConfigurationViewModel : public SensorChoiceViewModel {
    Q_OBJECT
public:
    GraphConfigurationViewModel(std::shared_ptr<tvn::ParameterRepository> parameterRepository,
                                std::shared_ptr<obd::IEcuManager> ecuManager, IVehicleManager* vehicleManager,
                                QObject* parent);
    ~GraphConfigurationViewModel() override;

    // GUI thread: emits loaded once, before it returns (the numeric
    // parameters, and the sensor uids chosen). Reads only what the
    // repository keeps (no adapter traffic).
    void load();
    // GUI thread: reads the parameter's numeric sensors on the pool; updated
    // follows when the read ends, unless another parameter was asked for
    // meanwhile (its list would pair with the wrong parameter).
    void loadSensors(int pid);
    // GUI thread: stores the uids, in this order, as the current ECU's live
    // graph choice of the current profile. No current ECU or no current
    // profile: nothing is stored.
    void save(const QList<int>& uids);

    // Pool thread: the parameter's numeric sensors with a fresh reading;
    // empty when the parameter is unknown or nothing was read.
    static QList<std::shared_ptr<SensorItemViewModel>>
    loadSensorsTask(const std::shared_ptr<tvn::ParameterRepository>& repository, int pid);

signals:
    void updated(QList<std::shared_ptr<torvane::SensorItemViewModel>> sensors);

private:
    // The parameter of the last loadSensors call: only its list is delivered.
    int m_requestedPid = -1;
};

} // namespace torvane
