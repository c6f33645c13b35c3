#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "obd/framework/powertrainparameter.h"

namespace obd {

// Fuel trims in percent (PIDs 0x06 to 0x09 and 0x55 to 0x58): byte A carries
// bank 1 (or 2), byte B bank 3 (or 4) on engines with four banks. Whether
// byte B is read is one process-wide switch, set by the ECU set-up when an ECU
// reports oxygen sensors 1 and 2 on all four banks. The leaves give the PID
// and the captions.
class FuelTrim : public PowertrainParameter {
public:
    ~FuelTrim() override;

    // The byte-A description, and the byte-B one while byte B is in use.
    std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) override;
    // No value for an ECU that has not answered; the byte-B value only when it
    // was decoded and byte B is in use.
    std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) override;

    // Byte-A trim in percent; 0 for an ECU that has not answered.
    double trimA(IEcu const& ecu) const;
    // Byte-B trim in percent with `present` true when byte B is in use and was
    // decoded from the ECU's last answer; else 0 with `present` false.
    double trimB(IEcu const& ecu, bool& present) const;

    // Logs "FuelTrim: byte B in use" and sets the switch. Safe from any thread.
    static void setByteBInUse(bool inUse);
    static bool isByteBInUse();
    // Clears the switch so that a vehicle does not inherit the previous one's
    // layout; the ECU set-up calls it for every new connection.
    static void resetByteBInUse();

protected:
    FuelTrim(IEcu const& ecu, ParameterIdentifier::Id pid, ObdMode mode, uint8_t frame, std::string const& caption0,
             std::string const& caption1);

    // The leaves' caption: the title alone while byte B is in use, else
    // "<title> - <caption of value 0>".
    std::string titled(std::string const& title) const;

    int fromPayload(std::shared_ptr<IEcu> const& ecu, std::vector<uint8_t> const& payload) override;

private:
    struct Trims {
        double a;
        double b;
        bool bDecoded;
    };

    std::map<unsigned int, Trims> m_values;
    std::string m_caption0;
    std::shared_ptr<SensorInfo const> m_sensorInfoA;
    std::shared_ptr<SensorInfo const> m_sensorInfoB;

    static std::atomic<bool> s_byteBInUse;
};

} // namespace obd
