/*
 * Obtains petrol consumption from air flow, vehicle speed and, where offered, lambda. On CAN,
 * update sends a combined request whose answer reaches fromPayload and ends in m_results; on other
 * buses, sample queries the inputs in turn and feeds the class-wide sample sets. consumption
 * prefers the combined result and otherwise reads the mean of the samples. The sample sets are
 * shared between instances and need sLock, while m_results belongs to one instance.
 */
#include "obd/powertrain/gasconsumptionmaf.h"

#include "obd/framework/numericsensorvalue.h"
#include "obd/libobd.h"
#include "obd/powertrain/computedsupport.h"
#include "obd/powertrain/findecuvalue.h"
#include "obd/powertrain/samplefeed.h"

namespace obd {

std::map<unsigned, std::shared_ptr<GasConsumptionDataMaf>> GasConsumptionMaf::sData;
std::mutex GasConsumptionMaf::sLock;

GasConsumptionMaf::GasConsumptionMaf(IEcu const& ecu)
    : PowertrainParameter(ProtocolOf(ecu), OBD_MODE_CURRENT_DATA, 0)
    , m_airFlow(ecu, OBD_MODE_CURRENT_DATA, 0)
    , m_speed(ecu, OBD_MODE_CURRENT_DATA, 0)
    , m_sensorInfo(MakeFuelConsumptionInfo())
{
    // m_lambda stays null when the ECU offers no lambda source, so its uses test the pointer
    // first.
    if (LambdaSource::isAvailable(ecu))
        m_lambda = std::make_unique<LambdaSource>(ecu);
}

GasConsumptionMaf::~GasConsumptionMaf() = default;

bool GasConsumptionMaf::isValid(IEcu const& ecu)
{
    return ecu.isSupported(OBD_MODE_CURRENT_DATA, ParameterIdentifier::PID_VEHICLE_SPEED, 0) &&
           ecu.isSupported(OBD_MODE_CURRENT_DATA, ParameterIdentifier::PID_AIR_FLOW_RATE, 0);
}

void GasConsumptionMaf::setCorrectionFactor(double factor)
{
    m_correctionFactor = factor;
}

TransactionResult GasConsumptionMaf::update(const std::shared_ptr<IObdProxy>& proxy)
{
    const std::shared_ptr<IEcu> first = proxy->firstEcu();
    if (first && IsCanEcu(*first)) {
        // fromPayload sets this flag while an answer is decoded, so it is cleared first; otherwise
        // a partial answer from an earlier update would still count.
        m_partial = false;
        // The base-class timeout is named explicitly because the override in this class adds up
        // the times of all inputs, which fits the one-by-one cycle and not a single request.
        return RunCombinedOrOneByOne(*this, proxy, ObdParameter::timeout(), m_partial,
                                     [this, &proxy] { return sample(proxy); });
    }
    return sample(proxy);
}

TransactionResult GasConsumptionMaf::sample(const std::shared_ptr<IObdProxy>& proxy)
{
    const SampleFeed samples(sData, sLock, EcusWhere(*proxy, isValid));
    samples.prepare();
    // Air flow goes first because its time is the reference for the estimate; the lambda and speed
    // samples that follow trigger the computation against it.
    const TransactionResult maf = m_airFlow.update(proxy);
    if (maf == TR_SUCCESS)
        samples.feed(m_airFlow, [this](GasConsumptionDataMaf& d, uint32_t t, const IEcu& e) {
            d.addMaf(t, m_airFlow.airFlowRate(e, UNIT_SYSTEM_METRIC));
        });
    if (m_lambda && m_lambda->update(proxy) == TR_SUCCESS)
        samples.feedLambda(*m_lambda, [this](GasConsumptionDataMaf& d, uint32_t t, const IEcu& e) {
            d.addLambda(t, m_lambda->lambda(e));
        });
    const TransactionResult speed = m_speed.update(proxy);
    if (speed == TR_SUCCESS)
        samples.feed(m_speed, [this](GasConsumptionDataMaf& d, uint32_t t, const IEcu& e) {
            d.addSpeed(t, m_speed.speed(e, UNIT_SYSTEM_METRIC));
        });
    // Lambda is left out of the result: a failed lambda request does not fail the cycle, since the
    // estimate can do without it.
    return maf == TR_SUCCESS && speed == TR_SUCCESS ? TR_SUCCESS : TR_FAILURE;
}

std::vector<uint8_t> GasConsumptionMaf::getRequestData() const
{
    // The leading 0x01 is the current-data mode, followed by the PIDs. Lambda adds a third PID
    // when present, and fromPayload must list the same members to decode the answer.
    std::vector<uint8_t> request = {0x01, ParameterIdentifier::PID_VEHICLE_SPEED,
                                    ParameterIdentifier::PID_AIR_FLOW_RATE};
    if (m_lambda)
        request.push_back(static_cast<uint8_t>(m_lambda->pid()));
    return request;
}

unsigned GasConsumptionMaf::timeout() const
{
    unsigned total = m_airFlow.timeout() + m_speed.timeout();
    if (m_lambda)
        total += m_lambda->timeout();
    return total;
}

std::vector<uint8_t> GasConsumptionMaf::getSignature() const
{
    // A positive OBD response repeats the mode plus 0x40, so mode 0x01 is answered with 0x41.
    return {0x41};
}

bool GasConsumptionMaf::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    return DecodeCombinedAnswer(*this, ecu, answer);
}

int GasConsumptionMaf::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    std::vector<PowertrainParameter*> members = {&m_speed, &m_airFlow};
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
        return -1;
    }
    if (!complete)
        return -1;
    // Without a lambda source the mixture is taken as stoichiometric, lambda 1.0.
    const double lambda = m_lambda ? m_lambda->lambda(*ecu) : 1.0;
    // Stored without the correction factor, which consumption applies to the sample mean alone.
    m_results[ecu->id()] =
        GasConsumptionDataMaf::formula(m_airFlow.airFlowRate(*ecu, UNIT_SYSTEM_METRIC),
                                       static_cast<double>(m_speed.speed(*ecu, UNIT_SYSTEM_METRIC)), lambda);
    return used;
}

ParameterIdentifier::Id GasConsumptionMaf::pid()
{
    return ParameterIdentifier::PID_FUEL_CONSUMPTION;
}

std::string GasConsumptionMaf::description()
{
    return "Fuel consumption";
}

std::vector<std::shared_ptr<SensorInfo const>> GasConsumptionMaf::sensorInfo(IEcu const&)
{
    return {m_sensorInfo};
}

std::vector<std::shared_ptr<SensorValue>> GasConsumptionMaf::values(IEcu const& ecu, UnitSystem unitSystem)
{
    // Either source is enough: a combined result of this instance or a computed value in the
    // shared sample sets.
    if (FindEcuValue(m_results, ecu) == nullptr && !HasSampleValue(sData, sLock, ecu))
        return {};
    return {ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(ParameterIdentifier::PID_FUEL_CONSUMPTION, 0),
                                                             consumption(ecu, unitSystem), 1)};
}

double GasConsumptionMaf::consumption(IEcu const& ecu, UnitSystem unitSystem) const
{
    const double* result = FindEcuValue(m_results, ecu);
    const double value = result != nullptr ? *result : ReadSampleSet(sData, sLock, ecu, [this](const auto& samples) {
        return samples.average() * m_correctionFactor;
    });
    return ConvertConsumption(value, unitSystem);
}

void GasConsumptionMaf::reset()
{
    // Other instances use the same map, so it is emptied under the lock. Combined results in
    // m_results are not touched.
    std::lock_guard lock(sLock);
    sData.clear();
}

} // namespace obd
