#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/obdexport.h"
#include "obd/scheduling/iobdproxy.h"

namespace obd {

class OxygenSensorsPresent;
class SupportedOids;
class TestEquipmentConfiguration1;
class TestEquipmentConfiguration2;

// One control unit found on the vehicle: its identity, the ids it supports per
// service (and per freeze frame and oxygen sensor), and the configuration the
// live-data parameters need to decode its values. Created by the device
// proxy's discovery, which then runs init() on it. The tables that a
// service may change while another reads them (the supported-id lists, the
// freeze-frame lists, the oxygen-sensor layout, the name and standard) are
// guarded by one lock, held only around the table operations and never
// across a request; callers get copies.
class OBD_EXPORT Ecu : public IEcu {
public:
    Ecu(unsigned id, DiagnosticProtocol diagnosticProtocol, TransportProtocol transportProtocol,
        const std::string& transportProtocolDescription, const std::shared_ptr<IObdProxy>& proxy);
    ~Ecu() override;
    Ecu(const Ecu&) = delete;
    Ecu& operator=(const Ecu&) = delete;

    // Asks the ECU what it supports and how it is configured. The index (the
    // ECU's position in the proxy's list) only names an ECU that does not
    // report its name. False only when not even the first service 01 block
    // could be read.
    bool init(unsigned index);

    // IEcu
    unsigned id() const override;
    bool detectFreezeFrameConfiguration(uint8_t frame) override;
    void resetFreezeFrameConfiguration() override;
    std::vector<uint8_t> supportedIds(ObdMode mode, uint8_t frame) override;
    bool isSupported(OxygenSensorLocation location, uint8_t testId) const override;
    bool isSupported(ObdMode mode, uint8_t id, uint8_t frame) const override;
    std::vector<uint8_t> supportedTids(OxygenSensorLocation location) override;
    DiagnosticProtocol diagnosticProtocol() override;
    TransportProtocol transportProtocol() override;
    std::string transportProtocolDescription() override;
    ObdStandard standard() override;
    std::string standardDescription() override;
    std::string name() override;
    std::string description() override;
    OxygenSensorBank oxygenSensorBanks() override;
    std::vector<OxygenSensorLocation> oxygenSensorLocations(bool* ok = nullptr) override;
    bool detectOxygenSensorLocations() override;
    unsigned equivalenceRatioMax() const override;
    unsigned oxygenSensorVoltageMax() const override;
    unsigned oxygenSensorCurrentMax() const override;
    unsigned intakeManifoldAbsolutePressureMax() const override;
    double airFlowRateMax() const override;
    IgnitionType ignitionType() override;

private:
    using IdList = std::vector<uint8_t>;
    // A published list is never changed: a change publishes a new one.
    using IdListPtr = std::shared_ptr<const IdList>;

    // Supported-id lists.
    IdListPtr getOids(ObdMode mode, uint8_t frame) const;
    // The list slot of a mode other than 02 (the caller holds the lock).
    IdListPtr* oidSlot(ObdMode mode);
    void addSupportedId(ObdMode mode, uint8_t id);
    void addSupportedTids(OxygenSensorLocation location, const std::vector<uint8_t>& testIds);
    std::unique_ptr<SupportedOids> getOidParameter(ObdMode mode, uint8_t firstId, uint8_t frame) const;
    // Walks the blocks of a mode and frame, adding what the ECU lists to `list`.
    bool walkSupportedIds(ObdMode mode, uint8_t frame, IdList& list);
    bool detectConfiguration(ObdMode mode, uint8_t frame);

    // Set-up steps.
    bool detectTesterConfiguration1();
    bool detectTesterConfiguration2();
    bool detectIgnitionType();
    void addFuelConsumptionParameter();
    void addCustomParameters();
    bool detectStandard();
    bool detectOxygenSensors();
    bool updateEcuOxygenSensorLocations(OxygenSensorsPresent& sensors);
    void setFuelTrimByteUsage();
    bool areAllPresentFor1D() const;
    bool detectMode05Configuration();
    bool detectTestIdentifiers(OxygenSensorLocation location);
    bool detectEcuName(unsigned index);

    EcuId m_id;
    TransportProtocol m_transportProtocol;
    std::string m_transportProtocolDescription;
    DiagnosticProtocol m_diagnosticProtocol;
    std::shared_ptr<IObdProxy> m_proxy;
    // Guards every field from here to the tester configurations.
    mutable std::mutex m_lock;
    IdListPtr m_service01Ids;
    std::map<uint8_t, IdListPtr> m_service02Ids;
    // Counts the resets of the freeze-frame lists, so that a detection that
    // a reset overtook does not bring back its list.
    unsigned m_freezeFrameResets = 0;
    std::map<OxygenSensorLocation, IdListPtr> m_service05Tids;
    IdListPtr m_service06Ids;
    IdListPtr m_service08Ids;
    IdListPtr m_service09Ids;
    ObdStandard m_standard = OBD_STANDARD_UNKNOWN;
    std::string m_standardDescription;
    std::string m_name;
    std::string m_description;
    std::vector<OxygenSensorLocation> m_oxygenSensorLocations;
    // Whether the ECU's own answer to PID 0x13 or 0x1D has been read.
    bool m_oxygenSensorLocationsRead = false;
    IgnitionType m_ignitionType = IGNITION_SPARK;
    std::unique_ptr<TestEquipmentConfiguration1> m_testerConfiguration1;
    std::unique_ptr<TestEquipmentConfiguration2> m_testerConfiguration2;
};

} // namespace obd
