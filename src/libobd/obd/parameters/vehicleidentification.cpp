/*
 * Turns the answers to service 09 identification requests into texts kept per ECU id. Each
 * parameter class supplies its request bytes and signature, and its fromBytes leads to a CAN or a
 * legacy decoder, chosen by the ECU's transport protocol. The three single-text parameters each
 * own an IdentificationNumberParser that does this work, while the calibration identifiers and
 * verification numbers decode lists themselves and share keepCanItems on CAN. The getters read
 * what was stored, so they return empty results until an answer of that ECU has been decoded.
 */
#include "obd/parameters/vehicleidentification.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

#include "common/tracelogger.h"
#include "obd/link/byteconversion.h"
#include "obd/link/datalinkprotocol.h"

namespace obd {

namespace {

// CAN: 49 xx, the item count, then the 17 characters.
constexpr std::size_t CAN_NUMBER_LENGTH = 20;
// The 17 characters fill bytes 3 to 19, which gives the length of 20 above. The first item of a
// CAN list starts at the same offset.
constexpr std::size_t CAN_TEXT_BEGIN = 3;

// Legacy buses: five frames of 49 xx, a sequence number and four data bytes,
// each followed by the adapter's check byte when the bus carries one.
constexpr std::size_t VIN_LEGACY_FRAMES = 5;
// Two signature bytes, the sequence number and four data bytes. The check byte is not counted
// here; the decoders add 1 where it is present.
constexpr std::size_t FRAME_LENGTH = 7;
constexpr std::size_t FRAME_DATA_BEGIN = 3;
constexpr std::size_t FRAME_DATA_BYTES = 4;

// A calibration identifier: 16 bytes, on the legacy buses four frames.
constexpr std::size_t CALID_LENGTH = 16;
// Four frames of four data bytes fill the 16 bytes exactly, so a slot from 0 to 3 stays inside the
// buffer.
constexpr std::size_t CALID_FRAMES = 4;
// A verification number: 4 bytes.
constexpr std::size_t CVN_LENGTH = 4;

using Iterator = std::vector<uint8_t>::const_iterator;

// The bytes as text with NUL bytes removed at both ends only.
std::string TrimmedBytesToText(Iterator begin, Iterator end)
{
    // Legacy frames carry 20 data bytes for a 17-character text, so three padding bytes can
    // precede it. A range of NUL bytes alone shrinks to nothing.
    while (begin != end && *begin == 0) {
        ++begin;
    }
    // Comparing with begin first keeps *(end - 1) from reading in front of an empty range.
    while (end != begin && *(end - 1) == 0) {
        --end;
    }
    return BytesToText(ByteVector(begin, end));
}

// The bytes as text with every NUL byte removed.
std::string WithoutNulToText(Iterator begin, Iterator end)
{
    ByteVector bytes;
    // The bytes 41 00 42 become 41 42 here, where TrimmedBytesToText would keep the middle one.
    std::copy_if(begin, end, std::back_inserter(bytes), [](uint8_t b) { return b != 0; });
    return BytesToText(bytes);
}

// Does no range check: the offset must not exceed the size, so callers test the length first. An
// offset equal to the size gives the end iterator.
Iterator at(const std::vector<uint8_t>& bytes, std::size_t offset)
{
    return bytes.begin() + static_cast<std::ptrdiff_t>(offset);
}

// CAN: 49 xx, the item count, then items of `length` bytes, each made a text
// by `text`; the list replaces the ECU's entry in `all`. An item the answer
// announces but does not hold is logged and skipped (the offset stays, so
// every later item logs too). False, with nothing stored, when the answer
// cannot hold a single item.
template <typename Text>
bool keepCanItems(std::map<uint32_t, std::vector<std::string>>& all, uint32_t ecuId, const std::vector<uint8_t>& answer,
                  std::size_t length, Text text)
{
    const std::size_t n = answer.size();
    // The shortest accepted answer is 19 bytes for 16-byte items and 7 bytes for 4-byte items.
    // Passing this test also means that the count in byte 2 exists.
    if (n < CAN_TEXT_BEGIN + length) {
        LOG_FATAL << "Invalid number of data bytes: " << n;
        return false;
    }
    // The count comes from the ECU. A count of 0 skips the loop, stores an empty list over the
    // earlier one and still returns true.
    const std::size_t count = answer[2];
    std::vector<std::string> items;
    std::size_t offset = CAN_TEXT_BEGIN;
    for (std::size_t item = 0; item < count; ++item) {
        // With 16-byte items, 19 bytes that announce two items yield the first from bytes 3 to 18;
        // the second would need 35 bytes and is skipped. The result is still true, with a list
        // shorter than announced.
        if (offset + length > n) {
            LOG_FATAL << "Invalid number of data bytes: " << n;
            continue;
        }
        items.push_back(text(at(answer, offset), at(answer, offset + length)));
        offset += length;
    }
    all[ecuId] = std::move(items);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// IdentificationNumberParser

IdentificationNumberParser::IdentificationNumberParser(std::vector<uint8_t> signature)
    : m_signature(std::move(signature))
{
}

// The ECU must not be null here, unlike in identificationNumber, because its protocol and id are
// read at once.
bool IdentificationNumberParser::parse(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    if (IsCanTransport(ecu->transportProtocol())) {
        return fromCanSystem(ecu->id(), answer);
    }
    return fromSaeSystem(ecu->id(), answer);
}

bool IdentificationNumberParser::fromCanSystem(uint32_t ecuId, const std::vector<uint8_t>& answer)
{
    // Checked before the text is cut out, since bytes 3 to 19 must exist. A rejected answer leaves
    // the ECU's earlier text in place.
    if (answer.size() < CAN_NUMBER_LENGTH) {
        LOG_ERROR << "Invalid number of data bytes: " << answer.size();
        return false;
    }
    if (!IsPrefix(m_signature, answer)) {
        LOG_ERROR << "Invalid data received: signature mismatch";
        return false;
    }
    // The item count (byte 2) is not examined; bytes after the 20th are ignored.
    m_numbers[ecuId] = TrimmedBytesToText(at(answer, CAN_TEXT_BEGIN), at(answer, CAN_NUMBER_LENGTH));
    return true;
}

// Puts the text together by sequence number, not by order of arrival, so the frames may come in
// any order. The text is stored after the fifth frame has passed its checks; a failure in any
// frame keeps the earlier text.
bool IdentificationNumberParser::fromSaeSystem(uint32_t ecuId, const std::vector<uint8_t>& answer)
{
    const std::size_t n = answer.size();
    // ISO 9141-2 and J1850 adapters pass each frame's check byte on: five
    // frames of 8 bytes. A length that fits 7-byte frames is read as such.
    std::size_t frameLength = FRAME_LENGTH;
    // For 40 bytes, 40 % 35 is 5 and 40 % 40 is 0, so the frames are 8 bytes long. For 35 bytes
    // the first test already fails and 7 stays.
    if (n % (VIN_LEGACY_FRAMES * FRAME_LENGTH) != 0 && n % (VIN_LEGACY_FRAMES * (FRAME_LENGTH + 1)) == 0) {
        frameLength = FRAME_LENGTH + 1;
    }
    // An empty answer ends here, as 0 fits both framings by remainder. Bytes after the fifth frame
    // are ignored.
    if (n < VIN_LEGACY_FRAMES * frameLength) {
        LOG_ERROR << "Invalid number of data bytes: " << n;
        return false;
    }

    // Starts out as zeros, so a slot that no frame fills holds NUL bytes. A repeated sequence
    // number overwrites the slot it filled before.
    std::array<uint8_t, VIN_LEGACY_FRAMES * FRAME_DATA_BYTES> buffer{};
    for (std::size_t frame = 0; frame < VIN_LEGACY_FRAMES; ++frame) {
        const std::size_t offset = frame * frameLength;
        // Takes 7 bytes even when the frames are 8 long, which leaves the check byte out of the
        // text.
        const std::vector<uint8_t> bytes(at(answer, offset), at(answer, offset + FRAME_LENGTH));
        if (!IsPrefix(m_signature, bytes)) {
            LOG_ERROR << "Invalid data received: signature mismatch";
            return false;
        }
        // Sequence numbers start at 1: number 3 gives slot 2 and fills buffer bytes 8 to 11. The
        // signed type matters, because number 0 must become -1 and fail the next test.
        const int slot = static_cast<int>(bytes[2]) - 1;
        if (slot < 0 || slot >= static_cast<int>(VIN_LEGACY_FRAMES)) {
            // The logged value is the slot, one less than the number received.
            LOG_ERROR << "Invalid sequence number: " << slot;
            return false;
        }
        std::copy_n(at(bytes, FRAME_DATA_BEGIN), FRAME_DATA_BYTES,
                    buffer.begin() + static_cast<std::ptrdiff_t>(slot) * FRAME_DATA_BYTES);
    }
    const std::vector<uint8_t> text(buffer.begin(), buffer.end());
    m_numbers[ecuId] = TrimmedBytesToText(text.begin(), text.end());
    return true;
}

std::string IdentificationNumberParser::identificationNumber(const std::shared_ptr<IEcu>& ecu)
{
    if (!ecu) {
        return {};
    }
    // Uses find because operator[] would add an empty entry for an ECU that has not answered.
    auto it = m_numbers.find(ecu->id());
    return it == m_numbers.end() ? std::string() : it->second;
}

// ---------------------------------------------------------------------------
// VehicleIdentificationNumber

VehicleIdentificationNumber::VehicleIdentificationNumber()
    : m_parser(std::make_unique<IdentificationNumberParser>(std::vector<uint8_t>{0x49, 0x02}))
{
}

VehicleIdentificationNumber::~VehicleIdentificationNumber() = default;

std::vector<uint8_t> VehicleIdentificationNumber::getRequestData() const
{
    return {0x09, 0x02};
}

// Doubles the inherited time, as the other two single-text parameters do. The calibration
// parameters do not override it.
unsigned VehicleIdentificationNumber::timeout() const
{
    return 2 * ObdParameter::timeout();
}

// The service byte of the request plus 0x40, then the same info type. The constructor hands the
// parser its own copy of these bytes, so both places must change together.
std::vector<uint8_t> VehicleIdentificationNumber::getSignature() const
{
    return {0x49, 0x02};
}

// When this returns false, the text from an earlier answer remains available.
bool VehicleIdentificationNumber::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    return m_parser->parse(ecu, answer);
}

std::string VehicleIdentificationNumber::vehicleIdentificationNumber(const std::shared_ptr<IEcu>& ecu)
{
    return m_parser->identificationNumber(ecu);
}

// ---------------------------------------------------------------------------
// EngineSerialNumber

EngineSerialNumber::EngineSerialNumber()
    : m_parser(std::make_unique<IdentificationNumberParser>(std::vector<uint8_t>{0x49, 0x0D}))
{
}

EngineSerialNumber::~EngineSerialNumber() = default;

// The info type 0D must agree with the second signature byte, both in getSignature and in the
// constructor.
std::vector<uint8_t> EngineSerialNumber::getRequestData() const
{
    return {0x09, 0x0D};
}

unsigned EngineSerialNumber::timeout() const
{
    return 2 * ObdParameter::timeout();
}

std::vector<uint8_t> EngineSerialNumber::getSignature() const
{
    return {0x49, 0x0D};
}

// Follows the same layout as the vehicle identification number: at least 20 bytes on CAN, five
// frames on the legacy buses. A shorter serial number has to arrive padded, and NUL padding at
// either end is trimmed.
bool EngineSerialNumber::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    return m_parser->parse(ecu, answer);
}

std::string EngineSerialNumber::engineSerialNumber(const std::shared_ptr<IEcu>& ecu)
{
    return m_parser->identificationNumber(ecu);
}

// ---------------------------------------------------------------------------
// Erotan

Erotan::Erotan()
    : m_parser(std::make_unique<IdentificationNumberParser>(std::vector<uint8_t>{0x49, 0x0F}))
{
}

Erotan::~Erotan() = default;

std::vector<uint8_t> Erotan::getRequestData() const
{
    return {0x09, 0x0F};
}

unsigned Erotan::timeout() const
{
    return 2 * ObdParameter::timeout();
}

std::vector<uint8_t> Erotan::getSignature() const
{
    return {0x49, 0x0F};
}

// The parser belongs to this object, so its texts stay apart from those of the other parameters
// although all are keyed by ECU id.
bool Erotan::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    return m_parser->parse(ecu, answer);
}

