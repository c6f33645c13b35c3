#include "scenario.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace elmsim {

using nlohmann::json;

namespace {

std::runtime_error error(const std::string& what)
{
    return std::runtime_error("scenario: " + what);
}

std::string upperNoSpaces(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

uint64_t rawValue(const Bytes& bytes)
{
    uint64_t v = 0;
    for (uint8_t b : bytes)
        v = (v << 8) | b;
    return v;
}

Bytes fromRaw(uint64_t value, size_t width)
{
    Bytes out(width);
    for (size_t i = 0; i < width; ++i)
        out[width - 1 - i] = static_cast<uint8_t>(value >> (8 * i));
    return out;
}

unsigned hexByte(const json& j, const char* what)
{
    if (j.is_number_unsigned() || j.is_number_integer())
        return j.get<unsigned>();
    if (!j.is_string())
        throw error(std::string("expected a hex number for ") + what);
    const std::string s = j.get<std::string>();
    size_t used = 0;
    unsigned long v = 0;
    try {
        v = std::stoul(s, &used, 16);
    } catch (const std::exception&) {
        throw error(std::string("bad hex number '") + s + "' for " + what);
    }
    if (used != s.size())
        throw error(std::string("bad hex number '") + s + "' for " + what);
    return static_cast<unsigned>(v);
}

uint8_t hexKey(const std::string& key, const char* what)
{
    unsigned v = hexByte(json(key), what);
    if (v > 0xFF)
        throw error(std::string("id out of range for ") + what + ": " + key);
    return static_cast<uint8_t>(v);
}

PidValue parsePid(const json& j)
{
    PidValue v;
    if (j.is_string()) {
        v.bytes = ParseHex(j.get<std::string>());
        return v;
    }
    if (!j.is_object())
        throw error("a PID value is a hex string or an object");
    if (j.contains("ramp")) {
        const json& r = j.at("ramp");
        v.kind = PidValue::Kind::Ramp;
        Bytes from = ParseHex(r.at("from").get<std::string>());
        Bytes to = ParseHex(r.at("to").get<std::string>());
        if (from.size() != to.size() || from.empty() || from.size() > 8)
            throw error("ramp ends must have the same width");
        v.width = from.size();
        v.from = rawValue(from);
        v.to = rawValue(to);
        v.steps = std::max(1u, r.value("steps", 10u));
        v.bytes = from;
        return v;
    }
    if (j.contains("noise")) {
        const json& n = j.at("noise");
        v.kind = PidValue::Kind::Noise;
        v.bytes = ParseHex(n.at("base").get<std::string>());
        if (v.bytes.empty() || v.bytes.size() > 8)
            throw error("noise base must have 1 to 8 bytes");
        v.amplitude = n.value("amplitude", 0u);
        v.seed = n.value("seed", 1u);
        return v;
    }
    if (j.contains("value")) {
        v.bytes = ParseHex(j.at("value").get<std::string>());
        return v;
    }
    throw error("a PID object needs ramp, noise or value");
}

std::map<uint8_t, PidValue> parsePids(const json& j)
{
    std::map<uint8_t, PidValue> pids;
    for (auto it = j.begin(); it != j.end(); ++it)
        pids[hexKey(it.key(), "pid")] = parsePid(it.value());
    return pids;
}

std::vector<std::string> stringList(const json& j, const char* key)
{
    std::vector<std::string> out;
    if (j.contains(key)) {
        for (const json& s : j.at(key))
            out.push_back(s.get<std::string>());
    }
    return out;
}

Bytes textBytes(const std::string& text, size_t width)
{
    Bytes out(text.begin(), text.end());
    out.resize(width, 0x00);
    return out;
}

void parseInfo(const json& j, EcuModel& ecu)
{
    if (j.contains("vin"))
        ecu.info[0x02] = {textBytes(j.at("vin").get<std::string>(), 17)};
    for (const std::string& cal : stringList(j, "calid"))
        ecu.info[0x04].push_back(textBytes(cal, 16));
    for (const std::string& cvn : stringList(j, "cvn")) {
        Bytes b = ParseHex(cvn);
        b.resize(4, 0x00);
        ecu.info[0x06].push_back(b);
    }
    if (j.contains("esn"))
        ecu.info[0x0D] = {textBytes(j.at("esn").get<std::string>(), 17)};
    if (j.contains("erotan"))
        ecu.info[0x0F] = {textBytes(j.at("erotan").get<std::string>(), 17)};
    if (j.contains("ecuName"))
        ecu.info[0x0A] = {textBytes(j.at("ecuName").get<std::string>(), 20)};
    if (j.contains("ipt")) {
        // In-use performance counters: type 08 (spark) or 0B (compression).
        const json& ipt = j.at("ipt");
        uint8_t type = hexKey(ipt.value("type", std::string("08")), "ipt type");
        for (const json& w : ipt.at("counters")) {
            unsigned v = w.get<unsigned>();
            ecu.info[type].push_back({static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
        }
    }
    if (j.contains("items")) {
        // Any other info type: a list of items, each a hex string.
        const json& items = j.at("items");
        for (auto it = items.begin(); it != items.end(); ++it) {
            uint8_t type = hexKey(it.key(), "info type");
            ecu.info[type].clear();
            if (it.value().is_string()) {
                ecu.info[type].push_back(ParseHex(it.value().get<std::string>()));
            } else {
                for (const json& item : it.value())
                    ecu.info[type].push_back(ParseHex(item.get<std::string>()));
            }
        }
    }
}

EcuModel parseEcu(const json& j, size_t index)
{
    static const uint8_t DEFAULT_ADDRESSES[] = {0x10, 0x18, 0x28, 0x1A, 0x11, 0x12, 0x13, 0x14};
    EcuModel ecu;
    ecu.name = j.value("name", std::string());
    ecu.canId = j.contains("id") ? hexByte(j.at("id"), "ecu id") : 0x7E8 + static_cast<uint32_t>(index);
    ecu.address = static_cast<uint8_t>(j.contains("address") ? hexByte(j.at("address"), "ecu address")
                                                             : DEFAULT_ADDRESSES[index % 8]);
    if (j.contains("pids"))
        ecu.pids = parsePids(j.at("pids"));
    if (j.contains("readiness")) {
        ecu.readiness = ParseHex(j.at("readiness").get<std::string>());
        if (ecu.readiness.size() != 3)
            throw error("readiness holds the three bytes B C D of PID 01");
    }
    if (j.contains("mil"))
        ecu.mil = j.at("mil").get<bool>();
    if (j.contains("dtcs")) {
        const json& d = j.at("dtcs");
        ecu.confirmed = stringList(d, "confirmed");
        ecu.pending = stringList(d, "pending");
        ecu.permanent = stringList(d, "permanent");
        for (const auto* list : {&ecu.confirmed, &ecu.pending, &ecu.permanent}) {
            for (const std::string& code : *list)
                EncodeDtc(code); // validates
        }
    }
    if (j.contains("freezeFrames")) {
        for (const json& f : j.at("freezeFrames")) {
            FreezeFrame frame;
            frame.frame = static_cast<uint8_t>(f.value("frame", 0u));
            frame.dtc = f.value("dtc", std::string());
            if (!frame.dtc.empty())
                EncodeDtc(frame.dtc);
            if (f.contains("pids"))
                frame.pids = parsePids(f.at("pids"));
            ecu.freezeFrames.push_back(frame);
        }
    }
    if (j.contains("o2Tests")) {
        const json& o = j.at("o2Tests");
        for (const json& s : o.at("sensors"))
            ecu.o2Sensors.push_back(static_cast<uint8_t>(hexByte(s, "o2 sensor")));
        const json& tests = o.at("tests");
        for (auto it = tests.begin(); it != tests.end(); ++it)
            ecu.o2Tests[hexKey(it.key(), "o2 tid")] = ParseHex(it.value().get<std::string>());
    }
    if (j.contains("monitors")) {
        const json& m = j.at("monitors");
        for (auto it = m.begin(); it != m.end(); ++it) {
            uint8_t mid = hexKey(it.key(), "mid");
            for (const json& t : it.value()) {
                MonitorTest test;
                test.tid = static_cast<uint8_t>(hexByte(t.at("tid"), "tid"));
                test.unit = static_cast<uint8_t>(hexByte(t.at("unit"), "unit"));
                test.value = static_cast<uint16_t>(t.at("value").get<unsigned>());
                test.min = static_cast<uint16_t>(t.value("min", 0u));
                test.max = static_cast<uint16_t>(t.value("max", 0xFFFFu));
                ecu.monitors[mid].push_back(test);
            }
        }
    }
    if (j.contains("legacyMonitors")) {
        const json& m = j.at("legacyMonitors");
        for (auto it = m.begin(); it != m.end(); ++it) {
            uint8_t tid = hexKey(it.key(), "legacy tid");
            for (const json& frame : it.value()) {
                Bytes b = ParseHex(frame.get<std::string>());
                if (b.size() != 5)
                    throw error("a legacy monitor frame holds 5 bytes after 46 tid");
                ecu.legacyMonitors[tid].push_back(b);
            }
        }
    }
    if (j.contains("tests08")) {
        const json& t = j.at("tests08");
        for (auto it = t.begin(); it != t.end(); ++it)
            ecu.tests08[hexKey(it.key(), "service 08 tid")] = ParseHex(it.value().get<std::string>());
    }
    if (j.contains("info"))
        parseInfo(j.at("info"), ecu);
    if (j.contains("negatives")) {
        const json& n = j.at("negatives");
        for (auto it = n.begin(); it != n.end(); ++it)
            ecu.negatives[upperNoSpaces(it.key())] = static_cast<uint8_t>(hexByte(it.value(), "negative code"));
    }
    return ecu;
}

Family parseFamily(const std::string& name)
{
    static const std::map<std::string, Family> FAMILIES = {
        {"elm327", Family::Elm327}, {"obdkey", Family::ObdKey},   {"diamex", Family::Diamex},
        {"obdpro", Family::ObdPro}, {"plxkiwi", Family::PlxKiwi}, {"clone", Family::Clone},
    };
    auto it = FAMILIES.find(name);
    if (it == FAMILIES.end())
        throw error("unknown adapter family '" + name + "'");
    return it->second;
}

} // namespace

AdapterModel AdapterModel::forFamily(Family family, const std::string& version)
{
    AdapterModel a;
    a.family = family;
    switch (a.family) {
    case Family::Elm327:
        a.identity = "ELM327 " + (version.empty() ? std::string("v1.5") : version);
        a.description = "OBDII to RS232 Interpreter";
        break;
    case Family::ObdKey:
        a.identity = "OBDKey " + (version.empty() ? std::string("v1.40") : version);
        a.description = "OBDKey Bluetooth";
        a.unsupported = {"ATBRD", "ATBRT"};
        break;
    case Family::Diamex:
        a.identity = "DIAMEX DX35 " + (version.empty() ? std::string("v2.0") : version);
        a.description = "DIAMEX Handheld OBD";
        // Its own commands stand in for these.
        a.unsupported = {"AT@1", "AT@2", "ATRV", "ATSP", "ATTP", "ATDPN"};
        break;
    case Family::ObdPro:
        a.identity = "ELM327 " + (version.empty() ? std::string("v1.3a") : version);
        a.description = "OBDPros OBD-II Interpreter";
        a.unsupported = {"ATBRD", "ATBRT"};
        break;
    case Family::PlxKiwi:
        a.identity = "PLXKiwi " + (version.empty() ? std::string("v3.2") : version);
        a.description = "PLX Kiwi WiFi";
        break;
    case Family::Clone:
        a.identity = "ELM327 " + (version.empty() ? std::string("v1.5") : version);
        a.description = "OBDII to RS232 Interpreter";
        a.unsupported = {"ATTP", "AT@2", "ATBRD", "ATBRT", "ATSW", "ATLP", "ATWS"};
        break;
    }
    // Spaces off came with version 1.3.
    const std::string v = a.identity.substr(a.identity.rfind(' ') + 1);
    if ((family == Family::Elm327 || family == Family::Clone) && (v == "v1.0" || v == "v1.1" || v == "v1.2"))
        a.unsupported.insert("ATS");
    return a;
}

namespace {

FaultKind parseFaultKind(const std::string& name)
{
    static const std::map<std::string, FaultKind> KINDS = {
        {"NO DATA", FaultKind::NoData},
        {"CAN ERROR", FaultKind::CanError},
        {"BUFFER FULL", FaultKind::BufferFull},
        {"BUS BUSY", FaultKind::BusBusy},
        {"<DATA ERROR", FaultKind::DataError},
        {"ERR94", FaultKind::Err94},
        {"LV RESET", FaultKind::LvReset},
        {"silence", FaultKind::Silence},
        {"no prompt", FaultKind::NoPrompt},
        {"late answer", FaultKind::LateAnswer},
        {"duplicate frame", FaultKind::DuplicateFrame},
        {"missing frame", FaultKind::MissingFrame},
        {"disconnect", FaultKind::Disconnect},
        {"restart", FaultKind::Restart},
        {"banner restart", FaultKind::BannerRestart},
    };
    auto it = KINDS.find(name);
    if (it == KINDS.end())
        throw error("unknown fault '" + name + "'");
    return it->second;
}

bool isHexText(const std::string& s)
{
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// What a JSON value is, as a refusal names it.
std::string jsonKind(const json& j)
{
    switch (j.type()) {
    case json::value_t::object:
        return "an object";
    case json::value_t::array:
        return "a list";
    case json::value_t::string:
        return "a string";
    case json::value_t::boolean:
        return "a boolean";
    case json::value_t::null:
        return "null";
    default:
        return "a number";
    }
}

// The value given, as a refusal quotes it: a scalar as written, else its kind.
std::string jsonGiven(const json& j)
{
    if (j.is_object() || j.is_array())
        return jsonKind(j);
    std::string text = j.dump();
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return text;
}

// "1AF8", "1A F8": whole bytes in hex, 1 to 32 of them.
bool isHexBytes(const std::string& text)
{
    size_t digits = 0;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        ++digits;
    }
    return digits > 0 && digits % 2 == 0 && digits <= 64;
}

// One object of the link faults read key by key: an unknown key, a missing
// one or a value of the wrong kind is refused with the key's path
// ("linkFaults.copies.delayMs").
class FaultFields {
public:
    FaultFields(const json& j, std::string path, std::initializer_list<const char*> keys)
        : m_j(j)
        , m_path(std::move(path))
    {
        if (!j.is_object())
            throw error(m_path + ": an object, not " + jsonKind(j));
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (std::none_of(keys.begin(), keys.end(), [&](const char* key) { return it.key() == key; }))
                throw error(m_path + "." + it.key() + ": unknown key");
        }
    }

    bool has(const char* key) const { return m_j.contains(key); }
    std::string path(const char* key) const { return m_path + "." + key; }
    const json& at(const char* key) const
    {
        if (!has(key))
            throw error(path(key) + ": missing");
        return m_j.at(key);
    }
    [[noreturn]] void refuse(const char* key, const std::string& wanted) const
    {
        throw error(path(key) + ": " + wanted + ", not " + jsonGiven(m_j.at(key)));
    }

    // A whole number from min to max.
    int number(const char* key, int fallback, int min, int max) const
    {
        if (!has(key))
            return fallback;
        const json& j = m_j.at(key);
        if (!j.is_number())
            refuse(key, "a number");
        const double v = j.get<double>();
        if (v != std::floor(v))
            refuse(key, "a whole number");
        if (v < min || v > max)
            refuse(key, "a number from " + std::to_string(min) + " to " + std::to_string(max));
        return static_cast<int>(v);
    }
    bool flag(const char* key, bool fallback) const
    {
        if (!has(key))
            return fallback;
        if (!m_j.at(key).is_boolean())
            refuse(key, "true or false");
        return m_j.at(key).get<bool>();
    }
    std::string text(const char* key) const
    {
        if (!at(key).is_string())
            refuse(key, "a string");
        return m_j.at(key).get<std::string>();
    }
    // Seconds of the link as milliseconds.
    std::optional<int64_t> seconds(const char* key) const
    {
        if (!has(key))
            return std::nullopt;
        const json& j = m_j.at(key);
        if (!j.is_number())
            refuse(key, "a number of seconds");
        const double s = j.get<double>();
        if (!(s >= 0 && s <= 1e9))
            refuse(key, "a number of seconds from 0");
        return std::llround(s * 1000);
    }

private:
    const json& m_j;
    std::string m_path;
};

// Milliseconds a link fault takes, at most a day.
constexpr int MAX_FAULT_MS = 86400000;

void parseCopies(const json& j, LinkFaults& f)
{
    const FaultFields c(
        j, "linkFaults.copies",
        {"delayMs", "delayMaxMs", "times", "lateEvery", "lateMs", "glued", "held", "obdOnly", "from", "until"});
    f.copies = true;
    f.copyDelayMs = c.number("delayMs", 0, 0, MAX_FAULT_MS);
    f.copyDelayMaxMs = c.number("delayMaxMs", 0, 0, MAX_FAULT_MS);
    if (c.has("delayMaxMs") && f.copyDelayMaxMs < f.copyDelayMs)
        c.refuse("delayMaxMs", "a number not below delayMs (" + std::to_string(f.copyDelayMs) + ")");
    f.copyTimes = c.number("times", 1, 1, 3);
    f.copyLateEvery = c.number("lateEvery", 0, 0, 1000000);
    f.copyLateMs = c.number("lateMs", 0, 0, MAX_FAULT_MS);
    f.copyGlued = c.flag("glued", false);
    f.copyHeld = c.flag("held", false);
    f.copyObdOnly = c.flag("obdOnly", false);
    f.copyFromMs = c.seconds("from").value_or(0);
    f.copyUntilMs = c.seconds("until");
    if (f.copyUntilMs && *f.copyUntilMs <= f.copyFromMs)
        c.refuse("until", "a time after from");
}

UnaskedFrames parseUnasked(const json& j, const std::string& path)
{
    const FaultFields u(j, path, {"pid", "everyMs", "inside", "value", "from", "until"});
    UnaskedFrames frames;
    const std::string pid = u.text("pid");
    if (!isHexText(pid) || pid.size() > 2)
        u.refuse("pid", "a PID in hex (\"0C\")");
    frames.pid = static_cast<uint8_t>(std::stoul(pid, nullptr, 16));
    u.at("everyMs"); // required
    frames.everyMs = u.number("everyMs", 0, 1, MAX_FAULT_MS);
    frames.inside = u.flag("inside", false);
    if (u.has("value")) {
        frames.value = upperNoSpaces(u.text("value"));
        if (!isHexBytes(frames.value))
            u.refuse("value", "1 to 32 data bytes in hex (\"1AF8\")");
    }
    frames.fromMs = u.seconds("from").value_or(0);
    frames.untilMs = u.seconds("until");
    if (frames.untilMs && *frames.untilMs <= frames.fromMs)
        u.refuse("until", "a time after from");
    return frames;
}

LinkFaults parseLinkFaults(const json& j)
{
    const FaultFields top(j, "linkFaults", {"copies", "unasked", "answersOther", "restart", "silentAfter"});
    LinkFaults f;
    if (top.has("copies"))
        parseCopies(j.at("copies"), f);
    if (top.has("unasked")) {
        // A list, or one object as a list of one.
        const json& u = j.at("unasked");
        if (u.is_object()) {
            f.addUnasked(parseUnasked(u, top.path("unasked")));
        } else if (u.is_array()) {
            for (size_t i = 0; i < u.size(); ++i)
                f.addUnasked(parseUnasked(u.at(i), top.path("unasked") + "[" + std::to_string(i) + "]"));
        } else {
            top.refuse("unasked", "a list of objects");
        }
    }
    if (top.has("answersOther")) {
        const json& a = j.at("answersOther");
        if (!a.is_object())
            throw error(top.path("answersOther") + ": an object, not " + jsonKind(a));
        for (auto it = a.begin(); it != a.end(); ++it) {
            const std::string path = top.path("answersOther") + "." + it.key();
            if (!isHexText(upperNoSpaces(it.key())))
                throw error(path + ": a request in hex as key");
            if (!it.value().is_string() || !isHexText(upperNoSpaces(it.value().get<std::string>())))
                throw error(path + ": a request in hex, not " + jsonGiven(it.value()));
            f.answersOther[upperNoSpaces(it.key())] = upperNoSpaces(it.value().get<std::string>());
        }
    }
    if (top.has("restart")) {
        const FaultFields r(j.at("restart"), top.path("restart"), {"at", "lvReset"});
        r.at("at"); // required
        f.restartAtMs = r.seconds("at");
        f.restartLvReset = r.flag("lvReset", true);
    }
    f.silentAfterMs = top.seconds("silentAfter");
    f.check();
    return f;
}

// "5 s", "2.5 s".
std::string seconds(int64_t ms)
{
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000) {
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(ms % 1000));
        std::string f = fraction;
        while (f.back() == '0')
            f.pop_back();
        text += f;
    }
    return text + " s";
}

} // namespace

