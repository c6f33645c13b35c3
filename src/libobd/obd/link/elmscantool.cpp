#include "obd/link/elmscantool.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <utility>

#include "common/tracelogger.h"
#include "obd/libobd.h"
#include "obd/link/adaptertext.h"
#include "obd/link/answermatch.h"
#include "obd/link/messageparser.h"

namespace obd {

namespace {

constexpr char PROMPT_CHARACTER = '>';
// What an adapter's protocol description names (see namesProtocol).
constexpr const char* PROTOCOL_WORDS[] = {"AUTO", "ISO", "SAE", "J1939", "USER"};
constexpr char CARRIAGE_RETURN = '\r';

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Whether the answers of two live-data requests (service 01) always tell
// which of the two they answer: each answer names its PIDs, and the two ask
// for none in common. Other services are left to wait: a freeze frame's
// late answer is still read as the frame's (see lateAnswer).
bool LiveRequestsToldApart(const ByteVector& line, const ByteVector& other)
{
    const auto pids = [](const ByteVector& text, std::vector<int>& out) {
        if (text.size() < 4 || text.size() % 2 != 0 || text[0] != '0' || text[1] != '1')
            return false;
        for (std::size_t i = 2; i < text.size(); i += 2) {
            const int high = HexDigitValue(text[i]);
            const int low = HexDigitValue(text[i + 1]);
            if (high < 0 || low < 0)
                return false;
            out.push_back(high * 16 + low);
        }
        return true;
    };
    std::vector<int> a;
    std::vector<int> b;
    if (!pids(line, a) || !pids(other, b))
        return false;
    return std::none_of(a.begin(), a.end(), [&](int pid) { return std::find(b.begin(), b.end(), pid) != b.end(); });
}

bool containsWord(const std::string& text, const std::string& word)
{
    return text.find(word) != std::string::npos;
}

// Whether a text (squeezed, in capitals) names a vehicle protocol's family
// or the automatic search, as the adapter's description of its protocol does.
bool namesProtocol(const std::string& text)
{
    return std::any_of(std::begin(PROTOCOL_WORDS), std::end(PROTOCOL_WORDS),
                       [&](const char* word) { return containsWord(text, word); });
}

std::string trimWhiteSpace(const std::string& text)
{
    const char* space = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

std::string hexText(unsigned value, bool upperCase)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), upperCase ? "%X" : "%x", value);
    return buffer;
}

// The protocol number as the adapter's commands take it.
std::string protocolText(DataLinkProtocol protocol)
{
    return hexText(static_cast<unsigned>(protocol), true);
}

// The protocol an adapter's protocol text (ATDP) names, such as "AUTO, ISO
// 15765-4 (CAN 11/500)" or "ISO 15765-4, CAN (11/500)"; automatic when it
// names none of the nine (the search alone, or a bus outside OBD).
DataLinkProtocol protocolNamedBy(const std::string& description)
{
    const std::string text = SqueezedUpper(description);
    if (containsWord(text, "J1939"))
        return DLP_AUTOMATIC;
    struct Name {
        const char* first;
        const char* second;
        DataLinkProtocol protocol;
    };
    static constexpr Name NAMES[] = {
        {"J1850PWM", "", DLP_SAE_J1850_PWM},
        {"J1850VPW", "", DLP_SAE_J1850_VPW},
        {"9141", "", DLP_ISO_9141_2},
        {"14230", "5BAUD", DLP_ISO_14230_4_KWP_5BAUD},
        {"14230", "FAST", DLP_ISO_14230_4_KWP_FAST},
        {"CAN", "11/500", DLP_ISO_15765_4_CAN_11BIT_500K},
        {"CAN", "29/500", DLP_ISO_15765_4_CAN_29BIT_500K},
        {"CAN", "11/250", DLP_ISO_15765_4_CAN_11BIT_250K},
        {"CAN", "29/250", DLP_ISO_15765_4_CAN_29BIT_250K},
    };
    for (const Name& name : NAMES) {
        if (containsWord(text, name.first) && containsWord(text, name.second))
            return name.protocol;
    }
    return DLP_AUTOMATIC;
}

struct ErrorWord {
    const char* word;
    ElmScantool::ProxyError error;
};

// Searched in this order; "ERR" last, so the named errors keep their own value.
constexpr ErrorWord ERROR_WORDS[] = {
    {"NODATA", ElmScantool::PE_NO_DATA},         {"UNABLETOCONNECT", ElmScantool::PE_UNABLE_TO_CONNECT},
    {"BUFFERFULL", ElmScantool::PE_BUFFER_FULL}, {"BUSBUSY", ElmScantool::PE_BUS_BUSY},
    {"BUSERROR", ElmScantool::PE_BUS_ERROR},     {"CANERROR", ElmScantool::PE_CAN_ERROR},
    {"DATAERROR", ElmScantool::PE_DATA_ERROR},   {"FBERROR", ElmScantool::PE_FB_ERROR},
    {"LVRESET", ElmScantool::PE_LV_RESET},       {"RXERROR", ElmScantool::PE_RX_ERROR},
    {STOPPED_WORD, ElmScantool::PE_STOPPED},     {"ERR", ElmScantool::PE_ERROR},
};

