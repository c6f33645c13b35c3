#include "variablegeometryturbocontrol.h"

namespace obd {

namespace {
constexpr ParameterIdentifier::Id PID = ParameterIdentifier::PID_VARIABLE_GEOMETRY_TURBO_CONTROL;
constexpr std::size_t PAYLOAD_LENGTH = 6;
} // namespace

VariableGeometryTurboControl::VariableGeometryTurboControl(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    auto positionInfo = [](int index, const char* caption) {
        return multivalue::numericInfo(Pid2Uid(PID, index), caption, UNIT_PERCENT, 0, 100);
    };
    m_sensors = {
        positionInfo(0, "Commanded Variable Geometry Turbo Position A"),
        positionInfo(1, "Variable Geometry Turbo Position A"),
        multivalue::textInfo(Pid2Uid(PID, 2), "Variable Geometry Turbo Control Status A"),
        positionInfo(3, "Commanded Variable Geometry Turbo Position B"),
        positionInfo(4, "Variable Geometry Turbo Position B"),
        multivalue::textInfo(Pid2Uid(PID, 5), "Variable Geometry Turbo Control Status B"),
    };
}

VariableGeometryTurboControl::~VariableGeometryTurboControl() = default;

ParameterIdentifier::Id VariableGeometryTurboControl::pid()
{
    return PID;
}

std::string VariableGeometryTurboControl::description()
{
    return "Variable Geometry Turbo Control";
}

std::vector<std::shared_ptr<SensorInfo const>> VariableGeometryTurboControl::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int VariableGeometryTurboControl::fromPayload(const std::shared_ptr<IEcu>& ecu,
                                              const std::vector<uint8_t>& payload)
{
    if (payload.size() < PAYLOAD_LENGTH)
        return -1;
    ControlRecord& record = m_records.obtain(*ecu);
    const uint8_t a = payload[0];
    auto decodePosition = [&](SubValue<double>& sub, uint8_t bit, std::size_t offset) {
        sub.supported = (a & bit) != 0;
        if (sub.supported)
            sub.value = multivalue::percent(payload[offset]);
    };
    auto decodeStatus = [&](SubValue<int32_t>& sub, uint8_t bit, unsigned shift) {
        sub.supported = (a & bit) != 0;
        if (sub.supported)
            sub.value = (payload[5] >> shift) & 0x03;
    };
    decodePosition(record.commandedA, 0x01, 1);
    decodePosition(record.actualA, 0x02, 2);
    decodeStatus(record.statusA, 0x04, 0);
    decodePosition(record.commandedB, 0x08, 3);
    decodePosition(record.actualB, 0x10, 4);
    decodeStatus(record.statusB, 0x20, 2);
    return static_cast<int>(PAYLOAD_LENGTH);
}

std::vector<std::shared_ptr<SensorValue>> VariableGeometryTurboControl::values(const IEcu& ecu, UnitSystem)
{
    std::vector<std::shared_ptr<SensorValue>> result;
    const ControlRecord* record = m_records.find(ecu);
    if (record == nullptr)
        return result;
    auto addPosition = [&](int index, const SubValue<double>& sub, double value) {
        if (sub.supported)
            result.push_back(ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(PID, index), value, 1));
    };
    auto addStatus = [&](int index, const SubValue<int32_t>& sub, int status) {
        if (sub.supported)
            result.push_back(std::make_shared<TextualSensorValue>(Pid2Uid(PID, index), statusText(status)));
    };
    addPosition(0, record->commandedA, commandedPositionA(ecu));
    addPosition(1, record->actualA, positionA(ecu));
    addStatus(2, record->statusA, statusA(ecu));
    addPosition(3, record->commandedB, commandedPositionB(ecu));
    addPosition(4, record->actualB, positionB(ecu));
    addStatus(5, record->statusB, statusB(ecu));
    return result;
}

double VariableGeometryTurboControl::commandedPositionA(const IEcu& ecu) const
{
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

std::string VariableGeometryTurboControl::statusText(int status)
{
    return multivalue::statusText(status);
}

} // namespace obd
