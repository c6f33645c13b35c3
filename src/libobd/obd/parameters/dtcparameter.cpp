/*
 * Decodes trouble-code answers into database records per ECU id; the three derived classes differ
 * only in request and signature bytes. fromBytes() forgets the ECU's earlier result, picks the CAN
 * or the frame-based layout by transport, and both lead to parseCodes(). The id enters mAnswered
 * only after a successful decode, which lets hasAnswer() tell an empty code list from an unusable
 * answer.
 */
#include "obd/parameters/dtcparameter.h"

#include "common/tracelogger.h"
#include "obd/framework/dtcreader.h"
#include "obd/powertrain/dtctostring.h"

namespace obd {

std::vector<std::shared_ptr<DtcDataModel>> DtcParameter::getTroubleCodes(IEcu const& ecu) const
{
    const auto found = mTroubleCodes.find(ecu.id());
    return found == mTroubleCodes.end() ? std::vector<std::shared_ptr<DtcDataModel>>{} : found->second;
}

bool DtcParameter::hasAnswer(IEcu const& ecu) const
{
    return mAnswered.count(ecu.id()) > 0;
}

bool DtcParameter::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    const EcuId id = ecu->id();
    // Whatever this answer brings, the ECU's earlier result is gone.
    mTroubleCodes.erase(id);
    mAnswered.erase(id);
    const bool decoded =
        IsCanTransport(ecu->transportProtocol()) ? fromCanSystem(id, answer) : fromSaeSystem(id, answer);
    if (decoded) {
        mAnswered.insert(id);
    }
    return decoded;
}

bool DtcParameter::fromCanSystem(unsigned int ecuId, const std::vector<uint8_t>& answer)
{
    // Guards the read of the count and keeps size() - 2 below from wrapping around.
    if (answer.size() < 2) {
        return false;
    }
    const std::size_t count = answer[1];
    if (count == 0) {
        return true;
    }
    // The answer 43 02 and four more bytes passes, since 6 - 2 = 2 * 2. Bytes beyond the announced
    // pairs are ignored.
    if (answer.size() - 2 < 2 * count) {
        LOG_ERROR << "Invalid length: " << answer.size();
        return false;
    }
    parseCodes(ecuId, std::vector<uint8_t>(answer.begin() + 2, answer.begin() + 2 + static_cast<long>(2 * count)));
    return true;
}

bool DtcParameter::fromSaeSystem(unsigned int ecuId, const std::vector<uint8_t>& answer)
{
    if (answer.size() <= 6) {
        LOG_ERROR << "Invalid length: " << answer.size();
        return false;
    }
    const int checksum = findSaeChecksumLength(answer);
    if (checksum < 0) {
        LOG_ERROR << "Invalid data received";
        return false;
    }
    // A frame takes 7 bytes plus its checksum. With a one-byte checksum, 16 bytes are two frames
    // whose pairs lie at 1 to 6 and 9 to 14; the division drops an incomplete last frame.
    const std::size_t frameSize = 7 + static_cast<std::size_t>(checksum);
    const std::size_t frames = answer.size() / frameSize;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const auto begin = answer.begin() + static_cast<long>(frame * frameSize + 1);
        parseCodes(ecuId, std::vector<uint8_t>(begin, begin + 6));
    }
    return true;
}

void DtcParameter::parseCodes(unsigned int ecuId, const std::vector<uint8_t>& bytes)
{
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const std::string code = DtcToString({bytes[i], bytes[i + 1]});
        // A pair without a code text is skipped, and the pairs after it are still read.
        if (code.empty()) {
            continue;
        }
        // Appending keeps the codes of earlier frames; a code with several database records adds
        // them all.
        auto& list = mTroubleCodes[ecuId];
        for (const auto& record : DtcReader::getTroubleCodes(code)) {
            list.push_back(record);
        }
    }
}

std::vector<uint8_t> ConfirmedTroubleCodes::getRequestData() const
{
    return {0x03};
}

std::vector<uint8_t> ConfirmedTroubleCodes::getSignature() const
{
    return {0x43};
}

std::vector<uint8_t> PendingTroubleCodes::getRequestData() const
{
    return {0x07};
}

std::vector<uint8_t> PendingTroubleCodes::getSignature() const
{
    return {0x47};
}

std::vector<uint8_t> PermanentTroubleCodes::getRequestData() const
{
    return {0x0A};
}

std::vector<uint8_t> PermanentTroubleCodes::getSignature() const
{
    return {0x4A};
}

} // namespace obd
