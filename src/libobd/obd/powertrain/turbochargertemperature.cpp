/*
 * Decodes the compressor and turbine temperatures of one turbocharger from a seven-byte answer: a
 * leading byte, two single bytes and two 16-bit words. Readings are kept per ECU in whole °C, and
 * the unit system is applied only when they are read. The order compressor inlet, compressor
 * outlet, turbine inlet, turbine outlet fixes the index used by the sensor infos, the decoding and
 * the getters, so it must change in all of them together.
 */
#include "obd/powertrain/turbochargertemperature.h"

namespace obd {

namespace {
constexpr std::size_t TURBOCHARGERTEMPERATURE_PAYLOAD_LENGTH = 7;
} // namespace

// The PID arrives as an argument because a virtual call to pid() from a base constructor would not
// reach the subclass.
TurbochargerTemperature::TurbochargerTemperature(const IEcu& ecu, ParameterIdentifier::Id pid, ObdMode mode,
                                                 uint8_t frame)
    : PowertrainParameter(ProtocolOf(ecu), mode, frame)
{
    m_sensors = {
        multivalue::narrowTemperatureInfo(Pid2Uid(pid, 0), "Compressor Inlet Temperature"),
        multivalue::narrowTemperatureInfo(Pid2Uid(pid, 1), "Compressor Outlet Temperature"),
        multivalue::wideTemperatureInfo(Pid2Uid(pid, 2), "Turbine Inlet Temperature"),
        multivalue::wideTemperatureInfo(Pid2Uid(pid, 3), "Turbine Outlet Temperature"),
    };
}

TurbochargerTemperature::~TurbochargerTemperature() = default;

std::vector<std::shared_ptr<SensorInfo const>> TurbochargerTemperature::sensorInfo(const IEcu&)
{
    return m_sensors;
}

int TurbochargerTemperature::fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload)
{
    return multivalue::decodePayload(m_records, *ecu, payload, TURBOCHARGERTEMPERATURE_PAYLOAD_LENGTH,
                                     [&](std::size_t i) -> int32_t {
                                         // The compressor bytes at offsets 1 and 2 span -40 to 215
                                         // °C; a byte of 120 reads 80 °C.
                                         if (i < 2)
                                             return static_cast<int32_t>(payload[1 + i]) - 40;
                                         // The turbine temperatures come at 0.1 °C per bit; whole degrees are
                                         // kept, the tenth dropped before the offset.
                                         const uint16_t raw = multivalue::word(payload, 3 + 2 * (i - 2));
                                         // The words sit at offsets 3 and 5. A raw 4567 gives 456
                                         // - 40 = 416 °C.
                                         return static_cast<int32_t>(raw / 10) - 40;
                                     });
}

std::vector<std::shared_ptr<SensorValue>> TurbochargerTemperature::values(const IEcu& ecu, UnitSystem unitSystem)
{
    // By now pid() resolves to the subclass, so the values carry the PID of the right
    // turbocharger.
    return multivalue::temperatureValues(m_records.find(ecu), pid(), unitSystem, 0);
}

int TurbochargerTemperature::compressorInletTemperature(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 0, unitSystem);
}

int TurbochargerTemperature::compressorOutletTemperature(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 1, unitSystem);
}

int TurbochargerTemperature::turbineInletTemperature(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 2, unitSystem);
}

int TurbochargerTemperature::turbineOutletTemperature(const IEcu& ecu, UnitSystem unitSystem) const
{
    return multivalue::temperature(m_records.find(ecu), 3, unitSystem);
}

} // namespace obd
