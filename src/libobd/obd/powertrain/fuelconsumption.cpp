/*
 * Computes fuel consumption per ECU from two inner parameters, the vehicle speed and the engine
 * fuel rate. update() asks for both in one request, whose answer goes through fromBytes() and
 * fromPayload(), or falls back to oneByOne(), which updates the two in turn. Both paths end in
 * compute(), which stores a metric result under the ECU id. consumption() converts that result to
 * the wanted unit system on reading.
 */
#include "obd/powertrain/fuelconsumption.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/powertrain/computedsupport.h"

namespace obd {

FuelConsumption::FuelConsumption(IEcu const& ecu)
    : PowertrainParameter(ProtocolOf(ecu), OBD_MODE_CURRENT_DATA, 0)
    , m_fuelRate(ecu, OBD_MODE_CURRENT_DATA, 0)
    , m_speed(ecu, OBD_MODE_CURRENT_DATA, 0)
    , m_sensorInfo(MakeFuelConsumptionInfo())
{
}

FuelConsumption::~FuelConsumption() = default;

bool FuelConsumption::isValid(IEcu const& ecu)
{
    return IsCanEcu(ecu) && ecu.isSupported(OBD_MODE_CURRENT_DATA, ParameterIdentifier::PID_VEHICLE_SPEED, 0) &&
           ecu.isSupported(OBD_MODE_CURRENT_DATA, ParameterIdentifier::PID_ENGINE_FUEL_RATE, 0);
}

TransactionResult FuelConsumption::update(const std::shared_ptr<IObdProxy>& proxy)
{
    // Cleared before the request because fromPayload() sets it when a suitable ECU answers in
    // part; a flag left from an earlier update would misreport this one.
    m_partial = false;
    return RunCombinedOrOneByOne(*this, proxy, ObdParameter::timeout(), m_partial,
                                 [this, &proxy] { return oneByOne(proxy); });
}

TransactionResult FuelConsumption::oneByOne(const std::shared_ptr<IObdProxy>& proxy)
{
    const TransactionResult speed = m_speed.update(proxy);
    if (speed != TR_SUCCESS)
        return speed;
    const TransactionResult rate = m_fuelRate.update(proxy);
    if (rate != TR_SUCCESS)
        return rate;
    // One ECU with both values is enough for success. ECUs lacking either value are skipped, since
    // compute() would otherwise work with a missing input.
    bool computed = false;
    for (const auto& ecu : proxy->ecus()) {
        if (m_speed.values(*ecu, UNIT_SYSTEM_METRIC).empty() || m_fuelRate.values(*ecu, UNIT_SYSTEM_METRIC).empty())
            continue;
        compute(*ecu);
        computed = true;
    }
    return computed ? TR_SUCCESS : TR_FAILURE;
}

void FuelConsumption::compute(const IEcu& ecu)
{
    // The speed must be metric for the result to be l/100 km: 6 l/h at 50 km/h gives 6 * 100 / 50
    // = 12. The test for zero also keeps the division from running with a standing vehicle.
    const unsigned speed = m_speed.speed(ecu, UNIT_SYSTEM_METRIC);
    // A standing vehicle has no consumption per distance; it shows the marker 0.5.
    m_results[ecu.id()] = speed != 0 ? m_fuelRate.fuelRate(ecu) * 100.0 / speed : 0.5;
}

std::vector<uint8_t> FuelConsumption::getRequestData() const
{
    // Service 0x01 followed by both PIDs. The casts are there because pid() is not const while
    // this method is.
    return {0x01, static_cast<uint8_t>(const_cast<VehicleSpeed&>(m_speed).pid()),
            static_cast<uint8_t>(const_cast<EngineFuelRate&>(m_fuelRate).pid())};
}

std::vector<uint8_t> FuelConsumption::getSignature() const
{
    // A positive answer carries the service number plus 0x40, so 0x01 is answered with 0x41.
    return {0x41};
}

bool FuelConsumption::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    return DecodeCombinedAnswer(*this, ecu, answer);
}

int FuelConsumption::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // A negative count means that decoding failed; complete tells separately whether both the
    // speed and the rate were found.
    bool complete = false;
    const int used = DecodeCombined({&m_speed, &m_fuelRate}, ecu, payload, &complete);
    if (used < 0)
        return -1;
    // Only an ECU that offers every ParameterIdentifier::PID_FUEL_CONSUMPTION answers in part; another one (such
    // as a gearbox with the vehicle speed alone) simply has no consumption.
    if (!complete && isValid(*ecu)) {
        // The speed alone (or the rate alone) is no consumption, never a 0.
        m_partial = true;
        return -1;
    }
    if (!complete)
        return -1;
    compute(*ecu);
    return used;
}

ParameterIdentifier::Id FuelConsumption::pid()
{
    return ParameterIdentifier::PID_FUEL_CONSUMPTION;
}

std::string FuelConsumption::description()
{
    return "Fuel consumption";
}

std::vector<std::shared_ptr<SensorInfo const>> FuelConsumption::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> FuelConsumption::values(IEcu const& ecu, UnitSystem unitSystem)
{
    // Without this test an ECU with no result would show the 0.0 that consumption() returns in
    // that case.
    if (m_results.find(ecu.id()) == m_results.end())
        return {};
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(ParameterIdentifier::PID_FUEL_CONSUMPTION, 0),
                                                             consumption(ecu, unitSystem), 1)};
}

double FuelConsumption::consumption(IEcu const& ecu, UnitSystem unitSystem) const
{
    auto it = m_results.find(ecu.id());
    return it == m_results.end() ? 0.0 : ConvertConsumption(it->second, unitSystem);
}

} // namespace obd
