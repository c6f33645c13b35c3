#pragma once

#include <QByteArray>

#include <memory>
#include <string>

namespace torvane {

// The OAuth error body: {"error": string, "error_description": string}.
class OAuthErrorResponse {
public:
    OAuthErrorResponse(std::string error, std::string errorDescription);

    // Empty unless the body is a JSON object with both members as strings.
    static std::shared_ptr<OAuthErrorResponse> fromJson(const QByteArray& body);

    std::string error;
    std::string errorDescription;
};

} // namespace torvane
