/*
 * Turns one command line from the host into the timed answer of a simulated ELM327-family adapter
 * with a car behind it. execute() normalises the line and hands it to atCommand() or obdRequest(),
 * then lets a matching fault rule rewrite the finished reply. AT commands mostly change settings
 * that later OBD requests read: protocol, header, filter and print format. The first OBD request
 * after a reset or protocol change also has to connect, which may add a search line and its delay.
 * Fault counters advance after the reply is built, and obdRequest() relies on that when it applies
 * frame faults.
 */
#include "adapter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "framer.h"

namespace elmsim {

const std::string Adapter::CR = "\r";
const std::string Adapter::CRLF = "\r\n";

namespace {

// Command keywords, longest first where one is the start of another.
const char* const KEYWORDS[] = {
    "AT@1", "AT@2", "AT!00", "AT!01", "AT!10", "ATZ",  "ATWS", "ATDPN", "ATDP", "ATD",   "ATI",   "ATE",
    "ATLP", "ATL",  "ATSCS", "ATSP",  "ATST",  "ATSW", "ATSH", "ATS",   "ATH",  "ATM",   "ATCAF", "ATCRA",
    "ATCF", "ATCM", "ATAT",  "ATTP",  "ATPC",  "ATPA", "ATP",  "ATN",   "ATRV", "ATBRT", "ATBRD", "ATFE",
};

// An empty string counts as not hex, which spares callers a separate test before std::stoul.
// Length is not limited here, so callers check it themselves to keep the value in range.
bool isHex(const std::string& s)
{
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// "at sp 6" becomes "ATSP6". The casts to unsigned char matter: with a signed char, bytes from
// 0x80 up would compare below 0x20 and be dropped, and a negative value passed to toupper is
// undefined.
std::string normalise(const std::string& line)
{
    std::string out;
    for (char c : line) {
        if (c == ' ' || static_cast<unsigned char>(c) < 0x20)
            continue;
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Scans the whole table and keeps the longest match, so "ATDPN" yields ATDPN although ATD and ATDP
// match as well. What follows the keyword is the argument: "ATSP6" splits into ATSP and "6". An
// empty result means no keyword fits.
std::string findKeyword(const std::string& command)
{
    std::string best;
    for (const char* k : KEYWORDS) {
        std::string keyword(k);
        if (command.compare(0, keyword.size(), keyword) == 0 && keyword.size() > best.size())
            best = keyword;
    }
    return best;
}

// Nearest standard rate of a baud-rate divisor (4 MHz / divisor).
int rateOfDivisor(unsigned divisor)
{
    // Divisor 0x23 is 35, giving about 114286, and the nearest entry is 115200. On a tie the lower
    // rate stays, as the comparison is strict. The caller refuses divisor 0 beforehand.
    static const int RATES[] = {9600, 19200, 38400, 57600, 115200, 230400, 500000};
    const double rate = 4000000.0 / divisor;
    int best = RATES[0];
    for (int r : RATES) {
        if (std::fabs(r - rate) < std::fabs(best - rate))
            best = r;
    }
    return best;
}

// Indexed by protocol number, so the order is fixed; protocolText() guards the range 0 to 9.
const char* const PROTOCOL_TEXTS[] = {
    "AUTO",
    "SAE J1850 PWM",
    "SAE J1850 VPW",
    "ISO 9141-2",
    "ISO 14230-4 (KWP 5BAUD)",
    "ISO 14230-4 (KWP FAST)",
    "ISO 15765-4 (CAN 11/500)",
    "ISO 15765-4 (CAN 29/500)",
    "ISO 15765-4 (CAN 11/250)",
    "ISO 15765-4 (CAN 29/250)",
};

// Selects the protocols for which obdRequest() prints a "BUS INIT" line. Number 5, the fast KWP
// variant, is included despite the function's name.
bool isSlowInit(int protocol)
{
    return protocol >= 3 && protocol <= 5;
}

// Whether an identity such as "ELM327 v1.5" names an ELM327 of version 1.3
// or later (the version that began to block CAN searches after an ERR94).
bool isElm327From13(const std::string& identity)
{
    if (identity.rfind("ELM327 v", 0) != 0)
        return false;
    unsigned major = 0;
    unsigned minor = 0;
    // The offset 8 skips "ELM327 v". One digit is read for the minor version, so a suffix letter
    // does no harm: "1.3a" gives 1 and 3, which passes, while "1.2" does not.
    if (std::sscanf(identity.c_str() + 8, "%u.%1u", &major, &minor) != 2)
        return false;
    return major > 1 || (major == 1 && minor >= 3);
}

} // namespace

Adapter::Adapter(const Scenario& scenario)
    : m_scenario(scenario)
    , m_vehicle(scenario.ecus)
    , m_baudRate(scenario.adapter.baudRate)
{
    for (const FaultRule& rule : scenario.faults)
        m_rules.push_back({rule, 0, 0});
    // Both conditions must hold: a family from this list and an identity of 1.3 or later. "ELM327
    // v1.5" reported by another family does not enable the block, and such an adapter then answers
    // "?" to ATFE too.
    const Family family = scenario.adapter.family;
    m_blocksCanSearchAfterErr94 = (family == Family::Elm327 || family == Family::Clone || family == Family::ObdPro) &&
                                  isElm327From13(scenario.adapter.identity);
    defaults();
}

// Lowering the limit drops the oldest entries at once. Zero empties the log, and execute() then
// stops adding to it.
void Adapter::setCommandLogLimit(size_t limit)
{
    m_commandLogLimit = limit;
    while (m_commandLog.size() > m_commandLogLimit)
        m_commandLog.pop_front();
}

// Leaves the baud rate, the fault rules, the command log, the last command and m_canSearchBlocked
// alone, because a reset must not lift the ERR94 block. Clearing m_connected and m_protocol makes
// the next OBD request search for the car again.
void Adapter::defaults()
{
    m_echo = true;
    m_linefeeds = false;
    m_spaces = true;
    m_headers = false;
    m_autoFormat = true;
    m_adaptive = 1;
    m_st = 0x32;
    m_sw = 0x92;
    m_brt = 0x0F;
    m_protocol = 0;
    m_automatic = true;
    m_connected = false;
    m_searched = false;
    m_header.clear();
    m_filterSet = false;
    m_filter = 0;
    m_mask = 0;
    m_lowPower = false;
}

void Adapter::addFault(const FaultRule& rule)
{
    FaultRule r = rule;
    // matchFault() compares against normalised commands, so a rule given as "at sp" has to become
    // "ATSP" to match.
    r.command = normalise(r.command);
    m_rules.push_back({r, 0, 0});
}

void Adapter::clearFaults()
{
    m_rules.clear();
}

// Puts the text into a single segment, using the line end in force at the time of the call. A
// command that changes the line end must therefore set it before calling this.
Reply Adapter::lines(const std::vector<std::string>& text, int delayMs) const
{
    Reply reply;
    Segment segment;
    segment.delayMs = delayMs;
    for (const std::string& line : text)
        segment.text += line + eol();
    reply.segments.push_back(segment);
    return reply;
}

// The lookup uses the full command with its argument, so an entry for "ATSP6" does not slow down
// "ATSP7". obdRequest() also looks up the word "SEARCH" here.
int Adapter::latency(const std::string& command, int fallback) const
{
    auto it = m_scenario.timing.commands.find(command);
    return it != m_scenario.timing.commands.end() ? it->second : fallback;
}

// Listing a keyword such as "ATSP" disables it with whatever argument it has; listing "ATSP6"
// disables just that one command.
bool Adapter::unsupported(const std::string& keyword, const std::string& command) const
{
    const auto& set = m_scenario.adapter.unsupported;
    return set.count(keyword) || set.count(command);
}

// Returns the first rule that strikes, and rules behind it do not count this command. A rule
// without a command matches OBD requests but not AT commands; others match by prefix. With skip 1
// and count 2, the first match passes, the second and third are struck and the fourth passes; a
// negative count has no end. The pointer refers into m_rules, so use it before rules are added or
// cleared.
const FaultRule* Adapter::matchFault(const std::string& command, bool obd)
{
    for (Rule& r : m_rules) {
        const std::string& c = r.rule.command;
        bool match = c.empty() ? obd : command.compare(0, c.size(), c) == 0;
        if (!match)
            continue;
        if (r.seen++ < r.rule.skip)
            continue;
        if (r.rule.count >= 0 && r.struck >= r.rule.count)
            continue;
        ++r.struck;
        return &r.rule;
    }
    return nullptr;
}

Reply Adapter::execute(const std::string& line)
{
    std::string command = normalise(line);
    if (command.empty())
        command = m_last; // a lone CR repeats the previous command
    // Reached when a blank line arrives before there is a command to repeat: the answer is then
    // just the prompt.
    if (command.empty()) {
        Reply reply;
        reply.segments.push_back({0, "", false});
        return reply;
    }
    m_last = command;
    if (m_commandLogLimit > 0) {
        if (m_commandLog.size() >= m_commandLogLimit)
            m_commandLog.pop_front();
        m_commandLog.push_back(command);
    }

    // Whatever does not start with "AT" goes the OBD way, even text that is not hex; obdRequest()
    // answers that with "?".
    const bool obd = command.compare(0, 2, "AT") != 0;
    Reply reply = obd ? obdRequest(command) : atCommand(command);
    reply.command = command;
    reply.obd = obd;
    // The command has already run at this point, so a fault alters what the host reads but does
    // not undo a changed setting. obdRequest() has also read the rule counters before matchFault()
    // advances them; swapping the two steps would shift frame faults by one request.
    if (const FaultRule* fault = matchFault(command, obd))
        applyFault(*fault, reply);
    return reply;
}

std::string Adapter::restart(bool lvReset)
{
    // Resetting first makes the banner use the default line end, a bare CR, even if linefeeds were
    // on.
    defaults();
    return (lvReset ? "LV RESET" + eol() : std::string()) + eol() + identity() + eol() + eol() + ">";
}

std::vector<std::string> Adapter::unaskedFrames(uint8_t pid)
{
    // Takes the car's own protocol instead of m_protocol, so frames can be produced before the
    // adapter has connected.
    const int protocol = m_scenario.protocol;
    if (protocol == 0)
        return {};
    // The first unit that has the PID sends it; the others' values stay where they were.
    for (const EcuModel& unit : m_vehicle.ecus()) {
        // The filter compares addresses to ask one unit at a time, which relies on request()
        // passing the very elements that ecus() holds.
        const std::vector<EcuAnswer> answers =
            m_vehicle.request({0x01, pid}, IsCanProtocol(protocol), [&](const EcuModel& ecu) { return &ecu == &unit; });
        if (answers.empty())
            continue;
        return FormatAnswer(frameFormat(protocol), unit, answers.front().messages);
    }
    return {};
}

void Adapter::applyFault(const FaultRule& fault, Reply& reply)
{
    // The error word inherits the delay of the last segment, so it arrives when the real answer
    // would have.
    auto replace = [&](const std::string& word) {
        int delay = reply.segments.empty() ? 0 : reply.segments.back().delayMs;
        bool interruptible = !reply.segments.empty() && reply.segments.back().interruptible;
        // Keep a "SEARCHING..." line: the error follows it.
        std::string keep;
        if (!reply.segments.empty() && reply.segments.front().text.rfind("SEARCHING...", 0) == 0 &&
            reply.segments.size() > 1)
            keep = reply.segments.front().text;
        reply.segments.clear();
        if (!keep.empty())
            reply.segments.push_back({0, keep, true});
        reply.segments.push_back({delay, word + eol(), interruptible});
    };
    switch (fault.kind) {
    case FaultKind::NoData:
        replace("NO DATA");
        break;
    case FaultKind::CanError:
        replace("CAN ERROR");
        break;
    case FaultKind::BufferFull:
        replace("BUFFER FULL");
        break;
    case FaultKind::BusBusy:
        replace("BUS BUSY");
        break;
    case FaultKind::Err94:
        // The CAN module could not recover: the whole chip was reset, every
        // setting is back at its default, and a v1.3a or later searches no
        // CAN protocol any more.
        replace("ERR94");
        defaults();
        m_canSearchBlocked = m_blocksCanSearchAfterErr94;
        break;
    case FaultKind::LvReset:
        replace("LV RESET");
        defaults();
        break;
    case FaultKind::DataError: {
        // The adapter marks the first line it could not check.
        Segment& s = reply.segments.back();
        size_t end = s.text.find('\r');
        if (end != std::string::npos)
            s.text.insert(end, " <DATA ERROR");
        break;
    }
    case FaultKind::Silence:
        reply.segments.clear();
        reply.prompt = false;
        break;
    case FaultKind::NoPrompt:
        // Only the prompt character is lost.
        if (reply.prompt && !reply.segments.empty())
            reply.segments.back().text += eol();
        reply.prompt = false;
        break;
    case FaultKind::LateAnswer: {
        // The normal answer still goes out. The late text follows as a complete answer with its
        // own blank line and prompt: the rule's text if it has one, otherwise a repeat of the
        // answer itself.
        reply.lateDelayMs = fault.delayMs;
        if (!fault.text.empty()) {
            reply.lateText = fault.text + eol() + eol() + ">";
        } else {
            std::string body;
            for (const Segment& s : reply.segments)
                body += s.text;
            reply.lateText = body + eol() + ">";
        }
        break;
    }
    case FaultKind::Disconnect:
        reply.disconnect = true;
        break;
    case FaultKind::Restart:
    case FaultKind::BannerRestart:
        // The answer goes out as it was; then the supply dips (or the chip
        // resets for its own reasons) and it starts again with its defaults,
        // saying so unasked while the host is not waiting for anything.
        reply.lateDelayMs = fault.delayMs;
        // The settings fall back right here, although the text is due only after the delay. The
        // reply's segments were built earlier and keep the former format.
        reply.lateText = restart(fault.kind == FaultKind::Restart);
        break;
    case FaultKind::DuplicateFrame:
    case FaultKind::MissingFrame:
        break; // applied while the frames are built
    }
}

std::string Adapter::protocolText(int protocol) const
{
    return (protocol >= 0 && protocol <= 9) ? PROTOCOL_TEXTS[protocol] : "";
}

// With protocol 6 this gives "AUTO, ISO 15765-4 (CAN 11/500)" in automatic mode and the bare name
// otherwise. Zero is handled first, or it would read "AUTO, AUTO".
std::string Adapter::describeProtocol() const
{
    if (m_protocol == 0)
        return "AUTO";
    return (m_automatic ? "AUTO, " : "") + protocolText(m_protocol);
}

// Protocol 6 gives "A6" if automatic, else "6". The buffer holds the letter, two hex digits and
// the terminator.
std::string Adapter::protocolNumber() const
{
    char buf[4];
    std::snprintf(buf, sizeof buf, "%s%X", m_automatic ? "A" : "", m_protocol);
    return buf;
}

Reply Adapter::atCommand(const std::string& command)
{
    const std::string keyword = findKeyword(command);
    const std::string arg = keyword.empty() ? std::string() : command.substr(keyword.size());
    const Family family = m_scenario.adapter.family;
    const bool diamexOnly = keyword == "AT!00" || keyword == "AT!01" || keyword == "AT!10" || keyword == "ATPA" ||
                            keyword == "ATP" || keyword == "ATN";
    const int delay = latency(command, m_scenario.timing.atMs);
    // Both replies are built before a setting changes and so carry the line end in force when the
    // command arrived.
    const Reply unknown = lines({"?"}, delay);
    const Reply ok = lines({"OK"}, delay);

    if (keyword.empty() || unsupported(keyword, command))
        return unknown;
    if (diamexOnly && family != Family::Diamex)
        return unknown;
    if (keyword == "ATSCS" && family != Family::ObdPro)
        return unknown;

    auto flag = [&](bool& setting) {
        if (arg != "0" && arg != "1")
            return unknown;
        setting = arg == "1";
        return lines({"OK"}, delay); // a new line end applies to this answer already
    };
    // The exact digit count also keeps std::stoul in range. A bad argument leaves the setting
    // untouched.
    auto hexArg = [&](int& setting, size_t digits) {
        if (arg.size() != digits || !isHex(arg))
            return unknown;
        setting = static_cast<int>(std::stoul(arg, nullptr, 16));
        return ok;
    };
    // "6" under ATSP fixes the protocol, while "A6", or "6" under ATTP, makes it a first try that
    // a search may replace. Zero implies automatic. The argument is checked before a member is
    // written, so a refused one changes nothing; an accepted one drops the connection and the next
    // request connects anew.
    auto setProtocol = [&](bool tryOnly) -> bool {
        std::string a = arg;
        bool automatic = tryOnly;
        if (a.size() == 2 && a[0] == 'A') {
            automatic = true;
            a = a.substr(1);
        }
        if (a.size() != 1 || a[0] < '0' || a[0] > '9')
            return false;
        m_protocol = a[0] - '0';
        m_automatic = automatic || m_protocol == 0;
        m_connected = false;
        m_searched = false;
        return true;
    };
    auto banner = [&](int wait) {
        defaults();
        Reply reply;
        std::string noise(m_scenario.bannerNoise.begin(), m_scenario.bannerNoise.end());
        reply.segments.push_back({wait, noise + eol() + eol() + identity() + eol(), false});
        return reply;
    };

    // A full reset falls back to the reset time, where other AT commands fall back to the general
    // AT delay.
    if (keyword == "ATZ" && arg.empty())
        return banner(latency(command, m_scenario.timing.resetMs));
    if (keyword == "ATWS" && arg.empty())
        return banner(delay);
    if (keyword == "ATD") {
        if (arg.empty()) {
            defaults();
            return ok;
        }
        return (arg == "0" || arg == "1") ? ok : unknown; // CAN length display: not shown
    }
    if (keyword == "ATI" && arg.empty())
        return lines({identity()}, delay);
    if ((keyword == "AT@1" || keyword == "AT!01") && arg.empty())
        return lines({m_scenario.adapter.description}, delay);
    if ((keyword == "AT@2" || keyword == "AT!00") && arg.empty())
        return lines({m_scenario.adapter.identifier.empty() ? "?" : m_scenario.adapter.identifier}, delay);
    if ((keyword == "ATRV" || keyword == "AT!10") && arg.empty()) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1fV", m_scenario.adapter.voltage);
        return lines({buf}, delay);
    }
    if (keyword == "ATE") {
        if (!m_scenario.adapter.echoStaysOn)
            return flag(m_echo);
        bool ignored = true; // acknowledged, and the echo stays on
        return flag(ignored);
    }
    if (keyword == "ATL")
        return flag(m_linefeeds);
    if (keyword == "ATS")
        return flag(m_spaces);
    if (keyword == "ATH")
        return flag(m_headers);
    if (keyword == "ATM") {
        // The value is checked and then discarded, so "ATM5" still gets "?".
        bool memory = false;
        return flag(memory);
    }
    if (keyword == "ATCAF")
        return flag(m_autoFormat);
    if (keyword == "ATAT") {
        if (arg != "0" && arg != "1" && arg != "2")
            return unknown;
        m_adaptive = arg[0] - '0';
        return ok;
    }
    if (keyword == "ATST")
        return hexArg(m_st, 2);
    if (keyword == "ATSW")
        return hexArg(m_sw, 2);
    // baudTimeoutMs() multiplies this by 5, so the default 0x0F means 75 ms.
    if (keyword == "ATBRT")
        return hexArg(m_brt, 2);
    if (keyword == "ATBRD") {
        int divisor = 0;
        // The length and hex tests come first so that std::stoul sees valid input. Zero is refused
        // because rateOfDivisor() divides by it.
        if (arg.size() != 2 || !isHex(arg) || (divisor = static_cast<int>(std::stoul(arg, nullptr, 16))) == 0)
            return unknown;
        Reply reply = ok;
        // The prompt is held back because the rate handshake comes next. The adapter's own rate is
        // not changed here; the reply just names the one to try, 115200 for "ATBRD23".
        reply.prompt = false;
        reply.tryBaudRate = rateOfDivisor(static_cast<unsigned>(divisor));
        return reply;
    }
    if (keyword == "ATSCS") {
        // Indexed by the digit, with 0 marking one that is refused: "ATSCS3" selects 19200 and
        // "ATSCS2" gets "?".
        static const int RATES[] = {0, 9600, 0, 19200, 38400, 57600, 115200};
        if (arg.size() != 1 || arg[0] < '1' || arg[0] > '6' || RATES[arg[0] - '0'] == 0)
            return unknown;
        Reply reply = ok;
        reply.switchBaudRate = RATES[arg[0] - '0'];
        return reply;
    }
    if (keyword == "ATSP")
        return setProtocol(false) ? ok : unknown;
    if (keyword == "ATTP")
        return setProtocol(true) ? ok : unknown;
    if (keyword == "ATP" || keyword == "ATPA") {
        // The DIAMEX way: the answer names the protocol chosen ("6=...").
        if (!setProtocol(keyword == "ATPA"))
            return unknown;
        return lines({std::to_string(m_protocol) + "=" + protocolText(m_protocol)}, delay);
    }
    // Some adapters settle on no number after an automatic search that
    // nevertheless connected.
    const bool numberless = m_searched && !m_scenario.adapter.protocolNumberAfterSearch.empty();
    if (keyword == "ATDP" && arg.empty())
        return lines({numberless ? std::string("AUTO") : describeProtocol()}, delay);
    if ((keyword == "ATDPN" || keyword == "ATN") && arg.empty())
        return lines({numberless ? m_scenario.adapter.protocolNumberAfterSearch : protocolNumber()}, delay);
    if (keyword == "ATPC" && arg.empty()) {
        // The protocol is kept, so the next request reconnects without a search if it still fits
        // the car.
        m_connected = false;
        return ok;
    }
    if (keyword == "ATFE" && arg.empty() && m_blocksCanSearchAfterErr94) {
        m_canSearchBlocked = false; // forget events: an earlier ERR94 no longer blocks the CAN search
        return ok;
    }
    if (keyword == "ATLP" && arg.empty()) {
        m_lowPower = true;
        return ok;
    }
    if (keyword == "ATSH") {
        if (!isHex(arg) || (arg.size() != 3 && arg.size() != 6 && arg.size() != 8))
            return unknown;
        // Kept as text because addressed() needs the number of digits as well as the value.
        m_header = arg;
        return ok;
    }
    if (keyword == "ATCRA") {
        if (arg.empty()) {
            m_filterSet = false;
            return ok;
        }
        if (!isHex(arg) || (arg.size() != 3 && arg.size() != 8))
            return unknown;
        m_filterSet = true;
        m_filter = static_cast<uint32_t>(std::stoul(arg, nullptr, 16));
        // A mask with all bits set lets exactly one identifier through: after "ATCRA7E8" that is
        // 7E8.
        m_mask = arg.size() == 3 ? 0x7FF : 0x1FFFFFFF;
        return ok;
    }
    if (keyword == "ATCF" || keyword == "ATCM") {
        if (!isHex(arg) || (arg.size() != 3 && arg.size() != 8))
            return unknown;
        const uint32_t value = static_cast<uint32_t>(std::stoul(arg, nullptr, 16));
        // Whichever of the pair comes first starts from filter 0 and a full mask, so they may
        // arrive in either order. "ATCF7E8" followed by "ATCM7F8" lets 7E8 to 7EF through.
        if (!m_filterSet) {
            m_filterSet = true;
            m_filter = 0;
            m_mask = arg.size() == 3 ? 0x7FF : 0x1FFFFFFF;
        }
        (keyword == "ATCF" ? m_filter : m_mask) = value;
        return ok;
    }
    return unknown;
}

// Both sides are masked, so filter bits outside the mask have no effect.
bool Adapter::passesFilter(uint32_t id) const
{
    return !m_filterSet || (id & m_mask) == (m_filter & m_mask);
}

bool Adapter::addressed(const EcuModel& ecu) const
{
    if (m_header.empty() || !IsCanProtocol(m_protocol))
        return true;
    const uint32_t header = static_cast<uint32_t>(std::stoul(m_header, nullptr, 16));
    // On 11-bit CAN a unit answers 8 above its request identifier: header 7E0 reaches the unit
    // with canId 7E8. 7DF, or a header of another length, reaches every unit.
    if (!Is29BitProtocol(m_protocol)) {
        if (m_header.size() != 3 || header == 0x7DF)
            return true;
        return ecu.canId == header + 8;
    }
    // 29-bit: [priority] DB 33 F1 functional, DA tt F1 physical.
    const uint8_t format = static_cast<uint8_t>(header >> 16);
    const uint8_t target = static_cast<uint8_t>(header >> 8);
    if (format == 0xDA)
        return ecu.address == target;
    return true;
}

FrameFormat Adapter::frameFormat(int protocol) const
{
    FrameFormat format;
    format.protocol = protocol;
    format.headers = m_headers;
    format.spaces = m_spaces;
    format.autoFormat = m_autoFormat;
    format.padding = m_scenario.padding;
    return format;
}

Reply Adapter::obdRequest(const std::string& command)
{
    const int delay = latency(command, m_scenario.timing.obdMs);
    std::string hex = command;
    // A unit that answers another PID or MID than the one asked.
    std::string otherPrefix;
    // The longest matching prefix wins, and digits after it are kept: with 010C mapped to 010D,
    // "010C1" becomes "010D1". The delay above still belongs to the command as asked.
    for (const auto& [asked, answered] : m_answersOther) {
        if (hex.compare(0, asked.size(), asked) == 0 && asked.size() > otherPrefix.size())
            otherPrefix = asked;
    }
    if (!otherPrefix.empty())
        hex = m_answersOther.at(otherPrefix) + hex.substr(otherPrefix.size());
    size_t limit = 0; // an odd last digit limits the number of answers
    if (!isHex(hex) || hex.size() < 2)
        return lines({"?"}, 0);
    // "010C1" asks for 010C and at most one answer. A limit of 0 is refused, as is "01C", which
    // has fewer than four digits left once the limit is taken off.
    if (hex.size() % 2) {
        limit = static_cast<size_t>(std::stoul(hex.substr(hex.size() - 1), nullptr, 16));
        hex.pop_back();
        if (limit == 0 || hex.size() < 4)
            return lines({"?"}, 0);
    }
    const Bytes request = ParseHex(hex);
    if (request.size() > 8)
        return lines({"?"}, 0);

    Reply reply;
    reply.segments.clear();
    std::vector<std::string> text;
    const int car = m_scenario.protocol;
    int searchDelay = 0;
    if (!m_connected) {
        // With the car on 8, "ATSPA6" searches and moves to 8, while "ATSP6" fails in the next
        // branch. A failed search leaves m_protocol and m_connected as they were, so the next
        // request tries again. The ERR94 block applies to searching alone; a fixed protocol that
        // fits the car still connects.
        if (m_protocol == 0 || (m_automatic && m_protocol != car)) {
            reply.segments.push_back({0, "SEARCHING..." + eol(), true});
            searchDelay = latency("SEARCH", m_scenario.timing.searchMs);
            if (car == 0 || (m_canSearchBlocked && IsCanProtocol(car))) {
                reply.segments.push_back({searchDelay + delay, "UNABLE TO CONNECT" + eol(), true});
                return reply;
            }
            m_protocol = car;
            m_searched = true;
        } else if (m_protocol != car) {
            std::string word = isSlowInit(m_protocol) ? "BUS INIT: ...ERROR" : "UNABLE TO CONNECT";
            reply.segments.push_back({delay, word + eol(), true});
            return reply;
        } else if (isSlowInit(m_protocol)) {
            text.push_back("BUS INIT: ...OK");
        }
        m_connected = true;
    }

    const bool can = IsCanProtocol(m_protocol);
    Bytes asked = request;
    // More than two bytes under service 01 means several PIDs. FirstOnly cuts "010C0D" down to
    // 010C; NoData does not ask the car, and the empty result becomes "NO DATA" below.
    const bool multiPid = request.size() > 2 && request[0] == 0x01;
    if (multiPid && m_scenario.adapter.multiPid == MultiPid::FirstOnly)
        asked.resize(2);
    std::vector<EcuAnswer> answers;
    // addressed() reads m_protocol, so this has to come after the connection step that may have
    // set it.
    if (!multiPid || m_scenario.adapter.multiPid != MultiPid::NoData)
        answers = m_vehicle.request(asked, can, [this](const EcuModel& ecu) { return addressed(ecu); });

    FrameFormat format = frameFormat(m_protocol);
    for (const Rule& r : m_rules) {
        const std::string& c = r.rule.command;
        bool match = c.empty() || command.compare(0, c.size(), c) == 0;
        bool active = r.rule.count < 0 || r.struck < r.rule.count;
        // Mirrors the tests in matchFault() without counting. The seen counter still excludes this
        // request, so with skip 1 the first match is left intact and the second is affected.
        if (match && active && r.seen >= r.rule.skip) {
            format.duplicateFrame |= r.rule.kind == FaultKind::DuplicateFrame;
            format.missingFrame |= r.rule.kind == FaultKind::MissingFrame;
        }
    }

    size_t shown = 0;
    for (const EcuAnswer& answer : answers) {
        const EcuModel& ecu = m_vehicle.ecus()[answer.ecu];
        // Filtering comes before the limit, so a unit the filter hides does not use up one of the
        // answers asked for. The limit counts units that answer, not printed lines.
        if (can && !passesFilter(ResponseId(m_protocol, ecu)))
            continue;
        if (limit && shown >= limit)
            break;
        ++shown;
        std::vector<std::string> l = FormatAnswer(format, ecu, answer.messages);
        text.insert(text.end(), l.begin(), l.end());
    }
    if (shown == 0)
        text.push_back("NO DATA");

    // Set for "NO DATA" as well, since the bus was up; the early returns above leave it false.
    reply.bus = true;
    Segment body;
    // "SEARCHING..." goes out with no wait, so the search time is added to the segment that
    // follows it.
    body.delayMs = searchDelay + delay;
    body.interruptible = true;
    for (const std::string& line : text)
        body.text += line + eol();
    reply.segments.push_back(body);
    return reply;
}

} // namespace elmsim
