#pragma once

#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"
#include "obd/obdexport.h"

namespace obd {

// The supply voltage the adapter measures on the diagnostic socket (id 244);
// one value for the adapter, whatever ECU it is asked about.
class OBD_EXPORT BatteryVoltage : public PowertrainParameter {
public:
    BatteryVoltage();
    ~BatteryVoltage() override;

    TransactionResult update(const std::shared_ptr<IObdProxy>& proxy) override;
    std::vector<uint8_t> getRequestData() const override;
    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // Volts; 0 until an update succeeded.
    double voltage() const;

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    double m_voltage = 0.0;
    std::shared_ptr<SensorInfo> m_sensorInfo;
};

} // namespace obd
