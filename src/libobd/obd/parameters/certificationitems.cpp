/*
 * Supplies the service 09 requests for info types 10 to 15 and decodes their fixed-length answers
 * into one value per ECU. Every class follows the same path: fromBytes() copies the answer, lets
 * hasLength() check and trim the copy, skips the two leading bytes and stores the decoded item in
 * a map under the ECU's id, from which the getter later reads it. A rejected answer returns false
 * before the map is touched, so a value stored earlier for that ECU stays. The getters accept a
 * null ECU, while fromBytes() needs a real one because it takes the id from it.
 */
#include "obd/parameters/certificationitems.h"

#include <algorithm>

#include "common/tracelogger.h"
#include "obd/link/byteconversion.h"
#include "obd/link/datalinkprotocol.h"

namespace obd {

namespace {

// The item follows the response byte and the info type: in 49 10 01 it is the single byte 01.
constexpr std::size_t ITEM_BEGIN = 2;

// True when the answer has exactly the item's length; logs it otherwise. On
// ISO 9141-2 and J1850 the adapter passes the frame's check byte on after the
// item: one byte more than the item from an ECU on those buses is that byte,
// and is dropped.
bool hasLength(const std::shared_ptr<IEcu>& ecu, std::vector<uint8_t>& answer, std::size_t length)
{
    // With length 3, the answer 49 10 01 C5 becomes 49 10 01 on J1850; on CAN the same four bytes
    // are left alone and fail the next test.
    if (answer.size() == length + 1 && !IsCanTransport(ecu->transportProtocol())) {
        answer.pop_back();
    }
    if (answer.size() != length) {
        LOG_ERROR << "Invalid number of data bytes: " << answer.size();
        return false;
    }
    return true;
}

// Needs an answer that hasLength() has accepted: with fewer than two bytes the range would start
// beyond its end.
ByteVector itemBytes(const std::vector<uint8_t>& answer)
{
    return ByteVector(answer.begin() + ITEM_BEGIN, answer.end());
}

// Finds the ECU's entry without creating one, which operator[] would do. A null ECU gives end(),
// so each getter treats it like an ECU that has no stored value.
template <typename Map>
auto lookup(const Map& map, const std::shared_ptr<IEcu>& ecu) -> decltype(map.end())
{
    return ecu ? map.find(ecu->id()) : map.end();
}

} // namespace

// ---------------------------------------------------------------------------
// ProtocolIdentification

ProtocolIdentification::ProtocolIdentification() = default;
// The copy gets its own map with the values stored so far; answers decoded later by one object do
// not show up in the other.
ProtocolIdentification::ProtocolIdentification(const ProtocolIdentification& other) = default;
ProtocolIdentification& ProtocolIdentification::operator=(const ProtocolIdentification& other) = default;
ProtocolIdentification::~ProtocolIdentification() = default;

std::vector<uint8_t> ProtocolIdentification::getRequestData() const
{
    return {0x09, 0x10};
}

std::vector<uint8_t> ProtocolIdentification::getSignature() const
{
    return {0x49, 0x10};
}

bool ProtocolIdentification::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& received)
{
    // hasLength() may remove the last byte and the received answer is const, so the check and the
    // decoding work on a copy.
    std::vector<uint8_t> answer = received;
    if (!hasLength(ecu, answer, 3)) {
        return false;
    }
    // 0x01 is the only value accepted. It has to be mapped by hand, because Protocol01 has the
    // enum value 0 and a cast of the raw byte would give NotAvailable.
    if (answer[2] != 0x01) {
        LOG_ERROR << "Unknown protocol: " << static_cast<unsigned>(answer[2]);
        return false;
    }
    m_protocols[ecu->id()] = Protocol01;
    return true;
}

ProtocolIdentification::Protocol ProtocolIdentification::getProtocol(const std::shared_ptr<IEcu>& ecu)
{
    auto it = lookup(m_protocols, ecu);
    return it == m_protocols.end() ? NotAvailable : it->second;
}

