#pragma once

#include "services/account/errors/error.h"

class QNetworkReply;

namespace torvane {

// An answer that could not be read; logs itself at ERROR when made.
class ParsingError : public Error {
public:
    explicit ParsingError(QNetworkReply* reply);
    std::string message() const override;

private:
    std::string m_message;
};

} // namespace torvane
