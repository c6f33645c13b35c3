#pragma once

#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"
#include "obd/obdexport.h"
#include "obd/powertrain/commandedfar.h"
#include "obd/powertrain/oxygensensor1erc.h"
#include "obd/powertrain/oxygensensorervsensor1.h"

namespace obd {

// The engine's equivalence ratio for the consumption estimates, from the
// first PID the ECU offers of: commanded ratio (0x44), first wide-range
// sensor of the voltage type (0x24), of the current type (0x34). Chosen once
// at construction; it forwards the request cycle to that PID.
class OBD_EXPORT LambdaSource : public PowertrainParameter {
public:
    explicit LambdaSource(IEcu const& ecu);
    ~LambdaSource() override;

    // The ECU offers one of the three PIDs.
    static bool isAvailable(IEcu const& ecu);
    // Writes the source the ECU would get to the debug stream.
    static void logSource(IEcu const& ecu);

    TransactionResult update(const std::shared_ptr<IObdProxy>& proxy) override;
    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // The ratio last decoded for the ECU; 0 before an answer or without a source.
    double lambda(IEcu const& ecu) const;
    // Whether the ECU answered the source PID in the last update.
    bool answered(IEcu const& ecu);

protected:
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    PowertrainParameter* member() const;

    std::unique_ptr<CommandedFar> m_commandedFar;
    std::unique_ptr<OxygenSensorErvSensor1> m_erv;
    std::unique_ptr<OxygenSensor1Erc> m_erc;
};

} // namespace obd
