/*
 * Copies the reply's error text at construction, so the reply may go afterwards; a null reply
 * leaves the prefix alone.
 */
#include "services/account/errors/networkerror.h"

#include <QNetworkReply>

namespace torvane {

NetworkError::NetworkError(QNetworkReply* reply)
    : m_message("Network error - Request to server failed :: " +
                (reply ? reply->errorString().toStdString() : std::string()))
{
}

std::string NetworkError::message() const
{
    return m_message;
}

} // namespace torvane
