/*
 * Estimates fuel consumption from air flow, vehicle speed, engine load and, where available,
 * lambda. On CAN, update() tries one combined request, whose answers pass through fromBytes() and
 * fromPayload() into m_results. On other buses, or when the combined request falls short, sample()
 * asks for the inputs in turn and adds timed samples to sData. consumption() prefers a result from
 * the combined path and otherwise averages the samples. The samples are static and shared between
 * instances, so access to them goes with sLock.
 */
#include "obd/powertrain/dieselconsumption.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/libobd.h"
#include "obd/powertrain/computedsupport.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/samplefeed.h"

namespace obd {

std::map<unsigned, std::shared_ptr<DieselConsumptionData>> DieselConsumption::sData;
std::mutex DieselConsumption::sLock;

DieselConsumption::DieselConsumption(IEcu const& ecu)
    : PowertrainParameter(ProtocolOf(ecu), OBD_MODE_CURRENT_DATA, 0)
    , m_airFlow(ecu, OBD_MODE_CURRENT_DATA, 0)
    , m_load(ecu, OBD_MODE_CURRENT_DATA, 0)
    , m_speed(ecu, OBD_MODE_CURRENT_DATA, 0)
    , m_sensorInfo(MakeFuelConsumptionInfo())
{
    // Without a lambda source the pointer stays null, so each use has to test it first.
    if (LambdaSource::isAvailable(ecu))
        m_lambda = std::make_unique<LambdaSource>(ecu);
}

DieselConsumption::~DieselConsumption() = default;

// Lambda is not required here. The same test selects the ECUs that take part in sampling and tells
// fromPayload() whether an incomplete answer matters.
bool DieselConsumption::isValid(IEcu const& ecu)
{
    return ecu.isSupported(OBD_MODE_CURRENT_DATA, ParameterIdentifier::PID_AIR_FLOW_RATE, 0) &&
           ecu.isSupported(OBD_MODE_CURRENT_DATA, ParameterIdentifier::PID_CALCULATED_ENGINE_LOAD, 0) &&
           ecu.isSupported(OBD_MODE_CURRENT_DATA, ParameterIdentifier::PID_VEHICLE_SPEED, 0);
}

void DieselConsumption::setCorrectionFactor(double factor)
{
    m_correctionFactor = factor;
}

TransactionResult DieselConsumption::update(const std::shared_ptr<IObdProxy>& proxy)
{
    const std::shared_ptr<IEcu> first = proxy->firstEcu();
    if (first && IsCanEcu(*first)) {
        // Cleared before each combined request because fromPayload() only ever sets it; a leftover
        // true would force the single requests again.
        m_partial = false;
        // The qualified call bypasses the override below, whose sum is meant for several requests,
        // while this is a single one.
        return RunCombinedOrOneByOne(*this, proxy, ObdParameter::timeout(), m_partial,
                                     [this, &proxy] { return sample(proxy); });
    }
    return sample(proxy);
}

TransactionResult DieselConsumption::sample(const std::shared_ptr<IObdProxy>& proxy)
{
    const SampleFeed samples(sData, sLock, EcusWhere(*proxy, isValid));
    samples.prepare();
    // Each input is requested even if an earlier one failed, and only a successful update adds
    // samples, so an old reading is not stored again under a new tick.
    const TransactionResult maf = m_airFlow.update(proxy);
    if (maf == TR_SUCCESS)
        samples.feed(m_airFlow, [this](DieselConsumptionData& d, uint32_t t, const IEcu& e) {
            d.addMaf(t, m_airFlow.airFlowRate(e, UNIT_SYSTEM_METRIC));
        });
    const TransactionResult speed = m_speed.update(proxy);
    if (speed == TR_SUCCESS)
        samples.feed(m_speed, [this](DieselConsumptionData& d, uint32_t t, const IEcu& e) {
            d.addSpeed(t, m_speed.speed(e, UNIT_SYSTEM_METRIC));
        });
    const TransactionResult load = m_load.update(proxy);
    if (load == TR_SUCCESS)
        samples.feed(m_load,
                     [this](DieselConsumptionData& d, uint32_t t, const IEcu& e) { d.addLoad(t, m_load.load(e)); });
    // Lambda is optional: its failure adds no sample and does not change the result returned
    // below.
    if (m_lambda && m_lambda->update(proxy) == TR_SUCCESS)
        samples.feedLambda(*m_lambda, [this](DieselConsumptionData& d, uint32_t t, const IEcu& e) {
            d.addLambda(t, m_lambda->lambda(e));
        });
    return maf == TR_SUCCESS && speed == TR_SUCCESS && load == TR_SUCCESS ? TR_SUCCESS : TR_FAILURE;
}

std::vector<uint8_t> DieselConsumption::getRequestData() const
{
    // The service byte comes first, then the PIDs. Their order is free, since DecodeCombined()
    // finds the member by the PID byte in the answer.
    std::vector<uint8_t> request = {0x01, ParameterIdentifier::PID_AIR_FLOW_RATE,
                                    ParameterIdentifier::PID_VEHICLE_SPEED,
                                    ParameterIdentifier::PID_CALCULATED_ENGINE_LOAD};
    if (m_lambda)
        request.push_back(static_cast<uint8_t>(m_lambda->pid()));
    return request;
}

unsigned DieselConsumption::timeout() const
{
    // Adds up the time-outs of the members because they may be asked one after another.
    unsigned total = m_airFlow.timeout() + m_speed.timeout() + m_load.timeout();
    if (m_lambda)
        total += m_lambda->timeout();
    return total;
}

std::vector<uint8_t> DieselConsumption::getSignature() const
{
    // Holds the service byte alone, because any of the requested PIDs may come first in a combined
    // answer.
    return {0x41};
}

bool DieselConsumption::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    return DecodeCombinedAnswer(*this, ecu, answer);
}