// Removes the spaces of a byte answer and ends each of its non-empty lines
// (one frame each) with exactly one '\n'. Every frame, a lone one too, thus
// carries its end with it, so the parser reads it as one frame.
void compactFrames(ByteVector& answer)
{
    ByteVector out;
    out.reserve(answer.size() + 1);
    bool inLine = false;
    for (unsigned char c : answer) {
        if (c == ' ')
            continue;
        if (c == '\n') {
            if (inLine)
                out.push_back('\n');
            inLine = false;
            continue;
        }
        out.push_back(c);
        inLine = true;
    }
    if (inLine)
        out.push_back('\n');
    answer = std::move(out);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and accessors

ElmScantool::ElmScantool(std::shared_ptr<IDataConnection> connection)
    : m_transport(std::move(connection))
{
    setDelimiter(PROMPT_CHARACTER);
    m_transport.setAdapterSign([this](const ByteVector& message, const ByteVector* command, bool proofOwed) {
        return adapterSign(message, command, proofOwed);
    });
    // An answer's frames show which request it answers, in the form the
    // adapter prints them (headers on or off, the protocol found so far); an
    // AT command is never answered by a frame. A frame sent unasked, or
    // another command's answer, is so told from the answer of the command
    // waiting, during the set-up too.
    m_transport.setMatcher([this](const ByteVector& answer, const ByteVector& command) {
        return MatchAnswer(GetTransportProtocol(m_protocol), answer, command, m_headersOn);
    });
}

ElmScantool::~ElmScantool() = default;

void ElmScantool::setDelimiter(char delimiter)
{
    m_delimiter = delimiter;
    if (IDataConnection* connection = m_transport.connection())
        connection->setDelimiter(delimiter);
}

std::string ElmScantool::device()
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_device;
}

std::string ElmScantool::description()
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_description;
}

std::string ElmScantool::identification()
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_identification;
}

std::string ElmScantool::getTransportProtocolDescription()
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_protocolDescription;
}

TransportProtocol ElmScantool::getTransportProtocol()
{
    return GetTransportProtocol(m_protocol);
}

bool ElmScantool::isEnabled() const
{
    return m_enabled;
}

std::string ElmScantool::deviceText() const
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_device;
}

void ElmScantool::setText(std::string& field, const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_textLock);
    field = value;
}

bool ElmScantool::isDiamex() const
{
    return containsWord(upper(deviceText()), "DIAMEX");
}

bool ElmScantool::isObdKey() const
{
    return containsWord(upper(deviceText()), "OBDKEY");
}

bool ElmScantool::isObdPro() const
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        text = m_description;
    }
    return containsWord(upper(text), "OBDPRO");
}

// ---------------------------------------------------------------------------
// Identification and set-up

bool ElmScantool::initialize()
{
    m_halted = false;
    m_silent = false;
    m_adapterReset = false;
    m_transport.resume();
    m_settingUp = true;
    const bool identified = identifyInterface();
    if (identified) {
        // From here on the identity proves the link in step (see ElmTransport).
        m_transport.setProofs({identityProof()});
        updateDeviceIdentifier();
    }
    // A set-up command that met silence ends the set-up.
    const bool configured = identified && configure() && !m_silent;
    m_settingUp = false;
    return configured;
}

bool ElmScantool::identifyInterface()
{
    std::string answer;
    if (!adapterAnswer("ATI", answer))
        return false;
    // How long the identity takes: the first measure of a proof's cost (the
    // same command proves the link in step once the vehicle is connected).
    m_identityMs = answer.empty() ? 0 : m_transport.lastAnswerMs();
    const bool result = parseInterface(answer);
    // A silent adapter is not asked for its description (see adapterAnswer).
    updateDeviceDescription();
    return result;
}

bool ElmScantool::parseInterface(const std::string& answer)
{
    std::string cleaned = answer;
    cropBefore("ATZ", cleaned);
    cropWord("ATZ", cleaned);
    cropBefore("ATI", cleaned);
    cropWord("ATI", cleaned);
    cropWord("OK", cleaned);

    if (cleaned.empty())
        return false;
    setText(m_device, cleaned);
    // The version stands at the family's place among the words.
    const AdapterFamily* family = FamilyNamedIn(upper(cleaned));
    if (family != nullptr && family->versionWord > 0) {
        std::istringstream words(cleaned);
        std::string word;
        for (int i = 0; i < family->versionWord; ++i) {
            word.clear();
            words >> word;
        }
        parseAdapterVersion(word);
    }
    return true;
}

void ElmScantool::parseAdapterVersion(const std::string& versionWord)
{
    std::string word = versionWord;
    const std::size_t v = word.find('v');
    if (v != std::string::npos)
        word.erase(v, 1);
    word.erase(std::remove(word.begin(), word.end(), ' '), word.end());

    std::size_t digits = 0;
    unsigned major = 0;
    while (digits < word.size() && std::isdigit(static_cast<unsigned char>(word[digits]))) {
        major = major * 10 + static_cast<unsigned>(word[digits] - '0');
        ++digits;
    }
    m_versionMajor = major;

    std::string rest = word.substr(digits);
    const std::size_t point = rest.find('.');
    if (point != std::string::npos)
        rest.erase(point, 1);
    m_versionMinor =
        !rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0])) ? static_cast<unsigned>(rest[0] - '0') : 0;
}

bool ElmScantool::updateDeviceDescription()
{
    const std::string command = isDiamex() ? "AT!01" : "AT@1";
    std::string answer;
    if (!adapterAnswer(command, answer))
        return false;
    cropWord(command, answer);
    setText(m_description, trimWhiteSpace(answer));
    return true;
}

bool ElmScantool::updateDeviceIdentifier()
{
    const std::string command = isDiamex() ? "AT!00" : "AT@2";
    std::string answer;
    if (!adapterAnswer(command, answer))
        return false;
    cropWord(command, answer);
    cropWord("?", answer);
    setText(m_identification, trimWhiteSpace(answer));
    return true;
}

