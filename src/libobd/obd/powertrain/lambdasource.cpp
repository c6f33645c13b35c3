/*
 * Hides which of three PIDs supplies the equivalence ratio. The constructor creates at most one
 * source object, and member() returns it, or null if the ECU supports none of them; requests and
 * payloads are passed on to that object, which also keeps the decoded values. After an update,
 * answered() tells whether there is a reading and lambda() fetches it. The order of preference is
 * written out in the constructor and again in logSource(), so both must change together.
 */
#include "obd/powertrain/lambdasource.h"

#include <ostream>

#include "common/tracelogger.h"
#include "obd/powertrain/computedsupport.h"
#include "obd/powertrain/ecuaccess.h"

namespace obd {

namespace {

// Debug output of this file; nothing written to it is kept.
std::ostream& lambdaDebug()
{
    static vantrel::NullDebugStream stream;
    return stream;
}

// Asks about live data, frame 0, the same mode and frame the source objects are created with.
bool supports(IEcu const& ecu, uint8_t pid)
{
    return ecu.isSupported(OBD_MODE_CURRENT_DATA, pid, 0);
}

} // namespace

LambdaSource::LambdaSource(IEcu const& ecu)
    : PowertrainParameter(ProtocolOf(ecu), OBD_MODE_CURRENT_DATA, 0)
{
    // The else-if chain stops at the first supported PID, so an ECU offering both 0x44 and 0x34
    // gets the commanded ratio and the other pointers stay null.
    if (supports(ecu, ParameterIdentifier::PID_COMMANDED_FAR))
        m_commandedFar = std::make_unique<CommandedFar>(ecu, OBD_MODE_CURRENT_DATA, 0);
    else if (supports(ecu, ParameterIdentifier::PID_OXYGEN_SENSOR_ERV_SENSOR1))
        m_erv = std::make_unique<OxygenSensorErvSensor1>(ecu, OBD_MODE_CURRENT_DATA, 0);
    else if (supports(ecu, ParameterIdentifier::PID_OXYGEN_SENSOR1_ERC))
        m_erc = std::make_unique<OxygenSensor1Erc>(ecu, OBD_MODE_CURRENT_DATA, 0);
}

LambdaSource::~LambdaSource() = default;

// Tests the same PIDs as the constructor; when it is true, an object built for that ECU has a
// source.
bool LambdaSource::isAvailable(IEcu const& ecu)
{
    return supports(ecu, ParameterIdentifier::PID_COMMANDED_FAR) ||
           supports(ecu, ParameterIdentifier::PID_OXYGEN_SENSOR_ERV_SENSOR1) ||
           supports(ecu, ParameterIdentifier::PID_OXYGEN_SENSOR1_ERC);
}

void LambdaSource::logSource(IEcu const& ecu)
{
    if (supports(ecu, ParameterIdentifier::PID_COMMANDED_FAR))
        lambdaDebug() << "Using Commanded FA ratio as lambda source" << std::endl;
    else if (supports(ecu, ParameterIdentifier::PID_OXYGEN_SENSOR_ERV_SENSOR1))
        lambdaDebug() << "Using O2S ER-V as lambda source" << std::endl;
    else if (supports(ecu, ParameterIdentifier::PID_OXYGEN_SENSOR1_ERC))
        lambdaDebug() << "Using O2S ER-C as lambda source" << std::endl;
    else
        lambdaDebug() << "No lambda source available" << std::endl;
}

// May return null: m_erc is the last candidate and is itself empty when no PID was supported.
// Callers check before use.
PowertrainParameter* LambdaSource::member() const
{
    if (m_commandedFar)
        return m_commandedFar.get();
    if (m_erv)
        return m_erv.get();
    return m_erc.get();
}

TransactionResult LambdaSource::update(const std::shared_ptr<IObdProxy>& proxy)
{
    PowertrainParameter* source = member();
    // Without a source no request is sent and the update counts as failed.
    return source ? source->update(proxy) : TR_FAILURE;
}

ParameterIdentifier::Id LambdaSource::pid()
{
    PowertrainParameter* source = member();
    // The fallback merely gives the return type a value; it does not mean that monitor status is
    // requested.
    return source ? source->pid() : ParameterIdentifier::PID_MONITOR_STATUS;
}

// No text, sensor descriptions or values of its own: this object serves as an input to other
// calculations, which read lambda() instead.
std::string LambdaSource::description()
{
    return {};
}

std::vector<std::shared_ptr<SensorInfo const>> LambdaSource::sensorInfo(IEcu const&)
{
    return {};
}

std::vector<std::shared_ptr<SensorValue>> LambdaSource::values(IEcu const&, UnitSystem)
{
    return {};
}

bool LambdaSource::answered(IEcu const& ecu)
{
    PowertrainParameter* source = member();
    // Just the emptiness of the list matters, so the choice of unit system has no effect.
    return source && !source->values(ecu, UNIT_SYSTEM_METRIC).empty();
}

double LambdaSource::lambda(IEcu const& ecu) const
{
    // Goes through the typed pointers instead of member(), because the ratio is read from the
    // concrete source classes.
    if (m_commandedFar)
        return m_commandedFar->equivalenceRatio(ecu);
    if (m_erv)
        return m_erv->equivalenceRatio(ecu);
    if (m_erc)
        return m_erc->equivalenceRatio(ecu);
    // Zero is no usable ratio; a caller that divides by the result has to rule it out first.
    return 0.0;
}

int LambdaSource::fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload)
{
    PowertrainParameter* source = member();
    // The source decodes into its own storage, where lambda() later finds the value; without a
    // source nothing is decoded and 0 is returned.
    return source ? PayloadAccess::decode(*source, ecu, payload) : 0;
}

} // namespace obd
