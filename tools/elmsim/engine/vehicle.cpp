#include "vehicle.h"

#include <algorithm>
#include <set>

namespace elmsim {

namespace {

bool isBitmapId(uint8_t id)
{
    return (id & 0x1F) == 0;
}

// Adds the bitmap ids (0x20, 0x40 ...) that a walk over `ids` needs and 0x00.
std::vector<uint8_t> withBitmaps(std::set<uint8_t> ids)
{
    if (!ids.empty()) {
        uint8_t highest = *ids.rbegin();
        for (unsigned block = 0x20; block < highest; block += 0x20)
            ids.insert(static_cast<uint8_t>(block));
    }
    ids.insert(0x00);
    return std::vector<uint8_t>(ids.begin(), ids.end());
}

// Splits data into legacy frames "sid type seq d d d d", the data padded in
// front to whole groups of four.
void legacySequenced(uint8_t sid, uint8_t type, Bytes data, std::vector<Bytes>& out)
{
    size_t pad = (4 - data.size() % 4) % 4;
    data.insert(data.begin(), pad, 0x00);
    uint8_t seq = 1;
    for (size_t i = 0; i < data.size(); i += 4, ++seq)
        out.push_back({sid, type, seq, data[i], data[i + 1], data[i + 2], data[i + 3]});
}

} // namespace

Bytes SupportBitmap(const std::vector<uint8_t>& ids, uint8_t block)
{
    Bytes map(4, 0x00);
    for (uint8_t id : ids) {
        if (id <= block || id > block + 0x20)
            continue;
        unsigned offset = static_cast<unsigned>(id - block - 1); // 0..31
        map[offset / 8] |= static_cast<uint8_t>(0x80 >> (offset % 8));
    }
    return map;
}

Vehicle::Vehicle(std::vector<EcuModel> ecus)
    : m_ecus(std::move(ecus))
{
}

std::vector<EcuAnswer> Vehicle::request(const Bytes& req, bool can,
                                        const std::function<bool(const EcuModel&)>& addressed)
{
    std::vector<EcuAnswer> answers;
    if (req.empty())
        return answers;
    const std::string hex = ToHex(req, false);
    for (size_t i = 0; i < m_ecus.size(); ++i) {
        EcuModel& ecu = m_ecus[i];
        if (addressed && !addressed(ecu))
            continue;
        EcuAnswer answer;
        answer.ecu = i;
        bool negative = false;
        for (const auto& [prefix, code] : ecu.negatives) {
            if (hex.compare(0, prefix.size(), prefix) == 0) {
                answer.messages.push_back({0x7F, req[0], code});
                negative = true;
                break;
            }
        }
        bool ok = negative;
        if (!negative) {
            switch (req[0]) {
            case 0x01:
                ok = service01(i, req, can, answer.messages);
                break;
            case 0x02:
                ok = service02(i, req, can, answer.messages);
                break;
            case 0x03:
                ok = codes(i, 0x43, ecu.confirmed, can, answer.messages);
                break;
            case 0x04:
                ok = service04(i, answer.messages);
                break;
            case 0x05:
                ok = service05(i, req, can, answer.messages);
                break;
            case 0x06:
                ok = service06(i, req, can, answer.messages);
                break;
            case 0x07:
                ok = codes(i, 0x47, ecu.pending, can, answer.messages);
                break;
            case 0x08:
                ok = service08(i, req, can, answer.messages);
                break;
            case 0x09:
                ok = service09(i, req, can, answer.messages);
                break;
            case 0x0A:
                ok = codes(i, 0x4A, ecu.permanent, can, answer.messages);
                break;
            default:
                ok = false; // unsupported services stay silent on a functional request
            }
        }
        if (ok && !answer.messages.empty())
            answers.push_back(std::move(answer));
    }
    return answers;
}

std::vector<uint8_t> Vehicle::supportedPids(const EcuModel& ecu) const
{
    std::set<uint8_t> ids;
    for (const auto& entry : ecu.pids) {
        if (!isBitmapId(entry.first))
            ids.insert(entry.first);
    }
    ids.insert(0x01);
    return withBitmaps(ids);
}

bool Vehicle::pidData(size_t index, uint8_t pid, Bytes& data)
{
    EcuModel& ecu = m_ecus[index];
    const std::vector<uint8_t> supported = supportedPids(ecu);
    if (!std::binary_search(supported.begin(), supported.end(), pid))
        return false;
    if (isBitmapId(pid)) {
        data = SupportBitmap(supported, pid);
        return true;
    }
    auto it = ecu.pids.find(pid);
    if (it != ecu.pids.end()) {
        data = it->second.at(m_requestCounts[{index, 0x01, pid}]++);
        return true;
    }
    // PID 01: MIL and number of confirmed codes, then the readiness bytes.
    bool mil = ecu.mil.value_or(!ecu.confirmed.empty());
    uint8_t a = static_cast<uint8_t>((mil ? 0x80 : 0x00) | std::min<size_t>(ecu.confirmed.size(), 0x7F));
    data = {a};
    data.insert(data.end(), ecu.readiness.begin(), ecu.readiness.end());
    return true;
}

bool Vehicle::service01(size_t index, const Bytes& req, bool can, std::vector<Bytes>& out)
{
    if (req.size() < 2)
        return false;
    // The older buses take one PID per request; CAN up to six.
    if (!can && req.size() > 2)
        return false;
    Bytes message = {0x41};
    for (size_t i = 1; i < req.size(); ++i) {
        Bytes data;
        if (pidData(index, req[i], data)) {
            message.push_back(req[i]);
            message.insert(message.end(), data.begin(), data.end());
        }
    }
    if (message.size() == 1)
        return false;
    out.push_back(message);
    return true;
}

bool Vehicle::service02(size_t index, const Bytes& req, bool can, std::vector<Bytes>& out)
{
    if (req.size() < 3 || (req.size() - 1) % 2 || (!can && req.size() > 3))
        return false;
    EcuModel& ecu = m_ecus[index];
    Bytes message = {0x42};
    for (size_t i = 1; i + 1 < req.size(); i += 2) {
        uint8_t pid = req[i];
        uint8_t number = req[i + 1];
        auto frame = std::find_if(ecu.freezeFrames.begin(), ecu.freezeFrames.end(),
                                  [&](const FreezeFrame& f) { return f.frame == number; });
        if (frame == ecu.freezeFrames.end())
            continue;
        std::set<uint8_t> ids;
        for (const auto& entry : frame->pids)
            ids.insert(entry.first);
        ids.insert(0x02);
        const std::vector<uint8_t> supported = withBitmaps(ids);
        Bytes data;
        if (!std::binary_search(supported.begin(), supported.end(), pid))
            continue;
        if (isBitmapId(pid)) {
            data = SupportBitmap(supported, pid);
        } else if (pid == 0x02) {
            data = frame->dtc.empty() ? Bytes{0x00, 0x00} : EncodeDtc(frame->dtc);
        } else {
            data = frame->pids.at(pid).at(m_requestCounts[{index, 0x02, pid}]++);
        }
        message.push_back(pid);
        message.push_back(number);
        message.insert(message.end(), data.begin(), data.end());
    }
    if (message.size() == 1)
        return false;
    out.push_back(message);
    return true;
}

bool Vehicle::codes(size_t index, uint8_t sid, const std::vector<std::string>& list, bool can, std::vector<Bytes>& out)
{
    (void)index;
    if (can) {
        Bytes message = {sid, static_cast<uint8_t>(std::min<size_t>(list.size(), 0xFF))};
        for (const std::string& code : list) {
            Bytes b = EncodeDtc(code);
            message.insert(message.end(), b.begin(), b.end());
        }
        out.push_back(message);
        return true;
    }
    // Older buses: three codes per frame, filled with 00 00; one empty frame when there are none.
    size_t i = 0;
    do {
        Bytes frame = {sid};
        for (size_t k = 0; k < 3; ++k, ++i) {
            Bytes b = i < list.size() ? EncodeDtc(list[i]) : Bytes{0x00, 0x00};
            frame.insert(frame.end(), b.begin(), b.end());
        }
        out.push_back(frame);
    } while (i < list.size());
    return true;
}

bool Vehicle::service04(size_t index, std::vector<Bytes>& out)
{
    EcuModel& ecu = m_ecus[index];
    ecu.confirmed.clear();
    ecu.pending.clear();
    ecu.freezeFrames.clear();
    ecu.mil = false;
    out.push_back({0x44});
    return true;
}

bool Vehicle::service05(size_t index, const Bytes& req, bool can, std::vector<Bytes>& out)
{
    const EcuModel& ecu = m_ecus[index];
    if (can || req.size() != 3 || ecu.o2Tests.empty())
        return false;
    const uint8_t tid = req[1], sensor = req[2];
    if (std::find(ecu.o2Sensors.begin(), ecu.o2Sensors.end(), sensor) == ecu.o2Sensors.end())
        return false;
    std::set<uint8_t> ids;
    for (const auto& entry : ecu.o2Tests)
        ids.insert(entry.first);
    const std::vector<uint8_t> supported = withBitmaps(ids);
    if (!std::binary_search(supported.begin(), supported.end(), tid))
        return false;
    Bytes message = {0x45, tid, sensor};
    Bytes data = isBitmapId(tid) ? SupportBitmap(supported, tid) : ecu.o2Tests.at(tid);
    message.insert(message.end(), data.begin(), data.end());
    out.push_back(message);
    return true;
}

bool Vehicle::service06(size_t index, const Bytes& req, bool can, std::vector<Bytes>& out)
{
    const EcuModel& ecu = m_ecus[index];
    if (req.size() != 2)
        return false;
    const uint8_t id = req[1];
    std::set<uint8_t> ids;
    if (can) {
        for (const auto& entry : ecu.monitors)
            ids.insert(entry.first);
    } else {
        for (const auto& entry : ecu.legacyMonitors)
            ids.insert(entry.first);
    }
    if (ids.empty())
        return false;
    const std::vector<uint8_t> supported = withBitmaps(ids);
    if (!std::binary_search(supported.begin(), supported.end(), id))
        return false;
    if (isBitmapId(id)) {
        Bytes message = {0x46, id};
        if (!can)
            message.push_back(0xFF);
        Bytes map = SupportBitmap(supported, id);
        message.insert(message.end(), map.begin(), map.end());
        out.push_back(message);
        return true;
    }
    if (can) {
        Bytes message = {0x46};
        for (const MonitorTest& t : ecu.monitors.at(id)) {
            Bytes record = {id,
                            t.tid,
                            t.unit,
                            static_cast<uint8_t>(t.value >> 8),
                            static_cast<uint8_t>(t.value),
                            static_cast<uint8_t>(t.min >> 8),
                            static_cast<uint8_t>(t.min),
                            static_cast<uint8_t>(t.max >> 8),
                            static_cast<uint8_t>(t.max)};
            message.insert(message.end(), record.begin(), record.end());
        }
        out.push_back(message);
        return true;
    }
    for (const Bytes& frame : ecu.legacyMonitors.at(id)) {
        Bytes message = {0x46, id};
        message.insert(message.end(), frame.begin(), frame.end());
        out.push_back(message);
    }
    return true;
}

bool Vehicle::service08(size_t index, const Bytes& req, bool can, std::vector<Bytes>& out)
{
    const EcuModel& ecu = m_ecus[index];
    if (req.size() < 2 || ecu.tests08.empty())
        return false;
    const uint8_t tid = req[1];
    std::set<uint8_t> ids;
    for (const auto& entry : ecu.tests08)
        ids.insert(entry.first);
    const std::vector<uint8_t> supported = withBitmaps(ids);
    if (!std::binary_search(supported.begin(), supported.end(), tid))
        return false;
    Bytes message = {0x48, tid};
    if (isBitmapId(tid)) {
        if (!can)
            message.push_back(0x00);
        Bytes map = SupportBitmap(supported, tid);
        message.insert(message.end(), map.begin(), map.end());
    } else {
        const Bytes& data = ecu.tests08.at(tid);
        message.insert(message.end(), data.begin(), data.end());
    }
    out.push_back(message);
    return true;
}

bool Vehicle::service09(size_t index, const Bytes& req, bool can, std::vector<Bytes>& out)
{
    const EcuModel& ecu = m_ecus[index];
    if (req.size() != 2 || ecu.info.empty())
        return false;
    const uint8_t type = req[1];
    std::set<uint8_t> ids;
    for (const auto& entry : ecu.info) {
        ids.insert(entry.first);
        // The older buses announce the message count of each of the first items.
        if (!can && entry.first >= 0x02 && entry.first <= 0x0A && entry.first % 2 == 0)
            ids.insert(static_cast<uint8_t>(entry.first - 1));
    }
    const std::vector<uint8_t> supported = withBitmaps(ids);
    if (!std::binary_search(supported.begin(), supported.end(), type))
        return false;
    if (isBitmapId(type)) {
        Bytes message = {0x49, type};
        if (!can)
            message.push_back(0x01);
        Bytes map = SupportBitmap(supported, type);
        message.insert(message.end(), map.begin(), map.end());
        out.push_back(message);
        return true;
    }
    auto item = ecu.info.find(type);
    if (item == ecu.info.end()) {
        // A message count (older buses only): how many frames the next type takes.
        const auto& items = ecu.info.at(static_cast<uint8_t>(type + 1));
        size_t bytes = 0;
        for (const Bytes& b : items)
            bytes += b.size();
        out.push_back({0x49, type, static_cast<uint8_t>((bytes + 3) / 4)});
        return true;
    }
    if ((type >= 0x10 && type <= 0x15) || type == 0x1A) {
        // Single fixed-size items: the same on every bus, no count, no sequence.
        Bytes message = {0x49, type};
        if (!item->second.empty())
            message.insert(message.end(), item->second.front().begin(), item->second.front().end());
        out.push_back(message);
        return true;
    }
    if (can) {
        Bytes message = {0x49, type, static_cast<uint8_t>(item->second.size())};
        for (const Bytes& b : item->second)
            message.insert(message.end(), b.begin(), b.end());
        out.push_back(message);
        return true;
    }
    // Older buses: each item padded to whole frames; the sequence runs on across items.
    // The 16-bit performance counters (08, 0B) go two to a frame instead.
    const bool counters = type == 0x08 || type == 0x0B;
    Bytes all;
    for (const Bytes& b : item->second) {
        Bytes padded(counters ? 0 : ((b.size() + 3) / 4) * 4 - b.size(), 0x00);
        padded.insert(padded.end(), b.begin(), b.end());
        all.insert(all.end(), padded.begin(), padded.end());
    }
    all.resize((all.size() + 3) / 4 * 4, 0x00);
    legacySequenced(0x49, type, all, out);
    return true;
}

} // namespace elmsim
