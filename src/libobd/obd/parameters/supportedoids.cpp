/*
 * Finds out which ids an ECU supports by unpacking the 32-bit bitmap in its answer into a list of
 * offsets. Each service's subclass supplies the request, the expected start of the answer and the
 * number of bytes before the bitmap; the shared fromBytes does the decoding and stores the list
 * per ECU for getOids. The offsets are relative, so a caller adds the requested id to get the real
 * one.
 */
#include "obd/parameters/supportedoids.h"

#include "obd/link/byteconversion.h"

namespace obd {

unsigned SupportedOids::timeout() const
{
    return 3500;
}

bool SupportedOids::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    const std::size_t header = headerLength();
    // A shorter answer is rejected before anything is stored, so an earlier list of this ECU
    // survives. Bytes after the bitmap are ignored.
    if (answer.size() < header + 4) {
        return false;
    }
    const uint32_t word = BytesToUint32(std::vector<uint8_t>(answer.begin() + static_cast<std::ptrdiff_t>(header),
                                                             answer.begin() + static_cast<std::ptrdiff_t>(header + 4)));
    std::vector<uint8_t> offsets;
    // Offset 1 is the highest bit and offset 32 the lowest: a word of 0x80000001 gives 1 and 32.
    // Counting from 1 also keeps the shift between 0 and 31, as a shift by 32 would be undefined.
    for (unsigned offset = 1; offset <= 32; ++offset) {
        if (word & (1u << (32 - offset))) {
            offsets.push_back(static_cast<uint8_t>(offset));
        }
    }
    // A later valid answer of the same ECU replaces its list; the two are not merged.
    m_oids[ecu->id()] = std::move(offsets);
    return true;
}

std::vector<uint8_t> SupportedOids::getOids(IEcu const& ecu) const
{
    auto it = m_oids.find(ecu.id());
    return it == m_oids.end() ? std::vector<uint8_t>{} : it->second;
}

// Service 01

Service01Oids::Service01Oids(DiagnosticProtocol protocol, uint8_t pid)
    : m_protocol(protocol)
    , m_pid(pid)
{
}

std::vector<uint8_t> Service01Oids::getRequestData() const
{
    if (m_protocol == DP_UDS) {
        return {0x22, 0xF4, m_pid};
    }
    return {0x01, m_pid};
}

unsigned Service01Oids::timeout() const
{
    // The very first request of an ECU's set-up may wake a slow bus.
    return m_pid == 0x00 ? 11000 : 3500;
}

std::vector<uint8_t> Service01Oids::getSignature() const
{
    std::vector<uint8_t> signature = getRequestData();
    // A positive answer repeats the request with 0x40 added to the service byte: 0x01 becomes
    // 0x41, and the UDS form 0x22 becomes 0x62.
    signature[0] = static_cast<uint8_t>(signature[0] + 0x40);
    return signature;
}

std::size_t Service01Oids::headerLength() const
{
    return getRequestData().size();
}

// Service 02

Service02Oids::Service02Oids(uint8_t pid, uint8_t frame)
    : m_pid(pid)
    , m_frame(frame)
{
}

std::vector<uint8_t> Service02Oids::getRequestData() const
{
    return {0x02, m_pid, m_frame};
}

std::vector<uint8_t> Service02Oids::getSignature() const
{
    return {0x42, m_pid, m_frame};
}

std::size_t Service02Oids::headerLength() const
{
    return 3;
}

// Service 05

Service05Oids::Service05Oids(uint8_t tid, uint8_t sensor)
    : m_tid(tid)
    , m_sensor(sensor)
{
}

std::vector<uint8_t> Service05Oids::getRequestData() const
{
    return {0x05, m_tid, m_sensor};
}

std::vector<uint8_t> Service05Oids::getSignature() const
{
    return {0x45, m_tid, m_sensor};
}

std::size_t Service05Oids::headerLength() const
{
    return 3;
}

// Service 06

Service06Oids::Service06Oids(TransportProtocol protocol, uint8_t mid)
    : m_protocol(protocol)
    , m_mid(mid)
{
}

std::vector<uint8_t> Service06Oids::getRequestData() const
{
    return {0x06, m_mid};
}

std::vector<uint8_t> Service06Oids::getSignature() const
{
    if (IsCanTransport(m_protocol)) {
        return {0x46, m_mid};
    }
    // The extra 0xFF counts as header, because headerLength measures this signature: the bitmap
    // starts at byte 3 here and at byte 2 on CAN.
    return {0x46, m_mid, 0xFF};
}

std::size_t Service06Oids::headerLength() const
{
    return getSignature().size();
}

// Service 08

Service08Oids::Service08Oids(TransportProtocol protocol, uint8_t tid)
    : m_protocol(protocol)
    , m_tid(tid)
{
}

std::vector<uint8_t> Service08Oids::getRequestData() const
{
    if (IsCanTransport(m_protocol)) {
        return {0x08, m_tid};
    }
    return {0x08, m_tid, 0x00, 0x00, 0x00, 0x00, 0x00};
}

std::vector<uint8_t> Service08Oids::getSignature() const
{
    if (IsCanTransport(m_protocol)) {
        return {0x48, m_tid};
    }
    return {0x48, m_tid, 0x00};
}

std::size_t Service08Oids::headerLength() const
{
    return getSignature().size();
}

// Service 09

Service09Oids::Service09Oids(TransportProtocol protocol, uint8_t type)
    : m_protocol(protocol)
    , m_type(type)
{
}

std::vector<uint8_t> Service09Oids::getRequestData() const
{
    return {0x09, m_type};
}

std::vector<uint8_t> Service09Oids::getSignature() const
{
    return {0x49, m_type};
}

// Unlike services 06 and 08, this can't be taken from the signature, which stays two bytes long on
// both kinds of bus.
std::size_t Service09Oids::headerLength() const
{
    // Legacy answers carry a message-number byte after the information type.
    return IsCanTransport(m_protocol) ? 2 : 3;
}

} // namespace obd
