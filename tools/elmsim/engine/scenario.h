#pragma once

// The description of one simulated adapter and the car behind it, read from
// a JSON scenario file (tools/elmsim/scenarios/*.json). See README.md for the
// file format.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace elmsim {

using Bytes = std::vector<uint8_t>;

// Which adapter the simulator plays.
enum class Family { Elm327, ObdKey, Diamex, ObdPro, PlxKiwi, Clone };

// How the adapter takes a service 01 request for several PIDs at once.
enum class MultiPid {
    All,       // every PID answered, as J1979 allows on CAN
    NoData,    // "NO DATA" (many clones take one PID per request only)
    FirstOnly, // only the first PID is answered
};

// The data bytes of one PID. Ramp and noise are deterministic: they depend
// only on how many times the PID was asked before.
struct PidValue {
    enum class Kind { Constant, Ramp, Noise };
    Kind kind = Kind::Constant;
    Bytes bytes;       // constant value, or the base of the noise
    uint64_t from = 0; // ramp: raw value of the first request ...
    uint64_t to = 0;   // ... rising (or falling) to this one over `steps` requests, then again
    unsigned steps = 10;
    uint64_t amplitude = 0; // noise: base +- amplitude
    uint32_t seed = 1;
    size_t width = 0; // bytes of a ramp value

    // The value of the n-th request (n from 0).
    Bytes at(uint64_t n) const;
};

struct FreezeFrame {
    uint8_t frame = 0;
    std::string dtc;                  // the code that stored the frame ("P0133")
    std::map<uint8_t, PidValue> pids; // service 01 PIDs captured
};

// One service 06 test result as the CAN answer carries it.
struct MonitorTest {
    uint8_t tid = 0;
    uint8_t unit = 0; // unit and scaling id
    uint16_t value = 0;
    uint16_t min = 0;
    uint16_t max = 0;
};

struct EcuModel {
    std::string name;                      // only for the scenario's reader
    uint32_t canId = 0x7E8;                // 11-bit response identifier
    uint8_t address = 0x10;                // source address on 29-bit CAN and the older buses
    std::map<uint8_t, PidValue> pids;      // service 01 (PID 01 and the bitmaps are computed when absent)
    Bytes readiness = {0x07, 0x65, 0x00};  // bytes B, C, D of PID 01
    std::optional<bool> mil;               // default: on when confirmed codes exist
    std::vector<std::string> confirmed;    // service 03
    std::vector<std::string> pending;      // service 07
    std::vector<std::string> permanent;    // service 0A
    std::vector<FreezeFrame> freezeFrames; // service 02
    std::map<uint8_t, Bytes> o2Tests; // service 05: test id -> value [min max] (same for every sensor of o2Sensors)
    std::vector<uint8_t> o2Sensors;   // service 05: sensor bytes that answer
    std::map<uint8_t, std::vector<MonitorTest>> monitors; // service 06: monitor id -> tests (CAN form)
    std::map<uint8_t, std::vector<Bytes>>
        legacyMonitors;                         // service 06 on the older buses: test id -> frames (bytes after 46 tid)
    std::map<uint8_t, Bytes> tests08;           // service 08: test id -> data bytes
    std::map<uint8_t, std::vector<Bytes>> info; // service 09: info type -> data items
    std::map<std::string, uint8_t> negatives;   // request (hex, no spaces) prefix -> negative response code
};

struct AdapterModel {
    Family family = Family::Elm327;
    std::string identity = "ELM327 v1.5";                   // ATI and the reset banner
    std::string description = "OBDII to RS232 Interpreter"; // AT@1
    std::string identifier;                                 // AT@2 ("?" when empty)
    double voltage = 12.3;                                  // ATRV
    int baudRate = 38400;                                   // serial rate at power-up
    std::set<std::string> unsupported;     // commands answered with "?" (keyword such as "ATTP", or a whole command)
    bool echoStaysOn = false;              // ATE0 is acknowledged but the echo stays on
    std::string protocolNumberAfterSearch; // ATDPN answer after an automatic search ("A0"); empty: the protocol found
    MultiPid multiPid = MultiPid::All;

    // What an adapter of that family says of itself ("" picks its usual version).
    static AdapterModel forFamily(Family family, const std::string& version = "");
};

// Added waiting, all zero unless the scenario or a test sets it.
struct Timing {
    int resetMs = 0;                     // ATZ before the banner
    int atMs = 0;                        // every other AT command
    int obdMs = 0;                       // every OBD request
    int searchMs = 0;                    // the protocol search after "SEARCHING..."
    int chunkDelayMs = 0;                // between the chunks of one answer
    std::map<std::string, int> commands; // command (upper case, no spaces) -> latency, replaces the above
};

