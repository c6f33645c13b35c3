#include "obd/framework/powertrainparameter.h"

namespace obd {

PowertrainParameter::PowertrainParameter(DiagnosticProtocol protocol, ObdMode mode, unsigned char frame)
    : m_protocol(protocol)
    , m_frame(frame)
    , m_mode(mode)
{
}

std::vector<uint8_t> PowertrainParameter::getRequestData() const
{
    // pid() is not const in the interface the parameter classes implement.
    const auto pidByte = static_cast<uint8_t>(const_cast<PowertrainParameter*>(this)->pid());
    if (m_protocol == DP_UDS) {
        return {0x22, 0xF4, pidByte};
    }
    std::vector<uint8_t> request{static_cast<uint8_t>(m_mode), pidByte};
    if (m_mode == OBD_MODE_FREEZE_FRAME) {
        request.push_back(m_frame);
    }
    return request;
}

std::vector<uint8_t> PowertrainParameter::getSignature() const
{
    std::vector<uint8_t> signature = getRequestData();
    signature[0] = static_cast<uint8_t>(signature[0] + 0x40);
    return signature;
}

bool PowertrainParameter::fromBytes(const std::shared_ptr<IEcu>& ecu, const std::vector<uint8_t>& answer)
{
    // The header is what the signature matched: service and PID, the frame
    // number in service 02, the second identifier byte in the UDS form (whose
    // request carries no frame number, so neither does its answer).
    std::size_t header = 2;
    if (m_protocol == DP_UDS || m_mode == OBD_MODE_FREEZE_FRAME) {
        ++header;
    }
    if (answer.size() <= header) {
        return false;
    }
    const std::vector<uint8_t> payload(answer.begin() + static_cast<std::ptrdiff_t>(header), answer.end());
    return fromPayload(ecu, payload) >= 0;
}

unsigned char PowertrainParameter::frame() const
{
    return m_frame;
}

ObdMode PowertrainParameter::mode() const
{
    return m_mode;
}

DiagnosticProtocol PowertrainParameter::diagnosticProtocol() const
{
    return m_protocol;
}

} // namespace obd