bool ElmScantool::configure()
{
    // Whatever the adapter said before is taken out of the pipe before the
    // first command goes, or passed over as it comes (see ElmTransport and
    // adapterSign).
    setDelimiter(PROMPT_CHARACTER);

    if (!executeCommonQuery("ATE0", "OK", "Failed to set echo off"))
        return false;
    std::string linefeedAnswer;
    if (!executeCommonQuery("ATL0", "OK", "Failed to set linefeed off", &linefeedAnswer))
        return false;
    // The answer to the command after ATE0 shows whether the echo went off.
    std::string echo = upper(linefeedAnswer);
    echo.erase(std::remove(echo.begin(), echo.end(), ' '), echo.end());
    m_echoStaysOn = echo.rfind("ATL0", 0) == 0;
    if (m_echoStaysOn)
        LOG_ERROR << "Adapter keeps its echo on";
    if (m_versionMajor > 1 || (m_versionMajor == 1 && m_versionMinor >= 3))
        executeCommonQuery("ATS0", "OK", "Failed to set spaces off");
    executeCommonQuery("ATM0", "OK", "Failed to set memory off");
    setTimeout(300);
    setWakeup(2000);
    return true;
}

bool ElmScantool::setTimeout(unsigned milliseconds)
{
    const unsigned value = std::min(milliseconds, 1020u) / 4;
    return executeCommonQuery("ATST" + hexText(value, false), "OK", "Failed to set timeout");
}

bool ElmScantool::setWakeup(unsigned milliseconds)
{
    const unsigned value = std::min(milliseconds, 5100u) / 20;
    return executeCommonQuery("ATSW" + hexText(value, false), "OK", "Failed to set wakeup");
}

bool ElmScantool::reset()
{
    // The banner the restarted chip prints ends at its prompt, as any answer.
    std::string answer;
    return adapterAnswer("ATZ", answer) && parseInterface(answer);
}

bool ElmScantool::resetInterface()
{
    return reset();
}

bool ElmScantool::quickReset()
{
    // Nothing waits for its answer, nor for one still owed: the adapter
    // restarts whatever it was doing.
    return !m_halted && m_transport.sendNow(ByteVector{'A', 'T', 'Z'});
}

bool ElmScantool::restoreDefaults()
{
    // The first command of a connection's set-up (see adapterAnswer).
    m_settingUp = true;
    const bool restored = executeCommonQuery("ATD", "OK", "Failed to restore default settings");
    m_settingUp = false;
    return restored;
}

bool ElmScantool::isInterfaceSupported(const std::string& answer) const
{
    return FamilyNamedIn(upper(answer)) != nullptr || answer.size() > 4;
}

bool ElmScantool::testConnectivity()
{
    unsigned waitMs = RATE_CHANGE_MS;
    if (!sendString("ATI", waitMs))
        return false;
    if (isInterfaceSupported(receiveString(waitMs))) {
        // The adapter answers at this rate: the set-up may go on.
        m_silent = false;
        return true;
    }
    waitMs = RATE_CHANGE_MS;
    if (!sendString("ATI", waitMs))
        return false;
    return isInterfaceSupported(receiveString(waitMs));
}

bool ElmScantool::batteryVoltage(float& volts)
{
    const std::string command = isDiamex() ? "AT!10" : "ATRV";
    std::string answer;
    if (!adapterAnswer(command, answer))
        return false;
    // An adapter that kept its echo on repeats the command first.
    cropWord(command, answer);
    if (answer.empty())
        return false;

    // Whole volts, then the first digit after the separator ('.' or ',').
    std::istringstream stream(answer);
    unsigned whole = 0;
    if (!(stream >> whole))
        return false;
    std::string fraction;
    stream >> fraction;
    if (fraction.size() < 2)
        return false;
    const char digit = fraction[1];
    if (!std::isdigit(static_cast<unsigned char>(digit)))
        return false;
    volts = static_cast<float>(whole * 10 + static_cast<unsigned>(digit - '0')) / 10.0f;
    return true;
}

bool ElmScantool::changeBaudRate(BaudRate rate)
{
    std::string command;
    if (isObdPro()) {
        switch (rate) {
        case BAUD_9600:
            command = "ATSCS1";
            break;
        case BAUD_19200:
            command = "ATSCS3";
            break;
        case BAUD_38400:
            command = "ATSCS4";
            break;
        case BAUD_57600:
            command = "ATSCS5";
            break;
        case BAUD_115200:
            command = "ATSCS6";
            break;
        }
    } else if (isObdKey()) {
        LOG_FATAL << "OBDKey doesn't really support the feature";
    } else {
        switch (rate) {
        case BAUD_19200:
            command = "ATBRDD0";
            break;
        case BAUD_38400:
            command = "ATBRD68";
            break;
        case BAUD_57600:
            command = "ATBRD45";
            break;
        case BAUD_115200:
            command = "ATBRD23";
            break;
        default:
            break;
        }
    }
    if (command.empty()) {
        LOG_FATAL << "Baud rate not supported: " << static_cast<int>(rate);
        return false;
    }
    setDelimiter(CARRIAGE_RETURN);
    const bool result =
        executeCommonQuery(command, "OK", "Failed to get response to baud rate change", nullptr, RATE_CHANGE_MS);
    setDelimiter(PROMPT_CHARACTER);
    return result;
}

