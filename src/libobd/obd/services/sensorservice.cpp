/*
 * Reads live data of the current ECU and turns it into sensor models for display. The public calls
 * run their do... counterparts inside the guard, and createParameter() chooses between the values
 * computed with the vehicle settings and the parameters of the factory. fetchParameter() only
 * describes the sensors, without values. fetchValues() runs the parameter through a Fetcher, feeds
 * the values into the records kept per sensor uid and answers readings taken from those records.
 * Both build their models in sensorModel().
 */
#include "obd/services/sensorservice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/tracelogger.h"
#include "obd/parameters/parameterfactory.h"
#include "obd/powertrain/enginepower.h"
#include "obd/powertrain/fuelconsumptionfactory.h"
#include "obd/powertrain/torque.h"
#include "obd/scheduling/fetcher.h"
#include "obd/scheduling/serviceguard.h"

namespace obd {

namespace {

// Logs what a call of the service throws and answers its empty result.
constexpr ServiceGuard sensorGuard("SensorService");

// A double cut toward zero, held within the int range.
int truncateToInt(double value)
{
    // NaN compares false with both limits below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(value)) {
        return 0;
    }
    const double cut = std::trunc(value);
    // The limits are tested before the cast because converting a double outside the int range is
    // undefined.
    if (cut >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (cut <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(cut);
}

// The configured vehicle weight in kilograms; a negative setting counts as none.
unsigned vehicleWeight(ITorvaneSettings& settings)
{
    // Clamped before the cast, as a negative int would turn into a huge unsigned weight.
    return static_cast<unsigned>(std::max(0, settings.vehicleWeight()));
}

} // namespace

// The facade is dereferenced here, so it must not be null. The settings it returns may be null;
// createParameter() checks for that.
SensorService::SensorService(const std::shared_ptr<IObdTorvane>& facade,
                             std::shared_ptr<IConnectionService> connectionService)
    : BaseService(facade, std::move(connectionService))
    , m_settings(facade->settings())
{
}

SensorService::~SensorService() = default;

std::vector<ParameterIdentifier::Id> SensorService::fetchSupportedPids()
{
    return sensorGuard("fetchSupportedPids", std::vector<ParameterIdentifier::Id>{},
                       [this] { return doFetchSupportedPids(); });
}

std::shared_ptr<ParameterDataModel> SensorService::fetchParameter(ParameterIdentifier::Id id)
{
    return sensorGuard("fetchParameter", std::shared_ptr<ParameterDataModel>{}, [&] { return doFetchParameter(id); });
}

std::vector<std::shared_ptr<SensorDataModel>> SensorService::fetchValues(ParameterIdentifier::Id id)
{
    return sensorGuard("fetchValues", std::vector<std::shared_ptr<SensorDataModel>>{},
                       [&] { return doFetchValues(id); });
}

bool SensorService::isSupported(ParameterIdentifier::Id id)
{
    return sensorGuard("isSupported", false, [&] { return doIsSupported(id); });
}

std::pair<int, int> SensorService::roundLimits(double minimum, double maximum)
{
    const int lo = truncateToInt(minimum - 0.99);
    const int hi = truncateToInt(maximum + 0.99);
    // The end farther from zero sets both limits: -10.5 to 9.8 sums to -0.7 and gives -11 and 11,
    // where rounding the ends separately would give -11 and 10.
    if (std::fabs(minimum + maximum) < 1.0) {
        // A range centred on zero gets symmetric limits.
        if (std::fabs(maximum) > std::fabs(minimum)) {
            return {-hi, hi};
        }
        return {lo, -lo};
    }
    return {lo, hi};
}

// Null when a computed parameter is asked for without settings, or when the factory has none for
// the id; the callers must check.
std::shared_ptr<PowertrainParameter> SensorService::createParameter(const std::shared_ptr<IEcu>& ecu,
                                                                    ParameterIdentifier::Id id)
{
    // The vehicle settings are read afresh for every parameter, so a changed
    // setting counts from the next request on.
    switch (id) {
    case ParameterIdentifier::PID_FUEL_CONSUMPTION: {
        if (!m_settings) {
            return nullptr;
        }
        // The user's ignition type counts only while the override is on; otherwise the ECU is
        // asked.
        const IgnitionType ignition = m_settings->fuelTypeOverride() ? m_settings->ignitionType() : ecu->ignitionType();
        return FuelConsumptionFactory(ecu, ignition, m_settings->fuelCorrectionFactor(),
                                      m_settings->volumetricEfficiency(), m_settings->engineDisplacement());
    }
    case ParameterIdentifier::PID_ENGINE_POWER:
        return m_settings ? std::make_shared<EnginePower>(*ecu, vehicleWeight(*m_settings)) : nullptr;
    case ParameterIdentifier::PID_ENGINE_TORQUE:
        return m_settings ? std::make_shared<Torque>(*ecu, vehicleWeight(*m_settings)) : nullptr;
    default: {
        ParameterFactory factory;
        return factory.createParameter(*ecu, id);
    }
    }
}

// The mutex covers only the lookup and the insertion; the caller must take the record's own lock
// before using it. The map gains an empty pointer for a new uid, which is filled before the mutex
// is released, so no other thread sees it. Records are not removed, so a sensor's history lasts as
// long as the service.
std::shared_ptr<SensorData> SensorService::sensorData(int uid)
{
    std::lock_guard lock(m_mutex);
    auto& record = m_sensorData[uid];
    if (!record) {
        record = std::make_shared<SensorData>();
    }
    return record;
}

// The limits are taken in the same unit system as the unit text, so the two agree. A sensor that
// is not numeric gets a null `numeric`, and `value` is null when only the description is wanted.
std::shared_ptr<SensorDataModel> SensorService::sensorModel(const SensorInfo& info, UnitSystem unitSystem,
                                                            const std::shared_ptr<SensorValueDataModel>& value)
{
    std::shared_ptr<SensorDataModel::Numeric> numeric;
    if (info.isNumeric()) {
        const auto limits = roundLimits(info.minValue(unitSystem), info.maxValue(unitSystem));
        numeric = std::make_shared<SensorDataModel::Numeric>(limits.first, limits.second);
    }
    return std::make_shared<SensorDataModel>(info.uid(), info.description(), info.unit(unitSystem), value, numeric);
}

std::vector<ParameterIdentifier::Id> SensorService::doFetchSupportedPids()
{
    std::vector<ParameterIdentifier::Id> pids;
    auto ecu = currentEcu();
    if (!ecu) {
        return pids;
    }
    for (uint8_t pid : ecu->supportedIds(OBD_MODE_CURRENT_DATA, 0)) {
        // The bitmap PIDs (0x00, 0x20, ... 0xE0), the monitor status and the
        // freeze-frame trouble code are no live data.
        if ((pid & 0x1F) == 0 || pid == ParameterIdentifier::PID_MONITOR_STATUS ||
            pid == ParameterIdentifier::PID_FREEZE_FRAME_TROUBLE_CODE) {
            continue;
        }
        pids.push_back(static_cast<ParameterIdentifier::Id>(pid));
    }
    return pids;
}

bool SensorService::doIsSupported(ParameterIdentifier::Id id)
{
    auto ecu = currentEcu();
    // Only the low byte of the id is looked up, so 0x10C would be answered as 0x0C. Without a
    // current ECU the answer is false.
    return ecu && ecu->isSupported(OBD_MODE_CURRENT_DATA, static_cast<uint8_t>(id & 0xFF), 0);
}

std::shared_ptr<ParameterDataModel> SensorService::doFetchParameter(ParameterIdentifier::Id id)
{
    auto ecu = currentEcu();
    if (!ecu) {
        return nullptr;
    }
    auto parameter = createParameter(ecu, id);
    if (!parameter) {
        LOG_ERROR << "No such parameter (" << static_cast<int>(id) << ")";
        return nullptr;
    }
    // Read once, so that the models of one answer share a unit system even if the setting changes
    // meanwhile.
    const UnitSystem us = unitSystem();
    std::vector<std::shared_ptr<SensorDataModel>> sensors;
    for (const auto& info : parameter->sensorInfo(*ecu)) {
        if (info) {
            // The null value marks a description without a reading; fetchValues() delivers the
            // readings.
            sensors.push_back(sensorModel(*info, us, nullptr));
        }
    }
    return std::make_shared<ParameterDataModel>(parameter->pid(), parameter->description(), sensors);
}

std::vector<std::shared_ptr<SensorDataModel>> SensorService::doFetchValues(ParameterIdentifier::Id id)
{
    std::vector<std::shared_ptr<SensorDataModel>> models;
    auto ecu = currentEcu();
    if (!ecu) {
        return models;
    }
    auto parameter = createParameter(ecu, id);
    if (!parameter) {
        return models;
    }
    Fetcher<PowertrainParameter> fetcher(parameter);
    // A failed fetch gives an empty list and leaves the sensor records as they were.
    if (!fetcher.fetch()) {
        return models;
    }
    const UnitSystem us = unitSystem();
    const auto infos = parameter->sensorInfo(*ecu);
    for (const auto& value : parameter->values(*ecu, us)) {
        if (!value) {
            continue;
        }
        auto record = sensorData(value->uid());
        std::shared_ptr<SensorValueDataModel> reading;
        {
            // Storing the value and reading the statistics happen under one lock. Otherwise a
            // second thread fetching the same sensor could slip in between, and the reading would
            // mix its value with this one's minimum, maximum and average.
            std::lock_guard lock(record->lock());
            record->setValue(value, us);
            if (record->isNumeric()) {
                reading = std::make_shared<SensorValueDataModel>(value->uid(), record->value(), record->minimum(),
                                                                 record->maximum(), record->average());
            } else {
                reading = std::make_shared<SensorValueDataModel>(value->uid(), record->value());
            }
        }
        // Values are paired with their descriptions by uid, not by position, since either list may
        // contain null entries. A value without a matching description is left out of the answer,
        // although its record has already taken it in.
        for (const auto& info : infos) {
            if (info && info->uid() == value->uid()) {
                models.push_back(sensorModel(*info, us, reading));
                // The first match ends the search, so a value yields at most one model.
                break;
            }
        }
    }
    return models;
}

// ---------------------------------------------------------------------------

namespace SensorServiceBuilder {

std::shared_ptr<ISensorService> create(const std::shared_ptr<IObdTorvane>& facade,
                                       std::shared_ptr<IConnectionService> connectionService)
{
    return sensorGuard.make<SensorService>(facade, std::move(connectionService));
}

} // namespace SensorServiceBuilder

} // namespace obd
