/*
 * Collects the parameters a sensor dialog may offer and answers which ECU and vehicle profile are
 * current. The repository and both managers may be null; the queries then return an empty list,
 * false or null.
 */
#include "pages/livedata/sensorchoiceviewmodel.h"

#include "obd/ecus/iecumanager.h"
#include "services/vehicles/ivehiclemanager.h"
#include "tvn/parameterrepository.h"

namespace torvane {

SensorChoiceViewModel::SensorChoiceViewModel(std::shared_ptr<tvn::ParameterRepository> parameterRepository,
                                             std::shared_ptr<obd::IEcuManager> ecuManager,
                                             IVehicleManager* vehicleManager, QObject* parent)
    : QObject(parent)
    , m_parameterRepository(std::move(parameterRepository))
    , m_ecuManager(std::move(ecuManager))
    , m_vehicleManager(vehicleManager)
{
}

SensorChoiceViewModel::~SensorChoiceViewModel() = default;

QList<std::shared_ptr<ParameterItemViewModel>>
SensorChoiceViewModel::offeredParameters(const std::function<bool(const tvn::ParameterModel&)>& accept) const
{
    QList<std::shared_ptr<ParameterItemViewModel>> parameters;
    if (!m_parameterRepository || !m_parameterRepository->isConnected())
        return parameters;
    // Items keep the order of getPids(). Pids without a model, those the filter refuses and those
    // for which no item can be built are left out, so the list may be shorter than the pids.
    for (const auto pid : m_parameterRepository->getPids()) {
        const auto model = m_parameterRepository->getParameter(pid);
        if (!model || !accept(*model))
            continue;
        if (auto item = buildParameterItemViewModel(model, true))
            parameters.append(std::move(item));
    }
    return parameters;
}

bool SensorChoiceViewModel::keepsChoicesForSessionOnly() const
{
    // Without a vehicle manager the answer is false, the same as with a current vehicle.
    return m_vehicleManager && m_vehicleManager->currentVehicleId().empty();
}

std::shared_ptr<obd::IEcu> SensorChoiceViewModel::currentEcu() const
{
    return m_ecuManager ? m_ecuManager->currentEcu() : nullptr;
}

} // namespace torvane
