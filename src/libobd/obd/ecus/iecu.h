#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "obd/link/datalinkprotocol.h"
#include "obd/obdexport.h"

namespace obd {

// The address of one ECU as the reply parser keys its answers (0x7E8 on CAN).
using EcuId = unsigned int;

// How the ECU is asked for current data: classic service 01 ({01, pid}) or the
// UDS form ({22, F4, pid}).
enum DiagnosticProtocol : int {
    DP_OBD = 0,
    DP_UDS = 1,
};

// The OBD service number a query belongs to.
enum ObdMode : int {
    OBD_MODE_CURRENT_DATA = 1,
    OBD_MODE_FREEZE_FRAME = 2,
    OBD_MODE_OXYGEN_SENSOR_TESTS = 5,
    OBD_MODE_MONITOR_TESTS = 6,
    OBD_MODE_CONTROL = 8,
    OBD_MODE_VEHICLE_INFORMATION = 9,
};

// The raw byte of service 01 PID 0x1C; 0 when the ECU did not report it.
enum ObdStandard : int {
    OBD_STANDARD_UNKNOWN = 0,
};

// The oxygen-sensor layout of an ECU.
enum OxygenSensorBank : int {
    OXYGEN_SENSOR_BANK_NONE = 0, // no location PID supported
    OXYGEN_SENSOR_BANK_13 = 1,   // PID 0x13: 2 banks of up to 4 sensors
    OXYGEN_SENSOR_BANK_1D = 2,   // PID 0x1D (and not 0x13): 4 banks of up to 2 sensors
};

enum OxygenSensorLocation : int {
    OSL_B1S1 = 0,
    OSL_B1S2 = 1,
    OSL_B1S3 = 2,
    OSL_B1S4 = 3,
    OSL_B2S1 = 4,
    OSL_B2S2 = 5,
    OSL_B2S3 = 6,
    OSL_B2S4 = 7,
    OSL_B3S1 = 8,
    OSL_B3S2 = 9,
    OSL_B4S1 = 10,
    OSL_B4S2 = 11,
};

enum IgnitionType : int {
    IGNITION_SPARK = 0,
    IGNITION_COMPRESSION = 1,
};

// The service 05 sensor byte of a location; 0 for a value that is no location.
// Banks 3 and 4 share their masks with bank 2.
uint8_t OxygenSensorLocationToMask(int location);

// One control unit found on the vehicle.
class OBD_EXPORT IEcu {
public:
    virtual ~IEcu() = default;
    virtual unsigned id() const = 0;
    virtual bool detectFreezeFrameConfiguration(uint8_t frame) = 0;
    virtual void resetFreezeFrameConfiguration() = 0;
    virtual std::vector<uint8_t> supportedIds(ObdMode mode, uint8_t frame) = 0;
    virtual bool isSupported(OxygenSensorLocation location, uint8_t testId) const = 0;
    virtual bool isSupported(ObdMode mode, uint8_t id, uint8_t frame) const = 0;
    virtual std::vector<uint8_t> supportedTids(OxygenSensorLocation location) = 0;
    virtual DiagnosticProtocol diagnosticProtocol() = 0;
    virtual TransportProtocol transportProtocol() = 0;
    virtual std::string transportProtocolDescription() = 0;
    virtual ObdStandard standard() = 0;
    virtual std::string standardDescription() = 0;
    virtual std::string name() = 0;
    virtual std::string description() = 0;
    virtual OxygenSensorBank oxygenSensorBanks() = 0;
    // The oxygen-sensor locations. `ok`, when given, is false when the ECU
    // lists PID 0x13 or 0x1D but its answer could not be read (the list is
    // then empty); an ECU without either PID has no such sensors, `ok` true.
    virtual std::vector<OxygenSensorLocation> oxygenSensorLocations(bool* ok = nullptr) = 0;
    // Reads the oxygen-sensor locations again, with what depends on them,
    // when the last read failed; true when the locations are known now.
    // Blocks while its requests run (on the dispatcher's worker).
    virtual bool detectOxygenSensorLocations() = 0;
    virtual unsigned equivalenceRatioMax() const = 0;
    virtual unsigned oxygenSensorVoltageMax() const = 0;
    virtual unsigned oxygenSensorCurrentMax() const = 0;
    virtual unsigned intakeManifoldAbsolutePressureMax() const = 0;
    virtual double airFlowRateMax() const = 0;
    virtual IgnitionType ignitionType() = 0;
};

} // namespace obd