void LinkFaults::addUnasked(const UnaskedFrames& frames)
{
    auto same = std::find_if(unasked.begin(), unasked.end(),
                             [&](const UnaskedFrames& listed) { return listed.pid == frames.pid; });
    if (same != unasked.end())
        *same = frames;
    else
        unasked.push_back(frames);
}

bool LinkFaults::any() const
{
    return copies || !unasked.empty() || !answersOther.empty() || restartAtMs || silentAfterMs;
}

namespace {

// " from 5 s until 25.5 s"
std::string window(int64_t fromMs, const std::optional<int64_t>& untilMs)
{
    std::string text;
    if (fromMs > 0)
        text += " from " + seconds(fromMs);
    if (untilMs)
        text += " until " + seconds(*untilMs);
    return text;
}

// "copy", "2nd copy", "3rd copy", "11th copy"
std::string nthCopy(int n)
{
    if (n == 1)
        return "copy";
    const int tens = n % 100;
    const char* suffix = "th";
    if (tens < 11 || tens > 13)
        suffix = n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
    return std::to_string(n) + suffix + " copy";
}

std::string hexPid(uint8_t pid)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", pid);
    return text;
}

} // namespace

std::string LinkFaults::describe() const
{
    std::vector<std::string> parts;
    if (copies) {
        std::string p = copyTimes == 1 ? std::string("a copy") : std::to_string(copyTimes) + " copies";
        p += std::string(" of every ") + (copyObdOnly ? "OBD " : "") + "answer ";
        if (copyGlued) {
            p += "glued in front of the next answer";
        } else {
            p += std::to_string(copyDelayMs);
            if (copyDelayMaxMs > copyDelayMs)
                p += " to " + std::to_string(copyDelayMaxMs);
            p += " ms later";
        }
        p += window(copyFromMs, copyUntilMs);
        if (!copyGlued && copyLateEvery > 0)
            p += ", every " + nthCopy(copyLateEvery) + " " + std::to_string(copyLateMs) + " ms late";
        if (!copyGlued && copyHeld)
            p += ", what the adapter writes meanwhile held behind";
        parts.push_back(p);
    }
    for (const UnaskedFrames& u : unasked) {
        std::string p = "unasked frames of PID " + hexPid(u.pid);
        if (!u.value.empty())
            p += " valued " + upperNoSpaces(u.value);
        p += " every " + std::to_string(u.everyMs) + " ms";
        if (u.inside)
            p += " inside the next answer";
        parts.push_back(p + window(u.fromMs, u.untilMs));
    }
    for (const auto& [asked, answered] : answersOther)
        parts.push_back(asked + " answered as " + answered);
    if (restartAtMs)
        parts.push_back(std::string(restartLvReset ? "a restart" : "a restart banner") + " at " +
                        seconds(*restartAtMs));
    if (silentAfterMs)
        parts.push_back("silent after " + seconds(*silentAfterMs));
    if (parts.empty())
        return "none";
    std::string text;
    for (const std::string& p : parts)
        text += (text.empty() ? "" : "; ") + p;
    return text;
}

