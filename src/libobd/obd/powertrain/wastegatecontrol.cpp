/*
 * Decodes commanded and actual wastegate positions for A and B from a five-byte answer, a leading
 * byte and four position bytes, and keeps them per ECU as percentages. One numbering runs through
 * the class: 0 commanded A, 1 actual A, 2 commanded B, 3 actual B. Captions, payload offsets and
 * getters all rely on it, so a change in one place needs the same change in the others.
 */
#include "obd/powertrain/wastegatecontrol.h"

namespace obd {

namespace {
constexpr std::size_t WASTEGATE_CONTROL_PAYLOAD_LENGTH = 5;
} // namespace

WastegateControl::WastegateControl(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    const char* captions[] = {"Commanded Wastegate Position A", "Wastegate Position A",
                              "Commanded Wastegate Position B", "Wastegate Position B"};
    // The bound has to match the number of captions above.
    for (int i = 0; i < 4; ++i)
        m_sensors.push_back(multivalue::numericInfo(Pid2Uid(ParameterIdentifier::PID_WASTEGATE_CONTROL, i), captions[i],
                                                    UNIT_PERCENT, 0, 100));
}

WastegateControl::~WastegateControl() = default;

ParameterIdentifier::Id WastegateControl::pid()
{
    return ParameterIdentifier::PID_WASTEGATE_CONTROL;
}

std::string WastegateControl::description()
{
    return "Wastegate Control";
}

std::vector<std::shared_ptr<SensorInfo const>> WastegateControl::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int WastegateControl::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    // Index 0 reads payload[1] and index 3 reads payload[4], the last byte of the required length.
    return multivalue::decodePayload(m_records, *ecu, payload, WASTEGATE_CONTROL_PAYLOAD_LENGTH,
                                     [&](std::size_t i) { return multivalue::percent(payload[1 + i]); });
}

std::vector<std::shared_ptr<SensorValue>> WastegateControl::values(const IEcu& ecu, UnitSystem)
{
    // Percentages are the same in both unit systems, so the stored figures need no conversion.
    return multivalue::storedValues(m_records.find(ecu), ParameterIdentifier::PID_WASTEGATE_CONTROL, 1);
}

double WastegateControl::commandedPositionA(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 0);
}

double WastegateControl::positionA(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 1);
}

double WastegateControl::commandedPositionB(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 2);
}

double WastegateControl::positionB(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 3);
}

} // namespace obd
