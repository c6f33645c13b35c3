#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "obd/ecus/iecu.h"

namespace obd::test {

// An ECU whose every answer is set by the test. Supported ids are kept per
// (mode, frame); isSupported reads them, supportedIds returns them.
class FakeEcu : public IEcu {
public:
    explicit FakeEcu(EcuId id = 0x7E8)
        : m_id(id)
    {
    }

    // Setters for the test.
    FakeEcu& setId(EcuId id)
    {
        m_id = id;
        return *this;
    }
    FakeEcu& setDiagnosticProtocol(DiagnosticProtocol protocol)
    {
        m_diagnosticProtocol = protocol;
        return *this;
    }
    FakeEcu& setTransportProtocol(TransportProtocol protocol)
    {
        m_transportProtocol = protocol;
        return *this;
    }
    FakeEcu& setTransportProtocolDescription(const std::string& text)
    {
        m_transportDescription = text;
        return *this;
    }
    FakeEcu& setStandard(ObdStandard standard)
    {
        m_standard = standard;
        return *this;
    }
    FakeEcu& setStandardDescription(const std::string& text)
    {
        m_standardDescription = text;
        return *this;
    }
    FakeEcu& setName(const std::string& name)
    {
        m_name = name;
        return *this;
    }
    FakeEcu& setDescription(const std::string& text)
    {
        m_description = text;
        return *this;
    }
    FakeEcu& setIgnitionType(IgnitionType type)
    {
        m_ignitionType = type;
        return *this;
    }
    FakeEcu& setOxygenSensorBanks(OxygenSensorBank banks)
    {
        m_oxygenSensorBanks = banks;
        return *this;
    }
    FakeEcu& setOxygenSensorLocations(std::vector<OxygenSensorLocation> locations)
    {
        m_oxygenSensorLocations = std::move(locations);
        return *this;
    }
    FakeEcu& setEquivalenceRatioMax(unsigned value)
    {
        m_equivalenceRatioMax = value;
        return *this;
    }
    FakeEcu& setOxygenSensorVoltageMax(unsigned value)
    {
        m_oxygenSensorVoltageMax = value;
        return *this;
    }
    FakeEcu& setOxygenSensorCurrentMax(unsigned value)
    {
        m_oxygenSensorCurrentMax = value;
        return *this;
    }
    FakeEcu& setIntakeManifoldAbsolutePressureMax(unsigned value)
    {
        m_mapMax = value;
        return *this;
    }
    FakeEcu& setAirFlowRateMax(double value)
    {
        m_airFlowRateMax = value;
        return *this;
    }
    // Replaces the supported ids of a mode and frame.
    FakeEcu& setSupportedIds(ObdMode mode, std::vector<uint8_t> ids, uint8_t frame = 0)
    {
        m_supported[{mode, frame}] = std::move(ids);
        return *this;
    }
    // Adds ids to those of a mode and frame (frame 0 by default).
    FakeEcu& addSupported(ObdMode mode, std::initializer_list<uint8_t> ids, uint8_t frame = 0)
    {
        auto& list = m_supported[{mode, frame}];
        list.insert(list.end(), ids.begin(), ids.end());
        return *this;
    }
    FakeEcu& setSupportedTids(OxygenSensorLocation location, std::vector<uint8_t> tids)
    {
        m_tids[location] = std::move(tids);
        return *this;
    }
    // What detectFreezeFrameConfiguration answers per frame (false when unset).
    FakeEcu& setFreezeFrameDetected(uint8_t frame, bool detected)
    {
        m_freezeFrames[frame] = detected;
        return *this;
    }

    // Calls seen.
    int resetFreezeFrameCalls() const { return m_resetFreezeFrameCalls; }
    const std::vector<uint8_t>& detectedFrames() const { return m_detectedFrames; }