void LinkFaults::check() const
{
    auto refuse = [](const std::string& what) { throw std::runtime_error("link faults: " + what); };
    auto notNegative = [&](const char* field, int64_t value) {
        if (value < 0)
            refuse(std::string(field) + " is negative (" + std::to_string(value) + ")");
    };
    if (copyTimes < 1 || copyTimes > 3)
        refuse("copyTimes is 1 to 3, not " + std::to_string(copyTimes));
    notNegative("copyDelayMs", copyDelayMs);
    notNegative("copyDelayMaxMs", copyDelayMaxMs);
    if (copyDelayMaxMs > 0 && copyDelayMaxMs < copyDelayMs)
        refuse("copyDelayMaxMs (" + std::to_string(copyDelayMaxMs) + ") is below copyDelayMs (" +
               std::to_string(copyDelayMs) + ")");
    notNegative("copyLateEvery", copyLateEvery);
    notNegative("copyLateMs", copyLateMs);
    notNegative("copyFromMs", copyFromMs);
    if (copyUntilMs && *copyUntilMs <= copyFromMs)
        refuse("copyUntilMs is not after copyFromMs");
    std::set<uint8_t> pids;
    for (const UnaskedFrames& u : unasked) {
        const std::string which = " of the unasked frames of PID " + hexPid(u.pid);
        if (!pids.insert(u.pid).second)
            refuse("unasked lists PID " + hexPid(u.pid) + " twice");
        if (u.everyMs <= 0)
            refuse("everyMs" + which + " is not above 0 ms");
        if (!u.value.empty() && !isHexBytes(u.value))
            refuse("value" + which + " is not 1 to 32 data bytes in hex: '" + u.value + "'");
        if (u.fromMs < 0)
            refuse("fromMs" + which + " is negative");
        if (u.untilMs && *u.untilMs <= u.fromMs)
            refuse("untilMs" + which + " is not after fromMs");
    }
    for (const auto& [asked, answered] : answersOther) {
        if (!isHexText(asked) || !isHexText(answered))
            refuse("answersOther maps hex to hex, not '" + asked + "' to '" + answered + "'");
    }
    if (restartAtMs)
        notNegative("restartAtMs", *restartAtMs);
    if (silentAfterMs)
        notNegative("silentAfterMs", *silentAfterMs);
}