bool ElmScantool::handleBaudRateChange()
{
    if (isObdPro())
        return testConnectivity();
    // Cut at CR, the answer comes a line a message: the second line is
    // read as well. The adapter greets with its identity at the new rate:
    // the answer here, no proof's (the proofs go on once it is confirmed).
    m_transport.setProofs({});
    setDelimiter(CARRIAGE_RETURN);
    std::string answer = receiveString(RATE_CHANGE_MS);
    answer += receiveString(200);
    setDelimiter(PROMPT_CHARACTER);
    const bool confirmed =
        isInterfaceSupported(answer) &&
        executeCommonQuery("", "OK", "Failed to get final response to baud rate change", nullptr, RATE_CHANGE_MS);
    if (!m_device.empty())
        m_transport.setProofs({identityProof()});
    return confirmed;
}

bool ElmScantool::setBaudRateSetTimeout(unsigned milliseconds)
{
    if (isObdPro())
        return true;
    const unsigned value = std::min(milliseconds, 1275u) / 5;
    char digits[8];
    std::snprintf(digits, sizeof(digits), "%02X", value);
    return executeCommonQuery(std::string("ATBRT") + digits, "OK", "Failed to set baud rate set timeout");
}

bool ElmScantool::enterLowPowerMode()
{
    // Its answer is hardly waited for; an answer the adapter still owes is,
    // for a second at most, so that the adapter takes the command (a busy
    // ELM327 would drop it). A frozen adapter gets a restart written at
    // once after that: closing ends within the read's slice and that second.
    constexpr unsigned ANSWER_MS = 10;
    constexpr unsigned OWED_WAIT_MS = 1000;
    unsigned waitMs = OWED_WAIT_MS + ANSWER_MS;
    if (!sendString("ATLP", waitMs))
        return quickReset();
    receiveString(std::min(waitMs, ANSWER_MS));
    return true;
}

void ElmScantool::interrupt()
{
    m_transport.interrupt();
}

void ElmScantool::close()
{
    m_transport.resume();
    m_closing = true;
    enterLowPowerMode();
    m_closing = false;
    setDisabled();
}

void ElmScantool::giveUp()
{
    LOG_FATAL << "Adapter no longer keeps to the dialogue: the connection is lost";
    // Told to the program through the pipe: it reports the connection lost
    // and closes it, rather than failing every read from here on.
    if (IDataConnection* pipe = m_transport.connection())
        pipe->giveUp();
    setDisabled();
}

void ElmScantool::setDisabled()
{
    m_halted = true;
    m_enabled = false;
    m_transport.setProofs({});
    m_transport.setToldApart({});
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        m_device.clear();
        m_description.clear();
        m_identification.clear();
        m_protocolDescription.clear();
    }
    m_versionMajor = 1;
    m_versionMinor = 0;
    m_identityMs = 0;
    m_descriptionMs = 0;
    m_protocol = DLP_AUTOMATIC;
}

// ---------------------------------------------------------------------------
// Vehicle protocol

bool ElmScantool::detectVehicle(DataLinkProtocol protocol)
{
    if (setupProtocol(protocol, 10000))
        return true;
    if (protocol != DLP_AUTOMATIC) {
        LOG_FATAL << "failed to detect protocol";
        return false;
    }
    for (int n = DLP_SAE_J1850_PWM; n <= DLP_ISO_15765_4_CAN_29BIT_250K; ++n) {
        const auto candidate = static_cast<DataLinkProtocol>(n);
        if (setupProtocol(candidate, 2500) || setupProtocol(candidate, 2500))
            return true;
        closeProtocol();
    }
    return false;
}

bool ElmScantool::setupProtocol(DataLinkProtocol protocol, unsigned timeoutMs)
{
    m_enabled = false;
    m_transport.setProofs({identityProof()});
    m_transport.setToldApart({});
    if (!configureProtocol(protocol))
        return false;
    std::string answer;
    if (!request("0100", answer, timeoutMs)) {
        LOG_FATAL << "empty response to 0100";
        return false;
    }
    if (!identifyProtocol(protocol, timeoutMs)) {
        LOG_FATAL << "Failed to identify protocol";
        return false;
    }
    if (!turnHeadersOn()) {
        LOG_FATAL << "Failed to turn headers on";
        return false;
    }
    m_enabled = true;
    // From here on every command is answered in turn, echo off: the
    // adapter's identity and its protocol's description, in turn, bring the
    // link back in step when it has lost it. Headers on, the protocol known:
    // an answer's frames show which request it answers (see the matcher),
    // so one that came late, behind its own request's time-out, is never
    // taken for another's.
    std::vector<LinkProof::Command> proofs{identityProof()};
    if (namesProtocol(SqueezedUpper(getTransportProtocolDescription())))
        proofs.push_back({ByteVector{'A', 'T', 'D', 'P'},
                          [this](const ByteVector& message) { return isDescriptionAnswer(message); }, m_descriptionMs});
    m_transport.setProofs(std::move(proofs), true);
    m_transport.setToldApart(
        [](const ByteVector& line, const ByteVector& other) { return LiveRequestsToldApart(line, other); });
    return true;
}

bool ElmScantool::configureProtocol(DataLinkProtocol protocol)
{
    if (containsWord(deviceText(), "ELM") && tryProtocol(protocol))
        return true;
    return setProtocol(protocol);
}

bool ElmScantool::tryProtocol(DataLinkProtocol protocol)
{
    const std::string n = protocolText(protocol);
    if (isDiamex())
        return executeCommonQuery("ATPA" + n, n + "=", "Failed to set try protocol");
    return executeCommonQuery("ATTP" + n, "OK", "Failed to set try protocol");
}

