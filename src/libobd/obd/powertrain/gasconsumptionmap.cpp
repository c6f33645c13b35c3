/*
 * Obtains petrol consumption from manifold pressure, intake temperature, vehicle speed, engine
 * speed and optional lambda. Every update queries these inputs one after the other and feeds them
 * into class-wide per-ECU sample sets guarded by sLock, which compute the estimates. values and
 * consumption read the mean from there. There is no combined request, so the request and decoding
 * overrides return empty or failing results.
 */
#include "obd/powertrain/gasconsumptionmap.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/libobd.h"
#include "obd/powertrain/computedsupport.h"
#include "obd/powertrain/samplefeed.h"

namespace obd {

std::map<unsigned, std::shared_ptr<GasConsumptionDataMap>> GasConsumptionMap::sData;
std::mutex GasConsumptionMap::sLock;

GasConsumptionMap::GasConsumptionMap(IEcu const& ecu)
    : PowertrainParameter(ProtocolOf(ecu), OBD_MODE_CURRENT_DATA, 0)
    , m_temperature(ecu, OBD_MODE_CURRENT_DATA, 0)
    , m_speed(ecu, OBD_MODE_CURRENT_DATA, 0)
    , m_rpm(ecu, OBD_MODE_CURRENT_DATA, 0)
    , m_pressure(ecu, OBD_MODE_CURRENT_DATA, 0)
    , m_sensorInfo(MakeFuelConsumptionInfo())
{
    // A null m_lambda means the ECU offers no lambda source; update and timeout then skip it.
    if (LambdaSource::isAvailable(ecu))
        m_lambda = std::make_unique<LambdaSource>(ecu);
}

GasConsumptionMap::~GasConsumptionMap() = default;

bool GasConsumptionMap::isValid(IEcu const& ecu)
{
    // Lambda is not required here, because the estimate also works without it.
    return ecu.isSupported(OBD_MODE_CURRENT_DATA, ParameterIdentifier::PID_INTAKE_AIR_TEMPERATURE, 0) &&
           ecu.isSupported(OBD_MODE_CURRENT_DATA, ParameterIdentifier::PID_VEHICLE_SPEED, 0) &&
           ecu.isSupported(OBD_MODE_CURRENT_DATA, ParameterIdentifier::PID_ENGINE_RPM, 0) &&
           ecu.isSupported(OBD_MODE_CURRENT_DATA, ParameterIdentifier::PID_MANIFOLD_PRESSURE, 0);
}

void GasConsumptionMap::setCorrectionFactor(double factor)
{
    m_correctionFactor = factor;
}

void GasConsumptionMap::setVolumetricEfficiency(double percent)
{
    m_volumetricEfficiency = percent;
    // Existing sample sets hold their own copy of the settings, so the change is only noted here
    // and handed on by the next update.
    m_settingsChanged = true;
}

void GasConsumptionMap::setEngineDisplacement(double litres)
{
    m_engineDisplacement = litres;
    m_settingsChanged = true;
}

TransactionResult GasConsumptionMap::update(const std::shared_ptr<IObdProxy>& proxy)
{
    // The factory gives a new sample set the current engine settings, as GasConsumptionDataMap has
    // no default constructor.
    const SampleFeed samples(sData, sLock, EcusWhere(*proxy, isValid), [this] {
        return std::make_shared<GasConsumptionDataMap>(m_volumetricEfficiency, m_engineDisplacement);
    });
    // New sample sets start with the settings; the others take them when they changed.
    samples.forEach([this](GasConsumptionDataMap& d, const IEcu&) {
        if (m_settingsChanged) {
            d.setVolumetricEfficiency(m_volumetricEfficiency);
            d.setEngineDisplacement(m_engineDisplacement);
        }
    });
    // Cleared after the loop, so that every set visited has taken the new settings; clearing it
    // earlier would leave sets with the old ones.
    m_settingsChanged = false;
    // Pressure comes first because its time is the reference for the estimate. Adding it computes
    // nothing, while each later input triggers a computation against it, so moving this request
    // would pair the other inputs with the previous cycle's pressure.
    const TransactionResult pressure = m_pressure.update(proxy);
    if (pressure == TR_SUCCESS)
        samples.feed(m_pressure, [this](GasConsumptionDataMap& d, uint32_t t, const IEcu& e) {
            d.addPressure(t, m_pressure.pressure(e, UNIT_SYSTEM_METRIC));
        });
    // A failed input does not end the cycle: the remaining ones are still requested and fed, and
    // the failure shows in the result at the end.
    const TransactionResult temperature = m_temperature.update(proxy);
    if (temperature == TR_SUCCESS)
        samples.feed(m_temperature, [this](GasConsumptionDataMap& d, uint32_t t, const IEcu& e) {
            d.addTemperature(t, m_temperature.temperature(e, UNIT_SYSTEM_METRIC));
        });
    if (m_lambda && m_lambda->update(proxy) == TR_SUCCESS)
        samples.feedLambda(*m_lambda, [this](GasConsumptionDataMap& d, uint32_t t, const IEcu& e) {
            d.addLambda(t, m_lambda->lambda(e));
        });
    const TransactionResult speed = m_speed.update(proxy);
    if (speed == TR_SUCCESS)
        samples.feed(m_speed, [this](GasConsumptionDataMap& d, uint32_t t, const IEcu& e) {
            d.addSpeed(t, m_speed.speed(e, UNIT_SYSTEM_METRIC));
        });
    const TransactionResult rpm = m_rpm.update(proxy);
    if (rpm == TR_SUCCESS)
        samples.feed(m_rpm,
                     [this](GasConsumptionDataMap& d, uint32_t t, const IEcu& e) { d.addRpm(t, m_rpm.engineRpm(e)); });
    // The four required inputs must all succeed. Lambda is not counted, so a vehicle whose lambda
    // request fails can still report success.
    const bool ok = pressure == TR_SUCCESS && temperature == TR_SUCCESS && speed == TR_SUCCESS && rpm == TR_SUCCESS;
    return ok ? TR_SUCCESS : TR_FAILURE;
}

std::vector<uint8_t> GasConsumptionMap::getRequestData() const
{
    // update sends the requests of the member parameters, so this class has no request bytes of
    // its own.
    return {};
}

unsigned GasConsumptionMap::timeout() const
{
    // The members are queried in sequence, so their times add up: four inputs of 100 each would
    // need 400, and lambda comes on top.
    unsigned total = m_pressure.timeout() + m_temperature.timeout() + m_speed.timeout() + m_rpm.timeout();
    if (m_lambda)
        total += m_lambda->timeout();
    return total;
}

std::vector<uint8_t> GasConsumptionMap::getSignature() const
{
    return {};
}

bool GasConsumptionMap::fromBytes(const std::shared_ptr<IEcu>&, const std::vector<uint8_t>&)
{
    return false;
}

int GasConsumptionMap::fromPayload(std::shared_ptr<IEcu> const&, std::vector<uint8_t> const&)
{
    // A negative count refuses the payload; values enter through the sample sets and not through
    // this path.
    return -1;
}

ParameterIdentifier::Id GasConsumptionMap::pid()
{
    return ParameterIdentifier::PID_FUEL_CONSUMPTION;
}

std::string GasConsumptionMap::description()
{
    return "Fuel consumption";
}

std::vector<std::shared_ptr<SensorInfo const>> GasConsumptionMap::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> GasConsumptionMap::values(IEcu const& ecu, UnitSystem unitSystem)
{
    // Without a computed sample no value is returned, so a consumption that is not yet known does
    // not show up as a number.
    if (!HasSampleValue(sData, sLock, ecu))
        return {};
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(ParameterIdentifier::PID_FUEL_CONSUMPTION, 0),
                                                             consumption(ecu, unitSystem), 1)};
}

double GasConsumptionMap::consumption(IEcu const& ecu, UnitSystem unitSystem) const
{
    // The factor is applied on reading and not stored with the samples, so a new factor also acts
    // on consumptions computed before it was set. Unit conversion follows last, on the corrected
    // metric value.
    const double value = ReadSampleSet(sData, sLock, ecu,
                                       [this](const auto& samples) { return samples.average() * m_correctionFactor; });
    return ConvertConsumption(value, unitSystem);
}

void GasConsumptionMap::reset()
{
    // The sets are shared by all instances, so the lock keeps the map from being emptied while
    // another thread reads or feeds it under the same lock.
    std::lock_guard lock(sLock);
    sData.clear();
}

} // namespace obd
