#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"
#include "obd/obdexport.h"
#include "obd/powertrain/barometricpressure.h"
#include "obd/powertrain/boostpressuredata.h"
#include "obd/powertrain/manifoldpressure.h"

namespace obd {

// Computed boost pressure (id 247): intake manifold absolute pressure minus
// barometric pressure, averaged per ECU over the last 750 ms. The samples
// live in a class-wide map because each fetch makes a new object.
class OBD_EXPORT BoostPressure : public PowertrainParameter {
public:
    // The barometric pressure is asked at most this often, across all objects.
    static constexpr uint32_t BAROMETRIC_INTERVAL_MS = 5000;

    explicit BoostPressure(IEcu const& ecu);
    ~BoostPressure() override;

    // The ECU offers the manifold pressure (PID 0x0B).
    static bool isValid(IEcu const& ecu);

    // Barometric (at most once per interval) then manifold request; the
    // result is that of the manifold request.
    TransactionResult update(const std::shared_ptr<IObdProxy>& proxy) override;
    std::vector<uint8_t> getRequestData() const override;
    // Covers both requests.
    unsigned timeout() const override;
    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // Mean boost in kPa (psi in the imperial system); 0 without samples.
    double pressure(IEcu const& ecu, UnitSystem unitSystem) const;
    // Empties the class-wide samples of all ECUs.
    void clear();
    // Empties the class-wide samples and the barometric schedule; called when
    // a connection opens, so no vehicle inherits the previous one's history.
    static void reset();

    // Per-ECU samples, guarded by s_lock.
    static std::map<unsigned, std::shared_ptr<BoostPressureData>> s_data;
    static std::mutex s_lock;

protected:
    std::vector<uint8_t> getSignature() const override;
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    double convert(double kPa, UnitSystem unitSystem) const;

    ManifoldPressure m_manifold;
    BarometricPressure m_barometric;
    std::shared_ptr<SensorInfo> m_sensorInfo;
    // Tick of the last barometric request, shared by all objects (s_lock).
    static uint32_t s_lastBarometric;
    static bool s_barometricAsked;
};

} // namespace obd
