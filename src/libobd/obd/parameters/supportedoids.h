#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "obd/ecus/iecu.h"
#include "obd/framework/obdparameter.h"
#include "obd/link/datalinkprotocol.h"

namespace obd {

// A supported-id bitmap query: the request names the id before a block of 32
// ids, the answer's four bitmap bytes mark which of the next 32 ids the ECU
// supports. Keeps the supported offsets (1 to 32, ascending) per ECU.
class SupportedOids : public ObdParameter {
public:
    SupportedOids() = default;
    ~SupportedOids() override = default;

    unsigned timeout() const override;

protected:
    bool fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer) override;
    // Number of answer bytes before the bitmap.
    virtual std::size_t headerLength() const = 0;

public:
    // The offsets kept for that ECU; empty when it gave no valid answer.
    std::vector<uint8_t> getOids(IEcu const& ecu) const;

private:
    std::map<EcuId, std::vector<uint8_t>> m_oids;
};

// Service 01 (current data) PIDs; the UDS form reads {22, F4, pid}.
class Service01Oids : public SupportedOids {
public:
    Service01Oids(DiagnosticProtocol protocol, uint8_t pid);
    std::vector<uint8_t> getRequestData() const override;
    unsigned timeout() const override;

protected:
    std::vector<uint8_t> getSignature() const override;
    std::size_t headerLength() const override;

private:
    DiagnosticProtocol m_protocol;
    uint8_t m_pid;
};

// Service 02 (freeze frame) PIDs of one frame.
class Service02Oids : public SupportedOids {
public:
    Service02Oids(uint8_t pid, uint8_t frame);
    std::vector<uint8_t> getRequestData() const override;

protected:
    std::vector<uint8_t> getSignature() const override;
    std::size_t headerLength() const override;

private:
    uint8_t m_pid;
    uint8_t m_frame;
};

// Service 05 (oxygen-sensor monitoring) test ids of one sensor.
class Service05Oids : public SupportedOids {
public:
    Service05Oids(uint8_t tid, uint8_t sensor);
    std::vector<uint8_t> getRequestData() const override;

protected:
    std::vector<uint8_t> getSignature() const override;
    std::size_t headerLength() const override;

private:
    uint8_t m_tid;
    uint8_t m_sensor;
};

// Service 06 (on-board monitoring) monitor ids.
class Service06Oids : public SupportedOids {
public:
    Service06Oids(TransportProtocol protocol, uint8_t mid);
    std::vector<uint8_t> getRequestData() const override;

protected:
    std::vector<uint8_t> getSignature() const override;
    std::size_t headerLength() const override;

private:
    TransportProtocol m_protocol;
    uint8_t m_mid;
};

// Service 08 (control of on-board systems) test ids.
class Service08Oids : public SupportedOids {
public:
    Service08Oids(TransportProtocol protocol, uint8_t tid);
    std::vector<uint8_t> getRequestData() const override;

protected:
    std::vector<uint8_t> getSignature() const override;
    std::size_t headerLength() const override;

private:
    TransportProtocol m_protocol;
    uint8_t m_tid;
};

// Service 09 (vehicle information) information types.
class Service09Oids : public SupportedOids {
public:
    Service09Oids(TransportProtocol protocol, uint8_t type);
    std::vector<uint8_t> getRequestData() const override;

protected:
    std::vector<uint8_t> getSignature() const override;
    std::size_t headerLength() const override;

private:
    TransportProtocol m_protocol;
    uint8_t m_type;
};

} // namespace obd