bool ElmScantool::setProtocol(DataLinkProtocol protocol)
{
    const std::string n = protocolText(protocol);
    if (!isDiamex())
        return executeCommonQuery("ATSP" + n, "OK", "Failed to set set protocol");

    const std::string command = "ATP" + n;
    std::string answer;
    if (!adapterAnswer(command, answer))
        return false;
    trim(command, answer);
    if (hasResponse(answer, n + "="))
        return true;
    LOG_FATAL << "Failed to find " << n << '=' << ", looking for AUTO";
    if (hasResponse(answer, "AUTO"))
        return true;
    LOG_FATAL << "Failed to set protocol. Response: " << answer;
    return false;
}

bool ElmScantool::identifyProtocol(DataLinkProtocol chosen, unsigned timeoutMs)
{
    bool described = false;
    return queryProtocolNumber(chosen, timeoutMs, described) && (described || queryProtocolDescription());
}

bool ElmScantool::queryProtocolNumber(DataLinkProtocol chosen, unsigned timeoutMs, bool& described)
{
    const std::string command = isDiamex() ? "ATN" : "ATDPN";
    std::string answer;
    if (!adapterAnswer(command, answer))
        return false;
    trim(command, answer);
    const auto digit = std::find_if(answer.begin(), answer.end(),
                                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
    // Protocol 0 is the automatic search itself ("0", "A0"), never a
    // protocol the vehicle speaks. Some adapters keep saying so although
    // their protocol text names the bus the vehicle answered on: that name
    // is the protocol. Taking the number tried instead would read the
    // answers in another bus's layout.
    if (digit != answer.end() && *digit == '0') {
        if (!queryProtocolDescription())
            return false;
        described = true;
        const DataLinkProtocol named = protocolNamedBy(getTransportProtocolDescription());
        if (named != DLP_AUTOMATIC) {
            LOG_INFO << "Adapter gives no protocol number (" << answer << "); its protocol text names "
                     << static_cast<int>(named);
            m_protocol = named;
            return true;
        }
    }
    // Neither names one, and a try may fall back on the search: the tried
    // protocol is set without it and asked again. The vehicle answers on it
    // only when it is the one.
    if (digit != answer.end() && *digit == '0' && chosen != DLP_AUTOMATIC) {
        std::string confirmation;
        if (setProtocol(chosen) && request("0100", confirmation, timeoutMs)) {
            LOG_INFO << "Adapter names no protocol (" << answer << "); the vehicle answers on the one tried";
            m_protocol = chosen;
            return true;
        }
    }
    if (digit == answer.end() || *digit == '0') {
        LOG_FATAL << "Failed to query protocol number: " << answer;
        return false;
    }
    m_protocol = GetDataLinkProtocol(*digit - '0');
    return true;
}

bool ElmScantool::queryProtocolDescription()
{
    std::string answer;
    if (!adapterAnswer("ATDP", answer))
        return false;
    m_descriptionMs = answer.empty() ? 0 : m_transport.lastAnswerMs();
    cropWord("ATDP", answer);
    cropWord("AUTO", answer);
    cropWord(",", answer);
    const std::string text = trimWhiteSpace(answer);
    setText(m_protocolDescription, text.empty() ? "AUTO" : text);
    return true;
}

bool ElmScantool::turnHeadersOn()
{
    if (!executeCommonQuery("ATH1", "OK", "Failed to set headers on"))
        return false;
    m_headersOn = true;
    return true;
}

// Gives an adapter that restarted during the session the settings of the
// connection again: the line settings, the protocol found at connection
// time (set, not searched) and the headers.
bool ElmScantool::restoreAfterReset()
{
    LOG_INFO << "Adapter restarted: setting it up again";
    m_restoring = true;
    const bool restored = configure() && setProtocol(m_protocol) && turnHeadersOn();
    m_restoring = false;
    if (!restored) {
        LOG_ERROR << "Failed to set the adapter up again";
        return false;
    }
    m_adapterReset = false;
    return true;
}

bool ElmScantool::closeProtocol()
{
    return executeCommonQuery("ATPC", "OK", "Failed to close protocol");
}

bool ElmScantool::areHeadersOn() const
{
    return m_headersOn;
}

bool ElmScantool::activateEcu(unsigned ecuId)
{
    return setCanFilter(ecuId) && setCanMask(ecuId);
}

bool ElmScantool::setCanFilter(unsigned id)
{
    return executeCommonQuery("ATCF" + hexText(id, true), "OK", "Failed to set CAN filter");
}

bool ElmScantool::setCanMask(unsigned id)
{
    // As many low one-bits as the id has significant bits, at least one.
    const int bits = std::max(1, static_cast<int>(std::bit_width(id)));
    const auto mask = static_cast<unsigned>((uint64_t{1} << bits) - 1);
    return executeCommonQuery("ATCM" + hexText(mask, true), "OK", "Failed to set CAN mask");
}

TransactionResult ElmScantool::execute(const std::string& command, std::string& response, unsigned timeoutMs)
{
    if (!sendString(command, timeoutMs))
        return m_enabled ? TR_TIMEOUT : TR_FAILURE;
    // The adapter's lines stay apart (one ECU's answer a line), as it sent
    // them.
    response = receiveString(timeoutMs, true);
    if (!response.empty())
        return TR_SUCCESS;
    return m_enabled ? TR_TIMEOUT : TR_FAILURE;
}

TransactionResult ElmScantool::execute(const std::vector<unsigned char>& request,
                                       std::map<unsigned, std::vector<unsigned char>>& responses, unsigned timeoutMs)
{
    if (m_halted)
        return TR_FAILURE;
    ByteVector text;
    BytesToHex(request, text);
    for (int pass = 0;; ++pass) {
        // A restart, a late answer, a link out of step: sendPayload gets the
        // link ready first, within the request's time-out.
        const bool restartKnown = m_adapterReset;
        if (!sendPayload(text, timeoutMs))
            return m_enabled && !m_adapterReset ? TR_TIMEOUT : TR_FAILURE;
        const uint32_t sentAt = GetTickMs();
        // The adapter's line breaks are kept: each line is one frame, so the
        // parser never has to guess where a frame starts.
        ByteVector answer;
        const bool answered = receivePayload(answer, timeoutMs, true);
        // The answer showed a restart (the echo back on, the headers gone):
        // the adapter took the request at its defaults. It is set up again
        // (by sendPayload) and asked once more, in what is left of the time.
        // (A restart in place of the answer dropped the request: it failed.)
        const uint32_t spent = GetTickMs() - sentAt;
        if (pass == 0 && answered && !restartKnown && m_adapterReset && m_enabled && !m_halted && spent < timeoutMs) {
            timeoutMs -= spent;
            continue;
        }
        if (!answered)
            return m_enabled && !m_adapterReset ? TR_TIMEOUT : TR_FAILURE;
        return decodeAnswer(request, text, answer, responses);
    }
}

TransactionResult ElmScantool::decodeAnswer(const std::vector<unsigned char>& request, const ByteVector& text,
                                            ByteVector answer,
                                            std::map<unsigned, std::vector<unsigned char>>& responses)
{
    compactFrames(answer);

    // The echo of the request, on its own first line (a restart shows in
    // it: see adapterSign).
    if (EchoNames(answer, text)) {
        const auto firstEnd = std::find(answer.begin(), answer.end(), '\n');
        answer.erase(answer.begin(), firstEnd == answer.end() ? firstEnd : firstEnd + 1);
    }

    if (!areHeadersOn()) {
        LOG_ERROR << "Headers must be on!";
        return TR_FAILURE;
    }
    if (answer.empty())
        return TR_FAILURE;
    if (MessageParser::parseResponseMessage(GetTransportProtocol(m_protocol), answer, responses))
        return TR_SUCCESS;
    return TR_FAILURE;
}

TransactionResult ElmScantool::lateAnswer(const std::vector<unsigned char>& request,
                                          std::map<unsigned, std::vector<unsigned char>>& responses)
{
    if (m_halted || !m_enabled)
        return TR_FAILURE;
    ByteVector text;
    BytesToHex(request, text);
    // The answer that came after the request's time: of the request just
    // made (proven once its time had run out), or of the command just
    // before the last one (the caller asks right after the command whose
    // wait took the answer out of the pipe).
    const ElmTransport::LateAnswer& late = m_transport.lateAnswer();
    const bool lateOfThis = late.command != 0 && late.line == text &&
                            (late.command == m_transport.commandsWritten() ||
                             (late.command + 1 == m_transport.commandsWritten() && m_transport.lastLine() != text));
    // Otherwise the request just made: answered in step (an error word, "NO
    // DATA", or an answer without what was asked), or not (still owed,
    // never come, or an answer the link could not vouch for).
    if (!lateOfThis && m_transport.lastLine() == text)
        return m_transport.lastAnswered() ? TR_FAILURE : TR_TIMEOUT;
    if (!lateOfThis)
        return TR_FAILURE;
    ByteVector answer = late.answer;
    const ProxyError error = checkForErrors(answer);
    if (error == PE_NO_DATA)
        return TR_SUCCESS; // answered, with no frame
    if (error != PE_NO_ERROR)
        return TR_FAILURE;
    if (MatchAnswer(GetTransportProtocol(m_protocol), answer, text) == ElmTransport::Match::Other)
        return TR_FAILURE;
    if (adapterSign(answer, &text, false) == ElmTransport::Sign::Restart)
        return TR_FAILURE;
    // A restart its form shows (see adapterSign) leaves the answer readable,
    // or not.
    return decodeAnswer(request, text, answer, responses);
}

LinkProof::Command ElmScantool::identityProof()
{
    return {ByteVector{'A', 'T', 'I'}, [this](const ByteVector& message) { return isIdentityAnswer(message); },
            m_identityMs};
}

bool ElmScantool::isDescriptionAnswer(const ByteVector& message) const
{
    // A protocol's description names its family or the search ("AUTO, ISO
    // 15765-4 (CAN 11/500)", "SAE J1850 PWM", "AUTO" after a restart); no
    // OBD answer does (hex digits and the adapter's few words), nor the
    // identity.
    return namesProtocol(SqueezedUpper(BytesToText(message))) && !isIdentityAnswer(message);
}

bool ElmScantool::isIdentityAnswer(const ByteVector& message) const
{
    // The identity read at set-up, compared without its line breaks and
    // spaces, anywhere in the message: an identity of several lines, an
    // echo of the command, bytes of an answer whose prompt was lost ahead
    // of it, all still hold it. No OBD answer can: it is hex digits and
    // the adapter's few words. An adapter whose identity reads otherwise
    // now still names its chip.
    const std::string text = SqueezedUpper(BytesToText(message));
    const std::string identity = SqueezedUpper(deviceText());
    return (!identity.empty() && containsWord(text, identity)) || containsWord(text, "ELM327");
}

bool ElmScantool::looksLikeBanner(const ByteVector& message) const
{
    // What a chip prints as it starts: before its identity a line end (an
    // answer begins with its text, or with the echo of its command), maybe
    // behind a few bytes of noise from its start. The form alone tells no
    // restart: a bridge may put a line end before every answer (see
    // adapterSign).
    const auto first = std::find_if(message.begin(), message.end(),
                                    [](unsigned char c) { return c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F); });
    if (first == message.end() || (*first != '\r' && *first != '\n'))
        return false;
    const std::string text = SqueezedUpper(BytesToText(message));
    const std::string identity = SqueezedUpper(deviceText());
    return (identity.size() >= 4 && containsWord(text, identity)) || FamilyNamedIn(text) != nullptr;
}

