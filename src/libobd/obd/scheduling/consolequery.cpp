/*
 * Cuts a typed command to one line when the query is built, then sends it through the proxy and
 * keeps the reply text for response().
 */
#include "obd/scheduling/consolequery.h"

#include "common/tracelogger.h"

namespace obd {

namespace {

std::string firstLine(const std::string& command)
{
    // Either break character ends the line: "ATZ\r\nATI" becomes "ATZ", and a command that starts
    // with a break becomes empty, which update refuses.
    const std::size_t end = command.find_first_of("\r\n");
    if (end == std::string::npos)
        return command;
    LOG_ERROR << "Console command cut at its first line break";
    return command.substr(0, end);
}

} // namespace

ConsoleQuery::ConsoleQuery(const std::string& command, int timeout)
    : m_command(firstLine(command))
    , m_timeout(timeout)
{
}

TransactionResult ConsoleQuery::update(const std::shared_ptr<IObdProxy>& proxy)
{
    if (!proxy)
        return TR_FAILURE;
    if (m_command.empty()) {
        LOG_ERROR << "Empty console command not sent";
        return TR_FAILURE;
    }
    return proxy->execute(m_command, m_response, static_cast<unsigned>(m_timeout));
}

std::string ConsoleQuery::response()
{
    return m_response;
}

unsigned ConsoleQuery::timeout() const
{
    return static_cast<unsigned>(m_timeout);
}

} // namespace obd
