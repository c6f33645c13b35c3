#pragma once

// The simulated adapter behind the library side of the byte pipe, with no
// threads and no real waiting: every command line runs through the
// simulator's engine at once, its answer is cut into messages at the
// delimiter as the byte pipe cuts it, and a wait that finds no message moves
// the virtual clock by its whole time-out. Long adapter dialogues (10 s
// detections, 2.5 s tries) thus take no real time.

#include <cstdint>
#include <string>
#include <vector>

#include "engine.h"
#include "obd/link/idataconnection.h"
#include "virtualclock.h"

namespace elmtest {

class TranscriptConnection : public obd::IDataConnection {
public:
    TranscriptConnection(elmsim::Engine& engine, obd::test::VirtualClock& clock)
        : m_engine(engine)
        , m_clock(clock)
    {
    }

    void setDelimiter(char delimiter) override { m_delimiter = delimiter; }
    bool isValid() const override { return valid; }
    bool receive(std::vector<uint8_t>& out, long timeoutMs) override
    {
        const std::size_t end = m_incoming.find(m_delimiter);
        if (end != std::string::npos) {
            out.assign(m_incoming.begin(), m_incoming.begin() + static_cast<long>(end));
            m_incoming.erase(0, end + 1);
            return true;
        }
        if (timeoutMs > 0)
            m_clock.advance(static_cast<uint32_t>(timeoutMs));
        return false;
    }
    void send(const std::vector<uint8_t>& bytes) override
    {
        std::string line(bytes.begin(), bytes.end());
        m_incoming += m_engine.transcript(line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        sent.push_back(line);
    }

    // Lines the library sent, without their CR.
    std::vector<std::string> sent;
    bool valid = true;

private:
    elmsim::Engine& m_engine;
    obd::test::VirtualClock& m_clock;
    std::string m_incoming;
    char m_delimiter = 0;
};

} // namespace elmtest