std::string Erotan::erotan(const std::shared_ptr<IEcu>& ecu)
{
    return m_parser->identificationNumber(ecu);
}

// ---------------------------------------------------------------------------
// CalibrationIds

CalibrationIds::CalibrationIds() = default;

CalibrationIds::~CalibrationIds() = default;

std::vector<uint8_t> CalibrationIds::getRequestData() const
{
    return {0x09, 0x04};
}

std::vector<uint8_t> CalibrationIds::getSignature() const
{
    return {0x49, 0x04};
}

// Either decoder replaces the ECU's whole list. The legacy one can do so and still return false,
// so a false result does not mean that the list is unchanged.
bool CalibrationIds::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    if (IsCanTransport(ecu->transportProtocol())) {
        return fromCanSystem(ecu->id(), answer);
    }
    return fromSaeSystem(ecu->id(), answer);
}

// Two identifiers take 3 + 2 * 16 = 35 bytes. NUL bytes are dropped wherever they stand in an
// item.
bool CalibrationIds::fromCanSystem(uint32_t ecuId, const std::vector<uint8_t>& answer)
{
    return keepCanItems(m_calibrationIds, ecuId, answer, CALID_LENGTH, WithoutNulToText);
}

bool CalibrationIds::fromSaeSystem(uint32_t ecuId, const std::vector<uint8_t>& answer)
{
    const std::size_t n = answer.size();
    // Frames of 7 bytes, or of 8 with the adapter's check byte. A length that
    // fits both (224 bytes, for instance) is read with the framing whose
    // frames all begin with the signature.
    std::size_t checksumLength = 0;
    // The length is tested first, so the 7-byte signature check runs only when the length fits.
    // For 32 bytes, 32 % 28 is 4, and the inner test then selects frames with a check byte; 28
    // bytes with matching signatures stay at 7.
    if (n % (CALID_FRAMES * FRAME_LENGTH) != 0 || !verifySaeSignatures(answer, 0)) {
        if (n % (CALID_FRAMES * (FRAME_LENGTH + 1)) == 0) {
            checksumLength = 1;
        }
    }
    const std::size_t frameLength = FRAME_LENGTH + checksumLength;
    const std::size_t itemLength = CALID_FRAMES * frameLength;
    // Rejects lengths that fit neither framing: 30 bytes keep 7-byte frames and leave a remainder
    // of 2.
    if (n % itemLength != 0) {
        LOG_FATAL << "Invalid number of data bytes: " << n;
        return false;
    }
    // Needed because the framing may have been chosen by length alone, or kept after the 7-byte
    // signatures had failed.
    if (!verifySaeSignatures(answer, checksumLength)) {
        LOG_FATAL << "Invalid data received; signature mismatch";
        return false;
    }

    bool success = true;
    std::vector<std::string> ids;
    const std::size_t items = n / itemLength;
    for (std::size_t item = 0; item < items; ++item) {
        std::vector<uint8_t> buffer(CALID_LENGTH, 0);
        for (std::size_t frame = 0; frame < CALID_FRAMES; ++frame) {
            const std::size_t offset = item * itemLength + frame * frameLength;
            // Sequence numbers run on across identifiers, so the second one uses 5 to 8: number 6
            // gives 6 - 4 - 1 = 1, which fills buffer bytes 4 to 7. A number too small for its
            // item wraps to a huge unsigned value, so the single comparison below rejects it as
            // well.
            const uint32_t slot = static_cast<uint32_t>(answer[offset + 2]) - static_cast<uint32_t>(4 * item) - 1u;
            if (slot >= CALID_FRAMES) {
                LOG_FATAL << "Invalid data received; too large sequence number (" << slot << ", "
                          << static_cast<char>(answer[offset + 2]) << ")";
                // The emptied buffer still adds an entry below, so the identifiers after it keep
                // their positions. Decoding goes on with the next item.
                buffer.clear();
                success = false;
                break;
            }
            std::copy_n(at(answer, offset + FRAME_DATA_BEGIN), FRAME_DATA_BYTES,
                        buffer.begin() + static_cast<std::ptrdiff_t>(slot * FRAME_DATA_BYTES));
        }
        ids.push_back(WithoutNulToText(buffer.cbegin(), buffer.cend()));
    }
    // Stored even when an item failed, so the readable identifiers stay available.
    m_calibrationIds[ecuId] = ids;
    return success;
}

