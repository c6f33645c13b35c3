#pragma once

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

#include "ui/records/itemviewmodelfactory.h"

namespace obd {
class IEcu;
class IEcuManager;
} // namespace obd

namespace tvn {
class ParameterRepository;
struct ParameterModel;
} // namespace tvn

namespace torvane {

class IVehicleManager;

// What the two dialogs that choose the current profile's sensors for the
// current ECU share (the sensor selection of the live table, the graph
// configuration): the services they read and write, the parameters they offer
// and the signal that hands both lists over.
class SensorChoiceViewModel : public QObject {
    Q_OBJECT
public:
    ~SensorChoiceViewModel() override;

    // No profile is current: the choices go to the session's unnamed
    // profile, kept until the program ends.
    bool keepsChoicesForSessionOnly() const;

signals:
    // The parameters offered and the ids the current profile keeps for the
    // current ECU.
    void loaded(QList<std::shared_ptr<torvane::ParameterItemViewModel>> parameters, QList<int> selected);

protected:
    SensorChoiceViewModel(std::shared_ptr<tvn::ParameterRepository> parameterRepository,
                          std::shared_ptr<obd::IEcuManager> ecuManager, IVehicleManager* vehicleManager,
                          QObject* parent);

    // The current ECU's parameters the filter accepts, as items; none while
    // the adapter is not connected. Reads only what the repository keeps.
    QList<std::shared_ptr<ParameterItemViewModel>>
    offeredParameters(const std::function<bool(const tvn::ParameterModel&)>& accept) const;
    // Null without an ECU manager or a current ECU.
    std::shared_ptr<obd::IEcu> currentEcu() const;

    std::shared_ptr<tvn::ParameterRepository> m_parameterRepository;
    std::shared_ptr<obd::IEcuManager> m_ecuManager;
    // Not owned: the application controller owns it.
    IVehicleManager* m_vehicleManager;
};

} // namespace torvane
