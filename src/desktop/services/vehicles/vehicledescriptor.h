#pragma once

#include <map>
#include <string>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/framework/cdatetime.h"
#include "obd/framework/parameteridentifier.h"

namespace torvane {

// One vehicle profile: who the vehicle is, when it was last connected, the
// five values the OBD library's computed parameters need for it, and per
// control unit the sensors of the live table and the values of the graphs.
//
// The licence plate is the profile's id. Records are made with make_shared and
// shared by the vehicle manager, the profile store, the pages and the dialogs;
// they are never copied. The texts and the tuning values are fixed at
// construction: an edited profile is a new record with the same licence plate,
// saved through the vehicle manager. No lock: used on the GUI thread.
class VehicleDescriptor {
public:
    // Per control unit: the parameters chosen for the live sensor table.
    using SensorMap = std::map<obd::EcuId, std::vector<obd::ParameterIdentifier::Id>>;
    // Per control unit: value uids (see obd::Pid2Uid) chosen for a graph page.
    using UidMap = std::map<obd::EcuId, std::vector<int>>;

    // Fuel types.
    static constexpr int kFuelDetect = 0;
    static constexpr int kFuelGasoline = 1;
    static constexpr int kFuelDiesel = 2;

    static constexpr int kDefaultFuelType = kFuelDetect;
    static constexpr float kDefaultFuelCorrectionFactor = 1.0f;
    static constexpr int kDefaultVolumetricEfficiency = 85;
    static constexpr float kDefaultEngineDisplacement = 2.0f;
    static constexpr int kDefaultCurbWeight = 1500;

    VehicleDescriptor(const std::string& name, const std::string& licensePlate, const std::string& vin,
                      const std::string& modelYear, const std::string& avatar, int fuelType = kDefaultFuelType,
                      float fuelCorrectionFactor = kDefaultFuelCorrectionFactor,
                      int volumetricEfficiency = kDefaultVolumetricEfficiency,
                      float engineDisplacement = kDefaultEngineDisplacement, int curbWeight = kDefaultCurbWeight);

    VehicleDescriptor(const VehicleDescriptor&) = delete;
    VehicleDescriptor& operator=(const VehicleDescriptor&) = delete;

    std::string name() const { return m_name; }
    std::string licensePlate() const { return m_licensePlate; }
    // The profile id: the licence plate.
    std::string id() const { return m_licensePlate; }
    std::string vin() const { return m_vin; }
    // Decimal text, empty when unknown.
    std::string modelYear() const { return m_modelYear; }
    // Path of the vehicle's picture; empty for the built-in one.
    std::string avatar() const { return m_avatar; }

    // Local time at which the last connection with this profile as the current
    // vehicle opened; all six fields 0 when it was never connected.
    obd::CDateTime lastConnected() const { return m_lastConnected; }
    void setLastConnected(const obd::CDateTime& value) { m_lastConnected = value; }

    // 0 detect automatically, 1 gasoline, 2 diesel.
    int fuelType() const { return m_fuelType; }
    float fuelCorrectionFactor() const { return m_fuelCorrectionFactor; }
    // Percent.
    int volumetricEfficiency() const { return m_volumetricEfficiency; }
    // Litres.
    float engineDisplacement() const { return m_engineDisplacement; }
    // Kilograms.
    int curbWeight() const { return m_curbWeight; }

    // The map getters replace whatever the caller's map held.
    void sensors(SensorMap& out) const { out = m_sensors; }
    void graph(UidMap& out) const { out = m_graph; }
    void graphGrid(UidMap& out) const { out = m_graphGrid; }
    void setSensors(const SensorMap& value) { m_sensors = value; }
    void setGraph(const UidMap& value) { m_graph = value; }
    void setGraphGrid(const UidMap& value) { m_graphGrid = value; }

private:
    std::string m_name;
    std::string m_licensePlate;
    std::string m_vin;
    std::string m_modelYear;
    std::string m_avatar;
    obd::CDateTime m_lastConnected;
    int m_fuelType;
    float m_fuelCorrectionFactor;
    int m_volumetricEfficiency;
    float m_engineDisplacement;
    int m_curbWeight;
    SensorMap m_sensors;
    UidMap m_graph;
    UidMap m_graphGrid;
};

} // namespace torvane