Bytes PidValue::at(uint64_t n) const
{
    switch (kind) {
    case Kind::Constant:
        return bytes;
    case Kind::Ramp: {
        // Sawtooth from `from` to `to` in `steps` equal steps.
        uint64_t step = n % (static_cast<uint64_t>(steps) + 1);
        long double f = static_cast<long double>(from), t = static_cast<long double>(to);
        long double v = f + (t - f) * static_cast<long double>(step) / static_cast<long double>(steps);
        return fromRaw(static_cast<uint64_t>(v + 0.5L), width);
    }
    case Kind::Noise: {
        if (amplitude == 0)
            return bytes;
        // A small integer hash of (seed, n): the same sequence on every run.
        uint64_t x = (static_cast<uint64_t>(seed) << 32) ^ (n + 0x9E3779B97F4A7C15ull);
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDull;
        x ^= x >> 33;
        x *= 0xC4CEB9FE1A85EC53ull;
        x ^= x >> 33;
        const int64_t span = static_cast<int64_t>(2 * amplitude + 1);
        const int64_t offset = static_cast<int64_t>(x % static_cast<uint64_t>(span)) - static_cast<int64_t>(amplitude);
        const uint64_t max = bytes.size() >= 8 ? ~0ull : ((1ull << (8 * bytes.size())) - 1);
        int64_t v = static_cast<int64_t>(rawValue(bytes)) + offset;
        v = std::clamp<int64_t>(v, 0, static_cast<int64_t>(std::min<uint64_t>(max, INT64_MAX)));
        return fromRaw(static_cast<uint64_t>(v), bytes.size());
    }
    }
    return bytes;
}