ElmTransport::Sign ElmScantool::adapterSign(const ByteVector& message, const ByteVector* command, bool proofOwed)
{
    // The one place that tells a restart (a supply dip, a fatal CAN error,
    // a power cycle of the adapter) from what the adapter sends, asked by
    // the transport before anything else looks at a message, so that a
    // banner is never taken for the identity that proves the link in step.
    // Once set up, the adapter never prints these by itself, so any of them
    // means it is back at its defaults (echo on, headers off, protocol
    // automatic) and must be set up again before the next request (see
    // sendPayload). Without a set-up (m_enabled false) there is nothing to
    // restore, and a banner that comes then (a USB adapter that restarts as
    // its port opens) answers none of the set-up's commands.
    const std::string asked = command == nullptr ? std::string() : SqueezedUpper(BytesToText(*command));
    const bool restarting = asked == "ATZ" || asked == "ATWS";
    // The identity asked for, with line ends around it, is the identity: a
    // proof's answer, or the answer of a command whose echo it carries.
    // During the set-up only its echo tells an answer from a banner that
    // came as the identity was asked (the adapter restarting as its port
    // opened), whose own answer follows.
    const bool identityAsked =
        proofOwed || (m_enabled && asked == "ATI") || (!asked.empty() && EchoLine(message) == asked);
    if (!identityAsked && looksLikeBanner(message)) {
        if (!m_enabled)
            return restarting ? ElmTransport::Sign::None : ElmTransport::Sign::NoAnswer;
        // Printed unasked, in the session: only a restart does that.
        noteRestart("its banner came");
        return restarting ? ElmTransport::Sign::None : ElmTransport::Sign::Restart;
    }
    if (!m_enabled)
        return ElmTransport::Sign::None;
    const std::string text = SqueezedUpper(BytesToText(message));
    if (containsWord(text, "LVRESET") || containsWord(text, "ERR94")) {
        noteRestart("it said so");
        return ElmTransport::Sign::Restart;
    }
    // While the adapter is set up again its echo is on until ATE0: an echo
    // then is no news.
    if (m_adapterReset || m_restoring || command == nullptr)
        return ElmTransport::Sign::None;
    // A restart asked for (ATZ from the console).
    if (restarting) {
        noteRestart("it was asked to");
        return ElmTransport::Sign::None;
    }
    // The signs below are in an answer to the command (the adapter took it
    // at its defaults): the answer is read as usual, for what it is worth.
    // Echo off was set up: the command's echo on its own first line (or the
    // sync command's, in the answer of a proof) means it is on again.
    const std::string echo = EchoLine(message);
    if (!m_echoStaysOn && !echo.empty() && (echo == asked || echo == "ATI")) {
        noteRestart("the echo is on again");
        return ElmTransport::Sign::None;
    }
    // Headers were set on: a line of a request's answer that begins with the
    // response itself has lost them.
    if (IsAtCommand(*command) || asked.size() < 2 || HexDigitValue(asked[0]) < 0 || HexDigitValue(asked[1]) < 0)
        return ElmTransport::Sign::None;
    const unsigned service = static_cast<unsigned>(HexDigitValue(asked[0]) * 16 + HexDigitValue(asked[1]));
    std::string response = hexText(service + 0x40, true);
    if (asked.size() >= 4)
        response += asked.substr(2, 2);
    std::string lines;
    for (unsigned char c : message) {
        if (c == '\r')
            c = '\n';
        if (c != ' ')
            lines.push_back(static_cast<char>(std::toupper(c)));
    }
    if (lines.rfind(response, 0) == 0 || lines.find("\n" + response) != std::string::npos)
        noteRestart("the answer has no headers");
    return ElmTransport::Sign::None;
}

