#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>

#include <memory>
#include <vector>

#include "obd/framework/parameteridentifier.h"
#include "pages/livedata/readingwatch.h"
#include "services/vehicles/ivehiclemanager.h"
#include "ui/records/itemviewmodelfactory.h"
#include "ui/util/streamtasks.h"

namespace obd {
class IEcu;
class IEcuManager;
} // namespace obd

namespace tvn {
class ParameterRepository;
struct ParameterModel;
} // namespace tvn

// Qt 6 knows the record pointer as a meta-type by its name; it is registered
// once (sensorviewmodel.cpp) so queued signals can carry it.

namespace torvane {

class SensorDataLog;

// The live sensor table's data: the parameters chosen for the current vehicle
// profile and ECU, and their values polled back to back on the global thread
// pool while started. Signals from the polling task reach the page queued.
//
// One reader at a time: every task has its own stop flag, and a task started
// while the previous one still finishes its pass waits on the pool for its end
// before its first read. A task's final busy(false) is sent only when no newer
// task has started.
class SensorViewModel : public QObject, public vantrel::IEventListener<VehicleManagerEvent> {
    Q_OBJECT
public:
    SensorViewModel(std::shared_ptr<tvn::ParameterRepository> parameterRepository,
                    std::shared_ptr<obd::IEcuManager> ecuManager, IVehicleManager* vehicleManager);
    ~SensorViewModel() override;

    bool isConnected() const;
    // Connected, with at least one chosen parameter the current ECU knows: a
    // start has something to read.
    bool hasChosenSensor() const;
    // Rows of the chosen parameters (no values). The recording goes on while
    // what is recorded stays the same (the parameters, the ECU and the
    // connection it came from); a changed choice starts a new one here only
    // when the old one is empty, else at the next start, so a recording
    // stays exportable until then.
    void load();
    // Polls the chosen parameters, into a new recording when what is recorded
    // changed since the current one began. Nothing chosen: busy(true) and at
    // once busy(false), and nothing is read.
    void start();
    // Returns at once; the running pass still makes its reads.
    void stop();
    // The recording as CSV; empty before the first load made while connected.
    QString csvText() const;
    // The current recording, shared (the export writes it on a pool thread).
    std::shared_ptr<SensorDataLog> dataLog() const { return m_dataLog; }

    // Runs inside the vehicle manager's notify (GUI thread, its lock held):
    // a profile that became current or went is passed on as vehicleChanged.
    void onEvent(const VehicleManagerEvent& event) override;

signals:
    void busy(bool busy);
    // The current vehicle profile changed: what is chosen may have, too.
    // Connect it queued (the manager's lock is held while it is sent).
    void vehicleChanged();
    void updated(std::shared_ptr<torvane::ParameterItemViewModel> parameter);
    // Which sensors' values stopped or came again (see ReadingWatch); sent
    // after the updated() of the read.
    void readings(torvane::ReadingChanges changes);

private:
    std::vector<obd::ParameterIdentifier::Id> selectedIds() const;
    std::vector<std::shared_ptr<tvn::ParameterModel>>
    parameters(const std::vector<obd::ParameterIdentifier::Id>& ids) const;
    static std::shared_ptr<ParameterItemViewModel> buildItem(const std::shared_ptr<tvn::ParameterModel>& model);
    void poll(StreamTask& task, const std::shared_ptr<tvn::ParameterRepository>& repository,
              const std::vector<std::shared_ptr<tvn::ParameterModel>>& parameters,
              const std::shared_ptr<SensorDataLog>& log);

    std::shared_ptr<tvn::ParameterRepository> m_parameterRepository;
    std::shared_ptr<obd::IEcuManager> m_ecuManager;
    IVehicleManager* m_vehicleManager;
    // What one recording holds: the ECU object (a new one for each
    // connection) and the parameters' ids.
    struct Recorded {
        std::weak_ptr<obd::IEcu> ecu;
        std::vector<obd::ParameterIdentifier::Id> ids;
    };
    Recorded recorded(const std::vector<std::shared_ptr<tvn::ParameterModel>>& models) const;
    bool isRecording(const Recorded& what) const;
    void newRecording(const std::vector<std::shared_ptr<tvn::ParameterModel>>& models, Recorded what);

    std::shared_ptr<SensorDataLog> m_dataLog;
    Recorded m_recorded;
    // A task ends with busy(false) only if it is still the newest.
    StreamTasks m_streams;
};

} // namespace torvane