// Returns a copy, so a later answer does not alter a list the caller already holds.
std::vector<std::string> CalibrationIds::calibrationIds(const std::shared_ptr<IEcu>& ecu)
{
    if (!ecu) {
        return {};
    }
    auto it = m_calibrationIds.find(ecu->id());
    return it == m_calibrationIds.end() ? std::vector<std::string>() : it->second;
}

// ---------------------------------------------------------------------------
// CalibrationVerificationNumbers

CalibrationVerificationNumbers::CalibrationVerificationNumbers() = default;

CalibrationVerificationNumbers::~CalibrationVerificationNumbers() = default;

std::vector<uint8_t> CalibrationVerificationNumbers::getRequestData() const
{
    return {0x09, 0x06};
}

std::vector<uint8_t> CalibrationVerificationNumbers::getSignature() const
{
    return {0x49, 0x06};
}

// Unlike the legacy path of CalibrationIds, a false result here leaves the stored list untouched
// on both paths.
bool CalibrationVerificationNumbers::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    if (IsCanTransport(ecu->transportProtocol())) {
        return fromCanSystem(ecu->id(), answer);
    }
    return fromSaeSystem(ecu->id(), answer);
}

bool CalibrationVerificationNumbers::fromCanSystem(uint32_t ecuId, const std::vector<uint8_t>& answer)
{
    // Adapts the iterator pair to the vector that parsePayload takes. Two numbers need 3 + 2 * 4 =
    // 11 bytes.
    return keepCanItems(m_verificationNumbers, ecuId, answer, CVN_LENGTH, [this](Iterator begin, Iterator end) {
        return parsePayload(std::vector<uint8_t>(begin, end));
    });
}

