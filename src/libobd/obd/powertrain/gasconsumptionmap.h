#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"
#include "obd/obdexport.h"
#include "obd/powertrain/enginerpm.h"
#include "obd/powertrain/gasconsumptiondatamap.h"
#include "obd/powertrain/intakeairtemperature.h"
#include "obd/powertrain/lambdasource.h"
#include "obd/powertrain/manifoldpressure.h"
#include "obd/powertrain/vehiclespeed.h"

namespace obd {

// Petrol fuel consumption (id 240) by the speed-density method, for engines
// without an air-flow sensor: manifold pressure, air temperature, engine
// speed, speed and lambda sampled one by one into a class-wide sample set.
class OBD_EXPORT GasConsumptionMap : public PowertrainParameter {
public:
    explicit GasConsumptionMap(IEcu const& ecu);
    ~GasConsumptionMap() override;

    // The ECU offers PIDs 0x0F, 0x0D, 0x0C and 0x0B.
    static bool isValid(IEcu const& ecu);
    void setCorrectionFactor(double factor);
    void setVolumetricEfficiency(double percent);
    void setEngineDisplacement(double litres);

    TransactionResult update(const std::shared_ptr<IObdProxy>& proxy) override;
    std::vector<uint8_t> getRequestData() const override;
    // Covers every request of a sampling cycle.
    unsigned timeout() const override;
    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // The sample set's mean times the correction factor in l/100 km (MPG in
    // the imperial system); 0 without a sample set.
    double consumption(IEcu const& ecu, UnitSystem unitSystem) const;
    // Empties the class-wide sample sets; called when a connection opens.
    static void reset();

    // Per-ECU sample sets, guarded by sLock.
    static std::map<unsigned, std::shared_ptr<GasConsumptionDataMap>> sData;
    static std::mutex sLock;

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    IntakeAirTemperature m_temperature;
    VehicleSpeed m_speed;
    EngineRpm m_rpm;
    ManifoldPressure m_pressure;
    std::unique_ptr<LambdaSource> m_lambda;
    std::shared_ptr<SensorInfo> m_sensorInfo;
    double m_correctionFactor = 1.0;
    double m_volumetricEfficiency = 85.0;
    double m_engineDisplacement = static_cast<double>(1.6f);
    bool m_settingsChanged = false;
};

} // namespace obd
