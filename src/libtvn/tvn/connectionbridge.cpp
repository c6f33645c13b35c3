/*
 * Joins the program's bus side to the OBD library through one shared byte pipe. `connect` lends
 * that pipe to the connection manager, while `read` and `write` work on its near end. Each call
 * goes straight to the pipe or the manager, so the bridge keeps no state of its own.
 */
#include "tvn/connectionbridge.h"

#include <utility>

namespace tvn {

ConnectionBridge::ConnectionBridge(std::shared_ptr<obd::IConnectionManager> manager,
                                   obd::IConnectionPhaseListener* listener)
    : m_manager(std::move(manager))
    , m_listener(listener)
    , m_pipe(std::make_shared<obd::DataBridge>())
{
    // Done before `connect` can hand the pipe over, so the loggers and the listener are there from
    // the first opening.
    m_manager->attachLoggers(m_pipe);
    m_manager->addPhaseListener(m_listener);
}

ConnectionBridge::~ConnectionBridge()
{
    m_manager->removePhaseListener(m_listener);
    m_manager->detachLoggers(m_pipe);
}

bool ConnectionBridge::connect(obd::DataLinkProtocol protocol, bool restore)
{
    return m_manager->openConnection(m_pipe, protocol, restore);
}

void ConnectionBridge::disconnect()
{
    m_manager->closeConnection();
}

bool ConnectionBridge::invalidate()
{
    return m_pipe->invalidate();
}

bool ConnectionBridge::isValid() const
{
    return m_pipe->isValid();
}

std::shared_ptr<obd::IDataConnection> ConnectionBridge::getConnection() const
{
    return m_pipe;
}

bool ConnectionBridge::read(std::vector<uint8_t>& out)
{
    // The pipe empties `out` before it waits: no bytes of an earlier read are
    // ever reported again.
    return m_pipe->get(out);
}

bool ConnectionBridge::isGivenUp() const
{
    return m_pipe->isGivenUp();
}

void ConnectionBridge::write(const std::vector<uint8_t>& bytes)
{
    m_pipe->set(bytes);
}

} // namespace tvn
