/*
 * Decodes commanded position, actual position and control status of turbos A and B from a six-byte
 * answer and keeps one ControlRecord per ECU. fromPayload() passes the first byte, the last byte
 * and a reader for the four position bytes between them to decodeControl(), which works on the
 * record. The getters each pick one field of it, and values() builds its list from the record and
 * the four position getters.
 */
#include "obd/powertrain/variablegeometryturbocontrol.h"

namespace obd {

namespace {
// One leading byte, four position bytes and a closing byte at offset 5.
constexpr std::size_t VARIABLE_GEOMETRY_TURBO_CONTROL_PAYLOAD_LENGTH = 6;
} // namespace

VariableGeometryTurboControl::VariableGeometryTurboControl(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    // The position entries differ only in index and caption, so the lambda fixes the PID, the unit
    // and the range of 0 to 100.
    auto positionInfo = [](int index, const char* caption) {
        return multivalue::numericInfo(Pid2Uid(ParameterIdentifier::PID_VARIABLE_GEOMETRY_TURBO_CONTROL, index),
                                       caption, UNIT_PERCENT, 0, 100);
    };
    // Indexes 0 to 2 belong to turbo A and 3 to 5 to turbo B. Within each group the third entry is
    // a status, which is text and has no range.
    m_sensors = {
        positionInfo(0, "Commanded Variable Geometry Turbo Position A"),
        positionInfo(1, "Variable Geometry Turbo Position A"),
        multivalue::textInfo(Pid2Uid(ParameterIdentifier::PID_VARIABLE_GEOMETRY_TURBO_CONTROL, 2),
                             "Variable Geometry Turbo Control Status A"),
        positionInfo(3, "Commanded Variable Geometry Turbo Position B"),
        positionInfo(4, "Variable Geometry Turbo Position B"),
        multivalue::textInfo(Pid2Uid(ParameterIdentifier::PID_VARIABLE_GEOMETRY_TURBO_CONTROL, 5),
                             "Variable Geometry Turbo Control Status B"),
    };
}

VariableGeometryTurboControl::~VariableGeometryTurboControl() = default;

ParameterIdentifier::Id VariableGeometryTurboControl::pid()
{
    return ParameterIdentifier::PID_VARIABLE_GEOMETRY_TURBO_CONTROL;
}

std::string VariableGeometryTurboControl::description()
{
    return "Variable Geometry Turbo Control";
}

std::vector<std::shared_ptr<SensorInfo const>> VariableGeometryTurboControl::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int VariableGeometryTurboControl::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    // The code below reads up to payload[5]. A shorter answer returns before obtain() is reached,
    // so the stored record stays as it was.
    if (payload.size() < VARIABLE_GEOMETRY_TURBO_CONTROL_PAYLOAD_LENGTH)
        return -1;
    // The callback's argument counts position bytes alone, so 3 reads payload[4]. It is not the
    // uid index, where 3 is already the commanded position of B because the status of A takes a
    // number.
    multivalue::decodeControl(m_records.obtain(*ecu), payload[0], payload[5],
                              [&](std::size_t q) { return multivalue::percent(payload[1 + q]); });
    return static_cast<int>(VARIABLE_GEOMETRY_TURBO_CONTROL_PAYLOAD_LENGTH);
}

std::vector<std::shared_ptr<SensorValue>> VariableGeometryTurboControl::values(const IEcu& ecu, UnitSystem)
{
    // The positions go in payload order without the statuses: commanded A, actual A, commanded B,
    // actual B. Swapping two of them would show a figure under the wrong caption.
    return multivalue::controlValues(
        m_records.find(ecu), ParameterIdentifier::PID_VARIABLE_GEOMETRY_TURBO_CONTROL, 1,
        {commandedPositionA(ecu), positionA(ecu), commandedPositionB(ecu), positionB(ecu)});
}

double VariableGeometryTurboControl::commandedPositionA(const IEcu& ecu) const
{
    // The member pointer selects the field, so the six getters differ in nothing but that
    // argument.
    return multivalue::flagged(m_records.find(ecu), &ControlRecord::commandedA);
}

double VariableGeometryTurboControl::positionA(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), &ControlRecord::actualA);
}

int VariableGeometryTurboControl::statusA(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), &ControlRecord::statusA);
}

double VariableGeometryTurboControl::commandedPositionB(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), &ControlRecord::commandedB);
}

double VariableGeometryTurboControl::positionB(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), &ControlRecord::actualB);
}

int VariableGeometryTurboControl::statusB(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), &ControlRecord::statusB);
}

// Static and fed with a code, so the result of statusA() or statusB() can be turned into text
// without an ECU at hand.
std::string VariableGeometryTurboControl::statusText(int status)
{
    return multivalue::statusText(status);
}

} // namespace obd