void ElmScantool::noteRestart(const char* sign)
{
    // Only a set-up that was done can be lost.
    if (!m_enabled || m_adapterReset)
        return;
    LOG_ERROR << "Adapter restarted (" << sign << ")";
    m_adapterReset = true;
}

// ---------------------------------------------------------------------------
// Dialogue with the adapter

bool ElmScantool::sendPayload(const ByteVector& payload, unsigned& timeoutMs)
{
    if (m_halted)
        return false;
    // Once the vehicle is connected, the wait for an answer still owed (and
    // for the link to get back in step) is part of the command's own time:
    // a command to an adapter that stopped answering never waits longer
    // than its time-out, and one that could not go out in it timed out.
    // The set-up gives the owed answer its whole grace first: a lost prompt
    // must not end it. A restart seen before the command is set right
    // first, in time of its own: the command's time is for its own answer.
    for (int pass = 0; pass < 2; ++pass) {
        if (m_adapterReset && m_enabled && !m_restoring && !restoreAfterReset())
            return false;
        const uint32_t start = GetTickMs();
        const bool ready =
            m_transport.drain(m_enabled ? timeoutMs : ElmTransport::LATE_ANSWER_GRACE_MS, &payload, m_closing);
        if (m_transport.lost()) {
            giveUp();
            return false;
        }
        if (!ready) {
            if (!m_transport.pipeValid())
                setDisabled();
            return false;
        }
        if (m_enabled) {
            const uint32_t spent = GetTickMs() - start;
            if (spent >= timeoutMs)
                return false;
            timeoutMs -= spent;
        }
        // A restart found in what the drain took out is set right before
        // the command goes.
        if (!(m_adapterReset && m_enabled && !m_restoring))
            break;
    }
    if (!m_transport.writeCommand(payload)) {
        setDisabled();
        return false;
    }
    return true;
}