Bytes ParseHex(const std::string& text)
{
    std::string digits;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw error("bad hex text '" + text + "'");
        digits += c;
    }
    if (digits.size() % 2)
        throw error("odd number of hex digits in '" + text + "'");
    Bytes out;
    for (size_t i = 0; i < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const Bytes& bytes, bool spaces)
{
    static const char* DIGITS = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (spaces && i)
            out += ' ';
        out += DIGITS[bytes[i] >> 4];
        out += DIGITS[bytes[i] & 0x0F];
    }
    return out;
}

Bytes EncodeDtc(const std::string& code)
{
    static const std::string LETTERS = "PCBU";
    if (code.size() != 5)
        throw error("bad trouble code '" + code + "'");
    size_t letter = LETTERS.find(static_cast<char>(std::toupper(static_cast<unsigned char>(code[0]))));
    if (letter == std::string::npos || code[1] < '0' || code[1] > '3')
        throw error("bad trouble code '" + code + "'");
    for (size_t i = 2; i < 5; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(code[i])))
            throw error("bad trouble code '" + code + "'");
    }
    unsigned rest = static_cast<unsigned>(std::stoul(code.substr(2), nullptr, 16));
    uint8_t a = static_cast<uint8_t>((letter << 6) | ((code[1] - '0') << 4) | (rest >> 8));
    return {a, static_cast<uint8_t>(rest & 0xFF)};
}

