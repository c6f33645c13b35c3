/*
 * Decodes four percentages from one payload and keeps them per ECU. The constructor builds the
 * fixed sensor list, fromPayload() fills the records, and values() and the named getters read them
 * back. All of them share one numbering, 0 to 3, for the sub-values.
 */
#include "obd/powertrain/dieselintakeairflow.h"

namespace obd {

namespace {
// One leading byte plus four single-byte readings.
constexpr std::size_t DIESEL_INTAKE_AIR_FLOW_PAYLOAD_LENGTH = 5;
} // namespace

DieselIntakeAirFlow::DieselIntakeAirFlow(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    const char* captions[] = {"Commanded IAF Control A", "Relative IAF Position A", "Commanded IAF Control B",
                              "Relative IAF Position B"};
    // The loop index becomes part of the sensor id, so the caption order must match the byte order
    // in fromPayload() and the indexes used by the getters.
    for (int i = 0; i < 4; ++i)
        m_sensors.push_back(multivalue::numericInfo(Pid2Uid(ParameterIdentifier::PID_DIESEL_INTAKE_AIR_FLOW, i),
                                                    captions[i], UNIT_PERCENT, 0, 100));
}

DieselIntakeAirFlow::~DieselIntakeAirFlow() = default;

ParameterIdentifier::Id DieselIntakeAirFlow::pid()
{
    return ParameterIdentifier::PID_DIESEL_INTAKE_AIR_FLOW;
}

std::string DieselIntakeAirFlow::description()
{
    return "Diesel Intake Air Flow";
}

std::vector<std::shared_ptr<SensorInfo const>> DieselIntakeAirFlow::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int DieselIntakeAirFlow::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    // Sub-value i sits at byte 1 + i, because byte 0 is not a reading: index 3 reads payload[4],
    // the last byte of the required five.
    return multivalue::decodePayload(m_records, *ecu, payload, DIESEL_INTAKE_AIR_FLOW_PAYLOAD_LENGTH,
                                     [&](std::size_t i) { return multivalue::percent(payload[1 + i]); });
}

std::vector<std::shared_ptr<SensorValue>> DieselIntakeAirFlow::values(const IEcu& ecu, UnitSystem)
{
    return multivalue::storedValues(m_records.find(ecu), ParameterIdentifier::PID_DIESEL_INTAKE_AIR_FLOW, 1);
}

double DieselIntakeAirFlow::commandedControlA(const IEcu& ecu) const
{
    // Index 0 is the first caption of the constructor; the getters below follow with 1, 2 and 3.
    return multivalue::flagged(m_records.find(ecu), 0);
}

double DieselIntakeAirFlow::relativePositionA(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 1);
}

double DieselIntakeAirFlow::commandedControlB(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 2);
}

double DieselIntakeAirFlow::relativePositionB(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 3);
}

} // namespace obd
