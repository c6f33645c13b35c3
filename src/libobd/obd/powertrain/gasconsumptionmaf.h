#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"
#include "obd/obdexport.h"
#include "obd/powertrain/airflowrate.h"
#include "obd/powertrain/gasconsumptiondatamaf.h"
#include "obd/powertrain/lambdasource.h"
#include "obd/powertrain/vehiclespeed.h"

namespace obd {

// Petrol fuel consumption (id 240) from mass air flow, speed and lambda. On CAN one combined request; on the other
// buses the inputs are sampled one by one into a class-wide per-ECU sample set.
class OBD_EXPORT GasConsumptionMaf : public PowertrainParameter {
public:
    explicit GasConsumptionMaf(IEcu const& ecu);
    ~GasConsumptionMaf() override;

    // The ECU offers PIDs 0x0D and 0x10.
    static bool isValid(IEcu const& ecu);
    void setCorrectionFactor(double factor);

    TransactionResult update(const std::shared_ptr<IObdProxy>& proxy) override;
    std::vector<uint8_t> getRequestData() const override;
    // Covers every request of a sampling cycle.
    unsigned timeout() const override;
    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // l/100 km (MPG in the imperial system): the combined answer's value, else
    // the sample set's mean times the correction factor, else 0.
    double consumption(IEcu const& ecu, UnitSystem unitSystem) const;
    // Empties the class-wide sample sets; called when a connection opens.
    static void reset();

    // Per-ECU sample sets, guarded by sLock.
    static std::map<unsigned, std::shared_ptr<GasConsumptionDataMaf>> sData;
    static std::mutex sLock;

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    TransactionResult sample(const std::shared_ptr<IObdProxy>& proxy);

    AirFlowRate m_airFlow;
    VehicleSpeed m_speed;
    std::unique_ptr<LambdaSource> m_lambda;
    std::shared_ptr<SensorInfo> m_sensorInfo;
    double m_correctionFactor = 1.0;
    std::map<unsigned, double> m_results;
    // An ECU answered the combined request only in part.
    bool m_partial = false;
};

} // namespace obd