// ---------------------------------------------------------------------------
// GtrNumber

GtrNumber::GtrNumber() = default;
GtrNumber::GtrNumber(const GtrNumber& other) = default;
GtrNumber& GtrNumber::operator=(const GtrNumber& other) = default;
GtrNumber::~GtrNumber() = default;

std::vector<uint8_t> GtrNumber::getRequestData() const
{
    return {0x09, 0x11};
}

std::vector<uint8_t> GtrNumber::getSignature() const
{
    return {0x49, 0x11};
}

bool GtrNumber::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& received)
{
    std::vector<uint8_t> answer = received;
    // Two leading bytes and 11 bytes of text.
    if (!hasLength(ecu, answer, 13)) {
        return false;
    }
    m_revisions[ecu->id()] = BytesToText(itemBytes(answer));
    return true;
}

std::string GtrNumber::revision(const std::shared_ptr<IEcu>& ecu)
{
    auto it = lookup(m_revisions, ecu);
    return it == m_revisions.end() ? std::string() : it->second;
}

// ---------------------------------------------------------------------------
// FueledEngineOperation

FueledEngineOperation::FueledEngineOperation() = default;
FueledEngineOperation::FueledEngineOperation(const FueledEngineOperation& other) = default;
FueledEngineOperation& FueledEngineOperation::operator=(const FueledEngineOperation& other) = default;
FueledEngineOperation::~FueledEngineOperation() = default;

std::vector<uint8_t> FueledEngineOperation::getRequestData() const
{
    return {0x09, 0x12};
}

std::vector<uint8_t> FueledEngineOperation::getSignature() const
{
    return {0x49, 0x12};
}

bool FueledEngineOperation::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& received)
{
    std::vector<uint8_t> answer = received;
    // Two leading bytes and a two-byte counter.
    if (!hasLength(ecu, answer, 4)) {
        return false;
    }
    m_counters[ecu->id()] = BytesToUint16(itemBytes(answer));
    return true;
}

int FueledEngineOperation::ignitionCycleCounter(const std::shared_ptr<IEcu>& ecu) const
{
    auto it = lookup(m_counters, ecu);
    // The stored counter is 16 bits wide and is widened to int here, so -1 can never be mistaken
    // for a real count.
    return it == m_counters.end() ? -1 : static_cast<int>(it->second);
}

// ---------------------------------------------------------------------------
// CertificationTestGroup

CertificationTestGroup::CertificationTestGroup() = default;
CertificationTestGroup::CertificationTestGroup(const CertificationTestGroup& other) = default;
CertificationTestGroup& CertificationTestGroup::operator=(const CertificationTestGroup& other) = default;
CertificationTestGroup::~CertificationTestGroup() = default;

std::vector<uint8_t> CertificationTestGroup::getRequestData() const
{
    return {0x09, 0x13};
}

std::vector<uint8_t> CertificationTestGroup::getSignature() const
{
    return {0x49, 0x13};
}

bool CertificationTestGroup::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& received)
{
    std::vector<uint8_t> answer = received;
    // Two leading bytes and 12 bytes of identifier.
    if (!hasLength(ecu, answer, 14)) {
        return false;
    }
    std::string text;
    for (std::size_t i = ITEM_BEGIN; i < answer.size(); ++i) {
        // Only printable ASCII, space to tilde, is kept, so fill bytes such as 00 vanish wherever
        // they stand: 41 42 00 00 gives "AB". An item without a printable byte is still stored, as
        // an empty text, and then reads the same as a missing one.
        if (answer[i] >= 32 && answer[i] <= 126) {
            text.push_back(static_cast<char>(answer[i]));
        }
    }
    m_identifiers[ecu->id()] = text;
    return true;
}

std::string CertificationTestGroup::identifier(const std::shared_ptr<IEcu>& ecu)
{
    auto it = lookup(m_identifiers, ecu);
    return it == m_identifiers.end() ? std::string() : it->second;
}

