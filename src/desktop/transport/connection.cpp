#include "transport/connection.h"

#include "common/tracelogger.h"
#include "tvn/connectionbridge.h"

namespace torvane {

namespace {

vantrel::NullDebugStream connectionDebug;

int busFailureKind(int result)
{
    switch (result) {
    case BUS_OPEN_HOST_DOWN:
    case BUS_OPEN_REFUSED:
        return 0;
    case BUS_OPEN_THREADS_NOT_STARTED:
        return 2;
    case BUS_OPEN_NOT_CREATED:
        return 3;
    default:
        return 1;
    }
}

} // namespace

Connection::Connection(std::shared_ptr<IMessageBus> bus, std::shared_ptr<IConnectivityObserver> observer,
                       std::shared_ptr<obd::IConnectionManager> manager)
    : m_bus(std::move(bus))
    , m_observer(std::move(observer))
    , m_bridge(std::make_unique<tvn::ConnectionBridge>(std::move(manager), this))
    , m_answered(std::make_unique<AnsweredBridge>(m_bridge.get(), [this](bool answering) {
        // While opening, silence is the opening's own failure to report.
        if (m_phase.load() == obd::CONNECTION_PHASE_VEHICLE_CONNECTED)
            m_observer->onAdapterAnswering(answering);
    }))
{
}

Connection::~Connection()
{
    m_answered.reset();
    m_bridge.reset();
    m_bus.reset();
    m_observer.reset();
}

void Connection::setPhase(obd::ConnectionPhase phase, bool lost)
{
    const int old = m_phase.exchange(phase);
    connectionDebug << old << " -> " << phase;
    if (old == phase)
        return;
    m_observer->onConnectionPhaseChanged(phase);
    if (phase == obd::CONNECTION_PHASE_VEHICLE_CONNECTED) {
        connectionDebug << "onConnected";
        m_observer->onConnected();
    } else if (phase == obd::CONNECTION_PHASE_CLOSED) {
        connectionDebug << "Disconnected";
        m_observer->onDisconnected(lost);
    }
}

void Connection::closeBusFromOpen(const char* where)
{
    if (m_busOpen.exchange(false)) {
        connectionDebug << "bus close from open (" << where << ")";
        m_bus->close();
    }
}

void Connection::disconnectBridge()
{
    if (!m_bridgeDisconnected.exchange(true))
        m_bridge->disconnect();
}

std::shared_ptr<ConnectionFailure> Connection::open(obd::DataLinkProtocol protocol)
{
    setPhase(obd::CONNECTION_PHASE_OPENING_TRANSPORT, false);

    const int result = m_bus->open(m_answered.get(), this);
    m_busOpen.store(result == BUS_OPEN_OK);
    if (result != BUS_OPEN_OK) {
        const std::string text = m_bus->lastError();
        LOG_ERROR << "Bus failure (" << result << "): " << text;
        setPhase(obd::CONNECTION_PHASE_CLOSED, false);
        if (m_closing.load())
            return std::make_shared<CanceledConnectionFailure>();
        const int kind = busFailureKind(result);
        return std::make_shared<BusConnectionFailure>(kind, kind == 2 ? std::string() : text);
    }

    if (!m_bridge->isValid()) {
        // A worker thread or close invalidated the bridge while the bus
        // opened. The attempt ends closed like every other failure, so
        // whoever follows the phases does not wait for good.
        closeBusFromOpen("a");
        setPhase(obd::CONNECTION_PHASE_CLOSED, false);
        return std::make_shared<BusConnectionFailure>(1, std::string());
    }

    setPhase(obd::CONNECTION_PHASE_CONNECTING_BRIDGE, false);
    const bool connected = m_bridge->connect(protocol, m_bus->needsAdapterReset());
    if (connected && m_afterBridgeConnect)
        m_afterBridgeConnect();
    m_bridgeConnected.store(connected);
    if (connected) {
        // A close that ran just before the store above saw no connected
        // bridge and only invalidated it, which no longer stops the library:
        // the library connection is undone here. (Sequentially consistent
        // with close's store of closing and load of bridge connected, so at
        // least one side disconnects.)
        if (!m_closing.load())
            return nullptr;
        connectionDebug << "Closed while connecting: disconnect bridge";
        disconnectBridge();
        closeBusFromOpen("c");
        return std::make_shared<CanceledConnectionFailure>();
    }

    connectionDebug << "Failed to connect bridge";
    closeBusFromOpen("b");
    std::shared_ptr<ConnectionFailure> failure;
    if (m_closing.load())
        failure = std::make_shared<CanceledConnectionFailure>();
    else if (m_bridge->isValid())
        failure = std::make_shared<BridgeConnectionFailure>(
            m_phase.load() == obd::CONNECTION_PHASE_ADAPTER_INITIALIZED ? 1 : 0);
    else
        failure = std::make_shared<LostConnectionFailure>();
    setPhase(obd::CONNECTION_PHASE_CLOSED, false);
    return failure;
}

void Connection::close()
{
    m_closing.store(true);
    if (m_bridgeConnected.load()) {
        connectionDebug << "Disconnect bridge";
        disconnectBridge();
    } else {
        connectionDebug << "Invalidate bridge";
        m_bridge->invalidate();
    }
    connectionDebug << "bus close from close";
    m_busOpen.store(false);
    m_bus->close();
}

void Connection::onPhaseChanged(obd::ConnectionPhase phase)
{
    setPhase(phase, false);
}

void Connection::onConnectionLost()
{
    LOG_INFO << "onConnectionLost";
    // A link that breaks while the connection is being closed ends that
    // close early: it is reported as a close, never as a lost link.
    if (m_bridge->invalidate() && m_phase.load() == obd::CONNECTION_PHASE_VEHICLE_CONNECTED)
        setPhase(obd::CONNECTION_PHASE_CLOSED, !m_closing.load());
}

} // namespace torvane