std::string Scenario::directory()
{
#ifdef ELMSIM_SCENARIO_DIR
    return ELMSIM_SCENARIO_DIR;
#else
    return "scenarios";
#endif
}

Scenario Scenario::load(const std::string& nameOrPath)
{
    std::string path = nameOrPath;
    if (path.find('/') == std::string::npos && path.find(".json") == std::string::npos)
        path = directory() + "/" + nameOrPath + ".json";
    std::ifstream in(path);
    if (!in)
        throw error("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return fromJson(text.str());
}

Scenario Scenario::fromJson(const std::string& text)
{
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {
        throw error(std::string("malformed JSON: ") + e.what());
    }
    try {
        Scenario s;
        s.name = j.value("name", std::string());
        if (j.contains("adapter")) {
            const json& a = j.at("adapter");
            s.adapter = AdapterModel::forFamily(parseFamily(a.value("family", std::string("elm327"))),
                                                a.value("version", std::string()));
            if (a.contains("identity"))
                s.adapter.identity = a.at("identity").get<std::string>();
            if (a.contains("description"))
                s.adapter.description = a.at("description").get<std::string>();
            s.adapter.identifier = a.value("identifier", std::string());
            s.adapter.voltage = a.value("voltage", 12.3);
            s.adapter.baudRate = a.value("baudRate", 38400);
            if (a.contains("unsupported")) {
                s.adapter.unsupported.clear();
                for (const std::string& c : stringList(a, "unsupported"))
                    s.adapter.unsupported.insert(upperNoSpaces(c));
            }
            s.adapter.echoStaysOn = a.value("echoStaysOn", false);
            s.adapter.protocolNumberAfterSearch = a.value("dpnAfterSearch", std::string());
            if (a.contains("multiPid")) {
                const std::string mode = a.at("multiPid").get<std::string>();
                if (mode == "all")
                    s.adapter.multiPid = MultiPid::All;
                else if (mode == "none")
                    s.adapter.multiPid = MultiPid::NoData;
                else if (mode == "first")
                    s.adapter.multiPid = MultiPid::FirstOnly;
                else
                    throw error("multiPid must be all, none or first");
            }
            if (a.contains("bannerNoise"))
                s.bannerNoise = ParseHex(a.at("bannerNoise").get<std::string>());
        }
        if (j.contains("vehicle")) {
            const json& v = j.at("vehicle");
            s.protocol = v.value("protocol", 6);
            if (s.protocol < 0 || s.protocol > 9)
                throw error("protocol must be 0 to 9");
            if (v.contains("padding"))
                s.padding = static_cast<uint8_t>(hexByte(v.at("padding"), "padding"));
            if (v.contains("ecus")) {
                for (const json& e : v.at("ecus"))
                    s.ecus.push_back(parseEcu(e, s.ecus.size()));
            }
        }
        if (j.contains("timing")) {
            const json& t = j.at("timing");
            s.timing.resetMs = t.value("resetMs", 0);
            s.timing.atMs = t.value("atMs", 0);
            s.timing.obdMs = t.value("obdMs", 0);
            s.timing.searchMs = t.value("searchMs", 0);
            s.timing.chunkDelayMs = t.value("chunkDelayMs", 0);
            if (t.contains("commands")) {
                const json& c = t.at("commands");
                for (auto it = c.begin(); it != c.end(); ++it)
                    s.timing.commands[upperNoSpaces(it.key())] = it.value().get<int>();
            }
        }
        if (j.contains("chunks")) {
            for (const json& c : j.at("chunks")) {
                size_t n = c.get<size_t>();
                if (n == 0)
                    throw error("chunk sizes must be positive");
                s.chunkSizes.push_back(n);
            }
        }
        if (j.contains("faults")) {
            for (const json& f : j.at("faults")) {
                FaultRule rule;
                rule.command = upperNoSpaces(f.value("command", std::string()));
                rule.kind = parseFaultKind(f.at("kind").get<std::string>());
                rule.skip = f.value("skip", 0);
                rule.count = f.value("count", -1);
                rule.delayMs = f.value("delayMs", 0);
                rule.text = f.value("text", std::string());
                s.faults.push_back(rule);
            }
        }
        if (j.contains("linkFaults"))
            s.linkFaults = parseLinkFaults(j.at("linkFaults"));
        return s;
    } catch (const json::exception& e) {
        throw error(std::string("unexpected content: ") + e.what());
    }
}

} // namespace elmsim