// ---------------------------------------------------------------------------
// DistanceTraveledSinceEvap

DistanceTraveledSinceEvap::DistanceTraveledSinceEvap() = default;
DistanceTraveledSinceEvap::DistanceTraveledSinceEvap(const DistanceTraveledSinceEvap& other) = default;
DistanceTraveledSinceEvap& DistanceTraveledSinceEvap::operator=(const DistanceTraveledSinceEvap& other) = default;
DistanceTraveledSinceEvap::~DistanceTraveledSinceEvap() = default;

std::vector<uint8_t> DistanceTraveledSinceEvap::getRequestData() const
{
    return {0x09, 0x14};
}

std::vector<uint8_t> DistanceTraveledSinceEvap::getSignature() const
{
    return {0x49, 0x14};
}

bool DistanceTraveledSinceEvap::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& received)
{
    std::vector<uint8_t> answer = received;
    if (!hasLength(ecu, answer, 4)) {
        return false;
    }
    // The distance is kept in kilometres as received; the unit is chosen only on reading, so one
    // answer serves both unit systems.
    m_distances[ecu->id()] = BytesToUint16(itemBytes(answer));
    return true;
}

std::string DistanceTraveledSinceEvap::distance(const std::shared_ptr<IEcu>& ecu, UnitSystem unitSystem)
{
    auto it = lookup(m_distances, ecu);
    return it == m_distances.end() ? std::string() : convert(it->second, unitSystem);
}

std::string DistanceTraveledSinceEvap::convert(uint32_t km, UnitSystem unitSystem)
{
    if (unitSystem == UNIT_SYSTEM_IMPERIAL) {
        // The cast cuts the fraction off instead of rounding: 100 km is 62.137 and gives "62
        // miles", 1 km gives "0 miles". The largest two-byte distance, 65535 km, gives 40721
        // miles.
        return std::to_string(static_cast<uint32_t>(km * 0.62137)) + " miles";
    }
    return std::to_string(km) + " km";
}

// ---------------------------------------------------------------------------
// MotorcycleCategoryTypeApproval

MotorcycleCategoryTypeApproval::MotorcycleCategoryTypeApproval() = default;
MotorcycleCategoryTypeApproval::MotorcycleCategoryTypeApproval(const MotorcycleCategoryTypeApproval& other) = default;
MotorcycleCategoryTypeApproval&
MotorcycleCategoryTypeApproval::operator=(const MotorcycleCategoryTypeApproval& other) = default;
MotorcycleCategoryTypeApproval::~MotorcycleCategoryTypeApproval() = default;

std::vector<uint8_t> MotorcycleCategoryTypeApproval::getRequestData() const
{
    return {0x09, 0x15};
}

std::vector<uint8_t> MotorcycleCategoryTypeApproval::getSignature() const
{
    return {0x49, 0x15};
}

bool MotorcycleCategoryTypeApproval::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& received)
{
    std::vector<uint8_t> answer = received;
    if (!hasLength(ecu, answer, 3)) {
        return false;
    }
    // The raw byte is one higher than the enum value (0x01 is L3eA2 = 0, 0x02 is L3eA3 = 1), so
    // casting it would give the wrong category. An unknown byte stores nothing.
    switch (answer[2]) {
    case 0x01:
        m_categories[ecu->id()] = L3eA2;
        return true;
    case 0x02:
        m_categories[ecu->id()] = L3eA3;
        return true;
    default:
        LOG_ERROR << "Unknown motorcycle category: " << static_cast<unsigned>(answer[2]);
        return false;
    }
}

MotorcycleCategoryTypeApproval::Category MotorcycleCategoryTypeApproval::category(const std::shared_ptr<IEcu>& ecu)
{
    auto it = lookup(m_categories, ecu);
    return it == m_categories.end() ? NotAvailable : it->second;
}

} // namespace obd
