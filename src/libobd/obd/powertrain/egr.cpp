/*
 * Decodes six EGR percentages from one payload, three for system A and then three for system B,
 * and keeps them per ECU. The constructor describes the sensors, fromPayload() fills the records,
 * and values() and the getters read them by the same index. isError() picks out the signed
 * sub-values for both the ranges and the decoding.
 */
#include "obd/powertrain/egr.h"

namespace obd {

namespace {
// One leading byte plus six single-byte readings.
constexpr std::size_t EGR_PAYLOAD_LENGTH = 7;

// Sub-values 2 and 5 are the signed EGR errors.
bool isError(std::size_t index)
{
    return index == 2 || index == 5;
}
} // namespace

Egr::Egr(const IEcu& ecu, ObdMode mode, uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    const char* captions[] = {"Commanded EGR Duty Cycle/Position A", "Actual EGR Duty Cycle/Position A", "EGR Error A",
                              "Commanded EGR Duty Cycle/Position B", "Actual EGR Duty Cycle/Position B", "EGR Error B"};
    for (int i = 0; i < 6; ++i) {
        // These limits must agree with the signed decoding in fromPayload().
        const double min = isError(i) ? -100 : 0;
        const double max = isError(i) ? 99.22 : 100;
        m_sensors.push_back(
            multivalue::numericInfo(Pid2Uid(ParameterIdentifier::PID_EGR, i), captions[i], UNIT_PERCENT, min, max));
    }
}

Egr::~Egr() = default;

ParameterIdentifier::Id Egr::pid()
{
    return ParameterIdentifier::PID_EGR;
}

std::string Egr::description()
{
    return "EGR";
}

std::vector<std::shared_ptr<SensorInfo const>> Egr::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int Egr::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    return multivalue::decodePayload(m_records, *ecu, payload, EGR_PAYLOAD_LENGTH, [&](std::size_t i) {
        const uint8_t x = payload[1 + i];
        if (isError(i))
            return static_cast<double>((x - 128) * 100) * 0.0078125;
        return multivalue::percent(x);
    });
}

std::vector<std::shared_ptr<SensorValue>> Egr::values(const IEcu& ecu, UnitSystem)
{
    return multivalue::storedValues(m_records.find(ecu), ParameterIdentifier::PID_EGR, 1);
}

double Egr::commandedEgrA(const IEcu& ecu) const
{
    // Indexes 0 to 2 belong to system A and 3 to 5 to system B, in caption order.
    return multivalue::flagged(m_records.find(ecu), 0);
}

double Egr::actualEgrA(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 1);
}

double Egr::egrErrorA(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 2);
}

double Egr::commandedEgrB(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 3);
}

double Egr::actualEgrB(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 4);
}

double Egr::egrErrorB(const IEcu& ecu) const
{
    return multivalue::flagged(m_records.find(ecu), 5);
}

} // namespace obd
