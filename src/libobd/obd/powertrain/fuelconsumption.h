#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"
#include "obd/obdexport.h"
#include "obd/powertrain/enginefuelrate.h"
#include "obd/powertrain/vehiclespeed.h"

namespace obd {

// Fuel consumption (id 240) from the fuel rate a CAN ECU reports (PID 0x5E)
// over the vehicle speed (PID 0x0D), both in one combined request (or one
// by one where the adapter or the ECU does not answer that in full).
class OBD_EXPORT FuelConsumption : public PowertrainParameter {
public:
    explicit FuelConsumption(IEcu const& ecu);
    ~FuelConsumption() override;

    // A CAN ECU that offers PIDs 0x0D and 0x5E.
    static bool isValid(IEcu const& ecu);

    // One combined request, or the two PIDs one by one where combined
    // requests are not answered in full.
    TransactionResult update(const std::shared_ptr<IObdProxy>& proxy) override;
    std::vector<uint8_t> getRequestData() const override;
    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // l/100 km (MPG in the imperial system); 0 without a result.
    double consumption(IEcu const& ecu, UnitSystem unitSystem) const;

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    EngineFuelRate m_fuelRate;
    VehicleSpeed m_speed;
    std::shared_ptr<SensorInfo> m_sensorInfo;
    TransactionResult oneByOne(const std::shared_ptr<IObdProxy>& proxy);
    void compute(const IEcu& ecu);

    std::map<unsigned, double> m_results;
    bool m_partial = false;
};

} // namespace obd
