#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"
#include "obd/obdexport.h"
#include "obd/powertrain/enginepowerdata.h"
#include "obd/powertrain/vehiclespeed.h"

namespace obd {

// Computed engine power (id 245), estimated from the change of the vehicle
// speed and the vehicle weight, averaged per ECU over the last 1000 ms. The
// speed history lives in a class-wide map shared by all objects.
class OBD_EXPORT EnginePower : public PowertrainParameter {
public:
    EnginePower(IEcu const& ecu, unsigned vehicleWeight);
    ~EnginePower() override;

    TransactionResult update(const std::shared_ptr<IObdProxy>& proxy) override;
    std::vector<uint8_t> getRequestData() const override;
    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // Mean power in kW (hp in the imperial system); 0 without an entry.
    double power(IEcu const& ecu, UnitSystem unitSystem) const;
    void clear();
    // Empties the class-wide history; called when a connection opens.
    static void reset();

    // Per-ECU history, guarded by s_lock.
    static std::map<unsigned, std::shared_ptr<EnginePowerData>> s_data;
    static std::mutex s_lock;

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    double convert(double kW, UnitSystem unitSystem) const;

    VehicleSpeed m_speed;
    std::shared_ptr<SensorInfo> m_sensorInfo;
    unsigned m_vehicleWeight;
};

} // namespace obd
