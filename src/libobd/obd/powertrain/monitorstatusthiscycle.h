#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"
#include "obd/powertrain/monitorstatus.h"
#include "obd/powertrain/readinessmonitortest.h"

namespace obd {

// PID 0x41: monitor status of the current driving cycle, in the layout of
// PID 0x01; a monitor's "available" bit here means enabled in this cycle.
// Shows no live values.
class MonitorStatusThisCycle : public PowertrainParameter {
public:
    explicit MonitorStatusThisCycle(IEcu const& ecu);
    ~MonitorStatusThisCycle() override;

    unsigned timeout() const override;
    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // Always empty.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // Every query answers false or spark ignition for an ECU that has not answered.
    IgnitionType getIgnitionType(IEcu const& ecu) const;
    bool isTestAvailable(IEcu const& ecu, ReadinessMonitorTest test) const;
    // Enabled and its not-completed bit clear.
    bool isTestComplete(IEcu const& ecu, ReadinessMonitorTest test) const;

protected:
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    static const MonitorStatus::MonitorTestInfo TEST_INFO_ARRAY[18];
    static const uint32_t TEST_INFO_ARRAY_SIZE;

    std::map<unsigned int, uint32_t> m_values;
    std::shared_ptr<SensorInfo const> m_sensorInfo;
};

} // namespace obd
