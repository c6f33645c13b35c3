#include "boostpressurecontrol.h"

namespace obd {

namespace {
constexpr ParameterIdentifier::Id PID = ParameterIdentifier::PID_BOOST_PRESSURE_CONTROL;
constexpr std::size_t PAYLOAD_LENGTH = 10;
constexpr double PRESSURE_MAX = 2047.96875;
} // namespace

BoostPressureControl::BoostPressureControl(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    auto pressureInfo = [](int index, const char* caption) {
        return multivalue::numericInfo(Pid2Uid(PID, index), caption, UNIT_KPA, 0, PRESSURE_MAX, UNIT_PSI, 0,
                                       PRESSURE_MAX * multivalue::KPA_TO_PSI);
    };
    m_sensors = {
        pressureInfo(0, "Commanded Boost Pressure A"),
        pressureInfo(1, "Boost Pressure A"),
        multivalue::textInfo(Pid2Uid(PID, 2), "Boost Pressure Control Status A"),
        pressureInfo(3, "Commanded Boost Pressure B"),
        pressureInfo(4, "Boost Pressure B"),
        multivalue::textInfo(Pid2Uid(PID, 5), "Boost Pressure Control Status B"),
    };
}

BoostPressureControl::~BoostPressureControl() = default;

ParameterIdentifier::Id BoostPressureControl::pid()
{
    return PID;
}

std::string BoostPressureControl::description()
{
    return "Boost Pressure Control";
}

std::vector<std::shared_ptr<SensorInfo const>> BoostPressureControl::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int BoostPressureControl::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    if (payload.size() < PAYLOAD_LENGTH)
        return -1;
    ControlRecord& record = m_records.obtain(*ecu);
    const uint8_t a = payload[0];
    auto decodePressure = [&](SubValue<double>& sub, uint8_t bit, std::size_t offset) {
        sub.supported = (a & bit) != 0;
        if (sub.supported)
            sub.value = static_cast<double>(multivalue::word(payload, offset)) * 0.03125;
    };
    auto decodeStatus = [&](SubValue<int32_t>& sub, uint8_t bit, unsigned shift) {
        sub.supported = (a & bit) != 0;
        if (sub.supported)
            sub.value = (payload[9] >> shift) & 0x03;
    };
    decodePressure(record.commandedA, 0x01, 1);
    decodePressure(record.actualA, 0x02, 3);
    decodeStatus(record.statusA, 0x04, 0);
    decodePressure(record.commandedB, 0x08, 5);
    decodePressure(record.actualB, 0x10, 7);
    decodeStatus(record.statusB, 0x20, 2);
    return static_cast<int>(PAYLOAD_LENGTH);
}

std::vector<std::shared_ptr<SensorValue>> BoostPressureControl::values(const IEcu& ecu, UnitSystem unitSystem)
{
    std::vector<std::shared_ptr<SensorValue>> result;
    const ControlRecord* record = m_records.find(ecu);
    if (record == nullptr)
        return result;
    auto addPressure = [&](int index, const SubValue<double>& sub, double value) {
        if (sub.supported)
            result.push_back(ConcreateNumericSensorValue<double>::buildObject(Pid2Uid(PID, index), value, 2));
    };
    auto addStatus = [&](int index, const SubValue<int32_t>& sub, int status) {
        if (sub.supported)
            result.push_back(std::make_shared<TextualSensorValue>(Pid2Uid(PID, index), statusText(status)));
    };
    addPressure(0, record->commandedA, commandedBoostPressureA(ecu, unitSystem));
    addPressure(1, record->actualA, boostPressureA(ecu, unitSystem));
    addStatus(2, record->statusA, statusA(ecu));
    addPressure(3, record->commandedB, commandedBoostPressureB(ecu, unitSystem));
    addPressure(4, record->actualB, boostPressureB(ecu, unitSystem));
    addStatus(5, record->statusB, statusB(ecu));
    return result;
}

double BoostPressureControl::pressure(const IEcu& ecu, SubValue<double> ControlRecord::*member,
                                      UnitSystem unitSystem) const
{
    const double kpa = multivalue::flagged(m_records.find(ecu), member);
    return multivalue::isImperial(unitSystem) ? kpa * multivalue::KPA_TO_PSI : kpa;
}

double BoostPressureControl::commandedBoostPressureA(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, &ControlRecord::commandedA, unitSystem);
}

double BoostPressureControl::boostPressureA(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, &ControlRecord::actualA, unitSystem);
}

int BoostPressureControl::statusA(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), &ControlRecord::statusA);
}

double BoostPressureControl::commandedBoostPressureB(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, &ControlRecord::commandedB, unitSystem);
}

double BoostPressureControl::boostPressureB(const IEcu& ecu, UnitSystem unitSystem) const
{
    return pressure(ecu, &ControlRecord::actualB, unitSystem);
}

int BoostPressureControl::statusB(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), &ControlRecord::statusB);
}

std::string BoostPressureControl::statusText(int status)
{
    return multivalue::statusText(status);
}

} // namespace obd