bool CalibrationVerificationNumbers::fromSaeSystem(uint32_t ecuId, const std::vector<uint8_t>& answer)
{
    const std::size_t n = answer.size();
    if (n < FRAME_LENGTH) {
        LOG_ERROR << "Invalid number of data bytes: " << n;
        return false;
    }
    const int checksumLength = findSaeChecksumLength(answer);
    // The sign has to be tested before the cast below: -1 converted to an unsigned type would wrap
    // the sum to a frame length of 6.
    if (checksumLength < 0) {
        LOG_ERROR << "Invalid data received";
        return false;
    }
    const std::size_t frameLength = FRAME_LENGTH + static_cast<std::size_t>(checksumLength);
    std::vector<std::string> numbers;
    // One frame holds one whole number, so the sequence byte is not read and the list follows the
    // order of arrival. Bytes at the end that do not fill a frame are dropped.
    for (std::size_t offset = 0; offset + frameLength <= n; offset += frameLength) {
        numbers.push_back(parsePayload(std::vector<uint8_t>(at(answer, offset + FRAME_DATA_BEGIN),
                                                            at(answer, offset + FRAME_DATA_BEGIN + CVN_LENGTH))));
    }
    m_verificationNumbers[ecuId] = numbers;
    return true;
}

std::string CalibrationVerificationNumbers::parsePayload(const std::vector<uint8_t>& payload)
{
    // A verification number is a binary checksum: every byte counts, zeros
    // included, so each shows as two hexadecimal digits.
    std::string text;
    // The bytes 00 1A 2B 3C become "001A2B3C"; the fixed width keeps the leading zeros.
    for (uint8_t byte : payload) {
        // Room for two digits and the terminating NUL, which is enough for any byte value.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(byte));
        text += digits;
    }
    return text;
}

std::vector<std::string> CalibrationVerificationNumbers::verificationNumbers(const std::shared_ptr<IEcu>& ecu)
{
    // A null ECU gives an empty list without a log line; an unknown id is logged below.
    if (!ecu) {
        return {};
    }
    auto it = m_verificationNumbers.find(ecu->id());
    if (it == m_verificationNumbers.end()) {
        LOG_ERROR << "invalid ECU id " << ecu->id();
        return {};
    }
    return it->second;
}

} // namespace obd
