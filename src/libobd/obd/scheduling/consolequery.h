#pragma once

#include <memory>
#include <string>

#include "obd/obdexport.h"
#include "obd/scheduling/iobdproxy.h"
#include "obd/scheduling/iquery.h"

namespace obd {

// One raw console line (an AT command or a hex request typed by hand), run
// through the request queue like every other query.
class OBD_EXPORT ConsoleQuery : public IQuery {
public:
    // Only the text up to the first line break is sent: the adapter would
    // take every further line as a command of its own.
    ConsoleQuery(const std::string& command, int timeout);
    ConsoleQuery(const ConsoleQuery&) = default;
    ~ConsoleQuery() override = default;

    // The adapter's text answer through the proxy; an empty command is
    // refused (failure) because a bare CR makes the adapter repeat its last
    // command.
    TransactionResult update(const std::shared_ptr<IObdProxy>& proxy) override;
    std::string response();
    unsigned timeout() const;
    const std::string& command() const { return m_command; }

private:
    std::string m_command;
    int m_timeout;
    std::string m_response;
};

} // namespace obd