int DieselConsumption::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    // The members store their own decoded values, which are read back below once the whole answer
    // has been accepted.
    std::vector<PowertrainParameter*> members = {&m_airFlow, &m_speed, &m_load};
    if (m_lambda)
        members.push_back(m_lambda.get());
    bool complete = false;
    const int used = DecodeCombined(members, ecu, payload, &complete);
    if (used < 0)
        return -1;
    // Only an ECU that offers every ParameterIdentifier::PID_FUEL_CONSUMPTION answers in part; another one (such
    // as a gearbox with the vehicle speed alone) simply has no consumption.
    if (!complete && isValid(*ecu)) {
        // Part of the inputs is no consumption (and never a 0).
        m_partial = true;
        // Rejecting the answer keeps m_results unchanged, while m_partial makes
        // RunCombinedOrOneByOne() ask for the inputs singly even if another ECU answered in full.
        return -1;
    }
    if (!complete)
        return -1;
    // Falls back to 1.0, the same neutral value that LambdaAt() uses when there is no lambda to
    // interpolate.
    const double lambda = m_lambda ? m_lambda->lambda(*ecu) : 1.0;
    // The inputs are read in metric units whatever the display setting, since consumption()
    // converts the stored result later.
    m_results[ecu->id()] = DieselConsumptionData::formula(m_airFlow.airFlowRate(*ecu, UNIT_SYSTEM_METRIC),
                                                          static_cast<double>(m_speed.speed(*ecu, UNIT_SYSTEM_METRIC)),
                                                          m_load.load(*ecu), lambda);
    return used;
}

ParameterIdentifier::Id DieselConsumption::pid()
{
    return ParameterIdentifier::PID_FUEL_CONSUMPTION;
}

std::string DieselConsumption::description()
{
    return "Fuel consumption";
}

std::vector<std::shared_ptr<SensorInfo const>> DieselConsumption::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> DieselConsumption::values(IEcu const& ecu, UnitSystem unitSystem)
{
    // Either path can supply a value, so the list is empty only when there is neither a combined
    // result nor a sample value for this ECU.
    if (FindEcuValue(m_results, ecu) == nullptr && !HasSampleValue(sData, sLock, ecu))
        return {};
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(ParameterIdentifier::PID_FUEL_CONSUMPTION, 0),
                                                             consumption(ecu, unitSystem), 1)};
}

double DieselConsumption::consumption(IEcu const& ecu, UnitSystem unitSystem) const
{
    const double* result = FindEcuValue(m_results, ecu);
    // The samples are consulted only when no combined result exists for the ECU.
    const double value = result != nullptr ? *result : ReadSampleSet(sData, sLock, ecu, [this](const auto& samples) {
        return samples.average() * m_correctionFactor;
    });
    // Conversion comes last because both sources hold l/100 km; the imperial figure is a
    // reciprocal, so averaging after conversion would give a different mean.
    return ConvertConsumption(value, unitSystem);
}

void DieselConsumption::reset()
{
    // The map belongs to all instances, so clearing it must not overlap with another instance that
    // is feeding or reading samples.
    std::lock_guard lock(sLock);
    sData.clear();
}

} // namespace obd
