#pragma once

#include "services/account/errors/error.h"

#include <memory>

class QNetworkReply;

namespace torvane {

// Turns the error answer of a finished reply into an error object.
class ServerErrorParser {
public:
    // Logs the failure, reads the rest of the body (at most kMaxAnswerBytes) and gives a ServerError for
    // the service's own or the OAuth error body, else a ParsingError. Never
    // empty; the reply stays the caller's.
    static std::shared_ptr<Error> parse(QNetworkReply* reply);
};

} // namespace torvane
