#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"

namespace obd {

// PID 0x03: status of fuel systems A and B. Each byte has one bit set, whose
// number is the status; a 00 byte reports no such fuel system (status 8).
class FuelSystem : public PowertrainParameter {
public:
    FuelSystem(IEcu const& ecu, ObdMode mode, uint8_t frame);
    ~FuelSystem() override;

    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // Two texts, systems A and B; none for an ECU that has not answered.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // System A for `system` 0, B otherwise; 0 to 7, or 8 for none.
    unsigned status(IEcu const& ecu, int system) const;
    // "Open loop (0)" ... "Open loop (7)"; "NA" for any other number.
    static std::string statusText(int status);

protected:
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    struct Statuses {
        uint32_t a;
        uint32_t b;
    };

    std::map<unsigned int, Statuses> m_values;
    std::shared_ptr<SensorInfo const> m_sensorInfoA;
    std::shared_ptr<SensorInfo const> m_sensorInfoB;
};

} // namespace obd
