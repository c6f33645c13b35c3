#pragma once

// The ELM327-family command interpreter: one command line in, the adapter's
// answer out (as timed segments the engine plays back). Holds the adapter's
// settings (echo, headers, protocol, filters ...) and the simulated car.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "framer.h"
#include "scenario.h"
#include "vehicle.h"

namespace elmsim {

struct Segment {
    int delayMs = 0; // wait before the text
    std::string text;
    bool interruptible = false; // bytes from the host during the wait stop the answer ("STOPPED")
};

struct Reply {
    std::vector<Segment> segments;
    bool prompt = true;      // the prompt '>' ends the answer
    int tryBaudRate = 0;     // ATBRD accepted: the handshake at this rate follows
    int switchBaudRate = 0;  // ATSCS: the adapter moves to this rate after the prompt
    bool disconnect = false; // the link drops in the middle of the answer
    int lateDelayMs = -1;    // a second answer this long after the prompt
    std::string lateText;
    std::string command; // the command run (upper case, no spaces; a lone CR's repeat named)
    bool obd = false;    // an OBD request, not an AT command
    bool bus = false;    // the answer came off the vehicle bus
};

class Adapter {
public:
    explicit Adapter(const Scenario& scenario);

    // One command line as received (without its CR; case and spaces as typed).
    // An empty line repeats the previous command.
    Reply execute(const std::string& line);

    bool echo() const { return m_echo; }
    const std::string& eol() const { return m_linefeeds ? CRLF : CR; }
    const std::string& identity() const { return m_scenario.adapter.identity; }
    int baudRate() const { return m_baudRate; }
    void setBaudRate(int rate) { m_baudRate = rate; }
    int baudTimeoutMs() const { return m_brt * 5; }
    // The bytes that wake the adapter from low power are taken by it.
    bool lowPower() const { return m_lowPower; }
    void wake() { m_lowPower = false; }

    // The chip restarts: every setting back at its default. Returns what it
    // prints unasked: "LV RESET" (with `lvReset`), its banner and prompt.
    std::string restart(bool lvReset);
    // The lines of the car's answer to service 01 `pid` as the adapter
    // prints them now (headers, spaces): the frames a car sends unasked.
    // Empty when no unit has the PID or no car is behind the adapter.
    std::vector<std::string> unaskedFrames(uint8_t pid);

    // Run-time changes (the simulator's API).
    // Request prefix -> the request the car answers instead.
    void setAnswersOther(const std::map<std::string, std::string>& answersOther) { m_answersOther = answersOther; }
    void addFault(const FaultRule& rule);
    void clearFaults();
    Timing& timing() { return m_scenario.timing; }
    std::vector<size_t>& chunkSizes() { return m_scenario.chunkSizes; }
    Vehicle& vehicle() { return m_vehicle; }
    int protocol() const { return m_protocol; }
    bool connected() const { return m_connected; }
    // The most recent commands received (upper case, spaces removed), at
    // most `limit` of them; 0 keeps none. The log is bounded so that a
    // simulator serving for hours does not grow without end.
    std::vector<std::string> commandLog() const { return {m_commandLog.begin(), m_commandLog.end()}; }
    void setCommandLogLimit(size_t limit);
    static constexpr size_t DEFAULT_COMMAND_LOG_LIMIT = 10000;

private:
    struct Rule {
        FaultRule rule;
        int seen = 0;
        int struck = 0;
    };

    void defaults();
    Reply lines(const std::vector<std::string>& text, int delayMs = 0) const;
    Reply atCommand(const std::string& command);
    Reply obdRequest(const std::string& command);
    // How frames are printed under the adapter's settings, on `protocol`.
    FrameFormat frameFormat(int protocol) const;
    std::string protocolText(int protocol) const;
    std::string describeProtocol() const;
    std::string protocolNumber() const;
    bool unsupported(const std::string& keyword, const std::string& command) const;
    int latency(const std::string& command, int fallback) const;
    const FaultRule* matchFault(const std::string& command, bool obd);
    void applyFault(const FaultRule& fault, Reply& reply);
    bool passesFilter(uint32_t id) const;
    bool addressed(const EcuModel& ecu) const;

    static const std::string CR;
    static const std::string CRLF;

    Scenario m_scenario;
    Vehicle m_vehicle;
    std::vector<Rule> m_rules;
    std::map<std::string, std::string> m_answersOther;
    std::deque<std::string> m_commandLog;
    size_t m_commandLogLimit = DEFAULT_COMMAND_LOG_LIMIT;
    std::string m_last;
    int m_baudRate;

    // Settings (restored by ATZ, ATWS, ATD).
    bool m_echo = true;
    bool m_linefeeds = false;
    bool m_spaces = true;
    bool m_headers = false;
    bool m_autoFormat = true;
    int m_adaptive = 1;
    int m_st = 0x32;
    int m_sw = 0x92;
    int m_brt = 0x0F;
    int m_protocol = 0;       // 0: automatic, not yet found
    bool m_automatic = true;  // ATSP0, ATSP Ah, ATTP h
    bool m_connected = false; // the vehicle bus is up
    bool m_searched = false;  // the protocol was found by a search
    std::string m_header;     // ATSH (empty: the functional default)
    bool m_filterSet = false;
    uint32_t m_filter = 0;
    uint32_t m_mask = 0;
    bool m_lowPower = false;

    // Not a setting: an ERR94 of an ELM327 v1.3a or later keeps the automatic
    // search away from the CAN protocols until power is cycled or AT FE is
    // sent; no reset lifts it.
    bool m_canSearchBlocked = false;
    bool m_blocksCanSearchAfterErr94 = false;
};

} // namespace elmsim
