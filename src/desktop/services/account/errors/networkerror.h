#pragma once

#include "services/account/errors/error.h"

class QNetworkReply;

namespace torvane {

// A request that failed at the network level.
class NetworkError : public Error {
public:
    explicit NetworkError(QNetworkReply* reply);
    std::string message() const override;

private:
    std::string m_message;
};

} // namespace torvane