    // IEcu
    unsigned id() const override { return m_id; }
    bool detectFreezeFrameConfiguration(uint8_t frame) override
    {
        m_detectedFrames.push_back(frame);
        auto it = m_freezeFrames.find(frame);
        return it != m_freezeFrames.end() && it->second;
    }
    void resetFreezeFrameConfiguration() override { ++m_resetFreezeFrameCalls; }
    std::vector<uint8_t> supportedIds(ObdMode mode, uint8_t frame) override
    {
        auto it = m_supported.find({mode, frame});
        return it == m_supported.end() ? std::vector<uint8_t>{} : it->second;
    }
    bool isSupported(OxygenSensorLocation location, uint8_t testId) const override
    {
        auto it = m_tids.find(location);
        if (it == m_tids.end()) {
            return false;
        }
        for (uint8_t tid : it->second) {
            if (tid == testId) {
                return true;
            }
        }
        return false;
    }
    bool isSupported(ObdMode mode, uint8_t id, uint8_t frame) const override
    {
        auto it = m_supported.find({mode, frame});
        if (it == m_supported.end()) {
            return false;
        }
        for (uint8_t supported : it->second) {
            if (supported == id) {
                return true;
            }
        }
        return false;
    }
    std::vector<uint8_t> supportedTids(OxygenSensorLocation location) override
    {
        auto it = m_tids.find(location);
        return it == m_tids.end() ? std::vector<uint8_t>{} : it->second;
    }
    DiagnosticProtocol diagnosticProtocol() override { return m_diagnosticProtocol; }
    TransportProtocol transportProtocol() override { return m_transportProtocol; }
    std::string transportProtocolDescription() override { return m_transportDescription; }
    ObdStandard standard() override { return m_standard; }
    std::string standardDescription() override { return m_standardDescription; }
    std::string name() override { return m_name; }
    std::string description() override { return m_description; }
    OxygenSensorBank oxygenSensorBanks() override { return m_oxygenSensorBanks; }
    // The locations set; always read.
    std::vector<OxygenSensorLocation> oxygenSensorLocations(bool* ok = nullptr) override
    {
        if (ok)
            *ok = true;
        return m_oxygenSensorLocations;
    }
    bool detectOxygenSensorLocations() override { return true; }
    unsigned equivalenceRatioMax() const override { return m_equivalenceRatioMax; }
    unsigned oxygenSensorVoltageMax() const override { return m_oxygenSensorVoltageMax; }
    unsigned oxygenSensorCurrentMax() const override { return m_oxygenSensorCurrentMax; }
    unsigned intakeManifoldAbsolutePressureMax() const override { return m_mapMax; }
    double airFlowRateMax() const override { return m_airFlowRateMax; }
    IgnitionType ignitionType() override { return m_ignitionType; }

private:
    EcuId m_id;
    DiagnosticProtocol m_diagnosticProtocol = DP_OBD;
    TransportProtocol m_transportProtocol = TP_CAN_11BIT;
    std::string m_transportDescription = "ISO 15765-4 (CAN 11/500)";
    ObdStandard m_standard = OBD_STANDARD_UNKNOWN;
    std::string m_standardDescription;
    std::string m_name = "ECM";
    std::string m_description;
    IgnitionType m_ignitionType = IGNITION_SPARK;
    OxygenSensorBank m_oxygenSensorBanks = OXYGEN_SENSOR_BANK_NONE;
    std::vector<OxygenSensorLocation> m_oxygenSensorLocations;
    // The defaults an ECU answers when it has no test-equipment configuration.
    unsigned m_equivalenceRatioMax = 2;
    unsigned m_oxygenSensorVoltageMax = 8;
    unsigned m_oxygenSensorCurrentMax = 128;
    unsigned m_mapMax = 255;
    double m_airFlowRateMax = 655.35;
    std::map<std::pair<int, uint8_t>, std::vector<uint8_t>> m_supported;
    std::map<int, std::vector<uint8_t>> m_tids;
    std::map<uint8_t, bool> m_freezeFrames;
    std::vector<uint8_t> m_detectedFrames;
    int m_resetFreezeFrameCalls = 0;
};

} // namespace obd::test
