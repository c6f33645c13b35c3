#include "simulator.h"

#include <chrono>

namespace elmsim {

class Simulator::BridgeLink : public Link {
public:
    BridgeLink(obd::IDataBridge& bridge, std::atomic<int>& hostRate, int adapterRate)
        : m_bridge(bridge)
        , m_hostRate(hostRate)
        , m_adapterRate(adapterRate)
    {
    }

    // Called by the write thread with what the library sent.
    void push(const std::vector<uint8_t>& bytes)
    {
        std::string text(bytes.begin(), bytes.end());
        if (mismatch()) {
            for (char& c : text)
                c = Garble(c);
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_input += text;
        m_signal.notify_one();
    }

    void shutdown()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = true;
        m_signal.notify_all();
    }

    bool read(std::string& bytes, int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_signal.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                          [this] { return !m_input.empty() || m_closed; });
        if (m_closed)
            return false;
        bytes += m_input;
        m_input.clear();
        return true;
    }

    bool write(const std::string& bytes) override
    {
        if (closed())
            return false;
        std::vector<uint8_t> out(bytes.begin(), bytes.end());
        if (mismatch()) {
            for (uint8_t& b : out)
                b = static_cast<uint8_t>(Garble(static_cast<char>(b)));
        }
        m_bridge.set(out);
        return true;
    }

    void setAdapterBaudRate(int rate) override { m_adapterRate = rate; }

    void close() override
    {
        m_bridge.invalidate(); // the transport is gone
        shutdown();
    }

    bool closed()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_closed;
    }

private:
    bool mismatch() const
    {
        const int host = m_hostRate.load();
        return host != 0 && host != m_adapterRate.load();
    }

    obd::IDataBridge& m_bridge;
    std::atomic<int>& m_hostRate;
    std::atomic<int> m_adapterRate;
    std::mutex m_lock;
    std::condition_variable m_signal;
    std::string m_input;
    bool m_closed = false;
};

Simulator::Simulator(const Scenario& scenario)
    : m_engine(scenario)
{
}

Simulator::~Simulator()
{
    detach();
}

void Simulator::attach(std::shared_ptr<obd::IDataBridge> bridge)
{
    detach();
    if (!bridge)
        return;
    m_bridge = std::move(bridge);
    m_link = std::make_unique<BridgeLink>(*m_bridge, m_hostBaudRate, m_engine.baudRate());
    m_stop = false;
    m_writer = std::thread([this] {
        std::vector<uint8_t> out;
        while (!m_stop && !m_link->closed()) {
            if (m_bridge->get(out))
                m_link->push(out);
        }
    });
    m_reader = std::thread([this] {
        try {
            m_engine.serve(*m_link, m_stop);
        } catch (const std::exception&) {
            // A failing simulator drops the link, as a broken adapter would.
            m_link->close();
        }
        m_link->shutdown();
    });
}

void Simulator::detach()
{
    m_stop = true;
    if (m_link)
        m_link->shutdown();
    if (m_reader.joinable())
        m_reader.join();
    if (m_writer.joinable())
        m_writer.join();
    m_link.reset();
    m_bridge.reset();
}

bool Simulator::attached() const
{
    return m_bridge != nullptr;
}

void Simulator::addFault(const FaultRule& rule)
{
    m_engine.addFault(rule);
}

void Simulator::clearFaults()
{
    m_engine.clearFaults();
}

void Simulator::setLatency(const std::string& command, int ms)
{
    m_engine.setLatency(command, ms);
}

void Simulator::setTiming(const Timing& timing)
{
    m_engine.setTiming(timing);
}

void Simulator::setChunkSizes(const std::vector<size_t>& sizes)
{
    m_engine.setChunkSizes(sizes);
}

void Simulator::setLinkFaults(const LinkFaults& faults)
{
    m_engine.setLinkFaults(faults);
}

std::vector<AnsweredRequest> Simulator::answers() const
{
    return m_engine.answerLog();
}

void Simulator::setHostBaudRate(int rate)
{
    m_hostBaudRate = rate;
}

std::vector<std::string> Simulator::commands() const
{
    return m_engine.commandLog();
}

void Simulator::setCommandLogLimit(size_t limit)
{
    m_engine.setCommandLogLimit(limit);
}

int Simulator::adapterBaudRate() const
{
    return m_engine.baudRate();
}

} // namespace elmsim
