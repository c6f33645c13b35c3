#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/framework/obdparameter.h"
#include "obd/framework/parameteridentifier.h"
#include "obd/framework/sensorinfo.h"
#include "obd/framework/sensorvalue.h"
#include "obd/framework/unitsystem.h"

namespace obd {

// Base of every live-data parameter: the request and answer framing of
// services 01 and 02 and of the UDS form of service 01 ({22, F4, pid}).
// Subclasses decode the payload and keep their values per ECU id.
class PowertrainParameter : public ObdParameter {
public:
    PowertrainParameter(DiagnosticProtocol protocol, ObdMode mode, unsigned char frame);
    ~PowertrainParameter() override = default;

    std::vector<uint8_t> getRequestData() const override;

protected:
    std::vector<uint8_t> getSignature() const override;
    // Strips the header and hands the rest to fromPayload; false when nothing
    // is left or the decoder rejects the payload.
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;

public:
    virtual ParameterIdentifier::Id pid() = 0;
    virtual std::string description() = 0;
    // One description per value that the parameter yields for this ECU.
    virtual std::vector<std::shared_ptr<SensorInfo const>> sensorInfo(IEcu const& ecu) = 0;
    // The ECU's decoded values in the units of the unit system.
    virtual std::vector<std::shared_ptr<SensorValue>> values(IEcu const& ecu, UnitSystem unitSystem) = 0;

protected:
    // Decodes the data bytes after the header (at least one) for this ECU;
    // returns the bytes used, or a negative number when the payload is unusable.
    // Must check the length before reading: a short payload is a rejection.
    virtual int fromPayload(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& payload) = 0;

public:
    unsigned char frame() const;

protected:
    ObdMode mode() const;
    DiagnosticProtocol diagnosticProtocol() const;

private:
    DiagnosticProtocol m_protocol;
    unsigned char m_frame;
    ObdMode m_mode;
};

} // namespace obd
