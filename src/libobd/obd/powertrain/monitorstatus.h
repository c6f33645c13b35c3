#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"
#include "obd/obdexport.h"
#include "obd/powertrain/readinessmonitortest.h"

namespace obd {

// PID 0x01: monitor status since the trouble codes were cleared. Keeps the
// four status bytes of each ECU as one word (byte A in bits 31 to 24) and
// answers the lamp, the code count, the ignition type and the readiness of
// each monitor. Shows no live values.
class OBD_EXPORT MonitorStatus : public PowertrainParameter {
public:
    // One row of the monitor table: the bit that marks the monitor as
    // supported and the bit that is set while it has not completed.
    struct MonitorTestInfo {
        ReadinessMonitorTest test;
        uint32_t availableBit;
        uint32_t completeBit;
    };

    explicit MonitorStatus(IEcu const& ecu);
    ~MonitorStatus() override;

    unsigned timeout() const override;
    ParameterIdentifier::Id pid() override;
    std::string description() override;
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // Always empty.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // Every query answers false, 0 or spark ignition for an ECU that has not answered.
    bool isMalfunctionIndicatorLightOn(IEcu const& ecu) const;
    unsigned getNumberOfErrors(IEcu const& ecu) const;
    IgnitionType getIgnitionType(IEcu const& ecu) const;
    bool isTestAvailable(IEcu const& ecu, ReadinessMonitorTest test) const;
    // Available and its not-completed bit clear.
    bool isTestComplete(IEcu const& ecu, ReadinessMonitorTest test) const;

protected:
    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    static const MonitorTestInfo TEST_INFO_ARRAY[18];
    static const uint32_t TEST_INFO_ARRAY_SIZE;

    std::map<unsigned int, uint32_t> m_values;
    std::shared_ptr<SensorInfo const> m_sensorInfo;
};

// The first row of `rows` that describes `test`, or nullptr.
const MonitorStatus::MonitorTestInfo* FindMonitorTest(const MonitorStatus::MonitorTestInfo* rows, std::size_t count,
                                                      ReadinessMonitorTest test);
// Bit `bit` (0 = least significant) of a status word.
bool IsStatusBitSet(uint32_t word, uint32_t bit);

// The readiness queries of the monitor-status PIDs over an ECU's status word
// (nullptr when that ECU has not answered) and a table of monitor rows: the
// test's available bit; available and its not-completed bit clear. Both false
// without a word or without a row for the test.
bool IsMonitorTestAvailable(const uint32_t* word, const MonitorStatus::MonitorTestInfo* rows, std::size_t count,
                            ReadinessMonitorTest test);
bool IsMonitorTestComplete(const uint32_t* word, const MonitorStatus::MonitorTestInfo* rows, std::size_t count,
                           ReadinessMonitorTest test);

// Keeps the first four payload bytes as the ECU's status word (byte A in bits
// 31 to 24), replacing an earlier one; returns 4, or -1 without storing for a
// payload of fewer than four bytes.
int StoreStatusWord(std::map<unsigned int, uint32_t>& words, const IEcu& ecu, const std::vector<uint8_t>& payload);

} // namespace obd