bool ElmScantool::sendString(const std::string& text, unsigned& timeoutMs)
{
    return sendPayload(ByteVector(text.begin(), text.end()), timeoutMs);
}

bool ElmScantool::receivePayload(ByteVector& payload, unsigned timeoutMs, bool keepLineBreaks)
{
    // The pipe is read even when halted, so that a late answer is consumed.
    const TransactionResult result = m_transport.receive(payload, timeoutMs, keepLineBreaks);
    if (m_halted)
        return false;
    if (m_transport.lost()) {
        giveUp();
        return false;
    }
    switch (result) {
    case TR_SUCCESS: {
        const ProxyError error = checkForErrors(payload);
        if (error == PE_NO_ERROR)
            return true;
        payload.clear();
        LOG_FATAL << "Got error from adapter: " << static_cast<int>(error);
        return false;
    }
    case TR_FAILURE:
        setDisabled();
        return false;
    default:
        return false;
    }
}

// One message is the whole answer: the pipe cuts the adapter's bytes at its
// prompt, which the adapter prints only once it is done with the command and
// ready for the next. Nothing more of an answer comes after it, so no caller
// waits for more; only during a baud-rate change, cut at CR, is a message a
// line, and the second line is read as well.
std::string ElmScantool::receiveString(unsigned timeoutMs, bool keepLineBreaks)
{
    ByteVector payload;
    if (!receivePayload(payload, timeoutMs, keepLineBreaks))
        return {};
    const auto text = std::find_if(payload.begin(), payload.end(), [](unsigned char c) { return c != 0xFF; });
    return std::string(text, payload.end());
}

bool ElmScantool::request(const std::string& command, std::string& answer, unsigned timeoutMs)
{
    if (!sendString(command, timeoutMs))
        return false;
    answer = receiveString(timeoutMs);
    return !answer.empty();
}

bool ElmScantool::adapterAnswer(const std::string& command, std::string& answer, unsigned waitMs)
{
    const bool setUp = !m_enabled && waitMs >= ADAPTER_ANSWER_MS;
    if (setUp && m_silent)
        return false;
    unsigned leftMs = waitMs;
    if (!sendString(command, leftMs))
        return false;
    const uint64_t heard = m_transport.messagesHeard();
    answer = receiveString(leftMs);
    // Not a byte within the adapter's own bound during the set-up: nothing
    // answers there (a wrong address, an adapter without power), and asking
    // the next command would only make the user wait longer for the error.
    // Every later set-up command fails at once, until the set-up starts
    // again (or a probe at another serial rate gets an answer).
    if (answer.empty() && setUp && m_settingUp && m_transport.messagesHeard() == heard) {
        LOG_FATAL << "Adapter gave no answer to " << command << " in " << waitMs << " ms";
        // The next set-up does not wait for this answer either.
        m_transport.forgetOwed();
        m_silent = true;
    }
    return true;
}

bool ElmScantool::executeCommonQuery(const std::string& command, const std::string& expected,
                                     const std::string& failure, std::string* raw, unsigned waitMs)
{
    std::string answer;
    if (!adapterAnswer(command, answer, waitMs))
        return false;
    // Cut at CR (a baud-rate change), the answer comes a line a message.
    if (m_delimiter == CARRIAGE_RETURN)
        answer += receiveString(200);
    if (raw)
        *raw = answer;
    trim(command, answer);
    const bool result = hasResponse(answer, expected);
    if (!result && !failure.empty())
        LOG_FATAL << failure << ". Response: " << answer;
    return result;
}

void ElmScantool::trim(const std::string& command, std::string& answer) const
{
    answer = upper(answer);
    answer.erase(std::remove(answer.begin(), answer.end(), ' '), answer.end());
    cropWord(command, answer);
    cropWord("?", answer);
}

void ElmScantool::cropWord(const std::string& word, std::string& text) const
{
    const std::size_t position = text.find(word);
    if (position != std::string::npos)
        text.erase(position, word.size());
}

void ElmScantool::cropBefore(const std::string& word, std::string& text) const
{
    const std::size_t position = text.find(word);
    if (position != std::string::npos)
        text.erase(0, position);
}

bool ElmScantool::hasResponse(const std::string& answer, const std::string& expected) const
{
    return containsWord(answer, expected);
}

ElmScantool::ProxyError ElmScantool::checkForErrors(const ByteVector& answer) const
{
    std::string text = BytesToText(answer);
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    text = upper(text);
    cropWord("SEARCHING...", text);
    for (const ErrorWord& row : ERROR_WORDS) {
        if (containsWord(text, row.word))
            return row.error;
    }
    return PE_NO_ERROR;
}

} // namespace obd
