/*
 * Decodes two turbocharger speeds from a five-byte answer, a leading byte and two 16-bit words,
 * and keeps them per ECU in m_records. The figures are stored as whole revolutions per minute, so
 * values(), rpmA() and rpmB() need no conversion and the unit system plays no part.
 */
#include "obd/powertrain/turbochargerrpm.h"

namespace obd {

namespace {
constexpr std::size_t TURBOCHARGER_RPM_PAYLOAD_LENGTH = 5;
} // namespace

TurbochargerRpm::TurbochargerRpm(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    const char* captions[] = {"Turbo A", "Turbo B"};
    // The upper limit is the largest word times ten: 65535 * 10 = 655350.
    for (int i = 0; i < 2; ++i)
        m_sensors.push_back(multivalue::numericInfo(Pid2Uid(ParameterIdentifier::PID_TURBOCHARGER_RPM, i), captions[i],
                                                    UNIT_RPM, 0, 655350));
}

TurbochargerRpm::~TurbochargerRpm() = default;

ParameterIdentifier::Id TurbochargerRpm::pid()
{
    return ParameterIdentifier::PID_TURBOCHARGER_RPM;
}

std::string TurbochargerRpm::description()
{
    return "Turbocharger RPM";
}

std::vector<std::shared_ptr<SensorInfo const>> TurbochargerRpm::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int TurbochargerRpm::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    // The words start at offsets 1 and 3. A word of 12000 gives 120000 rpm, which is why the
    // result is 32 bits wide.
    return multivalue::decodePayload(m_records, *ecu, payload, TURBOCHARGER_RPM_PAYLOAD_LENGTH, [&](std::size_t i) {
        return static_cast<uint32_t>(multivalue::word(payload, 1 + 2 * i)) * 10u;
    });
}

std::vector<std::shared_ptr<SensorValue>> TurbochargerRpm::values(const IEcu& ecu, UnitSystem)
{
    return multivalue::storedValues(m_records.find(ecu), ParameterIdentifier::PID_TURBOCHARGER_RPM, 0);
}

unsigned TurbochargerRpm::rpmA(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 0);
}

unsigned TurbochargerRpm::rpmB(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 1);
}

} // namespace obd