enum class FaultKind {
    NoData,         // "NO DATA"
    CanError,       // "CAN ERROR"
    BufferFull,     // "BUFFER FULL"
    BusBusy,        // "BUS BUSY"
    DataError,      // the answer with "<DATA ERROR" after its first line
    Err94,          // "ERR94"; the vehicle connection is lost
    LvReset,        // "LV RESET"; the adapter restarts
    Silence,        // no answer and no prompt at all
    NoPrompt,       // the answer without its prompt
    LateAnswer,     // a second answer `delayMs` after the prompt
    DuplicateFrame, // a consecutive frame sent twice
    MissingFrame,   // a consecutive frame left out
    Disconnect,     // the link closes halfway through the answer
    Restart,        // after its answer the chip restarts: "LV RESET", then its banner, unasked
    BannerRestart,  // after its answer the chip restarts and prints only its banner, unasked
};

struct FaultRule {
    FaultRule() = default;
    FaultRule(std::string command_, FaultKind kind_, int skip_ = 0, int count_ = -1, int delayMs_ = 0,
              std::string text_ = {})
        : command(std::move(command_))
        , kind(kind_)
        , skip(skip_)
        , count(count_)
        , delayMs(delayMs_)
        , text(std::move(text_))
    {
    }

    std::string command; // upper case, no spaces; empty: any OBD request; prefix match
    FaultKind kind = FaultKind::NoData;
    int skip = 0;     // matching commands to let pass first
    int count = -1;   // how many times it strikes (-1: always)
    int delayMs = 0;  // LateAnswer: the wait before the second answer
    std::string text; // LateAnswer: the second answer (default: the first again)
};

// Frames of one service 01 PID that nobody asked for, every everyMs.
struct UnaskedFrames {
    uint8_t pid = 0;
    int everyMs = 0;
    bool inside = false; // printed in front of the next OBD answer's lines, not as messages of their own
    std::string value;   // the data bytes after the PID in hex ("1AF8"); empty: the car's own value at that time
    int64_t fromMs = 0;  // frames due from this time of the link ...
    std::optional<int64_t> untilMs; // ... and before this one (none: no end)
};

// Faults of the adapter's link (a Wi-Fi bridge or a proxy on the way) and of
// the chip between commands, set as a whole (Engine::setLinkFaults). A time
// "of the link" counts from when the current client's link began to be
// served (Engine::serve, or the first byte fed or pumped).
struct LinkFaults {
    // Every answer (what follows the echo, prompt included) written again.
    bool copies = false;
    int copyTimes = 1;                  // copies of each answer (1 to 3), each with its own delay
    int copyDelayMs = 0;                // each copy this long after the original ...
    int copyDelayMaxMs = 0;             // ... or, when above copyDelayMs, a delay drawn from copyDelayMs..this
    int copyLateEvery = 0;              // every n-th copy (0: none) comes ...
    int copyLateMs = 0;                 // ... this much later than its delay
    bool copyGlued = false;             // every copy held and written in front of the next answer, in its write
    bool copyHeld = false;              // the link keeps its order: what the adapter writes while a copy is
                                        // due is held and written right behind it
    bool copyObdOnly = false;           // only the answers to OBD requests (default: AT answers too)
    int64_t copyFromMs = 0;             // answers written from this time of the link ...
    std::optional<int64_t> copyUntilMs; // ... and before this one (none: no end)

    // One entry per PID.
    std::vector<UnaskedFrames> unasked;

    // Request prefix (upper-case hex) -> the request the car answers instead ("0600" -> "0620").
    std::map<std::string, std::string> answersOther;

    // The chip restarts unasked at this time of the link, once per setting of the faults.
    std::optional<int64_t> restartAtMs;
    bool restartLvReset = true; // "LV RESET" before the banner

    // From this time of the link on the adapter takes every byte and answers nothing.
    std::optional<int64_t> silentAfterMs;

    // Adds unasked frames, in place of those of the same PID if listed.
    void addUnasked(const UnaskedFrames& frames);
    bool any() const;
    // One line naming the faults in force ("none").
    std::string describe() const;
    // Throws std::runtime_error naming the field out of range.
    void check() const;
};

struct Scenario {
    std::string name;
    AdapterModel adapter;
    int protocol = 6;       // the protocol the car speaks (1..9); 0: no car (nothing answers)
    uint8_t padding = 0x00; // CAN frame padding byte
    std::vector<EcuModel> ecus;
    Timing timing;
    std::vector<FaultRule> faults;
    std::vector<size_t> chunkSizes; // answers are written in chunks of these sizes, cycled; empty: whole
    Bytes bannerNoise;              // bytes sent before the reset banner (0xFF, NUL ...)
    LinkFaults linkFaults;

    // A scenario shipped in tools/elmsim/scenarios by name ("petrol_can"),
    // or a path to a JSON file. Throws std::runtime_error when it cannot be read.
    static Scenario load(const std::string& nameOrPath);
    // From JSON text. Throws std::runtime_error on malformed input.
    static Scenario fromJson(const std::string& json);
    // The folder of the shipped scenarios.
    static std::string directory();
};

// "P0133" -> {0x01, 0x33}; throws std::runtime_error on a malformed code.
Bytes EncodeDtc(const std::string& code);
// "41 0C 1A F8" / "410C1AF8" -> bytes; throws std::runtime_error on bad hex.
Bytes ParseHex(const std::string& text);
std::string ToHex(const Bytes& bytes, bool spaces = true);

} // namespace elmsim
