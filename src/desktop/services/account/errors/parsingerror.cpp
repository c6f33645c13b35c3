#include "services/account/errors/parsingerror.h"

#include "common/tracelogger.h"

#include <QNetworkReply>

namespace torvane {

ParsingError::ParsingError(QNetworkReply* reply)
    // The address goes to the log: never with a password in it.
    : m_message("Failed to parse response for request " +
                (reply ? reply->request().url().toString(QUrl::RemoveUserInfo).toStdString() : std::string()))
{
    LOG_ERROR << m_message;
}

std::string ParsingError::message() const
{
    return m_message;
}

} // namespace torvane
