#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"
#include "obd/obdexport.h"
#include "obd/powertrain/enginepower.h"
#include "obd/powertrain/enginerpm.h"
#include "obd/powertrain/torquedata.h"

namespace obd {

// Computed engine torque (id 246): the estimated engine power over the
// crankshaft's angular speed. Runs the engine-speed request, then the whole
// engine-power cycle; the per-ECU records live in a class-wide map.
class OBD_EXPORT Torque : public PowertrainParameter {
public:
    Torque(IEcu const& ecu, unsigned vehicleWeight);
    ~Torque() override;

    TransactionResult update(const std::shared_ptr<IObdProxy>& proxy) override;
    std::vector<uint8_t> getRequestData() const override;
    // Covers the engine-speed and the power request.
    unsigned timeout() const override;
    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // Nm (lbf ft in the imperial system); 0 without an entry.
    double torque(IEcu const& ecu, UnitSystem unitSystem) const;
    void clear();
    // Empties the class-wide records; called when a connection opens.
    static void reset();

    // Per-ECU records, guarded by s_lock.
    static std::map<unsigned, std::shared_ptr<TorqueData>> s_data;
    static std::mutex s_lock;

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    double convert(double nm, UnitSystem unitSystem) const;

    EnginePower m_power;
    EngineRpm m_rpm;
    std::shared_ptr<SensorInfo> m_sensorInfo;
};

} // namespace obd
